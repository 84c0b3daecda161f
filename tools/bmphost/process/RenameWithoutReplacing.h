// A rename that never replaces a file, for --no-clobber: whether a file is at the new name is
// decided by the system in the same step as the rename, so one that appears meanwhile stays.
#pragma once

#include <string>

#if !defined(_WIN32)
// False, with errno set (EEXIST when a file is there), when `from` was not renamed.
bool renameWithoutReplacing(const std::string& from, const std::string& to);
#endif
