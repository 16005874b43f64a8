#pragma once
// Debugger output: a process-wide sink of diagnostic lines. By default it goes
// to standard error when VORN_DEBUG is set and nowhere otherwise; tests
// capture it.
#include <mutex>
#include <string>
#include <vector>

void OutputDebugStringA(const char* text);

namespace plat {

// Collects every text written through OutputDebugStringA while alive.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::vector<std::string> Texts() const;
  bool Contains(const std::string& text) const;

 private:
  friend void DeliverDebugText(const char*);
  mutable std::mutex m_;
  std::vector<std::string> texts_;
  DebugCapture* previous_;
};

}  // namespace plat
