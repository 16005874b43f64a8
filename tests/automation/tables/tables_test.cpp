#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "automation/monitor_ctrl_tables.h"

using namespace vorn;

TEST(MemberTables, SecondInterfaceRepeatsTheFirstWithTheSameDispids) {
  const auto ctrl = IVORNMonitorCtrlMembers();
  const auto ctrl2 = IVORNMonitorCtrl2Members();
  EXPECT_EQ(ctrl.size(), 44u);
  ASSERT_GT(ctrl2.size(), ctrl.size());
  for (size_t i = 0; i < ctrl.size(); ++i) {
    EXPECT_STREQ(ctrl[i].name, ctrl2[i].name);
    EXPECT_EQ(ctrl[i].dispid, ctrl2[i].dispid);
    EXPECT_EQ(ctrl[i].kind, ctrl2[i].kind);
  }
}

TEST(MemberTables, OneDispidPerNameAndOneNamePerDispid) {
  std::map<std::string, int32_t> byName;
  std::map<int32_t, std::string> byId;
  std::set<std::pair<std::string, MemberKind>> seen;
  for (const MemberInfo& m : IVORNMonitorCtrl2Members()) {
    EXPECT_TRUE(seen.insert({m.name, m.kind}).second) << "twice: " << m.name;
    EXPECT_GT(m.dispid, 0) << m.name;
    auto [n, newName] = byName.emplace(m.name, m.dispid);
    if (!newName) {
      EXPECT_EQ(n->second, m.dispid) << m.name;
    }
    auto [d, newId] = byId.emplace(m.dispid, m.name);
    if (!newId) {
      EXPECT_EQ(d->second, m.name) << std::hex << m.dispid;
    }
  }
}

TEST(MemberTables, DispidsHostsAlreadyUseAreKept) {
  const struct { const char* name; MemberKind kind; int32_t dispid; } cases[] = {
      {"SaveImage", MemberKind::Method, 0x4F},       {"LoadImage", MemberKind::Method, 0x50},
      {"SaveImageEx", MemberKind::Method, 0x51},     {"LoadImageEx", MemberKind::Method, 0x52},
      {"GetIVORNPtzCtrl", MemberKind::Method, 0x53}, {"GetIVORNPtzCtrlEx", MemberKind::Method, 0x54},
      {"FrameRate", MemberKind::PropertyPut, 0x57},  {"resolution", MemberKind::PropertyGet, 0x58},
      {"AutoResolution", MemberKind::PropertyGet, 0x59}, {"AudioPlay", MemberKind::PropertyPut, 0x5A},
      {"AudioVolume", MemberKind::PropertyGet, 0x5B}, {"SaveImageEx2", MemberKind::Method, 0x8A},
  };
  for (const auto& c : cases) {
    const MemberInfo* m = FindMember(IVORNMonitorCtrl2Members(), c.name, c.kind);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->dispid, c.dispid) << c.name;
  }
  // Only the first interface's own members are reachable through its table.
  EXPECT_NE(FindMember(IVORNMonitorCtrlMembers(), "saveimage", MemberKind::Method), nullptr);
  EXPECT_EQ(FindMember(IVORNMonitorCtrlMembers(), "SaveImageEx", MemberKind::Method), nullptr);
}

TEST(MemberTables, SignaturesComeFromTheInterface) {
  const MemberInfo* ex2 = FindMember(IVORNMonitorCtrl2Members(), "SaveImageEx2", MemberKind::Method);
  ASSERT_NE(ex2, nullptr);
  ASSERT_EQ(ex2->params.size(), 9u);
  EXPECT_EQ(ex2->params[1].type, VarType::Bstr);
  EXPECT_EQ(ex2->params[7].type, VarType::I2);
  EXPECT_TRUE(ex2->params[7].out);
  const MemberInfo* rate = FindMember(IVORNMonitorCtrl2Members(), "FrameRate", MemberKind::PropertyGet);
  ASSERT_NE(rate, nullptr);
  ASSERT_EQ(rate->params.size(), 2u);
  EXPECT_FALSE(rate->params[0].out);
  EXPECT_TRUE(rate->params[1].out);
}

TEST(EventTable, FortySevenEventsInDispidOrder) {
  const auto events = IVORNMonitorCtrlEvents();
  ASSERT_EQ(events.size(), 47u);
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].dispid, int32_t(i + 1)) << events[i].name;
  EXPECT_STREQ(events[0x05].name, "ErrorReceived2");
  ASSERT_EQ(events[0x05].paramCount, 3);
  EXPECT_STREQ(events[0x05].params[0].name, "lKey");
  EXPECT_EQ(events[0x26].params[2].type, VarType::UI8);
  std::set<std::string> pointOnly;
  for (const EventInfo& e : events)
    if (e.routes == EventRoutes::ConnectionPointOnly) pointOnly.insert(e.name);
  EXPECT_EQ(pointOnly, (std::set<std::string>{"ResolutionMapReceived", "AudioFrameReceived", "AudioFrameReceived2",
                                               "CloseFullScreen"}));
}

TEST(TypeLibrary, PrintsEveryInterfaceWithItsMembers) {
  const std::string text = PrintTypeLibrary();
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
