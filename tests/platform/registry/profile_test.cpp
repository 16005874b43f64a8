/*
 * Drives the private profile string calls against real ini files in a temporary folder, reading
 * and writing through the same functions a program would use. The tests that read start from one
 * sample text holding the awkward cases: duplicates, quotes, comments, a line outside any section.
 * The writing tests compare the whole file byte for byte, so a change of spacing, line ends or
 * order shows up as well as a wrong value.
 */
#include "platform/registry/profile.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "tests/platform/registry/registry_fixture.h"

namespace {

class ProfileTest : public TempFolderTest {
 protected:
  std::string File() const { return dir_ + "vornsdk.ini"; }
  // Returns exactly the number of characters the call reports, so names separated by null
  // characters survive in the result. size must not exceed the 64 bytes of buf.
  std::string Read(const char* section, const char* key, const char* fallback = "dflt", DWORD size = 64,
                   DWORD* length = nullptr) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buf, size, File().c_str());
    if (length) *length = n;
    return std::string(buf, n);
  }
};

// Several tests compare against this text exactly, down to the CRLF line ends; a new line here
// also changes the expected name lists and the rewritten file.
const char kSample[] =
    "; settings\r\n"
    "stray=before any section\r\n"
    "[VORN Montior]\r\n"
    "  Show Remote Control Notify = 1  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "show remote control notify=2\r\n"
    "Empty=\r\n"
    "; Hidden=1\r\n"
    "\r\n"
    "[Other]\r\n"
    "Number=0x1F\r\n"
    "Negative=-7\r\n"
    "Trailing=12abc\r\n"
    "Word=abc\r\n";

// The size column counts the terminator: with size 4, "0x1F" is cut to "0x1" and 3 is returned;
// with size 1 only the terminator fits and 0 is returned.
TEST_F(ProfileTest, ReadsValuesLikeProfileStrings) {
  Put(File(), kSample);
  struct Case {
    const char *section, *key, *fallback;
    DWORD size;
    std::string text;
  } cases[] = {
      {"VORN Montior", "Show Remote Control Notify", "d", 64, "1"},
      {"vorn montior", "SHOW REMOTE CONTROL NOTIFY", "d", 64, "1"},  // first of duplicates, any case
      {"VORN Montior", "Quoted", "d", 64, "  spaced  "},
      {"VORN Montior", "Single", "d", 64, "x"},
      {"VORN Montior", "Empty", "d", 64, ""},
      {"VORN Montior", "; Hidden", "d", 64, "d"},
      {"VORN Montior", "stray", "d", 64, "d"},
      {"VORN Montior", "Missing", "fallback  ", 64, "fallback"},
      {"VORN Montior", "Missing", nullptr, 64, ""},
      {"Nowhere", "Number", "d", 64, "d"},
      {"Other", "Number", "d", 4, "0x1"},
      {"Other", "Number", "d", 1, ""},
      {"Other", "Missing", "long default", 5, "long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    DWORD length = 99;
    // Larger than the largest size in the table, so that buf[c.size] is still inside the array and
    // can serve as a guard byte.
    char buf[80];
    std::memset(buf, '#', sizeof buf);
    length = GetPrivateProfileStringA(c.section, c.key, c.fallback, buf, c.size, File().c_str());
    EXPECT_EQ(length, c.text.size());
    EXPECT_EQ(std::string(buf), c.text);  // terminated
    EXPECT_EQ(buf[c.size], '#');          // nothing written past the buffer
  }
  char none[1] = {'#'};
  // With a size of 0 there is no room even for the terminator, so the byte must stay untouched.
  EXPECT_EQ(GetPrivateProfileStringA("Other", "Number", "d", none, 0, File().c_str()), 0u);
  EXPECT_EQ(none[0], '#');
}

TEST_F(ProfileTest, ListsSectionAndKeyNames) {
  Put(File(), kSample);
  DWORD length = 0;
  // The length is given because the names contain null characters. 12 + 1 and 5 + 1 make 19; the
  // second terminator that closes the list is not counted.
  EXPECT_EQ(Read(nullptr, nullptr, "", 64, &length), std::string("VORN Montior\0Other\0", 19));
  EXPECT_EQ(Read("other", nullptr, "", 64, &length), std::string("Number\0Negative\0Trailing\0Word\0", 30));
  // Cut short: ends with two terminators and says size - 2.
  Read(nullptr, nullptr, "", 8, &length);
  EXPECT_EQ(length, 6u);
  char buf[8];
  GetPrivateProfileStringA(nullptr, nullptr, "", buf, 8, File().c_str());
  // Six characters and two terminators fill the 8 bytes, so a name may be cut in the middle.
  EXPECT_EQ(std::string(buf, 8), std::string("VORN M\0\0", 8));
  EXPECT_EQ(Read("Nowhere", nullptr, "", 64, &length), "");
}

// A leading number is enough: "12abc" gives 12, while "abc" gives 0. The default of 5 is used for
// a missing key and also for one with empty text.
TEST_F(ProfileTest, ReadsNumbers) {
  Put(File(), kSample);
  struct Case {
    const char *section, *key;
    UINT expected;
  } cases[] = {
      {"VORN Montior", "Show Remote Control Notify", 1}, {"Other", "Number", 31}, {"Other", "Negative", UINT(-7)},
      {"Other", "Trailing", 12}, {"Other", "Word", 0}, {"VORN Montior", "Empty", 5}, {"Other", "Missing", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, 5, File().c_str()), c.expected) << c.key;
  }
  EXPECT_EQ(GetPrivateProfileIntA("S", "k", 3, (dir_ + "absent.ini").c_str()), 3u);
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
  Put(File(), kSample);
  // Replaces the first of the two duplicates, keeps the key's spelling from the file and drops the
  // spaces around it; the second duplicate still says 2.
  ASSERT_TRUE(WritePrivateProfileStringA("vorn MONTIOR", "show remote control NOTIFY", "0", File().c_str()));
  // A new key goes after the last line of its section that is not blank, here the comment, so the
  // empty line before [Other] stays a separator.
  ASSERT_TRUE(WritePrivateProfileStringA("VORN Montior", "Added", "new", File().c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "Word", nullptr, File().c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Third", "k", "v", File().c_str()));
  // Deleting from a section that does not exist succeeds and adds no empty section.
  ASSERT_TRUE(WritePrivateProfileStringA("Missing", "k", nullptr, File().c_str()));
  EXPECT_EQ(Slurp(File()),
            "; settings\r\n"
            "stray=before any section\r\n"
            "[VORN Montior]\r\n"
            "Show Remote Control Notify=0\r\n"
            "Quoted=\"  spaced  \"\r\n"
            "Single='x'\r\n"
            "show remote control notify=2\r\n"
            "Empty=\r\n"
            "; Hidden=1\r\n"
            "Added=new\r\n"
            "\r\n"
            "[Other]\r\n"
            "Number=0x1F\r\n"
            "Negative=-7\r\n"
            "Trailing=12abc\r\n"
            "\r\n"
            "[Third]\r\n"
            "k=v\r\n");
  // A null key removes the whole section, header included.
  ASSERT_TRUE(WritePrivateProfileStringA("other", nullptr, nullptr, File().c_str()));
  EXPECT_EQ(Read("Other", "Number"), "dflt");
  EXPECT_EQ(Read("Third", "k"), "v");

  // An unchanged value leaves the file alone.
  struct stat before, after;
  ASSERT_EQ(stat(File().c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("Third", "K", "v", File().c_str()));
  ASSERT_EQ(stat(File().c_str(), &after), 0);
  // A new file renamed over the old one would have another inode number.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(ProfileTest, NewFilesRefusedTextsAndByteOrderMarks) {
  const std::string fresh = dir_ + "new.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("VORN Montior", "Show Remote Control Notify", "1", fresh.c_str()));
  // With no earlier lines to follow, a new file gets plain newlines, unlike the sample's CRLF.
  EXPECT_EQ(Slurp(fresh), "[VORN Montior]\nShow Remote Control Notify=1\n");
  const std::string before = Slurp(fresh);
  struct Case {
    const char *section, *key, *text;
  } refused[] = {
      {"S", "k", "1\n[Injected]\nk=2"}, {"S", "k\r\nx", "1"}, {"S\n", "k", "1"},
      {"S]", "k", "1"},                 {"S", "a=b", "1"},     {"S", "[x", "1"},
      {nullptr, "k", "1"},
  };
  // Each text would read back as something else: a line break starts a new line, "]" ends the
  // header early, "=" splits the key, and a leading "[" makes a header of it.
  for (const auto& c : refused) {
    EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.text, fresh.c_str()));
  }
  EXPECT_EQ(Slurp(fresh), before);

  // A byte-order mark from an editor is not part of the first section's name, and stays.
  const std::string marked = dir_ + "marked.ini";
  // The hex escape ends at "[" because that is no hex digit; a section name put directly after
  // \xBF could be swallowed by it.
  Put(marked, "\xEF\xBB\xBF[S]\nk=1\n");
  EXPECT_EQ(GetPrivateProfileIntA("S", "k", 0, marked.c_str()), 1u);
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", marked.c_str()));
  EXPECT_EQ(Slurp(marked), "\xEF\xBB\xBF[S]\nk=2\n");

  std::filesystem::create_directory(dir_ + "dir.ini");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (dir_ + "dir.ini").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "dir.ini"));
}

}  // namespace
