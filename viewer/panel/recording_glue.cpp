/*
 * Ties a panel to its recording. The recording asks its questions through a nested host object,
 * which answers from the panel's context, intake, drawing and counters or passes the request to
 * the glue. Requests that have to run on the window's thread are posted to the panel as messages,
 * and the matching handler does the work later. Names and the audio entry are shared under one
 * lock, waiting message texts under another. Close ends the recording, so frames and recording
 * messages must have stopped by then.
 */
#include "viewer/panel/recording_glue.h"

#include "platform/base/file.h"
#include "viewer/panel/drawing_glue.h"
#include "viewer/panel/frame_intake.h"
#include "viewer/panel/statistics.h"

namespace vorn::viewer {

namespace {
// The values are those of the Win32 MB_ICONEXCLAMATION, MB_YESNO and IDYES.
constexpr UINT kMbExclamation = 0x30, kMbYesNo = 0x04, kIdYes = 6;
}  // namespace

// Questions can come from the frame thread, so panel number, state, icon style and channel are
// read from atomics and the names through locked copies. It borrows the glue and must not outlive
// it.
class CPanelRecordingGlue::RecordingHost final : public vorn::record::IPanelRecordingHost {
 public:
  explicit RecordingHost(CPanelRecordingGlue& g) : g_(g) {}
  int32_t PanelKey() const override { return g_.ctx_.panelNumber.load(); }
  int PanelStatus() const override { return g_.ctx_.stateAtomic.load(); }
  // Only the low 12 bits are the mode: 0x3002 gives 2.
  int ConnectionMode() const override { return g_.ctx_.iconStyleAtomic.load() & 0xFFF; }
  int Channel() const override { return FieldsChannel(g_.ctx_.channelAtomic.load()); }
  std::string SiteName() const override { return g_.SiteName(); }
  std::string CameraTitle() const override { return g_.intake_.CameraTitleCopy(); }
  std::vector<uint32_t> EventMap() const override { return {}; }
  int FrameRate() const override { return g_.counters_.frameRate.load(); }
  std::vector<vorn::record::QueuedRecordFrame> CopyQueuedFrames() const override { return g_.intake_.CopyQueuedFrames(); }
  bool DecodedPictureSize(int32_t& w, int32_t& h) const override { return g_.drawing_.DecodedPictureSize(w, h); }
  uint8_t LastVideoEncoding() const override { return g_.intake_.LastVideoEncoding(); }
  void PostToParent(uint32_t m, intptr_t w, intptr_t l) override { g_.ctx_.PostToParent(UINT(m), WPARAM(w), LPARAM(l)); }
  // The payload's owner changes here: with a link, it travels on together with its release
  // function; without one, it is released on the spot, because nobody else would free it.
  void PostToParentWithPayload(uint32_t m, intptr_t w, intptr_t l, plat::PayloadRelease release) override {
    if (g_.ctx_.link) g_.ctx_.link->PostToParentWithPayload(UINT(m), WPARAM(w), LPARAM(l), release);
    else if (release) release(LPARAM(l));
  }
  void PostToSelf(uint32_t m, intptr_t w, intptr_t l) override { g_.ctx_.PostToSelf(UINT(m), WPARAM(w), LPARAM(l)); }
  void PostMessageBox(const std::string& text) override { g_.PostMessageBox(text); }
  void PostSaveRequest() override { g_.ctx_.PostToSelf(kSaveRequest, 0, 0); }
  std::optional<std::string> ChooseSaveFile(const std::string& name, const std::string& ext,
                                            const std::string&) override {
    return g_.ChooseSaveFile(name, ext);
  }
  void ShowMessageBox(const std::string& text, const std::string&) override { g_.ShowMessageBox(text); }
  bool AskYesNo(const std::string& text) override { return g_.AskYesNo(text); }
  std::optional<AudioEntry> Audio() const override { return g_.AudioEntry(); }
  bool FisheyeOn() const override { return g_.drawing_.Fisheye().FisheyeOn(); }
  std::array<uint8_t, 24> FisheyeDescription() const override { return g_.drawing_.Fisheye().FillFisheyeInfo(); }
  // The menu callbacks are empty until SetStreamMenu is called, and calling an empty std::function
  // throws, so this one and the two below test first.
  std::optional<std::array<uint8_t, 20>> StreamEntry(int index) const override {
    return g_.streamMenu_.entry ? g_.streamMenu_.entry(index) : std::nullopt;
  }
  void SetSelectedStream(uint8_t number) override {
    if (g_.streamMenu_.select) g_.streamMenu_.select(number);
  }
  void CheckStreamMenuItem(int position) override {
    if (g_.streamMenu_.check) g_.streamMenu_.check(position);
  }

 private:
  CPanelRecordingGlue& g_;
};

CPanelRecordingGlue::CPanelRecordingGlue(CPanelContext& context, const CPanelDrawingGlue& drawing,
                                         const CPanelFrameIntake& intake, const PanelCounters& counters)
    : ctx_(context), drawing_(drawing), intake_(intake), counters_(counters) {
  // The recording keeps working through the host, so the host is made first. The members are
  // declared in the same order, which destroys the recording before the host.
  host_ = std::make_unique<RecordingHost>(*this);
  recording_ = std::make_unique<vorn::record::CPanelRecording>(*host_);
}

// Defined here because unique_ptr needs the complete RecordingHost type to delete it.
CPanelRecordingGlue::~CPanelRecordingGlue() = default;

// A second call returns at once. Afterwards recording_ is null, and the other methods use it
// without a test.
void CPanelRecordingGlue::Close() {
  if (!recording_) return;
  // Stopping comes before the reset, while the host can still answer what the recording asks as it
  // stores the file.
  if (recording_->IsRecording()) recording_->StopRecordingFile();
  recording_.reset();
}

// Video is turned away because it reaches the recording through the intake and would otherwise be
// written twice. A null record is ignored.
void CPanelRecordingGlue::WriteRecordFrame(const FrameHandOff* r) {
  if (!r || r->header.content == vornnet::kFrameVideo || !drawing_.MayDraw()) return;
  recording_->WriteRecordFrame(r);
}

void CPanelRecordingGlue::SetSiteName(const std::string& name) {
  std::lock_guard<std::mutex> names(namesLock_);
  siteName_ = name;
}

// Returns a copy made under the lock, so a later SetSiteName cannot change the string in the
// caller's hands.
std::string CPanelRecordingGlue::SiteName() const {
  std::lock_guard<std::mutex> names(namesLock_);
  return siteName_;
}

void CPanelRecordingGlue::SetAudioEntry(const std::optional<vorn::record::IPanelRecordingHost::AudioEntry>& entry) {
  std::lock_guard<std::mutex> lock(namesLock_);
  audioEntry_ = entry;
}

std::optional<vorn::record::IPanelRecordingHost::AudioEntry> CPanelRecordingGlue::AudioEntry() const {
  std::lock_guard<std::mutex> lock(namesLock_);
  return audioEntry_;
}

// The text is queued before the message is posted, so the handler is sure to find it. The lock is
// released before posting.
void CPanelRecordingGlue::PostMessageBox(const std::string& text) {
  {
    std::lock_guard<std::mutex> g(boxesLock_);
    pendingBoxes_.push_back(text);
  }
  ctx_.PostToSelf(kMessageBoxRequest, 0, 0);
}

void CPanelRecordingGlue::OnMessageBoxRequest() {
  // The whole list is taken in one swap and shown with the lock released, so a box left open does
  // not block a thread that queues another text. If two texts were queued before the first message
  // ran, that message shows both and the second finds an empty list.
  std::vector<std::string> boxes;
  {
    std::lock_guard<std::mutex> g(boxesLock_);
    boxes.swap(pendingBoxes_);
  }
  for (const std::string& text : boxes) ShowMessageBox(text);
}

std::optional<std::string> CPanelRecordingGlue::ChooseSaveFile(const std::string& initialName,
                                                               const std::string& defaultExt) {
  // No file chooser here: rather than lose the part, it goes into the
  // recording folder under the first free "<name>_<n>" name.
  if (recordingPath_.empty() || !plat::DirectoryExists(recordingPath_)) return std::nullopt;
  // A leading star is cut off: "*.avi" becomes ".avi", while ".avi" stays as it is.
  const std::string ext = defaultExt.rfind("*", 0) == 0 ? defaultExt.substr(1) : defaultExt;
  // With "cam_1.avi" already there, "cam" becomes "cam_2.avi". After 9999 taken names the caller
  // gets nullopt, the same answer as for a missing folder.
  for (int n = 1; n < 10000; ++n) {
    const std::string path = recordingPath_ + "/" + initialName + "_" + std::to_string(n) + ext;
    if (!plat::FileExists(path)) return path;
  }
  return std::nullopt;
}

void CPanelRecordingGlue::ShowMessageBox(const std::string& text) {
  if (ctx_.link) ctx_.link->ShowMessage(text.c_str(), kMbExclamation);
}

// Without a link nobody can be asked, and the answer counts as no.
bool CPanelRecordingGlue::AskYesNo(const std::string& text) {
  return ctx_.link && ctx_.link->ShowMessage(text.c_str(), kMbYesNo) == kIdYes;
}

}  // namespace vorn::viewer
