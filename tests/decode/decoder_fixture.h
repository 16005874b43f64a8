#pragma once
// Runs encoded streams through a CDecoder and compares with FFmpeg's own decode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "tests/decode/frame_records.h"
#include "tests/decode/stream_maker.h"

namespace vorn::test {

struct DecodeRun {
  std::vector<int> results;
  std::vector<Picture> pictures;
};

inline Picture CurrentPicture(decode::CDecoder& d) {
  Picture p;
  const uint8_t* buffer = d.GetPicture();
  const uint8_t* h = d.GetPictureHeader();
  p.width = int(vornnet::GetU32(h + 4));
  p.height = int(vornnet::GetU32(h + 8));
  const size_t bytes = size_t(p.width) * p.height * (vornnet::GetU16(h + 14) / 8);
  if (buffer != nullptr && bytes + decode::kPictureHeaderSize <= d.GetPictureCapacity())
    p.pixels.assign(buffer + decode::kPictureHeaderSize, buffer + decode::kPictureHeaderSize + bytes);
  // What is drawn describes the same rows the host's copy does.
  const decode::Picture drawn = d.CurrentPicture();
  if (!p.pixels.empty()) {
    EXPECT_EQ(drawn.width, p.width);
    EXPECT_EQ(drawn.height, std::abs(p.height));
    EXPECT_EQ(drawn.planes[0], buffer + decode::kPictureHeaderSize);
    EXPECT_EQ(drawn.strides[0], p.width * (vornnet::GetU16(h + 14) / 8));
    EXPECT_EQ(drawn.order, p.height > 0 ? decode::RowOrder::BottomUp : decode::RowOrder::TopDown);
  }
  return p;
}

// Frame i gets seconds 1000 + i / 25, as a 25 fps device stamps them.
inline DecodeRun DecodeAll(decode::CDecoder& d, const std::vector<EncodedPacket>& packets, RecordFields fields,
                           int outputFormat = 1, size_t first = 0) {
  DecodeRun run;
  for (size_t i = first; i < packets.size(); ++i) {
    fields.key = packets[i].key;
    fields.seconds = 1000 + uint32_t(i / 25);
    RecordPtr record = MakeRecord(packets[i].data, fields);
    int r = d.DecodeVideo(record.get(), vorn::decode::DecodeOptions{.outputFormat = outputFormat, .resolutionOverride = vorn::decode::kOwnResolution});
    run.results.push_back(r);
    if (r == decode::kNewPicture) run.pictures.push_back(CurrentPicture(d));
  }
  return run;
}

// Largest difference of any byte; -1 when the sizes differ.
inline int MaxDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return worst;
}

inline void ExpectSamePictures(const std::vector<Picture>& ours, const std::vector<Picture>& reference,
                               const std::string& what, int tolerance = 0) {
  ASSERT_EQ(ours.size(), reference.size()) << what;
  for (size_t i = 0; i < ours.size(); ++i) {
    int diff = MaxDifference(ours[i], reference[i]);
    ASSERT_GE(diff, 0) << what << " picture " << i << ": " << ours[i].width << "x" << ours[i].height << " vs "
                       << reference[i].width << "x" << reference[i].height;
    ASSERT_LE(diff, tolerance) << what << " picture " << i;
  }
}

}  // namespace vorn::test
