/*
 * Makes coded video and PCM for the recording tests, and checks written files with ffprobe and
 * ffmpeg as independent readers. EncodeVideo feeds a synthetic moving picture through an encoder
 * and collects packets with Drain after each frame and once more after the flush. The probe and
 * decode helpers build shell commands for Run, which returns both output streams and the exit
 * code. Paths are put between single quotes, so they must not contain one.
 */
#include "tests/record/support/media_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace rectest {

namespace {
struct CodecCtxFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Takes packets until the encoder wants more input or has ended. The bytes are copied before the
// unref, which releases the packet's buffer for the next round.
void Drain(AVCodecContext* ctx, AVPacket* pkt, std::vector<CodedFrame>& out) {
  while (avcodec_receive_packet(ctx, pkt) == 0) {
    out.push_back({std::vector<uint8_t>(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
    av_packet_unref(pkt);
  }
}
}  // namespace

std::vector<CodedFrame> EncodeVideo(Codec codec, int width, int height, int count, int gop) {
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* enc = avcodec_find_encoder_by_name(codec == Codec::H264 ? "libx264" : "libx265");
  if (!enc) return {};
  std::unique_ptr<AVCodecContext, CodecCtxFree> ctx(avcodec_alloc_context3(enc));
  ctx->width = width;
  ctx->height = height;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = {1, 25};
  ctx->framerate = {25, 1};
  ctx->gop_size = gop;
  ctx->max_b_frames = 0;
  // Private options have to be set before avcodec_open2, which reads them when it sets up the
  // encoder.
  av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
  av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
  if (codec == Codec::H265) av_opt_set(ctx->priv_data, "x265-params", "log-level=none:bframes=0", 0);
  if (avcodec_open2(ctx.get(), enc, nullptr) < 0) return {};
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
  std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
  std::vector<CodedFrame> out;
  for (int i = 0; i < count; ++i) {
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before the pixels are overwritten.
    av_frame_make_writable(frame.get());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x + y + 3 * i);
    for (int y = 0; y < height / 2; ++y)
      for (int x = 0; x < width / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(128 + y + i);
        frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(64 + x + 5 * i);
      }
    frame->pts = i;
    if (i % gop == 0) frame->pict_type = AV_PICTURE_TYPE_I;
    else frame->pict_type = AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0) return {};
    Drain(ctx.get(), pkt.get(), out);
  }
  // A null frame starts the flush, which brings out packets the encoder still holds.
  avcodec_send_frame(ctx.get(), nullptr);
  Drain(ctx.get(), pkt.get(), out);
  return out;
}

// Samples are little-endian, two bytes each: 640 samples at 16000 make 1,280 bytes, or 40 ms. The
// phase starts at zero on each call.
std::vector<uint8_t> Tone(int samples, int rate) {
  std::vector<uint8_t> out(size_t(samples) * 2);
  for (int i = 0; i < samples; ++i) {
    auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  }
  return out;
}

// popen gives one stream, so stderr goes to a temporary file. Stdout is read to its end before
// pclose, as a child with a full pipe would block and never exit.
CommandResult Run(const std::string& command) {
  char errName[] = "/tmp/rectest_errXXXXXX";
  int errFd = mkstemp(errName);
  CommandResult r;
  std::string full = command + " 2>" + errName;
  FILE* p = popen(full.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = pclose(p);
  // A shell that was killed by a signal has no exit code and is reported as -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errName);
  std::stringstream ss;
  ss << err.rdbuf();
  r.err = ss.str();
  if (errFd >= 0) close(errFd);
  unlink(errName);
  return r;
}

std::map<std::string, std::string> ProbeStream(const std::string& path, const std::string& which) {
  CommandResult r = Run("ffprobe -v error -count_frames -select_streams " + which +
                        ":0 -show_entries stream -of default=nw=1 '" + path + "'");
  std::map<std::string, std::string> out;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

double ProbeDuration(const std::string& path) {
  CommandResult r = Run("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + path + "'");
  if (r.exitCode != 0 || r.out.empty()) return -1;
  // ffprobe can print text such as N/A for an unknown duration; stod then throws and the result is
  // -1.
  try {
    return std::stod(r.out);
  } catch (...) {
    return -1;
  }
}

std::string DecodeErrors(const std::string& path) {
  CommandResult r = Run("ffmpeg -nostdin -v error -i '" + path + "' -f null - ");
  // Keeps a failure without any message from looking like a file that decoded without errors.
  if (r.exitCode != 0 && r.err.empty()) return "ffmpeg failed";
  return r.err;
}

std::string MakeScratchFolder(const std::string& name) {
  const char* base = getenv("VORN_TEST_TMP");
  std::filesystem::path root = base ? base : std::filesystem::temp_directory_path().string();
  // The process id keeps test programs running at the same time apart; the removal below clears
  // what an earlier process with the same id left.
  std::filesystem::path dir = root / (name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

void RemoveTree(const std::string& path) {
  if (getenv("VORN_KEEP_TEST_FILES")) return;  // for looking at a failure
  // With an error code the removal does not throw, so a failed cleanup does not fail the test.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  // A read past the end yields a marker value instead of failing, so a truncated file shows up as
  // a mismatch in the caller's comparison.
  if (at + 4 > b.size()) return 0xDEADBEEF;
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace rectest

