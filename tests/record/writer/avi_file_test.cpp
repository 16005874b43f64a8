/*
 * Checks the AVI writer by reading its output back at fixed byte offsets and by handing files to
 * ffprobe and a decoder. A typical test opens a file in the scratch folder, sets the video and
 * audio formats, writes chunks and closes; the byte checks come after Close, when the index is in
 * place. The header, filled up by a JUNK chunk, takes 2,048 bytes, so the first recorded chunk, or
 * idx1 when nothing was recorded, starts there. A failed write is read from LastError on the open
 * file, a failed Open from LastOpenError, since it returns no file to ask.
 */
#include "record/avi_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/record/support/media_fixtures.h"

using rectest::U32At;

namespace {

using AviFileTest = rectest::ScratchFolderTest;

// Nothing checks the range here, so at + 4 must not pass the end of the buffer.
std::string Code(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

TEST_F(AviFileTest, EmptyRecordingIsAValidFileWithAnEmptyMovieList) {
  vorn::record::avi::AviFile* f = vorn::record::avi::Open(Path("e.avi"), nullptr, 0);
  ASSERT_NE(f, nullptr);
  vorn::record::avi::SetVideo(f, 352, 240, 240.0, "H264");
  vorn::record::avi::SetAudio(f, 1, 16000, 16, 1);  // no audio bytes: no audio list
  ASSERT_EQ(vorn::record::avi::Close(f), 0);
  auto b = rectest::ReadFile(Path("e.avi"));
  // The 2,048-byte header plus an idx1 chunk of 8 bytes with no entries. Asserted because the
  // reads below would run past a shorter file.
  ASSERT_EQ(b.size(), 2056u);
  EXPECT_EQ(Code(b, 0), "RIFF");
  // The RIFF size leaves out its own 8-byte chunk header: 2,056 - 8.
  EXPECT_EQ(U32At(b, 4), 2048u);
  EXPECT_EQ(U32At(b, 16), 200u);
  // Microseconds per frame, rounded: 1,000,000 / 240 = 4,166.67 gives 4,167. The stream header
  // repeats it at 128 and 132 as scale 4,167 and rate 1,000,000.
  EXPECT_EQ(U32At(b, 32), 4167u);
  // Two AVI main header flags: 0x10 says the file has an index, 0x10000 marks a capture file.
  EXPECT_EQ(U32At(b, 44), 0x00010010u);
  EXPECT_EQ(U32At(b, 48), 0u);
  EXPECT_EQ(U32At(b, 56), 1u);
  // For H264 the stream header's handler is x264, while the picture format at 196 keeps the code
  // given to SetVideo.
  EXPECT_EQ(Code(b, 112), "x264");
  EXPECT_EQ(U32At(b, 128), 4167u);
  EXPECT_EQ(U32At(b, 132), 1000000u);
  EXPECT_EQ(Code(b, 196), "H264");
  EXPECT_EQ(Code(b, 220), "JUNK");
  // The filler ends where the movie list begins: 228 + 1,808 = 2,036.
  EXPECT_EQ(U32At(b, 224), 1808u);
  EXPECT_EQ(Code(b, 2036), "LIST");
  // An empty list still counts the four bytes of its own type, movi.
  EXPECT_EQ(U32At(b, 2040), 4u);
  EXPECT_EQ(Code(b, 2044), "movi");
  EXPECT_EQ(Code(b, 2048), "idx1");
  EXPECT_EQ(U32At(b, 2052), 0u);
}

// An audio stream is listed only when the file has both channels and audio bytes; the second row
// lacks the bytes, the third the channels. The 102 bytes that the audio list adds to the header
// come out of JUNK, so the two sizes always sum to 2,008 (302 + 1,706 or 200 + 1,808) and the
// movie list stays put.
TEST_F(AviFileTest, HeaderCodesAndStreamCountFollowWhatWasWritten) {
  struct Case {
    const char* fourcc;
    const char* handler;
    int channels;
    bool writeAudio;
    uint32_t streams, hdrlSize, junkSize;
  } cases[] = {
      {"H264", "x264", 1, true, 2, 302, 1706},
      {"H265", "H265", 1, false, 1, 200, 1808},
      {"ZIDE", "ZIDE", 0, true, 1, 200, 1808},  // audio bytes but no channels: no list, one stream
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fourcc);
    std::string p = Path(std::string(c.fourcc) + ".avi");
    vorn::record::avi::AviFile* f = vorn::record::avi::Open(p, nullptr, 0);
    ASSERT_NE(f, nullptr);
    vorn::record::avi::SetVideo(f, 320, 240, 25.0, c.fourcc);
    vorn::record::avi::SetAudio(f, c.channels, 16000, 16, 1);
    uint8_t frame[10] = {1, 2, 3};
    ASSERT_EQ(vorn::record::avi::WriteFrame(f, frame, sizeof frame), 0);
    if (c.writeAudio) {
      ASSERT_EQ(vorn::record::avi::WriteAudio(f, frame, sizeof frame), 0);
    }
    ASSERT_EQ(vorn::record::avi::Close(f), 0);
    auto b = rectest::ReadFile(p);
    EXPECT_EQ(U32At(b, 32), 40000u);
    EXPECT_EQ(U32At(b, 56), c.streams);
    EXPECT_EQ(U32At(b, 16), c.hdrlSize);
    EXPECT_EQ(Code(b, 112), c.handler);
    EXPECT_EQ(Code(b, 196), c.fourcc);
    // The header list's contents start at 20, after its size field at 16, so JUNK follows at 220
    // without audio and at 322 with it.
    size_t junk = 20 + c.hdrlSize;
    EXPECT_EQ(Code(b, junk), "JUNK");
    EXPECT_EQ(U32At(b, junk + 4), c.junkSize);
    if (c.streams == 2) {
      EXPECT_EQ(Code(b, 240), "auds");
      EXPECT_EQ(U32At(b, 264), 16000u);
      // The stream length counts samples, not bytes: 10 bytes of 16-bit mono are 5.
      EXPECT_EQ(U32At(b, 272), 5u);
      EXPECT_EQ(U32At(b, 308), 16000u);
    }
  }
}

// Chunks start at even offsets, but the size fields and the index keep the unpadded length, or a
// reader would take the padding for data. Here the first chunk's header fills 2,048 to 2,055, its
// data 2,056 to 2,060 and a zero byte 2,061, so the next chunk starts at 2,062.
TEST_F(AviFileTest, OddChunkIsPaddedAndIndexedWithItsTrueLength) {
  vorn::record::avi::AviFile* f = vorn::record::avi::Open(Path("odd.avi"), nullptr, 0);
  ASSERT_NE(f, nullptr);
  vorn::record::avi::SetVideo(f, 16, 16, 240.0, "H264");
  const uint8_t data[5] = {9, 8, 7, 6, 5};
  ASSERT_EQ(vorn::record::avi::WriteFrameFlags(f, data, 5, 0), 0);
  ASSERT_EQ(vorn::record::avi::WriteFrameFlags(f, nullptr, 0, 0), 0);  // an empty frame: 8 bytes
  ASSERT_EQ(vorn::record::avi::Close(f), 0);
  auto b = rectest::ReadFile(Path("odd.avi"));
  EXPECT_EQ(Code(b, 2048), "00dc");
  EXPECT_EQ(U32At(b, 2052), 5u);
  EXPECT_EQ(0, std::memcmp(&b[2056], data, 5));
  EXPECT_EQ(b[2061], 0);
  EXPECT_EQ(Code(b, 2062), "00dc");
  EXPECT_EQ(U32At(b, 2066), 0u);
  // The empty frame at 2,062 is only a chunk header, so the index follows 8 bytes later.
  const size_t idx = 2070;
  EXPECT_EQ(U32At(b, 2040), idx - 2044);
  EXPECT_EQ(Code(b, idx), "idx1");
  // Two entries of 16 bytes: code, flags, offset, length. The empty frame has its own entry and is
  // also counted in the frame total at 48.
  EXPECT_EQ(U32At(b, idx + 4), 32u);
  EXPECT_EQ(Code(b, idx + 8), "00dc");
  EXPECT_EQ(U32At(b, idx + 12), 0u);
  // Index offsets count from the start of the file, not from the movie list.
  EXPECT_EQ(U32At(b, idx + 16), 2048u);
  EXPECT_EQ(U32At(b, idx + 20), 5u);
  EXPECT_EQ(U32At(b, idx + 32), 2062u);
  EXPECT_EQ(U32At(b, 48), 2u);
  EXPECT_EQ(b.size(), idx + 40);
  EXPECT_EQ(U32At(b, 4), b.size() - 8);
}

TEST_F(AviFileTest, SizeLimitRefusesTheChunkThatWouldNotFitAndTheFileStillPlays) {
  auto frames = rectest::EncodeVideo(rectest::Codec::H264, 160, 120, 3);
  ASSERT_FALSE(frames.empty());
  vorn::record::avi::AviFile* f = vorn::record::avi::Open(Path("limit.avi"), nullptr, 10000);
  ASSERT_NE(f, nullptr);
  vorn::record::avi::SetVideo(f, 160, 120, 25.0, "H264");
  ASSERT_EQ(vorn::record::avi::WriteFrame(f, frames[0].data.data(), frames[0].data.size()), 0);
  // The space left already sets aside this frame's 16-byte index entry and the 8-byte index
  // header, so Close can write the index within the limit. The frame counts at its padded size: 5
  // bytes would count as 6.
  EXPECT_EQ(vorn::record::avi::BytesRemaining(f), int64_t(10000) - int64_t(2048 + 8 + (frames[0].data.size() + 1) / 2 * 2 + 16 + 8));
  // With the first frame stored, this chunk would bring the file to 9,104 bytes plus that frame's
  // padded size, so the encoded frame has to be larger than 896 bytes for the limit of 10,000 to
  // be passed.
  std::vector<uint8_t> big(7000, 0);
  // 2,048 + 8 + 7,000 + 8 + 16 = 9,080 fits an empty file; here it does not.
  EXPECT_EQ(vorn::record::avi::WriteFrame(f, big.data(), big.size()), -1);
  EXPECT_EQ(vorn::record::avi::LastError(f), vorn::record::avi::kErrSizeLimit);
  ASSERT_EQ(vorn::record::avi::Close(f), 0);
  EXPECT_EQ(rectest::DecodeErrors(Path("limit.avi")), "");
  EXPECT_EQ(rectest::ProbeStream(Path("limit.avi"), "v")["nb_read_frames"], "1");

  vorn::record::avi::AviFile* g = vorn::record::avi::Open(Path("limit2.avi"), nullptr, 10000);
  ASSERT_EQ(vorn::record::avi::WriteFrame(g, big.data(), big.size()), 0);
  // The first chunk brings the finished file to 9,080 bytes; a second needs 7,024 more, 16,104 in
  // all. The size check after Close shows that the refused chunk left nothing in the file.
  EXPECT_EQ(vorn::record::avi::WriteFrame(g, big.data(), big.size()), -1);
  EXPECT_EQ(vorn::record::avi::LastError(g), vorn::record::avi::kErrSizeLimit);
  ASSERT_EQ(vorn::record::avi::Close(g), 0);
  EXPECT_EQ(rectest::ReadFile(Path("limit2.avi")).size(), 2048u + 8 + 7000 + 8 + 16);
}

// The caption file gets its opening at Open and its closing tags by Close, so a recording without
// captions still leaves a complete document.
TEST_F(AviFileTest, CaptionFileIsWrittenByteForByteAndReadByFfmpeg) {
  const std::string opening =
      "<SAMI>\n \t\t\t<HEAD>\n \t\t\t<Title></Title>\n \t\t\t<STYLE TYPE=\"text/css\">\n \t\t\t<!--\n \t\t\tP { margin-top:2pt; "
      "margin-bottom:2pt; margin-left:8pt; margin-right:8pt; \n \t\t\t\ttext-align:center;\n \t\t\t\tfont-size:10pt; "
      "font-family:arial, sans-serif; font-weight:normal; color:white; }\n \t\t\t.ENCC { Name: English; lang: en-US; "
      "SAMIType:CC;}\n \t\t\t-->\n \t\t\t</Style>\n \t\t\t</HEAD>\n \t\t\t<BODY>";
  {
    vorn::record::avi::AviFile* f = vorn::record::avi::Open(Path("none.avi"), Path("none.smi").c_str(), 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vorn::record::avi::Close(f), 0);
    auto s = rectest::ReadFile(Path("none.smi"));
    EXPECT_EQ(std::string(s.begin(), s.end()), opening + "</BODY>\n</SAMI>");
  }
  vorn::record::avi::AviFile* f = vorn::record::avi::Open(Path("c.avi"), Path("c.smi").c_str(), 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(vorn::record::avi::WriteCaption(f, 1000, "2013.05.01 06:20:30 DST", ""), 0);
  // A non-empty prefix selects class EGCC and goes before the text with a space; an empty one
  // gives ENCC and the text alone.
  ASSERT_EQ(vorn::record::avi::WriteCaption(f, 2000, "text", "pre"), 0);
  // "\n<SYNC Start=3000><P Class=ENCC>\n" is 33 characters.
  EXPECT_EQ(vorn::record::avi::WriteCaption(f, 3000, std::string(511 - 33, 'a').c_str(), ""), 0);
  // A whole entry, tags included, may have 511 characters; 512 are refused. The refused entry is
  // not cut short: the expected text below goes from the 3000 entry straight to the closing tags.
  EXPECT_EQ(vorn::record::avi::WriteCaption(f, 4000, std::string(512 - 33, 'a').c_str(), ""), -1);
  EXPECT_EQ(vorn::record::avi::LastError(f), vorn::record::avi::kErrWrite);
  ASSERT_EQ(vorn::record::avi::Close(f), 0);
  auto s = rectest::ReadFile(Path("c.smi"));
  EXPECT_EQ(std::string(s.begin(), s.end()),
            opening + "\n<SYNC Start=1000><P Class=ENCC>\n2013.05.01 06:20:30 DST" +
                "\n<SYNC Start=2000><P Class=EGCC>\npre text" + "\n<SYNC Start=3000><P Class=ENCC>\n" +
                std::string(478, 'a') + "</BODY>\n</SAMI>");
  // Start values are milliseconds, so 1000 comes back as 1.000000 seconds.
  auto r = rectest::Run("ffprobe -v error -f sami -show_entries packet=pts_time -of csv=p=0 '" + Path("c.smi") + "'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1.000000\n2.000000\n3.000000\n");
}

// Open creates its files and refuses a name that is already taken, whether by a regular file or by
// a symbolic link, for the movie and for the captions alike. The victim's text is read last, to
// show that none of the three attempts changed it.
TEST_F(AviFileTest, AnExistingNameOrPlantedLinkIsNeverWrittenThrough) {
  std::string victim = Path("victim.txt");
  { std::FILE* v = std::fopen(victim.c_str(), "w"); std::fputs("keep", v); std::fclose(v); }
  ASSERT_EQ(symlink(victim.c_str(), Path("link.avi").c_str()), 0);
  EXPECT_EQ(vorn::record::avi::Open(Path("link.avi"), nullptr, 0), nullptr);
  EXPECT_EQ(vorn::record::avi::LastOpenError(), vorn::record::avi::kErrOpen);
  EXPECT_EQ(vorn::record::avi::Open(victim, nullptr, 0), nullptr);
  ASSERT_EQ(symlink(victim.c_str(), Path("link.smi").c_str()), 0);
  // The movie name is free here and only the caption name is taken, yet the whole Open fails.
  EXPECT_EQ(vorn::record::avi::Open(Path("new.avi"), Path("link.smi").c_str(), 0), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Path("new.avi")));  // nothing left behind
  auto v = rectest::ReadFile(victim);
  EXPECT_EQ(std::string(v.begin(), v.end()), "keep");
}

// A recording that stops without Close has only the header as last updated, so after Flush that
// header must already describe the stored chunks. The test copies the file while it is still open
// and decodes the copy.
TEST_F(AviFileTest, HeaderIsCurrentWhileRecordingSoACopyTakenAnyTimePlays) {
  auto frames = rectest::EncodeVideo(rectest::Codec::H265, 160, 120, 30);
  ASSERT_EQ(frames.size(), 30u);
  std::string p = Path("live.avi");
  vorn::record::avi::AviFile* f = vorn::record::avi::Open(p, nullptr, 0);
  ASSERT_NE(f, nullptr);
  vorn::record::avi::SetVideo(f, 160, 120, 25.0, "H265");
  vorn::record::avi::SetAudio(f, 1, 16000, 16, 1);
  auto tone = rectest::Tone(640, 16000);
  for (const auto& fr : frames) {
    // 0x10 is the key-frame flag of an AVI index entry.
    ASSERT_EQ(vorn::record::avi::WriteFrameFlags(f, fr.data.data(), fr.data.size(), fr.key ? 0x10 : 0), 0);
    ASSERT_EQ(vorn::record::avi::WriteAudio(f, tone.data(), tone.size()), 0);
  }
  ASSERT_EQ(vorn::record::avi::Flush(f), 0);
  // A partial chunk beyond the header's movie list, as a kill mid-write leaves.
  std::filesystem::copy_file(p, Path("cut.avi"));
  {
    std::FILE* c = std::fopen(Path("cut.avi").c_str(), "ab");
    // The header does not count these 100 bytes, so a reader must still find exactly 30 frames and
    // no decode errors.
    std::fwrite(frames[0].data.data(), 1, 100, c);
    std::fclose(c);
  }
  // Close comes after the copy was made, so nothing it writes can help the checks below.
  vorn::record::avi::Close(f);
  auto v = rectest::ProbeStream(Path("cut.avi"), "v");
  EXPECT_EQ(v["codec_name"], "hevc");
  EXPECT_EQ(v["nb_read_frames"], "30");
  EXPECT_EQ(rectest::ProbeStream(Path("cut.avi"), "a")["codec_name"], "pcm_s16le");
  EXPECT_EQ(rectest::DecodeErrors(Path("cut.avi")), "");
}

TEST_F(AviFileTest, WrittenStreamsAreReadByFfprobeAndDecodeCleanly) {
  for (auto codec : {rectest::Codec::H264, rectest::Codec::H265}) {
    const bool h264 = codec == rectest::Codec::H264;
    SCOPED_TRACE(h264 ? "h264" : "hevc");
    auto frames = rectest::EncodeVideo(codec, 176, 144, 20);
    ASSERT_EQ(frames.size(), 20u);
    std::string p = Path(h264 ? "a.avi" : "b.avi");
    vorn::record::avi::AviFile* f = vorn::record::avi::Open(p, nullptr, 0);
    vorn::record::avi::SetVideo(f, 176, 144, 240.0, h264 ? "H264" : "H265");
    vorn::record::avi::SetAudio(f, 1, 16000, 16, 1);
    auto tone = rectest::Tone(1600, 16000);
    for (const auto& fr : frames) {
      ASSERT_EQ(vorn::record::avi::WriteFrameFlags(f, fr.data.data(), fr.data.size(), fr.key ? 0x10 : 0), 0);
      // Nine empty frames after each picture fill the 240 per second timeline, so the 20 pictures
      // become 200 frames, shown 24 to the second.
      for (int i = 0; i < 9; ++i) ASSERT_EQ(vorn::record::avi::WriteFrameFlags(f, nullptr, 0, 0), 0);
      ASSERT_EQ(vorn::record::avi::WriteAudio(f, tone.data(), tone.size()), 0);
    }
    ASSERT_EQ(vorn::record::avi::Close(f), 0);
    auto v = rectest::ProbeStream(p, "v");
    EXPECT_EQ(v["codec_name"], h264 ? "h264" : "hevc");
    // Rate over scale from the stream header, with the frame time rounded to 4,167 microseconds,
    // not exactly 240.
    EXPECT_EQ(v["avg_frame_rate"], "1000000/4167");
    EXPECT_EQ(v["width"], "176");
    auto a = rectest::ProbeStream(p, "a");
    EXPECT_EQ(a["codec_name"], "pcm_s16le");
    EXPECT_EQ(a["sample_rate"], "16000");
    EXPECT_EQ(a["channels"], "1");
    EXPECT_EQ(rectest::DecodeErrors(p), "");
    // 200 frames of 4,167 microseconds last 0.8334 seconds; counting only the 20 pictures would
    // give a tenth of that.
    EXPECT_NEAR(rectest::ProbeDuration(p), 200 * 4167e-6, 0.05);
  }
}

// A write that fails part-way (here the process's file-size limit, as a full
// disk would) leaves no index entry behind and the file closes playable.
TEST_F(AviFileTest, FailedWriteLeavesNoIndexEntryAndTheFilePlays) {
  // Encoded before the fork, so the file-size limit set in the child cannot affect the encoder.
  auto frames = rectest::EncodeVideo(rectest::Codec::H264, 160, 120, 60);
  ASSERT_FALSE(frames.empty());
  std::string p = Path("fsize.avi");
  // The limit holds for a whole process, so it is set in a child and the test runner keeps its
  // own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with an
    // error that the writer can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {12000, 12000};
    setrlimit(RLIMIT_FSIZE, &lim);
    vorn::record::avi::AviFile* f = vorn::record::avi::Open(p, nullptr, 0);
    if (!f) _exit(10);
    vorn::record::avi::SetVideo(f, 160, 120, 25.0, "H264");
    int failures = 0;
    for (const auto& fr : frames) {
      if (vorn::record::avi::WriteFrameFlags(f, fr.data.data(), fr.data.size(), fr.key ? 0x10 : 0) != 0) {
        if (vorn::record::avi::LastError(f) != vorn::record::avi::kErrWrite) _exit(11);
        ++failures;
        break;  // a recorder stops at the first failure
      }
    }
    int written = f->videoFrames;
    if (failures == 0 || written == 0) _exit(12);
    vorn::record::avi::Close(f);  // the index may not fit; the header still goes in
    // The exit status carries the result: 100 plus the frame count, so 7 frames give 107, while 10
    // to 13 name a failed step. Fewer than 100 frames keeps the sum within the 8 bits of a status.
    // _exit also skips the exit handlers the child inherited from the test runner.
    _exit(written < 100 ? written + 100 : 13);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  int written = WEXITSTATUS(status) - 100;
  // Codes 10 to 13 turn negative after the subtraction and fail here, with the raw status printed.
  ASSERT_GT(written, 0) << "child status " << WEXITSTATUS(status);
  auto b = rectest::ReadFile(p);
  EXPECT_LE(b.size(), 12000u);
  // The header's size must match the real end of the file, so no part of the failed chunk may
  // remain uncounted.
  EXPECT_EQ(U32At(b, 4), b.size() - 8);
  EXPECT_EQ(U32At(b, 48), uint32_t(written));
  EXPECT_EQ(rectest::DecodeErrors(p), "");
  EXPECT_EQ(rectest::ProbeStream(p, "v")["nb_read_frames"], std::to_string(written));
}

}  // namespace
