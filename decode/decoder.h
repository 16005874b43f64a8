#pragma once
// CDecoder turns the compressed video frames of one connection into pictures
// and decodes its audio frames. One per connection; the connection's decode
// thread calls DecodeVideo, its hardware-decode thread reads the decode state,
// the hardware surface and the picture queue, and the user-interface thread
// switches hardware decoding, the stream selector and the queue. Fields shared
// across those threads are atomics; everything else is decode-thread only.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decode/audio_codecs.h"
#include "decode/ffmpeg_binding.h"
#include "decode/optional_libraries.h"
#include "decode/picture.h"
#include "decode/picture_queue.h"
#include "decode/size_probe.h"
#include "decode/true_speech.h"
#include "imports/codecs/codec_api.h"
#include "imports/vornnet/messages.h"

namespace vorn::decode {

// Results of DecodeVideo.
constexpr int kNewPicture = 0;
constexpr int kSkipped = 1;      // waiting for a key frame, refused frame or no memory
constexpr int kNoPicture = -1;
constexpr int kDecoderError = -2;

// Size of the picture header at the front of the picture buffer: a 40-byte
// bitmap info header and 8 zero bytes.
constexpr size_t kPictureHeaderSize = 48;
// Header plus spare bytes allocated beyond the pixels.
constexpr size_t kPictureExtra = 1072;

// Values of the decode state.
enum DecodeState : int32_t {
  kStateNone = 0,
  kStateHwOpened = 1,
  kStateHwPicture = 2,
  kStateSwOpened = 5,
  kStateSwPicture = 6,
};

// How DecodeVideo treats one frame.
struct DecodeOptions {
  int outputFormat = 0;            // 2: 32-bit pixels; otherwise 24-bit
  uint8_t resolutionOverride = 0;  // picture-size code to use; kOwnResolution: the frame's own
  uint16_t deinterlaceArg = 0;     // 0 off, 1 or 2 line doubling (interlaced sizes only)
  uint8_t verify = 0;              // non-zero: test the check code first
  uint8_t flip = 0;                // row order inversion (wavelet), top-down output (FFmpeg)
  uint16_t arg7 = 0;               // handed to the IPP library as its last argument
};
constexpr uint8_t kOwnResolution = 0xFF;

class CDeinterlaceGraph;

class CDecoder {
 public:
  CDecoder();
  virtual ~CDecoder();
  CDecoder(const CDecoder&) = delete;
  CDecoder& operator=(const CDecoder&) = delete;

  // Decode thread. Returns kNewPicture when GetPicture holds a new picture
  // (or, in planar output, the queue got one); the header's check mark,
  // encoding and resolution bytes may be rewritten. Never reads past the
  // frame's data length.
  int DecodeVideo(FrameHandOff* record, const DecodeOptions& options);

  // The picture buffer (header then pixels), null before the first picture;
  // valid until the next DecodeVideo. Capacity in bytes. A software FFmpeg
  // picture is converted into the buffer only when this (or CurrentPicture)
  // first asks for it after the decode, so a decoder whose pictures are only
  // drawn never makes them in RGB.
  const uint8_t* GetPicture();
  uint32_t GetPictureCapacity() const { return pictureCapacity_; }
  // The picture in the buffer, as packed rows; format None before the first
  // (or when its rows would not fit the buffer). Valid like GetPicture.
  Picture CurrentPicture();
  // The last picture as a panel draws it: the decoded frame's own YUV 4:2:0
  // planes (JPEG's marked full range), reference-counted (Picture::keepAlive;
  // no copy), when FFmpeg decoded it in software and nothing rewrote it in
  // RGB; otherwise the packed picture of CurrentPicture. Decode thread.
  Picture PanelPicture();
  const uint8_t* GetPictureHeader() const { return pictureHeader_.data(); }
  // A second buffer that receives a copy of every finished picture header.
  void SetCopyBuffer(bool on);
  const uint8_t* GetCopyBuffer() const { return copyBuffer_.empty() ? nullptr : copyBuffer_.data(); }

  int ProbeStreamInfo(const FrameHandOff* record, StreamInfo* info);
  // ProbeStreamInfo for key frames of types 4 to 7; -1 for anything else.
  int ProbeFrameSize(const FrameHandOff* record, StreamInfo* info);
  // Motion JPEG and MPEG-4 through the IPP decoder (no caller in decoding).
  int DecodeIppJpeg(FrameHandOff* record, int outputFormat, uint8_t flip);
  int DecodeIppMpeg4(FrameHandOff* record, int outputFormat, uint8_t flip);
  // The watermark check (CWmEncryptManager) of a width x height luminance
  // plane: 1 when any tested group is flagged, else 0. Any thread.
  static int TestWatermark(uint32_t taps, uint32_t seed, int32_t width, int32_t height, const uint8_t* luma,
                           int32_t threshold);
  // The second picture the de-interlacing filter made of the last frame (its
  // second field) after a 48-byte header; null before the first. Valid until
  // the next DecodeVideo.
  const uint8_t* GetFieldCopy() const { return fieldCopy_.empty() ? nullptr : fieldCopy_.data(); }
  // How many de-interlacing graphs were built so far (a size or format change
  // builds one again).
  int DeinterlaceGraphBuilds() const;

  // Planar copy of the frame into `destination`: Y (width bytes a row, a
  // height of 1088 read as 1080), then the plane of data[2], then that of
  // data[1] (width / 2 bytes, height / 2 rows each): Y, V, U. The caller
  // sizes the destination (width x height x 3 / 2 bytes).
  static void CopyPlanes(uint8_t* destination, const AVFrame* frame);
  // Planar YUV 4:2:0 (Y, then U, then V, rows of width and width / 2 bytes)
  // to 32-bit RGBA, bottom row first unless the decoder writes top-down; a
  // height of 1088 gives 1080 rows. False when FFmpeg is not bound.
  bool YuvToRgb32(uint8_t* destination, const uint8_t* source, int width, int height);
  // Converts the frame in place to YUV 4:2:0 (full range for the JPEG 4:2:2
  // and 4:4:4 layouts): its planes then point into a picture this decoder
  // owns, valid until the next call. False when it cannot be converted.
  bool NormalizeFrame(AVFrame* frame);

  // The re-encoder: decodes the record's frame and replaces its data by one
  // H.264 packet ("zerolatency"), data length set to the packet's size. The
  // record stays as it was when nothing was decoded or encoded. The
  // DecodeVideo result (0 when a picture was decoded).
  int ReencodeFrame(FrameHandOff* record);
  // As ReencodeFrame, through the 32-bit picture at the picture's own size.
  int ReencodeFromRgb(FrameHandOff* record);
  // Encode size for a stream height and the decoded frame's first line size.
  struct EncodeSize {
    int width, height;
    bool operator==(const EncodeSize&) const = default;
  };
  static EncodeSize ChooseEncodeSize(int height, int lineSize);
  // Opens the encoder (codec id, pixel format); at most three tries 100 ms
  // apart while the open answers a transient failure. False when it fails.
  bool OpenEncoder(int width, int height, int codecId, int pixelFormat);
  // Encodes the prepared frame into `buffer` (resized to the packet); false
  // when no packet came.
  bool EncodePacketCopy(std::vector<uint8_t>& buffer);
  void FreeEncoder();
  bool EncoderOpen() const;

  // Reverses the row order of the picture in place, then mirrors every row.
  void FlipMirror();
  // "%Y.%m.%d %H:%M:%S" of a UTC time into at most `size` bytes (80 at
  // most); the length, or -1 for a negative time.
  static int FormatTime(int64_t time, char* buffer, size_t size);
  // Bytes between the first 4-byte start code and the next one (or the end);
  // -1 without a start code.
  static int64_t FirstNalLength(const uint8_t* payload, size_t length);
  void SetDeinterlace(uint8_t mode, uint8_t fieldOrder);
  void SetStreamSelector(int32_t value);
  void SetHardwareDecode(bool on);
  bool IsHardwareDecode() const { return hwRequested_; }
  // The path the codec is open on: true from a hardware open until the next
  // software one (a JPEG or MPEG-4 stream stays in software while hardware is
  // requested). Any thread.
  bool DecodesInHardware() const {
    const int32_t s = decodeState_.load();
    return s == kStateHwOpened || s == kStateHwPicture;
  }
  // The setting VORN_HW_DECODER=software puts a CPU stand-in in place of the
  // VAAPI device: the hardware path then decodes in software and hands out
  // NV12 surfaces as a VAAPI download does.
  static bool HwStandInChosen();
  // Hardware-decode thread, under the connection's record lock. The newest
  // NV12 surface the hardware path handed out, as 32-bit top-down pixels;
  // format None when no new surface waits. Older waiting surfaces are dropped.
  Picture TakeHwSurfacePicture();
  // The same surface as it came (NV12: the Y rows, then the interleaved UV
  // rows in u); null when no new surface waits.
  std::unique_ptr<PictureRecord> TakeHwSurface();
  // 32-bit top-down pixels of a surface TakeHwSurface gave.
  Picture HwSurfacePicture(const PictureRecord& surface);
  size_t HwSurfacesWaiting() const { return hwSurfaces_.Size(); }
  // The current picture as a bottom-up 32-bit bitmap: a 40-byte bitmap info
  // header, then the pixels. False (and `out` empty) before the first picture.
  // Called under the connection's record lock, never on the decode thread.
  bool FetchPicture(std::vector<uint8_t>& out);
  void RequestReopen() { reopenCodec_ = true; }
  void SetHwFailureCallback(std::function<void(int)> callback);
  bool TakeHwFailed() { return hwFailed_.exchange(false); }
  int32_t GetDecodeState() const { return decodeState_; }
  void SetDecodeState(int32_t state) { decodeState_ = state; }
  void SetPlanarOutput(bool on) { planarOutput_ = on; }
  // The last hardware frame's surface id (a VAAPI surface, not a pointer); 0 when none.
  uintptr_t GetHwSurface() const { return hwSurface_; }

  void EnableQueue(bool on) { pictureQueue_.SetEnabled(on); }
  std::unique_ptr<PictureRecord> PopQueuedPicture() { return pictureQueue_.Pop(); }
  void ClearQueue() { pictureQueue_.Clear(); }
  void QueueCurrentFrame();
  CPictureQueue& Queue() { return pictureQueue_; }

  // The folder of the control's own library, ending in "/"; the setting
  // VORN_MODULE_FOLDER stands in for it when set. Empty when unknown.
  static std::string GetModuleFolder();
  // Coded payload bytes of a frame: the data length less the prefix and the
  // title trailer; -1 when they do not fit the data.
  static int64_t GetPayloadLength(const FrameHandOff* record);

  // Binds FFmpeg when not bound (module folder, then the system).
  void EnsureFfmpeg();
  void EnsureFfmpegAlt();

  // Audio. `sampleRate` may carry the frame length in its high 16 bits. For
  // IMA ADPCM a nonzero `adpcmInit` reads block headers little-endian; the
  // order is this decoder's, so decoders of other devices keep theirs.
  int SetAudioFormat(uint8_t codec, uint32_t adpcmInit, uint32_t bitsAndChannels, uint32_t sampleRate);
  // Output bytes written into at most `capacity` bytes of `destination`; 0
  // when it is null or the codec gives nothing.
  int DecodeAudio(uint32_t length, const uint8_t* source, uint8_t* destination, size_t capacity);
  void CloseAudio();
  int GetLastResult() const { return lastResult_; }
  uint32_t AudioSampleRate() const { return audioSampleRate_; }

  // Plain fields the viewer keeps on the decoder.
  void SetFisheye(bool on) { fisheye_ = on; }
  bool GetFisheye() const { return fisheye_; }
  void SetDivision(int32_t division) { division_ = division; }
  int32_t GetDivision() const { return division_; }
  void GetLastPictureSize(int32_t* width, int32_t* height) const;
  void SetHeldFrame(bool held) { heldFrame_ = held; }
  bool GetHeldFrame() const { return heldFrame_; }
  void Freeze() { heldFrame_ = false; }

  // State read by tests and the frame hand-off.
  uint8_t LastResolution() const { return lastResolution_; }
  bool KeySeen() const { return keySeen_; }
  bool LastCheckFailed() const { return checkFailed_ != 0; }
  const StreamInfo& CurrentStreamInfo() const { return streamInfo_; }
  const std::string& LastOpenError() const { return openError_; }

  static const int32_t kSizeTable[12][2][2];

 private:
  struct Holder;  // FFmpeg objects with their binding

  int VerifyCheckCode(FrameHandOff* record, const vornnet::FrameHeader& h);
  int DecodeZide(FrameHandOff* record, vornnet::FrameHeader& h, int outputFormat, uint8_t resolutionOverride);
  int DecodeFfmpeg(FrameHandOff* record, const vornnet::FrameHeader& h, int outputFormat, uint8_t flip,
                   bool hardware);
  int DecodeIppH264(FrameHandOff* record, const vornnet::FrameHeader& h, int outputFormat, uint16_t deinterlaceArg,
                    uint8_t flip, uint16_t arg7);
  int DecodeIppImage(FrameHandOff* record, int outputFormat, uint8_t flip, bool mpeg4);
  bool CreateIppDecoder();
  int PostProcess(FrameHandOff* record, const vornnet::FrameHeader& h, uint16_t deinterlaceArg);
  bool IsDroppedAccessUnit(const uint8_t* payload, size_t length, bool keyFrame) const;
  bool OpenCodec(AVCodecID id, bool hardware);
  void CloseCodec();
  bool CreateHwDevice(AVHWDeviceType type);
  static AVPixelFormat SelectHwFormat(AVCodecContext* context, const AVPixelFormat* formats);
  bool ConvertFrame(const AVFrame* frame, int outputFormat, bool flip, bool doubleLines,
                    uint8_t* destination = nullptr);
  // 0 when the filter wrote a picture (and the second field into the field
  // copy), -1 otherwise: the caller then converts the frame unfiltered.
  int DeinterlaceFilter(uint8_t flags, int outputFormat, bool flip);
  bool EnsureEncoderState();  // the re-encoder's objects and their binding
  bool AllocEncodePicture(int width, int height, int pixelFormat);
  bool CreateScaler(int width, int height, int sourceFormat, int encodeWidth, int encodeHeight);
  bool ScaleToEncoder(const AVFrame* frame);
  void PrepareEncodeFrame(bool key);
  bool EncodeFrame(FrameHandOff* record);
  // The hardware path's output: the received frame as an NV12 surface in
  // memory (a VAAPI download, or the stand-in's conversion), queued for the
  // hardware-decode thread. Null when it cannot be made.
  const AVFrame* DownloadSurface(const AVFrame* frame);
  bool FitsPictureBuffer(const AVFrame* frame, int outputFormat) const;
  // Makes the RGB picture that the last software decode left for later.
  void FlushPendingRgb();
  void ReportHwFailure();
  void StoreResolution(vornnet::FrameHeader& h, FrameHandOff* record);
  void FinishHeader();
  bool AllocPicture(uint64_t size);
  void FlipPicture();
  void SetHeaderSize(int32_t width, int32_t height, int bits);
  uint8_t* picture() const { return buffers_[pictureIndex_].get(); }
  void FreeFieldBuffers();

  // Picture buffer and the two field buffers of the weave, in one owned set
  // whose roles rotate by index.
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::array<std::unique_ptr<uint8_t, FreeDeleter>, 3> buffers_;
  int pictureIndex_ = 0, prevIndex_ = 1, nextIndex_ = 2;
  bool fieldsReady_ = false;
  uint32_t pictureCapacity_ = 0;
  std::array<uint8_t, kPictureHeaderSize> pictureHeader_{};
  std::vector<uint8_t> copyBuffer_;
  int32_t headerWidth_ = 0, headerHeight_ = 0, headerBits_ = 24;
  // What the picture buffer's own header says, kept as it is written there.
  struct Described {
    int32_t width = 0, height = 0, bits = 0;
  } described_;
  void DescribeBuffer() { described_ = {headerWidth_, headerHeight_, headerBits_}; }

  uint8_t lastEncoding_ = 0;
  StreamInfo streamInfo_, changeInfo_;
  uint8_t deinterlaceMode_ = 0, fieldOrder_ = 0;
  uint8_t lastResolution_ = 0xFF;
  uint8_t lastGop_ = 0;
  uint32_t lastSeconds_ = 0;
  std::atomic<bool> planarOutput_{false};
  bool bottomUp_ = true;
  std::atomic<bool> keySeen_{false};
  bool keySent_ = false;
  std::atomic<uintptr_t> hwSurface_{0};
  AVCodecID codecId_ = AV_CODEC_ID_NONE;
  int lastResult_ = 0;
  int checkFailed_ = 0;
  std::atomic<int32_t> streamSelector_{0};
  std::atomic<bool> selectorChanged_{false};
  std::atomic<bool> hwRequested_{false};
  std::atomic<bool> reopenCodec_{false};
  std::atomic<int32_t> decodeState_{kStateNone};
  std::function<void(int)> hwFailure_;
  std::atomic<bool> hwFailed_{false};
  std::string openError_;
  CPictureQueue pictureQueue_;
  // NV12 surfaces of the hardware path, drained by the hardware-decode thread.
  CPictureQueue hwSurfaces_{4};
  std::vector<uint8_t> hwPicture_;  // hardware-decode thread: the last surface as 32-bit pixels
  uint64_t hwSurfaceCount_ = 0;     // decode thread: stand-in surface ids
  uint32_t standInDelayMs_ = 0;     // decode thread: VORN_HW_STANDIN_DELAY_MS of the stand-in's open
  std::unique_ptr<Holder> ff_;
  std::unique_ptr<CDeinterlaceGraph> filter_;
  std::vector<uint8_t> fieldCopy_;  // grows with the picture
  int64_t filterPts_ = 0;
  struct Encoder;  // the re-encoder's FFmpeg objects
  std::unique_ptr<Encoder> encoder_;
  std::vector<uint8_t> packetBuffer_;  // payload copy with FFmpeg's input padding, reused
  // The last software picture is ff_->frame, not yet converted into the
  // picture buffer (with the format and row order asked for), and whether a
  // panel may draw it from its planes.
  struct PendingRgb {
    bool pending = false;
    int outputFormat = 0;
    bool flip = false;
  } pendingRgb_;
  bool planesReady_ = false;

  // Wavelet and IPP decoders through their libraries.
  ZideTable zide_;
  void* zideHandle_ = nullptr;
  IppTable ipp_;
  void* ippDecoder_ = nullptr;
  StreamInfo ippInfo_;

  // Audio.
  uint16_t audioBits_ = 16, audioChannels_ = 1;
  uint32_t audioSampleRate_ = 0;
  audio::AdpcmState adpcmState_;  // its header byte order is this decoder's own
  audio::CG723Coder audioCoder_;
  HiVoiceState voiceState_{};
  VoiceTable voice_;
  std::unique_ptr<TrueSpeechDecoder> trueSpeech_;
  std::vector<int16_t> audioScratch_;

  std::atomic<bool> fisheye_{false};
  std::atomic<int32_t> division_{0};
  std::atomic<bool> heldFrame_{false};
};

}  // namespace vorn::decode
