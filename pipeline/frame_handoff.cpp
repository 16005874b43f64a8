#include "pipeline/frame_handoff.h"

#include <cstring>

#include "control/connections/connection_modes.h"

namespace vorn::pipeline {

namespace {


// Monitor numbers are panel indexes.
constexpr int kLastMonitor = 143;
// Audio payload mode 5: the device's own block header, whose byte 8 tells how
// much more to skip.
constexpr int kPayloadModeHeaded = 5;
constexpr size_t kHeadedSkipAt = 8, kHeadedSkipBase = 37;
// Audio codec 9 comes as a run of blocks, each 4 + 2 x (its byte 2) bytes.
constexpr uint32_t kCodecBlocks = 9;
constexpr size_t kBlockHeaderBytes = 4, kBlockCountAt = 2;

// A channel-0 connection with this many frames waiting in its pacer is
// behind; its pictures are not drawn until it catches up.
constexpr int kMaxQueuedForDrawing = 500;

}  // namespace

size_t CFrameHandOff::DataLength(const FrameHandOff& f) { return f.data ? f.header.dataLength : 0; }

bool CFrameHandOff::AcceptByOrder(uint32_t& last, uint64_t t) {
  const uint32_t low = uint32_t(t);
  const bool accept = t >= (uint64_t(1) << 32) || last == 0 || low >= last || last - low >= 2;
  if (accept) last = low;
  return accept;
}

bool CFrameHandOff::AudioPayload(const uint8_t* data, size_t length, int mode, uint32_t codec, size_t& start,
                                 size_t& payloadLength) {
  start = 0;
  payloadLength = length;
  if (!data || length == 0) return false;
  if (mode == kPayloadModeHeaded) {
    if (length <= kHeadedSkipAt) return false;
    start = size_t(data[kHeadedSkipAt]) + kHeadedSkipBase;
    if (start >= length) return false;
    size_t end = length;
    while (end > start && data[end - 1] == 0) --end;
    payloadLength = end - start;
  }
  if (codec == kCodecBlocks) {
    // Every block must fit.
    size_t at = start;
    const size_t end = start + payloadLength;
    while (at < end) {
      if (end - at < kBlockHeaderBytes) return false;
      const size_t block = kBlockHeaderBytes + 2 * size_t(data[at + kBlockCountAt]);
      if (block > end - at) return false;
      at += block;
    }
  }
  return true;
}

void CFrameHandOff::HandOff(HandOffRecord& r, int kind, FrameHandOff* frame, CHandOffDecoder* decoder,
                            const HandOffSettings& s, std::function<void()>* hostEvent) {
  if (!frame) return;
  if (r.monitor < 0 || r.monitor > kLastMonitor || !r.hasNetwork) {
    FreeFrameHandOff(frame);
    return;
  }
  const vornnet::FrameHeader& h = frame->header;
  if (!AcceptByOrder(kind == vornnet::kFrameAudio ? r.lastAcceptedAudio : r.lastAccepted, h.timestamp)) {
    FreeFrameHandOff(frame);
    return;
  }
  if (h.content == vornnet::kFrameAudio && h.channel != vornnet::kNoChannel) r.channel = h.channel;
  if (r.reconnecting) {
    r.reconnecting = false;
    events_.Reconnected(r.key);
  }
  if (kind == vornnet::kFrameVideo) HandOffVideo(r, *frame, decoder, s, hostEvent);
  else if (kind == vornnet::kFrameAudio) HandOffAudio(r, *frame, s, hostEvent);

  if (!HandsFramesToHost(s.displayMode) && h.status == 0 && panel_.IsRecording(r.monitor))
    panel_.WriteRecord(r.monitor, *frame);
  FreeFrameHandOff(frame);
}

void CFrameHandOff::HandOffVideo(HandOffRecord& r, FrameHandOff& f, CHandOffDecoder* decoder, const HandOffSettings& s,
                                 std::function<void()>* hostEvent) {
  const vornnet::FrameHeader& h = f.header;
  const bool key = h.IsKeyFrame();
  const uint32_t status = h.status;
  if (key) r.started = true;
  if (!r.started) return;
  if (r.clientPullingDeviceType1 && !key && h.encoding >= vornnet::kEncMpeg4) return;
  if (r.frameRate == 0 && status == 0) {
    r.started = false;
    return;
  }
  const int mode = s.displayMode;
  if (!(HandsFramesToHost(mode) || mode == kReceiveInfoOnly || panel_.ShowsPanel(r.monitor))) {
    r.started = false;
    return;
  }
  // The panel counts and keeps every frame it is shown, whether or not a
  // picture comes of it.
  if (!HandsFramesToHost(mode)) panel_.FrameReceived(r.monitor, f, DataLength(f), 0);

  bool ready = false;
  // A host that takes the frames undecoded gets each one as it came.
  if (HandsFramesToHost(mode) && s.callbackFrames) {
    ready = status == 0 && f.data != nullptr;
  } else if (decoder) {
    const DecodeOutcome outcome = decoder->Decode(f);
    ready = outcome == DecodeOutcome::Picture;
    // After a failure the decoder skips to the next key frame: the frames
    // in between are lost to the error too.
    if (key) r.decodeFailed = false;
    if (outcome == DecodeOutcome::Error) r.decodeFailed = true;
    if (!HandsFramesToHost(mode) && status == 0 && r.decodeFailed && !ready)
      panel_.FramesLost(r.monitor, FrameLoss::DecodeError, 1);
  }

  if (ready && mode != kReceiveToPanels) {
    CallbackFrame block;
    size_t capacity = 0;
    if (const uint8_t* picture = decoder ? decoder->PictureBuffer(&capacity) : nullptr) {
      std::memcpy(block.pictureDescription, picture, sizeof block.pictureDescription);
      block.picture.assign(picture, picture + capacity);
    }
    block.record = f;
    if (HandsFramesToHost(mode) && f.data) block.compressed.assign(f.data, f.data + DataLength(f));
    block.record.data = block.compressed.empty() ? nullptr : block.compressed.data();
    if (hostEvent) {
      CHandOffEvents& events = events_;
      const LONG key = r.key;
      *hostEvent = [&events, key, block = std::move(block)]() mutable {
        block.record.data = block.compressed.empty() ? nullptr : block.compressed.data();
        events.VideoFrameReceived(key, block);
      };
    } else {
      events_.VideoFrameReceived(r.key, block);
    }
  }

  if (r.skipDraws > 0) {
    --r.skipDraws;
    return;
  }
  if (!ready || HandsFramesToHost(mode) || h.noDraw != 0 || status != 0) return;
  if (decoder->IsHardware() || r.noDraw) return;
  // The pacer never holds that many (its ring is smaller), so this only guards.
  if (r.channel > 0 || (r.channel == 0 && r.queuedFrames < kMaxQueuedForDrawing)) {
    const decode::Picture picture = decoder->CurrentPicture();
    if (picture.IsValid()) panel_.DrawPicture(r.monitor, picture);
  }
}

bool CFrameHandOff::HandOffAudio(HandOffRecord& r, const FrameHandOff& f, const HandOffSettings& s,
                                 std::function<void()>* audioEvent) {
  const size_t length = DataLength(f);
  if (length == 0 || !r.audioOn) return false;
  size_t start = 0, payload = 0;
  if (!AudioPayload(f.data, length, r.audioPayloadMode, r.audioCodec, start, payload)) return false;
  if (s.displayMode != kReceiveToPanels) {
    AudioFrameInfo info;
    const vornnet::FrameHeader& h = f.header;
    info.sampleRate = h.AudioSampleRate();
    info.formatWord = h.AudioFormatWord();
    info.seconds = h.seconds;
    info.milliseconds = h.micros / 1000;
    info.channel = h.channel;
    info.codec = r.audioCodec;
    info.payloadLength = uint32_t(payload);
    if (audioEvent) {
      std::vector<uint8_t> copy(f.data + start, f.data + start + payload);
      CHandOffEvents& events = events_;
      const LONG key = r.key;
      *audioEvent = [&events, key, info, copy = std::move(copy)] {
        events.AudioFrameReceived(key, info, copy.data(), copy.size());
      };
    } else {
      events_.AudioFrameReceived(r.key, info, f.data + start, payload);
    }
  }
  return true;
}

}  // namespace vorn::pipeline
