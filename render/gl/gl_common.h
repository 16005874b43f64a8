#pragma once
// The base of the fisheye view's four drawing objects (picture, text, icons,
// lines) and the holder of one GLSL program. Everything here issues OpenGL
// calls and runs on the thread that has the view's context current; the
// callers serialise. Diagnostics go to the debugger output.
#include <GL/glcorearb.h>

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>

namespace vorn::render::gl {

// The five fisheye values in the order of their text form "%f|%f|%f|%f|%f".
struct FisheyeParams {
  float centerX = 0.5f;
  float centerY = 0.5f;
  float innerRadius = 0.1f;
  float outerRadius = 0.5f;
  float startAngle = 0.0f;  // degrees
};

class CglShader {
 public:
  static constexpr GLuint kNoProgram = 0xFFFFFFFFu;
  CglShader() = default;
  ~CglShader();
  CglShader(const CglShader&) = delete;
  CglShader& operator=(const CglShader&) = delete;

  // Compiles the stages and links them into the program, made on first use
  // and reused afterwards. Failures are written out, never returned.
  void Compile(const char* vertexSource, const char* fragmentSource, const char* geometrySource);
  // Reads the sources from files; always makes a new program.
  void CompileFiles(const char* vertexPath, const char* fragmentPath, const char* geometryPath);
  // Detaches and deletes the stages; false when no program exists.
  bool ReleaseShaders();
  void Use() const;
  GLuint GetProgram() const { return program_; }
  void SetBool(const char* name, bool value) const;
  void SetInt(const char* name, int value) const;
  void SetFloat(const char* name, float value) const;
  void SetMat4(const char* name, const glm::mat4& value) const;

 private:
  void Link(bool newProgram, bool writeName, bool withGeometry);
  GLuint program_ = kNoProgram;
  GLuint vertex_ = 0;
  GLuint fragment_ = 0;
  GLuint geometry_ = 0;
};

class CglCommon {
 public:
  explicit CglCommon(int kind) : kind_(kind) {}
  virtual ~CglCommon() = default;
  CglCommon(const CglCommon&) = delete;
  CglCommon& operator=(const CglCommon&) = delete;

  virtual void Init() = 0;
  virtual void Draw() = 0;
  virtual void BuildShader() = 0;
  virtual void ApplySize() {}
  virtual void SetPictureSize(int width, int height) {
    pictureWidth_ = width;
    pictureHeight_ = height;
  }
  virtual void SetViewSize(int width, int height) {
    viewWidth_ = width;
    viewHeight_ = height;
  }
  virtual void LoadUniforms() {}

  void UseProgram() const { shader_.Use(); }
  bool ReleaseShaders() { return shader_.ReleaseShaders(); }
  // The mapping always works in 4 : 3, whatever the picture's proportions.
  void SetRatio(float, float) {
    ratioX_ = 4.0f;
    ratioY_ = 3.0f;
  }
  void SetBool(const char* name, bool value) const { shader_.SetBool(name, value); }
  void SetInt(const char* name, int value) const { shader_.SetInt(name, value); }
  void SetFloat(const char* name, float value) const { shader_.SetFloat(name, value); }

  int Kind() const { return kind_; }
  GLuint Program() const { return shader_.GetProgram(); }
  int PictureWidth() const { return pictureWidth_; }
  int PictureHeight() const { return pictureHeight_; }
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }
  float RatioX() const { return ratioX_; }
  float RatioY() const { return ratioY_; }

 protected:
  // Makes the static vertex array of the object: its vertices (floats, three
  // of position and then `texCoords` of texture each) and its indices.
  void MakeStaticGeometry(const float* vertices, size_t vertexBytes, const unsigned* indices, size_t indexBytes,
                          int texCoords);

  CglShader shader_;
  GLuint vertexArray_ = 0, vertexBuffer_ = 0, elementBuffer_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  int viewWidth_ = 0, viewHeight_ = 0;
  int kind_;
  float ratioX_ = 4.0f, ratioY_ = 3.0f;
};

}  // namespace vorn::render::gl
