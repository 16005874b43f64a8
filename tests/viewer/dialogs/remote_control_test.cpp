#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "decode/digest.h"
#include "platform/registry/registry.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/message_loop.h"
#include "viewer/remote_control.h"

extern char** environ;

namespace {

using vorn::viewer::RemoteTarget;
using S = plat::DialogStep;

std::string TempBase() { return getenv("VORN_TEST_TMP") ? getenv("VORN_TEST_TMP") : "/tmp"; }

std::string MakeTempDir(const char* name) {
  std::filesystem::create_directories(TempBase());
  std::string pattern = TempBase() + "/" + name + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A loopback port nobody listens on (bound, then let go).
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

bool CanConnect(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Debian's nginx on 127.0.0.1 with Basic authorisation, its configuration
// and logs in a temporary folder.
class Nginx {
 public:
  bool Start() {
    const char* binary = "/usr/sbin/nginx";
    if (access(binary, X_OK) != 0) return false;
    dir_ = MakeTempDir("nginx");
    port_ = FreePort();
    std::ofstream(dir_ + "/htpasswd") << "user:{PLAIN}pass\n";
    // Files, not "return": a return answers before the authorisation phase.
    std::filesystem::create_directories(dir_ + "/www");
    std::ofstream(dir_ + "/www/ok.html") << "<html>ok</html>";
    std::ofstream(dir_ + "/www/error.html") << "<html>Error 3</html>";
    std::ofstream(dir_ + "/www/big.html") << std::string(3000, 'x');
    std::ofstream conf(dir_ + "/nginx.conf");
    conf << "daemon off;\nmaster_process off;\npid " << dir_ << "/nginx.pid;\nerror_log " << dir_
         << "/error.log;\nevents {}\nhttp {\n"
         << "  client_body_temp_path " << dir_ << "/body;\n  proxy_temp_path " << dir_ << "/proxy;\n"
         << "  fastcgi_temp_path " << dir_ << "/fcgi;\n  uwsgi_temp_path " << dir_ << "/uwsgi;\n"
         << "  scgi_temp_path " << dir_ << "/scgi;\n"
         << "  log_format keys '$request|$http_authorization|$http_accept';\n"
         << "  access_log " << dir_ << "/access.log keys;\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
         << "    auth_basic \"device\";\n    auth_basic_user_file " << dir_ << "/htpasswd;\n"
         << "    root " << dir_ << "/www;\n    default_type text/html;\n"
         << "    location /isp/ { try_files /ok.html =404; }\n"
         << "    location /error { try_files /error.html =404; }\n"
         << "    location /big { try_files /big.html =404; }\n"
         << "    location /moved { return 302 http://127.0.0.1:" << port_ << "/isp/x; }\n"
         << "  }\n}\n";
    conf.close();
    std::string c = dir_ + "/nginx.conf", p = dir_;
    char* argv[] = {const_cast<char*>(binary), const_cast<char*>("-p"), p.data(), const_cast<char*>("-c"), c.data(),
                    nullptr};
    if (posix_spawn(&pid_, binary, nullptr, nullptr, argv, environ) != 0) return false;
    for (int i = 0; i < 100 && !CanConnect(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return CanConnect(port_);
  }
  ~Nginx() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  int port() const { return port_; }
  std::string AccessLog() const { return Slurp(dir_ + "/access.log"); }
  size_t Requests() const {
    const std::string log = AccessLog();
    return size_t(std::count(log.begin(), log.end(), '\n'));
  }
  // nginx writes its access log line when the answer is done.
  void WaitForLog(size_t lines) const {
    for (int i = 0; i < 100 && Requests() < lines; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

 private:
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

class RemoteKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nginx.Start()) GTEST_SKIP() << "nginx could not start";
    target.deviceAddress = "127.0.0.1";
    target.devicePort = int16_t(nginx.port());
    target.userId = "user";
    target.password = "pass";
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(nginx.port()) + path; }
  Nginx nginx;
  RemoteTarget target;
};

TEST_F(RemoteKeyTest, KeysSendTheirQueriesWithBasicAuthorisation) {
  EXPECT_EQ(vorn::viewer::SendRemoteKey(target, 2), 0);
  nginx.WaitForLog(1);
  EXPECT_EQ(nginx.AccessLog(), "GET /isp/appispky.cgi?btUp=%E2%96%B2 HTTP/1.1|Basic dXNlcjpwYXNz|text/html\n");
  EXPECT_EQ(vorn::viewer::SendRemoteKey(target, 9), 0);
  nginx.WaitForLog(2);
  EXPECT_NE(nginx.AccessLog().find("GET /isp/appispky.cgi? HTTP/1.1|"), std::string::npos);
  EXPECT_EQ(vorn::viewer::SendRemoteKey(target, 4), 0);
  nginx.WaitForLog(3);
  EXPECT_NE(nginx.AccessLog().find("GET /isp/appispky.cgi?btLe=%E2%97%802 HTTP/1.1|"), std::string::npos);
  for (int key : {1, 7, 13, 14, 25, 42}) EXPECT_EQ(vorn::viewer::SendRemoteKey(target, key), 0) << key;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(nginx.Requests(), 3u);
}

TEST_F(RemoteKeyTest, FailedAnswersAndUnsafeAddressesReturnMinusOne) {
  RemoteTarget wrong = target;
  wrong.password = "nope";
  EXPECT_EQ(vorn::viewer::SendRemoteKey(wrong, 2), -1);  // 401
  std::string answer;
  struct Case {
    const char* path;
    int ok;
  } cases[] = {{"/missing", 0}, {"/error", 0}, {"/isp/x", 1}, {"/moved", 0}};
  for (const auto& c : cases) EXPECT_EQ(vorn::viewer::HttpGetWithAuth(Url(c.path), "user", "pass", &answer), c.ok) << c.path;
  nginx.WaitForLog(5);
  const size_t seen = nginx.Requests();
  EXPECT_EQ(seen, 5u);  // the redirect was not followed
  for (const char* address : {"a@b", "a/b", "a#b", "127.0.0.1@evil", "a b", ""}) {
    RemoteTarget bad = target;
    bad.deviceAddress = address;
    EXPECT_EQ(vorn::viewer::SendRemoteKey(bad, 2), -1) << address;
  }
  // A URL that does not fit is refused, never cut.
  RemoteTarget longName = target;
  longName.deviceAddress = std::string(240, 'a');
  EXPECT_EQ(vorn::viewer::SendRemoteKey(longName, 2), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(nginx.Requests(), seen);
}

TEST_F(RemoteKeyTest, AnswersAreCutTo2047Bytes) {
  std::string answer;
  EXPECT_EQ(vorn::viewer::HttpGetWithAuth(Url("/big"), "user", "pass", &answer), 1);
  EXPECT_EQ(answer.size(), 2047u);
  EXPECT_EQ(answer, std::string(2047, 'x'));
  // Long credentials are sent whole.
  EXPECT_EQ(vorn::viewer::HttpGetWithAuth(Url("/isp/x"), std::string(23, 'u'), std::string(127, 'p'), &answer), 0);
  nginx.WaitForLog(2);
  const std::string log = nginx.AccessLog();
  const std::string joined = std::string(23, 'u') + ":" + std::string(127, 'p');
  std::string token(((joined.size() + 2) / 3) * 4, '\0');
  token.resize(vorn::decode::Base64Encode(reinterpret_cast<const uint8_t*>(joined.data()), joined.size(), token.data()));
  EXPECT_EQ(token.size(), 204u);
  EXPECT_NE(log.find("|Basic " + token + "|"), std::string::npos);
}

TEST(RemoteKeyTimeouts, RefusedAndSilentServersFailQuickly) {
  RemoteTarget t;
  t.deviceAddress = "127.0.0.1";
  t.userId = "user";
  t.password = "pass";
  t.devicePort = int16_t(FreePort());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(vorn::viewer::SendRemoteKey(t, 2), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  // Accepts (through the backlog) and never answers.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(s, 4), 0);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  t.devicePort = int16_t(ntohs(a.sin_port));
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(vorn::viewer::SendRemoteKey(t, 2), -1);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(5));
  close(s);
}

class WebPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("webreg");
    setenv("VORN_REGISTRY_DIR", (dir_ + "/").c_str(), 1);
    previous_ = vorn::viewer::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    vorn::viewer::SetUrlOpener(previous_);
    unsetenv("VORN_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void SetPortValue(const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    const std::string sub = "Software\\VORNSDK\\ExtSolmar\\" + std::to_string(plat::GetCurrentProcessId());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
  }
  std::vector<std::string> opened;
  std::string dir_;
  vorn::viewer::UrlOpener previous_;
};

TEST_F(WebPageTest, PortsAndHostsGiveTheUrlOrNothing) {
  SetPortValue("10.1.1.1:5000-HTTPPort", "8080");
  SetPortValue("10.1.1.2:5000-HTTPPort", "99999");
  struct Case {
    std::string address;
    int16_t port;
    std::string host;
    std::string url;  // empty: nothing opens
  } cases[] = {
      {"10.1.1.1", 5000, "host", "http://host:8080"},
      {"10.9.9.9", 0, "host", "http://host"},
      {"10.9.9.9", 81, "host", "http://host:81"},
      {"10.9.9.9", 80, "cam.example", "http://cam.example"},
      {"", 81, "[fe80::1]", "http://[fe80::1]:81"},
      {"10.1.1.2", 5000, "host", ""},  // a registry port out of range
      {"10.9.9.9", 81, "ho st", ""},
      {"10.9.9.9", 81, "ho\"st", ""},
      {"10.9.9.9", 81, "user@host", ""},
      {"10.9.9.9", 81, "host/x", ""},
      {"10.9.9.9", 81, "host?x", ""},
      {"10.9.9.9", 81, "-x", ""},
      {"10.9.9.9", 81, "", ""},
  };
  for (const auto& c : cases) {
    opened.clear();
    RemoteTarget t;
    t.deviceAddress = c.address;
    t.devicePort = c.port;
    t.webHost = c.host;
    EXPECT_EQ(vorn::viewer::OpenWebPage(t), !c.url.empty()) << c.host;
    if (c.url.empty()) EXPECT_TRUE(opened.empty()) << c.host;
    else EXPECT_EQ(opened, std::vector<std::string>{c.url}) << c.host;
  }
}

class RecordingControl : public plat::Window {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> got;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == vorn::viewer::kRemoteControlMessage) got.emplace_back(w, l);
    return DefWindowProc(m, w, l);
  }
};

class RemoteControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("xdg");
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ASSERT_TRUE(host.Create(nullptr, {0, 0, 800, 600}, WS_VISIBLE));
    ASSERT_TRUE(panel.Create(host, {0, 0, 400, 300}, WS_CHILD | WS_VISIBLE));
    target.channel = 254;
    target.panelIndex = 3;
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    plat::PumpUntilIdle();
  }
  std::string IniValue() {
    const std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
                            "c.read(sys.argv[1]); print(c['VORN Montior']['Show Remote Control Notify'])\" " +
                            dir_ + "/vornsdk/vornsdk.ini";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[64] = {};
    if (p) {
      if (!fgets(buf, sizeof buf, p)) buf[0] = 0;
      pclose(p);
    }
    std::string s = buf;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped{&prompter};
  plat::Window host, panel;
  RecordingControl control;
  RemoteTarget target;
  std::string dir_;
};

TEST_F(RemoteControlTest, NoticeThenTheSettingDecides) {
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 10, 10}, 0));
  EXPECT_EQ(vorn::viewer::GetRemoteNoticeIniPath(), dir_ + "/vornsdk/vornsdk.ini");
  // Cancel: nothing is sent, nothing is written.
  prompter.PushDialogAnswer({S::Click(IDCANCEL)});
  EXPECT_FALSE(vorn::viewer::ToggleRemoteControl(panel, control, target));
  EXPECT_TRUE(control.got.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/vornsdk/vornsdk.ini"));
  // OK without the box: 0 is written and the notice comes again.
  prompter.PushDialogAnswer({S::Click(IDOK)});
  EXPECT_TRUE(vorn::viewer::ToggleRemoteControl(panel, control, target));
  EXPECT_EQ(IniValue(), "0");
  prompter.PushDialogAnswer({S::Check(vorn::viewer::CDlgRemoteControlNoti::kDontShowAgain, 1), S::Click(IDOK)});
  EXPECT_TRUE(vorn::viewer::ToggleRemoteControl(panel, control, target));
  EXPECT_EQ(IniValue(), "1");
  const size_t notices = prompter.DialogRecords().size();
  EXPECT_EQ(notices, 6u);  // three runs, each opened and ended
  EXPECT_TRUE(vorn::viewer::ToggleRemoteControl(panel, control, target));
  EXPECT_EQ(prompter.DialogRecords().size(), notices);  // no notice now
  target.remoteActive = true;
  EXPECT_TRUE(vorn::viewer::ToggleRemoteControl(panel, control, target));
  const std::vector<std::pair<WPARAM, LPARAM>> want{{3, 1}, {3, 1}, {3, 1}, {3, 0}};
  EXPECT_EQ(control.got, want);
  target.channel = 5;
  EXPECT_FALSE(vorn::viewer::ToggleRemoteControl(panel, control, target));
  EXPECT_EQ(control.got.size(), 4u);
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/vornsdk/vornsdk.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir_ + "/vornsdk").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RemoteControlTest, NoticeShowsItsTextsCentredOnThePanel) {
  RECT placed{};
  prompter.PushDialogAnswer({S::Call([&](HWND d) { GetWindowRect(d, &placed); })});
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 10, 10}, 0));
  EXPECT_FALSE(vorn::viewer::ToggleRemoteControl(panel, control, target));
  const auto r = prompter.DialogRecords().front();
  EXPECT_EQ(r.caption, "Remote Control");
  std::map<int, std::string> shown(r.controls.begin(), r.controls.end());
  EXPECT_EQ(shown[vorn::viewer::CDlgRemoteControlNoti::kDontShowAgain], "Do not show this message again.");
  EXPECT_EQ(placed.left, (400 - (placed.right - placed.left)) / 2);
  EXPECT_EQ(placed.top, (300 - (placed.bottom - placed.top)) / 2);
  // A planted link where the file goes is not followed.
  std::filesystem::create_directories(dir_ + "/vornsdk");
  chmod((dir_ + "/vornsdk").c_str(), 0700);
  const std::string victim = dir_ + "/victim";
  std::ofstream(victim) << "keep\n";
  std::filesystem::create_symlink(victim, dir_ + "/vornsdk/vornsdk.ini");
  EXPECT_FALSE(vorn::viewer::WriteRemoteNoticeSetting(1));
  EXPECT_EQ(Slurp(victim), "keep\n");
}

}  // namespace
