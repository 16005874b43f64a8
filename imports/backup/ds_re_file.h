#pragma once
// The backup-file library: writers of the ".re3"/".re4" backup format and a
// reader of it. docs/backup-format.md draws the layout.
//
// A file is a 32-byte file header followed by records, each a 12-byte record
// header and its payload. Records are only appended, so a file cut anywhere
// (a killed process) still reads up to its last whole record; `Close` marks
// the header as finished.
//
// Threads: one writer is used by one thread at a time.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kBackupFileHeaderSize = 32;
constexpr uint32_t kBackupRecordHeaderSize = 12;
constexpr uint32_t kBackupFrameHeaderSize = 128;
constexpr uint32_t kBackupContentListSize = 18348;
constexpr uint32_t kBackupFisheyeEntrySize = 24;
// The largest payload a reader accepts: a frame's data is bounded well below.
constexpr uint32_t kBackupMaxPayload = 64u * 1024u * 1024u;

// One received frame as the library stores it: the device's 128-byte frame
// header and the frame data, whose length the header gives at offset 60.
struct BackupFrame {
  const uint8_t* header = nullptr;
  const uint8_t* data = nullptr;
  uint32_t dataLength = 0;
};

// Version-3 writer: frames and frame rates only.
class CDSRe3File {
 public:
  CDSRe3File();
  virtual ~CDSRe3File();
  CDSRe3File(const CDSRe3File&) = delete;
  CDSRe3File& operator=(const CDSRe3File&) = delete;

  // Creates the file (mode 0600; an existing name or a symbolic link is
  // refused) and writes its header. 0 on success, else an errno value.
  // `create` false opens nothing and fails: the library only writes new files.
  virtual int Open(const char* path, bool create);
  // Bytes the record took in the file; 0 when nothing was written (not open,
  // a header whose data length differs from `dataLength`, a failed write).
  virtual uint32_t WriteFrame(const BackupFrame& frame);
  virtual uint32_t SetFrameRate(int channel, int frameRate);
  // Finishes the header and closes. 0, or -1 when the header could not be
  // finished (the records stay readable).
  virtual int Close();
  bool IsOpen() const { return m_fd >= 0; }

  // The library's last failure (an errno value, or EINVAL for a refused
  // record); callers may clear it.
  uint32_t m_dwLastError = 0;

 protected:
  explicit CDSRe3File(uint16_t version);
  uint32_t AppendRecord(const char (&tag)[5], const std::vector<uint8_t>& payload);
  uint32_t AppendRecord(const char (&tag)[5], const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength);

  uint16_t m_version;
  uint32_t m_flags = 0;
  uint32_t m_attribute = 0;

 private:
  bool WriteHeader();
  int m_fd = -1;
  uint64_t m_pos = 0;
  uint32_t m_records = 0;
  int64_t m_createdMs = 0;
};

// Version-4 writer: adds the event map, time-zone settings, event log,
// attributes, fisheye descriptions and the content list.
class CDSRe4File : public CDSRe3File {
 public:
  static constexpr uint32_t kFlagFinished = 1;
  static constexpr uint32_t kFlagProhibitPlayEventOnly = 2;

  CDSRe4File();
  uint32_t SetEventMap(uint32_t count, const uint32_t* entries);
  uint32_t SetTimezoneInfo(int16_t bias, int8_t daylightFlag, int16_t daylightBias, int zoneIndex, int32_t startRule,
                           int32_t endRule);
  uint32_t SetProhibitPlayEventOnly(int on);
  // One event-log entry; the bytes it took, 0 when not written.
  uint32_t WriteLog(int kind, int channel, uint32_t code, uint32_t seconds, uint32_t micros);
  uint32_t SetAttribute(uint32_t attribute);
  uint32_t SetFishEyeInfo(uint32_t count, const uint8_t* entries);
  uint32_t SetContentList(const uint8_t* contentList);
};

// Reads a backup file record by record.
class CDSReReader {
 public:
  struct Record {
    std::string tag;
    std::vector<uint8_t> payload;
  };
  enum class Status { Ok, CannotOpen, NotABackupFile };

  Status Open(const std::string& path);
  // The same over bytes already read.
  Status OpenBytes(std::vector<uint8_t> bytes);
  // The next whole record; false at the end or at a cut record.
  bool Next(Record& out);
  uint16_t Version() const { return m_version; }
  uint32_t Flags() const { return m_flags; }
  uint32_t RecordCount() const { return m_records; }
  uint32_t Attribute() const { return m_attribute; }
  int64_t CreatedMs() const { return m_createdMs; }
  // True when the last `Next` stopped at a record cut short.
  bool Truncated() const { return m_truncated; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_at = 0;
  uint16_t m_version = 0;
  uint32_t m_flags = 0, m_records = 0, m_attribute = 0;
  int64_t m_createdMs = 0;
  bool m_truncated = false;
};
