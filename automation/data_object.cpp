/*
 * Holds the string helpers shared by the data objects and the list of their dispatch tables.
 * CopyBstrOut serves gets and ReplaceBstr serves puts; both duplicate the text, so object and host
 * each free their own string. AnsiField converts fixed-size byte fields, and its caller owns the
 * result.
 */
#include "automation/data_object.h"

#include <cstring>

#include "automation/audio_frame_info.h"
#include "automation/content_info.h"
#include "automation/content_list.h"
#include "automation/device_name.h"
#include "automation/event_map.h"
#include "automation/mon_dvrs_site_info.h"
#include "automation/mon_dvrs_site_list.h"
#include "automation/mon_nvs_channel_list.h"
#include "automation/mon_resolution_map.h"
#include "automation/server_time.h"
#include "automation/stream_info.h"
#include "automation/stream_list.h"
#include "automation/video_frame_info.h"
#include "automation/video_type_ex.h"
#include "platform/com/text_conversions.h"

namespace vorn {

HRESULT CopyBstrOut(BSTR text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A null BSTR is a valid empty value, so it succeeds instead of being reported as a failed
  // allocation.
  if (!text) return S_OK;
  *out = SysAllocStringLen(text, SysStringLen(text));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReplaceBstr(BSTR& slot, BSTR text) {
  // Must come before the free: given the slot's own pointer, the code below would copy from a
  // string it had just released.
  if (slot == text) return S_OK;
  SysFreeString(slot);
  slot = nullptr;
  if (!text) return S_OK;
  // Copying by stored length rather than up to a terminator keeps embedded null characters.
  slot = SysAllocStringLen(text, SysStringLen(text));
  return slot ? S_OK : E_OUTOFMEMORY;
}

BSTR AnsiField(const uint8_t* bytes, size_t size) {
  BSTR out = nullptr;
  if (FAILED(AnsiToBstr(reinterpret_cast<const char*>(bytes), uint32_t(size), &out))) return nullptr;
  return out;
}

std::span<const plat::com::DispatchTableBase* const> DataObjectTables() {
  // Static storage keeps the returned span valid after the call.
  static const plat::com::DispatchTableBase* const tables[] = {
      &CMonDVrSSiteList::Table(), &CMonDVrSSiteInfo::Table(), &CMonNVSChannelList::Table(),
      &CContentList::Table(),     &CContentInfo::Table(),     &CDeviceName::Table(),
      &CVideoFrameInfo::Table(),  &CAudioFrameInfo::Table(),  &CVideoTypeEx::Table(),
      &CServerTime::Table(),      &CMonResolutionMap::Table(), &CEventMap::Table(),
      &CStreamList::Table(),      &CStreamInfo::Table(),
  };
  return tables;
}

}  // namespace vorn
