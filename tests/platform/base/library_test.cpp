/*
 * Opens a library in the two ways plat::Library offers, by absolute path and by system soname,
 * then looks up a function and calls it to show the handle works. Refused names must give a null
 * result. The last test maps addresses back to the file that holds them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/file.h"
#include "platform/base/library.h"

namespace {

TEST(Library, OpensOurOwnByAbsolutePathOnly) {
  std::string error;
  auto lib = plat::Library::OpenAbsolute(VORN_TEST_MODULE, &error);
  ASSERT_NE(lib, nullptr) << error;
  auto answer = lib->Function<int (*)()>("vorn_test_module_answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(lib->Symbol("no_such_symbol"), nullptr);
  EXPECT_EQ(plat::ModulePathOf(reinterpret_cast<const void*>(answer)), VORN_TEST_MODULE);

  const std::string name = VORN_TEST_MODULE;
  // Keeps what follows the last slash, so "/a/b/m.so" becomes "m.so"; the same module that opened
  // above must now be refused.
  const std::string relative = name.substr(name.rfind('/') + 1);
  EXPECT_EQ(plat::Library::OpenAbsolute(relative, &error), nullptr);
  EXPECT_NE(error.find("absolute"), std::string::npos);
  EXPECT_EQ(plat::Library::OpenAbsolute("/nonexistent/libnone.so", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(Library, OpensSystemLibrariesBySonameOnly) {
  std::string error;
  auto libm = plat::Library::OpenSystem("libm.so.6", &error);
  ASSERT_NE(libm, nullptr) << error;
  auto cosine = libm->Function<double (*)(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_TRUE(plat::IsAbsolutePath(libm->Path())) << libm->Path();

  // A slash anywhere is refused, even in a full path, and so is an empty name.
  for (const char* refused : {"./libm.so.6", "/lib/x86_64-linux-gnu/libm.so.6", "../libm.so.6", ""}) {
    EXPECT_EQ(plat::Library::OpenSystem(refused, &error), nullptr) << refused;
  }
  EXPECT_EQ(plat::Library::OpenSystem("libvorn-none.so.1", &error), nullptr);
}

TEST(Library, ModulePathOfTheProgram) {
  // A static lives in the program's own image; a stack address would belong to no module.
  static int local = 0;
  const std::string self = plat::ModulePathOf(&local);
  EXPECT_TRUE(plat::IsAbsolutePath(self));
  EXPECT_NE(self.find("platform_base_tests"), std::string::npos) << self;
  EXPECT_EQ(plat::ModulePathOf(nullptr), "");
}

}  // namespace
