/*
 * Checks that a fixed file name resolves to its exact spelling first, then to an ASCII case-folded
 * match, then to itself, and which temporary names count as leftovers of a killed run.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

TEST(ResolveFixedName, ExactSpellingThenAnyCaseThenTheFixedName) {
  const auto entry = [](const char* name) {
    return DirEntry{name, EntryKind::regularFile};
  };
  // The exact spelling wins even though a case-folded match comes earlier in the listing.
  EXPECT_EQ("USER.BBS", resolveFixedName({entry("user.bbs"), entry("USER.BBS")},
                                         "USER.BBS"));
  EXPECT_EQ("user.bbs", resolveFixedName({entry("user.bbs")}, "USER.BBS"));
  // With no exact spelling, "USER.bbs" wins because uppercase ASCII sorts before lowercase,
  // whatever the listing order.
  EXPECT_EQ("USER.bbs", resolveFixedName({entry("user.bbs"), entry("USER.bbs")},
                                         "USER.BBS"));
  // A longer name that only starts with the fixed name is no match.
  EXPECT_EQ("USER.BBS", resolveFixedName({entry("USER.BBS.old")}, "USER.BBS"));
  EXPECT_EQ("Murel.BBS", resolveFixedName({}, "Murel.BBS"));
}

TEST(TemporaryNames, OnlyTheProgramsOwnFormsCountAsLeftovers) {
  EXPECT_EQ(".murel2-0123456789abcdef.tmp",
            temporaryName("murel2", 0x0123456789abcdefULL));
  EXPECT_EQ(".murel2-view-0000000000000001.tmp",
            temporaryName("murel2-view", 1));
  for (const char* name :
       {".murel2-0123456789abcdef.tmp", ".Murel.BBS.12.0.tmp",
        ".murel.txt.1.99.tmp", ".murel.nfo.4194304.3.tmp"}) {
    EXPECT_TRUE(isLeftoverTemporaryName(name)) << name;
  }
  for (const char* name :
       {".murel2-0123456789ABCDEF.tmp", ".murel2-0123456789abcde.tmp",
        ".murel2-0123456789abcdef0.tmp", "murel2-0123456789abcdef.tmp",
        ".murel2-0123456789abcdef.tmp~", ".USER.BBS.12.0.tmp",
        ".Murel.BBS.12.tmp", ".Murel.BBS.x.0.tmp", ".graphs.bbs.12.0.tmp",
        ".murel2-view-0000000000000001.tmp",
        ".murel2-view-0000000000000001.tmp", "murel.$$T", "Murel.BBS", ""}) {
    // Rejected here: uppercase or 15 or 17 hex digits, no leading dot, a trailing "~", an older
    // form for an unknown output or with a missing or non-decimal number, and murel2-view's names,
    // whose length differs.
    EXPECT_FALSE(isLeftoverTemporaryName(name)) << name;
  }
}

}  // namespace
}  // namespace murel
