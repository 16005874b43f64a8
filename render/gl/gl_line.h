#pragma once
// Coloured rectangles over the fisheye view by code (302 zoom selection, 303
// zoomed region in the inset, 304 centre mark, 305 inset frame), or, in
// outline mode, the outline of the fisheye mapping (306: both circles and the
// start-angle line) made by a geometry stage from one point.
#include <map>
#include <memory>

#include "render/gl/gl_common.h"

namespace vorn::render::gl {

struct LineItem {
  float scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
  float colour[3] = {1, 0, 0};
  bool visible = false;
};

class CGLLine_Impl : public CglCommon {
 public:
  CGLLine_Impl() : CglCommon(3) {}
  ~CGLLine_Impl() override = default;

  void Init() override;
  void Draw() override;
  void BuildShader() override;
  void SetPictureSize(int width, int height) override { CglCommon::SetPictureSize(width, height); }
  void LoadUniforms() override;

  // t = (half-width, half-height, centre x, centre y) in device coordinates.
  void SetLine(const float t[4], int code);
  void HideLine(int code);
  // Before Init: 1 draws the fisheye outline, anything else the rectangles.
  void SetOutlineMode(const int* mode);
  void SetOutlineDetail(const float p[5]);

  const LineItem* Item(int code) const;
  int OutlineMode() const { return outlineMode_; }
  const FisheyeParams* Outline() const { return outline_.get(); }

 private:
  void CreateLine(int code);

  GLint modelLocation_ = -1, colorLocation_ = -1, radiusLocation_ = -1, startAngleLocation_ = -1,
        centerPosLocation_ = -1, ratioLocation_ = -1;
  std::map<int, std::unique_ptr<LineItem>> lines_;
  int outlineMode_ = 0;
  std::unique_ptr<FisheyeParams> outline_;
};

}  // namespace vorn::render::gl
