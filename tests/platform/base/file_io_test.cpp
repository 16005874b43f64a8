/*
 * Exercises the owning file handle and the rename, move and folder helpers on real files, then
 * confirms the outcome through stat, fcntl or a fresh read. Each test works in its own folder,
 * named after the test. Some failures are told apart by errno, so the tests clear it before the
 * calls whose errno they check.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/base/file.h"
#include "platform/base/file_io.h"
#include "platform/base/settings.h"

namespace {

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = plat::JoinPath(plat::Setting("VORN_TEST_TMP", plat::TempDirectory()), std::string("file_io_") + info->name());
    // Clears what an interrupted earlier run may have left, since the folder name is the same on
    // each run.
    std::filesystem::remove_all(dir_);
    ASSERT_TRUE(plat::CreateDirectories(dir_));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// F_GETFD fails on a closed descriptor. The answer only holds until the number is reused, so ask
// before opening anything else.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST_F(FileIoTest, CreateNewRefusesExistingNamesAndLinks) {
  const std::string fresh = Path("fresh"), existing = Path("existing"), target = Path("target");
  ASSERT_TRUE(plat::WriteFileAtomic(existing, "keep"));
  ASSERT_EQ(::symlink(existing.c_str(), Path("link_to_file").c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), Path("dangling").c_str()), 0);

  plat::FileHandle file = plat::FileHandle::CreateNew(fresh);
  ASSERT_TRUE(file.IsValid());
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  // New files are readable and writable by their owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  for (const char* name : {"fresh", "existing", "link_to_file", "dangling"}) {
    // Cleared on each pass so that EEXIST must come from this attempt and not from the one before.
    errno = 0;
    EXPECT_FALSE(plat::FileHandle::CreateNew(Path(name)).IsValid()) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(plat::ReadWholeFile(existing), "keep");
  EXPECT_FALSE(std::filesystem::exists(target)) << "a dangling link must not create its target";
  // A link is refused for reading even though its target exists; the same file opens by its own
  // name on the next line.
  EXPECT_FALSE(plat::FileHandle::OpenForReading(Path("link_to_file")).IsValid());
  EXPECT_TRUE(plat::FileHandle::OpenForReading(existing).IsValid());
}

TEST_F(FileIoTest, WritesAtOffsetsWithoutMovingTheFileOffset) {
  const std::string path = Path("data");
  plat::FileHandle file = plat::FileHandle::CreateNew(path);
  ASSERT_TRUE(file.IsValid());
  // The first write starts past the end and leaves a gap at 0 to 3. The second fills 0 and 1, and
  // the third turns X at 5 into q, so the size stays 8.
  EXPECT_EQ(file.WriteAt(4, "WXYZ", 4), 4u);
  EXPECT_EQ(file.WriteAt(0, "ab", 2), 2u);
  EXPECT_EQ(file.WriteAt(5, "q", 1), 1u);
  EXPECT_EQ(file.Size(), 8u);
  // The handle's own offset is still 0 after three positioned writes, which is why the Read below
  // gets "ab" without a seek.
  EXPECT_EQ(plat::SeekDescriptor(file.Get(), 0, plat::SeekOrigin::Current), 0);
  char head[3] = {};
  EXPECT_EQ(file.Read(head, 2), 2u);
  EXPECT_STREQ(head, "ab");
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(plat::ReadWholeFile(path), std::string("ab\0\0WqYZ", 8)) << "the gap reads as zeros";

  // Cutting to 3 keeps "ab" and one zero from the gap. The expected strings are given a length
  // because a literal with embedded zeros would otherwise end early.
  EXPECT_TRUE(file.Truncate(3));
  EXPECT_EQ(file.Size(), 3u);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(plat::ReadWholeFile(path), std::string("ab\0", 3));

  plat::FileHandle reader = plat::FileHandle::OpenForReading(path);
  EXPECT_EQ(reader.WriteAt(0, "x", 1), 0u) << "a refused write reports nothing written";
  EXPECT_EQ(plat::WriteDescriptorAt(-1, 0, "x", 1), 0u);
}

TEST_F(FileIoTest, HandleClosesOnceWhetherMovedOrReleased) {
  // Kept outside the block so the number can still be tested after the last owner has gone.
  int fd;
  {
    plat::FileHandle first = plat::FileHandle::CreateNew(Path("owned"));
    fd = first.Get();
    plat::FileHandle second = std::move(first);
    EXPECT_FALSE(first.IsValid());
    plat::FileHandle third;
    third = std::move(second);
    EXPECT_EQ(third.Get(), fd);
    EXPECT_TRUE(IsOpen(fd));
  }
  // Ownership went from first to second to third, and the descriptor closes when third leaves the
  // block.
  EXPECT_FALSE(IsOpen(fd));

  std::string name;
  // The temporary handle dies at the end of this statement. Without Release it would close the
  // descriptor and the next check would fail.
  const int released = plat::FileHandle::CreateUnique(Path("stage."), name).Release();
  EXPECT_TRUE(IsOpen(released)) << "Release leaves the descriptor to the caller";
  EXPECT_EQ(name.rfind(Path("stage."), 0), 0u);
  // The generated part of the name is six characters long.
  EXPECT_EQ(name.size(), Path("stage.").size() + 6);
  EXPECT_TRUE(plat::CloseDescriptor(released));
  EXPECT_FALSE(IsOpen(released));
  // Closing -1, the value for no descriptor, counts as success.
  EXPECT_TRUE(plat::CloseDescriptor(-1));
}

TEST_F(FileIoTest, RenameWithoutReplaceRefusesAnExistingTarget) {
  const std::string from = Path("from"), to = Path("to");
  ASSERT_TRUE(plat::WriteFileAtomic(from, "new"));
  ASSERT_TRUE(plat::WriteFileAtomic(to, "old"));

  errno = 0;
  // A refused rename must leave both files as they were, which the two reads below confirm.
  EXPECT_EQ(plat::RenameEntry(from, to, plat::RenameMode::NoReplace), plat::RenameResult::TargetExists);
  EXPECT_EQ(errno, EEXIST) << "callers tell 'exists' apart by errno";
  EXPECT_EQ(plat::ReadWholeFile(from), "new");
  EXPECT_EQ(plat::ReadWholeFile(to), "old");

  EXPECT_EQ(plat::RenameEntry(from, Path("free"), plat::RenameMode::NoReplace), plat::RenameResult::Done);
  EXPECT_EQ(plat::ReadWholeFile(Path("free")), "new");
  EXPECT_EQ(plat::RenameEntry(Path("free"), to, plat::RenameMode::Replace), plat::RenameResult::Done);
  EXPECT_EQ(plat::ReadWholeFile(to), "new");
  EXPECT_EQ(plat::RenameEntry(Path("missing"), Path("x"), plat::RenameMode::NoReplace), plat::RenameResult::Failed);
}

// A move across file systems copies; check it lands whole and cleans up after
// itself. Needs a folder on another file system than the test folder.
TEST_F(FileIoTest, MoveAcrossFileSystemsCopiesWholeAndKeepsNoStaging) {
  struct stat here {}, there {};
  ASSERT_EQ(::stat(dir_.c_str(), &here), 0);
  if (::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) GTEST_SKIP() << "no second file system";
  const auto away = plat::MakePrivateFolder("/dev/shm", "vorn_move");
  ASSERT_TRUE(away);
  const std::string from = *away + "/part", to = Path("final");
  std::string content(200000, '\0');
  // Varying bytes make a zero-filled stretch in the copy show up as a difference.
  for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7);
  ASSERT_TRUE(plat::WriteFileAtomic(from, content));
  // RenameEntry only reports that the target is on another file system; MoveFile below is the call
  // that goes on to copy.
  ASSERT_EQ(plat::RenameEntry(from, to, plat::RenameMode::NoReplace), plat::RenameResult::OtherFileSystem);

  ASSERT_TRUE(plat::WriteFileAtomic(to, "old"));
  errno = 0;
  EXPECT_FALSE(plat::MoveFile(from, to, plat::RenameMode::NoReplace));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(plat::ReadWholeFile(to), "old");
  EXPECT_TRUE(plat::FileExists(from));
  // The one entry is "final" itself, so a leftover staging file would make the count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no staging copy left";

  EXPECT_TRUE(plat::MoveFile(from, to, plat::RenameMode::Replace));
  EXPECT_EQ(plat::ReadWholeFile(to), content);
  EXPECT_FALSE(plat::FileExists(from));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  // This folder lies outside dir_, so TearDown does not remove it.
  std::filesystem::remove_all(*away);
}

TEST_F(FileIoTest, PrivateFoldersAndFreeSpace) {
  // The extra slashes must collapse to one, as the prefix check below expects. Using the same
  // prefix twice must still give two different folders.
  const auto a = plat::MakePrivateFolder(dir_ + "//", "rec");
  const auto b = plat::MakePrivateFolder(dir_, "rec");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->rfind(dir_ + "/rec", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(a->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The parent folder has to exist already; it is not created on the way.
  EXPECT_FALSE(plat::MakePrivateFolder(Path("missing"), "rec"));

  ASSERT_TRUE(plat::WriteFileAtomic(*a + "/f", "x"));
  EXPECT_FALSE(plat::RemoveEmptyFolder(*a)) << "only empty folders are removed";
  EXPECT_TRUE(plat::RemoveEmptyFolder(*b));
  EXPECT_FALSE(plat::DirectoryExists(*b));

  const auto free = plat::FreeBytes(plat::TempDirectory());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(plat::FreeBytes(Path("missing")));
}

}  // namespace
