// Decoding a panel's queued group again: the picture its last frame gives,
// and none when a frame of the group fails to decode.
#include <gtest/gtest.h>

#include <vector>

#include "record/frame_redecode.h"
#include "tests/record/support/media_fixtures.h"

namespace {

std::vector<vorn::record::QueuedRecordFrame> Group(const std::vector<rectest::CodedFrame>& coded) {
  std::vector<vorn::record::QueuedRecordFrame> out;
  uint32_t second = 1700000000;
  for (const auto& c : coded) {
    vorn::record::QueuedRecordFrame f;
    f.header.content = vornnet::kFrameVideo;
    f.header.channel = 1;
    f.header.encoding = vornnet::kEncH264;
    f.header.keyFrame = c.key ? 1 : 0;
    f.header.seconds = second++;
    f.data.assign(vornnet::kVideoPrefixSize, 0);
    f.data.insert(f.data.end(), c.data.begin(), c.data.end());
    f.header.dataLength = uint32_t(f.data.size());
    out.push_back(std::move(f));
  }
  return out;
}

TEST(RedecodeQueuedFrames, TheLastFramesPictureOrNone) {
  const auto coded = rectest::EncodeVideo(rectest::Codec::H264, 176, 144, 6);
  ASSERT_EQ(coded.size(), 6u);
  const auto group = Group(coded);

  vorn::record::RedecodedPicture picture;
  ASSERT_TRUE(vorn::record::RedecodeQueuedFrames(group, picture));
  EXPECT_EQ(picture.width, 176);
  EXPECT_EQ(picture.height, 144);
  EXPECT_EQ(picture.bits.size(), size_t(176 * 3) * 144);
  EXPECT_EQ(picture.header.seconds, group.back().header.seconds);
  EXPECT_EQ(picture.data, group.back().data);

  // A frame the decoder refuses ends the work: no picture, even though the
  // frames before it decoded.
  auto broken = group;
  broken[3].data.assign(broken[3].data.size(), 0xFF);
  std::fill(broken[3].data.begin(), broken[3].data.begin() + vornnet::kVideoPrefixSize, 0);
  vorn::record::RedecodedPicture none;
  EXPECT_FALSE(vorn::record::RedecodeQueuedFrames(broken, none));
  EXPECT_EQ(none.width, 0);
  EXPECT_TRUE(none.bits.empty());

  EXPECT_FALSE(vorn::record::RedecodeQueuedFrames({}, none));
}

}  // namespace
