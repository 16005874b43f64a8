// Decode cost of the decoder object against plain libavcodec + libswscale on
// the same packets, one thread per stream as the control runs them.
//   decode_bench [streams=16] [frames=100] [width=1920] [height=1080]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "decode/decoder.h"
#include "tests/decode/frame_records.h"
#include "tests/decode/stream_maker.h"

namespace {

using vorn::test::EncodedPacket;

// Counts CPU time of the calling thread alone, so both samples of a difference must be taken on
// the thread that does the work.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
double WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// wall is one span for the whole run, while cpu is summed over the stream threads and can exceed
// it: 16 threads of 2 s each give 32.
struct Figures {
  double wall = 0;
  double cpu = 0;
  long pictures = 0;
};

// The decoder object, as the decode thread drives it (24-bit output).
double RunDecoder(const std::vector<vorn::test::RecordPtr>& records, std::atomic<long>& pictures) {
  // Sampled before the decoder exists, so its construction is part of the figure.
  const double start = ThreadCpuSeconds();
  vorn::decode::CDecoder decoder;
  for (const auto& r : records)
    if (decoder.DecodeVideo(r.get(), vorn::decode::DecodeOptions{.outputFormat = 1, .resolutionOverride = vorn::decode::kOwnResolution}) == vorn::decode::kNewPicture) ++pictures;
  return ThreadCpuSeconds() - start;
}

// Plain FFmpeg: send/receive and one conversion into a bottom-up BGR buffer.
double RunPlain(const std::vector<EncodedPacket>& packets, std::atomic<long>& pictures) {
  const double start = ThreadCpuSeconds();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_open2(ctx, codec, nullptr);
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  SwsContext* sws = nullptr;
  std::vector<uint8_t> picture, input;
  for (const EncodedPacket& p : packets) {
    input.assign(p.data.begin(), p.data.end());
    // libavcodec may read past the end of a packet, so zeroed padding follows the data; pkt->size
    // leaves it out.
    input.resize(p.data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    pkt->data = input.data();
    pkt->size = int(p.data.size());
    if (avcodec_send_packet(ctx, pkt) < 0) continue;
    // One packet may yield no picture or several. Emptying the decoder here keeps the next send
    // from being refused for lack of room.
    while (avcodec_receive_frame(ctx, frame) == 0) {
      const int w = frame->width, h = frame->height, row = w * 3;
      picture.resize(size_t(row) * h);
      // Returns the same context while size and format stay unchanged, otherwise frees it and
      // builds another, so the result must replace sws.
      sws = sws_getCachedContext(sws, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
      // Starts at the last row and steps backwards through the negative stride. At 1920x1080 a row
      // is 5760 bytes, so the top line lands at offset 6215040.
      uint8_t* dst[4] = {picture.data() + size_t(row) * (h - 1)};
      int stride[4] = {-row};
      sws_scale(sws, frame->data, frame->linesize, 0, h, dst, stride);
      ++pictures;
    }
  }
  sws_freeContext(sws);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return ThreadCpuSeconds() - start;
}

template <typename Job>
Figures RunAll(int streams, Job job) {
  std::atomic<long> pictures{0};
  std::vector<double> cpu(size_t(streams), 0.0);
  const double start = WallSeconds();
  std::vector<std::thread> threads;
  // i is captured by value because the loop changes it. Each thread writes its own cpu slot, so no
  // lock is needed, and the joins must precede the sum.
  for (int i = 0; i < streams; ++i) threads.emplace_back([&, i] { cpu[size_t(i)] = job(i, pictures); });
  for (auto& t : threads) t.join();
  Figures f;
  f.wall = WallSeconds() - start;
  for (double c : cpu) f.cpu += c;
  f.pictures = pictures;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int streams = argc > 1 ? std::atoi(argv[1]) : 16;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 100;
  const int width = argc > 3 ? std::atoi(argv[3]) : 1920;
  const int height = argc > 4 ? std::atoi(argv[4]) : 1080;
  std::printf("encoding %d streams of %d frames %dx%dp25 with libx264...\n", streams, frames, width, height);
  std::vector<std::vector<EncodedPacket>> packets{size_t(streams)};
  {
    std::vector<std::thread> encoders;
    for (int i = 0; i < streams; ++i)
      encoders.emplace_back([&, i] {
        auto recipe = vorn::test::Recipe("libx264", width, height, frames);
        // Without B-frames pictures leave in packet order, and one encoder thread per stream
        // matches the one thread started here.
        recipe.options = {{"x264-params", "keyint=25:bframes=0:threads=1"}};
        packets[size_t(i)] = vorn::test::EncodeStream(recipe);
      });
    for (auto& t : encoders) t.join();
  }
  std::vector<std::vector<vorn::test::RecordPtr>> records{size_t(streams)};
  for (int i = 0; i < streams; ++i) {
    vorn::test::RecordFields fields;
    fields.resolution = 11;
    // Records are built before any timing, so their cost stays out of both figures.
    for (size_t k = 0; k < packets[size_t(i)].size(); ++k) {
      fields.key = packets[size_t(i)][k].key;
      // Integer division advances the time once per 25 frames: frames 0 to 24 get 1000, frame 25
      // gets 1001.
      fields.seconds = 1000 + uint32_t(k / 25);
      records[size_t(i)].push_back(vorn::test::MakeRecord(packets[size_t(i)][k].data, fields));
    }
  }
  // Alternate the two and keep each one's best run, to damp the machine's noise.
  Figures object{1e9, 1e9, 0}, plain{1e9, 1e9, 0};
  for (int round = 0; round < 3; ++round) {
    Figures a = RunAll(streams, [&](int i, std::atomic<long>& n) { return RunDecoder(records[size_t(i)], n); });
    Figures b = RunAll(streams, [&](int i, std::atomic<long>& n) { return RunPlain(packets[size_t(i)], n); });
    // The whole struct is taken from the run with the least CPU, so wall time and picture count
    // belong to that same run.
    if (a.cpu < object.cpu) object = a;
    if (b.cpu < plain.cpu) plain = b;
  }
  auto show = [](const char* name, const Figures& f) {
    std::printf("%-22s %6ld pictures  %8.1f frames/s  %7.3f ms CPU per frame\n", name, f.pictures,
                double(f.pictures) / f.wall, 1000.0 * f.cpu / double(std::max(1L, f.pictures)));
  };
  show("decoder object", object);
  show("plain libavcodec", plain);
  // Normalised per picture, with max guarding against a zero count: 6 ms against 5 ms gives 1.200,
  // shown as +20.0%.
  const double ratio = (object.cpu / double(std::max(1L, object.pictures))) /
                       (plain.cpu / double(std::max(1L, plain.pictures)));
  std::printf("CPU per frame, decoder object / plain libavcodec: %.3f (%+.1f%%)\n", ratio, (ratio - 1) * 100);
  return 0;
}
