#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <string>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/clock.h"
#include "platform/ui/message_loop.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tools/viewer/event_printer.h"
#include "tools/viewer/script.h"

namespace {

using plat::com::ComPtr;
using viewer::ParseScriptLine;
using Kind = viewer::ScriptLine::Kind;

// The arguments as type:value, for comparing whole lines at once.
std::string Describe(const viewer::ScriptLine& line) {
  std::string out;
  for (const auto& arg : line.args) out += std::to_string(arg.vt) + ":" + viewer::FormatValue(arg) + " ";
  return out;
}

TEST(ViewerScript, LinesBecomeCallsWaitsOrClearErrors) {
  const struct {
    const char* text;
    Kind kind;
    const char16_t* name;
    WORD flags;
    const char* args;
  } rows[] = {
      {"get_Division", Kind::Call, u"Division", DISPATCH_PROPERTYGET, ""},
      {"  put_Stretch   1 ", Kind::Call, u"Stretch", DISPATCH_PROPERTYPUT, "3:1 "},
      {R"(ConnectEx2 5 0 "127.0.0.1" 9000 "admin" "say \"hi\" \\" -1)", Kind::Call, u"ConnectEx2", DISPATCH_METHOD,
       R"(3:5 3:0 8:"127.0.0.1" 3:9000 8:"admin" 8:"say \"hi\" \\" 3:-1 )"},
      {"AckGetPtzPos 0.5 -2.25 0x10", Kind::Call, u"AckGetPtzPos", DISPATCH_METHOD, "5:0.5 5:-2.25 3:16 "},
      {"Code 0xF0000001", Kind::Call, u"Code", DISPATCH_METHOD, "3:-268435455 "},
      {"DisconnectAll", Kind::Call, u"DisconnectAll", DISPATCH_METHOD, ""},
      {"wait 250", Kind::Wait, u"", 0, ""},
      {"", Kind::Nothing, u"", 0, ""},
      {"   # a comment", Kind::Nothing, u"", 0, ""},
      {"put_Stretch", Kind::Error, u"", 0, ""},
      {"put_Stretch 1 2", Kind::Error, u"", 0, ""},
      {"wait -1", Kind::Error, u"", 0, ""},
      {"wait \"10\"", Kind::Error, u"", 0, ""},
      {"Play 12abc", Kind::Error, u"", 0, ""},
      {"Play 99999999999", Kind::Error, u"", 0, ""},
      {"Play \"open", Kind::Error, u"", 0, ""},
      {"\"Play\"", Kind::Error, u"", 0, ""},
      {"get_", Kind::Error, u"", 0, ""},
  };
  for (const auto& row : rows) {
    const viewer::ScriptLine line = ParseScriptLine(row.text);
    EXPECT_EQ(line.kind, row.kind) << row.text;
    if (row.kind == Kind::Error) {
      EXPECT_FALSE(line.error.empty()) << row.text;
      continue;
    }
    EXPECT_EQ(line.name, row.name) << row.text;
    EXPECT_EQ(line.flags, row.flags) << row.text;
    EXPECT_EQ(Describe(line), row.args) << row.text;
  }
  EXPECT_EQ(ParseScriptLine("wait 250").waitMs, 250u);
}

// The host's printer advised on a real control in a window: what the
// control fires from its queue comes out as event lines, in order.
class ViewerEvents : public TempRegistryFolderTest {};

TEST_F(ViewerEvents, EventsTheControlFiresArePrintedInOrder) {
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  std::mutex lock;
  {
    plat::Window host;
    ASSERT_NE(host.Create(nullptr, RECT{0, 0, 100, 80}, WS_VISIBLE), nullptr);
    auto ctrl = plat::com::MakeObject<CVORNMonitorCtrl>();
    auto printer = plat::com::MakeObject<viewer::EventPrinter>(out, &lock);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(ctrl->FindConnectionPoint(vorn::DIID__IVORNMonitorCtrlEvents, point.Receive()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(printer.Get()), &cookie), S_OK);
    const RECT all{0, 0, 100, 80};
    ASSERT_EQ(ctrl->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host.m_hWnd, &all), S_OK);

    ctrl->DeferredQueue().Post(0x415, 3, 0x11001);
    ctrl->DeferredQueue().Post(0x436, 7, 0);
    ctrl->DeferredQueue().Post(0x415, WPARAM(LONG(-1)), 5);
    plat::AdvanceClock(10);
    point->Unadvise(cookie);
    point.Reset();
    ctrl.Reset();
    host.DestroyWindow();
  }
  fclose(out);
  EXPECT_EQ(std::string(text, size), "event ErrorReceived2 3 69633 0\nevent MonCleaned 7\nevent ErrorReceived 5 0\n");
  free(text);

  DISPPARAMS none;
  EXPECT_EQ(viewer::FormatEvent(0x4242, none), "event 16962");
}

}  // namespace
