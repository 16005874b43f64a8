#pragma once
// The de-interlacing filter graph: "buffer" source, "yadif=1:-1:0" (one
// picture per field), "buffersink" sink, built for one pixel format and size
// and built again when either changes. A source format the filter refuses
// (NV12 from a hardware surface) is converted on the way by the graph's own
// scaler. Decode thread only.
#include <functional>
#include <memory>

#include "decode/ffmpeg_binding.h"

namespace vorn::decode {

class CDeinterlaceGraph {
 public:
  CDeinterlaceGraph() = default;
  ~CDeinterlaceGraph() { Free(); }
  CDeinterlaceGraph(const CDeinterlaceGraph&) = delete;
  CDeinterlaceGraph& operator=(const CDeinterlaceGraph&) = delete;

  // Makes sure a graph for this format and size exists; false (and no graph)
  // when it cannot be built.
  bool Ensure(std::shared_ptr<const FfmpegBinding> binding, int format, int width, int height);
  bool Built() const { return filterGraph != nullptr; }
  // Feeds one frame (the frame keeps its own data) and hands each picture
  // the filter releases to `take`, in order. The count handed out, or -1
  // when the graph refused the frame.
  int Filter(AVFrame* frame, const std::function<void(const AVFrame*)>& take);
  void Free();
  // How many graphs were built so far (tests).
  int Builds() const { return builds_; }

 private:
  std::shared_ptr<const FfmpegBinding> binding_;
  AVFilterGraph* filterGraph = nullptr;
  AVFilterContext* filterSource = nullptr;
  AVFilterContext* filterSink = nullptr;
  AVFrame* output_ = nullptr;
  int filterFormat = -1, filterWidth = 0, filterHeight = 0;
  int builds_ = 0;
};

}  // namespace vorn::decode
