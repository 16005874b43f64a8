// A host records a simulator channel by name through IDispatch: the control
// in a real window, its viewer's panel recording, the file-made event, and
// the files read back by FFmpeg's own readers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/codepage.h"
#include "platform/com/dispatch_table.h"
#include "platform/ui/message_loop.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"
#include "tests/record/support/media_fixtures.h"

namespace {

namespace fs = std::filesystem;
using events_test::CallLog;
using events_test::DirectSink;
using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

std::string Capture(const std::string& command, int* status) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    *status = pclose(pipe);
  }
  return out;
}

class HostRecordingTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    folder_ = fs::temp_directory_path() / ("vorn_host_rec_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_TRUE(host_.Create(nullptr, RECT{0, 0, 410, 310}, WS_POPUP | WS_VISIBLE));
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    sink_ = MakeObject<DirectSink>("host", &log_);
    ComPtr<IConnectionPointContainer> container = ctrl_.As<IConnectionPointContainer>();
    ASSERT_EQ(container->FindConnectionPoint(vorn::IID_IVORNMonitorCtrlEvents, point_.Receive()), S_OK);
    ASSERT_EQ(point_->Advise(static_cast<IDispatch*>(sink_.Get()), &cookie_), S_OK);
    const RECT all{0, 0, 410, 310};
    ASSERT_EQ(ctrl_.As<IOleObject>()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host_.m_hWnd, &all), S_OK);
  }
  void TearDown() override {
    if (point_) point_->Unadvise(cookie_);
    if (ctrl_) ctrl_.As<IOleObject>()->Close(OLECLOSE_NOSAVE);
    ctrl_.Reset();
    if (host_.m_hWnd) host_.DestroyWindow();
    fs::remove_all(folder_);
    TempRegistryFolderTest::TearDown();
  }
  HRESULT Invoke(const char16_t* name, WORD flags, std::initializer_list<Variant> args) {
    return host_test::Invoke(ctrl_.Get(), name, flags, args);
  }
  HRESULT Call(const char16_t* name, std::initializer_list<Variant> args) { return host_test::Call(ctrl_.Get(), name, args); }
  // The host's loop, for `ms` or until `done`.
  bool Pump(int ms, const std::function<bool()>& done = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      plat::PumpUntilIdle();
      if (done && done()) return true;
      if (std::chrono::steady_clock::now() > end) return !done;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::vector<events_test::Call> FileMade() {
    std::vector<events_test::Call> out;
    for (auto& c : sink_->Calls())
      if (c.name == "RecordingFileMade") out.push_back(c);
    return out;
  }
  static std::u16string U16(const std::string& s) { return plat::DecodeText(plat::CP_UTF8, s).value_or(u""); }

  fs::path folder_;
  plat::Window host_;
  ComPtr<CVORNMonitorCtrl> ctrl_;
  CallLog log_;
  ComPtr<DirectSink> sink_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

TEST_F(HostRecordingTest, RecordsAChannelIntoAviWithCaptionsAndTellsTheHost) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(Invoke(u"IconStyle", DISPATCH_PROPERTYPUT, {Variant(int32_t(3))}), S_OK);  // AVI recordings
  ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), 7, sim.Port()), S_OK);
  ASSERT_TRUE(Pump(8000, [&] {
    CConnectionRecord* r = ctrl_->Connections().FindByKey(7);
    return r && r->state.load() == kStateLoggedIn;
  }));
  ASSERT_EQ(Call(u"Play", {Variant(int32_t(7)), Variant(int32_t(1)), Variant(int32_t(5)), Variant(int32_t(10))}), S_OK);
  ASSERT_TRUE(Pump(8000, [&] { return ctrl_->Connections().FindByKey(7)->state.load() == kStatePlaying; }));
  // The channel's sound plays and is recorded with the picture.
  ASSERT_EQ(Invoke(u"AudioPlay", DISPATCH_PROPERTYPUT, {Variant(int32_t(7)), Variant(int32_t(1))}), S_OK);
  Pump(1000);

  const std::u16string dir = U16(folder_.string());
  // Names that leave the folder are refused and write nothing.
  EXPECT_EQ(Call(u"StartRecordingEx", {Variant(int32_t(7)), Variant(dir.c_str()), Variant(u"../door.avi"),
                                        Variant(int32_t(0))}),
            S_FALSE);
  EXPECT_TRUE(fs::is_empty(folder_));

  ASSERT_EQ(Call(u"StartRecordingEx", {Variant(int32_t(7)), Variant(dir.c_str()), Variant(u"door.avi"),
                                        Variant(int32_t(0))}),
            S_OK);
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
