// What the control tells a host about itself beyond its place: its event
// interface, a one-call activation, ambient changes, its picture for a
// device context of the host's, and its (absent) property pages.
#include "control/vorn_monitor_ctrl.h"
#include "platform/gdi/gdi.h"

namespace {

// The control wants its window once it is visible, activates in place, and
// lays itself out again when resized.
constexpr DWORD kMiscStatus =
    OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE;

HRESULT CheckContentAspect(DWORD aspect, LONG lindex) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  return lindex == -1 ? S_OK : DV_E_LINDEX;
}

HRESULT CheckBitmapFormat(const FORMATETC* format) {
  if (!format) return E_POINTER;
  if (format->cfFormat != CF_BITMAP) return DV_E_FORMATETC;
  if (!(format->tymed & TYMED_GDI)) return DV_E_TYMED;
  return CheckContentAspect(format->dwAspect, format->lindex);
}

}  // namespace

// ---- IProvideClassInfo2 --------------------------------------------------

HRESULT CVORNMonitorCtrl::GetClassInfo(ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CVORNMonitorCtrl::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  *guid = GUID_NULL;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = vorn::DIID__IVORNMonitorCtrlEvents;
  return S_OK;
}

// ---- IQuickActivate ------------------------------------------------------

HRESULT CVORNMonitorCtrl::QuickActivate(QACONTAINER* container, QACONTROL* control) {
  if (!container || !control) return E_POINTER;
  if (container->cbSize < sizeof(QACONTAINER) || control->cbSize < sizeof(QACONTROL)) return E_INVALIDARG;
  DWORD cookie = 0;
  if (container->pUnkEventSink) {
    plat::com::ComPtr<IConnectionPoint> point;
    HRESULT hr = FindConnectionPoint(vorn::DIID__IVORNMonitorCtrlEvents, point.Receive());
    if (SUCCEEDED(hr)) hr = point->Advise(container->pUnkEventSink, &cookie);
    if (FAILED(hr)) return hr;
  }
  const ULONG size = control->cbSize;
  *control = QACONTROL{};
  control->cbSize = size;
  control->dwMiscStatus = kMiscStatus;
  GetViewStatus(&control->dwViewStatus);
  control->dwEventCookie = cookie;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::SetContentExtent(const SIZE* extent) {
  if (!extent) return E_POINTER;
  if (extent->cx < 0 || extent->cy < 0) return E_INVALIDARG;
  m_cx = uint32_t(extent->cx);
  m_cy = uint32_t(extent->cy);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetContentExtent(SIZE* extent) {
  if (!extent) return E_POINTER;
  *extent = SIZE{LONG(m_cx), LONG(m_cy)};
  return S_OK;
}

// ---- IOleControl ---------------------------------------------------------

HRESULT CVORNMonitorCtrl::GetControlInfo(CONTROLINFO*) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::OnMnemonic(MSG*) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::OnAmbientPropertyChange(DISPID dispid) {
  if ((dispid == DISPID_AMBIENT_BACKCOLOR || dispid == DISPID_UNKNOWN) && WindowHandle())
    InvalidateRect(WindowHandle(), nullptr, TRUE);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::FreezeEvents(BOOL) { return E_NOTIMPL; }

// ---- IViewObjectEx -------------------------------------------------------

HRESULT CVORNMonitorCtrl::Draw(DWORD aspect, LONG lindex, void*, DVTARGETDEVICE*, HDC, HDC draw, const RECT* bounds,
                               const RECT*, BOOL (*)(uintptr_t), uintptr_t) {
  if (const HRESULT hr = CheckContentAspect(aspect, lindex); FAILED(hr)) return hr;
  if (!draw || !bounds) return E_INVALIDARG;
  const HWND hwnd = WindowHandle();
  if (!hwnd) return OLE_E_BLANK;
  RECT client{};
  GetClientRect(hwnd, &client);
  // The window's context reads the framebuffer the panels draw into, under
  // the surface lock their decode threads hold while they draw.
  HDC source = GetDC(hwnd);
  if (!source) return E_FAIL;
  const int oldMode = SetStretchBltMode(draw, COLORONCOLOR);
  const BOOL copied = StretchBlt(draw, bounds->left, bounds->top, RectWidth(*bounds), RectHeight(*bounds), source, 0, 0,
                                 RectWidth(client), RectHeight(client), SRCCOPY);
  SetStretchBltMode(draw, oldMode);
  ReleaseDC(hwnd, source);
  return copied ? S_OK : E_FAIL;
}

HRESULT CVORNMonitorCtrl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, void** colorSet) {
  if (colorSet) *colorSet = nullptr;
  return E_NOTIMPL;
}

HRESULT CVORNMonitorCtrl::Freeze(DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::Unfreeze(DWORD) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::SetAdvise(DWORD, DWORD, IAdviseSink*) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::GetAdvise(DWORD*, DWORD*, IAdviseSink** sink) {
  if (sink) *sink = nullptr;
  return E_NOTIMPL;
}

HRESULT CVORNMonitorCtrl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZE* extent) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  return GetContentExtent(extent);
}

HRESULT CVORNMonitorCtrl::GetRect(DWORD, RECT*) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::GetViewStatus(DWORD* status) {
  if (!status) return E_POINTER;
  *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::QueryHitPoint(DWORD aspect, const RECT* bounds, POINT location, LONG, DWORD* hit) {
  if (!bounds || !hit) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *hit = PtInRect(*bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* location, LONG, DWORD* hit) {
  if (!bounds || !location || !hit) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *hit = IsRectEmpty(IntersectRect(*bounds, *location)) ? HITRESULT_OUTSIDE : HITRESULT_HIT;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, SIZE*) {
  return E_NOTIMPL;
}

// ---- IDataObject ---------------------------------------------------------

HRESULT CVORNMonitorCtrl::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!medium) return E_POINTER;
  *medium = STGMEDIUM{};
  if (const HRESULT hr = CheckBitmapFormat(format); FAILED(hr)) return hr;
  const HWND hwnd = WindowHandle();
  if (!hwnd) return OLE_E_BLANK;
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC screen = GetDC(hwnd);
  HBITMAP bitmap = screen ? CreateCompatibleBitmap(screen, RectWidth(client), RectHeight(client)) : nullptr;
  HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
  HRESULT hr = bitmap && memory ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    hr = Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &client, nullptr, nullptr, 0);
    SelectObject(memory, previous);
  }
  if (memory) DeleteDC(memory);
  if (screen) ReleaseDC(hwnd, screen);
  if (FAILED(hr)) {
    if (bitmap) DeleteObject(bitmap);
    return hr;
  }
  medium->tymed = TYMED_GDI;
  medium->hBitmap = bitmap;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::QueryGetData(FORMATETC* format) { return CheckBitmapFormat(format); }

HRESULT CVORNMonitorCtrl::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::EnumFormatEtc(DWORD, IEnumFORMATETC** formats) {
  if (formats) *formats = nullptr;
  return E_NOTIMPL;
}

HRESULT CVORNMonitorCtrl::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }

HRESULT CVORNMonitorCtrl::DUnadvise(DWORD) { return E_NOTIMPL; }

// ---- ISpecifyPropertyPages ----------------------------------------------

HRESULT CVORNMonitorCtrl::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  *pages = CAUUID{};
  return S_OK;
}
