/*
 * Writes AVI files through CBackupAviFile and checks them in two ways: by reading header fields
 * and the index straight from the bytes, and by letting ffprobe and ffmpeg open the result. The
 * byte-level tests use a tiny fixed payload and compare chunk counts, lengths and flags; the
 * playback tests use really encoded streams. Video sits on a timeline of 240 slots a second, where
 * empty chunks fill the slots between frames. Tests that need the index must close the file first.
 */
#include "record/backup_avi_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/record/support/media_fixtures.h"

using rectest::U32At;

namespace {

struct Entry {
  std::string code;
  uint32_t flags, offset, length;
};

// The file's "idx1" entries, read from the end of the movie list.
std::vector<Entry> ReadIndex(const std::vector<uint8_t>& b) {
  std::vector<Entry> out;
  // The list's length is stored at 2040 and counts from 2044, so their sum is the first byte after
  // the list. If the file is too short, U32At's marker puts idx past the end and the result is
  // empty.
  size_t idx = 2044 + U32At(b, 2040);
  if (idx + 8 > b.size() || std::string(b.begin() + idx, b.begin() + idx + 4) != "idx1") return out;
  uint32_t n = U32At(b, idx + 4) / 16;
  for (uint32_t i = 0; i < n; ++i) {
    size_t at = idx + 8 + 16 * i;
    out.push_back({std::string(b.begin() + at, b.begin() + at + 4), U32At(b, at + 4), U32At(b, at + 8), U32At(b, at + 12)});
  }
  return out;
}

// Empty video chunks between consecutive non-empty ones.
std::vector<int> EmptyRuns(const std::vector<Entry>& index) {
  std::vector<int> runs;
  // -1 means no non-empty chunk has been seen, so leading empty ones are not counted. A run is
  // stored when the next non-empty chunk closes it, and trailing ones are dropped: lengths 6, 0,
  // 0, 6, 0 give {2}.
  int run = -1;
  for (const Entry& e : index) {
    // Audio chunks may lie between video chunks and must not break a run.
    if (e.code != "00dc") continue;
    if (e.length == 0) {
      if (run >= 0) ++run;
    } else {
      if (run >= 0) runs.push_back(run);
      run = 0;
    }
  }
  return runs;
}

class BackupAviFileTest : public rectest::ScratchFolderTest {
 protected:
  // Opens a 176 by 144 file in the test's folder with its captions beside it, as name plus ".smi".
  // A test varies just the audio settings; the rest stays fixed.
  bool OpenFile(CBackupAviFile& f, const std::string& name, bool audio, int16_t kind = 1, int rate = 16000) {
    std::string smi = Path(name + ".smi");
    return f.Open(Path(name).c_str(), smi.c_str(), 176, 144, 0, kind, 4, 0, true, audio, true, false, 0, 0, 16, rate,
                  nullptr, 0);
  }
};

const uint64_t kT0 = 1367403630250ull;  // 2013-05-01 10:20:30.250 UTC
// A start code and the first bytes of an H.264 key slice. It is no decodable picture, so tests
// that use it look at the file's structure alone.
const uint8_t kPayload[6] = {0, 0, 0, 1, 0x65, 0x88};

// At 240 slots a second, 40 ms is 9.6 slots. Frames at 0, 40, 80 and 120 ms fall into slots 0, 9,
// 19 and 28, which leaves 8, 9 and 8 empty ones between them. A 4 s gap is 960 slots, so 959 are
// empty. In the backwards case the frame at 60 ms is measured from the one at 20 ms, hence 8
// again.
TEST_F(BackupAviFileTest, EmptyFramesKeepTheFileOnTheWallClock) {
  struct Case {
    const char* name;
    bool audio;
    std::vector<uint64_t> offsetsMs;
    std::vector<int> runs;
  } cases[] = {
      {"25fps", false, {0, 40, 80, 120, 160, 200}, {8, 9, 8, 9, 9}},
      // A gap beyond 5 s fills 5 s and continues the timeline from there,
      // with audio too; the next frame is back to normal steps.
      {"gap_noaudio", false, {0, 10000, 10040}, {1200, 8}},
      {"gap_audio", true, {0, 10000, 10040}, {1200, 8}},
      {"within_cap", true, {0, 4000, 4040}, {959, 8}},
      // A clock that goes back inserts nothing and the timeline goes on.
      {"backwards", false, {0, 40, 20, 60}, {8, 0, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBackupAviFile f;
    ASSERT_TRUE(OpenFile(f, c.name, c.audio));
    // The return value is the number of bytes stored, here the whole payload; 0 means the frame
    // was not written.
    for (uint64_t off : c.offsetsMs) ASSERT_EQ(f.WriteVideoFrame(6, true, kPayload, kT0 + off, 0, false, 4, 0, 0), 6);
    f.Close();
    EXPECT_EQ(EmptyRuns(ReadIndex(rectest::ReadFile(Path(c.name)))), c.runs);
  }
}

TEST_F(BackupAviFileTest, FlushCoversFramesWrittenJustBefore) {
  CBackupAviFile f;
  ASSERT_TRUE(OpenFile(f, "flush.avi", false));
  for (int i = 0; i < 3; ++i) f.WriteVideoFrame(6, true, kPayload, kT0 + 40 * i, 0, false, 4, 0, 0);
  f.Flush();
  auto b = rectest::ReadFile(Path("flush.avi"));  // as a kill now would leave it
  EXPECT_EQ(U32At(b, 48), 20u);  // 3 frames and 8 + 9 empty ones
  // A RIFF size leaves out its own tag and length field, 8 bytes.
  EXPECT_EQ(U32At(b, 4), b.size() - 8);
  // The movie list reaches to the end of the file: after a flush without a close, no index follows
  // it yet.
  EXPECT_EQ(2044 + U32At(b, 2040), b.size());
  f.Close();
}

TEST_F(BackupAviFileTest, FirstFramesWaitForAKeyFrame) {
  CBackupAviFile f;
  ASSERT_TRUE(OpenFile(f, "key.avi", false));
  // The refused frame leaves no trace: the timeline starts at the key frame a second later, so no
  // empty chunks stand before it.
  EXPECT_EQ(f.WriteVideoFrame(6, false, kPayload, kT0, 0, false, 4, 0, 0), 0);
  EXPECT_EQ(f.WriteVideoFrame(6, true, kPayload, kT0 + 1000, 0, false, 4, 0, 0), 6);
  EXPECT_EQ(f.WriteVideoFrame(6, false, kPayload, kT0 + 1040, 0, false, 4, 0, 0), 6);
  f.Close();
  auto index = ReadIndex(rectest::ReadFile(Path("key.avi")));
  ASSERT_EQ(index.size(), 10u);  // key, 8 empty, the non-key frame
  // 0x10 is the AVI index flag for a key frame.
  EXPECT_EQ(index[0].flags, 0x10u);
  // Offsets count from the start of the file: the list's type tag takes 2044 to 2047, and the
  // first chunk follows at 2048.
  EXPECT_EQ(index[0].offset, 2048u);
  EXPECT_EQ(index[9].flags, 0u);
  EXPECT_EQ(index[9].length, 6u);
}

TEST_F(BackupAviFileTest, UncompressedFrameShorterThanItsPictureIsRefused) {
  CBackupAviFile f;
  ASSERT_TRUE(f.Open(Path("raw.avi").c_str(), nullptr, 4, 3, 0, 3, 0, 0, true, false, false, false, 0, 0, 16, 16000,
                     nullptr, 0));
  std::vector<uint8_t> picture(4 * 2 * 3 + 10, 7);  // height 3 becomes 2
  // The stated length decides, not the buffer behind it: 10 is less than the 24 bytes that a 4 by
  // 2 picture of 3 bytes a pixel needs.
  EXPECT_EQ(f.WriteVideoFrame(10, true, picture.data(), kT0, 0, false, 0, 0, 0), 0);
  // 34 bytes are offered and 24 are stored; the surplus is cut off.
  EXPECT_EQ(f.WriteVideoFrame(uint32_t(picture.size()), true, picture.data(), kT0, 0, false, 0, 0, 0), 24);
  f.Close();
  auto index = ReadIndex(rectest::ReadFile(Path("raw.avi")));
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].length, 24u);
}

TEST_F(BackupAviFileTest, CaptionTextsAndOneCaptionASecond) {
  // Zones are minutes east of UTC, and dst adds an hour: 10:20:30 less 300 minutes plus 60 is
  // 06:20:30. One second after the epoch moved back by 60 minutes lies before 1970 and has no
  // valid text.
  struct Case {
    uint64_t ms;
    int zone;
    bool dst;
    const char* text;
  } cases[] = {
      {kT0, -300, true, "2013.05.01 06:20:30 DST"},
      {kT0, 540, false, "2013.05.01 19:20:30"},
      {1000, -60, false, "Time Error"},
  };
  for (const Case& c : cases) EXPECT_EQ(CBackupAviFile::CaptionTimeText(c.ms, c.zone, c.dst), c.text);

  CBackupAviFile f;
  ASSERT_TRUE(OpenFile(f, "cap.avi", false));
  // The frames run from 30.250 to 32.750 on the clock. Second 31 is first reached by the frame at
  // 800 ms, yet its caption starts at 1000, because starts go up in whole seconds. Second 33 is
  // not reached, so 3000 must be missing.
  for (uint64_t off = 0; off <= 2500; off += 100) f.WriteVideoFrame(6, true, kPayload, kT0 + off, 0, false, 4, 0, 0);
  f.Close();
  auto s = rectest::ReadFile(Path("cap.avi.smi"));
  std::string smi(s.begin(), s.end());
  EXPECT_NE(smi.find("\n<SYNC Start=1000><P Class=ENCC>\n2013.05.01 10:20:31"), std::string::npos) << smi;
  EXPECT_NE(smi.find("\n<SYNC Start=2000><P Class=ENCC>\n2013.05.01 10:20:32"), std::string::npos);
  EXPECT_EQ(smi.find("Start=3000"), std::string::npos);
}

TEST_F(BackupAviFileTest, AudioStartsWithSilenceOfWholeSamples) {
  struct Case {
    // Silence is the delay in samples, two bytes each: 500 ms at 16000 is 8,000 samples, or 16,000
    // bytes.
    int rate;
    uint64_t delayMs;
    uint64_t silence;
  } cases[] = {
      {16000, 500, 16000},
      {11025, 100, 2204},  // 1,102.5 samples: whole samples only, never an odd byte
      {16000, 3000, 96000},  // more than one piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    std::string name = "s" + std::to_string(c.rate) + "_" + std::to_string(c.delayMs) + ".avi";
    CBackupAviFile f;
    ASSERT_TRUE(OpenFile(f, name, true, 1, c.rate));
    ASSERT_EQ(f.WriteVideoFrame(6, true, kPayload, kT0, 0, false, 4, 0, 0), 6);
    uint8_t pcm[320] = {};
    // Success is 0 here, unlike for video, where 0 is the refusal.
    ASSERT_EQ(f.WriteAudioFrame(sizeof pcm, pcm, kT0 + c.delayMs), 0);
    ASSERT_EQ(f.WriteAudioFrame(sizeof pcm, pcm, kT0 + c.delayMs + 10), 0);
    f.Close();
    uint64_t silence = 0;
    int audioChunks = 0;
    for (const Entry& e : ReadIndex(rectest::ReadFile(Path(name)))) {
      if (e.code != "01wb") continue;
      ++audioChunks;
      // Long silence is split, so no single chunk may exceed the piece size; 96,000 bytes are
      // meant to need several.
      EXPECT_LE(e.length, CBackupAviFile::kSilencePiece);
      EXPECT_EQ(e.length % 2, 0u);
      silence += e.length;
    }
    // The buffers are all zeros and look like the silence, so the sum includes both of them, 2 *
    // 320 bytes.
    EXPECT_EQ(silence, c.silence + 640);
    // At least one piece of silence and the two written buffers.
    EXPECT_GE(audioChunks, 3);
  }
}

// Real streams at 25 frames a second with 16 kHz audio: the reader sees the
// wall-clock duration, the time base, every frame, and captions a second apart.
TEST_F(BackupAviFileTest, RecordingOfEncodedStreamsPlaysInRealTime) {
  for (auto codec : {rectest::Codec::H264, rectest::Codec::H265}) {
    const bool h264 = codec == rectest::Codec::H264;
    SCOPED_TRACE(h264 ? "h264" : "hevc");
    auto frames = rectest::EncodeVideo(codec, 176, 144, 75);
    ASSERT_EQ(frames.size(), 75u);
    std::string name = h264 ? "rt264.avi" : "rt265.avi";
    CBackupAviFile f;
    ASSERT_TRUE(f.Open(Path(name).c_str(), Path(name + ".smi").c_str(), 176, 144, 0, 1, h264 ? 4 : 7, 0, true, true,
                       true, false, 0, 0, 16, 16000, nullptr, 0));
    // 640 samples at 16000 last 40 ms, exactly one video frame, so sound and picture advance
    // together.
    auto tone = rectest::Tone(640, 16000);
    for (int i = 0; i < 75; ++i) {
      const uint64_t t = kT0 + 40 * i;
      ASSERT_GT(f.WriteVideoFrame(uint32_t(frames[i].data.size()), frames[i].key, frames[i].data.data(), t, 0, false,
                                  h264 ? 4 : 7, 0, 0), 0);
      ASSERT_EQ(f.WriteAudioFrame(uint32_t(tone.size()), tone.data(), t), 0);
    }
    f.Close();
    std::string p = Path(name);
    auto v = rectest::ProbeStream(p, "v");
    EXPECT_EQ(v["codec_name"], h264 ? "h264" : "hevc");
    // The last frame is at 74 * 40 = 2,960 ms, slot 710 after the division drops the fraction;
    // counting slot 0 makes 711.
    EXPECT_EQ(v["nb_frames"], std::to_string(74 * 40 * 240 / 1000 + 1));  // 711 on the 240-a-second timeline
    // The empty chunks count as frames in the header but yield no picture when read.
    EXPECT_EQ(v["nb_read_frames"], "75");
    EXPECT_NEAR(rectest::ProbeDuration(p), 3.0, 0.1);
    auto a = rectest::ProbeStream(p, "a");
    EXPECT_EQ(a["nb_frames"], "48000");  // 3 s of samples, silence included
    EXPECT_EQ(rectest::DecodeErrors(p), "");
    auto r = rectest::Run("ffprobe -v error -f sami -show_entries packet=pts_time -of csv=p=0 '" + p + ".smi'");
    // The stream starts at 30.250 and its last frame is at 33.210, so three new seconds begin.
    EXPECT_EQ(r.out, "1.000000\n2.000000\n3.000000\n");  // seconds 31, 32 and 33 of the wall clock
  }
}

// A child records until it is killed with SIGKILL; the file it leaves opens
// and decodes up to the last header update.
TEST_F(BackupAviFileTest, KilledRecorderLeavesAPlayableFile) {
  auto frames = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 50);
  ASSERT_EQ(frames.size(), 50u);
  std::string p = Path("killed.avi");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    CBackupAviFile f;
    // A child that cannot open the file leaves through _exit, which skips the exit handlers and
    // test reporting inherited from the parent.
    if (!f.Open(p.c_str(), (p + ".smi").c_str(), 176, 144, 0, 1, 4, 0, true, true, true, false, 0, 0, 16, 16000,
                nullptr, 0))
      _exit(1);
    auto tone = rectest::Tone(640, 16000);
    for (int i = 0;; ++i) {
      const uint64_t t = kT0 + 40 * uint64_t(i);
      // Frame 0 is a key frame, so starting over after 50 frames gives a stream that still
      // decodes.
      const auto& fr = frames[i % 50];
      f.WriteVideoFrame(uint32_t(fr.data.size()), fr.key, fr.data.data(), t, 0, false, 4, 0, 0);
      f.WriteAudioFrame(uint32_t(tone.size()), tone.data(), t);
      // Sent after frame 60 has been handed in, so 61 frames are in the writer's hands when the
      // parent goes on.
      if (i == 60) (void)!write(ready[1], "r", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  // The parent must drop its own write end: if the child exits early, the read below then sees the
  // end of the pipe and fails instead of waiting forever.
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // past at least one header update
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the child is gone, so nothing writes to the file while it is probed.
  waitpid(child, &status, 0);
  // Proves that the child was killed while recording and did not leave by itself through the
  // failed open.
  ASSERT_TRUE(WIFSIGNALED(status));
  auto v = rectest::ProbeStream(p, "v");
  EXPECT_EQ(v["codec_name"], "h264");
  EXPECT_GE(std::stoi(v["nb_read_frames"]), 60);
  EXPECT_EQ(rectest::ProbeStream(p, "a")["codec_name"], "pcm_s16le");
  EXPECT_EQ(rectest::DecodeErrors(p), "");
}

// A file system that fills up: the failing frame is reported as 0 with the
// writer's write error, and what was written closes into a playable file.
TEST_F(BackupAviFileTest, FullDiskStopsWritesAndTheFileStillPlays) {
  std::string mountPoint = Path("small");
  std::filesystem::create_directories(mountPoint);
  // Mounting needs root, and some containers refuse it even then; the test is skipped in both
  // cases.
  if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here; the writer's own failed-write test covers the path";
  auto frames = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 400);
  std::string p = mountPoint + "/full.avi";
  int accepted = 0, result = 0;
  int error = 0;
  {
    CBackupAviFile f;
    ASSERT_TRUE(f.Open(p.c_str(), (p + ".smi").c_str(), 176, 144, 0, 1, 4, 0, true, false, true, false, 0, 0, 16,
                       16000, nullptr, 0));
    for (size_t i = 0; i < frames.size(); ++i) {
      result = f.WriteVideoFrame(uint32_t(frames[i].data.size()), frames[i].key, frames[i].data.data(), kT0 + 40 * i,
                                 0, false, 4, 0, 0);
      if (result == 0) break;
      ++accepted;
    }
    // Read before Close, so that the value is the one left by the failed frame.
    error = f.LastWriteError();
    f.Close();
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, vorn::record::avi::kErrWrite);
  // Shows that the writer got well past the start of the file before the space ran out.
  EXPECT_GT(accepted, 10);
  EXPECT_EQ(rectest::DecodeErrors(p), "");
  // Each accepted frame must be readable, and nothing of the refused one may show up as a picture.
  EXPECT_EQ(rectest::ProbeStream(p, "v")["nb_read_frames"], std::to_string(accepted));
  // Has to come before the fixture removes the folder, since a mount point cannot be deleted; the
  // lazy form works even if something still holds the mount.
  umount2(mountPoint.c_str(), MNT_DETACH);
}

}  // namespace
