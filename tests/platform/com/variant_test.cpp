/*
 * Checks the conversion, copy and clear rules of VARIANT values through the Variant wrapper. A
 * table drives VariantChangeType over pairs of source value and target type, and Describe turns
 * results into text so that values of different types can be compared in one way. The remaining
 * tests cover what a table cannot show: converting in place, reading through references, and who
 * owns a BSTR or an object after a copy. Ownership is observed through the reference count of
 * CCounted and through BSTR addresses and byte lengths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace {

using plat::com::Variant;

// Counts references so the tests can see copies and clears balance.
class CCounted : public plat::com::ComObject<CCounted, IUnknown> {};

// A null BSTR counts as the empty string. The length comes from SysStringLen, not from a
// terminator, so embedded zero characters are kept.
std::u16string TextOf(const VARIANT& v) { return v.bstrVal ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : u""; }

struct Case {
  Variant from;
  VARTYPE to;
  HRESULT hr;
  Variant expected;  // compared through its text form
};

// Text is quoted; other values get their type number as two decimal digits. An int32_t 2 becomes
// 2:03 and a double 2 becomes 2:05, so equal values of different types still compare unequal. A
// value that has no text form becomes a question mark.
std::u16string Describe(const VARIANT& v) {
  Variant text;
  if (v.vt == VT_BSTR) return u"\"" + TextOf(v) + u"\"";
  if (FAILED(VariantChangeType(&text, &v, VARIANT_ALPHABOOL, VT_BSTR))) return u"?";
  return TextOf(text) + u":" + std::u16string(1, char16_t(u'0' + v.vt / 10)) + char16_t(u'0' + v.vt % 10);
}

TEST(Variant, ChangeTypeTable) {
  // The range check applies to the rounded value: 2147483647.4 rounds to the largest int32_t and
  // passes, while 2147483647.6 rounds to 2147483648 and overflows. A true flag is stored as -1,
  // which is why it becomes 255 in an unsigned byte without an overflow. Rows that expect a
  // failure leave the expected value empty, since it is not read.
  const std::vector<Case> cases = {
      // number to number, with range checks and half-to-even rounding
      {int16_t(-5), VT_I4, S_OK, int32_t(-5)},
      {int32_t(40000), VT_I2, DISP_E_OVERFLOW, {}},
      {int32_t(-1), VT_UI4, DISP_E_OVERFLOW, {}},
      {int32_t(255), VT_UI1, S_OK, Variant::UI1(255)},
      {int32_t(256), VT_UI1, DISP_E_OVERFLOW, {}},
      {2.5, VT_I4, S_OK, int32_t(2)},
      {3.5, VT_I4, S_OK, int32_t(4)},
      {-2.5, VT_I2, S_OK, int16_t(-2)},
      {2147483647.4, VT_I4, S_OK, int32_t(2147483647)},
      {2147483647.6, VT_I4, DISP_E_OVERFLOW, {}},
      {std::nan(""), VT_I4, DISP_E_OVERFLOW, {}},
      {Variant::UI8(0xFFFFFFFFFFFFFFFFull), VT_I8, DISP_E_OVERFLOW, {}},
      {Variant::I8(-1), VT_UI8, DISP_E_OVERFLOW, {}},
      {Variant::UI8(1ull << 40), VT_R8, S_OK, double(1ull << 40)},
      {int32_t(7), VT_R8, S_OK, 7.0},
      // text to number and back
      {u" 42 ", VT_I4, S_OK, int32_t(42)},
      {u"+7", VT_I2, S_OK, int16_t(7)},
      {u"-32769", VT_I2, DISP_E_OVERFLOW, {}},
      {u"1.5", VT_R8, S_OK, 1.5},
      {u"2.5", VT_I4, S_OK, int32_t(2)},
      {u"18446744073709551615", VT_UI8, S_OK, Variant::UI8(0xFFFFFFFFFFFFFFFFull)},
      {u"18446744073709551616", VT_UI8, DISP_E_OVERFLOW, {}},
      {u"1e999", VT_R8, DISP_E_OVERFLOW, {}},
      {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, {}},
      {u"", VT_I4, DISP_E_TYPEMISMATCH, {}},
      {u"inf", VT_R8, DISP_E_TYPEMISMATCH, {}},
      {u"\u0661", VT_I4, DISP_E_TYPEMISMATCH, {}},
      {int32_t(-12), VT_BSTR, S_OK, u"-12"},
      {Variant::UI8(18446744073709551615ull), VT_BSTR, S_OK, u"18446744073709551615"},
      {0.1, VT_BSTR, S_OK, u"0.1"},
      {1e20, VT_BSTR, S_OK, u"1E+20"},
      // flags
      {int32_t(5), VT_BOOL, S_OK, true},
      {0.0, VT_BOOL, S_OK, false},
      {true, VT_I4, S_OK, int32_t(-1)},
      {true, VT_UI1, S_OK, Variant::UI1(255)},
      {true, VT_BSTR, S_OK, u"-1"},
      {u"TRUE", VT_BOOL, S_OK, true},
      {u"false", VT_BOOL, S_OK, false},
      {u"0", VT_BOOL, S_OK, false},
      {u"yes", VT_BOOL, DISP_E_TYPEMISMATCH, {}},
      // empty, error and objects
      {Variant(), VT_I4, S_OK, int32_t(0)},
      {Variant(), VT_BSTR, S_OK, u""},
      {Variant::Error(DISP_E_PARAMNOTFOUND), VT_I4, S_OK, int32_t(DISP_E_PARAMNOTFOUND)},
      {Variant::Error(E_FAIL), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
      {int32_t(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, {}},
      {u"x", VT_UNKNOWN, DISP_E_TYPEMISMATCH, {}},
  };
  for (const Case& c : cases) {
    Variant out;
    const HRESULT hr = VariantChangeType(&out, &c.from, 0, c.to);
    const std::u16string wide = Describe(c.from);
    // Narrowed character by character for the failure message alone; the comparisons use the
    // UTF-16 text. U+0661, for instance, shows up here as its low byte, the letter a.
    const std::string label(wide.begin(), wide.end());
    EXPECT_EQ(hr, c.hr) << label << " -> " << c.to;
    // If one code is a success and the other a failure, the else branch runs too, after the
    // mismatch has been reported above.
    if (SUCCEEDED(hr) && SUCCEEDED(c.hr)) {
      EXPECT_EQ(out.vt, c.to) << label;
      EXPECT_EQ(Describe(out), Describe(c.expected)) << label;
    } else {
      EXPECT_EQ(out.vt, VT_EMPTY) << label << ": a failed conversion leaves the target alone";
    }
  }
}

TEST(Variant, AlphaBoolAndInPlaceAndByRefSources) {
  Variant flag(true), text;
  ASSERT_EQ(VariantChangeType(&text, &flag, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(text.Text(), u"True");

  // In place: the old BSTR is freed only after the conversion read it.
  Variant v(u"123");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 123);

  int16_t stored = 300;
  // Holds the address of stored, so the conversion has to follow the pointer to find 300.
  Variant ref = Variant::ByRef(VT_I2, &stored);
  Variant wide;
  ASSERT_EQ(VariantChangeType(&wide, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(wide.Text(), u"300");
  Variant inner(u"9");
  Variant refToVariant = Variant::ByRef(VT_VARIANT, &inner);
  Variant nine;
  ASSERT_EQ(VariantChangeType(&nine, &refToVariant, 0, VT_UI2), S_OK);
  EXPECT_EQ(nine.uiVal, 9);
  Variant dangling = Variant::ByRef(VT_I4, nullptr);
  // A null reference is refused as a bad argument. The next line shows that a by-reference type is
  // not accepted as a conversion target either.
  EXPECT_EQ(VariantChangeType(&nine, &dangling, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(&nine, &flag, 0, VARTYPE(VT_I4 | VT_BYREF)), DISP_E_BADVARTYPE);
}

TEST(Variant, CopyAndClearBalanceOwnership) {
  auto counted = plat::com::MakeObject<CCounted>();
  {
    Variant holder(static_cast<IUnknown*>(counted.Get()));
    // One reference belongs to counted and one to holder. The copy makes it 3 and the converted
    // variant 4; the refused IDispatch query adds none, and closing the scope returns it to 1.
    EXPECT_EQ(counted->RefCount(), 2u);
    Variant copy = holder;
    EXPECT_EQ(counted->RefCount(), 3u);
    Variant asUnknown;
    ASSERT_EQ(VariantChangeType(&asUnknown, &copy, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(counted->RefCount(), 4u);
    // The object does not answer IDispatch.
    Variant asDispatch;
    EXPECT_EQ(VariantChangeType(&asDispatch, &copy, 0, VT_DISPATCH), E_NOINTERFACE);
    EXPECT_EQ(counted->RefCount(), 4u);
  }
  EXPECT_EQ(counted->RefCount(), 1u);

  // BSTRs are duplicated, not shared, and an odd byte length survives.
  Variant a;
  a.vt = VT_BSTR;
  // Three bytes are one and a half UTF-16 characters. A copy sized by SysStringLen would keep two
  // bytes, so the byte length checks below would fail.
  a.bstrVal = SysAllocStringByteLen("abc", 3);
  Variant b = a;
  EXPECT_NE(a.bstrVal, b.bstrVal);
  EXPECT_EQ(SysStringByteLen(b.bstrVal), 3u);
  // Clearing the target before reading the source would free the very string to be copied.
  ASSERT_EQ(VariantCopy(&b, &b), S_OK);  // self-copy keeps the value
  EXPECT_EQ(SysStringByteLen(b.bstrVal), 3u);

  // A reference copies as a reference; VariantCopyInd copies the value.
  BSTR target = SysAllocString(u"pointed");
  Variant ref = Variant::ByRef(VT_BSTR, &target);
  Variant shallow = ref, deep;
  EXPECT_EQ(shallow.pbstrVal, &target);
  ASSERT_EQ(VariantCopyInd(&deep, &ref), S_OK);
  EXPECT_EQ(deep.vt, VT_BSTR);
  EXPECT_NE(deep.bstrVal, target);
  EXPECT_EQ(deep.Text(), u"pointed");
  SysFreeString(target);

  // A plain VARIANT, so no wrapper destructor has to clear a type that VariantClear rejects.
  VARIANT unknownType;
  VariantInit(&unknownType);
  unknownType.vt = 0x7F;
  EXPECT_EQ(VariantClear(&unknownType), DISP_E_BADVARTYPE);
  Variant dest(u"old");
  EXPECT_EQ(VariantCopy(&dest, &unknownType), DISP_E_BADVARTYPE);
  // The failed copy has still released the old text and left the target empty.
  EXPECT_EQ(dest.vt, VT_EMPTY);
}

}  // namespace
