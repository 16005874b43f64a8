#pragma once
// The panel end of the pipeline: what the hand-off gives a connection's panel.
// The viewer implements it; the pipeline never reaches a panel any other way.
//
// Threads: every member is called on the thread that hands the frame off (the
// connection's decode thread, or a library thread for unpaced audio), one
// call at a time per connection; DrawPicture also on the connection's
// hardware-decode thread for the hardware path's pictures, under the record
// lock as every hand-off is. SetDecodeLock runs on the user-interface thread
// when a worker starts or stops.
#include <cstddef>
#include <cstdint>

#include "control/connections/connection_links.h"
#include "decode/picture.h"
#include "decode/picture_queue.h"
#include "imports/vornnet/messages.h"
#include "platform/base/sync.h"

class IDirect3DSurface9;

namespace vorn::pipeline {

// Why video frames meant for a panel never became pictures.
enum class FrameLoss {
  QueueFull,    // the pacer's ring overflowed; the panel's intake never saw them
  DecodeError,  // the panel's intake saw them; the decoder failed on them
};

class CPanelEnd {
 public:
  virtual ~CPanelEnd() = default;
  // Every panel is shown, or this one alone.
  virtual bool ShowsPanel(int monitor) = 0;
  // The panel's intake; `received` is the number of data bytes that exist.
  // The frame is read during the call only.
  virtual void FrameReceived(int monitor, const FrameHandOff& frame, size_t received, uint8_t ptzBox) = 0;
  // A valid decoded picture, read during the call only.
  virtual void DrawPicture(int monitor, const decode::Picture& picture) = 0;
  virtual bool IsRecording(int monitor) = 0;
  // The panel's recording takes a frame the intake did not see (audio).
  virtual void WriteRecord(int monitor, const FrameHandOff& frame) = 0;
  // The connection's record lock, which the panel takes before it drops its
  // drawing surface; null when the worker stops.
  virtual void SetDecodeLock(int monitor, CRITICAL_SECTION* lock) = 0;
  // Where the connection's pictures are decoded from now on: at its first
  // picture, at each change (a switch or a fallback), None when it stops.
  // The panel only keeps it; it touches no window.
  virtual void SetDecodePath(int monitor, CConnectionDecoder::DecodePath path) = 0;
  // Hardware-decode thread: whether the panel draws the hardware path's
  // pictures from Direct3D surfaces now (its Direct3D mode is on).
  virtual bool WantsSurface(int monitor) { (void)monitor; return false; }
  // Hardware-decode thread: a picture as an NV12 surface (width x height of
  // it hold the picture). False when the panel could not take the surface's
  // device; the caller then draws the picture as pixels.
  virtual bool DrawSurface(int monitor, IDirect3DSurface9* surface, int width, int height) {
    (void)monitor, (void)surface, (void)width, (void)height;
    return false;
  }
  // Hardware-decode thread, under the record lock: a picture for the
  // panel's fisheye view (planes read during the call); 1 when drawn.
  virtual int DrawFisheye(int monitor, const decode::PictureRecord& picture) {
    (void)monitor, (void)picture;
    return 0;
  }
  // Hardware-decode thread, under the record lock: no new picture came; the
  // view draws its last one again when its window asked for it.
  virtual void RedrawFisheye(int monitor) { (void)monitor; }
  // Hardware-decode thread: it draws the panel's fisheye view no more; the
  // view lets go of its OpenGL context (the panel keeps its fisheye mode).
  virtual void ReleaseFisheyeView(int monitor) { (void)monitor; }
  // `count` video frames were lost on their way to the panel, so that its
  // counters add up: received = decoded + queue full + decode error.
  virtual void FramesLost(int monitor, FrameLoss why, uint32_t count) = 0;
};

}  // namespace vorn::pipeline
