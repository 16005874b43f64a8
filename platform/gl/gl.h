#pragma once
// OpenGL 3.3 core contexts made headless through EGL (surfaceless on Mesa,
// a pbuffer where surfaceless is missing), so drawing works without any
// window system: on the GPU where there is one, on llvmpipe otherwise.
// Rendering always goes into textures attached to framebuffer objects and is
// read back by the caller.
//
// Threads: a context may be made current on any thread, but on one thread at
// a time; the caller's lock serialises its users. CurrentGuard makes a
// context current for a scope and puts back what the thread had before, so a
// context never stays bound to a thread that has finished with it.
//
// Failures (no EGL library, no display, no 3.3 context, a shader that does
// not compile) are returned as values with a reason; nothing here aborts.
#include <GL/glcorearb.h>

#include <cstdint>
#include <memory>
#include <string>

namespace plat::gl {

// The entry points this layer and its users call, looked up once.
struct Api {
#define VORN_GL_FUNCTIONS(X)                                                                                           \
  X(PFNGLGETSTRINGPROC, GetString)                                                                                     \
  X(PFNGLGETERRORPROC, GetError) X(PFNGLGETINTEGERVPROC, GetIntegerv) X(PFNGLGENTEXTURESPROC, GenTextures) X(          \
      PFNGLDELETETEXTURESPROC, DeleteTextures) X(PFNGLBINDTEXTUREPROC, BindTexture) X(PFNGLTEXIMAGE2DPROC, TexImage2D) \
      X(PFNGLTEXSUBIMAGE2DPROC,                                                                                        \
        TexSubImage2D) X(PFNGLTEXPARAMETERIPROC,                                                                       \
                         TexParameteri) X(PFNGLPIXELSTOREIPROC, PixelStorei) X(PFNGLACTIVETEXTUREPROC, ActiveTexture)  \
          X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers) X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)              \
              X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D) X(   \
                  PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) X(PFNGLVIEWPORTPROC,                        \
                                                                             Viewport) X(PFNGLSCISSORPROC, Scissor)    \
                  X(PFNGLENABLEPROC, Enable) X(PFNGLDISABLEPROC, Disable) X(PFNGLCLEARCOLORPROC, ClearColor) X(        \
                      PFNGLCLEARPROC, Clear) X(PFNGLREADPIXELSPROC, ReadPixels) X(PFNGLCREATESHADERPROC, CreateShader) \
                      X(PFNGLSHADERSOURCEPROC, ShaderSource) X(PFNGLCOMPILESHADERPROC,                                 \
                                                               CompileShader) X(PFNGLGETSHADERIVPROC, GetShaderiv)     \
                          X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog) X(PFNGLDELETESHADERPROC, DeleteShader)        \
                              X(PFNGLCREATEPROGRAMPROC, CreateProgram) X(PFNGLATTACHSHADERPROC, AttachShader)          \
                                  X(PFNGLLINKPROGRAMPROC, LinkProgram) X(PFNGLGETPROGRAMIVPROC, GetProgramiv)          \
                                      X(PFNGLGETPROGRAMINFOLOGPROC,                                                    \
                                        GetProgramInfoLog) X(PFNGLDELETEPROGRAMPROC,                                   \
                                                             DeleteProgram) X(PFNGLUSEPROGRAMPROC, UseProgram)         \
                                          X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                           \
                                              X(PFNGLUNIFORM1IPROC, Uniform1i) X(PFNGLUNIFORM1FPROC, Uniform1f)        \
                                                  X(PFNGLUNIFORM2FPROC, Uniform2f) X(PFNGLUNIFORM4FPROC, Uniform4f)    \
                                                      X(PFNGLGENVERTEXARRAYSPROC,                                      \
                                                        GenVertexArrays) X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)  \
                                                          X(PFNGLDELETEVERTEXARRAYSPROC,                               \
                                                            DeleteVertexArrays) X(PFNGLGENBUFFERSPROC, GenBuffers)     \
                                                              X(PFNGLBINDBUFFERPROC, BindBuffer)                       \
                                                                  X(PFNGLBUFFERDATAPROC, BufferData)                   \
                                                                      X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)         \
                                                                          X(PFNGLVERTEXATTRIBPOINTERPROC,              \
                                                                            VertexAttribPointer)                       \
                                                                              X(PFNGLENABLEVERTEXATTRIBARRAYPROC,      \
                                                                                EnableVertexAttribArray)               \
                                                                                  X(PFNGLDRAWARRAYSPROC, DrawArrays)   \
                                                                                      X(PFNGLBLENDFUNCSEPARATEPROC,    \
                                                                                        BlendFuncSeparate)             \
                                                                                          X(PFNGLFINISHPROC, Finish)   \
                                                                                              X(PFNGLLINEWIDTHPROC,    \
                                                                                                LineWidth)
#define VORN_GL_MEMBER(type, name) type name = nullptr;
  VORN_GL_FUNCTIONS(VORN_GL_MEMBER)
#undef VORN_GL_MEMBER
};

class Context {
 public:
  // A new 3.3 core context (not forward-compatible, so wide lines work).
  // Null with the reason in *error when EGL or such a context is missing.
  static std::unique_ptr<Context> Create(std::string* error = nullptr);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Binds the context to the calling thread; false when EGL refuses (it is
  // current on another thread).
  bool MakeCurrent();
  // Unbinds whatever context the calling thread has.
  static void ReleaseCurrent();
  // This layer's context current on the calling thread, or null.
  static Context* Current();

  const Api& gl() const { return api_; }
  const std::string& Version() const { return version_; }    // GL_VERSION
  const std::string& Renderer() const { return renderer_; }  // GL_RENDERER

 private:
  Context() = default;
  void* context_ = nullptr;  // EGLContext
  void* surface_ = nullptr;  // EGLSurface: a 1x1 pbuffer where surfaceless is missing
  Api api_;
  std::string version_, renderer_;
};

// Makes a context current for a scope; puts back the thread's previous one
// (or none). ok() is false when the context could not be made current.
class CurrentGuard {
 public:
  explicit CurrentGuard(Context& context);
  ~CurrentGuard();
  CurrentGuard(const CurrentGuard&) = delete;
  CurrentGuard& operator=(const CurrentGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  Context* previous_;
  Context* self_;
  bool ok_;
};

// An OpenGL or EGL entry point by name (eglGetProcAddress), for callers that
// need functions beyond Api; null without EGL.
void* GetProcAddress(const char* name);

// Whether EGL gives a 3.3 context on this machine (tried once per process).
bool Available(std::string* error = nullptr);

// A linked program, or 0 with the driver's compile or link log in *log.
GLuint BuildProgram(const Api& gl, const char* vertexSource, const char* fragmentSource, std::string* log);

enum class TextureFormat { Rgba8, R8, Rg8 };
// A texture of w x h, linear or nearest filtering, edges clamped; 0 on failure.
GLuint CreateTexture(const Api& gl, TextureFormat format, int width, int height, bool linear);
// Uploads a w x h block at (x, y), rows `rowLength` texels apart (0: w).
// RGBA8 data is B, G, R, A in memory (32-bit DIB pixels).
void UploadTexture(const Api& gl, GLuint texture, TextureFormat format, int x, int y, int width, int height,
                   const void* data, int rowLength);
// A framebuffer drawing into the texture; 0 with a reason when incomplete.
GLuint CreateFramebuffer(const Api& gl, GLuint texture, std::string* error = nullptr);
// Reads w x h pixels at (x, y) of the framebuffer into 32-bit B, G, R, A
// pixels, `pitch` bytes a row (at least 4 w). False for a bad size or pitch.
bool ReadBack(const Api& gl, GLuint framebuffer, int x, int y, int width, int height, void* pixels, int pitch);

}  // namespace plat::gl
