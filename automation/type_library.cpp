#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "automation/monitor_ctrl_tables.h"

namespace vorn {
namespace {

std::string Bare(const char* braced) {
  std::string s(braced);
  return s.size() > 2 ? s.substr(1, s.size() - 2) : s;
}

const char* TypeName(VarType t) {
  switch (t) {
    case VarType::I2: return "short";
    case VarType::I4: return "long";
    case VarType::R8: return "double";
    case VarType::UI8: return "uint64";
    case VarType::Bstr: return "BSTR";
    case VarType::Dispatch: return "IDispatch*";
    case VarType::Variant: return "VARIANT";
  }
  return "?";
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string Id(int32_t dispid) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(dispid));
  return buf;
}

void PrintMember(std::ostringstream& out, const MemberInfo& m) {
  size_t outs = 0;
  for (const ParamInfo& p : m.params) outs += p.out;
  const std::vector<std::string> names = Words(m.paramNames);
  out << "    [id(" << Id(m.dispid) << ")";
  if (m.kind == MemberKind::PropertyGet) out << ", propget";
  if (m.kind == MemberKind::PropertyPut) out << ", propput";
  out << "] HRESULT " << m.name << "(";
  for (size_t i = 0; i < m.params.size(); ++i) {
    const ParamInfo& p = m.params[i];
    const bool retval = p.out && outs == 1 && i + 1 == m.params.size();
    if (i) out << ", ";
    out << (p.out ? (retval ? "[out, retval] " : "[out] ") : "[in] ") << TypeName(p.type) << (p.out ? "*" : "")
        << " " << (i < names.size() ? names[i] : "arg");
  }
  out << ");\n";
}

}  // namespace

std::string PrintTypeLibrary() {
  std::ostringstream out;
  const auto ctrl = IVORNMonitorCtrlMembers();
  const auto ctrl2 = IVORNMonitorCtrl2Members();
  out << "[uuid(" << Bare(kLibidVORNMONITORLib) << "), version(1.0)]\n"
      << "library VORNMONITORLib\n{\n";
  out << "  [uuid(" << Bare(kIidIVORNMonitorCtrl) << "), dual, oleautomation]\n"
      << "  interface IVORNMonitorCtrl : IDispatch {\n";
  for (const MemberInfo& m : ctrl) PrintMember(out, m);
  out << "  };\n\n";
  out << "  [uuid(" << Bare(kIidIVORNMonitorCtrl2) << "), dual, oleautomation]\n"
      << "  interface IVORNMonitorCtrl2 : IVORNMonitorCtrl {\n";
  for (const MemberInfo& m : ctrl2.subspan(ctrl.size())) PrintMember(out, m);
  out << "  };\n\n";
  out << "  [uuid(" << Bare(kDiidIVORNMonitorCtrlEvents) << ")]\n"
      << "  dispinterface _IVORNMonitorCtrlEvents {\n  methods:\n";
  for (const EventInfo& e : IVORNMonitorCtrlEvents()) {
    out << "    [id(" << Id(e.dispid) << ")] HRESULT " << e.name << "(";
    for (uint8_t i = 0; i < e.paramCount; ++i)
      out << (i ? ", " : "") << e.params[i].typeName << " " << e.params[i].name;
    out << ");";
    if (e.routes == EventRoutes::ConnectionPointOnly) out << "  // connection point only";
    if (e.routes == EventRoutes::DeclaredOnly) out << "  // never fired";
    out << "\n";
  }
  out << "  };\n\n";
  out << "  [uuid(" << Bare(kClsidVORNMonitorCtrl) << "), control]\n"
      << "  coclass VORNMonitorCtrl {\n"
      << "    [default] interface IVORNMonitorCtrl;\n"
      << "    interface IVORNMonitorCtrl2;\n"
      << "    [default, source] dispinterface _IVORNMonitorCtrlEvents;\n"
      << "  };\n};\n";
  return out.str();
}

}  // namespace vorn
