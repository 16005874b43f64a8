/*
 * Compiles and links GLSL programs, sets their uniforms and builds static vertex arrays. Both
 * compile paths send their stages through CompileStage and finish in Link, which attaches them to
 * the program; a failure is written to the debug output and control carries on. The stage names
 * stay in the shader object until ReleaseShaders, which the destructor also runs before it deletes
 * the program. The calls go through the table from Gl(), so the context must be current, in the
 * destructor too.
 */
#include "render/gl/gl_common.h"

#include <cstdio>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>
#include <sstream>
#include <string>

#include "platform/base/debug.h"
#include "render/gl/gl_api.h"

namespace vorn::render::gl {

namespace {

void Write(const std::string& text) { OutputDebugStringA(text.c_str()); }

// Compiles one stage into *name; a failure writes the heading and the log.
void CompileStage(GLenum kind, const char* source, const char* heading, GLuint* name, bool checkStatus) {
  const GlApi& g = Gl();
  *name = g.CreateShader(kind);
  // The null length array tells OpenGL that the source ends at its terminating zero.
  g.ShaderSource(*name, 1, &source, nullptr);
  g.CompileShader(*name);
  if (!checkStatus) return;
  GLint ok = 0;
  g.GetShaderiv(*name, GL_COMPILE_STATUS, &ok);
  if (ok) return;
  char log[512] = {};
  g.GetShaderInfoLog(*name, sizeof log, nullptr, log);
  Write(std::string(heading) + log + "\r\n");
}

}  // namespace

// With no program there is nothing to release, and no OpenGL call is made, so such an object can
// be destroyed without a context.
CglShader::~CglShader() {
  if (program_ == kNoProgram) return;
  ReleaseShaders();
  Gl().DeleteProgram(program_);
}

void CglShader::Compile(const char* vertexSource, const char* fragmentSource, const char* geometrySource) {
  CompileStage(GL_VERTEX_SHADER, vertexSource, "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n", &vertex_, true);
  CompileStage(GL_FRAGMENT_SHADER, fragmentSource, "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED\n", &fragment_, true);
  if (geometrySource)
    CompileStage(GL_GEOMETRY_SHADER, geometrySource, "ERROR::SHADER::GEOMETRY::COMPILATION_FAILED\n", &geometry_, true);
  Link(false, true, geometrySource != nullptr);
}

void CglShader::Link(bool newProgram, bool writeName, bool withGeometry) {
  const GlApi& g = Gl();
  // The sentinel kNoProgram marks "not made yet"; 0 is what glCreateProgram returns on failure.
  if (newProgram || program_ == kNoProgram) program_ = g.CreateProgram();
  if (writeName) {
    char line[32];
    std::snprintf(line, sizeof line, "%d\r\n", int(program_));
    Write(line);
  }
  g.AttachShader(program_, vertex_);
  g.AttachShader(program_, fragment_);
  if (withGeometry) g.AttachShader(program_, geometry_);
  g.LinkProgram(program_);
  GLint ok = 0;
  g.GetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok) return;
  char log[512] = {};
  g.GetProgramInfoLog(program_, sizeof log, nullptr, log);
  Write(std::string("ERROR::SHADER::PROGRAM::LINKING_FAILED\n") + log + "\r\n");
}

void CglShader::CompileFiles(const char* vertexPath, const char* fragmentPath, const char* geometryPath) {
  std::string sources[3];
  const char* paths[3] = {vertexPath, fragmentPath, geometryPath};
  for (int i = 0; i < 3; ++i) {
    if (!paths[i]) continue;
    std::ifstream in(paths[i]);
    std::stringstream text;
    // Streaming a buffer that yields no characters sets the fail bit, so an empty file counts as
    // unreadable too. The loop then stops, and the sources not yet read stay empty.
    if (!in || !(text << in.rdbuf())) {
      Write("ERROR::SHASER::FILE_NOT_SUCCESFULLY_READ\r\n");
      break;
    }
    sources[i] = text.str();
  }
  CompileStage(GL_VERTEX_SHADER, sources[0].c_str(), "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n", &vertex_, true);
  CompileStage(GL_FRAGMENT_SHADER, sources[1].c_str(), "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED\n", &fragment_,
               true);
  if (geometryPath)
    CompileStage(GL_GEOMETRY_SHADER, sources[2].c_str(), "ERROR::SHADER::GEOMETRY::COMPILATION_FAILED\n", &geometry_,
                 false);
  Link(true, false, geometryPath != nullptr);
}

bool CglShader::ReleaseShaders() {
  if (program_ == kNoProgram) return false;
  const GlApi& g = Gl();
  // Detaching comes first because a shader that is still attached is only marked for deletion.
  g.DetachShader(program_, vertex_);
  g.DetachShader(program_, fragment_);
  // Name 0 was never attached, so detaching it would raise an OpenGL error, while glDeleteShader
  // further down ignores 0.
  if (geometry_ != 0) g.DetachShader(program_, geometry_);
  g.DeleteShader(vertex_);
  g.DeleteShader(fragment_);
  g.DeleteShader(geometry_);
  return true;
}

void CglCommon::MakeStaticGeometry(const float* vertices, size_t vertexBytes, const unsigned* indices,
                                   size_t indexBytes, int texCoords) {
  const GlApi& g = Gl();
  // With two texture floats a vertex takes (3 + 2) * 4 = 20 bytes, and its texture part starts at
  // byte 12.
  const GLsizei stride = GLsizei((3 + texCoords) * sizeof(float));
  g.GenVertexArrays(1, &vertexArray_);
  g.GenBuffers(1, &vertexBuffer_);
  g.GenBuffers(1, &elementBuffer_);
  g.BindVertexArray(vertexArray_);
  g.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  g.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), vertices, GL_STATIC_DRAW);
  // The element buffer binding is stored in the vertex array, so it must be made while that array
  // is bound and is not undone before the array is unbound.
  g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer_);
  g.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexBytes), indices, GL_STATIC_DRAW);
  g.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  g.EnableVertexAttribArray(0);
  if (texCoords > 0) {
    g.VertexAttribPointer(1, texCoords, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    g.EnableVertexAttribArray(1);
  }
  // Unbinding this one is harmless: glVertexAttribPointer has already recorded the buffer for each
  // attribute.
  g.BindBuffer(GL_ARRAY_BUFFER, 0);
  g.BindVertexArray(0);
}

void CglShader::Use() const { Gl().UseProgram(program_); }

// The location is looked up in program_, but glUniform writes to the program in use, so Use() must
// come before this and the other setters. An unknown name gives location -1, which OpenGL ignores
// silently.
void CglShader::SetBool(const char* name, bool value) const {
  Gl().Uniform1i(Gl().GetUniformLocation(program_, name), value ? 1 : 0);
}
void CglShader::SetInt(const char* name, int value) const {
  Gl().Uniform1i(Gl().GetUniformLocation(program_, name), value);
}
void CglShader::SetFloat(const char* name, float value) const {
  Gl().Uniform1f(Gl().GetUniformLocation(program_, name), value);
}
void CglShader::SetMat4(const char* name, const glm::mat4& value) const {
  Gl().UniformMatrix4fv(Gl().GetUniformLocation(program_, name), 1, GL_FALSE, glm::value_ptr(value));
}

}  // namespace vorn::render::gl
