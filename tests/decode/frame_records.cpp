#include "tests/decode/frame_records.h"

#include <cstring>

namespace vorn::test {

RecordPtr MakeRecord(const std::vector<uint8_t>& payload, const RecordSpec& spec, uint8_t titleLength) {
  const size_t prefix = spec.encoding >= 3 && spec.encoding <= 7 ? vornnet::kVideoPrefixSize : 0;
  size_t trailer = 0;
  if (spec.version == 3 || spec.version == 4) trailer = vornnet::kFixedTitleSize;
  if (spec.version >= 5) trailer = size_t(titleLength) + 1;
  std::vector<uint8_t> data(prefix, 0x5A);
  data.insert(data.end(), payload.begin(), payload.end());
  for (size_t i = 0; i < trailer; ++i) data.push_back(i + 1 == trailer && spec.version >= 5 ? titleLength : uint8_t('A' + i % 26));
  vornnet::FrameHeader h;
  h.content = spec.content;
  h.version = spec.version;
  h.channel = spec.channel;
  h.status = spec.status;
  h.encoding = spec.encoding;
  h.seconds = spec.seconds;
  h.micros = spec.micros;
  h.dataLength = uint32_t(data.size());
  h.pictureFlags = spec.pictureFlags;
  h.resolution = spec.resolution;
  h.gopId = spec.gopId;
  h.standard = spec.standard;
  h.noDraw = spec.noDraw;
  h.keyFrame = spec.key ? 1 : 0;
  auto* record = static_cast<FrameHandOff*>(VornAlloc(sizeof(FrameHandOff)));
  new (record) FrameHandOff();
  vornnet::BuildFrameHeader(h, record->header);
  record->data = static_cast<uint8_t*>(VornAlloc(data.size() == 0 ? 1 : data.size()));
  if (!data.empty()) std::memcpy(record->data, data.data(), data.size());
  return RecordPtr(record);
}

}  // namespace vorn::test
