// Every probe and verifier over arbitrary bytes: none may read past them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/check_code.h"
#include "decode/digest.h"
#include "decode/hevc_parameter_set_parser.h"
#include "decode/size_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn::decode;
  // An exact copy, so the sanitizer sees a read one byte past the end.
  std::vector<uint8_t> bytes(data, data + size);
  const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
  StreamInfo info;
  ProbeH264(p, size, &info);
  ProbeH265(p, size, &info);
  ProbeMpeg4(p, size, &info);
  ProbeJpeg(p, size, &info);
  HevcParameterSetParser parser;
  parser.ProcessStream(p, size);
  const uint8_t code[2] = {size > 0 ? data[0] : uint8_t(0), size > 1 ? data[1] : uint8_t(0)};
  for (uint8_t type : {3, 6, 7})
    for (uint8_t version : {2, 4, 5}) CheckFrameCode(type, version, 1, p, size, code, size % 2 == 0);
  std::vector<uint8_t> decoded(size / 4 * 3 + 3);
  Base64Decode(reinterpret_cast<const char*>(p), size, decoded.data(), decoded.size());
  uint8_t digest[16];
  if (size <= kMd4MaxMessage) Md4Digest(p, size, digest);
  return 0;
}
