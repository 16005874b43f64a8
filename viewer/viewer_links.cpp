#include "viewer/viewer_links.h"

#include <algorithm>

#include "decode/audio_codecs.h"
#include "decode/decoder.h"

namespace vorn::viewer {

namespace {

int32_t I32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

void CViewerPanelLink::SetAudioEntry(int monitor, const uint8_t* entry) {
  std::optional<rec::IPanelRecordingHost::AudioEntry> audio;
  if (entry) {
    // Stream type 1 is mu-law on the wire; the entry carries no rate, and
    // like playback, it is taken as 16-bit mono at 8,000 samples a second.
    rec::IPanelRecordingHost::AudioEntry a;
    a.codec = entry[1] == 1 ? uint8_t(audio::kCodecMuLaw) : entry[1];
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

bool CViewerPanelEnd::ShowsPanel(int monitor) {
  const int alone = manager_.SinglePanel();
  return alone < 0 || alone == monitor;
}

void CViewerPanelEnd::FrameReceived(int monitor, const FrameHandOff& frame, size_t received, uint8_t ptzBox) {
  manager_.PanelFrameReceived(monitor, &frame, ptzBox, received);
}

void CViewerPanelEnd::DrawPicture(int monitor, const uint8_t* picture, size_t capacity) {
  if (!picture || capacity < decode::kPictureHeaderSize) return;
  const int width = I32(picture + 4), height = I32(picture + 8);
  const int bits = picture[14] | picture[15] << 8;
  if (width <= 0 || height == 0 || (bits != 24 && bits != 32)) return;
  PanelPicture p;
  p.bits = picture + decode::kPictureHeaderSize;
  p.width = width;
  p.bytesPerPixel = bits / 8;
  p.stride = width * p.bytesPerPixel;
  // Never read past the buffer, whatever the header says.
  const int rows = int(std::min<size_t>(size_t(std::abs(height)), (capacity - decode::kPictureHeaderSize) / size_t(p.stride)));
  p.height = rows;
  p.bottomUp = height > 0;
  manager_.DrawPanelFrame(monitor, p, true);
}

}  // namespace vorn::viewer
