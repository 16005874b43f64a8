#include "platform/gl/gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/library.h"

namespace plat::gl {

namespace {

// The EGL entry points used, from libEGL.so.1 by soname.
struct Egl {
  std::unique_ptr<Library> library;
  PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
  PFNEGLGETDISPLAYPROC GetDisplay = nullptr;
  PFNEGLINITIALIZEPROC Initialize = nullptr;
  PFNEGLQUERYSTRINGPROC QueryString = nullptr;
  PFNEGLBINDAPIPROC BindAPI = nullptr;
  PFNEGLCHOOSECONFIGPROC ChooseConfig = nullptr;
  PFNEGLCREATECONTEXTPROC CreateContext = nullptr;
  PFNEGLDESTROYCONTEXTPROC DestroyContext = nullptr;
  PFNEGLCREATEPBUFFERSURFACEPROC CreatePbufferSurface = nullptr;
  PFNEGLDESTROYSURFACEPROC DestroySurface = nullptr;
  PFNEGLMAKECURRENTPROC MakeCurrent = nullptr;
  PFNEGLGETERRORPROC GetError = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;
  std::string error;  // why there is no display; empty when there is one
};

// One display per process, made on first use and kept: tearing EGL down
// while another thread may still hold a context is not worth the risk.
Egl& TheEgl() {
  static Egl egl;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string why;
    egl.library = Library::OpenSystem("libEGL.so.1", &why);
    if (!egl.library) {
      egl.error = "no EGL library: " + why;
      return;
    }
    egl.GetProcAddress = egl.library->Function<PFNEGLGETPROCADDRESSPROC>("eglGetProcAddress");
    egl.GetDisplay = egl.library->Function<PFNEGLGETDISPLAYPROC>("eglGetDisplay");
    egl.Initialize = egl.library->Function<PFNEGLINITIALIZEPROC>("eglInitialize");
    egl.QueryString = egl.library->Function<PFNEGLQUERYSTRINGPROC>("eglQueryString");
    egl.BindAPI = egl.library->Function<PFNEGLBINDAPIPROC>("eglBindAPI");
    egl.ChooseConfig = egl.library->Function<PFNEGLCHOOSECONFIGPROC>("eglChooseConfig");
    egl.CreateContext = egl.library->Function<PFNEGLCREATECONTEXTPROC>("eglCreateContext");
    egl.DestroyContext = egl.library->Function<PFNEGLDESTROYCONTEXTPROC>("eglDestroyContext");
    egl.CreatePbufferSurface = egl.library->Function<PFNEGLCREATEPBUFFERSURFACEPROC>("eglCreatePbufferSurface");
    egl.DestroySurface = egl.library->Function<PFNEGLDESTROYSURFACEPROC>("eglDestroySurface");
    egl.MakeCurrent = egl.library->Function<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
    egl.GetError = egl.library->Function<PFNEGLGETERRORPROC>("eglGetError");
    if (!egl.GetProcAddress || !egl.GetDisplay || !egl.Initialize || !egl.QueryString || !egl.BindAPI ||
        !egl.ChooseConfig || !egl.CreateContext || !egl.DestroyContext || !egl.CreatePbufferSurface ||
        !egl.DestroySurface || !egl.MakeCurrent || !egl.GetError) {
      egl.error = "the EGL library lacks entry points";
      return;
    }
    const char* clientExtensions = egl.QueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const std::string client = clientExtensions ? clientExtensions : "";
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        egl.GetProcAddress("eglGetPlatformDisplayEXT"));
    EGLint major = 0, minor = 0;
    if (getPlatformDisplay && client.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
      egl.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (egl.display != EGL_NO_DISPLAY && egl.Initialize(egl.display, &major, &minor)) {
        egl.surfaceless = true;
        return;
      }
    }
    egl.display = egl.GetDisplay(EGL_DEFAULT_DISPLAY);
    if (egl.display == EGL_NO_DISPLAY || !egl.Initialize(egl.display, &major, &minor)) {
      egl.display = EGL_NO_DISPLAY;
      egl.error = "no EGL display";
      return;
    }
    const char* ext = egl.QueryString(egl.display, EGL_EXTENSIONS);
    egl.surfaceless = ext && std::string(ext).find("EGL_KHR_surfaceless_context") != std::string::npos;
  });
  return egl;
}

thread_local Context* tCurrent = nullptr;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool LoadApi(const Egl& egl, Api* api) {
  bool ok = true;
#define VORN_GL_LOAD(type, name)                                      \
  api->name = reinterpret_cast<type>(egl.GetProcAddress("gl" #name)); \
  ok = ok && api->name != nullptr;
  VORN_GL_FUNCTIONS(VORN_GL_LOAD)
#undef VORN_GL_LOAD
  return ok;
}

// A shader's or program's log as the driver wrote it, without its terminator.
template <class ReadLog>
std::string DriverLog(GLint length, ReadLog readLog) {
  std::string text(size_t(length > 0 ? length : 1), '\0');
  readLog(GLsizei(text.size()), text.data());
  text.resize(std::min(text.size(), text.find('\0')));
  return text;
}

GLuint CompileShader(const Api& gl, GLenum kind, const char* source, std::string* log) {
  const GLuint shader = gl.CreateShader(kind);
  if (shader == 0) {
    SetError(log, "the driver made no shader");
    return 0;
  }
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  const std::string text =
      DriverLog(length, [&](GLsizei size, char* out) { gl.GetShaderInfoLog(shader, size, nullptr, out); });
  SetError(log, text.empty() ? "the shader did not compile" : text);
  gl.DeleteShader(shader);
  return 0;
}

struct FormatInfo {
  GLint internal;
  GLenum format;
  int bytes;
};
FormatInfo Info(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8: return {GL_R8, GL_RED, 1};
    case TextureFormat::Rg8: return {GL_RG8, GL_RG, 2};
    case TextureFormat::Rgba8: break;
  }
  return {GL_RGBA8, GL_BGRA, 4};
}

}  // namespace

void* GetProcAddress(const char* name) {
  Egl& egl = TheEgl();
  return egl.GetProcAddress ? reinterpret_cast<void*>(egl.GetProcAddress(name)) : nullptr;
}

bool Available(std::string* error) {
  static std::once_flag once;
  static bool available = false;
  static std::string why;
  std::call_once(once, [] {
    auto context = Context::Create(&why);
    available = context != nullptr;
  });
  if (!available) SetError(error, why);
  return available;
}

std::unique_ptr<Context> Context::Create(std::string* error) {
  Egl& egl = TheEgl();
  if (egl.display == EGL_NO_DISPLAY) {
    SetError(error, egl.error);
    return nullptr;
  }
  if (!egl.BindAPI(EGL_OPENGL_API)) {
    SetError(error, "EGL has no desktop OpenGL");
    return nullptr;
  }
  EGLConfig config = nullptr;
  EGLint count = 0;
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                  EGL_PBUFFER_BIT,
                                  EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_BIT,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_NONE};
  if (!egl.ChooseConfig(egl.display, configAttribs, &config, 1, &count) || count == 0) {
    config = nullptr;
    if (!egl.surfaceless) {
      SetError(error, "EGL has no pbuffer configuration");
      return nullptr;
    }
  }
  const EGLint contextAttribs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  std::unique_ptr<Context> c(new Context);
  c->context_ = egl.CreateContext(egl.display, config, EGL_NO_CONTEXT, contextAttribs);
  if (c->context_ == EGL_NO_CONTEXT) {
    c->context_ = nullptr;
    SetError(error, "no OpenGL 3.3 core context");
    return nullptr;
  }
  if (!egl.surfaceless) {
    const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    c->surface_ = egl.CreatePbufferSurface(egl.display, config, pbuffer);
    if (c->surface_ == EGL_NO_SURFACE) {
      c->surface_ = nullptr;
      SetError(error, "no EGL pbuffer");
      return nullptr;
    }
  }
  if (!LoadApi(egl, &c->api_)) {
    SetError(error, "the OpenGL library lacks entry points");
    return nullptr;
  }
  CurrentGuard current(*c);
  if (!current.ok()) {
    SetError(error, "the new context cannot be made current");
    return nullptr;
  }
  auto text = [&](GLenum name) {
    const GLubyte* s = c->api_.GetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  c->version_ = text(GL_VERSION);
  c->renderer_ = text(GL_RENDERER);
  GLint major = 0, minor = 0;
  c->api_.GetIntegerv(GL_MAJOR_VERSION, &major);
  c->api_.GetIntegerv(GL_MINOR_VERSION, &minor);
  if (major * 10 + minor < 33) {
    SetError(error, "OpenGL " + c->version_ + " is older than 3.3");
    return nullptr;
  }
  return c;
}

Context::~Context() {
  Egl& egl = TheEgl();
  if (tCurrent == this) ReleaseCurrent();
  if (context_) egl.DestroyContext(egl.display, context_);
  if (surface_) egl.DestroySurface(egl.display, surface_);
}

bool Context::MakeCurrent() {
  Egl& egl = TheEgl();
  const EGLSurface s = surface_ ? EGLSurface(surface_) : EGL_NO_SURFACE;
  if (!egl.MakeCurrent(egl.display, s, s, context_)) return false;
  tCurrent = this;
  return true;
}

void Context::ReleaseCurrent() {
  Egl& egl = TheEgl();
  if (egl.display != EGL_NO_DISPLAY) egl.MakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  tCurrent = nullptr;
}

Context* Context::Current() { return tCurrent; }

CurrentGuard::CurrentGuard(Context& context) : previous_(tCurrent), self_(&context) {
  ok_ = previous_ == self_ || context.MakeCurrent();
}

CurrentGuard::~CurrentGuard() {
  if (previous_ == self_) return;
  if (previous_) previous_->MakeCurrent();
  else Context::ReleaseCurrent();
}

GLuint BuildProgram(const Api& gl, const char* vertexSource, const char* fragmentSource, std::string* log) {
  const GLuint vs = CompileShader(gl, GL_VERTEX_SHADER, vertexSource, log);
  if (vs == 0) return 0;
  const GLuint fs = CompileShader(gl, GL_FRAGMENT_SHADER, fragmentSource, log);
  if (fs == 0) {
    gl.DeleteShader(vs);
    return 0;
  }
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vs);
  gl.AttachShader(program, fs);
  gl.LinkProgram(program);
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint ok = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  GLint length = 0;
  gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  const std::string text =
      DriverLog(length, [&](GLsizei size, char* out) { gl.GetProgramInfoLog(program, size, nullptr, out); });
  SetError(log, text.empty() ? "the program did not link" : text);
  gl.DeleteProgram(program);
  return 0;
}

GLuint CreateTexture(const Api& gl, TextureFormat format, int width, int height, bool linear) {
  if (width <= 0 || height <= 0) return 0;
  const FormatInfo f = Info(format);
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  if (texture == 0) return 0;
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexImage2D(GL_TEXTURE_2D, 0, f.internal, width, height, 0, f.format, GL_UNSIGNED_BYTE, nullptr);
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (gl.GetError() != GL_NO_ERROR) {
    gl.DeleteTextures(1, &texture);
    return 0;
  }
  return texture;
}

void UploadTexture(const Api& gl, GLuint texture, TextureFormat format, int x, int y, int width, int height,
                   const void* data, int rowLength) {
  if (texture == 0 || data == nullptr || width <= 0 || height <= 0) return;
  const FormatInfo f = Info(format);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength > 0 ? rowLength : 0);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, f.format, GL_UNSIGNED_BYTE, data);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

GLuint CreateFramebuffer(const Api& gl, GLuint texture, std::string* error) {
  GLuint fbo = 0;
  gl.GenFramebuffers(1, &fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    gl.DeleteFramebuffers(1, &fbo);
    SetError(error, "framebuffer incomplete: " + std::to_string(status));
    return 0;
  }
  return fbo;
}

bool ReadBack(const Api& gl, GLuint framebuffer, int x, int y, int width, int height, void* pixels, int pitch) {
  if (width <= 0 || height <= 0 || pixels == nullptr || pitch < width * 4) return false;
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  if (pitch % 4 == 0) {
    gl.PixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    gl.ReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  } else {
    for (int row = 0; row < height; ++row)
      gl.ReadPixels(x, y + row, width, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                    static_cast<uint8_t*>(pixels) + size_t(row) * pitch);
  }
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return gl.GetError() == GL_NO_ERROR;
}

}  // namespace plat::gl
