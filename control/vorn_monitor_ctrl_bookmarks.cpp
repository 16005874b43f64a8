// Bookmarks of a recorder: a panel asks for the device's list, the list opens
// the control's bookmark dialog at the panel's last frame time, and the
// dialog's new bookmark goes to the device.
#include <cstring>
#include <memory>

#include "control/language/language.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"
#include "platform/ui/message_box.h"

namespace {

constexpr UINT kTextBookmarkFull = 61713;
constexpr int kBookmarkLimit = 20;

}  // namespace

LRESULT CVORNMonitorCtrl::OnRequestBookmarks(WPARAM panel) {
  CMyLock lock(&m_controlLock);
  m_bookmarkRequested = true;
  m_bookmarkPanel = int32_t(panel);
  CConnectionRecord* r = Connections().FindByMonitor(int32_t(panel));
  if (r && r->net) r->net->GetBookmark();
  return 0;
}

LRESULT CVORNMonitorCtrl::OnAddBookmark(WPARAM entry, LPARAM key) {
  // The dialog's new entry is ours from here on.
  std::unique_ptr<bookmarkInfo> bookmark(reinterpret_cast<bookmarkInfo*>(entry));
  if (!bookmark) return 0;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(int32_t(key));
  if (r && r->net) r->net->AddBookmark(bookmark.get());
  return 0;
}

void CVORNMonitorCtrl::OnBookmarksReceived(int32_t key, vornnet_msg_t* msg) {
  // The dialog reads the list while it runs and after: the control keeps a
  // copy of its own and returns the message at once.
  auto copy = std::make_unique<BookmarkList>();
  if (const auto* list = msg ? static_cast<const vornnet_bookmark_list_t*>(msg->payload) : nullptr) {
    std::memcpy(copy->list.wireHeader, list->wireHeader, sizeof copy->list.wireHeader);
    copy->list.count = list->count;
    if (list->entries) copy->entries.assign(list->entries, list->entries + size_t(list->count) * kBookmarkEntrySize);
  }
  CConnectionCore::ReturnMessage(msg);
  copy->list.entries = copy->entries.empty() ? nullptr : copy->entries.data();
  if (copy->entries.empty()) copy->list.count = 0;
  // The open dialog switches to the new list before the old one goes.
  m_viewerManager->RefreshBookmarkDialog(&copy->list);
  m_bookmarks = std::move(copy);

  if (!m_bookmarkRequested) return;  // the open dialog shows the list now
  m_bookmarkRequested = false;
  const int panel = m_bookmarkPanel;
  vornnet::FrameHeader last = vornnet::ZeroFrameHeader();
  const bool haveFrame = m_viewerManager->PanelLastFrameHeader(panel, &last);
  // The dialog shows a time in this machine's zone and turns what the user
  // picks back into UTC, so it takes the frame's UTC time: the device's zone
  // offset added here would be counted twice.
  const int64_t when = haveFrame ? int64_t(last.seconds) : 0;
  uint8_t channel = 0;
  int channelCount = 1;
  int32_t connectionKey = key;
  {
    CMyLock lock(&m_controlLock);
    if (const CConnectionRecord* r = Connections().FindByMonitor(panel)) {
      channel = uint8_t(r->channel > 0 ? r->channel : 0);
      channelCount = r->net ? r->net->GetChannelCount() : 1;
      connectionKey = r->lKey;
    }
  }
  if (m_bookmarks->list.count >= kBookmarkLimit)
    MessageBox(WindowHandle(), LoadResText(kTextBookmarkFull).c_str(), "Vantorium Monitor", MB_OK | MB_ICONEXCLAMATION);
  // Read after the box: a person answering it runs a message loop, in which
  // a newer list may have replaced this one. The viewer keeps the dialog's
  // open state: a list that arrives while it runs refreshes it (above),
  // whatever the run ends with.
  m_viewerManager->RunBookmarkDialog(WindowHandle(), &m_bookmarks->list, when, channel, connectionKey, channelCount);
}
