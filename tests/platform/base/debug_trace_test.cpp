/*
 * Fixes the clock and the time zone, then captures traced lines to check their prefix, the repeat
 * filter and the length limit.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/debug_trace.h"

namespace {

TEST(DebugTrace, LinesCarryLocalTimeAndThreadAndSkipRepeats) {
  const char* oldTz = getenv("TZ");
  std::string savedTz = oldTz ? oldTz : "";
  // POSIX counts zones west of Greenwich as positive, so JST-9 is nine hours ahead and midnight
  // UTC prints as 09:00.
  setenv("TZ", "JST-9", 1);  // a rule, so no time-zone database is needed
  tzset();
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
  // Seven calls leave five lines: the immediate repeat and the null format add none, while the
  // later "first 1" counts again because another line came between.
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].rfind("[2026-01-01 09:00:00.123] [0x", 0), 0u) << texts[0];
  EXPECT_EQ(texts[0].substr(texts[0].size() - 9), "] first 1");
  EXPECT_NE(texts[1].find("] "), std::string::npos);  // the empty message
  EXPECT_EQ(texts[2].substr(texts[2].size() - 8), "] second");
  EXPECT_EQ(texts[4].size() - texts[4].find("] x") - 2, 4096u);
  if (oldTz) setenv("TZ", savedTz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
