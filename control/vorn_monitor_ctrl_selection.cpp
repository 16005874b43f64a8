// Stream selection and automatic play: the stream list, the choice of a
// stream, connect-and-play in one call, a synthetic RTSP stream list, the
// live encoding type and the directory service's address lookup.
#include <cstdlib>
#include <cstring>

#include "control/host_text.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/byte_io.h"
#include "platform/base/library.h"
#include "platform/base/my_lock.h"
#include "platform/com/text_conversions.h"
#include "platform/ui/message_box.h"

namespace {

constexpr size_t kAddressLimit = 128, kCredentialLimit = 24;
// The frame-rate word of five frames a second: the rate in the top byte.
constexpr uint32_t kFiveFps = 0x05000000u;
// The synthetic list of an RTSP connection: two H.264 streams at 30 frames
// a second and quality 10, high (code 11) and low (code 2).
constexpr uint32_t kRtspRateWord = 0x1E000000u;
constexpr uint8_t kRtspEncoding = 6, kRtspQuality = 10;
constexpr size_t kRtspNameEntry = 24, kRtspIndexAt = 20;
// The directory library's two outputs.
constexpr size_t kDirectoryIpSize = 80, kDirectoryPortSize = 20;

uint8_t* RequestBytes(video_req_param& q) { return reinterpret_cast<uint8_t*>(q.words); }

}  // namespace

HRESULT CVORNMonitorCtrl::GetStreamList(LONG lKey, LONG channelNum) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r || r->state.load() < kStateLoggedIn) return S_FALSE;
  r->net->GetStreamInfo(channelNum);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::PlayStream(LONG lKey, LONG channelNum, LONG streamNo) {
  CMyLock lock(&m_controlLock);
  CConnectionCore& core = Connections();
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r || !core.Panels().PanelExists(r->monitor)) return S_FALSE;
  PanelStreams* streams = core.StreamsOf(r->monitor);
  if (!streams) {
    // Plays when the list arrives (the stream-list reply calls again).
    r->channel = channelNum;
    r->frameRate = 0;
    r->resolution = 0;
    r->requestedStream = uint8_t(streamNo);
    r->pendingPlay = true;
    r->net->GetStreamInfo(channelNum);
    return S_OK;
  }
  video_req_param q = r->savedParams;
  q.words[6] = q.words[7] = 0xFFFFFFFFu;
  uint8_t* b = RequestBytes(q);
  if (streamNo != 0) {
    r->applyAutoLevel = 0;
    streams->selected = uint8_t(streamNo);
    for (size_t i = 0; i < streams->Count(); ++i) {
      const uint8_t* e = streams->entries.data() + i * kStreamListEntrySize;
      if (e[0] != streamNo) continue;
      streams->playing = e[0];
      r->encodingType = e[1];
      b[6] = e[1];
      q.words[2] = q.words[4] = plat::ReadLE32(e + 4);
      b[12] = b[20] = e[8];
      b[13] = b[21] = e[9];
      r->frameRate = int16_t(e[7]);
      r->resolution = e[8];
      streams->selected = uint8_t(i + 1);
      break;
    }
  } else {
    r->applyAutoLevel = 1;
    const uint8_t code = uint8_t(core.Panels().ResolutionCode(r->monitor));
    b[12] = b[20] = code;
    if (q.words[2] == 0) q.words[2] = q.words[4] = kFiveFps;
    r->frameRate = 5;
    r->resolution = code;
    b[13] = 0;
    streams->selected = 0;
  }
  core.PlayChannel(r, channelNum, q, true);
  ApplyAudioProhibition(r);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::AutoPlay(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password,
                                   LONG extcompany, LONG channelNum, LONG resolution, LONG FrameRate) {
  if (SysStringLen(IP) >= kAddressLimit || SysStringLen(UserID) >= kCredentialLimit ||
      SysStringLen(Password) >= kCredentialLimit)
    return S_FALSE;
  ConnectEx2(lKey, bDvrs, IP, Port, UserID, Password, extcompany);
  CMyLock lock(&m_controlLock);
  if (CConnectionRecord* r = Connections().FindByKey(lKey))
    Connections().SetAutoPlay(r, channelNum, resolution, FrameRate);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::AutoPlayDVrS(LONG lKey, BSTR IP, LONG Port, BSTR UserID, BSTR Password,
                                       BSTR SiteSerialNumber, LONG channelNum, LONG resolution, LONG FrameRate) {
  char serial[kCredentialLimit];
  if (SysStringLen(IP) >= kAddressLimit || SysStringLen(UserID) >= kCredentialLimit ||
      SysStringLen(Password) >= kCredentialLimit ||
      !ConvertText(SiteSerialNumber, kCredentialLimit, serial, sizeof serial))
    return S_FALSE;
  ConnectEx2(lKey, 1, IP, Port, UserID, Password, 0);
  CMyLock lock(&m_controlLock);
  if (CConnectionRecord* r = Connections().FindByKey(lKey)) {
    Connections().SetAutoPlay(r, channelNum, resolution, FrameRate);
    CopyBounded(r->siteSerial, sizeof r->siteSerial, serial);
  }
  return S_OK;
}

HRESULT CVORNMonitorCtrl::AddRTSPStream(LONG lKey, BSTR Address) {
  char address[kAddressLimit];
  if (!ConvertText(Address, kAddressLimit, address, sizeof address)) return S_FALSE;
  CMyLock lock(&m_controlLock);
  CConnectionCore& core = Connections();
  CConnectionRecord* r = core.FindByKey(lKey);
  if (!r || core.StreamsOf(r->monitor)) return S_OK;
  PanelStreams streams;
  streams.playing = 1;
  streams.entries.assign(2 * kStreamListEntrySize, 0);
  for (int i = 0; i < 2; ++i) {
    uint8_t* e = streams.entries.data() + i * kStreamListEntrySize;
    e[0] = uint8_t(i + 1);
    e[1] = e[10] = kRtspEncoding;
    plat::WriteLE32(e + 4, kRtspRateWord);
    plat::WriteLE32(e + 12, kRtspRateWord);
    e[8] = i == 0 ? 11 : 2;
    e[9] = e[17] = kRtspQuality;
  }
  streams.rtspNames.assign(2 * kRtspNameEntry, 0);
  std::memcpy(streams.rtspNames.data(), "RTSP High", 9);
  std::memcpy(streams.rtspNames.data() + kRtspNameEntry, "RTSP Low", 8);
  streams.rtspNames[kRtspIndexAt] = 1;
  streams.rtspNames[kRtspNameEntry + kRtspIndexAt] = 2;
  core.SetStreams(r->monitor, std::move(streams));
  CopyBounded(r->alternateAddress, sizeof r->alternateAddress, address);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_PlayEncType(LONG lKey, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r || r->state.load() < kStatePlaying) return S_FALSE;
  *pVal = r->encodingType;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_PlayEncType(LONG lKey, LONG newVal) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  // The encoding types a device plays: wavelet (1, 2), JPEG, MPEG-4 (4, 5),
  // H.264 and H.265.
  if (!r || r->state.load() < kStatePlaying || newVal < 1 || newVal > 7) return S_FALSE;
  r->encodingType = uint8_t(newVal);
  r->net->SetEncType(newVal);
  Connections().ReplayConnection(r);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetIPbyDomain(BSTR SvrIP, BSTR Domain, LONG* Port, BSTR* IP) {
  char server[kAddressLimit], domain[kAddressLimit * 2];
  if (SysStringLen(SvrIP) == 0 || SysStringLen(Domain) == 0) return S_FALSE;
  if (!ConvertText(SvrIP, kAddressLimit, server, sizeof server) ||
      !ConvertText(Domain, sizeof domain, domain, sizeof domain))
    return S_FALSE;
  // The directory library is ours: only the one installed beside the
  // control is loaded, never one from wherever the host runs.
  auto library = plat::Library::OpenAbsolute(SdkFolder() + "libvav_dir.so");
  if (!library) {
    MessageBox(nullptr, "Can't find vav_dir.dll", "Error", MB_OK | MB_ICONHAND);
    return S_FALSE;
  }
  using Lookup = int (*)(const char*, const char*, char*, char*);
  auto lookup = library->Function<Lookup>("DIR_getIPbyID");
  if (!lookup) {
    MessageBox(nullptr, "Can't load vav_dir.dll", "Error", MB_OK | MB_ICONHAND);
    return S_FALSE;
  }
  char ip[kDirectoryIpSize] = {}, port[kDirectoryPortSize] = {};
  lookup(server, domain, ip, port);
  // Terminated whatever the library left in them.
  ip[kDirectoryIpSize - 1] = port[kDirectoryPortSize - 1] = '\0';
  if (Port) *Port = std::atoi(port);
  if (IP) AnsiToBstr(ip, kDirectoryIpSize, IP);
  return S_OK;
}
