#pragma once
// The data objects a device's replies become, read from the reply payloads
// (layouts in docs/protocol.md). Payloads are device input: every count is
// cut to the slots of its object and to what the payload holds, and every
// text is bounded by its field, terminator or not.
#include <cstddef>
#include <cstdint>

#include "automation/content_list.h"
#include "automation/device_name.h"
#include "automation/mon_dvrs_site_info.h"
#include "automation/mon_dvrs_site_list.h"
#include "automation/mon_nvs_channel_list.h"
#include "automation/server_time.h"
#include "platform/com/unknown.h"

namespace vorn {

// Device names: u32 type (its low byte kept), u32 count, 64-byte names.
plat::com::ComPtr<CDeviceName> DeviceNamesFromPayload(const uint8_t* payload, size_t size);
// NVS channel list: u16 count, 52-byte channel entries.
plat::com::ComPtr<CMonNVSChannelList> NvsChannelsFromPayload(const uint8_t* payload, size_t size);
// Recorder-hub site list: u16 count, 24-byte serial texts.
plat::com::ComPtr<CMonDVrSSiteList> SitesFromPayload(const uint8_t* payload, size_t size);
// Server time: seconds, microseconds, zone minutes, daylight flag.
plat::com::ComPtr<CServerTime> ServerTimeFromPayload(const uint8_t* payload, size_t size);
// Site information: the 604-byte block (u16 status at 8, site name text[24]
// at 36) and its `count` content records; ParamSize is `payloadSize`.
plat::com::ComPtr<CMonDVrSSiteInfo> SiteInfoFromPayload(const uint8_t* block, size_t blockSize,
                                                        const uint8_t* records, size_t count, int32_t payloadSize);

}  // namespace vorn
