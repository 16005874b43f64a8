/*
 * Searches the installed audio compression drivers for a format tag: one function yields the id of
 * a driver that lists the tag, the other takes such an id and copies out the format itself.
 */
#include "audio/acm_drivers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/sound/acm.h"

namespace vorn::audio {

uintptr_t FindAcmDriver(uint16_t formatTag) {
  namespace snd = plat::sound;
  for (snd::AcmDriverId id : snd::EnumerateAcmDrivers()) {
    auto driver = snd::AcmDriver::Open(id);
    // A driver that fails to open is skipped, so the search goes on.
    if (!driver) continue;
    const size_t size = std::max<size_t>(driver->MaxFormatSize(), sizeof(snd::WAVEFORMATEX));
    bool found = false;
    driver->EnumerateFormats(formatTag, size, [&](const snd::WAVEFORMATEX&) {
      found = true;
      return false;
    });
    if (found) return id;
  }
  return 0;
}

plat::sound::WAVEFORMATEX* GetAcmFormat(uintptr_t id, uint16_t formatTag) {
  namespace snd = plat::sound;
  auto driver = snd::AcmDriver::Open(id);
  if (!driver) return nullptr;
  const size_t size = std::max<size_t>(driver->MaxFormatSize(), sizeof(snd::WAVEFORMATEX));
  auto* format = static_cast<snd::WAVEFORMATEX*>(std::calloc(1, size));
  if (format == nullptr) return nullptr;
  bool found = false;
  driver->EnumerateFormats(formatTag, size, [&](const snd::WAVEFORMATEX& f) {
    std::memcpy(format, &f, size);
    // Replaces the copied value so that it spans the whole allocation: size 50 gives 32, size 18
    // gives 0.
    format->cbSize = uint16_t(size - sizeof(snd::WAVEFORMATEX));
    found = true;
    return false;
  });
  if (found) return format;
  // Ownership passes to the caller only on a match.
  std::free(format);
  return nullptr;
}

}  // namespace vorn::audio
