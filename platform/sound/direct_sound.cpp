#include "platform/sound/direct_sound.h"
#include "platform/sound/sdl_audio_lock.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

namespace plat::sound {

std::mutex& SdlAudioLock() {
  static std::mutex lock;
  return lock;
}

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Start() = 0;
  virtual void Pause() = 0;
};

namespace {

std::atomic<PlaybackBackend> g_backend{PlaybackBackend::Sdl};
std::atomic<uint16_t> g_deviceFrames{256};
std::atomic<DWORD> g_lastDeviceBytes{0};
std::mutex g_observerLock;
ConsumeObserver g_observer = nullptr;  // guarded by g_observerLock
void* g_observerContext = nullptr;     // guarded by g_observerLock

// Manual buffers, so a test can move their cursors.
std::mutex g_manualLock;
std::set<DirectSoundBuffer*> g_manualBuffers;  // guarded by g_manualLock

class ManualOutput final : public OutputStream {
 public:
  explicit ManualOutput(DirectSoundBuffer* buffer) : buffer_(buffer) {
    std::lock_guard<std::mutex> hold(g_manualLock);
    g_manualBuffers.insert(buffer_);
  }
  ~ManualOutput() override {
    std::lock_guard<std::mutex> hold(g_manualLock);
    g_manualBuffers.erase(buffer_);
  }
  void Start() override {}
  void Pause() override {}

 private:
  DirectSoundBuffer* buffer_;
};

// Takes a device period from the buffer each period of the steady clock, on
// absolute times, so the cursor keeps the sample rate exactly; the first
// period goes at once when playback starts, as into an empty device buffer.
class NullOutput final : public OutputStream {
 public:
  NullOutput(DirectSoundBuffer* buffer, const WAVEFORMATEX& format, DWORD* deviceBytes)
      : buffer_(buffer),
        periodBytes_(size_t(g_deviceFrames.load()) * format.nBlockAlign),
        period_(std::chrono::nanoseconds(int64_t(g_deviceFrames.load()) * 1000000000 / format.nSamplesPerSec)),
        sink_(periodBytes_),
        thread_([this] { Run(); }) {
    *deviceBytes = DWORD(periodBytes_);
  }
  ~NullOutput() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Start() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (running_) return;
      running_ = true;
      next_ = std::chrono::steady_clock::now();
    }
    wake_.notify_one();
  }
  void Pause() override {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!quit_) {
      if (!running_) {
        wake_.wait(hold, [&] { return quit_ || running_; });
        continue;
      }
      if (wake_.wait_until(hold, next_, [&] { return quit_ || !running_; })) continue;
      next_ += period_;
      hold.unlock();
      buffer_->Consume(sink_.data(), sink_.size());
      hold.lock();
    }
  }

  DirectSoundBuffer* buffer_;
  const size_t periodBytes_;
  const std::chrono::nanoseconds period_;
  std::vector<uint8_t> sink_;  // output thread only
  std::mutex lock_;
  std::condition_variable wake_;
  bool quit_ = false;     // guarded by lock_
  bool running_ = false;  // guarded by lock_
  std::chrono::steady_clock::time_point next_;  // guarded by lock_
  std::thread thread_;  // last: starts once the rest is made
};

std::mutex& g_sdlLock = SdlAudioLock();

class SdlOutput final : public OutputStream {
 public:
  static std::unique_ptr<SdlOutput> Open(DirectSoundBuffer* buffer, const WAVEFORMATEX& format, DWORD* deviceBytes) {
    std::lock_guard<std::mutex> hold(g_sdlLock);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{}, have{};
    want.freq = int(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format.nChannels);
    want.samples = g_deviceFrames.load();
    want.callback = &SdlOutput::Callback;
    want.userdata = buffer;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    *deviceBytes = have.size;
    return std::unique_ptr<SdlOutput>(new SdlOutput(device));
  }
  ~SdlOutput() override {
    std::lock_guard<std::mutex> hold(g_sdlLock);
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  void Start() override { SDL_PauseAudioDevice(device_, 0); }
  void Pause() override { SDL_PauseAudioDevice(device_, 1); }

 private:
  explicit SdlOutput(SDL_AudioDeviceID device) : device_(device) {}
  static void Callback(void* userdata, Uint8* stream, int len) {
    static_cast<DirectSoundBuffer*>(userdata)->Consume(stream, size_t(len));
  }
  SDL_AudioDeviceID device_;
};

uint8_t SilenceOf(const WAVEFORMATEX& f) { return f.wBitsPerSample == 8 ? 128 : 0; }

bool IsPlayablePcm(const WAVEFORMATEX* f) {
  return f != nullptr && f->wFormatTag == WAVE_FORMAT_PCM && (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
         f->nChannels >= 1 && f->nChannels <= 8 && f->nSamplesPerSec >= 1000 && f->nSamplesPerSec <= 192000 &&
         f->nBlockAlign == f->wBitsPerSample / 8 * f->nChannels;
}

}  // namespace

void SetPlaybackBackend(PlaybackBackend backend) { g_backend = backend; }
PlaybackBackend GetPlaybackBackend() { return g_backend; }
void SetDeviceFrames(uint16_t frames) { g_deviceFrames = frames == 0 ? 256 : frames; }
DWORD LastDeviceBufferBytes() { return g_lastDeviceBytes; }

void SetConsumeObserver(ConsumeObserver observer, void* context) {
  std::lock_guard<std::mutex> hold(g_observerLock);
  g_observer = observer;
  g_observerContext = context;
}

void AdvanceManualCursors(DWORD bytes) {
  std::lock_guard<std::mutex> hold(g_manualLock);
  std::vector<uint8_t> sink(bytes);
  for (DirectSoundBuffer* b : g_manualBuffers) b->Consume(sink.data(), sink.size());
}

void PlaybackSignal::Set() {
  {
    std::lock_guard<std::mutex> hold(m_);
    set_ = true;
  }
  cv_.notify_one();
}

bool PlaybackSignal::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> hold(m_);
  if (!cv_.wait_until(hold, deadline, [&] { return set_; })) return false;
  set_ = false;
  return true;
}

HRESULT DirectSoundNotify::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
  if (count != 0 && positions == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(lock_);
  positions_.assign(positions, positions + count);
  return DS_OK;
}

void DirectSoundNotify::Passed(DWORD from, size_t bytes, DWORD size) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const DSBPOSITIONNOTIFY& p : positions_) {
    const size_t distance = p.dwOffset >= from ? p.dwOffset - from : p.dwOffset + size - from;
    if (distance < bytes && p.hEventNotify != nullptr) p.hEventNotify->Set();
  }
}

// ------------------------------------------------------------------ buffer

DirectSoundBuffer::DirectSoundBuffer(const WAVEFORMATEX& format, DWORD size)
    : format_(format), ring_(size, 0) {}

DirectSoundBuffer::~DirectSoundBuffer() { output_.reset(); }

HRESULT DirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  std::lock_guard<std::mutex> hold(lock_);
  if (play != nullptr) *play = cursor_;
  if (write != nullptr) *write = DWORD((cursor_ + (playing_ ? deviceBytes_ : 0)) % ring_.size());
  return DS_OK;
}

HRESULT DirectSoundBuffer::SetCurrentPosition(DWORD position) {
  std::lock_guard<std::mutex> hold(lock_);
  cursor_ = DWORD(position % ring_.size());
  return DS_OK;
}

HRESULT DirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2) {
  if (part1 == nullptr || bytes1 == nullptr || bytes == 0 || bytes > ring_.size() || offset >= ring_.size())
    return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(lock_);
  if (lockedBytes_ != 0) return DSERR_INVALIDPARAM;  // one lock at a time
  const DWORD first = std::min<DWORD>(bytes, DWORD(ring_.size()) - offset);
  if (first < bytes && (part2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;
  // The caller writes into a copy, so the output never reads a half-written
  // region; Unlock puts it into the ring.
  locked_.resize(bytes);
  std::memcpy(locked_.data(), ring_.data() + offset, first);
  std::memcpy(locked_.data() + first, ring_.data(), bytes - first);
  lockedOffset_ = offset;
  lockedBytes_ = bytes;
  *part1 = locked_.data();
  *bytes1 = first;
  if (part2 != nullptr) *part2 = first < bytes ? locked_.data() + first : nullptr;
  if (bytes2 != nullptr) *bytes2 = bytes - first;
  return DS_OK;
}

HRESULT DirectSoundBuffer::Unlock(void* part1, DWORD, void*, DWORD) {
  std::lock_guard<std::mutex> hold(lock_);
  if (lockedBytes_ == 0 || part1 != locked_.data()) return DSERR_INVALIDPARAM;
  const DWORD first = std::min<DWORD>(lockedBytes_, DWORD(ring_.size()) - lockedOffset_);
  std::memcpy(ring_.data() + lockedOffset_, locked_.data(), first);
  std::memcpy(ring_.data(), locked_.data() + first, lockedBytes_ - first);
  lockedBytes_ = 0;
  return DS_OK;
}

HRESULT DirectSoundBuffer::Play(DWORD) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    playing_ = true;
  }
  output_->Start();
  return DS_OK;
}

HRESULT DirectSoundBuffer::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    playing_ = false;
  }
  output_->Pause();
  return DS_OK;
}

HRESULT DirectSoundBuffer::GetStatus(DWORD* status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(lock_);
  *status = playing_ ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
  return DS_OK;
}

// Memory of our own is never lost.
HRESULT DirectSoundBuffer::Restore() { return DS_OK; }

HRESULT DirectSoundBuffer::SetVolume(LONG v) {
  if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(lock_);
  volume_ = v;
  return DS_OK;
}

HRESULT DirectSoundBuffer::GetVolume(LONG* v) {
  if (v == nullptr) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(lock_);
  *v = volume_;
  return DS_OK;
}

// The ring keeps the format it was created with; only that one is accepted.
HRESULT DirectSoundBuffer::SetFormat(const WAVEFORMATEX* f) {
  if (!IsPlayablePcm(f)) return DSERR_BADFORMAT;
  return std::memcmp(f, &format_, sizeof(WAVEFORMATEX) - sizeof(WORD)) == 0 ? DS_OK : DSERR_BADFORMAT;
}

void DirectSoundBuffer::Consume(uint8_t* out, size_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!playing_) {
    std::memset(out, SilenceOf(format_), bytes);
    return;
  }
  const size_t size = ring_.size();
  notify_.Passed(cursor_, bytes, DWORD(size));
  size_t done = 0;
  while (done < bytes) {
    const size_t n = std::min(bytes - done, size - cursor_);
    std::memcpy(out + done, ring_.data() + cursor_, n);
    done += n;
    cursor_ = DWORD((cursor_ + n) % size);
  }
  {
    std::lock_guard<std::mutex> hold(g_observerLock);
    if (g_observer != nullptr) g_observer(g_observerContext, out, bytes);
  }
  if (volume_ == 0) return;
  const double gain = std::pow(10.0, double(volume_) / 2000.0);
  if (format_.wBitsPerSample == 8) {
    for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(std::lround((out[i] - 128) * gain) + 128);
  } else {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      const int16_t s = int16_t(out[i] | out[i + 1] << 8);
      const uint16_t r = uint16_t(int16_t(std::lround(s * gain)));
      out[i] = uint8_t(r);
      out[i + 1] = uint8_t(r >> 8);
    }
  }
}

// ------------------------------------------------------------------ device

HRESULT DirectSound::Create(std::unique_ptr<DirectSound>* out) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  out->reset(new DirectSound(g_backend.load()));
  return DS_OK;
}

DirectSound::~DirectSound() = default;

HRESULT DirectSound::SetCooperativeLevel(HWND__* window, DWORD) {
  return window == nullptr ? DSERR_INVALIDPARAM : DS_OK;
}

HRESULT DirectSound::CreateSoundBuffer(const DSBUFFERDESC& desc, std::unique_ptr<DirectSoundBuffer>* out) {
  if (out == nullptr || !IsPlayablePcm(desc.lpwfxFormat) || desc.dwBufferBytes == 0 ||
      desc.dwBufferBytes % desc.lpwfxFormat->nBlockAlign != 0)
    return DSERR_INVALIDPARAM;
  std::unique_ptr<DirectSoundBuffer> buffer(new DirectSoundBuffer(*desc.lpwfxFormat, desc.dwBufferBytes));
  if (backend_ == PlaybackBackend::Manual) {
    buffer->output_ = std::make_unique<ManualOutput>(buffer.get());
  } else if (backend_ == PlaybackBackend::Null) {
    buffer->output_ = std::make_unique<NullOutput>(buffer.get(), *desc.lpwfxFormat, &buffer->deviceBytes_);
  } else {
    buffer->output_ = SdlOutput::Open(buffer.get(), *desc.lpwfxFormat, &buffer->deviceBytes_);
    if (!buffer->output_) return DSERR_NODRIVER;
  }
  g_lastDeviceBytes = buffer->deviceBytes_;
  *out = std::move(buffer);
  return DS_OK;
}

bool RaiseCurrentThreadForPlayback() {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace plat::sound
