/*
 * Fills the entry point table inside a function-local static, so the lookup runs once even when
 * several threads make the first call together.
 */
#include "render/gl/gl_api.h"

#include "platform/gl/gl.h"

namespace vorn::render::gl {

const GlApi& Gl() {
  static const GlApi api = [] {
    GlApi a;
    bool ok = true;
#define VORN_FISHEYE_GL_LOAD(type, name)                                 \
  a.name = reinterpret_cast<type>(plat::gl::GetProcAddress("gl" #name)); \
  ok = ok && a.name != nullptr;
    VORN_FISHEYE_GL(VORN_FISHEYE_GL_LOAD)
#undef VORN_FISHEYE_GL_LOAD
    a.complete = ok;
    return a;
  }();
  return api;
}

}  // namespace vorn::render::gl
