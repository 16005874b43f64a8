#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/com/guid.h"

namespace {

using plat::com::GuidToString;
using plat::com::ParseGuid;

TEST(Guid, TextFormRoundTripsAndFieldsAreBigEndianGroups) {
  constexpr GUID g = plat::com::Guid("{b19147a0-c2fd-4b1f-bd20-3a3e1abc4fc3}");
  EXPECT_EQ(g.Data1, 0xB19147A0u);
  EXPECT_EQ(g.Data2, 0xC2FDu);
  EXPECT_EQ(g.Data3, 0x4B1Fu);
  EXPECT_EQ(g.Data4[0], 0xBD);
  EXPECT_EQ(g.Data4[7], 0xC3);
  EXPECT_EQ(GuidToString(g), "{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}");
  EXPECT_EQ(ParseGuid(GuidToString(g)), g);
  EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, MalformedTextsAreRefused) {
  for (const char* bad : {"", "B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3", "{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC}",
                          "{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3 }", "{B19147A0-C2FD-4B1F-BD203-A3E1ABC4FC3}",
                          "{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FCG}", "(B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3)"})
    EXPECT_FALSE(ParseGuid(bad)) << bad;
}

TEST(Guid, ComparesAndHashesByValue) {
  const GUID a = plat::com::Guid("{F4D48BD7-57C6-4CF7-8749-F707FD2132E4}");
  const GUID b = plat::com::Guid("{F4D48BD7-57C6-4CF7-8749-F707FD2132E5}");
  EXPECT_NE(a, b);
  std::unordered_set<GUID> set{a, b, *ParseGuid("{f4d48bd7-57c6-4cf7-8749-f707fd2132e4}")};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.count(a));
}

}  // namespace
