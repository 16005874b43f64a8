#include "viewer/viewer_links.h"

#include <algorithm>

#include "control/connections/connection_record.h"
#include "control/threads/decode_worker.h"
#include "decode/audio_codecs.h"
#include "decode/decoder.h"
#include "decode/frame_pacer.h"

namespace vorn::viewer {

namespace {

int32_t I32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

class CPacerSource final : public threads::CFrameSource {
 public:
  explicit CPacerSource(double bufferingSeconds) { pacer_.SetBufferingTime(bufferingSeconds); }
  bool Push(FrameHandOff* frame) override { return pacer_.Push(frame); }
  int Pop(FrameHandOff** out) override { return pacer_.Pop(out) == decode::kPacerReleased ? 0 : 1; }
  void Reset() override { pacer_.Reset(); }
  int QueuedCount() const override { return pacer_.QueuedCount(); }

 private:
  decode::CFramePacer pacer_;
};

class CDecoderAdapter final : public threads::CHandOffDecoder {
 public:
  bool Decode(FrameHandOff& frame) override {
    return decoder_.DecodeVideo(&frame, 0, 0, 0, 0, 0, 0) == decode::kNewPicture;
  }
  const uint8_t* Picture(size_t* capacity) override {
    *capacity = decoder_.GetPictureCapacity();
    return decoder_.GetPicture();
  }
  bool IsHardware() const override { return decoder_.IsHardwareDecode(); }
  decode::CDecoder& Decoder() { return decoder_; }

 private:
  decode::CDecoder decoder_;
};

// The hand-off into the manager's frame path.
class CManagerViewer final : public threads::CHandOffViewer {
 public:
  explicit CManagerViewer(CVORNViewerManager& m) : manager_(m) {}
  bool ShowsPanel(int monitor) override {
    const int alone = manager_.SinglePanel();
    return alone < 0 || alone == monitor;
  }
  void FrameReceived(int monitor, const FrameHandOff& frame, size_t received, uint8_t ptzBox) override {
    manager_.PanelFrameReceived(monitor, &frame, ptzBox, received);
  }
  void DrawPicture(int monitor, const uint8_t* picture, size_t capacity) override {
    if (!picture || capacity < decode::kPictureHeaderSize) return;
    const int width = I32(picture + 4), height = I32(picture + 8);
    const int bits = picture[14] | picture[15] << 8;
    if (width <= 0 || height == 0 || (bits != 24 && bits != 32)) return;
    PanelPicture p;
    p.bits = picture + decode::kPictureHeaderSize;
    p.width = width;
    p.bytesPerPixel = bits / 8;
    p.stride = width * p.bytesPerPixel;
    // Never read past the buffer, whatever the header says.
    const int rows = int(std::min<size_t>(size_t(std::abs(height)), (capacity - decode::kPictureHeaderSize) / size_t(p.stride)));
    p.height = rows;
    p.bottomUp = height > 0;
    manager_.DrawPanelFrame(monitor, p, true);
  }
  bool IsRecording(int monitor) override { return manager_.IsPanelRecording(monitor) != 0; }
  void WriteRecord(int monitor, const FrameHandOff& frame) override { manager_.PanelWriteRecord(monitor, &frame); }

 private:
  CVORNViewerManager& manager_;
};

// One connection's worker and everything it hands frames through.
class CViewerConnectionDecoder final : public CConnectionDecoder, public threads::CWorkerHost {
 public:
  CViewerConnectionDecoder(CVORNViewerManager& manager, threads::CHandOffEvents& events,
                           HandOffSettingsSource settings, const CConnectionRecord& record, double buffering)
      : viewer_(manager), handOff_(viewer_, events), settings_(std::move(settings)), manager_(manager) {
    state_.monitor = record.monitor;
    state_.key = record.lKey;
    state_.channel = record.channel;
    // The connection layer does not hand the played frame rate to the worker;
    // a playing connection counts as playing video.
    state_.frameRate = record.frameRate != 0 ? record.frameRate : 1;
    // Set before the decode thread exists; hardware decoding (and so a
    // failure report) only starts after the worker is made.
    decoder_.Decoder().SetHwFailureCallback([this](int code) { worker_->OnHwFailure(code); });
    worker_ = std::make_unique<threads::CDecodeWorker>(record.monitor, std::make_unique<CPacerSource>(buffering), *this);
    manager.SetDecodeLock(record.monitor, worker_->RecordLock());
  }
  ~CViewerConnectionDecoder() override { Stop(); }

  bool PushFrame(FrameHandOff* frame) override { return worker_->PushFrame(frame); }
  bool HandOffAudio(FrameHandOff* frame) override {
    if (!frame || worker_->IsStopped()) return false;
    // The record lock keeps this call and the decode thread's apart, so the
    // hand-off still runs one frame at a time per connection.
    EnterCriticalSection(worker_->RecordLock());
    state_.queuedFrames = worker_->Source().QueuedCount();
    handOff_.HandOff(state_, 1, frame, &decoder_, settings_ ? settings_() : threads::HandOffSettings{});
    LeaveCriticalSection(worker_->RecordLock());
    return true;
  }
  void Stop() override {
    worker_->Stop();
    manager_.SetDecodeLock(state_.monitor, nullptr);
  }
  void Reset() override { worker_->Reset(); }
  int ThreadsStarted() const override { return worker_->ThreadsStarted(); }

  void HandOff(threads::CDecodeWorker& worker, int kind, FrameHandOff* frame) override {
    state_.queuedFrames = worker.Source().QueuedCount();
    handOff_.HandOff(state_, kind, frame, &decoder_, settings_ ? settings_() : threads::HandOffSettings{});
  }

 private:
  CManagerViewer viewer_;
  threads::CFrameHandOff handOff_;
  HandOffSettingsSource settings_;
  CVORNViewerManager& manager_;
  CDecoderAdapter decoder_;
  threads::HandOffRecord state_;  // decode thread only
  std::unique_ptr<threads::CDecodeWorker> worker_;
};

}  // namespace

void CViewerPanelLink::SetAudioEntry(int monitor, const uint8_t* entry) {
  std::optional<rec::IPanelRecordingHost::AudioEntry> audio;
  if (entry) {
    // Stream type 1 is mu-law on the wire; the entry carries no rate, and
    // like playback, it is taken as 16-bit mono at 8,000 samples a second.
    rec::IPanelRecordingHost::AudioEntry a;
    a.codec = entry[1] == 1 ? uint8_t(audio::kCodecMuLaw) : entry[1];
    a.bitsAndChannels = 16 | 1u << 16;
    a.sampleRate = 8000;
    audio = a;
  }
  manager_.SetPanelAudioEntry(monitor, audio);
}

int CViewerPanelLink::PanelWidth(int monitor) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  return p ? p->Rect().width : 0;
}

CViewerDecodeLink::CViewerDecodeLink(CVORNViewerManager& manager, threads::CHandOffEvents& events,
                                     HandOffSettingsSource settings)
    : manager_(manager), events_(events), settings_(std::move(settings)) {}

std::unique_ptr<CConnectionDecoder> CViewerDecodeLink::StartDecoding(CConnectionRecord& record) {
  return std::make_unique<CViewerConnectionDecoder>(manager_, events_, settings_, record, bufferingSeconds_);
}

}  // namespace vorn::viewer
