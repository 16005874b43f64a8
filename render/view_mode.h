#pragma once
// How a panel places its picture (put_ViewMode; the automation enumeration's
// values, which hosts pass as numbers). Pure values; any thread.
#include <cstdint>

enum ViewMode : uint16_t {
  VIEWMODE_FULL = 1,         // the picture fills the window
  VIEWMODE_RATIO = 2,        // keeps the picture's aspect
  VIEWMODE_CAPTIONAREA = 3,  // keeps the aspect below and above the caption strips
};

// The strip VIEWMODE_CAPTIONAREA keeps free above the picture, in pixels.
constexpr int kCaptionAreaStrip = 15;
