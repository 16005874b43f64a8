/*
 * Draws one picture, held as a full-size Y texture and half-size U and V textures, on a quad that
 * fills the view. Init compiles the program for the viewer type, makes the textures and looks up
 * the uniforms; the uploads then refill the textures. Zoom, scale, tint and lens setters just
 * store values, which Draw turns into uniforms, while SetViewerType swaps the program itself.
 */
#include "render/gl/gl_fisheye.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/base/debug.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_sources.h"

namespace vorn::render::gl {

CGLFisheye_Impl::CGLFisheye_Impl() : CglCommon(0) { ResetParams(); }

// Runs in the constructor and again at the end of Init, so a centre or radii set before Init are
// replaced by these.
void CGLFisheye_Impl::ResetParams() {
  params_.centerX = 0.5f;
  params_.centerY = 0.5f;
  params_.innerRadius = 0.1f;
  params_.outerRadius = 0.5f;
  ratioX_ = 4.0f;
  ratioY_ = 3.0f;
}

void CGLFisheye_Impl::BuildShader() {
  if (viewerType_ == 1) shader_.Compile(kFisheyeVertex, kFisheyeDewarpFragment, nullptr);
  else shader_.Compile(kFisheyeVertex, kFisheyePlainFragment, nullptr);
}

// With generate false the names stay and their storage is made anew for the current picture size,
// which drops the old contents. Halves round down: a picture 705 wide gets chroma planes 352 wide.
void CGLFisheye_Impl::CreateTextures(bool generate) {
  const GlApi& g = Gl();
  if (generate) {
    GLuint names[3] = {};
    g.GenTextures(3, names);
    yTexture_ = names[0];
    uTexture_ = names[1];
    vTexture_ = names[2];
  }
  const GLuint textures[3] = {yTexture_, uTexture_, vTexture_};
  for (int i = 0; i < 3; ++i) {
    const int w = i == 0 ? pictureWidth_ : pictureWidth_ / 2;
    const int h = i == 0 ? pictureHeight_ : pictureHeight_ / 2;
    g.BindTexture(GL_TEXTURE_2D, textures[i]);
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
}

// The units must match those Draw binds. Uniform1i writes to the program in use, so UseProgram
// comes first.
void CGLFisheye_Impl::SetSamplers() {
  const GlApi& g = Gl();
  const GLuint p = Program();
  g.Uniform1i(g.GetUniformLocation(p, "y_tex"), 0);
  g.Uniform1i(g.GetUniformLocation(p, "u_tex"), 1);
  g.Uniform1i(g.GetUniformLocation(p, "v_tex"), 2);
}

// Locations belong to one linked program, so they are looked up again after each compile.
void CGLFisheye_Impl::LookUpLocations() {
  const GlApi& g = Gl();
  const GLuint p = Program();
  modelLocation_ = g.GetUniformLocation(p, "model");
  flameLocation_ = g.GetUniformLocation(p, "Flame");
  if (viewerType_ == 1) {
    radiusLocation_ = g.GetUniformLocation(p, "radius");
    ratioLocation_ = g.GetUniformLocation(p, "ratio");
    startAngleLocation_ = g.GetUniformLocation(p, "start_angle");
    centerPosLocation_ = g.GetUniformLocation(p, "CenterPos");
  } else {
    radiusLocation_ = ratioLocation_ = startAngleLocation_ = centerPosLocation_ = -1;
  }
}

void CGLFisheye_Impl::Init() {
  // Each vertex is x, y, z, u, v; the corners span -1 to 1.
  static const float kVertices[] = {1, 1, 0, 1, 1, 1, -1, 0, 1, 0, -1, -1, 0, 0, 0, -1, 1, 0, 0, 1};
  static const unsigned kIndices[] = {3, 2, 1, 3, 1, 0};
  MakeStaticGeometry(kVertices, sizeof kVertices, kIndices, sizeof kIndices, 2);
  BuildShader();
  UseProgram();
  CreateTextures(true);
  SetSamplers();
  LookUpLocations();
  ResetParams();
}

void CGLFisheye_Impl::ApplySize() {
  UseProgram();
  CreateTextures(false);
}

void CGLFisheye_Impl::LoadUniforms() {
  BuildShader();
  UseProgram();
  SetSamplers();
  LookUpLocations();
}

void CGLFisheye_Impl::Upload(GLuint texture, int width, int height, const unsigned char* plane, int rowLength) {
  if (!plane || width <= 0 || height <= 0) return;
  const GlApi& g = Gl();
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, texture);
  // Rows are a pitch in bytes apart, which need not be a multiple of 4.
  g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL counts the row length in pixels, which equals the pitch at one byte a pixel. It stays set
  // until UploadVPlane puts it back to 0, so V goes last.
  g.PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  g.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, plane);
  g.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void CGLFisheye_Impl::UploadYPlane(const unsigned char* plane, int rowLength) {
  Upload(yTexture_, pictureWidth_, pictureHeight_, plane, rowLength);
}
void CGLFisheye_Impl::UploadUPlane(const unsigned char* plane, int rowLength) {
  Upload(uTexture_, pictureWidth_ / 2, pictureHeight_ / 2, plane, rowLength);
}
void CGLFisheye_Impl::UploadVPlane(const unsigned char* plane, int rowLength) {
  Upload(vTexture_, pictureWidth_ / 2, pictureHeight_ / 2, plane, rowLength);
  Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void CGLFisheye_Impl::SetFisheyeParams(const float p[5]) { params_ = FisheyeParams{p[0], p[1], p[2], p[3], p[4]}; }

void CGLFisheye_Impl::SetZoom(const double z[4]) {
  if (!zoom_) zoom_ = std::make_unique<std::array<double, 4>>();
  *zoom_ = {z[0], z[1], z[2], z[3]};
}

void CGLFisheye_Impl::SetAspectScale(int horizontal, float value) {
  if (horizontal) {
    scaleX_ = value;
    scaleY_ = 1.0f;
  } else {
    scaleX_ = 1.0f;
    scaleY_ = value;
  }
}

// Before Init there is no program to release, so the type is just stored and Init compiles for it.
// Later the program is rebuilt with its samplers and locations; textures and lens values stay.
void CGLFisheye_Impl::SetViewerType(int type) {
  OutputDebugStringA("SetViewerType Start\r\n");
  const bool existed = ReleaseShaders();
  viewerType_ = type;
  if (existed) LoadUniforms();
  OutputDebugStringA("SetViewerType End\r\n");
}

void CGLFisheye_Impl::Draw() {
  const GlApi& g = Gl();
  UseProgram();
  glm::mat4 model(1.0f);
  g.BindVertexArray(vertexArray_);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, yTexture_);
  g.ActiveTexture(GL_TEXTURE1);
  g.BindTexture(GL_TEXTURE_2D, uTexture_);
  g.ActiveTexture(GL_TEXTURE2);
  g.BindTexture(GL_TEXTURE_2D, vTexture_);
  const bool zoomed = zoom_ && (*zoom_)[0] != 0;
  if (zoomed) {
    // glm multiplies on the right, so a corner is scaled for aspect first, then shifted, then
    // zoomed. With factor 2, offset 0.25 and no aspect scale, x = 0.5 becomes (0.5 + 0.25) * 2 =
    // 1.5, outside the view.
    model = glm::scale(model, glm::vec3(float((*zoom_)[0]), float((*zoom_)[1]), 1.0f));
    model = glm::translate(model, glm::vec3(float((*zoom_)[2]), float((*zoom_)[3]), 0.0f));
  }
  g.Uniform1i(flameLocation_, flame_ ? 1 : 0);
  model = glm::scale(model, glm::vec3(scaleX_, scaleY_, 1.0f));
  if (viewerType_ == 1) {
    g.Uniform2f(radiusLocation_, params_.innerRadius, params_.outerRadius);
    g.Uniform2f(ratioLocation_, ratioX_, ratioY_);
    g.Uniform2f(centerPosLocation_, params_.centerX, params_.centerY);
    g.Uniform1f(startAngleLocation_, params_.startAngle);
  }
  g.UniformMatrix4fv(modelLocation_, 1, GL_FALSE, glm::value_ptr(model));
  g.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  if (zoomed) {
    // The inset spans 0.79 - 0.19 = 0.60 to 0.98 on both axes, the upper right corner, and leaves
    // out zoom and aspect scale.
    glm::mat4 inset = glm::translate(glm::mat4(1.0f), glm::vec3(0.79f, 0.79f, 0.0f));
    inset = glm::scale(inset, glm::vec3(0.19f, 0.19f, 1.0f));
    g.UniformMatrix4fv(modelLocation_, 1, GL_FALSE, glm::value_ptr(inset));
    g.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  }
  g.BindVertexArray(0);
  g.BindTexture(GL_TEXTURE_2D, 0);
  g.ActiveTexture(GL_TEXTURE0);
}

}  // namespace vorn::render::gl
