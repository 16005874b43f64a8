#pragma once
// A fresh registry folder for one test (VORN_REGISTRY_DIR points at it while
// the test runs), so nothing registered on the machine leaks in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class TempRegistryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("VORN_TEST_TMP");
    const std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = root + "/registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("VORN_REGISTRY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VORN_REGISTRY_DIR");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};
