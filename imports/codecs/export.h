#pragma once
// Marks the entry points a stand-in library exports.
#define VORN_CODEC_EXPORT extern "C" __attribute__((visibility("default")))
