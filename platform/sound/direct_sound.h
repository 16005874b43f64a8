#pragma once
// Playback buffers with the behaviour the renderer relies on: a looping
// secondary buffer whose play cursor moves as the output consumes it,
// Lock/Unlock of a region of the ring (wrapping into two parts), volume in
// hundredths of a decibel, and status flags.
//
// Output backends: SDL2 audio (the machine's real output, or SDL's file
// driver when SDL_AUDIODRIVER=disk); a null one that plays into nothing at
// the sample rate, a device period at a time on the steady clock; and a
// manual one for tests, whose play cursor moves only when the test calls
// AdvanceManualCursors.
//
// Position notifications are signalled by the output as its cursor takes the
// byte at a registered offset, so a play thread can sleep until the cursor
// gets where it must act.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/sound/wave_format.h"

struct HWND__;

namespace plat::sound {

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_INVALIDPARAM = MakeHresult(0x80070057);
constexpr HRESULT DSERR_BUFFERLOST = MakeHresult(0x88780096);
constexpr HRESULT DSERR_NODRIVER = MakeHresult(0x88780078);
constexpr HRESULT DSERR_BADFORMAT = MakeHresult(0x88780064);

constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr DWORD DSBPLAY_LOOPING = 1;
constexpr DWORD DSBSTATUS_PLAYING = 1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 2;
constexpr DWORD DSBSTATUS_LOOPING = 4;
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;

enum class PlaybackBackend { Sdl, Null, Manual };
// Backend for buffers created from now on (process-wide; SDL by default).
void SetPlaybackBackend(PlaybackBackend backend);
PlaybackBackend GetPlaybackBackend();
// Manual backend: moves the play cursor of every playing manual buffer by
// `bytes`, wrapping as a looping buffer does. Any thread.
void AdvanceManualCursors(DWORD bytes);
// SDL and null backends: the device buffer asked for, in sample frames (256
// by default, 32 ms at 8 kHz). Read when a buffer is created.
void SetDeviceFrames(uint16_t frames);
// Measurement: `observer` sees every run of bytes a playing buffer hands to
// its output, as it leaves the play cursor (on the output's thread, under the
// buffer's lock; keep it short). Null removes it.
using ConsumeObserver = void (*)(void* context, const uint8_t* data, size_t bytes);
void SetConsumeObserver(ConsumeObserver observer, void* context);
// Bytes the device buffers beyond the cursor for the last buffer made (0 for
// the manual backend).
DWORD LastDeviceBufferBytes();

struct DSBUFFERDESC {
  DWORD dwFlags = 0;
  DWORD dwBufferBytes = 0;
  const WAVEFORMATEX* lpwfxFormat = nullptr;
};

// What a position notification sets: an auto-reset latch. Its waits are
// timed on the steady clock, not on the active one: the output plays in real
// time whatever clock a test installs. Any thread.
class PlaybackSignal {
 public:
  void Set();
  // True when the signal was set before `deadline` (it is then cleared);
  // false when the deadline passed first.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool set_ = false;  // guarded by m_
};

struct DSBPOSITIONNOTIFY {
  DWORD dwOffset;                // set when the output takes the byte at this offset
  PlaybackSignal* hEventNotify;  // kept alive by the caller while registered
};

// The notifications of one buffer. Unlike the system it stands in for, the
// positions may be replaced while the buffer plays. Any thread.
class DirectSoundNotify {
 public:
  // Replaces the registered positions; a count of 0 removes them all.
  HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions);
  // Output side: the cursor took `bytes` from `from` on in a ring of `size`.
  void Passed(DWORD from, size_t bytes, DWORD size);

 private:
  std::mutex lock_;
  std::vector<DSBPOSITIONNOTIFY> positions_;  // guarded by lock_
};

class OutputStream;

// Methods may be called from any thread; the output consumes the ring on its
// own thread under the buffer's lock.
class DirectSoundBuffer {
 public:
  ~DirectSoundBuffer();
  DirectSoundBuffer(const DirectSoundBuffer&) = delete;
  DirectSoundBuffer& operator=(const DirectSoundBuffer&) = delete;

  // Play cursor: the next byte the output takes; write cursor: the first byte
  // past what the output has already taken into its own device buffer.
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
  HRESULT SetCurrentPosition(DWORD position);
  // Locks `bytes` at `offset` (wrapping into a second part). The parts stay
  // valid until Unlock, which writes them into the ring.
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2);
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2);
  HRESULT Play(DWORD flags);
  HRESULT Stop();
  HRESULT GetStatus(DWORD* status);
  HRESULT Restore();
  HRESULT SetVolume(LONG hundredthsOfDb);
  HRESULT GetVolume(LONG* hundredthsOfDb);
  HRESULT SetFormat(const WAVEFORMATEX* format);
  DirectSoundNotify* Notify() { return &notify_; }

  DWORD Size() const { return DWORD(ring_.size()); }
  const WAVEFORMATEX& Format() const { return format_; }

  // Output side: copies `bytes` from the cursor (silence while stopped) and
  // advances the cursor. Called by the backends.
  void Consume(uint8_t* out, size_t bytes);

 private:
  friend class DirectSound;
  DirectSoundBuffer(const WAVEFORMATEX& format, DWORD size);

  std::mutex lock_;
  WAVEFORMATEX format_;
  std::vector<uint8_t> ring_;  // guarded by lock_
  DWORD cursor_ = 0;           // guarded by lock_
  DWORD deviceBytes_ = 0;      // the output's own buffer, for the write cursor
  bool playing_ = false;       // guarded by lock_
  LONG volume_ = 0;            // guarded by lock_
  std::vector<uint8_t> locked_;  // the locked parts, between Lock and Unlock
  DWORD lockedOffset_ = 0;
  DWORD lockedBytes_ = 0;
  DirectSoundNotify notify_;
  std::unique_ptr<OutputStream> output_;
};

class DirectSound {
 public:
  // The default playback device. DSERR_NODRIVER when the backend has none.
  static HRESULT Create(std::unique_ptr<DirectSound>* out);
  ~DirectSound();
  DirectSound(const DirectSound&) = delete;
  DirectSound& operator=(const DirectSound&) = delete;

  HRESULT SetCooperativeLevel(HWND__* window, DWORD level);
  // A secondary buffer of desc.dwBufferBytes in desc's PCM format, filled
  // with zero bytes, stopped at position 0.
  HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<DirectSoundBuffer>* out);

 private:
  explicit DirectSound(PlaybackBackend backend) : backend_(backend) {}
  PlaybackBackend backend_;
};

}  // namespace plat::sound

namespace plat::sound {
// Asks real-time scheduling for the calling thread (a play thread); without
// the privilege for it the thread goes on at its normal priority. Returns
// whether it was granted.
bool RaiseCurrentThreadForPlayback();
}  // namespace plat::sound
