#pragma once
// Sample-level audio codecs: IMA ADPCM with this system's block header, G.711
// (mu-law, and A-law kept for completeness), the 24 kbit/s G.726 coder, PCM
// sign and width conversions and the volume scaler. All functions are pure or
// work on the state they are given; any thread.
//
// They are the audio subsystem's coders and keep its namespace; they live
// here because the decoder, which builds before audio, decodes with them too.
#include <cstddef>
#include <cstdint>

namespace vorn::audio {

// Codec codes shared by the control, the decoder and playback.
enum AudioCodec : uint8_t {
  kCodecTrueSpeech = 1,
  kCodecImaAdpcm = 3,
  kCodecG723 = 4,
  kCodecMuLaw = 6,
  kCodecVoiceEngine = 9,
};

// One coder's running state. The header byte order lives here rather than in
// one process-wide flag, so two devices with different orders (and the
// microphone encoder) never disturb each other.
struct AdpcmState {
  int16_t previous = 0;
  uint8_t stepIndex = 0;      // 0 to 88
  bool headerLittleEndian = false;
};
// Clears the predictor and index; the byte order stays.
void ImaResetState(AdpcmState* state);

// Block: the first sample (2 bytes, byte order from the state), the step
// index, a zero byte, then one 4-bit code per further sample, low nibble first.
// `count` includes the header sample. Returns the bytes written, 0 when
// `count` is 0 or `capacity` is too small for the block.
size_t ImaEncode(const int16_t* samples, uint8_t* out, size_t capacity, size_t count, AdpcmState* state);
// Decodes up to `count` samples from a block of `length` bytes, never reading
// past the block nor writing more than `capacity` samples. Returns the samples
// written (the header sample included); 0 for a block shorter than its header.
size_t ImaDecode(const uint8_t* block, size_t length, int16_t* out, size_t capacity, size_t count, AdpcmState* state);
// Bytes a block of `samplesPerBlock` samples takes (505 samples: 256 bytes).
constexpr size_t ImaBlockBytes(size_t samplesPerBlock) { return samplesPerBlock == 0 ? 0 : 4 + samplesPerBlock / 2; }

// The 60-byte header of an IMA ADPCM wave file, mono at 8000 Hz. Returns 60.
size_t BuildImaWaveHeader(uint16_t samplesPerBlock, uint32_t dataSize, uint8_t out[60]);

uint8_t MuLawEncode(int16_t sample);
int16_t MuLawDecode(uint8_t code);
uint8_t ALawEncode(int16_t sample);
int16_t ALawDecode(uint8_t code);
uint8_t ALawToMuLaw(uint8_t code);
uint8_t MuLawToALaw(uint8_t code);

// The G.726 coder at 24 kbit/s: 3-bit codes, eight packed into three bytes
// least significant bits first. One encoder and one decoder state.
class CG723Coder {
 public:
  CG723Coder() { Reset(); }
  virtual ~CG723Coder() = default;
  void Reset();

  // Codes samples into count x 3 / 8 bytes. A null `out` returns that size;
  // a smaller `capacity` returns -1. A last part-group gets as many codes as
  // its bytes hold when Decode unpacks them (1 byte: 2, 2 bytes: 5); samples
  // beyond those are not coded, so encoder and decoder stay in step.
  // Returns the bytes written, always the size.
  int Encode(const int16_t* samples, size_t count, uint8_t* out, size_t capacity);
  // length x 8 / 3 samples; a null `out` returns that count, a smaller
  // `capacity` returns -1. Returns the samples written.
  int Decode(const uint8_t* bytes, size_t length, int16_t* out, size_t capacity);

  struct State {
    int32_t yl;
    int16_t yu, dms, dml, ap;
    int16_t a[2], b[6], pk[2], dq[6], sr[2];
    int8_t td;
  };

 private:
  State encoder_{};
  State decoder_{};
};

// Sign and width conversions; `width` is the sample width in bytes (1 or 2).
void PcmToUnsigned(const uint8_t* src, uint8_t* dst, size_t count, int width);
void PcmToSigned(const uint8_t* src, uint8_t* dst, size_t count, int width);
void PcmChangeWidth(const uint8_t* src, uint8_t* dst, size_t count, int fromWidth, int toWidth);

// Sample formats of ApplyPcmGain.
constexpr uint16_t kPcmUnsigned8 = 0x0008;
constexpr uint16_t kPcmSigned8 = 0x8008;
constexpr uint16_t kPcmSigned16 = 0x8010;
constexpr uint16_t kPcmSigned16BigEndian = 0x9010;
// dst = src x volume / 128 with clipping, over `length` bytes (volume 128 is
// unity; above it amplifies). Any other format leaves silence.
void ApplyPcmGain(uint8_t* dst, const uint8_t* src, size_t length, uint16_t format, uint32_t volume);

}  // namespace vorn::audio
