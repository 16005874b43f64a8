// H.264 SD decoder stand-in: the system only creates and releases its interface.
#include "imports/codecs/export.h"

namespace {
struct Interface {
  int references = 1;
};
}  // namespace

VORN_CODEC_EXPORT void* GetIOpen264SD() { return new Interface(); }
VORN_CODEC_EXPORT void DeleteIOpen264SD(void* decoder) { delete static_cast<Interface*>(decoder); }
