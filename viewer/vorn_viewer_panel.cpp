#include "viewer/vorn_viewer_panel.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "control/language/language.h"
#include "control/services/resolution_size_table.h"
#include "platform/base/byte_io.h"
#include "platform/base/settings.h"
#include "platform/gdi/gdi.h"
#include "viewer/vorn_viewer_manager.h"

namespace vorn::viewer {

namespace {
constexpr UINT_PTR kTimerDelayedReset = 5;
// "The recording will be stopped. Continue?"
constexpr UINT kStopRecordingQuestion = 61698;
}  // namespace

CVORNViewerPanel::CVORNViewerPanel(int index)
    : ctx_(index),
      drawing_(ctx_, counters_),
      recording_(ctx_, drawing_, intake_, counters_),
      intake_(ctx_, drawing_, recording_.Recording(), counters_),
      snapshot_(ctx_, drawing_, intake_),
      statistics_(ctx_, counters_, drawing_, intake_, recording_.Recording()),
      buttons_(ctx_, drawing_),
      ptz_(ctx_, drawing_),
      mouse_(ctx_, drawing_, ptz_) {
  // The caption font follows a Japanese locale ("ja" or "ja_JP...").
  const std::string lang = plat::Setting("LC_ALL", plat::Setting("LC_MESSAGES", plat::Setting("LANG")));
  settings_.japaneseLocale = lang.rfind("ja", 0) == 0 && (lang.size() == 2 || lang[2] == '_' || lang[2] == '.');
  drawing_.Settings().captionFontHeight = settings_.captionFontSize;
  recording_.SetStreamMenu({[this](int index) { return StreamTableEntry(index); },
                            [this](uint8_t number) { menu_.requestedStream = number; },
                            [this](int position) { CheckStreamItem(position); }});
}

CVORNViewerPanel::~CVORNViewerPanel() {
  if (ptz_.Control() == ptzHost_.Link()) ptz_.SetControl(nullptr);
  ptzHost_.Destroy();
  ReleaseMenus();
  drawing_.StopDrawing();
  recording_.Close();
  drawing_.ReleaseRenderer();
  intake_.FreeFrameBuffers();
  ctx_.link.reset();
}

void CVORNViewerPanel::Create(std::unique_ptr<CWindowLink> link) {
  ctx_.link = std::move(link);
  drawing_.AttachWindow(ctx_.link ? ctx_.link->Handle() : nullptr);
  buttons_.Create();
}

void CVORNViewerPanel::Destroy() {
  if (ptz_.Mode() && ptz_.Control()) ptz_.Control()->Close();
  if (ptz_.Control() == ptzHost_.Link()) ptz_.SetControl(nullptr);
  ptzHost_.Destroy();
  menu_.volume.reset();
  ctx_.state = 0;
  ptz_.SetMode(false);
  drawing_.StopDrawing();
  for (UINT_PTR id : {UINT_PTR(1), UINT_PTR(2), UINT_PTR(3), UINT_PTR(4), UINT_PTR(9), UINT_PTR(10)}) ctx_.KillTimer(id);
  buttons_.Destroy();
}

// --- Window messages and timers -----------------------------------------------------

LRESULT CVORNViewerPanel::ProcessWindowMessage(UINT m, WPARAM w, LPARAM l) {
  int x, y;
  UnpackPoint(uint64_t(l), x, y);
  switch (m) {
    case msg::kLButtonDown: mouse_.OnLButtonDown(x, y); return 0;
    case msg::kLButtonUp: mouse_.OnLButtonUp(x, y); return 0;
    case msg::kMouseMove:
      // The caption-bar buttons are drawn, not windows: a move over them
      // is not a move away from the listen button's pop-up.
      if (menu_.volume && menu_.volume->Visible() && !buttons_.OnButton(x, y)) menu_.volume->Hide();
      mouse_.OnMouseMove(x, y);
      RelayButtonTips(x, y);
      return 0;
    case msg::kLButtonDblClk: mouse_.OnLButtonDblClk(x, y, [this] { return MayLeaveRecording(); }); return 0;
    case msg::kMouseWheel: mouse_.OnMouseWheel(int16_t(uint16_t(w >> 16)), x, y); return 0;
    case msg::kTimer: OnTimer(w); return 0;
    case msg::kPanelMove: ApplyMove(w, uint64_t(l)); return 0;
    case msg::kPanelShow: settings_.shown = (w != kShowHide); return 0;
    case msg::kSetRecordButton: buttons_.OnSetRecordButton(); return 0;
    case msg::kPtzStatus:
      ptz_.OnStatus(int(w));
      if (w == 8) OnSensorReadings();
      if (w == 5 && ptz_.ModelText().find("ORVA-K") == std::string::npos) ShowCameraSetupForStatus();
      if (w == 5 && ptz_.ModelText().find("ORVA-K") != std::string::npos) ShowSensorPanel();
      return 0;
    case msg::kPtzReadings: {
      // The PTZ control's record lives during its send only: the control
      // window gets a copy, which it frees.
      const auto* readings = reinterpret_cast<const double*>(l);
      if (!readings) return 0;
      auto* copy = new std::array<double, 3>{readings[0], readings[1], readings[2]};
      if (ctx_.link)
        ctx_.link->PostToParentWithPayload(msg::kPtzReadings, WPARAM(ctx_.index), LPARAM(copy),
                                           &plat::DeletePayload<std::array<double, 3>>);
      else
        delete copy;
      return 0;
    }
    case msg::kSensorKey: OnSensorKey(w, l); return 0;
    case msg::kSensorPosition: OnSensorPosition(); return 0;
    case msg::kPtzBusy: ptz_.OnBusy(uint32_t(w), l); return 0;
    case msg::kStripReport: ptz_.OnStripReport(w, l); return 0;
    case msg::kPtzAvailability: buttons_.UpdatePtzButton(intake_.PtzBox() != 0, intake_.PtzAvailable() != 0); return 0;
    case msg::kVolumeChanged: OnVolumeReport(); return 0;
    case msg::kMButtonDown: OnMiddleButton(true, x, y); return 0;
    case msg::kMButtonUp: OnMiddleButton(false, x, y); return 0;
    case msg::kRendererReset: return drawing_.Renderer().OnRendererReset(w, l);
    case vorn::record::kMsgStopRecordingRequest: recording_.OnStopRecordingRequest(); return 0;
    case CPanelRecordingGlue::kSaveRequest: recording_.OnSaveRequest(); return 0;
    case CPanelRecordingGlue::kMessageBoxRequest: recording_.OnMessageBoxRequest(); return 0;
    case msg::kDrawTimerRequest: drawing_.OnDrawTimerRequest(w, l); return 0;
    case msg::kClearStatusRequest: drawing_.OnClearStatusRequest(); return 0;
    case msg::kRButtonDown: return OnRButtonDown(UINT(w), x, y);
    case msg::kKeypadClosed:
      // The keypad closed itself: forget it without closing it again.
      ptz_.StopPTZ();
      if (menu_.cameraSetupPanel) menu_.cameraSetupPanel.reset();
      menu_.keypadMarker = false;
      return 0;
    case msg::kCommand:
      if ((w & 0xFFFF) == vorn::record::kCmdSnapshot) OnSnapshotCommand();
      else if ((w & 0xFFFF) == vorn::record::kCmdPrint) OnPrintCommand();
      else OnCommand(UINT(w & 0xFFFF));
      return 0;
    default: return 0;
  }
}

void CVORNViewerPanel::OnTimer(UINT_PTR id) {
  if (ptz_.OnTimer(id)) return;
  switch (id) {
    case kTimerDelayedReset:
      ctx_.KillTimer(kTimerDelayedReset);
      if (ctx_.state == 0) {
        FreeLastFrame();
        ResetPanel(false);
      } else if (ctx_.state == 1) {
        char text[256];
        if (LoadResString(61585, text, sizeof text) <= 0) std::snprintf(text, sizeof text, "Connecting ...");
        TakeStatusText(text, 0, 0);
      }
      ShowButtons();
      break;
    case CPanelStatistics::kTimerStatistics: statistics_.OnStatisticsTimer(); break;
    case CPanelStatistics::kTimerWatchdog: statistics_.OnWatchdogTimer(); break;
    case CPanelCaptionButtons::kTimerButtonVisibility: buttons_.OnVisibilityTimer(); break;
    case CPanelCaptionButtons::kTimerButtonShow: buttons_.OnShowTimer(); break;
    case CPanelCaptionButtons::kTimerListenBlink: buttons_.OnListenBlink(); break;
    case render::kTimerFlameBlink:
    case render::kTimerThermalBlink: drawing_.ToggleBlink(id); break;
    default: break;
  }
}

// An AVI-recording panel asks before the grid switch stops its recording.
bool CVORNViewerPanel::MayLeaveRecording() {
  vorn::record::CPanelRecording& recording = recording_.Recording();
  if (ctx_.HostStyle() != 3 || !recording.IsRecording()) return true;
  char text[1024] = {};
  LoadResString(kStopRecordingQuestion, text, sizeof text);
  if (!ctx_.link || ctx_.link->ShowMessage(text, MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST) != IDYES) return false;
  recording.StopRecordingFile();
  return true;
}

// --- State ----------------------------------------------------------------------------

void CVORNViewerPanel::FirstConnectionInit() {
  intake_.FreeFrameBuffers();
  intake_.AllocateFirstBuffer();
  buttons_.SetAllNormal();
}

void CVORNViewerPanel::ResetPanel(bool keepNames) {
  mouse_.ResetDZoom();
  recording_.SetRecordingWord(0);
  statistics_.SetStallHold(0);
  if (!keepNames) {
    ctx_.statusText.clear();
    intake_.ClearCameraTitle();
  }
  ctx_.state = 0;
  ctx_.channel = -1;
  // The next connection in this panel starts on the panel's own path.
  drawing_.Fisheye().ResetFisheyeView(0);
  ptz_.ResetMode();
  intake_.ClearFrameQueue();
  intake_.FreeLastFrame();
  settings_.resolutionMap.clear();
  drawing_.Renderer().ClearPicture();
  settings_.customShape = {};
  settings_.channelTitles.clear();
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) {
    f.frame = render::FrameFacts{};
    f.channel = FieldsChannel(ctx_.channel);
    f.userCount = -1;
    f.userCountValid = false;
    f.resolutionMap.clear();
    f.disc = {};
    f.deviceTitle.clear();
  });
  ctx_.channelAtomic.store(ctx_.channel);
}

void CVORNViewerPanel::SetState(int s, uint8_t playback, uint64_t t, bool keep) {
  if (s == ctx_.state && s != 0) return;
  if (!settings_.useDirectX && ctx_.link && ctx_.link->Handle()) {
    drawing_.Renderer().ResizeBackBuffer();
    FillMargins();
  }
  const bool leavingPlay = ctx_.state == 6 && s != 6;
  ctx_.state = s;
  ctx_.stateAtomic.store(s);
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.status = s; });
  vorn::record::CPanelRecording& recording = recording_.Recording();
  if (leavingPlay && recording.IsRecording()) recording.StopRecordingFile();
  ctx_.playback = playback;
  settings_.connectionTime = t;
  if (s >= 1 && !settings_.everConnected) {
    FirstConnectionInit();
    settings_.everConnected = true;
    ctx_.redrawNeeded = true;
  }
  if (s == 0) ResetPanel(keep);
  if (s != 6) {
    statistics_.Stop();
    recording_.SetRecordingWord(0);
  }
  if (s == 6 && statistics_.StartPlaying()) buttons_.OnPlaying();
  if (s == 4) statistics_.StartConnecting();
  if (s == 0 || s == 8 || s == 9) {
    buttons_.DisableAllButClose();
    settings_.selectedStream = 0;
  } else if (t == 0) {
    ctx_.KillTimer(kTimerDelayedReset);
  }
  if (s == 0) {
    settings_.streamCount = 0;
    settings_.resolutionMap.clear();
  }
}

// --- Geometry -------------------------------------------------------------------------

void CVORNViewerPanel::PostMove(int x, int y, int width, int height) {
  ctx_.PostToSelf(msg::kPanelMove, PackPoint(x, y), LPARAM(PackSize(width, height)));
}

void CVORNViewerPanel::PostShow(int command) { ctx_.PostToSelf(msg::kPanelShow, WPARAM(command), 0); }

void CVORNViewerPanel::ApplyMove(uint64_t wParam, uint64_t lParam) {
  int x, y, w, h;
  UnpackPoint(wParam, x, y);
  UnpackPoint(lParam, w, h);
  w = std::max(w, 0);
  h = std::max(h, 0);
  ctx_.rect = {x, y, w, h};
  const bool resized = drawing_.SetClientSize(w, h);
  if (const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr) {
    ::MoveWindow(window, x, y, w, h, TRUE);
    if (resized) drawing_.Renderer().ResizeBackBuffer();
  }
  buttons_.LayoutButtons();
  PlacePtzStrips();
  PlaceSensorPanel();
  UpdateSizeClassFromPicture();
}

int CVORNViewerPanel::UpdateSizeClass(int w) {
  int& sizeClass = settings_.sizeClass;
  const std::vector<uint8_t>& map = settings_.resolutionMap;
  if (w < 100) sizeClass = 0;
  else if (w < 260) sizeClass = 1;
  else if (w < 460) sizeClass = 2;
  else if (w < 801) sizeClass = 3;
  else if (!map.empty()) {
    int best = 0;
    for (size_t off = 8; off + 24 <= map.size(); off += 24) best = std::max(best, int(map[off + 20] | map[off + 21] << 8));
    sizeClass = best;
  } else {
    sizeClass = 20;
  }
  return sizeClass;
}

void CVORNViewerPanel::SetResolutionMap(const uint8_t* head8, const uint8_t* entries, size_t entryBytes) {
  std::vector<uint8_t>& map = settings_.resolutionMap;
  map.clear();
  if (!head8) return;
  // The count comes from the device: copy no more entries than were received.
  const size_t count = std::min<size_t>(head8[0], entryBytes / 24);
  map.assign(head8, head8 + 8);
  map[0] = uint8_t(count);
  if (entries) map.insert(map.end(), entries, entries + count * 24);
  // The drawing fits the picture to the size the map gives its code.
  std::vector<render::ResolutionEntry> sizes;
  for (size_t i = 0; entries && i < count; ++i) {
    const uint8_t* e = entries + i * 24;
    sizes.push_back({plat::ReadLE16(e + 20), plat::ReadLE16(e + 16), plat::ReadLE16(e + 18)});
  }
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.resolutionMap = std::move(sizes); });
  if (ctx_.link) drawing_.Renderer().RefitPicture();
}

void CVORNViewerPanel::SetChannelTitles(const uint8_t* titles, size_t count) {
  settings_.channelTitles.clear();
  for (size_t i = 0; titles && i < count; ++i) {
    const char* t = reinterpret_cast<const char*>(titles + i * kChannelTitleSize);
    settings_.channelTitles.emplace_back(t, strnlen(t, kChannelTitleSize));
  }
  UpdateDeviceTitle();
}

void CVORNViewerPanel::UpdateDeviceTitle() {
  const int ch = ctx_.channel;
  std::string title;
  if (ch >= 1 && size_t(ch) <= settings_.channelTitles.size()) title = settings_.channelTitles[size_t(ch - 1)];
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.deviceTitle = title; });
}

std::string CVORNViewerPanel::GetEventText() {
  std::string text;
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { text = render::CurrentEventText(f); });
  return text;
}

int CVORNViewerPanel::FindResolutionCode(int width, int height, int* pair) {
  const auto& table = ResolutionSizeTable();
  for (int code = 0; code < kResolutionCodeCount; ++code)
    for (int p = 0; p < 2; ++p)
      if (table[code][p].width == width && table[code][p].height == height) {
        if (pair) *pair = p;
        return code;
      }
  return 2;
}

// --- Settings -------------------------------------------------------------------------

void CVORNViewerPanel::SetColorSpace(int value) {
  const int previous = settings_.colorSpace;
  settings_.colorSpace =
      (settings_.useDirectX && recording_.RecordingWord() == 0 && !drawing_.IsDrawing()) ? value : 0;
  if (settings_.colorSpace != previous && ctx_.link) ctx_.link->Invalidate();
}

void CVORNViewerPanel::SetCaptionSwitches(const int32_t (&flags)[12]) {
  if (std::equal(flags, flags + 12, ctx_.captionFlags)) return;
  std::copy(flags, flags + 12, ctx_.captionFlags);
  uint32_t words[12];
  for (int i = 0; i < 12; ++i) words[i] = uint32_t(flags[i]);
  drawing_.Renderer().SetCaptionFlags(words);
}

void CVORNViewerPanel::SetChannel(int channel) {
  ctx_.channel = channel;
  ctx_.channelAtomic.store(channel);
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.channel = FieldsChannel(channel); });
  UpdateDeviceTitle();
}

void CVORNViewerPanel::SetIconStyle(uint16_t style) {
  ctx_.iconStyle = style;
  ctx_.iconStyleAtomic.store(style);
  WithDrawFields([&](render::PanelFields&, render::ManagerDrawSettings& s) { s.flags = style; });
}

void CVORNViewerPanel::SetViewMode(uint16_t mode) {
  ctx_.viewMode = mode;
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.viewMode = mode; });
  drawing_.Renderer().RefitPicture();
  if (ctx_.rect.width > 0 && ctx_.rect.height > 0) {
    RepaintInColour(settings_.background);
    if (ctx_.link) ctx_.link->Invalidate();
    ctx_.redrawNeeded = true;
  }
}

int CVORNViewerPanel::TakeStatusText(const std::string& text, int /*a*/, int /*b*/) {
  const bool cleared = !ctx_.statusText.empty() && text.empty();
  ctx_.statusText = text;
  drawing_.SetStatusText(text);
  if (cleared) {
    bool picture;
    {
      DrawGuard g(drawing_.RendererLock());
      picture = drawing_.Renderer().HasPicture();
    }
    if (!picture) RepaintInColour(settings_.background);
  }
  return 0;
}

void CVORNViewerPanel::ChangeCaptionDrawing(const std::function<void(render::ManagerDrawSettings&)>& change) {
  WithDrawFields([&](render::PanelFields&, render::ManagerDrawSettings& s) {
    change(s);
    drawing_.Renderer().UpdateCaptionBand(true);
  });
  // The band may have changed the picture's place.
  if (ctx_.link) drawing_.Renderer().RefitPicture();
}

void CVORNViewerPanel::SetManagerDrawSettings(const render::ManagerDrawSettings& settings) {
  WithDrawFields([&](render::PanelFields&, render::ManagerDrawSettings& s) { s = settings; });
}

void CVORNViewerPanel::SetGridState(int division, bool maximised) {
  WithDrawFields([&](render::PanelFields&, render::ManagerDrawSettings& s) {
    s.division = division;
    s.panelMaximised = maximised;
  });
}

void CVORNViewerPanel::SetSiteName(const std::string& name) {
  recording_.SetSiteName(name);
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.siteName = name; });
}

void CVORNViewerPanel::SetConnectionCaption(const ConnectionCaption& c) {
  const auto text = [](const char* t) { return std::string(t ? t : ""); };
  settings_.connection = {text(c.address), text(c.user), text(c.siteTitle), text(c.channelTitle),
                          c.port, c.dvrs, c.securityType, c.channel};
  snapshot_.SetAddress(settings_.connection.address);
  SetSiteName(settings_.connection.siteTitle);
}

void CVORNViewerPanel::SetMenuButtonSwitches(const int32_t (&flags)[5]) {
  std::copy(flags, flags + 5, settings_.menuButtonFlags);
  buttons_.SetVisibilityWords(flags);
}

void CVORNViewerPanel::SetBitmaps(const HBITMAP* bitmaps, int count, const CDIBitmap* logo) {
  bitmaps_.assign(bitmaps, bitmaps + count);
  logo_ = logo;
}

void CVORNViewerPanel::SetUserCount(int count) {
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) {
    f.userCount = count;
    f.userCountValid = count >= 0;
  });
}

void CVORNViewerPanel::CopyPanelRecord(const uint8_t (&record)[kPanelRecordSize]) {
  std::memcpy(settings_.panelRecord, record, kPanelRecordSize);
}

void CVORNViewerPanel::AddServiceEntry(const uint8_t (&entry)[kServiceEntrySize]) {
  constexpr size_t kType = 0, kFlag = 8, kText = 12, kTextSize = 64;
  auto& list = settings_.serviceEntries;
  const bool audio = entry[kType] == 1;
  if (audio ? list.size() > 1 : !list.empty()) return;
  std::array<uint8_t, kServiceEntrySize> e;
  std::copy(entry, entry + kServiceEntrySize, e.begin());
  std::string text = ctx_.channel == 254 ? std::string("Remote Channel") : CameraTitle();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (ctx_.channel == 254) e[kFlag] = 1;
  std::fill(e.begin() + kText, e.begin() + kText + kTextSize, uint8_t(0));
  std::memcpy(e.data() + kText, text.data(), std::min(text.size(), kTextSize - 1));
  list.push_back(e);
}

void CVORNViewerPanel::SetCameraCapabilities(bool osdCommands, bool ptz) {
  settings_.osdCommands = osdCommands;
  buttons_.SetPtzSupported(ptz);
  buttons_.SetButtonImage(1);
}

void CVORNViewerPanel::SetCustomShape(int type, int x, int y, int width, int height, uint32_t colour) {
  auto& shape = settings_.customShape;
  shape.enabled = true;
  shape.type = type;
  shape.rect = RECT{x, y, x + width, y + height};
  shape.colour = colour;
  // Drawn as the disc mark: the type places it (0 top left, 1 bottom right,
  // any other centred) at the size asked for.
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) {
    f.disc = {1, uint8_t(type), uint16_t(std::clamp(width, 0, 0xFFFF)), uint16_t(std::clamp(height, 0, 0xFFFF)),
              COLORREF(colour & 0xFFFFFF)};
  });
  Redraw();
}

void CVORNViewerPanel::SetOutline(bool on) {
  settings_.outline = on;
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.borderOverride = on; });
  Redraw();
}

void CVORNViewerPanel::ShowUserCaption(const std::string& text, int position, int duration) {
  settings_.userCaption = text;
  settings_.userCaptionPosition = position;
  settings_.userCaptionDuration = duration;
  drawing_.Renderer().SetUserCaption(text.c_str(), position, duration);
}

void CVORNViewerPanel::SetEventHighlight(int index, int value) {
  if (index < 0 || index >= int(std::size(settings_.eventHighlights))) return;
  settings_.eventHighlights[index] = value;
  drawing_.SetEventHighlight(index, value != 0);
}

RECT CVORNViewerPanel::GetClientArea() const {
  RECT r{};
  if (ctx_.link && ctx_.link->Handle()) GetClientRect(ctx_.link->Handle(), &r);
  return r;
}

void CVORNViewerPanel::ForwardLButtonUp(int x, int y) {
  if (mouse_.ForwardsMouse()) ctx_.SendToParent(msg::kMouseForward, 2, LPARAM(PackPoint(x, y)));
}

void CVORNViewerPanel::OnMiddleButton(bool down, int x, int y) {
  if (mouse_.ForwardsMouse()) {
    ctx_.SendToParent(msg::kMouseForward, down ? 5 : 6, LPARAM(PackPoint(x, y)));
    return;
  }
  if (down && ptz_.Mode()) ptz_.OnMiddleButton();
}

void CVORNViewerPanel::SetShowMenuAutoResolution(int v) {
  if (settings_.showMenuAutoResolution == 1 && v == 0) {
    settings_.showMenuAutoResolution = 0;
    if (settings_.resolutionChoice == 0) settings_.resolutionChoice = settings_.savedResolution;
  } else if (settings_.showMenuAutoResolution == 0 && v == 1) {
    settings_.showMenuAutoResolution = 1;
  }
}

}  // namespace vorn::viewer
