#pragma once
// The drawing side of a viewer panel: the entry points through which each
// decoded picture reaches the screen, the choice between the DirectDraw
// renderer and plain GDI, the panel's back buffer, the picture rectangle and
// aspect rules, the renderer's creation and reset, the per-frame draw record
// with its captions, and the window's paint and erase handling.
//
// Threads: DrawFrame and DrawFramePlanes run on the connection's delivery
// thread and on the user-interface thread (Redraw); everything else on the
// user-interface thread. The drawing lock guards the renderer, the back
// buffer, the last picture, the busy flag, the sub-cell labels and the user
// captions. A draw that finds another thread drawing returns -1 at once.
//
// State of a draw (DrawFrame):
//   empty window -> -1;  redraw within 30 stamp units -> 0;
//   drawing disabled -> picture stored, -1;  busy -> -1;
//   panel state not 5/6 -> -1;  renderer check (re-creation on any change);
//   DirectDraw path (CDisplay) | GDI path (back buffer) -> 0.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/sync.h"
#include "platform/gdi/gdi.h"
#include "render/captions.h"
#include "render/display.h"
#include "render/panel_direct3d.h"
#include "render/panel_draw_record.h"

namespace vorn::render {

constexpr UINT kMsgRendererReset = 1262;  // WM_USER + 238
constexpr UINT kTimerFrameRate = 100;
constexpr UINT kTimerFlameBlink = 9;
constexpr UINT kTimerThermalBlink = 10;
constexpr uint32_t kFlagEndOnOutOfMemory = 0x2000;

// What the drawing side reads of the viewer manager.
struct ManagerDrawSettings {
  bool present = true;
  int32_t captionFontHeight = 12;
  int32_t captionMode = 0;
  COLORREF captionColour = RGB(255, 255, 255);
  uint32_t flags = 1;         // low 12 bits: the connection mode
  bool panelMaximised = false;
  int32_t division = 4;
  std::string dateFormat = kDefaultDateFormat;
};

struct ResolutionEntry {
  int32_t code = 0;
  int32_t width = 0, height = 0;
};

// The fields of the last received frame that captions and the draw read.
struct FrameFacts {
  bool present = false;       // the panel holds a received frame
  uint64_t stamp = 0;         // first two words of the hand-off record
  int64_t time = 0;           // header 44
  int16_t zoneA = 0;          // header 56
  uint8_t daylightA = 0;      // header 52
  uint64_t eventMask = 0;     // header 16
  uint8_t cells[16] = {};     // header 25..40
  uint8_t tamper = 0;         // header 36
  uint8_t encodingType = 0;   // header 33
  bool keyFrame = false;      // header 112
};

// The panel's fields the drawing side reads; the panel keeps them current
// under the drawing lock (see Lock()).
struct PanelFields {
  HWND window = nullptr;
  int32_t status = 0;           // 5, 6 draw; 6 and above: video shown
  int32_t channel = 255;        // 1-253 shown; 254 remote
  std::string siteName;
  std::string cameraTitle;      // as the device sent it; copied bounded
  std::string deviceTitle;      // the device's title table entry of the channel, shown without cameraTitle
  uint32_t captionFlags[12] = {1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
  int32_t viewMode = VIEWMODE_RATIO;  // a ViewMode
  int32_t topStrip = 15, bottomStrip = 15;
  bool eventHighlight1 = false, eventHighlight2 = false;
  std::vector<ResolutionEntry> resolutionMap;
  uint8_t videoStandard = 0;
  uint8_t rendererOverride = 0;
  int32_t zoomMode = 0;
  double zoomRect[4] = {};
  MarksBlock marks;
  DiscBlock disc;
  bool cellGrid = false;
  bool borderOverride = false;
  bool eventBorder = false;     // the picture one line lower
  bool upsideDown = false;
  FrameFacts frame;
  uint32_t eventMap[64] = {};
  uint32_t eventMapCount = 0;
  int32_t eventSource = 0;
  bool tamperTest = false;
  bool gpsSwitch = false;
  GpsFields gps;
  int32_t userCount = -1;
  bool userCountValid = false;
  bool recording = false;
  int64_t recordingStart = 0;
  int64_t recordingDuration = 0;
  bool ptzCapable = false;
  int32_t presetGroup = -1;
  std::string frameRateText;
  double bitRate = 0;
  std::string streamSuffix;
  bool blinkFlameVisible = true, blinkThermalVisible = true;
};

// The event text of the panel's last frame: "MD" for motion, then " S<n>"
// for each sensor; empty without a frame. Under the drawing lock.
std::string CurrentEventText(const PanelFields& fields);

// What the drawing side asks of its panel window.
class PanelDrawHost {
 public:
  virtual ~PanelDrawHost() = default;
  virtual void PostToPanel(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void StartTimer(UINT id, UINT ms) = 0;  // no-op when running
  virtual void StopStartupTimer() = 0;
  virtual void ClearStatusText() = 0;
  virtual void CountFrame() = 0;
  // Ends the host process with a failure code (opt-in on out of memory).
  virtual void EndProcess(int code) = 0;
};

class CPanelDrawing {
 public:
  CPanelDrawing(PanelFields* fields, const ManagerDrawSettings* manager, PanelDrawHost* host);
  ~CPanelDrawing();
  CPanelDrawing(const CPanelDrawing&) = delete;
  CPanelDrawing& operator=(const CPanelDrawing&) = delete;

  CRITICAL_SECTION* Lock() { return &m_drawLock; }
  // Makes the renderer; tests give a counting one.
  void SetDisplayFactory(std::function<std::unique_ptr<CDisplay>()> factory) { m_factory = std::move(factory); }

  // A DIB picture (bottom-up 24/32 bit, or YV12 marked by biClrImportant 1)
  // of header->biSizeImage bytes, read during the call only: the renderer's
  // video surface or the panel's own copy keeps it for redraws.
  // DrawFramePlanes is the live path: the decoder's planes, converted and
  // scaled in one pass into the renderer's composition (or, through GDI,
  // into the back buffer) at the panel's size. Planes with an owner are kept
  // by that reference for redraws and zoom; others are copied.
  int DrawFrame(const BITMAPINFOHEADER* header, const void* pixels, int resolutionCode, int, int, bool countFrame,
                bool redraw, bool mergeYV12);
  int DrawFramePlanes(const BITMAPINFOHEADER* header, const FramePlanes* planes, int resolutionCode,
                      uint16_t fieldDoubling, int, int, bool countFrame, bool redraw, bool mergeYV12);
  void Redraw();
  // The hardware-decode thread: a picture as a surface of the connection's
  // device, drawn through the Direct3D path while its mode is 1. 0 when the
  // panel could not take the device (the caller draws the picture otherwise).
  int DrawDirect3D(IDirect3DSurface9* surface, int width, int height);
  CPanelDirect3D& Direct3D() { return *m_d3d; }
  // The renderer switch: on destroys the display, off leaves the Direct3D
  // path; then the mode is stored. User-interface thread.
  void SwitchRenderer(bool direct3D);
  // Under the drawing lock: the display and its word go.
  void DestroyDisplay();
  // Drops the last picture (the connection went).
  void ClearPicture();

  HRESULT CreateRenderer(HWND window, int resolutionCode, int width, int height);
  LRESULT OnRendererReset(WPARAM resolutionCode, LPARAM size);
  void OnPaint(HDC hdc);
  BOOL OnEraseBkgnd(HDC hdc);
  void ResizeBackBuffer();
  void CreateBackBuffer(int width, int height, bool flag);
  void DestroyBackBuffer();
  void PaintNow();
  int UpdateCaptionBand(bool force);
  void ComputePictureRect(int clientWidth, int clientHeight);
  // User-interface thread, after the panel's view mode changed: blanks the
  // back buffer, places the picture again and has the renderer made anew for
  // it, so the next picture is drawn in the new place.
  void RefitPicture();
  void SetAspectForPicture(int resolutionCode, int width, int height);
  void SetSubCellInfo(int count, const std::string* names, const uint32_t* states);
  void SetSubCellLabelsVisible(bool visible);
  void SetUserCaption(const char* text, int slot, int durationSeconds);
  int GetAspect(bool height) const;
  void GetPictureRectInWindow(RECT* out) const;
  void SetLineMark(const LineMark* mark);
  void SetRendererEnabled(bool on) { m_rendererEnabled = on; }
  void SetDrawingEnabled(bool on) { m_drawingEnabled = on; }
  void ToggleOneToOne() { m_oneToOne = !m_oneToOne; }
  // The twelve caption switches: stored only when they differ, then the
  // captions are drawn again. False when nothing changed.
  bool SetCaptionFlags(const uint32_t flags[12]);
  void GetCaptionFlags(uint32_t flags[12]) const;
  // Any thread: the pictures come from the hardware path; the next captions
  // mark it when caption switch 8 is on.
  void SetHardwareDecoded(bool on) { m_hardwareDecoded.store(on, std::memory_order_relaxed); }
  // The panel's status message ("No Video", "Connecting ..."), centred in
  // the back buffer by the paint; empty for none.
  void SetStatusText(const std::string& text);
  void DrawStatusText(HDC hdc);

  // Builds the caption fields of a record (shared with the other paths).
  void FillCaptions(PanelDrawRecord* record);
  // Any thread: the captions, zoom and marks of a fisheye frame of w x h,
  // and where the picture lies in the window (a new size sets the aspect).
  void FillFisheyeRecord(PanelDrawRecord* record, int width, int height);
  // Draws the captions with GDI into a context (the GDI path and the bands).
  void DrawOverlays(HDC hdc);
  // Draws a caption text the way every GDI caption is drawn.
  void DrawCaptionText(HDC hdc, int x, int y, const char* text, COLORREF colour, int height, bool outlined);

  // State for tests and the panel.
  float AspectWidth() const { return m_aspectWidth; }
  float AspectHeight() const { return m_aspectHeight; }
  RECT PictureRect() const { return {m_picX, m_picY, m_picX + m_picW, m_picY + m_picH}; }
  int BandHeight() const { return m_bandHeight; }
  CDisplay* Display() const { return m_display.get(); }
  uint16_t YV12() const { return m_yv12; }
  HDC BackBuffer() const { return m_backDc; }
  // Any thread: the panel's paint asks it without the drawing lock.
  bool HasPicture() const { return m_hasPicture; }
  bool PictureAccepted() const { return m_pictureAccepted; }
  // The last planar picture (by reference; empty when the last picture was
  // not planar). The caller holds Lock(), which keeps a draw from replacing
  // it or the pixels shown.
  FramePlanes LastPlanes() const { return m_planesFlag ? m_planes : FramePlanes{}; }
  // Any thread: the last picture at its decoded size as a bottom-up 24-bit
  // DIB whose rows are padded to four bytes, converted under Lock() so a
  // draw cannot replace it half-way. False without a picture (or for a
  // packed YV12 one).
  bool CopyPictureBits(int* width, int* height, std::vector<uint8_t>* bits);

 private:
  // How one draw treats its picture.
  struct DrawOptions {
    uint16_t fieldDoubling = 0;
    bool countFrame = false;  // the frame counts towards the panel's rate
    bool redraw = false;      // a repeat of the stored picture: skipped when the stamp barely moved
    bool mergeYV12 = false;
  };
  int Draw(const BITMAPINFOHEADER* header, const void* pixels, const FramePlanes* planes, int resolutionCode,
           const DrawOptions& options);
  void StorePicture(const BITMAPINFOHEADER* header, const void* pixels, const FramePlanes* planes);
  bool DrawThroughGdi(const BITMAPINFOHEADER& header, const void* pixels);
  bool DrawPlanesThroughGdi(int width, int height);
  // Where the GDI path puts a picture of w x h in the back buffer.
  RECT GdiPicturePlace(int w, int h) const;
  void FinishGdiDraw(uint32_t yv12Mark);
  void FillBands();
  void LayoutSubCells();
  void DrawStatusMarkTexts(HDC hdc, const PanelDrawRecord& r, int x, int y);

  CPanelDirect3D::FrameExtras FillDirect3DRecord(PanelDrawRecord* record, const BITMAPINFOHEADER& header);

  PanelFields* m_fields;
  const ManagerDrawSettings* m_manager;
  PanelDrawHost* m_host;
  std::unique_ptr<CPanelDirect3D> m_d3d;  // its own lock, taken before the drawing lock
  std::function<std::unique_ptr<CDisplay>()> m_factory;
  CaptionTexts m_texts;
  CRITICAL_SECTION m_drawLock;

  // guarded by m_drawLock
  HDC m_backDc = nullptr;
  HBITMAP m_backBitmap = nullptr;
  HGDIOBJ m_backOld = nullptr;
  int m_backW = 0, m_backH = 0;
  int m_picX = 0, m_picY = 0, m_picW = 0, m_picH = 0;
  float m_aspectWidth = 360.0f, m_aspectHeight = 243.0f;
  int m_fontHeight = 0, m_bandHeight = 0;
  std::unique_ptr<CDisplay> m_display;
  bool m_rendererEnabled = true;
  int m_recreate = 1;
  bool m_drawingEnabled = true;
  bool m_busy = false;
  bool m_pictureAccepted = false;
  uint16_t m_yv12 = 0;
  int m_lastResolution = -1;
  int m_fisheyeSourceW = 0, m_fisheyeSourceH = 0;  // the last fisheye picture's size
  int m_lastSourceW = 0, m_lastSourceH = 0;
  int m_screenW = 0, m_screenH = 0;
  POINT m_screenOrigin{};
  // The last picture: the panel's own copy of a buffer the decoder reuses,
  // or a reference to the decoder's frame (m_planes.owner).
  BITMAPINFOHEADER m_header{};
  std::vector<uint8_t> m_pixels;
  std::vector<uint8_t> m_planeBytes[3];
  FramePlanes m_planes;
  std::atomic<bool> m_hasPicture{false};  // written under m_drawLock, read without it
  std::atomic<bool> m_hardwareDecoded{false};  // written by the decode threads, read by every draw
  bool m_planesFlag = false;
  bool m_inSurface = false;  // the last picture is the one in the renderer's video surface
  uint16_t m_fieldDoubling = 0;
  bool m_hasStamp = false;
  uint64_t m_drawStamp = 0;
  std::vector<SubCellLabel> m_labels;
  int m_labelGrid = 0;
  uint8_t m_labelCount = 0;
  bool m_labelsVisible = true;
  struct UserCaption {
    std::string text;
    int64_t start = 0;
    uint16_t duration = 0;
    bool set = false;
  } m_captions[2];
  bool m_oneToOne = false;
  int m_centreX = 0, m_centreY = 0;
  bool m_limitLatch = false;
  LineMark m_lineMark;
  bool m_hasLineMark = false;
  std::vector<uint32_t> m_tinted;
  CPlaneScaler m_gdiScaler;
  StatusMark m_icons[4];
  std::string m_statusText;
};

}  // namespace vorn::render
