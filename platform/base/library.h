#pragma once
// Loading shared libraries. Our own libraries are loaded only by absolute
// path; system libraries only by their exact file name (soname).
#include <memory>
#include <string>

namespace plat {

class Library {
 public:
  // Refuses a relative path. Null and a reason in *error on failure.
  static std::unique_ptr<Library> OpenAbsolute(const std::string& path, std::string* error = nullptr);
  // A system library by soname (for example "libavcodec.so.59"), found by the
  // dynamic loader's search rules. Refuses anything holding a "/".
  static std::unique_ptr<Library> OpenSystem(const std::string& soname, std::string* error = nullptr);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Null when the library has no such symbol.
  void* Symbol(const char* name) const;
  template <typename Fn>
  Fn Function(const char* name) const { return reinterpret_cast<Fn>(Symbol(name)); }
  const std::string& Path() const { return path_; }

 private:
  Library(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

// Absolute path of the loaded file (library or program) that holds `address`.
std::string ModulePathOf(const void* address);

}  // namespace plat
