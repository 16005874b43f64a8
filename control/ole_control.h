#pragma once
// What a host uses to give the control its place: activation into a parent
// window, its position, its window handle, and the keys it hands the control
// first. Only the members hosts call are declared.
//
// All on the host's user-interface thread, which becomes the owner of the
// control's window.
#include "platform/com/unknown.h"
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
