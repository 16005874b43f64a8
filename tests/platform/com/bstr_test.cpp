/*
 * Allocates strings and checks their memory layout, lengths and ownership. The Sys functions work
 * on raw pointers that the test frees itself, while plat::com::Bstr frees what it holds unless
 * Detach hands it out.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/bstr.h"

namespace {

TEST(Bstr, LayoutIsByteCountThenTextThenNul) {
  BSTR s = SysAllocString(u"Ab\u00e9");
  ASSERT_NE(s, nullptr);
  uint32_t prefix;
  // The byte count sits in the four bytes just before the pointer that callers see.
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[3], u'\0');
  SysFreeString(s);

  // Embedded NULs are kept: the count, not the terminator, is the length.
  const OLECHAR withNul[] = {u'a', 0, u'b'};
  s = SysAllocStringLen(withNul, 3);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[2], u'b');
  SysFreeString(s);

  s = SysAllocStringLen(nullptr, 4);  // zero-filled room for a caller to write
  EXPECT_EQ(SysStringLen(s), 4u);
  // Runs to 4 inclusive to cover the terminator too.
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(s[i], 0);
  SysFreeString(s);
}

TEST(Bstr, NullAndEmptyAndOddByteLengths) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);

  BSTR odd = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  // Three bytes hold one whole two-byte character; the odd byte is dropped from this count only.
  EXPECT_EQ(SysStringLen(odd), 1u);
  EXPECT_EQ(std::memcmp(odd, "abc\0", 4), 0);
  EXPECT_EQ(odd[2], 0);  // the OLECHAR after the text is whole and zero
  SysFreeString(odd);
}

TEST(Bstr, ReAllocMayReadFromItsOwnText) {
  BSTR s = SysAllocString(u"hello world");
  // The source lies inside the string being replaced, so it must be copied before the old block is
  // freed.
  ASSERT_TRUE(SysReAllocString(&s, s + 6));
  EXPECT_EQ(std::u16string_view(s, SysStringLen(s)), u"world");
  // A null source counts as success and leaves no string.
  ASSERT_TRUE(SysReAllocString(&s, nullptr));
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(Bstr, OwnerCopiesMovesAndReceives) {
  plat::com::Bstr a(u"text");
  plat::com::Bstr b = a;
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(b.View(), u"text");
  plat::com::Bstr c = std::move(a);
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(c.View(), u"text");
  *c.Receive() = SysAllocString(u"out");  // the old text is freed first
  EXPECT_EQ(c.View(), u"out");
  BSTR raw = c.Detach();
  EXPECT_EQ(c.Get(), nullptr);
  SysFreeString(raw);
  EXPECT_EQ(plat::com::Bstr().View(), u"");
}

}  // namespace
