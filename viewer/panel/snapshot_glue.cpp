/*
 * Supplies the snapshot and print writers with what they need from the panel. A single host object
 * implements both of their interfaces: it copies frame, picture, names and settings under the
 * panel's locks, so the writers then work on their own copy without holding up decoding. It also
 * runs the dialogs, takes stills from the Direct3D surface and posts the saved path to the
 * control. The glue owns the host and both writers, and the writers borrow the host.
 */
#include "viewer/panel/snapshot_glue.h"

#include "imports/vornnet/messages.h"
#include "render/captions.h"
#include "viewer/dialogs.h"
#include "viewer/panel/drawing_glue.h"
#include "viewer/panel/fisheye_glue.h"
#include "viewer/panel/frame_intake.h"

namespace vorn::viewer {

namespace {
constexpr UINT kMbExclamation = 0x30;
// Labels and patterns alternate between single bars, and a double bar ends the list, as in MFC
// file dialogs.
constexpr const char* kImageFilter = "image Files (*.jpg)|*.jpg|BMP Files (*.bmp)|*.bmp||";
}  // namespace

// Both writers share this one object. It borrows the glue and reads its private members directly.
class CPanelSnapshotGlue::SnapshotHost final : public vorn::record::IPanelSnapshotHost,
                                                public vorn::record::IPanelPrintHost {
 public:
  explicit SnapshotHost(CPanelSnapshotGlue& g) : g_(g) {}

  // Returns false when no frame has arrived yet. For a dewarped still, RenderStill replaces only
  // the size and the bits; the names, header and settings stay as CopyLocked filled them. Both
  // locks are free again by the time it runs.
  bool CopySource(vorn::record::SnapshotSource& s, bool withPicture) override {
    if (!CopyLocked(s, withPicture)) return false;
    // A dewarping fisheye panel's still is its picture unrolled as the view
    // shows it, drawn off screen; when that fails the save fails.
    CPanelFisheyeGlue& fisheye = g_.drawing_.Fisheye();
    if (withPicture && fisheye.StillIsDewarped()) return fisheye.RenderStill(&s.width, &s.height, &s.bits);
    return true;
  }
  // One copy under the drawing lock: the decode thread replaces the frame
  // and the picture under it, so both belong to the same moment.
  bool CopyLocked(vorn::record::SnapshotSource& s, bool withPicture) {
    // The drawing lock is taken first and the renderer lock inside it. Code that needs both has to
    // keep this order, or two threads could wait for each other for ever.
    DrawGuard drawing(g_.drawing_.DrawingLock());
    FrameHandOff frame;
    const size_t length = g_.intake_.CopyLastFrameData(&frame);
    if (!frame.data) return false;
    s.hasFrame = true;
    s.header = frame.header;
    s.data.assign(frame.data, frame.data + length);
    // The intake handed over a buffer of its own making, which is freed here once its bytes are in
    // s.data.
    VornFree(frame.data);
    // A picture that cannot be copied does not fail the call: a size of 0 by 0 tells the writer
    // there is none, while the frame data is still usable.
    if (withPicture && !g_.drawing_.Renderer().CopyPictureBits(&s.width, &s.height, &s.bits)) s.width = s.height = 0;
    s.cameraTitle = g_.intake_.CameraTitleCopy();
    s.address = g_.address_;
    DrawGuard fields(g_.drawing_.RendererLock());
    const render::PanelFields& f = g_.drawing_.Fields();
    s.siteName = f.siteName;
    s.channel = f.channel;
    s.zoom = f.zoomMode != 0;
    std::copy(f.zoomRect, f.zoomRect + 4, s.zoomRect);
    // At most 64 entries are copied, so a count of 80 gives 64.
    s.eventMap.assign(f.eventMap, f.eventMap + std::min<uint32_t>(f.eventMapCount, 64));
    s.eventSource = f.eventSource;
    // Without the switch or a position, gpsText is left as the caller passed it.
    if (f.gpsSwitch && f.gps.present) {
      char gps[256];
      render::FormatGpsText(f.gps, gps, sizeof gps);
      s.gpsText = gps;
    }
    const render::ManagerDrawSettings& m = g_.drawing_.Settings();
    s.connectionMode = int(m.flags & 0xFFF);
    s.dateFormat = m.dateFormat;
    return true;
  }
  void DrawCaptionText(HDC hdc, int x, int y, const std::string& text, COLORREF colour, int size) override {
    g_.drawing_.Renderer().DrawCaptionText(hdc, x, y, text.c_str(), colour, size, true);
  }
  // A picture shown by the Direct3D path lives in its surface, not in the
  // bits the other writers read.
  bool DrawsThroughDirect3D() const override {
    render::CPanelDirect3D& d3d = g_.drawing_.Renderer().Direct3D();
    return d3d.Mode() == 1 && d3d.HasPicture();
  }
  // The size comes from the surface and the video standard from the last frame's header. Without a
  // frame, the size is worked out as for a picture that is not 525-line. CopySource is asked for
  // no picture, which spares the pixel copy and the fisheye rendering.
  bool Direct3DSnapshot(const std::string& path, bool withName, bool withDate, bool withEvents) override {
    render::CPanelDirect3D& d3d = g_.drawing_.Renderer().Direct3D();
    int32_t w = 0, h = 0;
    d3d.PictureSize(&w, &h);
    // An empty surface has nothing to save.
    if (w <= 0 || h <= 0) return false;
    vorn::record::SnapshotSource s;
    const bool standard525 = CopySource(s, false) && s.header.standard == 1;
    const vorn::record::PictureSize size = vorn::record::DisplayedSize(w, h, standard525);
    render::CPanelDirect3D::SnapshotRequest request;
    request.path = path;
    request.width = size.width;
    request.height = size.height;
    request.withCaption = withName;
    request.withTime = withDate;
    request.withEvents = withEvents;
    return d3d.TakeSnapshot(request, g_.ctx_.link ? g_.ctx_.link->Handle() : nullptr);
  }
  std::string SnapshotFolder() const override { return g_.folder_; }
  int SnapshotType() const override { return g_.type_; }
  // A cancelled dialog gives nullopt, so the caller can tell it from a chosen path.
  std::optional<std::string> ChooseSnapshotFile() override {
    CMyFileDialog dialog(true, ".bmp", "image", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kImageFilter,
                         g_.ctx_.link ? g_.ctx_.link->Handle() : nullptr);
    if (dialog.DoModal() != kDialogOk) return std::nullopt;
    return dialog.GetPathName();
  }
  void ShowMessageBox(const std::string& text) override {
    if (g_.ctx_.link) g_.ctx_.link->ShowMessage(text.c_str(), kMbExclamation);
  }
  // Cancelling gives nullopt, which differs from confirming an empty memo.
  std::optional<std::string> AskMemo() override {
    CDlgSnap dialog(DialogOwner());
    if (dialog.DoModal() != kDialogOk) return std::nullopt;
    return dialog.m_memo;
  }
  HWND DialogOwner() const override { return g_.ctx_.link ? g_.ctx_.link->Handle() : nullptr; }
  // The panel font table's first face: the caption face every panel draws
  // with, looked up through fontconfig.
  std::string PrintFace() const override { return "Sans-serif"; }
  void PostSavePath(uint32_t message, const std::string& path) override {
    // The post returns before the control reads the path, so the path lives on the heap. With a
    // link, the block goes out with the function that frees it; without one, it is deleted here.
    auto* block = new vorn::record::SavePathBlock{path};
    const auto release = [](LPARAM l) { delete reinterpret_cast<vorn::record::SavePathBlock*>(l); };
    if (g_.ctx_.link)
      g_.ctx_.link->PostToParentWithPayload(UINT(message), WPARAM(g_.ctx_.panelNumber.load()),
                                            reinterpret_cast<LPARAM>(block), release);
    else
      delete block;
  }

 private:
  CPanelSnapshotGlue& g_;
};

CPanelSnapshotGlue::CPanelSnapshotGlue(CPanelContext& context, CPanelDrawingGlue& drawing, CPanelFrameIntake& intake)
    : ctx_(context), drawing_(drawing), intake_(intake) {
  // The host must exist before the writers that take a reference to it. Reverse destruction then
  // removes the writers first.
  host_ = std::make_unique<SnapshotHost>(*this);
  snapshot_ = std::make_unique<vorn::record::CPanelSnapshot>(*host_);
  // The host is passed twice, once for each interface it implements.
  print_ = std::make_unique<vorn::record::CPanelPrint>(*host_, *host_);
}

CPanelSnapshotGlue::~CPanelSnapshotGlue() = default;

// Defined here because converting to the base interface needs the complete SnapshotHost type.
vorn::record::IPanelSnapshotHost& CPanelSnapshotGlue::Host() { return *host_; }

// Printing does not start here: the control is told which panel asked.
void CPanelSnapshotGlue::OnPrintCommand() {
  ctx_.SendToParent(vorn::record::kMsgPrintRequest, WPARAM(ctx_.panelNumber.load()), 0);
}

}  // namespace vorn::viewer
