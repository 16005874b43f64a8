#pragma once
// A copy of a received frame that outlives the library's message (the panel
// keeps the frames since the last key frame).
#include "imports/vornnet/messages.h"

// A new record with the times and header of `source` and a zeroed data block
// of the frame's length plus 1024 bytes holding the frame's data. The length
// comes from the header, which the library checked against the bytes it
// received; a length above the protocol's maximum copies no data. When the
// data block cannot be had the copy's data pointer is null: callers test it.
// Null when the record itself cannot be had. Free with FreeFrameHandOff.
// Nothing calls it yet: the panel's frame queue keeps copies of its own until
// its intake (being split out of the panel) takes them from here.
namespace vorn::pipeline {

FrameHandOff* CopyFrameRecord(const FrameHandOff& source);

}  // namespace vorn::pipeline
