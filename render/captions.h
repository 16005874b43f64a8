#pragma once
// The texts a panel shows over its picture, built per frame. Pure functions:
// each writes into a bounded buffer and never past it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"

namespace vorn::render {

constexpr const char* kDefaultDateFormat = "%Y.%m.%d %H:%M:%S";
constexpr UINT kMsgRecordingLimit = 0x4D3;  // posted to the panel to stop a recording
// Ends the frame-rate line while the panel's pictures are decoded in hardware.
constexpr const char* kHardwareDecodeMark = " HW";

// The language texts these captions use, by string id.
struct CaptionTexts {
  std::string timeError = "Time Error";          // 61624
  std::string user = "User";                     // 61633
  std::string tampered = "Tampered";             // 61623
  std::string notTampered = "Not Tampered";      // 61668
  std::string flameDetected = "Flame Detected";  // 101
  std::string thermalDetected = "Thermal Detected";  // 378
};

struct CaptionTimeInput {
  bool timeSwitch = true;       // caption switch 3
  bool timezoneSwitch = false;  // caption switch 6
  int managerMode = 1;          // the viewer manager's mode (low bits of its flags word)
  int64_t headerTime = 0;       // the frame header's own time (seconds, UTC)
  int64_t displayTime = 0;      // the panel's display time (seconds, UTC)
  int16_t zoneMinutes = 0;      // the frame's zone offset (header zone A)
  uint8_t daylight = 0;         // the frame's daylight flag (header daylight A)
  std::string dateFormat = kDefaultDateFormat;  // the host's format, up to 23 characters
};
// The status-line text into out[size] (size >= 1); always terminated.
void FormatCaptionTime(const CaptionTimeInput& in, const CaptionTexts& texts, char* out, size_t size);

// The recording mark of the top-right caption. The limit latch posts the
// stop once per limit reached; the stop clears it.
struct RecordingMarkInput {
  bool recording = false;
  int64_t elapsedSeconds = 0;
  int64_t durationLimit = 0;  // RecDuration in seconds; 0 none
  bool ptzCapable = false;
  int presetGroup = -1;       // -1: no group name set
  int captionMode = 0;
};
// Returns true when the caller must post kMsgRecordingLimit now.
bool FormatRecordingMark(const RecordingMarkInput& in, bool* limitLatch, char* out, size_t size);

struct StreamInfoInput {
  const char* frameRateText = "";  // "25 fps"
  bool streamInfoSwitch = false;   // caption switch 9
  int width = 0, height = 0;
  bool yv12 = false;
  int encodingType = 0;            // header byte 33
  double bitRate = 0;              // bits per second
  bool keyFrame = false;
  const char* suffix = "";
};
// Bottom-right line 1.
void FormatStreamInfo(const StreamInfoInput& in, char* out, size_t size);
// The codec mark of an encoding type: "J", "M", "H4", "H5" or "W".
const char* CodecMark(int encodingType);

// The event marks of a frame: walk the panel's event map with the frame's mask.
struct EventMarks {
  bool motion = false, sensor = false, flame = false, thermal = false;
  char sensorText[80] = {};  // " S1 S3"
};
// entries: the event map (low byte index, next byte type; top byte 0xF0 for
// a group with first index and count in bytes 0 and 1 and kind in byte 2).
EventMarks BuildEventText(const uint32_t* entries, uint32_t count, uint64_t mask, int eventSource);

// GPS text from the frame's GPS trailer fields.
struct GpsFields {
  char state = 'X';  // 'A', 'V' or other
  std::string id, driverId, latitude, longitude, speed;
  bool present = false;  // the last frame carried a GPS block
};
void FormatGpsText(const GpsFields& gps, char* out, size_t size);

// Copies at most size - 1 bytes and terminates; for device-supplied texts.
void CopyBounded(char* out, size_t size, const char* text);
// A camera title without its trailing blanks, bounded.
void CopyTitle(char* out, size_t size, const char* title, size_t titleCapacity);

}  // namespace vorn::render
