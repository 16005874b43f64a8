#pragma once
// CAudioCtrl plays the received audio of one device channel: a hidden child
// window that decodes each audio frame into a ring of PCM blocks, an embedded
// renderer that pulls from the ring, the playback volume, and the listener
// ids of the connections that share the channel. Listeners are told by
// WM_USER + 701 (wParam the id, lParam 1 playing, 0 ran dry), posted to the
// owner window or, without one, to this window's parent.
//
// Threads: construction, window creation, InitFormat, OpenRenderer, the
// listener calls, SetVolume and Close on the control's user-interface thread;
// PushFrame on the thread that delivers audio frames; FillRenderBuffer on the
// renderer's play thread. The write index belongs to the pushing thread, the
// read index and offset to the play thread; filled flags, block lengths,
// queued bytes and the block pool are guarded by the renderer's audio lock;
// PushFrame and Close are serialised by the control lock, so playback never
// starts on a renderer being closed and no frame is written into freed
// blocks. Listener ids are guarded by their own lock, so no notice is posted
// to an id after RemoveListener has returned.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/audio_renderer.h"
#include "decode/decoder.h"
#include "platform/base/sync.h"
#include "platform/sound/wave_format.h"
#include "platform/ui/window.h"

class CAudioCtrl : public plat::Window {
 public:
  static constexpr UINT kAudioStateMessage = WM_USER + 701;
  static constexpr uint32_t kBlockCount = 4096;
  static constexpr uint32_t kBlockSize = 16384;
  static constexpr uint32_t kMaxListeners = 64;
  static constexpr uint32_t kNoListener = 0xFFFFFFFFu;
  // The maximum queued blocks counts blocks of this much sound, whatever
  // length the device's frames have: the ring is measured in decoded bytes,
  // so short frames neither shorten the delay nor overflow the ring.
  static constexpr uint32_t kQueuedBlockMs = 200;
  // While playback runs behind, one sample in this many is left out (1%).
  static constexpr uint32_t kTrimEvery = 100;

  // `owner` receives the notices; null means the parent of this window.
  explicit CAudioCtrl(HWND owner = nullptr);
  ~CAudioCtrl() override;

  // Creates the hidden child window (child, visible, clip-siblings,
  // clip-children, zero size). Null on failure.
  HWND CreateHidden(HWND parent);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // bits = low half of formatWord (0: 16; codec 6 always 16), channels = its
  // high half (0: 1); samples a second = low half of rateWord, whose high
  // half is the expected frame length.
  void InitFormat(uint8_t codec, uint32_t formatWord, uint32_t rateWord, uint32_t headerLittleEndian,
                  uint32_t maxQueued);
  // Registers FillRenderBuffer and opens the renderer on this window.
  // Returns the opened flag.
  int OpenRenderer();
  // Decodes one frame into the next block. Returns the block, or null when
  // the frame was not taken (more than the maximum of sound queued, a length
  // the codec does not take, ring full, nothing decoded, window closed).
  // Playback starts on the frame that takes the queue past the maximum, so
  // each frame reaches the cursor that long after it arrived.
  uint8_t* PushFrame(int32_t length, const uint8_t* data, uint32_t play, uint32_t unused = 0);
  // The renderer's callback: bytes copied into `destination`.
  static unsigned int FillRenderBuffer(void* context, void* destination, unsigned int size);

  void AddListener(uint32_t id);     // a 65th is ignored
  void RemoveListener(uint32_t id);  // an id not listed changes nothing
  uint32_t GetListenerCount() const;
  uint32_t GetFirstListener() const;  // kNoListener when none

  void SetVolume(uint16_t volume);  // 0 to 128
  uint16_t GetVolume() const { return volume_; }
  // Closes the renderer, frees the blocks, stops the decoder's audio side.
  // Frames are refused from then on.
  void Close();
  void Reset();
  void Pause();
  // The header byte order of IMA ADPCM blocks of this window's stream.
  void SetAdpcmByteOrder(uint32_t littleEndian);

  // Figures for the control and tests.
  uint32_t QueuedBlocks() const;
  // Decoded bytes the maximum queued blocks stands for.
  uint32_t QueuedLimitBytes() const;
  uint32_t MaxQueued() const { return maxQueued_; }
  bool IsOpened() const { return opened_; }
  bool IsClosed() const { return closed_; }
  const plat::sound::WAVEFORMATEX& Format() const { return format_; }
  CAudioRenderer& Renderer() { return renderer_; }
  // Blocks allocated so far (they are reused once drained).
  size_t AllocatedBlocks() const { return allocated_; }

 private:
  using Block = std::unique_ptr<uint8_t[]>;
  void NotifyListeners(LPARAM state);
  void ResetQueue();
  void FreeBlocks();
  unsigned int Fill(uint8_t* destination, unsigned int size);
  // Output bytes the decoder would write for a frame, or 0 when unknown.
  size_t ExpectedOutput(int32_t length) const;

  vorn::decode::CDecoder decoder_;
  uint8_t decoderCodec_ = 0;
  uint32_t expectedFrameLength_ = 0;
  CRITICAL_SECTION controlLock_{};
  plat::sound::WAVEFORMATEX format_{};
  uint32_t maxQueued_ = 2;
  bool prebuffer_ = true;
  std::atomic<bool> opened_{false};
  std::atomic<bool> closed_{false};
  std::atomic<bool> windowReady_{false};
  uint8_t codec_ = 0;
  uint32_t headerLittleEndian_ = 0;
  uint32_t formatWord_ = 0, rateWord_ = 0;

  mutable std::mutex listenerLock_;
  uint32_t listenerCount_ = 0;                      // guarded by listenerLock_
  std::array<uint32_t, kMaxListeners> listeners_;   // guarded by listenerLock_
  HWND owner_ = nullptr;

  std::atomic<uint16_t> volume_{100};
  CAudioRenderer renderer_;

  // Guarded by the renderer's audio lock.
  std::vector<uint8_t> filled_;
  std::vector<uint32_t> blockLength_;
  std::vector<Block> blocks_;
  std::vector<Block> pool_;
  uint32_t queuedBytes_ = 0;
  size_t allocated_ = 0;
  // Drift: the sound between arrival and the cursor at the first refill,
  // the newest frame's length, and the samples copied since one was left out.
  uint32_t startLead_ = 0;
  uint32_t lastFrameBytes_ = 0;
  uint32_t sinceTrim_ = 0;

  std::atomic<uint32_t> writeIndex_{0};  // pushing thread
  std::atomic<uint32_t> readIndex_{0};   // play thread
  uint32_t readOffset_ = 0;              // play thread
};
