/*
 * Lays out prefix, payload and title trailer in one buffer, fills a header to match it, and copies
 * both into memory from VornAlloc, which the returned RecordPtr gives back through
 * FreeFrameHandOff.
 */
#include "tests/decode/frame_records.h"

#include <cstring>

namespace vorn::test {

RecordPtr MakeRecord(const std::vector<uint8_t>& payload, const RecordFields& fields, uint8_t titleLength) {
  const size_t prefix = fields.encoding >= 3 && fields.encoding <= 7 ? vornnet::kVideoPrefixSize : 0;
  size_t trailer = 0;
  if (fields.version == 3 || fields.version == 4) trailer = vornnet::kFixedTitleSize;
  if (fields.version >= 5) trailer = size_t(titleLength) + 1;
  std::vector<uint8_t> data(prefix, 0x5A);
  data.insert(data.end(), payload.begin(), payload.end());
  // From version 5 the last byte holds the title's length, so a reader can work backwards from the
  // end: a length of 10 gives the letters A to J and then the byte 10.
  for (size_t i = 0; i < trailer; ++i) data.push_back(i + 1 == trailer && fields.version >= 5 ? titleLength : uint8_t('A' + i % 26));
  vornnet::FrameHeader h;
  h.content = fields.content;
  h.version = fields.version;
  h.channel = fields.channel;
  h.status = fields.status;
  h.encoding = fields.encoding;
  h.seconds = fields.seconds;
  h.micros = fields.micros;
  h.dataLength = uint32_t(data.size());
  h.pictureFlags = fields.pictureFlags;
  h.resolution = fields.resolution;
  h.gopId = fields.gopId;
  h.standard = fields.standard;
  h.noDraw = fields.noDraw;
  h.keyFrame = fields.key ? 1 : 0;
  auto* record = static_cast<FrameHandOff*>(VornAlloc(sizeof(FrameHandOff)));
  new (record) FrameHandOff();
  record->header = h;
  // An empty record still gets one byte, while its dataLength stays 0.
  record->data = static_cast<uint8_t*>(VornAlloc(data.size() == 0 ? 1 : data.size()));
  if (!data.empty()) std::memcpy(record->data, data.data(), data.size());
  return RecordPtr(record);
}

}  // namespace vorn::test
