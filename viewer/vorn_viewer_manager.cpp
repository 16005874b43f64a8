/*
 * Arranges a grid of picture panels in one window and passes work between those panels, the parent
 * window and the threads that deliver frames. The user-interface thread owns the panels through
 * panels_, while the frame calls reach the same objects through the atomic frameSlots_, refreshed
 * on creation and on exchange. Changes of size, division, single mode or panel order go through
 * RecalcLayout, which has ComputeLayout place the panels and then posts the moves, shows and
 * hides. Shared settings are stored in members, and PushSettings hands them to panels made later.
 * CreateWindow must supply a parent first, because CreatePanels only notes the count without one.
 */
#include "viewer/vorn_viewer_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/gdi/gdi.h"
#include "platform/gl/gl.h"
#include "control/recording_link.h"
#include "control/snapshot_link.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/payload.h"
#include "render/resources.h"

namespace vorn::viewer {

// The first style call stores colour, width and pen; the second, with use 0, only switches back to
// the dotted frame and keeps those values. LoadBitmaps ends in CreatePanels, which makes no panel
// here because parent_ is still null.
CVORNViewerManager::CVORNViewerManager() {
  SetFocusLineStyle(1, 0, 5, 0, 255, 0);
  SetFocusLineStyle(0, 0, 5, 0, 255, 0);
  LoadBitmaps();
}

CVORNViewerManager::~CVORNViewerManager() {
  {
    // Its previews stop before the panels they show go.
    std::lock_guard lock(fisheyeDialogMutex_);
    // DrawPanelFisheye holds the same mutex while it forwards a picture, so the reset waits until
    // that call has left the dialog.
    fisheyeDialog_.reset();
  }
  // Panels first: they borrow the shared bitmaps and may still be drawing.
  for (auto& slot : frameSlots_) slot.store(nullptr);
  // The frame slots are emptied before this, so a frame call that looks up its panel from now on
  // gets null and does nothing.
  for (auto& p : panels_) p.reset();
  // Comes last because PushSettings gave the panels a pointer to this very array, not handles of
  // their own.
  FreeBitmaps();
}

namespace {
// The shared bitmaps by resource id, in groups of the panels' icons (A to G,
// then three singles).
constexpr int kBitmapIds[CVORNViewerManager::kBitmapCount] = {
    213, 214, 239, 215, 216, 240, 244, 244, 245, 288, 289, 290, 376, 375,
    377, 379, 380, 381, 382, 383, 222, 223, 224, 225, 226, 235, 234, 384};

// Returns null when the resource is empty or cannot be read as a bitmap; otherwise the caller owns
// the handle and must release it with DeleteObject.
HBITMAP BitmapFromResource(int id) {
  const std::vector<uint8_t> bytes = vorn::render::BitmapResource(id);
  CDIBitmap dib;
  if (bytes.empty() || !dib.Read(bytes.data(), bytes.size())) return nullptr;
  const int w = dib.GetWidth(), h = dib.GetHeight();
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  // Pixels are packed row by row with no padding, which suits CreateBitmap because 32-bit rows are
  // already aligned. CreateBitmap copies them, so the vector may go out of scope afterwards.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = dib.PixelAt(x, y);
  return CreateBitmap(w, h, 1, 32, pixels.data());
}
}  // namespace

void CVORNViewerManager::LoadBitmaps() {
  for (int i = 0; i < kBitmapCount; ++i) {
    HBITMAP loaded = BitmapFromResource(kBitmapIds[i]);
    // The old handle is deleted only after its replacement has been loaded. On the first run the
    // slots are null and there is nothing to delete.
    if (bitmaps_[size_t(i)]) DeleteObject(bitmaps_[size_t(i)]);
    bitmaps_[size_t(i)] = loaded;
  }
  // Only the low 12 bits of the style count: 0x1001 masks to 1 and takes logo 278, while 0x1002
  // masks to 2 and takes 243.
  logo_.LoadResource((iconStyle_ & 0xFFF) == 1 ? 278 : 243);
  // Called with the unchanged count to reach the panels that exist: filled slots are kept, and
  // PushSettings hands them the bitmaps, the logo and the icon style again.
  CreatePanels(panelCount_);
}

// Handles are nulled after release, so a second call, or a LoadBitmaps after it, does not delete
// them twice.
void CVORNViewerManager::FreeBitmaps() {
  for (HBITMAP& b : bitmaps_) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
}

void CVORNViewerManager::PaintBackground() {
  if (!canvas_) return;
  canvas_->FillSolid(0, 0, width_, height_, RGB(0, 0, 0));
  // Must follow the fill, which would otherwise cover the lines. Without panel 0 no lines are
  // drawn and the area stays black.
  DrawGridLinesTo(*canvas_);
}

void CVORNViewerManager::ShowPanels(int command) {
  for (int i = 0; i < std::min(division_, kMaxPanels); ++i)
    if (Valid(i)) panels_[size_t(i)]->PostShow(command);
}

// Message handlers run inside this call, so division, focus and even the panels may have changed
// when it returns. With ms 0 it still pumps at least once, since the elapsed 0 satisfies the
// comparison.
void CVORNViewerManager::WaitWithMessages(uint32_t ms) {
  // With a start of 0xFFFFFFF0 and a present count of 0x10, the 32-bit difference is 0x20, so 32
  // ms are measured across the wrap.
  const uint32_t start = plat::GetTickCount();
  // Unsigned difference: a wrap of the counter still measures the distance.
  while (uint32_t(plat::GetTickCount() - start) <= ms) {
    plat::PumpUntilIdle();
    plat::SleepMs(1);
  }
}

RECT CVORNViewerManager::GetGapLineRect(int row) const {
  if (singleMode_) return {1, 1, width_ - 1, height_ - 1};
  // The 13 division gets an all-zero rectangle instead of one computed from a square grid.
  if (division_ == 13) return {};
  // The number of cells along a side is the root rounded down, at least 1: division 9 gives 3, and
  // division 6 gives 2.
  const int k = std::max(1, int(std::sqrt(double(division_))));
  // The separators take 2k + 2 pixels before the rest is shared out: with k = 2 and a width of
  // 800, each cell is (800 - 6) / 2 = 397 wide. A single cell has no separators and takes the full
  // width.
  const float wk = k == 1 ? float(width_) : float(width_ - (2 * k + 2)) / float(k);
  const float hk = k == 1 ? float(height_) : float(height_ - (2 * k + 2)) / float(k);
  return {int(wk + 3), int(float(row + 1) * hk + float(2 * row + 3)), width_ - 1, int(hk + 3)};
}

void CVORNViewerManager::RefreshPanelGeometry() {
  for (int i = 0; i < panelCount_; ++i)
    if (Valid(i)) panels_[size_t(i)]->RecomputeGeometry();
}

// Makes no panels itself; CreatePanels has to follow. The parent and the canvas are borrowed and
// not freed here, so they must outlive their use by this object. A null parent leaves HasWindow
// false.
void CVORNViewerManager::CreateWindow(CWindowLink* parent, PanelLinkFactory panelLinks, CLineCanvas* canvas,
                                      int width, int height) {
  parent_ = parent;
  panelLinks_ = std::move(panelLinks);
  canvas_ = canvas;
  width_ = width;
  height_ = height;
}

// The size is stored first because both the layout and the painting read it from the members.
void CVORNViewerManager::SetClientSize(int width, int height) {
  width_ = width;
  height_ = height;
  RecalcLayout(0);
  PaintBackground();
}

CVORNViewerPanel* CVORNViewerManager::Panel(int index) const {
  return Valid(index) ? panels_[size_t(index)].get() : nullptr;
}

// Grows the grid but never shrinks it: a smaller count leaves the panels beyond it alive in their
// slots, and a later larger count takes them up again.
bool CVORNViewerManager::CreatePanels(int count) {
  if (count < 0 || count > kMaxPanels) return false;
  // Noted even without a window, so the count is known when LoadBitmaps or a later call comes back
  // with it.
  panelCount_ = count;
  if (!HasWindow()) return true;
  for (int i = 0; i < count; ++i) {
    auto& slot = panels_[size_t(i)];
    if (slot) continue;
    // If the allocation yields null the slot stays empty and the loop goes on, which is why code
    // elsewhere tests Valid before it uses an index.
    slot.reset(new (std::nothrow) CVORNViewerPanel(i));
    if (!slot) continue;
    slot->SetManager(this);
    slot->Create(panelLinks_ ? panelLinks_(i) : nullptr);
    // Published only once the panel has its manager and its window link. The release store pairs
    // with the acquire load in FramePanel, so a frame thread that sees the pointer also sees that
    // setup.
    PublishSlot(i);
  }
  // Covers the panels that were there before as well, because the drag-and-drop setting depends on
  // the count and LoadBitmaps relies on this loop to spread its new handles.
  for (int i = 0; i < count; ++i)
    if (panels_[size_t(i)]) PushSettings(*panels_[size_t(i)], count);
  RecalcLayout(0);
  return true;
}

void CVORNViewerManager::SetSaveImagePath(const std::string& folder, uint16_t type) {
  saveImagePath_ = folder;
  saveImageType_ = type;
  for (auto& p : panels_)
    if (p) p->SetSaveImagePath(folder, type);
}

// Replays the stored settings into one panel. A new shared setting has to be added here as well as
// in its setter, or panels made later will miss it.
void CVORNViewerManager::PushSettings(CVORNViewerPanel& p, int count) {
  p.SetViewMode(viewMode_);
  p.SetUseDirectX(useDirectX_);
  p.SetShowPopupMenu(showPopupMenu_);
  if (!recordingPath_.empty()) p.SetRecordingPath(recordingPath_);
  p.SetSaveImagePath(saveImagePath_, saveImageType_);
  p.SetMenuButtonSwitches(menuButtonFlags_);
  p.SetShowPTZUI(showPTZUI_);
  // Copies just these four fields, so the panel's other drawing settings keep their values.
  p.ChangeCaptionDrawing([this](render::ManagerDrawSettings& s) {
    s.captionFontHeight = captionDrawing_.captionFontHeight;
    s.captionMode = captionDrawing_.captionMode;
    s.captionColour = captionDrawing_.captionColour;
    s.dateFormat = captionDrawing_.dateFormat;
  });
  p.SetShowMenuAutoResolution(showMenuAutoResolution_);
  p.SetPTZAreaZoomInMode(ptzAreaZoomInMode_);
  p.SetPresetSetupAllowed(showMenuPresetSetup_ != 0);
  // A lone panel has nothing to be exchanged with, so it gets 0, while dragDropEnabled_ keeps the
  // host's choice for a larger count.
  p.SetEnableDragDrop(count == 1 ? 0 : dragDropEnabled_);
  p.SetShowMDArea(showMDArea_);
  p.SetRecDuration(recDuration_);
  p.SetIconStyle(iconStyle_);
  // Replaces switches that SetPanelCaptionFlags gave to this panel alone, as the shared block is
  // the one stored here.
  p.SetCaptionSwitches(captionFlags_);
  p.SetBitmaps(bitmaps_.data(), kBitmapCount, &logo_);
}

// Refused until there is a panel count, and always leaves single mode on success. A division above
// the panel count is accepted; ComputeLayout receives both numbers.
bool CVORNViewerManager::SetDivision(int d) {
  if (d < 1 || d > kMaxPanels) return false;
  if (panelCount_ <= 0) return false;
  singleMode_ = 0;
  division_ = d;
  RecalcLayout(1);
  UpdateServiceCaptions();
  return true;
}

// Takes a snapshot of the grid state, lets ComputeLayout decide, and carries out the result.
// Nothing happens without panel 0.
void CVORNViewerManager::RecalcLayout(int /*flag*/) {
  if (!panels_[0]) return;
  LayoutInput in;
  in.clientWidth = width_;
  in.clientHeight = height_;
  in.division = division_;
  in.panelCount = panelCount_;
  in.singleMode = singleMode_ != 0;
  in.focusIndex = focusIndex_.load();
  in.slotUsed.resize(kMaxPanels);
  // Tells the layout which slots are filled. The index lists that come back are used below without
  // a null test, so they may name filled slots only.
  for (int i = 0; i < kMaxPanels; ++i) in.slotUsed[size_t(i)] = panels_[size_t(i)] != nullptr;
  const LayoutResult r = ComputeLayout(in);
  for (auto& panel : panels_)
    if (panel) panel->SetGridState(division_, singleMode_ != 0);
  // The posts go out as hide, move, show in single mode and as move, show, hide in the grid.
  // Either way a panel is sent its new rectangle before it is told to show.
  if (singleMode_) {
    for (int i : r.hidden) panels_[size_t(i)]->PostShow(kShowHide);
  }
  for (const auto& p : r.placed) {
    CVORNViewerPanel& panel = *panels_[size_t(p.index)];
    panel.PostMove(p.rect.x, p.rect.y, p.rect.width, p.rect.height);
    panel.SetCellSize(p.rect.width, p.rect.height);
  }
  if (singleMode_) {
    for (int i : r.shown) {
      panels_[size_t(i)]->PostShow(kShowShow);
      // The panel shown alone gets its caption whatever the division limit says; the return below
      // skips the check of that limit.
      if (showServiceCaption_) panels_[size_t(i)]->SetServiceCaption(true);
    }
    return;
  }
  for (int i : r.shown) panels_[size_t(i)]->PostShow(kShowShow);
  for (int i : r.hidden) panels_[size_t(i)]->PostShow(kShowHide);
  if (showServiceCaption_) UpdateServiceCaptions();
  else if (Valid(focusIndex_)) panels_[size_t(focusIndex_)]->SetServiceCaption(false);
}

void CVORNViewerManager::UpdateServiceCaptions() {
  // The limit is inclusive: with a limit of 4, a shown count of 4 keeps the captions on and 5
  // turns them off. The initial limit of 0 turns them off for any positive count.
  const bool on = ShownPanelCount(division_) <= serviceCaptionMaxDivision_;
  for (auto& p : panels_)
    if (p) p->SetServiceCaption(on);
}

// Returns false when there is only one cell or one panel, and then changes nothing; the message
// handler tells the parent only after true.
bool CVORNViewerManager::ToggleSingleMode() {
  if (division_ == 1 || panelCount_ == 1) return false;
  singleMode_ = singleMode_.load() ? 0 : 1;
  RecalcLayout(1);
  if (drawFocusLine_ && canvas_) DrawFocusFrame(*canvas_);
  return true;
}

void CVORNViewerManager::LeaveSingleMode() {
  singleMode_ = 0;
  RecalcLayout(0);
}

void CVORNViewerManager::SetFocusPanel(int i) {
  // The present focus must be in range too, and its slot filled on the next line, or the call is
  // ignored.
  if (i < 0 || i >= panelCount_ || focusIndex_ < 0 || focusIndex_ >= panelCount_) return;
  // An index at or beyond the division would put the focus on a panel that has no cell in the
  // grid.
  if (!Valid(focusIndex_) || !Valid(i) || i >= division_ || i == focusIndex_) return;
  SetFocusIndex(i);
  // Runs after the index has changed: DrawFocusLine finds the old frame in focusRect_ and the new
  // one through focusIndex_.
  if (drawFocusLine_) DrawFocusLine(true);
}

void CVORNViewerManager::SelectPanelAt(int x, int y) {
  for (int i = 0; i < std::min(division_, kMaxPanels); ++i) {
    if (!Valid(i)) continue;
    const PanelRect r = panels_[size_t(i)]->Rect();
    // Edges do not count here: a panel at x = 10 with width 100 is selected by 11 to 109.
    // HitTestPanel takes 10 to 110 for the same panel.
    if (r.x < x && x < r.x + r.width && r.y < y && y < r.y + r.height) {
      SetFocusIndex(i);
      DrawFocusLine(true);
      return;
    }
  }
}

int CVORNViewerManager::HitTestPanel(int x, int y) const {
  // One panel fills the window in single mode, so every point belongs to the focused one, even a
  // point outside the client area.
  if (singleMode_) return focusIndex_;
  for (int i = 0; i < std::min(division_, kMaxPanels); ++i) {
    if (!Valid(i)) continue;
    const PanelRect r = panels_[size_t(i)]->Rect();
    // Both edges count, so neighbouring panels may share a point; the lower index then wins.
    if (r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height) return i;
  }
  return -1;
}

// Exchanges the panel objects between two slots. With `lock`, both drawing locks are held from
// before the index change until the new layout has been posted.
void CVORNViewerManager::SwapPanels(int a, int b, bool lock) {
  if (a == b || !Valid(a) || !Valid(b)) return;
  CVORNViewerPanel* pa = panels_[size_t(a)].get();
  CVORNViewerPanel* pb = panels_[size_t(b)].get();
  if (lock) {
    EnterCriticalSection(pa->DrawingLock());
    EnterCriticalSection(pb->DrawingLock());
  }
  pa->SetIndex(b);
  pb->SetIndex(a);
  // The dialog addresses panels by index, so it has to hear of the exchange as well.
  if (fisheyeDialog_) fisheyeDialog_->SwapNotify(a, b);
  // Only the owning pointers change places; the objects stay where they are in memory, so pa and
  // pb, and the pointers OnDrop holds, remain valid.
  std::swap(panels_[size_t(a)], panels_[size_t(b)]);
  // Without these two stores the frame threads would go on delivering to the panels by their
  // former positions.
  PublishSlot(a);
  PublishSlot(b);
  RecalcLayout(0);
  if (lock) {
    // After the swap slot a holds pb and slot b holds pa, so these calls release the same two
    // locks, in the reverse of the order they were entered.
    LeaveCriticalSection(panels_[size_t(a)]->DrawingLock());
    LeaveCriticalSection(panels_[size_t(b)]->DrawingLock());
  }
}

void CVORNViewerManager::OnDrop(int x, int y) {
  // The count is tested here as well because SetEnableDragDrop passes its value even to a lone
  // panel.
  if (panelCount_ == 1 || !dragDropEnabled_) return;
  int source = -1;
  for (int i = 0; i < std::min(division_, kMaxPanels); ++i) {
    if (Valid(i) && panels_[size_t(i)]->DragMark()) {
      source = i;
      // The mark goes before the target is known, so a drop that leads nowhere does not leave a
      // panel marked for the next one.
      panels_[size_t(i)]->ClearDragMark();
      break;
    }
  }
  if (source < 0) return;
  const int target = HitTestPanel(x, y);
  if (target < 0) {
    int32_t point[2] = {x, y};  // valid during the send only
    if (parent_) parent_->SendToParent(msg::kDropOutside, WPARAM(source), LPARAM(reinterpret_cast<intptr_t>(point)));
    return;
  }
  if (target == source || !Valid(target)) return;
  CVORNViewerPanel* src = panels_[size_t(source)].get();
  CVORNViewerPanel* dst = panels_[size_t(target)].get();
  // Both panel mutexes are taken, source first, before SwapPanels enters the drawing locks. Other
  // code that needs both kinds should keep this order, or the two could wait for each other.
  src->PanelMutex().Wait(INFINITE);
  dst->PanelMutex().Wait(INFINITE);
  SwapPanels(source, target, true);
  if (parent_) parent_->SendToParent(msg::kDropPanel, WPARAM(source), LPARAM(target));
  // The dragged panel now sits in the target slot, so the focus goes with it.
  SetFocusIndex(target);
  dst->PanelMutex().Release();
  src->PanelMutex().Release();
}

// Stores the index without a check, so callers test it first. It draws nothing; the frame on
// screen changes only with a DrawFocusLine or DrawFocusFrame call.
void CVORNViewerManager::SetFocusIndex(int i) {
  if (Valid(focusIndex_)) panels_[size_t(focusIndex_)]->SetFocused(false);
  focusIndex_ = i;
  if (Valid(i)) panels_[size_t(i)]->SetFocused(true);
}

// With use 0 the other arguments are ignored and the stored style stays for later. The width is
// also that of the grid lines, so it changes them at the next drawing. Nothing is redrawn here.
void CVORNViewerManager::SetFocusLineStyle(int use, int style, int width, uint8_t r, uint8_t g, uint8_t b) {
  if (use) {
    newFocusColour_ = RGB(r, g, b);
    focusWidth_ = width;
    focusPenStyle_ = style;
  }
  newFocusStyle_ = use;
}

void CVORNViewerManager::DrawGridLinesTo(CLineCanvas& c) {
  if (!panels_[0]) return;
  c.SelectPen(CLineCanvas::PenStyle::Solid, focusWidth_, gridColour_);
  for (const GridSegment& s : ComputeGridLines(width_, height_, division_, singleMode_ != 0)) {
    c.MoveTo(s.x0, s.y0);
    c.LineTo(s.x1, s.y1);
  }
  // The frame comes after the separators because it runs along them and would be overdrawn.
  if (drawFocusLine_) DrawFocusFrame(c);
}

// Draws the frame without recording it in focusRect_, so a later DrawFocusLine still paints over
// the rectangle it remembered itself.
void CVORNViewerManager::DrawFocusFrame(CLineCanvas& c) {
  PanelRect r;
  // At 800 by 600 this gives {2, 2, 796, 596}, and the frame then runs from (1, 1) to (799, 599),
  // one pixel inside the client area.
  if (singleMode_) r = {2, 2, width_ - 4, height_ - 4};
  else if (Valid(focusIndex_)) r = panels_[size_t(focusIndex_)]->Rect();
  else return;
  if (newFocusStyle_) c.SelectPen(CLineCanvas::PenStyle(focusPenStyle_), focusWidth_, newFocusColour_);
  else c.SelectPen(CLineCanvas::PenStyle::Dot, 1, oldFocusColour_);
  c.FrameRect(r.x - 1, r.y - 1, r.x + r.width + 1, r.y + r.height + 1);
}

// Paints over the remembered frame, then draws one around the focused panel. `active` decides only
// the colour the old frame is covered with: the grid colour, or the background colour when false.
void CVORNViewerManager::DrawFocusLine(bool active) {
  if (!drawFocusLine_ || !Valid(focusIndex_) || !canvas_) return;
  if (haveFocusRect_) {
    canvas_->SelectPen(CLineCanvas::PenStyle::Solid, focusWidth_, active ? gridColour_ : backgroundColour_);
    const PanelRect& o = focusRect_;
    canvas_->FrameRect(o.x - 1, o.y - 1, o.x + o.width + 1, o.y + o.height + 1);
  }
  // Kept because the focus or the panel's place may change before the next call, which must cover
  // the frame where it was actually drawn.
  focusRect_ = panels_[size_t(focusIndex_)]->Rect();
  haveFocusRect_ = true;
  if (newFocusStyle_) canvas_->SelectPen(CLineCanvas::PenStyle(focusPenStyle_), focusWidth_, newFocusColour_);
  else canvas_->SelectPen(CLineCanvas::PenStyle::Dot, 1, oldFocusColour_);
  const PanelRect& r = focusRect_;
  canvas_->FrameRect(r.x - 1, r.y - 1, r.x + r.width + 1, r.y + r.height + 1);
}

// Acts on some messages itself and relays others to the parent, by a send that is over on return
// or by a post. Unlisted messages end in the default case, so a new panel message needs its own
// case to reach the parent. Who frees a payload differs from case to case.
LRESULT CVORNViewerManager::ProcessWindowMessage(UINT m, WPARAM w, LPARAM l) {
  const auto send = [&] {
    if (parent_) parent_->SendToParent(m, w, l);
  };
  const auto post = [&] {
    if (parent_) parent_->PostToParent(m, w, l);
  };
  switch (m) {
    case msg::kSize: {
      int width, height;
      UnpackPoint(uint64_t(l), width, height);
      // Negative sizes from the unpacked value are raised to 0 before they reach the layout.
      SetClientSize(std::max(width, 0), std::max(height, 0));
      return 0;
    }
    case msg::kKeyDown:
      // 27 is the Escape key; other keys stop here.
      if (w == 27) send();
      return 0;
    case msg::kSelectPanel:
      // The index comes from a panel; refuse one outside the grid.
      if (w >= WPARAM(panelCount_) || !Valid(int(w))) return 0;
      // The focus still names the old panel here, so its frame is covered and redrawn in place;
      // the call after SetFocusIndex covers it with the grid colour and frames the new panel.
      DrawFocusLine(false);
      SetFocusIndex(int(w));
      DrawFocusLine(true);
      if (parent_) parent_->SendToParent(msg::kPanelSelected, w, l);
      return 0;
    case msg::kToggleSingle:
      if (ToggleSingleMode() && parent_) parent_->SendToParent(msg::kToggleSingle, WPARAM(focusIndex_), 0);
      return 0;
    case msg::kDropPanel:
      // Incoming, this message carries the drop point; OnDrop sends the parent the same message
      // number with the source and target indices instead.
      OnDrop(int(w), int(l));
      return 0;
    case msg::kFrameToPanel: {
      // lParam is an owned frame record (VornAlloc); this handler frees it.
      auto* frame = reinterpret_cast<FrameHandOff*>(l);
      // The index is compared at full width before it is narrowed to int, so a huge value cannot
      // wrap round to a valid slot.
      if (frame && w < WPARAM(kMaxPanels)) {
        PanelFrameReceived(int(w), frame, 0, frame->data ? frame->header.dataLength : 0);
      }
      // Outside the index test, so a record for an index out of range is freed too.
      if (frame) FreeFrameHandOff(frame);
      return 0;
    }
    case msg::kMenuToggle:
      // All panels take the toggle only when the sending panel's state flag byte is set; the
      // parent is told in either case.
      if (w < WPARAM(kMaxPanels) && Valid(int(w)) && panels_[w]->StateFlagByte())
        for (auto& p : panels_)
          if (p) p->SetToggleState(l != 0);
      send();
      return 0;
    case record::kMsgRecordingFileMade:  // the control frees the block; nobody to send to, it is freed here
      if (parent_) send();
      else delete reinterpret_cast<record::RecordingFileMadeBlock*>(l);
      return 0;
    case record::kMsgSaveBitmap:
    case record::kMsgSaveJpeg:
      // Handed on with its release, so a post the queue refuses or drops
      // frees it as well.
      if (parent_) parent_->PostToParentWithPayload(m, w, l, &plat::DeletePayload<record::SavePathBlock>);
      else delete reinterpret_cast<record::SavePathBlock*>(l);
      return 0;
    case 0x4CC: case 0x4D2: case 0x4D4: case 0x4D5: case 0x4D6: case 0x4DF: case 0x4E0: case 0x4E1:
    case 0x4E3: case 0x4E4: case 0x4E5: case 0x4E7: case 0x4E8: case 0x4EF:
    case 0x4F0: case 0x4F1: case 0x4F6: case 0x4F8: case 0x4FB: case 0x4FC: case 0x4FD:
    case 0x52C:
      send();
      return 0;
    case msg::kPtzReadings:  // the control frees the readings; nobody to send to, they are freed here
      if (parent_) send();
      else delete reinterpret_cast<std::array<double, 3>*>(l);
      return 0;
    case 0x4D7: case 0x4D8: case CglConfig_Mng::kImportMessage:
      post();
      return 0;
    case msg::kOpenFisheyeDialog:
      if (l && w < WPARAM(kMaxPanels) && Valid(int(w))) {
        const auto* request = reinterpret_cast<const msg::FisheyeDialogRequest*>(l);
        const int index = int(w);
        // The request is only read during this message and is not freed here. The callback may run
        // later, when the block can be null or the slot empty, so it tests both before drawing.
        OpenFisheyeDialog(request->title, request->channel, index, [this](int, const FisheyeDialogBlock* block) {
          // The panel shows the new values at once, even on a still picture.
          if (block && Valid(block->panelIndex)) panels_[size_t(block->panelIndex)]->Fisheye().Redraw();
        });
      }
      return 0;
    case CglConfig_Mng::kExportMessage:
      // The record is this handler's once dispatched: handed on with its
      // release, or freed here.
      if (parent_) parent_->PostToParentWithPayload(m, w, l, ReleaseFisheyeExportRecord);
      else ReleaseFisheyeExportRecord(l);
      return 0;
    // A panel's payload is read by the control during the send and freed
    // here, whether or not anybody read it.
    case msg::kServiceGroupChosen:
      send();
      delete reinterpret_cast<std::string*>(l);
      return 0;
    case msg::kSwitchChanged:
      send();
      delete reinterpret_cast<std::array<int32_t, 2>*>(l);
      return 0;
    default:
      return 0;
  }
}

// --- Frame path ---------------------------------------------------------------

void CVORNViewerManager::RefreshHardwareState(bool direct3D) {
  // Without a working OpenGL every panel stays on DirectDraw and GDI.
  std::string why;
  // Available is asked only when Direct3D was requested, so `why` stays empty when it is simply
  // being switched off.
  const bool on = direct3D && plat::gl::Available(&why);
  int panels = 0;
  for (int i = 0; i < kMaxPanels; ++i)
    if (Valid(i)) panels_[size_t(i)]->SwitchRenderer(on), ++panels;
  char line[256];
  // The reason is added only when the request failed, as in "off for 4 panels: " followed by it. A
  // long reason is cut off at the buffer's end.
  std::snprintf(line, sizeof line, "viewer: Direct3D path %s for %d panels%s%s\n", on ? "on" : "off", panels,
                direct3D && !on ? ": " : "", direct3D && !on ? why.c_str() : "");
  OutputDebugStringA(line);
}

// Like the other frame-path calls this goes through FramePanel, not Panel, because panels_ belongs
// to the user-interface thread. An empty slot answers false.
bool CVORNViewerManager::PanelWantsSurface(int index) const {
  CVORNViewerPanel* p = FramePanel(index);
  return p && p->WantsSurface();
}

bool CVORNViewerManager::DrawPanelSurface(int index, IDirect3DSurface9* surface, int width, int height) {
  CVORNViewerPanel* p = FramePanel(index);
  return p && p->DrawSurface(surface, width, height);
}

int CVORNViewerManager::DrawPanelFisheye(int index, const decode::PictureRecord& picture) {
  CVORNViewerPanel* p = FramePanel(index);
  if (!p) return 0;
  {
    // Keeps the dialog from being freed while it takes the picture. The block ends before the
    // panel draws, so drawing does not hold up the user-interface thread at this mutex.
    std::lock_guard lock(fisheyeDialogMutex_);
    if (fisheyeDialog_)
      fisheyeDialog_->ForwardPicture(index, picture, p->Fisheye().ScaleValue(1), p->Fisheye().ScaleValue(0));
  }
  return p->DrawFisheyeFrame(picture);
}

void CVORNViewerManager::OpenFisheyeDialog(const std::string& title, uint16_t channel, int index,
                                           CglConfig_Mng::Callback callback) {
  if (!Valid(index)) return;
  if (!fisheyeDialog_) {
    // Built before the lock is taken, so frame threads wait only for the pointer to be stored. The
    // lookup finds the view by index at each request, so it follows exchanges and gives null for
    // an empty slot.
    auto dialog = std::make_unique<CglConfig_Mng>(parent_ ? parent_->Handle() : nullptr, [this](int i) {
      CVORNViewerPanel* p = Valid(i) ? panels_[size_t(i)].get() : nullptr;
      return p ? &p->Fisheye() : nullptr;
    });
    std::lock_guard lock(fisheyeDialogMutex_);
    fisheyeDialog_ = std::move(dialog);
  }
  fisheyeDialog_->Open(title, channel, index, std::move(callback));
}

void CVORNViewerManager::ApplyFisheyeSetting(const std::string& text, int flag) {
  if (fisheyeDialog_) fisheyeDialog_->ApplySetting(render::gl::SplitParams(text), flag);
}

void CVORNViewerManager::HideFisheyeDialog() {
  if (fisheyeDialog_) fisheyeDialog_->Hide();
}

void CVORNViewerManager::RedrawPanelFisheye(int index) {
  if (CVORNViewerPanel* p = FramePanel(index)) p->RedrawFisheyeIfAsked();
}

void CVORNViewerManager::ReleasePanelFisheyeView(int index) {
  if (CVORNViewerPanel* p = FramePanel(index)) p->Fisheye().ReleaseView();
}

// Returns -1 for an empty slot and 0 when the panel may not draw now; otherwise the result is the
// panel's own.
int CVORNViewerManager::DrawPanelFrame(int index, const decode::Picture& picture, bool throttle) {
  CVORNViewerPanel* p = FramePanel(index);
  if (!p) return -1;
  if (!p->MayDraw()) return 0;
  return p->DrawFrame(picture, throttle);
}

void CVORNViewerManager::PanelFrameReceived(int index, const FrameHandOff* record, uint8_t ptzBox, size_t received) {
  if (CVORNViewerPanel* p = FramePanel(index)) p->OnFrameReceived(record, ptzBox, received);
}

int CVORNViewerManager::PanelPopFrame(int index, FrameHandOff* out) {
  CVORNViewerPanel* p = FramePanel(index);
  return p ? p->PopQueuedFrame(out) : 0;
}

// With an empty slot `out` stays as it was passed in, so the caller should initialise it
// beforehand.
void CVORNViewerManager::CopyLastFrame(int index, FrameHandOff* out) {
  if (CVORNViewerPanel* p = FramePanel(index)) p->CopyLastFrame(out);
}

void CVORNViewerManager::PanelWriteRecord(int index, const FrameHandOff* record) {
  if (CVORNViewerPanel* p = FramePanel(index)) p->WriteRecordFrame(record);
}

int CVORNViewerManager::IsPanelRecording(int index) const {
  CVORNViewerPanel* p = FramePanel(index);
  return p ? p->IsPanelRecording() : 0;
}

void CVORNViewerManager::SetPanelState(int index, int state, const PanelStateChange& change) {
  // ForEach takes any negative index as all panels; an index past the last slot, or an empty one,
  // does nothing.
  ForEach(index, [&](CVORNViewerPanel& p) {
    p.SetStateFlagByte(change.playback);
    p.SetState(state, change.playback, change.connectionTime, change.keepNames);
  });
}

int CVORNViewerManager::GetPanelState(int index) const {
  CVORNViewerPanel* p = Panel(index);
  return p ? p->GetState() : 0;
}

void CVORNViewerManager::SetChannelInfo(int index, int channel) {
  ForEach(index, [&](CVORNViewerPanel& p) { p.SetChannel(channel); });
}

void CVORNViewerManager::SetPanelAudioEntry(int index, const std::optional<vorn::record::IPanelRecordingHost::AudioEntry>& entry) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetAudioEntry(entry);
}

int CVORNViewerManager::SetStatusText(int index, const std::string& text, int a, int b) {
  CVORNViewerPanel* p = Panel(index);
  return p ? p->TakeStatusText(text, a, b) : index;
}

void CVORNViewerManager::SetErrorShown(int index, int v) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetErrorShown(v);
}

uint8_t CVORNViewerManager::GetSavedResolution(int index) const {
  CVORNViewerPanel* p = Panel(index);
  // The answer for an empty slot is 2 here, while the resolution choice below answers -1.
  return p ? p->GetSavedResolution() : 2;
}

int CVORNViewerManager::GetResolutionChoice(int index) const {
  CVORNViewerPanel* p = Panel(index);
  return p ? p->GetResolutionChoice() : -1;
}

void CVORNViewerManager::SetResolutionChoice(int index, uint8_t v) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetResolutionChoice(v);
}

void CVORNViewerManager::SetDecodeLock(int index, CRITICAL_SECTION* lock) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetDecodeLock(lock);
}

void CVORNViewerManager::ResetPanels(int index) {
  // Calls SetState alone, unlike SetPanelState, which also writes the state flag byte.
  ForEach(index, [](CVORNViewerPanel& p) { p.SetState(0, 0, 0, false); });
}

void CVORNViewerManager::StopRenderer(int index) {
  ForEach(index, [](CVORNViewerPanel& p) { p.StopRenderer(); });
}

void CVORNViewerManager::StartPanelTimer(int index, bool on) {
  if (CVORNViewerPanel* p = Panel(index)) p->StartPanelTimer(on);
}

void CVORNViewerManager::SetTimerHold(int index, bool muted, uint16_t volume) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetTimerHold(muted, volume);
}

void CVORNViewerManager::ApplyPanelOption(int index, int on) {
  if (CVORNViewerPanel* p = Panel(index)) p->ApplyPanelOption(on);
}

void CVORNViewerManager::SetEventBlink(int index, int v) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetEventBlink(v);
}

int CVORNViewerManager::GetEventBlink(int index) const {
  CVORNViewerPanel* p = Panel(index);
  return p ? p->GetEventBlink() : 0;
}

void CVORNViewerManager::SetUserCount(int index, int count) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetUserCount(count);
}

void CVORNViewerManager::SetRequestedResolution(int index, uint8_t v) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetRequestedResolution(v);
}

void CVORNViewerManager::CopyPanelRecord(int index, const uint8_t (&record)[CVORNViewerPanel::kPanelRecordSize]) {
  if (CVORNViewerPanel* p = Panel(index)) p->CopyPanelRecord(record);
}

void CVORNViewerManager::AddServiceEntry(int index, const uint8_t (&entry)[CVORNViewerPanel::kServiceEntrySize]) {
  if (CVORNViewerPanel* p = Panel(index)) p->AddServiceEntry(entry);
}

void CVORNViewerManager::SetLoginCapabilities(int index, const PanelLoginCapabilities& caps) {
  CVORNViewerPanel* p = Panel(index);
  if (!p) return;
  p->SetPtzIdleLimit(caps.ptzIdleLimit);
  p->SetQuickRecProhibited(caps.quickRecProhibited);
  p->SetAudioProhibited(caps.audioProhibited);
  p->SetAviBackupProhibited(caps.aviBackupProhibited);
  p->SetCameraCapabilities(caps.osdCommands, caps.ptz);
  p->SetBookmarkSupported(caps.bookmarks);
  // Read, changed and written back as a whole, so facts that the login does not report keep their
  // values.
  CVORNViewerPanel::DeviceFacts facts = p->GetDeviceFacts();
  facts.deviceKind = caps.deviceKind;
  facts.dvrs = caps.dvrs;
  facts.ptzBox = caps.ptzBox;
  facts.userCountReported = caps.userCountReported;
  facts.modelCode = caps.modelCode;
  p->SetDeviceFacts(facts);
  p->SetServiceChannelCount(caps.serviceChannels);
  p->SetDeviceLink(caps.device);
  // The host's address is also the web page's host.
  p->SetLoginFacts({caps.address, int16_t(caps.port), caps.user, caps.password, caps.address});
}

void CVORNViewerManager::SetEventHighlight(int type, int v) {
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetEventHighlight(type, v); });
}

bool CVORNViewerManager::GetMenuButtons(int32_t (&flags)[5]) const {
  CVORNViewerPanel* p = Panel(0);
  if (!p) return false;
  p->GetMenuButtonSwitches(flags);
  return true;
}

// --- Settings -------------------------------------------------------------------

bool CVORNViewerManager::SetViewMode(uint16_t mode) {
  // Stored before it is handed out, so PushSettings gives the same mode to panels made later. The
  // setters below follow this pattern.
  viewMode_ = mode;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetViewMode(mode); });
  return true;
}

bool CVORNViewerManager::SetCaptionFlags(const int32_t (&flags)[12]) {
  std::copy(flags, flags + 12, captionFlags_);
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetCaptionSwitches(flags); });
  return true;
}

bool CVORNViewerManager::CopyCaptionFlags(int32_t (&flags)[12]) const {
  std::copy(captionFlags_, captionFlags_ + 12, flags);
  return true;
}

bool CVORNViewerManager::SetPanelCaptionFlags(int index, const int32_t (&flags)[12]) {
  CVORNViewerPanel* p = Panel(index);
  if (p) p->SetCaptionSwitches(flags);
  return p != nullptr;
}

bool CVORNViewerManager::GetPanelCaptionFlags(int index, int32_t (&flags)[12]) const {
  const CVORNViewerPanel* p = Panel(index);
  if (p) p->GetCaptionSwitches(flags);
  return p != nullptr;
}

void CVORNViewerManager::SetConnectionCaption(int index, const ConnectionCaption& caption) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetConnectionCaption(caption);
}

void CVORNViewerManager::SetPanelOption(int index, int value) {
  if (CVORNViewerPanel* p = Panel(index)) p->SetPanelOption(value);
}

void CVORNViewerManager::SetMenuButtons(const int32_t (&flags)[5]) {
  std::copy(flags, flags + 5, menuButtonFlags_);
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetMenuButtonSwitches(flags); });
}

void CVORNViewerManager::SetEnableDragDrop(int on) {
  dragDropEnabled_ = on;
  // Stops at the panel count. Panels kept from an earlier, larger grid get the value from
  // PushSettings when CreatePanels takes them in again.
  for (int i = 0; i < panelCount_; ++i)
    if (Valid(i)) panels_[size_t(i)]->SetEnableDragDrop(on);
}

void CVORNViewerManager::SetRecDuration(double seconds) {
  recDuration_ = seconds;
  for (int i = 0; i < panelCount_; ++i)
    if (Valid(i)) panels_[size_t(i)]->SetRecDuration(seconds);
}

void CVORNViewerManager::SetShowMDArea(int v) {
  showMDArea_ = v;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetShowMDArea(v); });
}

void CVORNViewerManager::SetPTZAreaZoomInMode(int16_t v) {
  ptzAreaZoomInMode_ = v;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetPTZAreaZoomInMode(v); });
}

void CVORNViewerManager::SetShowPopupMenu(int v) {
  showPopupMenu_ = v;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetShowPopupMenu(v); });
}

void CVORNViewerManager::SetShowPTZUI(int v) {
  showPTZUI_ = v;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetShowPTZUI(v); });
}

void CVORNViewerManager::SetShowMenuAutoResolution(int v) {
  showMenuAutoResolution_ = v;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetShowMenuAutoResolution(v); });
}

void CVORNViewerManager::SetShowMenuPresetSetup(int v) {
  showMenuPresetSetup_ = v;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetPresetSetupAllowed(v != 0); });
}

void CVORNViewerManager::SetIconStyle(uint16_t style) {
  if (style == iconStyle_) return;
  // Must precede LoadBitmaps, which picks the logo by it and passes it on through PushSettings;
  // that is why no loop over the panels is needed here.
  iconStyle_ = style;
  if ((style & 0xFFF) == 3) {
    gridColour_ = 0xFFFFFF;
    RedrawLayout();
  }
  LoadBitmaps();
}

void CVORNViewerManager::SetCaptionDrawing(const std::function<void(render::ManagerDrawSettings&)>& change) {
  // The function runs once on the stored copy and once for each panel, so it should assign values
  // rather than add to them.
  change(captionDrawing_);
  ForEach(-1, [&](CVORNViewerPanel& p) { p.ChangeCaptionDrawing(change); });
}

void CVORNViewerManager::SetUseDirectX(int on) {
  useDirectX_ = on;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetUseDirectX(on); });
}

void CVORNViewerManager::SetColorSpace(int last, int value) {
  if (last < -1) return;
  // -1 becomes 143 and 200 is cut to 143, while 5 covers slots 0 to 5. The value is not stored, so
  // panels made later do not receive it.
  last = last == -1 ? kMaxPanels - 1 : std::min(last, kMaxPanels - 1);
  for (int i = 0; i <= last; ++i)
    if (Valid(i)) panels_[size_t(i)]->SetColorSpace(useDirectX_ ? value : 0);
}

void CVORNViewerManager::SetServiceCaptionShow(int on) {
  showServiceCaption_ = on;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetServiceCaption(on != 0); });
}

void CVORNViewerManager::SetServiceCaptionDivision(int n) {
  // While captions are off the new limit is dropped, not kept for later, so SetServiceCaptionShow
  // has to come first.
  if (!showServiceCaption_) return;
  serviceCaptionMaxDivision_ = n;
  UpdateServiceCaptions();
}

// Panels get the background at once, but the lines take their colours only at the next drawing.
// `focus` is for the dotted frame; the other style keeps the colour given to SetFocusLineStyle.
void CVORNViewerManager::SetColours(COLORREF background, COLORREF grid, COLORREF focus) {
  backgroundColour_ = background;
  gridColour_ = grid;
  oldFocusColour_ = focus;
  ForEach(-1, [&](CVORNViewerPanel& p) { p.SetBackgroundColour(background); });
}

}  // namespace vorn::viewer
