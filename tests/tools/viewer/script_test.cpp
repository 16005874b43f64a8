/*
 * Checks the viewer's script layer from text to effect. Lines go through ParseScriptLine, and
 * parsed calls then go through RunScriptCall to a recording IDispatch, so both the grammar and the
 * arguments that reach Invoke are compared as strings. The recorder resolves names from the same
 * dispatch table that RunScriptCall is given, which keeps the two sides in agreement. The last
 * test covers the other direction: an EventPrinter advised on a real control writes the events
 * fired from its queue to a memory stream.
 */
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
  // Each argument leaves a trailing space, so expected strings end in one and a line without
  // arguments gives "". The number is the VARIANT type: 3 is VT_I4, 5 VT_R8, 8 VT_BSTR and 9
  // VT_DISPATCH.
  for (const auto& arg : line.args) out += std::to_string(arg.vt) + ":" + viewer::FormatValue(arg) + " ";
  return out;
}

// Integers must fit 32 bits, but hex may use the top bit: 0xF0000001 becomes -268435455, while
// 99999999999 is an error. A put_ line with no value already fails here; one with too many values
// parses and is refused later, against the table.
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
      {"put_AudioPlay 7 1", Kind::Call, u"AudioPlay", DISPATCH_PROPERTYPUT, "3:7 3:1 "},
      {"get_FrameRate 3", Kind::Call, u"FrameRate", DISPATCH_PROPERTYGET, "3:3 "},
      {"PlayEx 2 null", Kind::Call, u"PlayEx", DISPATCH_METHOD, "3:2 9:null "},
      {R"(UserCaption "a\nb\tc\rd\x41\xe9\x01")", Kind::Call, u"UserCaption", DISPATCH_METHOD,
       "8:\"a\\nb\\tc\\rdA\u00e9\\x01\" "},
      {"wait 250", Kind::Wait, u"", 0, ""},
      {"", Kind::Nothing, u"", 0, ""},
      {"   # a comment", Kind::Nothing, u"", 0, ""},
      {"put_Stretch", Kind::Error, u"", 0, ""},
      {R"(Say "a\q")", Kind::Error, u"", 0, ""},
      {R"(Say "a\x4")", Kind::Error, u"", 0, ""},
      {"Say nil", Kind::Error, u"", 0, ""},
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
    // Error rows pin only that a message exists; name, flags and arguments are not compared for
    // them.
    if (row.kind == Kind::Error) {
      EXPECT_FALSE(line.error.empty()) << row.text;
      continue;
    }
    EXPECT_EQ(line.name, row.name) << row.text;
    EXPECT_EQ(line.flags, row.flags) << row.text;
    EXPECT_EQ(Describe(line), row.args) << row.text;
  }
  // The rows have no column for the wait time, so it is checked on its own.
  EXPECT_EQ(ParseScriptLine("wait 250").waitMs, 250u);
}

// What the script sends, seen from the other side: an object that answers
// names from the control's table and records each Invoke as it arrives.
class CallRecorder final : public plat::com::ComObject<CallRecorder, IDispatch> {
 public:
  static std::span<const plat::com::InterfaceEntry<CallRecorder>> InterfaceTable() {
    // Static because the returned span only points at the table, which has to outlive the call.
    static const plat::com::InterfaceEntry<CallRecorder> table[] = {plat::com::Entry<CallRecorder, IDispatch>()};
    return table;
  }
  // A count of zero announces no type information, in line with the E_NOTIMPL from GetTypeInfo.
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID, DISPID* ids) override {
    return Table().GetIDsOfNames(riid, names, count, ids);
  }
  // Records "flags named|- vt:value ..." (first argument first) and fills
  // every [out] with the next of 1700000000, 250, 0.
  HRESULT Invoke(DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // A property put marks its new value with the single named argument DISPID_PROPERTYPUT. The
    // count is tested first, so the id array is not read when a call has no named arguments.
    const bool named = params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    std::string line = std::to_string(flags) + (named ? " named" : " -");
    const int32_t outs[] = {1700000000, 250, 0};
    size_t nextOut = 0;
    // DISPPARAMS holds arguments last first, so walking down from cArgs - 1 restores script order.
    // The test-then-decrement form also ends correctly for an unsigned index and skips the body
    // when cArgs is 0.
    for (UINT i = params->cArgs; i-- > 0;) {
      VARIANT& arg = params->rgvarg[i];
      // An [out] slot arrives as a VARIANT by reference. Its value is written through the pointer,
      // so the caller can print it after Invoke returns.
      if (arg.vt == (VT_BYREF | VT_VARIANT)) {
        *arg.pvarVal = plat::com::Variant(outs[nextOut++ % 3]);
        line += " out";
      } else {
        line += " " + std::to_string(arg.vt) + ":" + viewer::FormatValue(arg);
      }
    }
    calls.push_back(line);
    return S_OK;
  }
  static const plat::com::DispatchTableBase& Table() { return vorn::IVORNMonitorCtrl2Table<vorn::DescribedControl>(); }
  std::vector<std::string> calls;
};

// Literals are converted to the type the table gives: "1" for Stretch arrives as 3:1, and 4 for
// Division as the 16-bit 2:4. Out parameters are left off the script line and added by the call,
// hence the three "out" entries for SaveImageEx2.
TEST(ViewerScript, CallsTakeTheirMembersTypesIndexesAndOutParametersFromTheTable) {
  const struct {
    const char* text;
    const char* sent;     // what the control receives; "" when nothing is sent
    const char* printed;  // after "->", or the script layer's complaint
  } rows[] = {
      {"put_AudioPlay 7 1", "4 named 3:7 3:1", "0x00000000"},
      {R"(put_SiteName 6 "Gate")", R"(4 named 3:6 8:"Gate")", "0x00000000"},
      {"get_FrameRate 3", "2 - 3:3", "0x00000000"},
      {R"(put_Stretch "1")", "4 named 3:1", "0x00000000"},
      {"put_Division 4", "4 named 2:4", "0x00000000"},
      {"PlayEx 2 null", "1 - 3:2 9:null", "0x00000000"},
      {R"(SaveImageEx2 1 "/tmp/a.jpg" "memo" 1 0 0)", R"(1 - 3:1 8:"/tmp/a.jpg" 8:"memo" 3:1 3:0 3:0 out out out)",
       "0x00000000 out 1700000000 250 0"},
      {R"(ShowUserCaptionEx 1 "up\x0d\ndown" 1 2)", R"(1 - 3:1 8:"up\r\ndown" 3:1 3:2)", "0x00000000"},
      {"put_Stretch 1 2", "", "put_Stretch takes newVal"},
      {"put_AudioPlay 7", "", "put_AudioPlay takes lKey, newVal"},
      {"get_Division 1", "", "get_Division takes no arguments"},
      {R"(SaveImageEx2 1 "p" "m" 1 0 0 0)", "", "SaveImageEx2 takes lKey, bstrFullPath, bstrMemo, bName, bDate, bEvent"},
      {R"(put_Stretch "wide")", "", R"(argument 1 of put_Stretch does not fit its type: "wide")"},
      {"NoSuchMember 1", "", "0x80020006"},
  };
  for (const auto& row : rows) {
    // A new recorder for each row keeps the calls of earlier rows out of the comparison.
    auto recorder = plat::com::MakeObject<CallRecorder>();
    const viewer::ScriptLine line = ParseScriptLine(row.text);
    // Every row must parse, so a refusal seen below comes from RunScriptCall and not from the
    // parser.
    ASSERT_EQ(line.kind, Kind::Call) << row.text;
    const viewer::ScriptCallResult call = viewer::RunScriptCall(recorder.Get(), CallRecorder::Table(), line);
    // An unknown name is not a script error: it shows as the failed HRESULT 0x80020006 from the
    // name lookup.
    const std::string printed = call.scriptError.empty() ? viewer::FormatCallResult(call) : call.scriptError;
    EXPECT_EQ(printed, row.printed) << row.text;
    // An empty "sent" means no Invoke at all, which is an empty vector and not a vector holding
    // one empty string.
    EXPECT_EQ(recorder->calls, *row.sent ? std::vector<std::string>{row.sent} : std::vector<std::string>{})
        << row.text;
  }
}

// The host's printer advised on a real control in a window: what the
// control fires from its queue comes out as event lines, in order.
class ViewerEvents : public TempRegistryFolderTest {};

TEST_F(ViewerEvents, EventsTheControlFiresArePrintedInOrder) {
  // Time is virtual here, so the test moves it on with AdvanceClock instead of sleeping.
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  char* text = nullptr;
  size_t size = 0;
  // The stream's buffer and size are dependable only after a flush or close, and the buffer is
  // then the caller's to free.
  FILE* out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  // The printer gets this mutex by address, so it is declared outside the block and outlives the
  // printer.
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

    // The same message gives two events depending on wParam: 3 prints ErrorReceived2 with the key
    // and 0x11001 as 69633, while -1 further down prints ErrorReceived without a key.
    ctrl->DeferredQueue().Post(0x415, 3, 0x11001);
    ctrl->DeferredQueue().Post(0x436, 7, 0);
    ctrl->DeferredQueue().Post(0x415, WPARAM(LONG(-1)), 5);
    // The posted messages must be delivered before Unadvise, or the printer would miss them.
    plat::AdvanceClock(10);
    point->Unadvise(cookie);
    point.Reset();
    ctrl.Reset();
    host.DestroyWindow();
  }
  // Closed only after the block has dropped its reference to the printer, which writes to this
  // stream.
  fclose(out);
  EXPECT_EQ(std::string(text, size), "event ErrorReceived2 3 69633 0\nevent MonCleaned 7\nevent ErrorReceived 5 0\n");
  free(text);

  DISPPARAMS none;
  // An id without a known event name prints as a decimal number: 0x4242 is 16962.
  EXPECT_EQ(viewer::FormatEvent(0x4242, none), "event 16962");
}

}  // namespace
