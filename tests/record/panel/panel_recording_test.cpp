/*
 * Drives CPanelRecording through whole recordings against a fake panel and checks what ends up on
 * disk and which messages the host received. A typical test sets a target, calls
 * StartRecordingFile, pushes frames in with WriteRecordFrame, calls StopRecordingFile and then
 * reads the posted messages back with panel.Of. Coded pictures come from a real encoder, so
 * finished AVI files can be probed and decoded by outside tools, while re4 files are read back
 * record by record. Frame times are computed from one fixed second, which makes the expected file
 * names constants. The fake panel is created before the recording that refers to it, so it
 * outlives it in each test.
 */
#include "record/panel_recording.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "tests/record/support/fake_panel.h"
#include "tests/record/support/media_fixtures.h"

namespace fs = std::filesystem;
using vorn::record::CPanelRecording;
using rectest::Audio;
using rectest::FakePanel;
using rectest::Frame;
using rectest::Video;

namespace {

// The expected file names follow from this second: 540 minutes are 9 hours, so 10:20:30 becomes
// 19_20_30, and the daylight hour makes it 20_20_30.
const uint32_t kT0 = 1367403630;  // 2013-05-01 10:20:30 UTC

class PanelRecordingTest : public rectest::ScratchFolderTest {
 protected:
  // Feeds `seconds` of 25 frames a second (with audio) into the recording.
  void Feed(CPanelRecording& r, const std::vector<rectest::CodedFrame>& coded, int count, uint32_t startSec = kT0,
            bool audio = true, int first = 0) {
    // The index sets both the timestamp and the coded frame, so `first` continues an earlier call
    // in time and in the stream. With first = 25 the first frame is coded[25], stamped startSec +
    // 1 s. The modulo starts the coded frames over when count is larger than their number.
    for (int i = first; i < first + count; ++i) {
      // Widened before the multiplication; in plain int the product would overflow from frame
      // 53,688 on. 40,000 us is one frame at 25 a second: frame 30 gives 1,200,000 us, so one
      // second and 200,000 us.
      const uint64_t us = uint64_t(i) * 40000;
      Frame v = Video(coded[i % coded.size()].data, coded[i % coded.size()].key, startSec + uint32_t(us / 1000000),
                      uint32_t(us % 1000000));
      r.WriteRecordFrame(v.Get());
      if (audio) {
        Frame a = Audio(startSec + uint32_t(us / 1000000), uint32_t(us % 1000000));
        r.WriteRecordFrame(a.Get());
      }
    }
  }
  // Folders are listed as well as files, so a count or an exact comparison also catches a
  // temporary folder left behind. The sort is needed because directory iteration has no defined
  // order.
  std::vector<std::string> FilesUnder(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The colon in the site name is dropped and the space after the camera title is trimmed, so
// "Site:1" and "Door " give Site1_Door. The last argument of FileNameFromTime selects .avi or
// .re4, the one before it adds the daylight hour.
TEST(PanelRecordingNames, TargetFoldersAndFileNames) {
  EXPECT_EQ(CPanelRecording::TargetFolder("rec", "Site:1", 7, "Door ") + "/" +
                CPanelRecording::FileNameFromTime(kT0, 540, false, true),
            "rec/Site1_Door/20130501_19_20_30.avi");
  EXPECT_EQ(CPanelRecording::FileNameFromTime(kT0, 540, true, false), "20130501_20_20_30.re4");
  // Channel 254 wins over a title that was given; for other channels the number steps in when the
  // title is empty.
  EXPECT_EQ(CPanelRecording::ChannelName(254, "x"), "Remote Channel");
  EXPECT_EQ(CPanelRecording::ChannelName(7, ""), "CH7");
  // Nine characters are removed, not replaced, so the ten letters close up.
  EXPECT_EQ(CPanelRecording::StripFileNameChars("a\\b/c:d\"e<f>g|h*i?j"), "abcdefghij");
  // An empty name counts as plain, and so do two dots inside a longer name. Refused are the whole
  // names "." and "..", either kind of slash, and control characters including 0x7f. In the last
  // two strings the dot ends the hex escape; a letter from a to f in its place would be read as
  // part of the number.
  struct Case {
    const char* name;
    bool plain;
  } names[] = {{"", true}, {"a.avi", true}, {"a..b.avi", true}, {"..", false}, {".", false},
               {"../x.avi", false}, {"a/b.avi", false}, {"/abs.avi", false}, {"..\\x.avi", false},
               {"a\rb.avi", false}, {"a.avi\n", false}, {"\x01.avi", false}, {"a\x7f.avi", false}};
  for (const Case& c : names) EXPECT_EQ(CPanelRecording::IsPlainFileName(c.name), c.plain) << c.name;
}

TEST_F(PanelRecordingTest, NameIsCutTo31AndUnsafeNamesAreRefused) {
  FakePanel panel;
  CPanelRecording r(panel);
  // The 40 letters are accepted and shortened rather than refused. No extension is added either,
  // since the file is looked up below under exactly 31 letters.
  ASSERT_TRUE(r.SetRecordingFolderAndName(Path("rec"), std::string(40, 'n')));
  auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 10);
  ASSERT_EQ(r.StartRecordingFile(), 0);
  Feed(r, coded, 10);
  ASSERT_EQ(r.StopRecordingFile(), 0);
  EXPECT_TRUE(fs::exists(Path("rec/" + std::string(31, 'n'))));
  EXPECT_FALSE(r.SetRecordingFolderAndName(Path("rec"), "../escape.avi"));
  EXPECT_FALSE(r.SetRecordingFolderAndName(Path("rec"), ".."));
}

// Start, frames, stop: the file lands at its name from the first frame, the
// captions beside it, the host hears exactly one "made", nothing is left.
TEST_F(PanelRecordingTest, AviRecordingIsStoredUnderItsFrameTimeAndReportedOnce) {
  // Each codec gets its own folder, because the listings below are compared in full and a file
  // from the other pass would break them.
  for (auto codec : {rectest::Codec::H264, rectest::Codec::H265}) {
    const bool h264 = codec == rectest::Codec::H264;
    SCOPED_TRACE(h264 ? "h264" : "hevc");
    FakePanel panel;
    CPanelRecording r(panel);
    const std::string folder = Path(h264 ? "rec264" : "rec265");
    ASSERT_TRUE(r.SetRecordingFolder(folder));
    auto coded = rectest::EncodeVideo(codec, 176, 144, 50);
    ASSERT_EQ(r.StartRecordingFile(), 0);
    // Site1_Door/cv2_qbXXXXXX and the name file in it.
    EXPECT_EQ(FilesUnder(folder).size(), 3u);
    // In the sorted listing a folder comes directly before its contents: entry 0 is the channel
    // folder, entry 1 the temporary folder, entry 2 the name file.
    EXPECT_NE(FilesUnder(folder)[1].find("Site1_Door/cv2_qb"), std::string::npos);
    for (int i = 0; i < 50; ++i) {
      const uint64_t us = uint64_t(i) * 40000;
      // Feed is not used because the encoding number must be passed along: 6 goes with the H.264
      // frames and 7 with the H.265 ones. The index has no modulo here, so the loop count must
      // stay within the 50 frames asked of EncodeVideo.
      Frame v = Video(coded[i].data, coded[i].key, kT0 + uint32_t(us / 1000000), uint32_t(us % 1000000), h264 ? 6 : 7);
      r.WriteRecordFrame(v.Get());
      Frame a = Audio(kT0 + uint32_t(us / 1000000), uint32_t(us % 1000000));
      r.WriteRecordFrame(a.Get());
    }
    ASSERT_EQ(r.StopRecordingFile(), 0);
    // The exact list also shows that the temporary folder and its name file are gone after the
    // stop.
    EXPECT_EQ(FilesUnder(folder), (std::vector<std::string>{"Site1_Door", "Site1_Door/20130501_19_20_30.avi",
                                                            "Site1_Door/20130501_19_20_30.smi"}));
    auto made = panel.Of(vorn::record::kMsgRecordingFileMade);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].status, 1);
    EXPECT_EQ(made[0].w, 77);
    const std::string file = folder + "/Site1_Door/20130501_19_20_30.avi";
    EXPECT_EQ(made[0].path, file);
    EXPECT_EQ(panel.Of(vorn::record::kMsgRecordingState).size(), 2u);
    auto v = rectest::ProbeStream(file, "v");
    // The probe reports H.265 under the name hevc. Its values are all text, which is why numbers
    // are compared as strings.
    EXPECT_EQ(v["codec_name"], h264 ? "h264" : "hevc");
    EXPECT_EQ(v["nb_read_frames"], "50");
    auto a = rectest::ProbeStream(file, "a");
    EXPECT_EQ(a["sample_rate"], "8000");
    // Audio and video both last the two seconds of the wall clock.
    EXPECT_NEAR(std::stod(a["nb_frames"]) / 8000.0, 2.0, 0.1);
    // 50 frames of 40 ms each make 2.0 seconds.
    EXPECT_NEAR(rectest::ProbeDuration(file), 2.0, 0.1);
    EXPECT_EQ(rectest::DecodeErrors(file), "");
    // Captions take the header's first zone and daylight pair (zone 0 here),
    // file names the second (+540 minutes).
    auto smi = rectest::ReadFile(folder + "/Site1_Door/20130501_19_20_30.smi");
    // SYNC counts milliseconds from the start of the file, so 1000 belongs to the frame one second
    // after kT0. With zone 0 that reads 10:20:31, although the file name says 19_20_30.
    EXPECT_NE(std::string(smi.begin(), smi.end()).find("<SYNC Start=1000><P Class=ENCC>\n2013.05.01 10:20:31"),
              std::string::npos);
  }
}

TEST_F(PanelRecordingTest, StopWithoutFramesOrWithAnUnusableTargetReportsFailureAndLeavesNothing) {
  auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 5);
  {
    FakePanel panel;
    CPanelRecording r(panel);
    ASSERT_TRUE(r.SetRecordingFolder(Path("empty")));
    ASSERT_EQ(r.StartRecordingFile(), 0);
    // The start succeeded, so the lack of frames shows up first at the stop. The host still gets
    // its one message, with status 0 and an empty path.
    EXPECT_EQ(r.StopRecordingFile(), -1);
    auto made = panel.Of(vorn::record::kMsgRecordingFileMade);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].status, 0);
    EXPECT_EQ(made[0].path, "");
    EXPECT_TRUE(fs::is_directory(Path("empty/Site1_Door")));  // never removed as a "file"
    EXPECT_TRUE(fs::is_empty(Path("empty/Site1_Door")));
  }
  {
    FakePanel panel;
    CPanelRecording r(panel);
    // The inner folder keeps clip.avi from being empty, so a rename cannot replace it.
    fs::create_directories(Path("taken/clip.avi/inside"));  // the target is a folder
    ASSERT_TRUE(r.SetRecordingFolderAndName(Path("taken"), "clip.avi"));
    ASSERT_EQ(r.StartRecordingFile(), 0);
    // Real frames are fed so that the failure comes from putting the file in place and not from an
    // empty recording.
    Feed(r, coded, 5);
    EXPECT_EQ(r.StopRecordingFile(), -1);
    auto made = panel.Of(vorn::record::kMsgRecordingFileMade);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].status, 0);
    // writeFailed stands for writes that failed during the recording. Here the data was written
    // and only the final name was unusable, so it stays false.
    EXPECT_FALSE(made[0].writeFailed);
    // A given name makes no channel folder.
    EXPECT_EQ(FilesUnder(Path("taken")), (std::vector<std::string>{"clip.avi", "clip.avi/inside"}));
  }
}

TEST_F(PanelRecordingTest, StartThatCannotMakeItsFileTellsTheHostAndLeavesNothing) {
  // Both containers go through the same refusal: AVI, and mode 4, which writes re4.
  for (int mode : {vorn::record::kAviMode, 4}) {
    SCOPED_TRACE(mode);
    FakePanel panel;
    panel.mode = mode;
    CPanelRecording r(panel);
    ASSERT_TRUE(r.SetRecordingFolder(Path("blocked")));
    // The plain file holds the name the channel folder needs, so that folder cannot be created.
    // The stream makes no folders itself, so `blocked` has to exist by this point. The temporary
    // closes the file at the end of the statement, before the start is tried.
    std::ofstream(Path("blocked/Site1_Door")) << "a file where the channel folder goes";
    EXPECT_EQ(r.StartRecordingFile(), -1);
    EXPECT_FALSE(r.IsRecording());
    auto made = panel.Of(vorn::record::kMsgRecordingFileMade);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].status, 0);
    // The obstacle must be the one entry left: a failed start removes what it had made and does
    // not touch the file in its way.
    EXPECT_EQ(FilesUnder(Path("blocked")), std::vector<std::string>{"Site1_Door"});
    // Empties the folder both passes share before the next mode uses it.
    fs::remove(Path("blocked/Site1_Door"));
  }
}

TEST_F(PanelRecordingTest, SplitGivesTwoPlayableFiles) {
  FakePanel panel;
  CPanelRecording r(panel);
  ASSERT_TRUE(r.SetRecordingFolder(Path("split")));
  // Far below the size of a normal recording, so that 100 small frames cross the limit at least
  // once.
  r.SetSplitBytes(40000);
  // Key frames come every 10 frames. A new part has to begin with one to be decodable, so the
  // spacing decides how soon a part can start after the limit is reached.
  auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 100, 10);
  ASSERT_EQ(r.StartRecordingFile(), 0);
  Feed(r, coded, 100, kT0, false);
  r.StopRecordingFile();
  auto made = panel.Of(vorn::record::kMsgRecordingFileMade);
  // A last part that got no key frame before the stop is discarded.
  if (!made.empty() && made.back().status == 0) made.pop_back();
  // An ASSERT, because made[0] and made[1] are indexed below.
  ASSERT_GE(made.size(), 2u);
  for (auto& m : made) {
    SCOPED_TRACE(m.path);
    // A failed part is forgiven at the very end of the list alone; status 0 on an earlier one
    // fails here.
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(rectest::DecodeErrors(m.path), "");
    EXPECT_GT(std::stoi(rectest::ProbeStream(m.path, "v")["nb_read_frames"]), 0);
  }
  EXPECT_NE(made[0].path, made[1].path);

  // A host-given name: the later parts are stored beside the first, never over it.
  FakePanel named;
  CPanelRecording n(named);
  ASSERT_TRUE(n.SetRecordingFolderAndName(Path("named"), "door.avi"));
  n.SetSplitBytes(40000);
  ASSERT_EQ(n.StartRecordingFile(), 0);
  Feed(n, coded, 100, kT0, false);
  n.StopRecordingFile();
  auto parts = named.Of(vorn::record::kMsgRecordingFileMade);
  if (!parts.empty() && parts.back().status == 0) parts.pop_back();
  ASSERT_GE(parts.size(), 2u);
  EXPECT_EQ(parts[0].path, Path("named/door.avi"));
  // The counter goes before the extension, so the part keeps its .avi ending.
  EXPECT_EQ(parts[1].path, Path("named/door_1.avi"));
  for (auto& p : parts) EXPECT_EQ(rectest::DecodeErrors(p.path), "") << p.path;
}

TEST_F(PanelRecordingTest, ClockGoingBackStartsANewAviFile) {
  FakePanel panel;
  CPanelRecording r(panel);
  ASSERT_TRUE(r.SetRecordingFolder(Path("back")));
  // Key frames come every 25 frames, so coded[25], the first frame after the jump, can open a new
  // file.
  auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 50, 25);
  ASSERT_EQ(r.StartRecordingFile(), 0);
  Feed(r, coded, 25, kT0 + 100, false);
  Feed(r, coded, 25, kT0, false, 25);  // an hour... no: 100 s earlier, from a key frame
  r.StopRecordingFile();
  auto made = panel.Of(vorn::record::kMsgRecordingFileMade);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(fs::path(made[0].path).filename(), "20130501_19_22_10.avi");
  // The second batch begins at index 25, which is 1,000,000 us, so its first frame is stamped kT0
  // + 1 and the name ends in 31, not 30. The first batch starts 100 s after kT0: 19:20:30 plus
  // 1:40 is 19:22:10.
  EXPECT_EQ(fs::path(made[1].path).filename(), "20130501_19_20_31.avi");
}

TEST_F(PanelRecordingTest, MotionJpegIsRefusedInAviMode) {
  FakePanel panel;
  CPanelRecording r(panel);
  ASSERT_TRUE(r.SetRecordingFolder(Path("jpeg")));
  ASSERT_EQ(r.StartRecordingFile(), 0);
  Frame a = Audio(kT0, 0);
  // Audio and video codec numbers overlap. The same 3 in a video frame ends the recording below,
  // so the check has to look at the kind of frame first.
  a.record.header.encoding = 3;  // an audio codec number below 4 does not stop it
  r.WriteRecordFrame(a.Get());
  EXPECT_TRUE(r.IsRecording());
  // The bytes are no JPEG picture at all; the codec number in the header is enough for the
  // refusal.
  Frame v = Video(std::vector<uint8_t>(200, 1), true, kT0, 0, 3);
  r.WriteRecordFrame(v.Get());
  // The recording has ended from inside WriteRecordFrame, without a call to StopRecordingFile.
  EXPECT_FALSE(r.IsRecording());
  EXPECT_EQ(panel.boxes, std::vector<std::string>{"JPEG stream is not supported for recording."});
}

TEST_F(PanelRecordingTest, FullDiskAsksForTheStopAndWhatWasWrittenPlays) {
  std::string mountPoint = Path("small");
  fs::create_directories(mountPoint);
  // Mounting needs root; the user check comes first, so mount is not even tried otherwise. The
  // size is small enough to fill within the rounds below.
  if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=320k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here; the writer's failed-write test covers the path";
  // Unmounts on every way out of the test, including the early return of a failed ASSERT, and
  // before the fixture clears the scratch folder. MNT_DETACH lets it succeed even while a file on
  // the mount is still open.
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  for (int mode : {vorn::record::kAviMode, 4}) {
    SCOPED_TRACE(mode);
    FakePanel panel;
    panel.mode = mode;
    CPanelRecording r(panel);
    ASSERT_TRUE(r.SetRecordingFolderAndName(mountPoint, mode == vorn::record::kAviMode ? "full.avi" : "full.re4"));
    auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 100, 100);
    ASSERT_EQ(r.StartRecordingFile(), 0);
    // One round is 100 frames, or 4 seconds, so adding 4 * round keeps the clock running on: round
    // 0 ends at 3.96 s and round 1 starts at 4.00 s. The bound of 20 rounds ends the test if the
    // disk never fills or the request never comes.
    for (int round = 0; round < 20 && panel.Of(vorn::record::kMsgStopRecordingRequest).empty(); ++round)
      Feed(r, coded, 100, kT0 + 4 * round, mode == vorn::record::kAviMode, 0);
    // Feed finishes its round after the disk has filled, so later frames also meet the full disk.
    // They must not post a second request.
    ASSERT_EQ(panel.Of(vorn::record::kMsgStopRecordingRequest).size(), 1u);
    r.OnStopRecordingRequest();  // the panel's handler of its own 0x4D3
    auto made = panel.Of(vorn::record::kMsgRecordingFileMade);
    ASSERT_EQ(made.size(), 1u);
    // Status 1 together with writeFailed means that a usable file exists but is shorter than the
    // recording was meant to be.
    EXPECT_EQ(made[0].status, 1);
    EXPECT_TRUE(made[0].writeFailed);  // the host hears the file ends early
    if (mode == vorn::record::kAviMode) {
      EXPECT_EQ(rectest::DecodeErrors(made[0].path), "");
      EXPECT_GT(std::stoi(rectest::ProbeStream(made[0].path, "v")["nb_read_frames"]), 10);
    } else {
      CDSReReader reader;
      ASSERT_EQ(reader.Open(made[0].path), CDSReReader::Status::Ok);
      CDSReReader::Record rec;
      int frames = 0;
      while (reader.Next(rec)) frames += rec.tag == "FRAM";
      // Asked after Next has run to the end, so it covers the whole file: the write that failed
      // must not leave half a record behind.
      EXPECT_FALSE(reader.Truncated());
      EXPECT_GT(frames, 10);
    }
    // Gives the space back, since the next mode records onto the same small mount.
    fs::remove(made[0].path);
  }
}

// What an ended process left in the folder is moved out at the next start;
// a recording still running (its name file locked) is left alone.
TEST_F(PanelRecordingTest, LeftoversAreRecoveredUnderTheirNamesAtTheNextStart) {
  const std::string folder = Path("left");
  // Builds one temporary folder as an ended process would leave it. A null name writes no name
  // file, an empty string writes an empty one; these are two separate cases below.
  auto leftover = [&](const std::string& suffix, const char* name, const std::string& data) {
    const std::string dir = folder + "/cv2_qb" + suffix;
    fs::create_directories(dir);
    if (name) std::ofstream(dir + "/cv2_qb.name") << name;
    std::ofstream(dir + "/cv2_qb.re4") << data;
    return dir;
  };
  fs::create_directories(folder);
  std::ofstream(folder + "/door.re4") << "taken";
  std::ofstream(folder + "/door_recovered.re4") << "taken too";
  leftover("AAAAAA", "door.re4", "door data");
  leftover("BBBBBB", "", "unnamed data");   // killed before its first frame
  leftover("CCCCCC", nullptr, "old data");  // from before name files
  leftover("DDDDDD", "empty.re4", "");      // nothing was written
  const std::string live = leftover("EEEEEE", "live.re4", "live data");
  // flock works on a read-only descriptor and belongs to this one opening of the file. A second
  // open of the same file conflicts with it even inside one process, so the test can play the
  // other, still running recorder.
  const int liveLock = open((live + "/cv2_qb.name").c_str(), O_RDONLY);
  ASSERT_EQ(flock(liveLock, LOCK_EX | LOCK_NB), 0);

  FakePanel panel;
  panel.mode = 4;
  CPanelRecording r(panel);
  ASSERT_TRUE(r.SetRecordingFolderAndName(folder, "new.re4"));
  // Recovery runs inside the start. The new recording has not been stopped yet, so the messages
  // collected below are all about leftovers.
  ASSERT_EQ(r.StartRecordingFile(), 0);
  std::map<std::string, std::string> recovered;
  for (const auto& m : panel.Of(vorn::record::kMsgRecordingFileMade)) {
    EXPECT_EQ(m.status, vorn::record::kFileRecovered);
    auto bytes = rectest::ReadFile(m.path);
    recovered[fs::path(m.path).filename().string()] = std::string(bytes.begin(), bytes.end());
  }
  // door.re4 and door_recovered.re4 are taken, so the counter gives door_recovered_1.re4. The two
  // leftovers without a usable name share the base name recovered. Comparing the whole map also
  // shows that neither the empty leftover nor the locked one was reported.
  EXPECT_EQ(recovered, (std::map<std::string, std::string>{{"door_recovered_1.re4", "door data"},
                                                           {"recovered.re4", "unnamed data"},
                                                           {"recovered_1.re4", "old data"}}));
  EXPECT_EQ(rectest::ReadFile(folder + "/door.re4").size(), 5u);
  EXPECT_FALSE(fs::exists(folder + "/cv2_qbDDDDDD"));
  EXPECT_EQ(rectest::ReadFile(live + "/cv2_qb.re4").size(), 9u);  // untouched
  EXPECT_TRUE(fs::exists(live + "/cv2_qb.name"));
  // Closing the descriptor drops the lock, so it has to stay open until the checks on the live
  // folder are done.
  close(liveLock);
  r.StopRecordingFile();
}

TEST_F(PanelRecordingTest, BackupRecordingStartsWithTheQueuedGroupAndLogsEventEdges) {
  FakePanel panel;
  panel.mode = 4;
  // Sensor 3, motion at index 0, sensor 40 (never logged).
  panel.eventMap = {16 * 256 + 3, 18 * 256 + 0, 16 * 256 + 40};
  auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 4, 25);
  for (int i = 0; i < 2; ++i) {
    Frame q = Video(coded[i].data, coded[i].key, kT0, uint32_t(i) * 40000);
    vorn::record::QueuedRecordFrame copy;
    copy.header = q.record.header;
    copy.data = q.data;
    panel.queued.push_back(copy);
  }
  CPanelRecording r(panel);
  ASSERT_TRUE(r.SetRecordingFolderAndName(Path("bk"), "b.re4"));
  ASSERT_EQ(r.StartRecordingFile(), 0);
  // One log entry is due for each bit that changes. 0x1 switches bit 0 on (0x1003), 0x3 adds bit 1
  // (0x1200), 0x7 adds bit 2, which is sensor 40 and stays out of the log. 0x2 clears bits 0 and 2
  // (0x1103 for sensor 3), 0x0 clears bit 1 (0x1300). The code for an end is the code for the
  // start plus 0x100.
  const uint64_t masks[] = {0x1, 0x3, 0x7, 0x2, 0x0};
  for (int i = 0; i < 5; ++i) {
    // Live frames continue where the two queued ones stop: those carry 0 and 40,000 us, these run
    // from 80,000 to 240,000. Their pictures may repeat because this test reads records and
    // decodes nothing.
    Frame v = Video(coded[2 + (i % 2)].data, false, kT0, uint32_t(80000 + 40000 * i));
    v.record.header.eventMask = masks[i];
    r.WriteRecordFrame(v.Get());
  }
  ASSERT_EQ(r.StopRecordingFile(), 0);
  EXPECT_EQ(panel.queued[0].header.channel, 0);  // the panel's copies are untouched
  CDSReReader reader;
  ASSERT_EQ(reader.Open(Path("bk/b.re4")), CDSReReader::Status::Ok);
  std::vector<uint32_t> frameMicros, logCodes;
  CDSReReader::Record rec;
  while (reader.Next(rec)) {
    if (rec.tag == "FRAM") {
      EXPECT_EQ(rec.payload[2], 7);  // the panel's channel
      // Three bytes, lowest first, are enough for microseconds below one second. 240,000 is stored
      // as 0x80, 0xA9, 0x03.
      frameMicros.push_back(rec.payload[48] | rec.payload[49] << 8 | rec.payload[50] << 16);
    }
    // Tags are four characters long, so LOG carries a space at its end.
    if (rec.tag == "LOG ") logCodes.push_back(rec.payload[8] | rec.payload[9] << 8);
  }
  EXPECT_EQ(frameMicros, (std::vector<uint32_t>{0, 40000, 80000, 120000, 160000, 200000, 240000}));
  EXPECT_EQ(logCodes, (std::vector<uint32_t>{0x1003, 0x1200, 0x1103, 0x1300}));
}

TEST_F(PanelRecordingTest, QuickRecordingCommandAndStreamMenu) {
  FakePanel panel;
  // No folder is set in this test, so the file's place is taken from this answer to the save
  // dialog.
  panel.saveAnswer = Path("quick.avi");
  CPanelRecording r(panel);
  r.ToggleQuickRecording(false);
  EXPECT_TRUE(r.IsRecording());
  auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 10);
  Feed(r, coded, 10);
  r.ToggleQuickRecording(false);  // stops; the save dialog picks the target
  EXPECT_FALSE(r.IsRecording());
  EXPECT_EQ(rectest::DecodeErrors(Path("quick.avi")), "");
  EXPECT_TRUE(fs::exists(Path("quick.smi")));

  // Here the refusal comes from the panel's last encoding, before a single frame has been passed
  // in.
  panel.lastEncoding = 3;  // the last frame was Motion JPEG
  r.ToggleQuickRecording(false);
  EXPECT_FALSE(r.IsRecording());
  EXPECT_EQ(panel.boxes.back(), "JPEG stream is not supported for recording.");
  // Set back to H.264 so that the status is the one remaining reason not to record.
  panel.lastEncoding = 6;
  panel.status = 4;  // not showing video: no recording
  r.ToggleQuickRecording(false);
  EXPECT_FALSE(r.IsRecording());

  panel.status = 6;
  r.OnStreamMenuCommand(33000);
  auto chosen = panel.Of(vorn::record::kMsgStreamChosen);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].l, 0);
}

// A split in quick-recording mode happens on the frame thread: the dialog for
// the finished part is asked for later, on the user-interface thread.
TEST_F(PanelRecordingTest, QuickRecordingSplitLeavesTheDialogToTheInterfaceThread) {
  FakePanel panel;
  panel.saveAnswer = Path("part.avi");
  CPanelRecording r(panel);
  r.SetSplitBytes(20000);
  ASSERT_EQ(r.StartRecordingFile(), 0);
  auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 40, 10);
  std::thread frames([&] { Feed(r, coded, 40, kT0, false); });
  // Joined at once, so nothing below runs alongside the frame thread. What matters is that the
  // split took place on a thread other than this one.
  frames.join();
  EXPECT_GE(panel.saveRequests, 1);
  // The part has been asked for but not stored: the split must not wait for a dialog on the thread
  // that delivers frames.
  EXPECT_FALSE(fs::exists(Path("part.avi")));
  // The test's own thread stands in for the user-interface thread here.
  r.RunPendingSaves();
  EXPECT_TRUE(fs::exists(Path("part.avi")));
  EXPECT_EQ(rectest::DecodeErrors(Path("part.avi")), "");
  r.StopRecordingFile();
}

}  // namespace
