#include "viewer/remote_control.h"

#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "decode/digest.h"
#include "platform/base/private_files.h"
#include "platform/base/settings.h"
#include "platform/base/sysinfo.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_loop.h"
#include "record/panel_snapshot.h"
#include "viewer/user_login.h"

extern char** environ;

namespace vorn::viewer {
namespace {

constexpr const char* kIniSection = "VORN Montior";
constexpr const char* kIniKey = "Show Remote Control Notify";
constexpr size_t kAnswerMax = 2047;

plat::DialogTemplate NoticeTemplate() {
  using plat::ControlClass;
  plat::DialogTemplate t;
  t.id = CDlgRemoteControlNoti::kTemplate;
  t.caption = "Remote Control";
  t.size = {206, 78};
  t.face = "Arial";
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  t.items = {
      {IDC_STATIC, ControlClass::Static,
       "If you want to terminate the remote control, \nhold down the Ctrl key on the screen and right-click.",
       {7, 7, 199, 36}, WS_VISIBLE},
      {CDlgRemoteControlNoti::kDontShowAgain, ControlClass::Button, "Do not show this message again.", {7, 40, 199, 52},
       tab | BS_AUTOCHECKBOX},
      {IDOK, ControlClass::Button, "OK", {95, 58, 145, 72}, tab | BS_DEFPUSHBUTTON},
      {IDCANCEL, ControlClass::Button, "Cancel", {149, 58, 199, 72}, tab},
  };
  return t;
}

}  // namespace

// ---- The notice and its setting

CDlgRemoteControlNoti::CDlgRemoteControlNoti(HWND parent) : CDialog(NoticeTemplate(), parent) {}

BOOL CDlgRemoteControlNoti::OnInitDialog() {
  CDialog::OnInitDialog();
  CentreOnWindow(parent_);
  return TRUE;
}

void CDlgRemoteControlNoti::DoDataExchange(plat::DataExchange& dx) { plat::DDX_Check(dx, kDontShowAgain, dontShowAgain); }

std::string GetRemoteNoticeIniPath() {
  std::string base = plat::Setting("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = plat::Setting("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/vornsdk/vornsdk.ini";
}

int ReadRemoteNoticeSetting() {
  const std::string path = GetRemoteNoticeIniPath();
  if (path.empty()) return 0;
  return int(GetPrivateProfileIntA(kIniSection, kIniKey, 0, path.c_str()));
}

bool WriteRemoteNoticeSetting(int flag) {
  const std::string path = GetRemoteNoticeIniPath();
  if (path.empty()) return false;
  if (!plat::CreatePrivateFolders(path.substr(0, path.rfind('/')))) return false;
  // Made 0600 (and never through a link) before the profile layer replaces
  // it, which keeps a file's permissions.
  if (!plat::OpenPrivateFile(path, plat::PrivateOpen::Append).IsValid()) return false;
  char text[16];
  std::snprintf(text, sizeof text, "%d", flag);
  return WritePrivateProfileStringA(kIniSection, kIniKey, text, path.c_str()) != FALSE;
}

bool ToggleRemoteControl(HWND panelWindow, HWND controlWindow, const RemoteTarget& target) {
  if (target.channel != kRemoteControlChannel) return false;
  if (!target.remoteActive) {
    if (ReadRemoteNoticeSetting() != 1) {
      CDlgRemoteControlNoti notice(panelWindow);
      if (notice.DoModal() != IDOK) return false;
      WriteRemoteNoticeSetting(notice.dontShowAgain ? 1 : 0);
    }
  }
  SendMessage(controlWindow, kRemoteControlMessage, WPARAM(target.panelIndex), target.remoteActive ? 0 : 1);
  return true;
}

// ---- Addresses

bool IsSafeHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {
    // An IPv6 literal: hex digits, ":" and "." (an embedded IPv4) only.
    if (host.size() < 4 || host.back() != ']') return false;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
      const char c = host[i];
      if (!(std::isxdigit(uint8_t(c)) || c == ':' || c == '.')) return false;
    }
    return host.find(':') != std::string::npos;
  }
  // A host name or an IPv4 address: letters, digits, "-" and "." only.
  for (char c : host)
    if (!(std::isalnum(uint8_t(c)) || c == '-' || c == '.')) return false;
  return host.front() != '-' && host.front() != '.';
}

// ---- HTTP

namespace {

struct Answer {
  std::string text;
  bool full = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* a = static_cast<Answer*>(user);
  const size_t n = size * count;
  const size_t room = kAnswerMax - a->text.size();
  a->text.append(data, std::min(n, room));
  if (a->text.size() >= kAnswerMax) {
    // Enough: the rest of the answer is not read.
    a->full = true;
    return 0;
  }
  return n;
}

std::once_flag g_curlInit;

}  // namespace

int HttpGetWithAuth(const std::string& url, const std::string& userId, const std::string& password,
                    std::string* response) {
  CURLU* parsed = curl_url();
  char* host = nullptr;
  const bool parsedOk = parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host;
  const std::string hostName = parsedOk ? host : "";
  curl_free(host);
  curl_url_cleanup(parsed);
  if (!parsedOk || !IsSafeHost(hostName)) return 0;

  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return 0;

  // The credentials at whatever length they have: shortening them would
  // send wrong ones.
  std::string joined = userId + ":" + password;
  std::string token(((joined.size() + 2) / 3) * 4, '\0');
  token.resize(decode::Base64Encode(reinterpret_cast<const uint8_t*>(joined.data()), joined.size(), token.data()));
  std::string authorization = "Authorization: Basic " + token;
  curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html");
  curl_slist* withAuth = headers ? curl_slist_append(headers, authorization.c_str()) : nullptr;
  WipeSecret(joined);
  WipeSecret(token);
  WipeSecret(authorization);

  Answer answer;
  int ok = 0;
  if (withAuth) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 1000L);
    // The receive time-out: a second without a byte ends the read.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const bool read = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && answer.full);
    if (read) {
      ok = status >= 200 && status < 300 && answer.text.find("Error") == std::string::npos &&
           answer.text.find("Unauthorized") == std::string::npos;
      if (response) *response = answer.text;
    }
  }
  // The list's copy of the header holds the token too.
  for (curl_slist* h = headers; h; h = h->next)
    if (h->data) explicit_bzero(h->data, std::strlen(h->data));
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ok;
}

int SendRemoteKey(const RemoteTarget& target, int keyCode) {
  switch (keyCode) {
    case 1: case 7: case 13: case 14: case 25: case 42: return 0;
  }
  const char* query = "";
  switch (keyCode) {
    case 0: case 6: query = "btCe=%E2%97%8F"; break;
    case 2: query = "btUp=%E2%96%B2"; break;
    case 3: query = "btDo=%E2%96%BC"; break;
    case 4: query = "btLe=%E2%97%802"; break;
    case 5: query = "btRi=%E2%96%B6"; break;
  }
  // The address decides where the credentials go.
  if (!IsSafeHost(target.deviceAddress)) return -1;
  char url[256];
  const int n = std::snprintf(url, sizeof url, "http://%s:%d/isp/appispky.cgi?%s", target.deviceAddress.c_str(),
                              int(uint16_t(target.devicePort)), query);
  if (n < 0 || size_t(n) >= sizeof url) return -1;  // never a shortened URL
  std::string response;
  return HttpGetWithAuth(url, target.userId, target.password, &response) ? 0 : -1;
}

// ---- The web page

namespace {

std::mutex g_openerLock;
UrlOpener g_opener;

int WebPort(const RemoteTarget& target) {
  int port = 80;
  bool fromRegistry = false;
  char subKey[96];
  std::snprintf(subKey, sizeof subKey, "Software\\VORNSDK\\ExtSolmar\\%u", unsigned(plat::GetCurrentProcessId()));
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    if (!target.deviceAddress.empty()) {
      char name[300];
      std::snprintf(name, sizeof name, "%s:%d-HTTPPort", target.deviceAddress.c_str(), int(target.devicePort));
      char value[129] = {};
      DWORD size = 128, type = 0;
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS) {
        value[128] = 0;
        const long v = std::strtol(value, nullptr, 10);
        port = (v >= 0 && v <= 65535) ? int(v) : -1;
        fromRegistry = true;
      }
    }
    RegCloseKey(key);
  }
  // A port above 32767 arrives as a negative 16-bit value.
  if (!fromRegistry) port = uint16_t(target.devicePort);
  if (port == 0) port = 80;
  return port;
}

}  // namespace

std::string WebPageUrl(const RemoteTarget& target) {
  const int port = WebPort(target);
  if (port < 1 || port > 65535 || !IsSafeHost(target.webHost)) return {};
  return port == 80 ? "http://" + target.webHost : "http://" + target.webHost + ":" + std::to_string(port);
}

bool OpenUrlWithXdgOpen(const std::string& url) {
  char program[] = "xdg-open";
  std::string arg = url;
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the URL on and ends; reaping it keeps no zombie behind.
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  std::lock_guard lock(g_openerLock);
  UrlOpener previous = std::move(g_opener);
  g_opener = std::move(opener);
  return previous;
}

bool OpenWebPage(const RemoteTarget& target) {
  const std::string url = WebPageUrl(target);
  if (url.empty()) return false;
  UrlOpener opener;
  {
    std::lock_guard lock(g_openerLock);
    opener = g_opener;
  }
  return opener ? opener(url) : OpenUrlWithXdgOpen(url);
}

}  // namespace vorn::viewer
