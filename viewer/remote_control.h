#pragma once
// A panel's ways of driving a recorder beside the video: handing the mouse
// to the recorder's own screen (remote control, channel 254), the keys of
// the camera-menu keypad as HTTP requests, and the device's web page in the
// browser. User-interface thread.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/dialogs/dialog.h"

namespace vorn::viewer {

// What these operations take from the panel and its connection.
struct RemoteTarget {
  std::string deviceAddress;
  int16_t devicePort = 0;
  std::string userId, password;
  std::string webHost;  // the address the host passed to the connect method
  int channel = 0;
  int panelIndex = 0;
  bool remoteActive = false;
};

constexpr UINT kRemoteControlMessage = 0x04FB;  // to the control window: (panel index, on)
constexpr int kRemoteControlChannel = 254;

// The notice before remote control starts.
class CDlgRemoteControlNoti : public plat::CDialog {
 public:
  static constexpr int kTemplate = 295, kDontShowAgain = 1586;
  explicit CDlgRemoteControlNoti(HWND parent);
  int dontShowAgain = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
};

// "$XDG_CONFIG_HOME/vornsdk/vornsdk.ini" (else "~/.config/vornsdk/..."):
// per user, the folder 0700 and the file 0600.
std::string GetRemoteNoticeIniPath();
// 1: the notice is no longer shown.
int ReadRemoteNoticeSetting();
bool WriteRemoteNoticeSetting(int flag);

// Channel 254 only: switching on shows the notice unless it was turned off,
// then tells the control window (0x04FB with the panel index and 1 or 0).
// True when the message was sent.
bool ToggleRemoteControl(HWND panelWindow, HWND controlWindow, const RemoteTarget& target);

// A host name, an IPv4 address or a bracketed IPv6 literal: nothing that
// could change where a URL goes or what a command line does.
bool IsSafeHost(const std::string& host);

// One GET with Basic authorisation: 1 when a 2xx answer came without
// "Error" or "Unauthorized" in it, else 0. At most 2,047 bytes of the answer
// go to `response` (when one was read). Connect and receive time-outs of
// 1,000 ms; no redirects; the credentials go only to the URL's host.
int HttpGetWithAuth(const std::string& url, const std::string& userId, const std::string& password,
                    std::string* response);
// One key of the camera-menu keypad: 0 when sent or when the key has no
// request, -1 when the request failed or the address is not safe.
int SendRemoteKey(const RemoteTarget& target, int keyCode);

// Opens URLs in the browser. The real opener starts "xdg-open" with the URL
// as its only argument, without a shell; tests put their own in.
using UrlOpener = std::function<bool(const std::string& url)>;
UrlOpener SetUrlOpener(UrlOpener opener);  // returns the previous one; null restores the real one
bool OpenUrlWithXdgOpen(const std::string& url);
// The device's web page: the port from the extension's registry value
// (HKEY_CURRENT_USER\Software\VORNSDK\ExtSolmar\<pid>, "%s:%d-HTTPPort"),
// else the device port, 0 meaning 80. False when the host or the port is
// not safe (nothing opens) or the opener failed.
bool OpenWebPage(const RemoteTarget& target);
// The URL OpenWebPage opens; empty when refused.
std::string WebPageUrl(const RemoteTarget& target);

}  // namespace vorn::viewer
