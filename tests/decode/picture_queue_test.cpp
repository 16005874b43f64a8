/*
 * Drives CPictureQueue through its refusals, its overflow and a hand-over between two threads.
 * Planes builds a small picture whose bytes all hold one fill value, so a popped record can be
 * matched to the push it came from by its pixels, its packetSize and its sequence.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "decode/picture_queue.h"

using namespace vorn::decode;

namespace {

struct Planes {
  std::vector<uint8_t> y, u, v;
  explicit Planes(uint8_t fill) : y(64 * 16, fill), u(32 * 8, fill), v(32 * 8, fill) {}
  void PushTo(CPictureQueue& q, int32_t size) const {
    q.Push(y.data(), u.data(), v.data(), 64, 16, 64, 32, 32, size);
  }
};

TEST(PictureQueue, DisabledEmptyAndClear) {
  CPictureQueue q;
  Planes p(1);
  p.PushTo(q, 1);
  EXPECT_EQ(q.Size(), 0u);
  EXPECT_EQ(q.Pop(), nullptr);
  q.SetEnabled(true);
  for (int i = 0; i < 3; ++i) p.PushTo(q, i);
  EXPECT_EQ(q.Size(), 3u);
  q.Clear();
  EXPECT_EQ(q.Pop(), nullptr);
  q.Push(p.y.data(), nullptr, p.v.data(), 64, 16, 64, 32, 32, 0);  // a missing plane is refused
  q.Push(p.y.data(), p.u.data(), p.v.data(), 64, -16, 64, 32, 32, 0);
  EXPECT_EQ(q.Size(), 0u);
}

TEST(PictureQueue, AFullQueueDropsTheOldest) {
  CPictureQueue q(4);
  q.SetEnabled(true);
  for (int i = 0; i < 10; ++i) Planes(uint8_t(i)).PushTo(q, i);
  ASSERT_EQ(q.Size(), 4u);
  // Pushes 0 to 9 into four slots leave 6 to 9. The sequence starts at 1 and also counts dropped
  // pictures, so picture 6 carries 7.
  for (int i = 6; i < 10; ++i) {
    auto r = q.Pop();
    EXPECT_EQ(r->packetSize, i);
    EXPECT_EQ(r->y[0], uint8_t(i));
    EXPECT_EQ(r->sequence, uint64_t(i + 1));
  }
}

TEST(PictureQueue, AThousandPicturesCrossThreadsOnceAndInOrder) {
  // Room for as many pictures as are pushed, so none is dropped however late the consumer pops.
  CPictureQueue q(1000);
  q.SetEnabled(true);
  std::thread producer([&] {
    for (int i = 0; i < 1000; ++i) Planes(uint8_t(i)).PushTo(q, i);
  });
  std::vector<int> seen;
  while (seen.size() < 1000) {
    if (auto r = q.Pop()) {
      EXPECT_EQ(r->y[0], uint8_t(r->packetSize));
      seen.push_back(r->packetSize);
    }
  }
  producer.join();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[size_t(i)], i);
}

}  // namespace
