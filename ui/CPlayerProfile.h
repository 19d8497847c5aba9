#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"

#include <vector>

#include <cstdint>

class CRPGCharacterStore;

// The player profiles and the current one.
class CPlayerProfile
{
public:
    // Makes the profile of that name current; 0 when there is none.
    static int32_t Load(const CWStr& name);
    // The current profile's name; empty when none is current.
    static CWStr GetCurrentName();
    // The current profile's character lists (null when no profile is current).
    static CRPGCharacterStore* GetRPGCharacterStores();
    // The current profile's lists of enabled (A) and disabled (B) campaigns; a name is kept once.
    static void AddToNameListA(const CStr& name);
    static void AddToNameListB(const CStr& name);
    // Moves a name to the enabled (disabled 0) or the disabled list (1): it leaves the other list and joins its own
    // unless it is there already (names compare without case).
    static void MoveToNameList(const CStr& name, int32_t disabled);
    static const std::vector<CStr>& GetNameListA();
    static const std::vector<CStr>& GetNameListB();
};

// The names of the profiles, in the order they were made.
std::vector<CWStr> ListPlayerProfiles();

// Creates a profile of that name; 0 on failure. A new profile is not current: the caller loads it.
int32_t CreatePlayerProfile(const CWStr& name);

// "LastPlayer" of the "Interface" settings: the name of the profile last created or loaded. Read from the user's
// settings, then the machine's; only a string value counts, anything else reads as empty. Written to the user's
// settings in the 8-bit form (characters it cannot hold become "-"). Creating or loading a profile writes it.
CStr ReadLastPlayerName();
void WriteLastPlayerName(const CWStr& name);
