/*
 * Creates COM objects through a registry kept in a folder of the test's own, following the path
 * from class id to registered library to class factory to object. The counter's serial number
 * shows whether the library stayed loaded: it goes on counting within one load and starts again at
 * 1 after an unload. Each test therefore has to begin with the server unloaded and the registry
 * empty.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/com/class_factory.h"
#include "platform/registry/registry.h"
#include "tests/platform/com/test_server.h"

namespace {

using plat::com::ComPtr;
using plat::registry::Tree;

// Each test gets an empty registry of its own.
class CreationTest : public ::testing::Test {
 protected:
  // The folder is named after the test and may hold files of an earlier run, so it is cleared
  // first. The variable must be set before anything reads the registry.
  void SetUp() override {
    const char* base = std::getenv("VORN_TEST_TMP");
    folder_ = std::filesystem::path(base ? base : "/tmp") /
              ("com-registry-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    setenv("VORN_REGISTRY_DIR", folder_.c_str(), 1);
  }
  // Unloads the server first; otherwise the next test in this process would see serials that do
  // not start at 1.
  void TearDown() override {
    plat::com::CoFreeUnusedLibraries();
    unsetenv("VORN_REGISTRY_DIR");
    std::filesystem::remove_all(folder_);
  }
  // Writes the same key each time, so a later call within a test replaces the earlier path.
  static void Register(const std::string& path) {
    ASSERT_EQ(plat::registry::SetString(Tree::LocalMachine, plat::com::InprocServerKey(kCounterClsid), "", path),
              ERROR_SUCCESS);
  }
  // Returns -1 if creation fails. Without `keep` the new counter is released on return, so nothing
  // is left to hold the server.
  static int32_t NewSerial(ComPtr<ICounter>* keep = nullptr) {
    ComPtr<ICounter> counter;
    const HRESULT hr = plat::com::CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, ICounter::kIid,
                                                   counter.ReceiveVoid());
    EXPECT_EQ(hr, S_OK);
    if (!counter) return -1;
    const int32_t serial = counter->Serial();
    if (keep) *keep = counter;
    return serial;
  }

  std::filesystem::path folder_;
};

TEST_F(CreationTest, RefusalsNameTheirCause) {
  // Starts as a non-null value to show that a failed creation stores null in it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(plat::com::CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, ICounter::kIid, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  Register(COM_TEST_SERVER);
  EXPECT_EQ(plat::com::CoCreateInstance(kCounterClsid, nullptr, 0x4 /* local server */, ICounter::kIid, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(plat::com::CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, ICounter::kIid, nullptr),
            E_POINTER);
  // Only an absolute path is loaded: a relative one would follow the working folder.
  Register(std::filesystem::path(COM_TEST_SERVER).filename().string());
  EXPECT_EQ(plat::com::CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, ICounter::kIid, &object),
            CO_E_DLLNOTFOUND);
  Register((folder_ / "missing.so").string());
  EXPECT_EQ(plat::com::CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, ICounter::kIid, &object),
            CO_E_DLLNOTFOUND);

  Register(COM_TEST_SERVER);
  // Any outer object will do, since the class refuses to be aggregated at all.
  class COuter : public plat::com::ComObject<COuter, IUnknown> {};
  auto outer = plat::com::MakeObject<COuter>();
  EXPECT_EQ(plat::com::CoCreateInstance(kCounterClsid, outer.Get(), CLSCTX_INPROC_SERVER, ICounter::kIid, &object),
            CLASS_E_NOAGGREGATION);
  // Serves twice: as an interface the counter lacks, then as a class id nobody has registered.
  constexpr IID kOther = plat::com::Guid("{D0000000-0000-0000-0000-0000000000FF}");
  EXPECT_EQ(plat::com::CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, kOther, &object),
            E_NOINTERFACE);
  EXPECT_EQ(plat::com::CoGetClassObject(kOther, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object),
            REGDB_E_CLASSNOTREG);
  // Registered to the right library under another class id: the server says no.
  ASSERT_EQ(plat::registry::SetString(Tree::LocalMachine, plat::com::InprocServerKey(kOther), "", COM_TEST_SERVER),
            ERROR_SUCCESS);
  EXPECT_EQ(plat::com::CoGetClassObject(kOther, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object),
            CLASS_E_CLASSNOTAVAILABLE);

  // A registry that cannot be read is told apart from a missing class.
  std::ofstream(folder_ / plat::registry::TreeFileName(Tree::LocalMachine), std::ios::trunc) << "not a registry\n";
  EXPECT_EQ(plat::com::CoCreateInstance(kCounterClsid, nullptr, CLSCTX_INPROC_SERVER, ICounter::kIid, &object),
            REGDB_E_READREGDB);
}

TEST_F(CreationTest, ServerIsLoadedOnceAndUnloadedWhenUnused) {
  Register(COM_TEST_SERVER);
  ComPtr<ICounter> alive;
  EXPECT_EQ(NewSerial(&alive), 1);
  EXPECT_EQ(NewSerial(), 2);  // the same load of the library
  plat::com::CoFreeUnusedLibraries();  // `alive` keeps it
  EXPECT_EQ(alive->Serial(), 1);
  EXPECT_EQ(NewSerial(), 3);
  alive.Reset();
  plat::com::CoFreeUnusedLibraries();
  // The count lives in the library's own data, which a fresh load sets back to its start.
  EXPECT_EQ(NewSerial(), 1) << "loaded afresh after it was unloaded";
}

TEST_F(CreationTest, LockServerKeepsTheServerLoaded) {
  Register(COM_TEST_SERVER);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(plat::com::CoGetClassObject(kCounterClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                        factory.ReceiveVoid()),
            S_OK);
  ComPtr<ICounter> counter;
  ASSERT_EQ(factory->CreateInstance(nullptr, ICounter::kIid, counter.ReceiveVoid()), S_OK);
  EXPECT_EQ(counter->Serial(), 1);
  counter.Reset();
  factory->LockServer(TRUE);
  // Gives up the smart pointer's reference without releasing it, so the next line can drop it by
  // hand.
  IClassFactory* raw = factory.Detach();
  raw->Release();  // nothing of the server is alive but the lock
  plat::com::CoFreeUnusedLibraries();
  // A serial of 2 proves that the library which gave out 1 is still the one loaded.
  EXPECT_EQ(NewSerial(), 2);

  ASSERT_EQ(plat::com::CoGetClassObject(kCounterClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                        factory.ReceiveVoid()),
            S_OK);
  // Undoes the lock taken through the earlier factory pointer, so the count must outlive any one
  // reference.
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), E_UNEXPECTED) << "no lock left to undo";
  factory.Reset();
  plat::com::CoFreeUnusedLibraries();
  EXPECT_EQ(NewSerial(), 1);
}

// The second call asks for another threading model and still gets S_FALSE, where Windows would
// answer RPC_E_CHANGED_MODE. It counts all the same, so two CoUninitialize calls are needed before
// S_OK comes back.
TEST(CoInitialize, IsHarmlessAndCountsPerThread) {
  EXPECT_EQ(plat::com::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(plat::com::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  plat::com::CoUninitialize();
  plat::com::CoUninitialize();
  EXPECT_EQ(plat::com::CoInitializeEx(nullptr, 0), S_OK);
  plat::com::CoUninitialize();
}

}  // namespace
