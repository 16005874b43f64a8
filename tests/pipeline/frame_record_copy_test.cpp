// Copies of received frames that outlive the library's message.
#include <gtest/gtest.h>

#include <cstring>

#include "imports/vornnet/frame_header.h"
#include "pipeline/frame_record_copy.h"

namespace vorn::pipeline {
namespace {

TEST(CopyFrameRecord, CopiesHeaderAndDataIntoAPaddedBlockThatFreesCleanly) {
  uint8_t payload[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  vornnet::FrameHeader h;
  h.version = 2;
  h.dataLength = sizeof payload;
  FrameHandOff source;
  source.arrivalMs = 11;
  source.secondTime = 22;
  source.header = h;
  source.data = payload;

  const long before = VornOutstandingBlocks();
  FrameHandOff* copy = CopyFrameRecord(source);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->data, nullptr);
  EXPECT_EQ(VornOutstandingBlocks(), before + 2);
  EXPECT_EQ(copy->arrivalMs, 11u);
  EXPECT_EQ(copy->secondTime, 22u);
  uint8_t copied[vornnet::kFrameHeaderSize], original[vornnet::kFrameHeaderSize];
  vornnet::BuildFrameHeader(copy->header, copied);
  vornnet::BuildFrameHeader(source.header, original);
  EXPECT_EQ(std::memcmp(copied, original, sizeof original), 0);
  EXPECT_EQ(std::memcmp(copy->data, payload, sizeof payload), 0);
  for (size_t i = sizeof payload; i < sizeof payload + 1024; ++i) ASSERT_EQ(copy->data[i], 0) << i;
  FreeFrameHandOff(copy);
  EXPECT_EQ(VornOutstandingBlocks(), before);
}

TEST(CopyFrameRecord, ALengthBeyondTheProtocolsMaximumCopiesNoData) {
  vornnet::FrameHeader h;
  h.dataLength = vornnet::kMaxFrameData + 1;
  FrameHandOff source;
  source.header = h;
  uint8_t byte = 0;
  source.data = &byte;
  FrameHandOff* copy = CopyFrameRecord(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->data, nullptr);
  FreeFrameHandOff(copy);
}

}  // namespace
}  // namespace vorn::pipeline
