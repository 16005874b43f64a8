/*
 * Checks the control's lower-level helpers: the picture size lookup, registry access, the socket
 * context with its chain of buffers, and the debug trace. Within the registry tests the order of
 * calls matters, because keys are first shown to be missing, then created, and later reads depend
 * on what earlier lines stored. The size table has to be initialised before it is looked up. The
 * trace test swaps in its own clock, output capture and time zone, and restores the zone at the
 * end.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "control/resources/debug_trace.h"
#include "control/resources/resolution_size_table.h"
#include "control/resources/s_registry.h"
#include "control/resources/socket_context.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

TEST(ResolutionSizeTable, SizesByCodeAndStandard) {
  InitResolutionSizeTable();
  // The standard only separates zero from nonzero: 7 gives the same 720 x 480 as 1 for code 8.
  // Codes from 12 upwards, up to the largest 32-bit value, give 0 x 0 and must not index the
  // table.
  struct Case {
    uint32_t code, standard;
    int32_t width, height;
  } cases[] = {
      {8, 1, 720, 480},  {8, 0, 720, 576},    {3, 0, 720, 576}, {4, 0, 720, 576}, {3, 1, 720, 486},
      {4, 1, 720, 486},  {11, 0, 1920, 1080}, {0, 0, 90, 72},   {1, 1, 180, 121}, {8, 7, 720, 480},
      {12, 0, 0, 0},     {255, 1, 0, 0},      {0xFFFFFFFF, 0, 0, 0},
  };
  for (const auto& c : cases) {
    PictureSize size = LookupResolutionSize(c.code, c.standard);
    EXPECT_EQ(size.width, c.width) << c.code << "/" << c.standard;
    EXPECT_EQ(size.height, c.height) << c.code << "/" << c.standard;
  }
  EXPECT_EQ(ResolutionSizeTable()[9][1].width, 1280);
}

class SRegistryTest : public TempFolderTest {};

TEST_F(SRegistryTest, CreateSetAndQuery) {
  CSRegistry registry;
  // CreateKey makes only the last key of a path. It returns -1 when the parent is missing, 1 when
  // it created the key and 0 when the key was already there, compared without regard to case.
  EXPECT_EQ(registry.CreateKey(HKEY_CURRENT_USER, "Software\\VORNSDK", "ExtSolmar"), -1);  // parent missing
  ASSERT_EQ(plat::registry::CreateKey(plat::registry::Tree::CurrentUser, "Software\\VORNSDK"), ERROR_SUCCESS);
  EXPECT_EQ(registry.CreateKey(HKEY_CURRENT_USER, "Software\\VORNSDK", "ExtSolmar"), 1);
  EXPECT_EQ(registry.CreateKey(HKEY_CURRENT_USER, "software\\vornsdk", "EXTSOLMAR"), 0);

  EXPECT_EQ(registry.SetString(HKEY_CURRENT_USER, "Software\\VORNSDK\\ExtSolmar", "1234", "8080"), 1);
  EXPECT_EQ(registry.SetString(HKEY_CURRENT_USER, "Software\\Missing", "1234", "8080"), 0);
  ASSERT_EQ(plat::registry::SetDword(plat::registry::Tree::CurrentUser, "Software\\VORNSDK", "n", 9), ERROR_SUCCESS);
  ASSERT_EQ(plat::registry::SetValue(plat::registry::Tree::CurrentUser, "Software\\VORNSDK", "b",
                                     plat::registry::Value{REG_BINARY, "xy"}),
            ERROR_SUCCESS);

  char buffer[16];
  // The result names the type found: 1 for text, 2 for a DWORD, 10 for binary data, and 0 for any
  // failure.
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK\\ExtSolmar", "1234", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "8080");
  DWORD number = 0;
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK", "n", &number, sizeof number), 2);
  EXPECT_EQ(number, 9u);
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK", "b", buffer, sizeof buffer), 10);
  // "8080" needs five bytes with its terminator, so a buffer of four is refused and not filled
  // with cut text.
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK\\ExtSolmar", "1234", buffer, 4), 0);
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK", "none", buffer, sizeof buffer), 0);
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\Missing", "n", buffer, sizeof buffer), 0);
}

TEST_F(SRegistryTest, InprocValuesOfTheControlsClassKey) {
  std::string text;
  // These helpers return 0 for success and -1 for failure, unlike CSRegistry, where 0 means
  // failure or nothing done. Setting a value does not create the class key.
  EXPECT_EQ(SetInprocValue("", "/opt/vorn/lib/libvornmonitor.so"), -1);  // not registered
  EXPECT_EQ(GetInprocValue("", &text), -1);
  ASSERT_EQ(plat::registry::CreateKey(plat::registry::Tree::LocalMachine, kControlInprocServerKey), ERROR_SUCCESS);
  EXPECT_EQ(SetInprocValue("", "/opt/vorn/lib/libvornmonitor.so"), 0);
  EXPECT_EQ(SetInprocValue("ThreadingModel", "Apartment"), 0);
  ASSERT_EQ(GetInprocValue("", &text), 0);
  EXPECT_EQ(text, "/opt/vorn/lib/libvornmonitor.so");
  ASSERT_EQ(GetInprocValue("threadingmodel", &text), 0);
  EXPECT_EQ(text, "Apartment");
  EXPECT_EQ(SetInprocValue("Long", std::string(1023, 'a').c_str()), 0);
  ASSERT_EQ(GetInprocValue("Long", &text), 0);
  EXPECT_EQ(text.size(), 1023u);
  // Writing has no such limit, but reading does: 1023 characters come back whole, while 1024 are
  // stored and then cannot be read.
  EXPECT_EQ(SetInprocValue("Long", std::string(1024, 'a').c_str()), 0);
  EXPECT_EQ(GetInprocValue("Long", &text), -1);
}

TEST(SocketContext, DestroyFreesTheChainAndClosesTheSocket) {
  int fds[2];
  // A pipe end serves as the socket, since closing works alike on any descriptor.
  ASSERT_EQ(pipe(fds), 0);
  SocketContext* context = CreateSocketContext(fds[0]);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->count, 16);
  EXPECT_EQ(context->first, nullptr);
  EXPECT_FALSE(context->event->IsSet());
  for (uint32_t size : {16u, 0u, 4096u}) {
    SocketBuffer* buffer = AllocSocketBuffer(size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->capacity, size);
    EXPECT_EQ(buffer->used, 0u);
    // Buffers are pushed at the front, so the chain runs 4096, 0, 16. A buffer of size 0 is a
    // valid link too.
    buffer->next = context->first;
    context->first = buffer;
  }
  DestroySocketContext(context);
  // fcntl fails on a closed descriptor, which proves that the context owned and closed it. The
  // other end still belongs to the test.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  close(fds[1]);
  DestroySocketContext(CreateSocketContext(kNoSocket));
  DestroySocketContext(nullptr);
  FreeSocketBuffer(nullptr);
}

TEST(DebugTrace, LinesCarryLocalTimeAndThreadAndSkipRepeats) {
  const char* oldTz = getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; afterwards oldTz only tells
  // whether the variable was set.
  std::string savedTz = oldTz ? oldTz : "";
  setenv("TZ", "JST-9", 1);  // a rule, so no time-zone database is needed
  tzset();
  // POSIX zone rules count westwards, so JST-9 is nine hours ahead of UTC and midnight is printed
  // as 09:00:00.123.
  plat::VirtualClock clock(1000, 1767225600123);  // 2026-01-01 00:00:00.123 UTC
  plat::ScopedClock useClock(clock);
  plat::DebugCapture capture;
  DebugTrace("first %d", 1);
  DebugTrace("first %d", 1);  // repeated: skipped
  DebugTrace("%s", "");
  DebugTrace(nullptr);
  DebugTrace("second");
  DebugTrace("first %d", 1);
  DebugTrace("%s", std::string(5000, 'x').c_str());
  auto texts = capture.Texts();
  // Seven calls give five lines: the direct repeat and the null format are dropped. Only the
  // previous message counts as a repeat, so "first 1" appears again after "second".
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].rfind("[2026-01-01 09:00:00.123] [0x", 0), 0u) << texts[0];
  EXPECT_EQ(texts[0].substr(texts[0].size() - 9), "] first 1");
  EXPECT_NE(texts[1].find("] "), std::string::npos);  // the empty message
  EXPECT_EQ(texts[2].substr(texts[2].size() - 8), "] second");
  // Subtracting the position of "] x" and the two characters before the text leaves the message
  // length: 5000 characters are cut to 4096.
  EXPECT_EQ(texts[4].size() - texts[4].find("] x") - 2, 4096u);
  if (oldTz) setenv("TZ", savedTz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
