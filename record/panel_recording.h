#pragma once
// CPanelRecording: the recording block of one viewer panel. It records the
// compressed frames the panel receives into a temporary file, and when the
// recording stops moves the file to its final name and reports it to the
// control. Mode 3 writes AVI with SAMI captions (CBackupAviFile); every other
// mode writes the backup format (CDSRe4File).
//
// The panel owns one and reaches it from three places: its frame intake
// (WriteRecordFrame, on the connection's frame thread, for every frame and
// before the frame joins the panel's group queue), its window messages
// (0x4D3 stop requests, menu commands, on the user-interface thread) and the
// automation methods (start and stop, user-interface thread).
//
// Lock: one recursive recording lock guards the whole block; it is never held
// across a prompt. Prompts and message boxes asked for on the frame thread
// are posted to the user-interface thread through the host.
//
// States:  Idle --StartRecordingFile--> Recording (temporary file open; the
//          AVI object is made by the first recordable frame)
//          Recording --StopRecordingFile--> Idle (file moved or discarded)
//          Recording --split / clock back / picture change--> Recording
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "control/recording_link.h"  // kMsgRecordingFileMade, to the control
#include "imports/backup/ds_re_file.h"
#include "imports/vornnet/messages.h"
#include "platform/base/sync.h"
#include "platform/ui/payload.h"
#include "record/backup_avi_file.h"

namespace vorn::decode {
class CDecoder;
}

namespace vorn::record {

constexpr uint32_t kMsgStopRecordingRequest = 0x4D3;  // to the panel itself
constexpr uint32_t kMsgRecordingState = 0x4DF;        // to the control: 1 start, 0 stop
constexpr uint32_t kMsgStreamChosen = 0x4E1;
constexpr int kAviMode = 3;

// A frame copied out of the panel's group queue.
struct QueuedRecordFrame {
  vornnet::FrameHeader header = vornnet::ZeroFrameHeader();
  std::vector<uint8_t> data;
};

// What the recording needs of its panel. Calls marked "any thread" may come
// from the frame thread.
class IPanelRecordingHost {
 public:
  virtual ~IPanelRecordingHost() = default;
  // Any thread.
  virtual int32_t PanelKey() const = 0;
  virtual int PanelStatus() const = 0;           // 6 while video is shown
  virtual int ConnectionMode() const = 0;        // kAviMode records AVI
  virtual int Channel() const = 0;               // 254 remote, 255 none
  virtual std::string SiteName() const = 0;
  virtual std::string CameraTitle() const = 0;
  virtual std::vector<uint32_t> EventMap() const = 0;
  virtual bool FisheyeOn() const { return false; }
  virtual std::array<uint8_t, 24> FisheyeDescription() const { return {}; }
  virtual bool AttributeFlag() const { return false; }
  virtual int16_t PlayModeSetting() const { return 1; }
  struct TimeZone {
    int16_t bias = 0;
    int8_t daylightFlag = 0;
    int16_t daylightBias = 0;
    int zoneIndex = 0;
    int32_t startRule = 0, endRule = 0;
  };
  virtual TimeZone DeviceTimeZone() const { return {}; }
  virtual int FrameRate() const = 0;
  // The group since the last key frame, copied under the panel's queue lock.
  virtual std::vector<QueuedRecordFrame> CopyQueuedFrames() const = 0;
  // Width and height of the last decoded picture; false before the first.
  virtual bool DecodedPictureSize(int32_t& width, int32_t& height) const = 0;
  // The connection's audio entry, for turning received audio into PCM.
  struct AudioEntry {
    uint8_t codec = 0;
    uint32_t adpcmInit = 0, bitsAndChannels = 0, sampleRate = 0;
  };
  virtual std::optional<AudioEntry> Audio() const { return std::nullopt; }
  virtual uint8_t LastVideoEncoding() const = 0;
  virtual void PostToParent(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;
  // A post whose lParam owns a payload: `release` gives it back if the message
  // is dropped instead of dispatched. A host without windows hands it to
  // PostToParent, whose receiver then owns it.
  virtual void PostToParentWithPayload(uint32_t msg, intptr_t wParam, intptr_t lParam, plat::PayloadRelease release) {
    (void)release;
    PostToParent(msg, wParam, lParam);
  }
  virtual void PostToSelf(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;
  // Shows an exclamation box later on the user-interface thread.
  virtual void PostMessageBox(const std::string& text) = 0;
  // Asks for `RunPendingSaves` later on the user-interface thread.
  virtual void PostSaveRequest() = 0;

  // User-interface thread. A save dialog; nullopt when cancelled.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& initialName, const std::string& defaultExt,
                                                    const std::string& filter) = 0;
  virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;
  virtual bool AskYesNo(const std::string& text) = 0;
  // The connection's stream table entry (20 bytes) for a menu index.
  virtual std::optional<std::array<uint8_t, 20>> StreamEntry(int index) const {
    (void)index;
    return std::nullopt;
  }
  virtual void SetSelectedStream(uint8_t stream) { (void)stream; }
  virtual void CheckStreamMenuItem(int index) { (void)index; }
};

class CPanelRecording {
 public:
  static constexpr uint64_t kSplitBytes = 2048ull * 1048576ull;
  // An AVI file is split while this much room is still left under its limit.
  static constexpr int64_t kAviSplitMargin = 16 * 1048576;

  explicit CPanelRecording(IPanelRecordingHost& host);
  ~CPanelRecording();
  CPanelRecording(const CPanelRecording&) = delete;
  CPanelRecording& operator=(const CPanelRecording&) = delete;

  // User-interface thread. Stores the folder and the name (cut to 31
  // characters). False, with nothing changed, for a name that is not a plain
  // file name (a separator, a control character, "." or "..") or a folder
  // that cannot be made.
  bool SetRecordingFolderAndName(const std::string& folder, const std::string& name);
  bool SetRecordingFolder(const std::string& folder);
  // 0 when recording; -1 when the temporary file or its writer could not be
  // made (the host hears 0x4EA with status 0). The temporary file lies in a
  // private folder in the folder the file will be stored in, beside a name
  // file that holds its intended name and stays locked while it records.
  // Before that, recordings an ended process left in that folder (their name
  // file unlocked) are moved to their intended names, or to
  // "<name>_recovered..." when those are taken, and reported with
  // kFileRecovered; none is deleted unless it is empty.
  int StartRecordingFile();
  // 0; -1 when the file was not stored (no frame was recorded, or it could
  // not be moved; the host hears 0x4EA with status 0); 1 when the save dialog
  // ended while the panel status is 0. On the frame thread a quick
  // recording's save dialog is left to `RunPendingSaves`. A name made from a
  // frame time, and every part after a split, never replaces an existing
  // file: "_1", "_2" ... go before the extension.
  int StopRecordingFile();
  // Frame thread. Does nothing while not recording. A write that fails asks
  // for the stop (0x4D3 to the panel); the stored file's report then carries
  // writeFailed.
  void WriteRecordFrame(const FrameHandOff* record);
  // Not called yet: the panel's record button and its REC menu command will call it.
  void ToggleQuickRecording(bool noRecordingState);
  void OnStopRecordingRequest();
  void OnStreamMenuCommand(int commandId);
  // User-interface thread: the save dialogs of quick-recording parts finished
  // on the frame thread.
  void RunPendingSaves();
  // From the panel's once-a-second timer: the open AVI file's header is
  // brought up to date, so frames written just before the stream paused are
  // covered too if the process is then killed.
  void FlushRecording();

  bool IsRecording() const;
  uint64_t BytesWritten() const;
  int64_t StartTime() const;
  const std::string& TempPath() const { return m_tempPath; }
  // Tests: a smaller split size.
  void SetSplitBytes(uint64_t bytes) { m_splitBytes = bytes; }

  // Helpers.
  static bool CreateNestedFolders(const std::string& path);
  static std::string StripFileNameChars(const std::string& text);
  static bool HasFreeSpaceFor(const std::string& folder, uint64_t bytes);
  static bool DeleteFolderTree(const std::string& folder);
  static bool IsPlainFileName(const std::string& name);
  // "CH7", "Remote Channel" or the stripped title.
  static std::string ChannelName(int channel, const std::string& title);
  // "<folder>/<site>_<channel name>".
  static std::string TargetFolder(const std::string& folder, const std::string& site, int channel,
                                  const std::string& title);
  // "%Y%m%d_%H_%M_%S" of the frame time in the device's local time.
  static std::string FileNameFromTime(uint32_t seconds, int16_t zoneMinutes, bool daylight, bool avi);

 private:
  struct FinishedPart {
    std::string tempPath, privateFolder;
    bool avi = false;
    int nameFd = -1;  // the locked name file; closed by DiscardTemporary
    bool writeFailed = false;
  };
  bool OnFrameThread() const;
  void Restart();
  // Gives up the current temporary file, its folder and name file.
  FinishedPart TakeCurrentPart();
  // Removes what is left of a part and releases its name file.
  void DiscardTemporary(const FinishedPart& part);
  void RecoverLeftovers(const std::string& folder);
  void RecoverLeftover(const std::string& folder, const std::string& privateFolder);
  int StoreFile(const FinishedPart& part, const std::string& target, bool generatedName);
  int SaveWithDialog(const FinishedPart& part);
  void PostFileMade(int32_t status, const std::string& path, bool writeFailed = false);
  void RequestStop();
  void WriteAviFrame(const FrameHandOff* r, bool isVideo);
  void WriteBackupFrame(const FrameHandOff* r, bool isVideo);
  void LogEvents(const vornnet::FrameHeader& header);

  IPanelRecordingHost& m_host;
  mutable CRITICAL_SECTION m_lock;
  // Guarded by m_lock.
  int m_recording = 0;
  int64_t m_startTime = 0;
  int m_backupKind = 2;
  std::unique_ptr<CDSRe3File> m_re3Writer;
  std::unique_ptr<CDSRe4File> m_re4Writer;
  std::string m_tempPath, m_privateFolder;
  int m_nameFd = -1;  // the name file beside m_tempPath, locked while recording
  int m_streamHeaderDone = 0;
  int m_folderSet = 0;
  std::string m_folder;
  std::string m_fileName;
  int m_nameGiven = 0;
  int m_motionLogged = 0;
  int m_sensorLogged[32] = {};
  uint32_t m_lastFrameSec = 0, m_lastFrameMs = 0;
  std::vector<uint8_t> m_contentList;
  std::unique_ptr<CBackupAviFile> m_videoFile;
  int32_t m_videoWidth = 0, m_videoHeight = 0;
  uint64_t m_bytesWritten = 0;
  uint64_t m_framesRecorded = 0;
  bool m_stopRequested = false;  // a failed write asked for the stop once
  bool m_continuing = false;     // the stop belongs to a split or a restart
  int m_mode = 0;                // the connection mode the file was started in
  std::string m_currentPathText;
  std::unique_ptr<vorn::decode::CDecoder> m_audioDecoder;
  std::vector<FinishedPart> m_pendingSaves;
  uint64_t m_splitBytes = kSplitBytes;
  std::thread::id m_uiThread;
};

}  // namespace vorn::record
