/*
 * Turns one frame record at a time into a picture, or one audio packet into samples. DecodeVideo
 * checks the record, picks a back end by encoding number (FFmpeg, the wavelet library or IPP) and
 * leaves a bitmap description followed by pixel rows in one of three buffers that trade roles by
 * index. The software FFmpeg path only notes that RGB is owed. FlushPendingRgb pays that debt when
 * a reader or a row-rewriting step needs the pixels, so code that replaces the buffer or the frame
 * must flush or cancel first. Delta frames are held back until a key frame has set the size and
 * reached the current codec context. Audio shares the object: SetAudioFormat stores the codec
 * number in lastEncoding_, which DecodeAudio then reads.
 */
#include "decode/decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "decode/check_code.h"
#include "decode/true_speech.h"
#include "decode/decoder_holder.h"
#include "decode/deinterlace_filter.h"
#include "decode/reencoder.h"
#include "platform/base/byte_io.h"
#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/library.h"
#include "platform/base/my_lock.h"
#include "platform/base/settings.h"

namespace vorn::decode {

using vornnet::FrameHeader;

// Indexed by resolution code, then by standard (0, or 1 for any nonzero value), then width and
// height: code 6 with standard 1 gives 352 by 240. The table has 12 rows, so a code must be tested
// against 12 before it is used here.
const int32_t CDecoder::kSizeTable[12][2][2] = {
    {{90, 72}, {90, 60}},       {{180, 144}, {180, 121}},   {{360, 288}, {360, 243}},
    {{720, 576}, {720, 486}},   {{720, 576}, {720, 486}},   {{176, 144}, {176, 120}},
    {{352, 288}, {352, 240}},   {{720, 288}, {720, 240}},   {{720, 576}, {720, 480}},
    {{1280, 720}, {1280, 720}}, {{1280, 960}, {1280, 960}}, {{1920, 1080}, {1920, 1080}},
};

namespace {

// Width and height assumed when a stream's size cannot be read beforehand. The first decoded frame
// replaces it with the true size, so the large buffer it causes is short-lived.
constexpr int32_t kFallbackSide = 2048;

// Expects the encoding with its top bit already masked off. Types 4 and 5 share one codec; they
// differ in how ProbeForType finds the stream headers.
AVCodecID CodecIdFor(uint8_t type) {
  switch (type) {
    case 3: return AV_CODEC_ID_MJPEG;
    case 4:
    case 5: return AV_CODEC_ID_MPEG4;
    case 6: return AV_CODEC_ID_H264;
    case 7: return AV_CODEC_ID_HEVC;
    default: return AV_CODEC_ID_NONE;
  }
}

// The picture description hosts receive at the front of the picture buffer:
// a bitmap info header (its own size first), then zeros.
namespace bitmap {
// Byte offsets of the fields. Planes and bit count are two bytes wide, hence 12 and 14; the others
// written here take four.
constexpr size_t kSize = 0, kWidth = 4, kHeight = 8, kPlanes = 12, kBitCount = 14, kCompression = 16,
                 kSizeImage = 20;
constexpr uint32_t kInfoHeaderSize = 40;
}  // namespace bitmap

// `out` must have room for kPictureHeaderSize bytes, more than the 40 the size field states,
// because the whole block is cleared first.
void WriteBitmapHeader(uint8_t* out, int32_t width, int32_t height, int bits, uint32_t sizeImage,
                       uint32_t compression = 0) {
  std::memset(out, 0, kPictureHeaderSize);
  plat::WriteLE32(out + bitmap::kSize, bitmap::kInfoHeaderSize);
  plat::WriteLE32(out + bitmap::kWidth, uint32_t(width));
  plat::WriteLE32(out + bitmap::kHeight, uint32_t(height));
  plat::WriteLE16(out + bitmap::kPlanes, 1);
  plat::WriteLE16(out + bitmap::kBitCount, uint16_t(bits));
  plat::WriteLE32(out + bitmap::kCompression, compression);
  plat::WriteLE32(out + bitmap::kSizeImage, sizeImage);
}

// The byte count a written description holds (kept when only the size changes).
uint32_t BitmapSizeImage(const uint8_t* header) { return plat::ReadLE32(header + bitmap::kSizeImage); }

// Converts a camera title from the ANSI code page to UTF-8 within its bytes.
void ConvertTitle(uint8_t* title, size_t size) {
  if (size == 0) return;
  // The title ends at its first zero or at the end of the field, so a field filled to the last
  // byte needs no terminator.
  size_t textLength = 0;
  while (textLength < size && title[textLength] != 0) ++textLength;
  auto wide = plat::DecodeText(plat::CP_ACP, std::string_view(reinterpret_cast<char*>(title), textLength));
  // Text that does not decode stays as it came.
  if (!wide) return;
  std::vector<char> utf8(size + 1);
  plat::BoundedResult r = plat::EncodeTextBounded(plat::CP_UTF8, *wide, utf8.data(), utf8.size());
  // Clearing first leaves no tail of the old text behind a shorter result. The copy is cut at the
  // field size, since UTF-8 can need more bytes than the code page did.
  std::memset(title, 0, size);
  std::memcpy(title, utf8.data(), std::min(r.written, size));
}

// libswscale calls the JPEG formats deprecated, warns on every context it
// makes for one, and stores the plain format in their place, so a cached
// context never matched and was made again for every frame. They are the
// plain layouts at full range: ask for those and set the range.
struct ScaleSource {
  AVPixelFormat format;
  bool fullRange;
};
// The J formats are full range whatever the frame's tag says; a plain format is full range only
// when its color_range says so.
ScaleSource PlainSource(const AVFrame* frame) {
  const bool tagged = frame->color_range == AVCOL_RANGE_JPEG;
  switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P: return {AV_PIX_FMT_YUV420P, true};
    case AV_PIX_FMT_YUVJ422P: return {AV_PIX_FMT_YUV422P, true};
    case AV_PIX_FMT_YUVJ444P: return {AV_PIX_FMT_YUV444P, true};
    case AV_PIX_FMT_YUVJ440P: return {AV_PIX_FMT_YUV440P, true};
    case AV_PIX_FMT_YUVJ411P: return {AV_PIX_FMT_YUV411P, true};
    default: return {AVPixelFormat(frame->format), tagged};
  }
}

// sws_getCachedContext for `frame`'s rows, with the source range set on the
// context it returns (a kept context keeps the range of the last frame, so it
// is compared, not set every time). Null when no context can be made.
SwsContext* CachedScaler(const FfmpegApi& a, SwsContext* context, const AVFrame* frame, int sourceRows, int width,
                         int height, AVPixelFormat to, int flags) {
  const ScaleSource from = PlainSource(frame);
  // This frees the passed context when its parameters no longer match, so callers must store the
  // result in place of the old pointer, even when it is null.
  context = a.sws_getCachedContext(context, frame->width, sourceRows, from.format, width, height, to, flags, nullptr,
                                   nullptr, nullptr);
  // Without the two range functions the context is still usable, with the range it was made with.
  if (context == nullptr || !a.sws_getColorspaceDetails || !a.sws_setColorspaceDetails) return context;
  int* inverse = nullptr;
  int* table = nullptr;
  int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (a.sws_getColorspaceDetails(context, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                                 &saturation) < 0)
    return context;
  // Say a kept context last served a limited range frame: sourceRange is 0, a full range frame
  // wants 1, and the range is set. The next full range frame finds 1 and skips the call. The other
  // settings go back in as they were read.
  if (sourceRange != int(from.fullRange))
    a.sws_setColorspaceDetails(context, inverse, int(from.fullRange), table, targetRange, brightness, contrast,
                               saturation);
  return context;
}

// Reads the picture size out of a key frame's payload and returns the probe's own result. Types
// outside 4 to 7 clear `info` and give -1; JPEG is handled by ProbeStreamInfo instead.
int ProbeForType(uint8_t type, const uint8_t* payload, size_t length, StreamInfo* info) {
  switch (type) {
    case 4: return ProbeMpeg4(payload, length, info);
    case 5: {
      // The payload carries its own lead-in of (byte 8 + 9) bytes and trailing zeros.
      size_t end = length;
      while (end > 0 && payload[end - 1] == 0) --end;
      // With 3 in byte 8 the lead-in is 12 bytes. A payload of 8 bytes or fewer has no byte 8, so
      // skip becomes the full length and the empty case below takes it.
      size_t skip = length > 8 ? size_t(payload[8]) + 9 : length;
      // Nothing lies between the lead-in and the trailing zeros. Testing this first also keeps end
      // - skip from wrapping round.
      if (skip >= end) {
        *info = StreamInfo{};
        return 1;
      }
      return ProbeMpeg4(payload + skip, end - skip, info);
    }
    case 6: return ProbeH264(payload, length, info);
    case 7: return ProbeH265(payload, length, info);
    default: *info = StreamInfo{}; return -1;
  }
}

}  // namespace

CDecoder::CDecoder() : ff_(std::make_unique<Holder>()) { hwSurfaces_.SetEnabled(true); }

bool CDecoder::HwStandInChosen() { return plat::Setting("VORN_HW_DECODER") == "software"; }

CDecoder::~CDecoder() {
  // Cancelled before CloseCodec, whose flush would otherwise convert a last picture into a buffer
  // about to be freed.
  pendingRgb_.pending = false;  // nobody reads the picture any more
  if (zideHandle_ && zide_.close) zide_.close(zideHandle_);
  if (ippDecoder_ && ipp_.remove) ipp_.remove(ippDecoder_);
  if (ff_->context || ff_->frame || ff_->packet) CloseCodec();
  FreeEncoder();
  filter_.reset();
  // CloseCodec has already called Release when a codec was open, so Release must stay harmless
  // when repeated.
  ff_->Release();
}

// The setting wins; otherwise the folder of the module that holds this code is used. A result that
// is not empty ends in a slash, so callers can append a file name directly.
std::string CDecoder::GetModuleFolder() {
  std::string folder = plat::Setting("VORN_MODULE_FOLDER");
  if (folder.empty()) {
    // A static object lies inside this module's image, so its address leads to the module's path;
    // a local variable's address would point into the stack.
    static const int anchor = 0;
    std::string path = plat::ModulePathOf(&anchor);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    folder = path.substr(0, slash);
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

// The gate in front of the video decoders: -1 for a null record, missing data or a frame that
// fails its check, otherwise the payload's byte count. The payload itself starts kVideoPrefixSize
// bytes into the data. Zero is a valid answer here, and each caller decides what an empty payload
// means.
int64_t CDecoder::GetPayloadLength(const FrameHandOff* record) {
  if (record == nullptr) return -1;
  const FrameHeader& h = record->header;
  if (h.dataLength != 0 && record->data == nullptr) return -1;
  if (vornnet::CheckFrame(h, record->data, h.dataLength) != vornnet::FrameCheck::Ok) return -1;
  return int64_t(vornnet::FramePayloadSize(h, record->data, h.dataLength));
}

void CDecoder::SetCopyBuffer(bool on) {
  // The buffer being non-empty is itself the "on" switch that FinishHeader and DecodeZide test. It
  // holds the description alone, no pixels.
  if (on) copyBuffer_.assign(kPictureHeaderSize, 0);
  else copyBuffer_.clear();
}

void CDecoder::SetDeinterlace(uint8_t mode, uint8_t fieldOrder) {
  // Dropping the field buffers makes a later switch back on start the weave afresh instead of
  // mixing in an old field.
  if (mode == 0 && deinterlaceMode_ != 0) FreeFieldBuffers();
  deinterlaceMode_ = mode;
  fieldOrder_ = fieldOrder;
}

void CDecoder::SetStreamSelector(int32_t value) {
  // Only a real change has an effect. Clearing keySeen_ then makes DecodeFfmpeg skip delta frames
  // until the new stream's next key frame.
  if (streamSelector_.exchange(value) != value) {
    selectorChanged_ = true;
    keySeen_ = false;
  }
}

void CDecoder::SetHardwareDecode(bool on) {
  // The codec is not touched here; DecodeFfmpeg sees the flag on its next call and rebuilds the
  // context between two frames. The hardware path does so at once, the software path waits for a
  // key frame.
  if (hwRequested_.exchange(on) != on) reopenCodec_ = true;
}

void CDecoder::SetHwFailureCallback(std::function<void(int)> callback) { hwFailure_ = std::move(callback); }

// Gives the described size, which FinishHeader trims, so a coded height of 1088 reads 1080 once
// the picture is finished.
void CDecoder::GetLastPictureSize(int32_t* width, int32_t* height) const {
  *width = headerWidth_;
  *height = headerHeight_;
}

void CDecoder::EnsureFfmpeg() {
  if (IsFfmpegBound()) return;
  EnsureFfmpegBound(GetModuleFolder(), TakeLibraryChoice() ? FfmpegSet::Alternative : FfmpegSet::Standard);
  // Zero means "no previous frame" to the gap test in DecodeFfmpeg, so the first frame after
  // binding is not judged against an older time.
  lastSeconds_ = 0;
}

// Skips the library choice and asks for the alternative set. Once a set is bound neither function
// binds again, so whichever runs first decides.
void CDecoder::EnsureFfmpegAlt() {
  if (IsFfmpegBound()) return;
  EnsureFfmpegBound(GetModuleFolder(), FfmpegSet::Alternative);
  lastSeconds_ = 0;
}

// ---------------------------------------------------------------- buffers

void CDecoder::FreeFieldBuffers() {
  // Frees the two buffers that are not the current picture. With fieldsReady_ cleared, the next
  // weave has to collect a first field again.
  buffers_[prevIndex_].reset();
  buffers_[nextIndex_].reset();
  fieldsReady_ = false;
}

// Replaces the picture with a zeroed buffer of `size` bytes, header included. A size beyond 32
// bits is refused with the old buffer intact, but when memory runs out the old picture is already
// gone and the capacity is 0.
bool CDecoder::AllocPicture(uint64_t size) {
  // The capacity is kept in 32 bits: 32768 by 32768 pixels at 4 bytes is exactly 2 to the power 32
  // and is refused.
  if (size > 0xFFFFFFFFull) return false;
  // The field buffers follow the picture's capacity: make them again and
  // restart the weave.
  FreeFieldBuffers();
  buffers_[pictureIndex_].reset();
  pictureCapacity_ = 0;
  // The old description must not outlive its pixels; CurrentPicture relies on what DescribeBuffer
  // records after the next finished picture.
  described_ = {};
  pendingRgb_.pending = false;  // the new buffer starts blank, as the old picture's pixels go
  auto* p = static_cast<uint8_t*>(std::calloc(1, size_t(size)));
  if (p == nullptr) return false;
  buffers_[pictureIndex_].reset(p);
  pictureCapacity_ = uint32_t(size);
  return true;
}

// Changes the pending description only. The picture buffer keeps its old header until FinishHeader
// copies this one in, so a frame that yields no picture leaves the last one correctly described.
void CDecoder::SetHeaderSize(int32_t width, int32_t height, int bits) {
  headerWidth_ = width;
  headerHeight_ = height;
  headerBits_ = bits;
  // Counts 4 bytes a pixel even for 24-bit output, matching how the buffer is sized: 704 by 576
  // gives 1,622,016 plus the extra. The value is clamped because the field holds 32 bits.
  uint64_t size = uint64_t(width) * uint64_t(height) * 4 + kPictureExtra;
  WriteBitmapHeader(pictureHeader_.data(), width, height, bits, uint32_t(std::min<uint64_t>(size, 0xFFFFFFFFu)));
}

void CDecoder::FinishHeader() {
  // These codecs work in 16-row blocks, so 1080 rows are coded as 68 blocks, 1088 rows, and the
  // last 8 are padding.
  if (headerHeight_ == 1088) headerHeight_ = 1080;
  uint32_t sizeImage = BitmapSizeImage(pictureHeader_.data());
  WriteBitmapHeader(pictureHeader_.data(), headerWidth_, headerHeight_, headerBits_, sizeImage);
  if (picture() != nullptr && pictureCapacity_ >= kPictureHeaderSize) {
    // The header can land here before its pixels do: on the software FFmpeg path the rows are
    // still owed and FlushPendingRgb writes them behind it.
    std::memcpy(picture(), pictureHeader_.data(), kPictureHeaderSize);
    DescribeBuffer();
  }
  if (!copyBuffer_.empty()) std::memcpy(copyBuffer_.data(), pictureHeader_.data(), kPictureHeaderSize);
}

// The pointer is to the description, with the pixels kPictureHeaderSize bytes further on. It is
// null without a buffer, and the next decode may free or swap what it points to.
const uint8_t* CDecoder::GetPicture() {
  FlushPendingRgb();
  return picture();
}

Picture CDecoder::CurrentPicture() {
  FlushPendingRgb();
  const uint8_t* buffer = picture();
  if (buffer == nullptr || pictureCapacity_ < kPictureHeaderSize) return {};
  // Uses what was recorded for the buffer, not the header fields, since DecodeFfmpeg changes those
  // before it knows whether a picture will come.
  const Described& d = described_;
  const PixelFormat format = d.bits == 24 ? PixelFormat::Bgr24 : d.bits == 32 ? PixelFormat::Bgrx32 : PixelFormat::None;
  if (d.width <= 0 || d.height == 0 || format == PixelFormat::None) return {};
  // Rows are packed with no padding to four bytes: 90 pixels at 24 bits take 270 bytes.
  const int stride = d.width * Picture::BytesPerPixel(format);
  // Never more rows than the buffer holds, whatever was described.
  const size_t fit = (pictureCapacity_ - kPictureHeaderSize) / size_t(stride);
  const int rows = int(std::min<size_t>(size_t(std::abs(d.height)), fit));
  // As in any bitmap, a positive height means the bottom row is stored first.
  return Picture::Packed(format, buffer + kPictureHeaderSize, d.width, rows, stride,
                         d.height > 0 ? RowOrder::BottomUp : RowOrder::TopDown);
}

void CDecoder::FlipPicture() {
  FlushPendingRgb();
  if (picture() == nullptr) return;
  const size_t row = size_t(headerWidth_) * size_t(headerBits_ / 8);
  const size_t rows = size_t(headerHeight_);
  // Headers may describe more than the buffer holds; such a picture is left alone rather than read
  // past its end.
  if (row == 0 || kPictureHeaderSize + row * rows > pictureCapacity_) return;
  // The new buffer has the full old capacity, not just the picture's size, because it takes the
  // old one's place and pictureCapacity_ stays as it is.
  auto* flipped = static_cast<uint8_t*>(std::calloc(1, pictureCapacity_));
  if (flipped == nullptr) return;
  std::memcpy(flipped, picture(), kPictureHeaderSize);
  const uint8_t* src = picture() + kPictureHeaderSize;
  // With 480 rows, row 0 is filled from row 479 and row 479 from row 0.
  for (size_t y = 0; y < rows; ++y)
    std::memcpy(flipped + kPictureHeaderSize + y * row, src + (rows - 1 - y) * row, row);
  buffers_[pictureIndex_].reset(flipped);
}

// ---------------------------------------------------------------- check code

int CDecoder::VerifyCheckCode(FrameHandOff* record, const FrameHeader& h) {
  const bool key = (h.keyFrame & 0xFF) != 0;
  // The code is two bytes; the word's upper half is not part of it.
  const uint8_t code[2] = {uint8_t(h.checkCode), uint8_t(h.checkCode >> 8)};
  // Two zero bytes mean the frame carries no code. A delta frame then repeats the verdict of the
  // last checked frame, so the frames that follow a mismatch stay marked until a code matches
  // again.
  if (code[0] == 0 && code[1] == 0) {
    if (!key) record->header.verify = uint32_t(checkFailed_);
    return 0;
  }
  const uint8_t type = h.encoding & 0x7F;
  const size_t length = h.dataLength;
  if ((type == 6 || type == 7) && h.version >= 3) {
    size_t trailer = vornnet::FrameTrailerSize(h, record->data, length);
    // From version 5 on the trailer's last byte is not title text: a 33-byte trailer holds 32
    // bytes of title. Without a trailer the length stays 0 and nothing is converted.
    size_t text = h.version >= 5 && trailer > 0 ? trailer - 1 : trailer;
    // The title is rewritten inside the caller's data, and before the check below reads those
    // bytes. Swapping the two steps would change the input the code is computed over.
    if (trailer <= length) ConvertTitle(record->data + length - trailer, text);
  }
  if (CheckFrameCode(type, h.version, h.channel, record->data, length, code, key)) {
    checkFailed_ = 0;
    return 1;
  }
  // The mismatch is reported through the record, and checkFailed_ passes it on to later delta
  // frames without a code.
  record->header.verify = 1;
  checkFailed_ = 1;
  return 0;
}

// ---------------------------------------------------------------- entry

int CDecoder::DecodeVideo(FrameHandOff* record, const DecodeOptions& options) {
  if (record == nullptr) return kSkipped;
  const int outputFormat = options.outputFormat;
  const uint8_t resolutionOverride = options.resolutionOverride;
  const uint16_t deinterlaceArg = options.deinterlaceArg;
  const uint8_t flip = options.flip;
  const uint16_t arg7 = options.arg7;
  // The stages below rewrite fields of the record; they read the frame as
  // it came, from this copy.
  FrameHeader h = record->header;
  // Must come before the check code and the decoders, which read dataLength bytes from the data
  // without testing the pointer again.
  if (GetPayloadLength(record) < 0) {
    lastResult_ = kSkipped;
    return kSkipped;
  }
  // The outcome does not stop decoding; the host finds it in the record's verify field.
  if (options.verify) VerifyCheckCode(record, h);
  EnsureFfmpeg();
  // Read again after the attempt to bind: when no library could be loaded, type 6 can still go to
  // IPP.
  const bool bound = IsFfmpegBound();
  const uint8_t type = h.encoding & 0x7F;
  // Only the software FFmpeg path leaves its picture for later; any other
  // path writes the buffer itself, over what is left there.
  const bool software = bound && type >= 3 && type <= 7 && !(type >= 6 && hwRequested_);
  if (!software) {
    // A conversion left pending would later write the old frame over the picture this path is
    // about to store.
    FlushPendingRgb();
    planesReady_ = false;
  }
  int result = kNoPicture;
  if (type < 3 || type > 7) {
    // This stays off for later frames too, until something switches it on again.
    planarOutput_ = false;
    result = DecodeZide(record, h, outputFormat, resolutionOverride);
  } else if (!bound) {
    result = type == 6 ? DecodeIppH264(record, h, outputFormat, deinterlaceArg, flip, arg7) : kNoPicture;
  } else if (type == 3) {
    // An override that differs from the frame's own code makes DecodeFfmpeg see a resolution
    // change and start from the fallback size.
    if (resolutionOverride != kOwnResolution) lastResolution_ = resolutionOverride;
    result = DecodeFfmpeg(record, h, outputFormat, flip, false);
  } else if (type == 4 || type == 5) {
    // These types have no hardware path. The failure callback may switch hardware off, and
    // hwRequested_ is read again so that the same frame can go through software at once.
    if (hwRequested_) ReportHwFailure();
    if (!hwRequested_) result = DecodeFfmpeg(record, h, outputFormat, flip, false);
  } else if (hwRequested_) {
    result = DecodeFfmpeg(record, h, outputFormat, flip, true);
    // The hardware attempt may have reported a failure and had hardware switched off. The software
    // context starts fresh, so only a key frame gives a picture here; delta frames wait for the
    // next one.
    if (!hwRequested_) result = DecodeFfmpeg(record, h, outputFormat, flip, false);
  } else {
    result = DecodeFfmpeg(record, h, outputFormat, flip, false);
  }
  // This can turn a new picture into kNoPicture, when the weave keeps it back as its first field.
  if (type >= 3 && type <= 7 && result == kNewPicture) result = PostProcess(record, h, deinterlaceArg);
  // The FFmpeg and IPP paths take `flip` along and apply it themselves; wavelet pictures are
  // turned over afterwards.
  if (flip && (type < 3 || type > 7) && picture() != nullptr) FlipPicture();
  lastResult_ = result;
  // Set last, because DecodeFfmpeg and the IPP choice compare the current frame with the previous
  // frame's encoding.
  lastEncoding_ = type;
  return result;
}

// The callback may call back into SetHardwareDecode, so callers look at hwRequested_ again after
// this returns.
void CDecoder::ReportHwFailure() {
  if (hwFailure_) hwFailure_(0);
  hwFailed_ = true;
}

void CDecoder::StoreResolution(FrameHeader& h, FrameHandOff* record) {
  // Remembers the code as it arrived, before it is rewritten: the next frame's raw code is
  // compared with it.
  lastResolution_ = h.resolution;
  uint8_t code = h.resolution;
  if (code < 5) {
    // Codes below 5 are replaced by one that fits the decoded size: 176 wide gives 1, 352 gives 2,
    // 704 by 288 gives 3, 720 by 576 and 640 by 360 give 4. From 800 up the code stays as it came.
    const int32_t w = headerWidth_;
    if (w < 200) code = 1;
    else if (w < 400) code = 2;
    else if (w < 800) code = (w != 640 && headerHeight_ < 400) ? 3 : 4;
    record->header.resolution = code;
    h.resolution = code;
  }
}

bool CDecoder::IsDroppedAccessUnit(const uint8_t* p, size_t length, bool keyFrame) const {
  // Needs a four-byte start code followed by an access unit delimiter, NAL type 9. Streams that
  // send no delimiters therefore lose no frames here.
  if (length < 6 || p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 1 || (p[4] & 0x1F) != 9) return false;
  // A key frame is never dropped; of the others only those whose delimiter
  // announces B slices (primary_pic_type 2 and up).
  if (keyFrame) return false;
  // The type sits in the top three bits: 0x30 gives 1 and is kept, 0x50 gives 2 and is dropped.
  return (p[5] >> 5) >= 2;
}

// ---------------------------------------------------------------- FFmpeg

AVPixelFormat CDecoder::SelectHwFormat(AVCodecContext*, const AVPixelFormat* formats) {
  // FFmpeg offers a list that ends with AV_PIX_FMT_NONE. Returning that value refuses its software
  // formats, so decoding fails visibly instead of quietly running without the device.
  for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == AV_PIX_FMT_VAAPI) return *f;
  std::fputs("Failed to get HW surface format.\n", stderr);
  return AV_PIX_FMT_NONE;
}

bool CDecoder::CreateHwDevice(AVHWDeviceType type) {
  const FfmpegApi& a = ff_->api();
  // Decoding needs a render node, never a display connection.
  AVDictionary* options = nullptr;
  if (a.av_dict_set && a.av_dict_free) a.av_dict_set(&options, "connection_type", "drm", 0);
  const int rc = a.av_hwdevice_ctx_create && a.av_buffer_ref
                     ? a.av_hwdevice_ctx_create(&ff_->hwDevice, type, nullptr, options, 0)
                     : -1;
  // The dictionary is ours to free whether or not the device was created.
  if (options != nullptr) a.av_dict_free(&options);
  if (rc < 0) {
    std::fputs("Failed to create specified HW device.\n", stderr);
    ff_->hwDevice = nullptr;
    return false;
  }
  // The context gets its own reference, so the holder's hwDevice and the context can be released
  // independently.
  ff_->context->hw_device_ctx = a.av_buffer_ref(ff_->hwDevice);
  return true;
}

// True means that a context exists, not that it is open: after a failed avcodec_open2 the caller
// has to test ff_->frame as well.
bool CDecoder::OpenCodec(AVCodecID id, bool hardware) {
  CMyLock guard(FfmpegLock());
  auto binding = CurrentFfmpeg();
  if (!binding) return false;
  // Everything the old library set made must be freed through that set before the new binding
  // takes its place.
  if (ff_->binding != binding) {
    ff_->Release();
    ff_->binding = binding;
  }
  const FfmpegApi& a = ff_->api();
  // Checked once here so that the decode loop can call these without testing each pointer.
  if (!a.avcodec_find_decoder || !a.avcodec_alloc_context3 || !a.avcodec_open2 || !a.avcodec_send_packet ||
      !a.avcodec_receive_frame || !a.avcodec_free_context || !a.av_frame_alloc || !a.av_frame_free ||
      !a.av_frame_unref || !a.av_packet_alloc || !a.av_packet_free) {
    openError_ = "FFmpeg lacks an entry point the decoder needs";
    return false;
  }
  ff_->codec = a.avcodec_find_decoder(id);
  if (ff_->codec == nullptr) return false;
  if (ff_->context == nullptr) ff_->context = a.avcodec_alloc_context3(ff_->codec);
  if (ff_->context == nullptr) return false;
  if (!hardware) {
    decodeState_ = kStateSwOpened;
  } else if (HwStandInChosen()) {
    // The stand-in needs no device: the software codec feeds the hardware path.
    decodeState_ = kStateHwOpened;
    // An empty or non-numeric setting converts to 0, which means no delay.
    standInDelayMs_ = uint32_t(std::strtoul(plat::Setting("VORN_HW_STANDIN_DELAY_MS").c_str(), nullptr, 10));
  } else {
    // The Windows build asked for DXVA2; its counterpart here is VAAPI.
    AVHWDeviceType type = a.av_hwdevice_find_type_by_name ? a.av_hwdevice_find_type_by_name("vaapi")
                                                          : AV_HWDEVICE_TYPE_NONE;
    // Has to be in place before avcodec_open2, as the decoder asks for its format from then on.
    ff_->context->get_format = &CDecoder::SelectHwFormat;
    if (type == AV_HWDEVICE_TYPE_NONE || !CreateHwDevice(type)) {
      // Without a device the context cannot decode in hardware: treat it as not opened.
      a.avcodec_free_context(&ff_->context);
      return false;
    }
    decodeState_ = kStateHwOpened;
  }
  int rc = a.avcodec_open2(ff_->context, ff_->codec, nullptr);
  if (rc < 0) {
    char text[128] = {};
    if (a.av_strerror) a.av_strerror(rc, text, sizeof text);
    openError_ = text;
    return true;  // context stays, unopened; the caller's checks see no frame
  }
  // Recorded only after a successful open, so a failed one is not taken for a running codec of
  // this type.
  codecId_ = id;
  // `frame` keeps the newest picture while `scratch` receives the next, so a receive that brings
  // nothing does not destroy what is shown.
  if (ff_->frame == nullptr) ff_->frame = a.av_frame_alloc();
  if (ff_->scratch == nullptr) ff_->scratch = a.av_frame_alloc();
  if (ff_->packet == nullptr) ff_->packet = a.av_packet_alloc();
  return true;
}

void CDecoder::CloseCodec() {
  FlushPendingRgb();  // the frame goes with the context
  // The planes belong to the frame that is released below; PanelPicture must fall back to the RGB
  // buffer.
  planesReady_ = false;
  CMyLock guard(FfmpegLock());
  ff_->Release();
  hwSurface_ = 0;
  // No real codec matches this value, so the hardware path's comparison of ids leads to a fresh
  // start.
  codecId_ = AV_CODEC_ID_NONE;
}

// Tells beforehand whether ConvertFrame has the room and the functions it needs, so DecodeFfmpeg
// can promise a picture without making it. For 1920 by 1088 at 24 bits it wants 5760 times 1080,
// or 6,220,800 bytes, plus the header.
bool CDecoder::FitsPictureBuffer(const AVFrame* frame, int outputFormat) const {
  const FfmpegApi& a = ff_->api();
  if (!a.sws_getCachedContext || !a.sws_scale || picture() == nullptr) return false;
  const int width = frame->width;
  const int height = frame->height == 1088 ? 1080 : frame->height;
  const size_t row = size_t(width) * (outputFormat == 2 ? 4 : 3);
  return width > 0 && height > 0 && kPictureHeaderSize + row * size_t(height) <= pictureCapacity_;
}

void CDecoder::FlushPendingRgb() {
  if (!pendingRgb_.pending) return;
  // Cleared whatever the conversion does, so a failing one is not tried again at every read.
  pendingRgb_.pending = false;
  if (ff_->frame != nullptr) ConvertFrame(ff_->frame, pendingRgb_.outputFormat, pendingRgb_.flip, false);
}

// Offers the decoded planes for direct drawing, which saves the RGB conversion. It falls back to
// CurrentPicture when the planes are not what should be shown or are not 4:2:0.
Picture CDecoder::PanelPicture() {
  const AVFrame* f = ff_->frame;
  const FfmpegApi* a = ff_->binding ? &ff_->api() : nullptr;
  // Other layouts go through the RGB picture, which converts them as they are.
  const ScaleSource source = f != nullptr ? PlainSource(f) : ScaleSource{AV_PIX_FMT_NONE, false};
  if (!planesReady_ || f == nullptr || a == nullptr || !a->av_frame_clone || !a->av_frame_free ||
      source.format != AV_PIX_FMT_YUV420P)
    return CurrentPicture();
  // A clone shares the pixel data by reference count, so the picture stays readable after the
  // decoder moves on to its next frame.
  AVFrame* ref = a->av_frame_clone(f);
  if (ref == nullptr) return CurrentPicture();
  // The reference frees through the binding that made it, which it keeps.
  std::shared_ptr<const void> owner(ref, [binding = ff_->binding](const void* p) {
    AVFrame* frame = static_cast<AVFrame*>(const_cast<void*>(p));
    binding->Api().av_frame_free(&frame);
  });
  const int height = ref->height == 1088 ? 1080 : ref->height;
  return Picture::Planar({ref->data[0], ref->data[1], ref->data[2]}, {ref->linesize[0], ref->linesize[1], ref->linesize[2]},
                         ref->width, height, std::move(owner), source.fullRange);
}

bool CDecoder::ConvertFrame(const AVFrame* frame, int outputFormat, bool flip, bool doubleLines,
                            uint8_t* destination) {
  // Checked again here, as other callers arrive without having asked FitsPictureBuffer.
  if (!FitsPictureBuffer(frame, outputFormat)) return false;
  const FfmpegApi& a = ff_->api();
  const int width = frame->width;
  const int height = frame->height == 1088 ? 1080 : frame->height;
  const int bpp = outputFormat == 2 ? 4 : 3;
  const size_t row = size_t(width) * bpp;
  const int sourceRows = doubleLines ? height / 2 : height;
  // Source and target have the same size, so the scaler changes the colour layout only. With
  // doubleLines it sees half the rows, and the gaps are filled afterwards.
  ff_->scaler = CachedScaler(a, ff_->scaler, frame, sourceRows, width, sourceRows,
                             bpp == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, SWS_BICUBIC);
  if (ff_->scaler == nullptr) return false;
  // 24-bit rows go bottom first unless flipped; 32-bit rows go top first unless bottomUp_ is set
  // and no flip is asked for.
  const bool topDown = bpp == 3 ? flip : (!bottomUp_ || flip);
  // A caller's own destination also needs the header space in front of its pixels.
  uint8_t* pixels = (destination ? destination : picture()) + kPictureHeaderSize;
  const int step = doubleLines ? 2 : 1;
  // Writing through a negative stride lays the rows bottom first with no copy.
  uint8_t* dst[4] = {topDown ? pixels : pixels + row * size_t(height - 1), nullptr, nullptr, nullptr};
  // For 704 by 576 at 24 bits a row is 2112 bytes; bottom-first output starts at byte 575 times
  // 2112 and moves by -2112.
  int dstStride[4] = {int(row) * (topDown ? step : -step), 0, 0, 0};
  int srcStride[4] = {frame->linesize[0] * step, frame->linesize[1] * step, frame->linesize[2] * step,
                      frame->linesize[3] * step};
  a.sws_scale(ff_->scaler, frame->data, srcStride, 0, sourceRows, dst, dstStride);
  if (doubleLines) {
    // The scaler wrote every second row. Each is copied into the row shown below it, which in a
    // bottom-first buffer lies before it in memory.
    for (int y = 0; y + 1 < height; y += 2) {
      uint8_t* first = topDown ? pixels + row * size_t(y) : pixels + row * size_t(height - 1 - y);
      uint8_t* second = topDown ? first + row : first - row;
      std::memcpy(second, first, row);
    }
  }
  return true;
}

int CDecoder::DecodeFfmpeg(FrameHandOff* record, const FrameHeader& h, int outputFormat, uint8_t flip,
                           bool hardware) {
  // The work goes in stages: decide whether this frame may be decoded, prepare the header and
  // buffer, rebuild the codec if needed, send and receive, then publish. Returning early from the
  // first stages leaves the previous picture in place, which is why the order matters.
  const int64_t length = GetPayloadLength(record);
  if (length < 0) return kSkipped;
  const uint8_t* payload = record->data + vornnet::kVideoPrefixSize;
  const uint8_t type = h.encoding & 0x7F;
  const bool key = h.keyFrame != 0;
  bool changed = false;

  if (type == 3) {
    // Each JPEG frame is complete in itself and needs no key frame before it.
    keySeen_ = true;
    if (streamInfo_.width == 0 || lastResolution_ != h.resolution || type != lastEncoding_)
      streamInfo_ = {kFallbackSide, kFallbackSide};
  }
  if (type == 6 && IsDroppedAccessUnit(payload, size_t(length), key)) return kSkipped;
  if (!key && type >= 4) {
    // A delta frame with another resolution code does not continue the stream that was being
    // decoded; it and those after it are skipped until a key frame.
    if (lastResolution_ != h.resolution) {
      keySeen_ = false;
      return kSkipped;
    }
    if (!keySeen_) return kSkipped;
  }
  if (key && type >= 4) {
    StreamInfo probe;
    ProbeForType(type, payload, size_t(length), &probe);
    keySeen_ = true;
    if (!(probe == changeInfo_) || h.resolution != lastResolution_) {
      changed = true;
      // Stored as probed, before the fallback replaces it. Otherwise the next identical key frame
      // would compare unequal and rebuild the codec every time.
      changeInfo_ = probe;
      if (probe.width < 50) probe = {kFallbackSide, kFallbackSide};
    }
    // Software takes the probed size at each key frame. Hardware keeps the size learned from
    // decoded frames unless the stream changed.
    if (!hardware || changed) streamInfo_ = probe;
  }
  if (streamInfo_.width <= 0 || streamInfo_.height <= 0) streamInfo_ = {kFallbackSide, kFallbackSide};
  const int bits = outputFormat == 2 ? 32 : 24;
  SetHeaderSize(streamInfo_.width, streamInfo_.height, bits);
  // The size does not depend on the output format, so switching between 24 and 32 bits needs no
  // new buffer.
  const uint64_t size = uint64_t(streamInfo_.width) * uint64_t(streamInfo_.height) * 4 + kPictureExtra;
  if (!hardware) {
    // Planar output writes no RGB, so the software path allocates nothing for it. Otherwise the
    // capacity must match exactly, while hardware allocates only for a missing buffer or a changed
    // stream.
    if (!planarOutput_ && (picture() == nullptr || size != pictureCapacity_) && !AllocPicture(size)) return kSkipped;
  } else if ((picture() == nullptr || changed) && !AllocPicture(size)) {
    return kSkipped;
  }

  const AVCodecID id = hardware ? (type == 7 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264) : CodecIdFor(type);
  // The library set may have been bound anew since the context was made; a context must not be
  // driven through another set's functions.
  const bool stale = ff_->context != nullptr && ff_->binding != CurrentFfmpeg();
  if (!hardware) {
    if (changed || (ff_->context != nullptr && (codecId_ != id || reopenCodec_ || stale))) {
      if (!key) {
        // A fresh context cannot start on a delta frame, so the old one stays until a key frame
        // comes and the frames in between are skipped.
        keySeen_ = false;
        return kSkipped;
      }
      reopenCodec_ = false;
      CloseCodec();
    }
  } else if (id != codecId_ || reopenCodec_ || stale) {
    reopenCodec_ = false;
    CloseCodec();
  }
  if (ff_->context == nullptr || ff_->frame == nullptr) {
    // The frame is allocated only after a successful open, so a null frame catches a context that
    // exists but did not open.
    if (!OpenCodec(id, hardware) || ff_->frame == nullptr) {
      CloseCodec();
      if (hardware) ReportHwFailure();
      return kNoPicture;
    }
    // The new context has seen nothing yet; delta frames are held back until it gets a key frame.
    keySent_ = false;
  }
  // A jump in time means lost frames. After second 100, delta frames of 100 and 101 pass, but 99
  // or 103 is refused. lastSeconds_ changes only when a packet is sent, so the refusal normally
  // lasts until a key frame.
  if (lastSeconds_ != 0 && h.seconds != lastSeconds_ && h.seconds != lastSeconds_ + 1 && !key) return kNoPicture;
  // Before the first key frame there is nothing to show.
  if (!key && !keySent_) return kNoPicture;
  keySent_ = true;

  const FfmpegApi& a = ff_->api();
  // FFmpeg reads up to its padding size beyond the data: decode from a padded copy.
  packetBuffer_.resize(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE);
  std::memcpy(packetBuffer_.data(), payload, size_t(length));
  std::memset(packetBuffer_.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  AVPacket* packet = ff_->packet;
  // The packet only borrows this memory. The pointer is taken out again after sending, since the
  // next resize may move the vector.
  packet->data = packetBuffer_.data();
  packet->size = int(length);
  packet->flags = key ? AV_PKT_FLAG_KEY : 0;
  bool got = false, error = false;
  // Empties the decoder. When one packet releases several pictures the last one wins, because each
  // replaces the one before.
  auto receiveAll = [&] {
    for (;;) {
      int r = a.avcodec_receive_frame(ff_->context, ff_->scratch);
      if (r == 0) {
        // Reached only once a new picture is in `scratch`, so the shown frame is given up for a
        // real replacement.
        a.av_frame_unref(ff_->frame);
        pendingRgb_.pending = false;  // its frame is gone; a new picture replaces it
        planesReady_ = false;
        std::swap(ff_->frame, ff_->scratch);
        got = true;
        continue;
      }
      // These two codes mean "no more for now" and end the loop normally; anything else is an
      // error.
      if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) error = true;
      return;
    }
  };
  int sent = a.avcodec_send_packet(ff_->context, packet);
  // The decoder takes no input until its finished pictures are fetched, so it is drained and the
  // same packet is offered a second time.
  if (sent == AVERROR(EAGAIN)) {
    receiveAll();
    sent = a.avcodec_send_packet(ff_->context, packet);
  }
  const bool sendFailed = sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF;
  if (!error) receiveAll();
  packet->data = nullptr;
  packet->size = 0;
  lastSeconds_ = h.seconds;

  int result = kNoPicture;
  if (hardware && sendFailed) {
    ReportHwFailure();
  } else if (!hardware && (sendFailed || error)) {
    // A decoder error: start again from the next key frame with a fresh context.
    CloseCodec();
    // Delta frames have nothing to build on in a fresh context, so they are skipped until a key
    // frame.
    keySeen_ = false;
    result = kDecoderError;
  } else if (got) {
    const AVFrame* frame = ff_->frame;
    // A frame marked noDraw is still decoded, as later frames may refer to it, but it is not
    // queued for display.
    if (!hardware && h.noDraw == 0)
      pictureQueue_.Push(frame->data[0], frame->data[1], frame->data[2], frame->width, frame->height,
                         frame->linesize[0], frame->linesize[1], frame->linesize[2], int32_t(length));
    // The header height was set from streamInfo_ earlier in this call, so a 1088-row frame is
    // compared with 1088, not with the trimmed 1080. After the fallback size, this is where the
    // buffer gets its true dimensions.
    if (frame->width != headerWidth_ || frame->height != headerHeight_) {
      streamInfo_ = {frame->width, frame->height};
      SetHeaderSize(frame->width, frame->height, bits);
      const uint64_t resized = uint64_t(frame->width) * uint64_t(frame->height) * 4 + kPictureExtra;
      if ((hardware || !planarOutput_) && !AllocPicture(resized)) return kSkipped;
    }
    if (hardware) {
      // A VAAPI frame names its surface in data[3]; the stand-in numbers its own.
      hwSurface_ = frame->format == AV_PIX_FMT_VAAPI ? reinterpret_cast<uintptr_t>(frame->data[3]) : ++hwSurfaceCount_;
      // A stand-in set to be slow answers as a busy device would.
      if (frame->format != AV_PIX_FMT_VAAPI && standInDelayMs_ != 0) plat::SleepMs(standInDelayMs_);
      // The surface lives in ff_->transfer and is valid only until the unref below, so queueing
      // and converting must both happen before it.
      if (const AVFrame* surface = DownloadSurface(frame)) {
        if (h.noDraw == 0)
          hwSurfaces_.Push(surface->data[0], surface->data[1], nullptr, surface->width, surface->height,
                           surface->linesize[0], surface->linesize[1], 0, int32_t(length));
        if (!planarOutput_ && outputFormat == 2) ConvertFrame(surface, 2, flip, false);
        a.av_frame_unref(ff_->transfer);
      }
      if (decodeState_ == kStateHwOpened) decodeState_ = kStateHwPicture;
      result = kNewPicture;
    } else {
      if (planarOutput_) {
        if (headerHeight_ == 1088) headerHeight_ = 1080;
        result = kNewPicture;
      } else if ((h.pictureFlags & 4) && DeinterlaceFilter(h.pictureFlags, outputFormat, flip != 0) == 0) {
        // The filtered picture is in the buffer; the frame's planes are not it.
        result = kNewPicture;
      } else if (FitsPictureBuffer(frame, outputFormat)) {
        // Made when the RGB picture is first asked for.
        pendingRgb_ = {true, outputFormat, flip != 0};
        // PanelPicture may now use the frame directly. The flag and the pending conversion
        // describe the same frame and fall together when a new one arrives.
        planesReady_ = true;
        result = kNewPicture;
      }
    }
  }
  if (result == kNewPicture) FinishHeader();
  // The rewritten code goes into the record and this copy; PostProcess still judges by the code
  // the frame came with.
  FrameHeader written = h;
  StoreResolution(written, record);
  if (!hardware && decodeState_ == kStateSwOpened) decodeState_ = kStateSwPicture;
  return result;
}

// Returns ff_->transfer holding the picture as NV12, or null on failure. The holder owns it: the
// caller unreferences it when done, and the next call reuses it.
const AVFrame* CDecoder::DownloadSurface(const AVFrame* frame) {
  const FfmpegApi& a = ff_->api();
  if (!a.av_frame_alloc || !a.av_frame_unref) return nullptr;
  if (ff_->transfer == nullptr) ff_->transfer = a.av_frame_alloc();
  AVFrame* out = ff_->transfer;
  if (out == nullptr) return nullptr;
  a.av_frame_unref(out);
  out->format = AV_PIX_FMT_NV12;
  if (frame->format == AV_PIX_FMT_VAAPI)
    return a.av_hwframe_transfer_data && a.av_hwframe_transfer_data(out, frame, 0) == 0 ? out : nullptr;
  // The stand-in lays the picture out as a VAAPI download would.
  if (!a.av_frame_get_buffer || !a.sws_getCachedContext || !a.sws_scale) return nullptr;
  out->width = frame->width;
  out->height = frame->height;
  if (a.av_frame_get_buffer(out, 0) < 0) return nullptr;
  // NV12 surfaces are limited range, as a hardware decoder gives them.
  ff_->surfaceScaler = CachedScaler(a, ff_->surfaceScaler, frame, frame->height, frame->width, frame->height,
                                    AV_PIX_FMT_NV12, SWS_POINT);
  if (ff_->surfaceScaler == nullptr) {
    a.av_frame_unref(out);
    return nullptr;
  }
  a.sws_scale(ff_->surfaceScaler, frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
  return out;
}

// Empties the queue and keeps the last entry, so a slow viewer skips to the newest surface. Null
// when nothing was queued.
std::unique_ptr<PictureRecord> CDecoder::TakeHwSurface() {
  std::unique_ptr<PictureRecord> newest;
  while (auto next = hwSurfaces_.Pop()) newest = std::move(next);
  return newest;
}

Picture CDecoder::TakeHwSurfacePicture() {
  std::unique_ptr<PictureRecord> newest = TakeHwSurface();
  if (!newest) return {};
  return HwSurfacePicture(*newest);
}

Picture CDecoder::HwSurfacePicture(const PictureRecord& surface) {
  const PictureRecord* newest = &surface;
  if (!ff_->binding) return {};
  const FfmpegApi& a = ff_->api();
  if (!a.sws_getCachedContext || !a.sws_scale) return {};
  const int width = newest->width, height = newest->height == 1088 ? 1080 : newest->height;
  ff_->hwScaler = a.sws_getCachedContext(ff_->hwScaler, width, height, AV_PIX_FMT_NV12, width, height,
                                         AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (ff_->hwScaler == nullptr) return {};
  // The returned picture is drawn from this member, which the next call overwrites.
  hwPicture_.resize(size_t(width) * size_t(height) * 4);
  // In NV12 the second plane holds both chroma components interleaved, so `u` alone carries them
  // and the third plane stays null.
  const uint8_t* src[4] = {newest->y.data(), newest->u.data(), nullptr, nullptr};
  const int srcStride[4] = {newest->lineY, newest->lineU, 0, 0};
  uint8_t* dst[4] = {hwPicture_.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {width * 4, 0, 0, 0};
  a.sws_scale(ff_->hwScaler, src, srcStride, 0, height, dst, dstStride);
  return Picture::Packed(PixelFormat::Bgrx32, hwPicture_.data(), width, height, width * 4, RowOrder::TopDown);
}

// Builds a complete bitmap in `out`: a 40-byte header and 32-bit rows, bottom first. For FFmpeg
// frames it converts from the decoded frame, so the picture buffer and a pending conversion are
// left as they were.
bool CDecoder::FetchPicture(std::vector<uint8_t>& out) {
  out.clear();
  constexpr size_t kInfoHeader = 40;
  auto begin = [&](int width, int height) {
    uint8_t header[kPictureHeaderSize];
    // For 1920 by 1080 this is 8,294,400, so `out` ends up 40 bytes longer than that.
    const uint32_t bytes = uint32_t(width) * uint32_t(height) * 4;
    WriteBitmapHeader(header, width, height, 32, bytes);
    out.assign(header, header + kInfoHeader);
    out.resize(kInfoHeader + bytes);
    return out.data() + kInfoHeader;
  };
  const AVFrame* frame = ff_->frame;
  // lastEncoding_ shows whether the FFmpeg frame is the latest picture at all; after a wavelet
  // frame an old one may still be held.
  const bool ffmpeg = lastEncoding_ >= 3 && lastEncoding_ <= 7 && ff_->binding && frame != nullptr &&
                      frame->width > 0 && frame->height > 0 &&
                      (frame->data[0] != nullptr || frame->format == AV_PIX_FMT_VAAPI);
  if (ffmpeg) {
    const FfmpegApi& a = ff_->api();
    const AVFrame* source = frame->format == AV_PIX_FMT_VAAPI ? DownloadSurface(frame) : frame;
    if (source == nullptr || !a.sws_getCachedContext || !a.sws_scale) return false;
    const int width = source->width, height = source->height == 1088 ? 1080 : source->height;
    ff_->fetchScaler = CachedScaler(a, ff_->fetchScaler, source, height, width, height, AV_PIX_FMT_BGRA,
                                    SWS_BICUBIC);
    if (ff_->fetchScaler != nullptr) {
      uint8_t* pixels = begin(width, height);
      // Bottom row first, as the bitmap's positive height says.
      uint8_t* dst[4] = {pixels + size_t(width) * 4 * size_t(height - 1), nullptr, nullptr, nullptr};
      const int dstStride[4] = {-width * 4, 0, 0, 0};
      a.sws_scale(ff_->fetchScaler, source->data, source->linesize, 0, height, dst, dstStride);
    }
    // Only a downloaded copy is released; the decoder's own frame must stay for later readers.
    if (source != frame) a.av_frame_unref(ff_->transfer);
    // `out` was filled only if a scaler could be made, so its being empty stands for failure.
    return !out.empty();
  }
  const Picture p = CurrentPicture();
  if (!p.IsValid() || !p.IsPacked()) return false;
  uint8_t* pixels = begin(p.width, p.height);
  const int bpp = Picture::BytesPerPixel(p.format);
  for (int row = 0; row < p.height; ++row) {
    // Output row `row` counts from the bottom.
    const int stored = p.order == RowOrder::BottomUp ? row : p.height - 1 - row;
    const uint8_t* in = p.planes[0] + size_t(stored) * size_t(p.strides[0]);
    uint8_t* to = pixels + size_t(row) * size_t(p.width) * 4;
    for (int x = 0; x < p.width; ++x) {
      // The three colour bytes lie first in both layouts, so one loop serves 24 and 32 bits; the
      // fourth byte is set to 0.
      std::memcpy(to + x * 4, in + x * bpp, 3);
      to[x * 4 + 3] = 0;
    }
  }
  return true;
}

void CDecoder::QueueCurrentFrame() {
  const AVFrame* f = ff_->frame;
  // Frames without mapped planes have nothing to copy. The final 0 in the call is the payload
  // length, as no new data belongs to this entry.
  if (f == nullptr || f->data[0] == nullptr) return;
  pictureQueue_.Push(f->data[0], f->data[1], f->data[2], f->width, f->height, f->linesize[0], f->linesize[1],
                     f->linesize[2], 0);
}

// ---------------------------------------------------------------- post-processing

int CDecoder::PostProcess(FrameHandOff* record, const FrameHeader& h, uint16_t deinterlaceArg) {
  const uint8_t type = h.encoding & 0x7F;
  const uint8_t code = h.resolution;
  // The two codes for full-height 720-wide pictures that the field steps below apply to.
  const bool d1 = code == 4 || code == 8;
  if (picture() == nullptr) return kNewPicture;
  const size_t width = size_t(headerWidth_), height = size_t(headerHeight_);
  const size_t row = width * size_t(headerBits_) / 8;
  const bool planar = planarOutput_;
  const bool weave = h.standard == 0 && deinterlaceMode_ != 0 && d1 && !planar;
  const bool merge = (h.pictureFlags & 1) && !planar;
  const bool doubling = (deinterlaceArg == 2 || (deinterlaceArg == 1 && type == 3)) && d1;
  // Leaving before the flush keeps the RGB conversion deferred for the common case in which no
  // rows are rewritten.
  if (!weave && !merge && !doubling) return kNewPicture;
  // These rewrite the RGB rows: the picture is made in RGB now, and drawn so.
  FlushPendingRgb();
  planesReady_ = false;
  // Planar 4:2:0 needs one and a half bytes a pixel: 704 by 576 takes 608,256.
  const size_t pixelBytes = planar ? width * height * 3 / 2 : row * height;
  // Only a buffer that holds the picture it describes is touched.
  if (row == 0 || kPictureHeaderSize + pixelBytes > pictureCapacity_) return kNewPicture;
  auto rowAt = [&](uint8_t* base, size_t y) { return base + kPictureHeaderSize + y * row; };

  if (h.standard == 0 && deinterlaceMode_ != 0 && d1 && !planar) {
    // Weaving combines rows of two successive pictures, so it always works one picture behind.
    if (deinterlaceMode_ == 1 && type >= 4) {
      if (!fieldsReady_) {
        for (int i : {prevIndex_, nextIndex_}) {
          // Each field buffer is as large as the picture, because the three take turns in its
          // place and share one capacity value.
          buffers_[i].reset(static_cast<uint8_t*>(std::calloc(1, pictureCapacity_)));
          if (!buffers_[i]) {
            FreeFieldBuffers();
            return kNoPicture;
          }
        }
        fieldsReady_ = true;
        // The current slot becomes one of the blank buffers, so the next decode cannot overwrite
        // the field that is being kept.
        std::swap(pictureIndex_, prevIndex_);  // the new picture waits as the first field
        return kNoPicture;
      }
      // With picture, previous and next at 0, 1 and 2, the result goes to 2, the fresh picture 0
      // becomes the previous one and buffer 1 is free for the next round. No whole picture has to
      // be copied.
      const int output = nextIndex_, fresh = pictureIndex_, previous = prevIndex_;
      uint8_t* out = buffers_[output].get();
      uint8_t* prev = buffers_[previous].get();
      uint8_t* next = buffers_[fresh].get();
      std::memcpy(out, next, kPictureHeaderSize);
      for (size_t y = 0; y + 1 < height; y += 2) {
        // With order 1 even rows come from the previous picture and odd rows from the new one,
        // each in its own place. Otherwise the previous picture's odd rows fill the even places
        // and the new one's even rows fill the odd places.
        if (fieldOrder_ == 1) {
          std::memcpy(rowAt(out, y), rowAt(prev, y), row);
          std::memcpy(rowAt(out, y + 1), rowAt(next, y + 1), row);
        } else {
          std::memcpy(rowAt(out, y), rowAt(prev, y + 1), row);
          std::memcpy(rowAt(out, y + 1), rowAt(next, y), row);
        }
      }
      pictureIndex_ = output;
      prevIndex_ = fresh;
      nextIndex_ = previous;
    } else if (deinterlaceMode_ == 2 || (deinterlaceMode_ == 1 && type == 3)) {
      if (!buffers_[prevIndex_]) buffers_[prevIndex_].reset(static_cast<uint8_t*>(std::calloc(1, pictureCapacity_)));
      if (!buffers_[nextIndex_]) buffers_[nextIndex_].reset(static_cast<uint8_t*>(std::calloc(1, pictureCapacity_)));
      if (!buffers_[prevIndex_] || !buffers_[nextIndex_]) {
        FreeFieldBuffers();
        return kNoPicture;
      }
      // Keeps the picture as decoded before its odd rows are overwritten by the rows above them.
      std::memcpy(buffers_[prevIndex_].get(), picture(), pictureCapacity_);
      for (size_t y = 0; y + 1 < height; y += 2) std::memcpy(rowAt(picture(), y + 1), rowAt(picture(), y), row);
    }
  }
  if ((h.pictureFlags & 1) && !planar) {
    // Interleaves the two halves of the picture: with 576 rows, output row 0 is picture row 0 and
    // output row 1 is picture row 289. It needs a buffer of its own, as working in place would
    // overwrite rows not yet read.
    std::vector<uint8_t> merged(row * height);
    const size_t half = height / 2;
    for (size_t i = 0; i + 1 < half && half + 1 + i < height; ++i) {
      std::memcpy(merged.data() + 2 * i * row, rowAt(picture(), i), row);
      std::memcpy(merged.data() + (2 * i + 1) * row, rowAt(picture(), half + 1 + i), row);
    }
    std::memcpy(picture() + kPictureHeaderSize, merged.data(), merged.size());
  } else if ((deinterlaceArg == 2 || (deinterlaceArg == 1 && type == 3)) && d1) {
    auto doubleRows = [](uint8_t* base, size_t rowBytes, size_t rows) {
      for (size_t y = 0; y + 1 < rows; y += 2) std::memcpy(base + (y + 1) * rowBytes, base + y * rowBytes, rowBytes);
    };
    uint8_t* pixels = picture() + kPictureHeaderSize;
    if (planar) {
      // The planes follow each other: at 704 by 576 luma takes 405,504 bytes, then each chroma
      // plane 101,376. The chroma planes have half the width and half the rows.
      doubleRows(pixels, width, height);
      doubleRows(pixels + width * height, width / 2, height / 2);
      doubleRows(pixels + width * height + (width / 2) * (height / 2), width / 2, height / 2);
    } else {
      doubleRows(pixels, row, height);
    }
  }
  (void)record;
  return kNewPicture;
}

// ---------------------------------------------------------------- wavelet and IPP

int CDecoder::DecodeZide(FrameHandOff* record, FrameHeader& h, int outputFormat, uint8_t resolutionOverride) {
  // Every wavelet frame is stored as the plain wavelet type, whole byte.
  record->header.encoding = vornnet::kEncWavelet;
  record->header.encodingHighBit = 0;
  record->header.pictureFlags = 0;
  if (!zide_.handle) {
    EnsureOptionalLibraries(GetModuleFolder());
    zide_ = Zide();
  }
  if (!zide_.open || !zide_.decode) return kNoPicture;
  // One library handle serves the decoder's whole life; the destructor closes it.
  if (zideHandle_ == nullptr) zideHandle_ = zide_.open();
  if (zideHandle_ == nullptr) return kNoPicture;
  const bool key = h.keyFrame != 0;
  // A delta frame is only usable with the key frame of its own group, which the gopId ties it to.
  if (key) lastGop_ = h.gopId;
  else if (h.gopId != lastGop_) return kNoPicture;
  uint8_t code = resolutionOverride == kOwnResolution ? h.resolution : resolutionOverride;
  if (code == 0) record->header.resolution = 1;
  // Rows 3 and 4 of the size table are equal, so this changes the label but not the size.
  if (code == 3) {
    record->header.resolution = 4;
    code = 4;
  }
  // A delta frame is decoded at the size of the last key frame; 0xFF stands for none remembered.
  if (!key && lastResolution_ != code && lastResolution_ != 0xFF) code = lastResolution_;
  // Guards the table lookup below, whose last row is 11.
  if (code >= 12) return kSkipped;
  const int standard = h.standard != 0 ? 1 : 0;
  int32_t width = kSizeTable[code][standard][0];
  int32_t height = kSizeTable[code][standard][1];
  // 625-line pictures come out full height; the buffer is sized for what is drawn.
  if (standard == 0) {
    // Of the table's 625-line entries this changes code 7, 720 by 288, to 576 rows; the others
    // with these widths already have the height set here.
    if (width == 720) height = 576;
    else if (width == 360) height = 288;
    else if (width == 180) height = 144;
  }
  const int bits = outputFormat == 2 ? 32 : 24;
  const uint64_t size = uint64_t(width) * uint64_t(height) * uint64_t(bits) / 8 + kPictureExtra;
  uint8_t inputHeader[kPictureHeaderSize];  // a 40-byte header; the writer clears 48
  WriteBitmapHeader(inputHeader, 360, 243, 24, 0, 0x31564441u /* "ADV1" */);
  headerWidth_ = width;
  headerHeight_ = height;
  headerBits_ = bits;
  WriteBitmapHeader(pictureHeader_.data(), width, height, bits, uint32_t(size));
  // Unlike the software FFmpeg path, a buffer that is larger than needed is kept.
  if ((picture() == nullptr || size > pictureCapacity_) && !AllocPicture(size)) return kSkipped;
  // The library gets the frame data whole, prefix included, not just the payload. The pixels go
  // straight behind the header space of the picture buffer.
  ZideParams params{uint32_t(outputFormat), h.dataLength, 0, inputHeader, record->data, pictureHeader_.data(),
                    picture() + kPictureHeaderSize};
  if (decodeState_ == kStateNone) decodeState_ = kStateSwPicture;
  int result = zide_.decode(zideHandle_, &params);
  // Only key frames set this, and only after the call, as it is the size the following delta
  // frames are held to.
  if (key) lastResolution_ = code;
  // Copied after decoding, since the library was given pictureHeader_ itself.
  std::memcpy(picture(), pictureHeader_.data(), kPictureHeaderSize);
  DescribeBuffer();
  if (!copyBuffer_.empty()) std::memcpy(copyBuffer_.data(), pictureHeader_.data(), kPictureHeaderSize);
  return result;
}

int CDecoder::DecodeIppH264(FrameHandOff* record, const FrameHeader& h, int outputFormat, uint16_t deinterlaceArg,
                            uint8_t flip, uint16_t arg7) {
  const int64_t length = GetPayloadLength(record);
  if (length < 0) return kSkipped;
  const uint8_t* payload = record->data + vornnet::kVideoPrefixSize;
  if (ippDecoder_ != nullptr && length == 0) return kSkipped;
  const bool key = h.keyFrame != 0;
  // Starts from the known size, so a delta frame carries on with what the last key frame
  // established.
  StreamInfo probe = streamInfo_;
  if (key) {
    ProbeH264(payload, size_t(length), &probe);
    streamInfo_ = probe;
  } else if (lastResolution_ != h.resolution) {
    return kSkipped;
  }
  // No key frame has given a size yet.
  if (streamInfo_.width == 0) return kSkipped;
  const int bits = outputFormat == 2 ? 32 : 24;
  SetHeaderSize(streamInfo_.width, streamInfo_.height, bits);
  const uint64_t size = uint64_t(streamInfo_.width) * uint64_t(streamInfo_.height) * 4 + kPictureExtra;
  if ((picture() == nullptr || pictureCapacity_ < size) && !AllocPicture(size)) return kSkipped;
  // A decoder is tied to one stream size; a key frame with another size gets a new one.
  if (ippDecoder_ == nullptr || (key && !(probe == ippInfo_))) {
    // The old decoder has to be removed through the function table that made it, before ipp_ is
    // replaced.
    if (ippDecoder_ != nullptr && ipp_.remove) ipp_.remove(ippDecoder_);
    ippDecoder_ = nullptr;
    EnsureOptionalLibraries(GetModuleFolder());
    ipp_ = Ipp(lastEncoding_ <= 5 && Ipp(0).handle ? 0 : 1);
    if (!ipp_.create || !ipp_.h264) return kNoPicture;
    ippDecoder_ = ipp_.create();
    if (ippDecoder_ == nullptr) return kNoPicture;
    if (ipp_.init) ipp_.init(ippDecoder_);
    ippInfo_ = probe;
  }
  const uint8_t code = h.resolution;
  const int deinterlace = deinterlaceArg == 1 && (code == 4 || code == 8) ? 1 : 0;
  // The library's output modes: 1 planar, 2 for 32-bit, 0 for 24-bit.
  const int mode = planarOutput_ ? 1 : outputFormat == 2 ? 2 : 0;
  // The library may swap the buffer for another, so ownership is handed over for the call and
  // whatever pointer comes back is taken up again. picture() is null in between.
  uint8_t* buffer = buffers_[pictureIndex_].release();
  uint32_t capacity = pictureCapacity_;
  int32_t width = streamInfo_.width, height = streamInfo_.height;
  // The field buffers are sized to the picture's capacity, which the call may change.
  FreeFieldBuffers();
  int result = ipp_.h264(ippDecoder_, uint32_t(length), payload, &capacity, &buffer, &width, &height, deinterlace,
                         mode, flip, arg7);
  buffers_[pictureIndex_].reset(buffer);
  // Capacity and buffer must agree: 0 when the library gave none back.
  pictureCapacity_ = buffer != nullptr ? capacity : 0;
  if (result == 0) {
    headerWidth_ = width;
    headerHeight_ = height;
    FinishHeader();
  }
  FrameHeader written = h;
  StoreResolution(written, record);
  return result;
}

int CDecoder::ProbeStreamInfo(const FrameHandOff* record, StreamInfo* info) {
  *info = StreamInfo{};
  if (record == nullptr) return -1;
  const FrameHeader& h = record->header;
  const uint8_t type = h.encoding & 0x7F;
  const int standard = h.standard != 0 ? 1 : 0;
  // Wavelet payloads are not probed; the size follows from the resolution code and the standard.
  if (type < 3 || type > 7) {
    if (h.resolution >= 12) return -1;
    info->width = kSizeTable[h.resolution][standard][0];
    info->height = kSizeTable[h.resolution][standard][1];
    return 0;
  }
  const int64_t length = GetPayloadLength(record);
  if (length < 0) return -1;
  const uint8_t* payload = record->data + vornnet::kVideoPrefixSize;
  if (type == 3) {
    ProbeJpeg(payload, size_t(length), info);
    // When the JPEG headers gave no size, the code still tells full from half height: code 3 with
    // standard 1 gives 704 by 240. For other codes the width stays 0 although the result is 0, so
    // callers should look at the size.
    if (info->width == 0 && (h.resolution == 4 || h.resolution == 3)) {
      info->width = 704;
      info->height = h.resolution == 4 ? (standard ? 480 : 576) : (standard ? 240 : 288);
    }
    return 0;
  }
  return ProbeForType(type, payload, size_t(length), info);
}

int CDecoder::ProbeFrameSize(const FrameHandOff* record, StreamInfo* info) {
  *info = StreamInfo{};
  if (record == nullptr) return -1;
  const uint8_t type = record->header.encoding;
  // Delta frames are refused because the probes look for stream headers that come with key frames.
  if (type < 4 || type > 7 || !record->header.IsKeyFrame()) return -1;
  return ProbeStreamInfo(record, info);
}

bool CDecoder::CreateIppDecoder() {
  // Order matters: remove through the old table, then load the new one.
  if (ippDecoder_ != nullptr && ipp_.remove) ipp_.remove(ippDecoder_);
  ippDecoder_ = nullptr;
  EnsureOptionalLibraries(GetModuleFolder());
  ipp_ = Ipp(lastEncoding_ <= 5 && Ipp(0).handle ? 0 : 1);
  if (!ipp_.create) return false;
  ippDecoder_ = ipp_.create();
  if (ippDecoder_ != nullptr && ipp_.init) ipp_.init(ippDecoder_);
  return ippDecoder_ != nullptr;
}

int CDecoder::DecodeIppImage(FrameHandOff* record, int outputFormat, uint8_t flip, bool mpeg4) {
  const int64_t length = GetPayloadLength(record);
  // Unlike DecodeIppH264, an empty payload is refused even before a decoder exists.
  if (length <= 0) return kSkipped;
  const FrameHeader& h = record->header;
  const uint8_t* payload = record->data + vornnet::kVideoPrefixSize;
  StreamInfo probe = streamInfo_;
  // JPEG frames keep the known size as their probe, so a size change does not recreate the decoder
  // for them.
  if (mpeg4 && h.keyFrame != 0) ProbeMpeg4(payload, size_t(length), &probe);
  const bool recreate = mpeg4 && h.keyFrame != 0 && !(probe == ippInfo_);
  if ((ippDecoder_ == nullptr || recreate) && !CreateIppDecoder()) return kNoPicture;
  ippInfo_ = probe;
  IppDecodingImage_t decode = mpeg4 ? ipp_.mpeg4 : ipp_.jpeg;
  if (decode == nullptr) return kNoPicture;
  // Ownership goes to the library and comes back below, as in DecodeIppH264. The capacity passed
  // is 0 when there is no buffer, so the library cannot mistake an old value for real room.
  uint8_t* buffer = buffers_[pictureIndex_].release();
  uint32_t capacity = buffer != nullptr ? pictureCapacity_ : 0;
  int32_t width = 0, height = 0;
  FreeFieldBuffers();
  const int mode = planarOutput_ ? 1 : outputFormat == 2 ? 2 : 0;
  int result = decode(ippDecoder_, uint32_t(length), payload, &capacity, &buffer, &width, &height, 0, mode, flip, 0);
  buffers_[pictureIndex_].reset(buffer);
  pictureCapacity_ = buffer != nullptr ? capacity : 0;
  // Size and header follow what the library reports, and only on success; a failed frame leaves
  // the old description.
  if (result == 0) {
    streamInfo_ = {width, height};
    SetHeaderSize(width, height, outputFormat == 2 ? 32 : 24);
    FinishHeader();
  }
  return result;
}

int CDecoder::DecodeIppJpeg(FrameHandOff* record, int outputFormat, uint8_t flip) {
  return DecodeIppImage(record, outputFormat, flip, false);
}

int CDecoder::DecodeIppMpeg4(FrameHandOff* record, int outputFormat, uint8_t flip) {
  return DecodeIppImage(record, outputFormat, flip, true);
}

void CDecoder::FlipMirror() {
  // Turning the rows over and then mirroring each one amounts to a rotation by 180 degrees.
  FlipPicture();
  if (picture() == nullptr) return;
  const size_t pixel = size_t(headerBits_ / 8);
  const size_t row = size_t(headerWidth_) * pixel;
  if (pixel == 0 || kPictureHeaderSize + row * size_t(headerHeight_) > pictureCapacity_) return;
  for (int32_t y = 0; y < headerHeight_; ++y) {
    uint8_t* line = picture() + kPictureHeaderSize + size_t(y) * row;
    // Swaps whole pixels from both ends toward the middle, so the colour bytes within a pixel keep
    // their order.
    for (size_t l = 0, r = size_t(headerWidth_) - 1; l < r; ++l, --r)
      std::swap_ranges(line + l * pixel, line + (l + 1) * pixel, line + r * pixel);
  }
}

// Formats in UTC and returns the number of characters written. A four-digit year takes 19
// characters and a terminator; a smaller buffer gives 0 and its content must not be used.
int CDecoder::FormatTime(int64_t time, char* buffer, size_t size) {
  if (time < 0 || buffer == nullptr || size == 0) return -1;
  const std::time_t t = std::time_t(time);
  std::tm parts{};
  if (gmtime_r(&t, &parts) == nullptr) return -1;
  return int(std::strftime(buffer, std::min<size_t>(size, 80), "%Y.%m.%d %H:%M:%S", &parts));
}

// Counts the bytes between the first four-byte start code and the next one, or the end of the
// data. For 00 00 00 01 67 42 00 00 00 01 the positions are 0 and 6 and the result is 2.
// Three-byte start codes are not recognised and count as content. -1 means no start code was
// found.
int64_t CDecoder::FirstNalLength(const uint8_t* p, size_t length) {
  auto startCodeAt = [&](size_t i) { return i + 4 <= length && p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 1; };
  if (p == nullptr) return -1;
  size_t first = 0;
  while (first + 4 <= length && !startCodeAt(first)) ++first;
  if (first + 4 > length) return -1;
  size_t next = first + 4;
  while (next < length && !startCodeAt(next)) ++next;
  return int64_t(next - first - 4);
}

// ---------------------------------------------------------------- audio

int CDecoder::SetAudioFormat(uint8_t codec, uint32_t adpcmInit, uint32_t bitsAndChannels, uint32_t sampleRate) {
  // The same field holds the video encoding, so decoding video in between changes which audio
  // codec DecodeAudio picks.
  lastEncoding_ = codec;
  // Bits in the low half, channels in the high half: 0x00010010 is 16 bits, one channel.
  audioBits_ = uint16_t(bitsAndChannels & 0xFFFF);
  audioChannels_ = uint16_t(bitsAndChannels >> 16);
  // The high half may carry the expected frame length.
  audioSampleRate_ = sampleRate & 0xFFFF;
  switch (codec) {
    case audio::kCodecImaAdpcm:
      adpcmState_.headerLittleEndian = adpcmInit != 0;
      // Predictor state carries over from packet to packet, so a new stream has to start from a
      // clean one; the other stateful codecs are reset for the same reason.
      audio::ImaResetState(&adpcmState_);
      break;
    case audio::kCodecG723:
      audioCoder_.Reset();
      break;
    case audio::kCodecTrueSpeech:
      if (!trueSpeech_) trueSpeech_ = std::make_unique<TrueSpeechDecoder>();
      trueSpeech_->Reset();
      break;
    case audio::kCodecVoiceEngine:
      EnsureOptionalLibraries(GetModuleFolder());
      voice_ = Voice();
      voiceState_.mode = 3;
      if (voice_.decReset) voice_.decReset(&voiceState_, 3);
      break;
    default:
      break;
  }
  return 0;
}

// Returns the bytes written to `destination`, never more than `capacity`. 0 covers bad arguments,
// a codec it does not know and a packet that gave no samples.
int CDecoder::DecodeAudio(uint32_t length, const uint8_t* source, uint8_t* destination, size_t capacity) {
  if (destination == nullptr || source == nullptr || capacity == 0) return 0;
  const size_t maxSamples = capacity / 2;
  // Hands over 16-bit samples from the scratch buffer; what does not fit the destination is cut
  // off, not kept for the next call.
  auto emit = [&](size_t samples) {
    const size_t n = std::min(samples, maxSamples);
    std::memcpy(destination, audioScratch_.data(), n * 2);
    return int(n * 2);
  };
  switch (lastEncoding_) {
    case audio::kCodecTrueSpeech: {
      if (!trueSpeech_) trueSpeech_ = std::make_unique<TrueSpeechDecoder>();
      audioScratch_.clear();
      if (!trueSpeech_->Decode(source, length, audioScratch_)) return 0;
      return emit(audioScratch_.size());
    }
    case audio::kCodecImaAdpcm: {
      if (length < 4) return 0;
      // After a 4-byte header each byte holds two samples: 160 bytes give 312. The length test
      // above keeps the subtraction from wrapping.
      const size_t count = size_t(length) * 2 - 8;
      audioScratch_.resize(std::max<size_t>(count, 1));
      return emit(audio::ImaDecode(source, length, audioScratch_.data(), audioScratch_.size(), count, &adpcmState_));
    }
    case audio::kCodecG723: {
      // Sized for three bits a sample: 300 bytes give room for 800 samples, plus one spare.
      audioScratch_.resize(size_t(length) * 8 / 3 + 1);
      int samples = audioCoder_.Decode(source, length, audioScratch_.data(), audioScratch_.size());
      return samples > 0 ? emit(size_t(samples)) : 0;
    }
    case audio::kCodecMuLaw: {
      audioScratch_.resize(length);
      for (uint32_t i = 0; i < length; ++i) audioScratch_[i] = audio::MuLawDecode(source[i]);
      return emit(length);
    }
    // These packets are copied through unchanged, limited by bytes rather than samples.
    case 7: {
      const size_t n = std::min<size_t>(length, capacity);
      std::memcpy(destination, source, n);
      return int(n);
    }
    case 8: {
      // Made on the first packet and then kept, so SetAudioFormat must have stored channels, rate
      // and bits before that.
      if (ippDecoder_ == nullptr) {
        EnsureOptionalLibraries(GetModuleFolder());
        ipp_ = Ipp(1);
        if (!ipp_.create || !ipp_.aac) return 0;
        ippDecoder_ = ipp_.create();
        if (ippDecoder_ == nullptr) return 0;
        if (ipp_.init) ipp_.init(ippDecoder_);
        if (ipp_.initAudio) ipp_.initAudio(ippDecoder_, audioChannels_, int(audioSampleRate_), audioBits_);
      }
      if (!ipp_.aac) return 0;
      int n = ipp_.aac(ippDecoder_, length, source, destination, uint32_t(std::min<size_t>(capacity, 0xFFFFFFFFu)));
      // The library's count is accepted only when it is positive and within the destination.
      return n > 0 && size_t(n) <= capacity ? n : 0;
    }
    case audio::kCodecVoiceEngine: {
      if (length < 3 || !voice_.decodeFrame) return 0;
      // Byte 2 counts 16-bit payload words; a packed frame holds two
      // samples a word.
      const uint32_t count = source[2];
      // A count of 20 needs 44 bytes, the 4-byte header and 40 of payload, and yields up to 40
      // samples. A packet shorter than it claims is refused before the library reads it.
      if (4 + 2 * size_t(count) > length) return 0;
      audioScratch_.resize(2 * size_t(count) + 1);
      int samples = voice_.decodeFrame(&voiceState_, source, length, audioScratch_.data(), 2 * count);
      return samples > 0 ? emit(size_t(samples)) : 0;
    }
    default:
      return 0;
  }
}

// Nothing is released here; audio state lasts until SetAudioFormat resets it or the decoder is
// destroyed.
void CDecoder::CloseAudio() {}

}  // namespace vorn::decode
