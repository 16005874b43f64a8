/*
 * Pins down the tables that automation hosts see: two dispatch tables, the event table and the
 * type library text printed from them. Ctrl() and Ctrl2() give the tables, and Row() finds one row
 * for the tests that check IDs and signatures. The tests compare table data only, so none of them
 * invokes a member. A changed number, type or order here means that hosts would see a changed
 * interface.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "automation/monitor_ctrl_tables.h"

using namespace vorn;
using plat::com::DispatchKind;

namespace {

const plat::com::DispatchTable<DescribedControl>& Ctrl() { return IVORNMonitorCtrlTable<vorn::DescribedControl>(); }
const plat::com::DispatchTable<DescribedControl>& Ctrl2() { return IVORNMonitorCtrl2Table<vorn::DescribedControl>(); }

// The kind is part of the search because a property can have a get row and a put row under one
// name, as FrameRate does. The name must match in case, unlike in IdOf. Null means no such row, so
// callers assert on the result before they read it.
const plat::com::DispatchRow* Row(const plat::com::DispatchTableBase& table, const char* name, DispatchKind kind) {
  for (const auto& row : table.Rows())
    if (row.kind == kind && std::string(row.name) == name) return &row;
  return nullptr;
}

TEST(MemberTables, BothTablesAreConsistentAndTheSecondRepeatsTheFirst) {
  EXPECT_EQ(Ctrl().Check(), "");
  EXPECT_EQ(Ctrl2().Check(), "");
  // Both size checks are assertions because the loop below indexes rows 0 to 43 in each table.
  ASSERT_EQ(Ctrl().Rows().size(), 44u);
  ASSERT_GT(Ctrl2().Rows().size(), 44u);
  for (size_t i = 0; i < 44; ++i) {
    const auto& a = Ctrl().Rows()[i];
    const auto& b = Ctrl2().Rows()[i];
    EXPECT_STREQ(a.name, b.name);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.kind, b.kind);
    // Rows can agree in name, ID and kind and still lead to different code, so the call target is
    // compared too.
    EXPECT_EQ(a.call, b.call) << a.name;  // the same body
  }
}

TEST(MemberTables, DispidsHostsAlreadyUseAreKept) {
  const struct { const char* name; DispatchKind kind; DISPID id; } cases[] = {
      {"SaveImage", DispatchKind::Method, 0x4F},       {"LoadImage", DispatchKind::Method, 0x50},
      {"SaveImageEx", DispatchKind::Method, 0x51},     {"LoadImageEx", DispatchKind::Method, 0x52},
      {"GetIVORNPtzCtrl", DispatchKind::Method, 0x53}, {"GetIVORNPtzCtrlEx", DispatchKind::Method, 0x54},
      {"FrameRate", DispatchKind::PropertyPut, 0x57},  {"resolution", DispatchKind::PropertyGet, 0x58},
      {"AutoResolution", DispatchKind::PropertyGet, 0x59}, {"AudioPlay", DispatchKind::PropertyPut, 0x5A},
      {"AudioVolume", DispatchKind::PropertyGet, 0x5B}, {"SaveImageEx2", DispatchKind::Method, 0x8A},
  };
  for (const auto& c : cases) {
    // Looking in the second table is enough: the previous test ties its first 44 rows to the first
    // table.
    const auto* row = Row(Ctrl2(), c.name, c.kind);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->id, c.id) << c.name;
  }
  // IdOf ignores case, so "saveimage" finds SaveImage. SaveImageEx belongs to the second table
  // alone, so the first has no ID for it.
  EXPECT_EQ(Ctrl().IdOf(u"saveimage"), std::optional<DISPID>(0x4F));
  EXPECT_EQ(Ctrl().IdOf(u"SaveImageEx"), std::nullopt);
  EXPECT_EQ(Ctrl2().IdOf(u"SAVEIMAGEEX"), std::optional<DISPID>(0x51));
}

TEST(MemberTables, SignaturesComeFromTheInterface) {
  const auto* ex2 = Row(Ctrl2(), "SaveImageEx2", DispatchKind::Method);
  ASSERT_NE(ex2, nullptr);
  ASSERT_EQ(ex2->params.size(), 9u);
  EXPECT_EQ(ex2->params[1], VT_BSTR);
  EXPECT_EQ(ex2->params[7], VT_I2 | VT_BYREF);
  const auto* rate = Row(Ctrl2(), "FrameRate", DispatchKind::PropertyGet);
  ASSERT_NE(rate, nullptr);
  // A property get lists just its inputs, here the key. The value handed back is described by
  // result instead.
  ASSERT_EQ(rate->params.size(), 1u);
  EXPECT_EQ(rate->params[0], VT_I4);
  EXPECT_EQ(rate->result, VT_I4);
}

TEST(EventTable, FortySevenEventsInDispidOrder) {
  const auto events = IVORNMonitorCtrlEvents();
  ASSERT_EQ(events.size(), 47u);
  // The event at index i has DISPID i + 1, so index 0x05 below is event 6 and index 0x26 is event
  // 39.
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].dispid, DISPID(i + 1)) << events[i].name;
  EXPECT_STREQ(events[0x05].name, "ErrorReceived2");
  ASSERT_EQ(events[0x05].paramCount, 3);
  EXPECT_STREQ(events[0x05].params[0].name, "lKey");
  EXPECT_EQ(events[0x26].params[2].type, VT_UI8);
  std::set<std::string> pointOnly;
  for (const EventInfo& e : events)
    if (e.routes == EventRoutes::ConnectionPointOnly) pointOnly.insert(e.name);
  // Comparing the whole set makes the test fail both when an event gains this route and when one
  // loses it.
  EXPECT_EQ(pointOnly, (std::set<std::string>{"ResolutionMapReceived", "AudioFrameReceived", "AudioFrameReceived2",
                                               "CloseFullScreen"}));
}

TEST(TypeLibrary, PrintsEveryInterfaceWithItsMembers) {
  const std::string text = PrintTypeLibrary(Ctrl(), Ctrl2());
  for (const char* line : {
           "library VORNMONITORLib",
           "uuid(60AB5B50-1710-406E-A308-912386B49EA3)",
           "[id(0x0000004F)] HRESULT SaveImage([in] BSTR bstrFullPath);",
           "[id(0x00000057), propget] HRESULT FrameRate([in] long lKey, [out, retval] long* pVal);",
           "interface IVORNMonitorCtrl2 : IVORNMonitorCtrl {",
           "[id(0x00000026)] HRESULT AudioFrameReceived(IAudioFrameInfo* pIAfi, uint64 pAudioData);",
           "[default, source] dispinterface _IVORNMonitorCtrlEvents;",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

}  // namespace
