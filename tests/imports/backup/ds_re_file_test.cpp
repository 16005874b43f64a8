/*
 * Writes backup files with CDSRe4File and reads them back with CDSReReader, so each side checks
 * the other. The tests cover a finished file with settings and frames, a file cut off in
 * mid-record, and inputs the writer or reader must refuse. A writer has to be closed before its
 * file counts as finished, while whole records can be read without that.
 */
#include "imports/backup/ds_re_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Gives each test its own folder, named after the test and the process, and clears it before and
// after, so leftovers of a killed run cannot make an Open fail.
class BackupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("VORN_TEST_TMP");
    dir_ = std::filesystem::path(base ? base : "/tmp") /
           ("backup_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

struct TestFrame {
  std::array<uint8_t, 128> header{};
  std::vector<uint8_t> data;
  // The view only borrows the header and data, so the TestFrame must outlive its use. A temporary
  // passed straight to WriteFrame lasts until that call ends.
  BackupFrame View() const { return {header.data(), data.data(), uint32_t(data.size())}; }
};

// Fills in a header that agrees with its data. Seconds and length are stored low byte first: a
// length of 321 puts 0x41 at offset 60 and 0x01 at 61. The data depends on seconds, so frames of
// different seconds differ in content too.
TestFrame MakeFrame(uint8_t kind, uint32_t seconds, size_t length) {
  TestFrame f;
  f.header[0] = kind;
  f.header[2] = 3;
  for (int i = 0; i < 4; ++i) {
    f.header[44 + i] = uint8_t(seconds >> (8 * i));
    f.header[60 + i] = uint8_t(length >> (8 * i));
  }
  f.header[112] = kind == 0 ? 1 : 0;
  for (size_t i = 0; i < length; ++i) f.data.push_back(uint8_t(i * 7 + seconds));
  return f;
}

TEST_F(BackupFileTest, FramesAndSettingsReadBackInOrderWithTheirHeaders) {
  // Includes two frames of different kinds in the same second and one with no data, whose record
  // is the header alone.
  std::vector<TestFrame> frames = {MakeFrame(0, 100, 1000), MakeFrame(1, 100, 321), MakeFrame(0, 101, 0),
                                   MakeFrame(0, 102, 77)};
  const uint32_t events[3] = {0x1003, 0x1200, 0x1005};
  std::vector<uint8_t> fisheye(24, 9), contents(kBackupContentListSize, 5);
  {
    CDSRe4File w;
    ASSERT_EQ(w.Open(Path("a.re4").c_str(), true), 0);
    EXPECT_GT(w.SetEventMap(3, events), 0u);
    EXPECT_GT(w.SetTimezoneInfo(-540, 1, -60, 2, 0x0304, -7), 0u);
    EXPECT_GT(w.SetProhibitPlayEventOnly(1), 0u);
    EXPECT_GT(w.SetFrameRate(3, 30), 0u);
    // The return value is the whole record: 12 bytes of record head, 128 of frame header and the
    // data, so 1140 for the first frame.
    for (const TestFrame& f : frames) EXPECT_EQ(w.WriteFrame(f.View()), 12u + 128u + f.data.size());
    EXPECT_EQ(w.WriteLog(1, 3, 0x1003, 101, 250000), 12u + 20u);
    EXPECT_GT(w.SetAttribute(2), 0u);
    EXPECT_GT(w.SetFishEyeInfo(1, fisheye.data()), 0u);
    EXPECT_GT(w.SetContentList(contents.data()), 0u);
    EXPECT_EQ(w.Close(), 0);
  }
  CDSReReader r;
  ASSERT_EQ(r.Open(Path("a.re4")), CDSReReader::Status::Ok);
  EXPECT_EQ(r.Version(), 4);
  EXPECT_EQ(r.Flags(), CDSRe4File::kFlagFinished | CDSRe4File::kFlagProhibitPlayEventOnly);
  EXPECT_EQ(r.Attribute(), 2u);
  // Four settings, four frames, the log entry and three closing settings.
  EXPECT_EQ(r.RecordCount(), 12u);
  std::vector<CDSReReader::Record> records;
  CDSReReader::Record rec;
  while (r.Next(rec)) records.push_back(rec);
  EXPECT_FALSE(r.Truncated());
  ASSERT_EQ(records.size(), 12u);
  std::vector<std::string> tags;
  for (auto& x : records) tags.push_back(x.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"EVMP", "TZIN", "PPEO", "FRAT", "FRAM", "FRAM", "FRAM", "FRAM", "LOG ",
                                            "ATTR", "FISH", "CLST"}));
  for (size_t i = 0; i < frames.size(); ++i) {
    // The first four records are settings, so frame i is record 4 + i.
    const auto& p = records[4 + i].payload;
    ASSERT_EQ(p.size(), 128 + frames[i].data.size());
    EXPECT_EQ(0, std::memcmp(p.data(), frames[i].header.data(), 128));
    EXPECT_TRUE(std::equal(frames[i].data.begin(), frames[i].data.end(), p.begin() + 128));
  }
  EXPECT_EQ(records[1].payload.size(), 24u);
  // The offset is stored low byte first: -540 is 0xFDE4 in 16 bits, so the first byte is 0xE4.
  EXPECT_EQ(records[1].payload[0], uint8_t(-540 & 0xff));
  EXPECT_EQ(records[11].payload, contents);
}

TEST_F(BackupFileTest, CutFileReadsUpToItsLastWholeRecord) {
  {
    CDSRe4File w;
    ASSERT_EQ(w.Open(Path("open.re4").c_str(), true), 0);
    for (uint32_t s = 0; s < 3; ++s) w.WriteFrame(MakeFrame(0, s, 500).View());
    // Copied while open and cut mid-record: what a killed process leaves.
    std::filesystem::copy_file(Path("open.re4"), Path("cut.re4"));
    // Keeps the 32-byte file head, two records of 640 bytes and 300 bytes of the third, 1612 in
    // all.
    std::filesystem::resize_file(Path("cut.re4"), 32 + 2 * (12 + 128 + 500) + 300);
  }
  CDSReReader r;
  ASSERT_EQ(r.Open(Path("cut.re4")), CDSReReader::Status::Ok);
  // The finished flag is missing because the copy was taken before Close.
  EXPECT_EQ(r.Flags() & CDSRe4File::kFlagFinished, 0u);
  CDSReReader::Record rec;
  int n = 0;
  while (r.Next(rec)) ++n;
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(r.Truncated());
}

TEST_F(BackupFileTest, RefusesWhatWouldCorruptOrRedirectTheFile) {
  std::ofstream(Path("victim")) << "keep";
  std::filesystem::create_symlink(Path("victim"), Path("link.re4"));
  CDSRe4File w;
  // Neither a link nor an existing file of another kind may be opened for writing; the last lines
  // check that the target kept its content.
  EXPECT_NE(w.Open(Path("link.re4").c_str(), true), 0);
  EXPECT_NE(w.Open(Path("victim").c_str(), true), 0);
  ASSERT_EQ(w.Open(Path("b.re4").c_str(), true), 0);
  TestFrame f = MakeFrame(0, 1, 100);
  f.header[60] = 101;  // header disagrees with the data it comes with
  EXPECT_EQ(w.WriteFrame(f.View()), 0u);
  EXPECT_EQ(w.WriteFrame(BackupFrame{}), 0u);
  EXPECT_EQ(w.Close(), 0);
  CDSReReader r;
  ASSERT_EQ(r.Open(Path("b.re4")), CDSReReader::Status::Ok);
  CDSReReader::Record rec;
  // Refused frames must leave nothing behind, not even a record head, so the closed file is valid
  // and empty.
  EXPECT_FALSE(r.Next(rec));
  EXPECT_EQ(r.Open(Path("victim")), CDSReReader::Status::NotABackupFile);
  std::ifstream v(Path("victim"));
  std::string s;
  v >> s;
  EXPECT_EQ(s, "keep");
}

}  // namespace
