// The viewer library's side of the control's hardware choices: the adapter
// classification and the rebinding of the decoding libraries.
#include <string>

#include "control/decoder_binding.h"
#include "decode/decoder.h"
#include "decode/ffmpeg_binding.h"
#include "platform/base/debug.h"
#include "render/adapter_probe.h"
#include "viewer/control_viewer.h"

namespace vorn::viewer {

int CControlViewer::ProbeAdapters(int check) {
  render::CEglAdapterSource source;
  render::CAdapterProbe probe(source);
  return probe.Probe(check);
}

}  // namespace vorn::viewer

void ReloadCodecBinding(bool alternative) {
  using namespace vorn::decode;
  if (alternative && vorn::decode::IsFfmpegBound()) UnloadLibraries();
  CDecoder temporary;
  if (!alternative) {
    temporary.EnsureFfmpeg();
    return;
  }
  temporary.EnsureFfmpegAlt();
  // Debian ships one FFmpeg build: without the alternative files in the
  // module folder the set falls back to the system's libraries.
  const auto bound = CurrentFfmpeg();
  if (bound && bound->IsBound() && !bound->Files().empty() &&
      bound->Files().front().find("_nonOpenh264") == std::string::npos)
    OutputDebugStringA("decoding libraries: no alternative set here, the system's FFmpeg is bound\n");
}
