#include "audio/wave_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "decode/ffmpeg_binding.h"
#include "platform/base/byte_io.h"

namespace vorn::audio {

namespace {

constexpr size_t kMaxWaveFileBytes = 256u << 20;  // far beyond any announcement

bool Tag(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

bool ParseWave(const uint8_t* bytes, size_t size, WaveInfo* info) {
  if (bytes == nullptr || info == nullptr || size < 12 || !Tag(bytes, "RIFF") || !Tag(bytes + 8, "WAVE")) return false;
  *info = {};
  // The RIFF size may be wrong (streams written without seeking); the walk
  // is bounded by the file alone.
  bool haveFormat = false, haveData = false;
  size_t at = 12;
  while (at + 8 <= size && !(haveFormat && haveData)) {
    const uint8_t* chunk = bytes + at;
    const size_t length = plat::ReadLE32(chunk + 4);
    const size_t body = at + 8;
    if (Tag(chunk, "fmt ") && !haveFormat) {
      if ((length != 16 && length != 18 && length != 40) || length > size - body) return false;
      const uint8_t* f = bytes + body;
      info->formatTag = plat::ReadLE16(f);
      info->channels = plat::ReadLE16(f + 2);
      info->samplesPerSecond = plat::ReadLE32(f + 4);
      info->avgBytesPerSecond = plat::ReadLE32(f + 8);
      info->blockAlign = plat::ReadLE16(f + 12);
      info->bitsPerSample = plat::ReadLE16(f + 14);
      haveFormat = true;
    } else if (Tag(chunk, "data") && !haveData) {
      info->dataOffset = body;
      info->dataSize = std::min(length, size - body);
      info->dataCut = length > size - body;
      haveData = true;
    }
    if (length > size - body) break;
    at = body + length + (length & 1);  // chunks are padded to even sizes
  }
  return haveFormat && haveData;
}

bool IsSendableWave(const WaveInfo& w) {
  return w.formatTag == 1 && (w.bitsPerSample == 8 || w.bitsPerSample == 16) && w.channels >= 1 && w.channels <= 8 &&
         w.samplesPerSecond >= 1000 && w.samplesPerSecond <= 192000 && w.blockAlign == w.channels * w.bitsPerSample / 8 &&
         !w.dataCut;
}

bool LoadSendableWave(const std::string& path, WaveInfo* info, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0 || size_t(size) > kMaxWaveFileBytes) return false;
  in.seekg(0);
  bytes->resize(size_t(size));
  if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return false;
  return ParseWave(bytes->data(), bytes->size(), info) && IsSendableWave(*info);
}

bool ConvertToTalkPcm(const WaveInfo& w, const uint8_t* data, size_t size, std::vector<int16_t>* out) {
  namespace dec = vorn::decode;
  if (!IsSendableWave(w) || out == nullptr) return false;
  out->clear();
  if (!dec::IsFfmpegBound()) dec::EnsureFfmpegBound(std::string(), dec::FfmpegSet::Standard);
  auto ff = dec::CurrentFfmpeg();
  if (!ff) return false;
  const dec::FfmpegApi& api = ff->Api();
  if (!api.swr_alloc_set_opts || !api.swr_init || !api.swr_convert || !api.swr_free ||
      !api.av_get_default_channel_layout)
    return false;
  const size_t frames = std::min(size, w.dataSize) / w.blockAlign;
  if (frames == 0) return true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  SwrContext* swr = api.swr_alloc_set_opts(nullptr, AV_CH_LAYOUT_MONO, AV_SAMPLE_FMT_S16, 8000,
                                           api.av_get_default_channel_layout(w.channels),
                                           w.bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16,
                                           int(w.samplesPerSecond), 0, nullptr);
#pragma GCC diagnostic pop
  if (swr == nullptr) return false;
  if (api.swr_init(swr) < 0) {
    api.swr_free(&swr);
    return false;
  }
  out->resize(frames * 8000 / w.samplesPerSecond + 4096);
  size_t made = 0;
  bool good = true;
  const uint8_t* in = data;
  // Whole file in one call, then the resampler's tail.
  for (int pass = 0; pass < 2 && good; ++pass) {
    uint8_t* dst = reinterpret_cast<uint8_t*>(out->data() + made);
    const int n = api.swr_convert(swr, &dst, int(out->size() - made), pass == 0 ? &in : nullptr,
                                  pass == 0 ? int(frames) : 0);
    if (n < 0) good = false;
    else made += size_t(n);
  }
  api.swr_free(&swr);
  out->resize(good ? made : 0);
  return good;
}

}  // namespace vorn::audio
