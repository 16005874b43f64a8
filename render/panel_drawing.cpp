/*
 * Shows a panel's pictures with their captions by one of three routes: a renderer from m_factory,
 * GDI through a back buffer, or the Direct3D path in m_d3d. New frames and redraws for the first
 * two meet in Draw, which checks the state, rebuilds the renderer when the picture's facts change,
 * and picks the route. The last picture is held as a decoder reference, as copied bytes or in the
 * renderer's surface, and Redraw chooses its source accordingly. m_drawLock guards this state;
 * where the Direct3D lock is needed too, it must be taken first. Draw only tries the lock, so a
 * frame that meets a draw on another thread is dropped instead of waiting.
 */
#include "render/panel_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "control/connections/connection_state.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"
#include "platform/ui/input.h"
#include "render/resources.h"

namespace vorn::render {
namespace {

constexpr HRESULT kOutOfMemory = MakeHresult(0x8007000E);

// A thread may enter a critical section it already holds, and the code relies on it:
// ResizeBackBuffer holds the lock while CreateBackBuffer, DestroyBackBuffer and PaintNow take it
// again.
struct Guard {
  explicit Guard(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~Guard() { LeaveCriticalSection(cs_); }
  CRITICAL_SECTION* cs_;
};

HBITMAP IconBitmap(const std::array<uint32_t, 256>& pixels) { return CreateBitmap(16, 16, 1, 32, pixels.data()); }

const char* SubCellStateText(uint32_t state) {
  switch (state) {
    case 5: return "Unauthorized Channel";
    case 0x11001: return "No Video";
    case 0x11002: return "Disabled channel";
    case 0x11004: return "Unserved channel";
    case 0x11005: return "Can Not Use";
    default: return "";
  }
}

}  // namespace

// manager and host may be null and are tested before use; fields is used without a test and must
// be given. The record builder set here is called while the Direct3D lock is held and then takes
// m_drawLock, which fixes the order of the two locks.
CPanelDrawing::CPanelDrawing(PanelFields* fields, const ManagerDrawSettings* manager, PanelDrawHost* host)
    : m_fields(fields), m_manager(manager), m_host(host), m_d3d(std::make_unique<CPanelDirect3D>()) {
  InitializeCriticalSection(&m_drawLock);
  m_d3d->SetRecordBuilder(
      [this](PanelDrawRecord* record, const BITMAPINFOHEADER& header) { return FillDirect3DRecord(record, header); });
  m_factory = [] { return std::make_unique<CDisplay>(); };
  for (int i = 0; i < 4; ++i) {
    const IconPixels p = StatusIconPixels(StatusIcon(i));
    m_icons[i].image = IconBitmap(p.image);
    m_icons[i].mask = IconBitmap(p.mask);
  }
}

CPanelDrawing::~CPanelDrawing() {
  {
    // Held in its own scope, so the lock is free again before it is deleted at the end.
    Guard g(&m_drawLock);
    m_display.reset();
    DestroyBackBuffer();
  }
  for (auto& icon : m_icons) {
    DeleteObject(icon.image);
    DeleteObject(icon.mask);
  }
  DeleteCriticalSection(&m_drawLock);
}

// ---- Aspect, picture rectangle, caption band

void CPanelDrawing::SetAspectForPicture(int code, int width, int height) {
  const float oldW = m_aspectWidth, oldH = m_aspectHeight;
  float aw = float(width), ah = float(height);
  const auto& map = m_fields->resolutionMap;
  if (!map.empty()) {
    // The first entry serves when no entry has this code.
    const ResolutionEntry* e = &map.front();
    for (const auto& entry : map)
      if (entry.code == code) {
        e = &entry;
        break;
      }
    aw = float(e->width), ah = float(e->height);
  } else {
    struct Size { int w, h; };
    static const Size wide[] = {{1280, 720}, {640, 360}, {320, 180}, {1440, 1080}, {1920, 1080}, {1920, 540},
                                {480, 270}, {320, 176}, {480, 288}, {960, 1080}, {1920, 2160}, {1280, 1440}};
    static const Size pal[] = {{1280, 960}, {704, 288}, {704, 576}, {640, 480}, {320, 240}, {352, 288}, {176, 144}};
    static const Size four[] = {{1280, 1944}, {4000, 3000}};
    auto in = [&](const auto& list) {
      return std::any_of(std::begin(list), std::end(list), [&](const Size& s) { return s.w == width && s.h == height; });
    };
    if (in(wide)) aw = 16, ah = 9;
    else if (in(pal)) aw = 704, ah = 576;
    else if (in(four)) aw = 4, ah = 3;
    else if ((width > 700 && width < 800 && height > 200 && height < 300) ||
             (code == 3 && m_fields->videoStandard >= 3))
      ah = float(height * 2);
  }
  // A zero size would divide the placement by zero: keep the old aspect.
  if (aw <= 0 || ah <= 0) return;
  m_aspectWidth = aw;
  m_aspectHeight = ah;
  if (m_display && code < 9) m_display->UpdatePictureRect(aw, ah);
  // Compared by cross products, so equal shapes in other units cause no new layout: from 16:9 to
  // 1280:720, 16 * 720 and 9 * 1280 are both 11520.
  if (oldW * ah != oldH * aw && m_backDc) {
    ComputePictureRect(m_backW, m_backH);
    PaintNow();
  }
}

// Fits the picture into a w by h area, keeping its shape and centring it. An 800x600 area with a
// 16:9 shape gives a scale of 50, so 800x450 at y = 75. The full view and the four sizes listed as
// exact fill the area instead. The result is relative to the window's client area and is what the
// margins, overlays and sub-cells are laid out from.
void CPanelDrawing::ComputePictureRect(int w, int h) {
  const int mode = m_fields->viewMode;
  int usable = h;
  if (mode == VIEWMODE_CAPTIONAREA) usable = h - m_fields->topStrip - m_fields->bottomStrip;
  const bool exact = (w == 90 && h == 60) || (w == 180 && h == 121) || (w == 360 && h == 243) || (w == 720 && h == 486);
  int x = 0, y = 0, pw = w, ph = usable;
  if (mode != VIEWMODE_FULL && !exact && m_aspectWidth > 0 && m_aspectHeight > 0) {
    // A shape over 700 wide and under 400 high is treated as 480 high, so 720:240 is fitted as
    // 720:480.
    const float ah = (m_aspectWidth > 700 && m_aspectHeight < 400) ? 480.0f : m_aspectHeight;
    const double s = std::min(double(w) / m_aspectWidth, double(usable) / ah);
    pw = int(m_aspectWidth * s);
    ph = int(ah * s);
    x = (w - pw) / 2;
    y = (usable - ph) / 2;
  }
  // Centred within the usable height first, then moved down past the top strip.
  if (mode == VIEWMODE_CAPTIONAREA) y += m_fields->topStrip;
  if (m_fields->eventBorder) ph -= 1;
  // A window smaller than its strips would give a negative height; it becomes an empty picture
  // instead.
  m_picX = x, m_picY = y, m_picW = std::max(0, pw), m_picH = std::max(0, ph);
  if (m_labelCount) LayoutSubCells();
  if (m_fields->window) InvalidateRect(m_fields->window, nullptr, TRUE);
}

// Called when the placement has to be worked out anew. The buffer is blacked first, so nothing of
// the old placement stays in the margins.
void CPanelDrawing::RefitPicture() {
  {
    Guard g(&m_drawLock);
    // The renderer's surfaces were sized for the old placement.
    m_recreate = 1;
    if (m_backDc) {
      RECT all{0, 0, m_backW, m_backH};
      FillRect(m_backDc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
      ComputePictureRect(m_backW, m_backH);
    }
  }
  // Called after the drawing lock is let go, because Redraw may take the Direct3D lock, which must
  // come before it.
  Redraw();
}

// Returns the caption font height and derives the band from it: a font of 12 gives a band of 16.
// Only a new font height is noticed by itself; a change of caption mode or view alone needs force.
int CPanelDrawing::UpdateCaptionBand(bool force) {
  const int font = m_manager && m_manager->present ? m_manager->captionFontHeight : 12;
  if (!force && font == m_fontHeight) return font;
  m_fontHeight = font;
  const int mode = m_manager ? m_manager->captionMode : 0;
  m_bandHeight = font + font / 3;
  // No band in mode 0, nor in the caption area view unless the mode is 1.
  if (mode == 0 || (mode != 1 && m_fields->viewMode == VIEWMODE_CAPTIONAREA)) m_bandHeight = 0;
  if (m_display) {
    m_display->SetViewMode(uint16_t(m_fields->viewMode), int16_t(mode == 1 ? m_bandHeight : 0));
    m_display->UpdatePictureRect(m_aspectWidth, m_aspectHeight);
  }
  return font;
}

int CPanelDrawing::GetAspect(bool height) const { return int(height ? m_aspectHeight : m_aspectWidth); }

// Works from the window's present client area and not from m_picX and its neighbours, so it needs
// no earlier ComputePictureRect. With a 640x480 client area, a band of 16 and a 16:9 shape, 448
// rows are usable, the picture is 640x360, and the result is {0, 60, 640, 420}.
void CPanelDrawing::GetPictureRectInWindow(RECT* out) const {
  RECT wr{};
  GetClientRect(m_fields->window, &wr);
  const int w = RectWidth(wr);
  const bool mode3 = m_fields->viewMode == VIEWMODE_CAPTIONAREA;
  const int usable = mode3 ? RectHeight(wr) - kCaptionAreaStrip - m_bandHeight : RectHeight(wr) - 2 * m_bandHeight;
  int pw = w, ph = usable;
  if (m_fields->viewMode != VIEWMODE_FULL && m_aspectWidth > 0 && m_aspectHeight > 0) {
    const double s = std::min(double(w) / m_aspectWidth, double(usable) / m_aspectHeight);
    pw = int(m_aspectWidth * s), ph = int(m_aspectHeight * s);
  }
  const int x = (w - pw) / 2, y = (usable - ph) / 2 + (mode3 ? kCaptionAreaStrip : m_bandHeight);
  *out = {x, y, x + pw, y + ph};
}

// ---- Sub-cells and user captions

void CPanelDrawing::LayoutSubCells() {
  const int k = m_labelGrid == 16 ? 4 : m_labelGrid == 9 ? 3 : 2;
  const int cw = (m_picW - (2 * k + 2)) / k, ch = (m_picH - (2 * k + 2)) / k;
  for (size_t i = 0; i < m_labels.size(); ++i) {
    const int col = int(i) % k, row = int(i) / k;
    SubCellLabel& l = m_labels[i];
    l.left = col * cw + 2 * col + 2;
    l.top = row * ch + 2 * row + 2;
    l.right = l.left + cw;
    l.bottom = l.top + ch;
  }
}

// A count of zero or less, or a null array, removes the labels. Otherwise the grid is the smallest
// of 4, 9 or 16 that holds the count: 5 names use the 9-cell grid, and names past the 16th are
// ignored. Both arrays must hold at least the smaller of count and 16 entries.
void CPanelDrawing::SetSubCellInfo(int count, const std::string* names, const uint32_t* states) {
  Guard g(&m_drawLock);
  if (count <= 0 || !names || !states) {
    m_labels.clear();
    m_labelGrid = 0;
    m_labelCount = 0;
    return;
  }
  const int grid = count <= 4 ? 4 : count <= 9 ? 9 : 16;
  count = std::min(count, 16);
  if (grid != m_labelGrid) {
    // Sized for the whole grid and not for count, so the layout covers cells without a name as
    // well.
    m_labels.assign(size_t(grid), SubCellLabel{});
    m_labelGrid = grid;
  }
  for (int i = 0; i < count; ++i) {
    CopyBounded(m_labels[size_t(i)].line1, sizeof m_labels[0].line1, names[i].c_str());
    CopyBounded(m_labels[size_t(i)].line2, sizeof m_labels[0].line2, SubCellStateText(states[i]));
  }
  m_labelCount = uint8_t(count);
  LayoutSubCells();
}

void CPanelDrawing::SetSubCellLabelsVisible(bool visible) {
  Guard g(&m_drawLock);
  m_labelsVisible = visible;
}

// Slots are numbered from 1, and any number but 1 and 2 is ignored. Null or empty text marks the
// caption as not set. Its start is the present frame's time, or 0 when there is no frame.
void CPanelDrawing::SetUserCaption(const char* text, int slot, int duration) {
  if (slot != 1 && slot != 2) return;
  Guard g(&m_drawLock);
  UserCaption& c = m_captions[slot - 1];
  c.text = text ? text : "";
  c.set = text && *text;
  // Limited before the narrowing: 70000 becomes 65535, where a plain cast would wrap to 4464.
  c.duration = uint16_t(std::clamp(duration, 0, 65535));
  c.start = m_fields->frame.present ? m_fields->frame.time : 0;
}

void CPanelDrawing::SetLineMark(const LineMark* mark) {
  {
    Guard g(&m_drawLock);
    m_hasLineMark = mark != nullptr;
    if (mark) m_lineMark = *mark;
    // The display gets the address of the panel's own member, so the caller's mark need not
    // outlive this call.
    if (m_display) m_display->SetLineMark(m_hasLineMark ? &m_lineMark : nullptr);
  }
  Redraw();
}

// ---- Back buffer

void CPanelDrawing::CreateBackBuffer(int width, int height, bool) {
  Guard g(&m_drawLock);
  // An empty size, such as that of a minimised window, leaves the old buffer in place.
  if (width <= 0 || height <= 0) return;
  DestroyBackBuffer();
  HDC window = GetDC(m_fields->window);
  m_backDc = CreateCompatibleDC(window);
  // Made from the window's context: a new memory context holds a monochrome bitmap, and a bitmap
  // compatible with that would have no colours.
  m_backBitmap = CreateCompatibleBitmap(window, width, height);
  ReleaseDC(m_fields->window, window);
  // Kept for DestroyBackBuffer, which must put it back, since GDI does not delete a bitmap that is
  // still selected.
  m_backOld = SelectObject(m_backDc, m_backBitmap);
  m_backW = width, m_backH = height;
  SetBkMode(m_backDc, TRANSPARENT);
  ComputePictureRect(width, height);
  PaintNow();
}

void CPanelDrawing::DestroyBackBuffer() {
  Guard g(&m_drawLock);
  // A null m_backDc stands for having no buffer, so a second call does nothing.
  if (!m_backDc) return;
  SelectObject(m_backDc, m_backOld);
  DeleteObject(m_backBitmap);
  DeleteDC(m_backDc);
  m_backDc = nullptr, m_backBitmap = nullptr, m_backOld = nullptr;
  m_backW = m_backH = 0;
}

// To be called without the drawing lock, as the Redraw at the end may need the Direct3D lock
// first.
void CPanelDrawing::ResizeBackBuffer() {
  RECT client{};
  GetClientRect(m_fields->window, &client);
  {
    Guard g(&m_drawLock);
    CreateBackBuffer(RectWidth(client), RectHeight(client), false);
    if (m_rendererEnabled && m_display) {
      POINT origin{0, 0};
      ClientToScreen(m_fields->window, &origin);
      // Stored here so that the next Draw does not take the same position for a move of the
      // window.
      m_screenOrigin = origin;
      m_display->UpdatePictureRect(m_aspectWidth, m_aspectHeight);
    }
  }
  Redraw();
}

// Copies the buffer to the window at once, without waiting for a paint message. It draws no
// picture or caption itself.
void CPanelDrawing::PaintNow() {
  Guard g(&m_drawLock);
  if (!m_backDc || !m_fields->window) return;
  HDC dc = GetDC(m_fields->window);
  BitBlt(dc, 0, 0, m_backW, m_backH, m_backDc, 0, 0, SRCCOPY);
  ReleaseDC(m_fields->window, dc);
}

// Blacks the rows above and below the picture before captions are drawn, so old text does not show
// through new text. In the caption area view the top strip is left as it is.
void CPanelDrawing::FillBands() {
  if (!m_backDc || m_bandHeight <= 0) return;
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  if (m_fields->viewMode != VIEWMODE_CAPTIONAREA) {
    RECT top{0, 0, m_backW, m_picY};
    FillRect(m_backDc, &top, black);
  }
  RECT bottom{0, m_picY + m_picH, m_backW, m_backH};
  FillRect(m_backDc, &bottom, black);
}

// Returns false when all twelve flags are as before, and then nothing is repainted. The lock
// covers only the compare and copy, so Redraw runs without it.
bool CPanelDrawing::SetCaptionFlags(const uint32_t flags[12]) {
  {
    Guard g(&m_drawLock);
    if (std::equal(flags, flags + 12, m_fields->captionFlags)) return false;
    std::copy(flags, flags + 12, m_fields->captionFlags);
  }
  if (m_fields->status >= kStateLoggedIn && m_fields->viewMode == VIEWMODE_CAPTIONAREA)
    Redraw();
  else if (m_fields->window)
    InvalidateRect(m_fields->window, nullptr, FALSE);
  return true;
}

void CPanelDrawing::GetCaptionFlags(uint32_t flags[12]) const { std::copy(m_fields->captionFlags, m_fields->captionFlags + 12, flags); }

void CPanelDrawing::SetStatusText(const std::string& text) {
  Guard g(&m_drawLock);
  m_statusText = text;
}

void CPanelDrawing::DrawStatusText(HDC hdc) {
  if (m_statusText.empty() || m_backH <= 0) return;
  // A twelfth of the buffer's height within 10 to 48: 480 rows give 40, and 60 rows give 10. The
  // minus sign below asks GDI for the height of the characters and not of the whole cell.
  const int height = std::clamp(m_backH / 12, 10, 48);
  HFONT font = CreateFontA(-height, height / 3, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                           VARIABLE_PITCH | FF_SWISS, "Sans-serif");
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(255, 255, 255));
  RECT all{0, 0, m_backW, m_backH};
  DrawTextA(hdc, m_statusText.c_str(), -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The font must be out of the context before it can be deleted.
  SelectObject(hdc, old);
  DeleteObject(font);
}

// Everything is put together in the back buffer and reaches the window in one copy, which avoids
// flicker. While the Direct3D path is active it returns before taking the drawing lock, so
// painting does not cover what that path presented.
void CPanelDrawing::OnPaint(HDC hdc) {
  // The Direct3D path presents into the window itself.
  if (m_d3d->Mode() == 1 && m_d3d->Direct3DActive()) return;
  Guard g(&m_drawLock);
  if (!m_backDc) return;
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  if (m_hasPicture) {
    // The margins are blacked here only without a renderer.
    if (m_fields->viewMode != VIEWMODE_FULL && !m_display) {
      const RECT margins[4] = {{0, 0, m_backW, m_picY}, {0, m_picY + m_picH, m_backW, m_backH},
                               {0, m_picY, m_picX, m_picY + m_picH}, {m_picX + m_picW, m_picY, m_backW, m_picY + m_picH}};
      for (const RECT& r : margins) FillRect(m_backDc, &r, black);
    }
  } else {
    RECT all{0, 0, m_backW, m_backH};
    FillRect(m_backDc, &all, black);
  }
  DrawStatusText(m_backDc);
  BitBlt(hdc, 0, 0, m_backW, m_backH, m_backDc, 0, 0, SRCCOPY);
}

BOOL CPanelDrawing::OnEraseBkgnd(HDC hdc) {
  OnPaint(hdc);
  // TRUE tells Windows the background is done, so it is not erased again before the paint.
  return TRUE;
}

// ---- Renderer

HRESULT CPanelDrawing::CreateRenderer(HWND window, int code, int width, int height) {
  Guard g(&m_drawLock);
  m_recreate = 0;
  m_lastResolution = code;
  if (m_inSurface) m_hasPicture = false;  // it goes with the old renderer's video surface
  m_inSurface = false;
  // The old renderer is gone before the factory makes the next, so two never exist together for
  // the panel.
  m_display.reset();
  m_display = m_factory();
  m_display->SetEventHighlight(m_fields->eventHighlight2);
  m_display->SetLineMark(m_hasLineMark ? &m_lineMark : nullptr);
  SetAspectForPicture(code, width, height);
  RECT client{};
  GetClientRect(window, &client);
  ComputePictureRect(RectWidth(client), RectHeight(client));
  m_display->SetYV12(m_yv12);
  const int mode = m_manager ? m_manager->captionMode : 0;
  m_display->SetViewMode(uint16_t(m_fields->viewMode), int16_t(mode != 0 ? m_bandHeight : 0));
  // CreateDisplay needs a shape, so 16:9 stands in when none is known yet.
  if (m_aspectWidth == 0 || m_aspectHeight == 0) m_aspectWidth = 16, m_aspectHeight = 9;
  const HRESULT hr = m_display->CreateDisplay(window, width, height, m_aspectWidth, m_aspectHeight);
  if (SUCCEEDED(hr)) {
    // Read back because Draw compares each picture's mark with the renderer's; keeping the
    // requested value could make every frame look like a change.
    m_yv12 = m_display->GetYV12();
    m_display->UpdatePictureRect(m_aspectWidth, m_aspectHeight);
    m_lastSourceW = width, m_lastSourceH = height;
    // After a fallback the pictures wait in Draw until a key frame comes.
    m_pictureAccepted = hr != kDisplayFallback;
    return S_OK;
  }
  if (hr == kOutOfMemory && m_manager && (m_manager->flags & kFlagEndOnOutOfMemory)) {
    // Opted in by the host: end our own process, and say it failed.
    OutputDebugStringA("VORNMonitor: out of memory for the panel renderer; ending the process as configured\n");
    if (m_host) m_host->EndProcess(3);
  }
  m_yv12 = 0;
  m_display.reset();
  return hr;
}

// Takes the size as a message would carry it, width in the low 16 bits and height in the high 16:
// 1920x1080 arrives as 0x04380780. Draw also calls it directly when a rebuild is due. Drawing is
// enabled only when the renderer was created.
LRESULT CPanelDrawing::OnRendererReset(WPARAM code, LPARAM size) {
  Guard g(&m_drawLock);
  const int width = int(uint32_t(size) & 0xFFFF), height = int((uint32_t(size) >> 16) & 0xFFFF);
  if (SUCCEEDED(CreateRenderer(m_fields->window, int(code), width, height))) {
    m_drawingEnabled = true;
    if (m_display) m_display->SetYV12(m_yv12);
  }
  return 0;
}

// ---- Drawing

void CPanelDrawing::StorePicture(const BITMAPINFOHEADER* header, const void* pixels, const FramePlanes* planes) {
  m_header = *header;
  if (planes && planes->owner) {
    // The decoder's frame, kept by its reference: nothing is copied.
    m_planes = *planes;
    for (auto& p : m_planeBytes) p.clear();
    m_planesFlag = true;
  } else if (planes) {
    const int h = planes->height;
    for (int p = 0; p < 3; ++p) {
      // The chroma planes have half the rows, rounded up: 135 luma rows go with 68.
      const int rows = p == 0 ? h : (h + 1) / 2;
      const size_t bytes = size_t(std::max(0, planes->linesize[p])) * size_t(std::max(0, rows));
      if (planes->data[p] && bytes) m_planeBytes[p].assign(planes->data[p], planes->data[p] + bytes);
      else m_planeBytes[p].clear();
      // These point into the panel's own bytes, and assign may have moved them, so they are set
      // anew after each copy.
      m_planes.data[p] = m_planeBytes[p].empty() ? nullptr : m_planeBytes[p].data();
      m_planes.linesize[p] = planes->linesize[p];
    }
    m_planes.width = planes->width;
    m_planes.height = planes->height;
    m_planes.fullRange = planes->fullRange;
    // Lets go of a decoder frame held from before, since the planes now point at copies.
    m_planes.owner.reset();
    m_planesFlag = true;
  } else if (pixels && header->biSizeImage) {
    const auto* p = static_cast<const uint8_t*>(pixels);
    m_pixels.assign(p, p + header->biSizeImage);
    m_planesFlag = false;
  } else {
    return;
  }
  m_hasPicture = true;
}

// Gives the picture as 24-bit rows, bottom row first, with rows padded to 4 bytes. Captions are
// not in it. False when there is no picture or its format cannot be read here. A picture that
// lives only in the renderer's surface also gives false, because m_planes and m_pixels are then
// empty.
bool CPanelDrawing::CopyPictureBits(int* width, int* height, std::vector<uint8_t>* bits) {
  Guard g(&m_drawLock);
  if (!m_hasPicture) return false;
  if (m_planesFlag) {
    const int w = m_planes.width, h = m_planes.height;
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> bgrx(size_t(w) * size_t(h) * 4);
    CPlaneScaler scaler;
    // The last argument turns the picture over, giving the bottom-up order that the packed branch
    // below produces too.
    if (!scaler.Scale(m_planes, RECT{0, 0, w, h}, ScaleTarget{bgrx.data(), long(w) * 4, w, h}, true)) return false;
    // Rounded up to a multiple of 4: a width of 90 needs 270 bytes and takes 272.
    const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    bits->assign(row * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        std::memcpy(&(*bits)[row * size_t(y) + size_t(x) * 3], &bgrx[(size_t(y) * size_t(w) + size_t(x)) * 4], 3);
    *width = w;
    *height = h;
    return true;
  }
  const BITMAPINFOHEADER& hd = m_header;
  const int bpp = hd.biBitCount;
  if ((bpp != 24 && bpp != 32) || hd.biClrImportant == 1 || hd.biWidth <= 0 || hd.biHeight == 0) return false;
  const int w = hd.biWidth, h = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
  const size_t inRow = (size_t(w) * size_t(bpp / 8) + 3) & ~size_t(3);
  // Divides the size instead of multiplying the row, so a large height cannot overflow the test.
  if (m_pixels.size() / inRow < size_t(h)) return false;
  const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
  bits->assign(row * size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    const int from = hd.biHeight < 0 ? h - 1 - y : y;  // top-down pictures turn over
    const uint8_t* in = &m_pixels[inRow * size_t(from)];
    for (int x = 0; x < w; ++x) std::memcpy(&(*bits)[row * size_t(y) + size_t(x) * 3], in + size_t(x) * size_t(bpp / 8), 3);
  }
  *width = w;
  *height = h;
  return true;
}

void CPanelDrawing::ClearPicture() {
  Guard g(&m_drawLock);
  m_hasPicture = false;
  m_pixels.clear();
  for (auto& p : m_planeBytes) p.clear();
  m_planes = FramePlanes{};
  // Without a stamp the next redraw is not compared with the last draw and cannot be skipped as
  // too close to it.
  m_hasStamp = false;
  m_inSurface = false;
  if (m_display) m_display->ClearSurfaces(0);
}

int CPanelDrawing::DrawFrame(const BITMAPINFOHEADER* header, const void* pixels, int code, int, int, bool count,
                             bool redraw, bool merge) {
  return Draw(header, pixels, nullptr, code, {.countFrame = count, .redraw = redraw, .mergeYV12 = merge});
}

int CPanelDrawing::DrawFramePlanes(const BITMAPINFOHEADER* header, const FramePlanes* planes, int code,
                                   uint16_t fieldDoubling, int, int, bool count, bool redraw, bool merge) {
  return Draw(header, nullptr, planes, code,
              {.fieldDoubling = fieldDoubling, .countFrame = count, .redraw = redraw, .mergeYV12 = merge});
}

// Must be called without the drawing lock when the Direct3D path may be on. Below, the lock is
// held and Draw enters it again on the same thread. The options leave countFrame off, so a redraw
// does not count towards the frame rate.
void CPanelDrawing::Redraw() {
  // The Direct3D lock comes before the drawing lock, as on the
  // hardware-decode thread.
  if (m_d3d->Mode() == 1 && m_d3d->HasManager()) {
    m_d3d->Redraw(m_fields->window);
    return;
  }
  Guard g(&m_drawLock);
  if (!m_hasPicture) {
    PaintNow();
    return;
  }
  // A copy, because Draw writes m_header from the header it is given.
  const BITMAPINFOHEADER header = m_header;
  if (m_inSurface && m_display)  // the renderer keeps it
    Draw(&header, nullptr, nullptr, m_lastResolution, {.fieldDoubling = m_fieldDoubling, .redraw = true});
  else if (m_planesFlag)
    Draw(&header, nullptr, &m_planes, m_lastResolution, {.fieldDoubling = m_fieldDoubling, .redraw = true});
  else
    Draw(&header, m_pixels.data(), nullptr, m_lastResolution, {.redraw = true});
}

// The common path of new frames and redraws. It returns 0 when the picture was handled or a redraw
// was skipped, and -1 when it was not drawn. The order matters: state checks come first, then the
// renderer check, which may replace m_display, and only then are format and key frame tested
// against the renderer that will draw.
int CPanelDrawing::Draw(const BITMAPINFOHEADER* header, const void* pixels, const FramePlanes* planes, int code,
                        const DrawOptions& options) {
  const uint16_t fieldDoubling = options.fieldDoubling;
  const bool count = options.countFrame, redraw = options.redraw, merge = options.mergeYV12;
  if (!header) return -1;
  RECT wr{};
  if (!GetWindowRect(m_fields->window, &wr) || IsRectEmpty(wr)) return -1;
  // The whole draw holds the lock, so the renderer and the back buffer cannot
  // go while in use, and the frame facts and the draw stamp are read under it;
  // a draw on another thread finds it taken and returns.
  if (!TryEnterCriticalSection(&m_drawLock)) return -1;
  struct Leave {
    CRITICAL_SECTION* cs;
    ~Leave() { LeaveCriticalSection(cs); }
  } leave{&m_drawLock};
  const FrameFacts& frame = m_fields->frame;
  // A redraw whose frame stamp is less than 30 from the last drawn one is skipped: with 1000
  // drawn, 1020 is skipped and 1040 is drawn. An equal stamp goes on, so the same picture can be
  // drawn again after a resize. The stamps are unsigned, hence the subtraction of the smaller from
  // the larger.
  if (redraw && m_hasStamp && frame.stamp != m_drawStamp) {
    const uint64_t d = frame.stamp > m_drawStamp ? frame.stamp - m_drawStamp : m_drawStamp - frame.stamp;
    if (d > 0 && d < 30) return 0;
  }
  m_drawStamp = frame.stamp;
  m_hasStamp = true;
  if (m_host) m_host->ClearStatusText();

  // True when Redraw passes the panel's own storage. Storing that again would copy a buffer onto
  // itself.
  const bool ownCopy = (pixels && pixels == m_pixels.data()) || (planes && planes == &m_planes);
  if (!m_drawingEnabled) {
    if (!ownCopy && !planes) StorePicture(header, pixels, nullptr);
    m_header = *header;
    return -1;
  }
  // The lock lets its own thread in again, so this flag is what stops a draw from starting inside
  // another draw.
  if (m_busy) return -1;
  m_busy = true;
  m_statusText.clear();  // a picture replaces "No Video" and the like
  // Declared after the lock's holder and so destroyed before it: the flag is cleared while the
  // lock is still held.
  struct Idle {
    bool* busy;
    ~Idle() { *busy = false; }
  } idle{&m_busy};

  const int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  if (frame.present && m_host) m_host->StartTimer(kTimerFrameRate, 1000);
  if (m_fields->status == 0) {
    m_hasPicture = false;
    return -1;
  }
  if (planes) {
    // Coded heights are rounded up to multiples of 16, so 1088 decoded rows match a header of
    // 1080.
    const int ph = (planes->width == 1920 && planes->height == 1088) ? 1080 : planes->height;
    if (planes->width != w || ph != h) {
      m_hasPicture = false;
      m_fields->bitRate = 0;
      return -1;
    }
  }
  UpdateCaptionBand(false);
  // Pictures are shown only in states 5 and 6, and the first one moves the panel to 6.
  if (m_fields->status != 5 && m_fields->status != 6) return -1;
  m_fields->status = 6;
  if (m_host) m_host->StopStartupTimer();
  // A redraw of what the renderer's video surface already holds.
  const bool keep = redraw && !pixels && !planes && m_inSurface;
  m_header = *header;
  m_fieldDoubling = fieldDoubling;
  if (count && m_host) m_host->CountFrame();

  // Renderer check.
  if (!m_rendererEnabled && !(m_fields->rendererOverride && m_recreate)) {
    m_recreate = 0;
    // On the GDI route a new code means a new shape, so the placement and the back buffer are made
    // again.
    if (code != m_lastResolution) {
      SetAspectForPicture(code, w, h);
      RECT client{};
      GetClientRect(m_fields->window, &client);
      CreateBackBuffer(RectWidth(client), RectHeight(client), false);
      PaintNow();
    }
  } else {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The format mark is 1 for planes, otherwise the low half of biClrImportant. A redraw from the
    // surface, or a merge, adds the renderer's present mark, so that the call by itself does not
    // force a rebuild.
    uint16_t yv12 = planes ? 1 : uint16_t(header->biClrImportant & 0xFFFF);
    if (merge || keep) yv12 = uint16_t(yv12 | m_yv12);
    if (yv12 > 1) yv12 = 0;
    // Any difference in screen size, code, picture size or format rebuilds the renderer, as its
    // surfaces were made for those values.
    const bool same = m_display && !m_recreate && sw == m_screenW && sh == m_screenH && code == m_lastResolution &&
                      w == m_lastSourceW && h == m_lastSourceH && yv12 == m_yv12;
    if (!same) {
      m_recreate = 0;
      m_yv12 = yv12;
      m_screenW = sw, m_screenH = sh;
      OnRendererReset(WPARAM(code), LPARAM(uint32_t(w & 0xFFFF) | uint32_t(h & 0xFFFF) << 16));
    }
    if (!m_drawingEnabled && m_display) return -1;
  }
  m_lastSourceW = w, m_lastSourceH = h;

  // Without the renderer only RGB rows can be shown; the YV12 mark alone then
  // keeps a picture off the window (see DrawThroughGdi).
  const bool isYv12 = planes || (header->biBitCount != 24 && header->biBitCount != 32);
  if (!m_display) {
    m_yv12 = 0;
    if (isYv12 && !planes) return -1;  // a YV12 buffer needs the renderer; planes and RGB go through GDI
  } else if (!keep && m_yv12 != (planes ? 1 : (header->biClrImportant & 0xFFFF))) {
    // The surface is set up for the other format, so the picture is refused instead of being read
    // wrongly.
    return -1;
  }
  if (!m_pictureAccepted) {
    // After a fallback the renderer waits for a key frame; without a renderer the picture is taken
    // at once.
    if (!frame.keyFrame && m_display) return -1;
    m_pictureAccepted = true;
  }

  int result = 0;
  if (m_display && m_rendererEnabled) {
    PanelDrawRecord record;
    record.x = 0, record.y = 0, record.width = m_picW, record.height = m_picH;
    record.sourceWidth = w, record.sourceHeight = h;
    record.rasterOperation = SRCCOPY;
    // The picture goes straight into the renderer's video surface, which then
    // holds it for redraws; the decoder's buffer is read during this call only.
    record.header = &m_header;
    // With both pointers null, ShowFrame has to use the picture already in its surface.
    record.pixels = keep ? nullptr : pixels;
    record.planes = keep ? nullptr : planes;
    record.fieldDoubling = fieldDoubling;
    record.upsideDown = m_fields->upsideDown;
    record.zoomMode = m_fields->zoomMode;
    std::memcpy(record.zoomRect, m_fields->zoomRect, sizeof record.zoomRect);
    record.marks = m_fields->marks;
    const bool single = (m_manager && m_manager->panelMaximised) || (m_manager && m_manager->division == 1);
    // Unscaled display needs a picture smaller than the area both ways and a panel that is
    // maximised or alone.
    record.oneToOne = m_oneToOne && w < m_picW && h < m_picH && single;
    if (record.oneToOne) {
      const int cx = std::max(0, (m_picW - w) / 2), cy = std::max(0, (m_picH - h) / 2);
      // When the centring offset moves, the window is repainted so that edges of the old position
      // do not stay.
      if (cx != m_centreX || cy != m_centreY) InvalidateRect(m_fields->window, nullptr, TRUE);
      m_centreX = cx, m_centreY = cy;
    }
    FillCaptions(&record);
    HRESULT hr = m_display->ShowFrame(&record, m_labelCount && m_labelsVisible ? m_labels.data() : nullptr);
    if (hr == S_OK && planes) {
      // Planes go straight to the composition: the panel keeps the frame
      // (a reference) to draw it again.
      if (!ownCopy) StorePicture(header, nullptr, planes);
      // The kept planes now serve redraws, so the packed copy is dropped and Redraw must not look
      // to the surface.
      m_pixels.clear();
      m_inSurface = false;
    } else if (hr == S_OK) {
      m_hasPicture = true;
      // The surface now holds the picture, and the panel's copies are freed. This is why
      // CreateRenderer clears m_hasPicture when it replaces such a renderer.
      m_inSurface = true;
      m_pixels.clear();
      for (auto& plane : m_planeBytes) plane.clear();
      m_planes = FramePlanes{};
    }
    if (FAILED(hr)) {
      // The renderer is rebuilt for the following frames; this picture is not tried again.
      OnRendererReset(WPARAM(code), LPARAM(uint32_t(w & 0xFFFF) | uint32_t(h & 0xFFFF) << 16));
      if (!m_drawingEnabled) return -1;
    }
    POINT origin{0, 0};
    ClientToScreen(m_fields->window, &origin);
    // The display's placement depends on where the window lies on the screen, so it is refreshed
    // after a move even if the size is the same.
    if (!(origin == m_screenOrigin)) {
      m_screenOrigin = origin;
      if (m_display) m_display->UpdatePictureRect(m_aspectWidth, m_aspectHeight);
      InvalidateRect(m_fields->window, nullptr, FALSE);
    }
    if (m_manager && m_manager->captionMode == 1 && m_backDc) {
      FillBands();
      DrawOverlays(m_backDc);
      HDC dc = GetDC(m_fields->window);
      // Only the rows above and below the picture are copied; copying the whole buffer would cover
      // what the renderer has just shown.
      BitBlt(dc, 0, 0, m_backW, m_picY, m_backDc, 0, 0, SRCCOPY);
      BitBlt(dc, 0, m_picY + m_picH, m_backW, m_backH - m_picY - m_picH, m_backDc, 0, m_picY + m_picH, SRCCOPY);
      ReleaseDC(m_fields->window, dc);
    }
  } else {
    // The back buffer is stretched again on resizes: the GDI path keeps its own copy.
    if (!ownCopy && !keep) StorePicture(header, pixels, planes);
    m_inSurface = false;
    if (!(m_planesFlag ? DrawPlanesThroughGdi(w, h) : DrawThroughGdi(m_header, m_pixels.data()))) result = -1;
  }
  // Set last, because the checks above compare the new code with the one drawn before.
  m_lastResolution = code;
  return result;
}

// Stretches packed 24 or 32-bit rows into the back buffer and adds the overlays. pixels must be
// m_pixels' data, since the size check is made on that vector.
bool CPanelDrawing::DrawThroughGdi(const BITMAPINFOHEADER& header, const void* pixels) {
  if (!m_backDc || (header.biBitCount != 24 && header.biBitCount != 32)) return false;
  const int w = header.biWidth, h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  const size_t need = size_t(w) * size_t(h) * size_t(header.biBitCount / 8);
  if (w <= 0 || h <= 0 || m_pixels.size() < need) return false;
  SetStretchBltMode(m_backDc, HALFTONE);
  BITMAPINFO info{};
  info.bmiHeader = header;
  const void* bits = pixels;
  const int bpp = header.biBitCount / 8;
  const bool tint = m_fields->eventHighlight2 && m_fields->frame.present && m_fields->frame.eventMask != 0 &&
                    BuildEventText(m_fields->eventMap, m_fields->eventMapCount, m_fields->frame.eventMask,
                                   m_fields->eventSource).flame;
  // Decoded rows have no gap, DIB rows are padded to 4 bytes: a 24-bit width
  // such as 90 goes through a 32-bit copy, as does the tint, which must not
  // touch the decoder's picture.
  if (tint || (bpp == 3 && (w * 3) % 4 != 0)) {
    m_tinted.resize(size_t(w) * size_t(h));
    const auto* src = static_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < m_tinted.size(); ++i) {
      const uint8_t* p = src + i * size_t(bpp);
      // The tint halves all three colours and adds 127 to red: white (255, 255, 255) becomes red
      // 254, green 127, blue 127.
      m_tinted[i] = tint ? uint32_t(p[0] / 2) | uint32_t(p[1] / 2) << 8 | uint32_t(p[2] / 2 + 127) << 16 | 0xFF000000u
                         : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
    }
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biSizeImage = DWORD(m_tinted.size() * 4);
    bits = m_tinted.data();
  }
  // Only the first 90 columns of a 92-wide picture are shown.
  const int srcW = w == 92 ? 90 : w;
  const RECT place = GdiPicturePlace(w, h);
  StretchDIBits(m_backDc, place.left, place.top, RectWidth(place), RectHeight(place), 0, 0,
                srcW, h, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  FinishGdiDraw(header.biClrImportant & 0xFFFF);
  return true;
}

// Gives the target in the back buffer: centred at its own size for one-to-one, otherwise the
// picture rectangle. In caption mode 1 a band is taken from both ends, so rows 0 to 480 with a
// band of 16 become 16 to 464.
RECT CPanelDrawing::GdiPicturePlace(int w, int h) const {
  const bool single = (m_manager && m_manager->panelMaximised) || (m_manager && m_manager->division == 1);
  if (m_oneToOne && w < m_picW && single) {
    const int cx = std::max(0, (m_picW - w) / 2), cy = std::max(0, (m_picH - h) / 2);
    return {m_picX + cx, m_picY + cy, m_picX + cx + w, m_picY + cy + h};
  }
  const int band = m_manager && m_manager->captionMode == 1 ? m_bandHeight : 0;
  return {m_picX, m_picY + band, m_picX + m_picW, m_picY + m_picH - band};
}

// The bands are filled before the overlays, which would otherwise be painted over. A mark of 1
// keeps the result in the back buffer and off the window.
void CPanelDrawing::FinishGdiDraw(uint32_t yv12Mark) {
  if (m_manager && m_manager->captionMode == 1) FillBands();
  DrawOverlays(m_backDc);
  if (yv12Mark != 1) PaintNow();
}

// Converts the kept planes to 32-bit pixels at display size, then tints and copies them. It reads
// m_planes, so StorePicture must have run first.
bool CPanelDrawing::DrawPlanesThroughGdi(int w, int h) {
  if (!m_backDc || w <= 0 || h <= 0) return false;
  // Converted once, at the size it is shown; the copy below does not stretch.
  const RECT place = GdiPicturePlace(w, h);
  const int pw = RectWidth(place), ph = RectHeight(place);
  // An area too small to show anything counts as drawn and not as a failure.
  if (pw <= 0 || ph <= 0) return true;
  m_tinted.resize(size_t(pw) * size_t(ph));
  const ScaleTarget target{reinterpret_cast<uint8_t*>(m_tinted.data()), long(pw) * 4, pw, ph};
  if (!m_gdiScaler.Scale(m_planes, RECT{0, 0, w, h}, target, m_fields->upsideDown, m_fieldDoubling != 0))
    return false;
  const bool tint = m_fields->eventHighlight2 && m_fields->frame.present && m_fields->frame.eventMask != 0 &&
                    BuildEventText(m_fields->eventMap, m_fields->eventMapCount, m_fields->frame.eventMask,
                                   m_fields->eventSource).flame;
  if (tint)
    for (uint32_t& p : m_tinted)
      p = ((p & 0xFF) / 2) | (((p >> 8) & 0xFF) / 2) << 8 | (((p >> 16) & 0xFF) / 2 + 127) << 16 | 0xFF000000u;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pw;
  info.bmiHeader.biHeight = -ph;  // top row first, as scaled
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = DWORD(m_tinted.size() * 4);
  StretchDIBits(m_backDc, place.left, place.top, pw, ph, 0, 0, pw, ph, m_tinted.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  FinishGdiDraw(0);
  return true;
}

}  // namespace vorn::render

namespace vorn::render {

// Hands a decoded surface to the Direct3D path. The header is built here only to carry the size
// and depth. A return of 0 means the caller has to draw another way. The drawing lock must not be
// held, since Frame takes the Direct3D lock and then calls back into FillDirect3DRecord.
int CPanelDrawing::DrawDirect3D(IDirect3DSurface9* surface, int width, int height) {
  if (!surface || m_d3d->Mode() != 1) return 0;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  const int attached = m_d3d->Frame(header, surface, m_fields->window);
  if (attached) m_hasPicture = true;
  return attached;
}

void CPanelDrawing::FillFisheyeRecord(PanelDrawRecord* r, int width, int height) {
  Guard g(&m_drawLock);
  // The fisheye view is letterboxed as the panel's own path would place this
  // picture.
  if (width > 0 && height > 0 && (width != m_fisheyeSourceW || height != m_fisheyeSourceH)) {
    // Remembered so that the shape is worked out again only when the source size changes, not on
    // each call.
    m_fisheyeSourceW = width, m_fisheyeSourceH = height;
    SetAspectForPicture(m_lastResolution, width, height);
  }
  GetPictureRectInWindow(&r->pictureRect);
  r->sourceWidth = width;
  r->sourceHeight = height;
  r->zoomMode = m_fields->zoomMode;
  for (int i = 0; i < 4; ++i) r->zoomRect[i] = m_fields->zoomRect[i];
  r->marks = m_fields->marks;
  FillCaptions(r);
}

// Called by the Direct3D path during its draw, with that path's lock held, so the drawing lock
// comes second here. The names are copied into extras, while the labels and line mark are passed
// as pointers to the panel's members.
CPanelDirect3D::FrameExtras CPanelDrawing::FillDirect3DRecord(PanelDrawRecord* r, const BITMAPINFOHEADER& header) {
  CPanelDirect3D::FrameExtras extras;
  Guard g(&m_drawLock);
  r->x = m_picX, r->y = m_picY, r->width = m_picW, r->height = m_picH;
  r->pictureRect = {m_picX, m_picY, m_picX + m_picW, m_picY + m_picH};
  r->sourceWidth = header.biWidth;
  r->sourceHeight = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  r->rasterOperation = 0x00CC0020;
  r->zoomMode = m_fields->zoomMode;
  for (int i = 0; i < 4; ++i) r->zoomRect[i] = m_fields->zoomRect[i];
  r->marks = m_fields->marks;
  r->oneToOne = m_oneToOne ? 1 : 0;
  FillCaptions(r);
  // The record's texts were copied bounded by FillCaptions; these are for
  // the snapshot's "%s %s" and "%s CH%d" lines and are drawn as text only.
  extras.siteName = m_fields->siteName;
  extras.cameraTitle = m_fields->cameraTitle;
  extras.channel = m_fields->channel;
  if (m_labelCount > 0 && m_labelsVisible && !m_labels.empty()) {
    r->subCellCount = m_labelCount;
    extras.labels = m_labels.data();
  }
  if (m_hasLineMark) extras.lineMark = &m_lineMark;
  return extras;
}

void CPanelDrawing::DestroyDisplay() {
  Guard g(&m_drawLock);
  // The picture's surface goes with the display, so Redraw must not count on it any more.
  m_inSurface = false;
  m_display.reset();
}

// Each direction finishes with one lock before taking the other, so the two are never held in the
// wrong order. To Direct3D, the display is destroyed first, and the reattach request makes the
// next frame take its device afresh.
void CPanelDrawing::SwitchRenderer(bool direct3D) {
  if (direct3D) {
    DestroyDisplay();
    {
      CMyLock lock(m_d3d->Lock());
      m_d3d->SetMode(1);
      m_d3d->SetDirect3DActive(1);
      m_d3d->RequestReattach();
    }
  } else {
    m_d3d->LeavePath();
    // The window shows the DirectDraw or GDI picture again at the next draw.
    Guard g(&m_drawLock);
    // Makes the next Draw build a new renderer, where one is enabled, even if the picture's size
    // and code are unchanged.
    m_recreate = 1;
  }
}

}  // namespace vorn::render
