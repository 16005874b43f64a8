/*
 * Fetches a device's configuration over the network library, keeps it as private temporary files
 * and sends the files back on request. Connect builds a ConfigConnection and starts a login; the
 * rest arrives as messages in OnConfigMessage, where the login reply requests the files,
 * StoreFiles writes them and the host's ack callback gets 0. Apply then reads the files back from
 * disk, so edits made to them in between are what goes out. The state, paths and channel count are
 * shared between the library's thread and the caller's, under m_lock.
 */
#include "automation/vorn_config.h"

#include <cstring>
#include <vector>

#include "automation/config_connection.h"
#include "platform/base/file.h"
#include "platform/base/file_io.h"
#include "platform/base/private_files.h"
#include "platform/registry/profile.h"

namespace {

template <size_t N>
void CopyText(char (&out)[N], const char* text) {
  // strncpy writes no terminator when the text fills the N - 1 bytes, so the last byte is set
  // separately. Longer text is cut and null becomes an empty string.
  std::strncpy(out, text ? text : "", N - 1);
  out[N - 1] = '\0';
}

}  // namespace

// The C++ escape stands for one backslash, so channel 3 gives the prefix 3\_ with a single
// backslash.
std::string ChannelKey(int channel) { return std::to_string(channel) + "\\_"; }

std::string FileNameSafe(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    // Replacing separators keeps the result a single path component: "cam:80/a" becomes
    // "cam_80_a". Different inputs can give the same name.
    if (!ok) c = '_';
  }
  return out;
}

// --- ConfigConnection ---

ConfigConnection::~ConfigConnection() { Close(); }

int ConfigConnection::Open(const ConfigParameters& parameters) {
  parameters_ = parameters;
  {
    std::lock_guard lock(m_lock);
    state_ = kClosed;
  }
  if (!CreateVornConfigNetCtrl(&net_, parameters_.address, parameters_.port, parameters_.user,
                               parameters_.password))
    return -1;
  // Registered before Login, so the handler is in place when the login reply comes.
  net_->RegisterMessageCallback(2, &ConfigConnection::OnConfigMessage, this);
  net_->SetUserDefinedValue(uint32_t(parameters_.clientKey));
  net_->SetSecurityType(parameters_.securityType);
  if (net_->Login(parameters_.user, parameters_.password, 1) < 0) return -1;
  std::lock_guard lock(m_lock);
  state_ = kLoginStarted;
  return 0;
}

void ConfigConnection::Close() {
  if (net_) {
    // Disconnect waits for a running callback, so none touches the files
    // after this.
    net_->Disconnect();
    DestroyVornConfigNetCtrl(&net_);
  }
  std::lock_guard lock(m_lock);
  RemoveFiles();
  state_ = kClosed;
}

// Expects m_lock to be held by the caller, as Close and StoreFiles do.
void ConfigConnection::RemoveFiles() {
  for (std::string& path : files_) path.clear();
  fileCount_ = 0;
  if (folder_.empty()) return;
  // The folder is ours alone: the kept files and the profile layer's lock
  // and staging files are all there is in it.
  for (const plat::FolderEntry& e : plat::ListFolder(folder_)) plat::RemoveFile(plat::JoinPath(folder_, e.name));
  // Works on an empty folder, hence the removal of its entries first.
  plat::RemoveEmptyFolder(folder_);
  folder_.clear();
}

int32_t ConfigConnection::GetState() const {
  std::lock_guard lock(m_lock);
  return state_;
}

int16_t ConfigConnection::ChannelCount() const {
  std::lock_guard lock(m_lock);
  return channelCount_;
}

std::string ConfigConnection::FilePath(int index) const {
  std::lock_guard lock(m_lock);
  return index >= 0 && index < 2 ? files_[index] : std::string();
}

bool ConfigConnection::ValidChannel(int channel) const { return channel >= 1 && channel <= ChannelCount(); }

int16_t ConfigConnection::ReadChannelCount() {
  const std::string first = FilePath(0);
  // 16 stands in both when no file is kept and when the file lacks the key.
  const int16_t count =
      first.empty() ? 16 : int16_t(GetPrivateProfileIntA("General", "general_videochannel_number", 16, first.c_str()));
  std::lock_guard lock(m_lock);
  channelCount_ = count;
  return count;
}

void ConfigConnection::StoreFiles(const configfileinfo* files) {
  {
    std::lock_guard lock(m_lock);
    RemoveFiles();
    const std::optional<std::string> folder = plat::MakePrivateFolder(plat::TempDirectory(), "vornconfig-");
    folder_ = folder.value_or("");
    // There are two path slots, so a delivery announcing 5 files keeps the first 2.
    const uint32_t count = std::min<uint32_t>(files->count, 2);
    fileCount_ = int32_t(count);
    const uint8_t* data[2] = {files->file1, files->file2};
    const uint32_t size[2] = {files->size1, files->size2};
    for (uint32_t i = 0; i < count; ++i) {
      // The path is kept even when the file cannot be made, so that Apply
      // reports it.
      files_[i] = plat::JoinPath(folder_.empty() ? "/nonexistent" : folder_,
                                 "configfile" + std::to_string(i + 1) + "_" + FileNameSafe(parameters_.address) + ".tmp");
      if (folder_.empty()) continue;
      plat::FileHandle file = plat::FileHandle::CreateNew(files_[i]);
      // A null pointer with a nonzero size writes nothing and leaves the new file empty.
      if (file.IsValid() && (size[i] == 0 || data[i])) file.WriteAt(0, data[i], size[i]);
    }
  }
  // Called after the block above has released m_lock, because it takes that lock itself, first
  // through FilePath.
  ReadChannelCount();
  std::lock_guard lock(m_lock);
  state_ = kConfigReceived;
}

int ConfigConnection::OnConfigMessage(void* arg, vornnet_msg_t* msg) {
  auto* self = static_cast<ConfigConnection*>(arg);
  CVORNConfig* owner = self->owner_;
  // Read anew for each message, so a later SetClientKey changes what the callbacks report, while
  // the value given to the network client stays as it was at Connect.
  const long key = owner->clientKey_;
  if (msg->type == VORNNET_MSG_ERROR && msg->error) {
    // The cast makes high codes negative: 0xF0000001 reaches the host as -268435455, which
    // GetErrorLogString turns back into the same unsigned value.
    if (owner->errorCallback_) owner->errorCallback_(key, long(int32_t(msg->error->code)), owner->arg_);
  } else if (msg->type == VORNNET_MSG_REPLY) {
    switch (msg->param) {
      case CONFIG_LOGGED_IN:
        if (self->net_) self->net_->GetConfigFile();
        break;
      case CONFIG_LOGGED_OUT: {
        std::lock_guard lock(self->m_lock);
        // The files stay on disk and FilePath still returns them, but Apply answers -15 from here
        // on.
        self->state_ = kLoggedOut;
        break;
      }
      case CONFIG_APPLIED:
        if (owner->ackCallback_) owner->ackCallback_(key, 1, owner->arg_);
        break;
      case CONFIG_FILES:
        if (msg->payload) {
          self->StoreFiles(static_cast<const configfileinfo*>(msg->payload));
          // Sent after StoreFiles has returned and released m_lock, so the host may read paths or
          // call Apply in response.
          if (owner->ackCallback_) owner->ackCallback_(key, 0, owner->arg_);
        }
        break;
      default: break;
    }
  }
  // Comes last because the error and payload used above belong to the message.
  if (msg->sender) msg->sender->FreeMessage(msg);
  return 0;
}

int ConfigConnection::Apply() {
  std::vector<std::vector<uint8_t>> contents;
  {
    std::lock_guard lock(m_lock);
    if (state_ != kConfigReceived) return -15;
    for (int i = 0; i < fileCount_; ++i) {
      plat::FileHandle file = plat::OpenPrivateFile(files_[i], plat::PrivateOpen::Read);
      if (!file.IsValid()) return -14;
      std::vector<uint8_t> bytes(file.Size().value_or(0));
      // A short read counts as failure, so a truncated file is not sent as a whole one.
      if (!bytes.empty() && file.Read(bytes.data(), bytes.size()).value_or(0) != bytes.size()) return -14;
      contents.push_back(std::move(bytes));
    }
  }
  configfileinfo info;
  info.count = uint32_t(contents.size());
  if (!contents.empty()) {
    info.size1 = uint32_t(contents[0].size());
    // Points into the buffers of contents, which must stay alive and unchanged until SetConfigFile
    // returns.
    info.file1 = contents[0].data();
  }
  if (contents.size() > 1) {
    info.size2 = uint32_t(contents[1].size());
    info.file2 = contents[1].data();
  }
  // m_lock is already released here, so the message handler can take it while the request is being
  // made.
  return net_ && net_->SetConfigFile(&info) >= 0 ? 0 : -15;
}

// --- CVORNConfig ---

CVORNConfig::CVORNConfig() = default;
CVORNConfig::~CVORNConfig() { Disconnect(); }

void CVORNConfig::SetArg(void* arg) { arg_ = arg; }
void CVORNConfig::SetAckCallback(Callback callback) { ackCallback_ = callback; }
void CVORNConfig::SetErrorCallback(Callback callback) { errorCallback_ = callback; }
void CVORNConfig::SetClientKey(long key) { clientKey_ = key; }

int CVORNConfig::Connect(char* address, short port, char* user, char* password, short securityType) {
  if (connection_) Disconnect();
  ConfigParameters p;
  p.clientKey = int32_t(clientKey_);
  CopyText(p.address, address);
  // Restores ports above 32767: 40000 arrives in a short as -25536 and becomes 40000 again.
  p.port = uint16_t(port);
  CopyText(p.user, user);
  CopyText(p.password, password);
  p.version = 1;
  p.securityType = uint16_t(securityType);
  connection_ = new ConfigConnection(this);
  // The connection object is kept even when Open fails. GetVideoChannelCount then gives 16 rather
  // than -1, and the next Connect or Disconnect deletes it.
  const int result = connection_->Open(p);
  std::memset(p.password, 0, sizeof p.password);
  return result;
}

int CVORNConfig::Disconnect() {
  delete connection_;
  connection_ = nullptr;
  return 0;
}

int CVORNConfig::Apply() { return connection_ ? connection_->Apply() : -15; }

char* CVORNConfig::GetAckLogString(int status) {
  // Static arrays because the return type is a writable char*; callers share them and must neither
  // free nor change them.
  static char connectOk[] = "Connect OK", applied[] = "Suceed to apply", unknown[] = "Unknown status";
  return status == 0 ? connectOk : status == 1 ? applied : unknown;
}

char* CVORNConfig::GetErrorLogString(int code) {
  static char texts[][32] = {"Connection is failed",  "Disconnected",
                             "Socket Error",          "Not connected",
                             "Has no config file",    "Unauthorized IP Address",
                             "Authorization is failed", "Unexpected data",
                             "Internal error",        "Has no permission",
                             "Invalid content is requested", "No Video",
                             "Channel is disabled",   "Server is full",
                             "Not used channel",      "Unknown error"};
  // Compared as unsigned so that negative codes match their labels: -15 is 0xFFFFFFF1. Unlisted
  // values such as 0x11004 fall to the last text.
  switch (uint32_t(code)) {
    case 0xF0000000: return texts[0];
    case 0xF0000001: return texts[1];
    case 0xF0000002: return texts[2];
    case uint32_t(-15): return texts[3];
    case uint32_t(-14): return texts[4];
    case 1: return texts[5];
    case 2: return texts[6];
    case 3: return texts[7];
    case 4: return texts[8];
    case 5: return texts[9];
    case 0x10001: return texts[10];
    case 0x11001: return texts[11];
    case 0x11002: return texts[12];
    case 0x11003: return texts[13];
    case 0x11005: return texts[14];
    default: return texts[15];
  }
}

short CVORNConfig::GetVideoChannelCount() { return connection_ ? connection_->ReadChannelCount() : -1; }

const char* CVORNConfig::GetConfigFilePath(int index) const {
  // Keeps the returned pointer valid until the next call on the same thread, whatever the index or
  // object. Copy the path for index 0 before asking for index 1.
  static thread_local std::string path;
  path = connection_ ? connection_->FilePath(index) : std::string();
  return path.c_str();
}
