#pragma once
// Drawing textured rectangles into a framebuffer in pixel coordinates, with
// row 0 of every texture and framebuffer the first row in memory (the top of
// a picture), and the programs that the drawing layers share: a plain copy
// and the YUV-to-RGB conversion of NV12 and YV12 planes.
//
// Threads: the context's (a QuadDrawer belongs to one context and is used
// while it is current).
#include <string>

#include "platform/gl/gl.h"

namespace plat::gl {

struct PixelRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

enum class Program {
  Copy,      // RGBA texture on unit 0, times the colour uniform
  Coverage,  // colour uniform, alpha times the red channel of unit 0 (text)
  Nv12,      // Y on unit 0, interleaved UV on unit 1: limited-range BT.601 to RGB
  Yv12,      // Y, U and V on units 0, 1 and 2
  Solid,     // colour uniform only
  Line,      // colour uniform, a 32-bit dash pattern along the line, soft edges
};

class QuadDrawer {
 public:
  // Builds every program; false with the driver's log when one fails.
  bool Init(const Api& gl, std::string* error);
  void Destroy();
  bool Ready() const { return vao_ != 0; }

  // Draws the source rectangle (texels) of a w x h texture set into the
  // destination rectangle (pixels) of the bound framebuffer of size target.
  // `colour` is R, G, B, A in 0..1. Textures are bound by the caller.
  void Draw(Program program, const PixelRect& destination, int targetWidth, int targetHeight, const PixelRect& source,
            int textureWidth, int textureHeight, const float colour[4]);
  // A line from (x1, y1) to (x2, y2) as a quad of the given width; the
  // pattern repeats every 32 x patternScale pixels along it.
  void DrawLine(float x1, float y1, float x2, float y2, float width, int targetWidth, int targetHeight,
                uint32_t pattern, float patternScale, bool antialias, const float colour[4]);

 private:
  void Use(Program program, int targetWidth, int targetHeight, const float colour[4]);
  const Api* gl_ = nullptr;
  GLuint programs_[6] = {};
  GLuint vao_ = 0, vbo_ = 0;
};

}  // namespace plat::gl
