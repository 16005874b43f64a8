#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "pipeline/frame_pacer.h"
#include "platform/base/clock.h"
#include "tests/decode/frame_records.h"

using namespace vorn::pipeline;
using namespace vorn::test;

namespace {

FrameHandOff* Frame(double t, bool key, uint32_t status = 0) {
  RecordFields fields;
  fields.key = key;
  fields.seconds = uint32_t(t);
  fields.micros = uint32_t(std::llround((t - double(uint32_t(t))) * 1e6));
  fields.status = status;
  return MakeRecord({0, 0, 0, 1, 0x65}, fields).release();
}

uint32_t SecondsOf(const FrameHandOff* r) { return r->header.seconds; }

class Pacer : public testing::Test {
 protected:
  plat::VirtualClock clock_;
  plat::ScopedClock scoped_{clock_};
  CFramePacer pacer_;
  long blocksBefore_ = VornOutstandingBlocks();
  void TearDown() override {
    pacer_.Reset();
    EXPECT_EQ(VornOutstandingBlocks(), blocksBefore_) << "frames leaked or freed twice";
  }
  // A refused frame stays with the caller, which frees it.
  bool PushOrFree(FrameHandOff* f) {
    if (pacer_.Push(f)) return true;
    FreeFrameHandOff(f);
    return false;
  }
  // Pops once; frees what it got. Returns the result.
  int PopOne(FrameHandOff** kept = nullptr) {
    FrameHandOff* out = reinterpret_cast<FrameHandOff*>(0x1);
    int r = pacer_.Pop(&out);
    if (r != kPacerReleased) {
      EXPECT_EQ(out, nullptr);
    } else if (kept != nullptr) {
      *kept = out;
    } else {
      FreeFrameHandOff(out);
    }
    return r;
  }
};

TEST_F(Pacer, BufferingDelaysTheFirstFrameThenKeepsTheFrameSpacing) {
  pacer_.SetBufferingTime(0.5);
  const uint64_t start = clock_.SteadyMs();
  std::vector<uint64_t> released;
  int pushed = 0;
  for (uint64_t ms = 0; ms <= 1000; ++ms) {
    if (ms % 40 == 0 && pushed < 10) {
      ASSERT_TRUE(pacer_.Push(Frame(100 + 0.04 * pushed, pushed == 0)));
      ++pushed;
    }
    while (PopOne() == kPacerReleased) released.push_back(clock_.SteadyMs() - start);
    clock_.Advance(1);
  }
  ASSERT_EQ(released.size(), 10u);
  for (size_t i = 0; i < released.size(); ++i) EXPECT_EQ(released[i], 500 + 40 * i) << i;
}

// The decode thread's wait ends when the head frame is due on the (virtual)
// clock, when a frame arrives in an empty ring, and on Wake; a frame that may
// go now does not wait at all.
TEST_F(Pacer, WaitForFrameEndsWhenTheHeadIsDueOrAFrameArrivesOrOnWake) {
  std::atomic<bool> done{false};
  auto waitInThread = [&](uint32_t maxMs) {
    done = false;
    return std::thread([&, maxMs] {
      pacer_.WaitForFrame(maxMs);
      done = true;
    });
  };
  auto finishes = [&] {
    for (int i = 0; i < 2000 && !done; ++i) plat::SleepMs(1);
    return done.load();
  };
  // Empty: a push ends it.
  std::thread t = waitInThread(600000);
  plat::SleepMs(20);
  EXPECT_FALSE(done);
  pacer_.SetBufferingTime(0.5);
  ASSERT_TRUE(pacer_.Push(Frame(100, true)));
  EXPECT_TRUE(finishes());
  t.join();
  // The head is due 500 ms after it arrived; only the clock ends this wait.
  t = waitInThread(600000);
  clock_.Advance(499);
  plat::SleepMs(20);
  EXPECT_FALSE(done);
  clock_.Advance(1);
  EXPECT_TRUE(finishes());
  t.join();
  EXPECT_EQ(PopOne(), kPacerReleased);
  // Due now: no wait. Empty again: Wake ends it.
  pacer_.Reset();
  pacer_.SetBufferingTime(0.0);
  ASSERT_TRUE(pacer_.Push(Frame(200, true)));
  pacer_.WaitForFrame(600000);
  EXPECT_EQ(PopOne(), kPacerReleased);
  t = waitInThread(600000);
  plat::SleepMs(20);
  EXPECT_FALSE(done);
  pacer_.Wake();
  EXPECT_TRUE(finishes());
  t.join();
}

TEST_F(Pacer, WithoutBufferingFramesGoAtOnce) {
  ASSERT_TRUE(pacer_.Push(Frame(100, true)));
  ASSERT_TRUE(pacer_.Push(Frame(100.04, false)));
  EXPECT_EQ(PopOne(), kPacerReleased);
  EXPECT_EQ(PopOne(), kPacerReleased);
  EXPECT_EQ(PopOne(), kPacerEmpty);
}

TEST_F(Pacer, AStatusFrameBypassesPacingAndGetsTheCurrentTime) {
  pacer_.SetBufferingTime(2.0);
  ASSERT_TRUE(pacer_.Push(Frame(100, true)));
  EXPECT_EQ(PopOne(), kPacerNotDue);
  pacer_.Reset();
  ASSERT_TRUE(pacer_.Push(Frame(0, true, 7)));
  FrameHandOff* status = nullptr;
  ASSERT_EQ(PopOne(&status), kPacerReleased);
  EXPECT_EQ(SecondsOf(status), uint32_t(clock_.WallMs() / 1000));
  FreeFrameHandOff(status);
}

TEST_F(Pacer, KeyFramesStartTheRingAndJumpsOrAFullRingResetIt) {
  EXPECT_FALSE(PushOrFree(Frame(100, false)));
  FrameHandOff* refused = Frame(100, false);
  EXPECT_FALSE(pacer_.Push(refused));  // the caller keeps a refused frame
  FreeFrameHandOff(refused);
  ASSERT_TRUE(pacer_.Push(Frame(100, true)));
  for (int i = 1; i < 45; ++i) ASSERT_TRUE(pacer_.Push(Frame(100 + 0.01 * i, false)));
  EXPECT_EQ(pacer_.QueuedCount(), 0);  // a full ring counts 0
  EXPECT_EQ(pacer_.GetQueuedSpanMs(), 440u);
  EXPECT_EQ(pacer_.TakeOverflowLost(), 0u);
  // The 46th finds its slot occupied: the ring resets and only a key frame starts it again.
  EXPECT_FALSE(PushOrFree(Frame(100.5, false)));
  EXPECT_TRUE(pacer_.IsHeadEmpty());
  EXPECT_FALSE(PushOrFree(Frame(100.54, false)));
  EXPECT_FALSE(PushOrFree(Frame(100.58, false, 7)));  // a status frame is no lost picture
  // The 45 it held and the two pictures refused while it waited are lost to the overflow.
  EXPECT_EQ(pacer_.TakeOverflowLost(), 47u);
  EXPECT_EQ(pacer_.TakeOverflowLost(), 0u);
  ASSERT_TRUE(pacer_.Push(Frame(100.6, true)));
  // 3 s away from the head (no buffering) resets as well, but is no overflow.
  EXPECT_FALSE(PushOrFree(Frame(103.6, false)));
  EXPECT_EQ(PopOne(), kPacerEmpty);
  EXPECT_EQ(pacer_.TakeOverflowLost(), 0u);
  // A stream that goes on while the head waits 1.5 s and more: the queue is behind.
  ASSERT_TRUE(pacer_.Push(Frame(104, true)));
  for (int i = 1; i <= 37; ++i) ASSERT_TRUE(pacer_.Push(Frame(104 + 0.04 * i, false)));
  EXPECT_FALSE(PushOrFree(Frame(105.52, false)));
  EXPECT_EQ(pacer_.TakeOverflowLost(), 39u);
}

TEST_F(Pacer, PullingModeDropsTheRestOfAGroupWhenANewerKeyFrameWaits) {
  pacer_.SetPullingMode(true);
  ASSERT_TRUE(pacer_.Push(Frame(100, true)));
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(pacer_.Push(Frame(100 + 0.04 * i, false)));
  ASSERT_TRUE(pacer_.Push(Frame(100.16, true)));
  const long queued = VornOutstandingBlocks();
  FrameHandOff* first = nullptr;
  ASSERT_EQ(PopOne(&first), kPacerReleased);
  EXPECT_EQ(first->header.keyFrame, 1u);
  FreeFrameHandOff(first);
  EXPECT_EQ(PopOne(), kPacerDropped);
  EXPECT_EQ(VornOutstandingBlocks(), queued - 2 * 4);  // K1 and the three P frames, two blocks each
  FrameHandOff* second = nullptr;
  ASSERT_EQ(PopOne(&second), kPacerReleased);
  EXPECT_EQ(SecondsOf(second), 100u);
  EXPECT_EQ(second->header.keyFrame, 1u);
  FreeFrameHandOff(second);
}

TEST_F(Pacer, CapacityAndSpan) {
  EXPECT_EQ(pacer_.GetQueuedSpanMs(), 0u);
  ASSERT_TRUE(pacer_.Push(Frame(100.5, true)));
  ASSERT_TRUE(pacer_.Push(Frame(100.2, false)));  // older than the head
  EXPECT_EQ(pacer_.GetQueuedSpanMs(), 0u);
  pacer_.SetCapacity(45);
  EXPECT_EQ(pacer_.GetWritePos(), 2);
  pacer_.SetCapacity(90);
  EXPECT_EQ(pacer_.GetWritePos(), 0);
  EXPECT_TRUE(pacer_.IsHeadEmpty());
  pacer_.SetCapacity(0);  // ignored
  ASSERT_TRUE(pacer_.Push(Frame(100, true)));
  EXPECT_EQ(pacer_.QueuedCount(), 1);
}

TEST(PacerThreads, ProducerConsumerAndResetsNeverRace) {
  const long before = VornOutstandingBlocks();
  {
    CFramePacer pacer;
    std::atomic<bool> stop{false};
    std::thread consumer([&] {
      while (!stop) {
        FrameHandOff* out = nullptr;
        if (pacer.Pop(&out) == kPacerReleased) FreeFrameHandOff(out);
      }
    });
    std::thread meddler([&] {
      for (int i = 0; i < 2000 && !stop; ++i) {
        (void)pacer.GetQueuedSpanMs();
        (void)pacer.QueuedCount();
        (void)pacer.IsHeadEmpty();
        if (i % 50 == 0) pacer.Reset();
      }
    });
    for (int i = 0; i < 5000; ++i) {
      FrameHandOff* f = Frame(100 + 0.001 * (i % 1000), i % 25 == 0);
      if (!pacer.Push(f)) FreeFrameHandOff(f);
    }
    meddler.join();
    stop = true;
    consumer.join();
  }
  EXPECT_EQ(VornOutstandingBlocks(), before);
}

}  // namespace
