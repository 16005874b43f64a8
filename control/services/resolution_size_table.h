#pragma once
// Picture sizes by resolution code (frame-header byte 90) and video
// standard (header u32 at 92: 0 the 625-line standard, any other value the
// 525-line one). The table is constant, so readers on any thread need no lock.
#include <cstdint>

struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
};

constexpr int kResolutionCodeCount = 12;

// Kept for the control's construction order; the table needs no filling.
void InitResolutionSizeTable();

// Codes 12 and above have no size: 0 x 0, which callers treat as unknown.
PictureSize LookupResolutionSize(uint32_t code, uint32_t standard);

// All 24 entries: [code][0] for the 625-line standard, [code][1] for the 525-line one.
const PictureSize (&ResolutionSizeTable())[kResolutionCodeCount][2];
