// Selection, captions, menu buttons and display settings of the grid: most
// go to the viewer manager, which passes them on to its panels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "control/host_text.h"
#include "control/language/language.h"
#include "control/property_access.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"
#include "platform/com/text_conversions.h"

namespace {

// What get_MonOfKey stores for a key without a connection, together with S_FALSE.
constexpr LONG kNoPanel = 65535;
// Serves as both the exclusive character limit and the buffer size in bytes, so at most 127
// characters get through, and fewer if some take two bytes.
constexpr size_t kNameLimit = 128;
// The caption switches by place in the twelve-word block.
enum CaptionWord { kSiteName = 0, kChannel, kName, kTime, kEvent, kSpeed, kTimezone, kUserCount, kHw, kSize };
// The menu-button switches by place (3 is not a button).
enum MenuButton { kRecording = 0, kPtz = 1, kAudio = 2, kDisconnect = 4 };

}  // namespace

// --- Selection ---

HRESULT CVORNMonitorCtrl::ChangeMonSel(LONG xpos, LONG ypos) {
  m_viewerManager->SelectPanelAt(int(xpos), int(ypos));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_CurSelectedMon(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = SHORT(Connections().Panels().SelectedPanel());
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_CurSelectedMon(SHORT newVal) {
  CPanelLink& panels = Connections().Panels();
  // Panels count from 0, so with 16 panels 0 to 15 are accepted and 16 is refused before the
  // selection is touched.
  if (newVal < 0 || newVal >= panels.PanelCount()) return S_FALSE;
  panels.SelectPanel(newVal);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_MonOfKey(LONG lKey, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  *pVal = r ? LONG(r->monitor) : kNoPanel;
  return r ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::SetCurrentSelMonByKey(LONG lKey) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return S_FALSE;
  Connections().Panels().SelectPanel(r->monitor);
  return S_OK;
}

// Closes the gaps in the grid by moving each connection to the lowest free panel before its own.
// Connections on panels 1, 3 and 4 end on 0, 1 and 2, with a MonSwapped event for each move.
HRESULT CVORNMonitorCtrl::FillOrder() {
  CMyLock lock(&m_controlLock);
  CConnectionCore& core = Connections();
  if (!core.Head()) return S_OK;
  // A host may disconnect inside MonSwapped: each record is looked up again
  // (by its serial) before it is read.
  std::vector<std::pair<CConnectionRecord*, uint64_t>> byPanel;
  // The list is copied first, so the loop below does not depend on the next pointers while a host
  // reacts to its events.
  for (CConnectionRecord* r = core.Head(); r; r = r->next) byPanel.emplace_back(r, r->serial);
  // Ascending panel order keeps the connections in their sequence, since the lowest one gets the
  // first gap. No event has been raised yet, so the records can be read here without the IsLive
  // test.
  std::sort(byPanel.begin(), byPanel.end(), [](const auto& a, const auto& b) { return a.first->monitor < b.first->monitor; });
  for (const auto& [r, serial] : byPanel) {
    // The serial tells a record from a later one that happens to lie at the same address. A record
    // that is gone is skipped.
    if (!core.IsLive(r, serial)) continue;
    // Read again now, not taken from the sort, because earlier swaps or a host's reaction may have
    // changed it.
    const int from = r->monitor;
    int to = 0;
    while (to < from && core.FindByMonitor(to)) ++to;
    if (to >= from) continue;
    // The panels' contents and the records' panel numbers must change together, and both before
    // the event, so that a host asking get_MonOfKey from its handler gets the new number.
    m_viewerManager->SwapPanels(from, to);
    core.SwapPanelNumbers(from, to);
    Fire_MonSwapped(SHORT(from), SHORT(to));
  }
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_DrawFocusLineFlag(LONG* pVal) { return Read(pVal, m_DrawFocusLineFlag); }
HRESULT CVORNMonitorCtrl::put_DrawFocusLineFlag(LONG newVal) {
  // The member answers the getter and the manager passes the value to the panels, so a setter has
  // to update both. The other settings of this kind follow the same pattern.
  m_DrawFocusLineFlag = newVal;
  m_viewerManager->SetDrawFocusLine(int(newVal));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::SetShowPopupMenu(LONG bShow) {
  m_showPopupMenu = bShow;
  m_viewerManager->SetShowPopupMenu(int(bShow));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::get_ShowPTZUI(LONG* pVal) { return Read(pVal, m_ShowPTZUI); }
HRESULT CVORNMonitorCtrl::put_ShowPTZUI(LONG newVal) {
  m_ShowPTZUI = newVal;
  m_viewerManager->SetShowPTZUI(int(newVal));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::SetCaptionColor(LONG r, LONG g, LONG b) {
  // Red goes into the lowest byte, as in a Windows COLORREF: 255, 128, 0 gives 0x000080FF. Each
  // part is cut to eight bits, so 256 counts as 0.
  m_captionColor = uint32_t(uint8_t(r)) | uint32_t(uint8_t(g)) << 8 | uint32_t(uint8_t(b)) << 16;
  m_viewerManager->SetCaptionColour(m_captionColor);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::SetEventHandler(LONG bThread, LONG lThreadID, LONG hWnd, LONG identifier) {
  // The middle field holds a thread id or a window handle, and the first field says which; whoever
  // reads it has to test that flag first.
  m_eventHandler = {bThread, bThread ? lThreadID : hWnd, identifier};
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_CurEvent(LONG lKey, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  std::string text;
  if (r) m_viewerManager->GetPanelEventText(r->monitor, &text);
  // The caller gets a string to free in each case: an unknown key or a failed conversion yields an
  // empty one. The result code still tells whether the key was found.
  if (FAILED(AnsiToBstr(text.c_str(), uint32_t(text.size()), pVal))) *pVal = SysAllocString(u"");
  return r ? S_OK : S_FALSE;
}

// --- Caption switches of the grid ---

HRESULT CVORNMonitorCtrl::CaptionWordGet(int word, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  int32_t flags[12];
  if (!m_viewerManager->CopyCaptionFlags(flags)) return S_FALSE;
  // A word of -1 asks about the whole block: the answer is 1 if at least one of the twelve
  // switches is on and 0 if none is. A single word is returned with its stored value, which need
  // not be 0 or 1.
  if (word >= 0) {
    *pVal = flags[word];
  } else {
    *pVal = 0;
    for (int32_t f : flags) *pVal |= f != 0;
  }
  return S_OK;
}

// Changes one switch by reading the whole block, altering it and writing it back. Both steps run
// under one hold of the lock, or two callers could overwrite each other's change. A word of -1
// writes the value to all twelve, including words 10 and 11, which CaptionWord does not name.
HRESULT CVORNMonitorCtrl::CaptionWordPut(int word, LONG value) {
  CMyLock lock(&m_controlLock);
  int32_t flags[12];
  if (!m_viewerManager->CopyCaptionFlags(flags)) return S_FALSE;
  if (word >= 0) flags[word] = int32_t(value);
  else for (int32_t& f : flags) f = int32_t(value);
  return m_viewerManager->SetCaptionFlags(flags) ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::PanelMaskGet(LONG lKey, int word, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  int32_t flags[12];
  // The record is tested first, so the panel is asked only for a key that exists. Both failures
  // give S_FALSE and leave the host's variable alone.
  if (!r || !m_viewerManager->GetPanelCaptionFlags(r->monitor, flags)) return S_FALSE;
  if (word >= 0) {
    *pVal = flags[word];
  } else {
    *pVal = 0;
    for (int32_t f : flags) *pVal |= f != 0;
  }
  return S_OK;
}

// The same read, change and write back as CaptionWordPut, but for the one panel that shows the
// key's connection; the record is used under the lock for both the read and the write.
HRESULT CVORNMonitorCtrl::PanelMaskPut(LONG lKey, int word, LONG value) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  int32_t flags[12];
  if (!r || !m_viewerManager->GetPanelCaptionFlags(r->monitor, flags)) return S_FALSE;
  if (word >= 0) flags[word] = int32_t(value);
  else for (int32_t& f : flags) f = int32_t(value);
  return m_viewerManager->SetPanelCaptionFlags(r->monitor, flags) ? S_OK : S_FALSE;
}

// Produces a getter and a setter for each property, which differ only in the word they pass on. A
// further switch needs its place in CaptionWord and one line here; the order of the lines does not
// matter.
#define VORN_CAPTION_WORD(Name, word)                                                            \
  HRESULT CVORNMonitorCtrl::get_##Name(LONG* pVal) { return CaptionWordGet(word, pVal); }         \
  HRESULT CVORNMonitorCtrl::put_##Name(LONG newVal) { return CaptionWordPut(word, newVal); }
// The -1 selects the whole-block case: get_ShowCaption tells whether some caption is on, and
// put_ShowCaption sets them all.
VORN_CAPTION_WORD(ShowCaption, -1)
VORN_CAPTION_WORD(ShowCaption_SiteName, kSiteName)
VORN_CAPTION_WORD(ShowCaption_Channel, kChannel)
VORN_CAPTION_WORD(ShowCaption_Name, kName)
VORN_CAPTION_WORD(ShowCaption_Time, kTime)
VORN_CAPTION_WORD(ShowCaption_Event, kEvent)
VORN_CAPTION_WORD(ShowCaption_Speed, kSpeed)
VORN_CAPTION_WORD(ShowCaption_Timezone, kTimezone)
VORN_CAPTION_WORD(ShowCaption_UserCount, kUserCount)
VORN_CAPTION_WORD(ShowCaption_Size, kSize)
#undef VORN_CAPTION_WORD

#define VORN_PANEL_MASK(Name, word)                                                                          \
  HRESULT CVORNMonitorCtrl::get_##Name(LONG lKey, LONG* pVal) { return PanelMaskGet(lKey, word, pVal); }     \
  HRESULT CVORNMonitorCtrl::put_##Name(LONG lKey, LONG newVal) { return PanelMaskPut(lKey, word, newVal); }
VORN_PANEL_MASK(ShowCaptionMon, -1)
VORN_PANEL_MASK(ShowCaptionMon_SiteName, kSiteName)
VORN_PANEL_MASK(ShowCaptionMon_Channel, kChannel)
VORN_PANEL_MASK(ShowCaptionMon_Name, kName)
VORN_PANEL_MASK(ShowCaptionMon_Time, kTime)
VORN_PANEL_MASK(ShowCaptionMon_Event, kEvent)
VORN_PANEL_MASK(ShowCaptionMon_Speed, kSpeed)
VORN_PANEL_MASK(ShowCaptionMon_Timezone, kTimezone)
VORN_PANEL_MASK(ShowCaptionMon_UserCount, kUserCount)
#undef VORN_PANEL_MASK

// --- Menu buttons ---

HRESULT CVORNMonitorCtrl::MenuButtonGet(int button, LONG* pVal) {
  if (!pVal) return E_POINTER;
  // Five places for four buttons, because place 3 is unused. The button is taken as an index
  // without a check, so callers must pass a place from 0 to 4; -1 has a meaning only in
  // MenuButtonPut.
  int32_t flags[5];
  if (!m_viewerManager->GetMenuButtons(flags)) return S_FALSE;
  *pVal = flags[button];
  return S_OK;
}

HRESULT CVORNMonitorCtrl::MenuButtonPut(int button, LONG value) {
  int32_t flags[5];
  if (!m_viewerManager->GetMenuButtons(flags)) return S_FALSE;
  // A single button keeps the value as given. The whole-set case turns it into 0 or 1 for each
  // place but remembers the original: 5 is kept in m_ShowMenuButton as 5 while the flags become 1.
  // Setting one button leaves that member alone.
  if (button >= 0) {
    flags[button] = int32_t(value);
  } else {
    m_ShowMenuButton = value;
    for (int32_t& f : flags) f = value ? 1 : 0;
  }
  m_viewerManager->SetMenuButtons(flags);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_ShowMenuButton(LONG newVal) { return MenuButtonPut(-1, newVal); }
#define VORN_MENU_BUTTON(Name, button)                                                            \
  HRESULT CVORNMonitorCtrl::get_##Name(LONG* pVal) { return MenuButtonGet(button, pVal); }          \
  HRESULT CVORNMonitorCtrl::put_##Name(LONG newVal) { return MenuButtonPut(button, newVal); }
// The places are passed by name because they are not consecutive: Disconnect is 4, not 3.
VORN_MENU_BUTTON(ShowMenuButton_Recording, kRecording)
VORN_MENU_BUTTON(ShowMenuButton_Ptz, kPtz)
VORN_MENU_BUTTON(ShowMenuButton_Audio, kAudio)
VORN_MENU_BUTTON(ShowMenuButton_Disconnect, kDisconnect)
#undef VORN_MENU_BUTTON

// --- Names a panel shows ---

HRESULT CVORNMonitorCtrl::put_SiteName(LONG lKey, BSTR newVal) {
  char name[kNameLimit];
  // Converted before the lock is taken, so a name that is too long is refused without touching the
  // record or holding up other threads.
  if (!ConvertText(newVal, kNameLimit, name, sizeof name)) return S_FALSE;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return S_FALSE;
  CopyBounded(r->siteName, sizeof r->siteName, name);
  // The site name belongs to the connection, so the whole connection is announced again;
  // put_ChannelName only has the captions refreshed.
  Connections().AnnounceConnection(r);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_ChannelName(LONG lKey, BSTR newVal) {
  char name[kNameLimit];
  if (!ConvertText(newVal, kNameLimit, name, sizeof name)) return S_FALSE;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return S_FALSE;
  // Empty: the content table's caption again.
  CopyBounded(r->channelOverride, sizeof r->channelOverride, name);
  Connections().RefreshConnectionCaptions(r);
  return S_OK;
}

// --- Display settings ---

HRESULT CVORNMonitorCtrl::get_CaptionMode(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  if (m_viewerManager->PanelCount() > 0) *pVal = SHORT(m_CaptionMode);
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_CaptionMode(SHORT newVal) {
  // Only the low eight bits are kept, and the manager gets the cut value: 257 is stored and passed
  // on as 1.
  m_CaptionMode = uint8_t(newVal);
  m_viewerManager->SetCaptionMode(m_CaptionMode);
  return S_OK;
}
HRESULT CVORNMonitorCtrl::get_CaptionFontSize(SHORT* pVal) { return Read(pVal, m_CaptionFontSize); }
HRESULT CVORNMonitorCtrl::put_CaptionFontSize(SHORT newVal) {
  m_CaptionFontSize = newVal;
  // Zero or a negative size is remembered and returned by the getter, but the panels go on with
  // the size they have.
  if (newVal > 0) m_viewerManager->SetCaptionFontSize(newVal);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_DateFormat(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return AnsiToBstr(m_DateFormat, sizeof m_DateFormat, pVal);
}
HRESULT CVORNMonitorCtrl::put_DateFormat(BSTR newVal) {
  // Kept as a strftime pattern only; its first 23 bytes.
  if (SysStringLen(newVal) >= 260) return S_FALSE;
  char text[sizeof m_DateFormat] = {};
  const HRESULT hr = BstrToAnsi(newVal, text, sizeof text);
  // A pattern that is too long is cut instead of refused, so this one failure is let through. Any
  // other failure returns before the member is written and leaves the old pattern in use.
  if (FAILED(hr) && hr != E_TEXT_DOES_NOT_FIT) return S_FALSE;
  std::memcpy(m_DateFormat, text, sizeof text);
  // Ends the pattern even when the conversion filled the buffer to its last byte.
  m_DateFormat[sizeof m_DateFormat - 1] = '\0';
  m_viewerManager->SetDateFormat(m_DateFormat);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_EventBlink(LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  // The form without a key acts on the panel of the first connection in the list; the Ex form
  // takes the connection by its key. Both fail if there is no such connection.
  const CConnectionRecord* r = Connections().Head();
  if (!r) return S_FALSE;
  *pVal = m_viewerManager->GetEventBlink(r->monitor);
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_EventBlink(LONG newVal) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().Head();
  if (!r) return S_FALSE;
  m_viewerManager->SetEventBlink(r->monitor, int(newVal));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::get_EventBlinkEx(LONG lKey, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return S_FALSE;
  *pVal = m_viewerManager->GetEventBlink(r->monitor);
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_EventBlinkEx(LONG lKey, LONG newVal) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return S_FALSE;
  m_viewerManager->SetEventBlink(r->monitor, int(newVal));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_EventHighlight(LONG Type, LONG newVal) {
  CMyLock lock(&m_controlLock);
  // The highlight is set by event type for the whole grid, so no connection is looked up and the
  // call works with none open.
  m_viewerManager->SetEventHighlight(int(Type), int(newVal));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_ShowMenu_AutoResolution(LONG* pVal) { return Read(pVal, m_ShowMenu_AutoResolution); }
HRESULT CVORNMonitorCtrl::put_ShowMenu_AutoResolution(LONG newVal) {
  m_ShowMenu_AutoResolution = newVal;
  m_viewerManager->SetShowMenuAutoResolution(int(newVal));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::get_ShowMenu_PresetSetup(LONG* pVal) { return Read(pVal, m_ShowMenu_PresetSetup); }
HRESULT CVORNMonitorCtrl::put_ShowMenu_PresetSetup(LONG newVal) {
  m_ShowMenu_PresetSetup = newVal;
  m_viewerManager->SetShowMenuPresetSetup(int(newVal));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::get_EnableDragDrop(LONG* pVal) { return Read(pVal, m_EnableDragDrop); }
HRESULT CVORNMonitorCtrl::put_EnableDragDrop(LONG newVal) {
  m_EnableDragDrop = newVal;
  m_viewerManager->SetEnableDragDrop(int(newVal));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::get_PTZAreaZoomInMode(SHORT* pVal) { return Read(pVal, m_PTZAreaZoomInMode); }
HRESULT CVORNMonitorCtrl::put_PTZAreaZoomInMode(SHORT newVal) {
  m_PTZAreaZoomInMode = newVal;
  m_viewerManager->SetPTZAreaZoomInMode(int16_t(newVal));
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_bFullScreen(SHORT newVal) { return Store(m_bFullScreen, newVal); }
HRESULT CVORNMonitorCtrl::get_RecDuration(double* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_RecDuration;
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_RecDuration(double newVal) {
  m_RecDuration = newVal;
  m_viewerManager->SetRecDuration(newVal);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::SetFocusLine(LONG sUseNewFocus, LONG nStyle, LONG nWidth, LONG r, LONG g, LONG b) {
  if (sUseNewFocus) m_viewerManager->SetFocusLineStyle(1, int(nStyle), int(nWidth), uint8_t(r), uint8_t(g), uint8_t(b));
  else m_viewerManager->SetFocusLineStyle(0, 2, 1, 50, 50, 150);  // the old line, as it always was
  // The new style is only stored with the panels until they paint, so the layout is redrawn for it
  // to show at once.
  Connections().Panels().RedrawLayout();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::SwitchSingleMode(LONG bSingleMode) {
  // The manager can only toggle, so the wanted state is compared with the present one first;
  // otherwise a second call with the same value would undo the first. Both sides are compared as
  // booleans, so 2 counts as on.
  if ((bSingleMode != 0) != m_viewerManager->IsSingleMode()) m_viewerManager->ToggleSingleMode();
  return S_OK;
}
HRESULT CVORNMonitorCtrl::get_IsSingleMode(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_viewerManager->IsSingleMode() ? 1 : 0;
  return S_OK;
}

// --- Per-panel display settings ---

namespace {
// The host counts caption limits in characters; each may take up to three
// bytes in the multibyte form.
constexpr UINT kUserCaptionLimit = 49, kLongUserCaptionLimit = 260;
// 260 * 3 + 1 = 781 bytes, enough for the 259 characters the longer limit admits, at three bytes
// each, and the ending zero.
constexpr size_t kCaptionBytes = size_t(kLongUserCaptionLimit) * 3 + 1;
// put_UserCaption's slot and duration.
constexpr int kDefaultCaptionPosition = 1, kDefaultCaptionSeconds = 7;
}  // namespace

HRESULT CVORNMonitorCtrl::get_SetCaptionPos_Name(LONG lKey, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  uint8_t v = 0;
  // The panel's value arrives in a local byte, so the host's variable is written only after the
  // call has succeeded.
  if (!r || !m_viewerManager->GetPanelCaptionPosName(r->monitor, &v)) return S_FALSE;
  *pVal = v;
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_SetCaptionPos_Name(LONG lKey, LONG newVal) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r || !m_viewerManager->SetPanelCaptionPosName(r->monitor, uint8_t(newVal))) return S_FALSE;
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_Outline(LONG lKey, LONG newVal) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  // Only exactly 1 switches the outline on; 0, 2 or -1 switch it off.
  if (!r || !m_viewerManager->SetPanelOutline(r->monitor, newVal == 1)) return S_FALSE;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::ShowUserCaption(LONG lKey, BSTR caption, UINT limit, LONG position, LONG during) {
  // The limit is exclusive and differs by entry point: ShowUserCaptionEx admits 48 characters,
  // put_UserCaption 259. The text is checked and converted before the lock, so the buffer has to
  // suit the longer limit.
  if (SysStringLen(caption) >= limit) return S_FALSE;
  char text[kCaptionBytes] = {};
  if (FAILED(BstrToAnsi(caption, text, sizeof text))) return S_FALSE;
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r || !m_viewerManager->ShowPanelUserCaption(r->monitor, text, int(position), int(during))) return S_FALSE;
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_UserCaption(LONG lKey, BSTR newVal) {
  return ShowUserCaption(lKey, newVal, kLongUserCaptionLimit, kDefaultCaptionPosition, kDefaultCaptionSeconds);
}
HRESULT CVORNMonitorCtrl::ShowUserCaptionEx(LONG lKey, BSTR caption, LONG position, LONG during) {
  return ShowUserCaption(lKey, caption, kUserCaptionLimit, position, during);
}

HRESULT CVORNMonitorCtrl::DrawCustomShape(LONG lKey, LONG Type, LONG xpos, LONG ypos, LONG Width, LONG Height,
                                          LONG red, LONG green, LONG blue) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return S_FALSE;
  // The same byte order as in SetCaptionColor, red lowest, and each part is masked to eight bits:
  // a red of 300 becomes 44.
  const uint32_t colour = (uint32_t(red) & 0xFF) | (uint32_t(green) & 0xFF) << 8 | (uint32_t(blue) & 0xFF) << 16;
  // A connection without a panel has nothing to mark; that is no error.
  m_viewerManager->SetPanelCustomShape(r->monitor, int(Type), int(xpos), int(ypos), int(Width), int(Height), colour);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::SetDZoomDefault(LONG dz_Flag) {
  const int count = m_viewerManager->PanelCount();
  // Goes by panel number and not by connection, so panels without a connection get the default
  // too.
  for (int i = 0; i < count; ++i) m_viewerManager->SetPanelDZoomDefault(i, int(dz_Flag));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::MouseWeel(LONG wParam, LONG lParam) {
  // Going through uint32_t keeps a negative wheel step from spreading its sign into the upper half
  // of a 64-bit WPARAM: a step of -120 stays 0xFF880000. The lParam is signed and keeps its sign.
  m_viewerManager->PostToFocusedPanel(WM_MOUSEWHEEL, WPARAM(uint32_t(wParam)), LPARAM(lParam));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::ReceiveShiftKeyDown() {
  // The state stays set until ReceiveShiftKeyUp clears it, so a host that forwards the key has to
  // send both calls.
  m_viewerManager->SetShiftState(1);
  return S_OK;
}
HRESULT CVORNMonitorCtrl::ReceiveShiftKeyUp() {
  m_viewerManager->SetShiftState(0);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::SetWindowType(LONG nType) {
  // Divisions 60 and 63 are the 10- and 13-panel layouts.
  int n = m_viewerManager->Division();
  if (n == 60) n = 10;
  else if (n == 63) n = 13;
  CMyLock lock(&m_controlLock);
  // The loop counts connection keys, not panels: in a layout of 9 the keys 0 to 8 are looked up,
  // and each one found has the panel it is on changed. Keys without a connection are passed over.
  for (int key = 0; key < n; ++key)
    if (const CConnectionRecord* r = Connections().FindByKey(key)) m_viewerManager->SetPanelWindowType(r->monitor, int(nType));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_Language(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = GetCurrentLanguage();
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_Language(SHORT newVal) {
  // The language must change first, because ReloadTexts then fetches the texts again and would
  // otherwise get the old ones.
  SetCurrentLanguage(newVal);
  m_viewerManager->ReloadTexts();
  return S_OK;
}
