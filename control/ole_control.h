#pragma once
// What a host uses to give the control its place: activation into a parent
// window, its position, its window handle, and the keys it hands the control
// first. Only the members hosts call are declared.
//
// All on the host's user-interface thread, which becomes the owner of the
// control's window.
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/message_loop.h"

constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_UIACTIVATE = -4;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;
constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;

class IOleObject : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{00000112-0000-0000-C000-000000000046}");
  // The activating verbs (primary, show, UI- and in-place activation) create
  // the control's window as a visible child of `parent` at `position` (parent
  // client coordinates) unless it exists; S_OK once it does, E_INVALIDARG for
  // a parent that is not a window of this thread or a null position,
  // E_FAIL when the window cannot be created. Other verbs:
  // OLEOBJ_S_INVALIDVERB. `msg`, `site` and `index` are not read.
  virtual HRESULT DoVerb(LONG verb, MSG* msg, IUnknown* site, LONG index, HWND parent, const RECT* position) = 0;
  // Destroys the control's window (nothing is saved); S_OK also without one.
  virtual HRESULT Close(DWORD saveOption) = 0;
};

class IOleWindow : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{00000114-0000-0000-C000-000000000046}");
  // E_FAIL (and null) while the control has no window.
  virtual HRESULT GetWindow(HWND* window) = 0;
};

class IOleInPlaceObject : public IOleWindow {
 public:
  static constexpr IID kIid = plat::com::Guid("{00000113-0000-0000-C000-000000000046}");
  // Destroys the control's window, as Close does.
  virtual HRESULT InPlaceDeactivate() = 0;
  // Moves the window to `position` (parent client coordinates); the clip
  // rectangle is not used. E_UNEXPECTED without a window.
  virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;
};

class IOleInPlaceActiveObject : public IOleWindow {
 public:
  static constexpr IID kIid = plat::com::Guid("{00000117-0000-0000-C000-000000000046}");
  // Offered every key and mouse message before the host dispatches it. S_OK
  // would mean "translated, do not dispatch"; the control answers S_FALSE.
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
};

// ---- What a host asks of the control besides its place: its event
// interface, a quick activation, ambient changes, its picture drawn into a
// device context of the host's, and its property pages.
// All on the host's user-interface thread.

class ITypeInfo;
class IAdviseSink;
struct DVTARGETDEVICE;

constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

class IProvideClassInfo : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{B196B283-BAB4-101A-B69C-00AA00341D07}");
  // E_NOTIMPL (and null): the runtime has no type information objects; the
  // readable type library stands in for them.
  virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;
};

class IProvideClassInfo2 : public IProvideClassInfo {
 public:
  static constexpr IID kIid = plat::com::Guid("{A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}");
  // GUIDKIND_DEFAULT_SOURCE_DISP_IID: the IID of the default event
  // interface. E_INVALIDARG (and GUID_NULL) for another kind, E_POINTER for a
  // null out-parameter.
  virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;
};

// What a container hands the control when it activates it in one call.
struct QACONTAINER {
  ULONG cbSize = sizeof(QACONTAINER);
  IUnknown* pUnkEventSink = nullptr;  // advised on the default event interface; may be null
};

// What the control answers.
struct QACONTROL {
  ULONG cbSize = sizeof(QACONTROL);
  DWORD dwMiscStatus = 0;
  DWORD dwViewStatus = 0;
  DWORD dwEventCookie = 0;               // 0 when no sink was given
  DWORD dwPropNotifyCookie = 0;          // always 0: no property-change sinks are taken
  DWORD dwPointerActivationPolicy = 0;   // always 0: the control is never activated by the pointer
};

// OLEMISC bits.
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;

class IQuickActivate : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{CF51ED10-62FE-11CF-BF86-00A0C9034836}");
  // Advises the container's event sink and fills `control`. E_POINTER for a
  // null argument, E_INVALIDARG when either record is smaller than declared
  // here; an Advise failure is returned as it came, with nothing advised.
  virtual HRESULT QuickActivate(QACONTAINER* container, QACONTROL* control) = 0;
  // The control's extent in HIMETRIC (the one the property bag saves).
  virtual HRESULT SetContentExtent(const SIZE* extent) = 0;
  virtual HRESULT GetContentExtent(SIZE* extent) = 0;
};

constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;

struct CONTROLINFO;

class IOleControl : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{B196B288-BAB4-101A-B69C-00AA00341D07}");
  // E_NOTIMPL: the control has no mnemonics.
  virtual HRESULT GetControlInfo(CONTROLINFO* info) = 0;
  virtual HRESULT OnMnemonic(MSG* msg) = 0;
  // A change of the ambient back colour (or of several ambients at once,
  // DISPID_UNKNOWN) repaints the control's window; the control depends on no
  // other ambient. S_OK.
  virtual HRESULT OnAmbientPropertyChange(DISPID dispid) = 0;
  // E_NOTIMPL: events always reach the host.
  virtual HRESULT FreezeEvents(BOOL freeze) = 0;
};

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr HRESULT DV_E_DVASPECT = MakeHresult(0x8004006B);
constexpr HRESULT DV_E_LINDEX = MakeHresult(0x80040068);
constexpr HRESULT DV_E_FORMATETC = MakeHresult(0x80040064);
constexpr HRESULT DV_E_TYMED = MakeHresult(0x80040069);
constexpr HRESULT OLE_E_BLANK = MakeHresult(0x80040007);
constexpr DWORD VIEWSTATUS_OPAQUE = 0x1;
constexpr DWORD VIEWSTATUS_SOLIDBKGND = 0x2;
constexpr DWORD HITRESULT_OUTSIDE = 0;
constexpr DWORD HITRESULT_HIT = 3;

class IViewObject : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{0000010D-0000-0000-C000-000000000046}");
  // Copies the control's window as it shows now (its panels with their
  // pictures, captions and background) into `bounds` of `draw`, stretched to
  // fit. Only DVASPECT_CONTENT with lindex -1 (DV_E_DVASPECT, DV_E_LINDEX);
  // E_INVALIDARG for a null `draw` or `bounds`, OLE_E_BLANK while the control
  // has no window, E_FAIL when the copy fails. `continueDrawing` is never
  // called: one copy cannot be interrupted.
  virtual HRESULT Draw(DWORD aspect, LONG lindex, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDevice,
                       HDC draw, const RECT* bounds, const RECT* metafileBounds, BOOL (*continueDrawing)(uintptr_t),
                       uintptr_t continueArgument) = 0;
  // E_NOTIMPL: the picture is 32-bit colour, with no palette.
  virtual HRESULT GetColorSet(DWORD aspect, LONG lindex, void* aspectInfo, DVTARGETDEVICE* target,
                              HDC targetDevice, void** colorSet) = 0;
  // E_NOTIMPL: the panels keep drawing as frames come.
  virtual HRESULT Freeze(DWORD aspect, LONG lindex, void* aspectInfo, DWORD* freezeKey) = 0;
  virtual HRESULT Unfreeze(DWORD freezeKey) = 0;
  // E_NOTIMPL: the control's window repaints itself; it sends no view-change
  // notices.
  virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
  virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};

class IViewObject2 : public IViewObject {
 public:
  static constexpr IID kIid = plat::com::Guid("{00000127-0000-0000-C000-000000000046}");
  // The extent (HIMETRIC) for DVASPECT_CONTENT, else DV_E_DVASPECT.
  virtual HRESULT GetExtent(DWORD aspect, LONG lindex, DVTARGETDEVICE* target, SIZE* extent) = 0;
};

struct DVEXTENTINFO;

class IViewObjectEx : public IViewObject2 {
 public:
  static constexpr IID kIid = plat::com::Guid("{3AF24292-0C96-11CE-A0CF-00AA00600AB8}");
  // E_NOTIMPL: the control is rectangular and opaque, so its bounds are the
  // host's own rectangle.
  virtual HRESULT GetRect(DWORD aspect, RECT* rect) = 0;
  // VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND: the control fills its whole
  // window, on a black background.
  virtual HRESULT GetViewStatus(DWORD* status) = 0;
  // HITRESULT_HIT when the point (or rectangle) lies in (meets) `bounds`,
  // else HITRESULT_OUTSIDE; DV_E_DVASPECT for another aspect.
  virtual HRESULT QueryHitPoint(DWORD aspect, const RECT* bounds, POINT location, LONG closeHint, DWORD* hit) = 0;
  virtual HRESULT QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* location, LONG closeHint,
                               DWORD* hit) = 0;
  // E_NOTIMPL: the control takes whatever size the host gives it.
  virtual HRESULT GetNaturalExtent(DWORD aspect, LONG lindex, DVTARGETDEVICE* target, HDC targetDevice,
                                   DVEXTENTINFO* info, SIZE* extent) = 0;
};

// Clipboard formats and media of a data transfer.
constexpr WORD CF_BITMAP = 2;
constexpr DWORD TYMED_GDI = 16;

struct FORMATETC {
  WORD cfFormat = 0;
  DVTARGETDEVICE* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = 0;
};

// The data handed out; the receiver owns it (a bitmap it deletes with
// DeleteObject; nothing to release through pUnkForRelease, always null).
struct STGMEDIUM {
  DWORD tymed = 0;
  HBITMAP hBitmap = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};

class IEnumFORMATETC;

class IDataObject : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{0000010E-0000-0000-C000-000000000046}");
  // The control's picture as CF_BITMAP in TYMED_GDI, DVASPECT_CONTENT: a new
  // bitmap of the window's size holding what Draw copies. DV_E_FORMATETC,
  // DV_E_TYMED or DV_E_DVASPECT for anything else, OLE_E_BLANK without a
  // window.
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  // E_NOTIMPL: the bitmap is always a new one.
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  // S_OK for the one format GetData gives, else its refusal code.
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  // E_NOTIMPL, as are the four below: the control takes no data and sends no
  // data-change notices.
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
};

// A counted list of identifiers; the receiver frees pElems with delete[].
struct CAUUID {
  ULONG cElems = 0;
  GUID* pElems = nullptr;
};

class ISpecifyPropertyPages : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
  // The control has no property pages: an empty list (pElems null), S_OK.
  virtual HRESULT GetPages(CAUUID* pages) = 0;
};
