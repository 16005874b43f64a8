#pragma once
// An encoded file that the simulator loops in place of its live encoders, so
// that a load test spends its CPU in the viewer and not in the device. The
// file is read into memory once, as Annex B access units in decoding order,
// and then shared, immutable, by every stream that plays it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/devsim/encoder.h"

namespace devsim {

class Clip {
 public:
  // Reads the whole of `path`: an H.264 or H.265 elementary stream, or a
  // container (MP4, ...) holding one, whose length-prefixed packets are turned
  // into Annex B. Null with `error` set when the file cannot be opened or
  // read, holds no H.264 or H.265 video, has no key frame, a frame rate
  // outside 1 to 60, or a frame too large for the protocol. Blocks for as
  // long as reading takes (it never waits on anything else); any thread.
  static std::shared_ptr<const Clip> Load(const std::string& path, std::string& error);

  Codec VideoCodec() const { return codec_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The frame rate as a fraction (30000/1001 stays exact).
  int RateNum() const { return rateNum_; }
  int RateDen() const { return rateDen_; }
  // Access units in decoding order. The first is a key frame (anything
  // before the file's first key frame is left out), so a stream that wraps
  // from the last back to the first starts over cleanly.
  const std::vector<Packet>& Packets() const { return packets_; }

 private:
  Clip() = default;
  Codec codec_ = Codec::H264;
  int width_ = 0, height_ = 0;
  int rateNum_ = 25, rateDen_ = 1;
  std::vector<Packet> packets_;
};

}  // namespace devsim
