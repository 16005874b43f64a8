// A host asks a recorder what it holds, by name, and reads the objects its
// events carry, by name, against the simulator's configured content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/integration/host_fixture.h"

namespace {

using integration_test::HostTest;
using plat::com::Variant;
namespace w = vornnet::wire;

// Helpers for a host that sees events only through the sink's recorded calls. A test waits until
// an event is recorded, takes the object out of its arguments with ObjectOf, then reads members by
// name with I4 and Text, which both go through Get.
class QueryTest : public HostTest {
 protected:
  // The object the first event `name` carried as argument `at`.
  IDispatch* ObjectOf(const std::string& name, size_t at) {
    // The search starts at the oldest call, so of several events with one name it gives the first.
    // The size check comes before the index, so an event with fewer arguments is passed over.
    for (const auto& c : sink_->Calls())
      if (c.name == name && c.args.size() > at && c.args[at].vt == VT_DISPATCH) {
        kept_.push_back(c.args[at]);  // the host's own reference
        // The pointer is to the object, not to a slot in kept_, so it stays good when later calls
        // make the vector grow. Callers use it without releasing it.
        return kept_.back().pdispVal;
      }
    return nullptr;
  }
  // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  // After a failed read the test goes on with whatever the variant holds.
  Variant Get(IDispatch* d, const char16_t* name, std::initializer_list<Variant> index = {}) {
    Variant v;
    EXPECT_EQ(plat::com::InvokeByName(d, name, DISPATCH_PROPERTYGET, std::vector<Variant>(index), &v), S_OK) << "get";
    return v;
  }
  int32_t I4(IDispatch* d, const char16_t* name, std::initializer_list<Variant> index = {}) {
    // No query test here expects -1 through this helper, so a conversion that writes nothing shows
    // up as a mismatch.
    int32_t v = -1;
    Get(d, name, index).ToI4(&v);
    return v;
  }
  std::u16string Text(IDispatch* d, const char16_t* name, std::initializer_list<Variant> index = {}) {
    Variant v = Get(d, name, index);
    // A value that is not a BSTR gives a marker text, so the comparison fails readably instead of
    // reading the wrong union member. The text is copied out before v goes away.
    return std::u16string(v.vt == VT_BSTR ? v.Text() : u"<not a text>");
  }
  // Counts over the whole recording, which is why a second event of the same name is awaited as 2
  // and not as 1.
  int EventCount(const std::string& name) {
    int n = 0;
    for (const auto& c : sink_->Calls()) n += c.name == name;
    return n;
  }
  // Destroyed with the fixture, after TearDown and before the members of HostTest.
  std::vector<Variant> kept_;
};

// The tests below repeat these values as literals, so a change here needs the same change in the
// expectations.
devsim::SimConfig RecorderContent() {
  devsim::SimConfig c = SimConfigWithAdmin();
  c.deviceType = 4;                   // an NVS answers channel lists
  c.capabilities = 1 | 1u << 6;        // several streams, the new content table
  c.siteSerials = {"SN-0001", "SN-0002"};
  c.siteName = "Warehouse";
  c.siteStatus = 3;
  // The first number of a content row is what comes back as Type, and the text comes back as
  // param.
  c.siteContents = {{0, 6, 0, 1, "Dock"}, {1, 1, 0, 1, "Dock audio"}};
  // Channel numbers 7 and 9 differ from the list positions 1 and 2, so a getter that mixed up
  // number and position would fail the test.
  c.nvsChannels = {{7, "Gate", "NV-7", 2, true}, {9, "Yard", "NV-9", 0, false}};
  c.deviceNames = {"\xEC\xA0\x95\xEB\xAC\xB8", "Lobby"};  // "정문" in UTF-8, and a Latin name
  c.serverTimeSeconds = 1767225600;
  c.timeZoneMinutes = 540;
  c.daylight = 1;
  c.streams = {{1, 6, 30, 11, 8, false}, {2, 6, 15, 9, 6, false}, {3, 4, 5, 2, 3, true}};
  c.resolutions = {{"1080p", 1920, 1080, 11, false}, {"D1", 720, 480, 4, true}};
  c.contents = {{0, 6, 0, 1, "Front"}, {1, 1, 0, 1, "Front audio"}, {4, 1, 0, 1, "Front mic"}};
  return c;
}

// Each Call only starts a query; the answer arrives later as an event while PumpUntil runs. The
// six queries with distinct events go out together, and their objects are read once all the
// answers are in.
TEST_F(QueryTest, EachQueryFiresItsEventOnceWithTheDevicesContent) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(RecorderContent()));
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  // The queries have to wait for the login: without a connection GetDeviceName answers S_FALSE, as
  // RefusalsSendNothing checks.
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));

  const Variant key(int32_t(7));
  ASSERT_EQ(Call(u"GetDVrSSiteList", {key}), S_OK);
  ASSERT_EQ(Call(u"GetDVrSSiteInfo", {key, Variant(u"SN-0002")}), S_OK);
  ASSERT_EQ(Call(u"NVS_GetChannelList", {key}), S_OK);
  ASSERT_EQ(Call(u"GetDeviceName", {key, Variant(int32_t(3))}), S_OK);
  ASSERT_EQ(Call(u"GetCurrentServerTimeEx", {key}), S_OK);
  ASSERT_EQ(Call(u"GetStreamList", {key, Variant(int32_t(1))}), S_OK);
  // ContentListReceived is not in this list because two queries share it; it is counted
  // separately, to 1 and then to 2.
  const char* events[] = {"MonDVrSSiteListReceived", "DVrSSiteInfoReceived", "MonNVSChannelListReceived",
                          "DeviceNameReceived2", "ServerTimeReceived2", "StreamListReceived"};
  ASSERT_TRUE(PumpUntil([&] {
    for (const char* e : events)
      if (EventCount(e) == 0) return false;
    return true;
  }));
  // Content lists one after the other: both answers are content tables.
  ASSERT_EQ(Call(u"GetCurrentContentList", {key}), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return EventCount("ContentListReceived") == 1; }));
  ASSERT_EQ(Call(u"GetAllContentList", {key}), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return EventCount("ContentListReceived") == 2; }));
  // Checked only after both content lists were pumped, so a duplicate event arriving in the
  // meantime is caught too.
  for (const char* e : events) EXPECT_EQ(EventCount(e), 1) << e;

  IDispatch* sites = ObjectOf("MonDVrSSiteListReceived", 1);
  ASSERT_TRUE(sites);
  EXPECT_EQ(I4(sites, u"Count"), 2);
  // Indexes count from 1: index 1 gives the first configured serial.
  EXPECT_EQ(Text(sites, u"SiteSerialNumber", {Variant(int32_t(1))}), u"SN-0001");
  EXPECT_EQ(Text(sites, u"SiteSerialNumber", {Variant(int32_t(2))}), u"SN-0002");

  IDispatch* info = ObjectOf("DVrSSiteInfoReceived", 1);
  ASSERT_TRUE(info);
  EXPECT_EQ(I4(info, u"Status"), 3);
  // The factor 2 is the number of siteContents rows, so the expected size is 604 + 264 = 868.
  EXPECT_EQ(I4(info, u"ParamSize"), 604 + 2 * 132);
  EXPECT_EQ(Text(info, u"SiteInfo"), u"Warehouse");
  Variant siteContents = Get(info, u"ContentList");
  // The type is checked before pdispVal is read from the union. siteContents stays in scope while
  // its object is in use.
  ASSERT_EQ(siteContents.vt, VT_DISPATCH);
  EXPECT_EQ(I4(siteContents.pdispVal, u"Count"), 2);
  Variant dock = Get(siteContents.pdispVal, u"ContentInfo", {Variant(int32_t(2))});
  ASSERT_EQ(dock.vt, VT_DISPATCH);
  EXPECT_EQ(I4(dock.pdispVal, u"Type"), 1);
  EXPECT_EQ(Text(dock.pdispVal, u"param"), u"Dock audio");

  IDispatch* nvs = ObjectOf("MonNVSChannelListReceived", 1);
  ASSERT_TRUE(nvs);
  EXPECT_EQ(I4(nvs, u"Count"), 2);
  EXPECT_EQ(Text(nvs, u"ChannelName", {Variant(int32_t(1))}), u"Gate");
  EXPECT_EQ(Text(nvs, u"ChannelSerialNumber", {Variant(int32_t(2))}), u"NV-9");
  // Index 2 is the position in the list; the number found there is 9.
  EXPECT_EQ(I4(nvs, u"ChannelNumber", {Variant(int32_t(2))}), 9);
  EXPECT_EQ(I4(nvs, u"ChannelStatus", {Variant(int32_t(1))}), 2);
  EXPECT_EQ(I4(nvs, u"bRTSPChannel", {Variant(int32_t(1))}), 1);
  EXPECT_EQ(I4(nvs, u"bRTSPChannel", {Variant(int32_t(2))}), 0);

  IDispatch* names = ObjectOf("DeviceNameReceived2", 1);
  ASSERT_TRUE(names);
  // The type is the argument given to GetDeviceName above, handed back with the answer.
  EXPECT_EQ(I4(names, u"Type"), 3);
  EXPECT_EQ(I4(names, u"Count"), 2);
  // Six UTF-8 bytes in the configuration become two UTF-16 units here, so this fails if the bytes
  // are widened one by one.
  EXPECT_EQ(Text(names, u"Name", {Variant(int32_t(1))}), u"\uC815\uBB38");
  EXPECT_EQ(Text(names, u"Name", {Variant(int32_t(2))}), u"Lobby");

  IDispatch* time = ObjectOf("ServerTimeReceived2", 1);
  ASSERT_TRUE(time);
  EXPECT_EQ(uint32_t(I4(time, u"nTimeSec")), 1767225600u);
  EXPECT_EQ(I4(time, u"nTimeZoneMin"), 540);
  EXPECT_EQ(I4(time, u"bDST"), 1);

  IDispatch* streams = ObjectOf("StreamListReceived", 1);
  ASSERT_TRUE(streams);
  ASSERT_EQ(I4(streams, u"Count"), 3);
  // Columns follow the order of fields below, with the flag as 0 or 1. Row 3 reads: stream 3,
  // encoding 4, frame rate 5, resolution 2, quality 3, NTSC 1.
  const int want[3][6] = {{1, 6, 30, 11, 8, 0}, {2, 6, 15, 9, 6, 0}, {3, 4, 5, 2, 3, 1}};
  for (int i = 0; i < 3; ++i) {
    Variant s = Get(streams, u"StreamInfo", {Variant(int32_t(i + 1))});
    ASSERT_EQ(s.vt, VT_DISPATCH);
    const char16_t* fields[] = {u"Number", u"EncodingType", u"FrameRate", u"resolution", u"Quality", u"NTSC"};
    for (int f = 0; f < 6; ++f) EXPECT_EQ(I4(s.pdispVal, fields[f]), want[i][f]) << i << " " << f;
  }

  // Both content lists hold the device's table: video, audio, microphone.
  for (const auto& c : sink_->Calls()) {
    // Walks the calls itself because ObjectOf would give only the first of the two events.
    if (c.name != "ContentListReceived") continue;
    IDispatch* list = c.args[1].pdispVal;
    ASSERT_EQ(I4(list, u"Count"), 3);
    Variant mic = Get(list, u"ContentInfo", {Variant(int32_t(3))});
    EXPECT_EQ(I4(mic.pdispVal, u"Type"), 4);
    EXPECT_EQ(Text(mic.pdispVal, u"param"), u"Front mic");
  }
  // Both content queries go out as the same request, one each.
  EXPECT_EQ(Sent(sim, w::kReqContentList).size(), 2u);
}

TEST_F(QueryTest, APlayingConnectionHearsItsResolutionMapAndTheGettersReadTheDevice) {
  devsim::SimConfig c = RecorderContent();
  // 0x38 is 56; with bits 1 (2) and 6 (64) the mask is 122.
  c.permissions = 0x38 | 1u << 1 | 1u << 6;  // audio and microphone prohibited
  // Added to the 65 from RecorderContent, this gives 65 + 8 + 128 = 201.
  c.capabilities |= 1u << 3 | 1u << 7;       // TTA, relay
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(c));
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  // The map reaches dispatch sinks only (the connection point's route).
  auto dispatchSink = plat::com::MakeObject<events_test::DispatchSink>("dispatch", &log_);
  plat::com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(ctrl_.As<IConnectionPointContainer>()->FindConnectionPoint(vorn::DIID__IVORNMonitorCtrlEvents,
                                                                        point.Receive()), S_OK);
  DWORD cookie = 0;
  // The sink is advised before Play, so it is already listening when playing brings the map.
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(dispatchSink.Get()), &cookie), S_OK);
  ASSERT_EQ(Play(7, 1, 5, 10), S_OK);
  // Gives null until the event is recorded, so it serves both as the pump's condition and to fetch
  // the object. The return type is spelled out because nullptr and pdispVal would deduce different
  // types.
  auto mapCall = [&]() -> IDispatch* {
    for (const auto& c : dispatchSink->Calls())
      if (c.dispid == 0x23 && c.args.size() == 2 && c.args[0].vt == VT_DISPATCH) {  // arguments last first
        kept_.push_back(c.args[0]);
        return kept_.back().pdispVal;
      }
    return nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] { return mapCall() != nullptr; }));
  EXPECT_EQ(EventCount("ResolutionMapReceived"), 0);  // never on the direct route
  IDispatch* map = mapCall();
  {
    EXPECT_EQ(I4(map, u"Count"), 2);
    EXPECT_EQ(Text(map, u"ResolutionName", {Variant(int32_t(2))}), u"D1");
    EXPECT_EQ(I4(map, u"Width", {Variant(int32_t(1))}), 1920);
    EXPECT_EQ(I4(map, u"Height", {Variant(int32_t(2))}), 480);
    EXPECT_EQ(I4(map, u"NTSC", {Variant(int32_t(2))}), 1);
  }
  struct Row { const char16_t* name; int32_t want; } rows[] = {
      {u"SupportPTZ", 1}, {u"SupportRelay", 1}, {u"SupportRemoteDVR", 0}, {u"SupportOSDCommand", 1},
      {u"ProhibitAudio", 1}, {u"ProhibitMic", 1}, {u"SupportTTA", 1}, {u"SupportServiceChannel", 0}};
  // The index of these getters is the connection key, not a list position.
  for (const Row& r : rows) EXPECT_EQ(I4(Dispatch(), r.name, {Variant(int32_t(7))}), r.want) << (char)r.name[0];
  Variant unknown;
  // For a key without a connection the getters differ: SupportTTA succeeds with 0, while
  // SupportPTZ answers S_FALSE.
  EXPECT_EQ(plat::com::InvokeByName(Dispatch(), u"SupportTTA", DISPATCH_PROPERTYGET,
                                    std::vector<Variant>{Variant(int32_t(99))}, &unknown), S_OK);
  EXPECT_EQ(unknown.lVal, 0);
  EXPECT_EQ(plat::com::InvokeByName(Dispatch(), u"SupportPTZ", DISPATCH_PROPERTYGET,
                                    std::vector<Variant>{Variant(int32_t(99))}, &unknown), S_FALSE);
  point->Unadvise(cookie);
}

TEST_F(QueryTest, RefusalsSendNothing) {
  devsim::SimConfig c = SimConfigWithAdmin();  // device type 1, no new content table
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(c));
  const Variant key(int32_t(7));
  EXPECT_EQ(Call(u"GetDeviceName", {key, Variant(int32_t(1))}), S_FALSE);  // no connection
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  EXPECT_EQ(Call(u"GetAllContentList", {key}), S_FALSE);
  EXPECT_EQ(Call(u"NVS_GetChannelList", {key}), S_FALSE);
  std::u16string longSerial(24, u'S');
  EXPECT_EQ(Call(u"GetDVrSSiteInfo", {key, Variant(longSerial.c_str())}), S_FALSE);
  // A device-name answer without names fires an empty object of its type.
  ASSERT_EQ(Call(u"GetDeviceName", {key, Variant(int32_t(5))}), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return EventCount("DeviceNameReceived2") == 1; }));
  IDispatch* names = ObjectOf("DeviceNameReceived2", 1);
  EXPECT_EQ(I4(names, u"Type"), 5);
  EXPECT_EQ(I4(names, u"Count"), 1);  // one channel: "Camera 1"
  // Checked after a later query was answered, which gives a request wrongly sent by a refused call
  // time to show up.
  EXPECT_TRUE(Sent(sim, w::kReqContentList).empty());
  EXPECT_TRUE(Sent(sim, w::kReqNvsChannels).empty());
  EXPECT_TRUE(Sent(sim, w::kReqSiteInfo).empty());
}

// The expected value is 25569 + (sec + zone * 60 + dst * 3600) / 86400. For 0, 540, 0 that is
// 32400 / 86400 = 0.375 past 25569. In the last row the sum passes the 32-bit range, so the
// arithmetic has to be wider than LONG.
TEST(TimeToDate, OleDatesOfDeviceTimes) {
  // Days since 1899-12-30, as Python's datetime gives them.
  const struct { LONG sec, zone, dst; double want; } rows[] = {
      {0, 540, 0, 25569.375},
      {0, 540, 1, 25569.416666666668},
      {-1, 0, 0, 25568.999988425927},
      {-2147483647 - 1, 0, 0, 713.8651851851852},      // 1901-12-13 20:45:52
      {2147483647, 0, 0, 50424.134803240744},          // 2038-01-19 03:14:07
      {2147483647, 1440, 1, 50425.17646990741},
  };
  auto ctrl = plat::com::MakeObject<CVORNMonitorCtrl>();
  for (const auto& r : rows) {
    double d = 0;
    ASSERT_EQ(ctrl->TimeToDate(r.sec, r.zone, r.dst, &d), S_OK);
    // 1e-9 of a day is under a tenth of a millisecond, so an error of one second, about 1.2e-5,
    // cannot pass.
    EXPECT_NEAR(d, r.want, 1e-9) << r.sec;
  }
}

}  // namespace

namespace {

// What the connection layer tells a panel of its connection.
struct CapturingPanels : FakePanels {
  std::vector<PanelLoginCapabilities> logins;
  // Calls are kept as text in order of arrival, so one vector comparison checks their content,
  // number and order.
  std::vector<std::string> announced;
  void SetLoginCapabilities(int, const PanelLoginCapabilities& caps) override { logins.push_back(caps); }
  void SetConnectionInfo(int m, const char* address, int port) override {
    announced.push_back("info " + std::to_string(m) + " " + address + ":" + std::to_string(port));
  }
  void SetConnectionCaption(int m, const ConnectionCaption& c) override {
    announced.push_back("caption " + std::to_string(m) + " " + c.siteTitle);
  }
  void SetChannelInfo(int m, int channel, const char*, int) override {
    announced.push_back("channel " + std::to_string(m) + " " + std::to_string(channel));
  }
};

// At the login the panel takes the control's PTZ time-out with what the
// device allows; a site name given by the host announces the whole
// connection to its panel.
TEST_F(HostTest, TheLoginPushesThePtzTimeOutAndTheDevicesCapabilitiesAndASiteNameAnnouncesTheConnection) {
  CapturingPanels panels;
  // Set before connecting, because the capabilities are pushed during the login.
  ctrl_->Connections().SetPanels(&panels);
  devsim::SimConfig c = SimConfigWithAdmin();
  c.permissions = 0x38;  // PTZ, OSD commands and bookmarks
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(c));
  // Also comes before the connection: the login hands over the time-out in force at that moment.
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"PTZTimeout", Variant(int32_t(45))), S_OK);
  ASSERT_EQ(ConnectEx2(3, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(3,1,0)") == 1 || !panels.logins.empty(); }));
  ASSERT_EQ(panels.logins.size(), 1u);
  EXPECT_EQ(panels.logins[0].ptzIdleLimit, 45);
  EXPECT_TRUE(panels.logins[0].ptz);
  EXPECT_TRUE(panels.logins[0].bookmarks);
  // Drops what connecting announced, so the comparison below sees only what setting SiteName
  // causes.
  panels.announced.clear();
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"SiteName", DISPATCH_PROPERTYPUT,
                              {Variant(int32_t(3)), Variant(u"Lobby")}), S_OK);
  const std::string port = std::to_string(sim.Port());
  // The first number is the panel, 0, not the connection key 3. The channel is -1 as nothing was
  // played.
  EXPECT_EQ(panels.announced, (std::vector<std::string>{"info 0 127.0.0.1:" + port, "caption 0 Lobby", "channel 0 -1"}));
  ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(3))}), S_OK);
  // The fixture's panels go back in before the local ones are destroyed; otherwise the control
  // would keep a pointer to a dead object.
  ctrl_->Connections().SetPanels(&panels_);
}

}  // namespace
