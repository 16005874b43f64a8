#include "pipeline/connection_pipeline.h"

#include <atomic>
#include <cstring>

#include "platform/base/debug.h"

#include "control/connections/connection_record.h"
#include "decode/decoder.h"
#include "platform/d3d9/d3d9.h"
#include "pipeline/decode_worker.h"
#include "pipeline/frame_handoff.h"
#include "pipeline/frame_pacer.h"

namespace vorn::pipeline {

namespace {

// A hardware switch starts the slow-hardware counter here.
constexpr int kSlowHardwareStart = -200;

class CPacerSource final : public CFrameSource {
 public:
  explicit CPacerSource(double bufferingSeconds) : seconds_(bufferingSeconds) {
    pacer_.SetBufferingTime(bufferingSeconds);
  }
  void SetBufferingTime(double seconds) override {
    seconds_.store(seconds);
    pacer_.SetBufferingTime(seconds);
    pacer_.Reset();
  }
  double BufferingTime() const override { return seconds_.load(); }
  void SetPullingMode(bool on) override {
    pacer_.SetPullingMode(on);
    pacer_.Reset();
  }
  bool Push(FrameHandOff* frame) override { return pacer_.Push(frame); }
  int Pop(FrameHandOff** out) override { return pacer_.Pop(out) == kPacerReleased ? 0 : 1; }
  void WaitForFrame(uint32_t maxMs) override { pacer_.WaitForFrame(maxMs); }
  void Wake() override { pacer_.Wake(); }
  void Reset() override { pacer_.Reset(); }
  int QueuedCount() const override { return pacer_.QueuedCount(); }
  uint32_t TakeOverflowLost() override { return pacer_.TakeOverflowLost(); }

 private:
  CFramePacer pacer_;
  std::atomic<double> seconds_;
};

class CDecoderAdapter final : public CHandOffDecoder {
 public:
  DecodeOutcome Decode(FrameHandOff& frame) override {
    decode::DecodeOptions options;
    options.outputFormat = outputFormat_;
    const int result = decoder_.DecodeVideo(&frame, options);
    if (result == decode::kNewPicture) return DecodeOutcome::Picture;
    return result == decode::kDecoderError ? DecodeOutcome::Error : DecodeOutcome::NoPicture;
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
  // Decode thread, before each frame: the control's output format, and its
  // de-interlacing choice, handed on when it changed (switching it off frees
  // the field buffers).
  void FollowSettings(const HandOffSettings& s) {
    outputFormat_ = s.outputFormat;
    if (s.deinterlaceMode == deinterlaceMode_ && s.fieldOrder == fieldOrder_) return;
    deinterlaceMode_ = s.deinterlaceMode;
    fieldOrder_ = s.fieldOrder;
    decoder_.SetDeinterlace(deinterlaceMode_, fieldOrder_);
  }

 private:
  decode::CDecoder decoder_;
  uint8_t deinterlaceMode_ = 0, fieldOrder_ = 0;  // what the decoder was told; decode thread only
  int outputFormat_ = 0;                          // decode thread only
};

// One connection's worker and everything it hands frames through.
class CConnectionPipeline final : public CConnectionDecoder, public CWorkerHost {
 public:
  CConnectionPipeline(CPanelEnd& panels, CHandOffEvents& events, HandOffSettingsSource settings,
                      CConnectionRecord& record, double buffering,
                      std::shared_ptr<const CDecodeLink::HardwareAdmission> admission)
      : panels_(panels), handOff_(panels, events), settings_(std::move(settings)), record_(record),
        admission_(std::move(admission)) {
    state_.monitor = record.monitor;
    monitor_.store(record.monitor);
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
    FollowMonitor();
    state_.queuedFrames = worker_->Source().QueuedCount();
    state_.audioOn = audioPlay_->load();
    handOff_.HandOff(state_, vornnet::kFrameAudio, frame, &decoder_, Settings(), event);
    LeaveCriticalSection(worker_->RecordLock());
    return true;
  }
  void Stop() override {
    worker_->Stop();
    FollowMonitor();
    // The threads are joined: what the last frames did not report yet.
    if (const uint32_t lost = worker_->Source().TakeOverflowLost())
      panels_.FramesLost(state_.monitor, FrameLoss::QueueFull, lost);
    panels_.SetDecodeLock(state_.monitor, nullptr);
    // Nothing else publishes now.
    if (publishedPath_ != DecodePath::None) {
      publishedPath_ = DecodePath::None;
      panels_.SetDecodePath(state_.monitor, DecodePath::None);
    }
  }
  void RequestStop() override { worker_->RequestStop(); }
  void SetBufferingTime(double seconds) override { worker_->Source().SetBufferingTime(seconds); }
  double BufferingTime() const override { return worker_->Source().BufferingTime(); }
  void SetPullingMode(bool on) override { worker_->Source().SetPullingMode(on); }
  void Reset() override { worker_->Reset(); }
  // Lock-free: a host's frame event may hold the decode thread in the
  // hand-off while the user-interface thread renumbers.
  void SetMonitor(int monitor) override {
    monitor_.store(monitor);
    worker_->SetMonitor(monitor);
  }
  int ThreadsStarted() const override { return worker_->ThreadsStarted(); }
  // The decode thread applies it before its next picture frame.
  bool RequestHardwareDecoding(bool on) override {
    worker_->SetHardwareByte(on);
    return true;
  }
  bool RequestFisheye(bool on) override {
    worker_->SetHwDecodeRequested(on);
    if (on) worker_->StartHwDecodeThread();
    else worker_->StopHwDecodeThread();
    return !on || worker_->HwDecodeThreadRunning();
  }
  bool HardwareDecodingFlag() const override { return worker_->HardwareDecoding(); }
  void ResetHardwareCounter() override {
    worker_->SetSlowHardwareCounter(kSlowHardwareStart);
    worker_->SetOverloadMark(false);
  }
  bool OverloadMark() const override { return worker_->OverloadMark(); }
  void ClearOverload() override {
    worker_->SetOverloadMark(false);
    worker_->SetSlowHardwareCounter(0);
  }
  void StartSecondThread() override { worker_->StartHwDecodeThread(); }
  void StopSecondThread() override { worker_->StopHwDecodeThread(); }
  bool SecondThreadRunning() const override { return worker_->HwDecodeThreadRunning(); }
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
  bool LastPictureSize(int32_t* width, int32_t* height) override {
    int32_t w = 0, h = 0;
    EnterCriticalSection(worker_->RecordLock());
    decoder_.Decoder().GetLastPictureSize(&w, &h);
    LeaveCriticalSection(worker_->RecordLock());
    if (w <= 0 || h <= 0) return false;
    *width = w;
    *height = h;
    return true;
  }

  // The worker's host.
  bool HardwareDecodingSetting() override { return Settings().hardwareDecoding; }
  bool SetHardwareDecoding(CDecodeWorker& worker, bool on) override {
    // The control's capacity rule decides; a worker being stopped stops asking.
    if (admission_ && *admission_) on = (*admission_)(record_, on, [&worker] { return worker.IsStopped(); });
    // The control may have switched this connection off while the test
    // waited for its lock: that stands.
    on = on && worker.HardwareDecoding();
    decoder_.Decoder().SetHardwareDecode(on);
    if (!on) worker.SetHardwareByte(false);
    worker.SetSlowHardwareCounter(kSlowHardwareStart);
    worker.SetOverloadMark(false);
    return on;
  }
  void HandOff(CDecodeWorker& worker, int kind, FrameHandOff* frame, std::function<void()>* hostEvent) override {
    FollowMonitor();
    // Told here, on the hand-off's thread, as the panel end expects.
    if (const uint32_t lost = worker.Source().TakeOverflowLost())
      panels_.FramesLost(state_.monitor, FrameLoss::QueueFull, lost);
    state_.queuedFrames = worker.Source().QueuedCount();
    const HandOffSettings settings = Settings();
    decoder_.FollowSettings(settings);
    handOff_.HandOff(state_, kind, frame, &decoder_, settings, hostEvent);
    PublishDecodePath();
  }
  // The hardware path's pictures (under the record lock). On the software
  // path this thread draws the panel's fisheye view while it is asked for:
  // the decoder keeps copies of its pictures, and the newest is drawn.
  void HardwarePictureStep(CDecodeWorker& worker, bool hardware) override {
    // On either path: a view no longer asked for lets go of its context now.
    if (fisheyeQueue_ && !worker.HwDecodeRequested()) EndFisheyeView();
    if (!hardware) {
      FisheyeStep(worker);
      return;
    }
    FollowMonitor();
    decode::CDecoder& decoder = decoder_.Decoder();
    std::unique_ptr<decode::PictureRecord> surface = decoder.TakeHwSurface();
    if (surface && panels_.ShowsPanel(state_.monitor)) {
      // The panel's Direct3D path takes the picture as a surface of this
      // connection's device; without one (or when the panel cannot take it)
      // the picture goes as pixels.
      IDirect3DSurface9* uploaded = panels_.WantsSurface(state_.monitor) ? Upload(*surface) : nullptr;
      const int height = surface->height == 1088 ? 1080 : surface->height;
      if (!uploaded || !panels_.DrawSurface(state_.monitor, uploaded, surface->width, height)) {
        const decode::Picture picture = decoder.HwSurfacePicture(*surface);
        if (picture.IsValid()) panels_.DrawPicture(state_.monitor, picture);
      }
    }
    PublishDecodePath();
  }

 private:
  HandOffSettings Settings() const { return settings_ ? settings_() : HandOffSettings{}; }
  // Hardware-decode thread, software path.
  void FisheyeStep(CDecodeWorker& worker) {
    decode::CDecoder& decoder = decoder_.Decoder();
    if (!worker.HwDecodeRequested()) return;
    if (!fisheyeQueue_) {
      decoder.EnableQueue(true);
      fisheyeQueue_ = true;
    }
    std::unique_ptr<decode::PictureRecord> newest;
    while (std::unique_ptr<decode::PictureRecord> next = decoder.PopQueuedPicture()) newest = std::move(next);
    EnterCriticalSection(worker.RecordLock());
    FollowMonitor();
    if (panels_.ShowsPanel(state_.monitor)) {
      if (newest) panels_.DrawFisheye(state_.monitor, *newest);
      else panels_.RedrawFisheye(state_.monitor);
    }
    LeaveCriticalSection(worker.RecordLock());
  }
  // Hardware-decode thread, as it ends: the view it drew goes with it.
  void HardwareThreadEnds(CDecodeWorker&) override {
    if (fisheyeQueue_) EndFisheyeView();
  }
  // Hardware-decode thread: the panel's view is released on the thread that
  // draws it, so its context is never current elsewhere. The panel's mode is
  // the control's, which sets it with the switch.
  void EndFisheyeView() {
    decode::CDecoder& decoder = decoder_.Decoder();
    decoder.EnableQueue(false);
    decoder.ClearQueue();
    fisheyeQueue_ = false;
    EnterCriticalSection(worker_->RecordLock());
    FollowMonitor();
    panels_.ReleaseFisheyeView(state_.monitor);
    LeaveCriticalSection(worker_->RecordLock());
  }
  // Under the record lock. The panel that shows the connection, after a swap.
  void FollowMonitor() {
    const int monitor = monitor_.load();
    if (monitor == state_.monitor) return;
    state_.monitor = monitor;
    publishedPath_ = DecodePath::None;  // the new panel hears the path anew
  }
  // Under the record lock. The panel hears of a change only, so a frame
  // costs one comparison.
  void PublishDecodePath() {
    const DecodePath path = CurrentDecodePath();
    if (path == publishedPath_) return;
    publishedPath_ = path;
    panels_.SetDecodePath(state_.monitor, path);
  }

  // Hardware-decode thread (under the record lock): the surface the picture
  // now lives in, on the connection's one device; null when there is no
  // device. Surfaces rotate so the one a panel holds for redraws is not the
  // one being filled.
  IDirect3DSurface9* Upload(const decode::PictureRecord& picture) {
    if (!device_ && !deviceFailed_) {
      std::string error;
      if (FAILED(plat::d3d9::CreateDevice(device_.Receive(), &error))) {
        deviceFailed_ = true;  // no OpenGL here: pictures go as pixels from now on
        OutputDebugStringA(("hardware path: no Direct3D device: " + error + "\n").c_str());
      }
    }
    if (!device_ || picture.width <= 0 || picture.height <= 0 || picture.width % 2 || picture.height % 2) return nullptr;
    plat::com::ComPtr<IDirect3DSurface9>& s = surfaces_[nextSurface_];
    nextSurface_ = (nextSurface_ + 1) % kSurfaces;
    D3DSURFACE_DESC desc{};
    if (s && (FAILED(s->GetDesc(&desc)) || int(desc.Width) != picture.width || int(desc.Height) != picture.height))
      s.Reset();
    if (!s && FAILED(device_->CreateOffscreenPlainSurface(UINT(picture.width), UINT(picture.height), D3DFMT_NV12,
                                                          D3DPOOL_DEFAULT, s.Receive(), nullptr)))
      return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(s->LockRect(&locked, nullptr, 0))) return nullptr;
    auto* bytes = static_cast<uint8_t*>(locked.pBits);
    const size_t row = size_t(picture.width);
    for (int y = 0; y < picture.height; ++y)
      std::memcpy(bytes + size_t(y) * size_t(locked.Pitch), picture.y.data() + size_t(y) * size_t(picture.lineY), row);
    uint8_t* uv = bytes + size_t(locked.Pitch) * size_t(picture.height);
    for (int y = 0; y < picture.height / 2; ++y)
      std::memcpy(uv + size_t(y) * size_t(locked.Pitch), picture.u.data() + size_t(y) * size_t(picture.lineU), row);
    s->UnlockRect();
    return s.Get();
  }

  static constexpr int kSurfaces = 3;
  plat::com::ComPtr<IDirect3DDevice9Ex> device_;
  plat::com::ComPtr<IDirect3DSurface9> surfaces_[kSurfaces];
  int nextSurface_ = 0;
  bool deviceFailed_ = false;

  CPanelEnd& panels_;
  CFrameHandOff handOff_;
  HandOffSettingsSource settings_;
  CConnectionRecord& record_;  // outlives this pipeline, which its release stops first
  std::shared_ptr<const CDecodeLink::HardwareAdmission> admission_;
  CDecoderAdapter decoder_;
  HandOffRecord state_;  // under the record lock
  std::atomic<int> monitor_;
  const std::atomic<bool>* audioPlay_ = nullptr;  // the record's AudioPlay; the record outlives this
  DecodePath publishedPath_ = DecodePath::None;  // guarded by the record lock; the user-interface thread after Stop
  bool fisheyeQueue_ = false;  // hardware-decode thread only
  std::unique_ptr<CDecodeWorker> worker_;
};

}  // namespace

CPipelineDecodeLink::CPipelineDecodeLink(CPanelEnd& panels, CHandOffEvents& events, HandOffSettingsSource settings)
    : panels_(panels), events_(events), settings_(std::move(settings)) {}

std::unique_ptr<CConnectionDecoder> CPipelineDecodeLink::StartDecoding(CConnectionRecord& record) {
  return std::make_unique<CConnectionPipeline>(panels_, events_, settings_, record,
                                               record.buffering ? record.bufferSeconds : bufferingSeconds_, admission_);
}

}  // namespace vorn::pipeline
