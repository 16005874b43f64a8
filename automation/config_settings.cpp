// The per-channel settings of CVORNConfig over the first kept file. Values
// for all channels share one key as a comma-separated list, one item per
// channel; a per-channel section has one key per channel ("3\_").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "automation/config_connection.h"
#include "automation/vorn_config.h"
#include "platform/registry/profile.h"

namespace {

constexpr const char* kGeneral = "General";

std::vector<std::string> SplitAtCommas(const std::string& value) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    items.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

template <size_t N>
void CopyCut(char (&out)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

std::string ConfigConnection::ReadValue(const char* section, const char* key) const {
  const std::string file = FilePath(0);
  if (file.empty()) return {};
  // Sized to fit: a list longer than a fixed buffer would lose items when
  // it is written back.
  std::vector<char> buffer(std::max<size_t>(size_t(std::max<int16_t>(ChannelCount(), 1)) * 10, 256));
  for (;;) {
    const DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(), DWORD(buffer.size()), file.c_str());
    if (n + 1 < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

bool ConfigConnection::WriteValue(const char* section, const char* key, const std::string& value) const {
  const std::string file = FilePath(0);
  return !file.empty() && WritePrivateProfileStringA(section, key, value.c_str(), file.c_str());
}

std::string ConfigConnection::GetItem(const char* section, const char* key, int index, bool* found) const {
  if (found) *found = false;
  const std::string value = ReadValue(section, key);
  if (value.empty() || index < 0) return {};
  const std::vector<std::string> items = SplitAtCommas(value);
  if (size_t(index) >= items.size()) return {};
  std::string item = items[size_t(index)];
  item.erase(0, item.find_first_not_of(" \t") == std::string::npos ? item.size() : item.find_first_not_of(" \t"));
  if (found) *found = true;
  return item;
}

int ConfigConnection::GetListItem(const char* section, const char* key, int index, char* out, size_t outSize) const {
  bool found = false;
  const std::string item = GetItem(section, key, index, &found);
  if (!found) return -1;
  if (out && outSize) {
    const size_t n = std::min(item.size(), outSize - 1);
    std::memcpy(out, item.data(), n);
    out[n] = '\0';
  }
  return 0;
}

int ConfigConnection::ReplaceListItem(int index, std::string& list, const std::string& item) {
  std::vector<std::string> items = SplitAtCommas(list);
  for (std::string& each : items) std::erase_if(each, IsBlank);
  if (index < 0 || size_t(index) >= items.size()) return -1;
  items[size_t(index)] = item;
  list = Join(items);
  return 0;
}

int ConfigConnection::SetListItem(const char* section, const char* key, int index, const std::string& item) const {
  std::string value = ReadValue(section, key);
  if (value.empty()) return 3;
  if (ReplaceListItem(index, value, item) != 0) return -1;
  return WriteValue(section, key, value) ? 0 : -1;
}

void ConfigConnection::EnsureList(const char* section, const char* key, int channel, const char* filler) const {
  if (GetListItem(section, key, channel - 1, nullptr, 0) == 0) return;
  const std::string value = ReadValue(section, key);
  std::vector<std::string> items;
  if (!value.empty()) items = SplitAtCommas(value);
  // The other channels' values stay; only the missing items are filled.
  std::string padded = value;
  for (size_t i = items.size(); i < size_t(channel); ++i) padded += (padded.empty() ? "" : ", ") + std::string(filler);
  WriteValue(section, key, padded);
}

// --- CVORNConfig per-channel members ---

namespace {

int ToInt(const std::string& text, int fallback) { return text.empty() ? fallback : std::atoi(text.c_str()); }

}  // namespace

short CVORNConfig::GetFrameRate(short channel) {
  if (!connection_ || !connection_->ValidChannel(channel)) return -1;
  const std::string first = connection_->FilePath(0);
  const int cameraType = int(GetPrivateProfileIntA(kGeneral, "general_camera_type", 0, first.c_str()));
  bool found = false;
  const std::string item =
      connection_->GetItem("record_program_normal_framerate", ChannelKey(channel).c_str(), 0, &found);
  return short(found ? std::atoi(item.c_str()) : cameraType ? 25 : 30);
}

int CVORNConfig::SetFrameRate(short channel, short fps) {
  if (!connection_ || !connection_->ValidChannel(channel) || fps < 0 || fps > 30) return -1;
  char value[64];
  std::snprintf(value, sizeof value, "%d, 1, 0, 15, 1, 0, 7, 1, 0", fps);
  const std::string key = ChannelKey(channel);
  const bool ok = connection_->WriteValue("record_program_normal_framerate", key.c_str(), value) &&
                  connection_->WriteValue("record_program_event_framerate", key.c_str(), value);
  return ok ? 0 : -1;
}

short CVORNConfig::GetQuality(short channel) {
  if (!connection_ || !connection_->ValidChannel(channel)) return -1;
  bool found = false;
  const std::string item = connection_->GetItem("record_program_normal_quality", ChannelKey(channel).c_str(), 0, &found);
  return short(found ? 10 - std::atoi(item.c_str()) : 3);
}

int CVORNConfig::SetQuality(short channel, short quality) {
  if (!connection_ || !connection_->ValidChannel(channel) || quality < 1 || quality > 10) return -1;
  char value[64];
  std::snprintf(value, sizeof value, "%d, 3, 3, 4, 4, 4, 5, 5, 5", 10 - quality);
  const std::string key = ChannelKey(channel);
  const bool ok = connection_->WriteValue("record_program_normal_quality", key.c_str(), value) &&
                  connection_->WriteValue("record_program_event_quality", key.c_str(), value);
  return ok ? 0 : -1;
}

namespace {

// A setting of the "General" section whose key lists one item per channel.
short GetChannelNumber(ConfigConnection* c, short channel, const char* key, int fallback) {
  if (!c || !c->ValidChannel(channel)) return -1;
  return short(ToInt(c->GetItem(kGeneral, key, channel - 1), fallback));
}

int SetChannelItem(ConfigConnection* c, short channel, const char* key, const char* filler, const std::string& item) {
  c->EnsureList(kGeneral, key, channel, filler);
  return c->SetListItem(kGeneral, key, channel - 1, item);
}

int SetChannelNumber(ConfigConnection* c, short channel, const char* key, const char* filler, int value, int low,
                     int high) {
  if (!c || !c->ValidChannel(channel) || value < low || value > high) return -1;
  return SetChannelItem(c, channel, key, filler, std::to_string(value));
}

bool ChannelFlag(ConfigConnection* c, short channel, const char* key, bool fallback) {
  bool found = false;
  const std::string item = c->GetItem(kGeneral, key, channel - 1, &found);
  return found ? item == "true" : fallback;
}

}  // namespace

short CVORNConfig::GetBrightness(short channel) { return GetChannelNumber(connection_, channel, "camera_brightness", 0); }
int CVORNConfig::SetBrightness(short channel, short value) {
  return SetChannelNumber(connection_, channel, "camera_brightness", "0", value, -8, 7);
}
short CVORNConfig::GetContrast(short channel) { return GetChannelNumber(connection_, channel, "camera_contrast", 0); }
int CVORNConfig::SetContrast(short channel, short value) {
  return SetChannelNumber(connection_, channel, "camera_contrast", "0", value, -8, 7);
}
short CVORNConfig::GetMotionSensitivity(short channel) {
  return GetChannelNumber(connection_, channel, "motion_sensitivity", 5);
}
int CVORNConfig::SetMotionSensitivity(short channel, short value) {
  return SetChannelNumber(connection_, channel, "motion_sensitivity", "5", value, 0, 11);
}

bool CVORNConfig::GetMotionActive(short channel) {
  if (!connection_) return false;
  if (!connection_->ValidChannel(channel)) return true;
  return ChannelFlag(connection_, channel, "motion_active", true);
}

int CVORNConfig::SetMotionActive(short channel, bool on) {
  if (!connection_ || !connection_->ValidChannel(channel)) return -1;
  return SetChannelItem(connection_, channel, "motion_active", "true", on ? "true" : "false");
}

int CVORNConfig::GetMotionArea(short channel, unsigned char (*area)[kMotionColumns]) {
  if (!connection_) return 0;
  if (!connection_->ValidChannel(channel) || !area) return -1;
  const std::string key = ChannelKey(channel);
  for (int c = 0; c < kMotionColumns; ++c) {
    bool found = false;
    const std::string item = connection_->GetItem("motion_area", key.c_str(), c, &found);
    if (!found) {
      for (int r = 0; r < kMotionRows; ++r) std::memset(area[r], 1, kMotionColumns);
      continue;
    }
    const long value = std::atol(item.c_str());
    for (int r = 0; r < kMotionRows; ++r) area[r][c] = uint8_t((value >> r) & 1);
  }
  return 0;
}

int CVORNConfig::SetMotionArea(short channel, unsigned char (*area)[kMotionColumns]) {
  if (!connection_ || !connection_->ValidChannel(channel) || !area) return -1;
  const std::string key = ChannelKey(channel);
  if (connection_->ReadValue("motion_area", key.c_str()).empty())
    connection_->WriteValue("motion_area", key.c_str(),
                            "32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767");
  for (int c = 0; c < kMotionColumns; ++c) {
    int mask = 0;
    for (int r = 0; r < kMotionRows; ++r) mask |= (area[r][c] ? 1 : 0) << r;
    connection_->SetListItem("motion_area", key.c_str(), c, std::to_string(mask));
  }
  return 0;
}

int CVORNConfig::GetPrivacyZone(short channel, privacyzoneinfo_t* zones) {
  if (!connection_) return 0;
  if (!connection_->ValidChannel(channel) || !zones) return -1;
  *zones = privacyzoneinfo_t{};
  const std::string key = ChannelKey(channel);
  for (int k = 0; k < 4; ++k) {
    char item[32];
    if (connection_->GetListItem("camera_privacy", key.c_str(), k, item, sizeof item) != 0) continue;
    int32_t* r = zones->rect[zones->count];
    if (std::sscanf(item, "@Rect(%d %d %d %d", &r[0], &r[1], &r[2], &r[3]) == 4) ++zones->count;
    else std::memset(r, 0, sizeof(int32_t) * 4);
  }
  return 0;
}

int CVORNConfig::SetPrivacyZone(short channel, privacyzoneinfo_t* zones) {
  if (!connection_ || !connection_->ValidChannel(channel) || !zones) return -1;
  if (zones->count < 0 || zones->count > 4) return -1;
  std::string value;
  for (int k = 0; k < zones->count; ++k) {
    const int32_t* r = zones->rect[k];
    if (r[0] < 0 || r[0] > 1920 || r[1] < 0 || r[1] > 1080 || r[2] < 0 || r[2] > 1080 || r[3] < 0 || r[3] > 1080)
      return -1;
    char item[64];
    std::snprintf(item, sizeof item, "@Rect(%d %d %d %d)", r[0], r[1], r[2], r[3]);
    value += (k ? ", " : "") + std::string(item);
  }
  if (zones->count == 0) value = "@Invalid()";
  return connection_->WriteValue("camera_privacy", ChannelKey(channel).c_str(), value) ? 0 : -1;
}

namespace {
constexpr const char* kFisheyeMeasures[4] = {"camera_fisheye_hoffset", "camera_fisheye_voffset",
                                             "camera_fisheye_inner_radius", "camera_fisheye_outer_radius"};
}

int CVORNConfig::GetFishEyeInfo(short channel, fisheyeinfo_t* info) {
  if (!connection_) return 0;
  if (!connection_->ValidChannel(channel) || !info) return -1;
  info->enabled = ChannelFlag(connection_, channel, "camera_fisheye_en", true);
  float* measures[4] = {&info->hoffset, &info->voffset, &info->innerRadius, &info->outerRadius};
  for (int i = 0; i < 4; ++i) {
    const std::string item = connection_->GetItem(kGeneral, kFisheyeMeasures[i], channel - 1);
    *measures[i] = item.empty() ? 0.0f : float(std::atof(item.c_str()));
  }
  info->startAngle = float(ToInt(connection_->GetItem(kGeneral, "camera_fisheye_startangle", channel - 1), 0));
  return 0;
}

int CVORNConfig::SetFishEyeInfo(short channel, fisheyeinfo_t* info) {
  if (!connection_ || !connection_->ValidChannel(channel) || !info) return -1;
  const float measures[4] = {info->hoffset, info->voffset, info->innerRadius, info->outerRadius};
  for (float m : measures)
    if (!(m >= 0 && m <= 100)) return -1;
  if (!(info->startAngle >= 0 && info->startAngle <= 360)) return -1;
  SetChannelItem(connection_, channel, "camera_fisheye_en", "false", info->enabled ? "true" : "false");
  for (int i = 0; i < 4; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(measures[i]));
    SetChannelItem(connection_, channel, kFisheyeMeasures[i], "50.0", text);
  }
  SetChannelItem(connection_, channel, "camera_fisheye_startangle", "0", std::to_string(int(info->startAngle)));
  return 0;
}

int CVORNConfig::GetCameraInfo(short channel, camerainfo_t* info) {
  if (!connection_) return 0;
  if (!connection_->ValidChannel(channel) || !info) return -1;
  *info = camerainfo_t{};
  info->status = ChannelFlag(connection_, channel, "camera_status", true) ? 1 : 0;
  CopyCut(info->name, connection_->GetItem(kGeneral, "camera_name", channel - 1));
  CopyCut(info->address, connection_->GetItem(kGeneral, "camera_url", channel - 1));
  info->port = uint16_t(ToInt(connection_->GetItem(kGeneral, "camera_port", channel - 1), 0));
  CopyCut(info->uid, connection_->GetItem(kGeneral, "camera_uid", channel - 1));
  CopyCut(info->password, connection_->GetItem(kGeneral, "camera_password", channel - 1));
  return 0;
}
