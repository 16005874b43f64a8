/*
 * Turns a byte stream of arbitrary chunk sizes into 16-bit samples. Decode gathers bytes in
 * pending_, sends the whole frames to FFmpeg as one packet and drains the decoder into the
 * caller's vector. The codec is opened when the first whole frame is there and stays open between
 * calls. Its objects are released through the binding that created them, so both members live and
 * end together in Close.
 */
#include "decode/true_speech.h"

#include <cstring>

#include "decode/ffmpeg_binding.h"

namespace vorn::decode {

struct TrueSpeechDecoder::Codec {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
};

TrueSpeechDecoder::TrueSpeechDecoder() = default;
TrueSpeechDecoder::~TrueSpeechDecoder() { Close(); }

// Also runs on a half-built codec, hence the test of each pointer. The binding must go last
// because its function table does the freeing.
void TrueSpeechDecoder::Close() {
  if (codec_ && binding_) {
    const FfmpegApi& a = binding_->Api();
    if (codec_->frame && a.av_frame_free) a.av_frame_free(&codec_->frame);
    if (codec_->packet && a.av_packet_free) a.av_packet_free(&codec_->packet);
    if (codec_->context && a.avcodec_free_context) a.avcodec_free_context(&codec_->context);
  }
  codec_.reset();
  binding_.reset();
}

// Drops the partial frame too, or its bytes would be joined to the next stream and misalign its
// frames.
void TrueSpeechDecoder::Reset() {
  Close();
  pending_.clear();
}

bool TrueSpeechDecoder::Open() {
  if (codec_) return true;
  if (!IsFfmpegBound()) EnsureFfmpegBound(std::string(), FfmpegSet::Standard);
  binding_ = CurrentFfmpeg();
  if (!binding_) return false;
  const FfmpegApi& a = binding_->Api();
  if (!a.avcodec_find_decoder || !a.avcodec_alloc_context3 || !a.avcodec_open2 || !a.avcodec_send_packet ||
      !a.avcodec_receive_frame || !a.av_packet_alloc || !a.av_new_packet || !a.av_packet_unref || !a.av_frame_alloc ||
      !a.av_frame_free || !a.av_packet_free || !a.avcodec_free_context)
    return false;
  const AVCodec* decoder = a.avcodec_find_decoder(AV_CODEC_ID_TRUESPEECH);
  if (decoder == nullptr) return false;
  auto c = std::make_unique<Codec>();
  c->context = a.avcodec_alloc_context3(decoder);
  c->packet = a.av_packet_alloc();
  c->frame = a.av_frame_alloc();
  // Ownership moves before the allocations are checked, so that Close can free whichever
  // succeeded.
  codec_ = std::move(c);
  if (!codec_->context || !codec_->packet || !codec_->frame) {
    Close();
    return false;
  }
  codec_->context->sample_rate = 8000;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  codec_->context->channels = 1;
#pragma GCC diagnostic pop
  codec_->context->block_align = int(kFrameBytes);
  if (a.avcodec_open2(codec_->context, decoder, nullptr) < 0) {
    Close();
    return false;
  }
  return true;
}

bool TrueSpeechDecoder::Decode(const uint8_t* data, size_t length, std::vector<int16_t>& out) {
  if (data != nullptr && length > 0) pending_.insert(pending_.end(), data, data + length);
  // Rounds down to whole frames: of 70 bytes, 64 are decoded and 6 wait.
  const size_t whole = pending_.size() / kFrameBytes * kFrameBytes;
  if (whole == 0) return true;
  if (!Open()) return false;
  const FfmpegApi& a = binding_->Api();
  if (a.av_new_packet(codec_->packet, int(whole)) < 0) return false;
  std::memcpy(codec_->packet->data, pending_.data(), whole);
  // Removed before sending, so a packet the decoder rejects is not tried again.
  pending_.erase(pending_.begin(), pending_.begin() + long(whole));
  const int sent = a.avcodec_send_packet(codec_->context, codec_->packet);
  a.av_packet_unref(codec_->packet);
  if (sent < 0) return false;
  while (a.avcodec_receive_frame(codec_->context, codec_->frame) == 0) {
    const auto* s = reinterpret_cast<const int16_t*>(codec_->frame->data[0]);
    if (codec_->frame->format == AV_SAMPLE_FMT_S16 && s != nullptr)
      out.insert(out.end(), s, s + codec_->frame->nb_samples);
    // Optional, so Open does not require it: avcodec_receive_frame releases the frame's old
    // contents itself.
    if (a.av_frame_unref) a.av_frame_unref(codec_->frame);
  }
  return true;
}

}  // namespace vorn::decode
