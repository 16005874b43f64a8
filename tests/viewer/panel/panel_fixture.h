#pragma once
// A panel with a recording window side, and frames made from header fields.
#include <memory>
#include <vector>

#include "imports/vornnet/frame_header.h"
#include "imports/vornnet/messages.h"
#include "tests/viewer/recording_link.h"
#include "viewer/vorn_viewer_panel.h"

namespace vorn::viewer::test {

struct TestFrame {
  FrameHandOff record;
  std::vector<uint8_t> data;
  size_t Received() const { return data.size(); }
};

inline TestFrame MakeFrame(vornnet::FrameHeader h, std::vector<uint8_t> data) {
  TestFrame f;
  f.data = std::move(data);
  h.dataLength = uint32_t(f.data.size());
  f.record.header = h;
  f.record.data = f.data.data();
  return f;
}

inline vornnet::FrameHeader Video(uint8_t encoding, bool key) {
  vornnet::FrameHeader h;
  h.encoding = encoding;
  h.keyFrame = key ? 1 : 0;
  h.channel = 1;
  return h;
}

struct PanelWithLink {
  RecordingLink* link = nullptr;
  std::unique_ptr<CVORNViewerPanel> panel;
  explicit PanelWithLink(int index = 0) : panel(std::make_unique<CVORNViewerPanel>(index)) {
    auto l = std::make_unique<RecordingLink>();
    link = l.get();
    panel->Create(std::move(l));
  }
  void Move(int w, int h) {
    panel->ProcessWindowMessage(msg::kPanelMove, PackPoint(0, 0), LPARAM(PackSize(w, h)));
  }
  void Feed(const TestFrame& f) { panel->OnFrameReceived(&f.record, 0, f.Received()); }
};

}  // namespace vorn::viewer::test
