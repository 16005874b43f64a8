#pragma once
// SDL's audio subsystem is counted and its open and close calls are not
// thread-safe: playback and capture make them under this one lock.
#include <mutex>

namespace plat::sound {

std::mutex& SdlAudioLock();

}  // namespace plat::sound
