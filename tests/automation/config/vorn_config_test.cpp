// The camera configuration class against the device simulator on 127.0.0.1.
#include "automation/vorn_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "automation/config_connection.h"
#include "tools/devsim/device_sim.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the callbacks saw, on the library thread.
struct Calls {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<char, long>> seen;  // 'a' ack or 'e' error, value
  long key = 0;
  static void Ack(long key, long status, void* arg) { static_cast<Calls*>(arg)->Add('a', key, status); }
  static void Error(long key, long code, void* arg) { static_cast<Calls*>(arg)->Add('e', key, code); }
  void Add(char kind, long k, long value) {
    std::lock_guard lock(mu);
    key = k;
    seen.emplace_back(kind, value);
    cv.notify_all();
  }
  bool WaitFor(char kind, long value, int ms = 5000) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      for (auto& s : seen)
        if (s.first == kind && s.second == value) return true;
      return false;
    });
  }
  size_t Count(char kind) {
    std::lock_guard lock(mu);
    size_t n = 0;
    for (auto& s : seen) n += s.first == kind;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mu);
    seen.clear();
  }
};

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = fs::temp_directory_path();
    if (const char* t = getenv("VORN_TEST_TMP")) base = t;
    fs::create_directories(base);
    std::string pattern = base + "/cfg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tmp_ = pattern;
    setenv("TMPDIR", tmp_.c_str(), 1);
    devsim::SimConfig c;
    c.channels = 4;
    c.users.push_back(devsim::MakeUser("admin", "pw"));
    ASSERT_TRUE(sim_.Start(c));
    config_.SetArg(&calls_);
    config_.SetAckCallback(&Calls::Ack);
    config_.SetErrorCallback(&Calls::Error);
    config_.SetClientKey(42);
  }
  void TearDown() override {
    config_.Disconnect();
    sim_.Stop();
    unsetenv("TMPDIR");
    fs::remove_all(tmp_);
  }
  // Connects and waits for the configuration.
  bool Connected(const char* address = "127.0.0.1") {
    calls_.Clear();
    char user[] = "admin", password[] = "pw";
    std::string addr = address;
    if (config_.Connect(addr.data(), short(sim_.Port()), user, password, 0) != 0) return false;
    return calls_.WaitFor('a', 0);
  }
  bool Applied() {
    calls_.Clear();
    return config_.Apply() == 0 && calls_.WaitFor('a', 1);
  }
  std::string HeldFirst() { return Text(sim_.ConfigFiles().at(0)); }
  // A device holding `ini` as its first file and no second.
  bool ConnectedWith(const std::string& ini) {
    sim_.SetConfigFiles({Bytes(ini)});
    return Connected();
  }
  std::string KeptFirst() { return Slurp(config_.GetConfigFilePath(0)); }

  std::string tmp_;
  devsim::DeviceSimulator sim_;
  Calls calls_;
  CVORNConfig config_;
};

TEST_F(ConfigTest, ConnectKeepsTwoPrivateFilesThatDisconnectRemoves) {
  EXPECT_EQ(config_.GetVideoChannelCount(), -1);
  EXPECT_EQ(config_.Apply(), -15);
  EXPECT_EQ(config_.Disconnect(), 0);
  ASSERT_TRUE(Connected());
  EXPECT_EQ(calls_.key, 42);
  EXPECT_EQ(config_.GetVideoChannelCount(), 4);
  const std::string first = config_.GetConfigFilePath(0), second = config_.GetConfigFilePath(1);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const std::string folder = fs::path(first).parent_path();
  EXPECT_EQ(fs::path(first).filename(), "configfile1_127.0.0.1.tmp");
  EXPECT_EQ(fs::path(second).filename(), "configfile2_127.0.0.1.tmp");
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(tmp_));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const std::string& p : {first, second}) {
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(Slurp(first), HeldFirst());
  EXPECT_EQ(Slurp(second), Text(sim_.ConfigFiles().at(1)));
  EXPECT_NE(Slurp(first).find("camera_password=cam-pass"), std::string::npos);
  EXPECT_EQ(config_.Disconnect(), 0);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(config_.GetVideoChannelCount(), -1);
}

TEST_F(ConfigTest, EverySetterRoundTripsThroughTheDevice) {
  ASSERT_TRUE(Connected());
  const std::string before = HeldFirst();
  const short ch = 3;
  unsigned char area[kMotionRows][kMotionColumns] = {};
  for (int r = 0; r < kMotionRows; ++r) area[r][r % kMotionColumns] = 1;
  privacyzoneinfo_t zones;
  zones.count = 2;
  int32_t rects[2][4] = {{10, 20, 300, 400}, {1920, 1080, 0, 1080}};
  std::memcpy(zones.rect, rects, sizeof rects);
  fisheyeinfo_t fish;
  fish.reserved = 0xBEEF;
  fish.enabled = true;
  fish.hoffset = 42.5f;
  fish.voffset = 12.25f;
  fish.innerRadius = 0;
  fish.outerRadius = 100;
  fish.startAngle = 270.9f;
  EXPECT_EQ(config_.SetFrameRate(ch, 12), 0);
  EXPECT_EQ(config_.SetQuality(ch, 8), 0);
  EXPECT_EQ(config_.SetBrightness(ch, -8), 0);
  EXPECT_EQ(config_.SetContrast(ch, 7), 0);
  EXPECT_EQ(config_.SetMotionActive(ch, false), 0);
  EXPECT_EQ(config_.SetMotionSensitivity(ch, 11), 0);
  EXPECT_EQ(config_.SetMotionArea(ch, area), 0);
  EXPECT_EQ(config_.SetPrivacyZone(ch, &zones), 0);
  EXPECT_EQ(config_.SetFishEyeInfo(ch, &fish), 0);
  ASSERT_TRUE(Applied());
  const std::string sent = Slurp(config_.GetConfigFilePath(0));
  EXPECT_EQ(HeldFirst(), sent);

  ASSERT_TRUE(Connected());
  EXPECT_EQ(config_.GetFrameRate(ch), 12);
  EXPECT_EQ(config_.GetQuality(ch), 8);
  EXPECT_EQ(config_.GetBrightness(ch), -8);
  EXPECT_EQ(config_.GetContrast(ch), 7);
  EXPECT_FALSE(config_.GetMotionActive(ch));
  EXPECT_TRUE(config_.GetMotionActive(2));
  EXPECT_EQ(config_.GetMotionSensitivity(ch), 11);
  unsigned char back[kMotionRows][kMotionColumns] = {};
  EXPECT_EQ(config_.GetMotionArea(ch, back), 0);
  EXPECT_EQ(std::memcmp(back, area, sizeof area), 0);
  privacyzoneinfo_t zonesBack;
  EXPECT_EQ(config_.GetPrivacyZone(ch, &zonesBack), 0);
  EXPECT_EQ(zonesBack.count, 2);
  EXPECT_EQ(std::memcmp(zonesBack.rect, rects, sizeof rects), 0);
  fisheyeinfo_t fishBack;
  fishBack.reserved = 7;
  EXPECT_EQ(config_.GetFishEyeInfo(ch, &fishBack), 0);
  EXPECT_EQ(fishBack.reserved, 7);
  EXPECT_TRUE(fishBack.enabled);
  EXPECT_FLOAT_EQ(fishBack.hoffset, 42.5f);
  EXPECT_FLOAT_EQ(fishBack.voffset, 12.2f);  // one decimal
  EXPECT_FLOAT_EQ(fishBack.outerRadius, 100.0f);
  EXPECT_FLOAT_EQ(fishBack.startAngle, 270.0f);
  camerainfo_t cam;
  EXPECT_EQ(config_.GetCameraInfo(ch, &cam), 0);
  EXPECT_EQ(cam.status, 1);
  EXPECT_STREQ(cam.name, "Camera 3");
  EXPECT_STREQ(cam.address, "192.168.1.103");
  EXPECT_EQ(cam.port, 554);
  EXPECT_STREQ(cam.uid, "CAM1003");
  EXPECT_STREQ(cam.password, "cam-pass");

  // Only the keys set changed: every other line of the file is as it was.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
  };
  const auto a = lines(before), b = lines(HeldFirst());
  ASSERT_EQ(a.size(), b.size());
  const char* changedKeys[] = {"camera_brightness=", "camera_contrast=", "motion_active=", "motion_sensitivity=",
                               "camera_fisheye_"};
  int changed = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    ++changed;
    bool expected = b[i].rfind("3\\_=", 0) == 0;
    for (const char* k : changedKeys) expected |= b[i].rfind(k, 0) == 0;
    EXPECT_TRUE(expected) << a[i] << " -> " << b[i];
  }
  EXPECT_EQ(changed, 6 + 4 + 6);  // per-channel keys, General lists, fisheye lists
}

TEST_F(ConfigTest, ListRules) {
  struct Case {
    const char* name;
    std::string ini;
    std::function<int(CVORNConfig&)> call;
    int result;
    std::string section, key, value;  // the value after the call
  };
  const std::string general = "[General]\ngeneral_videochannel_number=9\n";
  const Case cases[] = {
      {"contrast", general + "camera_contrast=1,2, 3\n", [](CVORNConfig& c) { return c.SetContrast(2, -4); }, 0,
       "General", "camera_contrast", "1, -4, 3"},
      {"brightness pads", general + "camera_brightness=3, -2\n", [](CVORNConfig& c) { return c.SetBrightness(4, 5); },
       0, "General", "camera_brightness", "3, -2, 0, 5"},
      {"brightness new", general, [](CVORNConfig& c) { return c.SetBrightness(2, 1); }, 0, "General",
       "camera_brightness", "0, 1"},
      {"quality", general, [](CVORNConfig& c) { return c.SetQuality(1, 10); }, 0, "record_program_normal_quality",
       "1\\_", "0, 3, 3, 4, 4, 4, 5, 5, 5"},
      {"frame rate 0", general, [](CVORNConfig& c) { return c.SetFrameRate(1, 0); }, 0,
       "record_program_event_framerate", "1\\_", "0, 1, 0, 15, 1, 0, 7, 1, 0"},
      {"frame rate 31", general, [](CVORNConfig& c) { return c.SetFrameRate(1, 31); }, -1,
       "record_program_normal_framerate", "1\\_", ""},
      {"brightness 8", general, [](CVORNConfig& c) { return c.SetBrightness(1, 8); }, -1, "General",
       "camera_brightness", ""},
      {"privacy x 1921", general + "[camera_privacy]\n1\\_=@Invalid()\n",
       [](CVORNConfig& c) {
         privacyzoneinfo_t z;
         z.count = 1;
         z.rect[0][0] = 1921;
         return c.SetPrivacyZone(1, &z);
       },
       -1, "camera_privacy", "1\\_", "@Invalid()"},
      {"privacy count 5", general,
       [](CVORNConfig& c) {
         privacyzoneinfo_t z;
         z.count = 5;
         return c.SetPrivacyZone(1, &z);
       },
       -1, "camera_privacy", "1\\_", ""},
      {"privacy none", general + "[camera_privacy]\n1\\_=@Rect(1 2 3 4)\n",
       [](CVORNConfig& c) {
         privacyzoneinfo_t z;
         return c.SetPrivacyZone(1, &z);
       },
       0, "camera_privacy", "1\\_", "@Invalid()"},
      {"channel 0", general, [](CVORNConfig& c) { return c.SetContrast(0, 1); }, -1, "General", "camera_contrast", ""},
      {"channel count + 1", general, [](CVORNConfig& c) { return c.SetContrast(10, 1); }, -1, "General",
       "camera_contrast", ""},
      {"long list kept whole", general + "camera_contrast=" + std::string(9 * 12, '1') + ",2\n",
       [](CVORNConfig& c) { return c.SetContrast(2, 3); }, 0, "General", "camera_contrast",
       std::string(9 * 12, '1') + ", 3"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ConnectedWith(c.ini)) << c.name;
    EXPECT_EQ(c.call(config_), c.result) << c.name;
    // Read back by the same profile rules the device's file follows.
    const std::string kept = KeptFirst();
    std::string got;
    std::stringstream s(kept);
    std::string section;
    for (std::string line; std::getline(s, line);) {
      if (!line.empty() && line[0] == '[') section = line.substr(1, line.find(']') - 1);
      else if (section == c.section && line.rfind(c.key + "=", 0) == 0) got = line.substr(c.key.size() + 1);
    }
    EXPECT_EQ(got, c.value) << c.name;
  }
}

TEST_F(ConfigTest, GettersReadTheDevicesTexts) {
  ASSERT_TRUE(ConnectedWith(
      "; device file\n[General]\ngeneral_videochannel_number=2\ngeneral_camera_type=1\n"
      "motion_active=TRUE, true\n[record_program_normal_quality]\n1\\_=7, 3, 3, 4, 4, 4, 5, 5, 5\n"
      "[camera_privacy]\n1\\_=@Invalid()\n2\\_=@Rect(1 2 3 4), junk, @Rect(5 6 7 8)\n"
      "[motion_area]\n1\\_=5, 0, 1, 1, 1, 1, 1, 1, 1, 16384\n2\\_=5\n"));
  EXPECT_EQ(config_.GetQuality(1), 3);
  EXPECT_EQ(config_.GetQuality(2), 3);      // missing: the default
  EXPECT_EQ(config_.GetFrameRate(1), 25);   // camera type 1
  EXPECT_FALSE(config_.GetMotionActive(1));  // only "true" is true
  EXPECT_TRUE(config_.GetMotionActive(2));
  EXPECT_TRUE(config_.GetMotionActive(3));  // out of range
  EXPECT_EQ(config_.GetBrightness(3), -1);
  EXPECT_EQ(config_.GetMotionSensitivity(1), 5);
  privacyzoneinfo_t z;
  EXPECT_EQ(config_.GetPrivacyZone(1, &z), 0);
  EXPECT_EQ(z.count, 0);
  EXPECT_EQ(config_.GetPrivacyZone(2, &z), 0);
  ASSERT_EQ(z.count, 2);
  EXPECT_EQ(z.rect[1][3], 8);
  unsigned char area[kMotionRows][kMotionColumns];
  std::memset(area, 9, sizeof area);
  EXPECT_EQ(config_.GetMotionArea(1, area), 0);
  EXPECT_EQ(area[0][0], 1);
  EXPECT_EQ(area[1][0], 0);
  EXPECT_EQ(area[2][0], 1);
  EXPECT_EQ(area[3][0], 0);
  EXPECT_EQ(area[0][1], 0);
  EXPECT_EQ(area[0][2], 1);
  EXPECT_EQ(area[1][2], 0);
  EXPECT_EQ(area[14][9], 1);
  EXPECT_EQ(area[13][9], 0);
  // A missing column sets every cell of the grid.
  EXPECT_EQ(config_.GetMotionArea(2, area), 0);
  for (int r = 0; r < kMotionRows; ++r)
    for (int c = 0; c < kMotionColumns; ++c) EXPECT_EQ(area[r][c], 1) << r << "," << c;

  // The rest of the file is byte-identical after a set.
  const std::string before = KeptFirst();
  ASSERT_EQ(config_.SetMotionSensitivity(1, 2), 0);
  const std::string after = KeptFirst();
  EXPECT_EQ(after.substr(0, after.find("motion_active")), before.substr(0, before.find("motion_active")));
  EXPECT_NE(after.find("\nmotion_sensitivity=2\n"), std::string::npos) << after;
}

TEST_F(ConfigTest, WithoutAConnection) {
  unsigned char area[kMotionRows][kMotionColumns] = {};
  privacyzoneinfo_t z;
  z.count = 3;
  EXPECT_EQ(config_.GetFrameRate(1), -1);
  EXPECT_EQ(config_.SetContrast(1, 1), -1);
  EXPECT_FALSE(config_.GetMotionActive(1));
  EXPECT_EQ(config_.GetMotionArea(1, area), 0);
  EXPECT_EQ(config_.GetPrivacyZone(1, &z), 0);
  EXPECT_EQ(z.count, 3);
}

TEST_F(ConfigTest, LogStrings) {
  struct Case {
    int code;
    const char* ack;
    const char* error;
  } cases[] = {
      {0, "Connect OK", "Unknown error"},      {1, "Suceed to apply", "Unauthorized IP Address"},
      {2, "Unknown status", "Authorization is failed"}, {-1, "Unknown status", "Unknown error"},
      {-15, "Unknown status", "Not connected"}, {-14, "Unknown status", "Has no config file"},
      {int(0xF0000000), "Unknown status", "Connection is failed"},
      {int(0xF0000002), "Unknown status", "Socket Error"},
      {0x11004, "Unknown status", "Unknown error"}, {0x11005, "Unknown status", "Not used channel"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CVORNConfig::GetAckLogString(c.code), c.ack) << c.code;
    EXPECT_STREQ(CVORNConfig::GetErrorLogString(c.code), c.error) << c.code;
  }
}

TEST_F(ConfigTest, FailuresReachTheErrorCallback) {
  // A refused login: the error callback hears it, no configuration comes.
  sim_.Inject(devsim::Fault::RefuseLogin);
  char user[] = "admin", password[] = "pw", address[] = "127.0.0.1";
  ASSERT_EQ(config_.Connect(address, short(sim_.Port()), user, password, 0), 0);
  EXPECT_TRUE(calls_.WaitFor('e', 3));
  EXPECT_EQ(calls_.Count('a'), 0u);
  EXPECT_EQ(config_.Apply(), -15);
  sim_.Inject(devsim::Fault::None);
  // Nobody listening: connection failed.
  calls_.Clear();
  const uint16_t port = sim_.Port();
  sim_.Stop();
  ASSERT_EQ(config_.Connect(address, short(port), user, password, 0), 0);
  EXPECT_TRUE(calls_.WaitFor('e', long(int32_t(0xF0000000))));
}

TEST_F(ConfigTest, AddressesOnlyNameFilesInsideThePrivateFolder) {
  struct Case {
    const char* address;
    const char* name;
  } cases[] = {{"../x", ".._x"}, {"127.0.0.1", "127.0.0.1"}, {"a/b\\c d:1", "a_b_c_d_1"}, {"..", ".."}};
  for (const Case& c : cases) EXPECT_EQ(FileNameSafe(c.address), c.name) << c.address;
  ASSERT_TRUE(Connected("127.0.0.1"));
  const fs::path first = config_.GetConfigFilePath(0);
  EXPECT_EQ(first.parent_path().parent_path(), fs::path(tmp_));
  // A second delivery replaces the kept files in a fresh private folder.
  ASSERT_TRUE(Connected("localhost"));
  EXPECT_FALSE(fs::exists(first.parent_path()));
  EXPECT_EQ(fs::path(config_.GetConfigFilePath(0)).filename(), "configfile1_localhost.tmp");
}

}  // namespace
