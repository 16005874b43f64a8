// vorn-viewer: registers the control library found beside it, creates the
// control through its class factory as any host would, and prints the
// control's settings by name ("name = value"), then releases it.
//
// The registry is the one VORN_REGISTRY_DIR names, else the user's.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "automation/monitor_ctrl_tables.h"
#include "platform/base/codepage.h"
#include "platform/base/library.h"
#include "platform/com/class_factory.h"
#include "platform/com/dispatch_table.h"

namespace {

using plat::com::ComPtr;
using plat::com::Variant;

std::string LibraryBesideProgram() {
  const std::filesystem::path program = plat::ModulePathOf(reinterpret_cast<const void*>(&LibraryBesideProgram));
  std::error_code ignored;
  return std::filesystem::weakly_canonical(program.parent_path() / ".." / "lib" / "libvornmonitor.so", ignored)
      .string();
}

std::string Utf8(std::u16string_view text) { return plat::EncodeText(plat::CP_UTF8, text).value_or("?"); }

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "vorn-viewer: %s failed (0x%08X)\n", what, static_cast<unsigned>(hr));
  return 1;
}

}  // namespace

int main() {
  const std::string path = LibraryBesideProgram();
  std::string error;
  // Kept loaded until the program ends: the library's registry cache is only
  // released with the process.
  static plat::Library* const library = plat::Library::OpenAbsolute(path, &error).release();
  if (!library) {
    std::fprintf(stderr, "vorn-viewer: cannot load %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  auto registerServer = library->Function<HRESULT (*)()>("DllRegisterServer");
  if (!registerServer) return Fail("finding DllRegisterServer", CO_E_ERRORINDLL);
  if (const HRESULT hr = registerServer(); FAILED(hr)) return Fail("DllRegisterServer", hr);

  plat::com::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComPtr<IDispatch> control;
  if (const HRESULT hr = plat::com::CoCreateInstance(vorn::CLSID_VORNMonitorCtrl, nullptr, CLSCTX_INPROC_SERVER,
                                                     IID_IDispatch, control.ReceiveVoid());
      FAILED(hr))
    return Fail("CoCreateInstance", hr);

  // Every property without an index that the control answers.
  for (const plat::com::DispatchRow& row : vorn::IVORNMonitorCtrl2Table<vorn::DescribedControl>().Rows()) {
    if (row.kind != plat::com::DispatchKind::PropertyGet || !row.params.empty()) continue;
    const std::string name = row.name;
    Variant value;
    if (plat::com::GetProperty(control.Get(), std::u16string(name.begin(), name.end()), &value) != S_OK) continue;
    std::u16string text;
    if (FAILED(value.ToText(&text))) continue;
    std::printf("%s = %s\n", name.c_str(), Utf8(text).c_str());
  }

  control.Reset();
  plat::com::CoFreeUnusedLibraries();
  plat::com::CoUninitialize();
  return 0;
}
