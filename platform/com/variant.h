#pragma once
// Tagged values of automation calls. A VARIANT owns what it holds by value: a
// BSTR is freed and an interface released by VariantClear. VT_BYREF forms only
// point at storage owned by someone else and own nothing.
// These calls may be made from any thread; a VARIANT itself is not shared.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

class IDispatch;

using VARTYPE = uint16_t;
using SCODE = int32_t;

// Automation truth values are 16 bits with all bits set for true. A type of its
// own, so a dispatch table can tell a flag from a 16-bit number.
enum VARIANT_BOOL : int16_t { VARIANT_FALSE = 0, VARIANT_TRUE = -1 };

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,  // only with VT_BYREF, or as "any type" in a dispatch table
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    int16_t iVal;
    int32_t lVal;
    double dblVal;
    int64_t llVal;
    uint64_t ullVal;
    BSTR bstrVal;
    IDispatch* pdispVal;
    IUnknown* punkVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    uint8_t bVal;
    uint16_t uiVal;
    uint32_t ulVal;
    int16_t* piVal;
    int32_t* plVal;
    double* pdblVal;
    int64_t* pllVal;
    uint64_t* pullVal;
    BSTR* pbstrVal;
    IDispatch** ppdispVal;
    IUnknown** ppunkVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    uint8_t* pbVal;
    uint16_t* puiVal;
    uint32_t* pulVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeType.
constexpr uint16_t VARIANT_NOVALUEPROP = 0x1;  // accepted; objects are never asked for a value
constexpr uint16_t VARIANT_ALPHABOOL = 0x2;    // VT_BOOL becomes "True"/"False" instead of "-1"/"0"

// Makes *v VT_EMPTY without looking at what it held.
void VariantInit(VARIANT* v);
// Frees what *v owns and leaves it VT_EMPTY. DISP_E_BADVARTYPE (and *v
// untouched) for a type this layer does not know; E_INVALIDARG for null.
HRESULT VariantClear(VARIANT* v);
// Clears *dest, then makes it an independent copy of *src (BSTR duplicated,
// interface AddRef'd, a VT_BYREF copied as the same pointer). dest may equal
// src. On failure *dest is VT_EMPTY: E_OUTOFMEMORY, DISP_E_BADVARTYPE.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a VT_BYREF source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts *src (dereferenced when VT_BYREF) to type vt into *dest; dest may
// equal src. Numbers convert among themselves with range checks (a real rounds
// half to even), to and from decimal text (C locale, surrounding blanks
// allowed), and to and from VT_BOOL (non-zero is VARIANT_TRUE, which is -1).
// VT_EMPTY converts to zero, false, empty text or a null interface. Interfaces
// convert only to interfaces (through QueryInterface). VT_ERROR converts only
// to VT_ERROR, VT_I4 and VT_UI4. On failure *dest is left as it was:
// DISP_E_TYPEMISMATCH (no such conversion, text that is not a number),
// DISP_E_OVERFLOW (out of the target's range), E_NOINTERFACE,
// DISP_E_BADVARTYPE (unknown type, or a VT_BYREF target).
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);

namespace plat::com {

// An owning VARIANT for C++ code: cleared on destruction. It adds no data, so
// one can be passed wherever a VARIANT* is taken.
class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(int16_t v) : Variant() { vt = VT_I2; iVal = v; }
  Variant(int32_t v) : Variant() { vt = VT_I4; lVal = v; }
  Variant(double v) : Variant() { vt = VT_R8; dblVal = v; }
  Variant(bool v) : Variant() { vt = VT_BOOL; boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
  Variant(std::u16string_view text);
  Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}
  // AddRefs a non-null object.
  Variant(IDispatch* object);
  Variant(IUnknown* object);
  static Variant I8(int64_t v) { Variant r; r.vt = VT_I8; r.llVal = v; return r; }
  static Variant UI8(uint64_t v) { Variant r; r.vt = VT_UI8; r.ullVal = v; return r; }
  static Variant UI1(uint8_t v) { Variant r; r.vt = VT_UI1; r.bVal = v; return r; }
  static Variant UI2(uint16_t v) { Variant r; r.vt = VT_UI2; r.uiVal = v; return r; }
  static Variant UI4(uint32_t v) { Variant r; r.vt = VT_UI4; r.ulVal = v; return r; }
  static Variant Error(SCODE code) { Variant r; r.vt = VT_ERROR; r.scode = code; return r; }
  // A VT_BYREF of type `vt` pointing at `storage`.
  static Variant ByRef(VARTYPE vt, void* storage) { Variant r; r.vt = VARTYPE(vt | VT_BYREF); r.byref = storage; return r; }

  Variant(const VARIANT& other) : Variant() { VariantCopy(this, &other); }
  Variant(const Variant& other) : Variant() { VariantCopy(this, &other); }
  Variant(Variant&& other) noexcept : VARIANT(other) { VariantInit(&other); }
  Variant& operator=(const Variant& other) { if (this != &other) VariantCopy(this, &other); return *this; }
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() { VariantClear(this); }

  // Clears and returns the slot for an out-parameter.
  VARIANT* Receive() { VariantClear(this); return this; }
  // Takes over *raw; *raw becomes VT_EMPTY.
  static Variant Adopt(VARIANT* raw);

  // The text of a VT_BSTR (empty for any other type).
  std::u16string_view Text() const;
  // Convenience conversions; the HRESULT of VariantChangeType on failure.
  HRESULT ToI4(int32_t* out) const;
  HRESULT ToText(std::u16string* out) const;
};
static_assert(sizeof(Variant) == sizeof(VARIANT));

}  // namespace plat::com
