/*
 * Makes test streams with FFmpeg's encoders and decodes them again with FFmpeg as a reference.
 * EncodeStream turns a recipe into packets, passing them through a bitstream filter if one is
 * named; WriteStream and ProbeWithFfprobe let ffprobe judge the same bytes, and ReferenceDecode
 * turns them into tightly packed BGR or BGRA pictures. Setup errors mostly end in Fail, which
 * aborts the whole program, so callers have no error code to check.
 */
#include "tests/decode/stream_maker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

// x265 keeps some of its encoder's allocations for the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace vorn::test {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "stream_maker: %s\n", what.c_str());
  std::abort();
}

// FFmpeg's free functions take the address of the pointer and null it. Here that is the deleter's
// own copy, which is why a plain function pointer would not fit.
struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct BsfDeleter {
  void operator()(AVBSFContext* b) const { av_bsf_free(&b); }
};

// Draws frame t into three planes of 8-bit samples. Chroma sizes come from the format and round
// up, so the same code fills 4:2:0 and 4:4:4; a width of 7 has 4 chroma samples in 4:2:0.
void FillPattern(AVFrame* f, int t) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
  for (int plane = 0; plane < 3; ++plane) {
    int w = plane == 0 ? f->width : AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
    int h = plane == 0 ? f->height : AV_CEIL_RSHIFT(f->height, d->log2_chroma_h);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = f->data[plane] + y * f->linesize[plane];
      for (int x = 0; x < w; ++x) {
        // Luma is left to wrap at 256. U stays within 96 to 159 and V within 96 to 175, and U
        // moves with t while V does not.
        int v = plane == 0 ? (x * 2 + y + t * 5) : (plane == 1 ? 128 + ((x + t) % 64) - 32 : 96 + y % 80);
        // A moving block gives the encoders motion to code.
        if (plane == 0 && ((x + 4 * t) / 24) % 3 == 0 && (y / 24) % 2 == 0) v = 235 - (x % 40);
        row[x] = uint8_t(v);
      }
    }
  }
}

}  // namespace

std::vector<EncodedPacket> EncodeStream(const StreamRecipe& recipe) {
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder_by_name(recipe.encoder.c_str());
  if (codec == nullptr) Fail("no encoder " + recipe.encoder);
  std::unique_ptr<AVCodecContext, CodecContextDeleter> ctx(avcodec_alloc_context3(codec));
  ctx->width = recipe.width;
  ctx->height = recipe.height;
  ctx->pix_fmt = recipe.pixelFormat;
  ctx->time_base = AVRational{1, 25};
  ctx->framerate = AVRational{25, 1};
  ctx->gop_size = recipe.gop;
  ctx->max_b_frames = recipe.bFrames;
  ctx->thread_count = 1;
  if (recipe.interlaced) ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
  // JPEG samples use the full 0 to 255 range, so the context has to say so.
  if (recipe.encoder == "mjpeg") ctx->color_range = AVCOL_RANGE_JPEG;
  AVDictionary* options = nullptr;
  if (recipe.encoder == "libx264") {
    av_dict_set(&options, "preset", recipe.bFrames > 0 ? "veryfast" : "ultrafast", 0);
    // Turns off x264's adaptive choice, so B-frames are placed in a fixed pattern rather than by
    // picture content.
    if (recipe.bFrames > 0) av_dict_set(&options, "x264-params", "b-adapt=0", 0);
  }
  if (recipe.encoder == "libx265") {
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "x265-params", "log-level=error", 0);
  }
  // Applied last, so a recipe's option replaces a default with the same key. A recipe that sets
  // x265-params replaces the whole string, log level included.
  for (const auto& [key, value] : recipe.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);
  int rc = avcodec_open2(ctx.get(), codec, &options);
  // The open call hands back the options it did not use in this dictionary, so it is freed before
  // rc is looked at, on success and failure alike.
  av_dict_free(&options);
  if (rc < 0) Fail("cannot open encoder " + recipe.encoder);

  std::unique_ptr<AVBSFContext, BsfDeleter> bsf;
  if (!recipe.bitstreamFilter.empty()) {
    AVBSFContext* b = nullptr;
    if (av_bsf_list_parse_str(recipe.bitstreamFilter.c_str(), &b) < 0) Fail("bad filter");
    bsf.reset(b);
    // The filter reads its input parameters and time base during init, so both must be set first.
    avcodec_parameters_from_context(bsf->par_in, ctx.get());
    bsf->time_base_in = ctx->time_base;
    if (av_bsf_init(bsf.get()) < 0) Fail("cannot init filter");
  }

  std::vector<EncodedPacket> out;
  std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
  // Copies the bytes, because the packet is reused and its buffer released right after.
  auto take = [&](AVPacket* p) {
    out.push_back(EncodedPacket{std::vector<uint8_t>(p->data, p->data + p->size), (p->flags & AV_PKT_FLAG_KEY) != 0});
  };
  // Collects all the encoder has ready and stops when it wants more input or is finished. It must
  // run after each frame sent, or the encoder's output could fill up and the next send fail.
  auto drain = [&] {
    while (avcodec_receive_packet(ctx.get(), pkt.get()) == 0) {
      if (bsf) {
        // The filter takes over the packet's reference and leaves pkt blank, so the same packet
        // can receive the filtered output.
        av_bsf_send_packet(bsf.get(), pkt.get());
        while (av_bsf_receive_packet(bsf.get(), pkt.get()) == 0) {
          take(pkt.get());
          av_packet_unref(pkt.get());
        }
      } else {
        take(pkt.get());
      }
      av_packet_unref(pkt.get());
    }
  };
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  frame->format = recipe.pixelFormat;
  frame->width = recipe.width;
  frame->height = recipe.height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) Fail("no frame buffer");
  for (int i = 0; i < recipe.frames; ++i) {
    // The encoder may still hold a reference to the last frame's buffer. This gives the frame its
    // own copy in that case, so drawing cannot alter a picture not yet coded.
    av_frame_make_writable(frame.get());
    // The flat fill halves chroma in both directions, rounding up, so it suits 4:2:0 recipes only.
    if (recipe.flat)
      for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane == 0 ? recipe.height : (recipe.height + 1) / 2); ++y)
          std::memset(frame->data[plane] + y * frame->linesize[plane], (*recipe.flat)[size_t(plane)],
                      size_t(plane == 0 ? recipe.width : (recipe.width + 1) / 2));
    else
      FillPattern(frame.get(), i);
    // Counts in units of the 1/25 second time base and must rise with each frame.
    frame->pts = i;
    if (recipe.interlaced) {
      frame->interlaced_frame = 1;
      frame->top_field_first = 1;
    }
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0) Fail("send_frame");
    drain();
  }
  // A null frame starts the flush, which releases pictures held back for reordering or lookahead.
  avcodec_send_frame(ctx.get(), nullptr);
  drain();
  return out;
}

std::vector<Picture> ReferenceDecode(AVCodecID id, const std::vector<EncodedPacket>& packets,
                                     int bytesPerPixel, bool topDown) {
  const AVCodec* codec = avcodec_find_decoder(id);
  std::unique_ptr<AVCodecContext, CodecContextDeleter> ctx(avcodec_alloc_context3(codec));
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) Fail("cannot open reference decoder");
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
  std::vector<Picture> out;
  for (const EncodedPacket& p : packets) {
    // Allocates the zeroed padding after the data that decoders may read into; a pointer to the
    // vector's own bytes would not have it.
    av_new_packet(pkt.get(), int(p.data.size()));
    std::copy(p.data.begin(), p.data.end(), pkt->data);
    int rc = avcodec_send_packet(ctx.get(), pkt.get());
    av_packet_unref(pkt.get());
    // A packet the decoder rejects adds no picture, and decoding goes on with the next one.
    if (rc < 0) continue;
    bool got = false;
    while (avcodec_receive_frame(ctx.get(), frame.get()) == 0) {
      int w = frame->width, h = frame->height;
      // Made anew for each picture, so a size or format change in mid-stream needs no special
      // case. Source and target sizes are equal; only the pixel format changes.
      SwsContext* sws = sws_getContext(w, h, AVPixelFormat(frame->format), w, h,
                                       bytesPerPixel == 3 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                       nullptr, nullptr, nullptr);
      std::vector<uint8_t> full(size_t(w) * h * bytesPerPixel);
      uint8_t* dst[4] = {full.data()};
      int stride[4] = {w * bytesPerPixel};
      sws_scale(sws, frame->data, frame->linesize, 0, h, dst, stride);
      sws_freeContext(sws);
      Picture pic;
      pic.width = w;
      pic.height = h == 1088 ? 1080 : h;
      size_t row = size_t(w) * bytesPerPixel;
      pic.pixels.resize(row * pic.height);
      for (int y = 0; y < pic.height; ++y) {
        int src = topDown ? y : pic.height - 1 - y;
        std::copy_n(full.data() + row * src, row, pic.pixels.data() + row * y);
      }
      // A later picture from the same packet replaces the earlier one, so a packet adds at most
      // one entry.
      if (!got) out.push_back(std::move(pic)); else out.back() = std::move(pic);
      got = true;
      av_frame_unref(frame.get());
    }
  }
  return out;
}

void WriteStream(const std::string& path, const std::vector<EncodedPacket>& packets) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Fail("cannot write " + path);
  for (const EncodedPacket& p : packets) std::fwrite(p.data.data(), 1, p.data.size(), f);
  std::fclose(f);
}

std::vector<int> ProbeWithFfprobe(const std::string& path) {
  std::string cmd = "ffprobe -v error -select_streams v:0 -show_entries "
                    "stream=width,height,coded_width,coded_height -of csv=p=0 '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) Fail("cannot run ffprobe");
  char line[256] = {};
  // Only the first line is kept. If ffprobe prints nothing the result is an empty vector, so
  // callers check its size before indexing.
  std::string text = std::fgets(line, sizeof line, p) ? line : "";
  pclose(p);
  std::vector<int> values;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) values.push_back(std::atoi(item.c_str()));
  return values;
}

// The process id keeps parallel runs apart. A second call with the same name in one process
// empties the first folder.
std::string TempFolder(const std::string& name) {
  const char* base = std::getenv("VORN_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(base != nullptr ? base : "/tmp") /
                              ("decode-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace vorn::test
