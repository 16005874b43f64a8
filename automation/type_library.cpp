#include <cstdio>
#include <sstream>
#include <string>

#include "automation/data_object.h"
#include "automation/monitor_ctrl_enumerations.h"
#include "automation/monitor_ctrl_tables.h"

namespace vorn {
namespace {

std::string Bare(REFGUID guid) {
  const std::string s = plat::com::GuidToString(guid);
  return s.size() > 2 ? s.substr(1, s.size() - 2) : s;
}

std::string Id(DISPID dispid) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(dispid));
  return buf;
}

// Indents every line of `text` by two spaces.
std::string Indented(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) out += line.empty() ? "\n" : "  " + line + "\n";
  return out;
}

}  // namespace

std::string DescribeEvents() {
  std::ostringstream out;
  out << "[uuid(" << Bare(DIID__IVORNMonitorCtrlEvents) << ")]\n"
      << "dispinterface _IVORNMonitorCtrlEvents {\nmethods:\n";
  for (const EventInfo& e : IVORNMonitorCtrlEvents()) {
    out << "  [id(" << Id(e.dispid) << ")] HRESULT " << e.name << "(";
    for (uint8_t i = 0; i < e.paramCount; ++i)
      out << (i ? ", " : "") << e.params[i].typeName << " " << e.params[i].name;
    out << ");";
    if (e.routes == EventRoutes::ConnectionPointOnly) out << "  // connection point only";
    if (e.routes == EventRoutes::DeclaredOnly) out << "  // never fired";
    out << "\n";
  }
  out << "};\n";
  return out.str();
}

std::string PrintTypeLibrary(const plat::com::DispatchTableBase& ctrl, const plat::com::DispatchTableBase& ctrl2) {
  std::ostringstream out;
  out << "[uuid(" << Bare(LIBID_VORNMONITORLib) << "), version(1.0)]\n"
      << "library VORNMONITORLib\n{\n"
      << Indented(DescribeEnumerations())
      << Indented(ctrl.Describe()) << "\n"
      << Indented(ctrl2.Describe()) << "\n"
      << Indented(DescribeEvents()) << "\n";
  for (const plat::com::DispatchTableBase* table : DataObjectTables()) out << Indented(table->Describe()) << "\n";
  out << "  [uuid(" << Bare(CLSID_VideoTypeEx) << ")]\n"
      << "  coclass VideoTypeEx {\n    [default] interface IVideoTypeEx;\n  };\n"
      << "  [uuid(" << Bare(CLSID_VORNMonitorCtrl) << "), control]\n"
      << "  coclass VORNMonitorCtrl {\n"
      << "    [default] interface IVORNMonitorCtrl;\n"
      << "    interface IVORNMonitorCtrl2;\n"
      << "    [default, source] dispinterface _IVORNMonitorCtrlEvents;\n"
      << "  };\n};\n";
  return out.str();
}

}  // namespace vorn
