#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/file.h"
#include "platform/com/text_conversions.h"
#include "tests/platform/base/iconv_reference.h"

namespace {

class AnsiPage {
 public:
  explicit AnsiPage(uint32_t cp) { plat::SetAnsiCodePage(cp); }
  ~AnsiPage() { plat::SetAnsiCodePage(0); }
};

std::u16string Held(BSTR b) { return std::u16string(b, SysStringLen(b)); }

TEST(TextConversions, BstrAndAnsiRoundTripInEachCodePage) {
  struct { uint32_t cp; const char* iconvName; std::u16string text; std::string utf8; } cases[] = {
      {949, "CP949", u"카메라 1번 입구", "카메라 1번 입구"},
      {1252, "CP1252", u"Caméra été", "Caméra été"},
      {plat::CP_UTF8, "UTF-8", u"카메라 Caméra", "카메라 Caméra"},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.iconvName);
    AnsiPage page(k.cp);
    const std::string expected = IconvReference(k.utf8, k.iconvName);
    ASSERT_FALSE(expected.empty());
    char ansi[64];
    std::memset(ansi, 'X', sizeof ansi);
    EXPECT_EQ(BstrToAnsi(k.text.c_str(), ansi, sizeof ansi), S_OK);
    EXPECT_EQ(std::string(ansi), expected);
    BSTR back = nullptr;
    ASSERT_EQ(AnsiToBstr(ansi, uint32_t(std::strlen(ansi)), &back), S_OK);
    EXPECT_EQ(Held(back), k.text);
    SysFreeString(back);
  }
}

TEST(TextConversions, BstrToAnsiSaysWhenItCut) {
  struct { uint32_t cp; size_t size; const char* expected; HRESULT hr; } cases[] = {
      {plat::CP_UTF8, 4, "\xEA\xB0\x80", E_TEXT_DOES_NOT_FIT},  // "가", not half of "나"
      {plat::CP_UTF8, 7, "\xEA\xB0\x80\xEB\x82\x98", S_OK},
      {plat::CP_UTF8, 2, "", E_TEXT_DOES_NOT_FIT},
      {949, 4, "\xB0\xA1", E_TEXT_DOES_NOT_FIT},
      {949, 5, "\xB0\xA1\xB3\xAA", S_OK},
  };
  for (auto& k : cases) {
    AnsiPage page(k.cp);
    char out[16];
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(BstrToAnsi(u"가나", out, k.size), k.hr) << k.cp << "/" << k.size;
    EXPECT_STREQ(out, k.expected);
    EXPECT_EQ(out[k.size], 'X');
  }
  char out[8] = "old";
  EXPECT_EQ(BstrToAnsi(nullptr, out, sizeof out), S_OK);
  EXPECT_STREQ(out, "");
  const char16_t broken[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(BstrToAnsi(broken, out, sizeof out), E_INVALIDARG);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(BstrToAnsi(u"a", nullptr, 4), E_POINTER);
  EXPECT_EQ(BstrToAnsi(u"a", out, 0), E_INVALIDARG);
}

TEST(TextConversions, AnsiToBstrCutsAt499AndStopsAtTheLength) {
  AnsiPage page(plat::CP_UTF8);
  const std::string longText(600, 'a');
  BSTR b = nullptr;
  ASSERT_EQ(AnsiToBstr(longText.c_str(), uint32_t(longText.size()), &b), S_OK);
  EXPECT_EQ(SysStringLen(b), 499u);
  SysFreeString(b);

  const char notTerminated[4] = {'a', 'b', 'c', 'd'};  // nothing read past the length
  ASSERT_EQ(AnsiToBstr(notTerminated, 3, &b), S_OK);
  EXPECT_EQ(Held(b), u"abc");
  SysFreeString(b);
  ASSERT_EQ(AnsiToBstr("ab\0cd", 5, &b), S_OK);
  EXPECT_EQ(Held(b), u"ab");
  SysFreeString(b);
  ASSERT_EQ(AnsiToBstr("\xFF\xFE", 2, &b), S_OK);  // not UTF-8
  EXPECT_EQ(SysStringLen(b), 0u);
  SysFreeString(b);
  ASSERT_EQ(AnsiToBstr(nullptr, 10, &b), S_OK);
  EXPECT_EQ(SysStringLen(b), 0u);
  SysFreeString(b);
  EXPECT_EQ(AnsiToBstr("a", 1, nullptr), E_POINTER);

  // 600 Hangul syllables keep 499, whole.
  std::string hangul;
  for (int i = 0; i < 600; ++i) hangul += "가";
  ASSERT_EQ(AnsiToBstr(hangul.c_str(), uint32_t(hangul.size()), &b), S_OK);
  EXPECT_EQ(Held(b), std::u16string(499, u'가'));
  SysFreeString(b);
}

TEST(TextConversions, InPlaceStaysInsideTheBuffer) {
  {
    AnsiPage page(1252);
    char text[8] = "caf\xC3\xA9";
    EXPECT_TRUE(Utf8ToAnsiInPlace(text, sizeof text));
    EXPECT_STREQ(text, "caf\xE9");
    EXPECT_TRUE(AnsiToUtf8InPlace(text, sizeof text));
    EXPECT_STREQ(text, "caf\xC3\xA9");
    char tight[6] = "\xE9\xE9\xE9\xE9\xE9";  // five bytes become ten
    EXPECT_FALSE(AnsiToUtf8InPlace(tight, sizeof tight));
    EXPECT_STREQ(tight, "\xC3\xA9\xC3\xA9");
    char bad[8] = "a\xC3";  // cut UTF-8: left as it was
    EXPECT_FALSE(Utf8ToAnsiInPlace(bad, sizeof bad));
    EXPECT_STREQ(bad, "a\xC3");
  }
  {
    AnsiPage page(949);
    char text[16] = "\xEC\xB9\xB4\xEB\xA9\x94\xEB\x9D\xBC";  // 카메라 in UTF-8
    EXPECT_TRUE(Utf8ToAnsiInPlace(text, sizeof text));
    EXPECT_EQ(std::string(text), IconvReference("카메라", "CP949"));
    const std::string twoChars = IconvReference("카메", "CP949");
    ASSERT_EQ(twoChars.size(), 4u);
    char grow[7] = {};
    twoChars.copy(grow, 4);
    EXPECT_TRUE(AnsiToUtf8InPlace(grow, 7));  // six bytes and the terminator
    EXPECT_STREQ(grow, "카메");
    twoChars.copy(grow, 4);
    grow[4] = '\0';
    EXPECT_FALSE(AnsiToUtf8InPlace(grow, 6));
    EXPECT_STREQ(grow, "카") << "cut before the character that did not fit";
    char lone[4] = {twoChars[0], 0, 'X', 0};  // a lead byte alone: left as it was
    EXPECT_FALSE(AnsiToUtf8InPlace(lone, sizeof lone));
    EXPECT_EQ(lone[0], twoChars[0]);
    EXPECT_EQ(lone[2], 'X');
  }
}

}  // namespace
