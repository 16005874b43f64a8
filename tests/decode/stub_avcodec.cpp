// A libavcodec that lacks avcodec_send_packet: what it exports forwards to
// the real library, so a context opens but can never be fed.
#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {
void* Real(const char* name) {
  static void* lib = dlopen("libavcodec.so.59", RTLD_LAZY | RTLD_NOLOAD);
  return lib != nullptr ? dlsym(lib, name) : nullptr;
}
}  // namespace

#define FORWARD(ret, name, params, args)                                   \
  extern "C" __attribute__((visibility("default"))) ret name params {      \
    return reinterpret_cast<ret(*) params>(Real(#name)) args;              \
  }
FORWARD(const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
FORWARD(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* c), (c))
FORWARD(int, avcodec_open2, (AVCodecContext* c, const AVCodec* codec, AVDictionary** o), (c, codec, o))
FORWARD(void, avcodec_free_context, (AVCodecContext** c), (c))
FORWARD(int, avcodec_receive_frame, (AVCodecContext* c, AVFrame* f), (c, f))
FORWARD(AVPacket*, av_packet_alloc, (void), ())
FORWARD(void, av_packet_free, (AVPacket** p), (p))
