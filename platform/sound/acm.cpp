#include "platform/sound/acm.h"

#include <cstring>
#include <mutex>

#include "platform/base/library.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace plat::sound {

namespace {

enum : AcmDriverId { kPcmDriver = 1, kImaDriver = 2, kTrueSpeechDriver = 3 };

// One format record with room for the extra bytes that follow it.
struct FormatRecord {
  WAVEFORMATEX format;
  uint8_t extra[32];
};

// TrueSpeech is offered only where FFmpeg can decode it; FFmpeg has no
// encoder for it, so the driver never encodes.
struct TrueSpeechSupport {
  bool decode = false;
  bool encode = false;
};

const TrueSpeechSupport& TrueSpeech() {
  static TrueSpeechSupport support = [] {
    TrueSpeechSupport s;
    auto avcodec = Library::OpenSystem("libavcodec.so.59");
    if (!avcodec) return s;
    using Find = const void* (*)(int);
    auto findDecoder = avcodec->Function<Find>("avcodec_find_decoder");
    auto findEncoder = avcodec->Function<Find>("avcodec_find_encoder");
    s.decode = findDecoder != nullptr && findDecoder(AV_CODEC_ID_TRUESPEECH) != nullptr;
    s.encode = findEncoder != nullptr && findEncoder(AV_CODEC_ID_TRUESPEECH) != nullptr;
    // The library stays loaded for the process: codec descriptors live inside it.
    static std::unique_ptr<Library> keep = std::move(avcodec);
    return s;
  }();
  return support;
}

FormatRecord Pcm(WORD channels, DWORD rate, WORD bits) {
  FormatRecord r{};
  r.format.wFormatTag = WAVE_FORMAT_PCM;
  r.format.nChannels = channels;
  r.format.nSamplesPerSec = rate;
  r.format.wBitsPerSample = bits;
  r.format.nBlockAlign = WORD(bits / 8 * channels);
  r.format.nAvgBytesPerSec = rate * r.format.nBlockAlign;
  return r;
}

std::vector<FormatRecord> FormatsOf(AcmDriverId id) {
  std::vector<FormatRecord> out;
  switch (id) {
    case kPcmDriver:
      for (DWORD rate : {8000u, 11025u, 22050u, 44100u})
        for (WORD channels : {1, 2})
          for (WORD bits : {8, 16}) out.push_back(Pcm(channels, rate, bits));
      break;
    case kImaDriver: {
      FormatRecord r{};
      r.format = {WAVE_FORMAT_IMA_ADPCM, 1, 8000, 4055, 256, 4, 2};
      const WORD samplesPerBlock = 505;
      std::memcpy(r.extra, &samplesPerBlock, 2);
      out.push_back(r);
      break;
    }
    case kTrueSpeechDriver: {
      FormatRecord r{};
      r.format = {WAVE_FORMAT_DSPGROUP_TRUESPEECH, 1, 8000, 1067, 32, 1, 32};
      const WORD revision = 1, samplesPerBlock = 240;
      std::memcpy(r.extra, &revision, 2);
      std::memcpy(r.extra + 2, &samplesPerBlock, 2);
      out.push_back(r);
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace

std::vector<AcmDriverId> EnumerateAcmDrivers() {
  std::vector<AcmDriverId> ids{kPcmDriver, kImaDriver};
  if (TrueSpeech().decode) ids.push_back(kTrueSpeechDriver);
  return ids;
}

std::unique_ptr<AcmDriver> AcmDriver::Open(AcmDriverId id) {
  switch (id) {
    case kPcmDriver:
      return std::unique_ptr<AcmDriver>(new AcmDriver(id, "PCM converter", true, true));
    case kImaDriver:
      return std::unique_ptr<AcmDriver>(new AcmDriver(id, "IMA ADPCM", true, true));
    case kTrueSpeechDriver:
      if (!TrueSpeech().decode) return nullptr;
      return std::unique_ptr<AcmDriver>(new AcmDriver(id, "TrueSpeech", true, TrueSpeech().encode));
    default:
      return nullptr;
  }
}

size_t AcmDriver::MaxFormatSize() const {
  size_t size = sizeof(WAVEFORMATEX);
  for (const FormatRecord& r : FormatsOf(id_)) size = std::max(size, sizeof(WAVEFORMATEX) + r.format.cbSize);
  return size;
}

size_t AcmDriver::EnumerateFormats(WORD formatTag, size_t bufferSize,
                                   const std::function<bool(const WAVEFORMATEX&)>& fn) const {
  if (bufferSize < sizeof(WAVEFORMATEX)) return 0;
  std::vector<uint8_t> buffer(std::max(bufferSize, sizeof(FormatRecord)));
  size_t passed = 0;
  for (const FormatRecord& r : FormatsOf(id_)) {
    if (r.format.wFormatTag != formatTag) continue;
    // A record whose extra bytes do not fit the caller's size is not offered.
    if (sizeof(WAVEFORMATEX) + r.format.cbSize > bufferSize) continue;
    std::fill(buffer.begin(), buffer.end(), 0);
    std::memcpy(buffer.data(), &r, sizeof(WAVEFORMATEX) + r.format.cbSize);
    ++passed;
    if (!fn(*reinterpret_cast<const WAVEFORMATEX*>(buffer.data()))) break;
  }
  return passed;
}

}  // namespace plat::sound
