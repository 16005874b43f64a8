#include "audio/audio_renderer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace snd = plat::sound;

namespace {

// The renderer whose busy flag this thread holds, so a reset from inside a
// refill does not wait for itself.
thread_local const CAudioRenderer* t_busyHolder = nullptr;

// A client call that holds the busy flag is short; waiting for it on the
// real clock keeps a test's virtual clock out of the output's pace.
void SleepReal(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using SteadyClock = std::chrono::steady_clock;
constexpr SteadyClock::time_point kNoDeadline = SteadyClock::time_point::max();
// Past the time the cursor should reach its mark, the play thread looks by
// itself; the notification normally comes first. An output that takes its
// data in device periods moves the cursor a period at a time.
constexpr auto kCursorSlack = std::chrono::milliseconds(20);
// How long the play thread waits for a client call that holds the busy flag.
constexpr auto kBusyRetry = std::chrono::milliseconds(2);

}  // namespace

CAudioRenderer::CAudioRenderer()
    : audioLock_(std::make_unique<plat::Mutex>()),
      notifyEvent_(std::make_unique<snd::PlaybackSignal>()) {}

CAudioRenderer::~CAudioRenderer() {
  if (opened_) CloseAudio();
  playThread_.reset();
}

int CAudioRenderer::Open(HWND window, snd::WAVEFORMATEX* format) {
  if (window == nullptr || format == nullptr || opened_ || buffer_) return 0;
  format_ = format;
  if (snd::DirectSound::Create(&device_) != snd::DS_OK) return 0;
  if (device_->SetCooperativeLevel(window, snd::DSSCL_PRIORITY) != snd::DS_OK) {
    device_.reset();
    return 0;
  }
  if (format->wBitsPerSample == 0) {
    // The width was unknown, so were the sizes made from it.
    format->wBitsPerSample = 16;
    format->nBlockAlign = WORD(2 * format->nChannels);
    format->nAvgBytesPerSec = format->nBlockAlign * format->nSamplesPerSec;
  }
  chunkSize_ = 4096u * (format->wBitsPerSample / 8u) * format->nChannels;
  staging_.assign(chunkSize_, 0);
  writeOffset_ = 0;
  bytesWritten_ = 0;
  threshold_ = uint32_t(double(format->nAvgBytesPerSec) * 0.1);
  bufferSize_ = 4 * chunkSize_;
  silence_ = format->wBitsPerSample == 8 ? 128 : 0;

  snd::DSBUFFERDESC desc;
  desc.dwFlags = snd::DSBCAPS_GETCURRENTPOSITION2 | snd::DSBCAPS_CTRLPOSITIONNOTIFY | snd::DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = bufferSize_;
  desc.lpwfxFormat = format;
  if (device_->CreateSoundBuffer(desc, &buffer_) != snd::DS_OK) {
    buffer_.reset();
    device_.reset();
    staging_.clear();
    return 0;
  }
  buffer_->SetFormat(format);  // its answer changes nothing

  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (buffer_->Lock(0, bufferSize_, &p1, &n1, &p2, &n2) == snd::DS_OK) {
    std::memset(p1, int(silence_), n1);
    if (p2 != nullptr) std::memset(p2, int(silence_), n2);
    buffer_->Unlock(p1, n1, p2, n2);
  }
  opened_ = 1;
  stopped_ = 1;
  hasData_ = 0;
  bytesAhead_ = 0;
  busy_ = 0;
  threadsStarted_ = 0;
  return 1;
}

int CAudioRenderer::SetCallback(void* context, Callback callback) {
  LockAudio();
  context_ = context;
  callback_ = callback;
  UnlockAudio();
  return 1;
}

void CAudioRenderer::AcquireBusy() {
  if (t_busyHolder == this) return;
  while (busy_.exchange(1) != 0) SleepReal(1);
  t_busyHolder = this;
}

unsigned long CAudioRenderer::HandleNotifyEvent() {
  if (!buffer_) return 0;
  const bool mine = t_busyHolder != this;
  AcquireBusy();
  const unsigned long n = Refill(EmptyRefill::CountSilence);
  if (mine) {
    t_busyHolder = nullptr;
    ReleaseBusy();
  }
  return n;
}

void CAudioRenderer::NotifyDataQueued() {
  if (starving_) notifyEvent_->Set();
}

unsigned long CAudioRenderer::Refill(EmptyRefill empty) {
  if (!buffer_) return 0;
  DWORD play = 0, write = 0;
  HRESULT hr = buffer_->GetCurrentPosition(&play, &write);
  if (hr == snd::DSERR_BUFFERLOST) {
    buffer_->Restore();
    hr = buffer_->GetCurrentPosition(&play, &write);
  }
  if (hr != snd::DS_OK) return 0;
  if (bytesWritten_ == 0) buffer_->SetCurrentPosition(0);

  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (buffer_->Lock(writeOffset_, chunkSize_, &p1, &n1, &p2, &n2) != snd::DS_OK) return 0;
  uint32_t counted = 0;
  LockAudio();
  const unsigned int got1 = callback_ != nullptr ? callback_(context_, p1, n1) : 0;
  if (got1 == 0) {
    std::memset(p1, int(silence_), n1);
    if (p2 != nullptr) std::memset(p2, int(silence_), n2);
    counted = empty == EmptyRefill::CountSilence ? n1 + n2 : 0;
  } else {
    const uint32_t g1 = std::min<uint32_t>(got1, n1);
    std::memset(static_cast<uint8_t*>(p1) + g1, int(silence_), n1 - g1);
    counted = g1;
    if (p2 != nullptr) {
      uint32_t g2 = 0;
      // Only right behind a full first part: data after a silent gap would
      // be overwritten by the next refill, which starts where the count ends.
      if (g1 == n1) g2 = std::min<uint32_t>(callback_(context_, p2, n2), n2);
      std::memset(static_cast<uint8_t*>(p2) + g2, int(silence_), n2 - g2);
      counted += g2;
    }
  }
  writeOffset_ = (writeOffset_ + counted) % bufferSize_;
  bytesWritten_ += counted;
  notifyRecord_.dwOffset = writeOffset_ == 0 ? bufferSize_ - 1 : writeOffset_ - 1;
  UnlockAudio();
  buffer_->Unlock(p1, n1, p2, n2);
  if (resetRequested_.exchange(false)) {
    ResetAudio();
    return 0;
  }
  return counted;
}

int CAudioRenderer::PlayAudio() {
  if (!buffer_) return 0;
  DWORD status = 0;
  if (buffer_->GetStatus(&status) != snd::DS_OK) return 0;
  if (status & snd::DSBSTATUS_BUFFERLOST) {
    buffer_->Restore();
    if (buffer_->GetStatus(&status) != snd::DS_OK || (status & snd::DSBSTATUS_BUFFERLOST)) return 0;
  }
  const bool mine = t_busyHolder != this;
  AcquireBusy();
  auto release = [&] {
    if (mine) {
      t_busyHolder = nullptr;
      ReleaseBusy();
    }
  };
  if (bytesWritten_ == 0) {
    notifyRecord_.dwOffset = 0;
    notifyRecord_.hEventNotify = notifyEvent_.get();
    LockAudio();
    const unsigned long n = Refill(EmptyRefill::CountSilence);
    UnlockAudio();
    bytesAhead_ = uint32_t(n);
    if (n != 0) hasData_ = 1;
  }
  if (!(status & snd::DSBSTATUS_PLAYING) && buffer_->Play(snd::DSBPLAY_LOOPING) != snd::DS_OK) {
    release();
    return 0;
  }
  stopThread_ = false;
  stopped_ = 0;
  starving_ = false;
  release();
  if (!playThread_) {
    playThread_ = plat::Thread::Start([this] { AudioTimeFunc2(this); }, "audio play");
    if (playThread_) ++threadsStarted_;
  }
  notifyEvent_->Set();  // the thread sets its first mark
  return 1;
}

unsigned long CAudioRenderer::AudioTimeFunc2(void* renderer) {
  snd::RaiseCurrentThreadForPlayback();
  static_cast<CAudioRenderer*>(renderer)->PlayThreadLoop();
  return 0;
}

void CAudioRenderer::PlayThreadLoop() {
  SteadyTime next = kNoDeadline;
  while (!stopThread_) {
    notifyEvent_->WaitUntil(next);
    if (stopThread_) break;
    next = ServeCursor();
  }
}

CAudioRenderer::SteadyTime CAudioRenderer::ServeCursor() {
  if (busy_.exchange(1) != 0) return SteadyClock::now() + kBusyRetry;
  t_busyHolder = this;
  SteadyTime next = kNoDeadline;  // stopped: PlayAudio wakes the thread
  // A stopped buffer is left alone, so the next PlayAudio prefills.
  if (callback_ != nullptr && buffer_ && !stopped_) {
    DWORD cursor = 0;
    buffer_->GetCurrentPosition(&cursor, nullptr);
    const uint32_t write = writeOffset_;
    const uint32_t ahead = write >= cursor ? write - cursor : write + bufferSize_ - cursor;
    // The cursor has passed the written data, or has played all of it while
    // the client had nothing more.
    if (bytesAhead_ < ahead || (ahead == 0 && starving_)) {
      ResetAudio();
    } else {
      bytesAhead_ = ahead;
      if (ahead <= threshold_) {
        // Before the client is asked, so a frame it queues after answering
        // empty still wakes this thread.
        starving_ = true;
        const unsigned long n = Refill(EmptyRefill::LeaveOffset);
        bytesAhead_ += uint32_t(n);
        hasData_ = n != 0;
      }
      starving_ = bytesAhead_ <= threshold_;
      if (!stopped_) next = WatchCursor();
    }
  }
  t_busyHolder = nullptr;
  ReleaseBusy();
  return next;
}

CAudioRenderer::SteadyTime CAudioRenderer::WatchCursor() {
  // With enough ahead the mark is where the lead falls to the threshold;
  // short of it, the last written byte: data that comes first wakes the
  // thread through NotifyDataQueued, and the cursor taking that byte means
  // the sound ran out.
  const uint32_t ahead = bytesAhead_;
  const uint32_t markLead = ahead > threshold_ ? threshold_ : (ahead > 0 ? 1 : 0);
  const uint32_t toMark = ahead - markLead;
  const uint32_t mark = (writeOffset_ + bufferSize_ - markLead) % bufferSize_;
  const snd::DSBPOSITIONNOTIFY record{mark, notifyEvent_.get()};
  notifyRecord_ = record;
  buffer_->Notify()->SetNotificationPositions(1, &record);
  // The cursor may have taken the marked byte, or passed the data, while
  // the mark was being set: look again at once.
  DWORD cursor = 0;
  buffer_->GetCurrentPosition(&cursor, nullptr);
  const uint32_t write = writeOffset_;
  const uint32_t nowAhead = write >= cursor ? write - cursor : write + bufferSize_ - cursor;
  if (nowAhead < markLead || nowAhead > ahead) return SteadyClock::now();
  const uint32_t rate = format_ != nullptr && format_->nAvgBytesPerSec != 0 ? format_->nAvgBytesPerSec : 1;
  return SteadyClock::now() + std::chrono::milliseconds(uint64_t(toMark) * 1000 / rate) + kCursorSlack;
}

int CAudioRenderer::StopAudio() {
  if (!buffer_) return 0;
  stopped_ = 1;
  buffer_->Stop();
  return 1;
}

int CAudioRenderer::PauseAudio(int pause) {
  if (!buffer_) return 0;
  stopped_ = pause != 0;
  return pause == 0 ? PlayAudio() : StopAudio();
}

int CAudioRenderer::ResetAudio() {
  if (!buffer_) return 0;
  const bool mine = t_busyHolder != this;
  AcquireBusy();
  stopped_ = 1;
  StopAudio();
  writeOffset_ = 0;
  bytesWritten_ = 0;
  hasData_ = 0;
  bytesAhead_ = 0;
  starving_ = false;
  const bool ok = buffer_->SetCurrentPosition(0) == snd::DS_OK;
  if (mine) {
    t_busyHolder = nullptr;
    ReleaseBusy();
  }
  return ok ? 1 : 0;
}

void CAudioRenderer::CloseAudio() {
  opened_ = 0;
  stopThread_ = true;
  notifyEvent_->Set();
  if (playThread_) {
    playThread_->Join(INFINITE);
    playThread_.reset();
  }
  if (device_) {
    LockAudio();
    buffer_.reset();
    UnlockAudio();
    device_.reset();
  }
  staging_.clear();
  staging_.shrink_to_fit();
}

LONG CAudioRenderer::VolumeToAttenuation(unsigned int volume) {
  const double a = -(70.0 * std::pow(10.0, 2.0 * (100.0 - double(volume)) / 100.0));
  const LONG v = LONG(std::trunc(a));
  return v < snd::DSBVOLUME_MIN ? snd::DSBVOLUME_MIN : v;
}

int CAudioRenderer::SetVolume(unsigned int volume) {
  if (!buffer_) return 0;
  buffer_->SetVolume(VolumeToAttenuation(volume));
  return 0;
}

void CAudioRenderer::LockAudio() { audioLock_->Wait(INFINITE); }
void CAudioRenderer::UnlockAudio() { audioLock_->Release(); }

long CAudioRenderer::PlayCursor() {
  if (!buffer_) return -1;
  DWORD play = 0;
  buffer_->GetCurrentPosition(&play, nullptr);
  return long(play);
}
