#pragma once
// TrueSpeech audio (32-byte frames of 240 samples at 8,000 a second) decoded
// with FFmpeg's decoder through the run-time binding. A partial frame waits
// for the next payload. One stream per object; the thread that decodes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn::decode {

class FfmpegBinding;

class TrueSpeechDecoder {
 public:
  static constexpr size_t kFrameBytes = 32;
  static constexpr size_t kFrameSamples = 240;
  TrueSpeechDecoder();
  ~TrueSpeechDecoder();
  TrueSpeechDecoder(const TrueSpeechDecoder&) = delete;
  TrueSpeechDecoder& operator=(const TrueSpeechDecoder&) = delete;
  // Appends the samples of every whole frame now available to `out`. False
  // when FFmpeg's decoder is not available or fails.
  bool Decode(const uint8_t* data, size_t length, std::vector<int16_t>& out);
  void Reset();

 private:
  bool Open();
  void Close();
  std::shared_ptr<const FfmpegBinding> binding_;
  struct Codec;
  std::unique_ptr<Codec> codec_;
  std::vector<uint8_t> pending_;
};

}  // namespace vorn::decode
