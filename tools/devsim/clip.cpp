/*
 * Turns a video file into an immutable list of Annex B packets held in memory. Clip::Load picks
 * the best video stream, checks its codec, picture size and frame rate, and then pumps its packets
 * through a libavcodec bitstream filter whose output is copied into the clip. The filter is
 * drained after each packet and flushed once at the end of the file. A failure fills the caller's
 * error text and returns null, and the unique_ptr deleters release whatever FFmpeg objects exist
 * by then.
 */
#include "tools/devsim/clip.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include "imports/vornnet/frame_header.h"

namespace devsim {

namespace {

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct FilterFreer {
  void operator()(AVBSFContext* c) const { av_bsf_free(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Room left in a frame's data for the payload: the prefix and the longest
// title trailer (255 bytes and its length) come on top.
constexpr size_t kMaxClipFrame = vornnet::kMaxFrameData - vornnet::kVideoPrefixSize - 256;
// The whole clip stays in memory; a file beyond this is a mistake, not a clip.
constexpr size_t kMaxClipBytes = size_t(512) << 20;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

std::shared_ptr<const Clip> Clip::Load(const std::string& path, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "clip " + path + ": " + why;
    return nullptr;
  };
  // avformat_open_input frees its context itself when it fails, so `opened` gets an owner only
  // after the call has succeeded.
  AVFormatContext* opened = nullptr;
  if (const int r = avformat_open_input(&opened, path.c_str(), nullptr, nullptr); r < 0)
    return fail("cannot open: " + AvError(r));
  std::unique_ptr<AVFormatContext, InputCloser> input(opened);
  if (const int r = avformat_find_stream_info(input.get(), nullptr); r < 0)
    return fail("cannot read: " + AvError(r));
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return fail("holds no video");
  const AVStream* stream = input->streams[index];
  const AVCodecParameters* par = stream->codecpar;

  // The constructor is private, which rules out make_shared.
  std::shared_ptr<Clip> clip(new Clip());
  const char* filterName = nullptr;
  if (par->codec_id == AV_CODEC_ID_H264) {
    clip->codec_ = Codec::H264;
    filterName = "h264_mp4toannexb";
  } else if (par->codec_id == AV_CODEC_ID_HEVC) {
    clip->codec_ = Codec::H265;
    filterName = "hevc_mp4toannexb";
  } else {
    return fail(std::string("holds ") + avcodec_get_name(par->codec_id) + ", not H.264 or H.265 video");
  }
  clip->width_ = par->width;
  clip->height_ = par->height;
  if (clip->width_ <= 0 || clip->height_ <= 0 || clip->width_ > 0xFFFF || clip->height_ > 0xFFFF)
    return fail("has no usable picture size");
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) < 1 || av_q2d(rate) > 60)
    return fail("has no frame rate from 1 to 60 a second");
  clip->rateNum_ = rate.num;
  clip->rateDen_ = rate.den;

  // The filters pass Annex B input through untouched, so elementary streams
  // and containers take the same path.
  AVBSFContext* made = nullptr;
  if (av_bsf_alloc(av_bsf_get_by_name(filterName), &made) < 0) return fail(std::string("no ") + filterName);
  std::unique_ptr<AVBSFContext, FilterFreer> filter(made);
  if (avcodec_parameters_copy(filter->par_in, par) < 0) return fail("cannot copy the stream parameters");
  // av_bsf_init reads the input parameters and the time base, so both are set before that call.
  filter->time_base_in = stream->time_base;
  if (const int r = av_bsf_init(filter.get()); r < 0) return fail(std::string(filterName) + ": " + AvError(r));

  std::unique_ptr<AVPacket, PacketFreer> in(av_packet_alloc()), out(av_packet_alloc());
  if (!in || !out) return fail("out of memory");
  size_t total = 0;
  std::string problem;
  // Moves what the filter has ready into the clip; false when it cannot go on.
  auto drain = [&] {
    for (;;) {
      const int r = av_bsf_receive_packet(filter.get(), out.get());
      // EAGAIN says that the filter wants more input, EOF that the flush is complete; neither is a
      // failure.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        problem = "cannot convert to Annex B: " + AvError(r);
        return false;
      }
      const bool key = (out->flags & AV_PKT_FLAG_KEY) != 0;
      const size_t size = size_t(out->size);
      if (size > kMaxClipFrame) {
        problem = "has a frame of " + std::to_string(size) + " bytes, more than a frame can carry";
        return false;
      }
      total += size;
      if (total > kMaxClipBytes) {
        problem = "is larger than " + std::to_string(kMaxClipBytes >> 20) + " MiB";
        return false;
      }
      // Packets ahead of the first key frame are dropped: from P, P, I, P the clip keeps I, P.
      if (size > 0 && (key || !clip->packets_.empty())) {
        Packet p;
        p.data.assign(out->data, out->data + size);
        p.key = key;
        clip->packets_.push_back(std::move(p));
      }
      av_packet_unref(out.get());
    }
  };
  for (;;) {
    const int r = av_read_frame(input.get(), in.get());
    if (r == AVERROR_EOF) break;
    if (r < 0) return fail("cannot read: " + AvError(r));
    if (in->stream_index != index) {
      av_packet_unref(in.get());
      continue;
    }
    // On success the filter takes over the packet's reference and leaves `in` blank for the next
    // read; on failure the reference stays here and must be released.
    if (const int s = av_bsf_send_packet(filter.get(), in.get()); s < 0) {
      av_packet_unref(in.get());
      return fail("cannot convert to Annex B: " + AvError(s));
    }
    if (!drain()) return fail(problem);
  }
  // A null packet marks the end of the input and makes the filter give up what it still holds; the
  // drain after it then runs until EOF.
  av_bsf_send_packet(filter.get(), nullptr);
  if (!drain()) return fail(problem);
  if (clip->packets_.empty()) return fail("has no key frame");
  return clip;
}

}  // namespace devsim
