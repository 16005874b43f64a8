#include "pipeline/connection_pipeline.h"

#include "control/connections/connection_record.h"
#include "decode/decoder.h"
#include "pipeline/decode_worker.h"
#include "pipeline/frame_handoff.h"
#include "pipeline/frame_pacer.h"

namespace vorn::pipeline {

namespace {

// A hardware switch starts the slow-hardware counter here.
constexpr int kSlowHardwareStart = -200;

class CPacerSource final : public CFrameSource {
 public:
  explicit CPacerSource(double bufferingSeconds) { pacer_.SetBufferingTime(bufferingSeconds); }
  bool Push(FrameHandOff* frame) override { return pacer_.Push(frame); }
  int Pop(FrameHandOff** out) override { return pacer_.Pop(out) == kPacerReleased ? 0 : 1; }
  void WaitForFrame(uint32_t maxMs) override { pacer_.WaitForFrame(maxMs); }
  void Wake() override { pacer_.Wake(); }
  void Reset() override { pacer_.Reset(); }
  int QueuedCount() const override { return pacer_.QueuedCount(); }

 private:
  CFramePacer pacer_;
};

class CDecoderAdapter final : public CHandOffDecoder {
 public:
  bool Decode(FrameHandOff& frame) override {
    return decoder_.DecodeVideo(&frame, decode::DecodeOptions{}) == decode::kNewPicture;
  }
  const uint8_t* PictureBuffer(size_t* capacity) override {
    *capacity = decoder_.GetPictureCapacity();
    return decoder_.GetPicture();
  }
  // The panel draws the decoder's planes; only a host's callback asks for
  // the RGB picture buffer above.
  decode::Picture CurrentPicture() override { return decoder_.PanelPicture(); }
  // The hardware path's pictures reach the panel through the hardware-decode
  // thread, not the hand-off.
  bool IsHardware() const override { return decoder_.DecodesInHardware(); }
  decode::CDecoder& Decoder() { return decoder_; }
  const decode::CDecoder& Decoder() const { return decoder_; }

 private:
  decode::CDecoder decoder_;
};

// One connection's worker and everything it hands frames through.
class CConnectionPipeline final : public CConnectionDecoder, public CWorkerHost {
 public:
  CConnectionPipeline(CPanelEnd& panels, CHandOffEvents& events, HandOffSettingsSource settings,
                      const CConnectionRecord& record, double buffering)
      : panels_(panels), handOff_(panels, events), settings_(std::move(settings)) {
    state_.monitor = record.monitor;
    state_.key = record.lKey;
    state_.channel = record.channel;
    audioPlay_ = &record.audioPlay;
    // The connection layer does not hand the played frame rate to the worker;
    // a playing connection counts as playing video.
    state_.frameRate = record.frameRate != 0 ? record.frameRate : 1;
    // Set before the decode thread exists; hardware decoding (and so a
    // failure report) only starts after the worker is made.
    decoder_.Decoder().SetHwFailureCallback([this](int code) { worker_->OnHwFailure(code); });
    worker_ = std::make_unique<CDecodeWorker>(record.monitor, std::make_unique<CPacerSource>(buffering), *this);
    panels_.SetDecodeLock(record.monitor, worker_->RecordLock());
  }
  ~CConnectionPipeline() override { Stop(); }

  bool PushFrame(FrameHandOff* frame) override { return worker_->PushFrame(frame); }
  bool HandOffAudio(FrameHandOff* frame, std::function<void()>* event) override {
    if (!frame || worker_->IsStopped()) return false;
    // The record lock keeps this call and the decode thread's apart, so the
    // hand-off still runs one frame at a time per connection.
    EnterCriticalSection(worker_->RecordLock());
    state_.queuedFrames = worker_->Source().QueuedCount();
    state_.audioOn = audioPlay_->load();
    handOff_.HandOff(state_, vornnet::kFrameAudio, frame, &decoder_, Settings(), event);
    LeaveCriticalSection(worker_->RecordLock());
    return true;
  }
  void Stop() override {
    worker_->Stop();
    panels_.SetDecodeLock(state_.monitor, nullptr);
    // The threads are joined: nothing else publishes now.
    if (publishedPath_ != DecodePath::None) {
      publishedPath_ = DecodePath::None;
      panels_.SetDecodePath(state_.monitor, DecodePath::None);
    }
  }
  void Reset() override { worker_->Reset(); }
  int ThreadsStarted() const override { return worker_->ThreadsStarted(); }
  // The decode thread applies it before its next picture frame.
  bool RequestHardwareDecoding(bool on) override {
    worker_->SetHardwareByte(on);
    return true;
  }
  DecodePath CurrentDecodePath() const override {
    const bool hardware = decoder_.Decoder().DecodesInHardware();
    if (hardware) return DecodePath::Hardware;
    return decoder_.Decoder().GetDecodeState() == decode::kStateNone ? DecodePath::None : DecodePath::Software;
  }
  bool FetchPicture(std::vector<uint8_t>& out) override {
    EnterCriticalSection(worker_->RecordLock());
    const bool ok = decoder_.Decoder().FetchPicture(out);
    LeaveCriticalSection(worker_->RecordLock());
    return ok;
  }

  // The worker's host.
  bool HardwareDecodingSetting() override { return Settings().hardwareDecoding; }
  bool SetHardwareDecoding(CDecodeWorker& worker, bool on) override {
    decoder_.Decoder().SetHardwareDecode(on);
    worker.SetHardwareByte(on);
    worker.SetSlowHardwareCounter(kSlowHardwareStart);
    if (on) worker.StartHwDecodeThread();
    return on;
  }
  void HandOff(CDecodeWorker& worker, int kind, FrameHandOff* frame) override {
    state_.queuedFrames = worker.Source().QueuedCount();
    handOff_.HandOff(state_, kind, frame, &decoder_, Settings());
    PublishDecodePath();
  }
  // The hardware path's pictures (under the record lock). The software path
  // of this thread draws the fisheye view, which this build does not have.
  void HardwarePictureStep(CDecodeWorker&, bool hardware) override {
    if (!hardware) return;
    const decode::Picture picture = decoder_.Decoder().TakeHwSurfacePicture();
    if (picture.IsValid() && panels_.ShowsPanel(state_.monitor)) panels_.DrawPicture(state_.monitor, picture);
    PublishDecodePath();
  }

 private:
  HandOffSettings Settings() const { return settings_ ? settings_() : HandOffSettings{}; }
  // Under the record lock. The panel hears of a change only, so a frame
  // costs one comparison.
  void PublishDecodePath() {
    const DecodePath path = CurrentDecodePath();
    if (path == publishedPath_) return;
    publishedPath_ = path;
    panels_.SetDecodePath(state_.monitor, path);
  }

  CPanelEnd& panels_;
  CFrameHandOff handOff_;
  HandOffSettingsSource settings_;
  CDecoderAdapter decoder_;
  HandOffRecord state_;  // decode thread only
  const std::atomic<bool>* audioPlay_ = nullptr;  // the record's AudioPlay; the record outlives this
  DecodePath publishedPath_ = DecodePath::None;  // guarded by the record lock; the user-interface thread after Stop
  std::unique_ptr<CDecodeWorker> worker_;
};

}  // namespace

CPipelineDecodeLink::CPipelineDecodeLink(CPanelEnd& panels, CHandOffEvents& events, HandOffSettingsSource settings)
    : panels_(panels), events_(events), settings_(std::move(settings)) {}

std::unique_ptr<CConnectionDecoder> CPipelineDecodeLink::StartDecoding(CConnectionRecord& record) {
  return std::make_unique<CConnectionPipeline>(panels_, events_, settings_, record, bufferingSeconds_);
}

}  // namespace vorn::pipeline
