#pragma once
// CBackupAviFile: turns one panel's received frames into one AVI file with a
// SAMI caption file. The video runs on a fixed 240-per-second time base kept
// on the frames' wall-clock stamps by empty frames between received frames;
// one caption a second carries the frame's local date and time; the audio
// starts with silence so that both streams begin together.
//
// Timeline: a gap of up to kMaxFillFrames is filled with empty frames; a
// longer gap (fills kMaxFillFrames) or a clock that goes back starts a new
// segment of the timeline right after the last frame, so a device clock jump
// neither floods the file nor stalls it. Captions follow the file's timeline.
//
// Threads: every operation takes the object's lock, so the panel's frame
// thread and a stop from the user-interface thread never interleave.
#include <cstdint>
#include <string>

#include "platform/base/sync.h"
#include "record/avi_file.h"

class CBackupAviFile {
 public:
  // The file's frame rate: fine enough that each frame lands within about
  // 4 ms of its time, whatever rate the device sends.
  static constexpr uint32_t kFileFrameRate = 240;
  static constexpr uint32_t kMaxFillFrames = 1200;  // 5 s at kFileFrameRate
  static constexpr uint32_t kSilencePiece = 65536;  // bytes per silence chunk

  CBackupAviFile();
  virtual ~CBackupAviFile();
  CBackupAviFile(const CBackupAviFile&) = delete;
  CBackupAviFile& operator=(const CBackupAviFile&) = delete;

  // kind: 0 plain, 1 H.264/H.265 (encodingType 7 gives "H265"), 2 ZIDE,
  // 3 uncompressed. sizeLimitMiB 0 = the writer's 2^31 bytes. The reserved
  // arguments and standardFlag are accepted and not used for writing.
  bool Open(const char* path, const char* captionPath, int32_t width, int32_t height, int32_t standardFlag, int16_t kind,
            int32_t encodingType, int32_t reserved1, bool hasVideo, bool hasAudio, bool captions,
            bool secondLineCaptions, int32_t reserved2, int32_t reserved3, int32_t audioBits, int32_t audioRate,
            const char* captionPrefix, uint32_t sizeLimitMiB);
  // Bytes of the frame written (the computed size for kind 3); 0 when the
  // frame was dropped (no key frame yet, a kind-3 buffer shorter than its
  // picture) or a write failed (`LastWriteError` tells which).
  int WriteVideoFrame(uint32_t length, bool isKey, const void* data, uint64_t timeMs, int32_t zoneMinutes,
                      bool daylight, int32_t encodingType, int32_t width, int32_t height);
  // 0, or -1 when there is no open audio stream or a write failed.
  int WriteAudioFrame(uint32_t length, const void* data, uint64_t timeMs);
  void Close();
  // Brings the file's header up to date now (the writer also does so at
  // least once a second while frames arrive).
  void Flush();

  void SetVideoSize(int32_t width, int32_t height);
  void WriteCaptionText(uint32_t second, const char* text);
  void SetSecondLine(const char* text);
  void SetGpsCaption(const uint8_t* record160);
  uint32_t GetSizeMiB();
  // Bytes the writer still accepts; the panel splits before the file is full.
  int64_t BytesRemaining();
  // The writer's code for the last write call (vorn::record::avi::ErrorCode), 0 when it
  // did not fail.
  int LastWriteError();
  bool IsOpen();

  // The caption time text of a frame time: local date and time, " DST" with
  // daylight, "Time Error" before 1970.
  static std::string CaptionTimeText(uint64_t timeMs, int32_t zoneMinutes, bool daylight);

 private:
  int WriteEmptyFrame();
  int WriteChunkForKind(const void* data, uint32_t length, bool isKey);

  CRITICAL_SECTION m_lock;
  // Guarded by m_lock.
  vorn::record::avi::AviFile* m_aviFile = nullptr;
  bool m_isOpen = false;
  int16_t m_kind = 0;
  int32_t m_width = 360, m_height = 243;
  int16_t m_bitCount = 24;
  float m_fps = 0;
  char m_compressor[8] = {};
  bool m_hasVideo = false, m_hasAudio = false, m_captions = false, m_secondLineCaptions = false;
  int32_t m_audioRate = 0, m_audioBits = 0;
  bool m_keySeen = false;
  bool m_started = false;
  uint64_t m_startMs = 0;
  uint32_t m_framesWritten = 0;
  uint64_t m_lastVideoMs = 0;
  // Origin of the current timeline segment: frame number and time stamp.
  uint32_t m_baseFrames = 0;
  uint64_t m_baseMs = 0;
  int64_t m_captionShiftSec = 0;  // file seconds minus wall seconds since the start
  int64_t m_lastCaptionElapsed = 0;
  uint64_t m_lastCaptionSecond = 0;
  bool m_audioStarted = false;
  uint64_t m_firstAudioMs = 0, m_lastAudioMs = 0;
  std::string m_path;
  std::string m_captionPrefix;
  std::string m_timeText, m_secondLine;
  int m_lastWriteError = 0;
};
