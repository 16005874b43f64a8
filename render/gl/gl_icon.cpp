/*
 * Draws small pictures at given places in the view, one texture per icon id. SetIcon loads the
 * file that belongs to the id and stores size and position, ShowIcon switches an existing icon on
 * or off, and Draw places one shared unit quad for each visible icon. SetIcon makes GL calls, so
 * it needs the context current just as Init and Draw do.
 */
#include "render/gl/gl_icon.h"

#include <dlfcn.h>

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl/gl_api.h"
#include "render/gl/gl_sources.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace vorn::render::gl {

// A library at /opt/app/libview.so gives /opt/app/icon; a path without a slash gives ./icon.
std::string CGLIcon_Impl::IconFolder() {
  if (const char* folder = std::getenv("VORN_ICON_FOLDER"); folder && *folder) return folder;
  // The folder of the library (or program) this code is linked into.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CGLIcon_Impl::IconFolder), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/icon";
  }
  return "icon";
}

// An id outside this list gives an empty name, and SetIcon then loads no image for it.
std::string CGLIcon_Impl::IconFile(int id) {
  const char* name = nullptr;
  switch (id) {
    case 203: name = "flame_on.bmp"; break;
    case 206:
    case 207: name = "sensor_on.bmp"; break;
    case 208: name = "md_on.bmp"; break;
    default: return {};
  }
  return IconFolder() + "/" + name;
}

void CGLIcon_Impl::BuildShader() { shader_.Compile(kIconVertex, kIconFragment, nullptr); }

void CGLIcon_Impl::Init() {
  const GlApi& g = Gl();
  // A quad of side 1 around the origin, so an icon's x and y are its centre. The triangles run
  // clockwise and need culling off, as CGLFont_Impl::Draw leaves it.
  static const float kVertices[] = {0.5f,  0.5f,  0, 1, 1, 0.5f,  -0.5f, 0, 1, 0,
                                    -0.5f, -0.5f, 0, 0, 0, -0.5f, 0.5f,  0, 0, 1};
  static const unsigned kIndices[] = {0, 1, 3, 1, 2, 3};
  MakeStaticGeometry(kVertices, sizeof kVertices, kIndices, sizeof kIndices, 2);
  BuildShader();
  UseProgram();
  windowSizeLocation_ = g.GetUniformLocation(Program(), "WindowSize");
  modelLocation_ = g.GetUniformLocation(Program(), "model");
  g.Uniform1i(g.GetUniformLocation(Program(), "texture1"), 0);
}

void CGLIcon_Impl::SetIcon(int id, int size, int x, int y) {
  auto& item = icons_[id];
  // The file is read for a new id or a changed size only; moving an icon keeps its texture.
  if (!item || item->size != size) {
    const GlApi& g = Gl();
    auto fresh = std::make_unique<IconItem>();
    GLuint texture = 0;
    g.GenTextures(1, &texture);
    fresh->texture = GLint(texture);
    g.BindTexture(GL_TEXTURE_2D, texture);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const std::string file = IconFile(id);
    int w = 0, h = 0, channels = 0;
    // stb_image returns the top row first, while v = 0 is the quad's lower edge. This setting is
    // per thread, so it is made before each load.
    stbi_set_flip_vertically_on_load_thread(1);
    // Three channels asked for: a 32-bit file would otherwise come as four.
    unsigned char* pixels = file.empty() ? nullptr : stbi_load(file.c_str(), &w, &h, &channels, 3);
    if (pixels) {
      // Rows are packed at 3 bytes a pixel: 17 pixels take 51 bytes, not a multiple of 4.
      g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
      g.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
      // The minifying filter reads mipmaps, so the texture is incomplete without them.
      g.GenerateMipmap(GL_TEXTURE_2D);
      stbi_image_free(pixels);
    }
    g.BindTexture(GL_TEXTURE_2D, 0);
    if (item && item->texture >= 0) {
      const GLuint old = GLuint(item->texture);
      g.DeleteTextures(1, &old);
    }
    // Carried over so that a resize does not change whether the icon shows.
    if (item) fresh->visible = item->visible;
    item = std::move(fresh);
  }
  item->size = size;
  item->x = x;
  item->y = y;
}

void CGLIcon_Impl::ShowIcon(int id, bool visible) {
  if (auto it = icons_.find(id); it != icons_.end()) it->second->visible = visible;
}

const IconItem* CGLIcon_Impl::Item(int id) const {
  auto it = icons_.find(id);
  return it == icons_.end() ? nullptr : it->second.get();
}

void CGLIcon_Impl::Draw() {
  // The sizes are divisors below.
  if (viewWidth_ <= 0 || viewHeight_ <= 0) return;
  const GlApi& g = Gl();
  UseProgram();
  g.ActiveTexture(GL_TEXTURE0);
  g.BindVertexArray(vertexArray_);
  for (const auto& [id, item] : icons_) {
    if (!item->visible || item->texture < 0) continue;
    // The view is 2 units wide, so size 32 in a view of 640 gives 2 * 32 / 640 = 0.1.
    g.Uniform2f(windowSizeLocation_, 2.0f * item->size / viewWidth_, 2.0f * item->size / viewHeight_);
    // Pixels from the bottom left become -1 to 1: x = 160 of 640 gives (0.25 - 0.5) * 2 = -0.5.
    const glm::mat4 model = glm::translate(glm::mat4(1.0f),
                                           glm::vec3((float(item->x) / viewWidth_ - 0.5f) * 2.0f,
                                                     (float(item->y) / viewHeight_ - 0.5f) * 2.0f, 0.0f));
    g.UniformMatrix4fv(modelLocation_, 1, GL_FALSE, glm::value_ptr(model));
    g.BindTexture(GL_TEXTURE_2D, GLuint(item->texture));
    g.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  }
  g.BindVertexArray(0);
  g.BindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace vorn::render::gl
