// The panel's context menu and its commands.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/language/language.h"
#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "platform/ui/input.h"
#include "viewer/vorn_viewer_panel.h"

namespace vorn::viewer {

namespace {

// The ids fall into blocks that OnCommand tests as ranges before its switch, so a new id must not
// land inside a block by accident. Within a block the offset carries the value: a frame rate is
// 32790 plus the rate, so 15 per second is 32805, and a caption item is kUnitName plus its index
// in captionFlags, so kUserCount is flag 7.
constexpr UINT kShowAll = 32768, kHideAll = 32769, kUnitName = 32770, kCaptionLast = 32778, kUserCount = 32777,
               kPtz = 32779, kSaveAs = 32780, kPtzModeItem = 32781, kRateFirst = 32791, kRateLast = 32820,
               kResAuto = 32850, kResLast = 32855, kListen = 32856, kBuffering = 32858, kPrint = 32860, kFlip = 32861,
               kClose = 32862, kResClassFirst = 32864, kResClassLast = 32865, kVideoToggle = 32866,
               kQualityFirst = 32867, kQualityLast = 32871, kCameraSetup = 32872, kCameraSetupPanel = 32873,
               kDigitalZoom = 32874, kInstantPlayback = 32875, kLowResolution = 32876, kBookmarkItem = 32879,
               kRec = 32880, kDewarp = 32909, kFisheyeSetting = 32910, kStreamAuto = 33000, kStreamLast = 33100,
               kWatermark = 33101, kGps = 33102, kWebpage = 33103, kMicrophoneItem = 33104, kOriginalSize = 33105,
               kSwitch1 = 33107, kSwitch2 = 33108, kGroupFirst = 33222, kGroupLast = 33266, kRemoteControlItem = 33270;
// The buttons on the panel send their own ids although they run the same handlers as the menu
// items. That lets OnCommand refresh the button image after a button press, and lets OnListen tell
// where the command came from.
constexpr UINT kButtonRecord = 2000, kButtonPtz = 2001, kButtonListen = 2002, kButtonMicrophone = 2003,
               kButtonClose = 2004;
constexpr size_t kTextBuffer = 128;
constexpr int kCaptionBarHeight = 15;  // the row of the caption-bar buttons

// Loads a text by its resource id. The size counts the terminator, so a fallback is cut to size -
// 1 bytes on a UTF-8 boundary. A null fallback gives an empty string when the resource can't be
// loaded.
std::string LangText(UINT id, const char* fallback, size_t size = kTextBuffer) {
  std::string buf(size, '\0');
  const int n = LoadResString(id, buf.data(), int(size));
  if (n <= 0) return fallback ? plat::Utf8Prefix(fallback, size - 1) : std::string();
  // The string was created at full buffer size. Without this cut the trailing zero bytes would
  // stay part of it and break later comparisons and concatenations.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// The eight resolution names by the stream's resolution code; an unknown
// code shows as "R<code>".
std::string StreamResolutionName(int code) {
  // Codes 0 to 5 are used as the index directly, 6 to 9 are mapped one by one and higher codes
  // move down by 4. Code 10 becomes index 6 and loads text 61651; code 12 becomes index 8, which
  // is out of range, and shows as "R12".
  int index = code;
  switch (code) {
    case 7: index = 1; break;
    case 6: index = 2; break;
    case 8: index = 4; break;
    case 9: index = 5; break;
    default:
      if (code >= 10) index = code - 4;
  }
  if (index < 0 || index >= 8) return "R" + std::to_string(code);
  return LangText(61645 + UINT(index), "", 32);
}

// A codec code without its own case is shown with the MPEG text, so this function returns some
// name for any value in the stream table.
std::string CodecName(int codec) {
  switch (codec) {
    case 3: return LangText(61688, "MJPEG", 32);
    case 6: return LangText(61689, "H264", 32);
    case 7: return LangText(61690, "H264+", 32);
    default: return LangText(61687, "MPEG", 32);
  }
}

}  // namespace

// --- Item helpers -------------------------------------------------------------------

void CVORNViewerPanel::AppendLangItem(HMENU menu, UINT id, UINT textId, const char* fallback) {
  // AppendMenuA gets a pointer into a temporary string. The temporary lives until the end of the
  // full expression, so the call has to stay on one statement with LangText.
  AppendMenuA(menu, MF_STRING, id, LangText(textId, fallback).c_str());
}

// Once attached with MF_POPUP, the sub-menu belongs to the menu it hangs in and is destroyed with
// it. The pointer kept in menu_ is then a second reference to the same handle, which ReleaseMenus
// and the rebuilding code have to clear or renew.
void CVORNViewerPanel::AppendLangPopup(HMENU menu, HMENU sub, UINT textId, const char* fallback) {
  AppendMenuA(menu, MF_POPUP, UINT_PTR(sub), LangText(textId, fallback).c_str());
}

void CVORNViewerPanel::InsertLangItem(HMENU menu, UINT position, UINT id, UINT textId) {
  InsertTextItem(menu, position, id, LangText(textId, "").c_str());
}

// The position counts items, while the enabling step finds the new item by its id. The id must
// therefore be unique in the menu, or another item with the same id could be the one that gets
// enabled.
void CVORNViewerPanel::InsertTextItem(HMENU menu, UINT position, UINT id, const char* text) {
  InsertMenuA(menu, position, MF_BYPOSITION | MF_STRING, id, text);
  EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED);
}

// Both menu builders start here, so no handle from the previous menu survives a rebuild. The main
// menu comes last in the list: its sub-menus are destroyed through their own pointers first, which
// also covers a sub-menu that was created but not attached.
void CVORNViewerPanel::ReleaseMenus() {
  for (HMENU* m : {&menu_.caption, &menu_.frameRateMenu, &menu_.resolution, &menu_.stream, &menu_.serviceGroup,
                   &menu_.fisheye, &menu_.gotoPreset, &menu_.presetSetup, &menu_.setPreset, &menu_.clearPreset,
                   &menu_.auxiliary, &menu_.group, &menu_.main}) {
    // Sub-menus go with the main menu; destroying a gone one fails quietly.
    if (*m) DestroyMenu(*m);
    *m = nullptr;
  }
}

// The header is returned by value, so a caller that tests one byte and then reads others works on
// one and the same header even if a new frame comes in meanwhile.
std::array<uint8_t, vornnet::kFrameHeaderSize> CVORNViewerPanel::LastHeaderBytes() const {
  return intake_.LastHeaderBytes();
}

// The panel counts as alone when the division is a single panel or when a panel is maximised.
// Digital zoom, original size and camera setup are offered on this condition, and
// OnShowOriginalSize asks again when its command runs.
bool CVORNViewerPanel::ShownAlone() {
  bool alone = false;
  WithDrawFields(
      [&](render::PanelFields&, render::ManagerDrawSettings& s) { alone = s.division == 1 || s.panelMaximised; });
  return alone;
}

// --- Building --------------------------------------------------------------------------

void CVORNViewerPanel::BuildPopupMenu() {
  ReleaseMenus();
  HMENU m = menu_.main = CreatePopupMenu();
  const int style = ctx_.HostStyle();
  const auto header = LastHeaderBytes();
  const DeviceFacts& dev = menu_.device;

  AppendLangItem(m, kPtz, 61620, "");
  // This adds nothing unless PTZ mode is on and a control is connected. It appends to menu_.main,
  // so the main menu must already exist, and its place here puts the preset entries right below
  // the PTZ item.
  BuildPresetMenu();
  if (IsFisheyeAvailable()) {
    menu_.fisheye = CreatePopupMenu();
    AppendLangItem(menu_.fisheye, kDewarp, 32898, "");
    AppendLangItem(menu_.fisheye, kFisheyeSetting, 32897, "");
    AppendLangPopup(m, menu_.fisheye, 115, "");
  }
  AppendLangItem(m, kRec, 61605, "");
  AppendLangItem(m, kSaveAs, 61660, "");
  if (dev.deviceClass != 102) AppendLangItem(m, kListen, 61621, "");
  AppendLangItem(m, kMicrophoneItem, 61684, "");
  if (ShownAlone() && settings_.useDirectX) AppendLangItem(m, kDigitalZoom, 61693, "");
  if ((style == 0 || style == 4) && (ctx_.iconStyle & 0x4000)) AppendLangItem(m, kInstantPlayback, 61702, "");
  if (dev.deviceClass != 102) AppendLangItem(m, kBuffering, 61666, "");
  if (settings_.bookmarks) AppendLangItem(m, kBookmarkItem, 61705, "");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  if (style != 1) {
    AppendLangItem(m, kCameraSetup, 61683, "");
    if (!settings_.osdCommands) EnableMenuItem(m, kCameraSetup, MF_BYCOMMAND | MF_GRAYED);
  }

  HMENU c = menu_.caption = CreatePopupMenu();
  AppendLangItem(c, kShowAll, 61634, "");
  AppendLangItem(c, kHideAll, 61635, "");
  AppendMenuA(c, MF_SEPARATOR, 0, nullptr);
  // The order of these text ids is the order of the caption flags, because item i gets the id
  // kUnitName + i and OnCaptionCommand turns that back into flag i. Flags 7 and 8 follow as
  // separate items, since the user count is shown just for devices that report it.
  const UINT captionText[] = {61626, 106, 61636, 61637, 109, 61638, 61639};
  for (UINT i = 0; i < 7; ++i) AppendLangItem(c, kUnitName + i, captionText[i], "");
  if (dev.userCountReported) AppendLangItem(c, kUserCount, 61640, "");
  AppendLangItem(c, kCaptionLast, 61718, "");
  AppendLangPopup(m, c, 61642, "");

  // The top bit of byte 33 is masked off before the comparison, so 0x83 counts as level 3. Above
  // level 2 the stream table replaces the frame rate and resolution menus; if that table is empty,
  // neither kind is added.
  const int streamLevel = header[33] & 0x7F;
  if (streamLevel > 2) {
    if (!menu_.streams.empty()) {
      menu_.stream = BuildStreamMenu();
      AppendLangPopup(m, menu_.stream, 61662, "");
    }
  } else {
    HMENU f = menu_.frameRateMenu = CreatePopupMenu();
    const std::string unit = LangText(61644, "");
    // Each id is 32790 plus the rate next to it, which OnVideoTypeCommand relies on when it
    // subtracts 32790 to get the rate back. A new rate has to keep this relation and also be added
    // to the accepted rates there.
    const struct {
      int fps;
      UINT id;
    } rates[] = {{30, 32820}, {15, 32805}, {10, 32800}, {8, 32798}, {5, 32795},
                 {4, 32794},  {3, 32793},  {2, 32792},  {1, 32791}};
    for (const auto& r : rates) {
      char text[kTextBuffer];
      std::snprintf(text, sizeof text, "%d %s", r.fps, unit.c_str());
      AppendMenuA(f, MF_STRING, r.id, text);
    }
    AppendLangPopup(m, f, 61641, "");
    HMENU r = menu_.resolution = CreatePopupMenu();
    if (settings_.showMenuAutoResolution) AppendLangItem(r, kResAuto, 61661, "");
    // The ids start one above kResAuto, so id minus kResAuto is 0 for the automatic choice and 1
    // to 5 for the fixed sizes. AdjustMenu uses the same numbering to set the mark from
    // resolutionIndex.
    for (UINT i = 0; i < 5; ++i) AppendLangItem(r, kResAuto + 1 + i, 61645 + i, "");
    AppendLangPopup(m, r, 61643, "");
  }
  if (style == 1) AppendLangItem(m, kClose, 61622, "");
  if (header[64] & 0x02) AppendLangItem(m, kGps, 61669, "Display GPS Info");
  if (dev.dvrs && (style == 2 || style == 3)) AppendLangItem(m, kWebpage, 61682, "");
  if ((style == 2 || style == 3) && ShownAlone()) AppendLangItem(m, kOriginalSize, 61686, "");
  if (ctx_.channel == 254 || ctx_.channel == 255) {
    for (UINT id : {kInstantPlayback, kRec, kBookmarkItem}) EnableMenuItem(m, id, MF_BYCOMMAND | MF_GRAYED);
  }
}

// Makes one item per stream table entry. Item position 0 is reserved for the automatic choice even
// when that item is not added, so entry i has the id kStreamAuto + 1 + i and ids stay stable
// whichever way the setting is.
HMENU CVORNViewerPanel::BuildStreamMenu() {
  HMENU s = CreatePopupMenu();
  if (settings_.showMenuAutoResolution) AppendLangItem(s, kStreamAuto, 61661, "");
  const bool pps = ctx_.HostStyle() == 1;
  // The limit is 100 entries, which use the ids 33001 to 33100. One more would take 33101, the
  // watermark command.
  for (size_t i = 0; i < menu_.streams.size() && i < kStreamLast - kStreamAuto; ++i) {
    const StreamEntry& e = menu_.streams[i];
    const std::string res = StreamResolutionName(e.resolution);
    const std::string codec = CodecName(e.codec);
    char text[kTextBuffer];
    // The resolution name itself decides the format: if the text holds "RTSP", the codec, rate and
    // quality are left out and the item shows the number and a high or low label. For other names
    // an item reads like "1.H264,<name>,25fps,Q3", with "pps" in host style 1.
    if (res.find("RTSP") != std::string::npos) {
      const bool high = res.find("High") != std::string::npos;
      const std::string label = high ? LangText(369, "RTSP High Resolution") : LangText(370, "RTSP Low Resolution");
      std::snprintf(text, sizeof text, "%d.%s", e.number, label.c_str());
    } else {
      std::snprintf(text, sizeof text, pps ? "%d.%s,%s,%dpps,Q%d" : "%d.%s,%s,%dfps,Q%d", e.number, codec.c_str(),
                    res.c_str(), e.fps, e.quality);
    }
    plat::CopyUtf8Bounded(text, sizeof text, text);
    AppendMenuA(s, MF_STRING, kStreamAuto + 1 + UINT(i), text);
  }
  return s;
}

// Packs one table entry into a fixed 20-byte record. The number goes to byte 0, the codec to 1,
// and rate, resolution and quality to 7, 8 and 9; the rest stays zero. Values are cut to eight
// bits. An index outside the table gives an empty optional.
std::optional<std::array<uint8_t, 20>> CVORNViewerPanel::StreamTableEntry(int index) const {
  if (index < 0 || size_t(index) >= menu_.streams.size()) return std::nullopt;
  const StreamEntry& e = menu_.streams[size_t(index)];
  std::array<uint8_t, 20> bytes{};
  bytes[0] = uint8_t(e.number);
  bytes[1] = uint8_t(e.codec);
  bytes[7] = uint8_t(e.fps);
  bytes[8] = uint8_t(e.resolution);
  bytes[9] = uint8_t(e.quality);
  return bytes;
}

// The position counts from the automatic choice: 0 is automatic and i + 1 is entry i of the stream
// table. It is stored in selectedStream in the same form, which AdjustMenu expects.
void CVORNViewerPanel::CheckStreamItem(int position) {
  CheckInGroup(kStreamAuto, kStreamLast, kStreamAuto + UINT(position));
  settings_.selectedStream = position;
}

// The short menu for channel 254. It leaves out PTZ, captions and stream items, yet AdjustMenu
// still runs over it; marking or greying an id that isn't in the menu has no effect.
void CVORNViewerPanel::BuildRemoteControlMenu() {
  ReleaseMenus();
  HMENU m = menu_.main = CreatePopupMenu();
  const int style = ctx_.HostStyle();
  AppendLangItem(m, kRec, 61605, "");
  AppendLangItem(m, kSaveAs, 61660, "");
  if ((style == 0 || style == 4) && (ctx_.iconStyle & 0x4000)) AppendLangItem(m, kInstantPlayback, 61702, "");
  AppendLangItem(m, kBuffering, 61666, "");
  AppendLangItem(m, kRemoteControlItem, 373, "Remote Control");
  CheckMenuItem(m, kRemoteControlItem, MF_BYCOMMAND | (menu_.remoteControl ? MF_CHECKED : MF_UNCHECKED));
}

void CVORNViewerPanel::BuildServiceGroupMenu() {
  if (menu_.serviceGroup && IsMenu(menu_.serviceGroup)) {
    // The old sub-menu is taken out of the main menu before it is destroyed, otherwise the main
    // menu would keep an entry with a dead handle. The loop runs backwards because removing an
    // item shifts the ones behind it.
    for (int i = GetMenuItemCount(menu_.main) - 1; i >= 0; --i)
      if (GetSubMenu(menu_.main, i) == menu_.serviceGroup) RemoveMenu(menu_.main, UINT(i), MF_BYPOSITION);
    DestroyMenu(menu_.serviceGroup);
  }
  HMENU g = menu_.serviceGroup = CreatePopupMenu();
  // Works out how many groups of 4, 9 and 16 the services fill, with a larger size offered for a
  // partly filled group once the count exceeds the next smaller size. For 10 services this gives
  // 3, 2 and 1, so the items are 4A, 4B, 4C, 9A, 9B and 16. For 4 services there is one item, "4",
  // and for none the menu is empty.
  const int n = std::max(0, menu_.serviceCount);
  const int of4 = (n + 3) / 4;
  const int of9 = n / 9 + ((n > 4 && n % 9 != 0) ? 1 : 0);
  const int of16 = n / 16 + ((n > 9 && n % 16 != 0) ? 1 : 0);
  UINT id = kGroupFirst;
  // Ids past the range would run into Remote Control; letters stop at "Z".
  auto add = [&](const char* size, int count) {
    for (int i = 0; i < count && id <= kGroupLast; ++i) {
      char text[16];
      // A size with a single group carries no letter, so its item text is just the number.
      // SelectServiceGroup and OnServiceGroupCommand work with this text, so its form is part of
      // what the parent sees.
      if (count == 1) std::snprintf(text, sizeof text, "%s", size);
      else if (i < 26) std::snprintf(text, sizeof text, "%s%c", size, char('A' + i));
      else break;
      AppendMenuA(g, MF_STRING, id++, text);
    }
  };
  add("4", of4);
  add("9", of9);
  add("16", of16);
  const int count = GetMenuItemCount(g);
  if (count > 0) {
    // A remembered choice is marked if its id still exists in the new menu. Otherwise the last
    // item, from the largest size on offer, is marked, while selectedGroup itself keeps its old
    // value.
    if (menu_.selectedGroup >= int(kGroupFirst) && menu_.selectedGroup < int(kGroupFirst) + count)
      CheckMenuItem(g, UINT(menu_.selectedGroup), MF_BYCOMMAND | MF_CHECKED);
    else CheckMenuItem(g, UINT(count - 1), MF_BYPOSITION | MF_CHECKED);
  }
  if (menu_.main) AppendLangPopup(menu_.main, g, 61715, "");
}

// Selects a group from text given by the caller. The first item whose whole text occurs somewhere
// in that text wins, and the menu is built on demand if there is none yet. With no match the marks
// and the selection stay as they were, and the parent is not told in either case.
void CVORNViewerPanel::SelectServiceGroup(const std::string& text) {
  if (!menu_.serviceGroup || !IsMenu(menu_.serviceGroup)) BuildServiceGroupMenu();
  HMENU g = menu_.serviceGroup;
  const int count = GetMenuItemCount(g);
  for (int i = 0; i < count; ++i) {
    char item[kTextBuffer];
    GetMenuStringA(g, UINT(i), item, sizeof item, MF_BYPOSITION);
    if (item[0] && text.find(item) != std::string::npos) {
      if (menu_.selectedGroup) CheckMenuItem(g, UINT(menu_.selectedGroup), MF_BYCOMMAND | MF_UNCHECKED);
      // The mark may sit on an item that selectedGroup doesn't name, since BuildServiceGroupMenu
      // marks the last item by default. Clearing by position removes that mark too.
      for (int k = 0; k < count; ++k) CheckMenuItem(g, UINT(k), MF_BYPOSITION | MF_UNCHECKED);
      menu_.selectedGroup = int(GetMenuItemID(g, i));
      CheckMenuItem(g, UINT(i), MF_BYPOSITION | MF_CHECKED);
      return;
    }
  }
}

void CVORNViewerPanel::SetPresetSetupAllowed(bool allowed) {
  settings_.showMenuPresetSetup = allowed ? 1 : 0;
  BuildPopupMenu();
}

// Turns a requested stream number into a table index, or -1. With number 0 and a resolutionIndex
// below 11, the first entry after index 0 wins that has a codec other than 3 and a resolution code
// at or above resolutionIndex. If none fits, the search falls back to an exact match on the
// number, 0 included.
int CVORNViewerPanel::FindStreamIndex(int number) const {
  const auto& t = menu_.streams;
  if (number == 0 && menu_.resolutionIndex < 11) {
    for (size_t p = 1; p < t.size(); ++p)
      if (t[p].codec != 3 && t[p].resolution >= menu_.resolutionIndex) return int(p);
  }
  for (size_t p = 0; p < t.size(); ++p)
    if (t[p].number == number) return int(p);
  return -1;
}

// --- Right click -------------------------------------------------------------------------

LRESULT CVORNViewerPanel::OnRButtonDown(UINT, int x, int y) {
  const LPARAM point = LPARAM(PackPoint(x, y));
  if (ctx_.channel <= 0) {
    ctx_.SendToParent(msg::kMouseForward, 3, point);
    return 0;
  }
  if (ctx_.channel == 254 && menu_.remoteControl && !(GetKeyState(VK_CONTROL) & 0x8000)) {
    ctx_.SendToParent(msg::kMouseForward, 3, point);
    return 0;
  }
  const auto header = LastHeaderBytes();
  const uint32_t word4 = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 |
                         uint32_t(header[7]) << 24;
  // A menu is shown just for a panel in state 6 or higher whose last header has a non-zero byte 2
  // and zeros in bytes 4 to 7. Otherwise the click is swallowed without a message to the parent.
  if (!settings_.showPopupMenu || ctx_.state < 6 || header[2] == 0 || word4 != 0) return 0;
  if (ctx_.channel == 254) BuildRemoteControlMenu();
  else BuildPopupMenu();
  // The order matters: the builder creates the items, AdjustMenu sets their state, and the service
  // groups are added last as a sub-menu of the finished main menu.
  AdjustMenu();
  if (ctx_.channel == 255 && !menu_.serviceGroup) BuildServiceGroupMenu();

  POINT screen{x, y};
  const HWND hwnd = ctx_.link ? ctx_.link->Handle() : nullptr;
  if (hwnd) ClientToScreen(hwnd, &screen);
  // With TPM_RETURNCMD the chosen id comes back as the result instead of as a message, and 0 means
  // that the menu was dismissed. The id is posted, not handled here, so the command runs after
  // this mouse handler has returned.
  const UINT id = UINT(
      TrackPopupMenu(menu_.main, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, hwnd, nullptr));
  if (id) ctx_.PostToSelf(msg::kCommand, WPARAM(id), 0);
  return 0;
}

// Brings marks, greying and a few texts of the built menu in line with the present state. Lookups
// go by command id, which reaches into the sub-menus, so captions, rates and streams can be set
// through the main menu. Later blocks override earlier ones, so their order is part of the logic.
void CVORNViewerPanel::AdjustMenu() {
  HMENU m = menu_.main;
  if (!m) return;
  const auto check = [&](UINT id, bool on) { CheckMenuItem(m, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  const auto enable = [&](UINT id, bool on) { EnableMenuItem(m, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  std::string unitName;
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { unitName = f.siteName; });
  if (unitName.empty()) DeleteMenu(m, kUnitName, MF_BYCOMMAND);
  for (UINT i = 0; i < 9; ++i) check(kUnitName + i, ctx_.captionFlags[i] != 0);

  for (UINT id = kRateFirst; id <= kRateLast; ++id) check(id, false);
  const int fps = menu_.frameRate;
  // Maps the actual rate to an item that exists. Rates 1 to 5 match exactly and others go up to
  // the next offered rate, so 12 marks 15 and 25 marks 30. The starting value marks the item for
  // 8, which covers 6 to 8 as well as 0.
  UINT rate = 32798;
  if (fps >= 1 && fps <= 5) rate = 32790 + UINT(fps);
  else if (fps >= 9 && fps <= 10) rate = 32800;
  else if (fps >= 11 && fps <= 15) rate = 32805;
  else if (fps >= 16 && fps <= 30) rate = 32820;
  else if (fps > 30) rate = 32795;
  check(rate, true);
  for (UINT id = kResAuto; id <= kResLast; ++id) check(id, false);
  check(kResAuto + UINT(std::clamp(menu_.resolutionIndex, 0, 5)), true);
  if (!menu_.streams.empty()) {
    // FindStreamIndex returns a table index and the menu position is one higher. A stream that is
    // not found gives -1 + 1 = 0 and so falls back to the automatic choice. A selection of 0 is
    // left alone, because automatic is not tied to an entry.
    if (settings_.selectedStream != 0) settings_.selectedStream = FindStreamIndex(menu_.requestedStream) + 1;
    for (UINT id = kStreamAuto; id <= kStreamLast; ++id) check(id, false);
    check(kStreamAuto + UINT(std::max(0, settings_.selectedStream)), true);
  }
  check(kCameraSetup, menu_.cameraSetup != nullptr);
  check(kCameraSetupPanel, menu_.cameraSetupPanel != nullptr);
  const bool channelPtz = intake_.PtzAvailable() != 0;
  // A PTZ box, reported by the device or by the intake, takes precedence over the channel's own
  // PTZ: the PTZ item is greyed and camera setup stays available. Without either, both items are
  // greyed.
  if (menu_.device.ptzBox || intake_.PtzBox() != 0) {
    enable(kPtz, false);
    enable(kCameraSetup, true);
  } else if (channelPtz) {
    enable(kPtz, true);
    check(kPtz, ptz_.Mode());
  } else {
    enable(kPtz, false);
    enable(kCameraSetup, false);
  }
  // This has to come after the block above, since it overrules an enabled PTZ item when the
  // panel's buttons don't support PTZ.
  if (!buttons_.PtzSupported()) {
    check(kPtz, false);
    enable(kPtz, false);
  }
  if (buttons_.AudioProhibited()) {
    enable(kListen, false);
  } else if (menu_.device.audioAvailable || recording_.AudioEntry()) {
    enable(kListen, true);
    check(kListen, !buttons_.Muted());
  } else {
    enable(kListen, false);
    check(kListen, false);
  }
  enable(kMicrophoneItem, menu_.device.microphoneAvailable);
  check(kMicrophoneItem, menu_.device.microphoneAvailable && menu_.talking);
  if (!buttons_.QuickRecProhibited() && ctx_.channel != 255) {
    enable(kRec, true);
    // The record item changes its text between starting and stopping. ModifyMenuA is given the
    // same id again, so the command still reaches the kRec case in OnCommand.
    const std::string text = LangText(IsPanelRecording() ? 61606 : 61605, "", 1024);
    ModifyMenuA(m, kRec, MF_BYCOMMAND | MF_STRING, kRec, text.c_str());
  } else {
    enable(kRec, false);
  }
  bool gps = false;
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { gps = f.gpsSwitch; });
  check(kBuffering, menu_.buffering);
  check(kGps, gps);
  check(kFlip, menu_.flip);
  if (IsFisheyeAvailable()) {
    check(kDewarp, drawing_.Fisheye().Dewarp());
    enable(kFisheyeSetting, drawing_.Fisheye().Dewarp());
  }
  const int style = ctx_.HostStyle();
  if (style == 2 || style == 3) check(kOriginalSize, menu_.originalSize);
  else check(kDigitalZoom, mouse_.DZoomOn());
}

// --- Commands ------------------------------------------------------------------------------

void CVORNViewerPanel::CheckInGroup(UINT first, UINT last, UINT chosen) {
  if (!menu_.main) return;
  for (UINT id = first; id <= last; ++id) CheckMenuItem(menu_.main, id, MF_BYCOMMAND | MF_UNCHECKED);
  CheckMenuItem(menu_.main, chosen, MF_BYCOMMAND | MF_CHECKED);
}

// Takes commands from the menu and from the panel's buttons, told apart by id. The ranges are
// tested first and don't overlap; single ids go through the switch. Handlers must cope with a
// missing menu, because a command can arrive before one was ever opened.
void CVORNViewerPanel::OnCommand(UINT id) {
  if (id >= kShowAll && id <= kCaptionLast) return OnCaptionCommand(id);
  if ((id >= kRateFirst && id <= kRateLast) || (id >= kResAuto && id <= kResLast) ||
      (id >= kResClassFirst && id <= kQualityLast))
    return OnVideoTypeCommand(id);
  if (id >= kStreamAuto && id <= kStreamLast) return recording_.Recording().OnStreamMenuCommand(int(id));
  if (id >= kGroupFirst && id <= kGroupLast) return OnServiceGroupCommand(id);
  // Covers everything BuildPresetMenu hands out, from 4000 up to the Add item at 5055.
  // OnPresetCommand splits the range further.
  if (id >= 4000 && id <= 5055) return OnPresetCommand(id);
  switch (id) {
    case kPtz: OnPtzCommand(); return;
    case kPtzModeItem: OnPtzModeItem(); return;
    case kButtonPtz:
      OnPtzCommand();
      buttons_.SetButtonImage(1);
      return;
    case kListen: OnListen(true); return;
    case kButtonListen:
      OnListen(false);
      buttons_.SetButtonImage(2);
      return;
    case kMicrophoneItem: OnMicrophone(); return;
    case kButtonMicrophone:
      OnMicrophone();
      buttons_.SetButtonImage(3);
      return;
    case kBuffering:
      menu_.buffering = !menu_.buffering;
      ctx_.SendToParent(msg::kMenuToggle, WPARAM(ctx_.index), menu_.buffering ? 1 : 0);
      return;
    case kPrint: ctx_.SendToParent(msg::kPrint, WPARAM(ctx_.index), 0); return;
    case kFlip:
      menu_.flip = !menu_.flip;
      ctx_.redrawNeeded = true;
      ctx_.SendToParent(msg::kFlipChanged, WPARAM(ctx_.index), menu_.flip ? 1 : 0);
      return;
    case kClose:
    case kButtonClose: OnClose(); return;
    case kDigitalZoom: OnDigitalZoom(); return;
    case kCameraSetup: OpenCameraSetup(); return;
    case kCameraSetupPanel: OpenCameraSetupPanel(); return;
    case 32863: ShowGotoPresetDialog(); return;
    case kInstantPlayback: {
      const auto h = LastHeaderBytes();
      if (h[2] == 0) return;
      // The frame time is a little-endian 32-bit value in header bytes 44 to 47, put together byte
      // by byte so that alignment and host byte order play no part. The check on byte 2 above
      // keeps an empty header from sending a time.
      const uint32_t time = uint32_t(h[44]) | uint32_t(h[45]) << 8 | uint32_t(h[46]) << 16 | uint32_t(h[47]) << 24;
      ctx_.PostToParent(msg::kInstantPlayback, WPARAM(ctx_.index), LPARAM(time));
      return;
    }
    case kLowResolution:
      menu_.lowResolution = !menu_.lowResolution;
      ctx_.SendToParent(msg::kLowResolutionChanged, WPARAM(ctx_.index), menu_.lowResolution ? 1 : 0);
      return;
    case kBookmarkItem: {
      const auto h = LastHeaderBytes();
      const uint32_t time = uint32_t(h[44]) | uint32_t(h[45]) << 8 | uint32_t(h[46]) << 16 | uint32_t(h[47]) << 24;
      // A time below a minute would wrap.
      ctx_.SendToParent(msg::kBookmark, WPARAM(ctx_.index), LPARAM(time >= 60 ? time - 60 : 0));
      return;
    }
    case kRec:
    case kButtonRecord:
      recording_.Recording().ToggleQuickRecording(false);
      if (id == kButtonRecord) buttons_.SetButtonImage(0);
      return;
    case kWatermark:
      menu_.watermark = !menu_.watermark;
      ctx_.SendToParent(msg::kWatermarkChanged, WPARAM(ctx_.index), menu_.watermark ? 1 : 0);
      return;
    case kGps:
      WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.gpsSwitch = !f.gpsSwitch; });
      return;
    case kOriginalSize: OnShowOriginalSize(); return;
    case kDewarp: OnDewarp(); return;
    case kFisheyeSetting: OpenFisheyeSetting(); return;
    case kSwitch1:
    case kSwitch2: OnSwitchCommand(id); return;
    case kRemoteControlItem: ToggleRemoteControl(); return;
    case kWebpage: OpenWebPage(); return;
    default: return;  // Save As, the PTZ section and the later commands have their own handlers
  }
}

// Works on a copy of the 12 caption flags and hands the whole set to SetCaptionSwitches at the
// end, then tells the parent and redraws. Nothing changes while the panel isn't playing.
void CVORNViewerPanel::OnCaptionCommand(UINT id) {
  if (!Playing()) return;
  int32_t f[12];
  std::copy(ctx_.captionFlags, ctx_.captionFlags + 12, f);
  if (id == kShowAll) {
    // Show All must not touch flag 9, and it leaves the user count flag as it was when the device
    // doesn't report a count. In host styles 2 and 3 the user count is then forced off, whatever
    // the device reports.
    const int32_t tenth = f[9], userCount = f[7];
    std::fill(f, f + 12, 1);
    f[9] = tenth;
    if (!menu_.device.userCountReported) f[7] = userCount;
    if (ctx_.HostStyle() == 2 || ctx_.HostStyle() == 3) f[7] = 0;
    for (UINT i = 0; i < 9; ++i)
      if (menu_.main) CheckMenuItem(menu_.main, kUnitName + i, MF_BYCOMMAND | MF_CHECKED);
  } else if (id == kHideAll) {
    std::fill(f, f + 12, 0);
    for (UINT i = 0; i < 9; ++i)
      if (menu_.main) CheckMenuItem(menu_.main, kUnitName + i, MF_BYCOMMAND | MF_UNCHECKED);
  } else {
    // The panel's own flag decides: a command from the control may come
    // before any menu was built.
    const size_t i = id - kUnitName;
    f[i] = f[i] ? 0 : 1;
    if (menu_.main) CheckMenuItem(menu_.main, id, MF_BYCOMMAND | (f[i] ? MF_CHECKED : MF_UNCHECKED));
  }
  SetCaptionSwitches(f);
  ctx_.SendToParent(msg::kCaptionsChanged, WPARAM(ctx_.index), 0);
  if (ctx_.link) ctx_.link->Invalidate();
}

// Tells whether a device takes rate, resolution and quality changes directly as a video type
// record. One of two conditions is enough: kind 3 with a model from the first list, or a dvrs
// device with a model from the second. For other devices OnVideoTypeCommand sends messages to the
// parent instead.
bool CVORNViewerPanel::TakesVideoTypeCommands(int kind, bool dvrs, uint32_t model) {
  static constexpr uint32_t kKind3[] = {0x2001, 0x2002, 0x4001, 0x4002, 0x4003, 0x4004,
                                        0x4005, 0x4011, 0x4012, 0x4013, 0x4015};
  static constexpr uint32_t kDvrs[] = {0x2107, 0x2108, 0x2109, 0x210A, 0x210E, 0x210F,
                                       0x2110, 0x2111, 0x2112, 0x2115, 0x2116};
  if (kind == 3 && std::find(std::begin(kKind3), std::end(kKind3), model) != std::end(kKind3)) return true;
  return dvrs && std::find(std::begin(kDvrs), std::end(kDvrs), model) != std::end(kDvrs);
}

void CVORNViewerPanel::OnVideoTypeCommand(UINT id) {
  if (!Playing()) return;
  const bool rate = id >= kRateFirst && id <= kRateLast;
  const bool resolution = id >= kResAuto && id <= kResLast;
  // The mark is set before the device is looked at, so the menu shows the choice whichever of the
  // two ways below carries it out.
  if (rate) CheckInGroup(kRateFirst, kRateLast, id);
  else if (resolution) CheckInGroup(kResAuto, kResLast, id);
  else if (id >= kResClassFirst && id <= kResClassLast) CheckInGroup(kResClassFirst, kResClassLast, id);
  else if (id >= kQualityFirst && id <= kQualityLast) CheckInGroup(kQualityFirst, kQualityLast, id);
  const DeviceFacts& d = menu_.device;
  int* p = menu_.videoType;
  if (TakesVideoTypeCommands(d.deviceKind, d.dvrs, d.modelCode)) {
    // The slots of videoType are filled from the offset of the id: rate 32805 puts 15 in p[2],
    // resolution 32855 puts 4 in p[1], class 32865 puts 2 in p[0] and quality 32871 puts 5 in
    // p[4]. One command changes at most one slot, but the whole record is sent, so the other slots
    // must already hold the current values from LoadVideoTypeDefaults.
    if (rate) p[2] = int(id - 32790);
    else if (resolution) {
      if (id > kResAuto + 1) p[1] = int(id - kResAuto - 1);  // TINY and Auto leave it
    } else if (id >= kResClassFirst && id <= kResClassLast) p[0] = int(id - 32863);
    else if (id == kVideoToggle) p[5] = p[5] ? 0 : 1;
    else p[4] = int(id - 32866);
    if (menu_.net && menu_.net->HasNetObject()) menu_.net->ChangeVideoType(menu_.net->Channel(), menu_.videoType);
    return;
  }
  if (rate) {
    const int n = int(id - 32790);
    // The id range has room for every number from 1 to 30, but the menu offers nine of them. An id
    // in between, such as 32796 for 6, is sent and stored as 5.
    const int fps = (n >= 1 && n <= 5) || n == 8 || n == 10 || n == 15 || n == 30 ? n : 5;
    ctx_.SendToParent(msg::kFrameRateChanged, WPARAM(ctx_.index), fps);
    menu_.frameRate = fps;
  } else if (resolution) {
    menu_.resolutionIndex = int(id - kResAuto);
    ctx_.SendToParent(msg::kResolutionChanged, WPARAM(ctx_.index), menu_.resolutionIndex);
  }
}

void CVORNViewerPanel::OnListen(bool fromMenu) {
  // Stored before the checks because ShowVolumePopup reads it later to choose between the cursor
  // and the panel's corner as its place.
  menu_.listenFromMenu = fromMenu;
  if (!(menu_.device.audioAvailable || recording_.AudioEntry()) || buttons_.AudioProhibited()) return;
  // The volume is read once before the hold state changes, since SetHold takes mute and volume
  // together. Passing the old level along keeps the mute switch from altering it.
  uint16_t volume = buttons_.Volume();
  if (buttons_.Muted()) {
    buttons_.SetImage(2, ButtonImage::Listening);
    ctx_.PostToParent(msg::kListen, WPARAM(ctx_.index), 1);
    buttons_.SetHold(false, volume);
  } else {
    buttons_.SetImage(2, ButtonImage::Normal);
    ctx_.PostToParent(msg::kListen, WPARAM(ctx_.index), 0);
    buttons_.StartListenBlink(false);
    buttons_.SetHold(true, volume);
  }
  // Either way of toggling brings the level to 127, so a former 60 is raised and reported to the
  // parent. Reading Muted() again here keeps the state that was just set.
  if (volume != 127) {
    buttons_.SetHold(buttons_.Muted(), 127);
    ctx_.PostToParent(msg::kListenVolume, WPARAM(ctx_.index), 127);
  }
  if (!buttons_.Muted()) ShowVolumePopup();
}

void CVORNViewerPanel::ShowVolumePopup() {
  HWND window = ctx_.link ? ctx_.link->Handle() : nullptr;
  if (!window || !menu_.dialogs) return;
  // The popup is created on first use and then kept, so level and mute are written to it each time
  // before it is placed.
  if (!menu_.volume) menu_.volume = menu_.dialogs->CreateVolume(window);
  if (!menu_.volume) return;
  menu_.volume->SetVolume(buttons_.Volume());
  menu_.volume->SetMute(buttons_.Muted() ? 1 : 0);
  // Positions are in the panel's rectangle's space (its parent's client).
  const PanelRect r = Rect();
  int x = r.x + r.width - CVolumePopup::kWidth, y = r.y + kCaptionBarHeight;
  if (menu_.listenFromMenu) {
    POINT cursor{};
    // Opened from the menu, the popup appears 30 pixels left of and 40 above the cursor. The
    // cursor comes in screen coordinates and has to be converted to the client area of the parent,
    // the space Place works in here; a window without a parent serves as its own reference.
    GetCursorPos(&cursor);
    HWND reference = GetParent(window) ? GetParent(window) : window;
    ScreenToClient(reference, &cursor);
    x = cursor.x - 30;
    y = cursor.y - 40;
  }
  menu_.volume->Place(x, y, CVolumePopup::kWidth, CVolumePopup::kHeight, SWP_SHOWWINDOW);
}

// Carries changes made in the popup over to the button state and the parent. Both values are
// compared with the button state first, so a report without a change posts nothing.
void CVORNViewerPanel::OnVolumeReport() {
  if (!menu_.volume) return;
  const bool mute = menu_.volume->Mute() != 0;
  if (mute != buttons_.Muted()) {
    if (mute) {
      buttons_.SetImage(2, ButtonImage::Muted);
      ctx_.PostToParent(msg::kListen, WPARAM(ctx_.index), 0);
      buttons_.StartListenBlink(false);
    } else {
      buttons_.SetImage(2, ButtonImage::Listening);
      ctx_.PostToParent(msg::kListen, WPARAM(ctx_.index), 1);
    }
    buttons_.SetHold(mute, buttons_.Volume());
  }
  // The level is clamped before the comparison. A report of 200 therefore counts as 127 and causes
  // no message if the level is already 127.
  const auto volume = uint16_t(std::clamp(menu_.volume->Volume(), 0, 127));
  if (volume != buttons_.Volume()) {
    buttons_.SetHold(buttons_.Muted(), volume);
    ctx_.PostToParent(msg::kListenVolume, WPARAM(ctx_.index), volume);
  }
}

void CVORNViewerPanel::OnMicrophone() {
  if (!menu_.device.microphoneAvailable) return;
  menu_.talking = !menu_.talking;
  ctx_.PostToParent(msg::kMicrophone, WPARAM(ctx_.index), menu_.talking ? 1 : 0);
}

void CVORNViewerPanel::OnClose() {
  // An open camera setup is ended first, with OSD command 1, while the panel still has its video.
  // The parent is told to close the video as the last step, and with SendToParent, so nothing here
  // runs on a panel that is still waiting to be closed.
  if (menu_.cameraSetup) {
    menu_.cameraSetup->Close();
    menu_.cameraSetup.reset();
    SendOsdCommand(1);
  }
  buttons_.SetButtonImage(4);
  ctx_.SendToParent(msg::kClosePanelVideo, WPARAM(ctx_.index), 0);
}

void CVORNViewerPanel::OnServiceGroupCommand(UINT id) {
  HMENU g = menu_.serviceGroup;
  if (!g || !IsMenu(g)) return;
  char text[kTextBuffer] = {};
  // The item text is what the parent receives, so an id without text in the menu is dropped before
  // marks or the selection change.
  if (GetMenuStringA(g, id, text, sizeof text, MF_BYCOMMAND) <= 0) return;
  if (menu_.selectedGroup) CheckMenuItem(g, UINT(menu_.selectedGroup), MF_BYCOMMAND | MF_UNCHECKED);
  for (int k = 0, n = GetMenuItemCount(g); k < n; ++k) CheckMenuItem(g, UINT(k), MF_BYPOSITION | MF_UNCHECKED);
  CheckMenuItem(g, id, MF_BYCOMMAND | MF_CHECKED);
  menu_.selectedGroup = int(id);
  // The manager frees the copy after the control read it; a dropped post
  // releases it.
  auto* copy = new std::string(text);
  if (ctx_.link)
    ctx_.link->PostToParentWithPayload(msg::kServiceGroupChosen, WPARAM(ctx_.index), LPARAM(copy),
                                       &plat::DeletePayload<std::string>);
  else delete copy;
}

void CVORNViewerPanel::OnSwitchCommand(UINT id) {
  if (!Playing()) return;
  const int which = id == kSwitch1 ? 0 : 1;
  menu_.switches[which] = !menu_.switches[which];
  // The record holds the switch as 7 or 8 and its new state as 1 for on or 2 for off: turning the
  // first on sends {7, 1}, turning the second off sends {8, 2}. It is allocated because the post
  // outlives this call; the payload deleter covers a post that is dropped, and without a link it
  // is freed right here.
  auto* record = new std::array<int32_t, 2>{which == 0 ? 7 : 8, menu_.switches[which] ? 1 : 2};
  if (ctx_.link)
    ctx_.link->PostToParentWithPayload(msg::kSwitchChanged, WPARAM(ctx_.index), LPARAM(record),
                                       &plat::DeletePayload<std::array<int32_t, 2>>);
  else delete record;
}

void CVORNViewerPanel::OnDigitalZoom() {
  const bool on = !mouse_.DZoomOn();
  if (menu_.main) CheckMenuItem(menu_.main, kDigitalZoom, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  if (on) {
    mouse_.SetDZoom(true);
    LeavePtzForPictureTool();
  } else {
    mouse_.ResetDZoom();
  }
}

void CVORNViewerPanel::OnDewarp() {
  CPanelFisheyeGlue& view = drawing_.Fisheye();
  if (!view.IsUsable()) return;
  const bool on = !view.Dewarp();
  // The view can refuse the change. The check mark and the end of PTZ come after this test, so a
  // refusal leaves both as they were.
  if (!view.SetDewarp(on)) return;
  if (menu_.main) CheckMenuItem(menu_.main, kDewarp, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  if (on) LeavePtzForPictureTool();
}

// Digital zoom and dewarping take the mouse and the picture's geometry: PTZ
// and its keypad go, and the picture rectangle is worked out again (the
// Direct3D path lays itself out on its next frame).
void CVORNViewerPanel::LeavePtzForPictureTool() {
  ptz_.StopPTZ();
  CloseCameraSetupPanel();
  // The size message is posted so that the layout is recalculated after the present command has
  // finished, not in the middle of it.
  if (!WantsSurface()) ctx_.PostToSelf(msg::kSize, 0, 0);
}

void CVORNViewerPanel::OpenFisheyeSetting() {
  if (!drawing_.Fisheye().IsUsable() || !drawing_.Fisheye().Dewarp()) return;
  std::string unitName;
  WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { unitName = f.siteName; });
  // The request lives on this stack frame and the parent gets its address, so it has to be sent
  // and not posted: a posted message would be read after the object is gone. A negative channel is
  // raised to 0 before it is narrowed to 16 bits.
  msg::FisheyeDialogRequest request{unitName + "_" + CameraTitle(), uint16_t(std::max(0, ctx_.channel))};
  ctx_.SendToParent(msg::kOpenFisheyeDialog, WPARAM(ctx_.index), LPARAM(&request));
}

void CVORNViewerPanel::OnShowOriginalSize() {
  if (!ShownAlone()) return;
  menu_.originalSize = !menu_.originalSize;
  if (menu_.main)
    CheckMenuItem(menu_.main, kOriginalSize, MF_BYCOMMAND | (menu_.originalSize ? MF_CHECKED : MF_UNCHECKED));
  if (menu_.originalSize) RepaintInColour(settings_.background);
}

// A toggle: with PTZ mode on it stops, otherwise it starts if the channel offers PTZ. Camera setup
// and digital zoom are switched off before the start because they compete with PTZ for the control
// and the mouse.
void CVORNViewerPanel::OnPtzCommand() {
  if (!Playing()) return;
  if (ptz_.Mode()) {
    StopPTZ();
    return;
  }
  if (intake_.PtzAvailable() == 0) return;
  if (menu_.cameraSetup) {
    menu_.cameraSetup->Close();
    menu_.cameraSetup.reset();
    StopPTZ();
  }
  mouse_.SetDZoom(false);
  StartPTZ();
  // StartPTZ reports no result. A control that is still missing shows that its creation failed,
  // and then no strips are shown.
  if (ptz_.Control()) ShowPtzStrips(true);
}

// The old mode and control are cleared first, so a failure leaves the panel with a null control
// instead of a stale one. StartPTZ ignores the result and asks ptz_.Control() again for that
// reason.
bool CVORNViewerPanel::CreatePtzObjects() {
  ptz_.ResetMode();
  ptz_.SetControl(nullptr);
  CreatePtzStrips();
  if (!ptzHost_.Create(ctx_.link ? ctx_.link->Handle() : nullptr)) return false;
  ptz_.SetControl(ptzHost_.Link());
  return true;
}

void CVORNViewerPanel::StartPTZ() {
  if (ctx_.state <= 5) return;
  if (!ptz_.Control()) CreatePtzObjects();
  else ptz_.Control()->Close();
  CPtzControlLink* c = ptz_.Control();
  if (!c || !menu_.net) return;
  CPanelDeviceLink::PtzLogin device;
  if (!menu_.net->PtzLoginOf(&device)) return;
  const int channel = menu_.net->Channel();
  c->SelectChannel(channel);
  PtzLogin login;
  login.address = device.address;
  login.siteName = device.siteName;
  // The password is moved out of the device record to avoid one more copy. It is overwritten after
  // Login has been given the record, so the wipe must stay behind that call; explicit_bzero is
  // used because the compiler may drop an ordinary memset on memory that isn't read again.
  login.password = std::move(device.password);
  login.user = device.user;
  login.host = "localhost";
  login.flag = 1;
  login.port = device.port;
  c->Login(login);
  explicit_bzero(login.password.data(), login.password.size());
  c->SetGroup(0);
  c->SetChannel(channel);
  const PanelRect pic = drawing_.PictureRect();
  // The picture size goes out last, when login, group and channel have been handed to the control.
  c->ViewSize(pic.width, pic.height);
}

void CVORNViewerPanel::StopPTZ() {
  ptz_.StopPTZ();
  ShowPtzStrips(false);
  // The control is destroyed just when it is the one ptzHost_ created. The pointer in ptz_ is
  // cleared before Destroy, so nothing reaches a destroyed control through it. A plain
  // ptz_.StopPTZ() elsewhere in the panel doesn't go through this step.
  if (ptzHost_.Link() && ptz_.Control() == ptzHost_.Link()) {
    ptz_.SetControl(nullptr);
    ptzHost_.Destroy();
  }
}

void CVORNViewerPanel::CreatePtzStrips() {
  // The first strip stands for all three: if it exists, nothing is created again.
  if (menu_.strips[0] || !menu_.dialogs) return;
  const HWND hwnd = ctx_.link ? ctx_.link->Handle() : nullptr;
  const int kinds[3] = {2, 0, 3};
  for (int i = 0; i < 3; ++i) menu_.strips[i] = menu_.dialogs->CreateStrip(hwnd, kinds[i]);
  PlacePtzStrips();
}

void CVORNViewerPanel::PlacePtzStrips() {
  if (!menu_.strips[0]) return;
  const int style = ctx_.HostStyle();
  // In the panel's parent's coordinates, as every dialog of the panel.
  PanelRect r = ctx_.rect;
  if (style != 2 && style != 3) {
    const PanelRect p = drawing_.PictureRect();
    // The picture rectangle is relative to the panel, so the panel's origin is added. In host
    // styles 2 and 3 the strips follow the whole panel instead of the picture.
    r = {ctx_.rect.x + p.x, ctx_.rect.y + p.y, p.width, p.height};
  }
  // Leaves 10 pixels above and below, and 18 more when area zoom is available. A picture 240 high
  // gives strips of 220 or 202; in a very low panel the height stops at 0 instead of going
  // negative.
  const int h = std::max(0, r.height - 20 - (menu_.areaZoomCapable ? 18 : 0));
  menu_.strips[0]->Place(r.x + 10, r.y + 10, 20, h, 0);
  for (int i = 1; i < 3; ++i)
    if (menu_.strips[i]) menu_.strips[i]->Place(r.x + r.width - 30, r.y + 10, 20, h, 0);
}

void CVORNViewerPanel::ShowPtzStrips(bool show) {
  if (show) CreatePtzStrips();
  // The left strip zooms, the right one focuses; the further strip stays hidden.
  for (int i : {0, 2}) {
    if (!menu_.strips[i]) continue;
    if (show) menu_.strips[i]->Show();
    else menu_.strips[i]->Place(0, 0, 0, 0, 0x0080 | 0x0001 | 0x0002);  // hide, no move, no size
  }
}

bool CVORNViewerPanel::PtzStripsShown() const {
  return menu_.strips[0] && menu_.strips[0]->Window() && IsWindowVisible(menu_.strips[0]->Window());
}

}  // namespace vorn::viewer

namespace vorn::viewer {

// Fills the six slots of videoType that OnVideoTypeCommand later changes and sends. They are
// zeroed first, so each early return leaves zeros and not values from the previous camera. Devices
// of kind 3 take the values from the registry, others from the last frame header.
void CVORNViewerPanel::LoadVideoTypeDefaults(const std::string& cameraRegistryName) {
  int* p = menu_.videoType;
  std::fill(p, p + 6, 0);
  if (menu_.device.deviceKind != 3) {
    const auto h = LastHeaderBytes();
    p[0] = h[33] >= 4 ? 1 : 2;
    p[1] = h[90];
    p[2] = menu_.frameRate;
    static constexpr int kQuality[] = {5, 4, 5, 2, 1};
    // Byte 8 is used as an index into five entries. A larger value leaves both quality slots at 0.
    if (h[8] < std::size(kQuality)) p[3] = p[4] = kQuality[h[8]];
    return;
  }
  if (!menu_.net || !menu_.net->HasNetObject()) return;
  char path[128], name[256];
  // The registry path holds the id of this process, so viewers running side by side read separate
  // entries. The value name joins the camera name and the channel, like "<name>-ch2".
  std::snprintf(path, sizeof path, "Software\\VORNSDK\\ExtSolmar\\%d", int(getpid()));
  std::snprintf(name, sizeof name, "%s-ch%d", cameraRegistryName.c_str(), menu_.net->Channel());
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // The value is text of at most 128 bytes, not necessarily terminated.
  char text[129] = {};
  DWORD size = 128, type = 0;
  const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return;
  // The query returns the number of bytes it wrote, and the buffer has one byte more than the 128
  // it may fill, so the terminator fits even for a full value.
  text[std::min<DWORD>(size, 128)] = 0;
  if (std::strcmp(text, "NULL") == 0) return;
  // Up to six fields split at ":"; a field that is not a whole number stays 0.
  const char* s = text;
  // "2:3:15:x:4" gives 2, 3, 15, 0, 4 and 0: the fourth field isn't a number and the sixth is
  // missing. The test on the end pointer also rejects a field such as "15a", which from_chars
  // alone would accept as 15.
  for (int i = 0; i < 6 && s; ++i) {
    const char* end = std::strchr(s, ':');
    const std::string field(s, end ? size_t(end - s) : std::strlen(s));
    int value = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec == std::errc() && ptr == field.data() + field.size()) p[i] = value;
    s = end ? end + 1 : nullptr;
  }
}

}  // namespace vorn::viewer

// --- PTZ section ----------------------------------------------------------------------------

namespace vorn::viewer {

namespace {

// The ranges lie close together. Goto uses 4001 to 4254, auxiliaries 4257 to 4318, groups 4510 to
// 4541, Set 4544 to 4798 and Clear 4800 to 5054, with Add at 5055. Raising one of the limits below
// would make commands of one kind arrive as another.
constexpr UINT kGotoBase = 4000, kSetBase = 4543, kClearBase = 4799, kAuxBase = 4255, kGroupBase = 4510,
               kAddPreset = 5055, kPtzModeItemId = 32781;
// The last number each range holds, so that no id runs into the next range.
constexpr int kMaxGotoPreset = 254, kMaxSetPreset = 255, kMaxAuxiliary = 31, kMaxGroup = 31;
constexpr size_t kNameBytes = 128;

}  // namespace

// Compares the whole text of the main menu's direct items and returns the first position, or -1.
// The text is fetched in two steps, length first and then content with room for the terminator, so
// long names aren't cut. The text searched for must not be empty, as a separator has empty text
// too.
int CVORNViewerPanel::FindMenuItemByText(const std::string& text) const {
  HMENU m = menu_.main;
  const int count = GetMenuItemCount(m);
  for (int i = 0; i < count; ++i) {
    const int n = GetMenuStringA(m, UINT(i), nullptr, 0, MF_BYPOSITION);
    std::string item(size_t(n) + 1, '\0');
    GetMenuStringA(m, UINT(i), item.data(), n + 1, MF_BYPOSITION);
    item.resize(size_t(n));
    if (item == text) return i;
  }
  return -1;
}

void CVORNViewerPanel::RemoveTitledItem(const std::string& title) {
  // RemoveMenu: the old sub-menu is destroyed by its owner's pointer below.
  for (int pos; (pos = FindMenuItemByText(title)) >= 0;) RemoveMenu(menu_.main, UINT(pos), MF_BYPOSITION);
}

// Adds the entries that depend on the connected PTZ control: presets, auxiliaries, groups and the
// zoom mode item. Each part is replaced in the same order: the old entry is removed by its title,
// the old sub-menu destroyed, a new one filled and then appended. The info calls return 0 on
// success, and a number that fails is skipped.
void CVORNViewerPanel::BuildPresetMenu() {
  CPtzControlLink* c = ptz_.Control();
  HMENU m = menu_.main;
  if (!c || !ptz_.Mode() || !m) return;
  const auto renew = [](HMENU& menu) {
    if (menu) DestroyMenu(menu);
    menu = CreatePopupMenu();
  };
  const auto name = [](std::string s) { return plat::Utf8Prefix(s, kNameBytes - 1); };

  const int presets = c->PresetCount();
  if (presets > 0) {
    const std::string title = LangText(344, "Goto Preset");
    RemoveTitledItem(title);
    renew(menu_.gotoPreset);
    // The id carries the preset number itself and not the position in the menu, so skipped presets
    // don't shift the ones after them.
    for (int i = 1; i <= std::min(presets, kMaxGotoPreset); ++i) {
      std::string n;
      if (c->PresetInfo(i, &n) == 0)
        InsertTextItem(menu_.gotoPreset, UINT(i + 1), kGotoBase + UINT(i), name(n).c_str());
    }
    AppendMenuA(m, MF_POPUP, UINT_PTR(menu_.gotoPreset), title.c_str());

    if (PresetSetupAllowed()) {
      const std::string setup = LangText(368, "Preset Setup");
      RemoveTitledItem(setup);
      renew(menu_.presetSetup);
      renew(menu_.setPreset);
      renew(menu_.clearPreset);
      for (int i = 1; i <= std::min(presets, kMaxSetPreset); ++i) {
        std::string n;
        if (c->PresetInfo(i, &n) != 0) continue;
        InsertTextItem(menu_.setPreset, UINT(i + 1), kSetBase + UINT(i), name(n).c_str());
        InsertTextItem(menu_.clearPreset, UINT(i + 1), kClearBase + UINT(i), name(n).c_str());
      }
      // For kind 101 the setup menu gets an Add item, and the clearing sub-menu is titled
      // "Remove". The ids below it are the same in both cases, so OnPresetCommand needs no
      // distinction.
      const bool kind101 = menu_.device.deviceKind == 101;
      if (kind101) AppendLangItem(menu_.presetSetup, kAddPreset, 371, "Add");
      AppendLangPopup(menu_.presetSetup, menu_.setPreset, 366, "Set");
      if (kind101) AppendLangPopup(menu_.presetSetup, menu_.clearPreset, 372, "Remove");
      else AppendLangPopup(menu_.presetSetup, menu_.clearPreset, 367, "Clear");
      AppendMenuA(m, MF_POPUP, UINT_PTR(menu_.presetSetup), setup.c_str());
    }
  }

  // For kind 3 the count is taken as 0 unless the model is 0x2002, so those devices get no
  // auxiliary menu and the control isn't asked.
  const int outputs = menu_.device.deviceKind == 3 && menu_.device.modelCode != 0x2002 ? 0 : c->AuxiliaryCount();
  if (outputs > 0) {
    const std::string title = LangText(360, "Auxiliary", 1024), on = LangText(362, "On", 1024),
                      off = LangText(364, "Off", 1024);
    RemoveTitledItem(title);
    renew(menu_.auxiliary);
    for (int i = 1; i <= std::min(outputs, kMaxAuxiliary); ++i) {
      std::string n;
      if (c->AuxiliaryInfo(i, &n) != 0) continue;
      // Device names are text, never a format.
      const std::string base = name(n);
      // Each output takes two ids, an even offset for on and the next odd one for off. Output 1
      // gets 4257 and 4258; OnPresetCommand halves the offset to get the number back and reads the
      // state from the remainder.
      InsertTextItem(menu_.auxiliary, UINT(2 * i + 1), kAuxBase + UINT(2 * i),
                     plat::Utf8Prefix(base + " " + on, 1023).c_str());
      InsertTextItem(menu_.auxiliary, UINT(2 * i + 2), kAuxBase + 1 + UINT(2 * i),
                     plat::Utf8Prefix(base + " " + off, 1023).c_str());
    }
    AppendMenuA(m, MF_POPUP, UINT_PTR(menu_.auxiliary), title.c_str());
  }

  const int groups = c->GroupCount();
  menu_.currentGroup = c->CurrentGroup();
  if (groups > 0) {
    const std::string title = LangText(61630, "Enable Group");
    RemoveTitledItem(title);
    renew(menu_.group);
    AppendLangItem(menu_.group, kGroupBase, 61631, "None");
    int checked = 0;
    for (int i = 1; i <= std::min(groups, kMaxGroup); ++i) {
      std::string n;
      int id = 0;
      if (c->GroupInfo(i, &n, &id) != 0) continue;
      AppendMenuA(menu_.group, MF_STRING, kGroupBase + UINT(i), name(n).c_str());
      // The mark goes by position because failed groups leave gaps, so i and the position can
      // differ. The id reported by the control is compared with the current group, and position 0,
      // "None", stays marked if none matches.
      if (id == menu_.currentGroup && checked == 0) checked = GetMenuItemCount(menu_.group) - 1;
    }
    CheckMenuItem(menu_.group, UINT(checked), MF_BYPOSITION | MF_CHECKED);
    AppendMenuA(m, MF_POPUP, UINT_PTR(menu_.group), title.c_str());
  }

  // The item is added when neither of its two texts is in the menu yet. Its text names the mode
  // that a click would switch to, not the present one, and OnPtzModeItem exchanges the texts by
  // the same rule.
  if (menu_.areaZoomCapable && FindMenuItemByText(LangText(61616, "Normal PTZ Mode")) < 0 &&
      FindMenuItemByText(LangText(61617, "Zoom in Mode")) < 0) {
    const PanelRect r = drawing_.PictureRect();
    c->SetAreaZoomSize(r.width, r.height);
    AppendLangItem(m, kPtzModeItemId, menu_.zoomInMode ? 61616 : 61617,
                   menu_.zoomInMode ? "Normal PTZ Mode" : "Zoom in Mode");
  }
}

void CVORNViewerPanel::OnPtzModeItem() {
  menu_.zoomInMode = !menu_.zoomInMode;
  if (!menu_.main) return;
  const UINT text = menu_.zoomInMode ? 61616 : 61617;
  ModifyMenuA(menu_.main, kPtzModeItemId, MF_BYCOMMAND | MF_STRING, kPtzModeItemId,
              LangText(text, menu_.zoomInMode ? "Normal PTZ Mode" : "Zoom in Mode").c_str());
}

// Splits the id range by its bases and passes the bare number to the control. Add is handled first
// and goes to the parent as a message. The others need a control, which may have gone since the
// menu was built.
void CVORNViewerPanel::OnPresetCommand(UINT id) {
  CPtzControlLink* c = ptz_.Control();
  if (id == kAddPreset) {
    if (Playing() && c) ctx_.SendToParent(msg::kAddPreset, WPARAM(ctx_.index), 0);
    return;
  }
  if (!c) return;
  if (id >= kGotoBase && id <= kGotoBase + kMaxGotoPreset) c->GotoPreset(int(id - kGotoBase));
  else if (id > kSetBase && id <= kSetBase + kMaxSetPreset) c->SetPreset(int(id - kSetBase));
  else if (id > kClearBase && id <= kClearBase + kMaxSetPreset) c->ClearPreset(int(id - kClearBase));
  else if (id >= kAuxBase && id <= 4318) c->SwitchAuxiliary(int(id - kAuxBase) / 2, (id - kAuxBase) % 2 == 0 ? 1 : 0);
  else if (id >= kGroupBase && id <= kGroupBase + kMaxGroup) {
    c->SelectGroup(int(id - kGroupBase));
    // The group is read back from the control instead of taken from the id, so the next menu marks
    // what the control actually reports.
    menu_.currentGroup = c->CurrentGroup();
  }
}

}  // namespace vorn::viewer

// --- Camera setup ---------------------------------------------------------------------------

namespace vorn::viewer {

namespace {
constexpr UINT kSwpShowWindow = 0x40, kSwpHideWindow = 0x80;
constexpr int kMaxGotoDialogNames = 254;  // the dialog's choices are 4001..4254
}  // namespace

void CVORNViewerPanel::SendOsdCommand(int code) {
  if (menu_.net && menu_.net->HasNetObject()) menu_.net->OsdCommand(menu_.net->Channel(), code);
}

// Devices of kind 101 that aren't dvrs get the key through the dialogs' remote; others get it
// through the PTZ control. Without a receiver the key is dropped.
void CVORNViewerPanel::SendCameraKey(int key) {
  if (menu_.device.deviceKind == 101 && !menu_.device.dvrs) {
    if (menu_.dialogs) menu_.dialogs->SendRemoteKey(key);
  } else if (CPtzControlLink* c = ptz_.Control()) {
    c->CameraKey(key);
  }
}

void CVORNViewerPanel::SendPtzCommand(int command, int a, int b, int c) {
  if (CPtzControlLink* control = ptz_.Control()) control->PtzCommand(command, a, b, c);
}

bool CVORNViewerPanel::IsCameraSetupAvailable() { return settings_.osdCommands && ShownAlone(); }

// A toggle: an open dialog is closed and the camera left in a matching state. For kind 3 that
// means OSD command 1, the counterpart of the 0 sent on opening; for other kinds PTZ is stopped.
void CVORNViewerPanel::OpenCameraSetup() {
  if (!Playing()) return;
  if (menu_.cameraSetup) {
    menu_.cameraSetup->Close();
    menu_.cameraSetup.reset();
    if (menu_.device.deviceKind == 3) SendOsdCommand(1);
    else ptz_.StopPTZ();
    return;
  }
  if (!menu_.dialogs) return;
  menu_.cameraSetup = menu_.dialogs->CreateCameraSetup(ctx_.link ? ctx_.link->Handle() : nullptr);
  CPanelDialog* d = menu_.cameraSetup.get();
  if (!d) return;
  const PanelRect& r = ctx_.rect;
  const int w = d->Width(), h = d->Height();
  // Places the dialog in the lower right corner with a margin of 20. In a 640 by 480 panel at the
  // origin, a dialog of 200 by 150 gets x = 420 and y = 310, and the two cases below shift and
  // shrink it from there.
  const int x = r.x + r.width - w - 20, y = r.y + r.height - h - 20;
  if (menu_.device.deviceKind == 3) {
    d->Place(x, y + 20, w - 1, h - 20, kSwpShowWindow);
    SendOsdCommand(0);
  } else {
    if (intake_.PtzAvailable() != 0) ptz_.StopPTZ();
    // For other kinds the dialog is positioned but kept hidden. ShowCameraSetupForStatus makes it
    // visible later, once the control's display flag can be read.
    d->Place(x + 15, y + 40, w - 1, h - 25, kSwpHideWindow);
    d->SetKeyMode(true);
  }
}

void CVORNViewerPanel::RelayButtonTips(int x, int y) {
  const HWND hwnd = ctx_.link ? ctx_.link->Handle() : nullptr;
  if (!hwnd || !menu_.dialogs) return;
  // There is one rectangle per button index, and a missing or hidden button keeps an empty one.
  // Leaving it out would shift the following buttons to the wrong tips.
  std::vector<RECT> rects(kButtons);
  for (int i = 0; i < kButtons; ++i) {
    const Button& b = buttons_.Get(i);
    if (b.exists && b.visible)
      rects[size_t(i)] = {b.rect.x, b.rect.y, b.rect.x + b.rect.width, b.rect.y + b.rect.height};
  }
  menu_.dialogs->RelayButtonTips(hwnd, POINT{x, y}, rects);
}

void CVORNViewerPanel::ShowCameraSetupForStatus() {
  CPanelDialog* d = menu_.cameraSetup.get();
  CPtzControlLink* c = ptz_.Control();
  if (!d || !c) return;
  const int f = c->DisplayFlag();
  if (f == 0) {
    d->Show();
    return;
  }
  // Raised by 20 pixels and 20 taller, in the panel's parent's coordinates.
  RECT r{};
  const HWND w = d->Window();
  if (!w || !GetWindowRect(w, &r)) return;
  // GetWindowRect answers in screen coordinates while Place expects those of the panel's parent,
  // so the corner is converted first. Width and height are differences and need no conversion.
  POINT p{r.left, r.top};
  const HWND reference = ctx_.link && ctx_.link->Handle() ? GetParent(ctx_.link->Handle()) : nullptr;
  if (reference) ScreenToClient(reference, &p);
  d->Place(p.x, p.y - 20, r.right - r.left, r.bottom - r.top + 20, kSwpShowWindow);
  d->SetKeyLayout(1, f);
}

void CVORNViewerPanel::OpenCameraSetupPanel() {
  if (!Playing()) return;
  // OnPtzCommand is a toggle and runs before the test for an open keypad, so it takes effect on
  // opening and on closing alike.
  OnPtzCommand();
  if (menu_.cameraSetupPanel) {
    CloseCameraSetupPanel();
    return;
  }
  if (!menu_.dialogs) return;
  menu_.cameraSetupPanel = menu_.dialogs->CreateCameraSetupPanel(ctx_.link ? ctx_.link->Handle() : nullptr);
  CPanelDialog* d = menu_.cameraSetupPanel.get();
  if (!d) return;
  menu_.keypadMarker = true;
  d->Show();
  const PanelRect& r = ctx_.rect;
  d->Place(r.x + r.width - d->Width() - 20, r.y + r.height - d->Height() - 20, d->Width() - 1, d->Height(), 0);
  if (menu_.main) {
    // While the keypad is open the PTZ item is unmarked and greyed, which keeps a menu click from
    // switching PTZ off underneath it.
    CheckMenuItem(menu_.main, 32779, MF_BYCOMMAND | MF_UNCHECKED);
    EnableMenuItem(menu_.main, 32779, MF_BYCOMMAND | MF_GRAYED);
  }
}

void CVORNViewerPanel::CloseCameraSetupPanel() {
  // The marker is cleared even when there is no keypad. PTZ is stopped just when one was open, so
  // callers such as LeavePtzForPictureTool can call this at any time.
  menu_.keypadMarker = false;
  if (!menu_.cameraSetupPanel) return;
  ptz_.StopPTZ();
  menu_.cameraSetupPanel->Close();
  menu_.cameraSetupPanel.reset();
}

void CVORNViewerPanel::ShowGotoPresetDialog() {
  CPtzControlLink* c = ptz_.Control();
  if (!c || !menu_.dialogs) return;
  const int count = std::min(c->PresetCount(), kMaxGotoDialogNames);
  // The list index is the preset number minus one. A preset that can't be read keeps an empty name
  // so that the numbers behind it stay right, and a negative count gives an empty list.
  std::vector<std::string> names(size_t(std::max(count, 0)));
  for (int i = 1; i <= count; ++i) {
    std::string n;
    if (c->PresetInfo(i, &n) == 0) names[size_t(i - 1)] = plat::Utf8Prefix(n, kTextBuffer - 1);
  }
  menu_.dialogs->RunGotoPreset(names);
}

void CVORNViewerPanel::ShowAddPresetDialog() {
  if (!ptz_.Control() || !menu_.dialogs) return;
  std::string name;
  if (!menu_.dialogs->RunAddPreset(&name)) return;
  // Asked again: PTZ may have been stopped while the dialog ran.
  if (CPtzControlLink* c = ptz_.Control()) c->AddPreset(name);
}

}  // namespace vorn::viewer

// --- ORVA-K recorders ------------------------------------------------------------------------

namespace vorn::viewer {

void CVORNViewerPanel::ShowSensorPanel() {
  if (!Playing()) return;
  menu_.sensorPanel.reset();
  if (!menu_.dialogs) return;
  menu_.sensorPanel = menu_.dialogs->CreateSensorPanel(ctx_.link ? ctx_.link->Handle() : nullptr);
  CSensorPanel* s = menu_.sensorPanel.get();
  if (!s) return;
  CPtzControlLink* c = ptz_.Control();
  // The output count has to be set before the names are filled in, because the loop runs up to it.
  // For models containing "K360" it is 9, so nine preset names are asked for. Without a control
  // the panel opens with no names set.
  if (ptz_.ModelText().find("K360") != std::string::npos) s->SetOutputCount(9);
  for (int i = 1; c && i <= s->OutputCount(); ++i) {
    std::string n;
    // Preset names may be up to 128 bytes; a slot holds 31 and the terminator.
    if (c->PresetInfo(i, &n) == 0)
      s->SetOutputName(i, plat::Utf8Prefix(plat::Utf8Prefix(n, kTextBuffer - 1), CSensorPanel::kNameSlot - 1));
  }
  // Names come before Initialise, placement and points follow it, and the window is shown last, so
  // the user doesn't see a half-filled panel.
  s->Initialise();
  PlaceSensorPanel();
  s->SetPoints(0.0, 0.0, 0.0);
  if (c) c->RequestSensorStatus();
  s->Show();
}

void CVORNViewerPanel::PlaceSensorPanel() {
  CSensorPanel* s = menu_.sensorPanel.get();
  if (!s) return;
  // The panel with six outputs is sized by one of its controls instead of its full extent. It is
  // centred horizontally and ends one pixel above the panel's bottom edge: 200 wide in a 640 panel
  // puts it 220 from the left.
  const bool six = s->OutputCount() == 6;
  const int w = six ? s->Control249Width() : s->Width(), h = six ? s->Control249Height() : s->Height();
  const PanelRect& r = ctx_.rect;
  s->Place(r.x + (r.width - w) / 2, r.y + r.height - h - 1, w, h, 0);
}

// Keys mean different things by model. On the ORVA-K240 they steer and zoom, and other models
// treat the key as a preset number that is stored when set is non-zero and called up otherwise.
void CVORNViewerPanel::OnSensorKey(WPARAM key, LPARAM set) {
  CPtzControlLink* c = ptz_.Control();
  if (!ptz_.Mode() || !c) return;
  if (ptz_.ModelText() == "ORVA-K240") {
    switch (key) {
      // The moves are values around 64: keys 1 and 2 change the last argument by 20 up or down,
      // keys 3 and 4 the middle one, while the other stays at 64. The zoom steps use 10 on either
      // side of 64.
      case 1: c->RelativeMove(0, 64, 84); break;
      case 2: c->RelativeMove(0, 64, 44); break;
      case 3: c->RelativeMove(0, 44, 64); break;
      case 4: c->RelativeMove(0, 84, 64); break;
      case 5: c->ZoomStep(0, 74); break;
      case 6: c->ZoomStep(0, 54); break;
      default: break;
    }
  } else if (set != 0) {
    c->SetPreset(int(key));
  } else {
    c->GotoPreset(int(key));
  }
  // A pending move is discarded after each key that got this far, so it can't follow on top of the
  // movement or preset just sent.
  ptz_.ClearPendingMove();
}

void CVORNViewerPanel::OnSensorPosition() {
  CPtzControlLink* c = ptz_.Control();
  if (!ptz_.Mode() || !c || !menu_.sensorPanel || ptz_.ModelText() != "ORVA-K360") return;
  double p[3];
  menu_.sensorPanel->Points(p);
  // The second and third values are sent multiplied by ten, so 1.5 goes out as 15.0; the first is
  // passed unchanged.
  c->AbsolutePosition(p[0], p[1] * 10.0, p[2] * 10.0);
}

}  // namespace vorn::viewer

