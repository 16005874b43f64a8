// Client library stand-in of another maker's devices: it initialises, but no
// device of that maker is ever reachable, so every login fails.
#include <cstdint>

#include "imports/codecs/export.h"

namespace {
bool g_initialised = false;
}

VORN_CODEC_EXPORT int CLIENT_Init(void*, void*) {
  g_initialised = true;
  return 1;
}
VORN_CODEC_EXPORT void CLIENT_Cleanup() { g_initialised = false; }
VORN_CODEC_EXPORT long CLIENT_LoginEx2(const char*, uint16_t, const char*, const char*, int, void*, void*, int* error) {
  if (error != nullptr) *error = g_initialised ? 1 : 2;  // 1: no answer, 2: not initialised
  return 0;
}
VORN_CODEC_EXPORT int CLIENT_Logout(long) { return 0; }
VORN_CODEC_EXPORT int CLIENT_ExtPTZControlEx(long, int, uint32_t, long, long, long, int, void*) { return 0; }
