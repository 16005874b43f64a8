#include "control/vorn_monitor_ctrl.h"

#include <cstring>
#include <mutex>

#include "control/decoder_binding.h"
#include "control/services/resolution_size_table.h"
#include "control/services/s_registry.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"
#include "platform/base/settings.h"
#include "platform/base/sysinfo.h"

namespace {

constexpr DWORD kLockSpinCount = 2000;
// Room the lookup maps make at once; a host rarely opens more connections.
constexpr size_t kExpectedConnections = 10;
// The persisted "src" keeps at most this many characters.
constexpr size_t kSrcLimit = 256;

// The control's dialog is laid out at 640 x 480 pixels; the extent is kept in
// HIMETRIC (0.01 mm) at 96 pixels per inch.
constexpr uint32_t PixelsToHimetric(uint32_t pixels) { return (pixels * 2540 + 48) / 96; }
constexpr uint32_t kDialogWidth = 640;
constexpr uint32_t kDialogHeight = 480;

// The lock every control of the process shares, and how many controls live.
// Creation and destruction may happen on different host threads, so the
// count itself is guarded.
std::mutex g_instanceGuard;
CRITICAL_SECTION g_processLock;  // initialised while g_instanceCount > 0
int32_t g_instanceCount = 0;     // guarded by g_instanceGuard

}  // namespace

std::span<const plat::com::InterfaceEntry<CVORNMonitorCtrl>> CVORNMonitorCtrl::InterfaceTable() {
  using plat::com::Entry;
  static const plat::com::InterfaceEntry<CVORNMonitorCtrl> entries[] = {
      Entry<CVORNMonitorCtrl, IDispatch, IVORNMonitorCtrl2>(),
      Entry<CVORNMonitorCtrl, IVORNMonitorCtrl>(),
      Entry<CVORNMonitorCtrl, IVORNMonitorCtrl2>(),
      Entry<CVORNMonitorCtrl, IPersist, IPersistPropertyBag>(),
      Entry<CVORNMonitorCtrl, IPersistPropertyBag>(),
      Entry<CVORNMonitorCtrl, IConnectionPointContainer>(),
      Entry<CVORNMonitorCtrl, IOleObject>(),
      Entry<CVORNMonitorCtrl, IOleWindow, IOleInPlaceObject>(),
      Entry<CVORNMonitorCtrl, IOleInPlaceObject>(),
      Entry<CVORNMonitorCtrl, IOleInPlaceActiveObject>(),
      Entry<CVORNMonitorCtrl, IProvideClassInfo, IProvideClassInfo2>(),
      Entry<CVORNMonitorCtrl, IProvideClassInfo2>(),
      Entry<CVORNMonitorCtrl, IPersistStreamInit>(),
      Entry<CVORNMonitorCtrl, IPersistStorage>(),
      Entry<CVORNMonitorCtrl, IQuickActivate>(),
      Entry<CVORNMonitorCtrl, IOleControl>(),
      Entry<CVORNMonitorCtrl, IViewObject, IViewObjectEx>(),
      Entry<CVORNMonitorCtrl, IViewObject2, IViewObjectEx>(),
      Entry<CVORNMonitorCtrl, IViewObjectEx>(),
      Entry<CVORNMonitorCtrl, IDataObject>(),
      Entry<CVORNMonitorCtrl, ISpecifyPropertyPages>(),
  };
  return entries;
}

CRITICAL_SECTION* CVORNMonitorCtrl::ProcessLock() {
  std::lock_guard lock(g_instanceGuard);
  return g_instanceCount > 0 ? &g_processLock : nullptr;
}

int32_t CVORNMonitorCtrl::InstanceCount() {
  std::lock_guard lock(g_instanceGuard);
  return g_instanceCount;
}

CVORNMonitorCtrl::CVORNMonitorCtrl()
    : CMonitorCtrlEventSource(this),
      m_viewerManager(MakeViewerManager(m_frameEvents, [this] {
        HandOffSettings s;
        s.displayMode = m_VideoReceivingMode;
        s.callbackFrames = HandsFramesToHost(m_VideoReceivingMode);
        s.hardwareDecoding = m_hwDecoding.load() != 0;
        s.deinterlaceMode = uint8_t(m_Deinterlace.load());
        s.fieldOrder = uint8_t(m_FieldOrder.load());
        s.outputFormat = m_decoderOutputFormat.load();
        return s;
      })),
      m_netObject(std::make_unique<CNetworkObjectLink>()) {
  m_keyMap.reserve(kExpectedConnections);
  m_monitorMap.reserve(kExpectedConnections);

  const plat::SystemFacts& facts = plat::GetSystemFacts();
  m_processorCount = uint16_t(facts.processorCount);

  m_bWindowOnly = true;
  m_cx = PixelsToHimetric(kDialogWidth);
  m_cy = PixelsToHimetric(kDialogHeight);
  MarkClean();

  InitializeCriticalSectionAndSpinCount(&m_controlLock, kLockSpinCount);
  InitializeCriticalSectionAndSpinCount(&m_queueLock, kLockSpinCount);

  InitResolutionSizeTable();
  m_sdkFolder = FindSdkFolder();
  m_osMajorVersion = int32_t(facts.osMajor);
  std::memset(m_moduleText, 0, sizeof m_moduleText);

  // FFmpeg counts as present once the decoding side has bound libavcodec;
  // there is no file to look for beside the library.
  BindDecoderLibraries();
  m_ffmpegPresent = IsFfmpegBound() ? 1 : 0;
  ReloadCodecLibraries();

  InstallWindowHandlers();
  InstallRecordingHandlers();
  InstallPanelEventHandlers();
  InstallTalkBackHandlers();
  InstallImageHandlers();
  InstallFisheyeHandlers();
  InstallMessageHandlers();
  m_viewerManager->AttachControl(*this);

  OutputDebugStringA("::CVORNMonitorCtrl() END\n");

  std::lock_guard lock(g_instanceGuard);
  if (g_instanceCount == 0) InitializeCriticalSection(&g_processLock);
  ++g_instanceCount;
}

CVORNMonitorCtrl::~CVORNMonitorCtrl() { Teardown(); }

void CVORNMonitorCtrl::Teardown() {
  if (m_tornDown) return;
  m_tornDown = true;
  m_messageBox.Reset();
  {
    CMyLock lock(&m_controlLock);
    // Disconnecting every connection comes with the connection records; the
    // null network object holds none.
  }
  // Talk-back windows are children of the control's window and their
  // network objects call back into nothing once they are gone.
  StopAllTalkBack();
  StopRemoteControl();
  // The window's destruction kills its timers and empties the deferred queue
  // under the queue lock, so it must run while the locks are still alive.
  DestroyControlWindow();
  m_connections.reset();  // every record released: no library thread appends after this
  // Entries posted without a window (or after it) still go back to their
  // owners.
  m_deferredQueue.DiscardAll();
  UnadviseAllEvents();

  DeleteCriticalSection(&m_controlLock);
  DeleteCriticalSection(&m_queueLock);

  std::lock_guard lock(g_instanceGuard);
  if (--g_instanceCount == 0) DeleteCriticalSection(&g_processLock);
}

std::string CVORNMonitorCtrl::FindSdkFolder() const {
  // The folder the library was registered from: the class's InprocServer32
  // default value, cut after its last separator.
  std::string path;
  if (GetInprocValue("", &path) == 0) {
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) return path.substr(0, slash + 1);
  }
  // No registration: the configured base folder, as the system folder was.
  std::string base = plat::Setting("VORN_SYSTEM_DIR", "/usr/lib");
  if (base.empty() || base.back() != '/') base += '/';
  return base + "VORNSDK/";
}

void CVORNMonitorCtrl::SetSrc(const char* text) {
  std::memset(m_src, 0, sizeof m_src);
  if (text) std::strncpy(m_src, text, kSrcLimit);
}
