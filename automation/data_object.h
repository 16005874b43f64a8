#pragma once
// The base of the automation data objects handed to the host with events (and
// of CVideoTypeEx, which a host fills for PlayEx): a reference-counted object
// with one dual interface answered from one dispatch table, reachable as that
// interface and as IDispatch. IIDs and DISPIDs are fixed once, in each class's
// table; hosts and stored scripts rely on them.
//
// Objects are filled on the user-interface thread before their event fires
// and read by the host after; nothing here locks.
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace vorn {

// The data objects' interfaces: IDispatch with an identifier of their own.
// Their members are reached by name or DISPID (the class's table).
#define VORN_DATA_INTERFACE(name, iid)                        \
  class name : public IDispatch {                             \
   public:                                                    \
    static constexpr IID kIid = plat::com::Guid(iid);         \
                                                              \
   protected:                                                 \
    ~name() = default;                                        \
  };
VORN_DATA_INTERFACE(IMonDVrSSiteListObject, "{5C0E7A40-8D2B-4F6A-9E13-6B2D4A7C9F10}")
VORN_DATA_INTERFACE(IMonDVrSSiteInfoObject, "{5C0E7A41-8D2B-4F6A-9E13-6B2D4A7C9F11}")
VORN_DATA_INTERFACE(IMonNVSChannelListObject, "{5C0E7A42-8D2B-4F6A-9E13-6B2D4A7C9F12}")
VORN_DATA_INTERFACE(IContentListObject, "{5C0E7A43-8D2B-4F6A-9E13-6B2D4A7C9F13}")
VORN_DATA_INTERFACE(IContentInfoObject, "{5C0E7A44-8D2B-4F6A-9E13-6B2D4A7C9F14}")
VORN_DATA_INTERFACE(IDeviceNameObject, "{5C0E7A45-8D2B-4F6A-9E13-6B2D4A7C9F15}")
VORN_DATA_INTERFACE(IVideoFrameInfoObject, "{5C0E7A46-8D2B-4F6A-9E13-6B2D4A7C9F16}")
VORN_DATA_INTERFACE(IAudioFrameInfoObject, "{5C0E7A47-8D2B-4F6A-9E13-6B2D4A7C9F17}")
VORN_DATA_INTERFACE(IVideoTypeExObject, "{5C0E7A48-8D2B-4F6A-9E13-6B2D4A7C9F18}")
VORN_DATA_INTERFACE(IServerTimeObject, "{5C0E7A49-8D2B-4F6A-9E13-6B2D4A7C9F19}")
VORN_DATA_INTERFACE(IMonResolutionMapObject, "{5C0E7A4A-8D2B-4F6A-9E13-6B2D4A7C9F1A}")
VORN_DATA_INTERFACE(IEventMapObject, "{5C0E7A4B-8D2B-4F6A-9E13-6B2D4A7C9F1B}")
VORN_DATA_INTERFACE(IStreamListObject, "{5C0E7A4C-8D2B-4F6A-9E13-6B2D4A7C9F1C}")
VORN_DATA_INTERFACE(IStreamInfoObject, "{5C0E7A4D-8D2B-4F6A-9E13-6B2D4A7C9F1D}")
#undef VORN_DATA_INTERFACE

// The class of CVideoTypeEx, which hosts create through the class registry.
inline constexpr CLSID CLSID_VideoTypeEx = plat::com::Guid("{5C0E7A68-8D2B-4F6A-9E13-6B2D4A7C9F38}");

// Derived declares
//   static const plat::com::DispatchTable<Derived>& Table();
// whose interface name is the one the type library prints.
template <class Derived, class Interface>
class CDataObject : public plat::com::ComObject<Derived, plat::com::DispatchImpl<Derived, Interface>> {
 public:
  static std::span<const plat::com::InterfaceEntry<Derived>> InterfaceTable() {
    static const plat::com::InterfaceEntry<Derived> table[] = {
        plat::com::Entry<Derived, IDispatch, Interface>(),
        plat::com::Entry<Derived, Interface>(),
    };
    return table;
  }
  static const plat::com::DispatchTable<Derived>& DispatchTableFor(std::type_identity<Interface>) {
    return Derived::Table();
  }
  // The object's IDispatch, without a new reference.
  IDispatch* Dispatch() { return static_cast<Interface*>(this); }
};

// A copy of `text` for a get's out argument: E_POINTER without one,
// E_OUTOFMEMORY when a non-null text cannot be copied; null stays null.
HRESULT CopyBstrOut(BSTR text, BSTR* out);
// Replaces `slot` by a copy of `text` (the same pointer: no change; null:
// cleared). E_OUTOFMEMORY leaves the slot null.
HRESULT ReplaceBstr(BSTR& slot, BSTR text);
// An automation string of at most `size` bytes of ANSI text (less when a
// terminator comes first); null when it cannot be made.
BSTR AnsiField(const uint8_t* bytes, size_t size);

// Every data object's table, for the type library.
std::span<const plat::com::DispatchTableBase* const> DataObjectTables();

}  // namespace vorn
