#pragma once
// CVORNMonitorCtrl: the control object a host creates (coclass
// VORNMonitorCtrl). It holds the viewer manager, the embedded network object,
// the connection records and their indexes, the deferred message queue, the
// locks and every setting of the automation interface.
//
// Threads: automation calls, construction and destruction run on the host's
// user-interface thread; only the deferred queue (under the queue lock) is
// touched by network-library threads.
//
// Locks, in nesting order: the control lock, then a record's list lock. The
// queue lock guards only the deferred queue and is never held while another
// lock is taken. Both are created by the constructor and deleted by the
// destructor only after the control window, which drains the queue, is gone.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "automation/monitor_ctrl_interfaces.h"
#include "automation/monitor_ctrl_tables.h"
#include "automation/vorn_config.h"
#include "control/connections/connection_core.h"
#include "control/control_frame_events.h"
#include "control/control_window.h"
#include "control/deferred_queue.h"
#include "control/events/monitor_ctrl_event_source.h"
#include "control/message_map.h"
#include "control/ole_control.h"
#include "control/network_object_link.h"
#include "control/recording_link.h"
#include "control/services/resolution_size_table.h"
#include "control/snapshot_link.h"
#include "control/viewer_manager_link.h"
#include "platform/base/sync.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/property_bag.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"

struct CConnectionRecord;
class CVornControlNetCtrl;
namespace vorn::audio {
class CConnectionAudio;
class CMicCtrl;
}

// Both dual interfaces, each answering names from its own table. A member
// the two share is overridden once here and serves both. IDispatch itself is
// the second interface, the one that holds every member. Events leave
// through the two connection points of the event source base; a host places
// the control's window through the OLE interfaces.
class CVORNMonitorCtrl
    : public plat::com::ComObject<CVORNMonitorCtrl, plat::com::DispatchImpl<CVORNMonitorCtrl, IVORNMonitorCtrl>,
                                 plat::com::DispatchImpl<CVORNMonitorCtrl, IVORNMonitorCtrl2>, IPersistPropertyBag,
                                 IConnectionPointContainer, IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject,
                                 IProvideClassInfo2, IPersistStreamInit, IPersistStorage, IQuickActivate, IOleControl,
                                 IViewObjectEx, IDataObject, ISpecifyPropertyPages>,
      public CMonitorCtrlEventSource {
 public:
  CVORNMonitorCtrl();
  virtual ~CVORNMonitorCtrl();
  CVORNMonitorCtrl(const CVORNMonitorCtrl&) = delete;
  CVORNMonitorCtrl& operator=(const CVORNMonitorCtrl&) = delete;

  static std::span<const plat::com::InterfaceEntry<CVORNMonitorCtrl>> InterfaceTable();
  static const plat::com::DispatchTable<CVORNMonitorCtrl>& DispatchTableFor(std::type_identity<IVORNMonitorCtrl>) {
    return vorn::IVORNMonitorCtrlTable<CVORNMonitorCtrl>();
  }
  static const plat::com::DispatchTable<CVORNMonitorCtrl>& DispatchTableFor(std::type_identity<IVORNMonitorCtrl2>) {
    return vorn::IVORNMonitorCtrl2Table<CVORNMonitorCtrl>();
  }

  // The lock shared by every control of the process: created by the first
  // control, deleted with the last. Null while no control lives.
  static CRITICAL_SECTION* ProcessLock();
  static int32_t InstanceCount();

  // The folder the control's library was registered from (its class's
  // InprocServer32 path up to the last "/"); without a registration, the
  // folder VORN_SYSTEM_DIR names (default "/usr/lib") followed by "VORNSDK/".
  const std::string& SdkFolder() const { return m_sdkFolder; }
  bool FfmpegPresent() const { return m_ffmpegPresent != 0; }

  CDeferredQueue& DeferredQueue() { return m_deferredQueue; }
  CRITICAL_SECTION* ControlLock() { return &m_controlLock; }

  // ---- Control window -------------------------------------------------
  // Hands the control a window object (tests); the destructor destroys it
  // before the locks go. DoVerb creates the real one.
  void AttachWindow(std::unique_ptr<CControlWindow> window) { m_window = std::move(window); }
  HWND WindowHandle() const { return m_window ? m_window->m_hWnd : nullptr; }
  // The map every window message and drained queue entry goes through. A
  // subsystem adds its handlers here when the control is constructed; those
  // added later than the window's own see only what they leave unhandled
  // (timers other than 100, for instance).
  CMessageMap& MessageMap() { return m_messageMap; }
  // User-interface thread: timer 100's work. Takes every queued entry and
  // passes each one whose id the queue carries to the message map, in order,
  // with no lock held; an entry no handler takes is released as at teardown,
  // so its payload is never lost.
  void DrainDeferredQueue();
  int32_t DisplayBitDepth() const { return m_displayBitDepth; }

  // IConnectionPointContainer: the points of _IVORNMonitorCtrlEvents and of
  // the direct sink IVORNMonitorCtrlEvents.
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
  // IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject (ole_control.h).
  HRESULT DoVerb(LONG verb, MSG* msg, IUnknown* site, LONG index, HWND parent, const RECT* position) override;
  HRESULT Close(DWORD saveOption) override;
  HRESULT GetWindow(HWND* window) override;
  HRESULT InPlaceDeactivate() override;
  HRESULT SetObjectRects(const RECT* position, const RECT* clip) override;
  // Sends WM_KEYDOWN of Tab, Page Up, Page Down and the arrows, and the left
  // button's messages, to the control window; always S_FALSE.
  HRESULT TranslateAccelerator(MSG* msg) override;
  // ---- end of control window ------------------------------------------

  // Persisted properties, as the property bag reads and writes them.
  int32_t Stretch() const { return m_Stretch; }
  uint16_t ClientPullingModeValue() const { return m_ClientPullingMode; }
  const char* Src() const { return m_src; }
  void SetSrc(const char* text);
  uint32_t ExtentX() const { return m_cx; }
  uint32_t ExtentY() const { return m_cy; }
  void SetStretchValue(int32_t v) { m_Stretch = v; }
  void SetClientPullingModeValue(uint16_t v) { m_ClientPullingMode = v; }

  // IPersistPropertyBag. Load takes "Stretch" and "ClientPullingMode" from a
  // number or its decimal text and "src" from a text (at most 256 characters
  // kept); a missing value or one of another type leaves the setting as it
  // was. Save writes "Stretch" (VT_I4), "ClientPullingMode" (VT_I2) and the
  // extent; the first failing write ends it with its result. "src" is not
  // saved. A load, and a save with clearDirty, leave the control clean.
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT InitNew() override;
  HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAllProperties) override;

  // IPersistStreamInit: the same properties as the bag, as the bag saves and
  // loads them (a stream that holds "src" loads it; Save writes none), in the
  // control's own record: a tag and a version, then each property's name and
  // typed value. A stream that ends early gives STG_E_READFAULT, one that is
  // not such a record E_FAIL; either leaves every setting as it was.
  // Dirty means a saved property differs from what was last loaded, saved
  // with clearDirty, or set up by construction or InitNew. InitNew (shared
  // with the bag) keeps the defaults.
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;
  // IPersistStorage: the same record in the storage's stream "Contents".
  // Load gives the storage's failure when the stream is missing. The control
  // keeps no storage, so SaveCompleted and HandsOffStorage have nothing to do
  // and answer S_OK.
  HRESULT InitNew(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
  HRESULT SaveCompleted(IStorage* storage) override;
  HRESULT HandsOffStorage() override;

  // IProvideClassInfo2, IQuickActivate, IOleControl, IViewObjectEx,
  // IDataObject, ISpecifyPropertyPages (ole_control.h;
  // vorn_monitor_ctrl_ole.cpp).
  HRESULT GetClassInfo(ITypeInfo** info) override;
  HRESULT GetGUID(DWORD kind, GUID* guid) override;
  HRESULT QuickActivate(QACONTAINER* container, QACONTROL* control) override;
  HRESULT SetContentExtent(const SIZE* extent) override;
  HRESULT GetContentExtent(SIZE* extent) override;
  HRESULT GetControlInfo(CONTROLINFO* info) override;
  HRESULT OnMnemonic(MSG* msg) override;
  HRESULT OnAmbientPropertyChange(DISPID dispid) override;
  HRESULT FreezeEvents(BOOL freeze) override;
  HRESULT Draw(DWORD aspect, LONG lindex, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDevice, HDC draw,
               const RECT* bounds, const RECT* metafileBounds, BOOL (*continueDrawing)(uintptr_t),
               uintptr_t continueArgument) override;
  HRESULT GetColorSet(DWORD aspect, LONG lindex, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDevice,
                      void** colorSet) override;
  HRESULT Freeze(DWORD aspect, LONG lindex, void* aspectInfo, DWORD* freezeKey) override;
  HRESULT Unfreeze(DWORD freezeKey) override;
  HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT GetExtent(DWORD aspect, LONG lindex, DVTARGETDEVICE* target, SIZE* extent) override;
  HRESULT GetRect(DWORD aspect, RECT* rect) override;
  HRESULT GetViewStatus(DWORD* status) override;
  HRESULT QueryHitPoint(DWORD aspect, const RECT* bounds, POINT location, LONG closeHint, DWORD* hit) override;
  HRESULT QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* location, LONG closeHint, DWORD* hit) override;
  HRESULT GetNaturalExtent(DWORD aspect, LONG lindex, DVTARGETDEVICE* target, HDC targetDevice, DVEXTENTINFO* info,
                           SIZE* extent) override;
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT GetPages(CAUUID* pages) override;

 private:
  // The saved properties, to tell whether the control is dirty.
  struct PersistedValues {
    int32_t stretch;
    uint16_t clientPullingMode;
    uint32_t cx, cy;
    friend bool operator==(const PersistedValues&, const PersistedValues&) = default;
  };
  PersistedValues PersistedNow() const { return {m_Stretch, m_ClientPullingMode, m_cx, m_cy}; }
  void MarkClean() { m_persistedBaseline = PersistedNow(); }
  PersistedValues m_persistedBaseline{};  // user-interface thread

 public:

  // IVORNMonitorCtrl
  HRESULT get_Division(SHORT* pVal) override;
  // --- grid layout (vorn_monitor_ctrl_layout.cpp)
  HRESULT put_Division(SHORT newVal) override;
  // The panels' icon style; its low 12 bits are the connection mode.
  HRESULT put_IconStyle(LONG newVal) override;
  HRESULT SetMaxDivision(LONG nMaxDiv) override;
  HRESULT get_Stretch(LONG* pVal) override;
  HRESULT put_Stretch(LONG newVal) override;
  HRESULT ResizeMonitor(LONG nWidth, LONG nHeight) override;
  // The picture lines a monitor of this size shows.
  static int MonitorLines(int width, int height);
  HRESULT get_ShowMenuButton(LONG* pVal) override;
  HRESULT put_ShowMenuButton(LONG newVal) override;
  HRESULT get_RGBMode(SHORT* pVal) override;
  HRESULT put_RGBMode(SHORT newVal) override;
  HRESULT get_VideoReceivingMode(SHORT* pVal) override;
  HRESULT put_VideoReceivingMode(SHORT newVal) override;
  HRESULT get_bUseDirectX(LONG* pVal) override;
  HRESULT put_bUseDirectX(LONG newVal) override;
  HRESULT get_ClientPullingMode(SHORT* pVal) override;
  HRESULT put_ClientPullingMode(SHORT newVal) override;

  // IVORNMonitorCtrl2
  HRESULT get_MicVolume(LONG* pVal) override;
  HRESULT put_MicVolume(LONG newVal) override;
  HRESULT get_ViewMode(SHORT* pVal) override;
  HRESULT put_ViewMode(SHORT newVal) override;
  HRESULT get_SetHWDecodingFlag(LONG* pVal) override;
  HRESULT put_SetHWDecodingFlag(LONG newVal) override;
  // One connection, or every connection with none; returns the flag applied.
  // Switching one connection on takes the capacity test; every connection at
  // once does not. A connection whose frame lock stays busy for a second
  // keeps its state.
  bool SetHWDecoding(CConnectionRecord* record, bool on);
  // While hardware decoding is active: whether the connections that decode
  // in hardware stay within what the machine's memory allows. `candidate`,
  // when given, counts as decoding in hardware whatever its flag says.
  bool CanAddHWDecoding(const CConnectionRecord* candidate = nullptr);
  // The host's periodic load report: ShedHWLoad, and when that turned
  // nothing back to software, ShedHWOnLowMemory.
  HRESULT SetHardLoadProcessingHW() override;
  // One tick of load shedding: true when it turned a connection back to
  // software (the first one on the hardware path).
  bool ShedHWLoad();
  // Turns the first connection on the hardware path back to software when
  // less than a tenth of the memory is available.
  void ShedHWOnLowMemory();
  // The graphics adapters' classification (check 0).
  HRESULT get_IsEnableMemory(LONG* pVal) override;
  HRESULT put_SetQtFlag(LONG newVal) override;
  // Binds the decoding libraries anew: the alternative set while the
  // process-wide flag of put_SetQtFlag is set (unloading the bound one
  // first), else the standard rule.
  static void ReloadCodecLibraries();
  static bool QtFlag();
  int CalmTicks() const { return m_calmTicks.load(); }
  // A connection's second (hardware-decode) thread. The stop leaves a thread
  // that hardware decoding or the fisheye view still needs, and then has the
  // panels take their hardware state again.
  void StartSecondThread(CConnectionRecord* record);
  void StopSecondThread(CConnectionRecord* record);
  void RefreshHardwareState();
  // The decoder's output format for an RGBMode at the display's depth; -1
  // where that depth of output is not built.
  static int DecoderOutputFormat(int rgbMode, int displayDepth);
  HRESULT put_ShowSWHWCount(LONG newVal) override;
  HRESULT get_ShowCaptionMon_HW(LONG lKey, LONG* pVal) override;
  HRESULT put_ShowCaptionMon_HW(LONG lKey, LONG newVal) override;
  HRESULT get_DecodeingTypeAutoSwitching(LONG* pVal) override;
  HRESULT put_DecodeingTypeAutoSwitching(LONG newVal) override;
  HRESULT get_Weight(LONG* pVal) override;
  HRESULT get_AutoPerformanceMode(SHORT* pVal) override;
  HRESULT put_AutoPerformanceMode(SHORT newVal) override;
  HRESULT get_LowBandwidthMode(SHORT* pVal) override;
  HRESULT put_LowBandwidthMode(SHORT newVal) override;
  HRESULT get_Reconnect(LONG* pVal) override;
  HRESULT put_Reconnect(LONG newVal) override;
  HRESULT get_ReconnectTimeout(LONG* pVal) override;
  HRESULT put_ReconnectTimeout(LONG newVal) override;
  HRESULT get_RcvVideoDataType(SHORT* pVal) override;
  HRESULT put_RcvVideoDataType(SHORT newVal) override;
  HRESULT get_AudioReceivingMode(SHORT* pVal) override;
  HRESULT put_AudioReceivingMode(SHORT newVal) override;
  HRESULT get_RcvAudioDataType(SHORT* pVal) override;
  HRESULT put_RcvAudioDataType(SHORT newVal) override;
  HRESULT get_BufferingTime(LONG* pVal) override;
  HRESULT put_BufferingTime(LONG newVal) override;
  HRESULT get_Buffering(LONG lKey, LONG* pVal) override;
  HRESULT put_Buffering(LONG lKey, LONG newVal) override;
  // The buffering switch of the connection a panel shows (the remote
  // mouse control's).
  HRESULT SetPanelBuffering(LONG nMonitor, LONG bOn);
  HRESULT get_Deinterlace(SHORT* pVal) override;
  HRESULT put_Deinterlace(SHORT newVal) override;
  HRESULT put_PrintLog(SHORT newVal) override;
  HRESULT put_PrintLogPath(BSTR newVal) override;
  HRESULT get_FieldOrder(SHORT* pVal) override;
  HRESULT put_FieldOrder(SHORT newVal) override;
  HRESULT get_ColorSpace(SHORT* pVal) override;
  HRESULT put_ColorSpace(SHORT newVal) override;
  HRESULT get_UseDirectShow(LONG* pVal) override;
  HRESULT put_UseDirectShow(LONG newVal) override;
  HRESULT get_NoClearMode(LONG* pVal) override;
  HRESULT put_NoClearMode(LONG newVal) override;
  HRESULT get_PTZTimeout(LONG* pVal) override;
  HRESULT put_PTZTimeout(LONG newVal) override;
  HRESULT put_AdminActivityLogin(SHORT newVal) override;
  HRESULT get_ShowMDArea(LONG* pVal) override;
  HRESULT put_ShowMDArea(LONG newVal) override;
  HRESULT get_ShowCPWarning(SHORT* pVal) override;
  HRESULT put_ShowCPWarning(SHORT newVal) override;

  // --- Connections: connect, play and stop methods, and the connection core.
  // The core is made on first use and goes before the control's locks.
  CConnectionCore& Connections();
  ConnectionSettings CurrentConnectionSettings() const;
  HRESULT Connect(BSTR IPAddr, LONG PortNum, BSTR UserID, BSTR Password) override;
  HRESULT Disconnect() override;
  HRESULT DisconnectAll() override;
  HRESULT get_Connection(LONG* pVal) override;
  HRESULT PlayVideo(LONG channelNum, LONG resolution, LONG FrameRate) override;
  HRESULT PlayVideoEx(IDispatch* pIVideoTypeEx) override;
  HRESULT StopVideo() override;
  HRESULT GetCurrentServerTime() override;
  HRESULT IsVideoAvailable(LONG ChannelNumber, LONG* retVal) override;
  HRESULT ConnectEx(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password) override;
  HRESULT ConnectEx2(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany) override;
  HRESULT ConnectEx3(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany,
                     LONG Type, BSTR AdditionalCode) override;
  HRESULT ConnectSession(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany,
                         LONG Type, BSTR AdditionalCode) override;
  HRESULT DisconnectEx(LONG lKey) override;
  HRESULT get_ConnectionOf(LONG lKey, LONG* pVal) override;
  HRESULT IsVideoAvailableEx(LONG lKey, LONG ChannelNumber, LONG* retVal) override;
  HRESULT GetCurrentServerTimeEx(LONG lKey) override;
  HRESULT Play(LONG lKey, LONG channelNum, LONG resolution, LONG FrameRate) override;
  HRESULT PlayEx(LONG lKey, IDispatch* pIVideoTypeEx) override;
  HRESULT Stop(LONG lKey) override;

  // --- Device queries (vorn_monitor_ctrl_queries.cpp) ---
  HRESULT GetDeviceName(LONG lKey, LONG Type) override;
  HRESULT GetCurrentContentList(LONG lKey) override;
  HRESULT GetAllContentList(LONG lKey) override;
  HRESULT GetContentList(LONG lKey) override;
  HRESULT NVS_GetChannelList(LONG lKey) override;
  HRESULT GetDVrSSiteList(LONG lKey) override;
  HRESULT GetDVrSSiteInfo(LONG lKey, BSTR SerialNumber) override;
  HRESULT OpenDVrSSite(LONG lKey, BSTR SiteSerialNumber) override;
  HRESULT get_SupportPTZ(LONG lKey, LONG* pVal) override;
  HRESULT get_SupportRelay(LONG lKey, LONG* pVal) override;
  HRESULT get_SupportRemoteDVR(LONG lKey, LONG* pVal) override;
  HRESULT get_SupportOSDCommand(LONG lKey, LONG* pVal) override;
  HRESULT get_ProhibitAudio(LONG lKey, LONG* pVal) override;
  HRESULT get_ProhibitMic(LONG lKey, LONG* pVal) override;
  HRESULT get_SupportServiceChannel(LONG lKey, LONG* pVal) override;
  HRESULT get_SupportTTA(LONG lKey, LONG* pVal) override;
  // An OLE date (days since 1899-12-30) of a device time in UTC seconds,
  // moved by the zone's minutes and an hour of daylight saving.
  HRESULT TimeToDate(LONG secTime, LONG nTimeZone, LONG bDayLight, double* pVal) override;

 private:
  // --- Selection, captions, menu buttons, display (vorn_monitor_ctrl_display.cpp) ---
 public:
  HRESULT ChangeMonSel(LONG xpos, LONG ypos) override;
  HRESULT get_CurSelectedMon(SHORT* pVal) override;
  // Refuses a number at or above the panels laid out.
  HRESULT put_CurSelectedMon(SHORT newVal) override;
  HRESULT get_MonOfKey(LONG lKey, LONG* pVal) override;
  HRESULT SetCurrentSelMonByKey(LONG lKey) override;
  // Moves every connection, in panel order, to the lowest free panel below
  // its own, firing MonSwapped for each move.
  HRESULT FillOrder() override;
  HRESULT get_DrawFocusLineFlag(LONG* pVal) override;
  HRESULT put_DrawFocusLineFlag(LONG newVal) override;
  HRESULT SetShowPopupMenu(LONG bShow) override;
  HRESULT get_ShowPTZUI(LONG* pVal) override;
  HRESULT put_ShowPTZUI(LONG newVal) override;
  HRESULT SetCaptionColor(LONG r, LONG g, LONG b) override;
  // Kept: the direct route is the Advise route.
  HRESULT SetEventHandler(LONG bThread, LONG lThreadID, LONG hWnd, LONG identifier) override;
  HRESULT get_CurEvent(LONG lKey, BSTR* pVal) override;
#define VORN_DECLARE_WORD(Name) HRESULT get_##Name(LONG* pVal) override; HRESULT put_##Name(LONG newVal) override;
#define VORN_DECLARE_MASK(Name) \
  HRESULT get_##Name(LONG lKey, LONG* pVal) override; HRESULT put_##Name(LONG lKey, LONG newVal) override;
  VORN_DECLARE_WORD(ShowCaption) VORN_DECLARE_WORD(ShowCaption_SiteName) VORN_DECLARE_WORD(ShowCaption_Channel)
  VORN_DECLARE_WORD(ShowCaption_Name) VORN_DECLARE_WORD(ShowCaption_Time) VORN_DECLARE_WORD(ShowCaption_Event)
  VORN_DECLARE_WORD(ShowCaption_Speed) VORN_DECLARE_WORD(ShowCaption_Timezone)
  VORN_DECLARE_WORD(ShowCaption_UserCount) VORN_DECLARE_WORD(ShowCaption_Size)
  VORN_DECLARE_WORD(ShowMenuButton_Recording) VORN_DECLARE_WORD(ShowMenuButton_Ptz)
  VORN_DECLARE_WORD(ShowMenuButton_Audio) VORN_DECLARE_WORD(ShowMenuButton_Disconnect)
  VORN_DECLARE_MASK(ShowCaptionMon) VORN_DECLARE_MASK(ShowCaptionMon_SiteName) VORN_DECLARE_MASK(ShowCaptionMon_Channel)
  VORN_DECLARE_MASK(ShowCaptionMon_Name) VORN_DECLARE_MASK(ShowCaptionMon_Time) VORN_DECLARE_MASK(ShowCaptionMon_Event)
  VORN_DECLARE_MASK(ShowCaptionMon_Speed) VORN_DECLARE_MASK(ShowCaptionMon_Timezone)
  VORN_DECLARE_MASK(ShowCaptionMon_UserCount)
  VORN_DECLARE_WORD(ShowMenu_AutoResolution) VORN_DECLARE_WORD(ShowMenu_PresetSetup) VORN_DECLARE_WORD(EnableDragDrop)
  VORN_DECLARE_WORD(EventBlink)
  VORN_DECLARE_MASK(EventBlinkEx)
#undef VORN_DECLARE_WORD
#undef VORN_DECLARE_MASK
  HRESULT put_SiteName(LONG lKey, BSTR newVal) override;
  // The fisheye view of a connection's panel.
  HRESULT put_FisheyeSetting(LONG lKey, BSTR newVal) override;
  // 1 when OpenGL 3.3 works here; otherwise shows message 118 and gives 0.
  int CheckOpenGLForFisheye();
  // Under the control lock. Switches the connection's fisheye view on or
  // off; 0 when refused (the 17th connection, with message 385).
  int EnableFisheye(LONG lKey, int fromPanel, int on);
  void NotifyFisheyeSelected(LONG lKey, int monitor, int state, int mode);
  // Under the control lock: the device's fisheye record of a connection.
  void OnFisheyeInfoReceived(LONG lKey, int monitor, const uint8_t* record, bool toDialog);
  // Connections whose fisheye view is on.
  int CountFisheyeConnections();
  static constexpr int kMaxFisheyeConnections = 16;
  // The settings dialog's import and export of a panel's fisheye record, and
  // the configuration client's answers (wParam the connection key).
  static constexpr UINT kMsgImportFisheye = WM_USER + 1100, kMsgExportFisheye = WM_USER + 1101;
  static constexpr UINT kMsgConfigAck = WM_USER + 56, kMsgConfigError = WM_USER + 57;
  void InstallFisheyeHandlers();
  LRESULT OnImportFisheyeInfo(WPARAM panel);
  // lParam: a heap FisheyeExportRecord posted with its release
  // (ReleaseFisheyeExportRecord); the handler frees it.
  LRESULT OnExportFisheyeInfo(WPARAM panel, LPARAM record);
  LRESULT OnConfigAck(WPARAM key, LPARAM code);
  LRESULT OnConfigError(WPARAM key, LPARAM code);
  HRESULT put_ChannelName(LONG lKey, BSTR newVal) override;
  HRESULT get_CaptionMode(SHORT* pVal) override;
  HRESULT put_CaptionMode(SHORT newVal) override;
  HRESULT get_CaptionFontSize(SHORT* pVal) override;
  HRESULT put_CaptionFontSize(SHORT newVal) override;
  HRESULT get_DateFormat(BSTR* pVal) override;
  HRESULT put_DateFormat(BSTR newVal) override;
  HRESULT put_EventHighlight(LONG Type, LONG newVal) override;
  HRESULT get_PTZAreaZoomInMode(SHORT* pVal) override;
  HRESULT put_PTZAreaZoomInMode(SHORT newVal) override;
  HRESULT put_bFullScreen(SHORT newVal) override;
  HRESULT get_RecDuration(double* pVal) override;
  HRESULT put_RecDuration(double newVal) override;
  HRESULT SetFocusLine(LONG sUseNewFocus, LONG nStyle, LONG nWidth, LONG r, LONG g, LONG b) override;
  HRESULT SwitchSingleMode(LONG bSingleMode) override;
  HRESULT get_IsSingleMode(LONG* pVal) override;
  HRESULT get_SetCaptionPos_Name(LONG lKey, LONG* pVal) override;
  HRESULT put_SetCaptionPos_Name(LONG lKey, LONG newVal) override;
  HRESULT put_Outline(LONG lKey, LONG newVal) override;
  HRESULT put_UserCaption(LONG lKey, BSTR newVal) override;
  HRESULT ShowUserCaptionEx(LONG lKey, BSTR caption, LONG position, LONG during) override;
  HRESULT DrawCustomShape(LONG lKey, LONG Type, LONG xpos, LONG ypos, LONG Width, LONG Height, LONG red, LONG green,
                          LONG blue) override;
  HRESULT SetDZoomDefault(LONG dz_Flag) override;
  HRESULT MouseWeel(LONG wParam, LONG lParam) override;
  HRESULT ReceiveShiftKeyDown() override;
  HRESULT ReceiveShiftKeyUp() override;
  HRESULT SetWindowType(LONG nType) override;
  HRESULT get_Language(SHORT* pVal) override;
  HRESULT put_Language(SHORT newVal) override;
  // The date pattern panels format times with (strftime), at most 23 bytes.
  const char* DateFormat() const { return m_DateFormat; }

 private:
  HRESULT CaptionWordGet(int word, LONG* pVal);
  HRESULT CaptionWordPut(int word, LONG value);
  HRESULT PanelMaskGet(LONG lKey, int word, LONG* pVal);
  HRESULT PanelMaskPut(LONG lKey, int word, LONG value);
  HRESULT MenuButtonGet(int button, LONG* pVal);
  HRESULT MenuButtonPut(int button, LONG value);
  // The pacing buffer of one connection on (1) or off; refused for kind 102.
  HRESULT SwitchBuffering(CConnectionRecord* r, LONG on);
  double BufferSeconds() const;
  // A host caption of fewer than `limit` characters to the key's panel.
  HRESULT ShowUserCaption(LONG lKey, BSTR caption, UINT limit, LONG position, LONG during);
  int32_t m_DrawFocusLineFlag = 1;
  int32_t m_showPopupMenu = 1;
  int32_t m_ShowPTZUI = 1;  // as the viewer's panels start
  uint32_t m_captionColor = 0;
  struct EventHandler {
    LONG thread = 0, target = 0, identifier = 0;
  } m_eventHandler;
  uint8_t m_CaptionMode = 0;
  int16_t m_CaptionFontSize = 12;
  char m_DateFormat[24] = "%Y.%m.%d %H:%M:%S";
  int32_t m_ShowMenu_AutoResolution = 1;
  int32_t m_ShowMenu_PresetSetup = 1;
  int32_t m_EnableDragDrop = 1;
  int16_t m_PTZAreaZoomInMode = -1;
  int16_t m_bFullScreen = 0;
  double m_RecDuration = 0.0;

  // --- Bandwidth (vorn_monitor_ctrl_bandwidth.cpp) ---
 public:
  HRESULT get_SecurityType(LONG lKey, SHORT* pVal) override;
  HRESULT put_SecurityType(LONG lKey, SHORT newVal) override;
  // The PTZ control of a connection's panel (vorn_monitor_ctrl_ptz.cpp).
  HRESULT GetIVORNPtzCtrl(IDispatch** ppInfo) override;
  HRESULT GetIVORNPtzCtrlEx(LONG lKey, IDispatch** ppInfo) override;
  HRESULT StartPTZ(LONG ChannelNumber) override;
  HRESULT StopPTZ() override;
  HRESULT StartPTZEx(LONG lKey) override;
  HRESULT StopPTZEx(LONG lKey) override;
  HRESULT put_UACMode(LONG newVal) override;
  // Reconnects every connection that is not logged in, or was closed.
  HRESULT ReconnectAll() override;
  // Toggles the freeze: frames stop reaching the decoders and each drops the
  // picture it holds.
  HRESULT Freeze() override;
  uint8_t FreezeFlag() const { return m_freeze; }
  // Returns nValue itself when no connection was switched (hosts read it).
  HRESULT SetClientPullingValue(LONG nAction, LONG nValue) override;
  static int GetStreamWeight(int encodingType, int resolution, bool useDirectShow, bool avcodec52);
  int64_t GetConnectionLoad(CConnectionRecord* record, bool pulling);
  // Sums the playing connections' loads into Weight; with AutoPerformanceMode
  // (or low bandwidth off) switches every connection to low-bandwidth play
  // past the limit and back below it.
  void UpdateBandwidthMode(bool lock);
  LRESULT OnBandwidthMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  // Low-bandwidth state 1 or 4 (pulling) or 2 (normal play) for every connection.
  void ApplyBandwidthMode(int state);
  // The deferred ClientPullingMode: every connection whose pulling differs is switched.
  void ApplyPullingMode(int mode);
  // Control lock held. The network object's client pulling (on for 1) and
  // the pacer that follows it.
  void SetPullingMode(CConnectionRecord* record, int v);
  // Control lock held. Every connection faster than `fps` plays at `fps`
  // (0 pauses them for half a second, until timer 5); kRestoreFrameRate
  // gives the paused ones their own rate back. Only the focused panel's in
  // single-panel view.
  void ChangeFrameRateAll(int fps);
  static constexpr int kRestoreFrameRate = -1;
  bool AllPaused() const { return m_allPaused != 0; }
  // WM_USER+42 (lParam the panel): acknowledges a pulled picture.
  // WM_USER+43 (lParam the frame rate, -1 restore): ChangeFrameRateAll.
  LRESULT OnSendPullAck(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnChangeFrameRate(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

 private:
  void SwitchPulling(bool pull, bool lowBandwidth);
  int32_t m_UACMode = 0;
  void InstallBandwidthHandlers();
  int m_lowBandwidthState = 0;
  uint8_t m_allPaused = 0;

  // --- Stream selection (vorn_monitor_ctrl_selection.cpp) ---
 public:
  HRESULT GetStreamList(LONG lKey, LONG channelNum) override;
  HRESULT PlayStream(LONG lKey, LONG channelNum, LONG streamNo) override;
  HRESULT AutoPlay(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany,
                   LONG channelNum, LONG resolution, LONG FrameRate) override;
  HRESULT AutoPlayDVrS(LONG lKey, BSTR IP, LONG Port, BSTR UserID, BSTR Password, BSTR SiteSerialNumber,
                       LONG channelNum, LONG resolution, LONG FrameRate) override;
  HRESULT AddRTSPStream(LONG lKey, BSTR Address) override;
  HRESULT get_PlayEncType(LONG lKey, LONG* pVal) override;
  HRESULT put_PlayEncType(LONG lKey, LONG newVal) override;
  // Asks the directory library installed beside the control
  // ("libvav_dir.so" in the SDK folder) for a domain's address and port.
  HRESULT GetIPbyDomain(BSTR SvrIP, BSTR Domain, LONG* Port, BSTR* IP) override;
  HRESULT PlayServiceChannel(LONG lKey, LONG Type, BSTR Channels) override;
  HRESULT put_ShowServiceChannelCaption(LONG newVal) override;
  HRESULT put_ServiceChannelShowDivision(SHORT newVal) override;
  // A panel picked a group (WM_USER+249): wParam the panel, lParam a
  // std::string ("4B": four channels, the second group) read during the send.
  LRESULT OnServiceChannelGroupChanged(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnResizeMonitor(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  int32_t m_monitorWidth = 0, m_monitorHeight = 0;
  // Plays group `text` of the device's service channels on the record.
  void PlayServiceChannelGroup(CConnectionRecord* record, const char* text);

 private:
  // The connection of `lKey` with a network object; null otherwise. Control lock held.
  CConnectionRecord* QueryRecord(LONG lKey);
  HRESULT AskContentList(LONG lKey, bool all);
  int ServiceChannelTotal(const CConnectionRecord* record) const;
  HRESULT DeviceFlag(LONG lKey, LONG* pVal, bool (CVornNetCtl::*flag)() const);

 private:
  HRESULT ConnectWithType(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password, LONG extcompany,
                          LONG Type, BSTR AdditionalCode);
  HRESULT PlayFromVideoType(CConnectionRecord* record, IDispatch* videoType, bool ownMask, bool selectStream);
  void ApplyAudioProhibition(CConnectionRecord* record);
  std::unique_ptr<CConnectionCore> m_connections;
  std::unique_ptr<CConnectionEvents> m_connectionEvents;
  int32_t m_lastConnectType = 0;
  SecretText<21> m_lastAdditionalCode;  // wiped with the control
  // --- end of connections

 public:
  // --- Per-connection stream properties and the connections' audio
  // (vorn_monitor_ctrl_stream.cpp). The audio windows are children of the
  // control's window; a connection's audio-play flag is kept with the serial
  // of its record, so a record made again for the same key starts silent.
  HRESULT FetchPicture(LONG lKey, VARIANT* pPicture) override;
  HRESULT get_FrameRate(LONG lKey, LONG* pVal) override;
  HRESULT put_FrameRate(LONG lKey, LONG newVal) override;
  HRESULT get_resolution(LONG lKey, SHORT* pVal) override;
  HRESULT put_resolution(LONG lKey, SHORT newVal) override;
  HRESULT get_AutoResolution(LONG lKey, LONG* pVal) override;
  HRESULT put_AutoResolution(LONG lKey, LONG newVal) override;
  HRESULT get_AudioPlay(LONG lKey, LONG* pVal) override;
  HRESULT put_AudioPlay(LONG lKey, LONG newVal) override;
  HRESULT get_AudioVolume(LONG lKey, SHORT* pVal) override;
  HRESULT put_AudioVolume(LONG lKey, SHORT newVal) override;
  // Joins or opens the audio window of the record's device channel (control
  // lock held); `entry` is the record's audio stream entry.
  void StartConnectionAudio(CConnectionRecord* record, const uint8_t* entry);
  // Leaves it; the window closes with its last listener.
  void StopConnectionAudio(CConnectionRecord* record);
  // One received audio frame of `lKey` (any thread); true when it was taken.
  bool OnAudioFrame(int32_t lKey, const FrameHandOff& frame, int payloadMode);
  vorn::audio::CConnectionAudio* ConnectionAudio() { return m_connectionAudio.get(); }

 private:
  struct AudioPlayFlag {
    uint64_t serial = 0;
    bool on = false;
  };
  bool AudioPlayFlagOf(const CConnectionRecord* record) const;
  std::unordered_map<int32_t, AudioPlayFlag> m_audioPlay;  // control lock
  std::unique_ptr<vorn::audio::CConnectionAudio, void (*)(vorn::audio::CConnectionAudio*)> m_connectionAudio{
      nullptr, nullptr};
  // The same object for the frame threads: set once, before any frame can
  // reach it, and cleared only with the control.
  std::atomic<vorn::audio::CConnectionAudio*> m_audioForFrames{nullptr};
  // --- end of stream properties and audio

 public:
  // --- Microphone talk-back and wave announcements
  // (vorn_monitor_ctrl_talk.cpp). One live microphone window serves every
  // connection that talks; each connection has a wave player per microphone
  // number (1 to 64). Everything runs on the user-interface thread.
  HRESULT PlayMic(LONG lKey, LONG micNo) override;
  HRESULT StopMic(LONG lKey, LONG micNo) override;
  HRESULT PlayMicWave(LONG lKey, LONG micNo, BSTR FilePath) override;
  HRESULT PlayMicWaveEx(LONG lKey, LONG micNo, BSTR FilePath, LONG repeat, LONG duration) override;
  HRESULT StopMicWave(LONG lKey, LONG micNo) override;
  // Control lock held. StartTalkBack: S_OK when the record talks on
  // `channel`; StopTalkBack: 1 when none ran.
  HRESULT StartTalkBack(CConnectionRecord* record, int channel);
  int StopTalkBack(CConnectionRecord* record);
  // The `number`-th content entry of `contentType` (from 1), or null.
  static const uint8_t* FindTalkChannel(const CConnectionRecord* record, int contentType, int number);
  HRESULT StopMicWaveSlot(CConnectionRecord* record, int micNo);
  // The live microphone window, null while nobody talks (tests).
  vorn::audio::CMicCtrl* LiveMic();
  vorn::audio::CMicCtrl* WavePlayer(int32_t lKey, int micNo);
  // The record's talk channel while a wave plays on `micNo`, else -1.
  int WaveTalkChannel(int32_t lKey, int micNo);

 private:
  class CTalkBack;
  void InstallTalkBackHandlers();
  // At release (control lock held): talk-back and wave players stop.
  void ReleaseTalkBack(CConnectionRecord* record);
  void StopAllTalkBack();
  void FireTalkError(LONG lKey);
  HRESULT PlayWaveOn(LONG lKey, LONG micNo, BSTR path, LONG repeat, LONG duration);
  LRESULT OnMicBlock(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnMicStopped(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnMicWaveDone(UINT, WPARAM, LPARAM, BOOL&);
  std::unique_ptr<CTalkBack, void (*)(CTalkBack*)> m_talkBack{nullptr, nullptr};
  // --- end of talk-back

 private:
  void Teardown();
  std::string FindSdkFolder() const;

  // ---- Control window handlers (control_window part) ------------------
  void InstallWindowHandlers();
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnDeviceErrorCode(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnMonitorLooped(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnMonitorCleaned(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  // The viewer's reports of the user's mouse on the panels (0x4C9 to 0x4CD).
  LRESULT OnPanelMouse(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  void DestroyControlWindow();
  CMessageMap m_messageMap;
  // ---- end of control window handlers ---------------------------------

  // Members in the order the rest of the control expects them; all guarded
  // by the control lock unless said otherwise, and set on the user-interface
  // thread.
  uint8_t m_dvrsSiteState = 0;
  int32_t m_dvrsSession = -1;
  CVornControlNetCtrl* m_pRemoteControl = nullptr;  // destroyed by disconnect-all
  int32_t m_ShowCPWarning = 1;
  uint16_t m_AudioReceivingMode = 1;
  int32_t m_osMajorVersion = 0;
  uint8_t m_ffmpegPresent = 0;
  uint8_t m_UseDirectShow = 0;
  // Requested and applied colour space: both start at 0, as the panels do,
  // so that the first put of 1 reaches them.
  uint16_t m_ColorSpace = 0;
  uint16_t m_appliedColorSpace = 0;
  int32_t m_NoClearMode = 0;
  char m_moduleText[256] = {};
  CConnectionRecord* m_pRecordHead = nullptr;
  int32_t m_Reconnect = 1;
  CRITICAL_SECTION m_controlLock;
  uint16_t m_VideoReceivingMode = kReceiveToPanels;
  std::unordered_map<int32_t, CConnectionRecord*> m_keyMap;
  std::unordered_map<uint16_t, CConnectionRecord*> m_monitorMap;
  std::string m_caption;
  uint8_t m_pulling = 0;
  std::atomic<uint16_t> m_FieldOrder{0};  // decode threads read it for every frame
  int32_t m_bUseDirectX = 1;
  int32_t m_connectionCount = 0;
  int32_t m_displayBitDepth = 0;  // set when the window is created
  int32_t m_renderWords[3] = {1, 10, 1};
  int32_t m_Stretch = 0;
  int32_t m_word1 = 1;
  int32_t m_ShowMenuButton = 1;
  uint16_t m_word2 = 1;
  uint16_t m_RGBMode = 100;  // 100: follow the display bit depth
  std::atomic<int> m_decoderOutputFormat{0};  // what m_RGBMode asks of the decoders; they read it for every frame
  std::string m_texts[4];
  uint16_t m_ClientPullingMode = kPullingOff;  // also reported as LowBandwidthMode
  uint16_t m_AutoPerformanceMode = 0;
  uint16_t m_playWord0 = 0;
  int32_t m_playWord1 = 0;
  uint16_t m_playWords[3] = {};
  uint8_t m_playState[20] = {};
  std::atomic<uint16_t> m_Deinterlace{0};  // decode threads read it for every frame
  CControlFrameEvents m_frameEvents{*this};  // before the viewer, which fires through it
  std::unique_ptr<CViewerManagerLink> m_viewerManager;
  int32_t m_dvrsSiteWord = 0;
  uint16_t m_processorCount = 1;
  uint16_t m_RcvAudioDataType = 11;
  int32_t m_Weight = 0;
  int32_t m_timerWord = 0;
  int32_t m_ShowMDArea = 0;
  uint16_t m_RcvVideoDataType = 0;
  int32_t m_ReconnectTimeout = 0;
  int32_t m_reconnectTimerWord = 0;
  int32_t m_PTZTimeout = 0;
  int32_t m_BufferingTime = 200;  // milliseconds
  int32_t m_micState = 0;
  int32_t m_MicVolume = 52000;
  std::string m_micText;
  int32_t m_recordCount = 0;
  char m_src[264] = {};  // the persisted "src" text, at most 256 characters
  int32_t m_Division = 1;
  int32_t m_maxDivision = 1;
  int32_t m_fisheyeSettingWord = 0;
  // Per connection key: its configuration client and the export waiting for
  // the configuration to arrive.
  struct FisheyeExport {
    CVORNConfig config;
    bool pending = false;  // the record goes once the configuration arrived
    short channel = 0;
    fisheyeinfo_t record;
  };
  std::map<LONG, std::unique_ptr<FisheyeExport>> m_fisheyeExports;
  int32_t m_fisheyeCheckPending = 1;  // the OpenGL probe is still to run
  bool m_fisheyeProbeOk = false;      // a probe that succeeded is kept
  float m_fisheyeGlVersion = 0;
  int32_t m_messageBoxFlags[2] = {};
  std::unique_ptr<CNetworkObjectLink> m_netObject;
  CDeferredQueue m_deferredQueue{&m_queueLock};
  CRITICAL_SECTION m_queueLock;  // guards only m_deferredQueue
  int32_t m_AdminActivityLogin = 0;
  uint8_t m_freeze = 0;
  std::atomic<int32_t> m_hwDecoding{0};  // the host's switch; decode threads read it
  std::atomic<uint64_t> m_totalVirtual{0};     // bytes, sampled by put_SetHWDecodingFlag
  // Load shedding's ticks since the last switch and its strikes; switches
  // on decode threads reset the ticks.
  std::atomic<int32_t> m_calmTicks{0}, m_strikes{0};
  // The decode thread's switch of its connection: the capacity test, with
  // deadlines on every lock (see CDecodeLink::HardwareAdmission).
  bool AdmitHardwareDecoding(CConnectionRecord& record, bool on, const std::function<bool()>& giveUp);
  bool FitsHardwareBudget(CConnectionRecord* head, const CConnectionRecord* candidate,
                          const std::function<bool(CConnectionRecord&)>& isHardware) const;
  static constexpr uint32_t kHwSwitchWaitMs = 1000;
  int32_t m_DecodeingTypeAutoSwitching = 0;
  int32_t m_logFlag = 1;
  float m_decodeLoad = 0.0f;
  int32_t m_memoryWords[2] = {};
  plat::com::ComPtr<IUnknown> m_messageBox;  // owned; released first on destruction
  std::unique_ptr<CControlWindow> m_window;
  int32_t m_stateWord0 = 0;
  uint8_t m_stateByte0 = 0;
  uint8_t m_stateByte1 = 0;
  int32_t m_openGLWord = 0;

  // The extent of the control, in HIMETRIC; persisted with the property map.
  uint32_t m_cx = 0;
  uint32_t m_cy = 0;

  bool m_bWindowOnly = false;  // the control is always windowed
  std::string m_sdkFolder;
  bool m_tornDown = false;

  // ---- Recording methods (vorn_monitor_ctrl_record.cpp) ----------------
 public:
  // How the recording methods reach a panel's recording; without one the
  // methods refuse (S_FALSE). User-interface thread.
  using RecordingLink = CRecordingLink;
  void SetRecordingLink(std::shared_ptr<RecordingLink> link) { m_recordingLink = std::move(link); }
  const std::string& RecordingFolder() const { return m_recordingFolder; }

  // S_FALSE, with nothing written and the stored folder unchanged, for a
  // name that is not a plain file name (control characters included), a
  // folder that is not an existing directory, texts of 260 characters or
  // more, or no such connection. An empty folder means SetRecordingPath's,
  // made when missing; S_FALSE when there is none or it cannot be made.
  HRESULT StartRecording(BSTR DirPath, BSTR filename) override;
  HRESULT StartRecordingEx(LONG lKey, BSTR DirPath, BSTR filename, LONG bSaveMotionArea) override;
  // Makes the folder when missing; S_FALSE, the stored one unchanged, when it
  // cannot be made.
  HRESULT SetRecordingPath(BSTR DirPath) override;
  HRESULT StopRecording() override;
  HRESULT StopRecordingEx(LONG lKey) override;

 private:
  HRESULT StartRecordingOnPanel(int monitor, BSTR DirPath, BSTR filename, int mode);
  // 0x4EA from a panel (relayed by the manager): wParam the panel's number,
  // lParam a vorn::record::RecordingFileMadeBlock that this handler deletes. A block
  // of a recording that a failed write ended fires ErrorReceived2 with
  // vorn::record::kErrRecordWriteFailed before RecordingFileMade.
  void InstallRecordingHandlers();
  // The panels' command messages (captions, frame rate, resolution, close,
  // listen, stream, instant playback, PTZ status and readings; wParam the
  // panel's number): the host's events and the play parameters.
  void InstallPanelEventHandlers();
  LRESULT OnPanelCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL&);
  LONG KeyOfMonitor(WPARAM monitor);
  // Plays the stream at `position` of the panel's list (0: the automatic choice).
  void PlayMenuStream(LONG key, int position);
  LRESULT OnRecordingFileMade(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
  std::shared_ptr<RecordingLink> m_recordingLink;
  std::string m_recordingFolder;  // kept only once a start accepted it

  // ---- Image save methods (vorn_monitor_ctrl_image.cpp) -----------------
 public:
  // How the image methods and the panels' save messages reach the panels'
  // stills; without one every save refuses (S_FALSE). User-interface thread.
  void SetSnapshotLink(std::shared_ptr<CSnapshotLink> link) { m_snapshotLink = std::move(link); }
  // S_OK when saved; S_FALSE for every refusal and failure.
  HRESULT SaveImage(BSTR bstrFullPath) override;
  HRESULT SaveImageEx(LONG lKey, BSTR bstrFullPath, BSTR bstrMemo, LONG bName, LONG bDate, LONG bEvent) override;
  // The picture the panel's queued frames decode to, and the last frame's
  // time in the three outputs.
  HRESULT SaveImageEx2(LONG lKey, BSTR bstrFullPath, BSTR bstrMemo, LONG bName, LONG bDate, LONG bEvent,
                       LONG* pSecTime, SHORT* pSecMiliTime, LONG* pDST) override;
  // Refuses 128 characters or more; the folder and type reach every panel.
  HRESULT SetSaveImagePath(BSTR DirPath, LONG FileType) override;
  // A still-image file (docs/still-image-format.md) shown in the selected
  // panel, or (Ex) in a free panel for lKey. The file is read before any
  // connection is closed: an unreadable path answers S_FALSE and changes
  // nothing. A file that is read answers S_OK; when it does not parse, the
  // panel's connection is at state 0 and the panel says so.
  HRESULT LoadImage(BSTR bstrFullPath) override;
  HRESULT LoadImageEx(LONG lKey, BSTR bstrFullPath) override;
  const std::string& LastLoadedImage() const { return m_lastLoadedImage; }

 private:
  void InstallImageHandlers();
  // 0x4D9 and 0x4DD from a panel: its picture at the posted path with name,
  // date and events, as BMP or JPEG; the path block is deleted here.
  LRESULT OnSaveBitmapMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
  LRESULT OnSaveJpegMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
  // 0x4E8: the panel's print command.
  LRESULT OnPrintMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
  bool SaveImageCore(int monitor, const std::string& path, const std::string& memo, bool withName, bool withDate,
                     bool withEvents);
  bool LoadImageCore(const std::string& bytes, int32_t lKey, int monitor, const std::string& path);
  std::shared_ptr<CSnapshotLink> m_snapshotLink;
  std::string m_lastLoadedImage;

  // ---- The control window's remaining message handlers
  // (vorn_monitor_ctrl_handlers.cpp), remote mouse control
  // (vorn_monitor_ctrl_remote.cpp) and bookmarks
  // (vorn_monitor_ctrl_bookmarks.cpp). User-interface thread only.
 public:
  // The picture size of the connection's stream: the decoder's last picture
  // when the record has a decoder (false while it has none yet), else the
  // size table's entry for the header's resolution code, whose heights the
  // header's video standard turns into picture lines. Queues WM_USER+23
  // (ResizeMonitor's message) when the size differs from the control
  // window's client size. False when no size is known.
  bool CheckPictureSize(CConnectionRecord* record, const vornnet::FrameHeader& header, int32_t* width,
                        int32_t* height);
  // Posts the window size change when `size` is not the client area's.
  void AskWindowSize(const PictureSize& size);
  // The line rule alone: the picture lines of a `size` picture of the video
  // standard (header word 92; non-zero for the 525-line standard).
  static PictureSize PictureLines(PictureSize size, uint32_t standard);
  // Steps 1 to 3 of the check: the size alone, nothing queued.
  bool PictureSizeOf(CConnectionRecord* record, const vornnet::FrameHeader& header, PictureSize* size);
  // Timer 100, after the drain: while Stretch is 0 the window takes the
  // picture size of the host's single connection (key -1) as it plays,
  // checked at most twice a second.
  void FitWindowToPicture();
  // Remote mouse control of the device of `record`'s connection: a second,
  // remote-control connection to the device, and the panel's mouse scaled to
  // the device's 1920 x 1080 screen. Start does nothing when one runs or the
  // device's protocol level is below 6; with AdminActivityLogin set the
  // panel's prompt asks the password first. Control lock not held.
  void StartRemoteControl(CConnectionRecord* record);
  void StopRemoteControl();
  bool RemoteControlActive() const { return m_remoteActive != 0; }
  int RemoteControlledPanel() const { return m_remotePanel; }
  bool HasRemoteControlObject() const { return m_pRemoteControl != nullptr; }
  // (x, y) of the client point in `reference` scaled to the device's screen;
  // false for an empty rectangle.
  static bool ScaleToDeviceScreen(const RECT& reference, int x, int y, int* outX, int* outY);

 private:
  void InstallMessageHandlers();
  LRESULT OnShowOnce(int slot, UINT textId, const char* caption, UINT type);
  LRESULT OnSetAuxSetup(WPARAM panel, LPARAM block);
  LRESULT OnOpenPtzControl(WPARAM panel, LPARAM flag);
  LRESULT OnRemoteControlToggle(WPARAM panel, LPARAM on);
  LRESULT OnRemoteMouse(WPARAM code, LPARAM position);
  LRESULT OnRemoteControlTimer();
  // Library thread: the remote-control object's messages go to the deferred
  // queue; OnRemoteControlMessage handles them on this thread.
  static int OnRemoteControlCallback(void* arg, vornnet_msg_t* msg);
  void OnRemoteControlMessage(uint32_t generation, vornnet_msg_t* msg);
  void BeginRemoteControl();
  // Any thread, control lock held: the connection of the controlled panel
  // goes, and remote control ends with it on the user-interface thread.
  void OnControlledConnectionReleased(const CConnectionRecord* record);
  LRESULT OnRequestBookmarks(WPARAM panel);
  LRESULT OnAddBookmark(WPARAM entry, LPARAM key);
  // The device's bookmark list of the connection of `key` (the deferred
  // reply; the message is freed here).
  void OnBookmarksReceived(int32_t key, vornnet_msg_t* msg);

  struct RemoteCallbackArg {
    CVORNMonitorCtrl* control;
    uint32_t generation;
  };
  uint64_t m_lastFitMs = 0;
  PictureSize m_lastFitSize;  // the size last asked for
  uint8_t m_remoteActive = 0;
  // Written on the user-interface thread; a release on another thread reads them.
  std::atomic<int32_t> m_remotePanel{-1};
  bool m_remoteTimerRunning = false;
  bool m_remoteCursorHidden = false;
  bool m_remoteRestoreBuffering = false;  // the panel's connection buffered before
  std::atomic<uint32_t> m_remoteGeneration{0};
  std::unique_ptr<RemoteCallbackArg> m_remoteArg;  // lives until its object is destroyed
  // Bookmarks: the request the next list answers, and the list the dialog
  // shows (kept while the dialog may read it).
  struct BookmarkList {
    vornnet_bookmark_list_t list;
    std::vector<uint8_t> entries;
  };
  bool m_bookmarkRequested = false;
  int32_t m_bookmarkPanel = -1;
  std::unique_ptr<BookmarkList> m_bookmarks;
};
