/*
 * Checks text conversion between UTF-16 and UTF-8 or legacy code pages, using iconv and literal
 * bytes as references. The whole-string forms give an empty result on failure, while the bounded
 * forms fill a caller's buffer and report how much was written and whether it was everything. The
 * ANSI page is shared state, so the last test puts it back after overriding it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/file.h"
#include "tests/platform/base/iconv_reference.h"

namespace {

struct Sample {
  uint32_t codePage;
  const char* iconvName;
  std::u16string text;
  std::string utf8;
};

TEST(CodePage, MatchesIconvAndRoundTrips) {
  const Sample samples[] = {
      {949, "CP949", u"가나다 테스트 ABC", "가나다 테스트 ABC"},
      {949, "CP949", u"똠방각하", "똠방각하"},  // outside the EUC-KR base set
      {1252, "CP1252", u"café € – naïve", "café € – naïve"},
      {932, "CP932", u"日本語テキスト", "日本語テキスト"},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.iconvName);
    const std::string expected = IconvReference(s.utf8, s.iconvName);
    // An empty reference stops the test here, before anything is compared with it.
    ASSERT_FALSE(expected.empty());
    auto encoded = plat::EncodeText(s.codePage, s.text);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, expected);
    auto decoded = plat::DecodeText(s.codePage, *encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, s.text);
    // UTF-8 goes its own way; it must agree with the same text.
    EXPECT_EQ(plat::EncodeText(plat::CP_UTF8, s.text), s.utf8);
    EXPECT_EQ(plat::DecodeText(plat::CP_UTF8, s.utf8), s.text);
  }
}

TEST(CodePage, RefusesInvalidInputAndUnknownPages) {
  // In order: an overlong form, an encoded surrogate, a sequence cut short, a value above
  // U+10FFFF, a lone continuation byte and a byte UTF-8 never uses.
  const char* badUtf8[] = {"\xC0\x80", "\xED\xA0\x80", "a\xE3\x81", "\xF4\x90\x80\x80", "\x80", "\xFF"};
  for (const char* bad : badUtf8) EXPECT_FALSE(plat::DecodeText(plat::CP_UTF8, bad)) << bad;
  EXPECT_FALSE(plat::DecodeText(949, "\xB0"));  // a lead byte with nothing after it
  // The literal is split because b is a hex digit and would otherwise join the \xD800 escape.
  EXPECT_FALSE(plat::EncodeText(plat::CP_UTF8, u"a\xD800" "b"));
  EXPECT_FALSE(plat::EncodeText(949, std::u16string(1, char16_t(0xDC00))));
  EXPECT_FALSE(plat::DecodeText(12345, "abc"));
  EXPECT_FALSE(plat::EncodeText(12345, u"abc"));
  // A character the code page lacks is replaced, not an error.
  EXPECT_EQ(plat::EncodeText(1252, u"a가b"), "a?b");
  // Four-byte UTF-8 becomes a surrogate pair and back.
  EXPECT_EQ(plat::DecodeText(plat::CP_UTF8, "\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
}

TEST(CodePage, BoundedFormsNeverSplitACharacter) {
  // Capacity includes the terminator. The two characters take 3 + 3 bytes in UTF-8, so 7 holds
  // both, 4 holds one, and 3 holds none because no room is left for the terminator. In 949 they
  // take 2 + 2, so 5 is enough.
  struct Case {
    uint32_t codePage;
    size_t capacity;
    std::string expected;
    bool complete;
  };
  const Case cases[] = {
      {plat::CP_UTF8, 4, "\xEA\xB0\x80", false},           // "가" of "가나"
      {plat::CP_UTF8, 7, "\xEA\xB0\x80\xEB\x82\x98", true},
      {plat::CP_UTF8, 3, "", false},
      {949, 4, "\xB0\xA1", false},
      {949, 5, "\xB0\xA1\xB3\xAA", true},
      {949, 1, "", false},
  };
  for (const Case& c : cases) {
    char out[16];
    std::fill(std::begin(out), std::end(out), 'X');
    auto r = plat::EncodeTextBounded(c.codePage, u"가나", out, c.capacity);
    EXPECT_EQ(std::string(out), c.expected) << c.codePage << "/" << c.capacity;
    EXPECT_EQ(r.written, c.expected.size());
    EXPECT_EQ(r.complete, c.complete);
    EXPECT_EQ(out[c.capacity], 'X') << "wrote past capacity";
  }
  char untouched = 'X';
  // With capacity 0 there is no room even for a terminator, so the buffer must stay as it was.
  EXPECT_FALSE(plat::EncodeTextBounded(plat::CP_UTF8, u"a", &untouched, 0).complete);
  EXPECT_EQ(untouched, 'X');

  char16_t wide[4];
  // Two letters, a surrogate pair and the terminator need five units. With four, the whole pair is
  // dropped instead of leaving half of it.
  auto r = plat::DecodeTextBounded(plat::CP_UTF8, "ab\xF0\x9F\x98\x80", wide, 4);
  EXPECT_EQ(std::u16string(wide), u"ab");  // the pair does not fit whole
  EXPECT_FALSE(r.complete);
  r = plat::DecodeTextBounded(949, "\xB0\xA1", wide, 4);
  EXPECT_EQ(std::u16string(wide), u"가");
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(plat::WideLength(wide), 1u);
  EXPECT_EQ(plat::WideLength(nullptr), 0u);
}

TEST(CodePage, AnsiPageFollowsTheSetting) {
  const uint32_t fromSetting = plat::AnsiCodePage();
  // The default can only be checked when the environment does not choose a page.
  if (std::getenv("VORN_ANSI_CODEPAGE") == nullptr) {
    EXPECT_EQ(fromSetting, plat::CP_UTF8);
  }
  plat::SetAnsiCodePage(949);
  EXPECT_EQ(plat::EncodeText(plat::CP_ACP, u"가"), "\xB0\xA1");
  // Zero removes the override, so the page read at the start applies again.
  plat::SetAnsiCodePage(0);
  EXPECT_EQ(plat::AnsiCodePage(), fromSetting);
}

}  // namespace
