#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gl/gl.h"

namespace {

// The vendor list of the EGL loader points at a file that does not exist, so
// EGL has no driver at all; set before the first EGL call of the process.
TEST(GlWithoutDriver, EveryCallReportsTheFailure) {
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vorn-no-driver.json", 1);
  std::string error;
  EXPECT_FALSE(plat::gl::Context::Create(&error));
  EXPECT_FALSE(error.empty());
  std::string again;
  EXPECT_FALSE(plat::gl::Available(&again));
  EXPECT_FALSE(again.empty());
  EXPECT_EQ(plat::gl::Context::Current(), nullptr);
}

}  // namespace
