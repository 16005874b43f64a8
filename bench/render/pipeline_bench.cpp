// The panel pipeline against FFmpeg's own decode and scale.
//
// N connections of one H.264 stream (encoded here once, a moving picture) are
// played in real time by one thread each, as connections' decode threads do:
//   pipeline: the calls a connection's decode thread makes: the panel's
//             intake, the connection's decoder (CDecoder::DecodeVideo) and the
//             panel's DrawFrame with the decoder's picture, into a grid of
//             viewer panels in real windows;
//   FFmpeg:   decode and scale to the panel size (sws_scale to BGRA).
// The two alternate over rounds in one run. Prints, per round and as the
// median with its spread, CPU seconds per displayed frame for both and their
// ratio, frames dropped and the delay from a frame's arrival to its pixels in
// the framebuffer (median and 99th percentile, after a first second of
// set-up). No assertions.
//
//   render_pipeline_bench [--streams 16] [--width 1920] [--height 1080]
//                         [--fps 25] [--seconds 4] [--rounds 3] [--scale 1]
//                         [--screenshot FILE.png] [--clip FILE]
// --scale 4 divides the picture and the grid by 4 for a quick run. --clip
// plays an encoded H.264 file (live_chain_bench's clip, say) instead of the
// stream encoded here, at the size and with the key frames it has, so the
// two benchmarks measure the same stream; each round then also runs
// live_chain_bench's own reference (ffmpeg -re processes, bench/ffmpeg_reference.h)
// and prints the pipeline's CPU per stream-second against it, the figure the
// live chain prints for the whole viewer.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "bench/ffmpeg_reference.h"
#include "decode/decoder.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/presenter.h"
#include "tests/decode/frame_records.h"
#include "tools/devsim/clip.h"
#include "viewer/viewer_windows.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int streams = 16, width = 1920, height = 1080, fps = 25, seconds = 4, scale = 1, rounds = 3;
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

struct Result {
  double cpu = 0;
  // CPU seconds per stream-second after the first second, as the live
  // chain's figures are taken after a warm-up.
  double steadyCoresPerStream = 0;
  long frames = 0, dropped = 0;
  std::vector<double> delaysMs;
};

// Plays every stream in real time; `show` turns one packet into pixels and
// returns the pictures shown (0 for a dropped frame). `idle` runs on this
// thread meanwhile, every 5 ms (the user-interface thread's rounds).
template <class Show>
Result Run(const Options& o, const std::vector<std::vector<uint8_t>>& packets, Show show,
           const std::function<void()>& idle = {}) {
  Result r;
  std::mutex mu;
  const double cpu0 = CpuSeconds();
  std::vector<std::thread> threads;
  const auto start = Clock::now() + std::chrono::milliseconds(100);
  std::atomic<int> running{o.streams};
  for (int s = 0; s < o.streams; ++s)
    threads.emplace_back([&, s] {
      long frames = 0, dropped = 0;
      std::vector<double> delays;
      for (size_t i = 0; i < packets.size(); ++i) {
        const auto arrival = start + std::chrono::microseconds(int64_t(i) * 1000000 / o.fps + s * 997);
        std::this_thread::sleep_until(arrival);
        const int shown = show(s, packets[i], int64_t(i));
        if (shown > 0) frames += shown;
        else ++dropped;
        // The first second sets up decoders and renderers; delays count after it.
        if (int64_t(i) >= o.fps) delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - arrival).count());
      }
      std::lock_guard g(mu);
      r.frames += frames, r.dropped += dropped;
      r.delaysMs.insert(r.delaysMs.end(), delays.begin(), delays.end());
      --running;
    });
  const auto settled = start + std::chrono::seconds(1);
  std::optional<double> cpuSettled;
  while (running.load() > 0) {
    if (idle) idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!cpuSettled && Clock::now() >= settled) cpuSettled = CpuSeconds();
  }
  for (auto& t : threads) t.join();
  const double cpuEnd = CpuSeconds();
  r.cpu = cpuEnd - cpu0;
  const double steadySeconds = std::chrono::duration<double>(Clock::now() - settled).count();
  if (cpuSettled && steadySeconds > 0) r.steadyCoresPerStream = (cpuEnd - *cpuSettled) / steadySeconds / o.streams;
  std::sort(r.delaysMs.begin(), r.delaysMs.end());
  return r;
}

double Percentile(const std::vector<double>& v, double q) {
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

}  // namespace

// One decoder per stream, reading packets in order.
struct FfmpegStream {
  CodecPtr codec = OpenDecoder();
  FramePtr frame{av_frame_alloc()};
  PacketPtr packet{av_packet_alloc()};
  SwsContext* scaler = nullptr;
  std::vector<uint8_t> output;
  ~FfmpegStream() { sws_freeContext(scaler); }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int main(int argc, char** argv) {
  using namespace vorn;
  Options o;
  std::string screenshot, clipPath;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (k == "--screenshot") screenshot = argv[i + 1];
    else if (k == "--clip") clipPath = argv[i + 1];
    else if (k == "--streams") o.streams = v;
    else if (k == "--width") o.width = v;
    else if (k == "--height") o.height = v;
    else if (k == "--fps") o.fps = v;
    else if (k == "--seconds") o.seconds = v;
    else if (k == "--rounds") o.rounds = std::max(1, v);
    else if (k == "--scale") o.scale = std::max(1, v);
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  // The stream: the clip's access units from its start, wrapping, or one
  // encoded here with a key frame every two seconds.
  std::vector<std::vector<uint8_t>> packets;
  std::vector<bool> keys;
  if (!clipPath.empty()) {
    std::string error;
    const auto clip = devsim::Clip::Load(clipPath, error);
    if (!clip || clip->VideoCodec() != devsim::Codec::H264) {
      std::fprintf(stderr, "%s: %s\n", clipPath.c_str(), clip ? "not H.264" : error.c_str());
      return 1;
    }
    o.width = clip->Width() * o.scale;
    o.height = clip->Height() * o.scale;
    o.fps = std::max(1, clip->RateNum() / std::max(1, clip->RateDen()));
    for (int i = 0; i < o.fps * o.seconds; ++i) {
      const devsim::Packet& p = clip->Packets()[size_t(i) % clip->Packets().size()];
      packets.push_back(p.data);
      keys.push_back(p.key);
    }
  }
  o.width = (o.width / o.scale) & ~1;
  o.height = (o.height / o.scale) & ~1;
  const int grid = int(std::ceil(std::sqrt(double(o.streams))));
  const int gridW = 1920 / o.scale, gridH = 1080 / o.scale;
  std::printf("%d streams of %dx%d at %d fps for %d s, %d rounds, into a %dx%d window of %dx%d panels\n", o.streams,
              o.width, o.height, o.fps, o.seconds, o.rounds, gridW, gridH, gridW / grid, gridH / grid);
  if (clipPath.empty()) {
    packets = Encode(o);
    for (size_t i = 0; i < packets.size(); ++i) keys.push_back(i % size_t(o.fps * 2) == 0);
  }
  if (packets.empty()) {
    std::fprintf(stderr, "no H.264 encoder\n");
    return 1;
  }

  // The panels: the viewer's manager and its panels in real windows.
  plat::ddraw::SetVirtualDesktop({RECT{0, 0, gridW, gridH}});
  plat::SetScreenSize(gridW, gridH);
  plat::Window top;
  top.Create(nullptr, {0, 0, gridW, gridH}, WS_POPUP | WS_VISIBLE);
  viewer::CManagerWindow managerWindow;
  managerWindow.Create(top, {0, 0, gridW, gridH});
  viewer::CVORNViewerManager& manager = managerWindow.Manager();
  manager.CreatePanels(o.streams);
  manager.SetDivision(grid * grid);
  for (int s = 0; s < o.streams; ++s) manager.Panel(s)->SetState(5, 0, 0, false);
  plat::PumpUntilIdle();
  const viewer::PanelRect cell = manager.Panel(0)->Rect();
  const int panelW = cell.width, panelH = cell.height;
  std::printf("panel %dx%d\n", panelW, panelH);

  std::vector<double> ratios, ffPer, pipePer, beyond50, beyond99, cliRatios, cliCores, pipeCores;
  for (int round = 0; round < o.rounds; ++round) {
    // FFmpeg alone: decode and scale to the panel size.
    std::vector<std::unique_ptr<FfmpegStream>> ffs;
    for (int s = 0; s < o.streams; ++s) ffs.push_back(std::make_unique<FfmpegStream>());
    auto ffShow = [&](int s, const std::vector<uint8_t>& bytes, int64_t) {
      FfmpegStream& f = *ffs[size_t(s)];
      av_new_packet(f.packet.get(), int(bytes.size()));
      std::memcpy(f.packet->data, bytes.data(), bytes.size());
      avcodec_send_packet(f.codec.get(), f.packet.get());
      av_packet_unref(f.packet.get());
      int shown = 0;
      while (avcodec_receive_frame(f.codec.get(), f.frame.get()) == 0) {
        AVFrame* frame = f.frame.get();
        f.scaler = sws_getCachedContext(f.scaler, frame->width, frame->height, AVPixelFormat(frame->format), panelW,
                                        panelH, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        f.output.resize(size_t(panelW) * size_t(panelH) * 4);
        uint8_t* out[4] = {f.output.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {panelW * 4, 0, 0, 0};
        sws_scale(f.scaler, frame->data, frame->linesize, 0, frame->height, out, stride);
        av_frame_unref(frame);
        ++shown;
      }
      return shown;
    };
    // The live path: intake, decoder, the panel's draw.
    std::vector<std::unique_ptr<decode::CDecoder>> decoders;
    for (int s = 0; s < o.streams; ++s) decoders.push_back(std::make_unique<decode::CDecoder>());
    auto pipeShow = [&](int s, const std::vector<uint8_t>& bytes, int64_t i) {
      test::RecordFields fields;
      fields.key = keys[size_t(i)];
      fields.seconds = 1767139200u + uint32_t(i / o.fps);
      fields.micros = uint32_t(i % o.fps) * uint32_t(1000000 / o.fps);
      fields.resolution = 11;
      fields.noDraw = 0;
      fields.channel = uint8_t(s + 1);
      test::RecordPtr record = test::MakeRecord(bytes, fields);
      viewer::CVORNViewerPanel& panel = *manager.Panel(s);
      panel.OnFrameReceived(record.get(), 0, record->header.dataLength);
      decode::CDecoder& d = *decoders[size_t(s)];
      if (d.DecodeVideo(record.get(), decode::DecodeOptions{}) != decode::kNewPicture) return 0;
      return panel.DrawFrame(d.PanelPicture(), false) == 0 ? 1 : 0;
    };
    Result ff, pipe;
    // Alternate which goes first, so neither always runs on a warm machine.
    if (round % 2 == 0) {
      ff = Run(o, packets, ffShow);
      pipe = Run(o, packets, pipeShow, [] { plat::PumpUntilIdle(); });
    } else {
      pipe = Run(o, packets, pipeShow, [] { plat::PumpUntilIdle(); });
      ff = Run(o, packets, ffShow);
    }
    const double f = ff.frames ? ff.cpu / double(ff.frames) : 0;
    const double p = pipe.frames ? pipe.cpu / double(pipe.frames) : 0;
    ffPer.push_back(f * 1000);
    pipePer.push_back(p * 1000);
    ratios.push_back(f > 0 ? p / f : 0);
    beyond50.push_back(Percentile(pipe.delaysMs, 0.5) - Percentile(ff.delaysMs, 0.5));
    beyond99.push_back(Percentile(pipe.delaysMs, 0.99) - Percentile(ff.delaysMs, 0.99));
    if (!clipPath.empty()) {
      // The live chain's reference, by the same code, for the same panel size.
      const auto cli = vorn::bench::FfmpegReferenceCoresPerStream(clipPath, o.streams, panelW, panelH, 2, o.seconds);
      if (cli && *cli > 0) {
        cliCores.push_back(*cli);
        pipeCores.push_back(pipe.steadyCoresPerStream);
        cliRatios.push_back(pipe.steadyCoresPerStream / *cli);
        std::printf("round %d: pipeline %.3f cores per stream, ffmpeg -re processes %.3f, ratio %.3f\n", round + 1,
                    pipe.steadyCoresPerStream, *cli, cliRatios.back());
      } else {
        std::fprintf(stderr, "round %d: an ffmpeg process ended early\n", round + 1);
      }
    }
    std::printf("round %d: FFmpeg %ld frames %.3f ms CPU/frame (delay median %.2f p99 %.2f ms, %ld dropped); "
                "pipeline %ld frames %.3f ms CPU/frame (delay median %.2f p99 %.2f ms, %ld dropped); ratio %.3f\n",
                round + 1, ff.frames, f * 1000, Percentile(ff.delaysMs, 0.5), Percentile(ff.delaysMs, 0.99),
                ff.dropped, pipe.frames, p * 1000, Percentile(pipe.delaysMs, 0.5), Percentile(pipe.delaysMs, 0.99),
                pipe.dropped, ratios.back());
    plat::PumpUntilIdle();
  }
  auto spread = [](const std::vector<double>& v) {
    return std::pair{*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
  };
  const auto [rLow, rHigh] = spread(ratios);
  std::printf("FFmpeg decode+scale: %.3f ms CPU per frame (median of %d rounds)\n", Median(ffPer), o.rounds);
  std::printf("pipeline:            %.3f ms CPU per frame (median of %d rounds)\n", Median(pipePer), o.rounds);
  std::printf("ratio pipeline / FFmpeg: median %.3f, spread %.3f .. %.3f (target at most 1.15)\n", Median(ratios), rLow,
              rHigh);
  std::printf("frame interval %.1f ms; pipeline delay beyond FFmpeg's: median %.2f ms, p99 %.2f ms (medians of rounds)\n",
              1000.0 / o.fps, Median(beyond50), Median(beyond99));
  if (!cliRatios.empty()) {
    const auto [cLow, cHigh] = spread(cliRatios);
    std::printf("against live_chain_bench's reference (ffmpeg -threads 1 -re ... scale=%d:%d:flags=fast_bilinear "
                "processes, CPU per stream-second after the first second): pipeline %.3f, ffmpeg %.3f cores per "
                "stream, ratio median %.3f, spread %.3f .. %.3f\n",
                panelW, panelH, Median(pipeCores), Median(cliCores), Median(cliRatios), cLow, cHigh);
  }
  if (!screenshot.empty() && !plat::WriteWindowPng(top, screenshot)) std::fprintf(stderr, "cannot write %s\n", screenshot.c_str());
  return 0;
}
