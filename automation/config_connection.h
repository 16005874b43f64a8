#pragma once
// One connection of a CVORNConfig: the network object, the kept files and
// the list primitives of the settings over the first file. Internal.
#include <cstdint>
#include <mutex>
#include <string>

#include "imports/vornnet/vornnet.h"

class CVORNConfig;

// The Connect arguments as the network library gets them. Never logged.
struct ConfigParameters {
  int32_t clientKey = 0;
  char user[24] = {};
  char password[128] = {};
  char address[128] = {};
  uint16_t port = 0;
  uint16_t version = 1;
  uint16_t securityType = 0;
};

class ConfigConnection {
 public:
  enum State : int32_t { kClosed = 0, kLoginStarted = 1, kConfigReceived = 4, kLoggedOut = 9 };

  explicit ConfigConnection(CVORNConfig* owner) : owner_(owner) {}
  ~ConfigConnection();  // closes: files removed, network object destroyed

  // 0 when the login started, -1 otherwise.
  int Open(const ConfigParameters& parameters);
  void Close();
  // Library thread.
  static int OnConfigMessage(void* self, vornnet_msg_t* msg);

  int32_t GetState() const;
  int Apply();
  // Re-reads the first file's channel count (16 without a file).
  int16_t ReadChannelCount();
  int16_t ChannelCount() const;
  std::string FilePath(int index) const;  // 0 or 1; "" when none
  bool ValidChannel(int channel) const;

  // List primitives on the first file. Items are split at commas.
  std::string ReadValue(const char* section, const char* key) const;
  bool WriteValue(const char* section, const char* key, const std::string& value) const;
  // 0 with item `index` (leading blanks trimmed, cut to outSize - 1) in out,
  // -1 when the value is empty or has no such item.
  int GetListItem(const char* section, const char* key, int index, char* out, size_t outSize) const;
  std::string GetItem(const char* section, const char* key, int index, bool* found = nullptr) const;
  // Rebuilds `list` with blanks removed from every item, ", " between them,
  // item `index` replaced; -1 when there is no such item.
  static int ReplaceListItem(int index, std::string& list, const std::string& item);
  // 0 when written; 3 when the value is empty; -1 without that item or when
  // the file cannot be written.
  int SetListItem(const char* section, const char* key, int index, const std::string& item) const;
  // Pads the list with fillers so that it holds item channel - 1; the items
  // already there are kept.
  void EnsureList(const char* section, const char* key, int channel, const char* filler) const;

 private:
  void RemoveFiles();  // m_lock held
  void StoreFiles(const configfileinfo* files);

  CVORNConfig* owner_;
  CVornConfigNetCtrl* net_ = nullptr;
  ConfigParameters parameters_;
  mutable std::mutex m_lock;
  int32_t state_ = kClosed;     // guarded by m_lock
  int16_t channelCount_ = 0;    // guarded by m_lock
  int32_t fileCount_ = 0;       // guarded by m_lock
  std::string folder_;          // guarded by m_lock; the private folder, once made
  std::string files_[2];        // guarded by m_lock
};

// "%d\_": the key of a channel in a per-channel section.
std::string ChannelKey(int channel);
// The address as it may stand in a file name: [A-Za-z0-9._-], others "_".
std::string FileNameSafe(const std::string& text);
