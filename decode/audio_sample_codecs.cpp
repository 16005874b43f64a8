#include "decode/audio_sample_codecs.h"

#include <atomic>
#include <cstdlib>

namespace vorn::decode {

namespace {

constexpr int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

std::atomic<bool>& ByteOrder() {
  static std::atomic<bool> littleEndian{false};
  return littleEndian;
}

// G.726 building blocks, with the 16-bit truncations of the reference coder.
constexpr int16_t kPower2[15] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};
constexpr int16_t kDqlnTab[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int16_t kWiTab[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int16_t kFiTab[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

int Quan(int val) {
  int i = 0;
  while (i < 15 && val >= kPower2[i]) ++i;
  return i;
}

int Fmult(int an, int srn) {
  int16_t anmag = int16_t(an > 0 ? an : ((-an) & 0x1FFF));
  int16_t anexp = int16_t(Quan(anmag) - 6);
  int16_t anmant = int16_t(anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp);
  int16_t wanexp = int16_t(anexp + ((srn >> 6) & 0xF) - 13);
  int16_t wanmant = int16_t((anmant * (srn & 077) + 0x30) >> 4);
  int16_t retval = int16_t(wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp));
  return ((an ^ srn) < 0) ? -retval : retval;
}

int Reconstruct(bool sign, int dqln, int y) {
  int16_t dql = int16_t(dqln + (y >> 2));
  if (dql < 0) return sign ? -0x8000 : 0;
  int16_t dex = int16_t((dql >> 7) & 15);
  int16_t dqt = int16_t(128 + (dql & 127));
  int16_t dq = int16_t((dqt << 7) >> (14 - dex));
  return sign ? (dq - 0x8000) : dq;
}

int16_t FloatOf(int magnitudeOrValue, bool negative) {
  int exp = Quan(magnitudeOrValue);
  int v = (exp << 6) + ((magnitudeOrValue << 6) >> exp);
  return int16_t(negative ? v - 0x400 : v);
}

}  // namespace

void ImaResetState(AdpcmState* state) { *state = AdpcmState{}; }
void SetAdpcmByteOrder(bool littleEndian) { ByteOrder() = littleEndian; }
bool AdpcmByteOrderLittleEndian() { return ByteOrder(); }

int ImaDecode(const uint8_t* block, size_t length, int16_t* out, int count, size_t capacity, AdpcmState* state) {
  if (block == nullptr || out == nullptr || length < 4 || count <= 0 || capacity == 0) return 0;
  // Codes that the block holds, and what the destination takes.
  size_t limit = 1 + (length - 4) * 2;
  if (size_t(count) < limit) limit = size_t(count);
  if (capacity < limit) limit = capacity;
  int predictor = ByteOrder() ? int16_t(block[0] | block[1] << 8) : int16_t(block[0] << 8 | block[1]);
  int index = block[2] > 88 ? 88 : block[2];
  out[0] = int16_t(predictor);
  for (size_t n = 1; n < limit; ++n) {
    uint8_t byte = block[4 + (n - 1) / 2];
    int code = ((n - 1) % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
    int step = kImaSteps[index];
    index += kImaIndexChange[code & 7];
    index = index < 0 ? 0 : index > 88 ? 88 : index;
    int diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    predictor += (code & 8) ? -diff : diff;
    predictor = predictor < -32768 ? -32768 : predictor > 32767 ? 32767 : predictor;
    out[n] = int16_t(predictor);
  }
  if (state != nullptr) {
    state->previous = int16_t(predictor);
    state->stepIndex = uint8_t(index);
  }
  return int(limit);
}

int16_t MuLawDecode(uint8_t code) {
  int u = ~code & 0xFF;
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return int16_t((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

void CG723Coder::Reset() {
  state_ = State{};
  state_.yl = 34816;
  state_.yu = 544;
  for (auto& v : state_.dq) v = 32;
  for (auto& v : state_.sr) v = 32;
}

int CG723Coder::DecodeCode(int i) {
  State& s = state_;
  i &= 7;
  int16_t sezi = int16_t(Fmult(s.b[0] >> 2, s.dq[0]));
  for (int k = 1; k < 6; ++k) sezi = int16_t(sezi + Fmult(s.b[k] >> 2, s.dq[k]));
  int16_t sez = int16_t(sezi >> 1);
  int16_t sei = int16_t(sezi + Fmult(s.a[1] >> 2, s.sr[1]) + Fmult(s.a[0] >> 2, s.sr[0]));
  int16_t se = int16_t(sei >> 1);
  int16_t y;
  if (s.ap >= 256) {
    y = s.yu;
  } else {
    int yy = s.yl >> 6;
    int dif = s.yu - yy;
    int al = s.ap >> 2;
    if (dif > 0) yy += (dif * al) >> 6;
    else if (dif < 0) yy += (dif * al + 0x3F) >> 6;
    y = int16_t(yy);
  }
  int16_t dq = int16_t(Reconstruct((i & 4) != 0, kDqlnTab[i], y));
  int16_t sr = int16_t(dq < 0 ? (se - (dq & 0x3FFF)) : (se + dq));
  int16_t dqsez = int16_t(sr - se + sez);

  // Adaptation of the coder state.
  const int wi = kWiTab[i], fi = kFiTab[i];
  int16_t pk0 = dqsez < 0 ? 1 : 0;
  int16_t mag = int16_t(dq & 0x7FFF);
  int16_t ylint = int16_t(s.yl >> 15);
  int16_t ylfrac = int16_t((s.yl >> 10) & 0x1F);
  int16_t thr1 = int16_t((32 + ylfrac) << ylint);
  int16_t thr2 = int16_t(ylint > 9 ? 31 << 10 : thr1);
  int16_t dqthr = int16_t((thr2 + (thr2 >> 1)) >> 1);
  bool tr = s.td != 0 && mag > dqthr;
  s.yu = int16_t(y + ((wi - y) >> 5));
  if (s.yu < 544) s.yu = 544;
  else if (s.yu > 5120) s.yu = 5120;
  s.yl += s.yu + ((-s.yl) >> 6);
  int16_t a2p = 0;
  if (tr) {
    s.a[0] = s.a[1] = 0;
    for (auto& b : s.b) b = 0;
  } else {
    int16_t pks1 = int16_t(pk0 ^ s.pk[0]);
    a2p = int16_t(s.a[1] - (s.a[1] >> 7));
    if (dqsez != 0) {
      int16_t fa1 = pks1 ? s.a[0] : int16_t(-s.a[0]);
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
    int16_t a1ul = int16_t(15360 - a2p);
    if (s.a[0] < -a1ul) s.a[0] = int16_t(-a1ul);
    else if (s.a[0] > a1ul) s.a[0] = a1ul;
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
  if (tr) s.td = 0;
  else s.td = a2p < -11776 ? 1 : 0;
  s.dms = int16_t(s.dms + ((fi - s.dms) >> 5));
  s.dml = int16_t(s.dml + (((fi << 2) - s.dml) >> 7));
  if (tr) s.ap = 256;
  else if (y < 1536 || s.td == 1 || std::abs((s.dms << 2) - s.dml) >= (s.dml >> 3))
    s.ap = int16_t(s.ap + ((0x200 - s.ap) >> 4));
  else
    s.ap = int16_t(s.ap + ((-s.ap) >> 4));
  return sr << 2;
}

int CG723Coder::Decode(const uint8_t* bytes, size_t length, int16_t* out, size_t capacity) {
  const size_t count = length * 8 / 3;
  if (out == nullptr) return int(count);
  if (capacity < count) return -1;
  size_t n = 0;
  for (size_t g = 0; g < length; g += 3) {
    uint32_t bits = bytes[g];
    if (g + 1 < length) bits |= uint32_t(bytes[g + 1]) << 8;
    if (g + 2 < length) bits |= uint32_t(bytes[g + 2]) << 16;
    size_t codes = g + 3 <= length ? 8 : (length - g) * 8 / 3;
    for (size_t k = 0; k < codes && n < count; ++k) {
      int v = DecodeCode(int((bits >> (3 * k)) & 7));
      out[n++] = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
  }
  return int(n);
}

}  // namespace vorn::decode
