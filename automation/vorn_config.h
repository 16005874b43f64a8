#pragma once
// CVORNConfig: reads and changes the settings of a networked video device.
// It logs in through the network library's configuration client, receives
// the device's configuration as one or two ini files, keeps them as private
// temporary files (a folder of mode 0700 made for the connection, files 0600,
// removed on Disconnect and destruction), lets the caller read and edit
// settings per video channel, and sends the files back on Apply. Exported from
// libvornmonitor.so for other programs.
//
// Threads: the callbacks run on the network library's thread; every other
// member runs on the caller's thread. A caller that edits settings while a
// configuration delivery may be arriving serialises the two itself (wait for
// the ack callback with status 0 before reading or editing).
//
// Nothing here logs the login or the parameter block.
#include <cstdint>

#define VORN_CONFIG_EXPORT __attribute__((visibility("default")))

// The motion grid: 15 rows of 10 cells, each 0 or 1.
constexpr int kMotionRows = 15, kMotionColumns = 10;

struct privacyzoneinfo_t {
  int16_t count = 0;       // 0 to 4
  int32_t rect[4][4] = {};  // x, y, width, height
};

struct fisheyeinfo_t {
  uint16_t reserved = 0;  // left as the caller set it
  bool enabled = false;
  float hoffset = 0, voffset = 0, innerRadius = 0, outerRadius = 0, startAngle = 0;
};

struct camerainfo_t {
  int32_t status = 0;
  char name[64] = {};
  char address[64] = {};
  uint16_t port = 0;
  char uid[32] = {};
  char password[32] = {};
};

class ConfigConnection;

class VORN_CONFIG_EXPORT CVORNConfig {
 public:
  using Callback = void (*)(long clientKey, long value, void* arg);

  CVORNConfig();
  ~CVORNConfig();  // runs Disconnect
  CVORNConfig(const CVORNConfig&) = delete;
  CVORNConfig& operator=(const CVORNConfig&) = delete;

  void SetArg(void* arg);
  // Status 0 when the configuration arrived ("Connect OK"), 1 when the device
  // applied what Apply sent.
  void SetAckCallback(Callback callback);
  // The error codes of GetErrorLogString.
  void SetErrorCallback(Callback callback);
  void SetClientKey(long key);

  // Starts the login (a previous connection is closed first): 0 when started,
  // -1 when the client could not be made or the login not started (no
  // callback then). The configuration arrives later (ack status 0).
  int Connect(char* address, short port, char* user, char* password, short securityType);
  int Disconnect();  // always 0
  // Sends the kept files back: 0 when handed to the network library; -15
  // with no configuration held (or the library refused the request); -14
  // when a kept file cannot be read.
  int Apply();

  static char* GetAckLogString(int status);
  static char* GetErrorLogString(int code);
  // -1 without a connection; else "general_videochannel_number" read again
  // from the first file (16 while no file is kept), which becomes the channel
  // count the per-channel members check against.
  short GetVideoChannelCount();

  // Per channel (1 to the channel count); -1 for a channel out of range, a
  // value out of range, or no connection, and nothing is written.
  short GetFrameRate(short channel);
  int SetFrameRate(short channel, short fps);           // 0 to 30
  short GetQuality(short channel);
  int SetQuality(short channel, short quality);         // 1 to 10
  short GetBrightness(short channel);
  int SetBrightness(short channel, short value);        // -8 to 7
  short GetContrast(short channel);
  int SetContrast(short channel, short value);          // -8 to 7
  bool GetMotionActive(short channel);                  // true when unknown
  int SetMotionActive(short channel, bool on);
  short GetMotionSensitivity(short channel);
  int SetMotionSensitivity(short channel, short value); // 0 to 11
  int GetMotionArea(short channel, unsigned char (*area)[kMotionColumns]);
  int SetMotionArea(short channel, unsigned char (*area)[kMotionColumns]);
  int GetPrivacyZone(short channel, privacyzoneinfo_t* zones);
  int SetPrivacyZone(short channel, privacyzoneinfo_t* zones);  // at most 4
  int GetFishEyeInfo(short channel, fisheyeinfo_t* info);
  int SetFishEyeInfo(short channel, fisheyeinfo_t* info);
  int GetCameraInfo(short channel, camerainfo_t* info);

  // The kept files' paths ("" when none); tests and diagnostics.
  const char* GetConfigFilePath(int index) const;

 private:
  friend class ConfigConnection;
  void* arg_ = nullptr;
  Callback ackCallback_ = nullptr;
  Callback errorCallback_ = nullptr;
  long clientKey_ = 0;
  ConfigConnection* connection_ = nullptr;
};
