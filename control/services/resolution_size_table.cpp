#include "control/services/resolution_size_table.h"

namespace {

constexpr PictureSize kSizes[kResolutionCodeCount][2] = {
    {{90, 72}, {90, 60}},
    {{180, 144}, {180, 121}},
    {{360, 288}, {360, 243}},
    {{720, 576}, {720, 486}},
    {{720, 576}, {720, 486}},
    {{176, 144}, {176, 120}},
    {{352, 288}, {352, 240}},
    {{720, 288}, {720, 240}},
    {{720, 576}, {720, 480}},
    {{1280, 720}, {1280, 720}},
    {{1280, 960}, {1280, 960}},
    {{1920, 1080}, {1920, 1080}},
};

}  // namespace

void InitResolutionSizeTable() {}

PictureSize LookupResolutionSize(uint32_t code, uint32_t standard) {
  if (code >= uint32_t(kResolutionCodeCount)) return {};
  return kSizes[code][standard != 0 ? 1 : 0];
}

const PictureSize (&ResolutionSizeTable())[kResolutionCodeCount][2] { return kSizes; }
