#pragma once

#include <string>

namespace platform
{

// Turns a path in the program's stored form (folders separated by backslashes, names in any letter case) into a
// path to open on this system: every backslash becomes a slash and, when the exact path does not exist, each
// component is matched against its folder's entries ignoring the case of A-Z. Components that exist in no case
// (a file about to be written) are kept as given.
std::string MapPath(const std::string& path);

// Replaces every backslash by a slash and nothing else.
std::string SlashPath(const std::string& path);

// Compares two names ignoring the case of A-Z only.
bool EqualNoCaseAscii(const std::string& a, const std::string& b);

} // namespace platform
