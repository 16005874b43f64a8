#pragma once
// Captions of the fisheye view: texts by id, drawn in ascending id order with
// a thin black outline, glyphs rasterised by FreeType once per (size,
// character) and kept as textures. Ids 500 to 599 are measured from the top
// of the view, 800 to 899 from its right edge; the rest from the bottom-left.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "render/gl/gl_common.h"

namespace vorn::render::gl {

struct GlyphInfo {
  GLuint textureName = 0;
  int sizeX = 0, sizeY = 0;
  int bearingX = 0, bearingY = 0;
  unsigned advance = 0;  // 1/64 pixel
};

struct TextItem {
  std::u16string text;
  int size = 0;
  int x = 0, y = 0;
  float colour[3] = {};
  bool visible = false;
};

class CGLFont_Impl : public CglCommon {
 public:
  static constexpr size_t kMaxUnits = 123;
  CGLFont_Impl() : CglCommon(1) {}
  ~CGLFont_Impl() override;

  void Init() override;
  void Draw() override;
  void BuildShader() override;
  void ApplySize() override { UseProgram(); }
  void SetViewSize(int width, int height) override;

  // text is in the ANSI code page; at most 123 UTF-16 units are kept.
  void SetText(int id, const std::string& text, int size, int x, int y, const float colour[3]);
  void ShowText(int id, bool visible);
  // Where a caption of this id is drawn.
  std::pair<int, int> AdjustTextPosition(int id, int size, int x, int y) const;

  // The caption font: VORN_GL_FONT, else the bold face the drawing layer
  // maps Korean captions to. Tests point it elsewhere; empty restores.
  static void SetFontFile(const std::string& path, int index = 0);

  const TextItem* Item(int id) const;
  size_t GlyphCount() const { return glyphs_.size(); }
  const GlyphInfo* Glyph(int size, char32_t c) const;

 private:
  void InitFreeType();
  void DoneFreeType();
  const GlyphInfo* LoadGlyph(char32_t c, int size);
  void RenderText(const std::u16string& text, int x, int y, const float colour[3], int size);

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  GLint textColorLocation_ = -1, modelLocation_ = -1;
  std::map<std::pair<int, char32_t>, std::unique_ptr<GlyphInfo>> glyphs_;
  std::map<int, std::unique_ptr<TextItem>> texts_;
  int freeTypeOpen_ = 0;
};

}  // namespace vorn::render::gl
