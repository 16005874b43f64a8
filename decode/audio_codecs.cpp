#include "decode/audio_codecs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorn::audio {

namespace {

constexpr int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int ClampIndex(int i) { return std::clamp(i, 0, 88); }
int ClampSample(int v) { return std::clamp(v, -32768, 32767); }

// ---- G.726, 24 kbit/s, with the 16-bit truncations of the reference coder.
constexpr int16_t kPower2[15] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};
constexpr int16_t kQuantizer[3] = {8, 218, 331};
constexpr int16_t kDqln[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int16_t kWi[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int16_t kFi[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

using G726 = CG723Coder::State;

int Quan(int value, const int16_t* table, int size) {
  int i = 0;
  while (i < size && value >= table[i]) ++i;
  return i;
}

int Fmult(int an, int srn) {
  const int16_t anmag = int16_t(an > 0 ? an : ((-an) & 0x1FFF));
  const int16_t anexp = int16_t(Quan(anmag, kPower2, 15) - 6);
  const int16_t anmant = int16_t(anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp);
  const int16_t wanexp = int16_t(anexp + ((srn >> 6) & 0xF) - 13);
  const int16_t wanmant = int16_t((anmant * (srn & 077) + 0x30) >> 4);
  const int16_t r = int16_t(wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp));
  return ((an ^ srn) < 0) ? -r : r;
}

int PredictorZero(const G726& s) {
  int sezi = Fmult(s.b[0] >> 2, s.dq[0]);
  for (int i = 1; i < 6; ++i) sezi += Fmult(s.b[i] >> 2, s.dq[i]);
  return sezi;
}

int PredictorPole(const G726& s) { return Fmult(s.a[1] >> 2, s.sr[1]) + Fmult(s.a[0] >> 2, s.sr[0]); }

int StepSize(const G726& s) {
  if (s.ap >= 256) return s.yu;
  int y = s.yl >> 6;
  const int dif = s.yu - y;
  const int al = s.ap >> 2;
  if (dif > 0) y += (dif * al) >> 6;
  else if (dif < 0) y += (dif * al + 0x3F) >> 6;
  return y;
}

int Quantize(int d, int y) {
  const int dqm = std::abs(d);
  const int exp = Quan(dqm >> 1, kPower2, 15);
  const int mant = ((dqm << 7) >> exp) & 0x7F;
  const int dln = (exp << 7) + mant - (y >> 2);
  const int i = Quan(dln, kQuantizer, 3);
  if (d < 0) return 7 - i;
  return i == 0 ? 7 : i;
}

int Reconstruct(bool sign, int dqln, int y) {
  const int16_t dql = int16_t(dqln + (y >> 2));
  if (dql < 0) return sign ? -0x8000 : 0;
  const int16_t dex = int16_t((dql >> 7) & 15);
  const int16_t dqt = int16_t(128 + (dql & 127));
  const int16_t dq = int16_t((dqt << 7) >> (14 - dex));
  return sign ? dq - 0x8000 : dq;
}

int16_t FloatOf(int magnitude, bool negative) {
  const int exp = Quan(magnitude, kPower2, 15);
  const int v = (exp << 6) + ((magnitude << 6) >> exp);
  return int16_t(negative ? v - 0x400 : v);
}

void Update(int y, int i, int dq, int sr, int dqsez, G726& s) {
  const int wi = kWi[i], fi = kFi[i];
  const int16_t pk0 = dqsez < 0 ? 1 : 0;
  const int16_t mag = int16_t(dq & 0x7FFF);
  const int16_t ylint = int16_t(s.yl >> 15);
  const int16_t ylfrac = int16_t((s.yl >> 10) & 0x1F);
  const int16_t thr1 = int16_t((32 + ylfrac) << ylint);
  const int16_t thr2 = int16_t(ylint > 9 ? 31 << 10 : thr1);
  const int16_t dqthr = int16_t((thr2 + (thr2 >> 1)) >> 1);
  const bool tr = s.td != 0 && mag > dqthr;

  s.yu = int16_t(std::clamp(y + ((wi - y) >> 5), 544, 5120));
  s.yl += s.yu + ((-s.yl) >> 6);

  int16_t a2p = 0;
  if (tr) {
    s.a[0] = s.a[1] = 0;
    for (auto& b : s.b) b = 0;
  } else {
    const int16_t pks1 = int16_t(pk0 ^ s.pk[0]);
    a2p = int16_t(s.a[1] - (s.a[1] >> 7));
    if (dqsez != 0) {
      const int16_t fa1 = pks1 ? s.a[0] : int16_t(-s.a[0]);
      if (fa1 < -8191) a2p = int16_t(a2p - 0x100);
      else if (fa1 > 8191) a2p = int16_t(a2p + 0xFF);
      else a2p = int16_t(a2p + (fa1 >> 5));
      if (pk0 ^ s.pk[1]) {
        if (a2p <= -12160) a2p = -12288;
        else if (a2p >= 12416) a2p = 12288;
        else a2p = int16_t(a2p - 0x80);
      } else if (a2p <= -12416) {
        a2p = -12288;
      } else if (a2p >= 12160) {
        a2p = 12288;
      } else {
        a2p = int16_t(a2p + 0x80);
      }
    }
    s.a[1] = a2p;
    s.a[0] = int16_t(s.a[0] - (s.a[0] >> 8));
    if (dqsez != 0) s.a[0] = int16_t(pks1 == 0 ? s.a[0] + 192 : s.a[0] - 192);
    const int16_t a1ul = int16_t(15360 - a2p);
    s.a[0] = int16_t(std::clamp<int>(s.a[0], -a1ul, a1ul));
    for (int k = 0; k < 6; ++k) {
      s.b[k] = int16_t(s.b[k] - (s.b[k] >> 8));
      if (dq & 0x7FFF) s.b[k] = int16_t((dq ^ s.dq[k]) >= 0 ? s.b[k] + 128 : s.b[k] - 128);
    }
  }
  for (int k = 5; k > 0; --k) s.dq[k] = s.dq[k - 1];
  if (mag == 0) s.dq[0] = dq >= 0 ? 0x20 : int16_t(0xFC20);
  else s.dq[0] = FloatOf(mag, dq < 0);
  s.sr[1] = s.sr[0];
  if (sr == 0) s.sr[0] = 0x20;
  else if (sr > 0) s.sr[0] = FloatOf(sr, false);
  else if (sr > -32768) s.sr[0] = FloatOf(-sr, true);
  else s.sr[0] = int16_t(0xFC20);
  s.pk[1] = s.pk[0];
  s.pk[0] = pk0;
  s.td = tr ? 0 : (a2p < -11776 ? 1 : 0);
  s.dms = int16_t(s.dms + ((fi - s.dms) >> 5));
  s.dml = int16_t(s.dml + (((fi << 2) - s.dml) >> 7));
  if (tr) s.ap = 256;
  else if (y < 1536 || s.td == 1 || std::abs((s.dms << 2) - s.dml) >= (s.dml >> 3))
    s.ap = int16_t(s.ap + ((0x200 - s.ap) >> 4));
  else
    s.ap = int16_t(s.ap + ((-s.ap) >> 4));
}

int EncodeCode(int sample, G726& s) {
  const int sl = sample >> 2;
  const int sezi = PredictorZero(s);
  const int sez = sezi >> 1;
  const int se = (sezi + PredictorPole(s)) >> 1;
  const int d = sl - se;
  const int y = StepSize(s);
  const int i = Quantize(d, y);
  const int dq = Reconstruct((i & 4) != 0, kDqln[i], y);
  const int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
  Update(y, i, dq, sr, sr + sez - se, s);
  return i;
}

int DecodeCode(int i, G726& s) {
  i &= 7;
  const int sezi = PredictorZero(s);
  const int sez = sezi >> 1;
  const int se = (sezi + PredictorPole(s)) >> 1;
  const int y = StepSize(s);
  const int dq = Reconstruct((i & 4) != 0, kDqln[i], y);
  const int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
  Update(y, i, dq, sr, sr - se + sez, s);
  // A full-scale peak can reconstruct past 16 bits; clipped, it cannot wrap
  // round to the opposite sign.
  return ClampSample(sr << 2);
}

void ResetG726(G726& s) {
  s = G726{};
  s.yl = 34816;
  s.yu = 544;
  for (auto& v : s.dq) v = 32;
  for (auto& v : s.sr) v = 32;
}

// Codes a trailing part-group of 1 or 2 bytes holds when unpacked.
size_t CodesInTail(size_t bytes) { return bytes * 8 / 3; }

void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

}  // namespace

// ------------------------------------------------------------------ IMA ADPCM

void ImaResetState(AdpcmState* state) {
  if (state == nullptr) return;
  state->previous = 0;
  state->stepIndex = 0;
}

size_t ImaEncode(const int16_t* samples, uint8_t* out, size_t capacity, size_t count, AdpcmState* state) {
  if (samples == nullptr || out == nullptr || state == nullptr || count == 0) return 0;
  const size_t bytes = ImaBlockBytes(count);
  if (capacity < bytes) return 0;
  const uint16_t first = uint16_t(samples[0]);
  if (state->headerLittleEndian) {
    out[0] = uint8_t(first);
    out[1] = uint8_t(first >> 8);
  } else {
    out[0] = uint8_t(first >> 8);
    out[1] = uint8_t(first);
  }
  int index = ClampIndex(state->stepIndex);
  out[2] = uint8_t(index);
  out[3] = 0;
  std::memset(out + 4, 0, bytes - 4);
  int predictor = samples[0];
  for (size_t n = 1; n < count; ++n) {
    int q = kImaSteps[index];
    int d = samples[n] - predictor;
    int code = 0;
    if (d < 0) {
      code = 8;
      d = -d;
    }
    int diff = q >> 3;
    if (d >= q) { code |= 4; d -= q; diff += q; }
    q >>= 1;
    if (d >= q) { code |= 2; d -= q; diff += q; }
    q >>= 1;
    if (d >= q) { code |= 1; diff += q; }
    predictor = ClampSample(code & 8 ? predictor - diff : predictor + diff);
    index = ClampIndex(index + kImaIndexChange[code & 7]);
    uint8_t& byte = out[4 + (n - 1) / 2];
    byte = uint8_t((n - 1) % 2 == 0 ? (byte & 0xF0) | code : (byte & 0x0F) | (code << 4));
  }
  state->previous = int16_t(predictor);
  state->stepIndex = uint8_t(index);
  return bytes;
}

size_t ImaDecode(const uint8_t* block, size_t length, int16_t* out, size_t capacity, size_t count, AdpcmState* state) {
  if (block == nullptr || out == nullptr || state == nullptr || length < 4 || count == 0 || capacity == 0) return 0;
  size_t limit = std::min({count, capacity, 1 + (length - 4) * 2});
  int predictor = state->headerLittleEndian ? int16_t(block[0] | block[1] << 8) : int16_t(block[0] << 8 | block[1]);
  int index = ClampIndex(block[2]);
  out[0] = int16_t(predictor);
  for (size_t n = 1; n < limit; ++n) {
    const uint8_t byte = block[4 + (n - 1) / 2];
    const int code = (n - 1) % 2 == 0 ? (byte & 0x0F) : (byte >> 4);
    const int q = kImaSteps[index];
    index = ClampIndex(index + kImaIndexChange[code & 7]);
    int diff = q >> 3;
    if (code & 4) diff += q;
    if (code & 2) diff += q >> 1;
    if (code & 1) diff += q >> 2;
    predictor = ClampSample(code & 8 ? predictor - diff : predictor + diff);
    out[n] = int16_t(predictor);
  }
  state->previous = int16_t(predictor);
  state->stepIndex = uint8_t(index);
  return limit;
}

size_t BuildImaWaveHeader(uint16_t samplesPerBlock, uint32_t dataSize, uint8_t out[60]) {
  const uint16_t blockAlign = uint16_t(ImaBlockBytes(samplesPerBlock));
  const float f = samplesPerBlock == 0 ? 0.0f : 8000.0f / float(samplesPerBlock);
  const uint32_t average = uint32_t(float(samplesPerBlock - 1) * f / 2 + 4 * f);
  std::memcpy(out, "RIFF", 4);
  Put32(out + 4, dataSize + 52);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  Put32(out + 16, 20);
  Put16(out + 20, 17);
  Put16(out + 22, 1);
  Put32(out + 24, 8000);
  Put32(out + 28, average);
  Put16(out + 32, blockAlign);
  Put16(out + 34, 4);
  Put16(out + 36, 2);
  Put16(out + 38, samplesPerBlock);
  std::memcpy(out + 40, "fact", 4);
  Put32(out + 44, 4);
  Put32(out + 48, blockAlign == 0 ? 0 : dataSize / blockAlign * samplesPerBlock);
  std::memcpy(out + 52, "data", 4);
  Put32(out + 56, dataSize);
  return 60;
}

// ------------------------------------------------------------------ G.711

uint8_t MuLawEncode(int16_t sample) {
  constexpr int kSegmentEnd[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};
  int value = sample;
  int mask = 0xFF;
  if (value < 0) {
    value = 132 - value;
    mask = 0x7F;
  } else {
    value += 132;
  }
  int seg = 0;
  while (seg < 8 && value > kSegmentEnd[seg]) ++seg;
  if (seg >= 8) return uint8_t(0x7F ^ mask);
  return uint8_t(((seg << 4) | ((value >> (seg + 3)) & 0xF)) ^ mask);
}

int16_t MuLawDecode(uint8_t code) {
  const int u = ~code & 0xFF;
  int t = ((u & 0x0F) << 3) + 132;
  t <<= (u & 0x70) >> 4;
  return int16_t((u & 0x80) ? 132 - t : t - 132);
}

uint8_t ALawEncode(int16_t sample) {
  constexpr int kSegmentEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int value = sample >> 3;
  int mask = 0xD5;
  if (value < 0) {
    mask = 0x55;
    value = -value - 1;
  }
  int seg = 0;
  while (seg < 8 && value > kSegmentEnd[seg]) ++seg;
  if (seg >= 8) return uint8_t(0x7F ^ mask);
  int a = seg << 4;
  a |= seg < 2 ? (value >> 1) & 0xF : (value >> seg) & 0xF;
  return uint8_t(a ^ mask);
}

int16_t ALawDecode(uint8_t code) {
  const int a = code ^ 0x55;
  int t = (a & 0x0F) << 4;
  const int seg = (a & 0x70) >> 4;
  if (seg == 0) t += 8;
  else t = (t + 0x108) << (seg - 1);
  return int16_t((a & 0x80) ? t : -t);
}

uint8_t ALawToMuLaw(uint8_t code) { return MuLawEncode(ALawDecode(code)); }
uint8_t MuLawToALaw(uint8_t code) { return ALawEncode(MuLawDecode(code)); }

// ------------------------------------------------------------------ G.726

void CG723Coder::Reset() {
  ResetG726(encoder_);
  ResetG726(decoder_);
}

int CG723Coder::Encode(const int16_t* samples, size_t count, uint8_t* out, size_t capacity) {
  const size_t size = count * 3 / 8;
  if (out == nullptr) return int(size);
  if (capacity < size) return -1;
  if (samples == nullptr) return -1;
  const size_t groups = size / 3;
  const size_t coded = groups * 8 + CodesInTail(size - groups * 3);
  uint8_t* o = out;
  for (size_t g = 0; g * 8 < coded; ++g) {
    uint32_t bits = 0;
    const size_t n = std::min<size_t>(8, coded - g * 8);
    for (size_t k = 0; k < n; ++k) bits |= uint32_t(EncodeCode(samples[g * 8 + k], encoder_)) << (3 * k);
    const size_t bytes = n == 8 ? 3 : (n * 3 + 7) / 8;
    for (size_t b = 0; b < bytes; ++b) *o++ = uint8_t(bits >> (8 * b));
  }
  return int(o - out);
}

int CG723Coder::Decode(const uint8_t* bytes, size_t length, int16_t* out, size_t capacity) {
  const size_t count = length * 8 / 3;
  if (out == nullptr) return int(count);
  if (capacity < count) return -1;
  if (bytes == nullptr) return -1;
  size_t n = 0;
  for (size_t g = 0; g < length; g += 3) {
    const size_t have = std::min<size_t>(3, length - g);
    uint32_t bits = 0;
    for (size_t b = 0; b < have; ++b) bits |= uint32_t(bytes[g + b]) << (8 * b);
    const size_t codes = have == 3 ? 8 : CodesInTail(have);
    for (size_t k = 0; k < codes; ++k) out[n++] = int16_t(DecodeCode(int((bits >> (3 * k)) & 7), decoder_));
  }
  return int(n);
}

// ------------------------------------------------------------------ PCM

void PcmToUnsigned(const uint8_t* src, uint8_t* dst, size_t count, int width) {
  if (width == 1) {
    for (size_t i = 0; i < count; ++i) dst[i] = uint8_t(src[i] + 128);
  } else if (width == 2) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t v = uint16_t((src[2 * i] | src[2 * i + 1] << 8) + 32768);
      Put16(dst + 2 * i, v);
    }
  }
}

void PcmToSigned(const uint8_t* src, uint8_t* dst, size_t count, int width) {
  if (width == 1) {
    for (size_t i = 0; i < count; ++i) dst[i] = uint8_t(src[i] - 128);
  } else if (width == 2) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t v = uint16_t((src[2 * i] | src[2 * i + 1] << 8) - 32768);
      Put16(dst + 2 * i, v);
    }
  }
}

void PcmChangeWidth(const uint8_t* src, uint8_t* dst, size_t count, int fromWidth, int toWidth) {
  if (fromWidth == 2 && toWidth == 1) {
    for (size_t i = 0; i < count; ++i) dst[i] = src[2 * i + 1];
  } else if (fromWidth == 1 && toWidth == 2) {
    // Backwards, so a buffer widened in place is not overwritten early.
    for (size_t i = count; i-- > 0;) {
      const uint8_t v = src[i];
      dst[2 * i] = 0;
      dst[2 * i + 1] = v;
    }
  }
}

void ApplyPcmGain(uint8_t* dst, const uint8_t* src, size_t length, uint16_t format, uint32_t volume) {
  if (dst == nullptr || length == 0) return;
  std::memset(dst, format == kPcmUnsigned8 ? 128 : 0, length);
  if (src == nullptr) return;
  const int64_t v = volume;
  switch (format) {
    case kPcmUnsigned8:
      for (size_t i = 0; i < length; ++i) {
        const int s = int(std::clamp<int64_t>((int64_t(src[i]) - 128) * v / 128 + 128, 0, 255));
        dst[i] = uint8_t(s == 255 ? 254 : s);
      }
      break;
    case kPcmSigned8:
      for (size_t i = 0; i < length; ++i)
        dst[i] = uint8_t(int8_t(std::clamp<int64_t>(int64_t(int8_t(src[i])) * v / 128, -128, 127)));
      break;
    case kPcmSigned16:
    case kPcmSigned16BigEndian: {
      const bool big = format == kPcmSigned16BigEndian;
      for (size_t i = 0; i + 1 < length; i += 2) {
        const int16_t s = big ? int16_t(src[i] << 8 | src[i + 1]) : int16_t(src[i] | src[i + 1] << 8);
        const uint16_t r = uint16_t(int16_t(std::clamp<int64_t>(s * v / 128, -32768, 32767)));
        dst[i] = big ? uint8_t(r >> 8) : uint8_t(r);
        dst[i + 1] = big ? uint8_t(r) : uint8_t(r >> 8);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace vorn::audio
