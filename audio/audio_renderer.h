#pragma once
// CAudioRenderer plays PCM that it pulls from its client through a callback.
// It owns one playback device, one looping buffer of four chunks (a chunk is
// 4096 sample frames) and a play thread that refills by the play cursor: it
// sleeps until the cursor has come within the threshold (100 ms) of the
// written data, woken by the buffer's position notification (with a deadline
// on the steady clock in case the output stalls), and then writes what the
// client has, up to a chunk.
//
// States:  closed --Open--> stopped --PlayAudio--> playing
//          playing --StopAudio / PauseAudio(1) / ResetAudio / underrun--> stopped
//          any --CloseAudio--> closed
// The play thread stays while stopped and sleeps until PlayAudio wakes it.
//
// What is written ahead of the cursor is only the client's sound: when the
// client has nothing the play thread writes silence past the data without
// counting it, so a short wait for the next frame delays nothing that
// follows. Once the cursor has passed the data the renderer resets (an
// underrun), and the client starts it again when it has enough queued.
//
// Threads: the client calls Open, PlayAudio, StopAudio, PauseAudio, ResetAudio,
// CloseAudio and NotifyDataQueued; the play thread refills and resets on
// underrun. The callback always runs on the play thread, under the audio lock; the
// client takes the same lock (LockAudio/UnlockAudio) around the state its
// callback reads. Every refill, the first one after a reset included, runs
// under the busy flag, so two refills never overlap.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/sound/direct_sound.h"
#include "platform/sound/wave_format.h"

struct HWND__;
using HWND = HWND__*;

#define VORN_EXPORT __attribute__((visibility("default")))

class VORN_EXPORT CAudioRenderer {
 public:
  // Writes up to `size` bytes of PCM to `destination`, returns how many.
  using Callback = unsigned int (*)(void* context, void* destination, unsigned int size);

  CAudioRenderer();
  ~CAudioRenderer();  // CloseAudio when open
  // The object owns a device, a buffer, a lock and a thread: never copied.
  CAudioRenderer(const CAudioRenderer&) = delete;
  CAudioRenderer& operator=(const CAudioRenderer&) = delete;

  // 1 on success, 0 on failure (null window or format, no device, a format
  // the device refuses). A format with 0 bits per sample is written back as 16.
  // The client keeps `format` alive until CloseAudio.
  int Open(HWND window, plat::sound::WAVEFORMATEX* format);
  int SetCallback(void* context, Callback callback);  // 1

  // 1 on success, 0 without a buffer. PlayAudio prefills the first chunk when
  // nothing was written since the last reset and starts one play thread.
  int PlayAudio();
  int PauseAudio(int pause);
  int StopAudio();
  int ResetAudio();
  // Play thread, in the callback: the written sound still ahead of the cursor.
  uint32_t BytesAhead() const { return bytesAhead_.load(); }
  // Stops and joins the play thread, then releases the buffer and device.
  void CloseAudio();

  // One refill of one chunk at the write offset: bytes put into the buffer.
  // A client with nothing to give yields a chunk of silence, counted.
  unsigned long HandleNotifyEvent();
  // The client queued sound: a play thread that found it empty refills now
  // instead of waiting for the cursor. Any thread; cheap when not waiting.
  void NotifyDataQueued();
  // Attenuation -(70 x 10^(2 x (100 - volume) / 100)) hundredths of a dB on
  // the buffer. Returns 0.
  int SetVolume(unsigned int volume);
  static LONG VolumeToAttenuation(unsigned int volume);

  void LockAudio();    // waits without limit
  void UnlockAudio();

  // From inside the callback: reset the renderer once the refill has
  // returned (a reset inside it would count a chunk written after it).
  void RequestReset() { resetRequested_ = true; }

  // Thread body of the play thread.
  static unsigned long AudioTimeFunc2(void* renderer);

  // Figures for tests and the latency benchmark.
  uint32_t ChunkSize() const { return chunkSize_; }
  uint32_t BufferSize() const { return bufferSize_; }
  uint32_t Threshold() const { return threshold_; }
  uint32_t SilenceByte() const { return silence_; }
  uint32_t WriteOffset() const { return writeOffset_; }
  bool IsStopped() const { return stopped_ != 0; }
  bool IsOpened() const { return opened_ != 0; }
  // Play cursor, or -1 without a buffer.
  long PlayCursor();
  // Play threads started since Open.
  int PlayThreadsStarted() const { return threadsStarted_; }

 private:
  using SteadyTime = std::chrono::steady_clock::time_point;
  // Whether a refill that got nothing from the client counts its silence as
  // written: the exported refill does, the play thread's does not.
  enum class EmptyRefill { CountSilence, LeaveOffset };
  void PlayThreadLoop();
  // One look at the cursor on the play thread: refill, or reset after an
  // underrun. Returns when to look again without a notification.
  SteadyTime ServeCursor();
  // Registers the notification where the play thread must look next and
  // returns the deadline that backs it. Busy flag held.
  SteadyTime WatchCursor();
  void AcquireBusy();
  void ReleaseBusy() { busy_.store(0); }
  unsigned long Refill(EmptyRefill empty);  // busy flag held

  std::unique_ptr<plat::sound::DirectSound> device_;
  std::unique_ptr<plat::sound::DirectSoundBuffer> buffer_;
  plat::sound::DSBPOSITIONNOTIFY notifyRecord_{};
  plat::sound::WAVEFORMATEX* format_ = nullptr;
  std::vector<uint8_t> staging_;
  uint32_t bufferSize_ = 0;
  std::unique_ptr<plat::Mutex> audioLock_;
  // Set by the buffer's position notification, PlayAudio, CloseAudio and
  // NotifyDataQueued; the play thread sleeps on it.
  std::unique_ptr<plat::sound::PlaybackSignal> notifyEvent_;
  std::atomic<uint32_t> busy_{0};
  Callback callback_ = nullptr;
  void* context_ = nullptr;
  std::atomic<uint32_t> stopped_{1};
  std::atomic<uint32_t> hasData_{0};
  std::atomic<uint32_t> bytesAhead_{0};
  // The last refill left no more than the threshold ahead: the client ran
  // short and the play thread waits for its next data.
  std::atomic<bool> starving_{false};
  uint32_t silence_ = 0;
  uint32_t chunkSize_ = 0;
  std::atomic<uint32_t> writeOffset_{0};
  std::atomic<uint32_t> bytesWritten_{0};
  uint32_t threshold_ = 0;
  std::atomic<uint32_t> opened_{0};
  std::atomic<bool> stopThread_{false};
  std::atomic<bool> resetRequested_{false};
  std::unique_ptr<plat::Thread> playThread_;
  int threadsStarted_ = 0;
};
