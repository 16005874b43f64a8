/*
 * Draws captions as one textured quad per character. SetText stores a decoded string under its id
 * and ShowText switches it on; Draw places each visible item and RenderText walks its characters,
 * taking glyphs from the cache or from LoadGlyph. FreeType is opened by the first glyph a frame
 * lacks and closed at the end of that Draw, so a frame whose glyphs are all cached never touches
 * the font file. The font choice is shared by the whole process and guarded by a mutex; the rest
 * belongs to one object.
 */
#include "render/gl/gl_font.h"

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/debug.h"
#include "platform/gdi/gdi.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_sources.h"

namespace vorn::render::gl {

namespace {

std::mutex gFontMutex;
std::string gFontOverride;
int gFontOverrideIndex = 0;

// Tries the override, then the environment variable, then the system font. The last is looked up
// once per process and its result kept, even an empty one; the other two are read afresh on each
// call.
plat::FontFile CaptionFont() {
  {
    std::lock_guard lock(gFontMutex);
    if (!gFontOverride.empty()) return {gFontOverride, gFontOverrideIndex, 0};
  }
  if (const char* path = std::getenv("VORN_GL_FONT"); path && *path) return {path, 0, 0};
  static const plat::FontFile resolved = [] {
    LOGFONTA lf;
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = HANGEUL_CHARSET;
    HFONT font = CreateFontIndirectA(&lf);
    plat::FontFile f = font ? plat::GetFontFile(font) : plat::FontFile{};
    if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    return f;
  }();
  return resolved;
}

}  // namespace

// Takes effect when FreeType is next opened. Glyphs already cached keep the look of the earlier
// font.
void CGLFont_Impl::SetFontFile(const std::string& path, int index) {
  std::lock_guard lock(gFontMutex);
  gFontOverride = path;
  gFontOverrideIndex = index;
}

CGLFont_Impl::~CGLFont_Impl() {
  if (freeTypeOpen_) DoneFreeType();
}

void CGLFont_Impl::BuildShader() { shader_.Compile(kTextVertex, kTextFragment, nullptr); }

void CGLFont_Impl::Init() {
  const GlApi& g = Gl();
  BuildShader();
  g.GenVertexArrays(1, &vertexArray_);
  g.GenBuffers(1, &vertexBuffer_);
  g.BindVertexArray(vertexArray_);
  g.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // Room for one glyph: 6 vertices of 4 floats (x, y, u, v), 6 * 16 = 96 bytes. RenderText
  // overwrites it for each character.
  g.BufferData(GL_ARRAY_BUFFER, 96, nullptr, GL_DYNAMIC_DRAW);
  g.EnableVertexAttribArray(0);
  g.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
  g.BindBuffer(GL_ARRAY_BUFFER, 0);
  g.BindVertexArray(0);
  UseProgram();
  const glm::mat4 projection = glm::ortho(0.0f, float(pictureWidth_), 0.0f, float(pictureHeight_), -1.0f, 1.0f);
  g.UniformMatrix4fv(g.GetUniformLocation(Program(), "projection"), 1, GL_FALSE, glm::value_ptr(projection));
  textColorLocation_ = g.GetUniformLocation(Program(), "textColor");
  modelLocation_ = g.GetUniformLocation(Program(), "model");
}

// The projection makes one unit one pixel, with y growing upwards from the bottom left. The
// uniform goes to the program in use, so Init must have built it before.
void CGLFont_Impl::SetViewSize(int width, int height) {
  const GlApi& g = Gl();
  const glm::mat4 projection = glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
  UseProgram();
  g.UniformMatrix4fv(g.GetUniformLocation(Program(), "projection"), 1, GL_FALSE, glm::value_ptr(projection));
  CglCommon::SetViewSize(width, height);
}

// A new id starts hidden until ShowText; changing an existing one keeps its visibility.
void CGLFont_Impl::SetText(int id, const std::string& text, int size, int x, int y, const float colour[3]) {
  auto& item = texts_[id];
  if (!item) item = std::make_unique<TextItem>();
  char16_t buffer[kMaxUnits + 1] = {};
  const auto r = plat::DecodeTextBounded(plat::CP_ACP, text, buffer, kMaxUnits + 1);
  item->text.assign(buffer, r.written);
  item->size = size;
  item->x = x;
  item->y = y;
  for (int i = 0; i < 3; ++i) item->colour[i] = colour[i];
}

void CGLFont_Impl::ShowText(int id, bool visible) {
  if (auto it = texts_.find(id); it != texts_.end()) it->second->visible = visible;
}

const TextItem* CGLFont_Impl::Item(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : it->second.get();
}

const GlyphInfo* CGLFont_Impl::Glyph(int size, char32_t c) const {
  auto it = glyphs_.find({size, c});
  return it == glyphs_.end() ? nullptr : it->second.get();
}

std::pair<int, int> CGLFont_Impl::AdjustTextPosition(int id, int size, int x, int y) const {
  switch (id / 100) {
    // The 1.333 * size leaves room for the text's height below the top edge. In a view 480 high,
    // size 12 and y 10 give 480 - 10 - 15.996, cut to a baseline at 454.
    case 5: y = int(double(viewHeight_) - y - 1.333 * size); break;
    // Only the starting point is mirrored: x = 100 in a view 640 wide starts at 540 and still runs
    // to the right.
    case 8: x = viewWidth_ - x; break;
    default: break;
  }
  return {x, y};
}

void CGLFont_Impl::Draw() {
  const GlApi& g = Gl();
  UseProgram();
  g.Enable(GL_CULL_FACE);
  g.Enable(GL_BLEND);
  g.Enable(GL_LINE_SMOOTH);
  g.Enable(GL_POLYGON_SMOOTH);
  g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindVertexArray(vertexArray_);
  // The array buffer binding is not part of the vertex array, and RenderText writes through it, so
  // it is bound here as well.
  g.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  for (const auto& [id, item] : texts_) {
    if (!item->visible) continue;
    const auto [x, y] = AdjustTextPosition(id, item->size, item->x, item->y);
    RenderText(item->text, x, y, item->colour, item->size);
  }
  if (freeTypeOpen_) {
    DoneFreeType();
    freeTypeOpen_ = 0;
  }
  g.BindVertexArray(0);
  g.BindTexture(GL_TEXTURE_2D, 0);
  g.Disable(GL_CULL_FACE);
  g.Disable(GL_BLEND);
  // Smoothing stays with the text: smoothed lines out of a geometry stage
  // come out broken on the software rasteriser.
  g.Disable(GL_LINE_SMOOTH);
  g.Disable(GL_POLYGON_SMOOTH);
}

void CGLFont_Impl::RenderText(const std::u16string& text, int x, int y, const float colour[3], int size) {
  const GlApi& g = Gl();
  for (size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is one character and one glyph.
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    const GlyphInfo* glyph = Glyph(size, c);
    if (!glyph) glyph = LoadGlyph(c, size);
    // A character without a glyph is left out and does not move the pen.
    if (!glyph) continue;
    const float xpos = float(x + glyph->bearingX);
    // y is the baseline. A glyph 20 high with bearing 15 reaches 5 below it: at y = 100 the quad
    // runs from 95 to 115.
    const float ypos = float(y - (glyph->sizeY - glyph->bearingY));
    const float w = float(glyph->sizeX), h = float(glyph->sizeY);
    // v is 0 at the upper edge because the bitmap's top row is uploaded first. Both triangles run
    // counter-clockwise, so the culling Draw turns on keeps them.
    const float vertices[6][4] = {{xpos, ypos + h, 0, 0}, {xpos, ypos, 0, 1},     {xpos + w, ypos, 1, 1},
                                  {xpos, ypos + h, 0, 0}, {xpos + w, ypos, 1, 1}, {xpos + w, ypos + h, 1, 0}};
    g.BufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices);
    g.BindTexture(GL_TEXTURE_2D, glyph->textureName);
    g.Uniform3f(textColorLocation_, 0, 0, 0);
    // Four black copies, each 0.3 pixel off diagonally, make the outline. The coloured copy must
    // come after them or they would cover it.
    static const float kOffsets[4][2] = {{0.3f, 0.3f}, {0.3f, -0.3f}, {-0.3f, 0.3f}, {-0.3f, -0.3f}};
    for (const auto& o : kOffsets) {
      const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(o[0], o[1], 0.0f));
      g.UniformMatrix4fv(modelLocation_, 1, GL_FALSE, glm::value_ptr(model));
      g.DrawArrays(GL_TRIANGLES, 0, 6);
    }
    const glm::mat4 identity(1.0f);
    g.UniformMatrix4fv(modelLocation_, 1, GL_FALSE, glm::value_ptr(identity));
    g.Uniform3f(textColorLocation_, colour[0], colour[1], colour[2]);
    g.DrawArrays(GL_TRIANGLES, 0, 6);
    x += int(glyph->advance >> 6);
  }
}

// On failure face_ stays null, which LoadGlyph checks. The caller marks FreeType as open either
// way, so the font is tried once per Draw, not once per character.
void CGLFont_Impl::InitFreeType() {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    OutputDebugStringA("ERROR::FREETYPE: Could not init FreeType Library\r\n");
  }
  const plat::FontFile font = CaptionFont();
  if (!library_ || font.path.empty() || FT_New_Face(library_, font.path.c_str(), font.index, &face_) != 0) {
    face_ = nullptr;
    OutputDebugStringA("ERROR::FREETYPE: Failed to load font\r\n");
  }
}

void CGLFont_Impl::DoneFreeType() {
  // The face goes first, since closing the library frees its faces too.
  if (face_) FT_Done_Face(face_);
  face_ = nullptr;
  if (library_) FT_Done_FreeType(library_);
  library_ = nullptr;
}

const GlyphInfo* CGLFont_Impl::LoadGlyph(char32_t c, int size) {
  const GlApi& g = Gl();
  if (!freeTypeOpen_) {
    InitFreeType();
    freeTypeOpen_ = 1;
  }
  g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The size is in 1/64 point and a resolution of 0 means 72 dpi, so size 12 gives 1536 / 64 = 24
  // pixels. A failure is not cached; the next Draw tries again.
  if (!face_ || FT_Set_Char_Size(face_, 0, FT_F26Dot6(size) * 128, 0, 0) != 0 ||
      FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) {
    OutputDebugStringA("ERROR::FREETYTPE: Failed to load Glyph\r\n");
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return nullptr;
  }
  const FT_GlyphSlot slot = face_->glyph;
  auto glyph = std::make_unique<GlyphInfo>();
  g.GenTextures(1, &glyph->textureName);
  g.BindTexture(GL_TEXTURE_2D, glyph->textureName);
  g.PixelStorei(GL_UNPACK_ROW_LENGTH, slot->bitmap.pitch);
  g.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, int(slot->bitmap.width), int(slot->bitmap.rows), 0, GL_RED, GL_UNSIGNED_BYTE,
               slot->bitmap.buffer);
  g.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  g.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The slot is reused by the next load, so the metrics are copied out. A space has an empty
  // bitmap but still gets an entry, for its advance.
  glyph->sizeX = int(slot->bitmap.width);
  glyph->sizeY = int(slot->bitmap.rows);
  glyph->bearingX = slot->bitmap_left;
  glyph->bearingY = slot->bitmap_top;
  glyph->advance = unsigned(slot->advance.x);
  g.BindTexture(GL_TEXTURE_2D, 0);
  auto& slotRef = glyphs_[{size, c}];
  slotRef = std::move(glyph);
  return slotRef.get();
}

}  // namespace vorn::render::gl
