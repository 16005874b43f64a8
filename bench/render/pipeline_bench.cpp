// The panel pipeline against FFmpeg's own decode and scale.
//
// N connections of one H.264 stream (encoded here once, a moving picture) are
// played in real time by one thread each, as connections' decode threads do:
//   pipeline: decode, hand the planes to a panel (its own copy), draw through
//             the DirectDraw renderer into a grid of panels on one window;
//   FFmpeg:   decode and scale to the panel size (sws_scale to BGRA).
// Prints CPU seconds per displayed frame for both, their ratio, frames
// dropped and the delay from a frame's arrival to its pixels in the
// framebuffer (median and 99th percentile, after a first second of set-up).
// No assertions.
//
//   render_pipeline_bench [--streams 16] [--width 1920] [--height 1080]
//                         [--fps 25] [--seconds 4] [--scale 1] [--screenshot FILE.png]
// --scale 4 divides the picture and the grid by 4 for a quick run.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/ddraw/ddraw.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/presenter.h"
#include "render/panel_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int streams = 16, width = 1920, height = 1080, fps = 25, seconds = 4, scale = 1;
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

std::vector<std::vector<uint8_t>> Encode(const Options& o) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) return {};
  CodecPtr c(avcodec_alloc_context3(codec));
  c->width = o.width, c->height = o.height;
  c->time_base = {1, o.fps};
  c->framerate = {o.fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = o.fps * 2;
  c->max_b_frames = 0;
  c->bit_rate = int64_t(4000000) * o.width * o.height / (1920 * 1080);
  av_opt_set(c->priv_data, "preset", "ultrafast", 0);
  av_opt_set(c->priv_data, "tune", "zerolatency", 0);
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return {};
  FramePtr f(av_frame_alloc());
  f->format = c->pix_fmt, f->width = o.width, f->height = o.height;
  av_frame_get_buffer(f.get(), 0);
  PacketPtr p(av_packet_alloc());
  std::vector<std::vector<uint8_t>> packets;
  auto drain = [&] {
    while (avcodec_receive_packet(c.get(), p.get()) == 0) {
      packets.emplace_back(p->data, p->data + p->size);
      av_packet_unref(p.get());
    }
  };
  const int frames = o.fps * o.seconds;
  for (int i = 0; i < frames; ++i) {
    av_frame_make_writable(f.get());
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x) f->data[0][y * f->linesize[0] + x] = uint8_t(x + y + i * 3);
    for (int y = 0; y < o.height / 2; ++y)
      for (int x = 0; x < o.width / 2; ++x) {
        f->data[1][y * f->linesize[1] + x] = uint8_t(128 + y - i);
        f->data[2][y * f->linesize[2] + x] = uint8_t(64 + x + i);
      }
    f->pts = i;
    avcodec_send_frame(c.get(), f.get());
    drain();
  }
  avcodec_send_frame(c.get(), nullptr);
  drain();
  return packets;
}

CodecPtr OpenDecoder() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  CodecPtr c(avcodec_alloc_context3(codec));
  c->thread_count = 1;  // one thread per connection, as the decode threads run
  avcodec_open2(c.get(), codec, nullptr);
  return c;
}

class NullHost : public vorn::render::PanelDrawHost {
 public:
  void PostToPanel(UINT, WPARAM, LPARAM) override {}
  void StartTimer(UINT, UINT) override {}
  void StopStartupTimer() override {}
  void ClearStatusText() override {}
  void CountFrame() override {}
  void EndProcess(int) override {}
};

struct Result {
  double cpu = 0;
  long frames = 0, dropped = 0;
  std::vector<double> delaysMs;
};

// Plays every stream in real time; `show` turns one decoded frame into
// pixels and returns false for a dropped frame.
template <class Show>
Result Run(const Options& o, const std::vector<std::vector<uint8_t>>& packets, Show show) {
  Result r;
  std::mutex mu;
  const double cpu0 = CpuSeconds();
  std::vector<std::thread> threads;
  const auto start = Clock::now() + std::chrono::milliseconds(100);
  for (int s = 0; s < o.streams; ++s)
    threads.emplace_back([&, s] {
      CodecPtr c = OpenDecoder();
      FramePtr f(av_frame_alloc());
      PacketPtr p(av_packet_alloc());
      long frames = 0, dropped = 0;
      std::vector<double> delays;
      for (size_t i = 0; i < packets.size(); ++i) {
        const auto arrival = start + std::chrono::microseconds(int64_t(i) * 1000000 / o.fps + s * 997);
        std::this_thread::sleep_until(arrival);
        av_new_packet(p.get(), int(packets[i].size()));
        std::memcpy(p->data, packets[i].data(), packets[i].size());
        avcodec_send_packet(c.get(), p.get());
        av_packet_unref(p.get());
        while (avcodec_receive_frame(c.get(), f.get()) == 0) {
          if (show(s, f.get(), int64_t(i))) ++frames;
          else ++dropped;
          // The first second sets up decoders and renderers; delays count after it.
          if (int64_t(i) >= o.fps) delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - arrival).count());
          av_frame_unref(f.get());
        }
      }
      std::lock_guard g(mu);
      r.frames += frames, r.dropped += dropped;
      r.delaysMs.insert(r.delaysMs.end(), delays.begin(), delays.end());
    });
  for (auto& t : threads) t.join();
  r.cpu = CpuSeconds() - cpu0;
  std::sort(r.delaysMs.begin(), r.delaysMs.end());
  return r;
}

double Percentile(const std::vector<double>& v, double q) {
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string screenshot;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (k == "--screenshot") screenshot = argv[i + 1];
    else if (k == "--streams") o.streams = v;
    else if (k == "--width") o.width = v;
    else if (k == "--height") o.height = v;
    else if (k == "--fps") o.fps = v;
    else if (k == "--seconds") o.seconds = v;
    else if (k == "--scale") o.scale = std::max(1, v);
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  o.width = (o.width / o.scale) & ~1;
  o.height = (o.height / o.scale) & ~1;
  const int grid = int(std::ceil(std::sqrt(double(o.streams))));
  const int gridW = 1920 / o.scale, gridH = 1080 / o.scale;
  const int panelW = gridW / grid, panelH = gridH / grid;
  std::printf("%d streams of %dx%d at %d fps for %d s into a %dx%d grid of %dx%d panels\n", o.streams, o.width,
              o.height, o.fps, o.seconds, gridW, gridH, panelW, panelH);
  const auto packets = Encode(o);
  if (packets.empty()) {
    std::fprintf(stderr, "no H.264 encoder\n");
    return 1;
  }

  // FFmpeg alone: decode and scale to the panel size.
  std::vector<SwsContext*> scalers(size_t(o.streams), nullptr);
  std::vector<std::vector<uint8_t>> outputs(size_t(o.streams), std::vector<uint8_t>(size_t(panelW) * size_t(panelH) * 4));
  const Result ff = Run(o, packets, [&](int s, AVFrame* f, int64_t) {
    SwsContext*& sws = scalers[size_t(s)];
    sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), panelW, panelH, AV_PIX_FMT_BGRA,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
    uint8_t* out[4] = {outputs[size_t(s)].data(), nullptr, nullptr, nullptr};
    const int stride[4] = {panelW * 4, 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, out, stride);
    return true;
  });
  for (auto* s : scalers) sws_freeContext(s);

  // The pipeline: panels with their DirectDraw renderers on one window.
  plat::ddraw::SetVirtualDesktop({RECT{0, 0, gridW, gridH}});
  plat::SetScreenSize(gridW, gridH);
  plat::Window top;
  top.Create(nullptr, {0, 0, gridW, gridH}, WS_VISIBLE);
  std::vector<std::unique_ptr<plat::Window>> windows;
  std::vector<std::unique_ptr<vorn::render::PanelFields>> fields;
  std::vector<std::unique_ptr<vorn::render::CPanelDrawing>> panels;
  vorn::render::ManagerDrawSettings manager;
  manager.captionFontHeight = std::max(8, 12 / o.scale);
  NullHost host;
  for (int s = 0; s < o.streams; ++s) {
    auto w = std::make_unique<plat::Window>();
    const int x = (s % grid) * panelW, y = (s / grid) * panelH;
    w->Create(top, {x, y, x + panelW, y + panelH}, WS_CHILD | WS_VISIBLE);
    auto f = std::make_unique<vorn::render::PanelFields>();
    f->window = *w;
    f->status = 5;
    f->channel = s + 1;
    f->siteName = "Bench";
    f->cameraTitle = "Camera " + std::to_string(s + 1);
    f->captionFlags[1] = 1;
    f->captionFlags[9] = 1;
    f->frameRateText = "25 fps";
    f->bitRate = 4000000;
    f->frame.encodingType = 6;
    f->frame.present = true;
    f->frame.keyFrame = true;
    auto p = std::make_unique<vorn::render::CPanelDrawing>(f.get(), &manager, &host);
    p->CreateBackBuffer(panelW, panelH, false);
    windows.push_back(std::move(w));
    fields.push_back(std::move(f));
    panels.push_back(std::move(p));
  }
  const Result pipe = Run(o, packets, [&](int s, AVFrame* f, int64_t i) {
    vorn::render::PanelFields& pf = *fields[size_t(s)];
    pf.frame.stamp = uint64_t(i) * uint64_t(1000 / o.fps);
    pf.frame.time = 1767139200 + i / o.fps;
    BITMAPINFOHEADER header;
    header.biWidth = f->width;
    header.biHeight = f->height;
    header.biBitCount = 12;
    header.biClrImportant = 1;
    header.biSizeImage = DWORD(f->width * f->height * 3 / 2);
    FramePlanes planes;
    for (int k = 0; k < 3; ++k) planes.data[k] = f->data[k], planes.linesize[k] = f->linesize[k];
    planes.width = f->width, planes.height = f->height;
    return panels[size_t(s)]->DrawFramePlanes(&header, &planes, 1, 0, 0, 0, true, false, false) == 0;
  });

  const double ffPer = ff.frames ? ff.cpu / double(ff.frames) : 0;
  const double pipePer = pipe.frames ? pipe.cpu / double(pipe.frames) : 0;
  std::printf("FFmpeg decode+scale: %ld frames, %.3f CPU s, %.3f ms CPU per frame, delay median %.2f ms p99 %.2f ms\n",
              ff.frames, ff.cpu, ffPer * 1000, Percentile(ff.delaysMs, 0.5), Percentile(ff.delaysMs, 0.99));
  std::printf("pipeline:            %ld frames, %.3f CPU s, %.3f ms CPU per frame, delay median %.2f ms p99 %.2f ms\n",
              pipe.frames, pipe.cpu, pipePer * 1000, Percentile(pipe.delaysMs, 0.5), Percentile(pipe.delaysMs, 0.99));
  std::printf("ratio pipeline / FFmpeg: %.3f (target at most 1.15)\n", ffPer > 0 ? pipePer / ffPer : 0);
  std::printf("frames dropped: pipeline %ld, FFmpeg %ld\n", pipe.dropped, ff.dropped);
  std::printf("frame interval %.1f ms; pipeline delay beyond FFmpeg's: median %.2f ms, p99 %.2f ms\n", 1000.0 / o.fps,
              Percentile(pipe.delaysMs, 0.5) - Percentile(ff.delaysMs, 0.5),
              Percentile(pipe.delaysMs, 0.99) - Percentile(ff.delaysMs, 0.99));
  if (!screenshot.empty() && !plat::WriteWindowPng(top, screenshot)) std::fprintf(stderr, "cannot write %s\n", screenshot.c_str());
  panels.clear();
  return 0;
}
