/*
 * Checks how FFmpeg and the optional codec libraries are found, bound, switched and unloaded at
 * run time, and how decoders behave across those changes. Folders of symbolic links carry the file
 * names a set expects and lead either to the libraries already in this process or to a stub, so a
 * test decides what a bind will find. The binding, the library choice and the optional tables are
 * reached through free functions and outlast a single test, so the fixtures reset them. The later
 * tests point an environment variable at a folder of codecs and decode through those libraries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "decode/ffmpeg_binding.h"
#include "decode/optional_libraries.h"
#include "platform/base/debug.h"
#include "tests/decode/decoder_fixture.h"

using namespace vorn::decode;
using namespace vorn::test;
namespace fs = std::filesystem;

namespace {

// Debian's six libraries as this test program has them loaded.
std::vector<std::string> SystemFiles() {
  // The address of one function leads to the file of the library that holds it. The order is
  // avcodec, avutil, swscale, avfilter, avformat, swresample; LinkFolder and the tests index by
  // it, so files[1] is avutil.
  return {plat::ModulePathOf(reinterpret_cast<const void*>(&avcodec_find_decoder)),
          plat::ModulePathOf(reinterpret_cast<const void*>(&av_frame_alloc)),
          plat::ModulePathOf(reinterpret_cast<const void*>(&sws_scale)),
          plat::ModulePathOf(reinterpret_cast<const void*>(&avfilter_graph_alloc)),
          plat::ModulePathOf(reinterpret_cast<const void*>(&avformat_alloc_context)),
          plat::ModulePathOf(reinterpret_cast<const void*>(&swr_alloc))};
}

// A folder of links under the names of one set.
std::string LinkFolder(const std::string& name, FfmpegSet set) {
  std::string dir = TempFolder(name) + "/";
  FfmpegPaths paths = FfmpegSetPaths(set, dir);
  // Must list the names in the order of SystemFiles, since both are walked with one index.
  const std::string* names[6] = {&paths.avcodec, &paths.avutil, &paths.swscale, &paths.avfilter, &paths.avformat, &paths.swresample};
  auto files = SystemFiles();
  // An empty name means the set does without that library, so it gets no link.
  for (int i = 0; i < 6; ++i)
    if (!names[i]->empty()) fs::create_symlink(files[size_t(i)], *names[i]);
  return dir;
}

// Unloads before each test as well as after it, because other tests of the same program may have
// left a binding behind. The choice is put back so that later tests start from the standard set.
class Binding : public testing::Test {
 protected:
  void SetUp() override { UnloadLibraries(); }
  void TearDown() override {
    UnloadLibraries();
    SetLibraryChoice(false);
  }
};

TEST_F(Binding, AFolderOfLinksBindsAndTheAlternativeNamesNeedTheChoice) {
  std::string standard = LinkFolder("standard", FfmpegSet::Standard);
  ASSERT_TRUE(BindStandardSet(standard));
  auto bound = CurrentFfmpeg();
  ASSERT_NE(bound->Api().avcodec_find_decoder, nullptr);
  EXPECT_NE(bound->Api().avcodec_find_decoder(AV_CODEC_ID_H264), nullptr);
  // The folder holds only links, yet the binding reports the files they lead to.
  EXPECT_EQ(bound->Files(), SystemFiles());
  EXPECT_NE(bound->Api().swr_alloc, nullptr);

  std::string alternative = LinkFolder("alternative", FfmpegSet::Alternative);
  // The folder has only the alternative names, so the standard bind finds nothing. The failure
  // also drops the earlier binding and does not fall back to it.
  EXPECT_FALSE(BindStandardSet(alternative));
  EXPECT_FALSE(IsFfmpegBound());
  ASSERT_TRUE(BindAlternativeSet(alternative));
  EXPECT_EQ(CurrentFfmpeg()->Api().avformat_alloc_context, nullptr);  // that set has no avformat
}

TEST_F(Binding, SwitchingToTheSameFilesKeepsTheBindingRunningDecodersUse) {
  ASSERT_TRUE(BindStandardSet(""));
  auto before = CurrentFfmpeg();
  RebindFfmpeg(LinkFolder("same", FfmpegSet::Alternative), true);
  // The links lead to files that are already bound, so the same binding object stays in place.
  // Only the recorded choice changes.
  EXPECT_EQ(CurrentFfmpeg(), before);
  EXPECT_TRUE(GetLibraryChoice());
  SetLibraryChoice(false);
}

TEST_F(Binding, ChoosingAnotherSetOfOtherFilesRebindsAndChoosingBackKeepsIt) {
  std::string dir = LinkFolder("both", FfmpegSet::Standard);
  FfmpegPaths alternative = FfmpegSetPaths(FfmpegSet::Alternative, dir);
  auto files = SystemFiles();
  // The stub has no avcodec_send_packet, so a null entry below shows that the stub is bound and a
  // non-null one that the real library is.
  fs::create_symlink(VORN_STUB_AVCODEC, alternative.avcodec);  // another build, as far as the binding sees
  fs::create_symlink(files[1], alternative.avutil);
  fs::create_symlink(files[2], alternative.swscale);
  fs::create_symlink(files[3], alternative.avfilter);
  RebindFfmpeg(dir, false);
  ASSERT_NE(CurrentFfmpeg()->Api().avcodec_send_packet, nullptr);
  RebindFfmpeg(dir, true);
  ASSERT_TRUE(IsFfmpegBound());
  EXPECT_EQ(CurrentFfmpeg()->Api().avcodec_send_packet, nullptr);
  RebindFfmpeg(dir, false);
  // Still null: going back to the standard set does not replace the binding, although the standard
  // names in this folder lead to other files.
  EXPECT_EQ(CurrentFfmpeg()->Api().avcodec_send_packet, nullptr);
}

TEST_F(Binding, UnloadingUnderARunningDecoderResumesAtTheNextKeyFrame) {
  auto s = Recipe("libx264", 160, 120, 12);
  // With a group of 6, packets 0 and 6 of the 12 are key frames.
  s.gop = 6;
  auto packets = EncodeStream(s);
  CDecoder decoder;
  DecodeRun first = DecodeAll(decoder, std::vector<EncodedPacket>(packets.begin(), packets.begin() + 3), RecordFields{});
  EXPECT_EQ(first.pictures.size(), 3u);
  // Must exist before the unload, whose debug line it is to catch.
  plat::DebugCapture capture;
  UnloadLibraries();
  EXPECT_TRUE(capture.Contains("unload dll\n"));
  EXPECT_FALSE(IsFfmpegBound());
  // Starts at packet 3, so results[0] is packet 3 and results[3] is packet 6, the next key frame.
  // Packets 6 to 11 then give the six pictures.
  DecodeRun rest = DecodeAll(decoder, packets, RecordFields{}, 1, 3);
  EXPECT_EQ(rest.results[0], kSkipped);  // a delta frame cannot reopen
  EXPECT_EQ(rest.results[3], kNewPicture);
  EXPECT_EQ(rest.pictures.size(), 6u);
}

TEST_F(Binding, AMissingEntryPointIsNeverCalled) {
  std::string dir = TempFolder("stub") + "/";
  FfmpegPaths paths = FfmpegSetPaths(FfmpegSet::Standard, dir);
  auto files = SystemFiles();
  fs::create_symlink(VORN_STUB_AVCODEC, paths.avcodec);
  fs::create_symlink(files[1], paths.avutil);
  fs::create_symlink(files[2], paths.swscale);
  // Binding succeeds with an entry point missing; the gap shows up as a null pointer in the table,
  // and users of the table have to check for it.
  ASSERT_TRUE(BindStandardSet(dir));
  ASSERT_EQ(CurrentFfmpeg()->Api().avcodec_send_packet, nullptr);
  ASSERT_NE(CurrentFfmpeg()->Api().avcodec_open2, nullptr);
  auto packets = EncodeStream(Recipe("libx264", 160, 120, 2));
  CDecoder decoder;
  DecodeRun run = DecodeAll(decoder, packets, RecordFields{});
  // The decoder gives up when opening and keeps a reason, instead of calling through the null
  // pointer.
  EXPECT_EQ(run.results[0], kNoPicture);
  EXPECT_FALSE(decoder.LastOpenError().empty());
}

TEST_F(Binding, OptionalLoadersTakeOnlyAbsolutePathsInsideTheFolder) {
  const std::string lib = std::string(VORN_CODECS_DIR) + "/";
  struct Case { std::string path; LoadStatus expected; };
  // A path is refused for its form before the file is looked at: a bare name, a relative path and
  // one with a parent step all fail, even where the file exists. The successful row comes last so
  // that its table is still loaded for the check after the loop.
  const Case cases[] = {
      {kZideFile, LoadStatus::RefusedName},
      {"lib/" + std::string(kZideFile), LoadStatus::RefusedName},
      {lib + "../lib/" + kZideFile, LoadStatus::RefusedName},
      {lib + "libMissing.so", LoadStatus::NotFound},
      {lib + kSdFile, LoadStatus::Incomplete},  // not a wavelet decoder
      {lib + kZideFile, LoadStatus::Loaded},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadZideLibrary(c.path), c.expected) << c.path;
  EXPECT_NE(Zide().decode, nullptr);
  EXPECT_EQ(LoadIppLibrary(0, lib + kIppFiles[0]), LoadStatus::Loaded);
  EXPECT_EQ(LoadSdLibrary(lib + kSdFile), LoadStatus::Loaded);
  EXPECT_EQ(LoadVoiceLibrary(lib + kVoiceFile), LoadStatus::Loaded);
  EXPECT_EQ(LoadClientLibrary(lib + kClientFile), LoadStatus::Loaded);
  ClientTable client = Client();
  ASSERT_EQ(client.init(nullptr, nullptr), 1);
  int error = 0;
  // The login is expected to fail: it returns 0 and puts the reason in the last argument.
  EXPECT_EQ(client.login("127.0.0.1", 37777, "admin", "x", 0, nullptr, nullptr, &error), 0);
  EXPECT_EQ(error, 1);
  SdTable sd = Sd();
  sd.remove(sd.get());
  // Done here because this fixture's teardown does not unload the optional libraries.
  UnloadOptionalLibraries();
  EXPECT_FALSE(Zide().handle);
  EXPECT_FALSE(Voice().handle);
}

// Sets the module folder before a decoder or loader looks for libraries there, replacing any value
// already set. Unloading in teardown makes the next test load them again.
class OptionalDecoders : public testing::Test {
 protected:
  void SetUp() override { setenv("VORN_MODULE_FOLDER", VORN_CODECS_DIR, 1); }
  void TearDown() override {
    UnloadOptionalLibraries();
    unsetenv("VORN_MODULE_FOLDER");
  }
};

TEST_F(OptionalDecoders, WaveletFramesGetTheirTableSizeAndWaitForTheirGroup) {
  std::vector<uint8_t> grey(360 * 243);
  // 251 does not divide the width of 360, so the pattern shifts from row to row and a misplaced
  // row does not look the same.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i % 251);
  CDecoder decoder;
  RecordFields fields;
  fields.encoding = 1;
  fields.key = true;
  fields.standard = 0;
  fields.resolution = 7;
  fields.gopId = 5;
  RecordPtr key = MakeRecord(grey, fields);
  ASSERT_EQ(decoder.DecodeVideo(key.get(), DecodeOptions{.outputFormat = 2, .resolutionOverride = kOwnResolution}), 0);
  vorn::test::Picture p = CurrentPicture(decoder);
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 576);  // 625-line pictures come out full height
  // The 360 source columns are doubled to 720, so columns 2 and 3 both show column 1, whose value
  // in the top row is 1. A pixel takes four bytes.
  EXPECT_EQ(p.pixels[4 * 3], 1);  // output column 3 shows source column 1
  EXPECT_EQ(key->header.encoding, vornnet::kEncWavelet);
  fields.key = false;
  // A delta frame is decoded only if its group id matches that of the last key frame. The stranger
  // with id 6 gives no picture and leaves group 5 intact, so the member after it still decodes.
  fields.gopId = 6;
  RecordPtr stranger = MakeRecord(grey, fields);
  EXPECT_EQ(decoder.DecodeVideo(stranger.get(), DecodeOptions{.outputFormat = 2, .resolutionOverride = kOwnResolution}), kNoPicture);
  fields.gopId = 5;
  RecordPtr member = MakeRecord(grey, fields);
  EXPECT_EQ(decoder.DecodeVideo(member.get(), DecodeOptions{.outputFormat = 2, .resolutionOverride = kOwnResolution}), 0);

  StreamInfo info;
  // The height depends on both fields: resolution 2 has 243 lines with standard 1 and 288 with
  // standard 0.
  fields.resolution = 2;
  fields.standard = 1;
  RecordPtr ntsc = MakeRecord(grey, fields);
  EXPECT_EQ(decoder.ProbeStreamInfo(ntsc.get(), &info), 0);
  EXPECT_EQ(info, (StreamInfo{360, 243}));
  fields.standard = 0;
  RecordPtr pal = MakeRecord(grey, fields);
  decoder.ProbeStreamInfo(pal.get(), &info);
  EXPECT_EQ(info, (StreamInfo{360, 288}));
  fields.resolution = 200;  // outside the table
  fields.key = true;
  RecordPtr bad = MakeRecord(grey, fields);
  EXPECT_EQ(decoder.ProbeStreamInfo(bad.get(), &info), -1);
  // Being a key frame does not help: without a size from the table the frame is skipped.
  EXPECT_EQ(decoder.DecodeVideo(bad.get(), DecodeOptions{.outputFormat = 2, .resolutionOverride = kOwnResolution}), kSkipped);
}

TEST_F(OptionalDecoders, TheIppStandInDecodesH264LikeFfmpeg) {
  auto packets = EncodeStream(Recipe("libx264", 320, 240, 3));
  auto reference = ReferenceDecode(AV_CODEC_ID_H264, packets, 3);
  EnsureOptionalLibraries(CDecoder::GetModuleFolder());
  IppTable ipp = Ipp(1);
  ASSERT_NE(ipp.h264, nullptr);
  void* decoder = ipp.create();
  ASSERT_EQ(ipp.init(decoder), 0);
  // Starts as null with capacity 0, so the library allocates the buffer itself. Both values are
  // passed in again for each frame, which lets it reuse or grow the buffer, and the test frees it
  // at the end.
  uint8_t* picture = nullptr;
  uint32_t capacity = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    int32_t w = 0, h = 0;
    ASSERT_EQ(ipp.h264(decoder, uint32_t(packets[i].data.size()), packets[i].data.data(), &capacity, &picture, &w, &h, 0,
                       0, 0, 0), 0);
    ASSERT_EQ(w, 320);
    // The pixels start 48 bytes into the returned buffer.
    EXPECT_TRUE(std::equal(reference[i].pixels.begin(), reference[i].pixels.end(), picture + 48)) << i;
  }
  std::free(picture);
  ipp.remove(decoder);
}

TEST_F(OptionalDecoders, VoiceFramesDecodeOnlyWhatTheyHold) {
  CDecoder d;
  // No loader is called here: the decoder finds the voice engine through the folder variable set
  // by the fixture.
  d.SetAudioFormat(9, 0, 16 | 1 << 16, 8000);
  // Byte 2 is the sample count: 3 samples need 6 bytes after the four leading ones, 10 in all.
  // With a length of 8 the count reaches past the end, so nothing is decoded.
  std::vector<uint8_t> frame = {0x00, 0x01, 3, 0x00, 0x10, 0x00, 0xFF, 0xFF, 0x00, 0x80};
  std::vector<uint8_t> out(64, 0xEE);
  ASSERT_EQ(d.DecodeAudio(uint32_t(frame.size()), frame.data(), out.data(), out.size()), 6);
  EXPECT_EQ(out[0], 0x10);
  EXPECT_EQ(out[5], 0x80);
  EXPECT_EQ(d.DecodeAudio(2, frame.data(), out.data(), out.size()), 0);   // no count byte
  EXPECT_EQ(d.DecodeAudio(8, frame.data(), out.data(), out.size()), 0);   // count beyond the frame
  // A short destination cuts the 6 bytes to its 4.
  EXPECT_EQ(d.DecodeAudio(uint32_t(frame.size()), frame.data(), out.data(), 4), 4);
}

TEST_F(OptionalDecoders, MotionJpegThroughTheIppDecoder) {
  auto s = Recipe("mjpeg", 176, 144, 2);
  // Set before encoding, since the MJPEG encoder works on full-range YUV.
  s.pixelFormat = AV_PIX_FMT_YUVJ420P;
  auto packets = EncodeStream(s);
  auto reference = ReferenceDecode(AV_CODEC_ID_MJPEG, packets, 4);
  CDecoder decoder;
  RecordFields fields;
  fields.encoding = 3;
  for (size_t i = 0; i < packets.size(); ++i) {
    fields.key = true;
    RecordPtr record = MakeRecord(packets[i].data, fields);
    ASSERT_EQ(decoder.DecodeIppJpeg(record.get(), 2, 0), 0);
    // Zero allows no rounding difference: each picture must equal the reference byte for byte.
    EXPECT_EQ(MaxDifference(CurrentPicture(decoder), reference[i]), 0) << i;
  }
}

}  // namespace
