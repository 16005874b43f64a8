/*
 * Keeps one LineItem per code in a map and draws the visible ones from shared vertex data and one
 * shader, each placed by its own model matrix. SetOutlineMode has to come before Init, which picks
 * the vertex data and the shader stages from the mode. After that SetLine and HideLine only change
 * stored items, which Draw reads, so moving a rectangle uploads no vertices.
 */
#include "render/gl/gl_line.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/base/debug.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_sources.h"

namespace vorn::render::gl {

// Replaces any item already stored under the code with a hidden one of zero scale, so callers
// check lines_.count first.
void CGLLine_Impl::CreateLine(int code) {
  auto item = std::make_unique<LineItem>();
  auto set = [&](float r, float g, float b) {
    item->colour[0] = r;
    item->colour[1] = g;
    item->colour[2] = b;
  };
  switch (code) {
    case 302: set(1, 0, 0.5f); break;
    case 303: set(0, 0.5f, 1); break;
    case 304:
    case 305: set(0.625f, 0.625f, 0.625f); break;
    default: set(1, 0, 0); break;
  }
  lines_[code] = std::move(item);
}

const LineItem* CGLLine_Impl::Item(int code) const {
  auto it = lines_.find(code);
  return it == lines_.end() ? nullptr : it->second.get();
}

void CGLLine_Impl::BuildShader() {
  shader_.Compile(kLineVertex, kLineFragment, outlineMode_ != 0 ? kLineGeometry : nullptr);
}

void CGLLine_Impl::LoadUniforms() {
  const GlApi& g = Gl();
  UseProgram();
  const GLuint p = Program();
  radiusLocation_ = g.GetUniformLocation(p, "radius");
  ratioLocation_ = g.GetUniformLocation(p, "ratio");
  startAngleLocation_ = g.GetUniformLocation(p, "start_angle");
  centerPosLocation_ = g.GetUniformLocation(p, "CenterPos");
  modelLocation_ = g.GetUniformLocation(p, "model");
  colorLocation_ = g.GetUniformLocation(p, "ClrColor");
}

void CGLLine_Impl::Init() {
  static const float kCorners[] = {1, 1, 0, 1, -1, 0, -1, -1, 0, -1, 1, 0};
  static const float kPoint[] = {0, 0, 0};
  // The line strip in Draw reads the first five indices, 0 1 2 3 0, which closes the square on its
  // first corner.
  static const unsigned kIndices[] = {0, 1, 2, 3, 0, 2};
  if (outlineMode_ == 1) MakeStaticGeometry(kPoint, sizeof kPoint, kIndices, sizeof kIndices, 0);
  else MakeStaticGeometry(kCorners, sizeof kCorners, kIndices, sizeof kIndices, 0);
  BuildShader();
  LoadUniforms();
  for (int code : {302, 305, 303, 304})
    if (!lines_.count(code)) CreateLine(code);
}

// The corners lie at plus and minus 1, so each scale is a half size: t = (0.5, 0.25, 0, 0) spans x
// from -0.5 to 0.5 and y from -0.25 to 0.25. A code without an item, as before Init, is ignored.
void CGLLine_Impl::SetLine(const float t[4], int code) {
  auto it = lines_.find(code);
  if (it == lines_.end()) return;
  LineItem& item = *it->second;
  item.scaleX = t[0];
  item.scaleY = t[1];
  item.offsetX = t[2];
  item.offsetY = t[3];
  item.visible = true;
}

void CGLLine_Impl::HideLine(int code) {
  if (auto it = lines_.find(code); it != lines_.end()) it->second->visible = false;
}

void CGLLine_Impl::SetOutlineMode(const int* mode) {
  outlineMode_ = *mode;
  if (!lines_.count(306)) CreateLine(306);
  lines_[306]->visible = outlineMode_ == 1;
  if (outlineMode_ == 1) {
    if (!outline_) outline_ = std::make_unique<FisheyeParams>();
    *outline_ = FisheyeParams{0.0f, 0.0f, 0.2f, 1.0f, 0.0f};
  } else {
    outline_.reset();
  }
}

// Outside mode 1 there is no outline_ and the values are dropped. A later SetOutlineMode with 1
// puts its defaults back over them.
void CGLLine_Impl::SetOutlineDetail(const float p[5]) {
  OutputDebugStringA("SetOutlineDetail Start\r\n");
  if (outline_) *outline_ = FisheyeParams{p[0], p[1], p[2], p[3], p[4]};
}

void CGLLine_Impl::Draw() {
  const GlApi& g = Gl();
  const float width = outlineMode_ == 1 ? 1.0f : 2.0f;
  g.LineWidth(width);
  g.PointSize(width);
  UseProgram();
  g.BindVertexArray(vertexArray_);
  for (const auto& entry : lines_) {
    // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
    const auto code = entry.first;
    const auto& item = entry.second;
    if (!item->visible) continue;
    auto draw = [&](float sx, float sy) {
      // A vertex is scaled first and moved second, so the offset stays in device units whatever
      // the size.
      glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(item->offsetX, item->offsetY, 0.0f));
      model = glm::scale(model, glm::vec3(sx, sy, 1.0f));
      g.UniformMatrix4fv(modelLocation_, 1, GL_FALSE, glm::value_ptr(model));
      g.Uniform3f(colorLocation_, item->colour[0], item->colour[1], item->colour[2]);
      if (code == 306) {
        if (outline_) {
          g.Uniform2f(radiusLocation_, outline_->innerRadius, outline_->outerRadius);
          // Maps a centre from 0..1 to device coordinates -1..1: 0.25 becomes -0.5.
          g.Uniform2f(centerPosLocation_, 2 * outline_->centerX - 1, 2 * outline_->centerY - 1);
          g.Uniform1f(startAngleLocation_, outline_->startAngle);
        }
        g.Uniform2f(ratioLocation_, ratioX_, ratioY_);
      }
      if (outlineMode_ == 1) {
        // The geometry stage turns the one point into the outline.
        g.DrawArrays(GL_POINTS, 0, 1);
        return;
      }
      g.DrawElements(GL_LINE_STRIP, 5, GL_UNSIGNED_INT, nullptr);
      g.DrawElements(GL_POINTS, 4, GL_UNSIGNED_INT, nullptr);
    };
    draw(item->scaleX, item->scaleY);
    // Half sizes 0.1 and 0.02 are drawn again as 0.02 and 0.1 about the same centre, which forms a
    // cross.
    if (code == 304) draw(item->scaleY, item->scaleX);
  }
  g.BindVertexArray(0);
}

}  // namespace vorn::render::gl
