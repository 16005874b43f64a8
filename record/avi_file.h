#pragma once
// AviFile: writes one AVI file (RIFF, one video stream, at most one audio
// stream, the legacy "idx1" index) and optionally a SAMI caption file beside
// it. A procedural module: every call takes the handle that `Open` returned.
//
// The file is playable at every moment of its life: `Open` writes a valid
// header, and the header's sizes and counts are brought up to date at least
// once a second while chunks arrive (and by `Flush`), ending the movie list at
// the last complete chunk. A process killed mid-recording therefore leaves a
// file that readers scan up to the last update. `Close` appends the index and
// writes the final header.
//
// Threads: one handle is used by one owner at a time; no locking here.
// Results: a handle (null on failure) or an int, 0 = success, -1 = failure
// with `LastError` of the handle set (`LastOpenError` for `Open` and `Close`,
// whose handle is gone).
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::record::avi {

enum ErrorCode : int {
  kErrNone = 0,
  kErrSizeLimit = 1,     // the file would exceed its size limit
  kErrOpen = 2,          // a file could not be opened
  kErrRead = 3,
  kErrWrite = 4,         // a write failed
  kErrIndex = 5,         // the index could not be written at close
  kErrHeader = 6,        // the header could not be written at close
  kErrMode = 7,          // operation not allowed in this mode
  kErrMemory = 8,
};

constexpr uint32_t kHeaderSize = 2048;
constexpr uint64_t kDefaultSizeLimit = 2147483648ull;  // 2^31
constexpr uint32_t kKeyFrameFlag = 0x10;

struct IndexEntry {
  char code[4];
  uint32_t flags;
  uint32_t offset;  // absolute, of the chunk's code
  uint32_t length;  // unpadded
};

struct AviFile {
  int fd = -1;
  int mode = 0;  // 0 = writing
  int32_t width = 0, height = 0;
  double fps = 0;
  char compressor[8] = {};
  int32_t videoFrames = 0;
  int32_t audioFormat = 0, audioChannels = 0, audioRate = 0, audioBits = 0;
  int64_t audioBytes = 0;
  uint64_t pos = kHeaderSize;
  std::vector<IndexEntry> index;
  uint64_t lastVideoPos = 0;
  uint32_t lastVideoLen = 0;
  bool hasVideoChunk = false;
  int mustUseIndex = 0;
  int captionFd = -1;
  uint64_t captionPos = 0;
  uint64_t sizeLimit = kDefaultSizeLimit;
  int lastError = 0;
  uint64_t lastHeaderMs = 0;   // steady time of the last header update
  bool headerCurrent = false;  // the header on disk matches the counts
};

// Creates both files (mode 0600; an existing name, a symbolic link included,
// is refused) and writes the header and the SAMI opening text. A sizeLimit of
// 0 means 2^31 bytes; no limit goes past 4 GiB - 1, the most 32-bit offsets
// reach. On failure the files made so far are removed.
AviFile* Open(const std::string& aviPath, const char* captionPath, uint64_t sizeLimit);
// The error code of the last `Open` or `Close` on this thread (0 = success).
int LastOpenError();
int LastError(const AviFile* file);

void SetVideo(AviFile* file, int32_t width, int32_t height, double fps, const char* fourcc);
void SetAudio(AviFile* file, int32_t channels, int32_t rate, int32_t bits, int32_t format);

// One "00dc" chunk, indexed as a key frame / with the given flags.
int WriteFrame(AviFile* file, const void* data, uint32_t length);
int WriteFrameFlags(AviFile* file, const void* data, uint32_t length, uint32_t flags);
// One "01wb" chunk, indexed with flags 0.
int WriteAudio(AviFile* file, const void* data, uint32_t length);
int DuplicateLastFrame(AviFile* file);
// Bytes left under the size limit after the index that `Close` would append.
int64_t BytesRemaining(const AviFile* file);
// One SAMI entry at `startMs`; an entry longer than 511 characters is refused.
int WriteCaption(AviFile* file, int32_t startMs, const char* text, const char* prefix);
// Brings the header's sizes and counts up to date now.
int Flush(AviFile* file);
// Appends the index, writes the final header, cuts the file and frees the
// handle (also when the result is -1).
int Close(AviFile* file);

// The 2,048-byte header area as `Close` writes it (withIndex) or as kept
// during recording. Exposed for the file's golden tests.
std::vector<uint8_t> BuildHeader(const AviFile& file, uint64_t riffEnd, uint64_t movieEnd, bool withIndex);

}  // namespace vorn::record::avi
