/*
 * Computes on the CPU, in double precision, what a fisheye picture should look like once unrolled
 * into a flat one. Synthetic builds a YUV 4:2:0 test picture and Mark can put a spot on it; Dewarp
 * then asks SamplePoint where each output pixel lies in the source and Sample for its colour.
 * Positions are fractions of the picture, so the same pair serves luma and the half-size chroma.
 */
#include "fisheye_reference.h"

#include <algorithm>
#include <cmath>

namespace fisheye_ref {

namespace {
constexpr double kPi = 3.1415926535897932384626433832795;

double Bilinear(const uint8_t* plane, int w, int h, int pitch, double s, double t) {
  // Sample centres lie at half positions, hence the 0.5. At s = 0, x is -0.5, which mixes the last
  // and first columns equally because positions wrap round.
  const double x = s * w - 0.5, y = t * h - 0.5;
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  // The % of a negative number is negative in C++, so n is added: -1 of 704 gives 703.
  auto wrap = [](long i, int n) { return int(((i % n) + n) % n); };
  const int x0 = wrap(long(fx), w), x1 = wrap(long(fx) + 1, w);
  const int y0 = wrap(long(fy), h), y1 = wrap(long(fy) + 1, h);
  auto at = [&](int xi, int yi) { return plane[size_t(yi) * pitch + xi] / 255.0; };
  return (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) + ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
}

// The clamp comes first, as a value outside 0 to 1 would wrap in the byte.
uint8_t ToByte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }
}  // namespace

Planes Synthetic(int width, int height, int pad) {
  Planes p;
  p.width = width;
  p.height = height;
  p.yPitch = width + pad;
  p.cPitch = width / 2 + pad;
  p.y.assign(size_t(p.yPitch) * height, 0);
  p.u.assign(size_t(p.cPitch) * (height / 2), 0);
  p.v.assign(size_t(p.cPitch) * (height / 2), 0);
  const double cx = width / 2.0, cy = height / 2.0;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const double d = std::hypot(c + 0.5 - cx, r + 0.5 - cy);
      p.y[size_t(r) * p.yPitch + c] = uint8_t(120 + 70 * std::sin(d / 18.0));
    }
  for (int r = 0; r < height / 2; ++r)
    for (int c = 0; c < width / 2; ++c) {
      const double a = std::atan2(r + 0.5 - cy / 2, c + 0.5 - cx / 2);
      const double d = std::hypot(c + 0.5 - cx / 2, r + 0.5 - cy / 2);
      // The angle jumps about at the centre, so the chroma swing is faded in over the first 30
      // samples.
      const double fade = std::min(1.0, d / 30.0);  // smooth at the centre
      p.u[size_t(r) * p.cPitch + c] = uint8_t(128 + 50 * fade * std::cos(2 * a));
      p.v[size_t(r) * p.cPitch + c] = uint8_t(128 + 50 * fade * std::sin(3 * a));
    }
  return p;
}

void Mark(Planes& p, double s, double t, int radius) {
  const double cx = s * p.width, cy = t * p.height;
  for (int r = 0; r < p.height; ++r)
    for (int c = 0; c < p.width; ++c)
      if (std::hypot(c + 0.5 - cx, r + 0.5 - cy) <= radius) {
        p.y[size_t(r) * p.yPitch + c] = 235;
        // Chroma sizes round down, so the last column of an odd width has no chroma sample.
        if (r / 2 < p.height / 2 && c / 2 < p.width / 2) {
          p.u[size_t(r / 2) * p.cPitch + c / 2] = 128;
          p.v[size_t(r / 2) * p.cPitch + c / 2] = 128;
        }
      }
}

void SamplePoint(const Params& p, double u, double w, double* s, double* t) {
  double k, theta;
  // Each half of the output covers half a turn, the upper one starting at kPi. With u = 0.5, w =
  // 0.75 and no start angle, k is 0.5 and theta 1.5 kPi, a point straight below the centre in t,
  // midway between inner and outer.
  if (w > 0.5) {
    k = 2 * w - 1;
    theta = kPi + kPi * u + 2 * kPi * p.startAngle / 360.0;
  } else {
    k = 2 * w;
    theta = kPi * u + 2 * kPi * p.startAngle / 360.0;
  }
  const double R = p.inner + (p.outer - p.inner) * k;
  *s = p.centerX - R * std::cos(theta) * 3.0 / 4.0;
  *t = p.centerY - R * std::sin(theta);
}

void Sample(const Planes& p, double s, double t, bool flame, uint8_t rgb[3]) {
  const double Y = Bilinear(p.y.data(), p.width, p.height, p.yPitch, s, t);
  const double U = Bilinear(p.u.data(), p.width / 2, p.height / 2, p.cPitch, s, t);
  const double V = Bilinear(p.v.data(), p.width / 2, p.height / 2, p.cPitch, s, t);
  // Expands video-range luma and centres chroma on zero; with flame set, red is fixed at 255
  // whatever the sample.
  const double y = 1.1643 * (Y - 0.0625), u = U - 0.5, v = V - 0.5;
  rgb[0] = flame ? 255 : ToByte(y + 1.5958 * v);
  rgb[1] = ToByte(y - 0.39173 * u - 0.81290 * v);
  rgb[2] = ToByte(y + 2.017 * u);
}

std::vector<uint8_t> Dewarp(const Planes& p, const Params& params, int outWidth, int outHeight) {
  std::vector<uint8_t> out(size_t(outWidth) * outHeight * 3);
  for (int row = 0; row < outHeight; ++row) {
    // Rows are stored top first but w grows upwards: of 4 rows, row 0 has w = 3.5 / 4 = 0.875.
    const double w = (outHeight - 1 - row + 0.5) / outHeight;
    for (int col = 0; col < outWidth; ++col) {
      double s, t;
      SamplePoint(params, (col + 0.5) / outWidth, w, &s, &t);
      Sample(p, s, t, false, &out[(size_t(row) * outWidth + col) * 3]);
    }
  }
  return out;
}

}  // namespace fisheye_ref
