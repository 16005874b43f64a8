#include "platform/base/debug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
std::mutex g_captureLock;
DebugCapture* g_capture = nullptr;  // guarded by g_captureLock
}  // namespace

void DeliverDebugText(const char* text) {
  {
    std::lock_guard lock(g_captureLock);
    if (g_capture != nullptr) {
      std::lock_guard inner(g_capture->m_);
      g_capture->texts_.emplace_back(text);
    }
  }
  static const bool toStderr = [] {
    const char* v = std::getenv("VORN_DEBUG");
    return v != nullptr && *v != '\0' && *v != '0';
  }();
  if (toStderr) std::fputs(text, stderr);
}

DebugCapture::DebugCapture() {
  std::lock_guard lock(g_captureLock);
  previous_ = g_capture;
  g_capture = this;
}

DebugCapture::~DebugCapture() {
  std::lock_guard lock(g_captureLock);
  g_capture = previous_;
}

std::vector<std::string> DebugCapture::Texts() const {
  std::lock_guard lock(m_);
  return texts_;
}

bool DebugCapture::Contains(const std::string& text) const {
  std::lock_guard lock(m_);
  for (const auto& t : texts_)
    if (t.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace plat

void OutputDebugStringA(const char* text) {
  if (text != nullptr) plat::DeliverDebugText(text);
}
