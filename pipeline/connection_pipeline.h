#pragma once
// The decode link: gives every playing connection its pipeline (a pacer, a
// decode worker, a decoder and the hand-off into the connection's panel end).
//
// Threads: StartDecoding runs on the user-interface thread. The pipelines it
// makes run the hand-off on their decode threads (unpaced audio on library
// threads) and call the panel end and `events` there.
#include <functional>
#include <memory>

#include "control/connections/connection_links.h"
#include "control/connections/frame_event_link.h"
#include "pipeline/panel_end.h"

namespace vorn::pipeline {

// The settings a worker reads for each frame.
using HandOffSettingsSource = std::function<HandOffSettings()>;

class CPipelineDecodeLink final : public CDecodeLink {
 public:
  // `panels` and `events` outlive every pipeline this link makes.
  CPipelineDecodeLink(CPanelEnd& panels, CHandOffEvents& events, HandOffSettingsSource settings);
  // A started pipeline for `record`'s panel.
  std::unique_ptr<CConnectionDecoder> StartDecoding(CConnectionRecord& record) override;
  // Buffering of the pacers made from now on, in seconds.
  void SetBufferingTime(double seconds) { bufferingSeconds_ = seconds; }
  // Pipelines made from now on ask it before they decode in hardware.
  void SetHardwareAdmission(HardwareAdmission admission) override {
    admission_ = admission ? std::make_shared<const HardwareAdmission>(std::move(admission)) : nullptr;
  }

 private:
  std::shared_ptr<const HardwareAdmission> admission_;
  CPanelEnd& panels_;
  CHandOffEvents& events_;
  HandOffSettingsSource settings_;
  double bufferingSeconds_ = 0.0;
};

}  // namespace vorn::pipeline
