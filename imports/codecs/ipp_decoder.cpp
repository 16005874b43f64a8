// IPP decoder stand-in, delegating to FFmpeg (linked into this library):
// H.264, MPEG-4 and JPEG pictures into the caller's picture buffer, and AAC
// frames to 16-bit PCM.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "imports/codecs/codec_api.h"
#include "imports/codecs/export.h"
#include "platform/base/byte_io.h"

namespace {

// Bytes ahead of the pixels: a 40-byte bitmap header, then eight that stay zero.
constexpr size_t kHeader = 48;

// State behind one decoder handle. It holds a single codec context shared by the picture and audio
// calls, so switching codec on a handle discards the reference frames of the previous one. Nothing
// is locked; calls on one handle must not overlap.
struct Decoder {
  AVCodecContext* context = nullptr;
  AVCodecID codec = AV_CODEC_ID_NONE;
  AVFrame* frame = nullptr;  // the last frame received
  AVFrame* scratch = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  std::vector<uint8_t> input;
  int channels = 1, sampleRate = 8000, bits = 16;

  ~Decoder() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_frame_free(&scratch);
    av_packet_free(&packet);
    sws_freeContext(scaler);
  }
  // Keeps the open context when the codec is unchanged, because later pictures of a stream depend
  // on earlier ones.
  bool Open(AVCodecID id) {
    if (context != nullptr && codec == id) return true;
    // Also nulls the pointer, so if opening the new codec fails the next call tries again instead
    // of matching the old id.
    avcodec_free_context(&context);
    const AVCodec* c = avcodec_find_decoder(id);
    if (c == nullptr) return false;
    context = avcodec_alloc_context3(c);
    if (context == nullptr || avcodec_open2(context, c, nullptr) < 0) {
      avcodec_free_context(&context);
      return false;
    }
    codec = id;
    if (frame == nullptr) frame = av_frame_alloc();
    if (scratch == nullptr) scratch = av_frame_alloc();
    if (packet == nullptr) packet = av_packet_alloc();
    return frame != nullptr && scratch != nullptr && packet != nullptr;
  }
  // One packet in, the last frame out; true when a frame came out.
  bool Decode(uint32_t length, const uint8_t* payload) {
    input.assign(payload, payload + length);
    // FFmpeg may read past the end of a packet and requires zeroed padding there, which the
    // caller's payload need not have.
    input.resize(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet->data = input.data();
    packet->size = int(length);
    int rc = avcodec_send_packet(context, packet);
    // The packet only borrowed the input buffer, which the next call may reallocate.
    packet->data = nullptr;
    packet->size = 0;
    if (rc < 0) return false;
    bool got = false;
    // A failed receive clears its frame, so the last good one is kept apart.
    while (avcodec_receive_frame(context, scratch) == 0) {
      // av_frame_move_ref overwrites its target without releasing it, so the older picture must be
      // dropped first or its buffers would leak.
      av_frame_unref(frame);
      av_frame_move_ref(frame, scratch);
      got = true;
    }
    // False is also the normal result when the decoder takes the packet but needs more input
    // before giving a picture.
    return got;
  }
};

// Fills the header fields at their little-endian offsets. The memset supplies the high bytes of
// the two 16-bit fields at 12 and 14, of which only the low bytes are written.
void WriteHeader(uint8_t* out, int32_t w, int32_t h, int bits, uint32_t size) {
  std::memset(out, 0, kHeader);
  plat::WriteLE32(out, 40);
  plat::WriteLE32(out + 4, uint32_t(w));
  plat::WriteLE32(out + 8, uint32_t(h));
  out[12] = 1;
  out[14] = uint8_t(bits);
  plat::WriteLE32(out + 20, size);
}

// Shared body of the three picture entry points: decode one packet, make the caller's buffer large
// enough, convert the pixels, then write the header. Returns 0, or 1 for bad arguments, no picture
// yet or any failure; width and height are set only on success.
int DecodeImage(void* instance, AVCodecID id, uint32_t length, const uint8_t* payload, uint32_t* capacity,
                uint8_t** picture, int32_t* width, int32_t* height, int deinterlace, int mode, int flip) {
  auto* d = static_cast<Decoder*>(instance);
  if (d == nullptr || payload == nullptr || capacity == nullptr || picture == nullptr || length == 0) return 1;
  if (!d->Open(id) || !d->Decode(length, payload)) return 1;
  AVFrame* f = d->frame;
  // H.264 codes whole 16-row macroblocks and 1080 is not a multiple of 16, so an uncropped stream
  // reports 68 x 16 = 1088 rows. The last eight are dropped.
  const int w = f->width, h = f->height == 1088 ? 1080 : f->height;
  const bool planar = mode == 1;
  const int bpp = mode == 2 ? 4 : 3;
  // For 704x576 this gives 608256 bytes planar, 1216512 at 24 bits and 1622016 at 32 bits.
  const size_t pixels = planar ? size_t(w) * h * 3 / 2 : size_t(w) * h * bpp;
  const size_t needed = kHeader + pixels + 1024;
  if (*picture == nullptr || *capacity < needed) {
    // Allocated before the old buffer is freed, so running out of memory leaves the caller's
    // picture and capacity valid. Old pixels are not carried over, as the whole picture is
    // rewritten. The caller's buffer must come from malloc or calloc.
    auto* grown = static_cast<uint8_t*>(std::calloc(1, needed));
    if (grown == nullptr) return 1;
    std::free(*picture);
    *picture = grown;
    *capacity = uint32_t(needed);
  }
  uint8_t* out = *picture + kHeader;
  if (planar) {
    // Copied row by row because a decoded line may be padded beyond the width, while the output is
    // packed tightly.
    for (int y = 0; y < h; ++y) std::memcpy(out + size_t(y) * w, f->data[0] + size_t(y) * f->linesize[0], size_t(w));
    uint8_t* u = out + size_t(w) * h;
    // The planes follow each other as Y, U, V; at 704x576 U starts at 405504 and V at 506880.
    uint8_t* v = u + size_t(w / 2) * (h / 2);
    for (int y = 0; y < h / 2; ++y) {
      std::memcpy(u + size_t(y) * (w / 2), f->data[1] + size_t(y) * f->linesize[1], size_t(w / 2));
      std::memcpy(v + size_t(y) * (w / 2), f->data[2] + size_t(y) * f->linesize[2], size_t(w / 2));
    }
  } else {
    // Returns the same scaler while size and formats stay the same, otherwise frees it and makes
    // another, so the result must be stored back. Source and target sizes are equal; only the
    // pixel format changes.
    d->scaler = sws_getCachedContext(d->scaler, w, h, AVPixelFormat(f->format), w, h,
                                     bpp == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (d->scaler == nullptr) return 1;
    const int row = w * bpp;
    // Without flip the rows are stored bottom-up, as bitmaps usually are: writing starts at the
    // last row and the stride is negative. For 704x576 at 24 bits that first row is at offset 2112
    // x 575 = 1214400.
    uint8_t* dst[4] = {flip ? out : out + size_t(row) * (h - 1)};
    int stride[4] = {flip ? row : -row};
    sws_scale(d->scaler, f->data, f->linesize, 0, h, dst, stride);
    if (deinterlace) {
      // Removes combing by repeating every even buffer row over the one after it, which halves the
      // vertical detail. With an odd height the last row has no partner and stays.
      for (int y = 0; y + 1 < h; y += 2) std::memcpy(out + size_t(y + 1) * row, out + size_t(y) * row, size_t(row));
    }
  }
  WriteHeader(*picture, w, h, planar ? 12 : bpp * 8, uint32_t(pixels));
  *width = w;
  *height = h;
  return 0;
}

}  // namespace

VORN_CODEC_EXPORT void* CreateIPPDecoder() { return new Decoder(); }
VORN_CODEC_EXPORT void DeleteIPPDecoder(void* decoder) { delete static_cast<Decoder*>(decoder); }
// Only checks the handle; the codec is opened by the first decode call.
VORN_CODEC_EXPORT int IPPDecoder_Init(void* decoder) { return decoder != nullptr ? 0 : -1; }

VORN_CODEC_EXPORT int IPPDecoder_H264DecodingImage(void* d, uint32_t length, const uint8_t* payload, uint32_t* capacity,
                                                   uint8_t** picture, int32_t* width, int32_t* height, int deinterlace,
                                                   int mode, int flip, int) {
  return DecodeImage(d, AV_CODEC_ID_H264, length, payload, capacity, picture, width, height, deinterlace, mode, flip);
}
VORN_CODEC_EXPORT int IPPDecoder_MPEG4DecodingImage(void* d, uint32_t length, const uint8_t* payload, uint32_t* capacity,
                                                    uint8_t** picture, int32_t* width, int32_t* height, int deinterlace,
                                                    int mode, int flip, int) {
  return DecodeImage(d, AV_CODEC_ID_MPEG4, length, payload, capacity, picture, width, height, deinterlace, mode, flip);
}
VORN_CODEC_EXPORT int IPPDecoder_JpegDecodingImage(void* d, uint32_t length, const uint8_t* payload, uint32_t* capacity,
                                                   uint8_t** picture, int32_t* width, int32_t* height, int deinterlace,
                                                   int mode, int flip, int) {
  return DecodeImage(d, AV_CODEC_ID_MJPEG, length, payload, capacity, picture, width, height, deinterlace, mode, flip);
}

VORN_CODEC_EXPORT int IPPDecoder_InitAudioInfo(void* decoder, int channels, int sampleRate, int bits) {
  auto* d = static_cast<Decoder*>(decoder);
  if (d == nullptr) return -1;
  d->channels = channels;
  d->sampleRate = sampleRate;
  d->bits = bits;
  return 0;
}

// Returns the number of bytes of interleaved 16-bit little-endian PCM. Unlike Decode it must
// output every frame the packet yields, not just the last, so it runs its own receive loop. A
// stereo frame of 1024 samples takes 4096 bytes.
VORN_CODEC_EXPORT int IPPDecoder_ACCDecodingAudio(void* decoder, uint32_t length, const uint8_t* source,
                                                  uint8_t* destination, uint32_t capacity) {
  auto* d = static_cast<Decoder*>(decoder);
  if (d == nullptr || source == nullptr || destination == nullptr || length == 0) return 0;
  if (!d->Open(AV_CODEC_ID_AAC)) return 0;
  d->input.assign(source, source + length);
  d->input.resize(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  d->packet->data = d->input.data();
  d->packet->size = int(length);
  int rc = avcodec_send_packet(d->context, d->packet);
  d->packet->data = nullptr;
  d->packet->size = 0;
  if (rc < 0) return 0;
  size_t written = 0;
  while (avcodec_receive_frame(d->context, d->scratch) == 0) {
    av_frame_unref(d->frame);
    av_frame_move_ref(d->frame, d->scratch);
    const AVFrame* f = d->frame;
    const int channels = f->ch_layout.nb_channels;
    for (int i = 0; i < f->nb_samples; ++i) {
      for (int c = 0; c < channels; ++c) {
        // Stops before a sample that would not fit whole: a capacity of 5 yields 4 bytes.
        if (written + 2 > capacity) return int(written);
        // Planar float has one array per channel, packed float interleaves them, so sample 10 of
        // channel 1 in stereo is at index 21. Other sample formats come out as silence.
        float s = f->format == AV_SAMPLE_FMT_FLTP ? reinterpret_cast<const float*>(f->extended_data[c])[i]
                  : f->format == AV_SAMPLE_FMT_FLT ? reinterpret_cast<const float*>(f->data[0])[i * channels + c]
                                                   : 0.0f;
        // Clamping keeps decoder overshoot from wrapping into the opposite sign. An input of 0.5
        // becomes 16383, stored as FF 3F.
        const int v = int(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        destination[written++] = uint8_t(v);
        destination[written++] = uint8_t(v >> 8);
      }
    }
  }
  return int(written);
}
