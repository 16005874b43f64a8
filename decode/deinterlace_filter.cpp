/*
 * Runs frames through a yadif graph and passes the resulting pictures to a callback. Ensure must
 * succeed before Filter, which returns -1 while no graph stands. A graph that still matches is
 * kept; otherwise it is freed and built anew. FFmpeg is called through the function table of the
 * binding held here, so that binding must stay in place as long as the graph and output_ exist.
 */
#include "decode/deinterlace_filter.h"

#include <cstdio>

namespace vorn::decode {

void CDeinterlaceGraph::Free() {
  if (binding_) {
    const FfmpegApi& a = binding_->Api();
    if (filterGraph && a.avfilter_graph_free) a.avfilter_graph_free(&filterGraph);
    if (output_ && a.av_frame_free) a.av_frame_free(&output_);
  }
  filterGraph = nullptr;
  // The graph owns both filter contexts and frees them with itself, so they are only cleared here.
  filterSource = filterSink = nullptr;
  output_ = nullptr;
}

bool CDeinterlaceGraph::Ensure(std::shared_ptr<const FfmpegBinding> binding, int format, int width, int height) {
  // A failed build leaves filterGraph null, so the next call with the same arguments tries again.
  // A different binding also forces a rebuild.
  if (filterGraph && binding == binding_ && format == filterFormat && width == filterWidth && height == filterHeight)
    return true;
  // Must come before binding_ is replaced: the old graph and frame are freed through the libraries
  // that made them.
  Free();
  binding_ = std::move(binding);
  filterFormat = format;
  filterWidth = width;
  filterHeight = height;
  if (!binding_) return false;
  const FfmpegApi& a = binding_->Api();
  if (!a.avfilter_graph_alloc || !a.avfilter_graph_create_filter || !a.avfilter_get_by_name || !a.avfilter_inout_alloc ||
      !a.avfilter_inout_free || !a.avfilter_graph_parse_ptr || !a.avfilter_graph_config || !a.av_opt_set_bin ||
      !a.av_strdup || !a.av_buffersrc_add_frame_flags || !a.av_buffersink_get_frame || !a.av_frame_alloc)
    return false;
  ++builds_;
  filterGraph = a.avfilter_graph_alloc();
  if (!filterGraph) return false;
  // By name: FFmpeg 5.1 reads positional arguments in another order (the
  // fourth would be the time base's numerator).
  char args[160];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/10000000:pixel_aspect=1/1", width, height,
                format);
  bool ok = a.avfilter_graph_create_filter(&filterSource, a.avfilter_get_by_name("buffer"), "in", args, nullptr,
                                           filterGraph) >= 0 &&
            a.avfilter_graph_create_filter(&filterSink, a.avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                           filterGraph) >= 0;
  if (ok) {
    // NV12 (a hardware surface's copy) may leave the graph as it came or as
    // planar YUV 4:2:0; anything else leaves as it came.
    const AVPixelFormat nv12[] = {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P};
    const AVPixelFormat same[] = {AVPixelFormat(format)};
    const bool isNv12 = format == AV_PIX_FMT_NV12;
    // Has to precede avfilter_graph_config, which settles the formats. The length is in bytes, so
    // the lists carry no end marker.
    ok = a.av_opt_set_bin(filterSink, "pix_fmts", reinterpret_cast<const uint8_t*>(isNv12 ? nv12 : same),
                          int(isNv12 ? sizeof nv12 : sizeof same), AV_OPT_SEARCH_CHILDREN) >= 0;
  }
  if (ok) {
    AVFilterInOut* outputs = a.avfilter_inout_alloc();
    AVFilterInOut* inputs = a.avfilter_inout_alloc();
    ok = outputs && inputs;
    if (ok) {
      // The names are seen from the parsed chain: the source's open output feeds its "in", and its
      // "out" feeds the sink. They are heap copies because avfilter_inout_free frees them.
      outputs->name = a.av_strdup("in");
      outputs->filter_ctx = filterSource;
      outputs->pad_idx = 0;
      outputs->next = nullptr;
      inputs->name = a.av_strdup("out");
      inputs->filter_ctx = filterSink;
      inputs->pad_idx = 0;
      inputs->next = nullptr;
      ok = a.avfilter_graph_parse_ptr(filterGraph, "yadif=1:-1:0", &inputs, &outputs, nullptr) >= 0 &&
           a.avfilter_graph_config(filterGraph, nullptr) >= 0;
    }
    a.avfilter_inout_free(&inputs);
    a.avfilter_inout_free(&outputs);
  }
  if (ok && !output_) output_ = a.av_frame_alloc();
  // A half-built graph is dropped whole, so Built and Filter never see one.
  if (!ok || !output_) {
    Free();
    return false;
  }
  return true;
}

int CDeinterlaceGraph::Filter(AVFrame* frame, const std::function<void(const AVFrame*)>& take) {
  if (!filterGraph) return -1;
  const FfmpegApi& a = binding_->Api();
  if (a.av_buffersrc_add_frame_flags(filterSource, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) return -1;
  int count = 0;
  // yadif needs a following frame before it can release pictures, so a count of 0 is no failure.
  while (a.av_buffersink_get_frame(filterSink, output_) >= 0) {
    take(output_);
    // output_ is reused for the next picture, so `take` must copy or reference whatever it wants
    // to keep.
    a.av_frame_unref(output_);
    ++count;
  }
  return count;
}

}  // namespace vorn::decode
