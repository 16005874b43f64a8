#include "record/backup_avi_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/base/my_lock.h"

CBackupAviFile::CBackupAviFile() { InitializeCriticalSection(&m_lock); }

CBackupAviFile::~CBackupAviFile() {
  Close();
  DeleteCriticalSection(&m_lock);
}

bool CBackupAviFile::Open(const char* path, const char* captionPath, int32_t width, int32_t height,
                          int32_t /*standardFlag*/, int16_t kind, int32_t encodingType, int32_t /*reserved1*/,
                          bool hasVideo, bool hasAudio, bool captions, bool secondLineCaptions, int32_t /*reserved2*/,
                          int32_t /*reserved3*/, int32_t audioBits, int32_t audioRate, const char* captionPrefix,
                          uint32_t sizeLimitMiB) {
  CMyLock lock(&m_lock);
  if (m_isOpen) Close();
  if (!captions && !secondLineCaptions) captionPath = nullptr;
  m_aviFile = vorn::record::avi::Open(path ? path : "", captionPath, uint64_t(sizeLimitMiB) * 1048576u);
  if (!m_aviFile) {
    m_lastWriteError = vorn::record::avi::LastOpenError();
    return false;
  }
  std::memset(m_compressor, 0, sizeof m_compressor);
  switch (kind) {
    case 1:
      std::strcpy(m_compressor, encodingType == 7 ? "H265" : "H264");
      if (height & 1) --height;
      break;
    case 2:
      std::strcpy(m_compressor, "ZIDE");
      break;
    case 3:
      if (height & 1) --height;
      break;
    default:
      break;
  }
  m_fps = float(kFileFrameRate);
  if (hasVideo) vorn::record::avi::SetVideo(m_aviFile, width, height, m_fps, m_compressor);
  if (hasAudio) vorn::record::avi::SetAudio(m_aviFile, 1, audioRate, audioBits, 1);
  m_kind = kind;
  m_width = width;
  m_height = height;
  if (kind == 1) m_width &= ~1;
  m_started = false;
  m_startMs = m_firstAudioMs = m_lastAudioMs = m_lastVideoMs = 0;
  m_framesWritten = m_baseFrames = 0;
  m_baseMs = 0;
  m_captionShiftSec = m_lastCaptionElapsed = 0;
  m_lastCaptionSecond = 0;
  m_keySeen = m_audioStarted = false;
  m_hasVideo = hasVideo;
  m_hasAudio = hasAudio;
  m_captions = captions;
  m_secondLineCaptions = secondLineCaptions;
  m_audioBits = audioBits;
  m_audioRate = audioRate;
  m_path = path ? path : "";
  m_captionPrefix = captionPrefix ? captionPrefix : "";
  m_lastWriteError = 0;
  m_isOpen = true;
  return true;
}

int CBackupAviFile::WriteChunkForKind(const void* data, uint32_t length, bool isKey) {
  int r;
  if (m_kind == 0 || m_kind == 3) {
    r = vorn::record::avi::WriteFrame(m_aviFile, data, length);
  } else if (m_kind == 1) {
    r = vorn::record::avi::WriteFrameFlags(m_aviFile, data, length, isKey ? vorn::record::avi::kKeyFrameFlag : 0);
  } else {
    std::vector<uint8_t> chunk(size_t(length) + 4);
    for (int i = 0; i < 4; ++i) chunk[i] = static_cast<uint8_t>(length >> (8 * i));
    if (length) std::memcpy(chunk.data() + 4, data, length);
    r = vorn::record::avi::WriteFrameFlags(m_aviFile, chunk.data(), length + 4, isKey ? vorn::record::avi::kKeyFrameFlag : 0);
  }
  if (r != 0) m_lastWriteError = vorn::record::avi::LastError(m_aviFile);
  return r;
}

int CBackupAviFile::WriteEmptyFrame() {
  int r = (m_kind == 0 || m_kind == 3) ? vorn::record::avi::WriteFrame(m_aviFile, nullptr, 0)
                                       : vorn::record::avi::WriteFrameFlags(m_aviFile, nullptr, 0, 0);
  if (r != 0) m_lastWriteError = vorn::record::avi::LastError(m_aviFile);
  return r;
}

std::string CBackupAviFile::CaptionTimeText(uint64_t timeMs, int32_t zoneMinutes, bool daylight) {
  int64_t local = int64_t(timeMs / 1000) + int64_t(zoneMinutes) * 60;
  if (local < 0) return "Time Error";
  if (daylight) local += 3600;
  time_t t = static_cast<time_t>(local);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &tm);
  std::string out = text;
  if (daylight) out += " DST";
  return out;
}

int CBackupAviFile::WriteVideoFrame(uint32_t length, bool isKey, const void* data, uint64_t timeMs,
                                    int32_t zoneMinutes, bool daylight, int32_t /*encodingType*/, int32_t width,
                                    int32_t height) {
  CMyLock lock(&m_lock);
  m_lastWriteError = 0;
  if (!m_isOpen) return 0;
  if (m_kind == 0) {
    m_width = width;
    m_height = height;
  }
  int written = static_cast<int>(length);
  if (m_hasVideo) {
    if (!m_keySeen && !isKey) return 0;
    uint32_t frameLength = length;
    if (m_kind == 3) {
      const uint64_t need = uint64_t(uint32_t(m_width)) * uint32_t(m_height) * uint32_t(m_bitCount) / 8;
      // A buffer shorter than its picture would be read past its end.
      if (need > length || need > 0x7fffffffu) return 0;
      frameLength = static_cast<uint32_t>(need);
      written = static_cast<int>(need);
    }
    if (!data && frameLength) return 0;
    m_keySeen = true;
    if (m_started) {
      const bool backwards = timeMs < m_lastVideoMs;
      int64_t missing = 0;
      if (!backwards) {
        // 64-bit integers: exact however long the recording runs.
        const uint64_t expected = m_baseFrames + (timeMs - m_baseMs) * kFileFrameRate / 1000;
        missing = int64_t(expected) - int64_t(m_framesWritten);
      }
      const bool discontinuity = backwards || missing > int64_t(kMaxFillFrames);
      const uint32_t fill = static_cast<uint32_t>(std::clamp<int64_t>(missing, 0, kMaxFillFrames));
      for (uint32_t i = 0; i < fill; ++i) {
        if (WriteEmptyFrame() != 0) return 0;
        ++m_framesWritten;
      }
      if (discontinuity) {
        m_baseFrames = m_framesWritten;
        m_baseMs = timeMs;
        const int64_t fileSec = int64_t(uint64_t(m_framesWritten) * 1000 / kFileFrameRate / 1000);
        const int64_t wallSec = int64_t(timeMs / 1000) - int64_t(m_startMs / 1000);
        m_captionShiftSec = fileSec - wallSec;
      }
    }
    if (WriteChunkForKind(data, frameLength, isKey) != 0) return 0;
    ++m_framesWritten;
    m_lastVideoMs = timeMs;
  }
  if (!m_started) {
    m_started = true;
    m_startMs = m_baseMs = timeMs;
    m_baseFrames = m_framesWritten - (m_hasVideo ? 1 : 0);
    m_lastCaptionSecond = timeMs / 1000;
  }
  if (m_captions && timeMs / 1000 != m_lastCaptionSecond) {
    m_lastCaptionSecond = timeMs / 1000;
    const int64_t elapsed = int64_t(timeMs / 1000) - int64_t(m_startMs / 1000) + m_captionShiftSec;
    if (elapsed > 0 && elapsed > m_lastCaptionElapsed) {
      m_lastCaptionElapsed = elapsed;
      m_timeText = CaptionTimeText(timeMs, zoneMinutes, daylight);
      std::string caption = m_secondLine.empty() ? m_timeText : m_timeText + "<br>" + m_secondLine;
      vorn::record::avi::WriteCaption(m_aviFile, static_cast<int32_t>(elapsed * 1000), caption.c_str(), m_captionPrefix.c_str());
    }
  }
  return written;
}

int CBackupAviFile::WriteAudioFrame(uint32_t length, const void* data, uint64_t timeMs) {
  CMyLock lock(&m_lock);
  m_lastWriteError = 0;
  if (!m_isOpen || !m_hasAudio) return 0;
  if (!m_audioStarted && m_started && timeMs > m_startMs) {
    const uint64_t sampleBytes = std::max<uint64_t>(1, uint64_t(std::max(m_audioBits, 8)) / 8);
    const uint64_t samples = (timeMs - m_startMs) * uint64_t(std::max(m_audioRate, 0)) / 1000;
    uint64_t silence = samples * sampleBytes;  // whole samples only
    // In bounded pieces: a late first audio frame must not need one huge buffer.
    const uint32_t piece = static_cast<uint32_t>(kSilencePiece / sampleBytes * sampleBytes);
    std::vector<uint8_t> zeros(std::min<uint64_t>(silence, piece), 0);
    while (silence > 0) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(silence, piece));
      if (vorn::record::avi::WriteAudio(m_aviFile, zeros.data(), n) != 0) {
        m_lastWriteError = vorn::record::avi::LastError(m_aviFile);
        return -1;
      }
      silence -= n;
    }
  }
  if (vorn::record::avi::WriteAudio(m_aviFile, data, length) != 0) {
    m_lastWriteError = vorn::record::avi::LastError(m_aviFile);
    return -1;
  }
  if (!m_audioStarted) {
    m_audioStarted = true;
    m_firstAudioMs = timeMs;
  }
  m_lastAudioMs = timeMs;
  return 0;
}

void CBackupAviFile::Close() {
  CMyLock lock(&m_lock);
  if (!m_isOpen) return;
  if (vorn::record::avi::Close(m_aviFile) != 0) m_lastWriteError = vorn::record::avi::LastOpenError();
  m_aviFile = nullptr;
  m_started = false;
  m_startMs = 0;
  m_framesWritten = 0;
  m_keySeen = false;
  m_captionPrefix.clear();
  m_isOpen = false;
}

void CBackupAviFile::Flush() {
  CMyLock lock(&m_lock);
  if (m_aviFile) vorn::record::avi::Flush(m_aviFile);
}

void CBackupAviFile::SetVideoSize(int32_t width, int32_t height) {
  CMyLock lock(&m_lock);
  m_width = width;
  m_height = height;
  if (m_aviFile) vorn::record::avi::SetVideo(m_aviFile, width, height, m_fps, m_compressor);
}

void CBackupAviFile::WriteCaptionText(uint32_t second, const char* text) {
  CMyLock lock(&m_lock);
  if (m_aviFile) vorn::record::avi::WriteCaption(m_aviFile, static_cast<int32_t>(second * 1000), text, m_captionPrefix.c_str());
}

void CBackupAviFile::SetSecondLine(const char* text) {
  CMyLock lock(&m_lock);
  m_secondLine = text ? text : "";
}

void CBackupAviFile::SetGpsCaption(const uint8_t* r) {
  CMyLock lock(&m_lock);
  if (!m_isOpen || !m_secondLineCaptions || !r) return;
  auto word = [r](int at) {
    return int32_t(uint32_t(r[at]) << 24 | uint32_t(r[at + 1]) << 16 | uint32_t(r[at + 2]) << 8 | uint32_t(r[at + 3]));
  };
  auto text = [r](int at) { return std::string(reinterpret_cast<const char*>(r + at), strnlen(reinterpret_cast<const char*>(r + at), 64)); };
  const int32_t lat = word(144), lon = word(148);
  char line[512];
  std::snprintf(line, sizeof line, "GPS: %d/%d.%04d/%d.%04d<br> %.1fvolts, %d'F, %s, %s, %dMPH, %dMPH, %dMPH",
                word(152) / 1000, lat / 10000000, (lat % 10000000) / 600, lon / 10000000, (lon % 10000000) / 600,
                r[8] / 10.0, (r[9] / 2) * 9 / 5 + 32, text(12).c_str(), text(76).c_str(), r[140], r[141], r[142]);
  m_secondLine = line;
}

uint32_t CBackupAviFile::GetSizeMiB() {
  CMyLock lock(&m_lock);
  return m_aviFile ? static_cast<uint32_t>(m_aviFile->pos / 1048576) : 0;
}

int64_t CBackupAviFile::BytesRemaining() {
  CMyLock lock(&m_lock);
  return m_aviFile ? vorn::record::avi::BytesRemaining(m_aviFile) : 0;
}

int CBackupAviFile::LastWriteError() {
  CMyLock lock(&m_lock);
  return m_lastWriteError;
}

bool CBackupAviFile::IsOpen() {
  CMyLock lock(&m_lock);
  return m_isOpen;
}
