#pragma once
// The picture of the fisheye view: three 8-bit plane textures drawn on one
// quad, either as they are or unrolled into a double panorama (the lower
// strip covers the azimuths from the start angle on, the upper strip the
// other half turn), with an optional red tint, digital zoom with an overview
// inset, and a letterbox scale.
#include <array>
#include <memory>

#include "render/gl/gl_common.h"

namespace vorn::render::gl {

class CGLFisheye_Impl : public CglCommon {
 public:
  CGLFisheye_Impl();
  ~CGLFisheye_Impl() override = default;

  void Init() override;
  void Draw() override;
  void BuildShader() override;
  void ApplySize() override;
  void LoadUniforms() override;

  // rowLength: the plane's pitch in bytes; planes are exactly of the size
  // last given by SetPictureSize.
  void UploadYPlane(const unsigned char* plane, int rowLength);
  void UploadUPlane(const unsigned char* plane, int rowLength);
  void UploadVPlane(const unsigned char* plane, int rowLength);
  void SetFisheyeParams(const float p[5]);
  // z = (horizontal factor, vertical factor, horizontal offset, vertical
  // offset); z[0] = 0 turns zoom and inset off.
  void SetZoom(const double z[4]);
  void SetAspectScale(int horizontal, float value);
  void SetFlame(bool on) { flame_ = on; }
  void SetViewerType(int type);

  const FisheyeParams& Params() const { return params_; }
  int ViewerType() const { return viewerType_; }
  GLint RadiusLocation() const { return radiusLocation_; }
  GLuint Texture(int plane) const { return plane == 0 ? yTexture_ : plane == 1 ? uTexture_ : vTexture_; }
  const std::array<double, 4>* Zoom() const { return zoom_.get(); }
  bool Flame() const { return flame_; }
  float ScaleX() const { return scaleX_; }
  float ScaleY() const { return scaleY_; }

 private:
  void ResetParams();
  void CreateTextures(bool generate);
  void LookUpLocations();
  void SetSamplers();
  void Upload(GLuint texture, int width, int height, const unsigned char* plane, int rowLength);

  GLint modelLocation_ = -1, flameLocation_ = -1;
  GLuint yTexture_ = 0, uTexture_ = 0, vTexture_ = 0;
  GLint radiusLocation_ = -1, startAngleLocation_ = -1, centerPosLocation_ = -1, ratioLocation_ = -1;
  FisheyeParams params_;
  float scaleX_ = 1.0f, scaleY_ = 1.0f;
  std::unique_ptr<std::array<double, 4>> zoom_;
  bool flame_ = false;
  int viewerType_ = 1;
};

}  // namespace vorn::render::gl
