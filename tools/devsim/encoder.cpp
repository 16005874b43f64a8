/*
 * Draws moving test pictures and encodes them with libavcodec, one encoder context per stream.
 * Encoder::Create sets up the context and one reusable frame and packet; each Encode call paints
 * that frame, sends it and collects whatever packets are ready. PacketFile stores such packets in
 * a container file without re-encoding, numbering them itself. Because an Encoder reuses its frame
 * and packet, calls on the same one must not overlap. DrawText and MuLaw are plain functions that
 * keep no state.
 */
#include "tools/devsim/encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <ctime>

#include "imports/vornnet/frame_header.h"

#if defined(__SANITIZE_ADDRESS__)
// libx265 3.5 keeps a few filter buffers past x265_encoder_close; they are
// the library's, not ours, and would fail every sanitizer run that encodes
// H.265.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
#endif

namespace devsim {

// Matching is case-sensitive, and `out` keeps its old value when the name is unknown. "hevc" is
// only an alias: CodecName gives "h265" back.
bool ParseCodec(const std::string& name, Codec& out) {
  if (name == "h264") out = Codec::H264;
  else if (name == "h265" || name == "hevc") out = Codec::H265;
  else if (name == "mpeg4") out = Codec::Mpeg4;
  else if (name == "mjpeg") out = Codec::Mjpeg;
  else return false;
  return true;
}

const char* CodecName(Codec c) {
  switch (c) {
    case Codec::H264: return "h264";
    case Codec::H265: return "h265";
    case Codec::Mpeg4: return "mpeg4";
    case Codec::Mjpeg: return "mjpeg";
  }
  return "?";
}

uint8_t EncodingType(Codec c) {
  switch (c) {
    case Codec::H264: return vornnet::kEncH264;
    case Codec::H265: return vornnet::kEncH265;
    case Codec::Mpeg4: return vornnet::kEncMpeg4;
    case Codec::Mjpeg: return vornnet::kEncJpeg;
  }
  return 0;
}

// The FFmpeg free functions accept null pointers, so each early return in Create can drop a
// half-built State and still release exactly what was allocated.
struct Encoder::State {
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  ~State() {
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
};

std::unique_ptr<Encoder> Encoder::Create(Codec codec, int width, int height, int fps) {
  const AVCodec* c = nullptr;
  switch (codec) {
    case Codec::H264: c = avcodec_find_encoder_by_name("libx264"); break;
    case Codec::H265: c = avcodec_find_encoder_by_name("libx265"); break;
    case Codec::Mpeg4: c = avcodec_find_encoder(AV_CODEC_ID_MPEG4); break;
    case Codec::Mjpeg: c = avcodec_find_encoder(AV_CODEC_ID_MJPEG); break;
  }
  // Null here means the linked FFmpeg has no such encoder, for example a build without libx264 or
  // libx265.
  if (c == nullptr) return nullptr;
  // The level is global to the process, so it also quiets every other FFmpeg user in the program.
  av_log_set_level(AV_LOG_ERROR);  // the encoders' per-run statistics are noise here
  std::unique_ptr<Encoder> e(new Encoder());
  e->s_ = std::make_unique<State>();
  State& s = *e->s_;
  s.ctx = avcodec_alloc_context3(c);
  if (!s.ctx) return nullptr;
  s.ctx->width = width;
  s.ctx->height = height;
  s.ctx->time_base = AVRational{1, fps};
  s.ctx->framerate = AVRational{fps, 1};
  // At most one second between key frames, counted in frames: at 25 fps a decoder that joins late
  // waits for 25 frames or fewer.
  s.ctx->gop_size = fps;
  // Without B-frames, packets leave in picture order, which lets PacketFile::Write use the same
  // number for pts and dts.
  s.ctx->max_b_frames = 0;
  s.ctx->pix_fmt = codec == Codec::Mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  // Frame threading would hold back several pictures before the first packet came out.
  s.ctx->thread_count = 1;
  AVDictionary* opts = nullptr;
  if (codec == Codec::H264) {
    av_dict_set(&opts, "preset", "ultrafast", 0);
    av_dict_set(&opts, "tune", "zerolatency", 0);
  } else if (codec == Codec::H265) {
    av_dict_set(&opts, "preset", "ultrafast", 0);
    av_dict_set(&opts, "tune", "zerolatency", 0);
    // Equal keyint and min-keyint with scene cuts off pin the key frames to a fixed grid: at 25
    // fps, pictures 0, 25, 50 and so on.
    av_dict_set(&opts, "x265-params", ("log-level=none:keyint=" + std::to_string(fps) + ":min-keyint=" +
                                       std::to_string(fps) + ":scenecut=0").c_str(), 0);
  } else if (codec == Codec::Mpeg4) {
    // Two bits per pixel each second, so 352x288 gets 202,752 bit/s. The cast widens the product
    // before it can overflow an int.
    s.ctx->bit_rate = int64_t(width) * height * 2;
  } else {
    // MJPEG runs at a fixed quantiser of 6, scaled to FFmpeg's lambda units, instead of a target
    // bit rate.
    s.ctx->flags |= AV_CODEC_FLAG_QSCALE;
    s.ctx->global_quality = FF_QP2LAMBDA * 6;
  }
  const int r = avcodec_open2(s.ctx, c, &opts);
  // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed on
  // success and failure alike.
  av_dict_free(&opts);
  if (r < 0) return nullptr;
  s.frame = av_frame_alloc();
  s.pkt = av_packet_alloc();
  if (!s.frame || !s.pkt) return nullptr;
  s.frame->format = s.ctx->pix_fmt;
  s.frame->width = width;
  s.frame->height = height;
  if (av_frame_get_buffer(s.frame, 0) < 0) return nullptr;
  if (s.ctx->extradata_size > 0)
    e->extradata_.assign(s.ctx->extradata, s.ctx->extradata + s.ctx->extradata_size);
  return e;
}

Encoder::~Encoder() = default;

std::vector<Packet> Encoder::Encode(int64_t index, int channel, int64_t wallMs) {
  std::vector<Packet> out;
  State& s = *s_;
  // The encoder may still hold a reference to the previous picture's buffer; this gives the frame
  // its own copy before painting over it.
  if (av_frame_make_writable(s.frame) < 0) return out;
  const int w = s.frame->width, h = s.frame->height;
  // A diagonal gradient that moves one pixel a frame, and a bright bar that
  // sweeps across, so every frame differs from the last.
  uint8_t* y = s.frame->data[0];
  const int ys = s.frame->linesize[0];
  // The bar moves 8 pixels a picture and wraps: at width 352 it is back at the left edge after 44
  // pictures.
  const int bar = int((index * 8) % w);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const bool onBar = c >= bar && c < bar + w / 16;
      y[r * ys + c] = onBar ? 235 : uint8_t(16 + ((r + c + index) & 127));
    }
  // Flat chroma gives each channel its own tint: channel 1 gets U = 128 + 23 = 151 and V = 128 -
  // 17 = 111. The modulo keeps U within 128 to 191 and V within 65 to 128.
  for (int p = 1; p <= 2; ++p) {
    uint8_t* d = s.frame->data[p];
    const int st = s.frame->linesize[p];
    for (int r = 0; r < h / 2; ++r)
      std::memset(d + r * st, p == 1 ? 128 + (channel * 23) % 64 : 128 - (channel * 17) % 64, size_t(w / 2));
  }
  // Text grows with the picture: height 288 gives scale 4, so glyphs are 28 pixels tall and the
  // clock starts at row 248. The clock shows UTC.
  const int scale = std::max(1, h / 72);
  DrawText(y, ys, w, h, 2 * scale, 2 * scale, scale, "CH" + std::to_string(channel));
  const time_t secs = time_t(wallMs / 1000);
  tm t{};
  gmtime_r(&secs, &t);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  DrawText(y, ys, w, h, 2 * scale, h - 10 * scale, scale, clock);

  // The index is also the timestamp, in units of 1/fps, so it must rise from call to call.
  s.frame->pts = index;
  s.frame->pict_type = AV_PICTURE_TYPE_NONE;
  if (avcodec_send_frame(s.ctx, s.frame) < 0) return out;
  // The loop ends when the encoder wants another picture or fails; an empty result can mean
  // either.
  while (avcodec_receive_packet(s.ctx, s.pkt) == 0) {
    Packet p;
    p.data.assign(s.pkt->data, s.pkt->data + s.pkt->size);
    p.key = (s.pkt->flags & AV_PKT_FLAG_KEY) != 0;
    out.push_back(std::move(p));
    av_packet_unref(s.pkt);
  }
  return out;
}

struct PacketFile::State {
  AVFormatContext* ctx = nullptr;
  AVStream* stream = nullptr;
  int64_t next = 0;
  bool header = false;
  ~State() {
    if (ctx) {
      // The trailer is valid only after a written header and still needs the open file, so it
      // comes before avio_closep.
      if (header) av_write_trailer(ctx);
      if (ctx->pb) avio_closep(&ctx->pb);
      avformat_free_context(ctx);
    }
  }
};

std::unique_ptr<PacketFile> PacketFile::Create(const std::string& path, Codec codec, int width, int height,
                                               int fps) {
  std::unique_ptr<PacketFile> f(new PacketFile());
  f->s_ = std::make_unique<State>();
  State& s = *f->s_;
  // The container is always NUT, whatever extension the path has.
  if (avformat_alloc_output_context2(&s.ctx, nullptr, "nut", path.c_str()) < 0 || !s.ctx) return nullptr;
  s.stream = avformat_new_stream(s.ctx, nullptr);
  if (!s.stream) return nullptr;
  AVCodecParameters* par = s.stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = codec == Codec::H264    ? AV_CODEC_ID_H264
                  : codec == Codec::H265  ? AV_CODEC_ID_HEVC
                  : codec == Codec::Mpeg4 ? AV_CODEC_ID_MPEG4
                                          : AV_CODEC_ID_MJPEG;
  par->width = width;
  par->height = height;
  s.stream->time_base = AVRational{1, fps};
  if (avio_open(&s.ctx->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return nullptr;
  if (avformat_write_header(s.ctx, nullptr) < 0) return nullptr;
  s.header = true;
  return f;
}

PacketFile::~PacketFile() = default;

void PacketFile::Write(const Packet& packet) {
  State& s = *s_;
  AVPacket* p = av_packet_alloc();
  if (!p) return;
  if (av_new_packet(p, int(packet.data.size())) == 0) {
    std::memcpy(p->data, packet.data.data(), packet.data.size());
    p->stream_index = s.stream->index;
    // Timestamps count the packets written, so a gap in the source leaves no gap in the file.
    p->pts = p->dts = s.next++;
    p->duration = 1;
    if (packet.key) p->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(p, AVRational{1, int(s.stream->time_base.den)}, s.stream->time_base);
    av_write_frame(s.ctx, p);
  }
  av_packet_free(&p);
}

namespace {
// 5x7 glyphs, one byte a row, bit 4 leftmost.
struct Glyph {
  char c;
  uint8_t rows[7];
};
const Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
};
}  // namespace

void DrawText(uint8_t* plane, int stride, int width, int height, int x, int y, int scale, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = nullptr;
    for (const auto& k : kGlyphs)
      if (k.c == text[i]) g = &k;
    // A cell is six columns wide, five for the glyph and one blank. The box starts one column
    // early, overlapping only the previous cell's blank column. Characters without a glyph show as
    // a dark box.
    const int gx = x + int(i) * 6 * scale;
    // A dark box behind each cell keeps the digits readable on any picture.
    for (int r = -1; r < 8; ++r)
      for (int c = -1; c < 6; ++c)
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) {
            const int px = gx + c * scale + dx, py = y + r * scale + dy;
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            // Bit 4 is column 0, so row value 0x0E lights columns 1 to 3.
            const bool on = g && r >= 0 && r < 7 && c >= 0 && c < 5 && (g->rows[r] >> (4 - c)) & 1;
            plane[py * stride + px] = on ? 235 : 16;
          }
  }
}

// The bias guarantees a set bit at position 7 or above, and the clip keeps the sum within 15 bits
// (32635 + 132 = 32767). For 1000 the sum is 1132: its top bit is 10, so the exponent is 3, the
// mantissa 1, and inverting 0x31 gives 0xCE. Silence encodes as 0xFF.
uint8_t MuLaw(int16_t sample) {
  const int bias = 0x84, clip = 32635;
  int s = sample;
  const int sign = s < 0 ? 0x80 : 0;
  if (s < 0) s = -s;
  if (s > clip) s = clip;
  s += bias;
  int exponent = 7;
  for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  const int mantissa = (s >> (exponent + 3)) & 0x0F;
  return uint8_t(~(sign | (exponent << 4) | mantissa));
}

}  // namespace devsim
