/*
 * Implements tagged values: their ownership rules, and conversion between types. A conversion
 * first resolves a VT_BYREF source into a borrowed view, then builds the new value in a local
 * result, and only then replaces the destination, so a failure leaves the destination intact.
 * Numbers, flags and numeric text pass through one intermediate form, Number, which keeps integers
 * exact and does the range check in one place. The Variant class at the end adds automatic
 * clearing and moves on top of the same free functions.
 */
#include "platform/com/variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/com/dispatch.h"

namespace {

bool IsKnownValueType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_I2: case VT_I4: case VT_R8: case VT_BSTR: case VT_DISPATCH: case VT_ERROR:
    case VT_BOOL: case VT_UNKNOWN: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
      return true;
    default:
      return false;
  }
}

// VT_VARIANT counts as known only by reference, and VT_EMPTY only by value: 0x400C (VT_BYREF with
// 12) passes, 0x4000 does not. Other high bits stay in `base` and make the type unknown.
bool IsKnownType(VARTYPE vt) {
  if (vt & VT_BYREF) {
    const VARTYPE base = vt & VARTYPE(~VT_BYREF);
    return base == VT_VARIANT || (base != VT_EMPTY && IsKnownValueType(base));
  }
  return IsKnownValueType(vt);
}

// A shallow view of what a VT_BYREF points at; false for a null pointer.
bool Dereference(const VARIANT& src, VARIANT* view) {
  if (!(src.vt & VT_BYREF)) { *view = src; return true; }
  if (!src.byref) return false;
  const VARTYPE base = src.vt & VARTYPE(~VT_BYREF);
  if (base == VT_VARIANT) {
    // A reference to a VARIANT that is itself a reference is followed further, so the view never
    // carries VT_BYREF when this returns true.
    if (src.pvarVal->vt & VT_BYREF) return Dereference(*src.pvarVal, view);
    *view = *src.pvarVal;
    return true;
  }
  // The view borrows the BSTR or interface it shows, with no duplicate and no AddRef, so it must
  // never be passed to VariantClear.
  VariantInit(view);
  view->vt = base;
  switch (base) {
    case VT_I2: view->iVal = *src.piVal; break;
    case VT_I4: view->lVal = *src.plVal; break;
    case VT_R8: view->dblVal = *src.pdblVal; break;
    case VT_BSTR: view->bstrVal = *src.pbstrVal; break;
    case VT_DISPATCH: view->pdispVal = *src.ppdispVal; break;
    case VT_ERROR: view->scode = *src.pscode; break;
    case VT_BOOL: view->boolVal = *src.pboolVal; break;
    case VT_UNKNOWN: view->punkVal = *src.ppunkVal; break;
    case VT_UI1: view->bVal = *src.pbVal; break;
    case VT_UI2: view->uiVal = *src.puiVal; break;
    case VT_UI4: view->ulVal = *src.pulVal; break;
    case VT_I8: view->llVal = *src.pllVal; break;
    case VT_UI8: view->ullVal = *src.pullVal; break;
    default: return false;
  }
  return true;
}

// A number on its way between two types: integers exactly, reals as doubles.
struct Number {
  enum class Kind { Integer, Real } kind = Kind::Integer;
  // 128 bits hold both INT64_MIN and UINT64_MAX, so one signed field serves each integer type
  // without loss.
  __int128 integer = 0;
  double real = 0;
};

bool IsNumeric(VARTYPE vt) {
  switch (vt) {
    case VT_I2: case VT_I4: case VT_R8: case VT_BOOL: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
      return true;
    default:
      return false;
  }
}

Number ReadNumber(const VARIANT& v) {
  Number n;
  switch (v.vt) {
    case VT_I2: n.integer = v.iVal; break;
    case VT_I4: n.integer = v.lVal; break;
    // Any non-zero flag reads as -1, whatever bits it really holds.
    case VT_BOOL: n.integer = v.boolVal ? -1 : 0; break;
    case VT_UI1: n.integer = v.bVal; break;
    case VT_UI2: n.integer = v.uiVal; break;
    case VT_UI4: n.integer = v.ulVal; break;
    case VT_I8: n.integer = v.llVal; break;
    case VT_UI8: n.integer = v.ullVal; break;
    case VT_R8: n.kind = Number::Kind::Real; n.real = v.dblVal; break;
    default: break;
  }
  return n;
}

struct Range {
  __int128 min, max;
};

// VT_BOOL and VT_R8 fall to the default {0, 0}, which is no real range; callers have to deal with
// those two types before relying on it.
Range RangeOf(VARTYPE vt) {
  switch (vt) {
    case VT_I2: return {INT16_MIN, INT16_MAX};
    case VT_I4: return {INT32_MIN, INT32_MAX};
    case VT_I8: return {INT64_MIN, INT64_MAX};
    case VT_UI1: return {0, UINT8_MAX};
    case VT_UI2: return {0, UINT16_MAX};
    case VT_UI4: return {0, UINT32_MAX};
    case VT_UI8: return {0, UINT64_MAX};
    default: return {0, 0};
  }
}

HRESULT ToInteger(const Number& n, VARTYPE vt, __int128* out) {
  __int128 value = n.integer;
  if (n.kind == Number::Kind::Real) {
    const double rounded = std::nearbyint(n.real);  // default rounding: half to even
    // Casting a double outside the integer type's range is undefined, so this test must come
    // before the casts. It is written as a negation so that NaN, which fails both comparisons, is
    // refused too.
    if (!(rounded >= -0x1p63 && rounded < 0x1p64)) return DISP_E_OVERFLOW;
    value = rounded < 0 ? __int128(int64_t(rounded)) : __int128(uint64_t(rounded));
  }
  const Range r = RangeOf(vt);
  if (value < r.min || value > r.max) return DISP_E_OVERFLOW;
  *out = value;
  return S_OK;
}

// The casts would silently drop high bits, so the value must already lie within the range of `vt`.
void StoreInteger(VARIANT* v, VARTYPE vt, __int128 value) {
  VariantInit(v);
  v->vt = vt;
  switch (vt) {
    case VT_I2: v->iVal = int16_t(value); break;
    case VT_I4: v->lVal = int32_t(value); break;
    case VT_I8: v->llVal = int64_t(value); break;
    case VT_UI1: v->bVal = uint8_t(value); break;
    case VT_UI2: v->uiVal = uint16_t(value); break;
    case VT_UI4: v->ulVal = uint32_t(value); break;
    case VT_UI8: v->ullVal = uint64_t(value); break;
    default: break;
  }
}

HRESULT NumberTo(const Number& n, VARTYPE vt, VARIANT* out) {
  if (vt == VT_R8) {
    VariantInit(out);
    out->vt = VT_R8;
    out->dblVal = n.kind == Number::Kind::Real ? n.real : double(n.integer);
    return S_OK;
  }
  if (vt == VT_BOOL) {
    // A real is tested without rounding: 0.4 is true as a flag, although it becomes 0 as an
    // integer.
    const bool set = n.kind == Number::Kind::Real ? n.real != 0 : n.integer != 0;
    VariantInit(out);
    out->vt = VT_BOOL;
    out->boolVal = set ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  __int128 value;
  // On overflow *out has not been touched yet.
  if (HRESULT hr = ToInteger(n, vt, &value); FAILED(hr)) return hr;
  StoreInteger(out, vt, value);
  return S_OK;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds only ASCII capitals, and only in `a`; `b` must be given in lower case.
bool EqualsIgnoringCase(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t c = a[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != char16_t(b[i])) return false;
  }
  return true;
}

// Decimal text to a number: an integer when the text is one, else a real.
HRESULT ParseNumber(std::u16string_view text, Number* out) {
  text = Trim(text);
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    ascii.push_back(char(c));
  }
  std::string_view s = ascii;
  // std::from_chars does not accept a leading plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const size_t digitsAt = (!s.empty() && s.front() == '-') ? 1 : 0;
  // Requiring a digit or a point here keeps out "inf" and "nan", which the floating-point
  // from_chars would accept. Empty or blank text also stops here.
  if (s.size() <= digitsAt || !(std::isdigit(uint8_t(s[digitsAt])) || s[digitsAt] == '.'))
    return DISP_E_TYPEMISMATCH;
  const char* end = s.data() + s.size();

  int64_t asSigned;
  auto [p, ec] = std::from_chars(s.data(), end, asSigned);
  // The whole text has to be consumed. "12.5" stops at the point and "1e3" at the letter, so both
  // go on to be parsed as reals.
  if (ec == std::errc() && p == end) { out->integer = asSigned; return S_OK; }
  // Only non-negative text too large for int64_t gets the unsigned try: 18446744073709551615 stays
  // exact, while 18446744073709551616 becomes a real.
  if (ec == std::errc::result_out_of_range && digitsAt == 0) {
    uint64_t asUnsigned;
    auto [q, ec2] = std::from_chars(s.data(), end, asUnsigned);
    if (ec2 == std::errc() && q == end) { out->integer = asUnsigned; return S_OK; }
  }
  double real;
  auto [r, ec3] = std::from_chars(s.data(), end, real);
  // Checked before the range error, so "1e999x" is a type mismatch while "1e999" is an overflow.
  if (r != end) return DISP_E_TYPEMISMATCH;
  if (ec3 == std::errc::result_out_of_range || (ec3 == std::errc() && !std::isfinite(real))) return DISP_E_OVERFLOW;
  if (ec3 != std::errc()) return DISP_E_TYPEMISMATCH;
  out->kind = Number::Kind::Real;
  out->real = real;
  return S_OK;
}

// Widens byte by byte, which is right only for ASCII. *out is written only after the allocation
// succeeds, and then owns the new BSTR.
HRESULT MakeText(std::string_view ascii, VARIANT* out) {
  std::u16string wide(ascii.begin(), ascii.end());
  BSTR b = SysAllocStringLen(wide.data(), UINT(wide.size()));
  if (!b) return E_OUTOFMEMORY;
  VariantInit(out);
  out->vt = VT_BSTR;
  out->bstrVal = b;
  return S_OK;
}

// Formats a number or flag. Integers print in full, but a real changes to exponent form once its
// exponent reaches 15: 1e15 gives "1E+15", whereas the same value held as VT_I8 gives
// "1000000000000000".
HRESULT NumberToText(const VARIANT& v, uint16_t flags, VARIANT* out) {
  char text[40];
  if (v.vt == VT_BOOL) {
    if (flags & VARIANT_ALPHABOOL) return MakeText(v.boolVal ? "True" : "False", out);
    return MakeText(v.boolVal ? "-1" : "0", out);
  }
  const Number n = ReadNumber(v);
  if (n.kind == Number::Kind::Real) {
    // 15 significant digits, as automation prints doubles.
    std::snprintf(text, sizeof text, "%.15G", n.real);
    return MakeText(text, out);
  }
  char* end;
  // A negative value came from a signed type and fits int64_t; any other fits uint64_t. to_chars
  // adds no terminator, hence the explicit length below.
  if (n.integer < 0) end = std::to_chars(text, text + sizeof text, int64_t(n.integer)).ptr;
  else end = std::to_chars(text, text + sizeof text, uint64_t(n.integer)).ptr;
  return MakeText(std::string_view(text, size_t(end - text)), out);
}

// The words "true" and "false" are understood only for a VT_BOOL target. Other text must be a
// number, so "2" becomes VARIANT_TRUE and "true" to VT_I4 is a type mismatch.
HRESULT TextTo(std::u16string_view text, VARTYPE vt, VARIANT* out) {
  if (vt == VT_BOOL) {
    const std::u16string_view t = Trim(text);
    if (EqualsIgnoringCase(t, "true") || EqualsIgnoringCase(t, "false")) {
      VariantInit(out);
      out->vt = VT_BOOL;
      out->boolVal = EqualsIgnoringCase(t, "true") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  Number n;
  if (HRESULT hr = ParseNumber(text, &n); FAILED(hr)) return hr;
  return NumberTo(n, vt, out);
}

HRESULT InterfaceTo(IUnknown* object, VARTYPE vt, VARIANT* out) {
  VariantInit(out);
  if (!object) { out->vt = vt; out->punkVal = nullptr; return S_OK; }
  void* found = nullptr;
  const HRESULT hr = object->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &found);
  if (FAILED(hr)) return hr;
  // The reference that QueryInterface added now belongs to *out, so no further AddRef is made.
  out->vt = vt;
  if (vt == VT_DISPATCH) out->pdispVal = static_cast<IDispatch*>(found);
  else out->punkVal = static_cast<IUnknown*>(found);
  return S_OK;
}

// Converts a non-reference value into *out (which it overwrites unread).
HRESULT Convert(const VARIANT& src, VARTYPE vt, uint16_t flags, VARIANT* out) {
  // VariantCopy clears its destination first, so *out must already hold a valid value;
  // VariantChangeType passes an initialised one. A VT_VARIANT target means the value keeps its own
  // type.
  if (vt == VT_VARIANT || vt == src.vt) return VariantCopy(out, &src);
  if (vt == VT_EMPTY) { VariantInit(out); return S_OK; }
  switch (src.vt) {
    case VT_EMPTY:
      if (IsNumeric(vt)) return NumberTo(Number{}, vt, out);
      if (vt == VT_BSTR) return MakeText("", out);
      if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return InterfaceTo(nullptr, vt, out);
      return DISP_E_TYPEMISMATCH;
    case VT_BSTR:
      if (IsNumeric(vt)) return TextTo({src.bstrVal ? src.bstrVal : u"", SysStringLen(src.bstrVal)}, vt, out);
      return DISP_E_TYPEMISMATCH;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // The types differ here, because equal ones were copied above. Reading punkVal serves both,
      // as an IDispatch is also an IUnknown.
      if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return InterfaceTo(src.punkVal, vt, out);
      return DISP_E_TYPEMISMATCH;
    case VT_ERROR:
      if (vt == VT_I4) { VariantInit(out); out->vt = VT_I4; out->lVal = src.scode; return S_OK; }
      if (vt == VT_UI4) { VariantInit(out); out->vt = VT_UI4; out->ulVal = uint32_t(src.scode); return S_OK; }
      return DISP_E_TYPEMISMATCH;
    default:
      break;
  }
  // A number (or flag) from here on.
  if (vt == VT_BSTR) return NumberToText(src, flags, out);
  if (vt == VT_ERROR) {
    if (src.vt != VT_I4 && src.vt != VT_UI4) return DISP_E_TYPEMISMATCH;
    VariantInit(out);
    out->vt = VT_ERROR;
    // The bits are kept and no range check applies: the VT_UI4 value 2147942405 becomes the code
    // -2147024891.
    out->scode = src.vt == VT_I4 ? src.lVal : SCODE(src.ulVal);
    return S_OK;
  }
  if (!IsNumeric(vt)) return DISP_E_TYPEMISMATCH;
  // Without this case the -1 from ReadNumber would overflow every unsigned target; instead true
  // becomes 255 in VT_UI1. Signed targets and VT_R8 take the ordinary path and get -1.
  if (src.vt == VT_BOOL && src.boolVal && RangeOf(vt).min == 0 && vt != VT_BOOL && vt != VT_R8) {
    // A true flag keeps its all-bits-set pattern in an unsigned target.
    StoreInteger(out, vt, RangeOf(vt).max);
    return S_OK;
  }
  return NumberTo(ReadNumber(src), vt, out);
}

}  // namespace

// Releases nothing, so calling it on a value that still owns a BSTR or an interface leaks it.
void VariantInit(VARIANT* v) {
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!IsKnownType(v->vt)) return DISP_E_BADVARTYPE;
  // The switch looks at the full tag, so a VT_BYREF form matches no case and what it points at is
  // left alone.
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_DISPATCH: if (v->pdispVal) v->pdispVal->Release(); break;
    case VT_UNKNOWN: if (v->punkVal) v->punkVal->Release(); break;
    default: break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  if (!IsKnownType(src->vt)) { VariantClear(dest); return DISP_E_BADVARTYPE; }
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal) {
    // Copying by byte length keeps embedded NULs and an odd trailing byte.
    copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
    if (!copy.bstrVal) { VariantClear(dest); return E_OUTOFMEMORY; }
  } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
    src->punkVal->AddRef();
  }
  // The new string or reference is secured before this, because clearing dest may release the last
  // other reference to the same object. A dest of unknown type is refused by VariantClear and
  // simply overwritten.
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsKnownType(src->vt)) { VariantClear(dest); return DISP_E_BADVARTYPE; }
  VARIANT view;
  if (!Dereference(*src, &view)) { VariantClear(dest); return E_INVALIDARG; }
  // The view borrows what dest itself owns or points at, so the copy is completed before dest is
  // cleared. If copying fails, `copy` is VT_EMPTY and so is dest afterwards.
  if (dest == src) {
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, &view);
    VariantClear(dest);
    *dest = copy;
    return hr;
  }
  return VariantCopy(dest, &view);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if ((vt & VT_BYREF) || !(vt == VT_VARIANT || IsKnownValueType(vt)) || !IsKnownType(src->vt))
    return DISP_E_BADVARTYPE;
  VARIANT view;
  if (!Dereference(*src, &view)) return E_INVALIDARG;
  VARIANT result;
  VariantInit(&result);
  // Converting into a local keeps *dest unchanged on failure. On success ownership moves to *dest
  // by plain assignment, so `result` must not be cleared.
  const HRESULT hr = Convert(view, vt, flags, &result);
  if (FAILED(hr)) return hr;
  VariantClear(dest);  // after converting: dest may be src
  *dest = result;
  return S_OK;
}

namespace plat::com {

Variant::Variant(std::u16string_view text) : Variant() {
  bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
  // The tag is set only once there is a string.
  if (bstrVal) vt = VT_BSTR;  // out of memory leaves it empty
}

Variant::Variant(IDispatch* object) : Variant() {
  // A null object still gives a VT_DISPATCH value holding null, not VT_EMPTY.
  vt = VT_DISPATCH;
  pdispVal = object;
  if (object) object->AddRef();
}

Variant::Variant(IUnknown* object) : Variant() {
  vt = VT_UNKNOWN;
  punkVal = object;
  if (object) object->AddRef();
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(this);
    // Assigning through the base copies the raw fields. Plain `*this = other` would pick the copy
    // assignment and duplicate the contents. Emptying `other` afterwards leaves a single owner.
    static_cast<VARIANT&>(*this) = other;
    VariantInit(&other);
  }
  return *this;
}

Variant Variant::Adopt(VARIANT* raw) {
  Variant v;
  static_cast<VARIANT&>(v) = *raw;
  // Without this both *raw and the new Variant would own the same contents and free them twice.
  VariantInit(raw);
  return v;
}

// The view points into this object's BSTR and is valid only until the value is cleared, reassigned
// or destroyed. Embedded NULs are included.
std::u16string_view Variant::Text() const {
  if (vt != VT_BSTR || !bstrVal) return {};
  return {bstrVal, SysStringLen(bstrVal)};
}

HRESULT Variant::ToI4(int32_t* out) const {
  Variant r;
  const HRESULT hr = VariantChangeType(&r, this, 0, VT_I4);
  // *out keeps its previous value when the conversion fails.
  if (SUCCEEDED(hr)) *out = r.lVal;
  return hr;
}

HRESULT Variant::ToText(std::u16string* out) const {
  Variant r;
  const HRESULT hr = VariantChangeType(&r, this, 0, VT_BSTR);
  // The text is copied out because `r` frees its BSTR on return. With flags 0, a true flag reads
  // "-1", not "True".
  if (SUCCEEDED(hr)) *out = std::u16string(r.Text());
  return hr;
}

}  // namespace plat::com
