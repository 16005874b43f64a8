// The frame hand-off: ordering, the filters before decoding, what reaches the
// panel and the host, and that every frame record is freed exactly once.
#include <gtest/gtest.h>

#include <deque>

#include "pipeline/frame_handoff.h"
#include "tests/pipeline/frames.h"

namespace vorn::pipeline {
namespace {

using test::NewFrame;
using test::VideoHeader;

struct Viewer : CPanelEnd {
  int shownAlone = -1;  // -1: every panel shown
  std::vector<int> received, drawn;
  bool ShowsPanel(int monitor) override { return shownAlone < 0 || shownAlone == monitor; }
  void FrameReceived(int monitor, const FrameHandOff&, size_t, uint8_t) override { received.push_back(monitor); }
  void DrawPicture(int monitor, const decode::Picture&) override { drawn.push_back(monitor); }
  bool recording = false;
  std::vector<uint8_t> recordedKinds;
  bool IsRecording(int) override { return recording; }
  void WriteRecord(int, const FrameHandOff& f) override { recordedKinds.push_back(f.header.content); }
  void SetDecodeLock(int, CRITICAL_SECTION*) override {}
  void SetDecodePath(int, CConnectionDecoder::DecodePath) override {}
  uint32_t lostToErrors = 0;
  void FramesLost(int, FrameLoss why, uint32_t count) override {
    if (why == FrameLoss::DecodeError) lostToErrors += count;
  }
};

struct CountingDecoder : CHandOffDecoder {
  int decoded = 0;
  bool drawable = true;  // false: the decoder's picture has no rows to draw
  uint8_t picture[64] = {};
  std::deque<DecodeOutcome> script;  // what the next decodes make; pictures once it runs out
  DecodeOutcome Decode(FrameHandOff&) override {
    ++decoded;
    if (script.empty()) return DecodeOutcome::Picture;
    const DecodeOutcome next = script.front();
    script.pop_front();
    return next;
  }
  const uint8_t* PictureBuffer(size_t* capacity) override {
    *capacity = sizeof picture;
    return picture;
  }
  decode::Picture CurrentPicture() override {
    return decode::Picture::Packed(decode::PixelFormat::Bgrx32, picture, 4, drawable ? 4 : 0, 16,
                                   decode::RowOrder::BottomUp);
  }
  bool IsHardware() const override { return false; }
};

struct Events : CHandOffEvents {
  int video = 0, audio = 0;
  const uint8_t* audioData = nullptr;
  void VideoFrameReceived(LONG, const CallbackFrame& f) override {
    ++video;
    EXPECT_EQ(f.picture.size(), 64u);
  }
  void AudioFrameReceived(LONG, const AudioFrameInfo&, const uint8_t* data, size_t) override {
    ++audio;
    audioData = data;
  }
  void Reconnected(LONG) override {}
};

struct HandOffFixture : testing::Test {
  Viewer viewer;
  Events events;
  CountingDecoder decoder;
  CFrameHandOff handOff{viewer, events};
  HandOffRecord record;
  HandOffSettings settings;
  long blocksBefore = 0;
  void SetUp() override {
    record.monitor = 0;
    record.frameRate = 25;
    record.channel = 1;
    blocksBefore = VornOutstandingBlocks();
  }
  void TearDown() override { EXPECT_EQ(VornOutstandingBlocks(), blocksBefore) << "a frame record leaked"; }
  void Send(bool key, uint64_t stamp, int monitor = 0) {
    record.monitor = monitor;
    handOff.HandOff(record, 0, NewFrame(VideoHeader(key, stamp), 200), &decoder, settings);
  }
};

TEST(HandOffOrder, OnlyTheFrameOneBehindIsDropped) {
  struct Case {
    uint32_t last;
    uint64_t t;
    bool accepted;
    uint32_t after;
  };
  const Case cases[] = {{100, 99, false, 100}, {100, 98, true, 98},       {100, 100, true, 100},
                        {100, (uint64_t(1) << 32) + 5, true, 5},          {0, 7, true, 7}, {0, 0, true, 0}};
  for (const Case& c : cases) {
    uint32_t last = c.last;
    EXPECT_EQ(CFrameHandOff::AcceptByOrder(last, c.t), c.accepted) << c.last << " " << c.t;
    EXPECT_EQ(last, c.after);
  }
}

TEST_F(HandOffFixture, NothingIsDecodedBeforeTheFirstKeyFrame) {
  Send(false, 1);
  Send(false, 2);
  EXPECT_EQ(decoder.decoded, 0);
  EXPECT_TRUE(viewer.received.empty());
  Send(true, 3);
  Send(false, 4);
  EXPECT_EQ(decoder.decoded, 2);
  EXPECT_EQ(viewer.drawn.size(), 2u);
  EXPECT_EQ(viewer.received.size(), 2u);
  EXPECT_EQ(events.video, 0);  // display mode 1 fires no frame events
  // A ready picture the panel cannot draw never reaches it.
  decoder.drawable = false;
  Send(false, 5);
  EXPECT_EQ(decoder.decoded, 3);
  EXPECT_EQ(viewer.drawn.size(), 2u);
}

TEST_F(HandOffFixture, ADecoderErrorLosesTheFramesUpToTheNextKeyFrame) {
  using O = DecodeOutcome;
  // A picture, the failure, two frames the decoder skips while it waits for
  // a key frame; the key frame and the next one decode again, and a frame
  // that only made no picture (the decoder's delay) is no loss.
  decoder.script = {O::Picture, O::Error, O::NoPicture, O::NoPicture, O::Picture, O::NoPicture, O::Picture};
  const bool keys[] = {true, false, false, false, true, false, false};
  for (int i = 0; i < 7; ++i) Send(keys[i], uint64_t(10 + i));
  EXPECT_EQ(viewer.received.size(), 7u);
  EXPECT_EQ(viewer.lostToErrors, 3u);
  EXPECT_EQ(viewer.drawn.size(), 3u);
}

TEST_F(HandOffFixture, PanelShownAloneStarvesTheOthers) {
  viewer.shownAlone = 2;
  Send(true, 1, 0);
  EXPECT_EQ(decoder.decoded, 0);
  EXPECT_FALSE(record.started);
  Send(true, 2, 2);
  EXPECT_EQ(decoder.decoded, 1);
  EXPECT_TRUE(record.started);
}

TEST_F(HandOffFixture, RejectedFramesAreFreedToo) {
  record.monitor = 144;
  handOff.HandOff(record, 0, NewFrame(VideoHeader(true, 1), 200), &decoder, settings);
  record.monitor = 0;
  record.hasNetwork = false;
  handOff.HandOff(record, 0, NewFrame(VideoHeader(true, 1), 200), &decoder, settings);
  record.hasNetwork = true;
  record.lastAccepted = 10;
  handOff.HandOff(record, 0, NewFrame(VideoHeader(true, 9), 200), &decoder, settings);
  EXPECT_EQ(decoder.decoded, 0);
  // A status frame is not drawn; frame rate 0 clears the started flag.
  Send(true, 20);
  record.frameRate = 0;
  handOff.HandOff(record, 0, NewFrame(VideoHeader(false, 21, 0x11001), 200), &decoder, settings);
  EXPECT_EQ(viewer.drawn.size(), 1u);
  Send(false, 22);
  EXPECT_FALSE(record.started);
}

TEST_F(HandOffFixture, CallbackModeFiresTheFrameEventAndFreesItsCopies) {
  settings.displayMode = 3;
  Send(true, 1);
  EXPECT_EQ(events.video, 1);
  settings.displayMode = 2;
  Send(false, 2);
  EXPECT_EQ(events.video, 2);
  EXPECT_EQ(viewer.drawn.size(), 1u);  // modes 2 and 5 never draw
}

// Audio arrives unpaced, ahead of the video the pacer still holds: the video
// frame one behind it must still be drawn, and both reach the recording.
TEST_F(HandOffFixture, AudioAheadOfPacedVideoNeitherDropsItAndBothAreRecorded) {
  viewer.recording = true;
  Send(true, 10);
  vornnet::FrameHeader h;
  h.content = 1;
  h.timestamp = 12;
  handOff.HandOff(record, 1, NewFrame(h, 160), nullptr, settings);
  Send(false, 11);
  EXPECT_EQ(viewer.drawn.size(), 2u);
  EXPECT_EQ(viewer.recordedKinds, (std::vector<uint8_t>{0, 1, 0}));
  // A status frame is not recorded.
  h.status = 0x11001;
  h.timestamp = 14;
  handOff.HandOff(record, 1, NewFrame(h, 160), nullptr, settings);
  EXPECT_EQ(viewer.recordedKinds.size(), 3u);
}

TEST_F(HandOffFixture, AudioOffsetsFromTheDeviceAreChecked) {
  settings.displayMode = 3;
  record.audioOn = true;
  vornnet::FrameHeader h;
  h.content = 1;
  h.timestamp = 5;
  FrameHandOff* f = NewFrame(h, 64, 1);
  const uint8_t* data = f->data;
  handOff.HandOff(record, 1, f, nullptr, settings);
  EXPECT_EQ(events.audio, 1);
  EXPECT_EQ(events.audioData, data);  // the pointer itself, not a 32-bit copy
  // Mode 5 payload offset past the end; codec 9 block longer than the data.
  size_t start, length;
  std::vector<uint8_t> bytes(40, 0);
  bytes[8] = 10;
  EXPECT_FALSE(CFrameHandOff::AudioPayload(bytes.data(), bytes.size(), 5, 0, start, length));
  bytes[8] = 0;
  bytes[37] = 7;
  ASSERT_TRUE(CFrameHandOff::AudioPayload(bytes.data(), bytes.size(), 5, 0, start, length));
  EXPECT_EQ(start, 37u);
  EXPECT_EQ(length, 1u);
  std::vector<uint8_t> blocks = {0, 0, 2, 0, 1, 2, 3, 4, 0, 0, 9, 0};
  EXPECT_FALSE(CFrameHandOff::AudioPayload(blocks.data(), blocks.size(), 0, 9, start, length));
  blocks.resize(8);
  EXPECT_TRUE(CFrameHandOff::AudioPayload(blocks.data(), blocks.size(), 0, 9, start, length));
  record.audioPayloadMode = 5;
  FrameHandOff* shortFrame = NewFrame(h, 20, 0xFF);
  handOff.HandOff(record, 1, shortFrame, nullptr, settings);
  EXPECT_EQ(events.audio, 1);
}

}  // namespace
}  // namespace vorn::pipeline
