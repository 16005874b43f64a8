// The de-interlacing choice on the live path: the simulator's 720x576
// pictures flagged as interlaced, the connection, the decode thread and the
// panel that draws what the decoder made of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "tests/viewer/integration/grid_harness.h"

namespace vorn::viewer::test {
namespace {

// Rows counted in the first plane: the packed picture's, or the luma plane.
struct Rows {
  const uint8_t* at(int y) const { return base + size_t(y) * size_t(stride); }
  const uint8_t* base;
  int stride, bytes, height;
};
Rows RowsOf(const decode::Picture& p) {
  const int bytes = p.IsPacked() ? p.width * decode::Picture::BytesPerPixel(p.format) : p.width;
  return {p.planes[0], p.strides[0], bytes, p.height};
}

struct InterlacedStream : ::testing::Test {
  void SetUp() override {
    devsim::SimConfig c = SimConfig(1, 720, 576, 25);
    c.interlaced = true;
    ASSERT_TRUE(h.Start(c, 1, 1, 400, 300));
  }
  GridHarness h;
};

// Line doubling, set before the connection plays or while it plays: every
// odd row of the drawn picture repeats the row above it, and only then.
TEST_F(InterlacedStream, LineDoublingReachesTheDrawnPicturesAndGoesAgain) {
  std::atomic<int> doubled{0}, plain{0};
  h.counting->onDraw = [&](int, const decode::Picture& p) {
    const Rows rows = RowsOf(p);
    bool everyPair = rows.height == 576;
    for (int y = 0; y + 1 < rows.height && everyPair; y += 2)
      everyPair = std::memcmp(rows.at(y), rows.at(y + 1), size_t(rows.bytes)) == 0;
    (everyPair ? doubled : plain).fetch_add(1);
  };
  h.deinterlaceMode = 2;
  ASSERT_TRUE(h.Play(1, 0, 1));
  ASSERT_TRUE(h.PumpUntil([&] { return doubled.load() >= 3; })) << plain.load();
  EXPECT_EQ(plain.load(), 0);

  h.deinterlaceMode = 0;
  ASSERT_TRUE(h.PumpUntil([&] { return plain.load() >= 3; }));
  doubled = 0;
  h.deinterlaceMode = 2;
  ASSERT_TRUE(h.PumpUntil([&] { return doubled.load() >= 3; }));
  h.counting->onDraw = nullptr;
}

// The simulator's gradient moves one row a frame, and the woven picture's
// rows run bottom up. Field order 1 weaves each pair from the previous
// picture's lower row and the new one's upper row, which the motion makes
// alike; field order 0 puts two frames of motion between them.
TEST_F(InterlacedStream, TheFieldOrderDecidesWhichFieldsTheWeaveTakes) {
  std::mutex lock;
  std::vector<double> steps[2];  // by field order: each picture's typical step within a row pair
  std::atomic<int> order{0};
  h.counting->onDraw = [&](int, const decode::Picture& p) {
    if (!p.IsPacked() || p.order != decode::RowOrder::BottomUp) return;
    const Rows rows = RowsOf(p);
    // The bar, the text and the gradient's wrap are left out.
    uint64_t sum = 0, count = 0;
    for (int y = 0; y + 1 < rows.height; y += 2)
      for (int x = 0; x < rows.bytes; ++x) {
        const int step = std::abs(int(rows.at(y + 1)[x]) - int(rows.at(y)[x]));
        if (step <= 16) sum += uint64_t(step), ++count;
      }
    std::lock_guard<std::mutex> guard(lock);
    if (count > 0) steps[order.load()].push_back(double(sum) / double(count));
  };
  const auto taken = [&](int o) {
    std::lock_guard<std::mutex> guard(lock);
    return steps[o].size();
  };
  h.deinterlaceMode = 1;
  ASSERT_TRUE(h.Play(1, 0, 1));
  ASSERT_TRUE(h.PumpUntil([&] { return taken(0) >= 5; }));
  order = 1;
  h.fieldOrder = 1;
  // A picture or two on the way were woven in the old order.
  ASSERT_TRUE(h.PumpUntil([&] { return taken(1) >= 7; }));
  h.counting->onDraw = nullptr;
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::lock_guard<std::mutex> guard(lock);
  const double before = median(steps[0]), after = median({steps[1].begin() + 2, steps[1].end()});
  EXPECT_GT(before, after + 1.0) << before << " " << after;
}

}  // namespace
}  // namespace vorn::viewer::test
