/*
 * Keeps the player profiles in memory: a list of names, the current one, its characters and two
 * campaign lists, all held in one static object behind TheProfiles(). A profile is first created
 * and then loaded, and both steps write its name to the settings, where ReadLastPlayerName finds
 * it again. Loading a different profile empties the character store.
 */
#include "ui/CPlayerProfile.h"

#include "core/CSettingsKey.h"
#include "objects/RPGCharacterStore.h"

#include <vector>

namespace
{

constexpr char LastPlayerKey[] = "Interface";
constexpr char LastPlayerValue[] = "LastPlayer";

struct Profiles
{
    std::vector<CWStr> names;
    CWStr current;
    std::vector<CStr> enabledCampaigns;
    std::vector<CStr> disabledCampaigns;
    // The current profile's characters, in memory until profiles are saved with them.
    CRPGCharacterStore characters;
};

// Built on the first call and kept until the program ends, so references into it stay valid
// between calls.
Profiles& TheProfiles()
{
    static Profiles profiles;
    return profiles;
}

// The campaign lists hold a name once, whatever its case.
void AddOnce(std::vector<CStr>& list, const CStr& name)
{
    for (const CStr& known : list)
    {
        if (CStr::EqualNoCase(known, name) != 0)
            return;
    }
    list.push_back(name);
}

void RemoveAll(std::vector<CStr>& list, const CStr& name)
{
    std::erase_if(list, [&name](const CStr& known) { return CStr::EqualNoCase(known, name) != 0; });
}

} // namespace

int32_t CPlayerProfile::Load(const CWStr& name)
{
    Profiles& profiles = TheProfiles();
    for (const CWStr& known : profiles.names)
    {
        if (known == name)
        {
            // Loading the profile that is already current keeps its characters. The store is
            // emptied in place, so a pointer from GetRPGCharacterStores still points at it after a
            // switch.
            if (!(profiles.current == name))
                profiles.characters.Clear();
            profiles.current = name;
            WriteLastPlayerName(name);
            return 1;
        }
    }
    // An unknown name leaves the current profile and the settings as they were.
    return 0;
}

CRPGCharacterStore* CPlayerProfile::GetRPGCharacterStores()
{
    Profiles& profiles = TheProfiles();
    return profiles.current.IsEmpty() ? nullptr : &profiles.characters;
}

CWStr CPlayerProfile::GetCurrentName()
{
    return TheProfiles().current;
}

std::vector<CWStr> ListPlayerProfiles()
{
    return TheProfiles().names;
}

int32_t CreatePlayerProfile(const CWStr& name)
{
    if (name.IsEmpty())
        return 0;
    TheProfiles().names.push_back(name);
    WriteLastPlayerName(name);
    return 1;
}

CStr ReadLastPlayerName()
{
    const CSettingsKey key(CSettingsKey::Root(), LastPlayerKey);
    CStr name;
    // A failed query gives a fresh empty string, whatever the call may have left in name.
    if (!key.QueryString(LastPlayerValue, name))
        return CStr();
    return name;
}

void WriteLastPlayerName(const CWStr& name)
{
    CSettingsKey key(CSettingsKey::Root(), LastPlayerKey);
    key.SetString(LastPlayerValue, name.ToStr().c_str());
}

void CPlayerProfile::AddToNameListA(const CStr& name)
{
    AddOnce(TheProfiles().enabledCampaigns, name);
}

void CPlayerProfile::AddToNameListB(const CStr& name)
{
    AddOnce(TheProfiles().disabledCampaigns, name);
}

const std::vector<CStr>& CPlayerProfile::GetNameListA()
{
    // This is the live list, not a copy: adding or moving a name can invalidate iterators into it.
    return TheProfiles().enabledCampaigns;
}

const std::vector<CStr>& CPlayerProfile::GetNameListB()
{
    return TheProfiles().disabledCampaigns;
}

void CPlayerProfile::MoveToNameList(const CStr& name, int32_t disabled)
{
    Profiles& profiles = TheProfiles();
    // The name leaves the opposite list first, so after the call it stands in one list only. With
    // disabled 1, "Abc" in the enabled list is removed by "abc" and "abc" joins the disabled list.
    RemoveAll(disabled != 0 ? profiles.enabledCampaigns : profiles.disabledCampaigns, name);
    AddOnce(disabled != 0 ? profiles.disabledCampaigns : profiles.enabledCampaigns, name);
}
