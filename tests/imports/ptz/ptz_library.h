#pragma once
// The real PTZ control's library, loaded and registered as an installer
// registers it, so CoCreateInstance finds it in the test's registry folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/hresult.h"
#include "platform/base/library.h"

namespace ptz_test {

// Fatal failures end the caller's set-up (call it through ASSERT_NO_FATAL_FAILURE).
inline void RegisterPtzLibrary() {
  // Kept loaded: the process's COM runtime may still hold its factory.
  static plat::Library* held =
      plat::Library::OpenAbsolute(std::filesystem::canonical(VORN_PTZ_LIBRARY).string()).release();
  ASSERT_TRUE(held);
  auto reg = held->Function<HRESULT (*)()>("DllRegisterServer");
  ASSERT_TRUE(reg);
  ASSERT_EQ(reg(), S_OK);
}

}  // namespace ptz_test
