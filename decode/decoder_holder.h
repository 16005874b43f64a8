#pragma once
// The decoder's FFmpeg objects. Internal to the decoder's own files.
#include <memory>

#include "decode/decoder.h"

namespace vorn::decode {

// FFmpeg objects of one decoder and the binding that made them, so they are
// always freed through the libraries they came from.
struct CDecoder::Holder {
  std::shared_ptr<const FfmpegBinding> binding;
  AVCodecContext* context = nullptr;
  const AVCodec* codec = nullptr;
  AVFrame* frame = nullptr;    // the last picture received
  AVFrame* scratch = nullptr;  // receive target, swapped with `frame`
  AVFrame* transfer = nullptr; // hardware surface copied to memory
  AVPacket* packet = nullptr;
  AVBufferRef* hwDevice = nullptr;
  SwsContext* scaler = nullptr;
  SwsContext* surfaceScaler = nullptr;  // the stand-in's software frame to NV12
  SwsContext* hwScaler = nullptr;       // hardware-decode thread: NV12 to 32-bit
  SwsContext* fetchScaler = nullptr;    // FetchPicture

  const FfmpegApi& api() const { return binding->Api(); }
  // Frees everything but keeps the binding.
  void Release() {
    if (!binding) return;
    const FfmpegApi& a = api();
    if (context && a.avcodec_free_context) a.avcodec_free_context(&context);
    for (AVFrame** f : {&frame, &scratch, &transfer})
      if (*f && a.av_frame_free) a.av_frame_free(f);
    if (packet && a.av_packet_free) a.av_packet_free(&packet);
    if (hwDevice && a.av_buffer_unref) a.av_buffer_unref(&hwDevice);
    for (SwsContext** c : {&scaler, &surfaceScaler, &hwScaler, &fetchScaler}) {
      if (*c && a.sws_freeContext) a.sws_freeContext(*c);
      *c = nullptr;
    }
    context = nullptr;
    frame = scratch = transfer = nullptr;
    packet = nullptr;
    hwDevice = nullptr;
    codec = nullptr;
  }
};

}  // namespace vorn::decode
