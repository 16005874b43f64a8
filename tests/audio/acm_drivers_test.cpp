/*
 * Checks that a driver found by format tag returns a format with that tag, and that an unknown tag
 * finds none.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/acm_drivers.h"

using namespace vorn::audio;

TEST(AcmLookup, FindsDriversByFormatTag) {
  for (uint16_t tag : {uint16_t(1), uint16_t(17)}) {
    const uintptr_t driver = FindAcmDriver(tag);
    ASSERT_NE(driver, 0u) << tag;
    plat::sound::WAVEFORMATEX* f = GetAcmFormat(driver, tag);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->wFormatTag, tag);
    std::free(f);
  }
  // TrueSpeech is found through FFmpeg's decoder for it.
  const uintptr_t ts = FindAcmDriver(34);
  ASSERT_NE(ts, 0u);
  plat::sound::WAVEFORMATEX* f = GetAcmFormat(ts, 34);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->nSamplesPerSec, 8000u);
  EXPECT_EQ(f->cbSize, 32);
  std::free(f);
  // The driver found for 34 has no format for 17, though 17 has a driver of its own.
  EXPECT_EQ(GetAcmFormat(ts, 17), nullptr);
  EXPECT_EQ(FindAcmDriver(0x55), 0u);
}
