/*
 * Checks the member name rules with a table of names and expected components, then the narrower
 * rule for top-level files. The refused names cover parent steps, absolute paths, drive letters,
 * control characters and wildcards, with both separators.
 */
#include "outside/member_names.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

struct NameCase {
  const char* name;
  std::vector<std::string> path;  // empty: refused
};

TEST(MemberNamesTest, OnlyRelativeNamesThatStayBelowTheTargetAreSafe) {
  const std::vector<NameCase> cases = {
      {"ID", {"ID"}},
      {"SUB/ZMUSER.WHT", {"SUB", "ZMUSER.WHT"}},
      {"SUB\\ZMUSER.WHT", {"SUB", "ZMUSER.WHT"}},  // a backslash separates too
      {"./ID", {"ID"}},
      {"a//b", {"a", "b"}},
      {"dir/", {"dir"}},
      {"", {}},
      {"../evil", {}},
      {"sub/../../evil", {}},
      {"sub\\..\\evil", {}},
      {"..", {}},
      {"/etc/passwd", {}},
      {"\\KAVRO.TMP\\ID", {}},
      {"C:\\AUTOEXEC.BAT", {}},
      {"C:ID", {}},
      {"a\nb", {}},
      {"*.OUT", {}},
      {"what?", {}},
      {"a|b", {}},
      {"./", {}},
  };
  for (const NameCase& c : cases) {
    auto path = SafeMemberPath(c.name);
    // An empty list can stand for refusal because SafeMemberPath returns nullopt, not an empty
    // path, when no component is left, as for "./".
    if (c.path.empty()) {
      EXPECT_FALSE(path.has_value()) << c.name;
    } else {
      // ASSERT ends the test here, since the next line dereferences the optional.
      ASSERT_TRUE(path.has_value()) << c.name;
      EXPECT_EQ(*path, c.path) << c.name;
    }
  }
}

TEST(MemberNamesTest, TopLevelNamesAreSingleFileComponents) {
  EXPECT_EQ(TopLevelMemberName("NEWUSER.IO"), "NEWUSER.IO");
  // The "." component is dropped before the components are counted, so one remains.
  EXPECT_EQ(TopLevelMemberName("./ID"), "ID");
  EXPECT_FALSE(TopLevelMemberName("SUB/ID").has_value());
  EXPECT_FALSE(TopLevelMemberName("ID/").has_value());
  EXPECT_FALSE(TopLevelMemberName("../ID").has_value());
}

}  // namespace
}  // namespace kavro
