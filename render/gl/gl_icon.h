#pragma once
// Status icons over the fisheye view (203 flame, 206 and 207 sensor, 208
// motion), loaded from the icon folder beside the control; black is
// transparent.
#include <map>
#include <memory>
#include <string>

#include "render/gl/gl_common.h"

namespace vorn::render::gl {

struct IconItem {
  GLint texture = -1;
  int size = 0;
  int x = 0, y = 0;
  bool visible = false;
};

class CGLIcon_Impl : public CglCommon {
 public:
  CGLIcon_Impl() : CglCommon(2) {}
  ~CGLIcon_Impl() override = default;

  void Init() override;
  void Draw() override;
  void BuildShader() override;

  // (x, y) is the icon's centre in view pixels from the bottom-left.
  void SetIcon(int id, int size, int x, int y);
  void ShowIcon(int id, bool visible);
  const IconItem* Item(int id) const;

  // The file of an icon id, or empty; under IconFolder().
  static std::string IconFile(int id);
  // VORN_ICON_FOLDER, else the "icon" folder beside the control library.
  static std::string IconFolder();

 private:
  GLint windowSizeLocation_ = -1, modelLocation_ = -1;
  std::map<int, std::unique_ptr<IconItem>> icons_;
};

}  // namespace vorn::render::gl
