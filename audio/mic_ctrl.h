#pragma once
// CMicCtrl sends audio to devices: live microphone audio captured by
// CTrueRecorder, or the samples of a wave file. A hidden child window with up
// to 16 send slots, one per distinct target format (codec, bits, rate); each
// captured block is encoded once per slot, with that slot's own coder state,
// and posted with its slot record to the owner window (the control), which
// sends it over the network.
//
// Messages to the owner:
//   WM_USER + 600: wParam the MicSlot inside the payload, lParam a MicBlock
//     the receiver deletes (ReleaseBlock);
//   WM_USER + 601 (0, 0): a captured block arrived after capture stopped;
//   WM_USER + 602 (wParam the slot's key, lParam its channel): a wave file
//     has been sent to its limit.
//
// Threads: the window, slots, capture and PlayWave belong to the thread that
// made the window; a wave file is encoded on its send thread. Slots and coder
// states are guarded by one lock.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/true_recorder.h"
#include "decode/audio_codecs.h"
#include "imports/codecs/codec_api.h"
#include "platform/ui/window.h"

namespace vorn::audio {

#pragma pack(push, 4)
struct MicSlot {
  uint32_t source = 0;         // low byte: 0 live microphone, 1 wave file
  int32_t lKey = 0;            // target connection (wave file source)
  uint32_t channel = 0;        // target channel
  uint32_t codec = 0;          // audio code in the low byte
  uint32_t length = 0;         // encoded bytes of this block
  uint32_t sampleFormat = 16;  // bits per sample in the low 16 bits
  uint32_t sampleRate = 8000;  // low 16 bits
  bool SameTarget(const MicSlot& o) const {
    return (codec & 0xFF) == (o.codec & 0xFF) && sampleFormat == o.sampleFormat && sampleRate == o.sampleRate;
  }
};
#pragma pack(pop)
static_assert(sizeof(MicSlot) == 28);

struct MicBlock {
  static constexpr size_t kBytes = 32768;
  MicSlot slot;
  uint8_t bytes[kBytes] = {};
};

class CMicCtrl : public plat::Window {
 public:
  static constexpr UINT kBlockMessage = WM_USER + 600;
  static constexpr UINT kStoppedMessage = WM_USER + 601;
  static constexpr UINT kWaveDoneMessage = WM_USER + 602;
  static constexpr int kMaxSlots = 16;
  static constexpr size_t kWaveBlockBytes = 4096;
  static void ReleaseBlock(LPARAM lParam);

  // `owner` receives the messages; null means the parent window.
  explicit CMicCtrl(HWND owner = nullptr);
  ~CMicCtrl() override;

  HWND CreateHidden(HWND parent);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The text of the box shown when no capture device opens.
  void SetWarningText(std::string text) { warningText_ = std::move(text); }

  // Whether blocks can be encoded in audio code `codec`: IMA ADPCM, G.726,
  // mu-law, and the voice engine once its library is loaded. TrueSpeech has
  // no encoder here.
  static bool CanEncode(uint32_t codec);
  // An equal slot gets one more reference; a 17th distinct one is ignored.
  void AddSlot(const MicSlot& slot);
  // Every equal slot loses a reference; when none is left, capture stops.
  void RemoveSlot(const MicSlot& slot);
  int SlotCount() const;
  int References(int slot) const;

  // 1 when capture runs (or already ran), 0 when the recorder is not ready.
  int StartCapture();
  int StopCapture();
  bool IsRunning() const { return running_.load(); }

  // Sends the file from its data chunk in 4,096-byte blocks, each due on the
  // active clock when the one before has played: with a loop count that many
  // passes, else with a time limit that many seconds, else until stopped.
  // 1 when it sends; 0 while running or for a file that cannot be sent
  // (nothing is sent then).
  int PlayWave(const std::string& path, uint16_t loops, uint16_t seconds);
  const std::string& WavePath() const { return wavePath_; }
  // Passes of the wave file completed so far.
  uint32_t WavePasses() const { return passes_.load(); }

  void SetMicVolume(uint32_t value);
  uint32_t GetMicVolume() const;

  // Encodes `length` bytes of 16-bit PCM for every slot in use and posts the
  // results. Frame codecs keep a partial frame for the next block.
  void EncodeAndSend(size_t length, const uint8_t* pcm);

 private:
  struct Coder {
    AdpcmState ima;
    CG723Coder g726;
    HiVoiceState voice{};
    bool voiceReset = false;
    std::vector<int16_t> carry;  // samples of a frame not yet complete
  };
  // The encoded bytes of one block for one slot; false sends nothing.
  bool Encode(const MicSlot& slot, Coder& coder, const int16_t* samples, size_t count, std::vector<uint8_t>& out);
  HWND Target() const;
  void SendLoop(std::vector<int16_t> samples);
  void StopSending();

  HWND owner_;
  std::string warningText_;
  std::atomic<bool> running_{false};
  bool waveMode_ = false;
  bool toldStopped_ = false;
  std::string wavePath_;
  std::unique_ptr<CTrueRecorder> recorder_;

  mutable std::mutex lock_;  // slots and coders
  int slotCount_ = 0;
  std::array<int32_t, kMaxSlots> refs_{};
  std::array<MicSlot, kMaxSlots> slots_{};
  std::array<Coder, kMaxSlots> coders_{};

  uint16_t loopLimit_ = 0, timeLimit_ = 0;
  std::atomic<uint32_t> passes_{0};
  std::thread sender_;
  std::mutex sendLock_;
  std::condition_variable sendWake_;
  bool stopSend_ = false;  // guarded by sendLock_
};

}  // namespace vorn::audio
