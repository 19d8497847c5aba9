#include "ui/CPlayerProfile.h"

#include <vector>

namespace
{

struct Profiles
{
    std::vector<CWStr> names;
    CWStr current;
};

Profiles& TheProfiles()
{
    static Profiles profiles;
    return profiles;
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
