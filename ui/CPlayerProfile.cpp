#include "ui/CPlayerProfile.h"

#include <vector>

namespace
{

struct Profiles
{
    std::vector<CWStr> names;
    CWStr current;
    std::vector<CStr> enabledCampaigns;
    std::vector<CStr> disabledCampaigns;
};

Profiles& TheProfiles()
{
    static Profiles profiles;
    return profiles;
}

void AddOnce(std::vector<CStr>& list, const CStr& name)
{
    for (const CStr& known : list)
    {
        if (known == name)
            return;
    }
    list.push_back(name);
}

} // namespace

int32_t CPlayerProfile::Load(const CWStr& name)
{
    Profiles& profiles = TheProfiles();
    for (const CWStr& known : profiles.names)
    {
        if (known == name)
        {
            profiles.current = name;
            return 1;
        }
    }
    return 0;
}

CWStr CPlayerProfile::GetCurrentName()
{
    return TheProfiles().current;
}

int32_t CreatePlayerProfile(const CWStr& name)
{
    if (name.IsEmpty())
        return 0;
    TheProfiles().names.push_back(name);
    return 1;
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
    return TheProfiles().enabledCampaigns;
}

const std::vector<CStr>& CPlayerProfile::GetNameListB()
{
    return TheProfiles().disabledCampaigns;
}
