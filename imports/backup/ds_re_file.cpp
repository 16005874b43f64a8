/*
 * Writes backup files through a single append path and parses them back from memory. Open creates
 * the file with a provisional header, the other writer calls hand a payload to AppendRecord, which
 * writes it at m_pos and counts it, and Close rewrites the header in place with the final flags,
 * count and attribute. Until Close the header on disk still says zero records, so the reader walks
 * by record lengths and not by that count. Reading takes OpenBytes first, then Next until it
 * returns false.
 */
#include "imports/backup/ds_re_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "imports/vornnet/frame_header.h"
#include "platform/base/byte_io.h"

namespace {

// Loops because pwrite may write less than asked. The explicit offset leaves the descriptor's own
// position unused, so the header can be rewritten without disturbing where records go.
bool WriteAll(int fd, uint64_t offset, const uint8_t* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::pwrite(fd, p + done, n - done, off_t(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A zero return sets no errno, and callers copy errno into m_dwLastError, so a value is
      // supplied here.
      if (w == 0) errno = ENOSPC;
      return false;
    }
    done += size_t(w);
  }
  return true;
}

constexpr char kMagic3[4] = {'R', 'E', '3', 'F'};
constexpr char kMagic4[4] = {'R', 'E', '4', 'F'};

}  // namespace

CDSRe3File::CDSRe3File() : CDSRe3File(3) {}
CDSRe3File::CDSRe3File(uint16_t version) : m_version(version) {}
CDSRe3File::~CDSRe3File() { Close(); }

int CDSRe3File::Open(const char* path, bool create) {
  if (m_fd >= 0) Close();
  if (!path || !*path || !create) return m_dwLastError = EINVAL;
  int fd;
  do {
    // O_EXCL guarantees that the file was made by this call, which is why the failure path below
    // may unlink it without losing an older backup.
    fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return int(m_dwLastError = uint32_t(errno));
  m_fd = fd;
  m_pos = kBackupFileHeaderSize;
  m_records = 0;
  m_createdMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (!WriteHeader()) {
    // Saved first because close and unlink can overwrite errno.
    int e = errno;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(path);
    return int(m_dwLastError = uint32_t(e));
  }
  return 0;
}

// Field offsets must match OpenBytes: magic 0, version 4, header size 6, creation time 8, flags
// 16, record count 20, attribute 24, and four zero bytes to reach 32.
bool CDSRe3File::WriteHeader() {
  std::vector<uint8_t> h;
  h.insert(h.end(), m_version >= 4 ? kMagic4 : kMagic3, (m_version >= 4 ? kMagic4 : kMagic3) + 4);
  plat::AppendLE16(h, m_version);
  plat::AppendLE16(h, kBackupFileHeaderSize);
  plat::AppendLE64(h, uint64_t(m_createdMs));
  plat::AppendLE32(h, m_flags);
  plat::AppendLE32(h, m_records);
  plat::AppendLE32(h, m_attribute);
  plat::AppendLE32(h, 0);
  return WriteAll(m_fd, 0, h.data(), h.size());
}

// The tag is four characters plus the terminator, which is not stored. The payload is a followed
// by b, so a frame's header and data need no joining by the caller. With 128 and 1000 bytes the
// payload is 1128 and the record 1140, moving m_pos from 32 to 1172.
uint32_t CDSRe3File::AppendRecord(const char (&tag)[5], const uint8_t* a, uint32_t aLength, const uint8_t* b,
                                  uint32_t bLength) {
  if (m_fd < 0) return 0;
  // Summed in 64 bits: 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and pass the limit.
  const uint64_t payload = uint64_t(aLength) + bLength;
  if (payload > kBackupMaxPayload) {
    m_dwLastError = EINVAL;
    return 0;
  }
  std::vector<uint8_t> rec;
  rec.reserve(kBackupRecordHeaderSize + payload);
  rec.insert(rec.end(), tag, tag + 4);
  plat::AppendLE32(rec, uint32_t(payload));
  // The record's own number, counted from 0, taken before the increment below.
  plat::AppendLE32(rec, m_records);
  if (aLength) rec.insert(rec.end(), a, a + aLength);
  if (bLength) rec.insert(rec.end(), b, b + bLength);
  if (!WriteAll(m_fd, m_pos, rec.data(), rec.size())) {
    m_dwLastError = uint32_t(errno);
    // Cut the partial record so later records follow whole ones.
    if (::ftruncate(m_fd, off_t(m_pos)) != 0) m_dwLastError = uint32_t(errno);
    return 0;
  }
  // Position and count advance only after a complete write, so a failed record's place and number
  // go to the next one.
  m_pos += rec.size();
  ++m_records;
  return uint32_t(rec.size());
}

uint32_t CDSRe3File::AppendRecord(const char (&tag)[5], const std::vector<uint8_t>& payload) {
  return AppendRecord(tag, payload.data(), uint32_t(payload.size()), nullptr, 0);
}

uint32_t CDSRe3File::WriteFrame(const BackupFrame& frame) {
  vornnet::FrameHeader fields;
  // The length inside the stored header must agree with the bytes that follow it, since the header
  // is saved unchanged.
  if (!frame.header || (frame.dataLength && !frame.data) ||
      !vornnet::ParseFrameHeader(frame.header, kBackupFrameHeaderSize, fields) || fields.dataLength != frame.dataLength) {
    m_dwLastError = EINVAL;
    return 0;
  }
  return AppendRecord("FRAM", frame.header, kBackupFrameHeaderSize, frame.data, frame.dataLength);
}

uint32_t CDSRe3File::SetFrameRate(int channel, int frameRate) {
  std::vector<uint8_t> p;
  plat::AppendLE32(p, uint32_t(channel));
  plat::AppendLE32(p, uint32_t(frameRate));
  return AppendRecord("FRAT", p);
}

int CDSRe3File::Close() {
  if (m_fd < 0) return 0;
  // Set only here, so a file whose writer was killed lacks the flag.
  m_flags |= CDSRe4File::kFlagFinished;
  int result = WriteHeader() ? 0 : -1;
  if (::close(m_fd) != 0) result = -1;
  m_fd = -1;
  return result;
}

CDSRe4File::CDSRe4File() : CDSRe3File(4) {}

uint32_t CDSRe4File::SetEventMap(uint32_t count, const uint32_t* entries) {
  // Refused arguments return 0 without touching m_dwLastError. The largest map, 64 entries, is a
  // 260-byte payload.
  if (count > 64 || (count && !entries)) return 0;
  std::vector<uint8_t> p;
  plat::AppendLE32(p, count);
  for (uint32_t i = 0; i < count; ++i) plat::AppendLE32(p, entries[i]);
  return AppendRecord("EVMP", p);
}

uint32_t CDSRe4File::SetTimezoneInfo(int16_t bias, int8_t daylightFlag, int16_t daylightBias, int zoneIndex,
                                     int32_t startRule, int32_t endRule) {
  std::vector<uint8_t> p;
  // Widening to int32_t keeps the sign: a bias of -60 is stored as 0xFFFFFFC4. Six words make a
  // 24-byte payload.
  for (int32_t v : {int32_t(bias), int32_t(daylightFlag), int32_t(daylightBias), int32_t(zoneIndex), startRule, endRule})
    plat::AppendLE32(p, uint32_t(v));
  return AppendRecord("TZIN", p);
}

uint32_t CDSRe4File::SetProhibitPlayEventOnly(int on) {
  // The record below goes out at once, while the flag reaches the file header when Close rewrites
  // it.
  if (on) m_flags |= kFlagProhibitPlayEventOnly;
  else m_flags &= ~kFlagProhibitPlayEventOnly;
  std::vector<uint8_t> p;
  plat::AppendLE32(p, on ? 1 : 0);
  return AppendRecord("PPEO", p);
}

uint32_t CDSRe4File::WriteLog(int kind, int channel, uint32_t code, uint32_t seconds, uint32_t micros) {
  std::vector<uint8_t> p;
  for (uint32_t v : {uint32_t(kind), uint32_t(channel), code, seconds, micros}) plat::AppendLE32(p, v);
  // The trailing space pads the tag to four characters.
  return AppendRecord("LOG ", p);
}

uint32_t CDSRe4File::SetAttribute(uint32_t attribute) {
  m_attribute = attribute;
  std::vector<uint8_t> p;
  plat::AppendLE32(p, attribute);
  return AppendRecord("ATTR", p);
}

uint32_t CDSRe4File::SetFishEyeInfo(uint32_t count, const uint8_t* entries) {
  if (count > 16 || (count && !entries)) return 0;
  std::vector<uint8_t> p;
  plat::AppendLE32(p, count);
  // Entries are copied as raw bytes, so two of them give 4 + 48 = 52 bytes of payload.
  p.insert(p.end(), entries, entries + count * kBackupFisheyeEntrySize);
  return AppendRecord("FISH", p);
}

uint32_t CDSRe4File::SetContentList(const uint8_t* contentList) {
  if (!contentList) return 0;
  // Reads exactly kBackupContentListSize bytes; the caller must supply that many.
  return AppendRecord("CLST", contentList, kBackupContentListSize, nullptr, 0);
}

CDSReReader::Status CDSReReader::Open(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::CannotOpen;
  return OpenBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

CDSReReader::Status CDSReReader::OpenBytes(std::vector<uint8_t> bytes) {
  m_bytes = std::move(bytes);
  m_at = 0;
  m_truncated = false;
  if (m_bytes.size() < kBackupFileHeaderSize) return Status::NotABackupFile;
  const bool re4 = std::memcmp(m_bytes.data(), kMagic4, 4) == 0;
  if (!re4 && std::memcmp(m_bytes.data(), kMagic3, 4) != 0) return Status::NotABackupFile;
  m_version = plat::ReadLE16(&m_bytes[4]);
  const uint16_t headerSize = plat::ReadLE16(&m_bytes[6]);
  // The stored size may exceed 32, and records then start after the longer header. The lower bound
  // also keeps the fixed offsets read below inside the buffer.
  if (headerSize < kBackupFileHeaderSize || headerSize > m_bytes.size()) return Status::NotABackupFile;
  m_createdMs = int64_t(plat::ReadLE64(&m_bytes[8]));
  m_flags = plat::ReadLE32(&m_bytes[16]);
  m_records = plat::ReadLE32(&m_bytes[20]);
  m_attribute = plat::ReadLE32(&m_bytes[24]);
  m_at = headerSize;
  return Status::Ok;
}

// On false, out and m_at are left alone, so calling again gives the same answer. Ending exactly on
// a record boundary does not count as truncated.
bool CDSReReader::Next(Record& out) {
  if (m_at >= m_bytes.size()) return false;
  const size_t left = m_bytes.size() - m_at;
  if (left < kBackupRecordHeaderSize) {
    m_truncated = true;
    return false;
  }
  const uint32_t length = plat::ReadLE32(&m_bytes[m_at + 4]);
  // left is at least 12 here, so the subtraction cannot wrap. With 40 bytes left, a length of 28
  // fits and 29 is a cut record.
  if (length > kBackupMaxPayload || length > left - kBackupRecordHeaderSize) {
    m_truncated = true;
    return false;
  }
  out.tag.assign(reinterpret_cast<const char*>(&m_bytes[m_at]), 4);
  const uint8_t* p = &m_bytes[m_at + kBackupRecordHeaderSize];
  out.payload.assign(p, p + length);
  m_at += kBackupRecordHeaderSize + length;
  return true;
}
