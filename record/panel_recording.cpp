/*
 * Records a panel's received frames into a .re4 or .avi file and stores it under its final name.
 * StartRecordingFile makes a private folder holding the growing file and a locked name file,
 * WriteRecordFrame passes frames to the writer for the current mode, and StopRecordingFile closes
 * the file and stores, queues or discards it. Restart is a stop and a start, used to split files.
 * The shared state is guarded by m_lock, which the same thread may enter again, as when a write
 * leads to a restart. Outcomes reach the parent window as posted messages.
 */
#include "record/panel_recording.h"

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "control/connections/connection_state.h"
#include "decode/decoder.h"
#include "imports/vornnet/frame_header.h"
#include "platform/base/byte_io.h"
#include "platform/base/clock.h"
#include "platform/base/file.h"
#include "platform/base/my_lock.h"
#include "record/record_file_io.h"

namespace vorn::record {

namespace {

constexpr char kJpegMessage[] = "JPEG stream is not supported for recording.";
// Names both the private folder and the file in it. RecoverLeftovers finds interrupted recordings
// by this prefix, so after a change it would no longer find those made before.
constexpr char kTempPrefix[] = "cv2_qb";
constexpr char kNameFile[] = "cv2_qb.name";
constexpr char kRecoveredStem[] = "recovered";
constexpr size_t kMaxNameLength = 31;
constexpr size_t kAudioBufferSize = 20480;
// A made-up name gets "_1", "_2" ... until a free one; past this the part
// keeps its temporary name.
constexpr int kNameSuffixTries = 1000;
// The stream menu's commands: the first id, and how many entries follow it.
constexpr int kStreamMenuFirstCommand = 33000, kStreamMenuEntries = 100;

std::string WithExtension(const std::string& path, const char* ext) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/clip" with ".smi" becomes
  // "/a.b/clip.smi". The extension may carry a suffix too, so "x.avi" with "_1.avi" gives
  // "x_1.avi".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

// "door.avi", 0 -> "door_recovered.avi"; 2 -> "door_recovered_2.avi".
std::string RecoveredName(const std::string& name, int n) {
  const size_t dot = name.find_last_of('.');
  const size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, cut) + "_recovered" + (n ? "_" + std::to_string(n) : "") + name.substr(cut);
}

// Where the coded payload of a received frame lies; false for a frame too
// short for what its header says.
bool PayloadOf(const vornnet::FrameHeader& h, const uint8_t* data, uint32_t length, bool isVideo,
               const uint8_t*& payload, uint32_t& payloadLength) {
  const uint8_t version = h.version;
  const uint8_t encoding = h.encoding;
  // Video data starts with 20 bytes that are not payload. The test below also keeps the unsigned
  // subtractions that follow from wrapping.
  uint32_t start = isVideo ? 20 : 0;
  if (length < start) return false;
  uint32_t end = length;
  uint32_t trailer = 0;
  // From version 5 the last byte holds the trailer's length without itself: 23 means 24 bytes to
  // drop. Versions 3 and 4 have a constant 24.
  if (version >= 5) trailer = length ? uint32_t(data[length - 1]) + 1 : 0;
  else if (version >= 3) trailer = 24;
  if (trailer > end - start) return false;
  end -= trailer;
  if (encoding == 5) {
    while (end > start && data[end - 1] == 0) --end;  // the padding zeros
    if (end - start < 9) return false;
    // Encoding 5 has a further header whose byte 8 gives its variable part. A 1000-byte version 4
    // video frame without padding runs from 20 to 976; if that byte is 3, 12 more are skipped,
    // leaving 944 bytes from offset 32.
    const uint32_t skip = uint32_t(data[start + 8]) + (isVideo ? 9 : 37);
    if (skip > end - start) return false;
    start += skip;
  }
  // The result points into the frame's own data, so it is valid only as long as that buffer is.
  payload = data + start;
  payloadLength = end - start;
  return true;
}

}  // namespace

// The constructing thread is remembered as the user-interface thread, and OnFrameThread compares
// against it. Constructing the object elsewhere would make StopRecordingFile open its dialog on
// the wrong thread.
CPanelRecording::CPanelRecording(IPanelRecordingHost& host) : m_host(host), m_uiThread(std::this_thread::get_id()) {
  InitializeCriticalSection(&m_lock);
}

CPanelRecording::~CPanelRecording() {
  {
    CMyLock lock(&m_lock);
    if (m_recording) {
      // Closing without a target: keep nothing half-made behind.
      m_recording = 0;
      if (m_re4Writer) m_re4Writer->Close();
      if (m_videoFile) m_videoFile->Close();
      DiscardTemporary(TakeCurrentPart());
    }
    for (const FinishedPart& p : m_pendingSaves) DiscardTemporary(p);
  }
  // The block above has already released the lock; a critical section must not be deleted while it
  // is held.
  DeleteCriticalSection(&m_lock);
}

bool CPanelRecording::OnFrameThread() const { return std::this_thread::get_id() != m_uiThread; }

bool CPanelRecording::IsPlainFileName(const std::string& name) {
  // An empty name passes because it means "no name given"; code that needs a name has to test for
  // that itself.
  if (name.empty()) return true;
  if (name == "." || name == "..") return false;
  // Control characters (a carriage return, a line feed) make names that
  // neither a listing nor the host's log shows as they are.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

bool CPanelRecording::SetRecordingFolderAndName(const std::string& folder, const std::string& name) {
  std::string cut = name.substr(0, std::min(name.size(), kMaxNameLength));
  // The whole name is tested, not just the 31 bytes kept, so a bad character beyond the cut still
  // refuses it.
  if (!IsPlainFileName(name) || !IsPlainFileName(cut)) return false;
  // Folders are made before the lock is taken, so slow disk work does not hold up frames. A
  // failure leaves the previous settings in force.
  if (!folder.empty() && !CreateNestedFolders(folder + "/")) return false;
  CMyLock lock(&m_lock);
  m_folder = folder;
  m_fileName = cut;
  m_nameGiven = !name.empty();
  m_folderSet = 1;
  return true;
}

bool CPanelRecording::SetRecordingFolder(const std::string& folder) {
  if (!folder.empty() && !CreateNestedFolders(folder + "/")) return false;
  CMyLock lock(&m_lock);
  m_folder = folder;
  // Without a given name, the first recorded video frame's time names each file, and the files go
  // into the channel's own folder.
  m_nameGiven = 0;
  m_folderSet = 1;
  return true;
}

bool CPanelRecording::CreateNestedFolders(const std::string& path) {
  // Only the directory part of the path is made, which is why callers add "/" to a folder name. A
  // path without a directory part counts as success.
  const std::string dir = plat::DirectoryOf(path);
  return dir.empty() || plat::CreateDirectories(dir);
}

std::string CPanelRecording::StripFileNameChars(const std::string& text) {
  std::string out;
  // Dots and blanks stay: "Gate: 1/2" becomes "Gate 12".
  for (char c : text)
    if (c != '\0' && !std::strchr("\\/:\"<>|*?", c)) out.push_back(c);
  return out;
}

bool CPanelRecording::HasFreeSpaceFor(const std::string& folder, uint64_t bytes) {
  auto free = FreeBytesFor(folder);
  // Free space that cannot be determined counts as not enough.
  return free && *free >= bytes;
}

bool CPanelRecording::DeleteFolderTree(const std::string& folder) {
  std::error_code ec;
  // Never follows links out of the folder: remove_all unlinks them.
  return std::filesystem::remove_all(folder, ec) != static_cast<std::uintmax_t>(-1) && !ec;
}

std::string CPanelRecording::ChannelName(int channel, const std::string& title) {
  std::string name = title;
  // Channel 254 has one constant name, whatever its title says.
  if (channel == 254) name = "Remote Channel";
  else if (name.empty()) name = "CH" + std::to_string(channel);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return StripFileNameChars(name);
}

std::string CPanelRecording::TargetFolder(const std::string& folder, const std::string& site, int channel,
                                          const std::string& title) {
  // Folder "/rec/", site "Shop" and an untitled channel 3 give "/rec/Shop_CH3".
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string sub = StripFileNameChars(site) + "_" + ChannelName(channel, title);
  if (sub == "." || sub == "..") sub = "_" + sub;
  return base + "/" + sub;
}

std::string CPanelRecording::FileNameFromTime(uint32_t seconds, int16_t zoneMinutes, bool daylight, bool avi) {
  // Worked out in 64 bits so that a zone west of UTC cannot wrap the unsigned seconds. Seconds 0
  // with zone 60 gives "19700101_01_00_00".
  int64_t local = int64_t(seconds) + 60 * int64_t(zoneMinutes) + (daylight ? 3600 : 0);
  time_t t = time_t(local);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%Y%m%d_%H_%M_%S", &tm);
  return std::string(text) + (avi ? ".avi" : ".re4");
}

bool CPanelRecording::IsRecording() const {
  CMyLock lock(&m_lock);
  return m_recording != 0;
}

uint64_t CPanelRecording::BytesWritten() const {
  CMyLock lock(&m_lock);
  return m_bytesWritten;
}

int64_t CPanelRecording::StartTime() const {
  CMyLock lock(&m_lock);
  return m_startTime;
}

void CPanelRecording::PostFileMade(int32_t status, const std::string& path, bool writeFailed) {
  // The block travels with the message, together with the function that frees it. Status 0 never
  // carries a path.
  auto* block = new RecordingFileMadeBlock{status, status ? path : std::string(), writeFailed};
  m_host.PostToParentWithPayload(kMsgRecordingFileMade, m_host.PanelKey(), reinterpret_cast<intptr_t>(block),
                                 plat::DeletePayload<RecordingFileMadeBlock>);
}

CPanelRecording::FinishedPart CPanelRecording::TakeCurrentPart() {
  // Hands the temporary file, its folder and the open name file to the caller and clears the
  // members, so the next recording can start while this part still waits to be saved. A requested
  // stop is passed on as a failed write.
  FinishedPart part{m_tempPath, m_privateFolder, m_mode == kAviMode, m_nameFd, m_stopRequested};
  m_tempPath.clear();
  m_privateFolder.clear();
  m_nameFd = -1;
  return part;
}

void CPanelRecording::DiscardTemporary(const FinishedPart& part) {
  // StoreFile ends here after a successful move too; the recording has then left this path, and
  // what remains is to clear the private folder and release its lock.
  if (!part.tempPath.empty()) {
    UnlinkFile(part.tempPath);
    UnlinkFile(part.tempPath + ".smi");
  }
  if (!part.privateFolder.empty()) {
    // The name file goes first and its lock last, so no one takes the rest
    // for a leftover while it is removed.
    UnlinkFile(part.privateFolder + "/" + kNameFile);
    RemoveEmptyFolder(part.privateFolder);
  }
  CloseDescriptor(part.nameFd);
}

void CPanelRecording::RecoverLeftovers(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  const size_t nameLength = std::strlen(kTempPrefix) + 6;  // the private folder's random suffix
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    // Length and prefix must both match: "cv2_qb" plus six characters is 12. Links are ruled out
    // separately, because is_directory looks through them.
    if (name.size() == nameLength && name.rfind(kTempPrefix, 0) == 0 && !it->is_symlink(kind) &&
        it->is_directory(kind))
      found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());  // the same names in the same order, whatever the listing
  // The folders are collected before any is handled, since recovery moves files into the very
  // folder being listed.
  for (const std::string& privateFolder : found) RecoverLeftover(folder, privateFolder);
}

void CPanelRecording::RecoverLeftover(const std::string& folder, const std::string& privateFolder) {
  const int nameFd = OpenForReading(privateFolder + "/" + kNameFile);
  // The lock taken here is kept until the descriptor is closed at the end, so two processes cannot
  // recover the same leftover at once. A folder without a name file has no lock to test and is
  // recovered under a made-up name.
  if (nameFd >= 0 && !TryLockFile(nameFd)) {
    CloseDescriptor(nameFd);  // still recording, here or in another process
    return;
  }
  std::string intended;
  if (nameFd >= 0) {
    intended = ReadSmallFile(nameFd, 255).value_or("");
    if (!IsPlainFileName(intended)) intended.clear();
  }
  bool left = false;
  for (const char* ext : {".avi", ".re4"}) {
    const std::string temp = privateFolder + "/" + kTempPrefix + ext;
    if (!plat::FileExists(temp)) continue;
    // A size that cannot be read counts as 1, so a file is deleted only when known to be empty.
    if (plat::FileSize(temp).value_or(1) == 0) {
      UnlinkFile(temp);  // made but never written: nothing to keep
      continue;
    }
    // Its own name first; "recovered..." when that is taken, or when it was
    // killed before its first frame named it.
    auto candidate = [&](int n) {
      // For "door.avi" the tries run "door.avi", "door_recovered.avi", "door_recovered_1.avi";
      // with no usable name they run "recovered.avi", "recovered_1.avi".
      if (!intended.empty()) return n == 0 ? intended : RecoveredName(intended, n - 1);
      return kRecoveredStem + (n ? "_" + std::to_string(n) : std::string()) + ext;
    };
    std::string target;
    bool moved = false;
    for (int n = 0; n < 1000 && !moved; ++n) {
      target = folder + "/" + candidate(n);
      moved = MoveFileNoReplace(temp, target);
      // Only a taken name is worth another try. errno must be read straight after the move, before
      // another call can change it.
      if (!moved && errno != EEXIST) break;
    }
    if (!moved) {
      left = true;
      continue;
    }
    // The captions file has to end up beside the recording under the same stem. If it cannot be
    // moved, the name file stays behind as well.
    if (plat::FileExists(temp + ".smi") && !MoveFileNoReplace(temp + ".smi", WithExtension(target, ".smi")))
      left = true;
    PostFileMade(kFileRecovered, target);
  }
  // What could not be moved keeps its name file, for the next start.
  if (!left && nameFd >= 0) UnlinkFile(privateFolder + "/" + kNameFile);
  RemoveEmptyFolder(privateFolder);
  CloseDescriptor(nameFd);
}

int CPanelRecording::StartRecordingFile() {
  CMyLock lock(&m_lock);
  if (m_recording) return 0;
  // A name made from the previous file's time must not carry over: WriteRecordFrame makes a new
  // one only while this is empty.
  if (!m_nameGiven) m_fileName.clear();
  // The mode is read once and kept for the whole file, so a change of connection affects only the
  // next recording.
  m_mode = m_host.ConnectionMode();
  std::string tempFolder;
  const bool intoFolder = m_folderSet && !m_folder.empty();
  if (intoFolder) {
    // Beside where the file will be stored: a given name goes into the
    // folder itself, a name from the frame time into the channel's folder.
    tempFolder = m_nameGiven ? m_folder
                             : TargetFolder(m_folder, m_host.SiteName(), m_host.Channel(), m_host.CameraTitle());
    CreateNestedFolders(tempFolder + "/");
    // Done before this recording makes its own private folder, so the listing cannot include it.
    RecoverLeftovers(tempFolder);
  } else {
    tempFolder = plat::TempDirectory();
  }
  // A private folder: nobody else can plant a link where the file will be.
  auto priv = MakePrivateFolder(tempFolder, kTempPrefix);
  if (!priv) {
    PostFileMade(0, "");
    return -1;
  }
  m_privateFolder = *priv;
  m_tempPath = m_privateFolder + "/" + kTempPrefix + (m_mode == kAviMode ? ".avi" : ".re4");
  // Held for as long as the file records: an unlocked one marks a leftover.
  m_nameFd = CreateNewFile(m_privateFolder + "/" + kNameFile);
  // A given name is written at once. A generated one follows after the first video frame, in
  // WriteRecordFrame.
  if (m_nameFd < 0 || !TryLockFile(m_nameFd) || (m_nameGiven && !ReplaceContent(m_nameFd, m_fileName))) {
    DiscardTemporary(TakeCurrentPart());
    PostFileMade(0, "");
    return -1;
  }
  m_currentPathText = m_tempPath;
  // For AVI recording, which stores decoded sound; WriteBackupFrame keeps the audio frames coded
  // as they came.
  if (!m_audioDecoder) m_audioDecoder = std::make_unique<vorn::decode::CDecoder>();
  if (auto audio = m_host.Audio())
    m_audioDecoder->SetAudioFormat(audio->codec, audio->adpcmInit, audio->bitsAndChannels, audio->sampleRate);
  if (m_mode != kAviMode) {
    m_re3Writer.reset();
    m_re4Writer = std::make_unique<CDSRe4File>();
    if (m_re4Writer->Open(m_tempPath.c_str(), true) != 0) {
      m_re4Writer.reset();
      DiscardTemporary(TakeCurrentPart());
      PostFileMade(0, "");
      return -1;
    }
    std::vector<uint32_t> map = m_host.EventMap();
    m_re4Writer->SetEventMap(uint32_t(map.size()), map.data());
    m_re4Writer->m_dwLastError = 0;
    auto tz = m_host.DeviceTimeZone();
    m_re4Writer->SetTimezoneInfo(tz.bias, tz.daylightFlag, tz.daylightBias, tz.zoneIndex, tz.startRule, tz.endRule);
    if (m_host.PlayModeSetting() != 1) m_re4Writer->SetProhibitPlayEventOnly(1);
  } else {
    // The AVI file needs a picture size and codec, so WriteAviFrame opens it at the first video
    // frame with a decoded picture. Until then a null pointer means "not opened yet".
    m_videoFile.reset();
  }
  m_startTime = plat::ActiveClock().WallMs() / 1000;
  m_recording = 1;
  m_streamHeaderDone = 0;
  m_bytesWritten = 0;
  m_framesRecorded = 0;
  m_stopRequested = false;
  // Zero means no video frame yet, which switches off the check for a clock that goes back.
  m_lastFrameSec = m_lastFrameMs = 0;
  m_contentList.assign(kBackupContentListSize, 0);
  m_host.PostToParent(kMsgRecordingState, m_host.PanelKey(), 1);
  return 0;
}

int CPanelRecording::StopRecordingFile() {
  // Entered by hand instead of with a scoped lock, because the save dialog at the end must run
  // unlocked. Each return path has to leave the lock itself.
  CMyLock::Lock(&m_lock);
  m_audioDecoder.reset();
  if (!m_recording) {
    LeaveCriticalSection(&m_lock);
    return 0;
  }
  m_recording = 0;
  m_startTime = 0;
  m_streamHeaderDone = 0;
  // With the event flags cleared, an event still active when the next file starts is logged there
  // again as a beginning.
  m_motionLogged = 0;
  std::fill(std::begin(m_sensorLogged), std::end(m_sensorLogged), 0);
  const bool avi = m_mode == kAviMode;
  if (!avi) {
    if (m_re4Writer) {
      if (m_host.AttributeFlag()) m_re4Writer->SetAttribute(2);
      if (m_backupKind == 2) {
        if (m_host.FisheyeOn()) {
          auto fisheye = m_host.FisheyeDescription();
          m_re4Writer->SetFishEyeInfo(1, fisheye.data());
        }
        m_re4Writer->SetContentList(m_contentList.data());
        m_re4Writer->Close();
      }
    }
  } else if (m_videoFile) {
    m_videoFile->Close();
  }
  m_host.PostToParent(kMsgRecordingState, m_host.PanelKey(), 0);
  const FinishedPart part = TakeCurrentPart();
  // Restart sets this flag; it is used up here so that it applies to this one part.
  const bool continuing = m_continuing;
  m_continuing = false;
  const bool anyFrame = m_framesRecorded > 0;
  int result;
  if (!anyFrame || (m_folderSet && !m_folder.empty() && !m_nameGiven && m_fileName.empty())) {
    // Nothing recorded (and so, without a given name, no name): nothing to store.
    DiscardTemporary(part);
    PostFileMade(0, "", part.writeFailed);
    LeaveCriticalSection(&m_lock);
    return -1;
  }
  if (m_folderSet && !m_folder.empty()) {
    {
      std::string folder = m_nameGiven ? m_folder
                                       : TargetFolder(m_folder, m_host.SiteName(), m_host.Channel(), m_host.CameraTitle());
      CreateNestedFolders(folder + "/");
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      // Later parts of one recording never replace the earlier ones.
      result = StoreFile(part, folder + "/" + m_fileName, !m_nameGiven || continuing);
    }
    LeaveCriticalSection(&m_lock);
    return result;
  }
  if (OnFrameThread()) {
    // A dialog must not block frame delivery: the user-interface thread asks.
    m_pendingSaves.push_back(part);
    LeaveCriticalSection(&m_lock);
    // The 0 returned after this means the part is queued, not yet saved; RunPendingSaves asks for
    // its name later.
    m_host.PostSaveRequest();
    return 0;
  }
  LeaveCriticalSection(&m_lock);
  return SaveWithDialog(part);  // never holds the lock across the prompt
}

int CPanelRecording::StoreFile(const FinishedPart& part, const std::string& wanted, bool generatedName) {
  int result = -1;
  std::string target = wanted;
  bool moved = false;
  if (!part.tempPath.empty() && plat::FileExists(part.tempPath)) {
    if (generatedName) {
      // A name made from a frame time can meet an earlier part of the same
      // second (a split, a clock set back): never replace that one.
      for (int n = 1; n < kNameSuffixTries && !moved; ++n) {
        moved = MoveFileNoReplace(part.tempPath, target);
        if (!moved && errno != EEXIST) break;
        if (!moved) target = WithExtension(wanted, ("_" + std::to_string(n) + (part.avi ? ".avi" : ".re4")).c_str());
      }
    } else {
      moved = MoveFileReplacing(part.tempPath, target);
    }
  }
  if (moved) {
    // The result depends on the recording alone; the captions file follows it if it can.
    if (part.avi) MoveFileReplacing(part.tempPath + ".smi", WithExtension(target, ".smi"));
    // A file cut short by a write error is still stored, and the flag tells the parent about it.
    PostFileMade(kFileMade, target, part.writeFailed);
    result = 0;
  } else {
    PostFileMade(kFileFailed, "", part.writeFailed);
  }
  DiscardTemporary(part);
  return result;
}

int CPanelRecording::SaveWithDialog(const FinishedPart& part) {
  const std::string ext = part.avi ? "*.avi" : "*.re4";
  const std::string filter = part.avi ? "Backup Files (*.avi)|*.avi||" : "Backup Files (*.re4)|*.re4||";
  for (;;) {
    auto chosen = m_host.ChooseSaveFile("QuickRecording", ext, filter);
    if (!chosen) {
      CMyLock lock(&m_lock);
      DiscardTemporary(part);
      // Cancelling discards the recording. The result is 1 if the panel's status has dropped to 0
      // meanwhile, otherwise -1.
      return m_host.PanelStatus() == 0 ? 1 : -1;
    }
    // The dialog is modal and can stay open for long, so the panel's status is looked at again
    // after it returns.
    if (m_host.PanelStatus() == 0) {
      CMyLock lock(&m_lock);
      DiscardTemporary(part);
      return 1;
    }
    const auto size = plat::FileSize(part.tempPath).value_or(0);
    std::string dir = plat::DirectoryOf(*chosen);
    if (dir.empty()) dir = ".";
    if (!HasFreeSpaceFor(dir, size)) {
      m_host.ShowMessageBox(
          "This directory doen't enough free space to save this record file.\r\nPlease select another directory or "
          "make more free space of this directory.",
          "Error");
      // The temporary file is untouched at this point, so the user can simply choose again.
      continue;
    }
    CMyLock lock(&m_lock);
    return StoreFile(part, *chosen, false);
  }
}

void CPanelRecording::RunPendingSaves() {
  for (;;) {
    FinishedPart part;
    {
      CMyLock lock(&m_lock);
      if (m_pendingSaves.empty()) return;
      part = m_pendingSaves.front();
      // The part leaves the queue before its dialog opens, so neither the destructor nor another
      // run can handle it twice. The queue is read afresh on each pass because the frame thread
      // may add to it while the dialog is open.
      m_pendingSaves.erase(m_pendingSaves.begin());
    }
    SaveWithDialog(part);
  }
}

void CPanelRecording::FlushRecording() {
  CMyLock lock(&m_lock);
  if (m_recording && m_videoFile) m_videoFile->Flush();
}

void CPanelRecording::Restart() {
  // Must be set before the stop, which reads and clears it. The start can fail, so callers check
  // m_recording before they go on writing.
  m_continuing = true;
  StopRecordingFile();
  StartRecordingFile();
}

void CPanelRecording::RequestStop() {
  // Called in the middle of a write, where closing the file would pull the writer away from the
  // code using it. So it only sets a flag and posts a message; the flag drops further frames and
  // keeps the message from being posted twice, until the next start clears it.
  if (m_stopRequested) return;
  m_stopRequested = true;
  m_host.PostToSelf(kMsgStopRecordingRequest, 0, 0);
}

void CPanelRecording::OnStopRecordingRequest() {
  // The recording may have ended by another way while the message was waiting.
  if (IsRecording()) StopRecordingFile();
}

void CPanelRecording::WriteRecordFrame(const FrameHandOff* r) {
  if (!r) return;
  CMyLock lock(&m_lock);
  if (!m_recording || m_stopRequested) return;
  const vornnet::FrameHeader& h = r->header;
  const bool isVideo = h.content == vornnet::kFrameVideo;
  const uint32_t length = h.dataLength;
  if (length && !r->data) return;
  if (length > vornnet::kMaxFrameData) return;
  const uint32_t seconds = h.seconds;
  const uint32_t ms = h.micros / 1000;
  // A clock that goes back starts a new file, in both formats.
  if (isVideo && m_lastFrameSec != 0 && (seconds < m_lastFrameSec || (seconds == m_lastFrameSec && m_lastFrameMs > ms))) {
    Restart();
    if (!m_recording) return;
  }
  if (m_mode == kAviMode) {
    int32_t w = 0, hgt = 0;
    // An AVI file keeps the picture size it was opened with, so a new size needs a new file.
    if (m_videoFile && m_host.DecodedPictureSize(w, hgt) && (w != m_videoWidth || hgt != m_videoHeight)) {
      Restart();
      if (!m_recording) return;
    }
    WriteAviFrame(r, isVideo);
  } else {
    WriteBackupFrame(r, isVideo);
  }
  // The writer may have ended the recording or asked for its end; naming or splitting would then
  // act on a file that is finished.
  if (!m_recording || m_stopRequested) return;
  if (m_folderSet && !m_nameGiven && m_fileName.empty() && m_framesRecorded > 0) {
    m_fileName = FileNameFromTime(seconds, h.zoneB, h.daylightB != 0, m_mode == kAviMode);
    ReplaceContent(m_nameFd, m_fileName);  // from here a leftover knows its name
  }
  const bool aviFull = m_videoFile && m_videoFile->IsOpen() && m_videoFile->BytesRemaining() < kAviSplitMargin;
  // Checked after the frame is written, so a file can pass the split size by its last write. The
  // AVI margin splits the file before its writer reaches its own limit.
  if (m_bytesWritten > m_splitBytes || aviFull) {
    Restart();
  }
}

void CPanelRecording::WriteAviFrame(const FrameHandOff* r, bool isVideo) {
  const vornnet::FrameHeader& h = r->header;
  const uint8_t encoding = h.encoding;
  const uint32_t length = h.dataLength;
  if (isVideo && encoding < 4) {
    // Motion JPEG and the wavelet types have no AVI form here.
    m_host.PostMessageBox(kJpegMessage);
    StopRecordingFile();
    return;
  }
  int32_t width = 0, height = 0;
  // Made by a video frame: its encoding names the file's codec.
  if (!m_videoFile && isVideo && m_host.DecodedPictureSize(width, height)) {
    m_videoWidth = width;
    m_videoHeight = height;
    auto file = std::make_unique<CBackupAviFile>();
    // The audio stream declares the rate the decoder gives, so it plays at speed.
    int32_t rate = 16000;
    // The low 16 bits hold the rate; when they are zero, or there is no audio description, 16000
    // is declared.
    if (auto audio = m_host.Audio(); audio && (audio->sampleRate & 0xFFFF)) rate = int32_t(audio->sampleRate & 0xFFFF);
    if (!file->Open(m_tempPath.c_str(), (m_tempPath + ".smi").c_str(), width, height, int32_t(h.standard), 1,
                    encoding, 0, true, true, true, false, 0, 0, 16, rate, "", 0)) {
      RequestStop();
      return;
    }
    m_videoFile = std::move(file);
  }
  // Sound and pictures that arrive before the file can be opened are dropped.
  if (!m_videoFile) return;
  const uint64_t timeMs = h.TimeMs();
  const uint8_t* payload = nullptr;
  uint32_t payloadLength = 0;
  if (!PayloadOf(h, r->data, length, isVideo, payload, payloadLength)) return;
  if (isVideo) {
    const int n = m_videoFile->WriteVideoFrame(payloadLength, h.keyFrame == 1, payload, timeMs, h.ZoneA(),
                                               h.DaylightA(), encoding, 0, 0);
    // Zero bytes means the frame was not written. A full file is split, another error ends the
    // recording, and error 0 just skips the frame.
    if (n == 0) {
      const int error = m_videoFile->LastWriteError();
      if (error == avi::kErrSizeLimit) Restart();
      else if (error != 0) RequestStop();
      return;
    }
    m_bytesWritten += uint64_t(n);
    ++m_framesRecorded;
    m_lastFrameSec = h.seconds;
    m_lastFrameMs = h.micros / 1000;
  } else {
    // Sound waits for the first stored picture, so a file never begins with audio alone.
    if (!m_audioDecoder || m_framesRecorded == 0) return;
    std::vector<uint8_t> pcm(kAudioBufferSize, 0);
    const int n = m_audioDecoder->DecodeAudio(payloadLength, payload, pcm.data(), pcm.size());
    if (n <= 0) return;
    // Here 0 means success, the opposite of WriteVideoFrame, where 0 means nothing was written.
    if (m_videoFile->WriteAudioFrame(uint32_t(n), pcm.data(), timeMs) != 0) {
      const int error = m_videoFile->LastWriteError();
      if (error == avi::kErrSizeLimit) Restart();
      else if (error != 0) RequestStop();
      return;
    }
    m_bytesWritten += uint64_t(n);
  }
}

void CPanelRecording::WriteBackupFrame(const FrameHandOff* r, bool isVideo) {
  const vornnet::FrameHeader& h = r->header;
  const uint8_t encoding = h.encoding;
  const uint8_t channel = m_host.Channel() == 254 ? 1 : uint8_t(m_host.Channel());
  // The stored copy differs from what the panel keeps (channel byte, word
  // order of the wavelet types): it is made in a copy, never in place.
  auto write = [&](const vornnet::FrameHeader& header, const uint8_t* data, uint32_t length) -> uint32_t {
    vornnet::FrameHeader storedHeader = header;
    storedHeader.channel = channel;
    std::array<uint8_t, vornnet::kFrameHeaderSize> head;
    vornnet::BuildFrameHeader(storedHeader, head.data());
    std::vector<uint8_t> copy;
    const uint8_t* stored = data;
    if (storedHeader.content == vornnet::kFrameVideo && storedHeader.encoding < vornnet::kEncJpeg && length) {
      copy.assign(data, data + length);
      // Turns each four-byte word round: 01 02 03 04 becomes 04 03 02 01. With 10 bytes the first
      // eight are turned and the last two stay as they are.
      for (size_t i = 0; i + 4 <= copy.size(); i += 4) std::reverse(copy.begin() + i, copy.begin() + i + 4);
      stored = copy.data();
    }
    const uint32_t n = m_re4Writer->WriteFrame(BackupFrame{head.data(), stored, length});
    if (n == 0) RequestStop();
    m_bytesWritten += n;
    return n;
  };
  if (!m_re4Writer) return;
  if (isVideo) {
    if (!m_streamHeaderDone && encoding > 2) {
      m_re4Writer->SetFrameRate(channel, m_host.FrameRate());
      // A frame that is not a key frame cannot be decoded alone, so the panel's queued group is
      // written ahead of it. This happens once per file, also after a split, since each start
      // clears m_streamHeaderDone.
      if (h.keyFrame != 1) {
        for (const QueuedRecordFrame& q : m_host.CopyQueuedFrames()) {
          const uint32_t qLength = q.header.dataLength;
          // A queued frame whose header and data disagree on length is left out, as writing it
          // would read past its data.
          if (qLength != q.data.size()) continue;
          if (write(q.header, q.data.data(), qLength) == 0) return;
          ++m_framesRecorded;
        }
      }
      m_streamHeaderDone = 1;
    }
    if (write(h, r->data, h.dataLength) == 0) return;
    ++m_framesRecorded;
    m_lastFrameSec = h.seconds;
    m_lastFrameMs = h.micros / 1000;
    LogEvents(h);
  } else {
    write(h, r->data, h.dataLength);
  }
}

void CPanelRecording::LogEvents(const vornnet::FrameHeader& h) {
  const uint64_t mask = h.eventMask;
  const std::vector<uint32_t> map = m_host.EventMap();
  const uint8_t channel = m_host.Channel() == 254 ? 1 : uint8_t(m_host.Channel());
  for (size_t i = 0; i < map.size() && i < 64; ++i) {
    // An entry packs type and index, and its place in the map is its bit in the mask. Only changes
    // are logged: entry 0x1203 is type 18, index 3, giving code 0x1203 when its bit comes on and
    // 0x1303 when it goes off.
    const uint32_t index = map[i] % 256, type = map[i] / 256;
    const bool active = (mask >> i) & 1;
    uint32_t code = 0;
    if (type == 16) {
      // Keeps the index within the logged flags, one for each sensor from 0 to 31.
      if (index > 31) continue;
      if (active && !m_sensorLogged[index]) {
        code = 0x1000 + index;
        m_sensorLogged[index] = 1;
      } else if (!active && m_sensorLogged[index]) {
        code = 0x1100 + index;
        m_sensorLogged[index] = 0;
      }
    } else if (type == 18) {
      if (active && !m_motionLogged) {
        code = 0x1200 + index;
        m_motionLogged = 1;
      } else if (!active && m_motionLogged) {
        code = 0x1300 + index;
        m_motionLogged = 0;
      }
    }
    if (code) m_bytesWritten += m_re4Writer->WriteLog(1, channel, code, h.seconds, h.micros);
  }
}

void CPanelRecording::ToggleQuickRecording(bool noRecordingState) {
  if (m_host.PanelStatus() < kStatePlaying || noRecordingState || m_host.Channel() == 255) return;
  // The same limit as in WriteAviFrame, tested up front so that no file is begun that its first
  // video frame would end.
  if (m_host.ConnectionMode() == kAviMode && m_host.LastVideoEncoding() < 4) {
    m_host.ShowMessageBox(kJpegMessage, "");
    return;
  }
  if (IsRecording()) StopRecordingFile();
  else StartRecordingFile();
}

void CPanelRecording::OnStreamMenuCommand(int commandId) {
  if (m_host.PanelStatus() < kStatePlaying) return;
  const int index = commandId - kStreamMenuFirstCommand;
  if (index < 0 || index > kStreamMenuEntries) return;
  // Entry 0 has no stream behind it and only updates the menu and the parent. The others are
  // shifted by one: command 33003 is index 3 and reads stream entry 2.
  if (index > 0) {
    auto entry = m_host.StreamEntry(index - 1);
    if (!entry) return;
    m_host.SetSelectedStream((*entry)[0]);
    if (m_host.ConnectionMode() == kAviMode && IsRecording()) {
      if (!m_host.AskYesNo("The recording will be stopped. Continue?")) return;
      StopRecordingFile();
    }
    // When the AVI question above has already stopped the recording, IsRecording is false and the
    // user is not asked twice.
    if ((*entry)[1] == 3 && IsRecording()) {
      if (!m_host.AskYesNo("JPEG stream is not supported for recording. The recording will now be stopped. Continue?"))
        return;
      StopRecordingFile();
    }
  }
  m_host.CheckStreamMenuItem(index);
  m_host.PostToParent(kMsgStreamChosen, m_host.PanelKey(), index);
}

}  // namespace vorn::record
