// The decoder's FFmpeg conversions beside plain decoding: the de-interlacing
// filter's use, planar copies and conversions, and the H.264 re-encoder.
#include "decode/reencoder.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "decode/decoder_holder.h"
#include "decode/deinterlace_filter.h"
#include "imports/vornnet/frame_header.h"

namespace vorn::decode {

// Without a binding nothing was allocated. Otherwise the objects go back through the same FFmpeg
// that made them, even if the process has since bound another. encodeFrame only borrows
// encodePicture's planes and holds no buffer reference, so freeing both releases the pixels once.
CDecoder::Encoder::~Encoder() {
  if (!binding) return;
  const FfmpegApi& a = api();
  for (AVFrame** f : {&encodeFrame, &encodePicture, &convertPicture})
    if (*f && a.av_frame_free) a.av_frame_free(f);
  if (encoderContext && a.avcodec_free_context) a.avcodec_free_context(&encoderContext);
  if (encodePacket && a.av_packet_free) a.av_packet_free(&encodePacket);
  for (SwsContext* c : {encodeScaler, convertScaler, rgbScaler})
    if (c && a.sws_freeContext) a.sws_freeContext(c);
}

// Every re-encoding and conversion path relies on this for its entry points. The binding is taken
// once and then kept; while none is available the result is false and the next call tries again.
bool CDecoder::EnsureEncoderState() {
  EnsureFfmpeg();
  // The objects stay with the binding that made them.
  if (!encoder_) encoder_ = std::make_unique<Encoder>();
  if (!encoder_->binding) encoder_->binding = CurrentFfmpeg();
  return encoder_->binding != nullptr;
}

int CDecoder::DeinterlaceGraphBuilds() const { return filter_ ? filter_->Builds() : 0; }

// Runs the decoded frame through the de-interlacer. The first picture that comes out goes to the
// main picture buffer, a following one to fieldCopy_ behind a copy of the same header. Returns 0
// when the filter reports at least one picture, otherwise -1.
int CDecoder::DeinterlaceFilter(uint8_t /*flags*/, int outputFormat, bool flip) {
  AVFrame* frame = ff_->frame;
  if (!frame || !ff_->binding || !ff_->context) return -1;
  if (!filter_) filter_ = std::make_unique<CDeinterlaceGraph>();
  // Asked for on every frame with the current pixel format and size, so the graph is checked
  // against the stream before the frame enters it.
  if (!filter_->Ensure(ff_->binding, ff_->context->pix_fmt, frame->width, frame->height)) return -1;
  // The filter orders fields by their time stamps; the device's frames carry
  // none that FFmpeg reads, so they are counted.
  frame->pts = filterPts_++;
  const bool planar = planarOutput_;
  int fetched = 0;
  const int n = filter_->Filter(frame, [&](const AVFrame* out) {
    // Four bytes a pixel is the 32-bit output's need and more than planar takes: 1920x1080 gives
    // 8,294,400 bytes plus the header, against 3,110,400 for the planes.
    const uint64_t bytes = uint64_t(out->width) * uint64_t(out->height) * 4 + kPictureHeaderSize;
    uint8_t* target = nullptr;
    if (fetched == 0) {
      target = picture();
    } else {
      // Sized to the picture each time, so a larger picture never writes past it.
      if (fieldCopy_.size() < bytes) fieldCopy_.assign(bytes, 0);
      std::memcpy(fieldCopy_.data(), pictureHeader_.data(), kPictureHeaderSize);
      target = fieldCopy_.data();
    }
    if (planar) {
      if (target && bytes <= (fetched == 0 ? pictureCapacity_ : fieldCopy_.size()))
        CopyPlanes(target + kPictureHeaderSize, out);
    } else {
      ConvertFrame(out, outputFormat, flip, false, fetched == 0 ? nullptr : target);
    }
    ++fetched;
  });
  return n > 0 ? 0 : -1;
}

// Writes the planes tightly packed, without FFmpeg's line padding: Y, then plane 2, then plane 1,
// so V comes before U. The destination needs width x height x 3 / 2 bytes and is not checked here;
// DeinterlaceFilter compares the capacity first. For 1920x1080 the chroma planes start at
// 2,073,600 and 2,592,000.
void CDecoder::CopyPlanes(uint8_t* destination, const AVFrame* frame) {
  const int width = frame->width;
  // A coded height of 1088 is 1080 rounded up to whole 16-line macroblocks; the 8 extra rows are
  // left out.
  const int height = frame->height == 1088 ? 1080 : frame->height;
  uint8_t* out = destination;
  for (int y = 0; y < height; ++y, out += width) std::memcpy(out, frame->data[0] + size_t(y) * frame->linesize[0], size_t(width));
  for (int plane : {2, 1})
    for (int y = 0; y < height / 2; ++y, out += width / 2)
      std::memcpy(out, frame->data[plane] + size_t(y) * frame->linesize[plane], size_t(width / 2));
}

// Converts a tightly packed 4:2:0 buffer to four bytes a pixel, stored in the row order that
// bottomUp_ asks for. The destination must hold width x 4 bytes for each shown row.
bool CDecoder::YuvToRgb32(uint8_t* destination, const uint8_t* source, int width, int height) {
  if (!destination || !source || width <= 0 || height <= 0 || !EnsureEncoderState()) return false;
  const FfmpegApi& a = encoder_->api();
  if (!a.sws_getCachedContext || !a.sws_scale) return false;
  // Returns the same context when the parameters match; otherwise it frees the old one, so the
  // result must replace the stored pointer even when it is null.
  encoder_->rgbScaler = a.sws_getCachedContext(encoder_->rgbScaler, width, height, AV_PIX_FMT_YUV420P, width, height,
                                               AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!encoder_->rgbScaler) return false;
  // The offsets use the full height although fewer rows may be converted: at 1920x1088 the chroma
  // planes begin at 2,088,960 and 2,611,200, not where 1080 rows would end.
  const uint8_t* planes[4] = {source, source + size_t(width) * height, source + size_t(width) * height * 5 / 4, nullptr};
  const int strides[4] = {width, width / 2, width / 2, 0};
  const int rows = height == 1088 ? 1080 : height;
  const size_t row = size_t(width) * 4;
  // For bottom-up output the scaler starts at the last row and steps backwards: 1920x1080 has rows
  // of 7680 bytes and begins at offset 7680 x 1079 = 8,286,720.
  uint8_t* dst[4] = {bottomUp_ ? destination + row * size_t(rows - 1) : destination, nullptr, nullptr, nullptr};
  const int dstStride[4] = {bottomUp_ ? -int(row) : int(row), 0, 0, 0};
  // A 1088-line picture shows its top 1080 rows; the 8 padding rows are cut.
  a.sws_scale(encoder_->rgbScaler, planes, strides, 0, rows, dst, dstStride);
  return true;
}

// Converts the frame to 4:2:0 and points it at the result. The pixels belong to
// encoder_->convertPicture, not to the frame, so they last until the next call overwrites or
// replaces them. The frame's own buffer references stay as they were, so releasing the frame does
// not free the converted picture.
bool CDecoder::NormalizeFrame(AVFrame* frame) {
  if (!frame || frame->width <= 0 || frame->height <= 0) return false;
  if (!EnsureEncoderState()) return false;
  const FfmpegApi& a = encoder_->api();
  // Full-range 4:2:2 and 4:4:4 sources keep a full-range target, so their levels are not squeezed.
  const AVPixelFormat target =
      frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  AVFrame*& picture = encoder_->convertPicture;
  // `picture` is a reference to the member, and av_frame_free nulls it, which leads straight into
  // the allocation below.
  if (picture && (picture->width != frame->width || picture->height != frame->height || picture->format != target))
    a.av_frame_free(&picture);
  if (!picture) {
    picture = a.av_frame_alloc();
    if (!picture) return false;
    picture->width = frame->width;
    picture->height = frame->height;
    picture->format = target;
    // The buffer's size is worked out from format, width and height, so these have to be set
    // first.
    if (a.av_frame_get_buffer(picture, 0) < 0) {
      a.av_frame_free(&picture);
      return false;
    }
  }
  encoder_->convertScaler = a.sws_getCachedContext(encoder_->convertScaler, frame->width, frame->height,
                                                   AVPixelFormat(frame->format), frame->width, frame->height, target,
                                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!encoder_->convertScaler) return false;
  a.sws_scale(encoder_->convertScaler, frame->data, frame->linesize, 0, frame->height, picture->data, picture->linesize);
  // All four entries are copied so that no pointer of the old layout stays behind in an unused
  // plane.
  for (int i = 0; i < 4; ++i) {
    frame->data[i] = picture->data[i];
    frame->linesize[i] = picture->linesize[i];
  }
  // Changed last, because the scaler above is chosen by the frame's source format.
  frame->format = target;
  return true;
}

// Picks the encoded size from the picture's height and its luma line size, so a narrow picture is
// stretched to full width: height 1440 with lines of 1280 bytes gives 2560x1440. The line size
// includes padding. Whatever matches no rule becomes 1920x1080, for example height 720, or height
// 1440 with lines of 2560.
CDecoder::EncodeSize CDecoder::ChooseEncodeSize(int height, int lineSize) {
  if (height == 1080 && lineSize <= 960) return {1920, 1080};
  if (height == 2160 && lineSize <= 3840) return {3840, 2160};
  if (height == 1440 && lineSize <= 1280) return {2560, 1440};
  if (height == 1944 && lineSize <= 1280) return {2560, 1944};
  return {1920, 1080};
}

bool CDecoder::EncoderOpen() const { return encoder_ && encoder_->encoderContext; }

// Closes an encoder that is already open before making the new one. After a failure none is open,
// so EncoderOpen stays false and the callers try again with a later picture.
bool CDecoder::OpenEncoder(int width, int height, int codecId, int pixelFormat) {
  if (!EnsureEncoderState()) return false;
  const FfmpegApi& a = encoder_->api();
  if (!a.avcodec_find_encoder || !a.avcodec_alloc_context3 || !a.avcodec_open2 || !a.av_opt_set) return false;
  if (encoder_->encoderContext) a.avcodec_free_context(&encoder_->encoderContext);
  encoder_->encoder = a.avcodec_find_encoder(AVCodecID(codecId));
  if (!encoder_->encoder) return false;
  AVCodecContext* c = a.avcodec_alloc_context3(encoder_->encoder);
  if (!c) return false;
  c->width = width;
  c->height = height;
  // 5,242,880 bits per second.
  c->bit_rate = 0x500000;
  // One time stamp unit is one frame at 30 frames a second, so frame counts can serve as time
  // stamps. The group size below makes that one key frame a second.
  c->time_base = AVRational{1, 30};
  c->gop_size = 30;
  c->pix_fmt = AVPixelFormat(pixelFormat);
  // EncodePacketCopy expects a packet for each frame it sends, which needs an encoder that does
  // not hold frames back. The result is ignored, so an encoder without this option still opens.
  if (c->priv_data) a.av_opt_set(c->priv_data, "tune", "zerolatency", 0);
  // A transient refusal is tried again, but not for ever.
  int opened = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    opened = a.avcodec_open2(c, encoder_->encoder, nullptr);
    // Only -1 to -3 count as transient. A code such as -22 (invalid argument) ends the loop at
    // once; three transient refusals block the caller for about 300 ms.
    if (opened >= 0 || opened < -3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (opened < 0) {
    a.avcodec_free_context(&c);
    return false;
  }
  // Stored only once it is open, since EncoderOpen takes a non-null context as ready.
  encoder_->encoderContext = c;
  return true;
}

// encodePicture owns the pixel buffer the scaler writes to; encodeFrame gets no buffer, only the
// plane pointers that PrepareEncodeFrame lends it. Needs EnsureEncoderState to have succeeded
// before.
bool CDecoder::AllocEncodePicture(int width, int height, int pixelFormat) {
  const FfmpegApi& a = encoder_->api();
  for (AVFrame** f : {&encoder_->encodePicture, &encoder_->encodeFrame})
    if (*f) a.av_frame_free(f);
  encoder_->encodePicture = a.av_frame_alloc();
  encoder_->encodeFrame = a.av_frame_alloc();
  if (!encoder_->encodePicture || !encoder_->encodeFrame) return false;
  encoder_->encodePicture->width = width;
  encoder_->encodePicture->height = height;
  encoder_->encodePicture->format = pixelFormat;
  return a.av_frame_get_buffer(encoder_->encodePicture, 0) >= 0;
}

bool CDecoder::CreateScaler(int width, int height, int sourceFormat, int encodeWidth, int encodeHeight) {
  const FfmpegApi& a = encoder_->api();
  encoder_->encodeScaler = a.sws_getCachedContext(encoder_->encodeScaler, width, height, AVPixelFormat(sourceFormat),
                                                  encodeWidth, encodeHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                                  nullptr, nullptr);
  // Remembered so that callers can see when the source changes. They also test the scaler itself,
  // so a failed creation is tried again although these values match.
  encoder_->scalerSource[0] = width;
  encoder_->scalerSource[1] = height;
  encoder_->scalerSource[2] = sourceFormat;
  return encoder_->encodeScaler != nullptr;
}

bool CDecoder::ScaleToEncoder(const AVFrame* frame) {
  const FfmpegApi& a = encoder_->api();
  if (!encoder_->encodeScaler || !encoder_->encodePicture) return false;
  // The scaler returns the number of rows written; zero or a negative value is a failure.
  return a.sws_scale(encoder_->encodeScaler, frame->data, frame->linesize, 0, frame->height,
                     encoder_->encodePicture->data, encoder_->encodePicture->linesize) > 0;
}

// Call after scaling and before EncodePacketCopy: it lends the scaled planes to the frame that is
// sent.
void CDecoder::PrepareEncodeFrame(bool key) {
  AVFrame* f = encoder_->encodeFrame;
  const AVFrame* p = encoder_->encodePicture;
  f->format = AV_PIX_FMT_YUV420P;
  f->width = p->width;
  f->height = p->height;
  for (int i = 0; i < 4; ++i) {
    f->data[i] = p->data[i];
    f->linesize[i] = p->linesize[i];
  }
  // Counts pictures since the last key picture: a key picture gives 0, the next ones 1, 2 and so
  // on.
  encoder_->reencodeCount = key ? 0 : encoder_->reencodeCount + 1;
}

// Sends the prepared frame and collects its packet. `buffer` is written only when a packet came
// out, so on false it holds what it held before.
bool CDecoder::EncodePacketCopy(std::vector<uint8_t>& buffer) {
  if (!EncoderOpen() || !encoder_->encodeFrame) return false;
  const FfmpegApi& a = encoder_->api();
  if (!encoder_->encodePacket) encoder_->encodePacket = a.av_packet_alloc();
  AVPacket* packet = encoder_->encodePacket;
  if (!packet) return false;
  encoder_->encodeFrame->pts = encoder_->reencodeCount;
  if (a.avcodec_send_frame(encoder_->encoderContext, encoder_->encodeFrame) < 0) return false;
  bool got = false;
  // Zero latency: the packet of this frame comes out now. Any further one
  // is taken and dropped so the encoder never backs up.
  while (a.avcodec_receive_packet(encoder_->encoderContext, packet) == 0) {
    // Copied before the unref below, which releases the packet's bytes.
    if (!got) buffer.assign(packet->data, packet->data + packet->size);
    got = true;
    a.av_packet_unref(packet);
  }
  return got;
}

// Replaces the record's data with the encoded packet. The new block is allocated and filled before
// the old one is freed, so any failure leaves the record whole. It comes from VornAlloc because
// the record's data is released with VornFree. Of the header only the length changes.
bool CDecoder::EncodeFrame(FrameHandOff* record) {
  std::vector<uint8_t> packet;
  if (!EncodePacketCopy(packet)) return false;
  auto* data = static_cast<uint8_t*>(VornAlloc(packet.size()));
  if (!data) return false;
  std::memcpy(data, packet.data(), packet.size());
  VornFree(record->data);
  record->data = data;
  record->header.dataLength = uint32_t(packet.size());
  return true;
}

// Decodes the record, then swaps its data for an H.264 version. The return value is the decoder's
// alone: when a re-encoding step fails, the record keeps its original data and the result does not
// show it.
int CDecoder::ReencodeFrame(FrameHandOff* record) {
  const int decoded = DecodeVideo(record, DecodeOptions{.outputFormat = 0, .resolutionOverride = kOwnResolution});
  if (decoded != kNewPicture) return decoded;
  const AVFrame* frame = ff_->frame;
  if (!frame || !ff_->context) return decoded;
  const EncodeSize size = ChooseEncodeSize(ff_->context->height, frame->linesize[0]);
  // The chosen size matters only while no encoder is open. Later changes of the source rebuild
  // just the scaler, and pictures are fitted to the size already in use.
  if (!EncoderOpen()) {
    if (!OpenEncoder(size.width, size.height, AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P) ||
        !AllocEncodePicture(size.width, size.height, AV_PIX_FMT_YUV420P))
      return decoded;
  }
  const int sourceFormat = frame->format;
  if (!encoder_->encodeScaler || encoder_->scalerSource[0] != frame->width || encoder_->scalerSource[1] != frame->height ||
      encoder_->scalerSource[2] != sourceFormat)
    CreateScaler(frame->width, frame->height, sourceFormat, encoder_->encodePicture->width,
                 encoder_->encodePicture->height);
  if (encoder_->encodeScaler && ScaleToEncoder(frame)) {
    PrepareEncodeFrame(record->header.keyFrame != 0);
    EncodeFrame(record);
  }
  return decoded;
}

// Re-encodes from the converted 32-bit picture, at its own size. As in ReencodeFrame, the result
// reports only the decoding; a picture that is not four bytes a pixel leaves the record untouched.
int CDecoder::ReencodeFromRgb(FrameHandOff* record) {
  const int decoded = DecodeVideo(record, DecodeOptions{.outputFormat = 2, .resolutionOverride = kOwnResolution});
  if (decoded != kNewPicture) return decoded;
  const uint8_t* buffer = GetPicture();
  const Picture p = CurrentPicture();
  if (!buffer || !p.IsValid() || !p.IsPacked() || Picture::BytesPerPixel(p.format) != 4) return decoded;
  const int width = p.width, height = p.height;
  if (!EncoderOpen() || encoder_->encodePicture->width != width || encoder_->encodePicture->height != height) {
    if (!OpenEncoder(width, height, AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P) ||
        !AllocEncodePicture(width, height, AV_PIX_FMT_YUV420P))
      return decoded;
  }
  // Top row first for the scaler.
  std::vector<uint8_t> rows(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Reverses bottom-up storage: at height 1080, y = 0 reads stored row 1079. Copying row by row
    // also drops any stride padding.
    const int stored = p.order == RowOrder::BottomUp ? height - 1 - y : y;
    std::memcpy(rows.data() + size_t(y) * width * 4, p.planes[0] + size_t(stored) * size_t(p.strides[0]), size_t(width) * 4);
  }
  const FfmpegApi& a = encoder_->api();
  // ReencodeFrame uses the same scaler with planar sources, so the source format is compared as
  // well as the size.
  if (!encoder_->encodeScaler || encoder_->scalerSource[2] != AV_PIX_FMT_BGRA || encoder_->scalerSource[0] != width ||
      encoder_->scalerSource[1] != height)
    CreateScaler(width, height, AV_PIX_FMT_BGRA, width, height);
  if (!encoder_->encodeScaler) return decoded;
  const uint8_t* src[4] = {rows.data(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {width * 4, 0, 0, 0};
  a.sws_scale(encoder_->encodeScaler, src, srcStride, 0, height, encoder_->encodePicture->data,
              encoder_->encodePicture->linesize);
  PrepareEncodeFrame(record->header.keyFrame != 0);
  EncodeFrame(record);
  return decoded;
}

// Closes the encoder but keeps the Encoder object, its binding and the two conversion scalers, so
// a later OpenEncoder can start from the same state.
void CDecoder::FreeEncoder() {
  if (!encoder_) return;
  // NormalizeFrame's picture may still be in a caller's frame: only the
  // encoder's own objects go.
  const FfmpegApi* a = encoder_->binding ? &encoder_->api() : nullptr;
  if (a) {
    for (AVFrame** f : {&encoder_->encodeFrame, &encoder_->encodePicture})
      if (*f) a->av_frame_free(f);
    if (encoder_->encoderContext) a->avcodec_free_context(&encoder_->encoderContext);
    if (encoder_->encodePacket) a->av_packet_free(&encoder_->encodePacket);
    if (encoder_->encodeScaler) a->sws_freeContext(encoder_->encodeScaler);
  }
  // sws_freeContext takes the pointer by value and cannot null it, unlike the other free calls
  // above; left set, it would be freed again by the destructor.
  encoder_->encodeScaler = nullptr;
  encoder_->encoder = nullptr;
  // No real pixel format is -1, so the remembered source matches no coming frame.
  encoder_->scalerSource[2] = -1;
}

}  // namespace vorn::decode
