/*
 * Gives each test a unique temporary folder, made before it runs and removed with its contents
 * afterwards, and helpers that read and write whole files in binary mode.
 */
#pragma once
// A fresh registry folder per test, named by VORN_REGISTRY_DIR.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = std::filesystem::temp_directory_path();
    if (const char* t = getenv("VORN_TEST_TMP")) base = t;
    std::filesystem::create_directories(base);
    std::string pattern = base + "/reg-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern holds the real name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The closing slash lets tests append a file name directly.
    dir_ = pattern + "/";
    setenv("VORN_REGISTRY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VORN_REGISTRY_DIR");
    std::error_code ec;
    // The error code overload reports a failed removal without throwing.
    std::filesystem::remove_all(dir_, ec);
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string dir_;
};
