#include "control/language/language.h"

#include <cstring>
#include <filesystem>

#include "control/language/english_strings.h"
#include "platform/base/codepage.h"
#include "platform/base/debug.h"
#include "platform/base/file.h"
#include "platform/base/library.h"
#include "platform/registry/registry.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

const char kServerKey[] = "SOFTWARE\\Classes\\CLSID\\{4E14C449-A61A-4BF7-8082-65A91298A6D8}\\InprocServer32";

class LanguageTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    langDir_ = dir_ + "sdk";
    std::filesystem::create_directories(langDir_);
    ASSERT_EQ(plat::registry::SetString(plat::registry::Tree::LocalMachine, kServerKey, "", langDir_ + "/server.so"),
              ERROR_SUCCESS);
    Put(langDir_ + "/SDKMonResKor.lang", "# Korean\n61603\t연결 종료\n61585\t연결 중 ...\n");
    Put(langDir_ + "/SDKMonResSpanish.lang", "61603\tConexión cerrada\r\n");
  }
  void TearDown() override {
    SetCurrentLanguage(0x0409);
    plat::SetAnsiCodePage(0);
    TempFolderTest::TearDown();
  }
  static std::string Load(SHORT language, UINT id, int size = 256, int* length = nullptr) {
    SetCurrentLanguage(language);
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    int n = LoadResString(id, buffer, size);
    if (length) *length = n;
    EXPECT_EQ(size_t(n), std::strlen(buffer));
    return buffer;
  }
  std::string langDir_;
};

TEST_F(LanguageTest, TextsComeFromTheLanguageLibraryOrTheControlsOwn) {
  EXPECT_EQ(GetCurrentLanguage(), 0x0409);
  EXPECT_EQ(LanguageFolder(), langDir_);
  struct Case {
    SHORT language;
    UINT id;
    std::string text;
  } cases[] = {
      {0x0412, 61603, "연결 종료"},
      {0x040A, 61603, "Conexión cerrada"},
      {0x0C0A, 61603, "Conexión cerrada"},
      {0x0409, 61603, "Connection Closed"},
      {0x0413, 61603, "Connection Closed"},  // no library for this language
      {0x0411, 61603, "Connection Closed"},  // a library whose file is not installed
      {0x0412, 61602, ""},                   // not in the chosen library
      {0x0409, 9999, ""},
  };
  for (const auto& c : cases) {
    int length = -1;
    EXPECT_EQ(Load(c.language, c.id, 256, &length), c.text) << std::hex << c.language << " " << std::dec << c.id;
    EXPECT_EQ(length, int(c.text.size()));
  }
  std::filesystem::remove(langDir_ + "/SDKMonResKor.lang");
  EXPECT_EQ(Load(0x0412, 61603), "Connection Closed");
  // A changed file is read again.
  Put(langDir_ + "/SDKMonResKor.lang", "61603\t닫힘\n");
  EXPECT_EQ(Load(0x0412, 61603), "닫힘");
}

TEST_F(LanguageTest, ShortBuffersNeverGetHalfACharacter) {
  struct Case {
    int size;
    std::string text;
  } cases[] = {{4, "연"}, {3, ""}, {1, ""}, {7, "연결"}, {8, "연결 "}};
  for (const auto& c : cases) {
    int length = -1;
    EXPECT_EQ(Load(0x0412, 61603, c.size, &length), c.text) << c.size;
    EXPECT_EQ(length, int(c.text.size()));
  }
  char untouched = '#';
  EXPECT_EQ(LoadResString(61603, &untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
  // Texts come out in the ANSI code page.
  plat::SetAnsiCodePage(949);
  EXPECT_EQ(Load(0x0412, 61603), *plat::EncodeText(949, u"연결 종료"));
}

TEST_F(LanguageTest, MalformedLibraryFallsBackToTheControlsOwnTexts) {
  const char* bad[] = {"61603\tbad \\q escape\n", "61603 no tab\n", "70000\ttoo big\n", "61603\ta\n61603\tb\n",
                       "61603\t\xC3\x28\n"};
  for (const char* content : bad) {
    Put(langDir_ + "/SDKMonResKor.lang", content);
    plat::DebugCapture capture;
    EXPECT_EQ(Load(0x0412, 61603), "Connection Closed") << content;
    ASSERT_EQ(capture.Texts().size(), 1u) << content;
    EXPECT_NE(capture.Texts()[0].find("SDKMonResKor.lang"), std::string::npos);
  }
}

TEST_F(LanguageTest, WithoutTheServerKeyTheFolderIsTheControlLibrarys) {
  ASSERT_EQ(plat::registry::DeleteKey(plat::registry::Tree::LocalMachine, kServerKey, plat::registry::Subkeys::DeleteToo),
            ERROR_SUCCESS);
  std::string own = plat::DirectoryOf(plat::ModulePathOf(reinterpret_cast<const void*>(&GetLanguageModule)));
  EXPECT_EQ(LanguageFolder() + "/", own);
  EXPECT_EQ(Load(0x0412, 61603), "Connection Closed");  // no library beside the test program
}

TEST(LanguageLibraryFiles, EveryInstalledLibraryParsesAndHoldsEveryId) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VORN_LANGUAGE_DIR)) {
    if (entry.path().extension() != ".lang") continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    std::string error;
    auto module = LanguageModule::Parse(*plat::ReadWholeFile(entry.path()), &error);
    ASSERT_NE(module, nullptr) << error;
    for (const auto& s : EnglishStrings()) EXPECT_NE(module->Find(s.id), nullptr) << s.id;
    EXPECT_NE(*module->Find(61603), "Connection Closed");  // translated
  }
  EXPECT_EQ(files, 9);
  for (SHORT language : {0x0404, 0x0405, 0x040A, 0x0411, 0x0412, 0x0419, 0x041F, 0x0804, 0x0816}) {
    EXPECT_TRUE(std::filesystem::exists(std::string(VORN_LANGUAGE_DIR) + "/" + LanguageLibraryName(language)));
  }
}

TEST(LanguageLibraryFiles, FormatReadsBackUnchanged) {
  std::map<UINT, std::string> texts = {{1, "tab\there"}, {2, "line\r\nbreak"}, {3, "back\\slash \\n"}, {65535, ""}};
  std::string error;
  auto module = LanguageModule::Parse(LanguageModule::Format(texts), &error);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_EQ(module->Texts(), texts);
  UINT previous = 0;
  for (const auto& s : EnglishStrings()) {
    EXPECT_GT(s.id, previous);
    previous = s.id;
  }
}

}  // namespace
