#pragma once
// Late-bound calls: IDispatch and its argument records.
//
// Arguments travel in DISPPARAMS in reverse order: the last argument is
// rgvarg[0], the first is rgvarg[cArgs - 1]. The callee reads them and owns
// none of them; results it hands back in *result belong to the caller.
#include <cstdint>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

using DISPID = int32_t;
using LCID = uint32_t;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

constexpr LCID LOCALE_USER_DEFAULT = 0x400;

// Invoke flags (bits; scripts send METHOD | PROPERTYGET when unsure).
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

struct DISPPARAMS {
  VARIANTARG* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

// What a callee tells about a failure. The caller frees the texts with
// ClearExcepInfo.
struct EXCEPINFO {
  WORD wCode = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  SCODE scode = 0;
};
void ClearExcepInfo(EXCEPINFO* info);

// Type information objects are not offered; the readable form of an interface
// is DispatchTable::Describe (dispatch_table.h).
class ITypeInfo;

class IDispatch : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{00020400-0000-0000-C000-000000000046}");
  // Sets *count to 0 (no type information objects).
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  // E_NOTIMPL.
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  // names[0] is a member name, matched without regard to case. Fills ids[0..
  // count); DISP_E_UNKNOWNNAME when any name is unknown (its id is
  // DISPID_UNKNOWN). riid must be IID_NULL.
  virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID locale, DISPID* ids) = 0;
  // Calls member `id`. result (may be null) receives the member's result and
  // is overwritten without being cleared: pass an empty VARIANT. On an argument
  // error *argError (may be null) is the rgvarg index of the bad argument.
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argError) = 0;
};

inline constexpr IID IID_IDispatch = IDispatch::kIid;
