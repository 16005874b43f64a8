/*
 * Tests two small services: a table that turns a resolution code and a standard into a picture
 * size, and helpers that create, set and query registry values. The table is initialised before
 * the first lookup. The registry tests seed through plat::registry what the helpers under test do
 * not create, such as parent keys.
 */
#include "control/services/resolution_size_table.h"
#include "control/services/s_registry.h"
#include "tests/platform/registry/registry_fixture.h"

namespace {

TEST(ResolutionSizeTable, SizesByCodeAndStandard) {
  InitResolutionSizeTable();
  // Standard 7 gives the same size as 1 for code 8, and the codes 12, 255 and 0xFFFFFFFF give 0 by
  // 0, the answer for a code without a size.
  struct Case {
    uint32_t code, standard;
    int32_t width, height;
  } cases[] = {
      {8, 1, 720, 480},  {8, 0, 720, 576},    {3, 0, 720, 576}, {4, 0, 720, 576}, {3, 1, 720, 486},
      {4, 1, 720, 486},  {11, 0, 1920, 1080}, {0, 0, 90, 72},   {1, 1, 180, 121}, {8, 7, 720, 480},
      {12, 0, 0, 0},     {255, 1, 0, 0},      {0xFFFFFFFF, 0, 0, 0},
  };
  for (const auto& c : cases) {
    PictureSize size = LookupResolutionSize(c.code, c.standard);
    EXPECT_EQ(size.width, c.width) << c.code << "/" << c.standard;
    EXPECT_EQ(size.height, c.height) << c.code << "/" << c.standard;
  }
  EXPECT_EQ(ResolutionSizeTable()[9][1].width, 1280);
}

class SRegistryTest : public TempFolderTest {};

TEST_F(SRegistryTest, CreateSetAndQuery) {
  CSRegistry registry;
  EXPECT_EQ(registry.CreateKey(HKEY_CURRENT_USER, "Software\\VORNSDK", "ExtSolmar"), -1);  // parent missing
  ASSERT_EQ(plat::registry::CreateKey(plat::registry::Tree::CurrentUser, "Software\\VORNSDK"), ERROR_SUCCESS);
  // 1 means the key was made, 0 that it was already there; the next call differs in letter case
  // alone and still finds it.
  EXPECT_EQ(registry.CreateKey(HKEY_CURRENT_USER, "Software\\VORNSDK", "ExtSolmar"), 1);
  EXPECT_EQ(registry.CreateKey(HKEY_CURRENT_USER, "software\\vornsdk", "EXTSOLMAR"), 0);

  EXPECT_EQ(registry.SetString(HKEY_CURRENT_USER, "Software\\VORNSDK\\ExtSolmar", "1234", "8080"), 1);
  EXPECT_EQ(registry.SetString(HKEY_CURRENT_USER, "Software\\Missing", "1234", "8080"), 0);
  ASSERT_EQ(plat::registry::SetDword(plat::registry::Tree::CurrentUser, "Software\\VORNSDK", "n", 9), ERROR_SUCCESS);
  ASSERT_EQ(plat::registry::SetValue(plat::registry::Tree::CurrentUser, "Software\\VORNSDK", "b",
                                     plat::registry::Value{REG_BINARY, "xy"}),
            ERROR_SUCCESS);

  char buffer[16];
  // The result names the type found: 1 for a string, 2 for a DWORD, 10 for binary, and 0 when
  // nothing could be read.
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK\\ExtSolmar", "1234", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "8080");
  DWORD number = 0;
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK", "n", &number, sizeof number), 2);
  EXPECT_EQ(number, 9u);
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK", "b", buffer, sizeof buffer), 10);
  // Four bytes cannot hold 8080 with its terminator, so the query fails instead of cutting the
  // text.
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK\\ExtSolmar", "1234", buffer, 4), 0);
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\VORNSDK", "none", buffer, sizeof buffer), 0);
  EXPECT_EQ(registry.QueryValueType(HKEY_CURRENT_USER, "Software\\Missing", "n", buffer, sizeof buffer), 0);
}

TEST_F(SRegistryTest, InprocValuesOfTheControlsClassKey) {
  std::string text;
  EXPECT_EQ(SetInprocValue("", "/opt/vorn/lib/libvornmonitor.so"), -1);  // not registered
  EXPECT_EQ(GetInprocValue("", &text), -1);
  ASSERT_EQ(plat::registry::CreateKey(plat::registry::Tree::LocalMachine, kControlInprocServerKey), ERROR_SUCCESS);
  // Setting works once the class key exists; the setter does not create it.
  EXPECT_EQ(SetInprocValue("", "/opt/vorn/lib/libvornmonitor.so"), 0);
  EXPECT_EQ(SetInprocValue("ThreadingModel", "Apartment"), 0);
  ASSERT_EQ(GetInprocValue("", &text), 0);
  EXPECT_EQ(text, "/opt/vorn/lib/libvornmonitor.so");
  ASSERT_EQ(GetInprocValue("threadingmodel", &text), 0);
  EXPECT_EQ(text, "Apartment");
  EXPECT_EQ(SetInprocValue("Long", std::string(1023, 'a').c_str()), 0);
  ASSERT_EQ(GetInprocValue("Long", &text), 0);
  EXPECT_EQ(text.size(), 1023u);
  // The setter accepts 1024 characters but the getter then fails; 1023 is the longest text that
  // comes back here.
  EXPECT_EQ(SetInprocValue("Long", std::string(1024, 'a').c_str()), 0);
  EXPECT_EQ(GetInprocValue("Long", &text), -1);
}

}  // namespace
