// Every member of both interfaces called through the script's own call path,
// with plausible arguments, against an idle control in a window: each can be
// called by name, none crashes or hangs. The members that still answer
// E_NOTIMPL are printed, not counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "automation/monitor_ctrl_tables.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/ui/message_loop.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tools/viewer/script.h"

namespace {

using plat::com::DispatchKind;
using plat::com::DispatchRow;

// A script argument for one parameter, chosen by its name and type so that
// the call is one a host could make: files in the test's folder, the
// loopback address with a port nothing listens on, panel 1.
std::string PlausibleArgument(const std::string& name, VARTYPE type, const std::string& folder) {
  const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
  switch (type) {
    case VT_BSTR:
      if (has("Path") || has("Dir")) return "\"" + folder + (has("Full") || has("File") ? "/shot.jpg\"" : "\"");
      if (has("filename") || has("FilePath")) return "\"" + folder + "/file.avi\"";
      if (has("IP") || has("Address")) return "\"127.0.0.1\"";
      if (has("Domain")) return "\"localhost\"";
      if (has("Password")) return "\"pw\"";
      if (has("UserID")) return "\"admin\"";
      return "\"Gate\"";
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return "null";
    case VT_R8:
      return "1.5";
    default:
      break;
  }
  // No events to another thread or window; a port that refuses at once.
  if (name == "bThread" || name == "lThreadID" || name == "hWnd" || name == "wParam" || name == "lParam") return "0";
  if (has("Port")) return "9";
  if (name == "newVal" || name == "nMaxDiv") return "4";
  return "1";
}

std::string ScriptLineFor(const DispatchRow& row, const std::string& folder) {
  const std::vector<std::string> names = plat::com::ParamNamesOf(row);
  std::string text = (row.kind == DispatchKind::PropertyGet ? "get_" : row.kind == DispatchKind::PropertyPut ? "put_" : "");
  text += row.name;
  for (size_t i = 0; i < row.params.size(); ++i)
    if (!(row.params[i] & VT_BYREF))
      text += " " + PlausibleArgument(i < names.size() ? names[i] : "", row.params[i], folder);
  return text;
}

// Answers that come from the calling layers, never from a member's body.
bool IsCallingFault(HRESULT hr) {
  switch (hr) {
    case DISP_E_UNKNOWNNAME: case DISP_E_MEMBERNOTFOUND: case DISP_E_BADPARAMCOUNT: case DISP_E_TYPEMISMATCH:
    case DISP_E_NONAMEDARGS: case DISP_E_OVERFLOW: case DISP_E_PARAMNOTFOUND: case DISP_E_UNKNOWNINTERFACE:
      return true;
    default:
      return false;
  }
}

class MemberWalk : public TempRegistryFolderTest {};

TEST_F(MemberWalk, EveryMemberOfBothInterfacesCanBeCalledFromAScript) {
  plat::Window host;
  ASSERT_NE(host.Create(nullptr, RECT{0, 0, 320, 240}, WS_VISIBLE), nullptr);
  auto ctrl = plat::com::MakeObject<CVORNMonitorCtrl>();
  const RECT all{0, 0, 320, 240};
  ASSERT_EQ(ctrl->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host.m_hWnd, &all), S_OK);

  struct Interface {
    IDispatch* dispatch;
    const plat::com::DispatchTableBase& table;
  };
  const Interface interfaces[] = {
      {static_cast<IVORNMonitorCtrl*>(ctrl.Get()), vorn::IVORNMonitorCtrlTable<vorn::DescribedControl>()},
      {static_cast<IVORNMonitorCtrl2*>(ctrl.Get()), vorn::IVORNMonitorCtrl2Table<vorn::DescribedControl>()},
  };
  std::vector<std::string> notImplemented;
  size_t called = 0;
  for (const Interface& itf : interfaces) {
    for (const DispatchRow& row : itf.table.Rows()) {
      const std::string text = ScriptLineFor(row, dir_);
      const viewer::ScriptLine line = viewer::ParseScriptLine(text);
      ASSERT_EQ(line.kind, viewer::ScriptLine::Kind::Call) << text << ": " << line.error;
      const auto start = std::chrono::steady_clock::now();
      const viewer::ScriptCallResult call = viewer::RunScriptCall(itf.dispatch, itf.table, line);
      const auto took = std::chrono::steady_clock::now() - start;
      ++called;
      EXPECT_TRUE(call.scriptError.empty()) << itf.table.InterfaceName() << " " << text << ": " << call.scriptError;
      EXPECT_FALSE(IsCallingFault(call.hr)) << itf.table.InterfaceName() << " " << text << " -> "
                                            << viewer::FormatCallResult(call);
      EXPECT_LT(took, std::chrono::seconds(5)) << text << " took too long";
      if (call.hr == E_NOTIMPL) {
        const std::string member = text.substr(0, text.find(' '));
        // The second interface repeats the first one's members.
        if (std::find(notImplemented.begin(), notImplemented.end(), member) == notImplemented.end())
          notImplemented.push_back(member);
      }
      plat::PumpUntilIdle();
    }
  }
  // The control keeps running afterwards: its timers and queue still work.
  plat::PumpFor(300);
  EXPECT_GT(called, 300u);

  std::string list;
  for (const std::string& member : notImplemented) list += " " + member;
  std::printf("members answering E_NOTIMPL (%zu):%s\n", notImplemented.size(), list.c_str());

  ctrl->DisconnectAll();
  plat::PumpFor(100);
  ctrl.Reset();
  host.DestroyWindow();
}

}  // namespace
