#pragma once
// The seam through which the control binds the decoder libraries and learns
// whether FFmpeg is present. The decoding work installs the real binding;
// until then nothing is bound and the FFmpeg paths stay off.
#include <functional>

struct DecoderBinding {
  std::function<void()> bind;         // binds the libraries; may do nothing
  std::function<bool()> ffmpegBound;  // true once libavcodec is bound
};

// Process-wide; installed once at start-up, before any control is created.
void InstallDecoderBinding(DecoderBinding binding);
// Runs the installed binding (nothing when none is installed).
void BindDecoderLibraries();
bool IsFfmpegBound();

// Binds the decoding libraries anew: with `alternative` the alternative set
// (the bound libraries unloaded first), else the standard rule, which keeps
// a binding in place. Defined by the viewer library, which holds decoding.
void ReloadCodecBinding(bool alternative);
