/*
 * Looks up a panel by monitor number and converts device data into the form the panel or manager
 * takes. The methods that fetch a panel do nothing, or return false, zero or null, when the
 * monitor has none. CViewerPanelEnd's methods here skip that lookup and hand frames and pictures
 * straight to the manager.
 */
#include "viewer/viewer_links.h"

#include <algorithm>

#include "decode/audio_codecs.h"
#include "decode/decoder.h"

namespace vorn::viewer {

void CViewerPanelLink::SetStreamTable(int monitor, const vornnet_stream_list_t& list) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  if (!p) return;
  std::vector<CVORNViewerPanel::StreamEntry> streams;
  // A null entry pointer gives an empty table, which still replaces the panel's previous one.
  for (size_t i = 0; list.entries && i < list.count; ++i) {
    const uint8_t* e = list.entries + i * kStreamListEntrySize;
    // The frame rate is the top byte of the entry's rate word at 4.
    streams.push_back({.number = e[0], .codec = e[1], .fps = e[7], .resolution = e[8], .quality = e[9]});
  }
  p->SetStreamTable(std::move(streams));
}

void CViewerPanelLink::SetAudioAvailable(int monitor, bool available) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  if (!p) return;
  // The facts are read, changed in one field and written back whole, so the other facts survive.
  // SetMicAvailable works the same way.
  CVORNViewerPanel::DeviceFacts facts = p->GetDeviceFacts();
  facts.audioAvailable = available;
  p->SetDeviceFacts(facts);
}

void CViewerPanelLink::SetMicAvailable(int monitor, bool available) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  if (!p) return;
  CVORNViewerPanel::DeviceFacts facts = p->GetDeviceFacts();
  facts.microphoneAvailable = available;
  p->SetDeviceFacts(facts);
}

// A null entry passes on an empty optional rather than leaving the earlier entry in place.
void CViewerPanelLink::SetAudioEntry(int monitor, const uint8_t* entry) {
  std::optional<vorn::record::IPanelRecordingHost::AudioEntry> audio;
  if (entry) {
    // The entry carries the audio code but no rate; like playback, it is
    // taken as 16-bit mono at 8,000 samples a second.
    vorn::record::IPanelRecordingHost::AudioEntry a;
    a.codec = entry[1];
    // Bits per sample go in the low half and the channel count in the high half, giving
    // 0x00010010.
    a.bitsAndChannels = 16 | 1u << 16;
    a.sampleRate = 8000;
    audio = a;
  }
  manager_.SetPanelAudioEntry(monitor, audio);
}

bool CViewerPanelLink::WantsUserStatus(int monitor) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  if (!p) return false;
  int32_t flags[12];
  p->GetCaptionSwitches(flags);
  return flags[7] != 0;
}

void CViewerPanelLink::SetResolutionMap(int monitor, const uint8_t* entries, size_t count) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  if (!p) return;
  // The count has one byte, so it is capped at 255; the other seven bytes are zero. Entries are 24
  // bytes long, so three of them pass 72 bytes, and the caller's buffer must hold that much.
  const uint8_t head[8] = {uint8_t(std::min<size_t>(count, 255))};
  p->SetResolutionMap(head, entries, count * 24);
}

void CViewerPanelLink::SetChannelTitles(int monitor, const uint8_t* titles, size_t count) {
  if (CVORNViewerPanel* p = manager_.Panel(monitor)) p->SetChannelTitles(titles, count);
}

int CViewerPanelLink::PanelWidth(int monitor) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  return p ? p->Rect().width : 0;
}

IDispatch* CViewerPanelLink::PtzDispatch(int monitor) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  return p ? p->PtzDispatch() : nullptr;
}
// True means that the panel exists and was told to start, not that the device answered. StopPtz
// reports in the same way.
bool CViewerPanelLink::StartPtz(int monitor) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  if (!p) return false;
  p->StartPTZ();
  return true;
}
bool CViewerPanelLink::StopPtz(int monitor) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  if (!p) return false;
  p->StopPTZ();
  return true;
}

bool CViewerPanelEnd::ShowsPanel(int monitor) {
  const int alone = manager_.SinglePanel();
  // A negative number means no panel stands alone, so all monitors count as shown.
  return alone < 0 || alone == monitor;
}

void CViewerPanelEnd::FrameReceived(int monitor, const FrameHandOff& frame, size_t received, uint8_t ptzBox) {
  manager_.PanelFrameReceived(monitor, &frame, ptzBox, received);
}

void CViewerPanelEnd::DrawPicture(int monitor, const decode::Picture& picture) {
  manager_.DrawPanelFrame(monitor, picture, true);
}

}  // namespace vorn::viewer
