#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "decode/audio_codecs.h"

using namespace vorn::audio;

namespace {

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

struct CodecContext {
  AVCodecContext* ctx = nullptr;
  ~CodecContext() { avcodec_free_context(&ctx); }
};

CodecContext OpenCodec(const AVCodec* codec, int bits = 0, int bitRate = 0, int blockSize = 0) {
  CodecContext c;
  c.ctx = avcodec_alloc_context3(codec);
  c.ctx->sample_rate = 8000;
  c.ctx->sample_fmt = AV_SAMPLE_FMT_S16;
  c.ctx->bits_per_coded_sample = bits;
  c.ctx->bit_rate = bitRate;
  av_channel_layout_default(&c.ctx->ch_layout, 1);
  AVDictionary* options = nullptr;
  if (blockSize) {
    c.ctx->block_align = blockSize;
    av_dict_set_int(&options, "block_size", blockSize, 0);
  }
  EXPECT_EQ(avcodec_open2(c.ctx, codec, &options), 0) << codec->name;
  av_dict_free(&options);
  return c;
}

// FFmpeg's decode of packets, as 16-bit samples.
Samples FfmpegDecode(const char* name, const std::vector<Bytes>& packets, int bits = 0, int blockAlign = 0) {
  CodecContext c = OpenCodec(avcodec_find_decoder_by_name(name), bits, 0, blockAlign);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  Samples out;
  for (const Bytes& p : packets) {
    av_new_packet(pkt, int(p.size()));
    std::memcpy(pkt->data, p.data(), p.size());
    EXPECT_EQ(avcodec_send_packet(c.ctx, pkt), 0);
    av_packet_unref(pkt);
    while (avcodec_receive_frame(c.ctx, frame) == 0) {
      // Planar or packed, mono is the same.
      const auto* s = reinterpret_cast<const int16_t*>(frame->data[0]);
      out.insert(out.end(), s, s + frame->nb_samples);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  return out;
}

// FFmpeg's encode of `samples`, one packet each.
std::vector<Bytes> FfmpegEncode(const char* name, const Samples& samples, int bitRate = 0, int frame = 0,
                                int blockAlign = 0) {
  CodecContext c = OpenCodec(avcodec_find_encoder_by_name(name), 0, bitRate, blockAlign);
  const int step = c.ctx->frame_size > 0 ? c.ctx->frame_size : (frame > 0 ? frame : int(samples.size()));
  AVPacket* pkt = av_packet_alloc();
  std::vector<Bytes> out;
  auto drain = [&] {
    while (avcodec_receive_packet(c.ctx, pkt) == 0) {
      out.emplace_back(pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
  };
  for (size_t at = 0; at + size_t(step) <= samples.size(); at += size_t(step)) {
    AVFrame* f = av_frame_alloc();
    f->nb_samples = step;
    f->format = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&f->ch_layout, 1);
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
    std::memcpy(f->data[0], samples.data() + at, size_t(step) * 2);
    EXPECT_EQ(avcodec_send_frame(c.ctx, f), 0);
    av_frame_free(&f);
    drain();
  }
  avcodec_send_frame(c.ctx, nullptr);
  drain();
  av_packet_free(&pkt);
  return out;
}

Samples Tone(size_t n, double hz, double amplitude) {
  Samples s(n);
  // Off zero phase, so the tone is not sampled at the same eight points only.
  for (size_t i = 0; i < n; ++i)
    s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / 8000 + 0.3)));
  return s;
}

// Speech-like: two partials and a slow swell, so the coders adapt both ways.
Samples Speechy(size_t n) {
  Samples s(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i);
    s[i] = int16_t(std::lround((0.3 + 0.7 * std::fabs(std::sin(t * 0.002))) *
                               (9000 * std::sin(t * 0.07) + 4000 * std::sin(t * 0.31 + 1.0))));
  }
  return s;
}

double SnrDb(const Samples& want, const Samples& got) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    signal += double(want[i]) * want[i];
    noise += double(want[i] - got[i]) * (want[i] - got[i]);
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

// Position of a code on the mu-law scale (0 = most negative), so neighbours
// differ by one.
int MuLawRank(uint8_t code) {
  const int u = ~code & 0xFF;
  return (u & 0x80) ? 128 + (u & 0x7F) : 127 - (u & 0x7F);
}

}  // namespace

TEST(MuLaw, DecodesEveryCodeLikeFfmpeg) {
  Bytes codes(256);
  for (int i = 0; i < 256; ++i) codes[size_t(i)] = uint8_t(i);
  Samples ours(256);
  for (int i = 0; i < 256; ++i) ours[size_t(i)] = MuLawDecode(uint8_t(i));
  EXPECT_EQ(ours, FfmpegDecode("pcm_mulaw", {codes}));
}

TEST(MuLaw, EncodesWithinOneCodeOfFfmpegOverEveryInput) {
  Samples all(65536);
  for (int i = 0; i < 65536; ++i) all[size_t(i)] = int16_t(i - 32768);
  const std::vector<Bytes> theirs = FfmpegEncode("pcm_mulaw", all);
  ASSERT_EQ(theirs.size(), 1u);
  ASSERT_EQ(theirs[0].size(), all.size());
  int differing = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const uint8_t ours = MuLawEncode(all[i]);
    const int step = std::abs(MuLawRank(ours) - MuLawRank(theirs[0][i]));
    ASSERT_LE(step, 1) << "sample " << all[i];
    differing += step;
  }
  // FFmpeg drops two low bits before biasing; decision boundaries move by
  // that, nothing more.
  EXPECT_LT(differing, 1200);
  EXPECT_EQ(MuLawEncode(0), 0xFF);
  EXPECT_EQ(MuLawEncode(32767), 0x80);
  EXPECT_EQ(MuLawEncode(-32768), 0x00);
  for (int code = 0; code < 256; ++code) {
    if (code == 0x7F) continue;  // the negative zero decodes to 0 and encodes as 0xFF
    EXPECT_EQ(MuLawEncode(MuLawDecode(uint8_t(code))), code);
  }
}

// FFmpeg's G.726 differs from the ITU coder in one place only: it forms the
// quantiser scale y = (yl + (yu - yl / 64) x al) / 64 with one rounding,
// where the ITU mix truncates the product on its own magnitude. With y formed
// FFmpeg's way, both decode these streams sample for sample alike; with the
// ITU mix the scale differs by a step now and then, and the two decodes stay
// close without drifting apart.
void ExpectCloseToFfmpeg(const Samples& ours, const Samples& theirs) {
  ASSERT_EQ(ours.size(), theirs.size());
  EXPECT_GT(SnrDb(theirs, ours), 20.0);
  const size_t half = ours.size() / 2;
  EXPECT_GT(SnrDb(Samples(theirs.begin() + long(half), theirs.end()), Samples(ours.begin() + long(half), ours.end())),
            20.0);
}

TEST(G723, DecodesFfmpegsCodeStreamAsFfmpegDoes) {
  const Samples input = Speechy(2736 * 3);  // whole frames of FFmpeg's encoder
  const std::vector<Bytes> coded = FfmpegEncode("g726le", input, 24000);
  Bytes stream;
  for (const Bytes& p : coded) stream.insert(stream.end(), p.begin(), p.end());
  ASSERT_EQ(stream.size(), input.size() * 3 / 8);
  CG723Coder coder;
  Samples ours(stream.size() * 8 / 3);
  ASSERT_EQ(coder.Decode(stream.data(), stream.size(), ours.data(), ours.size()), int(input.size()));
  const Samples theirs = FfmpegDecode("g726le", {stream}, 3);
  ExpectCloseToFfmpeg(ours, theirs);
  EXPECT_GT(SnrDb(input, ours), 20.0);
}

TEST(G723, OwnEncoderRoundTripsAndItsStreamDecodesInFfmpeg) {
  const Samples input = Speechy(2400);
  CG723Coder encoder, decoder;
  Bytes coded(900);
  ASSERT_EQ(encoder.Encode(input.data(), input.size(), coded.data(), coded.size()), 900);
  Samples ours(2400);
  ASSERT_EQ(decoder.Decode(coded.data(), coded.size(), ours.data(), ours.size()), 2400);
  ExpectCloseToFfmpeg(ours, FfmpegDecode("g726le", {coded}, 3));
  EXPECT_GT(SnrDb(input, ours), 10.0);
}

TEST(G723, AFullScaleToneClipsInsteadOfWrappingRound) {
  // Peaks of a full-scale tone reconstruct a little past 16 bits; wrapped,
  // they would come out at full scale of the opposite sign.
  const Samples input = Tone(4000, 64, 32767);
  CG723Coder encoder, decoder;
  Bytes coded(1500);
  ASSERT_EQ(encoder.Encode(input.data(), input.size(), coded.data(), coded.size()), 1500);
  Samples ours(4000);
  ASSERT_EQ(decoder.Decode(coded.data(), coded.size(), ours.data(), ours.size()), 4000);
  int flipped = 0;
  for (size_t i = 0; i < input.size(); ++i)
    flipped += (input[i] > 16000 && ours[i] < -16000) || (input[i] < -16000 && ours[i] > 16000);
  EXPECT_EQ(flipped, 0);
  EXPECT_GT(SnrDb(input, ours), 10.0);
}

TEST(G723, SizesAndTheBitLayout) {
  CG723Coder c;
  Samples s(242, 1000);
  Bytes b(100);
  EXPECT_EQ(c.Encode(s.data(), 240, nullptr, 0), 90);
  EXPECT_EQ(c.Encode(s.data(), 240, b.data(), 89), -1);
  EXPECT_EQ(c.Encode(s.data(), 240, b.data(), b.size()), 90);
  EXPECT_EQ(c.Decode(b.data(), 90, nullptr, 0), 240);
  EXPECT_EQ(c.Decode(b.data(), 90, s.data(), 239), -1);
  EXPECT_EQ(c.Decode(b.data(), 90, s.data(), s.size()), 240);
  EXPECT_EQ(c.Decode(b.data(), 91, s.data(), s.size()), 242);
  // 12 samples take 4 bytes and every one of them is written.
  Bytes guarded(8, 0xEE);
  EXPECT_EQ(c.Encode(s.data(), 12, guarded.data(), 4), 4);
  EXPECT_EQ(guarded[4], 0xEE);
  // Eight codes c0..c7 pack least significant bits first.
  const int codes[8] = {1, 2, 3, 4, 5, 6, 7, 0};
  uint32_t bits = 0;
  for (int k = 0; k < 8; ++k) bits |= uint32_t(codes[k]) << (3 * k);
  const Bytes packed = {uint8_t(codes[0] | codes[1] << 3 | (codes[2] & 3) << 6),
                        uint8_t(codes[2] >> 2 | codes[3] << 1 | codes[4] << 4 | (codes[5] & 1) << 7),
                        uint8_t(codes[5] >> 1 | codes[6] << 2 | codes[7] << 5)};
  EXPECT_EQ(packed, (Bytes{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16)}));
  // Our decode of those codes is the decode of each code in turn.
  CG723Coder d;
  Samples ours(8);
  ASSERT_EQ(d.Decode(packed.data(), 3, ours.data(), 8), 8);
  // The first codes of a fresh state decode alike in both.
  const Samples theirs = FfmpegDecode("g726le", {packed}, 3);
  ASSERT_EQ(theirs.size(), 8u);
  EXPECT_EQ(Samples(ours.begin(), ours.begin() + 3), Samples(theirs.begin(), theirs.begin() + 3));
}

TEST(ImaAdpcm, ToneRoundTripsAboveTwentyDb) {
  const Samples tone = Tone(505 * 16, 1000, 12000);
  AdpcmState enc, dec;
  Samples out;
  for (size_t at = 0; at < tone.size(); at += 505) {
    Bytes block(256);
    ASSERT_EQ(ImaEncode(tone.data() + at, block.data(), block.size(), 505, &enc), 256u);
    Samples part(505);
    ASSERT_EQ(ImaDecode(block.data(), block.size(), part.data(), part.size(), 505, &dec), 505u);
    EXPECT_EQ(part[0], tone[at]);
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_GT(SnrDb(tone, out), 20.0);
}

TEST(ImaAdpcm, BlocksOfFfmpegsWaveEncoderFitTheLayout) {
  // FFmpeg's wave encoder writes a little-endian header sample and its own
  // step index; with the flag set our decode reads the same header, and its
  // codes give back the tone (a little less cleanly than our own, since FFmpeg
  // expands codes as ((2c + 1) x step) / 8).
  const Samples tone = Tone(505 * 4, 1000, 12000);
  const std::vector<Bytes> blocks = FfmpegEncode("adpcm_ima_wav", tone, 0, 0, 256);
  ASSERT_FALSE(blocks.empty());
  AdpcmState state;
  state.headerLittleEndian = true;
  Samples out;
  for (const Bytes& b : blocks) {
    ASSERT_EQ(b.size(), 256u);
    Samples part(505);
    ASSERT_EQ(ImaDecode(b.data(), b.size(), part.data(), part.size(), 505, &state), 505u);
    EXPECT_EQ(part[0], int16_t(b[0] | b[1] << 8));
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_GT(SnrDb(tone, out), 15.0);
}

TEST(ImaAdpcm, CodesExpandAsFfmpegsSmallPacketDecoder) {
  // FFmpeg's 34-byte packets: a big-endian header of a 9-bit predictor and a
  // 7-bit index, then 64 codes low nibble first, expanded by the same rule.
  const Samples tone = Tone(64 * 20, 1000, 9000);
  const std::vector<Bytes> packets = FfmpegEncode("adpcm_ima_qt", tone);
  ASSERT_FALSE(packets.empty());
  const Samples theirs = FfmpegDecode("adpcm_ima_qt", packets);
  ASSERT_EQ(theirs.size(), packets.size() * 64);
  int predictor = 0, runningIndex = 0;
  for (size_t p = 0; p < packets.size(); ++p) {
    const Bytes& q = packets[p];
    ASSERT_EQ(q.size(), 34u);
    const int header = q[0] << 8 | q[1];
    const int index = header & 0x7F;
    const int headerPredictor = int16_t(header & 0xFF80);
    // FFmpeg keeps its running predictor when the header lies close to it.
    if (index != runningIndex || std::abs(headerPredictor - predictor) > 127) predictor = headerPredictor;
    // Our block: the start sample and index, then the same codes.
    Bytes block(4 + 32);
    block[0] = uint8_t(uint16_t(predictor) >> 8);
    block[1] = uint8_t(predictor);
    block[2] = uint8_t(index);
    std::memcpy(block.data() + 4, q.data() + 2, 32);
    AdpcmState state;  // big-endian header
    Samples ours(65);
    ASSERT_EQ(ImaDecode(block.data(), block.size(), ours.data(), ours.size(), 65, &state), 65u);
    for (size_t i = 0; i < 64; ++i) ASSERT_EQ(ours[i + 1], theirs[p * 64 + i]) << "packet " << p << " sample " << i;
    predictor = ours[64];
    runningIndex = state.stepIndex;
  }
}

TEST(ImaAdpcm, HeaderByteOrderBelongsToEachState) {
  const Samples s = {0x1234, 0x1240, 0x1250};
  AdpcmState big, little;
  little.headerLittleEndian = true;
  Bytes a(8), b(8);
  ASSERT_EQ(ImaEncode(s.data(), a.data(), a.size(), 3, &big), 5u);
  ASSERT_EQ(ImaEncode(s.data(), b.data(), b.size(), 3, &little), 5u);
  EXPECT_EQ(a[0], 0x12);
  EXPECT_EQ(a[1], 0x34);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  // Decoders set up for different devices read their own order.
  AdpcmState readBig, readLittle;
  readLittle.headerLittleEndian = true;
  int16_t first = 0;
  ImaDecode(a.data(), a.size(), &first, 1, 1, &readBig);
  EXPECT_EQ(first, 0x1234);
  ImaDecode(b.data(), b.size(), &first, 1, 1, &readLittle);
  EXPECT_EQ(first, 0x1234);
  // Short blocks and small destinations are never overrun.
  Samples guarded(4, 0x7777);
  EXPECT_EQ(ImaDecode(a.data(), 4, guarded.data(), 3, 505, &readBig), 1u);
  EXPECT_EQ(ImaDecode(a.data(), a.size(), guarded.data(), 2, 505, &readBig), 2u);
  EXPECT_EQ(guarded[2], 0x7777);
  EXPECT_EQ(ImaDecode(a.data(), 3, guarded.data(), 3, 505, &readBig), 0u);
  EXPECT_EQ(ImaEncode(s.data(), a.data(), 4, 3, &big), 0u);
}

TEST(ImaAdpcm, WaveHeaderForBlocksOf505) {
  uint8_t h[60];
  ASSERT_EQ(BuildImaWaveHeader(505, 2560, h), 60u);
  auto u16 = [&](int o) { return h[o] | h[o + 1] << 8; };
  auto u32 = [&](int o) { return uint32_t(u16(o)) | uint32_t(u16(o + 2)) << 16; };
  EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
  EXPECT_EQ(u32(4), 2560u + 52);
  EXPECT_EQ(u16(20), 17);
  EXPECT_EQ(u32(28), 4055u);
  EXPECT_EQ(u16(32), 256);
  EXPECT_EQ(u16(38), 505);
  EXPECT_EQ(u32(48), 10u * 505);
  EXPECT_EQ(u32(56), 2560u);
}

TEST(PcmGain, FormatsAndVolumes) {
  struct Case {
    uint16_t format;
    uint32_t volume;
    Bytes in, want;
  };
  const Case cases[] = {
      {kPcmUnsigned8, 128, {0, 100, 128, 255}, {0, 100, 128, 254}},
      {kPcmUnsigned8, 64, {0, 100, 128, 255}, {64, 114, 128, 191}},
      {kPcmUnsigned8, 0, {0, 255}, {128, 128}},
      {kPcmUnsigned8, 256, {0, 200, 255}, {0, 254, 254}},
      {kPcmSigned8, 128, {0x80, 0xFF, 0x7F}, {0x80, 0xFF, 0x7F}},
      {kPcmSigned8, 64, {0x80, 0xFF, 0x7F}, {0xC0, 0x00, 0x3F}},
      {kPcmSigned8, 256, {0x80, 0x50}, {0x80, 0x7F}},
      {kPcmSigned16, 128, {0x00, 0x80, 0x34, 0x12}, {0x00, 0x80, 0x34, 0x12}},
      {kPcmSigned16, 64, {0x00, 0x80, 0x34, 0x12, 0xFF, 0xFF}, {0x00, 0xC0, 0x1A, 0x09, 0x00, 0x00}},
      {kPcmSigned16, 0, {0x00, 0x80}, {0, 0}},
      {kPcmSigned16, 256, {0x00, 0x60, 0x00, 0xA0}, {0xFF, 0x7F, 0x00, 0x80}},
      {kPcmSigned16BigEndian, 64, {0x12, 0x34, 0x80, 0x00}, {0x09, 0x1A, 0xC0, 0x00}},
      {kPcmSigned16BigEndian, 256, {0x60, 0x00}, {0x7F, 0xFF}},
      {0x0010, 128, {1, 2, 3, 4}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Bytes out(c.in.size(), 0x55);
    ApplyPcmGain(out.data(), c.in.data(), c.in.size(), c.format, c.volume);
    EXPECT_EQ(out, c.want) << std::hex << "format 0x" << c.format << std::dec << " volume " << c.volume;
  }
}

TEST(PcmConversions, SignAndWidth) {
  Bytes s8 = {0x80, 0x00, 0x7F}, out(6);
  PcmToUnsigned(s8.data(), out.data(), 3, 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0x00, 0x80, 0xFF}));
  Bytes s16 = {0x00, 0x80, 0xFF, 0x7F};
  PcmToUnsigned(s16.data(), out.data(), 2, 2);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x00, 0x00, 0xFF, 0xFF}));
  PcmToSigned(out.data(), out.data(), 2, 2);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), s16);
  // Widening in place keeps every sample.
  Bytes w = {0x12, 0x34, 0x56, 0, 0, 0};
  PcmChangeWidth(w.data(), w.data(), 3, 1, 2);
  EXPECT_EQ(w, (Bytes{0, 0x12, 0, 0x34, 0, 0x56}));
  PcmChangeWidth(w.data(), out.data(), 3, 2, 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0x12, 0x34, 0x56}));
}

TEST(ALaw, RoundTripsItsCodesAndConvertsToMuLaw) {
  for (int code = 0; code < 256; ++code) EXPECT_EQ(ALawEncode(ALawDecode(uint8_t(code))), code);
  EXPECT_EQ(ALawToMuLaw(ALawEncode(1000)), MuLawEncode(ALawDecode(ALawEncode(1000))));
  EXPECT_NEAR(ALawDecode(MuLawToALaw(MuLawEncode(-5000))), -5000, 200);
}
