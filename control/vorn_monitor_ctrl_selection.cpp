// Stream selection and automatic play: the stream list, the choice of a
// stream, connect-and-play in one call, a synthetic RTSP stream list, the
// live encoding type and the directory service's address lookup.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/host_text.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/byte_io.h"
#include "platform/base/library.h"
#include "platform/base/my_lock.h"
#include "platform/com/text_conversions.h"
#include "platform/ui/message_box.h"

namespace {

// Both limits count the terminating zero, so the longest address accepted is 127 characters and
// the longest user name, password or site serial is 23.
constexpr size_t kAddressLimit = 128, kCredentialLimit = 24;
// The frame-rate word of five frames a second: the rate in the top byte.
constexpr uint32_t kFiveFps = 0x05000000u;
// The synthetic list of an RTSP connection: two H.264 streams at 30 frames
// a second and quality 10, high (code 11) and low (code 2).
constexpr uint32_t kRtspRateWord = 0x1E000000u;
constexpr uint8_t kRtspEncoding = 6, kRtspQuality = 10;
// Each name entry is 24 bytes: the text from byte 0, and at byte 20 the number of the stream it
// names.
constexpr size_t kRtspNameEntry = 24, kRtspIndexAt = 20;
// The directory library's two outputs.
constexpr size_t kDirectoryIpSize = 80, kDirectoryPortSize = 20;

// Views the request's words as bytes. On a little-endian machine words[2] covers bytes 8 to 11, so
// its top byte, the frame rate, is b[11]; b[12] already belongs to words[3]. Writing a whole word
// after its bytes would overwrite them.
uint8_t* RequestBytes(video_req_param& q) { return reinterpret_cast<uint8_t*>(q.words); }

}  // namespace

// S_OK means only that the request went out. The list comes later, as a reply from the device.
HRESULT CVORNMonitorCtrl::GetStreamList(LONG lKey, LONG channelNum) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r || r->state.load() < kStateLoggedIn) return S_FALSE;
  r->net->GetStreamInfo(channelNum);
  return S_OK;
}

// Builds the new request on a copy of the saved one, so whatever is not set here keeps its last
// value. A nonzero streamNo takes its settings from the panel's stream list; 0 lets the panel
// choose the resolution.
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
    // The request waits in the record: channel, stream number and this flag are all that the later
    // call has to go on.
    r->pendingPlay = true;
    r->net->GetStreamInfo(channelNum);
    return S_OK;
  }
  video_req_param q = r->savedParams;
  q.words[6] = q.words[7] = 0xFFFFFFFFu;
  uint8_t* b = RequestBytes(q);
  if (streamNo != 0) {
    // An explicit choice of stream switches the automatic resolution level off; the branch for
    // stream 0 switches it on again.
    r->applyAutoLevel = 0;
    streams->selected = uint8_t(streamNo);
    for (size_t i = 0; i < streams->Count(); ++i) {
      const uint8_t* e = streams->entries.data() + i * kStreamListEntrySize;
      if (e[0] != streamNo) continue;
      streams->playing = e[0];
      r->encodingType = e[1];
      b[6] = e[1];
      // The entry's rate word is copied whole into both rate words. Its top byte is e[7], which is
      // why the record's frame rate is read from there: 0x1E000000 gives 30.
      q.words[2] = q.words[4] = plat::ReadLE32(e + 4);
      b[12] = b[20] = e[8];
      b[13] = b[21] = e[9];
      r->frameRate = int16_t(e[7]);
      r->resolution = e[8];
      // The selection is a place in the list counted from 1, while playing holds the device's own
      // number. With streams 3 and 5 listed, asking for 5 gives playing 5 and selected 2.
      streams->selected = uint8_t(i + 1);
      break;
    }
  } else {
    r->applyAutoLevel = 1;
    const uint8_t code = uint8_t(core.Panels().ResolutionCode(r->monitor));
    b[12] = b[20] = code;
    // A rate already in the saved request is kept; five frames a second is asked for only when
    // there is none.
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

// The lengths are checked before anything is opened, so an overlong text leaves no connection
// behind. A null BSTR counts as length 0 and passes. S_OK does not tell whether the connection was
// made.
HRESULT CVORNMonitorCtrl::AutoPlay(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password,
                                   LONG extcompany, LONG channelNum, LONG resolution, LONG FrameRate) {
  if (SysStringLen(IP) >= kAddressLimit || SysStringLen(UserID) >= kCredentialLimit ||
      SysStringLen(Password) >= kCredentialLimit)
    return S_FALSE;
  ConnectEx2(lKey, bDvrs, IP, Port, UserID, Password, extcompany);
  CMyLock lock(&m_controlLock);
  // ConnectEx2 runs before this lock is taken, so the record is looked up by its key afterwards;
  // without a record there is nothing to set.
  if (CConnectionRecord* r = Connections().FindByKey(lKey))
    Connections().SetAutoPlay(r, channelNum, resolution, FrameRate);
  return S_OK;
}

// The site serial is converted first, so that one which does not fit is refused before the
// connection is opened.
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
    // The start of remote control reads this serial too: for a recorder hub it opens the site
    // named here before the mouse is let through.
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
  // A list the panel already has is never replaced, and the address is then not stored either.
  // This case and an unknown key both return S_OK.
  if (!r || core.StreamsOf(r->monitor)) return S_OK;
  PanelStreams streams;
  streams.playing = 1;
  streams.entries.assign(2 * kStreamListEntrySize, 0);
  for (int i = 0; i < 2; ++i) {
    uint8_t* e = streams.entries.data() + i * kStreamListEntrySize;
    // The entries follow the layout PlayStream reads: number at byte 0, encoding at 1, rate word
    // at 4, resolution at 8 and quality at 9. Choosing stream 2 therefore finds the second entry
    // and plays it with resolution code 2.
    e[0] = uint8_t(i + 1);
    e[1] = e[10] = kRtspEncoding;
    plat::WriteLE32(e + 4, kRtspRateWord);
    plat::WriteLE32(e + 12, kRtspRateWord);
    e[8] = i == 0 ? 11 : 2;
    e[9] = e[17] = kRtspQuality;
  }
  streams.rtspNames.assign(2 * kRtspNameEntry, 0);
  // Only the letters are copied; the zero fill above terminates the names.
  std::memcpy(streams.rtspNames.data(), "RTSP High", 9);
  std::memcpy(streams.rtspNames.data() + kRtspNameEntry, "RTSP Low", 8);
  streams.rtspNames[kRtspIndexAt] = 1;
  streams.rtspNames[kRtspNameEntry + kRtspIndexAt] = 2;
  core.SetStreams(r->monitor, std::move(streams));
  CopyBounded(r->alternateAddress, sizeof r->alternateAddress, address);
  return S_OK;
}

// On S_FALSE the output is left untouched, so the caller must test the result before using the
// value.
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
  // The session learns the new type before the replay, which is what makes the running stream
  // change over.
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
    // The box is modal, so the host's call does not return until the user has closed it.
    MessageBox(nullptr, "Can't find vav_dir.dll", "Error", MB_OK | MB_ICONHAND);
    return S_FALSE;
  }
  using Lookup = int (*)(const char*, const char*, char*, char*);
  auto lookup = library->Function<Lookup>("DIR_getIPbyID");
  if (!lookup) {
    MessageBox(nullptr, "Can't load vav_dir.dll", "Error", MB_OK | MB_ICONHAND);
    return S_FALSE;
  }
  // Zeroed first, so a lookup that writes nothing yields an empty address and port 0.
  char ip[kDirectoryIpSize] = {}, port[kDirectoryPortSize] = {};
  lookup(server, domain, ip, port);
  // Terminated whatever the library left in them.
  ip[kDirectoryIpSize - 1] = port[kDirectoryPortSize - 1] = '\0';
  // Both outputs are optional, and a caller may pass null for the one it does not want.
  if (Port) *Port = std::atoi(port);
  if (IP) AnsiToBstr(ip, kDirectoryIpSize, IP);
  return S_OK;
}

// --- Service channels ---

namespace {

// A channel list or group text is read from its first 32 converted bytes.
constexpr size_t kChannelsLimit = 256, kChannelsBytes = 32;
constexpr uint8_t kServiceEncoding = 6, kServiceResolution = 25, kServiceQuality = 10;
constexpr uint32_t kServiceRateWord = 0x1E000000u;  // 30 frames a second
// Fills the places of a group that lie beyond the last channel.
constexpr uint8_t kNoServiceChannel = 255;

}  // namespace

// The device's own count wins. The record's fallback serves while there is no session or the
// device reports none.
int CVORNMonitorCtrl::ServiceChannelTotal(const CConnectionRecord* r) const {
  const int count = r->net ? r->net->GetServiceChannelCount() : 0;
  return count > 0 ? count : r->fallbackServiceChannels;
}

// The text is a group size and a letter for which group of that size. With 16 channels, "4B" gives
// size 4 and first channel 5, so channels 5 to 8 play. Without a letter the first group is meant.
// The caller holds m_controlLock.
void CVORNMonitorCtrl::PlayServiceChannelGroup(CConnectionRecord* r, const char* text) {
  if (!r || !r->net) return;
  char group[kChannelsBytes + 1] = {};
  size_t n = 0;
  // Reading stops at the first character that is neither a capital letter nor a digit. The buffer
  // has one byte more than the limit, so the text stays terminated.
  while (n < kChannelsBytes && text[n] && ((text[n] >= 'A' && text[n] <= 'Z') || (text[n] >= '0' && text[n] <= '9')))
    group[n] = text[n], ++n;
  char letter = 'A';
  char number[8] = {};
  if (n > 0 && group[n - 1] >= 'A' && group[n - 1] <= 'Z') {
    letter = group[n - 1];
    // At most seven digits are taken, which leaves the last zero of the buffer as the terminator
    // for atoi.
    std::memcpy(number, group, std::min<size_t>(n - 1, 7));
  } else {
    std::memcpy(number, group, std::min<size_t>(n, 7));
  }
  const int total = ServiceChannelTotal(r);
  // A group is never larger than the channels there are.
  const int size = std::clamp(std::atoi(number), 0, total);
  const int first = (letter - 'A') * size + 1;
  // The last group may be only partly filled. With 16 channels, "6C" starts at 13 and gives 13,
  // 14, 15, 16, 255, 255.
  r->serviceChannels.assign(size_t(size), kNoServiceChannel);
  for (int i = 0; i < size; ++i)
    if (first + i <= total) r->serviceChannels[size_t(i)] = uint8_t(first + i);
  r->net->PlayServiceChannel(size, r->serviceChannels.data());
}

// Type 0 takes Channels as a comma-separated list of numbers; any other value takes it as a group
// such as "4B". The picture settings are sent before either kind of play request.
HRESULT CVORNMonitorCtrl::PlayServiceChannel(LONG lKey, LONG Type, BSTR Channels) {
  if (SysStringLen(Channels) >= kChannelsLimit) return S_FALSE;
  CMyLock lock(&m_controlLock);
  CConnectionCore& core = Connections();
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r) return S_FALSE;
  r->channel = kAllChannels;
  r->channelCaption[0] = '\0';
  char text[kChannelsBytes] = {};
  BstrToAnsi(Channels, text, sizeof text);  // a longer text is read from its start
  video_req_param q = r->savedParams;
  uint8_t* b = RequestBytes(q);
  b[6] = b[14] = kServiceEncoding;
  b[12] = b[20] = kServiceResolution;
  b[13] = b[21] = kServiceQuality;
  q.words[2] = q.words[4] = kServiceRateWord;
  q.words[6] = q.words[7] = 0xFFFFFFFFu;
  r->frameRate = 30;
  r->net->SetVideoServiceParam(q);
  if (!IsPanelLessMode(m_VideoReceivingMode))
    core.Panels().SetChannelInfo(r->monitor, kAllChannels, "", kServiceResolution);
  // The service settings become the saved request, so later calls that copy it, such as
  // put_FrameRate, start from them.
  r->savedParams = q;
  r->playSaved = true;
  r->SetState(kStatePlayAsked);
  if (!IsPanelLessMode(m_VideoReceivingMode)) core.Panels().SetPanelState(r->monitor, kStatePlayAsked);
  if (Type != 0) {
    PlayServiceChannelGroup(r, text);
    m_viewerManager->SetServiceGroupCaption(r->monitor, text);
    return S_OK;
  }
  // One place per number of the text: never more than the text holds, and
  // none lost when the device reports fewer channels than asked for.
  std::vector<uint8_t> list;
  // "1,5,9" gives three places. An empty place counts as channel 0, so "1,,3" gives 1, 0, 3, while
  // a comma at the very end adds nothing.
  for (const char* p = text; *p;) {
    list.push_back(uint8_t(std::atoi(p)));
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  r->serviceChannels = list;
  r->net->PlayServiceChannel(int(list.size()), list.data());
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_ShowServiceChannelCaption(LONG newVal) {
  m_viewerManager->ShowServiceChannelCaption(newVal != 0);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_ServiceChannelShowDivision(SHORT newVal) {
  m_viewerManager->SetServiceChannelDivision(newVal);
  return S_OK;
}

// wParam is the panel and lParam points to the group's text, which is borrowed and must not be
// kept after this returns.
LRESULT CVORNMonitorCtrl::OnServiceChannelGroupChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  // The viewer manager frees the text once its send returns.
  const auto* group = reinterpret_cast<const std::string*>(lParam);
  if (!group) return 0;
  const char* text = group->c_str();
  LONG key = 0;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = Connections().FindByMonitor(int32_t(wParam));
    if (!r) return 0;
    // Copied out because the event below is fired after the lock is released, when the record may
    // no longer exist; host code thus does not run under this lock.
    key = r->lKey;
    m_viewerManager->SetServiceGroupCaption(r->monitor, "");
    PlayServiceChannelGroup(r, text);
  }
  const size_t n = strnlen(text, kChannelsBytes);
  SHORT index = 0;
  if (n > 0 && text[n - 1] >= 'A' && text[n - 1] <= 'Z') index = SHORT(text[n - 1] - 'A');
  // The event splits the text as typed: "4B" reports 4 and index 1, "16" reports 16 and index 0.
  // The size is not cut to the number of channels, unlike the group that is played.
  Fire_ServiceChannelGroupChanged(key, SHORT(std::atoi(text)), index);
  return 0;
}
