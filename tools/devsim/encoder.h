#pragma once
// Live test video for the simulator: a moving picture with the channel
// number and the time burned in, encoded by FFmpeg.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devsim {

enum class Codec { H264, H265, Mpeg4, Mjpeg };

// "h264", "h265", "mpeg4", "mjpeg"; false for anything else.
bool ParseCodec(const std::string& name, Codec& out);
const char* CodecName(Codec codec);
// The frame header's encoding type of the codec.
uint8_t EncodingType(Codec codec);

struct Packet {
  std::vector<uint8_t> data;
  bool key = false;
};

class Encoder {
 public:
  // Null when the codec cannot be opened. A key frame comes every `fps`
  // frames (one a second).
  static std::unique_ptr<Encoder> Create(Codec codec, int width, int height, int fps);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Draws the next picture (frame `index`, `channel`, wall time `wallMs`)
  // and returns the packets the encoder gives back for it (usually one).
  std::vector<Packet> Encode(int64_t index, int channel, int64_t wallMs);
  // The codec's parameter sets (empty when they travel in-band).
  const std::vector<uint8_t>& Extradata() const { return extradata_; }

 private:
  Encoder() = default;
  struct State;
  std::unique_ptr<State> s_;
  std::vector<uint8_t> extradata_;
};

// Writes packets into a NUT file, which keeps each packet's bounds exactly
// as sent, so ffprobe's -show_packets reads them back one for one.
class PacketFile {
 public:
  static std::unique_ptr<PacketFile> Create(const std::string& path, Codec codec, int width, int height, int fps);
  ~PacketFile();
  PacketFile(const PacketFile&) = delete;
  PacketFile& operator=(const PacketFile&) = delete;
  void Write(const Packet& packet);

 private:
  PacketFile() = default;
  struct State;
  std::unique_ptr<State> s_;
};

// Draws `text` (digits, ':', ' ', 'C', 'H') into an 8-bit plane with cells
// of `scale` pixels, light on dark. Characters without a glyph are blanks.
void DrawText(uint8_t* plane, int stride, int width, int height, int x, int y, int scale,
              const std::string& text);

// G.711 mu-law of one 16-bit sample.
uint8_t MuLaw(int16_t sample);

}  // namespace devsim
