#include "automation/reply_objects.h"

#include <algorithm>

#include "imports/vornnet/messages.h"
#include "platform/base/byte_io.h"

namespace vorn {

using plat::com::ComPtr;
using plat::com::MakeObject;

namespace {

// A BSTR of the field, for a put that copies it.
struct FieldText {
  FieldText(const uint8_t* bytes, size_t size) : text(AnsiField(bytes, size)) {}
  ~FieldText() { SysFreeString(text); }
  BSTR text;
};

}  // namespace

ComPtr<CDeviceName> DeviceNamesFromPayload(const uint8_t* p, size_t size) {
  auto names = MakeObject<CDeviceName>();
  if (!p || size < kDeviceNamesAt) return names;
  names->put_Type(LONG(plat::ReadLE32(p)));
  const size_t room = (size - kDeviceNamesAt) / kDeviceNameLength;
  const uint32_t count = std::min<uint32_t>(plat::ReadLE32(p + kDeviceNameCountAt),
                                            uint32_t(std::min<size_t>(room, CDeviceName::kSlots)));
  // The count first: a name put outside it would be refused.
  names->put_Count(LONG(count));
  for (uint32_t i = 0; i < count; ++i)
    names->SetNameBytes(LONG(i + 1), p + kDeviceNamesAt + i * kDeviceNameLength, kDeviceNameLength);
  return names;
}

ComPtr<CMonNVSChannelList> NvsChannelsFromPayload(const uint8_t* p, size_t size) {
  auto list = MakeObject<CMonNVSChannelList>();
  if (!p || size < kNvsChannelsAt) return list;
  const size_t room = (size - kNvsChannelsAt) / kNvsChannelEntrySize;
  const uint32_t count = std::min<uint32_t>(plat::ReadLE16(p), uint32_t(std::min<size_t>(room, CMonNVSChannelList::kCapacity)));
  list->put_Count(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + kNvsChannelsAt + i * kNvsChannelEntrySize;
    list->put_ChannelNumber(i + 1, plat::ReadLE32(e + kNvsNumberAt));
    list->put_ChannelStatus(i + 1, e[kNvsStatusAt]);
    list->put_bRTSPChannel(i + 1, e[kNvsRtspAt]);
    list->put_ChannelName(i + 1, FieldText(e + kNvsNameAt, kNvsNameLength).text);
    list->put_ChannelSerialNumber(i + 1, FieldText(e + kNvsSerialAt, kNvsSerialLength).text);
  }
  return list;
}

ComPtr<CMonDVrSSiteList> SitesFromPayload(const uint8_t* p, size_t size) {
  auto list = MakeObject<CMonDVrSSiteList>();
  if (!p || size < kSitesAt) return list;
  const size_t room = (size - kSitesAt) / kSiteSerialLength;
  const uint32_t count = std::min<uint32_t>(plat::ReadLE16(p), uint32_t(std::min<size_t>(room, CMonDVrSSiteList::kCapacity)));
  list->put_Count(LONG(count));
  for (uint32_t i = 0; i < count; ++i)
    list->put_SiteSerialNumber(LONG(i + 1), FieldText(p + kSitesAt + i * kSiteSerialLength, kSiteSerialLength).text);
  return list;
}

ComPtr<CServerTime> ServerTimeFromPayload(const uint8_t* p, size_t size) {
  auto t = MakeObject<CServerTime>();
  if (!p || size < kServerTimeSize) return t;
  t->put_nTimeSec(LONG(plat::ReadLE32(p)));
  t->put_nTimeMSec(LONG(plat::ReadLE32(p + 4) / 1000));
  t->put_nTimeZoneMin(LONG(plat::ReadLE32(p + 8)));
  t->put_bDST(LONG(plat::ReadLE32(p + 12)));
  return t;
}

ComPtr<CMonDVrSSiteInfo> SiteInfoFromPayload(const uint8_t* block, size_t blockSize, const uint8_t* records,
                                             size_t count, int32_t payloadSize) {
  auto info = MakeObject<CMonDVrSSiteInfo>();
  if (!block || blockSize < 60) return info;
  info->put_Status(LONG(plat::ReadLE16(block + 8)));
  info->put_ParamSize(payloadSize);
  info->SetSiteInfo(FieldText(block + 36, 24).text);
  auto contents = MakeObject<CContentList>();
  contents->FillContentList(records, records ? count : 0);
  info->SetContentList(contents->Dispatch());
  return info;
}

}  // namespace vorn
