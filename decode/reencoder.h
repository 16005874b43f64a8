#pragma once
// The re-encoder's FFmpeg objects, freed through the binding that made them.
// Internal to the decoder.
#include <memory>

#include "decode/decoder.h"

namespace vorn::decode {

struct CDecoder::Encoder {
  std::shared_ptr<const FfmpegBinding> binding;
  AVCodecContext* encoderContext = nullptr;
  const AVCodec* encoder = nullptr;
  AVFrame* encodeFrame = nullptr;    // what is encoded; planes from encodePicture
  AVFrame* encodePicture = nullptr;  // the scaled picture
  AVPacket* encodePacket = nullptr;
  SwsContext* encodeScaler = nullptr;
  int scalerSource[3] = {0, 0, -1};  // width, height, format the scaler reads
  int64_t reencodeCount = 0;
  // NormalizeFrame's picture and scaler.
  AVFrame* convertPicture = nullptr;
  SwsContext* convertScaler = nullptr;
  SwsContext* rgbScaler = nullptr;  // YuvToRgb32 and ReencodeFromRgb

  const FfmpegApi& api() const { return binding->Api(); }
  ~Encoder();
};

}  // namespace vorn::decode
