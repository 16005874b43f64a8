/*
 * Plays the audio frames of connections through playback windows, one for each distinct
 * AudioSource. bySource_ owns the windows and byKey_ holds plain pointers into it, so a key must
 * leave byKey_ before its window leaves bySource_. Start joins or makes a window, OnAudioFrame
 * cuts a frame down to its payload and pushes it, and Stop takes the key out again.
 */
#include "audio/connection_audio.h"

#include <cstdlib>

#include "decode/audio_codecs.h"
#include "imports/vornnet/frame_header.h"
#include "platform/base/settings.h"

namespace vorn::audio {

AudioDescription DescriptionFromEntry(const uint8_t* entry) {
  AudioDescription d;
  if (entry == nullptr) return d;
  d.codec = entry[1];
  return d;
}

// The audio delay without a setting, and the longest a setting may ask for.
constexpr uint32_t kDefaultAudioDelayMs = 400, kMaxAudioDelayMs = 60000;

uint32_t AudioDelayMs() {
  const std::string text = plat::Setting("VORN_AUDIO_DELAY");
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number from 1 to 60000: "250" gives 250, while "250ms", "0" and
  // "60001" fall back to 400. strtol clamps on overflow, so a huge number fails the range test
  // too.
  if (text.empty() || end == text.c_str() || *end != '\0' || v <= 0 || v > long(kMaxAudioDelayMs))
    return kDefaultAudioDelayMs;
  return uint32_t(v);
}

// Integer division drops a partial block, and a delay shorter than one block still gives 1.
uint32_t MaxQueuedFor(uint32_t audioDelayMs) { return std::max<uint32_t>(1, audioDelayMs / CAudioCtrl::kQueuedBlockMs); }

CConnectionAudio::CConnectionAudio(HWND parent, HWND owner) : parent_(parent), owner_(owner) {}

CConnectionAudio::~CConnectionAudio() {
  std::lock_guard<std::mutex> hold(lock_);
  byKey_.clear();
  for (auto& [source, shared] : bySource_) shared->window->Close();
  bySource_.clear();
}

bool CConnectionAudio::Start(int32_t lKey, const AudioSource& source, const AudioDescription& d, uint32_t maxQueued,
                             uint16_t volume) {
  std::lock_guard<std::mutex> hold(lock_);
  if (byKey_.count(lKey)) return byKey_[lKey]->window->IsOpened();
  auto found = bySource_.find(source);
  if (found != bySource_.end()) {
    // A joining connection takes the window as it is: d, maxQueued and volume count only for the
    // one that made it.
    found->second->window->AddListener(uint32_t(lKey));
    byKey_[lKey] = found->second.get();
    return found->second->window->IsOpened();
  }
  auto shared = std::make_unique<Shared>();
  shared->source = source;
  shared->window = std::make_unique<CAudioCtrl>(owner_);
  if (shared->window->CreateHidden(parent_) == nullptr) return false;
  shared->window->AddListener(uint32_t(lKey));
  shared->window->InitFormat(d.codec, d.formatWord, d.rateWord, d.headerLittleEndian, maxQueued);
  shared->window->SetVolume(volume);
  shared->window->OpenRenderer();
  // If the renderer did not open, key and window still enter the maps, so IsPlaying is true and
  // IsOpen false until Stop.
  const bool opened = shared->window->IsOpened();
  // The pointer is taken before the move below empties shared.
  byKey_[lKey] = shared.get();
  bySource_[source] = std::move(shared);
  return opened;
}

void CConnectionAudio::Stop(int32_t lKey) {
  std::unique_ptr<Shared> last;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = byKey_.find(lKey);
    if (found == byKey_.end()) return;
    Shared* shared = found->second;
    byKey_.erase(found);
    shared->window->RemoveListener(uint32_t(lKey));
    if (shared->window->GetListenerCount() != 0) return;  // others still listen
    shared->window->Close();
    auto it = bySource_.find(shared->source);
    // Declared outside the inner block, last frees the window only after hold has released the
    // lock.
    last = std::move(it->second);
    bySource_.erase(it);
  }
  // The window goes outside the lock: its destruction sends messages.
}

bool CConnectionAudio::SetVolume(int32_t lKey, uint16_t volume) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = byKey_.find(lKey);
  if (found == byKey_.end() || !found->second->window->IsOpened()) return false;
  // The volume belongs to the window, so it changes for every connection that shares it.
  found->second->window->SetVolume(volume);
  return true;
}

bool CConnectionAudio::IsPlaying(int32_t lKey) const {
  std::lock_guard<std::mutex> hold(lock_);
  return byKey_.count(lKey) != 0;
}

bool CConnectionAudio::IsOpen(int32_t lKey) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = byKey_.find(lKey);
  return found != byKey_.end() && found->second->window->IsOpened();
}

size_t CConnectionAudio::WindowCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return bySource_.size();
}

bool CConnectionAudio::OnAudioFrame(int32_t lKey, const FrameHandOff& frame, int payloadMode) {
  const vornnet::FrameHeader& h = frame.header;
  if (h.dataLength == 0 || frame.data == nullptr) return false;
  if (vornnet::CheckFrame(h, frame.data, h.dataLength) != vornnet::FrameCheck::Ok) return false;
  size_t start = vornnet::FramePrefixSize(h);
  size_t end = h.dataLength - vornnet::FrameTrailerSize(h, frame.data, h.dataLength);
  if (payloadMode == 5) {
    // The device states the skip; one that reaches the end leaves nothing.
    if (end - start <= 8) return false;
    // With a byte 8 of 3 the skip is 40: a 100-byte payload keeps 60 bytes, and one of 40 or fewer
    // is dropped.
    const size_t skip = size_t(frame.data[start + 8]) + 37;
    if (skip >= end - start) return false;
    start += skip;
    while (end > start && frame.data[end - 1] == 0) --end;
  }
  if (end <= start) return false;
  std::lock_guard<std::mutex> hold(lock_);
  auto found = byKey_.find(lKey);
  if (found == byKey_.end()) return false;
  CAudioCtrl& window = *found->second->window;
  // Connections sharing a window may each receive the same sound; taking only the first listener's
  // frames keeps it from being queued twice.
  if (window.GetFirstListener() != uint32_t(lKey)) return false;  // another connection feeds it
  return window.PushFrame(int32_t(end - start), frame.data + start, 1, 1) != nullptr;
}

}  // namespace vorn::audio
