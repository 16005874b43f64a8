#pragma once
// Geometry of the panel grid: where each panel of a division goes and where
// the separator lines run. Pure functions of the client size, so the manager
// and its tests share one source of truth.
#include <cstdint>
#include <vector>

namespace vorn::viewer {

constexpr int kMaxPanels = 144;

struct PanelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PanelRect&) const = default;
};

// cellWidth[k-1] / cellHeight[k-1]: one cell when k cells and k + 1 gaps of
// 2 pixels share the length. Never negative, so a tiny client area gives
// empty cells rather than sizes that corrupt a packed message.
struct CellSizes {
  float width[12] = {};
  float height[12] = {};
};
CellSizes ComputeCellSizes(int clientWidth, int clientHeight);

struct LayoutInput {
  int clientWidth = 0, clientHeight = 0;
  int division = 1;
  int panelCount = 1;
  bool singleMode = false;
  int focusIndex = 0;
  // Slot i holds a panel; empty slots are skipped everywhere.
  std::vector<bool> slotUsed;
};

struct PanelPlacement {
  int index = 0;
  PanelRect rect;
};

struct LayoutResult {
  std::vector<PanelPlacement> placed;  // in placement order
  std::vector<int> shown;              // show requests, in order
  std::vector<int> hidden;             // hide requests, in order
};

// Panels shown by a division: the division itself except 3 -> 2, 60 -> 10, 63 -> 13.
int ShownPanelCount(int division);
bool IsSpecialDivision(int division);
LayoutResult ComputeLayout(const LayoutInput& in);

// One straight separator line, end points as drawn (x0,y0) -> (x1,y1).
struct GridSegment {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const GridSegment&) const = default;
};
// The outer rectangle first (four segments), then the separators.
std::vector<GridSegment> ComputeGridLines(int clientWidth, int clientHeight, int division, bool singleMode);

// Window-message packing of a point or a size into one 32-bit word. Each half
// is a signed 16-bit value; sizes are clamped to 0..32767 so one half never
// spills into the other.
uint32_t PackPoint(int x, int y);
uint32_t PackSize(int width, int height);
void UnpackPoint(uint64_t word, int& x, int& y);

}  // namespace vorn::viewer
