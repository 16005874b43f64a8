#pragma once
// The process-wide console log: one text file a day, "VT-MM-DD-YY.log", in
// the log folder, each line stamped to the millisecond. Support staff read it
// when a site fails; the host switches it on (PrintLog) and may point it at
// another folder below the log base (PrintLogPath).
//
// The log base and the default folder are the setting VORN_LOG_DIR (default
// "$XDG_STATE_HOME/vornmonitor/log"); a day file holds at most
// VORN_LOG_MAX_BYTES bytes (default 16 MiB), after which its lines are
// dropped with one notice line. Folders are made 0700 and files 0600; a link
// planted at a day file's name is never followed. Never pass a password.
//
// Every member may be called from any thread: the day-file switch and the
// write share one lock.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/base/file_io.h"

class CConsole {
 public:
  CConsole();
  ~CConsole() = default;
  CConsole(const CConsole&) = delete;
  CConsole& operator=(const CConsole&) = delete;

  // Takes `folder` (at most 260 characters) when it is the log base or lies
  // below it, with no ".." part; the open day file is closed so the next line
  // opens its file in the new folder. False, leaving the folder, otherwise.
  bool SetFolder(const char* folder);
  std::string GetFolder() const;
  void ToggleEnabled();
  bool IsEnabled() const;
  void SetMaxLevel(int level);

  // Writes "<stamp> <message>" when the log is enabled, level <= the maximum
  // level and a day file is open; the message (printf format) is cut to 512
  // characters. True only when the line was written.
  bool Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Tests and the settings: the base folders must lie below, and the day
  // file bound. Re-reads nothing else.
  void Configure(const std::string& base, uint64_t maxFileBytes);

 private:
  struct Date {
    int year = -1, month = 0, day = 0;  // year of the century
    bool operator==(const Date&) const = default;
  };
  void OpenDayFile(const Date& date);   // m_lock held
  void DeleteOldDayFiles(int64_t nowMs);  // m_lock held

  mutable std::mutex m_lock;
  bool enabled = false;            // guarded by m_lock
  int keepDays = 5;                // guarded by m_lock
  int maxLevel = 4;                // guarded by m_lock
  std::string folder;              // guarded by m_lock
  std::string base;                // guarded by m_lock; canonical once made
  std::string fileName;            // guarded by m_lock
  Date fileDate;                   // guarded by m_lock
  plat::FileHandle file;           // guarded by m_lock
  uint64_t fileBytes = 0;          // guarded by m_lock
  uint64_t maxFileBytes = 16u << 20;  // guarded by m_lock
  bool limitNoticed = false;       // guarded by m_lock
};

// The one console of the process.
CConsole& Console();

// True when `name` is a whole day-file name "VT-MM-DD-YY.log"; its date goes
// to the outputs.
bool ParseDayFileName(const std::string& name, int* month, int* day, int* year);
