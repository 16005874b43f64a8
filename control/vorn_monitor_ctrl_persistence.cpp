// The control's persisted properties: "Stretch", "ClientPullingMode" and
// "src", then the extent. Numbers are saved as numbers; loading accepts a
// number or its text, so what Save wrote always comes back.
#include <cstring>

#include "control/vorn_monitor_ctrl.h"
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

HRESULT CVORNMonitorCtrl::InitNew() { return S_OK; }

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
  return S_OK;
}

HRESULT CVORNMonitorCtrl::Save(IPropertyBag* bag, BOOL, BOOL) {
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
  return S_OK;
}
