#pragma once
// The sample decoders beneath audio frame decoding: IMA ADPCM blocks with
// this system's block header, G.711 mu-law, and the 24 kbit/s G.726 coder
// (3-bit codes). Decoding comes before the audio subsystem in the build
// order, so the decoding halves live here.
#include <cstddef>
#include <cstdint>

namespace vorn::decode {

struct AdpcmState {
  int16_t previous = 0;
  uint8_t stepIndex = 0;
};
void ImaResetState(AdpcmState* state);
// Process-wide byte order of a block's header sample: set means little-endian.
void SetAdpcmByteOrder(bool littleEndian);
bool AdpcmByteOrderLittleEndian();
// Decodes `count` samples (the header sample included) from a block of
// `length` bytes; never reads past it nor writes more than `capacity`
// samples. Returns the samples written.
int ImaDecode(const uint8_t* block, size_t length, int16_t* out, int count, size_t capacity, AdpcmState* state);

int16_t MuLawDecode(uint8_t code);

// ITU-T G.726 at 24 kbit/s, decoding side.
class CG723Coder {
 public:
  CG723Coder() { Reset(); }
  virtual ~CG723Coder() = default;
  void Reset();
  // length x 8 / 3 samples into `out`; a null `out` returns that count, a
  // smaller capacity returns -1.
  int Decode(const uint8_t* bytes, size_t length, int16_t* out, size_t capacity);

  struct State {
    int32_t yl;
    int16_t yu, dms, dml, ap;
    int16_t a[2], b[6], pk[2], dq[6], sr[2];
    int8_t td;
  };

 private:
  int DecodeCode(int code);
  State state_{};
};

}  // namespace vorn::decode
