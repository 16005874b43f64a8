/*
 * Checks a file wrapper's open, read, write and close through their return codes, and the building
 * of an elevation moniker. Opening gives 1 on success, 0 when the file cannot be opened and -1
 * when the object is already attached; reads and writes give a byte count or -1. The file tests
 * work in a temporary folder, where one writer's output is read back by a second object.
 */
#include "control/services/gen_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/platform/registry/registry_fixture.h"

namespace {

namespace fs = std::filesystem;

class GenFileTest : public TempFolderTest {};

TEST_F(GenFileTest, WriteReadAndTheirResults) {
  const std::string path = dir_ + "out.bin";
  {
    CGenFile file;
    ASSERT_EQ(file.OpenForWrite(path.c_str()), 1);
    EXPECT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(file.OpenForWrite(path.c_str()), -1);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.Close(), -1);
    EXPECT_EQ(file.Write("d", 1), -1);
    EXPECT_EQ(file.OpenForRead(path.c_str()), -1);  // stays attached after Close
  }
  EXPECT_EQ(fs::file_size(path), 3u);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  CGenFile reader;
  ASSERT_EQ(reader.OpenForRead(path.c_str()), 1);
  // Zero-filled and longer than the file, so the 3 bytes read are already terminated for the
  // string comparison.
  char buffer[8] = {};
  EXPECT_EQ(reader.Read(buffer, 8), 3);
  EXPECT_EQ(std::string(buffer), "abc");
  EXPECT_EQ(reader.Read(buffer, 8), 0);
  EXPECT_EQ(reader.Write("x", 1), -1);  // opened for reading
}

TEST_F(GenFileTest, NoFileAndFailedOpensLeaveTheObjectUsable) {
  CGenFile file;
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, 4), -1);
  EXPECT_EQ(file.Write("x", 1), -1);
  EXPECT_EQ(file.Close(), -1);
  EXPECT_EQ(file.OpenForRead((dir_ + "missing").c_str()), 0);
  EXPECT_EQ(file.OpenForWrite((dir_ + "no/such/folder/f").c_str()), 0);
  Put(dir_ + "target", "keep");
  fs::create_symlink(dir_ + "target", dir_ + "link");
  EXPECT_EQ(file.OpenForWrite((dir_ + "link").c_str()), 0);
  EXPECT_EQ(Slurp(dir_ + "target"), "keep");
  // The failed opens did not attach the object, or this one would give -1.
  EXPECT_EQ(file.OpenForWrite((dir_ + "second-try").c_str()), 1);
}

TEST(ElevatedActivation, FormatsItsMonikerAndActivatesNothing) {
  constexpr GUID clsid = plat::com::Guid("{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}");
  char16_t text[300];
  ASSERT_EQ(FormatElevationMoniker(clsid, text, 300), S_OK);
  EXPECT_EQ(std::u16string(text), u"Elevation:Administrator!new:{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}");
  // The size counts characters with the terminator: 10 leaves room for the nine letters of
  // Elevation.
  EXPECT_EQ(FormatElevationMoniker(clsid, text, 10), MakeHresult(0x8007007A));
  EXPECT_EQ(std::u16string(text), u"Elevation");
  EXPECT_EQ(FormatElevationMoniker(clsid, text, 0), E_INVALIDARG);
  // Starts non-null so that the null check below proves the call cleared it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateElevatedInstance(nullptr, clsid, clsid, &object), E_NOTIMPL);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CreateElevatedInstance(nullptr, clsid, clsid, nullptr), E_POINTER);
}

}  // namespace
