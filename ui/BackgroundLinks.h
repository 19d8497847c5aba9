#pragma once

#include <cstdint>

// The background link file "Interface\BkgLinks.dat": lines "NAME LINKED NAME" that show another picture in place of a
// background picture. Blank lines and lines starting with "//" are skipped, and so is a line without a space; names
// are kept in lower case and a later line for a name replaces the earlier one. The file is read on the first lookup
// of the run.

// The picture linked to a background file name (compared without regard to case), or null when there is no link.
// The answer stays valid until ForgetBackgroundLinks.
const char* FindBackgroundLink(const char* name);
// The same for the numbered background picture of a screen, "Interface\Bkg%04x.tex".
const char* FindBackgroundLinkById(int32_t id);
// Empties the table; the next lookup reads the file again (tests, a change of data folders).
void ForgetBackgroundLinks();
