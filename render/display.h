#pragma once
// CDisplay: the DirectDraw renderer of one viewer panel. One set of
// DirectDraw objects per display device of the virtual desktop: a primary
// surface clipped to the panel window, a video surface for the decoded
// picture, seven caption surfaces (text and marks on black) and a
// composition surface in which picture and captions meet before they go to
// the screen.
//
// No lock of its own: the panel calls every operation with its drawing lock
// held, from the decode thread or the user-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/ddraw/ddraw.h"
#include "render/panel_draw_record.h"
#include "render/plane_scaler.h"
#include "render/view_mode.h"

class CDIBitmap;

namespace vorn::render {

constexpr HRESULT kDisplayFallback = MakeHresult(0x70800000);  // video surface fell back to RGB
constexpr int kCaptionSurfaces = 7;

// Inputs of the last overlay painting; all zero means "repaint everything".
struct CaptionCache {
  RECT area{};
  int32_t fontHeight = 0;
  double zoomRect[4] = {};
  uint32_t oneToOne = 0;
  int32_t centreCross = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;
  int32_t dottedBorder = 0;
  uint32_t redBorder = 0;
  MarksBlock marks;
  uint32_t markFlags[5] = {};
  char statusText[80] = {};
  char statusText2[15] = {};
  char statusText3[15] = {};
  char topRightText[16] = {};
  char bottomRightLine1[80] = {};
  char bottomRightLine2[32] = {};
  char topLeftLine3[32] = {};
  char fontFace[30] = {};
  char infoText[256] = {};
  uint8_t discOn = 0;
  DiscBlock disc;
  uint32_t cellGridFlag = 0;
  uint8_t cellBits[16] = {};
  uint8_t subCellCount = 0;
  char topLeftLine1[128] = {};
  char topLeftLine2[128] = {};
  char title[50] = {};
  uint8_t line2Centred = 0;
  std::unique_ptr<std::string> leftText;   // owned copies
  std::unique_ptr<std::string> rightText;
  bool hasLineMark = false;
  LineMark lineMark;
  COLORREF textColour = 0;
  uint8_t largeText1On = 0, largeText2On = 0;
  char largeText1[32] = {};
  char largeText2[32] = {};
  void Clear() { *this = CaptionCache{}; }
};

struct MonitorNode {
  GUID guid{};  // all zero for the device without a GUID
  char description[200] = {};
  HMONITOR monitor = nullptr;
  plat::com::ComPtr<IDirectDraw7> directDraw;
  plat::com::ComPtr<IDirectDrawSurface7> primary;
  plat::com::ComPtr<IDirectDrawSurface7> video;
  SIZE captionSizes[kCaptionSurfaces] = {};
  plat::com::ComPtr<IDirectDrawSurface7> captions[kCaptionSurfaces];
  plat::com::ComPtr<IDirectDrawSurface7> composition;
  // The part of each caption surface holding anything but black (empty: all
  // black), so the composition blits only what shows.
  RECT captionInk[kCaptionSurfaces] = {};
  // Planar pictures are scaled straight into the composition: the picture
  // and, while zoomed, the minimap, each with its own context.
  CPlaneScaler pictureScaler, minimapScaler;
};

// Where the picture lies in a window of wo x ho for an aspect, view mode
// (1 full, 2 ratio, 3 caption area) and caption band, in client coordinates.
RECT PlacePicture(int wo, int ho, float aspectWidth, float aspectHeight, int viewMode, int band);
// Caption surface sizes for a surface rectangle of w x h.
void CaptionSurfaceSizes(int w, int h, SIZE out[kCaptionSurfaces]);
// The video surface size for a picture (92 wide becomes 90; wide pictures of
// few lines get their lines doubled).
SIZE VideoSurfaceSize(int videoWidth, int videoHeight);

class CDisplay {
 public:
  CDisplay();
  virtual ~CDisplay();
  CDisplay(const CDisplay&) = delete;
  CDisplay& operator=(const CDisplay&) = delete;

  virtual void ReleaseDevices();

  // Set-up: 0, kDisplayFallback (the YV12 flag is then cleared) or a failure.
  // Virtual, as the renderer calls below, so tests can count them.
  virtual HRESULT CreateDisplay(HWND window, int videoWidth, int videoHeight, float aspectWidth, float aspectHeight);
  void SetViewMode(uint16_t mode, int16_t captionBand) {
    m_viewMode = mode;
    m_captionBand = captionBand;
  }
  virtual HRESULT UpdatePictureRect(float aspectWidth, float aspectHeight);
  // The drawing tints the picture's event marks while the flag is set.
  void SetHighlight(bool on) { m_eventHighlight = on; }
  void SetEventHighlight(bool on) { SetHighlight(on); }
  // Not owned; null for none. Read during each draw.
  void SetLineMark(const LineMark* mark) { m_lineMark = mark; }
  // Fills every surface with the colour and empties the caption cache.
  virtual HRESULT ClearSurfaces(DWORD colour);
  static bool MapRectToMonitor(const RECT& screen, HMONITOR monitor, RECT* out);

  // One frame: picture into each touched monitor's video surface, captions,
  // composition, then the present (a planar picture on one monitor goes
  // straight into the window). 0; S_FALSE when the picture could not be
  // read (nothing new shown); E_FAIL without monitors or when a monitor's
  // drawing failed.
  virtual HRESULT ShowFrame(PanelDrawRecord* record, const SubCellLabel* labels);
  HRESULT PresentFrame();
  // A window whose client width changed places the picture again.
  void FollowWindow();
  // Clears every surface with `fill` and writes up to three lines (11-pixel
  // "Arial", weight 600) on each RGB video surface, then presents. YV12
  // video surfaces take no text (E_NOTIMPL after the clear).
  HRESULT ShowStatusMessage(DWORD fill, const char* line1, const char* line2, const char* line3);

  uint16_t GetYV12() const { return m_yv12; }
  void SetYV12(uint16_t on) { m_yv12 = on; }
  const RECT& PictureRect() const { return m_pictureRect; }
  const RECT& SurfaceRect() const { return m_surfaceRect; }
  const std::vector<std::unique_ptr<MonitorNode>>& Monitors() const { return m_monitors; }
  const CaptionCache& Cache() const { return m_cache; }
  bool EventHighlight() const { return m_eventHighlight; }
  uint16_t ViewMode() const { return m_viewMode; }
  int16_t CaptionBand() const { return m_captionBand; }

 private:
  HRESULT EnumerateMonitors();
  HRESULT CreateMonitorSurfaces(int videoWidth, int videoHeight, bool* fellBack);
  void RestoreNode(MonitorNode& node);

  uint16_t m_yv12 = 0;
  CaptionCache m_cache;
  bool m_eventHighlight = false;
  float m_aspectWidth = 360.0f;
  float m_aspectHeight = 243.0f;
  std::vector<std::unique_ptr<MonitorNode>> m_monitors;
  HWND m_window = nullptr;
  int32_t m_windowed = 0;
  RECT m_pictureRect{};
  RECT m_surfaceRect{};
  int32_t m_lastClientWidth = 0, m_lastClientHeight = 0;
  const LineMark* m_lineMark = nullptr;
  uint16_t m_viewMode = VIEWMODE_FULL;
  int16_t m_captionBand = 0;
};

// The drawing of one frame on one monitor. Local to ShowFrame.
class CMonitorDrawContext {
 public:
  CMonitorDrawContext(MonitorNode& node, const CDisplay& display);
  ~CMonitorDrawContext();

  // 1 when there is no video surface; S_FALSE when the picture could not be
  // read (captions and composition skipped); otherwise 0 or a failure.
  HRESULT DrawOnMonitor(PanelDrawRecord* record, const SubCellLabel* labels, CaptionCache* cache,
                        const LineMark* lineMark);
  // A planar picture and its captions straight into the window at `dst` of
  // the primary surface, without the composition and its copy. 0 when drawn,
  // S_FALSE when the picture could not be read, DDERR_UNSUPPORTED when only
  // DrawOnMonitor and the present can show it (hidden parts, a size that is
  // not the composition's, a tint or a one-to-one picture).
  HRESULT DrawPlanesIntoWindow(PanelDrawRecord* record, const SubCellLabel* labels, CaptionCache* cache,
                               const LineMark* lineMark, IDirectDrawSurface7* primary, const RECT& dst);

  // The copy family into a locked video surface. Each reads only what the
  // source holds (`sourceBytes` of a pixel buffer, the planes as described)
  // and writes only within pitch x rows of the surface. False when the source
  // is too small for the picture.
  static bool CopyPlanesDoubled(const FramePlanes* planes, const DDSURFACEDESC2& desc, int w, int h);
  static bool CopyYV12Doubled(const uint8_t* src, size_t sourceBytes, const DDSURFACEDESC2& desc, int w, int h);
  static bool CopyPlanesTinted(const FramePlanes* planes, const DDSURFACEDESC2& desc, int w, int h);
  static bool CopyYV12Tinted(const uint8_t* src, size_t sourceBytes, const DDSURFACEDESC2& desc, int w, int h);
  static bool CopyPlanes(const FramePlanes* planes, const DDSURFACEDESC2& desc, bool upsideDown, bool fieldDoubling);
  static bool CopyYV12(const uint8_t* src, size_t sourceBytes, const DDSURFACEDESC2& desc, int w, int h);
  // A planar picture converted and scaled in one pass into the composition
  // where the video surface would have been blitted (whole, one to one, or
  // the zoomed part and the minimap). False when it could not be read.
  bool ScalePlanesIntoComposition(const PanelDrawRecord& record);
  // The same into rows of 32-bit pixels of the composition's size, `spare`
  // pixels after each of them not ours to change.
  bool ScalePlanesInto(const PanelDrawRecord& record, uint8_t* base, long pitch, int width, int height, int spare);
  // RGB sources (rows of w x bytesPerPixel, no gap; bottom-up unless
  // `topDown`, as a negative bitmap height says).
  static bool CopyRgb(const uint8_t* src, size_t sourceBytes, int bytesPerPixel, const DDSURFACEDESC2& desc, int w,
                      int h, bool doubled, bool tinted, bool topDown = false);

  // The overlay (caption surfaces), painted only when its inputs changed.
  HRESULT UpdateOverlay(int x0, int y0, int x1, int y1, const PanelDrawRecord& record, const SubCellLabel* labels,
                        const LineMark* lineMark, CaptionCache* cache);
  static bool OverlayChanged(const RECT& area, const PanelDrawRecord& record, const LineMark* lineMark,
                             const CaptionCache& cache);
  static void StoreOverlayState(const RECT& area, const PanelDrawRecord& record, const LineMark* lineMark,
                                CaptionCache* cache);
  HRESULT DrawOutlinedText(HDC hdc, HFONT font, const char* text, int x, int y, COLORREF background,
                           COLORREF colour);

  // Surface helpers. PaintBitmap stretches a bitmap over the video surface
  // (its own size when width or height is 0): E_INVALIDARG without bitmap or
  // surface, E_NOTIMPL on a FOURCC surface. The loaders read a bitmap from
  // the library's own pictures or a ".bmp" file and paint it.
  HRESULT PaintBitmap(HBITMAP bitmap, int width, int height);
  HRESULT PaintBitmapResource(int id);
  HRESULT PaintBitmapFile(const std::string& path);
  HRESULT PaintDib(const CDIBitmap& dib);
  // A GDI colour as the video surface's pixel value, masked to its depth;
  // CLR_INVALID when it cannot be read.
  DWORD ColorToSurfaceValue(COLORREF colour);
  // Sets the source colour key of the video surface, or of the seven caption
  // surfaces.
  HRESULT SetSourceColorKey(COLORREF colour, bool captions);
  HRESULT FillWithColorKey(COLORREF colour);
  // The shift and bit width of a colour mask (0x00FF0000: 16 and 8).
  static void MaskShift(DWORD mask, int* shift, int* bits);
  // An ellipse (pen RGB(2, 2, 2), brush of the disc's colour) placed as the
  // disc is, on the marks layer of an area of aw x ah.
  HRESULT PaintEllipse(const DiscBlock& disc, int aw, int ah);
  // One outlined line of text on the video surface.
  HRESULT PaintTextLine(const char* text, int x, int y, COLORREF colour);

  // Painters' results of the last UpdateOverlay, for tests: which surfaces
  // were repainted.
  bool Repainted(int surface) const { return repainted_[surface]; }

 private:
  using Painter = void (CMonitorDrawContext::*)(HDC, int sw, int sh, const PanelDrawRecord&, const SubCellLabel*,
                                                const LineMark*);
  void BlitCaptions(int fontHeight);
  // The inked part of each caption surface and where it goes in the
  // composition, cut to it from `firstColumn` on; `put` takes (surface,
  // source, destination).
  void PlaceCaptions(int fontHeight, int firstColumn,
                     const std::function<void(int, const RECT&, const RECT&)>& put) const;
  // Caption surfaces over rows of the composition's size (columns from
  // `firstColumn` on), black as the key.
  void KeyCaptionsInto(int fontHeight, uint8_t* base, long pitch, int firstColumn);
  HRESULT Paint(int surface, Painter painter, const PanelDrawRecord& record, const SubCellLabel* labels,
                const LineMark* lineMark);
  void DrawTopLeft(HDC, int, int, const PanelDrawRecord&, const SubCellLabel*, const LineMark*);
  void DrawStatusLine(HDC, int, int, const PanelDrawRecord&, const SubCellLabel*, const LineMark*);
  void DrawBottomRight(HDC, int, int, const PanelDrawRecord&, const SubCellLabel*, const LineMark*);
  void DrawTopRight(HDC, int, int, const PanelDrawRecord&, const SubCellLabel*, const LineMark*);
  void DrawLeftText(HDC, int, int, const PanelDrawRecord&, const SubCellLabel*, const LineMark*);
  void DrawRightText(HDC, int, int, const PanelDrawRecord&, const SubCellLabel*, const LineMark*);
  void DrawMarks(HDC, int, int, const PanelDrawRecord&, const SubCellLabel*, const LineMark*);
  void DrawZoomFrames(HDC, int sw, int sh, const PanelDrawRecord&);
  void DrawGuideMarks(HDC, int sw, int sh, const PanelDrawRecord&);
  void DrawShadedDisc(HDC, const PanelDrawRecord&);
  void DrawCellGrid(HDC, const PanelDrawRecord&);
  void DrawLineOverlay(HDC, int sw, int sh, const LineMark&);
  void DrawIcon(HDC, const StatusMark&, int x, int y, int size);

  bool eventHighlight_;
  RECT surfaceRect_;
  int displayBits_ = 32;
  plat::com::ComPtr<IDirectDrawSurface7> video_;
  DDSURFACEDESC2 lastDesc_{};
  HWND window_;
  SIZE captionSizes_[kCaptionSurfaces] = {};
  plat::com::ComPtr<IDirectDrawSurface7> captions_[kCaptionSurfaces];
  plat::com::ComPtr<IDirectDrawSurface7> composition_;
  RECT* captionInk_;
  CPlaneScaler* pictureScaler_;
  CPlaneScaler* minimapScaler_;
  uint16_t yv12_;
  int32_t fontHeight_ = 0;
  HFONT font_ = nullptr;
  RECT area_{};
  const CaptionCache* before_ = nullptr;  // the cache as it was when this frame's overlay began
  bool repainted_[kCaptionSurfaces] = {};
};

// The 128 x 128 shading table of the disc mark, [row][column].
const uint8_t* DiscTable();

}  // namespace vorn::render
