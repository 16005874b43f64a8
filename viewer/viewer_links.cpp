#include "viewer/viewer_links.h"

#include <algorithm>

#include "decode/audio_codecs.h"
#include "decode/decoder.h"

namespace vorn::viewer {

namespace {

}  // namespace

void CViewerPanelLink::SetAudioEntry(int monitor, const uint8_t* entry) {
  std::optional<vorn::record::IPanelRecordingHost::AudioEntry> audio;
  if (entry) {
    // The entry carries the audio code but no rate; like playback, it is
    // taken as 16-bit mono at 8,000 samples a second.
    vorn::record::IPanelRecordingHost::AudioEntry a;
    a.codec = entry[1];
    a.bitsAndChannels = 16 | 1u << 16;
    a.sampleRate = 8000;
    audio = a;
  }
  manager_.SetPanelAudioEntry(monitor, audio);
}

int CViewerPanelLink::PanelWidth(int monitor) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  return p ? p->Rect().width : 0;
}

IDispatch* CViewerPanelLink::PtzDispatch(int monitor) {
  CVORNViewerPanel* p = manager_.Panel(monitor);
  return p ? p->PtzDispatch() : nullptr;
}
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
  return alone < 0 || alone == monitor;
}

void CViewerPanelEnd::FrameReceived(int monitor, const FrameHandOff& frame, size_t received, uint8_t ptzBox) {
  manager_.PanelFrameReceived(monitor, &frame, ptzBox, received);
}

void CViewerPanelEnd::DrawPicture(int monitor, const decode::Picture& picture) {
  manager_.DrawPanelFrame(monitor, picture, true);
}

}  // namespace vorn::viewer
