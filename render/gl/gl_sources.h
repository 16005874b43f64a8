/*
 * Holds shader texts that place vertices with a model matrix and colour them from planes, glyphs,
 * icons or one flat colour. The uniform names are a contract with the C++ side, which looks them
 * up by string, as CGLLine_Impl::LoadUniforms does; a name changed only here leaves its location
 * at -1 and its value unset.
 */
#pragma once
// The GLSL sources of the fisheye view's drawing objects, compiled by the
// driver at run time.

namespace vorn::render::gl {

// Negating t turns the picture upside down under repeat wrapping, where -0.25 samples row 0.75.
// With clamping, the plain fragment stage would read one edge row throughout.
inline constexpr const char* kFisheyeVertex = R"(#version 330 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoord;
uniform mat4 model;
out vec2 v_coord;
void main() {
  gl_Position = model * vec4(aPos, 1.0);
  v_coord = vec2(aTexCoord.s, -aTexCoord.t);
}
)";

// Converts limited-range YUV: Y = 16/256 with U = V = 0.5 gives black, and Y = 235/255 gives about
// 1.0 in each channel. ToRgb reads Flame, so the macro has to follow that uniform's declaration.
#define VORN_FISHEYE_COLOUR                      \
  "vec4 ToRgb(float Y, float U, float V) {\n"    \
  "  float y = 1.1643 * (Y - 0.0625);\n"         \
  "  float u = U - 0.5;\n"                       \
  "  float v = V - 0.5;\n"                       \
  "  float r = y + 1.5958 * v;\n"                \
  "  float g = y - 0.39173 * u - 0.81290 * v;\n" \
  "  float b = y + 2.017 * u;\n"                 \
  "  if (Flame) r = 1.0;\n"                      \
  "  return vec4(r, g, b, 1.0);\n"               \
  "}\n"

inline constexpr const char* kFisheyePlainFragment =
    "#version 330 core\n"
    "in vec2 v_coord;\n"
    "out vec4 FragColor;\n"
    "uniform sampler2D y_tex;\n"
    "uniform sampler2D u_tex;\n"
    "uniform sampler2D v_tex;\n"
    "uniform bool Flame;\n" VORN_FISHEYE_COLOUR
    "void main() {\n"
    "  FragColor = ToRgb(texture(y_tex, v_coord).r, texture(u_tex, v_coord).r, texture(v_tex, v_coord).r);\n"
    "}\n";

// Unrolls the ring into two stacked strips of half a turn each; w undoes the vertex stage's
// negation. At u = 0.5, w = 0.75, start angle 0 and radii 0.2 and 1.0, k is 0.5, theta is 1.5 PI
// and R is 0.6, so the sample lies 0.6 from the centre along y. The factor ratio.y / ratio.x keeps
// the circle round, so ratio.x must not be zero.
inline constexpr const char* kFisheyeDewarpFragment =
    "#version 330 core\n"
    "in vec2 v_coord;\n"
    "out vec4 FragColor;\n"
    "uniform sampler2D y_tex;\n"
    "uniform sampler2D u_tex;\n"
    "uniform sampler2D v_tex;\n"
    "uniform bool Flame;\n"
    "uniform vec2 radius;\n"
    "uniform vec2 ratio;\n"
    "uniform float start_angle;\n"
    "uniform vec2 CenterPos;\n"
    "const float PI = 3.1415926535897932384626433832795;\n" VORN_FISHEYE_COLOUR
    "void main() {\n"
    "  float u = v_coord.x;\n"
    "  float w = -v_coord.y;\n"
    "  float k;\n"
    "  float theta;\n"
    "  if (v_coord.y < -0.5) {\n"
    "    k = 2.0 * w - 1.0;\n"
    "    theta = PI + PI * u + 2.0 * PI * start_angle / 360.0;\n"
    "  } else {\n"
    "    k = 2.0 * w;\n"
    "    theta = PI * u + 2.0 * PI * start_angle / 360.0;\n"
    "  }\n"
    "  float R = radius.x + (radius.y - radius.x) * k;\n"
    "  vec2 p = vec2(CenterPos.x - R * cos(theta) * ratio.y / ratio.x, CenterPos.y - R * sin(theta));\n"
    "  FragColor = ToRgb(texture(y_tex, p).r, texture(u_tex, p).r, texture(v_tex, p).r);\n"
    "}\n";

#undef VORN_FISHEYE_COLOUR

inline constexpr const char* kTextVertex = R"(#version 330 core
layout (location = 0) in vec4 vertex;
uniform mat4 projection;
uniform mat4 model;
out vec2 TexCoords;
void main() {
  gl_Position = projection * model * vec4(vertex.xy, 0.0, 1.0);
  TexCoords = vertex.zw;
}
)";

// The glyph's coverage goes into alpha, so blending must be on; without it each glyph fills its
// whole quad.
inline constexpr const char* kTextFragment = R"(#version 330 core
in vec2 TexCoords;
out vec4 color;
uniform sampler2D text;
uniform vec3 textColor;
uniform vec3 outlinecolor;
void main() {
  color = vec4(textColor, texture(text, TexCoords).r);
}
)";

inline constexpr const char* kLineVertex = R"(#version 330 core
layout (location = 0) in vec3 aPos;
uniform mat4 model;
void main() {
  gl_Position = model * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(#version 330 core
out vec4 FragColor;
uniform vec3 ClrColor;
void main() {
  FragColor = vec4(ClrColor, 1.0);
}
)";

// Emits two opposite spokes, then the outer and inner circles: 2 + 2 + 33 + 17 = 54 vertices,
// within the declared 64. Raise max_vertices before adding segments. The loops include their last
// index to return to the first angle and close the circle. Radii are doubled because device
// coordinates span 2 units, so 0.5 reaches the edge from the middle.
inline constexpr const char* kLineGeometry = R"(#version 330 core
layout (points) in;
layout (line_strip, max_vertices = 64) out;
uniform vec2 CenterPos;
uniform vec2 ratio;
uniform float start_angle;
uniform vec2 radius;
const float PI = 3.1415926;
void Emit(vec4 origin, vec2 offset) {
  gl_Position = origin + vec4(offset, 0.0, 0.0);
  EmitVertex();
}
void main() {
  vec4 origin = gl_in[0].gl_Position + vec4(CenterPos, 0.0, 0.0);
  float f = ratio.y / ratio.x;
  float A = 2.0 * PI * start_angle / 360.0;
  float inner = radius.x;
  float outer = radius.y;
  Emit(origin, vec2(cos(A) * f * 2.0 * outer, -sin(A) * 2.0 * outer));
  Emit(origin, vec2(cos(A) * f * 2.0 * inner, -sin(A) * 2.0 * inner));
  EndPrimitive();
  Emit(origin, vec2(-cos(A) * f * 2.0 * outer, sin(A) * 2.0 * outer));
  Emit(origin, vec2(-cos(A) * f * 2.0 * inner, sin(A) * 2.0 * inner));
  EndPrimitive();
  for (int i = 0; i <= 32; ++i) {
    float a = 2.0 * PI * float(i) / 32.0;
    Emit(origin, vec2(cos(a) * 2.0 * outer * f, -sin(a) * 2.0 * outer));
  }
  EndPrimitive();
  for (int i = 0; i <= 16; ++i) {
    float a = 2.0 * PI * float(i) / 16.0;
    Emit(origin, vec2(cos(a) * 2.0 * inner * f, -sin(a) * 2.0 * inner));
  }
  EndPrimitive();
}
)";

// WindowSize scales the corners before the model matrix, which alone must bring them into clip
// space.
inline constexpr const char* kIconVertex = R"(#version 330 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoord;
uniform vec2 WindowSize;
uniform mat4 model;
out vec2 TexCoord;
void main() {
  gl_Position = model * vec4(aPos.xy * WindowSize, aPos.z, 1.0);
  TexCoord = aTexCoord;
}
)";

// Only exact black is dropped; a texel of (1/255, 0, 0) is still drawn, fully opaque.
inline constexpr const char* kIconFragment = R"(#version 330 core
in vec2 TexCoord;
out vec4 FragColor;
uniform sampler2D texture1;
void main() {
  vec4 c = texture(texture1, TexCoord);
  if (c.rgb == vec3(0.0)) discard;
  FragColor = vec4(c.rgb, 1.0);
}
)";

}  // namespace vorn::render::gl
