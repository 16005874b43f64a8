// The control's persisted properties: "Stretch", "ClientPullingMode" and
// "src", then the extent. Numbers are saved as numbers; loading accepts a
// number or its text, so what Save wrote always comes back. A stream or a
// storage carries what the property bag carries: it is saved through a bag
// and loaded into one, so the two can never disagree.
#include <cstring>
#include <string>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/byte_io.h"
#include "platform/com/text_conversions.h"

namespace {

constexpr const OLECHAR* kStretch = u"Stretch";
constexpr const OLECHAR* kClientPullingMode = u"ClientPullingMode";
constexpr const OLECHAR* kSrc = u"src";
constexpr const OLECHAR* kExtentX = u"_ExtentX";
constexpr const OLECHAR* kExtentY = u"_ExtentY";
constexpr size_t kSrcCapacity = 257;  // 256 characters and the terminator

bool IsNumberOrText(VARTYPE vt) {
  switch (vt) {
    case VT_I2: case VT_I4: case VT_R8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_BSTR:
      return true;
    default:
      return false;
  }
}

// The value stored under `name` as type `vt`; false (and nothing read) when
// the bag has no such value, holds something else than a number or a text,
// or the text is no number in range.
bool ReadNumber(IPropertyBag* bag, const OLECHAR* name, VARTYPE vt, plat::com::Variant* out) {
  plat::com::Variant stored;
  if (FAILED(bag->Read(name, stored.Receive(), nullptr)) || !IsNumberOrText(stored.vt)) return false;
  return SUCCEEDED(VariantChangeType(out->Receive(), &stored, 0, vt));
}

}  // namespace

HRESULT CVORNMonitorCtrl::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = vorn::CLSID_VORNMonitorCtrl;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::InitNew() {
  MarkClean();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::Load(IPropertyBag* bag, IErrorLog*) {
  if (!bag) return E_POINTER;
  plat::com::Variant v;
  if (ReadNumber(bag, kStretch, VT_I4, &v)) m_Stretch = v.lVal;
  if (ReadNumber(bag, kClientPullingMode, VT_UI2, &v)) m_ClientPullingMode = v.uiVal;

  plat::com::Variant src;
  if (SUCCEEDED(bag->Read(kSrc, src.Receive(), nullptr)) && src.vt == VT_BSTR) {
    char text[kSrcCapacity] = {};
    // A longer text keeps its first 256 characters, cut between characters.
    const HRESULT hr = BstrToAnsi(src.bstrVal, text, sizeof text);
    if (hr == S_OK || hr == E_TEXT_DOES_NOT_FIT) SetSrc(text);
  }

  if (ReadNumber(bag, kExtentX, VT_UI4, &v)) m_cx = v.ulVal;
  if (ReadNumber(bag, kExtentY, VT_UI4, &v)) m_cy = v.ulVal;
  MarkClean();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
  if (!bag) return E_POINTER;
  const plat::com::Variant values[] = {
      plat::com::Variant(int32_t(m_Stretch)),
      plat::com::Variant(int16_t(m_ClientPullingMode)),
      plat::com::Variant(int32_t(m_cx)),
      plat::com::Variant(int32_t(m_cy)),
  };
  const OLECHAR* names[] = {kStretch, kClientPullingMode, kExtentX, kExtentY};
  for (size_t i = 0; i < std::size(names); ++i)
    if (const HRESULT hr = bag->Write(names[i], &values[i]); FAILED(hr)) return hr;
  if (clearDirty) MarkClean();
  return S_OK;
}

// ---- The stream record --------------------------------------------------
//   u32 tag "VMCP", u16 version 1, u16 count, then per property:
//   u16 name length, the name (UTF-16LE), u16 VARTYPE, the value:
//   VT_I2/VT_UI2 2 bytes, VT_I4/VT_UI4 4 bytes, VT_BSTR u32 length + UTF-16LE.
// All little-endian. The limits keep a hostile stream from asking for much.
namespace {

constexpr uint32_t kStreamTag = 0x50434D56;  // "VMCP" in the stream's order
constexpr uint16_t kStreamVersion = 1;
constexpr uint16_t kMaxProperties = 16;
constexpr uint16_t kMaxNameLength = 64;
constexpr uint32_t kMaxTextLength = 4096;
constexpr const OLECHAR* kContentsStream = u"Contents";

class RecordWriter {
 public:
  void U16(uint16_t v) { uint8_t b[2]; plat::WriteLE16(b, v); bytes_.insert(bytes_.end(), b, b + 2); }
  void U32(uint32_t v) { uint8_t b[4]; plat::WriteLE32(b, v); bytes_.insert(bytes_.end(), b, b + 4); }
  void Text(std::u16string_view t) { for (char16_t c : t) U16(uint16_t(c)); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The record of every property in `bag`, in the order they were written.
HRESULT EncodeBag(const plat::com::MemoryPropertyBag& bag, std::vector<uint8_t>* out) {
  const std::vector<std::u16string> names = bag.Names();
  RecordWriter w;
  w.U32(kStreamTag);
  w.U16(kStreamVersion);
  w.U16(uint16_t(names.size()));
  for (const std::u16string& name : names) {
    const VARIANT& v = *bag.Find(name);
    w.U16(uint16_t(name.size()));
    w.Text(name);
    w.U16(v.vt);
    switch (v.vt) {
      case VT_I2: case VT_UI2: w.U16(v.uiVal); break;
      case VT_I4: case VT_UI4: w.U32(v.ulVal); break;
      case VT_BSTR:
        w.U32(SysStringLen(v.bstrVal));
        w.Text(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)));
        break;
      default:
        return E_UNEXPECTED;  // the control saves nothing else
    }
  }
  *out = w.Bytes();
  return S_OK;
}

// Reads the record; the first failure sticks, so later reads give zeros and
// the caller may test Result() once a step is done.
class RecordReader {
 public:
  explicit RecordReader(IStream* stream) : stream_(stream) {}
  HRESULT Result() const { return result_; }
  void Refuse() { if (SUCCEEDED(result_)) result_ = E_FAIL; }
  uint16_t U16() {
    uint8_t b[2] = {};
    Bytes(b, 2);
    return plat::ReadLE16(b);
  }
  uint32_t U32() {
    uint8_t b[4] = {};
    Bytes(b, 4);
    return plat::ReadLE32(b);
  }
  std::u16string Text(size_t length) {
    std::vector<uint8_t> b(length * 2);
    Bytes(b.data(), ULONG(b.size()));
    std::u16string t(length, u'\0');
    for (size_t i = 0; i < length && SUCCEEDED(result_); ++i) t[i] = char16_t(plat::ReadLE16(&b[2 * i]));
    return t;
  }

 private:
  void Bytes(void* to, ULONG n) {
    if (FAILED(result_)) return;
    ULONG got = 0;
    const HRESULT hr = stream_->Read(to, n, &got);
    if (FAILED(hr)) result_ = hr;
    else if (got != n) result_ = STG_E_READFAULT;
  }
  IStream* stream_;
  HRESULT result_ = S_OK;
};

// One value of type `vt`; VT_EMPTY (and the reader refused) for a type the
// record never holds.
plat::com::Variant ReadValue(RecordReader& r, VARTYPE vt) {
  plat::com::Variant value;
  if (vt == VT_I2 || vt == VT_UI2) {
    value.uiVal = r.U16();
    value.vt = vt;
  } else if (vt == VT_I4 || vt == VT_UI4) {
    value.ulVal = r.U32();
    value.vt = vt;
  } else if (vt == VT_BSTR) {
    const uint32_t length = r.U32();
    if (length > kMaxTextLength) r.Refuse();
    else value = plat::com::Variant(std::u16string_view(r.Text(length)));
  } else {
    r.Refuse();
  }
  return value;
}

// Fills `bag` from the record at the stream's position.
HRESULT DecodeRecord(IStream* stream, plat::com::MemoryPropertyBag* bag) {
  RecordReader r(stream);
  const uint32_t tag = r.U32();
  const uint16_t version = r.U16();
  const uint16_t count = r.U16();
  if (FAILED(r.Result())) return r.Result();
  if (tag != kStreamTag || version != kStreamVersion || count > kMaxProperties) return E_FAIL;
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t nameLength = r.U16();
    if (SUCCEEDED(r.Result()) && (nameLength == 0 || nameLength > kMaxNameLength)) return E_FAIL;
    const std::u16string name = r.Text(nameLength);
    const VARTYPE vt = r.U16();
    const plat::com::Variant value = ReadValue(r, vt);
    if (FAILED(r.Result())) return r.Result();
    if (const HRESULT hr = bag->Write(name.c_str(), &value); FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT CVORNMonitorCtrl::IsDirty() { return PersistedNow() == m_persistedBaseline ? S_FALSE : S_OK; }

HRESULT CVORNMonitorCtrl::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  // The whole record is read before anything is applied, so a bad one
  // changes nothing.
  auto bag = plat::com::MakeObject<plat::com::MemoryPropertyBag>();
  if (const HRESULT hr = DecodeRecord(stream, bag.Get()); FAILED(hr)) return hr;
  return Load(bag.Get(), nullptr);
}

HRESULT CVORNMonitorCtrl::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  auto bag = plat::com::MakeObject<plat::com::MemoryPropertyBag>();
  if (const HRESULT hr = Save(bag.Get(), FALSE, TRUE); FAILED(hr)) return hr;
  std::vector<uint8_t> bytes;
  if (const HRESULT hr = EncodeBag(*bag, &bytes); FAILED(hr)) return hr;
  ULONG written = 0;
  if (const HRESULT hr = stream->Write(bytes.data(), ULONG(bytes.size()), &written); FAILED(hr)) return hr;
  if (written != bytes.size()) return STG_E_WRITEFAULT;
  if (clearDirty) MarkClean();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetSizeMax(uint64_t* size) {
  if (!size) return E_POINTER;
  auto stream = plat::com::MakeObject<plat::com::MemoryStream>();
  if (const HRESULT hr = Save(stream.Get(), FALSE); FAILED(hr)) return hr;
  *size = stream->Bytes().size();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::InitNew(IStorage* storage) {
  if (!storage) return E_POINTER;
  return InitNew();
}

HRESULT CVORNMonitorCtrl::Load(IStorage* storage) {
  if (!storage) return E_POINTER;
  plat::com::ComPtr<IStream> stream;
  const HRESULT hr = storage->OpenStream(kContentsStream, STGM_READ | STGM_SHARE_EXCLUSIVE, stream.Receive());
  if (FAILED(hr)) return hr;
  return Load(stream.Get());
}

HRESULT CVORNMonitorCtrl::Save(IStorage* storage, BOOL sameAsLoad) {
  if (!storage) return E_POINTER;
  plat::com::ComPtr<IStream> stream;
  constexpr DWORD kMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  if (const HRESULT hr = storage->CreateStream(kContentsStream, kMode, stream.Receive()); FAILED(hr)) return hr;
  // Saving into the storage it came from makes the control clean again.
  return Save(stream.Get(), sameAsLoad);
}

HRESULT CVORNMonitorCtrl::SaveCompleted(IStorage*) { return S_OK; }

HRESULT CVORNMonitorCtrl::HandsOffStorage() { return S_OK; }
