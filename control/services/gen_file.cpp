#include "control/services/gen_file.h"

#include <string>

#include "platform/base/hresult.h"
#include "platform/base/private_files.h"
#include "platform/com/guid.h"

int CGenFile::Open(const char* fileName, bool forWrite) {
  if (attached_) return -1;
  if (!fileName || !*fileName) return 0;
  file_ = plat::OpenPrivateFile(fileName, forWrite ? plat::PrivateOpen::Create : plat::PrivateOpen::Read);
  if (!file_.IsValid()) return 0;
  attached_ = true;
  return 1;
}

int CGenFile::OpenForWrite(const char* fileName) { return Open(fileName, true); }
int CGenFile::OpenForRead(const char* fileName) { return Open(fileName, false); }

int CGenFile::Write(const void* buffer, uint32_t count) {
  if (!file_.IsValid() || (!buffer && count)) return -1;
  if (count > uint32_t(INT32_MAX)) return -1;
  const uint64_t written = plat::WriteDescriptor(file_.Get(), buffer, count);
  if (written != count || !file_.Flush()) return -1;
  return int(written);
}

int CGenFile::Read(void* buffer, uint32_t count) {
  if (!file_.IsValid() || (!buffer && count)) return -1;
  if (count > uint32_t(INT32_MAX)) count = uint32_t(INT32_MAX);
  const std::optional<uint64_t> n = file_.Read(buffer, count);
  return n ? int(*n) : -1;
}

int CGenFile::Close() {
  if (!file_.IsValid()) return -1;
  file_.Close();
  return 1;
}

HRESULT FormatElevationMoniker(const GUID& clsid, char16_t* out, size_t outChars) {
  if (!out || outChars == 0) return E_INVALIDARG;
  std::u16string text = u"Elevation:Administrator!new:" + plat::com::GuidToWide(clsid);
  const bool cut = text.size() + 1 > outChars;
  if (cut) text.resize(outChars - 1);
  text.copy(out, text.size());
  out[text.size()] = u'\0';
  return cut ? MakeHresult(0x8007007A) : S_OK;
}

HRESULT CreateElevatedInstance(HWND__* /*window*/, const GUID& clsid, const GUID& /*iid*/, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  char16_t moniker[300];
  if (const HRESULT hr = FormatElevationMoniker(clsid, moniker, 300); FAILED(hr)) return hr;
  // Activating a caller-chosen class with raised rights is not offered here.
  return E_NOTIMPL;
}
