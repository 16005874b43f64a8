#include "platform/com/dispatch.h"

#include <cstdio>
#include <map>
#include <set>

#include "platform/com/dispatch_table.h"

void ClearExcepInfo(EXCEPINFO* info) {
  if (!info) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  *info = EXCEPINFO{};
}

namespace plat::com {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

std::u16string LowerName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = Lower(c);
  return out;
}

std::u16string Widen(const char* ascii) {
  std::u16string out;
  for (; *ascii; ++ascii) out.push_back(char16_t(uint8_t(*ascii)));
  return out;
}

const char* TypeName(VARTYPE vt) {
  switch (vt & VT_TYPEMASK) {
    case VT_I2: return "short";
    case VT_I4: return "long";
    case VT_R8: return "double";
    case VT_I8: return "int64";
    case VT_UI8: return "uint64";
    case VT_UI1: return "unsigned char";
    case VT_UI2: return "unsigned short";
    case VT_UI4: return "unsigned long";
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_BSTR: return "BSTR";
    case VT_DISPATCH: return "IDispatch*";
    case VT_UNKNOWN: return "IUnknown*";
    case VT_VARIANT: return "VARIANT";
    case VT_ERROR: return "SCODE";
    default: return "?";
  }
}

std::vector<std::string> SplitNames(const char* names) {
  std::vector<std::string> out;
  if (!names) return out;
  std::string current;
  for (const char* p = names;; ++p) {
    if (*p == ',' || *p == '\0') {
      while (!current.empty() && current.front() == ' ') current.erase(current.begin());
      while (!current.empty() && current.back() == ' ') current.pop_back();
      out.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current.push_back(*p);
    }
  }
  return out;
}

// Storage address of an [out] slot: the VARIANT itself for VARIANT*, else
// its value field (all share one address).
void* StorageOf(VARIANT& v, VARTYPE base) { return base == VT_VARIANT ? static_cast<void*>(&v) : &v.llVal; }

}  // namespace

std::vector<std::string> ParamNamesOf(const DispatchRow& row) { return SplitNames(row.paramNames); }

DispatchTableBase::DispatchTableBase(const char* interfaceName, const IID& iid, std::vector<DispatchRow> rows,
                                     const char* baseName)
    : interfaceName_(interfaceName), iid_(iid), baseName_(baseName), rows_(std::move(rows)) {
  for (const DispatchRow& row : rows_) byName_.emplace(LowerName(Widen(row.name)), row.id);
}

std::optional<DISPID> DispatchTableBase::IdOf(std::u16string_view name) const {
  const auto it = byName_.find(LowerName(name));
  if (it == byName_.end()) return std::nullopt;
  return it->second;
}

const DispatchRow* DispatchTableBase::Find(DISPID id, DispatchKind kind) const {
  for (const DispatchRow& row : rows_)
    if (row.id == id && row.kind == kind) return &row;
  return nullptr;
}

std::string DispatchTableBase::Check() const {
  std::string faults;
  char line[256];
  std::set<std::pair<DISPID, WORD>> seen;
  std::map<std::u16string, DISPID> idOfName;
  std::map<DISPID, std::u16string> nameOfId;
  for (const DispatchRow& row : rows_) {
    if (!seen.emplace(row.id, WORD(row.kind)).second) {
      std::snprintf(line, sizeof line, "%s: DISPID 0x%X listed twice for one kind (%s)\n", interfaceName_,
                    unsigned(row.id), row.name);
      faults += line;
    }
    const std::u16string lower = LowerName(Widen(row.name));
    if (auto [it, fresh] = idOfName.emplace(lower, row.id); !fresh && it->second != row.id) {
      std::snprintf(line, sizeof line, "%s: %s has DISPIDs 0x%X and 0x%X\n", interfaceName_, row.name,
                    unsigned(it->second), unsigned(row.id));
      faults += line;
    }
    if (auto [it, fresh] = nameOfId.emplace(row.id, lower); !fresh && it->second != lower) {
      std::snprintf(line, sizeof line, "%s: DISPID 0x%X has two names (%s)\n", interfaceName_, unsigned(row.id),
                    row.name);
      faults += line;
    }
  }
  return faults;
}

std::string DispatchTableBase::Describe() const {
  std::string text = "[uuid(" + GuidToString(iid_).substr(1, 36) + "), dual]\ninterface " + interfaceName_ +
                     " : " + baseName_ + " {\n";
  char head[64];
  for (const DispatchRow& row : rows_) {
    const char* kind = row.kind == DispatchKind::PropertyGet ? ", propget"
                       : row.kind == DispatchKind::PropertyPut ? ", propput" : "";
    std::snprintf(head, sizeof head, "  [id(0x%08X)%s] HRESULT ", unsigned(row.id), kind);
    text += head;
    text += row.name;
    text += "(";
    const std::vector<std::string> names = SplitNames(row.paramNames);
    auto nameAt = [&](size_t i) { return i < names.size() && !names[i].empty() ? names[i] : "p" + std::to_string(i + 1); };
    for (size_t i = 0; i < row.params.size(); ++i) {
      if (i) text += ", ";
      const bool out = row.params[i] & VT_BYREF;
      text += out ? "[out] " : "[in] ";
      text += TypeName(row.params[i]);
      text += out ? "* " : " ";
      text += nameAt(i);
    }
    if (row.result != VT_EMPTY) {
      if (!row.params.empty()) text += ", ";
      text += "[out, retval] ";
      text += TypeName(row.result);
      text += "* ";
      const size_t i = row.params.size();
      text += i < names.size() && !names[i].empty() ? names[i] : std::string("pVal");
    }
    text += ");\n";
  }
  text += "};\n";
  return text;
}

HRESULT DispatchTableBase::GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, DISPID* ids) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  const auto id = names[0] ? IdOf(names[0]) : std::nullopt;
  ids[0] = id.value_or(DISPID_UNKNOWN);
  if (!id) hr = DISP_E_UNKNOWNNAME;
  // Named arguments are not supported, so no parameter name is known.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchTableBase::InvokeOn(void* object, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
                                    VARIANT* result, UINT* argError) const {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const DispatchRow* row = nullptr;
  if (flags & DISPATCH_PROPERTYPUT) {
    row = Find(id, DispatchKind::PropertyPut);
  } else {
    if (flags & DISPATCH_METHOD) row = Find(id, DispatchKind::Method);
    if (!row && (flags & DISPATCH_PROPERTYGET)) row = Find(id, DispatchKind::PropertyGet);
  }
  if (!row) return DISP_E_MEMBERNOTFOUND;

  DISPPARAMS none;
  if (!params) params = &none;
  if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
  if (params->cNamedArgs) {
    const bool putValue = row->kind == DispatchKind::PropertyPut && params->cNamedArgs == 1 &&
                          params->rgdispidNamedArgs && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    if (!putValue) return DISP_E_NONAMEDARGS;
  }
  const size_t count = row->params.size();
  if (params->cArgs != count) return DISP_E_BADPARAMCOUNT;

  const bool hasResult = row->result != VT_EMPTY;
  // slots: what the member reads; owned: converted values and [out] storage.
  std::vector<VARIANT> slots(count + hasResult);
  std::vector<VARIANT> owned(count + hasResult);
  for (VARIANT& v : slots) VariantInit(&v);
  for (VARIANT& v : owned) VariantInit(&v);
  struct WriteBack {
    VARIANT* target;
    size_t slot;
  };
  std::vector<WriteBack> writeBacks;
  auto clearOwned = [&] {
    for (VARIANT& v : owned) VariantClear(&v);
  };

  for (size_t i = 0; i < count; ++i) {
    const UINT argIndex = UINT(count - 1 - i);
    VARIANT& arg = params->rgvarg[argIndex];
    const VARTYPE want = row->params[i];
    HRESULT hr = S_OK;
    if (want & VT_BYREF) {
      const VARTYPE base = want & VARTYPE(~VT_BYREF);
      slots[i].vt = want;
      if (arg.vt == want && arg.byref) {
        slots[i].byref = arg.byref;
      } else if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal) {
        if (base != VT_VARIANT) owned[i].vt = base;
        slots[i].byref = StorageOf(owned[i], base);
        writeBacks.push_back({arg.pvarVal, i});
      } else {
        hr = DISP_E_TYPEMISMATCH;
      }
    } else if (want == VT_VARIANT || arg.vt == want) {
      slots[i] = arg;
    } else {
      hr = VariantChangeType(&owned[i], &arg, 0, want);
      if (hr != DISP_E_OVERFLOW && hr != E_OUTOFMEMORY && FAILED(hr)) hr = DISP_E_TYPEMISMATCH;
      slots[i] = owned[i];
    }
    if (FAILED(hr)) {
      if (argError) *argError = argIndex;
      clearOwned();
      return hr;
    }
  }
  if (hasResult) {
    if (row->result != VT_VARIANT) owned[count].vt = row->result;
    slots[count].vt = VARTYPE(row->result | VT_BYREF);
    slots[count].byref = StorageOf(owned[count], row->result);
  }

  const HRESULT hr = row->call(object, slots.data());

  for (const WriteBack& wb : writeBacks) {
    VariantClear(wb.target);
    *wb.target = owned[wb.slot];
    VariantInit(&owned[wb.slot]);
  }
  if (hasResult && result && SUCCEEDED(hr)) {
    *result = owned[count];
    VariantInit(&owned[count]);
  }
  clearOwned();
  return hr;
}

HRESULT InvokeByName(IDispatch* target, std::u16string_view name, WORD flags, std::span<const Variant> args,
                     Variant* result, UINT* argError) {
  if (!target) return E_POINTER;
  std::u16string text(name);
  OLECHAR* names[] = {text.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;

  // Shallow copies: the callee reads them and owns none.
  std::vector<VARIANT> reversed(args.size());
  for (size_t i = 0; i < args.size(); ++i) reversed[args.size() - 1 - i] = args[i];
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = reversed.data();
  params.cArgs = UINT(reversed.size());
  if ((flags & DISPATCH_PROPERTYPUT) && !args.empty()) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  UINT bad = 0;
  hr = target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? result->Receive() : nullptr,
                      nullptr, &bad);
  if (argError && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) && bad < args.size())
    *argError = UINT(args.size() - 1 - bad);
  return hr;
}

}  // namespace plat::com
