// Frame intake: the last frame, the queue since the last key frame, the
// camera title from the trailer, PTZ availability; teardown against a draw.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/base/clock.h"
#include "tests/viewer/panel/panel_fixture.h"

namespace vorn::viewer::test {
namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t fill = 0x41) { return std::vector<uint8_t>(n, fill); }

TEST(PanelIntake, QueueHoldsTheGroupSinceTheLastKeyFrame) {
  PanelWithLink p;
  p.Feed(MakeFrame(Video(6, true), Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 1u);
  p.Feed(MakeFrame(Video(6, false), Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 2u);
  p.Feed(MakeFrame(Video(6, true), Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 1u);
  EXPECT_EQ(p.panel->ByteCounter(0), 600u);
  // A coded frame shorter than 130 bytes changes nothing, not even the counters.
  p.Feed(MakeFrame(Video(5, false), Bytes(100)));
  EXPECT_EQ(p.panel->QueuedFrames(), 1u);
  EXPECT_EQ(p.panel->ByteCounter(0), 600u);
  // A key word of 2 also starts a new group.
  vornnet::FrameHeader two = Video(6, false);
  two.keyFrame = 2;
  p.Feed(MakeFrame(Video(6, false), Bytes(200)));
  p.Feed(MakeFrame(two, Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 1u);
}

TEST(PanelIntake, FullQueueEmptiesAndWaitsForTheNextKeyFrame) {
  PanelWithLink p;
  p.panel->SetFrameQueueLimits({3, 1u << 20});
  p.Feed(MakeFrame(Video(6, true), Bytes(200)));
  p.Feed(MakeFrame(Video(6, false), Bytes(200)));
  p.Feed(MakeFrame(Video(6, false), Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 3u);
  p.Feed(MakeFrame(Video(6, false), Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 0u);
  p.Feed(MakeFrame(Video(6, false), Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 0u);  // never a group without its key frame
  p.Feed(MakeFrame(Video(6, true), Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 1u);
  // The byte bound works the same way.
  p.panel->SetFrameQueueLimits({100, 500});
  p.Feed(MakeFrame(Video(6, false), Bytes(200)));
  p.Feed(MakeFrame(Video(6, false), Bytes(200)));
  EXPECT_EQ(p.panel->QueuedFrames(), 0u);
}

TEST(PanelIntake, PopAndCopyHandOutOwnBlocks) {
  PanelWithLink p;
  FrameHandOff out;
  EXPECT_EQ(p.panel->PopQueuedFrame(&out), 0);
  std::vector<uint8_t> data = Bytes(300);
  data[299] = 0x5A;
  p.Feed(MakeFrame(Video(6, true), data));
  FrameHandOff a, b;
  ASSERT_EQ(p.panel->PopQueuedFrame(&a), 1);
  ASSERT_EQ(p.panel->PopQueuedFrame(&b), 1);
  EXPECT_NE(a.data, b.data);
  EXPECT_EQ(std::memcmp(a.data, b.data, 300), 0);
  EXPECT_EQ(a.data[299], 0x5A);
  EXPECT_EQ(a.data[300 + 1023], 0);  // the spare 1,024 bytes are there (ASan)
  EXPECT_EQ(a.header.noDraw, 1u);    // queued copies are marked not to draw
  VornFree(a.data);
  VornFree(b.data);
  FrameHandOff last;
  p.panel->CopyLastFrame(&last);
  ASSERT_NE(last.data, nullptr);
  EXPECT_EQ(last.data[299], 0x5A);
  VornFree(last.data);
}

TEST(PanelIntake, CameraTitleFromTheTrailer) {
  // Version 5: the last byte gives the title length, the title stands before it.
  PanelWithLink v5;
  vornnet::FrameHeader h = Video(3, true);  // JPEG: short frames are taken
  h.version = 5;
  std::vector<uint8_t> data = Bytes(50, 'x');
  std::memcpy(data.data() + 39, "Gate East ", 10);
  data[49] = 10;
  v5.Feed(MakeFrame(h, data));
  EXPECT_EQ(v5.panel->CameraTitle(), "Gate East ");
  // Version 3: the last 24 bytes.
  PanelWithLink v3;
  h.version = 3;
  data = Bytes(200, 'y');
  std::memset(data.data() + 176, 0, 24);
  std::memcpy(data.data() + 176, "Lobby", 5);
  v3.Feed(MakeFrame(h, data));
  EXPECT_EQ(v3.panel->CameraTitle(), "Lobby");
  // A length byte beyond the data leaves the title unset; version 2 never sets it.
  PanelWithLink bad;
  h.version = 5;
  data = Bytes(150, 'z');
  data[149] = 200;
  bad.Feed(MakeFrame(h, data));
  EXPECT_EQ(bad.panel->CameraTitle(), "");
  h.version = 2;
  bad.Feed(MakeFrame(h, Bytes(200, 'q')));
  EXPECT_EQ(bad.panel->CameraTitle(), "");
}

TEST(PanelIntake, LengthBeyondTheReceivedBytesIsRefused) {
  PanelWithLink p;
  TestFrame f = MakeFrame(Video(6, true), Bytes(200));
  f.record.header.dataLength += 0x1000;  // claims 4,296 bytes
  p.panel->OnFrameReceived(&f.record, 0, f.Received());
  EXPECT_EQ(p.panel->QueuedFrames(), 0u);
  EXPECT_EQ(p.panel->ByteCounter(0), 0u);
}

TEST(PanelIntake, PtzAvailabilityChangePostsOnce) {
  PanelWithLink p;
  for (uint32_t v : {0u, 1u, 1u, 1u}) {
    vornnet::FrameHeader h = Video(6, false);
    h.attribute = v;
    p.Feed(MakeFrame(h, Bytes(200)));
  }
  EXPECT_EQ(p.link->Count(p.link->postedToSelf, msg::kPtzAvailability), 1);
}

TEST(PanelIntake, ResolutionCodeOutsideTheTableKeepsTheAspect) {
  PanelWithLink p;
  vornnet::FrameHeader h = Video(6, true);
  h.resolution = 200;
  p.Feed(MakeFrame(h, Bytes(200)));
  EXPECT_EQ(p.panel->AspectCode(), 6);
  EXPECT_EQ(p.panel->PictureAspectWidth(), 360.0f);
  // Before the connection lock is known a format change must not crash.
  h.encoding = 7;
  h.resolution = 1;
  p.Feed(MakeFrame(h, Bytes(200)));
  EXPECT_EQ(p.panel->AspectCode(), 7);
}

TEST(PanelDrawing, PictureIsScaledIntoThePanel) {
  PanelWithLink p;
  p.Move(4, 2);
  p.panel->SetState(6, 0, 0, false);  // only a playing panel draws
  // A 2x1 BGR picture, bottom-up: left pixel red, right pixel blue.
  const uint8_t bits[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  const decode::Picture pic = decode::Picture::Packed(decode::PixelFormat::Bgr24, bits, 2, 1, 8, decode::RowOrder::BottomUp);
  EXPECT_EQ(p.panel->DrawFrame(pic, false), 0);
  const std::vector<uint32_t> fb = p.panel->FramebufferCopy();
  ASSERT_EQ(fb.size(), 8u);
  EXPECT_EQ(fb[0], 0xFF0000u);
  EXPECT_EQ(fb[3], 0x0000FFu);
  EXPECT_EQ(p.panel->FrameCounter(), 1);
  // A zero-size picture draws nothing and divides by nothing.
  const decode::Picture empty = decode::Picture::Packed(decode::PixelFormat::Bgr24, bits, 0, 0, 0, decode::RowOrder::BottomUp);
  EXPECT_EQ(p.panel->DrawFrame(empty, false), 0);
  EXPECT_EQ(p.panel->FrameCounter(), 1);
  // No area: -1.
  PanelWithLink none;
  EXPECT_EQ(none.panel->DrawFrame(pic, false), -1);
}

TEST(PanelTeardown, WaitsForARunningDrawAndStopsIntake) {
  auto p = std::make_unique<PanelWithLink>();
  p->Move(640, 480);
  std::vector<uint8_t> big(1920 * 1080 * 3, 0x80);
  const decode::Picture pic = decode::Picture::Packed(decode::PixelFormat::Bgr24, big.data(), 1920, 1080, 1920 * 3, decode::RowOrder::BottomUp);
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread decoder([&] {
    TestFrame f = MakeFrame(Video(6, true), std::vector<uint8_t>(4000, 1));
    while (!stop.load()) {
      p->panel->DrawFrame(pic, false);
      p->panel->OnFrameReceived(&f.record, 0, f.Received());
      draws.fetch_add(1);
    }
  });
  while (draws.load() < 3) std::this_thread::yield();
  p->panel->Destroy();  // from here no draw or intake starts
  const int after = p->panel->FrameCounter();
  const size_t queued = p->panel->QueuedFrames();
  for (int i = 0; i < 3; ++i) p->panel->DrawFrame(pic, false);
  EXPECT_EQ(p->panel->FrameCounter(), after);
  EXPECT_EQ(p->panel->QueuedFrames(), queued);
  stop.store(true);
  decoder.join();
  p.reset();
}

TEST(PanelRecordingWiring, StopRequestAndLeavingPlayStopTheRecordingAndTellTheManager) {
  const std::string folder = std::string(std::getenv("VORN_TEST_TMP") ? std::getenv("VORN_TEST_TMP") : "/tmp") +
                             "/panel_rec_" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "stop request" : "leaving play");
    PanelWithLink p;
    p.Move(64, 48);
    p.panel->SetState(6, 0, 0, false);
    ASSERT_TRUE(p.panel->Recording().SetRecordingFolderAndName(folder, "x.re4"));
    ASSERT_EQ(p.panel->Recording().StartRecordingFile(), 0);
    EXPECT_EQ(p.panel->IsPanelRecording(), 1);
    if (way == 0)
      p.panel->ProcessWindowMessage(0x4D3, 0, 0);
    else
      p.panel->SetState(4, 0, 0, false);
    EXPECT_EQ(p.panel->IsPanelRecording(), 0);
    // No frame was recorded: the manager hears "not made" once, and owns the block.
    int made = 0;
    for (const Message& m : p.link->postedToParent)
      if (m.msg == 0x4EA) {
        ++made;
        auto* block = reinterpret_cast<vorn::record::RecordingFileMadeBlock*>(m.l);
        EXPECT_EQ(block->status, 0);
        EXPECT_EQ(m.w, 0u);  // the panel's number
        delete block;
      }
    EXPECT_EQ(made, 1);
  }
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (!e.is_directory()) ADD_FAILURE() << e.path() << " left behind";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vorn::viewer::test
