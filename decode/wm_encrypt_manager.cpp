/*
 * Two independent shift registers share one step function: one supplies signs for the luminance
 * test, the other key bytes for scrambling. Each keeps its state between calls, so results depend
 * on every step taken since the state was set.
 */
#include "decode/wm_encrypt_manager.h"

#include <bit>
#include <cstdlib>
#include <string>

#include "decode/decoder.h"
#include "platform/base/settings.h"

namespace vorn::decode {

namespace {

constexpr int kGroupWidth = 64, kGroupHeight = 16;

// The parity of the tapped bits enters at bit 31 while the rest moves right: taps 1 and state 1
// return 1 and leave 0x80000000. A zero state stays zero.
uint32_t Shift(uint32_t& reg, uint32_t taps, int advance) {
  const uint32_t before = reg;
  if (advance == 1) {
    const uint32_t feedback = uint32_t(std::popcount(taps & reg) & 1);
    reg = feedback << 31 | reg >> 1;
  }
  return before;
}

uint32_t SettingNumber(const char* name) {
  const std::string text = plat::Setting(name);
  return text.empty() ? 0 : uint32_t(std::strtoul(text.c_str(), nullptr, 0));
}

}  // namespace

uint32_t CWmEncryptManager::Step(int advance) { return Shift(state, taps, advance); }
uint32_t CWmEncryptManager::StreamStep(int advance) { return Shift(streamState, streamTaps, advance); }

void CWmEncryptManager::Detect(int32_t width, int32_t height, const uint8_t* luma, int32_t threshold) {
  groupFlags.clear();
  if (!luma || width < kGroupWidth || height < kGroupHeight) return;
  groupFlags.reserve(size_t(width / kGroupWidth) * size_t(height / kGroupHeight));
  for (int32_t gy = 0; gy + kGroupHeight <= height; gy += kGroupHeight) {
    for (int32_t gx = 0; gx + kGroupWidth <= width; gx += kGroupWidth) {
      // 64-bit sums: the products cannot overflow for any threshold.
      int64_t corr = 0, sum = 0, balance = 0;
      for (int mb = 0; mb < 4; ++mb) {
        for (int block = 0; block < 4; ++block) {
          const int32_t bx = gx + mb * 16 + (block & 1) * 8, by = gy + (block >> 1) * 8;
          for (int row = 0; row < 8; ++row) {
            const uint8_t* p = luma + size_t(by + row) * size_t(width) + size_t(bx);
            for (int col = 0; col < 8; ++col) {
              const int v = p[col];
              sum += v;
              if (Step(1) & 1) {
                corr -= v;
                --balance;
              } else {
                corr += v;
                ++balance;
              }
            }
          }
        }
        // These steps use no pixels but keep the signs aligned: each 16 x 16 block takes 256 + 128
        // = 384 steps.
        for (int i = 0; i < 128; ++i) Step(1);
      }
      // Subtracting mean times balance removes plain brightness. A flat group of value 100 with
      // balance 10 has corr 1000 and correction 1000; with threshold 4, v is -4096 and m is 8, so
      // it is flagged.
      const int64_t v = corr - ((sum * balance) >> 10) - int64_t(threshold) * 1024;
      const int64_t m = (v < 0 ? -v : v) >> 9;
      groupFlags.push_back(m > threshold ? 1 : 0);
    }
  }
}

void CWmEncryptManager::XorStream(uint8_t* buffer, size_t length) {
  if (!buffer) return;
  for (size_t i = 0; i < length; i += 2) {
    // One step covers two bytes, low byte first. An odd last byte uses up a whole step, so a
    // buffer handled in pieces must be split at even offsets.
    const uint32_t k = StreamStep(1);
    buffer[i] ^= uint8_t(k);
    if (i + 1 < length) buffer[i + 1] ^= uint8_t(k >> 8);
  }
}

int CDecoder::TestWatermark(uint32_t taps, uint32_t seed, int32_t width, int32_t height, const uint8_t* luma,
                  int32_t threshold) {
  // A new manager per call starts the signs at the seed for each picture.
  CWmEncryptManager manager;
  manager.SetTaps(taps);
  manager.SetState(seed);
  manager.Detect(width, height, luma, threshold);
  for (uint8_t flag : manager.GroupFlags())
    if (flag) return 1;
  return 0;
}

WatermarkKeys WatermarkKeysFromSettings() {
  return {SettingNumber("VORN_WATERMARK_TAPS"), SettingNumber("VORN_WATERMARK_SEED")};
}

}  // namespace vorn::decode
