/*
 * Draws rectangles and lines as four-vertex triangle strips, using one of six fragment programs
 * behind a shared vertex shader. Init has to succeed first: it builds the programs and the one
 * vertex array and buffer that both kinds of draw refill. Draw and DrawLine turn pixel coordinates
 * into vertices, and Use selects the program and sets the uniforms common to them. The vertex
 * shader maps pixels to clip space without turning y round, so on a target 200 wide x = 50 becomes
 * -0.5, and y = 0 lands on -1, the first row in memory.
 */
#include "platform/gl/quad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plat::gl {

namespace {

// Vertex: position in pixels, texture coordinate, distance along a line and
// across it (lines only).
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 coordinate;
layout(location = 2) in vec2 along;
uniform vec2 target;
out vec2 vCoordinate;
out vec2 vAlong;
void main() {
  vCoordinate = coordinate;
  vAlong = along;
  gl_Position = vec4(position / target * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kCopy = R"(#version 330 core
in vec2 vCoordinate;
uniform sampler2D plane0;
uniform vec4 colour;
out vec4 result;
void main() { result = texture(plane0, vCoordinate) * colour; }
)";

// The texture supplies coverage through its red channel alone, so a single-channel glyph image can
// be drawn in whatever colour the uniform holds.
const char* kCoverage = R"(#version 330 core
in vec2 vCoordinate;
uniform sampler2D plane0;
uniform vec4 colour;
out vec4 result;
void main() { result = vec4(colour.rgb, colour.a * texture(plane0, vCoordinate).r); }
)";

// Limited-range BT.601, as hardware decoders deliver their surfaces.
#define VORN_YUV_TO_RGB                                                                   \
  "  float l = (y * 255.0 - 16.0) * (255.0 / 219.0);\n"                                   \
  "  float u = c.x * 255.0 - 128.0, v = c.y * 255.0 - 128.0;\n"                           \
  "  vec3 rgb = vec3(l + 1.59603 * v, l - 0.39176 * u - 0.81297 * v, l + 2.01723 * u);\n" \
  "  result = vec4(clamp(rgb / 255.0, 0.0, 1.0), 1.0) * colour;\n"

// The shared conversion text needs y and c declared in front of it, with U in c.x and V in c.y. A
// luma byte of 235 gives l = (235 - 16) * 255 / 219 = 255, which with both chroma bytes at 128
// comes out as white.
const char* kNv12 =
    "#version 330 core\n"
    "in vec2 vCoordinate;\n"
    "uniform sampler2D plane0, plane1;\n"
    "uniform vec4 colour;\n"
    "out vec4 result;\n"
    "void main() {\n"
    "  float y = texture(plane0, vCoordinate).r;\n"
    "  vec2 c = texture(plane1, vCoordinate).rg;\n" VORN_YUV_TO_RGB "}\n";

// Here the chroma pair is put together from two single-channel planes, unit 1 becoming U and unit
// 2 becoming V.
const char* kYv12 =
    "#version 330 core\n"
    "in vec2 vCoordinate;\n"
    "uniform sampler2D plane0, plane1, plane2;\n"
    "uniform vec4 colour;\n"
    "out vec4 result;\n"
    "void main() {\n"
    "  float y = texture(plane0, vCoordinate).r;\n"
    "  vec2 c = vec2(texture(plane1, vCoordinate).r, texture(plane2, vCoordinate).r);\n" VORN_YUV_TO_RGB "}\n";

const char* kSolid = R"(#version 330 core
uniform vec4 colour;
out vec4 result;
void main() { result = colour; }
)";

// vAlong.x: pixels along the line; vAlong.y: -1..1 across it.
const char* kLine = R"(#version 330 core
in vec2 vAlong;
uniform vec4 colour;
uniform int pattern;
uniform float patternScale;
uniform float halfWidth;
uniform int antialias;
out vec4 result;
void main() {
  int bit = int(floor(vAlong.x / patternScale)) % 32;
  if (((pattern >> bit) & 1) == 0) discard;
  float edge = 1.0;
  if (antialias != 0) edge = clamp((1.0 - abs(vAlong.y)) * (halfWidth + 0.5), 0.0, 1.0);
  result = vec4(colour.rgb, colour.a * edge);
}
)";

}  // namespace

// Keeps a pointer to gl, so the Api object must outlive this drawer. The context has to be
// current.
bool QuadDrawer::Init(const Api& gl, std::string* error) {
  gl_ = &gl;
  // Use indexes programs_ by the Program enum, so this order must match the enum's order.
  const char* sources[6] = {kCopy, kCoverage, kNv12, kYv12, kSolid, kLine};
  for (int i = 0; i < 6; ++i) {
    programs_[i] = BuildProgram(gl, kVertex, sources[i], error);
    if (programs_[i] == 0) {
      // Deletes the programs built before the one that failed, so a failed Init leaves no GL
      // objects from this loop.
      Destroy();
      return false;
    }
    gl.UseProgram(programs_[i]);
    // Sampler bindings are part of the program's own state, so setting them once here is enough. A
    // program without the plane reports location -1 and is passed over.
    for (int unit = 0; unit < 3; ++unit) {
      const std::string name = "plane" + std::to_string(unit);
      const GLint at = gl.GetUniformLocation(programs_[i], name.c_str());
      if (at >= 0) gl.Uniform1i(at, unit);
    }
  }
  gl.UseProgram(0);
  gl.GenVertexArrays(1, &vao_);
  gl.GenBuffers(1, &vbo_);
  gl.BindVertexArray(vao_);
  gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl.BufferData(GL_ARRAY_BUFFER, sizeof(float) * 6 * 4, nullptr, GL_STREAM_DRAW);
  // The vertex array records the buffer bound at this moment together with the layout. A vertex is
  // six floats (24 bytes), and the attributes start at bytes 0, 8 and 16.
  for (GLuint a = 0; a < 3; ++a) {
    gl.VertexAttribPointer(a, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 6,
                           reinterpret_cast<const void*>(uintptr_t(a * 2 * sizeof(float))));
    gl.EnableVertexAttribArray(a);
  }
  gl.BindVertexArray(0);
  return true;
}

// Can be called before Init or twice, because names are zeroed once deleted. A zero vao_ also
// makes Ready false, which turns later draws into no-ops.
void QuadDrawer::Destroy() {
  if (!gl_) return;
  for (GLuint& p : programs_) {
    if (p) gl_->DeleteProgram(p);
    p = 0;
  }
  if (vbo_) gl_->DeleteBuffers(1, &vbo_);
  if (vao_) gl_->DeleteVertexArrays(1, &vao_);
  vbo_ = vao_ = 0;
}

// glUniform calls act on the program in use, so UseProgram has to come first. The program and the
// viewport stay set after the draw.
void QuadDrawer::Use(Program program, int targetWidth, int targetHeight, const float colour[4]) {
  const GLuint p = programs_[int(program)];
  gl_->UseProgram(p);
  gl_->Uniform2f(gl_->GetUniformLocation(p, "target"), float(targetWidth), float(targetHeight));
  gl_->Uniform4f(gl_->GetUniformLocation(p, "colour"), colour[0], colour[1], colour[2], colour[3]);
  gl_->Viewport(0, 0, targetWidth, targetHeight);
}

void QuadDrawer::Draw(Program program, const PixelRect& d, int targetWidth, int targetHeight, const PixelRect& s,
                      int textureWidth, int textureHeight, const float colour[4]) {
  if (!Ready() || targetWidth <= 0 || targetHeight <= 0) return;
  Use(program, targetWidth, targetHeight, colour);
  // A size of zero or less is replaced by 1 to avoid dividing by zero; the solid program samples
  // no texture and can pass 0.
  const float tw = textureWidth > 0 ? float(textureWidth) : 1.0f, th = textureHeight > 0 ? float(textureHeight) : 1.0f;
  // Texel edges become 0..1 coordinates: a left edge of 32 in a texture 128 wide gives 0.25.
  const float u0 = s.left / tw, u1 = s.right / tw, v0 = s.top / th, v1 = s.bottom / th;
  // Strip order is top left, top right, bottom left, bottom right, so the two triangles share a
  // diagonal and fill the rectangle. Another order would leave a gap.
  const float vertices[4][6] = {{d.left, d.top, u0, v0, 0, 0},
                                {d.right, d.top, u1, v0, 0, 0},
                                {d.left, d.bottom, u0, v1, 0, 0},
                                {d.right, d.bottom, u1, v1, 0, 0}};
  gl_->BindVertexArray(vao_);
  gl_->BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_->BufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
  gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl_->BindVertexArray(0);
}

void QuadDrawer::DrawLine(float x1, float y1, float x2, float y2, float width, int targetWidth, int targetHeight,
                          uint32_t pattern, float patternScale, bool antialias, const float colour[4]) {
  if (!Ready() || targetWidth <= 0 || targetHeight <= 0) return;
  const float dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction, and the normal below would divide by zero.
  if (length <= 0.0f) return;
  // Half a pixel more on each side leaves room for the soft edge.
  const float half = std::max(width, 1.0f) / 2.0f + (antialias ? 0.5f : 0.0f);
  // The direction turned by a quarter and scaled to half the width. From (0,0) to (10,0) with
  // width 2 and no antialiasing, half is 1 and the offset is (0,1).
  const float nx = -dy / length * half, ny = dx / length * half;
  Use(Program::Line, targetWidth, targetHeight, colour);
  const GLuint p = programs_[int(Program::Line)];
  // The pattern goes in as an int uniform: its bits are what the program tests.
  gl_->Uniform1i(gl_->GetUniformLocation(p, "pattern"), int(pattern));
  // The shader divides by this, so zero and negative scales become 1. With a scale of 2, the pixel
  // at distance 5 tests bit floor(5 / 2) = 2.
  gl_->Uniform1f(gl_->GetUniformLocation(p, "patternScale"), patternScale > 0 ? patternScale : 1.0f);
  gl_->Uniform1f(gl_->GetUniformLocation(p, "halfWidth"), half);
  gl_->Uniform1i(gl_->GetUniformLocation(p, "antialias"), antialias ? 1 : 0);
  // The last two numbers are interpolated over the quad: distance in pixels from the start, and 1
  // to -1 from one side to the other.
  const float vertices[4][6] = {{x1 + nx, y1 + ny, 0, 0, 0, 1},
                                {x1 - nx, y1 - ny, 0, 0, 0, -1},
                                {x2 + nx, y2 + ny, 0, 0, length, 1},
                                {x2 - nx, y2 - ny, 0, 0, length, -1}};
  gl_->BindVertexArray(vao_);
  gl_->BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_->BufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
  gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl_->BindVertexArray(0);
}

}  // namespace plat::gl
