#pragma once
// The control's own small dialogs that the panels open: the save dialog, the
// caption before printing, naming and going to a preset, and adding a
// bookmark. Each is a dialog of the window layer; modal runs without a
// scripted answer or a person to ask get the prompter's headless answer
// (platform/ui/message_box.h). User-interface thread.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "imports/vornnet/messages.h"
#include "platform/ui/dialogs/dialog.h"

namespace vorn::viewer {

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr int kDialogOk = 1, kDialogCancel = 2;

// The save and open dialog: a file name with OK and Cancel. A close request
// ends it with 0. Headless: the prompter's file answer.
class CMyFileDialog : public plat::CDialog {
 public:
  static constexpr int kPathEdit = 1152;
  CMyFileDialog(bool save, const std::string& defaultExt, const std::string& initialName, DWORD flags,
                const std::string& filter, HWND parent);
  // 1 with a path chosen, 2 when cancelled, 0 when closed.
  int DoModal();
  const std::string& GetPathName() const { return m_path; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNoAnswer() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool Accept(std::string path);
  plat::FileDialogRequest m_request;
  std::string m_path;
};

// The caption printed under a picture: at most 335 characters, lines of at
// most 65. Headless: the prompter's memo answer.
class CDlgSnap : public plat::CDialog {
 public:
  static constexpr int kTemplate = 203, kEdit = 1055, kName = 1059, kDateTime = 1056, kEventInfo = 1058;
  explicit CDlgSnap(HWND parent);
  // 1 with the caption typed, 2 when cancelled.
  int DoModal();
  std::string m_memo;  // the caption on OK
  int layoutKind = 0;
  uint8_t showOptions = 0;
  int withDateTime = 0, withEventInfo = 0, withName = 0;
  std::string currentText, acceptedText;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  bool OnCommand(int id, WORD code, HWND from) override;
  void OnNoAnswer() override;

 private:
  plat::MemoDialogRequest m_request;
  bool restoring_ = false;
};

// Length limit of the caption edit by print layout; 0 leaves it alone.
size_t SnapCaptionLimit(int layoutKind);
// The longest line of an edit's text, in characters.
size_t LongestLine(const std::string& text);

class CDlgAddPreset : public plat::CDialog {
 public:
  static constexpr int kTemplate = 293, kName = 252;
  CDlgAddPreset();
  std::string name = "Preset";

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  bool OnCommand(int id, WORD code, HWND from) override;
};

class CDlgGotoPreset : public plat::CDialog {
 public:
  static constexpr int kTemplate = 204, kList = 203;
  // At most 254 names: index 255 would be command 4255, another range.
  static constexpr int kMaxPresets = 254;
  CDlgGotoPreset();
  std::vector<std::string> presetNames;
  // The panel's preset command (4000 + i); null: nothing is sent.
  std::function<void(int command)> presetCommand;

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, WORD code, HWND from) override;
};

// Adds (or overwrites) a bookmark on the recorder: sends 0x04F2 to the
// parent with a new 132-byte entry (the receiver takes it over and deletes
// it) and the connection's key.
class CDlgAddBookmark : public plat::CDialog {
 public:
  static constexpr UINT kAddMessage = 0x04F2;
  static constexpr int kTemplate = 291, kNumber = 254, kDate = 249, kTime = 250, kChannel = 251, kMemo = 252,
                       kAdd = 253, kCancel = 259;
  static constexpr int kMemoChars = 40;
  static constexpr size_t kMemoBytes = 125;  // the 126-byte field keeps its terminator
  explicit CDlgAddBookmark(HWND parent);
  void SetBookmarkList(const vornnet_bookmark_list_t* list) { bookmarks_ = list; }
  void SetBookmarkTime(time_t when) { bookmarkTime_ = when; }
  // channel 1-based (0 counts as 1); the key of the panel's connection.
  void SetChannelInfo(uint8_t channel, int32_t connectionKey, int channelCount);
  void ShowEntry();
  int ChannelIndex() const { return channelIndex_; }
  // The entry's bytes from the fields: time (UTC seconds, from the local
  // date and time), channel, number, memo.
  bookmarkInfo BuildEntry() const;

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, WORD code, HWND from) override;

 private:
  void ResetFields();
  const vornnet_bookmark_list_t* bookmarks_ = nullptr;
  time_t bookmarkTime_ = 0;
  int channelIndex_ = 0;
  int32_t connectionKey_ = 0;
  int channelCount_ = 1;
};

}  // namespace vorn::viewer
