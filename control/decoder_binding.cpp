#include "control/decoder_binding.h"

#include <mutex>
#include <utility>

namespace {
std::mutex g_bindingGuard;
DecoderBinding g_binding;  // guarded by g_bindingGuard
}  // namespace

void InstallDecoderBinding(DecoderBinding binding) {
  std::lock_guard lock(g_bindingGuard);
  g_binding = std::move(binding);
}

void BindDecoderLibraries() {
  std::function<void()> bind;
  {
    std::lock_guard lock(g_bindingGuard);
    bind = g_binding.bind;
  }
  if (bind) bind();
}

bool IsFfmpegBound() {
  std::function<bool()> bound;
  {
    std::lock_guard lock(g_bindingGuard);
    bound = g_binding.ffmpegBound;
  }
  return bound && bound();
}
