// What the control's message handlers ask of the viewer: a panel's picture
// rectangle, remote-control flag, password prompt, last frame and PTZ setup
// login, and the control's one bookmark dialog.
#include "viewer/control_viewer.h"

namespace vorn::viewer {

bool CControlViewer::PanelPictureRect(int monitor, RECT* rect) const {
  const CVORNViewerPanel* p = Const().Panel(monitor);
  if (!p || !rect) return false;
  const PanelRect r = p->PictureRect();
  *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

void CControlViewer::SetPanelRemoteControl(int monitor, bool on) {
  WithPanel(monitor, [&](CVORNViewerPanel& p) {
    p.SetRemoteControlActive(on);
    p.Redraw();
  });
}

int CControlViewer::AskPanelPassword(int monitor, int kind, std::string* typed) {
  CVORNViewerPanel* p = Manager().Panel(monitor);
  if (!p || !typed) return 0;
  return p->AskPassword(kind, *typed);
}

bool CControlViewer::PanelLastFrameHeader(int monitor, vornnet::FrameHeader* header) const {
  CVORNViewerPanel* p = Const().Panel(monitor);
  if (!p || !header) return false;
  FrameHandOff frame;
  frame.data = nullptr;
  p->CopyLastFrame(&frame);
  if (!frame.data) return false;
  VornFree(frame.data);
  *header = frame.header;
  return true;
}

void CControlViewer::OpenPanelPtzSetup(int monitor, int flag) {
  WithPanel(monitor, [&](CVORNViewerPanel& p) { p.OpenPtzSetup(flag); });
}

int CControlViewer::RunBookmarkDialog(HWND parent, const vornnet_bookmark_list_t* list, int64_t time, uint8_t channel,
                                      int32_t key, int channelCount) {
  if (!bookmarkDialog_) bookmarkDialog_ = std::make_unique<CDlgAddBookmark>(parent);
  if (bookmarkDialogOpen_) {
    // A second run inside the first cannot be: the open one shows the list.
    RefreshBookmarkDialog(list);
    return IDCANCEL;
  }
  CDlgAddBookmark& dialog = *bookmarkDialog_;
  dialog.SetBookmarkList(list);
  dialog.SetBookmarkTime(time_t(time));
  dialog.SetChannelInfo(channel, key, channelCount);
  bookmarkDialogOpen_ = true;
  const INT_PTR result = dialog.DoModal();
  bookmarkDialogOpen_ = false;
  // The list goes with the caller once the run is over.
  dialog.SetBookmarkList(nullptr);
  return int(result);
}

void CControlViewer::RefreshBookmarkDialog(const vornnet_bookmark_list_t* list) {
  if (!bookmarkDialog_) return;
  bookmarkDialog_->SetBookmarkList(list);
  if (bookmarkDialogOpen_) bookmarkDialog_->ShowEntry();
}

}  // namespace vorn::viewer
