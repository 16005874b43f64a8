#include "audio/wave_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "decode/ffmpeg_binding.h"

namespace vorn::audio {

namespace {

constexpr size_t kMaxWaveFileBytes = 256u << 20;  // far beyond any announcement

}  // namespace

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
