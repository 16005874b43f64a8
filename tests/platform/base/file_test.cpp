/*
 * Checks the helpers that read, write, rename and remove whole files, and the path functions that
 * work on strings alone. The file tests share a fixture that builds a fresh a/b folder pair for
 * each test and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/base/file.h"
#include "platform/base/settings.h"

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = plat::JoinPath(plat::Setting("VORN_TEST_TMP", plat::TempDirectory()), std::string("file_") + info->name());
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(plat::CreateDirectories(dir_ + "/a/b"));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Counts files and folders directly inside the folder, without going deeper.
  size_t EntriesIn(const std::string& folder) {
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
  }
  std::string dir_;
};

TEST_F(FileTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  const std::string path = dir_ + "/a/reg.dat";
  ASSERT_TRUE(plat::WriteFileAtomic(path, "first"));
  ::chmod(path.c_str(), 0600);
  const std::string big(200000, 'z');
  // The mode was set to 0600 after the first write, so this second write has to carry it over to
  // the new content.
  ASSERT_TRUE(plat::WriteFileAtomic(path, big));
  EXPECT_EQ(plat::ReadWholeFile(path), big);
  EXPECT_EQ(plat::FileSize(path), big.size());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";
  // The folder b comes from SetUp. A temporary file left by either write would make the count 3.
  EXPECT_EQ(EntriesIn(dir_ + "/a"), 2u);  // reg.dat and b

  // A missing parent is not created by a write, and a folder has no file size to report.
  EXPECT_FALSE(plat::WriteFileAtomic(dir_ + "/missing/x", "y"));
  EXPECT_FALSE(plat::ReadWholeFile(dir_ + "/missing/x"));
  EXPECT_FALSE(plat::FileSize(dir_ + "/a"));
}

TEST_F(FileTest, ExistsRenameRemove) {
  const std::string from = dir_ + "/one", to = dir_ + "/a/b/two";
  ASSERT_TRUE(plat::WriteFileAtomic(from, "1"));
  ASSERT_TRUE(plat::WriteFileAtomic(to, "old"));
  EXPECT_TRUE(plat::FileExists(from));
  EXPECT_FALSE(plat::FileExists(dir_ + "/a"));
  EXPECT_TRUE(plat::DirectoryExists(dir_ + "/a"));
  // The target already holds "old", so this also shows that RenameFile replaces an existing file.
  EXPECT_TRUE(plat::RenameFile(from, to));
  EXPECT_FALSE(plat::FileExists(from));
  EXPECT_EQ(plat::ReadWholeFile(to), "1");
  EXPECT_TRUE(plat::RemoveFile(to));
  // The first call removed the name, so a second removal reports failure.
  EXPECT_FALSE(plat::RemoveFile(to));
  EXPECT_TRUE(plat::CreateDirectories(dir_ + "/a/b"));  // already there
  ASSERT_TRUE(plat::WriteFileAtomic(dir_ + "/file", ""));
  // A regular file cannot serve as a parent folder.
  EXPECT_FALSE(plat::CreateDirectories(dir_ + "/file/sub"));
}

TEST(Paths, SplitAndJoin) {
  // The folder keeps its final slash, so folder plus file name gives the path back. A bare name
  // has an empty folder, which JoinPath accepts without adding a slash.
  struct { const char* path; const char* folder; } dirs[] = {
      {"/usr/lib/libx.so", "/usr/lib/"}, {"name", ""}, {"/x", "/"}, {"a/b/", "a/b/"}};
  for (auto& d : dirs) EXPECT_EQ(plat::DirectoryOf(d.path), d.folder) << d.path;
  EXPECT_EQ(plat::JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(plat::JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(plat::JoinPath("", "b"), "b");
  EXPECT_TRUE(plat::IsAbsolutePath("/a"));
  EXPECT_FALSE(plat::IsAbsolutePath("a/b"));
  EXPECT_FALSE(plat::IsAbsolutePath(""));
  // Both folders end in a slash, so a file name can be appended directly.
  EXPECT_EQ(plat::TempDirectory().back(), '/');
  EXPECT_EQ(plat::UserConfigDirectory().back(), '/');
  EXPECT_TRUE(plat::IsAbsolutePath(plat::UserConfigDirectory()));
}

}  // namespace
