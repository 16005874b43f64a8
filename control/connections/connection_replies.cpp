// The device's answers that reach the host as data objects: server time,
// stream lists, resolution maps, device names, site lists and information,
// NVS channel lists and content lists. Each object is the host's during its
// event; the handler releases its own reference after the fire.
#include <cstdio>
#include <cstring>

#include "automation/mon_resolution_map.h"
#include "automation/reply_objects.h"
#include "automation/stream_list.h"
#include "control/connections/connection_core.h"
#include "platform/base/my_lock.h"

using plat::com::ComPtr;
using plat::com::MakeObject;

bool CConnectionCore::OnServerTime(CConnectionRecord* r, const vornnet_msg_t* msg) {
  const int32_t key = r->lKey;
  const uint64_t serial = r->serial;
  ComPtr<vorn::CServerTime> time =
      vorn::ServerTimeFromPayload(static_cast<const uint8_t*>(msg->payload), msg->payload ? kServerTimeSize : 0);
  if (key >= 0) m_events->ServerTimeReceived2(key, time->Dispatch());
  else m_events->ServerTimeReceived(time->Dispatch());
  return IsLive(r, serial);
}

bool CConnectionCore::OnStreamList(CConnectionRecord* r, const vornnet_msg_t* msg) {
  auto* list = static_cast<const vornnet_stream_list_t*>(msg->payload);
  if (!list || r->state.load() < kStateLoggedIn || !m_panels->PanelExists(r->monitor)) return true;
  m_panels->SetStreamTable(r->monitor, *list);
  PanelStreams streams;
  streams.playing = list->wireHeader[vornnet_stream_list_t::kPlayingAt];
  streams.entries.assign(list->entries, list->entries + size_t(list->count) * kStreamListEntrySize);
  if (list->count) SetStreams(r->monitor, std::move(streams));
  for (size_t i = 0; i < list->count; ++i)
    if (list->entries[i * kStreamListEntrySize + 1] == 3) r->secondStream = 1;
  const int32_t key = r->lKey;
  const uint64_t serial = r->serial;
  if (!r->silent) {
    auto streams = MakeObject<vorn::CStreamList>();
    streams->BuildStreamList(list->count, list->wireHeader[vornnet_stream_list_t::kPlayingAt], list->entries);
    m_events->StreamListReceived(key, streams->Dispatch());
    if (!IsLive(r, serial)) return false;
  }
  // A PlayStream made before the list was known plays now, once.
  if (r->requestedStream != 0xFF && r->resolution == 0) {
    const int stream = r->requestedStream;
    r->requestedStream = 0xFF;
    if (m_streamPlayer) m_streamPlayer(key, r->channel, stream);
    if (!IsLive(r, serial)) return false;
  }
  return true;
}

bool CConnectionCore::OnResolutionMap(CConnectionRecord* r, const vornnet_msg_t* msg) {
  auto* map = static_cast<const vornnet_resolution_map_t*>(msg->payload);
  if (!map) return true;
  m_panels->SetResolutionMap(r->monitor, map->entries, map->count);
  auto object = MakeObject<vorn::CMonResolutionMap>();
  object->SetMap(map->wireHeader, map->entries, map->count);
  if (!r->silent) {
    const uint64_t serial = r->serial;
    m_events->ResolutionMapReceived(r->lKey, object->Dispatch());
    if (!IsLive(r, serial)) return false;
  }
  // A connection that asks for hardware decoding takes the capacity test
  // again now that its panel knows the device's resolutions.
  bool wantsHardware;
  {
    std::lock_guard<std::mutex> frames(r->frameLock);
    wantsHardware = r->decoder && r->decoder->HardwareDecodingFlag();
  }
  if (wantsHardware && m_hardwareSwitch && m_panels->PanelExists(r->monitor)) m_hardwareSwitch(r, true);
  return true;
}

bool CConnectionCore::OnSiteInfo(CConnectionRecord* r, const vornnet_msg_t* msg) {
  auto* info = static_cast<const vornnet_site_info_t*>(msg->payload);
  if (!info) return true;
  const uint8_t* block = info->wireHeader;
  char name[25] = {};
  std::memcpy(name, block + 36, 24);
  CopyBounded(r->siteName, sizeof r->siteName, name);
  r->streamEntries.assign(info->entries, info->entries + size_t(info->count) * kStreamEntrySize);
  const int32_t key = r->lKey;
  const uint64_t serial = r->serial;
  const int32_t payloadSize = int32_t(sizeof info->wireHeader + size_t(info->count) * kStreamEntrySize);
  ComPtr<vorn::CMonDVrSSiteInfo> object =
      vorn::SiteInfoFromPayload(block, sizeof info->wireHeader, info->entries, info->count, payloadSize);
  m_events->DVrSSiteInfoReceived(key, object->Dispatch());
  if (!IsLive(r, serial)) return false;
  if (!PanelLess()) {
    r->siteOpen = true;
    RefreshConnectionCaptions(r);
    char model[33] = {};
    std::memcpy(model, block + 220, 32);
    const uint8_t* mac = block + 348;
    char macText[24];
    std::snprintf(macText, sizeof macText, "%x:%x:%x:%x:%x:%x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    m_panels->SetSiteDetails(r->monitor, model, uint16_t(block[346] | block[347] << 8),
                             uint16_t(block[8] | block[9] << 8), macText);
  }
  return true;
}

void CConnectionCore::OnDeviceNameReceived(int32_t lKey, const uint8_t* payload, size_t size) {
  ComPtr<vorn::CDeviceName> names = vorn::DeviceNamesFromPayload(payload, size);
  if (lKey >= 0) m_events->DeviceNameReceived2(lKey, names->Dispatch());
  else m_events->DeviceNameReceived(names->Dispatch());
}

void CConnectionCore::QueueContentList(CConnectionRecord* r) {
  auto* copy = new ContentListCopy{r->streamEntries};
  if (!PostDeferredMessage(kMsgContentList, WPARAM(uint32_t(r->lKey)), LPARAM(copy))) delete copy;
}

void CConnectionCore::OnContentListReceived(int32_t lKey, ContentListCopy* copy) {
  std::unique_ptr<ContentListCopy> owned(copy);
  if (!copy) return;
  CMyLock lock(m_controlLock);
  auto list = MakeObject<vorn::CContentList>();
  list->FillContentList(copy->entries.data(), copy->entries.size() / kStreamEntrySize);
  owned.reset();
  m_events->ContentListReceived(lKey, list->Dispatch());
}

PanelStreams* CConnectionCore::StreamsOf(int monitor) {
  auto found = m_panelStreams.find(monitor);
  return found == m_panelStreams.end() ? nullptr : &found->second;
}
