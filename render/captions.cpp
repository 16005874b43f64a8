/*
 * Builds the caption texts laid over a picture: title, time, recording mark, stream details, event
 * marks and position. Each formatter composes its text from plain input values and passes it
 * through CopyBounded, so the caller's buffer ends in a zero byte and longer text is cut. A null
 * or zero-sized buffer is left alone. Nothing is kept between calls; the one lasting state is the
 * recording latch, which the caller owns.
 */
#include "render/captions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vorn::render {

void CopyBounded(char* out, size_t size, const char* text) {
  if (!out || size == 0) return;
  // One byte is held back for the terminator: "abcdef" into a size of 4 gives "abc". Null text
  // gives an empty string.
  size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

void CopyTitle(char* out, size_t size, const char* title, size_t capacity) {
  if (!out || size == 0) return;
  // The title may fill its field without a terminator, so no more than capacity bytes are looked
  // at.
  size_t n = title ? strnlen(title, capacity) : 0;
  while (n > 0 && title[n - 1] == ' ') --n;
  // The cut comes after the trimming, so a shortened title can still end in a blank.
  n = std::min(n, size - 1);
  if (n) std::memcpy(out, title, n);
  out[n] = 0;
}

void FormatCaptionTime(const CaptionTimeInput& in, const CaptionTexts& texts, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  std::string text;
  if (in.timeSwitch) {
    // Zone and daylight offsets are added to the seconds themselves: 540 minutes adds 32400.
    int64_t t = (in.managerMode == 3 ? in.headerTime : in.displayTime) + int64_t(in.zoneMinutes) * 60;
    if (in.daylight) t += 3600;
    if (t > 0) {
      const time_t tt = time_t(t);
      std::tm tm{};
      // The shift is already in t, so the UTC conversion is the right one; a local one would add
      // the machine's own zone on top.
      gmtime_r(&tt, &tm);
      // A host format can make the text long; the buffer cuts it, never overflows.
      char buffer[256];
      const std::string format = in.dateFormat.empty() ? kDefaultDateFormat : in.dateFormat;
      const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
      // strftime returns 0 when the result does not fit, so the count, not a terminator, decides
      // what is copied.
      text.assign(buffer, n);
      if (in.daylight) text += " DST";
    } else {
      text = texts.timeError;
    }
  }
  // Independent of the time switch: the zone can stand alone, or follow the time error text.
  if (in.timezoneSwitch && in.managerMode >= 1 && in.managerMode <= 3 && in.zoneMinutes != 0) {
    // The sign is taken off first so that it prints once: -330 gives " -05:30".
    const int minutes = in.zoneMinutes < 0 ? -in.zoneMinutes : in.zoneMinutes;
    char zone[16];
    std::snprintf(zone, sizeof zone, " %c%02d:%02d", in.zoneMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
    text += zone;
  }
  CopyBounded(out, size, text.c_str());
}

// Returns true just once, on the call that finds the limit reached and sets the latch. The latch
// is not cleared here, so the caller must reset it before another recording can report its end;
// without a latch the result stays false.
bool FormatRecordingMark(const RecordingMarkInput& in, bool* latch, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  bool post = false;
  std::string text;
  if (in.recording) {
    // A limit of 0 or less means no limit.
    if (in.durationLimit > 0 && in.elapsedSeconds >= in.durationLimit) {
      text = "REC END";
      if (latch && !*latch) {
        *latch = true;
        post = true;
      }
    } else {
      const int64_t s = in.elapsedSeconds < 0 ? 0 : in.elapsedSeconds;
      char buffer[32];
      // Hours appear from 3600 seconds on: 3599 gives "REC 59:59", 3661 gives "REC 01:01:01".
      // Hours wrap at 100 to keep two digits.
      if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "REC %02d:%02d", int(s / 60), int(s % 60));
      else
        std::snprintf(buffer, sizeof buffer, "REC %02d:%02d:%02d", int(s / 3600 % 100), int(s / 60 % 60), int(s % 60));
      text = buffer;
    }
  }
  // Added whether or not a recording runs. A preset group, 0 included, takes precedence over the
  // plain PTZ mark.
  if (in.ptzCapable) {
    char buffer[24];
    if (in.presetGroup >= 0) {
      std::snprintf(buffer, sizeof buffer, " GM%d", in.presetGroup);
      text += buffer;
    } else if (in.captionMode == 1) {
      text += " PTZ";
    }
  }
  CopyBounded(out, size, text.c_str());
  return post;
}

const char* CodecMark(int type) {
  switch (type) {
    case 3: return "J";
    case 4:
    case 5: return "M";
    case 6: return "H4";
    case 7: return "H5";
    default: return "W";
  }
}

void FormatStreamInfo(const StreamInfoInput& in, char* out, size_t size) {
  if (!out || size == 0) return;
  std::string text = in.frameRateText ? in.frameRateText : "";
  if (in.streamInfoSwitch) {
    char picture[24];
    std::snprintf(picture, sizeof picture, "%dx%d", in.width, in.height);
    char buffer[160];
    // The rate is divided by 1024 and padded to four characters, so 1536 prints as " 1.5".
    std::snprintf(buffer, sizeof buffer, " %s, %s, %s, %4.1f%s, %s", picture, in.yv12 ? "Y" : "G", CodecMark(in.encodingType),
                  in.bitRate / 1024.0, in.keyFrame ? " R" : "", in.suffix ? in.suffix : "");
    text += buffer;
  }
  CopyBounded(out, size, text.c_str());
}

namespace {

// Sources that send a fixed four-bit event word instead of an event map.
constexpr int kFixedEventSource = 101;
// The event map's width: one mask bit per entry.
constexpr uint32_t kEventMapEntries = 64;
// Entry layout: top byte 0xF0 marks a group entry (first index, count, kind);
// other entries carry their index in the low byte and their type above it.
constexpr uint32_t kGroupEntryTag = 0xF0;
enum EventEntryType { kTypeSensor = 16, kTypeMotion = 18, kTypeFlame = 115, kTypeThermal = 118 };
enum SensorGroupKind { kGroupFlame = 1, kGroupThermal = 2 };

}  // namespace

// Collects the events whose mask bits are set. The fixed source reads four mask bits directly and
// ignores the entries; for other sources bit i selects entries[i], and a sensor inside a flame or
// thermal group is reported as that kind instead of by its number.
EventMarks BuildEventText(const uint32_t* entries, uint32_t count, uint64_t mask, int eventSource) {
  EventMarks m;
  std::string sensors;
  if (eventSource == kFixedEventSource) {
    m.motion = mask & 1;
    if (mask & 2) m.sensor = true, sensors = " S1";
    m.flame = mask & 4;
    m.thermal = mask & 8;
  } else if (entries) {
    // The cap also keeps the shift below 64, beyond which shifting a 64-bit mask is undefined.
    count = std::min<uint32_t>(count, kEventMapEntries);
    for (uint32_t i = 0; i < count; ++i) {
      if (!(mask >> i & 1)) continue;
      const uint32_t e = entries[i];
      if ((e >> 24) == kGroupEntryTag) continue;  // group entries carry no event of their own
      const int index = int(e & 0xFF), type = int(e >> 8 & 0xFF);
      if (type == kTypeMotion) {
        m.motion = true;
      } else if (type == kTypeSensor) {
        int groupKind = 0;
        // Groups are searched without regard to their own mask bits, and the last one that covers
        // the index wins. Entry 0xF0010304 starts at 4, spans 3 and has kind 1, so sensors 4 to 6
        // count as flame.
        for (uint32_t g = 0; g < count; ++g) {
          const uint32_t ge = entries[g];
          if ((ge >> 24) != kGroupEntryTag) continue;
          const int first = int(ge & 0xFF), n = int(ge >> 8 & 0xFF);
          if (index >= first && index < first + n) groupKind = int(ge >> 16 & 0xFF);
        }
        if (groupKind == kGroupFlame) {
          m.flame = true;
        } else if (groupKind == kGroupThermal) {
          m.thermal = true;
        } else {
          char s[8];
          // Index 0 is written without a number; entry 0x1005 (type 16, index 5) gives " S5".
          if (index == 0) std::snprintf(s, sizeof s, " S");
          else std::snprintf(s, sizeof s, " S%d", index);
          sensors += s;
          m.sensor = true;
        }
      } else if (type == kTypeFlame) {
        m.flame = true;
      } else if (type == kTypeThermal) {
        m.thermal = true;
      }
    }
  }
  // With many sensors the list is cut to the field; the flags still cover them all.
  CopyBounded(m.sensorText, sizeof m.sensorText, sensors.c_str());
  return m;
}

void FormatGpsText(const GpsFields& g, char* out, size_t size) {
  if (!out || size == 0) return;
  char buffer[512];
  if (g.state == 'V') {
    std::snprintf(buffer, sizeof buffer, "[V] ID: %s\nDriver ID : %s\nGPS isn't available.", g.id.c_str(), g.driverId.c_str());
  } else if (g.state == 'A') {
    // Stays 0 when the speed text does not start with a number, so the line reads "SPEED: 0.00".
    double speed = 0;
    std::sscanf(g.speed.c_str(), "%lf", &speed);
    std::snprintf(buffer, sizeof buffer, "[A] ID: %s\nDriver ID : %s\nLA : %s\nLO : %s\nSPEED: %.02f", g.id.c_str(),
                  g.driverId.c_str(), g.latitude.c_str(), g.longitude.c_str(), speed);
  } else {
    // Any state other than 'V' or 'A' ends here, and the position fields are not used.
    std::snprintf(buffer, sizeof buffer, "[X] ID: %s\nDriver ID : %s\nGPS doesn't operate. ", g.id.c_str(), g.driverId.c_str());
  }
  CopyBounded(out, size, buffer);
}

}  // namespace vorn::render
