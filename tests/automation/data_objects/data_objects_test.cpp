// The data objects as a host reaches them: by name through IDispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "automation/content_list.h"
#include "automation/device_name.h"
#include "automation/event_map.h"
#include "automation/mon_dvrs_site_info.h"
#include "automation/mon_dvrs_site_list.h"
#include "automation/mon_nvs_channel_list.h"
#include "automation/mon_resolution_map.h"
#include "automation/reply_objects.h"
#include "automation/server_time.h"
#include "automation/stream_list.h"
#include "automation/video_frame_info.h"
#include "automation/video_type_ex.h"
#include "platform/base/codepage.h"
#include "platform/com/dispatch_table.h"

using namespace vorn;
using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

namespace {

struct Answer {
  HRESULT hr;
  Variant value;
};

Answer Get(IDispatch* d, const char16_t* name, std::initializer_list<Variant> index = {}) {
  Answer a;
  a.hr = plat::com::InvokeByName(d, name, DISPATCH_PROPERTYGET, std::vector<Variant>(index), &a.value);
  return a;
}
HRESULT Put(IDispatch* d, const char16_t* name, std::initializer_list<Variant> args) {
  return plat::com::InvokeByName(d, name, DISPATCH_PROPERTYPUT, std::vector<Variant>(args));
}
int32_t I4(const Answer& a) {
  int32_t v = -12345;
  a.value.ToI4(&v);
  return v;
}
std::u16string Text(const Answer& a) { return std::u16string(a.value.vt == VT_BSTR ? a.value.Text() : u"<none>"); }

TEST(DataObjects, EveryTableIsConsistentAndAnswersIDispatchAndItsInterface) {
  for (const auto* t : DataObjectTables()) EXPECT_EQ(t->Check(), "") << t->InterfaceName();
  auto list = MakeObject<CMonDVrSSiteList>();
  ComPtr<IDispatch> d;
  EXPECT_EQ(list->QueryInterface(IID_IDispatch, d.ReceiveVoid()), S_OK);
  ComPtr<IUnknown> i;
  EXPECT_EQ(list->QueryInterface(IMonDVrSSiteListObject::kIid, i.ReceiveVoid()), S_OK);
}

TEST(DataObjects, IndexesAndStoresAsHostsSeeThem) {
  auto sites = MakeObject<CMonDVrSSiteList>();
  auto channels = MakeObject<CMonNVSChannelList>();
  auto info = MakeObject<CMonDVrSSiteInfo>();
  auto type = MakeObject<CVideoTypeEx>();
  auto names = MakeObject<CDeviceName>();

  Answer a = Get(sites->Dispatch(), u"SiteSerialNumber", {Variant(int32_t(1))});
  EXPECT_EQ(a.hr, S_FALSE);
  EXPECT_TRUE(a.value.vt == VT_BSTR && a.value.bstrVal == nullptr);

  ASSERT_EQ(Put(channels->Dispatch(), u"Count", {Variant(int32_t(3))}), S_OK);
  EXPECT_EQ(Get(channels->Dispatch(), u"ChannelNumber", {Variant(int32_t(0))}).hr, S_FALSE);
  EXPECT_EQ(Get(channels->Dispatch(), u"ChannelNumber", {Variant(int32_t(4))}).hr, S_FALSE);
  EXPECT_EQ(Put(channels->Dispatch(), u"bRTSPChannel", {Variant(int32_t(2)), Variant(int32_t(257))}), S_OK);
  EXPECT_EQ(I4(Get(channels->Dispatch(), u"bRTSPChannel", {Variant(int32_t(2))})), 1);
  // A count beyond the capacity reads nothing outside it.
  ASSERT_EQ(Put(channels->Dispatch(), u"Count", {Variant(int32_t(5000))}), S_OK);
  a = Get(channels->Dispatch(), u"ChannelName", {Variant(int32_t(1025))});
  EXPECT_EQ(a.hr, S_FALSE);
  EXPECT_EQ(Put(channels->Dispatch(), u"ChannelNumber", {Variant(int32_t(1025)), Variant(int32_t(7))}), S_FALSE);

  EXPECT_EQ(Put(info->Dispatch(), u"Status", {Variant(int32_t(0x12345))}), S_OK);
  EXPECT_EQ(I4(Get(info->Dispatch(), u"Status")), 0x2345);
  a = Get(info->Dispatch(), u"SiteInfo");
  EXPECT_EQ(a.hr, S_OK);
  EXPECT_EQ(a.value.vt, VT_EMPTY);
  EXPECT_EQ(Put(info->Dispatch(), u"ContentList", {Variant(int32_t(9))}), S_OK);
  EXPECT_EQ(Get(info->Dispatch(), u"ContentList").value.vt, VT_EMPTY);

  for (int i = 1; i <= 8; ++i) EXPECT_EQ(I4(Get(type->Dispatch(), u"baAlarmMask", {Variant(int16_t(i))})), 255);
  EXPECT_EQ(Put(type->Dispatch(), u"baAlarmMask", {Variant(int16_t(3)), Variant(int32_t(0))}), S_OK);
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(I4(Get(type->Dispatch(), u"baAlarmMask", {Variant(int16_t(i))})), i == 3 ? 0 : 255);
  EXPECT_EQ(Get(type->Dispatch(), u"baAlarmMask", {Variant(int16_t(9))}).hr, E_INVALIDARG);
  EXPECT_EQ(Put(type->Dispatch(), u"baAlarmMask", {Variant(int16_t(0)), Variant(int32_t(1))}), E_INVALIDARG);
  EXPECT_EQ(Put(type->Dispatch(), u"byResolution", {Variant(int32_t(0x12345))}), S_OK);
  EXPECT_EQ(I4(Get(type->Dispatch(), u"byResolution")), 0x2345);

  auto frame = MakeObject<CVideoFrameInfo>();
  EXPECT_EQ(Get(frame->Dispatch(), u"fiMDArea", {Variant(int16_t(65))}).hr, E_INVALIDARG);
  EXPECT_EQ(Get(frame->Dispatch(), u"fiMDArea", {Variant(int16_t(0))}).hr, E_INVALIDARG);

  // Names: Count before Name; a name longer than a slot is cut at 63 bytes
  // on a character boundary (each Hangul syllable is three bytes in UTF-8).
  plat::SetAnsiCodePage(plat::CP_UTF8);
  EXPECT_EQ(Put(names->Dispatch(), u"Name", {Variant(int32_t(1)), Variant(u"x")}), E_INVALIDARG);
  ASSERT_EQ(Put(names->Dispatch(), u"Count", {Variant(int32_t(2))}), S_OK);
  std::u16string longName(30, u'\uAC00');
  ASSERT_EQ(Put(names->Dispatch(), u"Name", {Variant(int32_t(2)), Variant(longName.c_str())}), S_OK);
  EXPECT_EQ(Text(Get(names->Dispatch(), u"Name", {Variant(int32_t(2))})), std::u16string(21, u'\uAC00'));
  EXPECT_EQ(Put(names->Dispatch(), u"Type", {Variant(int32_t(0x1FF))}), S_OK);
  EXPECT_EQ(I4(Get(names->Dispatch(), u"Type")), 255);
  EXPECT_EQ(Get(names->Dispatch(), u"Name", {Variant(int32_t(3))}).hr, E_INVALIDARG);
  plat::SetAnsiCodePage(0);
}

TEST(DataObjects, AContentListIsFilledFromRecordsAndKeepsItsElements) {
  plat::SetAnsiCodePage(plat::CP_UTF8);
  std::vector<uint8_t> records(2 * kContentRecordSize, 0);
  const uint8_t fields[2][4] = {{0, 6, 1, 3}, {1, 1, 0, 4}};
  for (int i = 0; i < 2; ++i) {
    std::memcpy(&records[i * kContentRecordSize], fields[i], 4);
    std::strcpy(reinterpret_cast<char*>(&records[i * kContentRecordSize + kContentTextAt]), i ? "Audio" : "Video");
  }
  auto list = MakeObject<CContentList>();
  list->FillContentList(records.data(), 2);
  EXPECT_EQ(I4(Get(list->Dispatch(), u"Count")), 2);
  EXPECT_EQ(Get(list->Dispatch(), u"ContentInfo", {Variant(int32_t(0))}).hr, E_INVALIDARG);
  EXPECT_EQ(Get(list->Dispatch(), u"ContentInfo", {Variant(int32_t(3))}).hr, E_INVALIDARG);
  EXPECT_EQ(list->get_ContentInfo(1, nullptr), E_POINTER);
  for (int i = 0; i < 2; ++i) {
    Answer e = Get(list->Dispatch(), u"ContentInfo", {Variant(int32_t(i + 1))});
    ASSERT_EQ(e.hr, S_OK);
    ASSERT_EQ(e.value.vt, VT_DISPATCH);
    IDispatch* c = e.value.pdispVal;
    EXPECT_EQ(I4(Get(c, u"Type")), fields[i][0]);
    EXPECT_EQ(I4(Get(c, u"Enc")), fields[i][1]);
    EXPECT_EQ(I4(Get(c, u"Dep")), fields[i][2]);
    EXPECT_EQ(I4(Get(c, u"Channel")), fields[i][3]);
    EXPECT_EQ(Text(Get(c, u"param")), i ? u"Audio" : u"Video");
  }
  // An element outlives the list while the host holds it.
  Answer kept = Get(list->Dispatch(), u"ContentInfo", {Variant(int32_t(1))});
  list.Reset();
  EXPECT_EQ(I4(Get(kept.value.pdispVal, u"Enc")), 6);

  auto empty = MakeObject<CContentList>();
  empty->FillContentList(records.data(), 0);
  EXPECT_EQ(I4(Get(empty->Dispatch(), u"Count")), 0);
  plat::SetAnsiCodePage(0);
}

TEST(DataObjects, ServerTimeCustomDstBytesAreCrossedAtFourAndFive) {
  auto t = MakeObject<CServerTime>();
  const struct { int vale; int byte; } rows[] = {{3, 0}, {4, 2}, {5, 1}, {6, 3}, {7, 4}, {8, 5}};
  for (const auto& r : rows) {
    ASSERT_EQ(Put(t->Dispatch(), u"CustomDST", {Variant(int32_t(9)), Variant(int32_t(r.vale)), Variant(int32_t(r.vale + 10))}), S_OK);
    EXPECT_EQ(t->Block(9)[r.byte], r.vale + 10) << r.vale;
    EXPECT_EQ(I4(Get(t->Dispatch(), u"CustomDST", {Variant(int32_t(9)), Variant(int32_t(r.vale))})), r.vale + 10);
  }
  Answer bad = Get(t->Dispatch(), u"CustomDST", {Variant(int32_t(11)), Variant(int32_t(3))});
  EXPECT_EQ(bad.hr, S_FALSE);
  EXPECT_EQ(I4(bad), -1);
  EXPECT_EQ(Get(t->Dispatch(), u"CustomDST", {Variant(int32_t(10)), Variant(int32_t(9))}).hr, S_FALSE);
  EXPECT_EQ(Put(t->Dispatch(), u"CustomDST", {Variant(int32_t(10)), Variant(int32_t(2)), Variant(int32_t(1))}), S_FALSE);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t->Block(10)[i], 0);
}

TEST(DataObjects, ResolutionMapUsesOneCountForStorageCountAndBounds) {
  auto map = MakeObject<CMonResolutionMap>();
  EXPECT_EQ(Get(map->Dispatch(), u"Count").hr, S_FALSE);  // no map yet
  std::vector<uint8_t> entries(2 * kResolutionMapEntrySize, 0);
  std::strcpy(reinterpret_cast<char*>(entries.data()), "1920x1080");
  entries[16] = 0x80, entries[17] = 0x07, entries[18] = 0x38, entries[19] = 0x04, entries[20] = 11, entries[22] = 1;
  std::strcpy(reinterpret_cast<char*>(entries.data() + 24), "CIF");
  // The header claims 200 entries and a first word that is not the count:
  // only the two received are readable.
  uint8_t header[8] = {200, 0x55, 0x66, 0x77, 0, 0, 0, 0};
  map->SetMap(header, entries.data(), 2);
  EXPECT_EQ(I4(Get(map->Dispatch(), u"Count")), 2);
  EXPECT_EQ(Text(Get(map->Dispatch(), u"ResolutionName", {Variant(int32_t(1))})), u"1920x1080");
  EXPECT_EQ(I4(Get(map->Dispatch(), u"Width", {Variant(int32_t(1))})), 1920);
  EXPECT_EQ(I4(Get(map->Dispatch(), u"Height", {Variant(int32_t(1))})), 1080);
  EXPECT_EQ(I4(Get(map->Dispatch(), u"ResolutionIndex", {Variant(int32_t(1))})), 11);
  EXPECT_EQ(I4(Get(map->Dispatch(), u"NTSC", {Variant(int32_t(1))})), 1);
  EXPECT_EQ(Text(Get(map->Dispatch(), u"ResolutionName", {Variant(int32_t(2))})), u"CIF");
  EXPECT_EQ(Get(map->Dispatch(), u"ResolutionName", {Variant(int32_t(0))}).hr, S_FALSE);
  EXPECT_EQ(Get(map->Dispatch(), u"ResolutionName", {Variant(int32_t(3))}).hr, S_FALSE);

  auto events = MakeObject<CEventMap>();
  EXPECT_EQ(Get(events->Dispatch(), u"Mask", {Variant(int32_t(1))}).hr, S_OK);
  EXPECT_EQ(Put(events->Dispatch(), u"Mask", {Variant(int32_t(1)), Variant(int32_t(5))}), S_OK);
}

TEST(DataObjects, StreamListHoldsOneStreamInfoPerEntry) {
  std::vector<uint8_t> e(3 * kStreamListEntryBytes, 0);
  for (int i = 0; i < 3; ++i) {
    uint8_t* p = &e[i * kStreamListEntryBytes];
    p[0] = uint8_t(i + 1), p[1] = 6, p[7] = uint8_t(30 - i * 10), p[8] = uint8_t(11 - i), p[9] = uint8_t(5 + i);
    p[18] = uint8_t(i == 2);
  }
  auto list = MakeObject<CStreamList>();
  list->BuildStreamList(3, 2, e.data());
  EXPECT_EQ(I4(Get(list->Dispatch(), u"Count")), 3);
  EXPECT_EQ(I4(Get(list->Dispatch(), u"PlayStreamNo")), 2);
  for (int i = 0; i < 3; ++i) {
    Answer s = Get(list->Dispatch(), u"StreamInfo", {Variant(int32_t(i + 1))});
    ASSERT_EQ(s.value.vt, VT_DISPATCH);
    EXPECT_EQ(I4(Get(s.value.pdispVal, u"Number")), i + 1);
    EXPECT_EQ(I4(Get(s.value.pdispVal, u"EncodingType")), 6);
    EXPECT_EQ(I4(Get(s.value.pdispVal, u"FrameRate")), 30 - i * 10);
    EXPECT_EQ(I4(Get(s.value.pdispVal, u"resolution")), 11 - i);
    EXPECT_EQ(I4(Get(s.value.pdispVal, u"Quality")), 5 + i);
    EXPECT_EQ(I4(Get(s.value.pdispVal, u"NTSC")), i == 2);
  }
  EXPECT_EQ(list->get_StreamInfo(1, nullptr), E_POINTER);
  EXPECT_EQ(Get(list->Dispatch(), u"StreamInfo", {Variant(int32_t(4))}).hr, E_INVALIDARG);
  auto empty = MakeObject<CStreamList>();
  empty->BuildStreamList(0, 1, e.data());
  EXPECT_EQ(I4(Get(empty->Dispatch(), u"Count")), 0);
}

// Reply payloads are the device's: counts beyond the slots or the bytes are
// cut to them, and names need no terminator.
TEST(ReplyObjects, CountsAreCutToTheSlotsAndTheBytesReceived) {
  plat::SetAnsiCodePage(plat::CP_UTF8);
  std::vector<uint8_t> names(4104, 'N');
  names[0] = 9, names[1] = names[2] = names[3] = 0;
  names[4] = 0x88, names[5] = 0x13, names[6] = names[7] = 0;  // 5,000 names
  auto n = DeviceNamesFromPayload(names.data(), names.size());
  EXPECT_EQ(I4(Get(n->Dispatch(), u"Count")), 64);
  EXPECT_EQ(I4(Get(n->Dispatch(), u"Type")), 9);
  EXPECT_EQ(Text(Get(n->Dispatch(), u"Name", {Variant(int32_t(64))})), std::u16string(63, u'N'));
  // A short payload holds fewer names than it claims.
  auto shortNames = DeviceNamesFromPayload(names.data(), 8 + 64 * 3 + 10);
  EXPECT_EQ(I4(Get(shortNames->Dispatch(), u"Count")), 3);
  auto none = DeviceNamesFromPayload(nullptr, 0);
  EXPECT_EQ(I4(Get(none->Dispatch(), u"Count")), 0);

  std::vector<uint8_t> nvs(53250, 'C');
  nvs[0] = 0xFF, nvs[1] = 0xFF;  // 65,535 channels
  auto channels = NvsChannelsFromPayload(nvs.data(), nvs.size());
  EXPECT_EQ(I4(Get(channels->Dispatch(), u"Count")), 1024);
  EXPECT_EQ(Text(Get(channels->Dispatch(), u"ChannelName", {Variant(int32_t(1024))})), std::u16string(24, u'C'));

  std::vector<uint8_t> sites(12290, 'S');
  sites[0] = 0xFF, sites[1] = 0xFF;
  auto list = SitesFromPayload(sites.data(), sites.size());
  EXPECT_EQ(I4(Get(list->Dispatch(), u"Count")), 512);
  EXPECT_EQ(Text(Get(list->Dispatch(), u"SiteSerialNumber", {Variant(int32_t(512))})), std::u16string(24, u'S'));
  plat::SetAnsiCodePage(0);
}

TEST(ReplyObjects, AnObjectOutlivesItsEventOnlyWhileTheHostHoldsIt) {
  const LONG before = plat::com::ModuleLockCount();
  ComPtr<IDispatch> kept;
  {
    auto names = DeviceNamesFromPayload(nullptr, 0);
    kept = names->Dispatch();  // the host's own reference
  }  // the handler's reference goes after the fire
  EXPECT_EQ(plat::com::ModuleLockCount(), before + 1);
  EXPECT_EQ(I4(Get(kept.Get(), u"Count")), 0);
  kept.Reset();
  EXPECT_EQ(plat::com::ModuleLockCount(), before);
}

}  // namespace
