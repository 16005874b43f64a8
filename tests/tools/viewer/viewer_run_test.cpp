// The host program run as a user runs it: a child process with its own
// registry folder, checked through its output and the PNG it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "tests/control/core/temp_registry_folder.h"
#include "tests/render/gl/fisheye_reference.h"
#include "tools/devsim/device_sim.h"

namespace {

struct ViewerOutput {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  unsigned Pixel(int x, int y) const {
    const unsigned char* p = &rgb[size_t(y * width + x) * 3];
    return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
  }
};

bool LoadPng(const std::string& path, Png* png) {
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &png->width, &png->height, &channels, 3);
  if (!data) return false;
  png->rgb.assign(data, data + size_t(png->width) * size_t(png->height) * 3);
  stbi_image_free(data);
  return true;
}

// A 320x240 shot of a 2x2 grid: each panel's centre patch shows a picture,
// and no two panels the same one (the average over a patch, as the moving
// picture has stripes).
void ExpectFourDistinctPanels(const Png& shot) {
  std::vector<unsigned> centres;
  for (auto [x, y] : {std::pair{80, 60}, {240, 60}, {80, 180}, {240, 180}}) {
    unsigned long r = 0, g = 0, b = 0;
    for (int dy = -10; dy < 10; ++dy)
      for (int dx = -10; dx < 10; ++dx) {
        const unsigned p = shot.Pixel(x + dx, y + dy);
        r += p >> 16;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
      }
    EXPECT_GT(r + g + b, 400u * 20) << "panel at " << x << "," << y << " shows no picture";
    centres.push_back(unsigned(r / 400) << 16 | unsigned(g / 400) << 8 | unsigned(b / 400));
  }
  for (size_t i = 0; i < centres.size(); ++i)
    for (size_t j = i + 1; j < centres.size(); ++j) EXPECT_NE(centres[i], centres[j]) << i << " and " << j;
}

class ViewerRun : public TempRegistryFolderTest {
 protected:
  // Runs `prefix vorn-viewer args` through the shell, output to files.
  ViewerOutput Viewer(const std::string& args, const std::string& prefix = "VORN_HEADLESS=1",
                      const std::string& input = "/dev/null") {
    const std::string out = dir_ + "/out.txt", err = dir_ + "/err.txt";
    const std::string command =
        prefix + " '" VORN_VIEWER_PATH "' " + args + " <'" + input + "' >'" + out + "' 2>'" + err + "'";
    ViewerOutput run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }
};

TEST_F(ViewerRun, HeadlessScreenshotShowsTheControlBackgroundOverTheHostWindow) {
  const std::string png = dir_ + "/shot.png";
  const ViewerOutput run = Viewer("--idle --size 160x100 --after 50 --screenshot '" + png + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("headless"), std::string::npos) << run.err;
  Png shot;
  ASSERT_TRUE(LoadPng(png, &shot));
  EXPECT_EQ(shot.width, 160);
  EXPECT_EQ(shot.height, 100);
  // The control fills the window and paints black over the host's grey.
  for (auto [x, y] : {std::pair{0, 0}, {80, 50}, {159, 99}}) EXPECT_EQ(shot.Pixel(x, y), 0x000000u) << x << "," << y;
}

TEST_F(ViewerRun, ScriptPrintsEachCallWithItsResultAndReportsBadLines) {
  const std::string script = dir_ + "/calls.txt";
  std::ofstream(script) << "# settings\n"
                           "get_Division\n"
                           "put_Stretch 1\n"
                           "get_Stretch\n"
                           "wait 30\n"
                           "put_RGBMode \"32\"\n"
                           "get_RGBMode\n"
                           "put_AudioPlay 7 1\n"
                           "put_Stretch 1 2\n"
                           "NoSuchMember 1 \"a\"\n"
                           "put_Stretch \"unclosed\n";
  const ViewerOutput run = Viewer("--script '" + script + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            "get_Division -> 0x00000000 1\n"
            "put_Stretch 1 -> 0x00000000\n"
            "get_Stretch -> 0x00000000 1\n"
            "put_RGBMode \"32\" -> 0x00000000\n"
            "get_RGBMode -> 0x00000000 32\n"
            "put_AudioPlay 7 1 -> 0x00000001\n"
            "NoSuchMember 1 \"a\" -> 0x80020006\n");
  // A call that does not fit its member is refused by the script, not sent.
  EXPECT_NE(run.err.find("script line 9: put_Stretch takes newVal"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("script line 11"), std::string::npos) << run.err;

  std::ofstream(dir_ + "/stdin.txt") << "get_MicVolume\n";
  const ViewerOutput fromStdin = Viewer("--script -", "VORN_HEADLESS=1", dir_ + "/stdin.txt");
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, "get_MicVolume -> 0x00000000 52000\n");
}

TEST_F(ViewerRun, ScriptConnectsToADeviceAndPrintsTheEventsItFires) {
  devsim::DeviceSimulator sim;
  devsim::SimConfig config;
  config.users.push_back(devsim::MakeUser("admin", "secret"));
  std::string error;
  ASSERT_TRUE(sim.Start(config, &error)) << error;
  const std::string port = std::to_string(sim.Port());
  const std::string script = dir_ + "/connect.txt";
  std::ofstream(script) << "ConnectEx2 1 0 \"127.0.0.1\" " << port << " \"admin\" \"secret\" 0\n"
                        << "wait 1500\n"
                        << "get_ConnectionOf 1\n"
                        << "DisconnectEx 1\n";
  const ViewerOutput run = Viewer("--script '" + script + "'");
  sim.Stop();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string call = "ConnectEx2 1 0 \"127.0.0.1\" " + port + " \"admin\" \"secret\" 0 -> 0x00000000\n";
  const size_t called = run.out.find(call);
  const size_t connected = run.out.find("event AckReceived2 1 1 0\n");
  ASSERT_NE(called, std::string::npos) << run.out;
  ASSERT_NE(connected, std::string::npos) << run.out;
  EXPECT_LT(called, connected);
  EXPECT_NE(run.out.find("get_ConnectionOf 1 -> 0x00000000 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("DisconnectEx 1 -> 0x00000000\n"), std::string::npos) << run.out;
}

// A host reaches the console log and de-interlacing by name; the log takes
// only folders below its base.
TEST_F(ViewerRun, ScriptSetsTheConsoleLogAndDeinterlacing) {
  const std::string script = dir_ + "/log.txt";
  std::ofstream(script) << "put_PrintLogPath \"" << dir_ << "/log/site\"\n"
                        << "put_PrintLogPath \"/etc\"\n"
                        << "put_PrintLog 1\n"
                        << "put_Deinterlace 1\n"
                        << "get_Deinterlace\n";
  const ViewerOutput run = Viewer("--script '" + script + "'", "VORN_HEADLESS=1 VORN_LOG_DIR='" + dir_ + "/log'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "put_PrintLogPath \"" + dir_ + "/log/site\" -> 0x00000000\n"
                     "put_PrintLogPath \"/etc\" -> 0x80070057\n"
                     "put_PrintLog 1 -> 0x00000000\n"
                     "put_Deinterlace 1 -> 0x00000000\n"
                     "get_Deinterlace -> 0x00000000 1\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/log/site"));
}

TEST_F(ViewerRun, OptionsAreCheckedAndDefaultsStillPrint) {
  for (const char* bad : {"--size 0x10", "--size 640", "--after soon", "--script", "--bogus"}) {
    const ViewerOutput run = Viewer(bad);
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("usage"), std::string::npos) << bad;
  }
  const ViewerOutput run = Viewer("--defaults");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("RGBMode = 100\n"), std::string::npos);
  EXPECT_NE(run.out.find("BufferingTime = 200\n"), std::string::npos);
}

// A damaged registry stops the start with the file and the reason, and the
// file stays as it was; an empty one is an empty registry.
TEST_F(ViewerRun, DamagedRegistryIsNamedWithItsReasonAndEmptyOneStarts) {
  const std::string machine = dir_ + "/machine.reg";
  const std::string damaged = "VORNREG\t1\nsz\tv\tx\nend\n";
  std::ofstream(machine, std::ios::binary) << damaged;
  const ViewerOutput bad = Viewer("--defaults");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("DllRegisterServer failed (0x80040150): registry file " + machine +
                         " is damaged (line 2: a value before any key); it is left as it is"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(ReadFile(machine), damaged);

  std::ofstream(machine, std::ios::trunc);
  const ViewerOutput empty = Viewer("--defaults");
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_NE(empty.out.find("RGBMode = 100\n"), std::string::npos);
}

TEST_F(ViewerRun, UnderXvfbTheControlIsShownInARealWindow) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string png = dir_ + "/shown.png";
  // The X11 and D-Bus libraries the presenter loads keep a few blocks until
  // exit; the headless runs above leak-check the program itself.
  const ViewerOutput run = Viewer("--idle --size 120x80 --after 200 --screenshot '" + png + "'",
                                  "env -u VORN_HEADLESS ASAN_OPTIONS=detect_leaks=0 xvfb-run -a");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("showing the control in a window"), std::string::npos) << run.err;
  // Read back from the window's renderer, not the framebuffer.
  Png shot;
  ASSERT_TRUE(LoadPng(png, &shot));
  EXPECT_EQ(shot.width, 120);
  EXPECT_EQ(shot.height, 80);
  EXPECT_EQ(shot.Pixel(60, 40), 0x000000u);
}

}  // namespace

namespace {

// The main job: with no script the viewer starts its own simulator and shows
// four live channels in a 2x2 grid; each channel has a picture of its own.
TEST_F(ViewerRun, LiveViewShowsFourSimulatedChannelsInAGrid) {
  const std::string png = dir_ + "/grid.png";
  const ViewerOutput run = Viewer("--size 320x240 --channels 4 --after 3000 --screenshot '" + png + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("device simulator on 127.0.0.1:"), std::string::npos) << run.err;
  Png shot;
  ASSERT_TRUE(LoadPng(png, &shot));
  ExpectFourDistinctPanels(shot);
}

}  // namespace

namespace {

// Liveness under load, not a performance figure: with sixteen live panels the
// script's wait ends on time, SIGTERM ends the program within its bound, and
// the once-a-second counters agree with each other.
TEST_F(ViewerRun, ManyPanelsLeaveTheLoopLiveAndTheirCountersConsistent) {
  constexpr int kChannels = 16;
  devsim::DeviceSimulator sim;
  devsim::SimConfig config;
  config.channels = kChannels;
  config.width = 176;
  config.height = 144;
  config.record = false;
  config.users.push_back(devsim::MakeUser("admin", "secret"));
  std::string error;
  ASSERT_TRUE(sim.Start(config, &error)) << error;
  auto scriptWaiting = [&](int waitMs) {
    std::ostringstream text;
    text << "put_Division " << kChannels << "\n";
    for (int k = 1; k <= kChannels; ++k)
      text << "ConnectEx2 " << k << " 0 \"127.0.0.1\" " << sim.Port() << " \"admin\" \"secret\" 1\n";
    text << "wait 1500\n";
    for (int k = 1; k <= kChannels; ++k) text << "Play " << k << " " << k << " 5 25\n";
    text << "wait " << waitMs << "\n";
    const std::string path = dir_ + "/many_" + std::to_string(waitMs) + ".txt";
    std::ofstream(path) << text.str();
    return path;
  };
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  };

  // The waits add up to 3.5 s; connecting and teardown take a little more.
  const Clock::time_point started = Clock::now();
  const ViewerOutput run = Viewer("--size 704x576 --stats --script '" + scriptWaiting(2000) + "'");
  const auto took = msSince(started);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(took, 15000) << "the script's waits did not end on time";
  std::istringstream lines(run.out);
  std::string line;
  int seconds = 0, rows = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("stats process ", 0) == 0) ++seconds;
    int panel = -1;
    unsigned long long received = 0, decoded = 0, drawn = 0, dropped = 0;
    if (std::sscanf(line.c_str(), "stats %d %llu %llu %llu %llu", &panel, &received, &decoded, &drawn, &dropped) != 5)
      continue;
    ++rows;
    EXPECT_LE(drawn, decoded) << line;
    EXPECT_LE(decoded, received) << line;
  }
  EXPECT_GE(seconds, 3) << run.out;
  EXPECT_GT(rows, 0) << run.out;

  // A long wait that SIGTERM cuts short.
  const std::string out = dir_ + "/term_out.txt";
  const std::string script = scriptWaiting(600000);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("VORN_HEADLESS", "1", 1);
    if (!freopen(out.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execl(VORN_VIEWER_PATH, VORN_VIEWER_PATH, "--size", "704x576", "--stats", "--script", script.c_str(), nullptr);
    _exit(127);
  }
  // Until every panel draws.
  for (int i = 0; i < 300 && ReadFile(out).find("stats " + std::to_string(kChannels - 1) + " ") == std::string::npos;
       ++i)
    usleep(50 * 1000);
  usleep(1000 * 1000);
  const Clock::time_point terminated = Clock::now();
  kill(child, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && msSince(terminated) < 10000) usleep(5 * 1000);
  const auto stopMs = msSince(terminated);
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  sim.Stop();
  ASSERT_EQ(ended, child) << "SIGTERM did not end the program";
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_LT(stopMs, 3000) << "SIGTERM took " << stopMs << " ms";
  RecordProperty("sigterm_ms", std::to_string(stopMs));
  std::printf("many panels: script run %lld ms, SIGTERM ended it in %lld ms\n", (long long)took, (long long)stopMs);
}

}  // namespace

namespace {

// The host's script turns hardware decoding on (the CPU stand-in): the grid's
// four live channels are drawn through the Direct3D path, and the screenshot
// shows each with a picture of its own.
TEST_F(ViewerRun, TheScriptsHardwareSwitchShowsFourChannelsThroughDirect3D) {
  devsim::DeviceSimulator sim;
  devsim::SimConfig config;
  config.channels = 4;
  config.width = 176;
  config.height = 144;
  config.record = false;
  config.users.push_back(devsim::MakeUser("admin", "secret"));
  std::string error;
  ASSERT_TRUE(sim.Start(config, &error)) << error;
  std::ostringstream text;
  text << "put_Division 4\nput_SetHWDecodingFlag 1\n";
  for (int k = 1; k <= 4; ++k)
    text << "ConnectEx2 " << k << " 0 \"127.0.0.1\" " << sim.Port() << " \"admin\" \"secret\" 1\n";
  text << "wait 1500\n";
  for (int k = 1; k <= 4; ++k) text << "Play " << k << " " << k << " 5 25\n";
  text << "wait 2500\n";
  // The host's load tick, the adapter classification and the library choice.
  text << "SetHardLoadProcessingHW\nget_IsEnableMemory\nput_SetQtFlag 0\n";
  const std::string script = dir_ + "/hardware.txt", png = dir_ + "/hardware.png";
  std::ofstream(script) << text.str();
  const ViewerOutput run = Viewer("--size 320x240 --stats --script '" + script + "' --screenshot '" + png + "'",
                                  "VORN_HEADLESS=1 VORN_DEBUG=1 VORN_HW_DECODER=software");
  sim.Stop();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("put_SetHWDecodingFlag 1 -> 0x0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("SetHardLoadProcessingHW -> 0x00000000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("get_IsEnableMemory -> 0x00000000 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("put_SetQtFlag 0 -> 0x00000000"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("viewer: Direct3D path on for 4 panels"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("no Direct3D device"), std::string::npos) << run.err;
  size_t attached = 0;
  for (size_t at = 0; (at = run.err.find("Direct3D path: the panel draws on a new device", at)) != std::string::npos;
       ++at)
    ++attached;
  EXPECT_GE(attached, 4u) << "each panel takes its connection's device\n" << run.err;
  Png shot;
  ASSERT_TRUE(LoadPng(png, &shot));
  ASSERT_EQ(shot.width, 320);
  ExpectFourDistinctPanels(shot);
}

}  // namespace
// PTZ from the host: the panel's PTZ control logs in over its own connection,
// its status reaches the host as an event, and the host can fetch it.
TEST_F(ViewerRun, StartPtzLogsThePanelsControlInAndTheHostSeesItsStatus) {
  devsim::DeviceSimulator sim;
  devsim::SimConfig config;
  config.users.push_back(devsim::MakeUser("admin", "secret"));
  config.ptz[1].presets = {{1, "Door"}, {3, "Gate"}};
  std::string error;
  ASSERT_TRUE(sim.Start(config, &error)) << error;
  const std::string script = dir_ + "/ptz.txt";
  std::ofstream(script) << "ConnectEx2 1 0 \"127.0.0.1\" " << sim.Port() << " \"admin\" \"secret\" 1\n"
                        << "wait 1500\nPlay 1 1 5 25\nwait 1000\nStartPTZEx 1\nwait 1500\n"
                        << "GetIVORNPtzCtrlEx 1\nGetIVORNPtzCtrlEx 77\nStopPTZEx 1\nwait 300\nGetIVORNPtzCtrlEx 1\n";
  const ViewerOutput run = Viewer("--script '" + script + "'");
  std::vector<std::string> said;
  for (const auto& r : sim.PtzRequests()) said.push_back(r.Describe());
  sim.Stop();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("StartPTZEx 1 -> 0x00000000\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("event AckPtzReceived2 1 1 0\n"), std::string::npos) << run.out;
  const size_t first = run.out.find("GetIVORNPtzCtrlEx 1 -> 0x00000000 object\n");
  EXPECT_NE(first, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("GetIVORNPtzCtrlEx 77 -> 0x00000001 null\n"), std::string::npos) << run.out;
  // Stopping releases the control.
  EXPECT_NE(run.out.find("GetIVORNPtzCtrlEx 1 -> 0x00000001 null\n", first), std::string::npos) << run.out;
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[0], "open");
  EXPECT_NE(std::find(said.begin(), said.end(), "stop"), said.end());
  EXPECT_EQ(said.back(), "close");
  // Nothing printed the password.
  EXPECT_EQ(run.err.find("secret"), std::string::npos);
}

namespace {

// The host turns a panel's fisheye view on by name: the event names its
// values and the screenshot shows the connection's still picture dewarped as
// the CPU model of the view computes it.
TEST_F(ViewerRun, AFisheyeSettingByNameShowsThePanelDewarpedInTheScreenshot) {
  const int pw = 320, ph = 240;
  const fisheye_ref::Planes still = fisheye_ref::Synthetic(pw, ph);
  const std::string raw = dir_ + "/still.yuv", clip = dir_ + "/still.h264", decoded = dir_ + "/decoded.yuv";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < 50; ++i)
      for (const auto* plane : {&still.y, &still.u, &still.v})
        out.write(reinterpret_cast<const char*>(plane->data()), std::streamsize(plane->size()));
  }
  const std::string encode = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -r 25 -i '" + raw +
                             "' -c:v libx264 -g 10 -bf 0 -crf 10 -pix_fmt yuv420p '" + clip + "'";
  ASSERT_EQ(std::system(encode.c_str()), 0);
  // What the viewer's decoder makes of it: FFmpeg's H.264 decoding is exact.
  const std::string decode =
      "ffmpeg -loglevel error -y -i '" + clip + "' -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + decoded + "'";
  ASSERT_EQ(std::system(decode.c_str()), 0);
  fisheye_ref::Planes picture;
  picture.width = pw, picture.height = ph, picture.yPitch = pw, picture.cPitch = pw / 2;
  {
    const std::string bytes = ReadFile(decoded);
    ASSERT_EQ(bytes.size(), size_t(pw) * ph * 3 / 2);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    picture.y.assign(b, b + pw * ph);
    picture.u.assign(b + pw * ph, b + pw * ph * 5 / 4);
    picture.v.assign(b + pw * ph * 5 / 4, b + pw * ph * 3 / 2);
  }

  devsim::DeviceSimulator sim;
  devsim::SimConfig config;
  config.channels = 1;
  config.clipPath = clip;
  config.record = false;
  config.users.push_back(devsim::MakeUser("admin", "secret"));
  std::string error;
  ASSERT_TRUE(sim.Start(config, &error)) << error;
  std::ostringstream text;
  text << "put_Division 1\nConnectEx2 1 0 \"127.0.0.1\" " << sim.Port() << " \"admin\" \"secret\" 1\nwait 1000\n"
       << "Play 1 1 5 25\nwait 1500\nput_FisheyeSetting 1 \"1|0.5|0.5|0.1|0.5|90\"\nwait 2000\n";
  const std::string script = dir_ + "/fisheye.txt", png = dir_ + "/fisheye.png";
  std::ofstream(script) << text.str();
  const ViewerOutput run = Viewer("--size 320x240 --script '" + script + "' --screenshot '" + png + "'");
  sim.Stop();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("put_FisheyeSetting 1 \"1|0.5|0.5|0.1|0.5|90\" -> 0x0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("event FisheyeSelected 1 \"1|1|0.500000|0.500000|0.100000|0.500000|90.000000\""),
            std::string::npos)
      << run.out;
  Png shot;
  ASSERT_TRUE(LoadPng(png, &shot));
  ASSERT_EQ(shot.width, pw);
  ASSERT_EQ(shot.height, ph);

  // The panel fills the window. The middle of the view is compared: away
  // from the captions, the strip seam and the wrap columns.
  const auto compare = [&](const fisheye_ref::Params& params, int* over) {
    const std::vector<uint8_t> expected = fisheye_ref::Dewarp(picture, params, pw, ph);
    int worst = 0;
    *over = 0;
    for (int y = ph / 4; y < ph * 3 / 4; ++y) {
      if (std::abs(y - ph / 2) <= 1) continue;
      for (int x = pw / 8; x < pw * 7 / 8; ++x) {
        const unsigned got = shot.Pixel(x, y);
        const uint8_t* want = &expected[(size_t(y) * pw + x) * 3];
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int((got >> (16 - 8 * k)) & 0xFF) - int(want[k])));
        worst = std::max(worst, d);
        *over += d > 3;
      }
    }
    return worst;
  };
  int over = 0;
  const int worst = compare({0.5f, 0.5f, 0.1f, 0.5f, 90.0f}, &over);
  std::printf("fisheye screenshot: largest difference against the CPU model %d, %d pixels above 3\n", worst, over);
  // The decoded picture's fine detail costs the GPU's sampling a few levels
  // more than a smooth picture does.
  EXPECT_LE(worst, 8);
  EXPECT_LT(over, (pw * 3 / 4) * (ph / 2) / 50);
  // Another start angle is another picture.
  EXPECT_GT(compare({0.5f, 0.5f, 0.1f, 0.5f, 0.0f}, &over), 40);
}

}  // namespace
