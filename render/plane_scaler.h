#pragma once
// One libswscale pass from a picture's YUV 4:2:0 planes to 32-bit BGRX rows
// at the size they are shown: the live path's only conversion and scaling.
// The context is kept and used again while the sizes stay; the planes' range
// (video or JPEG levels) is set on it.
//
// Threads: one scaler is used by one thread at a time (the panel's drawing
// lock holds it); it has no lock of its own.
#include <cstdint>
#include <vector>

#include "platform/ui/geometry.h"
#include "render/panel_draw_record.h"

struct SwsContext;

namespace vorn::render {

// Where the scaled rows go: 32-bit pixels, `pitch` bytes apart.
struct ScaleTarget {
  uint8_t* bits = nullptr;
  long pitch = 0;
  int width = 0, height = 0;
  int spare = 0;  // pixels after each row that may be read and must stay as they are
};

class CPlaneScaler {
 public:
  CPlaneScaler() = default;
  ~CPlaneScaler();
  CPlaneScaler(const CPlaneScaler&) = delete;
  CPlaneScaler& operator=(const CPlaneScaler&) = delete;

  // Scales `source` (a part of the picture, in picture pixels; its left and
  // top are taken down to even) into the whole target. `upsideDown` reads the
  // picture from its last row; `fieldDoubling` reads every second row;
  // planes.fullRange reads JPEG levels. False when the planes do not hold the
  // part or the context cannot be made.
  bool Scale(const FramePlanes& planes, const RECT& source, const ScaleTarget& target, bool upsideDown = false,
             bool fieldDoubling = false);

 private:
  void SetSourceRange(bool fullRange);
  SwsContext* context_ = nullptr;
  std::vector<uint32_t> rows_;  // where a target without room after its rows is scaled first
};

}  // namespace vorn::render
