#pragma once
// The panel's side of its stills: what the snapshot writers read of the
// panel (copied under the drawing lock), the snapshot folder and type, the
// save dialog, and the path handed to the control. The print command's
// notice to the control goes from here too.
//
// Threads: user-interface thread.
#include <memory>
#include <string>

#include "record/panel_print.h"
#include "record/panel_snapshot.h"
#include "viewer/panel/panel_context.h"

namespace vorn::viewer {

class CPanelDrawingGlue;
class CPanelFrameIntake;

class CPanelSnapshotGlue {
 public:
  CPanelSnapshotGlue(CPanelContext& context, CPanelDrawingGlue& drawing, CPanelFrameIntake& intake);
  ~CPanelSnapshotGlue();
  CPanelSnapshotGlue(const CPanelSnapshotGlue&) = delete;
  CPanelSnapshotGlue& operator=(const CPanelSnapshotGlue&) = delete;

  vorn::record::CPanelSnapshot& Snapshot() { return *snapshot_; }
  vorn::record::IPanelSnapshotHost& Host();
  vorn::record::CPanelPrint& Printer() { return *print_; }
  void SetSaveImagePath(const std::string& folder, uint16_t type) {
    folder_ = folder;
    type_ = type;
  }
  const std::string& SaveImagePath() const { return folder_; }
  uint16_t SaveImageType() const { return type_; }
  void SetAddress(const std::string& address) { address_ = address; }
  // WM_COMMAND 32780 and 32860.
  void OnSnapshotCommand() { snapshot_->SaveSnapshot(); }
  void OnPrintCommand();

 private:
  class SnapshotHost;
  CPanelContext& ctx_;
  CPanelDrawingGlue& drawing_;
  CPanelFrameIntake& intake_;
  std::string folder_, address_;
  uint16_t type_ = 0;
  std::unique_ptr<SnapshotHost> host_;
  std::unique_ptr<vorn::record::CPanelSnapshot> snapshot_;
  std::unique_ptr<vorn::record::CPanelPrint> print_;
};

}  // namespace vorn::viewer
