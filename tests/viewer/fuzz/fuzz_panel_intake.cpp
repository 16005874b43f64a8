// Device frames as the panel takes them in: any header and data, any length
// word. Also the audio payload offsets the hand-off reads from the data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pipeline/frame_handoff.h"
#include "viewer/vorn_viewer_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vorn::viewer::CVORNViewerPanel* panel = new vorn::viewer::CVORNViewerPanel(0);
  if (size < 128) return 0;
  FrameHandOff record;
  vornnet::ParseFrameHeader(data, 128, record.header);
  record.data = const_cast<uint8_t*>(data + 128);
  panel->OnFrameReceived(&record, 0, size - 128);
  FrameHandOff out;
  if (panel->PopQueuedFrame(&out)) VornFree(out.data);
  size_t start = 0, length = 0;
  const bool ok = vorn::pipeline::CFrameHandOff::AudioPayload(data + 128, size - 128, data[0] & 1 ? 5 : 0,
                                                             data[1] & 1 ? 9 : 0, start, length);
  // A payload said to be there must lie inside the data.
  if (ok && start + length > size - 128) __builtin_trap();
  return 0;
}
