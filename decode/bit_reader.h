#pragma once
// Reads a byte buffer most-significant bit first and never past its length:
// a read beyond the end yields zero bits and marks the reader failed. In
// NAL-unit mode it drops the emulation-prevention byte of every 00 00 03.
#include <cstddef>
#include <cstdint>

namespace vorn::decode {

class BitReader {
 public:
  enum class Mode { Plain, NalUnit };
  BitReader(const uint8_t* data, size_t length, Mode mode = Mode::Plain)
      : data_(data), length_(length), mode_(mode) {}

  uint32_t ReadBit() {
    if (bitsLeft_ == 0 && !Fetch()) return 0;
    --bitsLeft_;
    return (current_ >> bitsLeft_) & 1u;
  }
  // n up to 32.
  uint32_t ReadBits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | ReadBit();
    return v;
  }
  void SkipBits(int n) {
    for (int i = 0; i < n && !failed_; ++i) ReadBit();
  }
  // Exp-Golomb codes longer than 32 bits mark the reader failed.
  uint32_t ReadUe() {
    int zeros = 0;
    while (ReadBit() == 0) {
      if (failed_ || ++zeros > 31) {
        failed_ = true;
        return 0;
      }
    }
    if (zeros == 0) return 0;
    return uint32_t((uint64_t(1) << zeros) - 1 + ReadBits(zeros));
  }
  int32_t ReadSe() {
    uint32_t k = ReadUe();
    return (k & 1) ? int32_t((k >> 1) + 1) : -int32_t(k >> 1);
  }
  void SkipScalingList(int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && !failed_; ++j) {
      if (next != 0) next = (last + ReadSe() + 256) % 256;
      last = next == 0 ? last : next;
    }
  }
  bool Failed() const { return failed_; }
  size_t BytePosition() const { return pos_; }

 private:
  bool Fetch() {
    if (mode_ == Mode::NalUnit && zeros_ >= 2 && pos_ < length_ && data_[pos_] == 3) {
      ++pos_;
      zeros_ = 0;
    }
    if (pos_ >= length_) {
      failed_ = true;
      current_ = 0;
      bitsLeft_ = 8;
      return true;
    }
    current_ = data_[pos_++];
    zeros_ = current_ == 0 ? zeros_ + 1 : 0;
    bitsLeft_ = 8;
    return true;
  }

  const uint8_t* data_;
  size_t length_;
  Mode mode_;
  size_t pos_ = 0;
  uint32_t current_ = 0;
  int bitsLeft_ = 0;
  int zeros_ = 0;
  bool failed_ = false;
};

}  // namespace vorn::decode
