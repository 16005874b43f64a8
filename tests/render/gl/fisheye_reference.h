#pragma once
// A CPU model of the fisheye view's picture for tests and benchmarks: the
// same dewarping and colour formula as the shader, bilinear with repeat wrap.
#include <cstdint>
#include <vector>

namespace fisheye_ref {

struct Planes {
  int width = 0, height = 0;
  int yPitch = 0, cPitch = 0;
  std::vector<uint8_t> y, u, v;  // chroma planes are (w / 2) x (h / 2)
};

struct Params {
  float centerX = 0.5f, centerY = 0.5f, inner = 0.1f, outer = 0.5f, startAngle = 0.0f;
};

// Rings and sectors of smooth colour around the picture's centre; pitches
// packed (equal to the widths) unless padded.
Planes Synthetic(int width, int height, int pad = 0);
// Puts a white disc of radius r (pixels) at (s, t) in picture fractions.
void Mark(Planes& p, double s, double t, int r);

// The sample point of output point (u, w) (w from the bottom).
void SamplePoint(const Params& p, double u, double w, double* s, double* t);
// 8-bit R, G, B of the colour formula at texture point (s, t).
void Sample(const Planes& p, double s, double t, bool flame, uint8_t rgb[3]);
// The whole dewarped output, rows top first, 3 bytes a pixel.
std::vector<uint8_t> Dewarp(const Planes& p, const Params& params, int outWidth, int outHeight);

}  // namespace fisheye_ref
