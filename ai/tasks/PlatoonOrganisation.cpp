// The start-up organisation of a computer player's units into platoons, and the filing and standing modes of its
// platoons.
#include "ai/tasks/PlatoonOrganisation.h"

#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"

aisite::CCellBitMap& CAIFreeUnitMap::Cells()
{
    return aisite::ScannedMap();
}

void CAIFreeUnitMap::Clear()
{
    Cells().Clear();
    for (auto& bucket : m_buckets)
        bucket.clear();
}

void CAIFreeUnitMap::Put(int32_t, CActive*) {}

CActive* CAIFreeUnitMap::Take(int32_t)
{
    return nullptr;
}

bool CAIFreeUnitMap::IsEmpty() const
{
    return true;
}

int32_t CAIFreeUnitMap::FirstKey() const
{
    return -1;
}

CAIUnitGroup& CAIUnitGroupTable::Add()
{
    m_groups.push_back(std::make_unique<CAIUnitGroup>());
    return *m_groups.back();
}

void CAIUnitGroupTable::RemoveAt(int32_t index)
{
    m_groups.erase(m_groups.begin() + index);
}

namespace aiplatoons
{

CAIUnitGroupTable& UnitGroups()
{
    static CAIUnitGroupTable groups;
    return groups;
}

std::vector<int32_t>& GroupingStack()
{
    static std::vector<int32_t> stack;
    return stack;
}

} // namespace aiplatoons

void CAIPlayer::OrganisePlatoons() {}

CAIPlatoon* CAIPlayer::MakePlatoon()
{
    return nullptr;
}

CAIPlatoon* CAIPlayer::ClassifyPlatoon(CAIPlatoon* platoon, int32_t, int32_t)
{
    return platoon;
}

void CAIPlayer::SendPlatoonModes(CAIPlatoon*, int32_t) {}

void CAIPlayer::MapFreeUnits(CAIFreeUnitMap&) {}

void CAIPlayer::GroupAdjacentUnits(CAIFreeUnitMap&, CAIUnitGroupTable&) {}

int32_t CAIPlayer::AddGroupToPlatoon(CAIPlatoon*, CAIUnitGroup& group)
{
    return static_cast<int32_t>(group.units.size());
}
