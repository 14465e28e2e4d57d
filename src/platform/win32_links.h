#pragma once

#include <windows.h>

namespace murel {

// Whether a symbolic link or junction owned by `owner` may be followed by
// a program running as `currentUser`. A link planted by another account in
// a board directory could send a run of the nightly job (often an
// administrator or a service) to any file on the machine, so only links of
// the account itself, of the Administrators group or of LocalSystem are
// trusted: nobody else can have placed those to turn a run against the
// machine. A missing or invalid owner is never trusted.
bool mayFollowLinkOwnedBy(PSID owner, PSID currentUser);

}  // namespace murel
