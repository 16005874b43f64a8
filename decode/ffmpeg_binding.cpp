#include "decode/ffmpeg_binding.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "decode/optional_libraries.h"
#include "platform/base/debug.h"

namespace vorn::decode {

namespace {

struct LibraryName {
  const char* windowsName;  // the file of the Windows build, for the record
  const char* standard;
  const char* alternative;  // null: the alternative set has none
};
// avcodec, avutil, swscale, avfilter, avformat, swresample.
constexpr LibraryName kNames[6] = {
    {"avcodec-58.dll", "libavcodec.so.59", "libavcodec_nonOpenh264.so.59"},
    {"avutil-56.dll", "libavutil.so.57", "libavutil_nonOpenh264.so.57"},
    {"swscale-5.dll", "libswscale.so.6", "libswscale_nonOpenh264.so.6"},
    {"avfilter-7.dll", "libavfilter.so.8", "libavfilter_nonOpenh264.so.8"},
    {"avformat-58.dll", "libavformat.so.59", nullptr},
    {"swresample-3.dll", "libswresample.so.4", nullptr},
};

std::unique_ptr<plat::Library> Open(const std::string& path) {
  if (path.empty()) return nullptr;
  return path.find('/') == std::string::npos ? plat::Library::OpenSystem(path)
                                             : plat::Library::OpenAbsolute(path);
}

std::mutex& BindingLock() {
  static std::mutex lock;
  return lock;
}
// Never destroyed: decoders that outlive main's return still hold their
// binding, and libraries stay loaded until the process ends.
std::shared_ptr<const FfmpegBinding>& Binding() {
  static auto* binding = new std::shared_ptr<const FfmpegBinding>();
  return *binding;
}
std::atomic<bool>& Choice() {
  static std::atomic<bool> choice{false};
  return choice;
}

// The level FFmpeg's own printer would honour, from the binding that set the
// callback (null: up to "info", FFmpeg's default).
std::atomic<decltype(&::av_log_get_level)> g_logLevel{nullptr};

// FFmpeg's log into the debugger output. Runs on whichever thread logs.
void ForwardFfmpegLog(void* object, int level, const char* format, va_list args) {
  const auto levelOf = g_logLevel.load();
  if (level > (levelOf != nullptr ? levelOf() : AV_LOG_INFO)) return;
  // A line may come in several calls; only its first part names the source.
  thread_local bool lineStart = true;
  char text[1024];
  int used = 0;
  // The component's name, as FFmpeg's printer puts it first.
  const AVClass* cls = object != nullptr ? *static_cast<AVClass* const*>(object) : nullptr;
  if (lineStart && cls != nullptr && cls->item_name != nullptr)
    used = std::snprintf(text, sizeof text, "[%s @ %p] ", cls->item_name(object), object);
  if (used < 0 || size_t(used) >= sizeof text) used = 0;
  std::vsnprintf(text + used, sizeof text - size_t(used), format, args);
  const size_t length = std::strlen(text);
  if (length > 0) lineStart = text[length - 1] == '\n';
  OutputDebugStringA(text);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::shared_ptr<const FfmpegBinding> FfmpegBinding::Load(const FfmpegPaths& paths) {
  std::shared_ptr<FfmpegBinding> b(new FfmpegBinding());
  b->avutil_ = Open(paths.avutil);
  b->avcodec_ = Open(paths.avcodec);
  b->swscale_ = Open(paths.swscale);
  b->avfilter_ = Open(paths.avfilter);
  b->avformat_ = Open(paths.avformat);
  b->swresample_ = Open(paths.swresample);
  FfmpegApi& api = b->api_;
#define VORN_FFMPEG_BIND(name) api.name = lib->Function<decltype(&::name)>(#name);
  if (const plat::Library* lib = b->swresample_.get()) { VORN_FFMPEG_SWRESAMPLE(VORN_FFMPEG_BIND) }
  if (const plat::Library* lib = b->avformat_.get()) { VORN_FFMPEG_AVFORMAT(VORN_FFMPEG_BIND) }
  if (const plat::Library* lib = b->avcodec_.get()) { VORN_FFMPEG_AVCODEC(VORN_FFMPEG_BIND) }
  if (const plat::Library* lib = b->avutil_.get()) { VORN_FFMPEG_AVUTIL(VORN_FFMPEG_BIND) }
  if (const plat::Library* lib = b->swscale_.get()) { VORN_FFMPEG_SWSCALE(VORN_FFMPEG_BIND) }
  if (const plat::Library* lib = b->avfilter_.get()) { VORN_FFMPEG_AVFILTER(VORN_FFMPEG_BIND) }
#undef VORN_FFMPEG_BIND
  if (api.av_log_set_callback) {
    g_logLevel = api.av_log_get_level;
    api.av_log_set_callback(ForwardFfmpegLog);
  }
  // The file each library resolved to: a folder's link and the system's name
  // of one file compare equal.
  const void* symbols[6] = {reinterpret_cast<const void*>(api.avcodec_find_decoder),
                            reinterpret_cast<const void*>(api.av_frame_alloc),
                            reinterpret_cast<const void*>(api.sws_scale),
                            reinterpret_cast<const void*>(api.avfilter_graph_alloc),
                            reinterpret_cast<const void*>(api.avformat_alloc_context),
                            reinterpret_cast<const void*>(api.swr_alloc)};
  const std::unique_ptr<plat::Library>* libs[6] = {&b->avcodec_, &b->avutil_, &b->swscale_,
                                                   &b->avfilter_, &b->avformat_, &b->swresample_};
  for (int i = 0; i < 6; ++i) {
    std::string file = symbols[i] != nullptr ? plat::ModulePathOf(symbols[i]) : std::string();
    if (file.empty() && *libs[i]) file = (*libs[i])->Path();
    b->files_.push_back(file);
  }
  return b;
}
#pragma GCC diagnostic pop

FfmpegPaths FfmpegSetPaths(FfmpegSet set, const std::string& folder) {
  std::string names[6];
  for (int i = 0; i < 6; ++i) {
    const char* name = set == FfmpegSet::Alternative && !folder.empty() ? kNames[i].alternative : kNames[i].standard;
    // The alternative set has no avformat and swresample of its own.
    if (set == FfmpegSet::Alternative && kNames[i].alternative == nullptr) name = nullptr;
    if (name != nullptr) names[i] = folder + name;
  }
  return FfmpegPaths{names[0], names[1], names[2], names[3], names[4], names[5]};
}

std::shared_ptr<const FfmpegBinding> CurrentFfmpeg() {
  std::lock_guard<std::mutex> guard(BindingLock());
  return Binding();
}

bool IsFfmpegBound() {
  auto b = CurrentFfmpeg();
  return b && b->IsBound();
}

bool BindFfmpeg(const FfmpegPaths& paths) {
  std::lock_guard<std::mutex> guard(BindingLock());
  Binding() = FfmpegBinding::Load(paths);
  return Binding()->IsBound();
}

bool BindStandardSet(const std::string& folder) { return BindFfmpeg(FfmpegSetPaths(FfmpegSet::Standard, folder)); }
bool BindAlternativeSet(const std::string& folder) {
  return BindFfmpeg(FfmpegSetPaths(FfmpegSet::Alternative, folder));
}

bool EnsureFfmpegBound(const std::string& folder, FfmpegSet set) {
  std::lock_guard<std::mutex> guard(BindingLock());
  if (Binding() && Binding()->IsBound()) return true;
  if (!folder.empty()) {
    Binding() = FfmpegBinding::Load(FfmpegSetPaths(set, folder));
    if (Binding()->IsBound()) return true;
  }
  Binding() = FfmpegBinding::Load(FfmpegSetPaths(set, std::string()));
  return Binding()->IsBound();
}

void SetLibraryChoice(bool alternative) { Choice() = alternative; }
bool GetLibraryChoice() { return Choice(); }
bool TakeLibraryChoice() { return Choice().exchange(false); }

void UnloadLibraries() {
  OutputDebugStringA("unload dll\n");
  UnloadOptionalLibraries();
  std::lock_guard<std::mutex> guard(BindingLock());
  Binding().reset();
}

void RebindFfmpeg(const std::string& folder, bool alternative) {
  const FfmpegSet set = alternative ? FfmpegSet::Alternative : FfmpegSet::Standard;
  SetLibraryChoice(alternative);
  auto bound = CurrentFfmpeg();
  if (bound && bound->IsBound() && alternative) {
    // Swapping libraries for the same files would only disturb running decoders.
    auto candidate = FfmpegBinding::Load(FfmpegSetPaths(set, folder));
    if (!candidate->IsBound() && !folder.empty()) candidate = FfmpegBinding::Load(FfmpegSetPaths(set, {}));
    // Compared over the libraries both sets have.
    const auto& a = candidate->Files();
    const auto& b = bound->Files();
    if (candidate->IsBound() && std::equal(a.begin(), a.begin() + 4, b.begin())) return;
    UnloadLibraries();
  }
  // The alternative set leaves the choice standing.
  EnsureFfmpegBound(folder, set);
}

CRITICAL_SECTION* FfmpegLock() {
  static CRITICAL_SECTION* lock = [] {
    auto* cs = new CRITICAL_SECTION;  // lives for the process: decoders may close late
    InitializeCriticalSectionAndSpinCount(cs, 2000);
    return cs;
  }();
  return lock;
}

}  // namespace vorn::decode
