#pragma once
// What the control object holds of the viewer manager: the grid of panels in
// the control's window, indexed by monitor number. The viewer library makes
// the real one (MakeViewerManager); the null manager here has no panels.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "imports/vornnet/frame_header.h"
#include "imports/vornnet/messages.h"
#include "platform/ui/window.h"

class CConnectionCore;
class CVORNMonitorCtrl;
class CHandOffEvents;
struct HandOffSettings;

// The fisheye settings dialog's export (WM_USER+1101): lParam owns a heap
// record of 24 bytes: the channel (16-bit), 1, 0, then the centre x and y,
// the inner and outer radius (percent) and the start angle as 32-bit floats.
using FisheyeExportRecord = std::array<uint8_t, 24>;
inline void ReleaseFisheyeExportRecord(LPARAM record) { delete reinterpret_cast<FisheyeExportRecord*>(record); }

class CViewerManagerLink {
 public:
  virtual ~CViewerManagerLink() = default;
  // Panels laid out now; the null manager has none.
  virtual int PanelCount() const { return 0; }
  // User-interface thread, from the control window's creation: creates the
  // manager's window filling `client` of the control window, and its panels.
  virtual void CreatePanels(HWND controlWindow, const RECT& client) {
    (void)controlWindow;
    (void)client;
  }
  // User-interface thread, on every size change of the control window.
  virtual void LayOut(int width, int height) {
    (void)width;
    (void)height;
  }
  // User-interface thread: lays out `division` panels (1 to 144).
  virtual bool SetDivision(int division) {
    (void)division;
    return true;
  }
  // User-interface thread: the panels' icon style, whose low 12 bits are the
  // connection mode (3 records AVI).
  virtual void SetIconStyle(uint16_t style) { (void)style; }
  // User-interface thread: the view mode by which every panel, and every
  // panel made later, places its picture (1 full, 2 keep the aspect, 3 keep
  // it below the caption strip). False when there are no panels to keep it.
  virtual bool SetViewMode(uint16_t mode) {
    (void)mode;
    return false;
  }
  // The view mode last set; 1 (full) before any.
  virtual uint16_t ViewMode() const { return 1; }
  // User-interface thread, under the control lock: the grid's twelve caption
  // switches, which every panel takes when they are written, and one panel's
  // own. False (and `flags` untouched) without a viewer or without the panel.
  virtual bool CopyCaptionFlags(int32_t (&flags)[12]) const {
    (void)flags;
    return false;
  }
  virtual bool SetCaptionFlags(const int32_t (&flags)[12]) {
    (void)flags;
    return false;
  }
  virtual bool GetPanelCaptionFlags(int monitor, int32_t (&flags)[12]) const {
    (void)monitor;
    (void)flags;
    return false;
  }
  virtual bool SetPanelCaptionFlags(int monitor, const int32_t (&flags)[12]) {
    (void)monitor;
    (void)flags;
    return false;
  }
  // User-interface thread: every panel's renderer switch, the Direct3D path
  // on or off (the panels' hardware-decoding state).
  virtual void RefreshHardwareState(bool direct3D) { (void)direct3D; }
  // Selection, menu buttons and display settings of the grid (user-interface
  // thread). The null manager keeps nothing and reports no panel.
  virtual void SelectPanelAt(int x, int y) { (void)x; (void)y; }
  virtual int FocusedPanel() const { return 0; }
  virtual void SetFocusedPanel(int monitor) { (void)monitor; }
  virtual void SwapPanels(int from, int to) { (void)from; (void)to; }
  // The five menu-button switches: recording, PTZ, audio, (unused), disconnect.
  virtual bool GetMenuButtons(int32_t (&flags)[5]) const { (void)flags; return false; }
  virtual void SetMenuButtons(const int32_t (&flags)[5]) { (void)flags; }
  virtual void SetDrawFocusLine(int on) { (void)on; }
  virtual void SetFocusLineStyle(int use, int style, int width, uint8_t r, uint8_t g, uint8_t b) {
    (void)use; (void)style; (void)width; (void)r; (void)g; (void)b;
  }
  virtual void SetEnableDragDrop(int on) { (void)on; }
  virtual void SetRecDuration(double seconds) { (void)seconds; }
  virtual void SetShowMDArea(int on) { (void)on; }
  virtual void SetPTZAreaZoomInMode(int16_t mode) { (void)mode; }
  // The host's menu and PTZ switches: kept for panels made later and handed
  // to every panel.
  virtual void SetShowPopupMenu(int on) { (void)on; }
  virtual void SetShowPTZUI(int on) { (void)on; }
  virtual void SetShowMenuAutoResolution(int on) { (void)on; }
  virtual void SetShowMenuPresetSetup(int on) { (void)on; }
  virtual void SetEventBlink(int monitor, int on) { (void)monitor; (void)on; }
  virtual int GetEventBlink(int monitor) const { (void)monitor; return 0; }
  virtual void SetEventHighlight(int type, int on) { (void)type; (void)on; }
  // The display members' per-panel settings; false when panel `monitor`
  // does not exist.
  virtual bool SetPanelCaptionPosName(int monitor, uint8_t v) { (void)monitor; (void)v; return false; }
  virtual bool GetPanelCaptionPosName(int monitor, uint8_t* v) const { (void)monitor; (void)v; return false; }
  virtual bool SetPanelOutline(int monitor, bool on) { (void)monitor; (void)on; return false; }
  virtual bool ShowPanelUserCaption(int monitor, const std::string& text, int position, int duration) {
    (void)monitor; (void)text; (void)position; (void)duration;
    return false;
  }
  virtual bool SetPanelCustomShape(int monitor, int type, int x, int y, int width, int height, uint32_t colour) {
    (void)monitor; (void)type; (void)x; (void)y; (void)width; (void)height; (void)colour;
    return false;
  }
  virtual bool SetPanelWindowType(int monitor, int type) { (void)monitor; (void)type; return false; }
  // Panels 0 to `last` take the colour-space flag (kept only while they draw
  // through DirectX).
  virtual void SetColorSpace(int last, int value) { (void)last; (void)value; }
  // How every panel draws its captions: the caption mode (1: in black bands
  // above and below the picture), the font height, the colour (0x00BBGGRR)
  // and the date pattern.
  virtual void SetCaptionMode(int mode) { (void)mode; }
  virtual void SetCaptionFontSize(int size) { (void)size; }
  virtual void SetCaptionColour(uint32_t colour) { (void)colour; }
  virtual void SetDateFormat(const std::string& pattern) { (void)pattern; }
  // Every panel draws through the DirectDraw renderer (1) or plain GDI.
  virtual void SetUseDirectX(int on) { (void)on; }
  // The event text of the panel's last frame; false without the panel.
  virtual bool GetPanelEventText(int monitor, std::string* text) const { (void)monitor; (void)text; return false; }
  virtual bool SetPanelDZoomDefault(int monitor, int flag) { (void)monitor; (void)flag; return false; }
  // Posts to the focused panel's window; false without one.
  virtual bool PostToFocusedPanel(UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)msg; (void)wParam; (void)lParam;
    return false;
  }
  virtual void SetShiftState(int state) { (void)state; }
  // The process language changed: texts the panels keep are taken anew.
  virtual void ReloadTexts() {}
  virtual bool IsSingleMode() const { return false; }
  virtual bool ToggleSingleMode() { return false; }
  virtual int Division() const { return 1; }
  // Service channels: the group a panel shows as its caption ("4B"), whether
  // panels show the service-channel caption, and the division they are
  // shown in.
  virtual void SetServiceGroupCaption(int monitor, const char* text) {
    (void)monitor;
    (void)text;
  }
  virtual void ShowServiceChannelCaption(bool on) { m_serviceCaption = on; }
  virtual void SetServiceChannelDivision(int16_t division) { m_serviceDivision = division; }
  bool ServiceChannelCaptionShown() const { return m_serviceCaption; }
  int16_t ServiceChannelDivision() const { return m_serviceDivision; }
  // The graphics adapters' classification for IsEnableMemory (`check` 0 or
  // 1); 8 without a viewer, as for a machine with no adapter.
  virtual int ProbeAdapters(int check) {
    (void)check;
    return 8;
  }
  // The fisheye view. ProbeOpenGL: 1 when an OpenGL 3.3 context sets up,
  // with the version found (0 without a viewer). SetPanelFisheye: the panel
  // takes the mode and the values of a six-field parameter text (field 0 is
  // the mode's); false when there is no panel or the text is malformed.
  // PanelFisheyeText: the panel's five values as "%f|%f|%f|%f|%f".
  virtual int ProbeOpenGL(float* version) {
    *version = 0;
    return 0;
  }
  virtual bool SetPanelFisheye(int monitor, int mode, const std::string& text) {
    (void)monitor, (void)mode, (void)text;
    return false;
  }
  virtual void SetPanelFisheyeMode(int monitor, int mode) { (void)monitor, (void)mode; }
  virtual void SetPanelFisheyeViewMode(int monitor, uint8_t viewMode) { (void)monitor, (void)viewMode; }
  virtual std::string PanelFisheyeText(int monitor) const {
    (void)monitor;
    return {};
  }
  virtual int PanelFisheyeMode(int monitor) const {
    (void)monitor;
    return 0;
  }
  // User-interface thread: the fisheye settings dialog, when it exists, takes
  // an imported parameter text (six fields) and the device's enable flag;
  // HideFisheyeDialog hides it.
  virtual void ApplyFisheyeSetting(const std::string& text, int flag) { (void)text, (void)flag; }
  virtual void HideFisheyeDialog() {}
  // User-interface thread: the panel's add-preset dialog (0x4F6 from it).
  virtual void ShowAddPresetDialog(int monitor) { (void)monitor; }
  // --- What the control's message handlers ask of a panel and of the
  // control's bookmark dialog (user-interface thread). The null manager has
  // no panel and no dialog.
  // The rectangle the panel draws its picture in, in the panel window's
  // client coordinates; false without the panel.
  virtual bool PanelPictureRect(int monitor, RECT* rect) const {
    (void)monitor, (void)rect;
    return false;
  }
  // The panel's remote-control flag: its mouse goes to the control while set.
  virtual void SetPanelRemoteControl(int monitor, bool on) { (void)monitor, (void)on; }
  // The panel's password prompt (kind 0: remote control), checked against
  // the panel's connection login; 1 with the typed text when confirmed.
  virtual int AskPanelPassword(int monitor, int kind, std::string* typed) {
    (void)monitor, (void)kind, (void)typed;
    return 0;
  }
  // The header of the panel's last received frame; false when it has none.
  virtual bool PanelLastFrameHeader(int monitor, vornnet::FrameHeader* header) const {
    (void)monitor, (void)header;
    return false;
  }
  // The panel's PTZ setup login (flag 0 asks the password and logs in; any
  // other closes the PTZ control).
  virtual void OpenPanelPtzSetup(int monitor, int flag) { (void)monitor, (void)flag; }
  // The control's one bookmark dialog, made on first use with `parent` as
  // its owner. The list is borrowed until the next call that names one.
  // Run: a modal run showing `time` (UTC seconds) on `channel` (1-based) of
  // `channelCount`, adding to the connection of `key`; IDOK or IDCANCEL.
  virtual int RunBookmarkDialog(HWND parent, const vornnet_bookmark_list_t* list, int64_t time, uint8_t channel,
                                int32_t key, int channelCount) {
    (void)parent, (void)list, (void)time, (void)channel, (void)key, (void)channelCount;
    return 2;
  }
  // The open dialog shows `list` from now on.
  virtual void RefreshBookmarkDialog(const vornnet_bookmark_list_t* list) { (void)list; }
  // The connection layer reaches panels and decoding through the manager from
  // here on. Called once, before the first connection.
  virtual void AttachConnections(CConnectionCore& core) { (void)core; }
  // The control's recording methods reach the panels' recordings from here
  // on. Called once, by the control's constructor.
  virtual void AttachControl(CVORNMonitorCtrl& control) { (void)control; }

 private:
  bool m_serviceCaption = false;
  int16_t m_serviceDivision = 0;
};

// The viewer of a control: panels in windows, the decode workers' hand-off to
// them, frame events to `events`. Defined by the viewer library.
std::unique_ptr<CViewerManagerLink> MakeViewerManager(CHandOffEvents& events,
                                                      std::function<HandOffSettings()> settings);
