/*
 * Runs a modeless dialog that sets the circle and angle of a panel's fisheye picture and shows the
 * effect in two live previews. Values are kept twice, in the fields' units and as normalised
 * parameters in block_; a change goes from the fields through Normalise to block_ and on to the
 * previews. Each preview has a thread that owns its rendering view and picks up the latest picture
 * and parameters under the preview's own lock. Pictures enter through ForwardPicture, guarded by
 * forwardMutex_ and a few atomics. The preview threads must be stopped before the windows they
 * draw into are destroyed.
 */
#include "viewer/fisheye_config_dialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "control/language/language.h"
#include "platform/base/debug.h"
#include "platform/ui/message_loop.h"
#include "viewer/panel/fisheye_glue.h"

namespace vorn::viewer {

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr UINT kTextImport = 116, kTextExport = 117;
constexpr WORD kEditUpdate = EN_CHANGE;  // the layer's edits tell every change with EN_CHANGE
constexpr WORD kEditKillFocus = EN_KILLFOCUS;

// The format must take exactly one double. Output beyond 63 characters is cut, but it is
// terminated in any case.
std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// "%g" of a value as the fields show it.
std::string Shown(double v) { return Format("%g", v); }

// A static with the dialog's white ground and black text.
class CWhiteStatic final : public plat::StaticControl {
 protected:
  void Paint(HDC hdc, const RECT& client) override {
    FillRect(hdc, &client, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, 0);
    // DrawTextA wants a rectangle it may change, hence the copy. DT_NOPREFIX keeps an ampersand in
    // the text from turning into an underline.
    RECT r = client;
    const std::string text = Text();
    DrawTextA(hdc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
};

// A preview's surface: its preview thread draws it; a repaint asks for a
// fresh frame rather than painting over the last one.
class CPreviewSurface final : public plat::StaticControl {
 public:
  // Set by the dialog when it makes the control; while it is empty a repaint does nothing.
  std::function<void()> repaint;

 protected:
  void Paint(HDC, const RECT&) override {
    if (repaint) repaint();
  }
};

}  // namespace

// ---- Preview

CFisheyePreview::CFisheyePreview(int outlineMode, int viewerType)
    : outlineMode_(outlineMode), viewerType_(viewerType) {}

// Destroying a std::thread that is still joinable ends the process, so the thread has to be joined
// here.
CFisheyePreview::~CFisheyePreview() { Stop(); }

// Starts the thread and waits up to deadlineMs to learn whether its view came up. Without a
// window, or when already started, it just reports whether the preview is running. A false at the
// deadline does not end the thread: it may still come up later, and Stop is still needed.
bool CFisheyePreview::Start(HWND window, int pictureWidth, int pictureHeight, int deadlineMs) {
  if (thread_.joinable() || !window) return running_.load();
  {
    std::lock_guard lock(m_);
    pictureWidth_ = pictureWidth;
    pictureHeight_ = pictureHeight;
  }
  // Cleared again so that a preview can be started after a Stop.
  stop_.store(false);
  // Shared between both sides because the starter may give up at the deadline and return while the
  // thread has yet to write its result.
  auto started = std::make_shared<std::atomic<int>>(-1);  // -1 not yet, 0 failed, 1 running
  try {
    thread_ = std::thread([this, window, started] { Run(window, started.get()); });
  } catch (const std::system_error&) {
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  while (started->load() == -1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return started->load() == 1;
}

// The flag goes first, or the join would wait for a loop that does not end. Calling it twice is
// harmless, but the preview's own thread must not call it, since it would join itself.
void CFisheyePreview::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  running_.store(false);
}

void CFisheyePreview::SetPictureSize(int width, int height) {
  std::lock_guard lock(m_);
  pictureWidth_ = width;
  pictureHeight_ = height;
}

// Keeps just the newest picture: one that comes before the last was drawn replaces it, so a slow
// preview skips frames instead of queuing them.
void CFisheyePreview::TakePicture(const decode::PictureRecord& picture) {
  {
    std::lock_guard lock(m_);
    picture_ = picture;
    newPicture_ = true;
  }
  // Raised after the picture is in place. The other way round, the loop could note the new count,
  // find no picture and sleep until the next one.
  counter_.fetch_add(1);
}

// Reads five floats from p. The redraw is asked for after they are stored, so a still picture is
// drawn again with them without waiting for a new frame.
void CFisheyePreview::SetParams(int kind, const float p[5]) {
  {
    std::lock_guard lock(m_);
    std::memcpy(params_, p, sizeof params_);
    paramsKind_ = kind;
    newParams_ = true;
  }
  redraw_.store(true);
}

// Takes effect with the next drawing; it does not ask for one.
void CFisheyePreview::SetScale(float x, float y) {
  scaleX_.store(x);
  scaleY_.store(y);
}

// The view is created, used and released on this one thread, because an OpenGL context is current
// on one thread at a time.
void CFisheyePreview::Run(HWND window, std::atomic<int>* started) {
  RECT client{};
  GetClientRect(window, &client);
  // A window without area still gets a view of at least 1 by 1.
  int w = std::max(1, RectWidth(client)), h = std::max(1, RectHeight(client));
  render::gl::CglView view;
  view.CreateContext();
  int pw, ph;
  {
    std::lock_guard lock(m_);
    pw = std::max(1, pictureWidth_);
    ph = std::max(1, pictureHeight_);
  }
  if (!view.InitContext(w, h)) {
    view.Release();
    started->store(0);
    return;
  }
  view.SetPictureSize(pw, ph);
  view.CreateObjects(pw, ph);
  // Before the objects' set-up: the outline needs its geometry stage.
  view.SetViewerTypeAndOutline(outlineMode_, viewerType_);
  view.InitObjects();
  // A preview shows no zoom frames or marks: only the picture and the outline.
  for (int code : {302, 303, 304, 305}) view.Context()->HideLine(code);
  view.SetViewSize(w, h);
  running_.store(true);
  started->store(1);  // the starter's block is not touched after this
  char line[80];
  std::snprintf(line, sizeof line, "Draw CX : %d, Draw CY : %d\n", w, h);
  OutputDebugStringA(line);

  std::vector<uint8_t> pixels;
  // A picture that arrived during set-up is already counted here and does not wake the loop by
  // itself; newPicture_ keeps it for the next pass.
  uint64_t seen = counter_.load();
  bool havePicture = false;
  while (!stop_.load()) {
    const uint64_t counter = counter_.load();
    // With neither a new picture nor a redraw the thread sleeps for a millisecond at a time, which
    // also bounds how long an idle Stop waits.
    if (counter == seen && !redraw_.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // Cleared before the work, so a request made during the drawing leads to another pass instead
    // of being lost.
    redraw_.store(false);
    seen = counter;
    // The window's size is followed as it changes.
    GetClientRect(window, &client);
    // A window shrunk to nothing is ignored and the last usable size stays.
    if (RectWidth(client) > 0 && RectHeight(client) > 0 && (RectWidth(client) != w || RectHeight(client) != h)) {
      w = RectWidth(client), h = RectHeight(client);
      view.SetViewSize(w, h);
    }
    {
      std::lock_guard lock(m_);
      if (newParams_) {
        view.SetParams(paramsKind_, params_);
        newParams_ = false;
      }
      if (pictureWidth_ > 0 && pictureHeight_ > 0) view.SetPictureSize(pictureWidth_, pictureHeight_);
      if (newPicture_) {
        newPicture_ = false;
        const decode::PictureRecord& p = picture_;
        // The colour planes have half the rows, rounded up: a height of 1081 needs 541.
        const size_t ch = size_t(p.height + 1) / 2;
        // UploadPlanes gets bare pointers and line lengths, so the planes' sizes are checked here
        // against the rows it will read. A picture that falls short is dropped and the one before
        // stays in use.
        if (p.width > 0 && p.height > 0 && p.y.size() >= size_t(p.lineY) * size_t(p.height) &&
            p.u.size() >= size_t(p.lineU) * ch && p.v.size() >= size_t(p.lineV) * ch) {
          view.SetPictureSize(p.width, p.height);
          view.UploadPlanes(p.y.data(), p.lineY, p.u.data(), p.lineU, p.v.data(), p.lineV);
          havePicture = true;
        }
      }
    }
    // Nothing is drawn until a first complete picture has been uploaded; parameters and sizes set
    // earlier are applied already.
    if (!havePicture) continue;
    const float sx = scaleX_.load(), sy = scaleY_.load();
    // A scale that is not positive is replaced by the view's own width or height.
    view.SetRatio(sx > 0 ? sx : float(w), sy > 0 ? sy : float(h));
    if (!view.Context()) break;  // a lost surface: the preview stays as it is
    const int area[4] = {0, 0, w, h};
    if (!view.RenderAspect(area)) break;
    // Four bytes a pixel: 200 by 150 takes 120000 bytes. The buffer is kept between passes.
    pixels.resize(size_t(w) * size_t(h) * 4);
    if (view.ReadPixels(w, h, 4 * w, pixels.data(), false, false) && PresentPixels(window, w, h, pixels.data()))
      shown_.fetch_add(1);
  }
  running_.store(false);
  view.Release();
}

// ---- Dialog template

plat::DialogTemplate FisheyeConfigTemplate() {
  using plat::ControlClass;
  using C = CglConfig_Mng;
  // The two preview areas are plain statics here; CreateControl recognises them by id and supplies
  // the class that is drawn by a thread.
  plat::DialogTemplate t;
  t.id = C::kTemplate;
  t.caption = "Fisheye Setting";
  t.size = {214, 160};
  const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  t.items = {
      {C::kTitle, ControlClass::Static, "", {5, 3, 209, 13}, WS_VISIBLE},
      {C::kPreviewA, ControlClass::Static, "", {5, 16, 105, 100}, WS_VISIBLE},
      {C::kPreviewB, ControlClass::Static, "", {109, 16, 209, 100}, WS_VISIBLE},
      {IDC_STATIC, ControlClass::Static, "Center X", {5, 104, 43, 112}, WS_VISIBLE},
      {C::kCentreX, ControlClass::Edit, "", {5, 113, 43, 125}, edit},
      {IDC_STATIC, ControlClass::Static, "Center Y", {46, 104, 84, 112}, WS_VISIBLE},
      {C::kCentreY, ControlClass::Edit, "", {46, 113, 84, 125}, edit},
      {IDC_STATIC, ControlClass::Static, "Inner", {87, 104, 125, 112}, WS_VISIBLE},
      {C::kInner, ControlClass::Edit, "", {87, 113, 125, 125}, edit},
      {IDC_STATIC, ControlClass::Static, "Outer", {128, 104, 166, 112}, WS_VISIBLE},
      {C::kOuter, ControlClass::Edit, "", {128, 113, 166, 125}, edit},
      {IDC_STATIC, ControlClass::Static, "Angle", {169, 104, 209, 112}, WS_VISIBLE},
      {C::kAngle, ControlClass::Edit, "", {169, 113, 209, 125}, edit},
      {C::kImport, ControlClass::Button, "Import", {5, 138, 45, 153}, WS_VISIBLE | WS_TABSTOP},
      {C::kExport, ControlClass::Button, "Export", {49, 138, 89, 153}, WS_VISIBLE | WS_TABSTOP},
      {IDOK, ControlClass::Button, "OK", {169, 138, 209, 153}, WS_VISIBLE | WS_TABSTOP},
  };
  return t;
}

// ---- Dialog

CglConfig_Mng::CglConfig_Mng(HWND parentWindow, SourceLookup source)
    : CDialog(FisheyeConfigTemplate(), parentWindow), parentWindow_(parentWindow), source_(std::move(source)) {}

CglConfig_Mng::~CglConfig_Mng() {
  // The threads end before their views and the windows they draw into go.
  StopPreviews();
  // The window may have gone before this object, so it is destroyed only if it still exists.
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

std::unique_ptr<plat::Control> CglConfig_Mng::CreateControl(const plat::DialogItem& item) {
  if (item.id == kPreviewA || item.id == kPreviewB) {
    auto surface = std::make_unique<CPreviewSurface>();
    const int id = item.id;
    // Looks the preview up by id at each repaint instead of holding a pointer, because previews
    // are made after the controls and can be dropped again.
    surface->repaint = [this, id] {
      if (CFisheyePreview* p = Preview(id)) p->MarkRedraw();
    };
    return surface;
  }
  if (item.cls == plat::ControlClass::Static) return std::make_unique<CWhiteStatic>();
  return nullptr;
}

BOOL CglConfig_Mng::OnInitDialog() {
  // Set without notifying: these are the fields' first values, not changes.
  validating_ = true;
  SetDlgItemText(kCentreX, "50.0");
  SetDlgItemText(kCentreY, "50.0");
  SetDlgItemText(kInner, "20.0");
  SetDlgItemText(kOuter, "100.0");
  SetDlgItemText(kAngle, "0");
  validating_ = false;
  return TRUE;
}

void CglConfig_Mng::OnPaintDialog(HDC hdc, const RECT& client) {
  HBRUSH ground = CreateSolidBrush(kWhite);
  FillRect(hdc, &client, ground);
  DeleteObject(ground);
}

void CglConfig_Mng::OnDialogKey(UINT key) {
  // Enter and Escape never close the dialog; Tab still moves the focus.
  if (key == VK_TAB) CDialog::OnDialogKey(key);
}

// Hides instead of ending, so the window and its previews are there for the next Open.
void CglConfig_Mng::OnCancel() { Hide(); }

// Typing only tidies the text of a field; the values are taken and sent to the previews when the
// field loses the focus. The angle may go up to 360, the other fields up to 100.
bool CglConfig_Mng::OnCommand(int id, WORD code, HWND from) {
  const bool edit = id == kAngle || id == kCentreX || id == kCentreY || id == kInner || id == kOuter;
  if (edit && code == kEditUpdate) {
    ValidateField(id, 0, id == kAngle ? 360 : 100);
    return true;
  }
  if (edit && code == kEditKillFocus) {
    ApplyFields();
    return true;
  }
  if (code == BN_CLICKED && id == kImport) {
    Import();
    return true;
  }
  if (code == BN_CLICKED && id == kExport) {
    Export();
    return true;
  }
  return CDialog::OnCommand(id, code, from);
}

// Rewrites the text as a clean number within the range. "07" becomes "7.0", "1.2.3" loses its
// second dot and ends as "1.2", "150" is held to "100.0" and a lone dot turns into zero.
void CglConfig_Mng::ValidateField(int id, double minimum, double maximum) {
  auto* e = Item<plat::EditControl>(id);
  if (!e || validating_) return;
  std::string text = e->Text().substr(0, 99);
  const size_t selStart = e->SelStart(), selEnd = e->SelEnd();
  if (text == ".") text.clear();
  else if (text.size() >= 2 && text[0] == '0' && text[1] != '.') text.erase(0, 1);
  if (const size_t dot = text.find('.'); dot != std::string::npos)
    text.erase(std::remove(text.begin() + long(dot) + 1, text.end(), '.'), text.end());
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return !((c >= '0' && c <= '9') || c == '.' || c == '-'); }),
             text.end());
  double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, minimum, maximum);
  // The angle drops its fraction, so 12.7 becomes 12; the others keep one decimal.
  const std::string shown = id == kAngle ? std::to_string(int(value)) : Format("%.1f", value);
  // Setting the text raises another change notice; the flag makes the nested call return at once.
  validating_ = true;
  e->SetText(shown);
  // SetText may move the caret, so the selection from before is put back and typing can go on.
  e->SetSel(selStart, selEnd);
  validating_ = false;
}

// Text that does not start with a number gives 0, as does an infinite or undefined value.
double CglConfig_Mng::FieldValue(int id) const {
  const std::string text = GetDlgItemText(id);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end == text.c_str() || !std::isfinite(v) ? 0.0 : v;
}

void CglConfig_Mng::ApplyFields() {
  // Each new radius is judged against the other one as it was before this call, so both old values
  // are saved first.
  const float oldInner = innerRadius_, oldOuter = outerRadius_;
  centreX_ = float(FieldValue(kCentreX));
  centreY_ = float(FieldValue(kCentreY));
  innerRadius_ = float(FieldValue(kInner));
  outerRadius_ = float(FieldValue(kOuter));
  angle_ = std::clamp(int(FieldValue(kAngle)), 0, 360);
  validating_ = true;
  // Keeps the inner radius below the outer. With 20 and 100 in force, typing 100 as inner fails
  // 100 < 100, so 20 returns to the member and the field. The negated comparison also rejects a
  // value that is not a number.
  if (!(innerRadius_ < oldOuter)) {
    innerRadius_ = oldInner;
    SetDlgItemText(kInner, Shown(innerRadius_));
  }
  if (!(outerRadius_ > oldInner)) {
    outerRadius_ = oldOuter;
    SetDlgItemText(kOuter, Shown(outerRadius_));
  }
  validating_ = false;
  Normalise();
  PushToPreviews();
}

// Converts to what the views take: a centre of 50 gives 0.5, and radii are divided by 200, so 100
// gives 0.5 and 20 gives 0.1. The angle stays in degrees. SetFromParameters does the reverse with
// the same factors.
void CglConfig_Mng::Normalise() {
  float* p = block_.parameters;
  p[0] = centreX_ / 100.0f;
  p[1] = centreY_ / 100.0f;
  p[2] = innerRadius_ / 200.0f;
  p[3] = outerRadius_ / 200.0f;
  p[4] = float(angle_);
}

// Both previews get the same five numbers but under different kinds. Before the first
// StartPreviews there are none, and nothing is sent.
void CglConfig_Mng::PushToPreviews() {
  if (previewB_) previewB_->SetParams(0, block_.parameters);
  if (previewA_) previewA_->SetParams(3, block_.parameters);
}

// The guard keeps ValidateField from rounding the values while they are being shown.
void CglConfig_Mng::ShowFields() {
  validating_ = true;
  SetDlgItemText(kCentreX, Shown(centreX_));
  SetDlgItemText(kCentreY, Shown(centreY_));
  SetDlgItemText(kInner, Shown(innerRadius_));
  SetDlgItemText(kOuter, Shown(outerRadius_));
  SetDlgItemText(kAngle, Shown(angle_));
  validating_ = false;
}

// Does not read the fields itself: it takes the values that ApplyFields stored when the last field
// lost the focus.
void CglConfig_Mng::OnOK() {
  Normalise();
  // The panel keeps its present mode and gets new parameters only. The lookup may be empty or find
  // no panel, and then only the callback hears of the OK.
  if (CPanelFisheyeGlue* view = source_ ? source_(block_.panelIndex) : nullptr)
    view->SetFisheyeParams(view->FisheyeMode(), block_.parameters);
  // The callback receives a pointer to this dialog's own block, which goes on changing with later
  // edits and must not be freed.
  if (callback_) callback_(1, &block_);
  // A modeless dialog ends by hiding; the manager keeps it for the next open.
  Hide();
}

// Reads nothing itself: after a Yes it posts the panel's index to the parent window.
void CglConfig_Mng::Import() {
  if (MessageBox(m_hWnd, LoadResText(kTextImport).c_str(), "", MB_YESNO | MB_TOPMOST) != IDYES) return;
  if (parentWindow_) PostMessage(parentWindow_, kImportMessage, WPARAM(block_.panelIndex), 0);
}

// Bytes 0 and 1 hold the channel, 2 and 3 the fixed values 1 and 0, and 4 to 23 five floats. These
// are in the fields' units, such as 50 for the middle, not the normalised ones. Copying by memcpy
// avoids any demand on alignment.
FisheyeExportRecord CglConfig_Mng::ExportRecord() const {
  FisheyeExportRecord r{};
  std::memcpy(r.data(), &block_.channel, 2);
  r[2] = 1;
  r[3] = 0;
  const float v[5] = {centreX_, centreY_, innerRadius_, outerRadius_, float(angle_)};
  std::memcpy(r.data() + 4, v, sizeof v);
  return r;
}

void CglConfig_Mng::Export() {
  if (MessageBox(m_hWnd, LoadResText(kTextExport).c_str(), "", MB_YESNO | MB_TOPMOST) != IDYES) return;
  // Checked before the record is allocated, so there is none to free when nobody can receive it.
  if (!parentWindow_) return;
  auto* record = new FisheyeExportRecord(ExportRecord());
  // The receiver frees it; a message the queue refuses or drops is freed by
  // the queue.
  PostMessageWithPayload(parentWindow_, kExportMessage, WPARAM(block_.panelIndex), LPARAM(record),
                         ReleaseFisheyeExportRecord);
}

// The angle field's whole degrees, 0 to 360 as it can be typed; a device's
// value far outside would not even fit an int.
int CglConfig_Mng::AngleField(double degrees) { return int(std::clamp(degrees, 0.0, 360.0)); }

void CglConfig_Mng::LoadFromView() {
  CPanelFisheyeGlue* view = source_ ? source_(block_.panelIndex) : nullptr;
  // Used when no panel is found; in the fields they read 50, 50, 20, 100 and 0, the same as the
  // values set in OnInitDialog.
  float p[5] = {0.5f, 0.5f, 0.1f, 0.5f, 0.0f};
  if (view) view->GetFisheyeParams(p);
  SetFromParameters(p);
}

// A list that cannot be read as numbers changes neither the fields nor the previews.
bool CglConfig_Mng::ParseSetting(const std::vector<std::string>& list) {
  float p[5];
  if (!render::gl::ParseListNumbers(list, p)) return false;
  SetFromParameters(p);
  return true;
}

// The fields show the parameters in their own units; the previews take them.
void CglConfig_Mng::SetFromParameters(const float p[5]) {
  // Marks the block as filled; ApplySetting replaces this 1 with the caller's flag afterwards.
  block_.loaded = 1;
  centreX_ = p[0] * 100;
  centreY_ = p[1] * 100;
  innerRadius_ = p[2] * 200;
  outerRadius_ = p[3] * 200;
  // The fraction is lost here, and Normalise then writes the whole degrees back to the block, so
  // 12.7 goes on as 12.
  angle_ = AngleField(p[4]);
  ShowFields();
  Normalise();
  PushToPreviews();
}

// Needs the dialog's window, since the threads draw into its controls. Once both previews run, a
// later call only passes on the picture size.
void CglConfig_Mng::StartPreviews() {
  CPanelFisheyeGlue* view = source_ ? source_(block_.panelIndex) : nullptr;
  int w = 0, h = 0;
  if (view) {
    view->GetFisheyeParams(block_.parameters);
    view->PictureSize(&w, &h);
  }
  if (previewsReady_.load()) {
    std::lock_guard lock(forwardMutex_);
    previewA_->SetPictureSize(w, h);
    previewB_->SetPictureSize(w, h);
    return;
  }
  {
    // The lock covers just the making of the objects. Start can wait up to its deadline, and doing
    // that inside the lock would hold up a thread that forwards pictures.
    std::lock_guard lock(forwardMutex_);
    if (!previewA_) previewA_ = std::make_unique<CFisheyePreview>(1, 0);
    if (!previewB_) previewB_ = std::make_unique<CFisheyePreview>(0, 1);
  }
  plat::Control* a = GetDlgItem(kPreviewA);
  plat::Control* b = GetDlgItem(kPreviewB);
  // After a partial start this runs again at the next Open: a preview that is already up just
  // reports that it is running, and one without a thread gets another try.
  const bool okA = a && previewA_->Start(a->m_hWnd, w, h, kPreviewStartMs);
  const bool okB = b && previewB_->Start(b->m_hWnd, w, h, kPreviewStartMs);
  // A preview that does not start stays blank; the dialog works without it.
  previewsReady_.store(okA && okB);
}

// The lock keeps ForwardPicture from using a preview that is being dropped. Joining while holding
// it cannot deadlock, because the preview threads do not take this mutex.
void CglConfig_Mng::StopPreviews() {
  std::lock_guard lock(forwardMutex_);
  previewsReady_.store(false);
  if (previewA_) previewA_->Stop();
  if (previewB_) previewB_->Stop();
  previewA_.reset();
  previewB_.reset();
}

// The order matters: the window first, then the previews that draw into it, and last the panel's
// values, which go to the fields and the previews together. If the window cannot be made, nothing
// is shown.
void CglConfig_Mng::Open(const std::string& title, uint16_t channel, int panelIndex, Callback callback) {
  block_.panelIndex = panelIndex;
  // A copy of the index that ForwardPicture can read without a lock; it has to follow each change
  // of block_.panelIndex.
  servedIndex_.store(panelIndex);
  if (!m_hWnd || !IsWindow(m_hWnd)) {
    if (!Create(parentWindow_, true)) return;
    // A new window takes the callback even if it is empty, while reopening with an empty one keeps
    // the callback from before.
    callback_ = std::move(callback);
  } else if (callback) {
    callback_ = std::move(callback);
  }
  StartPreviews();
  SetDlgItemText(kTitle, title);
  block_.channel = channel;
  ShowWindow(m_hWnd, SW_SHOW);
  shown_.store(true);
  LoadFromView();
}

// A setting that fails to parse leaves the loaded mark as it was.
void CglConfig_Mng::ApplySetting(const std::vector<std::string>& list, int flag) {
  if (ParseSetting(list)) block_.loaded = flag;
}

void CglConfig_Mng::Hide() {
  // Cleared before the window is hidden, so pictures stop coming in; the preview threads stay
  // alive and idle.
  shown_.store(false);
  if (m_hWnd && IsWindow(m_hWnd)) ShowWindow(m_hWnd, SW_HIDE);
}

// Lets the dialog follow its panel: serving 2, a swap of 2 and 5 makes it serve 5. Without the
// else the second test would turn that straight back into 2. Other swaps change nothing.
void CglConfig_Mng::SwapNotify(int a, int b) {
  if (block_.panelIndex == a) block_.panelIndex = b;
  else if (block_.panelIndex == b) block_.panelIndex = a;
  servedIndex_.store(block_.panelIndex);
}

void CglConfig_Mng::ForwardPicture(int panelIndex, const decode::PictureRecord& picture, float scaleX, float scaleY) {
  // A hidden dialog's previews are not drawn: nobody sees them.
  if (panelIndex != servedIndex_.load() || !previewsReady_.load() || !shown_.load()) return;
  // The tests above are cheap and spare other panels the lock. Since StopPreviews may run between
  // them and the lock, the pointers are checked again once it is held.
  std::lock_guard lock(forwardMutex_);
  if (!previewA_ || !previewB_) return;
  for (CFisheyePreview* p : {previewA_.get(), previewB_.get()}) {
    p->SetPictureSize(picture.width, picture.height);
    p->SetScale(scaleX, scaleY);
    p->TakePicture(picture);
  }
}

}  // namespace vorn::viewer
