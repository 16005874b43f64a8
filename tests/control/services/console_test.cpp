/*
 * Pins down how the daily console log behaves: level filter, line stamp, day file names, file
 * modes, cleanup of old files, folder limits, size bound and writes from several threads. The
 * fixture fixes TZ to UTC and drives a virtual clock, so file names and stamps can be compared as
 * exact text. Each test switches logging on through Enable, writes through console_ and then looks
 * at what is on disk.
 */
#include "control/services/console.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

namespace fs = std::filesystem;

// timegm reads the fields as UTC whatever TZ says; tm counts years from 1900 and months from 0,
// hence the two subtractions.
int64_t UtcMs(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return int64_t(timegm(&t)) * 1000 + ms;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ConsoleTest : public TempFolderTest {
 protected:
  // The base SetUp must run first because dir_ is used below. The log folder is not made here, so
  // tests that plant files create it themselves.
  void SetUp() override {
    TempFolderTest::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    base_ = dir_ + "log";
    console_.Configure(base_, 16u << 20);
    clock_.SetWallMs(UtcMs(2026, 12, 26, 9, 25, 7, 42));
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
    TempFolderTest::TearDown();
  }
  void Enable() {
    if (!console_.IsEnabled()) console_.ToggleEnabled();
  }
  // Declaration order matters: scoped_ is built from clock_ and is destroyed before it.
  plat::VirtualClock clock_;
  plat::ScopedClock scoped_{clock_};
  CConsole console_;
  std::string base_;
};

TEST_F(ConsoleTest, DisabledWritesNothingAndHighLevelsAreDropped) {
  EXPECT_FALSE(console_.Write(1, "off\n"));
  EXPECT_FALSE(fs::exists(base_ + "/VT-12-26-26.log"));
  Enable();
  EXPECT_FALSE(console_.Write(5, "too verbose\n"));
  EXPECT_TRUE(console_.Write(4, "kept %d\n", 4));
  EXPECT_EQ(Lines(base_ + "/VT-12-26-26.log"), std::vector<std::string>{"12/26/26 09:25:07.042 kept 4"});
}

TEST_F(ConsoleTest, DayFileNameStampAndModes) {
  Enable();
  ASSERT_TRUE(console_.Write(3, "Try Reconnect : %s, %d, %s\n", "127.0.0.1", 0, "site"));
  const std::string path = base_ + "/VT-12-26-26.log";
  EXPECT_EQ(Lines(path), std::vector<std::string>{"12/26/26 09:25:07.042 Try Reconnect : 127.0.0.1, 0, site"});
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(base_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A message is cut at 512 characters.
  const std::string longText(2000, 'x');
  ASSERT_TRUE(console_.Write(1, "%s", longText.c_str()));
  // The stamp with its trailing space is 22 characters, so the 2000 x's leave a line of 22 + 512 =
  // 534.
  EXPECT_EQ(Lines(path).at(1).size(), std::string("12/26/26 09:25:07.042 ").size() + 512);
}

TEST_F(ConsoleTest, MidnightOpensTheNextDayFile) {
  Enable();
  clock_.SetWallMs(UtcMs(2026, 12, 26, 23, 59, 59, 999));
  ASSERT_TRUE(console_.Write(1, "late\n"));
  clock_.Advance(1);
  ASSERT_TRUE(console_.Write(1, "early\n"));
  EXPECT_EQ(Lines(base_ + "/VT-12-26-26.log"), std::vector<std::string>{"12/26/26 23:59:59.999 late"});
  EXPECT_EQ(Lines(base_ + "/VT-12-27-26.log"), std::vector<std::string>{"12/27/26 00:00:00.000 early"});
}

// With the clock at 12/26, the file of 12/20 goes and the one of 12/22 stays. Older dates survive
// when the entry is a directory (12/19) or a link (12/18), as do names that are not exactly a day
// file's.
TEST_F(ConsoleTest, OpeningADayFileDeletesOnlyOldDayFiles) {
  fs::create_directories(base_);
  for (const char* name : {"VT-12-20-26.log", "VT-12-22-26.log", "other.log", "VT-bad.log", "VT-12-20-26.log.1"})
    Put(base_ + "/" + name, "x\n");
  fs::create_directories(base_ + "/VT-12-19-26.log");
  fs::create_symlink(base_ + "/other.log", base_ + "/VT-12-18-26.log");
  Enable();
  ASSERT_TRUE(console_.Write(1, "start\n"));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(base_)) left.insert(e.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"VT-12-22-26.log", "other.log", "VT-bad.log", "VT-12-20-26.log.1",
                                         "VT-12-19-26.log", "VT-12-18-26.log", "VT-12-26-26.log"}));
}

TEST_F(ConsoleTest, FolderMustLieBelowTheBase) {
  fs::create_directories(base_);
  fs::create_directories(dir_ + "outside");
  fs::create_symlink(dir_ + "outside", base_ + "/link");
  struct Case {
    std::string folder;
    bool accepted;
  } cases[] = {
      {base_ + "/site-a", true},     {base_, true},
      {dir_ + "outside", false},     {base_ + "/../outside", false},
      {base_ + "/link", false},      {base_ + "/link/deeper", false},
      {"relative/log", false},       {"/etc", false},
      {base_ + "/" + std::string(300, 'a'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console_.SetFolder(c.folder.c_str()), c.accepted) << c.folder;
  }
  // Refusing link/deeper must also mean that no folder was made through the link.
  EXPECT_FALSE(fs::exists(dir_ + "outside/deeper"));
  ASSERT_TRUE(console_.SetFolder((base_ + "/site-a").c_str()));
  Enable();
  EXPECT_TRUE(console_.Write(1, "here\n"));
  EXPECT_TRUE(fs::exists(base_ + "/site-a/VT-12-26-26.log"));
  EXPECT_EQ(console_.GetFolder(), base_ + "/site-a");
}

TEST_F(ConsoleTest, UnusableFolderOrPlantedLinkWritesNothing) {
  Enable();
  fs::create_directories(base_);
  Put(base_ + "/file", "");
  ASSERT_TRUE(console_.SetFolder((base_ + "/sub").c_str()));
  fs::remove(base_ + "/sub");
  Put(base_ + "/sub", "");  // a file where the folder was: nothing can be made
  EXPECT_FALSE(console_.Write(1, "lost\n"));

  ASSERT_TRUE(console_.SetFolder(base_.c_str()));
  Put(dir_ + "target", "");
  fs::create_symlink(dir_ + "target", base_ + "/VT-12-26-26.log");
  // The day file's name is now a link; following it would put the line into target, whose size
  // must stay 0.
  EXPECT_FALSE(console_.Write(1, "redirected?\n"));
  EXPECT_EQ(fs::file_size(dir_ + "target"), 0u);
}

TEST_F(ConsoleTest, DayFileStopsAtItsBound) {
  console_.Configure(base_, 100);
  Enable();
  int written = 0;
  // Write's result adds 0 or 1. A line is 22 stamp characters, 6 of text and a newline, 29 bytes:
  // three make 87, and a fourth would reach 116, past the bound of 100.
  for (int i = 0; i < 10; ++i) written += console_.Write(1, "line %d\n", i);
  const std::vector<std::string> lines = Lines(base_ + "/VT-12-26-26.log");
  EXPECT_EQ(written, 3);  // 30 bytes a line
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find("size limit"), std::string::npos);
}

TEST_F(ConsoleTest, ThreadsWritingAcrossADaySwitchLoseNoLine) {
  Enable();
  clock_.SetWallMs(UtcMs(2026, 12, 26, 23, 59, 59, 900));
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        EXPECT_TRUE(console_.Write(1, "thread %d line %03d end\n", t, i));
        // Thread 0 alone moves the clock, 20 times by 20 ms. Midnight comes at the fifth step, i =
        // 40, while the other threads may be writing.
        if (t == 0 && i % 10 == 0) clock_.Advance(20);
      }
    });
  for (auto& th : threads) th.join();
  std::set<std::string> seen;
  for (const char* day : {"/VT-12-26-26.log", "/VT-12-27-26.log"})
    for (const std::string& line : Lines(base_ + day)) {
      // One-digit thread numbers and %03d give lines of equal length, so a torn or merged line
      // shows here.
      ASSERT_EQ(line.size(), std::string("12/26/26 23:59:59.900 thread 0 line 000 end").size()) << line;
      // Dropping the 22-character stamp leaves thread and line number, which makes 8 * 200 = 1600
      // distinct texts.
      seen.insert(line.substr(22));
    }
  EXPECT_EQ(seen.size(), size_t(kThreads * kLines));
  EXPECT_TRUE(fs::exists(base_ + "/VT-12-27-26.log"));
}

}  // namespace
