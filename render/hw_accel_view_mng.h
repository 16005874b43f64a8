#pragma once
// A panel's Direct3D drawing manager: stretches the decoded picture into the
// surface that is presented, lays the captions, status icons and marks over
// it, and saves captioned snapshots. Only the two picture copies report
// failure, by throwing ERROR_TYPE; everything else is drawn best-effort.
//
// Threads: its panel's Direct3D drawing path, which serialises the calls.
// Per frame: AttachDevice, SetTarget, SnapshotToFile when one is pending,
// Compose. Compose draws into whatever render target the device has; a
// snapshot puts the caller's render target back when it is done.
#include <memory>

#include "render/hw_accel_draw.h"
#include "render/panel_draw_record.h"

namespace vorn::render {

class CHWAccelView_Mng {
 public:
  enum ERROR_TYPE { ERROR_STRETCH_VIEW = 0, ERROR_STRETCH_SNAPSHOT = 1 };

  CHWAccelView_Mng() : CHWAccelView_Mng(std::make_shared<CHWAccelViewDraw>()) {}
  // Tests give a drawing part that records its calls.
  explicit CHWAccelView_Mng(std::shared_ptr<CHWAccelViewDraw> draw) : draw_(std::move(draw)) {}

  void AttachDevice(IDirect3DDevice9* device);
  void SetTarget(IDirect3DSurface9* destination, IDirect3DSurface9* source, const RECT& sourceRect);
  // Throws ERROR_STRETCH_VIEW when the picture cannot be copied; nothing is
  // drawn then.
  void Compose(const PanelDrawRecord& record, int32_t, const SubCellLabel* labels, const LineMark* lineMark);
  // Throws ERROR_STRETCH_SNAPSHOT when the picture cannot be copied. A path
  // holding ".bmp" is saved as BMP, any other as JPEG.
  void SnapshotToFile(const char* line1, const char* line2, const PanelDrawRecord& record, const char* path);

  int32_t Drawn() const { return drawn_; }
  // The last SnapshotToFile wrote its file.
  bool SnapshotSaved() const { return snapshotSaved_; }
  // The source rectangle of the last zoomed copy.
  RECT ZoomSource() const { return zoomSource_; }
  CHWAccelViewDraw& Draw() { return *draw_; }
  // The snapshot's caption height and bottom margin for its size.
  static void SnapshotMetrics(int32_t width, int32_t height, int32_t* font, int32_t* margin);
  // The icon size for a caption height.
  static int32_t IconSize(int32_t captionHeight) { return (captionHeight - 12) * 16 / 12 + 16; }

 private:
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DSurface9* destination_ = nullptr;
  IDirect3DSurface9* source_ = nullptr;
  std::shared_ptr<CHWAccelViewDraw> draw_;
  RECT sourceRect_{};
  RECT zoomSource_{};
  int32_t margin_ = 5;
  int32_t drawn_ = 0;
  bool snapshotSaved_ = false;
};

}  // namespace vorn::render
