// A host records a simulator channel by name through IDispatch: the control
// in a real window, its viewer's panel recording, the file-made event, and
// the files read back by FFmpeg's own readers.
#include "tests/record/host/host_recording_fixture.h"

namespace {

using namespace hostrec;

TEST_F(HostRecordingTest, RecordsAChannelIntoAviWithCaptionsAndTellsTheHost) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(Invoke(u"IconStyle", DISPATCH_PROPERTYPUT, {Variant(int32_t(3))}), S_OK);  // AVI recordings
  ConnectAndPlay(sim, 7, 1);
  if (HasFatalFailure()) return;
  // The channel's sound plays and is recorded with the picture.
  ASSERT_EQ(Invoke(u"AudioPlay", DISPATCH_PROPERTYPUT, {Variant(int32_t(7)), Variant(int32_t(1))}), S_OK);
  Pump(1000);

  // Names that leave the folder, or hold control characters, are refused
  // and write nothing.
  for (const char* refused : {"../door.avi", "door\r.avi", "door.avi\n", "a\tb.avi", "\x1b[2J.avi", "del\x7f.avi"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(StartRecordingEx(7, folder_.string(), refused), S_FALSE);
    EXPECT_TRUE(fs::is_empty(folder_));
  }

  ASSERT_EQ(StartRecordingEx(7, folder_.string(), "door.avi"), S_OK);
  Pump(3000);
  ASSERT_EQ(Call(u"StopRecordingEx", {Variant(int32_t(7))}), S_OK);
  ASSERT_TRUE(Pump(5000, [&] { return !FileMade().empty(); })) << "no RecordingFileMade";
  Pump(200);
  const auto made = FileMade();
  ASSERT_EQ(made.size(), 1u);
  int32_t key = 0, status = 0;
  ASSERT_EQ(made[0].args.size(), 3u);
  made[0].args[0].ToI4(&key);
  made[0].args[1].ToI4(&status);
  const VARIANT& name = made[0].args[2];
  ASSERT_EQ(name.vt, VT_BSTR);
  const std::string path = plat::EncodeText(plat::CP_UTF8, std::u16string_view(name.bstrVal, SysStringLen(name.bstrVal))).value_or("");
  EXPECT_EQ(key, 7);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(path, (folder_ / "door.avi").string());
  ASSERT_TRUE(fs::exists(path));
  // A given name needs no channel folder: nothing else is made.
  EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"door.avi", "door.smi"}));

  int rc = -1;
  const std::string probe =
      Capture("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,nb_read_frames -of csv=p=0 '" +
              path + "'",
          &rc);
  EXPECT_EQ(rc, 0) << probe;
  EXPECT_EQ(probe.rfind("h264,", 0), 0u) << probe;
  const int frames = std::atoi(probe.c_str() + probe.find(',') + 1);
  EXPECT_GE(frames, 20) << probe;  // 10 fps for about three seconds, plus the empty frames between
  // The device's G.711 track, decoded, lasts as long as the picture.
  auto v = rectest::ProbeStream(path, "v");
  auto a = rectest::ProbeStream(path, "a");
  ASSERT_EQ(a["codec_name"], "pcm_s16le") << "no audio stream";
  ASSERT_EQ(a["sample_rate"], "8000");
  const double videoSeconds = std::atof(v["duration"].c_str());
  const double audioSeconds = std::atof(a["nb_frames"].c_str()) / 8000.0;
  EXPECT_GT(videoSeconds, 1.5);
  EXPECT_NEAR(audioSeconds, videoSeconds, 0.5);
  EXPECT_EQ(rectest::DecodeErrors(path), "");

  const std::string smi = (folder_ / "door.smi").string();
  const std::string captions = Capture("ffmpeg -v error -f sami -i '" + smi + "' -f srt - 2>&1", &rc);
  EXPECT_EQ(rc, 0) << captions;
  EXPECT_NE(captions.find("-->"), std::string::npos) << captions;

  sim.Stop();
}

}  // namespace
