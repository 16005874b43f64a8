/*
 * Checks the decoder's audio codecs against FFmpeg's decode of the same bytes, against a computed
 * tone, or against sizes and samples worked out by hand. A test calls SetAudioFormat on its own
 * CDecoder and then DecodeAudio, whose result is the number of bytes written, two per 16-bit
 * sample. The format and any partial frame belong to the decoder object, so payloads of one stream
 * must go through the same one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "decode/decoder.h"

using namespace vorn::decode;

namespace {

// FFmpeg's own decode of one packet to 16-bit samples.
std::vector<int16_t> FfmpegDecode(AVCodecID id, const std::vector<uint8_t>& data, int bits = 0) {
  const AVCodec* codec = avcodec_find_decoder(id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->sample_rate = 8000;
  av_channel_layout_default(&ctx->ch_layout, 1);
  // Has to be set before the codec is opened. For G.726 it gives the code size: 3 bits at 8000
  // samples a second is 24 kbit/s.
  ctx->bits_per_coded_sample = bits;
  EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
  AVPacket* pkt = av_packet_alloc();
  // Allocates the padding after the payload that FFmpeg's decoders may read into; the vector's own
  // memory would not have it.
  av_new_packet(pkt, int(data.size()));
  std::copy(data.begin(), data.end(), pkt->data);
  AVFrame* frame = av_frame_alloc();
  std::vector<int16_t> out;
  if (avcodec_send_packet(ctx, pkt) == 0) {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      // Reads the first plane as 16-bit samples, which holds for the codecs used here: mono with
      // signed 16-bit output.
      const int16_t* s = reinterpret_cast<const int16_t*>(frame->data[0]);
      out.insert(out.end(), s, s + frame->nb_samples);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return out;
}

// Takes n in bytes, as DecodeAudio returns it: 512 gives 256 samples. The buffer must hold at
// least n bytes.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes, int n) {
  std::vector<int16_t> s(size_t(n / 2));
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

TEST(DecodeAudio, MuLawMatchesFfmpegForEveryCode) {
  std::vector<uint8_t> codes(256);
  for (int i = 0; i < 256; ++i) codes[size_t(i)] = uint8_t(i);
  CDecoder d;
  // The shift binds tighter than the or, so the third argument is 0x10010: 16 in the low half and
  // 1 in the high half.
  d.SetAudioFormat(6, 0, 16 | 1 << 16, 8000);
  std::vector<uint8_t> out(512);
  ASSERT_EQ(d.DecodeAudio(256, codes.data(), out.data(), out.size()), 512);
  EXPECT_EQ(Samples(out, 512), FfmpegDecode(AV_CODEC_ID_PCM_MULAW, codes));
}

// A pure function of the sample index, so the encoder's input and the reference for the noise
// measurement agree without being stored. The peak cannot exceed 8500, well inside 16 bits.
double Tone(int i) { return 6000 * std::sin(i * 0.07) + 2500 * std::sin(i * 0.31 + 1.0); }

// Speech-like test tone coded by FFmpeg's own 24 kbit/s G.726 encoder.
std::vector<uint8_t> EncodeG726(int samples) {
  const AVCodec* codec = avcodec_find_encoder_by_name("g726le");
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->sample_rate = 8000;
  ctx->bit_rate = 24000;
  ctx->sample_fmt = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&ctx->ch_layout, 1);
  EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
  AVFrame* frame = av_frame_alloc();
  frame->nb_samples = samples;
  frame->format = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&frame->ch_layout, 1);
  // Sizes the buffer from the sample count, format and layout, so those must be set first.
  av_frame_get_buffer(frame, 0);
  auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
  for (int i = 0; i < samples; ++i)
    s[i] = int16_t(Tone(i));
  AVPacket* pkt = av_packet_alloc();
  std::vector<uint8_t> out;
  avcodec_send_frame(ctx, frame);
  // A null frame ends the stream and makes the encoder hand out what it still holds.
  avcodec_send_frame(ctx, nullptr);
  while (avcodec_receive_packet(ctx, pkt) == 0) {
    out.insert(out.end(), pkt->data, pkt->data + pkt->size);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return out;
}

TEST(DecodeAudio, G723GivesBackAToneCodedByFfmpeg) {
  std::vector<uint8_t> coded = EncodeG726(480);
  // 480 samples of 3 bits are 1440 bits, or 180 bytes; decoded they are 480 * 2 = 960 bytes.
  ASSERT_EQ(coded.size(), 180u);
  CDecoder d;
  d.SetAudioFormat(4, 0, 16 | 1 << 16, 8000);
  std::vector<uint8_t> out(2000);
  ASSERT_EQ(d.DecodeAudio(uint32_t(coded.size()), coded.data(), out.data(), out.size()), 960);
  // FFmpeg's coder adapts with its own rounding, so the two decodes drift a
  // little apart; both must give back the coded tone.
  auto snr = [](const std::vector<int16_t>& decoded) {
    // Signal to noise ratio in decibels, measured against the tone itself and not the other
    // decoder. At 12 dB the tone has about 16 times the power of the error.
    double signal = 0, noise = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
      double want = Tone(int(i));
      signal += want * want;
      noise += (decoded[i] - want) * (decoded[i] - want);
    }
    return 10 * std::log10(signal / noise);
  };
  const double ours = snr(Samples(out, 960));
  const double theirs = snr(FfmpegDecode(AV_CODEC_ID_ADPCM_G726LE, coded, 3));
  EXPECT_GT(ours, 12.0);
  EXPECT_GT(ours, theirs - 3.0) << ours << " dB against FFmpeg's " << theirs;
}

TEST(DecodeAudio, TrueSpeechDecodesAsFfmpegDoesAcrossPayloadsThatSplitFrames) {
  std::vector<uint8_t> frames(32 * 10);
  // A fixed seed gives the same bytes on each run of one C library; both decoders get the same
  // ones in any case.
  srand(7);
  for (auto& b : frames) b = uint8_t(rand());
  const std::vector<int16_t> theirs = FfmpegDecode(AV_CODEC_ID_TRUESPEECH, frames);
  // Each 32-byte frame gives 240 samples, so ten frames give 2400.
  ASSERT_EQ(theirs.size(), 2400u);
  CDecoder d;
  d.SetAudioFormat(1, 0, 16 | 1 << 16, 8000);
  std::vector<int16_t> ours;
  size_t at = 0;
  for (size_t piece : {50u, 14u, 100u, 156u}) {  // 50 + 14 = two frames; 100 leaves 4 bytes over
    std::vector<uint8_t> out(8192);
    // The decoder carries an unfinished frame over to the next call: 50 bytes give one frame and
    // leave 18, which the next 14 complete. The 4 left from 100 join the last 156 to make five
    // frames.
    const int n = d.DecodeAudio(uint32_t(piece), frames.data() + at, out.data(), out.size());
    ours.insert(ours.end(), reinterpret_cast<int16_t*>(out.data()), reinterpret_cast<int16_t*>(out.data()) + n / 2);
    at += piece;
  }
  EXPECT_EQ(ours, theirs);
}

TEST(DecodeAudio, SizesByCodecAndTheDestinationIsNeverOverrun) {
  struct Case { uint8_t codec; size_t length; size_t capacity; int expected; };
  // The expected size is the full decode cut to the capacity. 60 bytes of G.723 are 160 codes of 3
  // bits, so 320 bytes; 256 bytes of ADPCM are 504 samples, so 1008. With 3 or 4 bytes, 2L - 8 is
  // not positive and nothing comes out.
  const Case cases[] = {
      {6, 320, 4096, 640}, {6, 1000, 640, 640},  // G.711 into a short destination
      {4, 60, 4096, 320},  {4, 60, 100, 100},    // G.723
      {3, 256, 4096, 1008}, {3, 256, 300, 300},  // ADPCM: 2L - 8 samples asked
      {3, 3, 4096, 0},     {3, 4, 4096, 0},
      {7, 100, 4096, 100}, {7, 100, 10, 10},
      {5, 100, 4096, 0},   {99, 100, 4096, 0},
      {1, 100, 4096, 1440}, {1, 100, 1000, 1000},  // TrueSpeech: three whole 32-byte frames
      {9, 100, 4096, 0},   // no voice engine loaded
  };
  std::vector<uint8_t> input(1000, 0x35);
  for (const Case& c : cases) {
    CDecoder d;
    d.SetAudioFormat(c.codec, 1, 16 | 1 << 16, 8000);
    // Sixteen guard bytes follow the capacity handed to the decoder; a write past it would change
    // one of them.
    std::vector<uint8_t> out(c.capacity + 16, 0xEE);
    EXPECT_EQ(d.DecodeAudio(uint32_t(c.length), input.data(), out.data(), c.capacity), c.expected)
        << "codec " << int(c.codec) << " length " << c.length;
    for (size_t i = c.capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "codec " << int(c.codec);
    EXPECT_EQ(d.DecodeAudio(uint32_t(c.length), input.data(), nullptr, c.capacity), 0);
  }
}

TEST(DecodeAudio, AdpcmBlocksStartFromTheirHeaderSample) {
  std::vector<uint8_t> block(256, 0x00);
  block[0] = 0x12;
  block[1] = 0x34;  // big-endian header sample while the byte order flag is clear
  block[2] = 20;
  // The first byte after the four header bytes. Its low nibble, 7, is decoded first and gives
  // s[1]; s[0] is the header sample itself.
  block[4] = 0x07;
  CDecoder d;
  d.SetAudioFormat(3, 0, 16 | 1 << 16, 8000);
  std::vector<uint8_t> out(2000);
  ASSERT_EQ(d.DecodeAudio(256, block.data(), out.data(), out.size()), 1008);
  std::vector<int16_t> s = Samples(out, 1008);
  EXPECT_EQ(s[0], 0x1234);
  // In numbers: 4660 + 6 + 50 + 25 + 12 = 4753.
  EXPECT_EQ(s[1], 0x1234 + (50 >> 3) + 50 + (50 >> 1) + (50 >> 2));  // code 7 at step index 20 (step 50)
  d.SetAudioFormat(3, 1, 16 | 1 << 16, 8000);
  ASSERT_EQ(d.DecodeAudio(256, block.data(), out.data(), out.size()), 1008);
  EXPECT_EQ(Samples(out, 2)[0], 0x3412);
}

TEST(DecodeAudio, EachDecoderReadsAdpcmHeadersInItsOwnByteOrder) {
  std::vector<uint8_t> block(256, 0x00);
  block[0] = 0x12;
  block[1] = 0x34;
  block[2] = 20;
  // Two devices' decoders set up one after the other, then used in turn.
  CDecoder big, little;
  big.SetAudioFormat(3, 0, 16 | 1 << 16, 8000);
  little.SetAudioFormat(3, 1, 16 | 1 << 16, 8000);
  std::vector<uint8_t> out(2000);
  for (int round = 0; round < 2; ++round) {
    // If the byte order were shared between decoders, this first block would already read 0x3412,
    // since little was set up last. The second round shows that decoding with one does not change
    // the other.
    ASSERT_EQ(big.DecodeAudio(256, block.data(), out.data(), out.size()), 1008);
    EXPECT_EQ(Samples(out, 2)[0], 0x1234) << round;
    ASSERT_EQ(little.DecodeAudio(256, block.data(), out.data(), out.size()), 1008);
    EXPECT_EQ(Samples(out, 2)[0], 0x3412) << round;
  }
}

TEST(DecodeAudio, TheRateWordsHighHalfIsTheFrameLength) {
  CDecoder d;
  // 8000 fits in the low 16 bits, so the 320 above it can be masked off without touching the rate.
  d.SetAudioFormat(6, 0, 16 | 1 << 16, 8000u | (320u << 16));
  EXPECT_EQ(d.AudioSampleRate(), 8000u);
}

}  // namespace
