#pragma once
// A file object with integer results in place of exceptions, on a POSIX
// descriptor. It opens the path its caller names (that is its job); a new
// file is made 0600 and a symbolic link as the last part is never followed.
// One thread at a time per object.
#include <cstdint>

#include "platform/base/file_io.h"
#include "platform/base/hresult.h"
#include "platform/com/guid.h"

class CGenFile {
 public:
  CGenFile() = default;
  virtual ~CGenFile() = default;  // closes an open file
  CGenFile(const CGenFile&) = delete;
  CGenFile& operator=(const CGenFile&) = delete;

  // -1 when a file was opened before on this object (also after Close);
  // else 1 when opened, 0 when not, leaving the object free for another try.
  // Writing creates the file or empties an existing one.
  int OpenForWrite(const char* fileName);
  int OpenForRead(const char* fileName);
  // Writes all bytes and flushes them to the device: the count written, or
  // -1 with no open file or when the write or the flush failed.
  int Write(const void* buffer, uint32_t count);
  // The count read (0 at the end), or -1 with no open file or on an error.
  int Read(void* buffer, uint32_t count);
  // 1 when closed; -1 when no file is open.
  int Close();

 private:
  int Open(const char* fileName, bool forWrite);

  bool attached_ = false;  // a file was opened; later opens are refused
  plat::FileHandle file_;
};

// Would create an object of `clsid` in a local server raised to
// administrator rights, with `window` owning the prompt. Nothing here runs
// elevated: the moniker is formatted and then E_NOTIMPL is returned, with
// `*out` null. E_POINTER without `out`; a moniker that does not fit returns
// the formatting failure.
struct HWND__;
HRESULT CreateElevatedInstance(HWND__* window, const GUID& clsid, const GUID& iid, void** out);
// "Elevation:Administrator!new:{...}" into `out` of `outChars` wide
// characters: S_OK, 0x8007007A when cut (out then holds the part that fits),
// E_INVALIDARG for a size of 0 or no buffer.
HRESULT FormatElevationMoniker(const GUID& clsid, char16_t* out, size_t outChars);
