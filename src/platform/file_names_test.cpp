#include <gtest/gtest.h>

#include "platform/file_system.h"

namespace murel {
namespace {

TEST(ResolveFixedName, ExactSpellingThenAnyCaseThenTheFixedName) {
  const auto entry = [](const char* name) {
    return DirEntry{name, EntryKind::regularFile};
  };
  EXPECT_EQ("USER.BBS", resolveFixedName({entry("user.bbs"), entry("USER.BBS")},
                                         "USER.BBS"));
  EXPECT_EQ("user.bbs", resolveFixedName({entry("user.bbs")}, "USER.BBS"));
  EXPECT_EQ("USER.bbs", resolveFixedName({entry("user.bbs"), entry("USER.bbs")},
                                         "USER.BBS"));
  EXPECT_EQ("USER.BBS", resolveFixedName({entry("USER.BBS.old")}, "USER.BBS"));
  EXPECT_EQ("Murel.BBS", resolveFixedName({}, "Murel.BBS"));
}

}  // namespace
}  // namespace murel
