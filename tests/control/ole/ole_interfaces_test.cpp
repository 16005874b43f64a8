// What a host asks of the control besides its automation members: every OLE
// interface through QueryInterface, the event interface's id, a quick
// activation, property pages, and the enumerations of the type library.
#include <gtest/gtest.h>

#include <string>

#include "automation/monitor_ctrl_enumerations.h"
#include "automation/monitor_ctrl_tables.h"
#include "control/connections/connection_modes.h"
#include "control/recording_link.h"
#include "control/vorn_monitor_ctrl.h"
#include "imports/vornnet/messages.h"
#include "render/view_mode.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"

namespace {

using plat::com::ComPtr;
using plat::com::MakeObject;

// The control is created after the base fixture's SetUp and released before its TearDown, so its
// whole life falls inside the base fixture's setup. Pointers taken in a test body are locals and
// are gone before TearDown runs.
class OleInterfacesTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
  }
  void TearDown() override {
    ctrl_.Reset();
    TempRegistryFolderTest::TearDown();
  }
  ComPtr<CVORNMonitorCtrl> ctrl_;
};

// COM asks that a query for IUnknown give the same pointer from whichever interface it starts.
// Hosts compare objects that way, so each interface is queried from the control and then asked for
// its identity.
TEST_F(OleInterfacesTest, QueryInterfaceFindsEachInterfaceOnOneIdentity) {
  struct Case {
    const char* name;
    IID iid;
  } cases[] = {
      {"IProvideClassInfo", IProvideClassInfo::kIid}, {"IProvideClassInfo2", IProvideClassInfo2::kIid},
      {"IPersist", IPersist::kIid},                   {"IPersistStreamInit", IPersistStreamInit::kIid},
      {"IPersistStorage", IPersistStorage::kIid},     {"IPersistPropertyBag", IPersistPropertyBag::kIid},
      {"IQuickActivate", IQuickActivate::kIid},       {"IOleControl", IOleControl::kIid},
      {"IViewObject", IViewObject::kIid},             {"IViewObject2", IViewObject2::kIid},
      {"IViewObjectEx", IViewObjectEx::kIid},         {"IDataObject", IDataObject::kIid},
      {"ISpecifyPropertyPages", ISpecifyPropertyPages::kIid},
      {"IOleObject", IOleObject::kIid},               {"IOleInPlaceObject", IOleInPlaceObject::kIid},
  };
  ComPtr<IUnknown> identity = ctrl_.As<IUnknown>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> found;
    // ASSERT stops here on failure because the next query goes through found, which would still be
    // empty.
    ASSERT_EQ(ctrl_->QueryInterface(c.iid, found.ReceiveVoid()), S_OK);
    ComPtr<IUnknown> back;
    // found is typed IUnknown but holds the pointer of the interface just asked for. The call
    // works because a COM interface begins with the IUnknown methods, and it tests that
    // interface's own way back to the object.
    ASSERT_EQ(found->QueryInterface(IID_IUnknown, back.ReceiveVoid()), S_OK);
    EXPECT_EQ(back.Get(), identity.Get());
  }
  // Hosts also probe for these; the control has none of them.
  ComPtr<IUnknown> none;
  EXPECT_EQ(ctrl_->QueryInterface(plat::com::Guid("{00000109-0000-0000-C000-000000000046}"), none.ReceiveVoid()),
            E_NOINTERFACE);  // IPersistStream: hosts use IPersistStreamInit
}

TEST_F(OleInterfacesTest, ClassInfoGivesTheEventInterfaceAndNoTypeInfo) {
  ComPtr<IProvideClassInfo2> info = ctrl_.As<IProvideClassInfo2>();
  GUID guid{};
  ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid), S_OK);
  EXPECT_EQ(guid, vorn::DIID__IVORNMonitorCtrlEvents);
  // Any kind other than the default source one is refused, here 2. The same guid variable still
  // holds the event interface's id from the call before, so the check for GUID_NULL proves that a
  // refusal clears the output.
  EXPECT_EQ(info->GetGUID(2, &guid), E_INVALIDARG);
  EXPECT_EQ(guid, GUID_NULL);
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, nullptr), E_POINTER);
  // A deliberately non-null value that is never dereferenced: the later nullptr check can only
  // pass if GetClassInfo writes its output even though it returns E_NOTIMPL.
  ITypeInfo* typeInfo = reinterpret_cast<ITypeInfo*>(this);
  EXPECT_EQ(info->GetClassInfo(&typeInfo), E_NOTIMPL);
  EXPECT_EQ(typeInfo, nullptr);
}

TEST_F(OleInterfacesTest, PropertyPagesAreAnEmptyList) {
  // Starts with a count of 3 and a bogus pointer, so the zero count and the null pointer must both
  // come from GetPages. A host that frees the list afterwards then has nothing to free.
  CAUUID pages{3, reinterpret_cast<GUID*>(this)};
  ASSERT_EQ(ctrl_.As<ISpecifyPropertyPages>()->GetPages(&pages), S_OK);
  EXPECT_EQ(pages.cElems, 0u);
  EXPECT_EQ(pages.pElems, nullptr);
  EXPECT_EQ(ctrl_.As<ISpecifyPropertyPages>()->GetPages(nullptr), E_POINTER);
}

// Runs one activation through its whole course: advise, fire, unadvise, fire again. After that
// come the calls with no sink, a short record and a wrong sink.
TEST_F(OleInterfacesTest, QuickActivateAdvisesTheEventSinkAndDescribesTheControl) {
  events_test::CallLog log;
  auto sink = MakeObject<events_test::DispatchSink>("host", &log);
  QACONTAINER container;
  // The sink goes in as a plain IUnknown by way of its IDispatch base; the control has to find the
  // event interface on it by itself.
  container.pUnkEventSink = static_cast<IDispatch*>(sink.Get());
  QACONTROL control;
  ComPtr<IQuickActivate> quick = ctrl_.As<IQuickActivate>();
  ASSERT_EQ(quick->QuickActivate(&container, &control), S_OK);
  EXPECT_NE(control.dwEventCookie, 0u);
  EXPECT_EQ(control.dwViewStatus, VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND);
  // Only the tested bits are masked out, so the control may report further misc status bits
  // without failing here.
  EXPECT_EQ(control.dwMiscStatus & OLEMISC_ACTIVATEWHENVISIBLE, OLEMISC_ACTIVATEWHENVISIBLE);
  EXPECT_EQ(control.dwMiscStatus & OLEMISC_INSIDEOUT, OLEMISC_INSIDEOUT);

  // The sink hears events, and the cookie is the connection point's.
  ctrl_->Fire_ErrorReceived(0x7, 0);
  // Must be an ASSERT, since the next line indexes the first call.
  ASSERT_EQ(sink->Calls().size(), 1u);
  EXPECT_EQ(sink->Calls()[0].dispid, 0x2);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(ctrl_->FindConnectionPoint(vorn::DIID__IVORNMonitorCtrlEvents, point.Receive()), S_OK);
  // Unadvise accepts the cookie that QuickActivate returned, so both ways of connecting share one
  // table of sinks. The second event then leaves the log at one call, which shows that the sink
  // was really disconnected.
  EXPECT_EQ(point->Unadvise(control.dwEventCookie), S_OK);
  ctrl_->Fire_ErrorReceived(0x7, 0);
  EXPECT_EQ(sink->Calls().size(), 1u);

  // Without a sink nothing is advised; a record smaller than declared or a
  // sink of another interface is refused.
  QACONTAINER bare;
  // control is reused on purpose: it still carries the nonzero cookie of the first activation, so
  // a zero here means that the call reset it.
  ASSERT_EQ(quick->QuickActivate(&bare, &control), S_OK);
  EXPECT_EQ(control.dwEventCookie, 0u);
  QACONTROL small;
  // Only the size field is changed; the container is the one accepted just above, so the refusal
  // is due to the size alone.
  small.cbSize = 4;
  EXPECT_EQ(quick->QuickActivate(&bare, &small), E_INVALIDARG);
  // A live COM object that is not an event sink. A null sink is accepted with cookie 0, but one
  // that cannot be connected makes the whole activation fail.
  auto notASink = MakeObject<plat::com::MemoryPropertyBag>();
  QACONTAINER wrong;
  wrong.pUnkEventSink = notASink.Get();
  EXPECT_EQ(quick->QuickActivate(&wrong, &control), CONNECT_E_CANNOTCONNECT);
}

// One extent is written through IQuickActivate and read back through that interface, the control's
// own getter and IViewObject2, so the three cannot drift apart.
TEST_F(OleInterfacesTest, ContentExtentIsTheSavedExtent) {
  ComPtr<IQuickActivate> quick = ctrl_.As<IQuickActivate>();
  const SIZE set{12345, 6789};
  ASSERT_EQ(quick->SetContentExtent(&set), S_OK);
  SIZE got{};
  ASSERT_EQ(quick->GetContentExtent(&got), S_OK);
  EXPECT_EQ(got.cx, 12345);
  EXPECT_EQ(got.cy, 6789);
  EXPECT_EQ(ctrl_->ExtentX(), 12345u);
  SIZE viewed{};
  ASSERT_EQ(ctrl_.As<IViewObject2>()->GetExtent(DVASPECT_CONTENT, -1, nullptr, &viewed), S_OK);
  EXPECT_EQ(viewed.cx, 12345);
  EXPECT_EQ(ctrl_.As<IViewObject2>()->GetExtent(4, -1, nullptr, &viewed), DV_E_DVASPECT);
  // One bad side is enough for refusal, although 5 is a valid height. ExtentX is compared as
  // unsigned, where a stored -1 would read as 4294967295, and the check below shows that 12345
  // stayed.
  const SIZE negative{-1, 5};
  EXPECT_EQ(quick->SetContentExtent(&negative), E_INVALIDARG);
  EXPECT_EQ(ctrl_->ExtentX(), 12345u);
}

// The text a host reads lists each enumeration with the numbers the code
// passes: the network library's and the control's own codes, the receiving
// modes and the view modes.
TEST(TypeLibraryEnumerations, ListedWithTheNumbersTheCodeUses) {
  const std::string text = vorn::PrintTypeLibrary(vorn::IVORNMonitorCtrlTable<vorn::DescribedControl>(),
                                                  vorn::IVORNMonitorCtrl2Table<vorn::DescribedControl>());
  // The ending of each line matters. A comma marks a value with others after it, while a line
  // break straight after the number marks the last of its enumeration, so adding a value behind
  // ERR_DX_INIT_FAILED2 or VIEWMODE_CAPTIONAREA means changing this list too.
  struct Case {
    const char* line;
  } cases[] = {
      {"typedef enum EnumErrorCodeMonitor {"}, {"typedef enum EnumContentReceiveMethod {"},
      {"typedef enum EnumViewMode {"},         {"MON_ERR_NONE = 0x00000000,"},
      {"MON_ERR_AUTH_LOCKED = 0x00000009,"},   {"MON_ERR_INVALID_OPT = 0x10000000,"},
      {"ERR_DX_INIT_FAILED2 = 0xFFFF0005\n"},  {"RECEIVE_TO_HOST_DEFERRED = 0x00000005\n"},
      {"VIEWMODE_CAPTIONAREA = 0x00000003\n"}, {"} EnumViewMode;"},
  };
  for (const Case& c : cases) EXPECT_NE(text.find(c.line), std::string::npos) << c.line;
  // The enumerations have to be printed before the interface. The space after the name keeps the
  // search from matching IVORNMonitorCtrl2.
  EXPECT_LT(text.find("EnumViewMode"), text.find("interface IVORNMonitorCtrl "));

  // Looks a value up by enumeration and name. The result is 64 bits wide so that -1 can stand for
  // not found: a 32-bit code widened from unsigned is never negative, for example 0xFFFF0005
  // becomes 4294901765.
  auto value = [](const char* enumeration, const char* name) -> int64_t {
    for (const vorn::EnumInfo& e : vorn::MonitorCtrlEnumerations())
      if (std::string(e.name) == enumeration)
        for (const vorn::EnumValue& v : e.values)
          if (std::string(v.name) == name) return v.value;
    return -1;
  };
  // The expected numbers are the constants that the code itself uses, not literals. Changing a
  // constant without the published enumeration, or the other way round, fails here with the name
  // of the value.
  struct Number {
    const char* enumeration;
    const char* name;
    uint32_t code;
  } numbers[] = {
      {"EnumErrorCodeMonitor", "MON_ERR_CONNECT_FAIL", MON_ERR_CONNECT_FAIL},
      {"EnumErrorCodeMonitor", "MON_ERR_DISCONNECTED", MON_ERR_DISCONNECTED},
      {"EnumErrorCodeMonitor", "MON_ERR_SOCKET_ERROR", MON_ERR_SOCKET_ERROR},
      {"EnumErrorCodeMonitor", "MON_ERR_WRONG_PASSWORD", MON_ERR_WRONG_PASSWORD},
      {"EnumErrorCodeMonitor", "MON_ERR_LOGIN_REFUSED", MON_ERR_LOGIN_REFUSED},
      {"EnumErrorCodeMonitor", "ERR_REC_WRITE_FAILED", vorn::record::kErrRecordWriteFailed},
      {"EnumContentReceiveMethod", "RECEIVE_MODE0", kReceiveMode0},
      {"EnumContentReceiveMethod", "RECEIVE_TO_PANELS", kReceiveToPanels},
      {"EnumContentReceiveMethod", "RECEIVE_TO_HOST", kReceiveToHost},
      {"EnumContentReceiveMethod", "RECEIVE_MODE3", kReceiveMode3},
      {"EnumContentReceiveMethod", "RECEIVE_INFO_ONLY", kReceiveInfoOnly},
      {"EnumContentReceiveMethod", "RECEIVE_TO_HOST_DEFERRED", kReceiveToHostDeferred},
      {"EnumViewMode", "VIEWMODE_FULL", VIEWMODE_FULL},
      {"EnumViewMode", "VIEWMODE_RATIO", VIEWMODE_RATIO},
      {"EnumViewMode", "VIEWMODE_CAPTIONAREA", VIEWMODE_CAPTIONAREA},
  };
  for (const Number& n : numbers) EXPECT_EQ(value(n.enumeration, n.name), int64_t(n.code)) << n.name;
}

}  // namespace
