#pragma once
// FFmpeg bound at run time: six libraries opened with the dynamic loader and
// one table of entry points. A binding is shared: a decoder keeps the binding
// its context was opened with, so unloading never pulls code from under a
// running decode; the libraries close when the last holder lets go.
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/base/library.h"
#include "platform/base/sync.h"

namespace vorn::decode {

// Entry points by the library whose handle binds them. FFmpeg 5.1 no longer
// has the old decode, encode, picture and registration calls: their
// successors are bound instead (send/receive, av_packet_*, av_image_*).
#define VORN_FFMPEG_SWRESAMPLE(X) X(swr_alloc) X(swr_init) X(swr_alloc_set_opts) X(swr_get_delay) X(swr_convert) X(swr_free)
#define VORN_FFMPEG_AVFORMAT(X)                                                                     \
  X(av_guess_format) X(avformat_alloc_context) X(avformat_new_stream) X(avio_open)                  \
  X(avformat_write_header) X(av_read_frame) X(av_write_frame) X(av_write_trailer) X(avio_close)     \
  X(avformat_free_context) X(avformat_alloc_output_context2) X(av_find_input_format) X(av_dump_format) \
  X(av_interleaved_write_frame) X(avformat_open_input) X(avformat_find_stream_info) X(avformat_close_input)
#define VORN_FFMPEG_AVCODEC(X)                                                                        \
  X(av_packet_rescale_ts) X(av_packet_unref) X(av_packet_alloc) X(av_packet_free) X(avcodec_fill_audio_frame) \
  X(av_new_packet) X(avcodec_send_frame) X(avcodec_receive_packet) X(avcodec_find_decoder)            \
  X(avcodec_find_encoder) X(avcodec_find_encoder_by_name) X(avcodec_alloc_context3) X(avcodec_open2)  \
  X(avcodec_send_packet) X(avcodec_receive_frame) X(avcodec_close) X(av_init_packet)                  \
  X(avcodec_free_context) X(avcodec_flush_buffers)
#define VORN_FFMPEG_AVUTIL(X)                                                                          \
  X(av_log_set_level) X(av_strerror) X(av_freep) X(av_frame_alloc) X(av_image_alloc) X(av_image_fill_arrays) \
  X(av_image_get_buffer_size) X(av_malloc) X(av_mallocz) X(av_rescale_rnd) X(av_rescale) X(av_rescale_q) \
  X(av_rescale_q_rnd) X(av_dict_set) X(av_dict_free) X(av_get_channel_layout_nb_channels) X(av_samples_get_buffer_size) \
  X(av_frame_get_buffer) X(av_get_default_channel_layout) X(av_samples_alloc_array_and_samples)          \
  X(av_samples_alloc) X(av_gettime) X(av_get_bytes_per_sample) X(av_free) X(av_strdup) X(av_frame_unref) \
  X(av_frame_free) X(av_frame_clone) X(av_buffer_unref) X(av_usleep) X(av_hwframe_transfer_data)                         \
  X(av_hwdevice_find_type_by_name) X(av_opt_set_int) X(av_buffer_ref) X(av_hwdevice_ctx_create) X(av_opt_set)       \
  X(av_log_set_callback) X(av_log_get_level) X(av_opt_set_bin)
#define VORN_FFMPEG_SWSCALE(X)                                                               \
  X(sws_freeContext) X(sws_scale) X(sws_getContext) X(sws_getCachedContext) X(sws_getCoefficients) \
  X(sws_getColorspaceDetails) X(sws_setColorspaceDetails)
#define VORN_FFMPEG_AVFILTER(X)                                                                         \
  X(avfilter_graph_alloc) X(avfilter_graph_create_filter) X(avfilter_graph_config) X(avfilter_graph_free) \
  X(avfilter_get_by_name) X(avfilter_inout_alloc) X(avfilter_inout_free) X(avfilter_graph_parse_ptr)     \
  X(av_buffersrc_add_frame_flags) X(av_buffersink_get_frame) X(avfilter_free)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// One pointer per entry point; null when its library did not load or does not
// export it. Callers test the pointer they need before calling.
struct FfmpegApi {
#define VORN_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
  VORN_FFMPEG_SWRESAMPLE(VORN_FFMPEG_MEMBER)
  VORN_FFMPEG_AVFORMAT(VORN_FFMPEG_MEMBER)
  VORN_FFMPEG_AVCODEC(VORN_FFMPEG_MEMBER)
  VORN_FFMPEG_AVUTIL(VORN_FFMPEG_MEMBER)
  VORN_FFMPEG_SWSCALE(VORN_FFMPEG_MEMBER)
  VORN_FFMPEG_AVFILTER(VORN_FFMPEG_MEMBER)
#undef VORN_FFMPEG_MEMBER
};
#pragma GCC diagnostic pop

// The six library files of one binding; an empty path is not loaded.
struct FfmpegPaths {
  std::string avcodec, avutil, swscale, avfilter, avformat, swresample;
};

class FfmpegBinding {
 public:
  // Loads each named library (avutil, avcodec, swscale, avfilter, avformat,
  // swresample) and binds what each exports. FFmpeg's log then goes to the
  // debugger output (standard error only under VORN_DEBUG), so its
  // per-frame warnings never reach a host's console otherwise. A path holding a "/" must be
  // absolute; one without is a system library by its exact name.
  static std::shared_ptr<const FfmpegBinding> Load(const FfmpegPaths& paths);
  // FFmpeg counts as bound when avcodec loaded.
  bool IsBound() const { return avcodec_ != nullptr; }
  const FfmpegApi& Api() const { return api_; }
  // Resolved files of the loaded libraries, in the order of FfmpegPaths.
  const std::vector<std::string>& Files() const { return files_; }

 private:
  FfmpegBinding() = default;
  std::unique_ptr<plat::Library> avutil_, avcodec_, swscale_, avfilter_, avformat_, swresample_;
  std::vector<std::string> files_;
  FfmpegApi api_;
};

// The library names of the two sets, as one table: the name each library
// had on Windows, and the file it is on this platform.
enum class FfmpegSet { Standard, Alternative };
FfmpegPaths FfmpegSetPaths(FfmpegSet set, const std::string& folder);

// Process-wide binding, guarded by one lock that decoding also takes to
// read it. Null when not bound.
std::shared_ptr<const FfmpegBinding> CurrentFfmpeg();
bool IsFfmpegBound();
// Replaces the process-wide binding; true when avcodec bound.
bool BindFfmpeg(const FfmpegPaths& paths);
// An empty folder means the system's libraries (Debian ships one build, so
// both sets name the same files there).
bool BindStandardSet(const std::string& folder);
bool BindAlternativeSet(const std::string& folder);
// Binds the chosen set from `folder`, then from the system, unless already
// bound; one thread binds while others wait.
bool EnsureFfmpegBound(const std::string& folder, FfmpegSet set);
// Process-wide choice of the alternative set, cleared by the lazy binding.
void SetLibraryChoice(bool alternative);
bool GetLibraryChoice();
bool TakeLibraryChoice();
// Drops the process-wide binding and every optional decoder library; writes
// "unload dll\n" to the debugger output.
void UnloadLibraries();
// The control's rebinding on start and on a change of the set: unloads only
// when the chosen set resolves to other files than the bound ones.
void RebindFfmpeg(const std::string& folder, bool alternative);

// Serialises opening and closing of decoder contexts in every decoder.
// Created once for the process and never deleted.
CRITICAL_SECTION* FfmpegLock();

}  // namespace vorn::decode
