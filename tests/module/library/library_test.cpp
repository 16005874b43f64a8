// A host's view of the control library: it is found only through the
// registry after DllRegisterServer, created with CoCreateInstance and read by
// name through IDispatch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "automation/monitor_ctrl_tables.h"
#include "platform/base/file.h"
#include "platform/base/library.h"
#include "platform/com/class_factory.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/property_bag.h"
#include "platform/registry/registry.h"
#include "tests/control/core/temp_registry_folder.h"

namespace {

using plat::com::ComPtr;
using plat::com::Variant;
using plat::registry::Tree;

constexpr const char* kClassKey = "SOFTWARE\\Classes\\CLSID\\{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}";
constexpr const char* kMimeKey = "SOFTWARE\\Classes\\MIME\\Database\\Content Type\\application/x-nyxora";

class LibraryTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    libraryPath_ = std::filesystem::canonical(VORN_LIBRARY_PATH).string();
    // Held for the whole run: the library's private registry cache is not
    // freed when the library is unloaded, so unloading it would show as a leak.
    static plat::Library* held = plat::Library::OpenAbsolute(libraryPath_).release();
    library_ = held;
    ASSERT_TRUE(library_) << libraryPath_;
    registerServer_ = library_->Function<HRESULT (*)()>("DllRegisterServer");
    unregisterServer_ = library_->Function<HRESULT (*)()>("DllUnregisterServer");
    canUnloadNow_ = library_->Function<HRESULT (*)()>("DllCanUnloadNow");
    ASSERT_TRUE(registerServer_ && unregisterServer_ && canUnloadNow_);
  }
  void TearDown() override {
    plat::com::CoFreeUnusedLibraries();
    TempRegistryFolderTest::TearDown();
  }
  std::string MachineFile() const { return plat::JoinPath(dir_, "machine.reg"); }
  ComPtr<IDispatch> Create() {
    ComPtr<IDispatch> control;
    EXPECT_EQ(plat::com::CoCreateInstance(vorn::CLSID_VORNMonitorCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                          control.ReceiveVoid()),
              S_OK);
    return control;
  }

  std::string libraryPath_;
  plat::Library* library_ = nullptr;
  HRESULT (*registerServer_)() = nullptr;
  HRESULT (*unregisterServer_)() = nullptr;
  HRESULT (*canUnloadNow_)() = nullptr;
};

TEST_F(LibraryTest, HostFindsTheControlOnlyThroughTheRegistry) {
  ComPtr<IDispatch> none;
  EXPECT_EQ(plat::com::CoCreateInstance(vorn::CLSID_VORNMonitorCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                        none.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);

  ASSERT_EQ(registerServer_(), S_OK);
  EXPECT_EQ(plat::registry::GetString(Tree::LocalMachine, std::string(kClassKey) + "\\InprocServer32", ""),
            libraryPath_);
  EXPECT_EQ(plat::registry::GetString(Tree::LocalMachine, std::string(kClassKey) + "\\ProgID", ""),
            "VORNMonitor.VORNMonitorCtrl.1");
  EXPECT_EQ(plat::registry::GetString(Tree::LocalMachine, std::string(kClassKey) + "\\TypeLib", ""),
            "{60AB5B50-1710-406E-A308-912386B49EA3}");
  EXPECT_EQ(plat::registry::KeyExists(Tree::LocalMachine, std::string(kClassKey) + "\\EnableFullPage\\.nyx"),
            ERROR_SUCCESS);
  EXPECT_EQ(plat::registry::GetString(Tree::LocalMachine, kMimeKey, "Extension"), ".nyx");
  EXPECT_EQ(plat::registry::GetString(Tree::LocalMachine, kMimeKey, "CLSID"), "{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}");

  const auto before = plat::ReadWholeFile(MachineFile());
  ASSERT_TRUE(before);
  ASSERT_EQ(registerServer_(), S_OK);
  EXPECT_EQ(plat::ReadWholeFile(MachineFile()), before) << "a second registration changed the registry";

  ComPtr<IDispatch> control = Create();
  ASSERT_TRUE(control);
  Variant mode;
  ASSERT_EQ(plat::com::GetProperty(control.Get(), u"RGBMode", &mode), S_OK);
  EXPECT_EQ(mode.vt, VT_I2);
  EXPECT_EQ(mode.iVal, 100);
  EXPECT_TRUE(control.As<IPersistPropertyBag>());

  // Each interface answers the names of its own table; a shared member is
  // one body, so a setting made through one is read back through the other.
  ComPtr<IVORNMonitorCtrl> first = control.As<IVORNMonitorCtrl>();
  ComPtr<IVORNMonitorCtrl2> second = control.As<IVORNMonitorCtrl2>();
  ASSERT_TRUE(first && second);
  Variant volume;
  EXPECT_EQ(plat::com::GetProperty(first.Get(), u"MicVolume", &volume), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(plat::com::GetProperty(second.Get(), u"MicVolume", &volume), S_OK);
  ASSERT_EQ(plat::com::PutProperty(first.Get(), u"Stretch", Variant(int32_t(1))), S_OK);
  LONG stretch = 0;
  ASSERT_EQ(second->get_Stretch(&stretch), S_OK);
  EXPECT_EQ(stretch, 1);
}

TEST_F(LibraryTest, LibraryStaysWhileAControlOrAServerLockLives) {
  ASSERT_EQ(registerServer_(), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_OK);

  ComPtr<IDispatch> control = Create();
  ASSERT_TRUE(control);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  control.Reset();
  EXPECT_EQ(canUnloadNow_(), S_OK);

  auto lockServer = [](BOOL lock) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(plat::com::CoGetClassObject(vorn::CLSID_VORNMonitorCtrl, CLSCTX_INPROC_SERVER, nullptr,
                                          IID_IClassFactory, factory.ReceiveVoid()),
              S_OK);
    ASSERT_EQ(factory->LockServer(lock), S_OK);
  };
  lockServer(TRUE);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  lockServer(FALSE);
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(LibraryTest, UnregisterRemovesTheClassAndKeepsTheMimeType) {
  ASSERT_EQ(registerServer_(), S_OK);
  ASSERT_EQ(unregisterServer_(), S_OK);
  for (const char* key : {kClassKey, "SOFTWARE\\Classes\\VORNMonitor.VORNMonitorCtrl.1",
                          "SOFTWARE\\Classes\\VORNMonitor.VORNMonitorCtrl",
                          "SOFTWARE\\Classes\\TypeLib\\{60AB5B50-1710-406E-A308-912386B49EA3}"})
    EXPECT_EQ(plat::registry::KeyExists(Tree::LocalMachine, key), ERROR_FILE_NOT_FOUND) << key;
  EXPECT_EQ(plat::registry::GetString(Tree::LocalMachine, kMimeKey, "Extension"), ".nyx");

  ComPtr<IDispatch> none;
  EXPECT_EQ(plat::com::CoCreateInstance(vorn::CLSID_VORNMonitorCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                        none.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(unregisterServer_(), S_OK);  // nothing left to remove is no failure
}

}  // namespace
