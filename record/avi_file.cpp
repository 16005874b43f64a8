#include "record/avi_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/base/byte_io.h"
#include "record/record_file_io.h"

namespace vorn::record::avi {
namespace {

thread_local int t_openError = 0;

// Caption file text, kept as the players that read it expect it.
constexpr char kSamiOpening[] =
    "<SAMI>\n \t\t\t<HEAD>\n \t\t\t<Title></Title>\n \t\t\t<STYLE TYPE=\"text/css\">\n \t\t\t<!--\n"
    " \t\t\tP { margin-top:2pt; margin-bottom:2pt; margin-left:8pt; margin-right:8pt; \n"
    " \t\t\t\ttext-align:center;\n"
    " \t\t\t\tfont-size:10pt; font-family:arial, sans-serif; font-weight:normal; color:white; }\n"
    " \t\t\t.ENCC { Name: English; lang: en-US; SAMIType:CC;}\n \t\t\t-->\n \t\t\t</Style>\n"
    " \t\t\t</HEAD>\n \t\t\t<BODY>";
constexpr char kSamiClosing[] = "</BODY>\n</SAMI>";
constexpr uint64_t kHeaderRefreshMs = 1000;

uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void U32(uint32_t v) { plat::AppendLE32(out_, v); }
  void U16(uint16_t v) { plat::AppendLE16(out_, v); }
  void Code(const char* c) { out_.insert(out_.end(), c, c + 4); }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  size_t Size() const { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
};

void PutCode(char (&dst)[4], const char* code) { std::memcpy(dst, code, 4); }

bool HasAudioList(const AviFile& f) { return f.audioChannels != 0 && f.audioBytes != 0; }

int Fail(AviFile* f, int code) {
  f->lastError = code;
  return -1;
}

int WriteHeaderArea(AviFile* f, uint64_t riffEnd, uint64_t movieEnd, bool withIndex) {
  std::vector<uint8_t> header = BuildHeader(*f, riffEnd, movieEnd, withIndex);
  if (record::WriteAt(f->fd, 0, header.data(), header.size()) != header.size()) return -1;
  f->lastHeaderMs = SteadyMs();
  f->headerCurrent = true;
  return 0;
}

int WriteChunk(AviFile* f, const char* code, const void* data, uint32_t length, uint32_t flags) {
  if (!f) return -1;
  if (f->mode != 0) return Fail(f, kErrMode);
  const uint64_t need = f->pos + 8 + uint64_t(length) + 8 + (f->index.size() + 1) * 16;
  if (need > f->sizeLimit) return Fail(f, kErrSizeLimit);
  try {
    if (f->index.size() == f->index.capacity()) f->index.reserve(f->index.size() + 4096);
  } catch (const std::bad_alloc&) {
    return Fail(f, kErrMemory);
  }
  const uint32_t padded = length + (length & 1u);
  std::vector<uint8_t> chunk;
  try {
    chunk.resize(8 + size_t(padded));
  } catch (const std::bad_alloc&) {
    return Fail(f, kErrMemory);
  }
  std::memcpy(chunk.data(), code, 4);
  plat::WriteLE32(chunk.data() + 4, length);
  if (length) std::memcpy(chunk.data() + 8, data, length);
  // Written before it is indexed: a failed write leaves no entry pointing at
  // bytes the next chunk will overwrite. The bytes past pos are cut at close,
  // and the header's movie list never covers them.
  if (record::WriteAt(f->fd, f->pos, chunk.data(), chunk.size()) != chunk.size()) return Fail(f, kErrWrite);
  IndexEntry entry{};
  PutCode(entry.code, code);
  entry.flags = flags;
  entry.offset = static_cast<uint32_t>(f->pos);
  entry.length = length;
  f->index.push_back(entry);
  f->pos += chunk.size();
  f->headerCurrent = false;
  if (f->lastHeaderMs == 0 || SteadyMs() - f->lastHeaderMs >= kHeaderRefreshMs) {
    // A failed refresh is no loss of this chunk; the next one tries again.
    WriteHeaderArea(f, f->pos, f->pos, false);
  }
  return 0;
}

}  // namespace

std::vector<uint8_t> BuildHeader(const AviFile& f, uint64_t riffEnd, uint64_t movieEnd, bool withIndex) {
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize);
  Writer w(out);
  const bool audioList = HasAudioList(f);
  const uint32_t usPerFrame = f.fps < 0.001 ? 0 : static_cast<uint32_t>(1000000.0 / f.fps + 0.5);
  uint32_t flags = 0x00010000;
  if (withIndex) {
    flags |= 0x10;
    if (f.mustUseIndex) flags |= 0x20;
  }
  w.Code("RIFF");
  w.U32(static_cast<uint32_t>(riffEnd - 8));
  w.Code("AVI ");
  w.Code("LIST");
  w.U32(audioList ? 302 : 200);
  w.Code("hdrl");
  w.Code("avih");
  w.U32(56);
  w.U32(usPerFrame);
  w.U32(10000000);
  w.U32(0);
  w.U32(flags);
  w.U32(static_cast<uint32_t>(f.videoFrames));
  w.U32(0);
  w.U32(audioList ? 2 : 1);  // the stream lists actually written
  w.U32(0);
  w.U32(static_cast<uint32_t>(f.width));
  w.U32(static_cast<uint32_t>(f.height));
  w.Zeros(16);
  // Video stream list.
  w.Code("LIST");
  w.U32(124);
  w.Code("strl");
  w.Code("strh");
  w.U32(64);
  w.Code("vids");
  char handler[4];
  std::memcpy(handler, f.compressor, 4);
  if (std::memcmp(f.compressor, "H264", 4) == 0) std::memcpy(handler, "x264", 4);
  w.Code(handler);
  w.Zeros(12);
  w.U32(usPerFrame);
  w.U32(1000000);
  w.U32(0);
  w.U32(static_cast<uint32_t>(f.videoFrames));
  w.U32(0);
  w.U32(0xFFFFFFFFu);
  w.Zeros(20);
  w.Code("strf");
  w.U32(40);
  w.U32(40);
  w.U32(static_cast<uint32_t>(f.width));
  w.U32(static_cast<uint32_t>(f.height));
  w.U16(1);
  w.U16(24);
  w.Code(f.compressor);
  w.U32(static_cast<uint32_t>(f.width) * static_cast<uint32_t>(f.height));
  w.Zeros(16);
  if (audioList) {
    w.Code("LIST");
    w.U32(94);
    w.Code("strl");
    w.Code("strh");
    w.U32(56);
    w.Code("auds");
    w.Zeros(4);
    w.Zeros(12);
    w.U32(1);
    w.U32(static_cast<uint32_t>(f.audioRate));
    w.U32(0);
    w.U32(static_cast<uint32_t>(f.audioBytes / 2));
    w.U32(0);
    w.U32(0xFFFFFFFFu);
    w.U32(2);
    w.Zeros(8);
    w.Code("strf");
    w.U32(18);
    int blockAlign = ((f.audioBits + 7) / 8) * f.audioChannels;
    if (blockAlign == 0) blockAlign = 1;
    w.U16(static_cast<uint16_t>(f.audioFormat));
    w.U16(static_cast<uint16_t>(f.audioChannels));
    w.U32(static_cast<uint32_t>(f.audioRate));
    w.U32(static_cast<uint32_t>(f.audioRate) * 2);
    w.U16(static_cast<uint16_t>(blockAlign));
    w.U16(static_cast<uint16_t>(f.audioBits));
    w.U16(0);
  }
  const uint32_t listEnd = static_cast<uint32_t>(w.Size());
  w.Code("JUNK");
  w.U32(2028 - listEnd);
  w.Zeros(2028 - listEnd);
  w.Code("LIST");
  w.U32(static_cast<uint32_t>(movieEnd - 2044));
  w.Code("movi");
  return out;
}

AviFile* Open(const std::string& aviPath, const char* captionPath, uint64_t sizeLimit) {
  AviFile* f = new (std::nothrow) AviFile;
  if (!f) {
    t_openError = kErrMemory;
    return nullptr;
  }
  // Offsets and sizes in the file are 32-bit: it can never pass 4 GiB.
  f->sizeLimit = sizeLimit ? std::min<uint64_t>(sizeLimit, 0xFFFFFFFFull) : kDefaultSizeLimit;
  auto fail = [&](int code, bool removeAvi, bool removeCaption) -> AviFile* {
    if (f->captionFd >= 0) record::CloseDescriptor(f->captionFd);
    if (f->fd >= 0) record::CloseDescriptor(f->fd);
    if (removeAvi) record::UnlinkFile(aviPath);
    if (removeCaption) record::UnlinkFile(captionPath);
    delete f;
    t_openError = code;
    return nullptr;
  };
  f->fd = record::CreateNewFile(aviPath);
  if (f->fd < 0) return fail(kErrOpen, false, false);
  if (WriteHeaderArea(f, f->pos, f->pos, false) != 0) return fail(kErrWrite, true, false);
  f->lastHeaderMs = 0;  // the first chunk brings the header up to date at once
  if (captionPath && *captionPath) {
    f->captionFd = record::CreateNewFile(captionPath);
    if (f->captionFd < 0) return fail(kErrOpen, true, false);
    const size_t n = sizeof(kSamiOpening) - 1;
    if (record::WriteAt(f->captionFd, 0, kSamiOpening, n) != n) return fail(kErrWrite, true, true);
    f->captionPos = n;
  }
  t_openError = 0;
  return f;
}

int LastOpenError() { return t_openError; }
int LastError(const AviFile* file) { return file ? file->lastError : t_openError; }

void SetVideo(AviFile* f, int32_t width, int32_t height, double fps, const char* fourcc) {
  if (!f || f->mode != 0) return;
  f->width = width;
  f->height = height;
  f->fps = fps;
  std::memset(f->compressor, 0, sizeof f->compressor);
  if (fourcc) std::strncpy(f->compressor, fourcc, 4);
  f->headerCurrent = false;
}

void SetAudio(AviFile* f, int32_t channels, int32_t rate, int32_t bits, int32_t format) {
  if (!f || f->mode != 0) return;
  f->audioChannels = channels;
  f->audioRate = rate;
  f->audioBits = bits;
  f->audioFormat = format;
  f->headerCurrent = false;
}

int WriteFrame(AviFile* f, const void* data, uint32_t length) { return WriteFrameFlags(f, data, length, kKeyFrameFlag); }

int WriteFrameFlags(AviFile* f, const void* data, uint32_t length, uint32_t flags) {
  if (!f) return -1;
  const uint64_t at = f->pos;
  if (WriteChunk(f, "00dc", data, length, flags) != 0) return -1;
  f->lastVideoPos = at;
  f->lastVideoLen = length;
  f->hasVideoChunk = true;
  ++f->videoFrames;
  return 0;
}

int WriteAudio(AviFile* f, const void* data, uint32_t length) {
  if (!f) return -1;
  if (WriteChunk(f, "01wb", data, length, 0) != 0) return -1;
  f->audioBytes += length;
  return 0;
}

int DuplicateLastFrame(AviFile* f) {
  if (!f) return -1;
  if (f->mode != 0) return Fail(f, kErrMode);
  if (!f->hasVideoChunk) return 0;
  try {
    f->index.push_back(IndexEntry{{'0', '0', 'd', 'c'}, kKeyFrameFlag, static_cast<uint32_t>(f->lastVideoPos), f->lastVideoLen});
  } catch (const std::bad_alloc&) {
    return Fail(f, kErrMemory);
  }
  ++f->videoFrames;
  f->mustUseIndex = 1;
  return 0;
}

int64_t BytesRemaining(const AviFile* f) {
  if (!f || f->mode != 0) return 0;
  return static_cast<int64_t>(f->sizeLimit) - static_cast<int64_t>(f->pos + 16 * f->index.size() + 8);
}

int WriteCaption(AviFile* f, int32_t startMs, const char* text, const char* prefix) {
  if (!f) return -1;
  if (f->mode != 0 || f->captionFd < 0) return Fail(f, kErrWrite);
  char entry[512];
  int n;
  if (prefix && *prefix)
    n = std::snprintf(entry, sizeof entry, "\n<SYNC Start=%d><P Class=%s>\n%s %s", startMs, "EGCC", prefix, text ? text : "");
  else
    n = std::snprintf(entry, sizeof entry, "\n<SYNC Start=%d><P Class=ENCC>\n%s", startMs, text ? text : "");
  if (n < 0 || n >= static_cast<int>(sizeof entry)) return Fail(f, kErrWrite);
  if (record::WriteAt(f->captionFd, f->captionPos, entry, static_cast<uint64_t>(n)) != static_cast<uint64_t>(n))
    return Fail(f, kErrWrite);
  f->captionPos += static_cast<uint64_t>(n);
  return 0;
}

int Flush(AviFile* f) {
  if (!f) return -1;
  if (f->mode != 0) return Fail(f, kErrMode);
  if (f->headerCurrent) return 0;
  if (WriteHeaderArea(f, f->pos, f->pos, false) != 0) return Fail(f, kErrWrite);
  return 0;
}

int Close(AviFile* f) {
  if (!f) return -1;
  int result = 0;
  if (f->mode == 0) {
    const uint64_t movieEnd = f->pos;
    bool indexOk = false;
    std::vector<uint8_t> idx;
    try {
      idx.resize(8 + f->index.size() * 16);
      std::memcpy(idx.data(), "idx1", 4);
      const uint32_t len = static_cast<uint32_t>(f->index.size() * 16);
      plat::WriteLE32(idx.data() + 4, len);
      uint8_t* p = idx.data() + 8;
      for (const IndexEntry& e : f->index) {
        std::memcpy(p, e.code, 4);
        plat::WriteLE32(p + 4, e.flags);
        plat::WriteLE32(p + 8, e.offset);
        plat::WriteLE32(p + 12, e.length);
        p += 16;
      }
      indexOk = record::WriteAt(f->fd, f->pos, idx.data(), idx.size()) == idx.size();
    } catch (const std::bad_alloc&) {
      indexOk = false;
    }
    if (indexOk) {
      f->pos += idx.size();
    } else {
      f->lastError = kErrIndex;
      result = -1;
    }
    if (WriteHeaderArea(f, f->pos, movieEnd, indexOk) != 0 || !record::TruncateTo(f->fd, f->pos)) {
      f->lastError = kErrHeader;
      result = -1;
    }
  }
  record::CloseDescriptor(f->fd);
  if (f->captionFd >= 0) {
    const size_t n = sizeof(kSamiClosing) - 1;
    bool ok = record::WriteAt(f->captionFd, f->captionPos, kSamiClosing, n) == n;
    if (ok) ok = record::TruncateTo(f->captionFd, f->captionPos + n);
    record::CloseDescriptor(f->captionFd);
    if (!ok) {
      f->lastError = kErrWrite;
      result = -1;
    }
  }
  t_openError = f->lastError;
  delete f;
  return result;
}

}  // namespace vorn::record::avi
