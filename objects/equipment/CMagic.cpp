#include "objects/equipment/CMagic.h"

#include "app/state/GameFlowValues.h"
#include "objects/CActive.h"
#include "objects/CParNameList.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

uint32_t CMagic::GetClassId() const
{
    return ClassIds::Magic;
}

bool CMagic::IsResearched() const
{
    // Role-playing games and muted campaigns ask for no research.
    if (g_bRPGGame != 0 || g_bVoiceMuted.load() != 0 || m_pTypeRecord == nullptr)
        return true;
    CGeneric* owner = GetOwner();
    CPlayer* player = owner != nullptr ? owner->GetPlayer() : nullptr;
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    const CParNameList& required = m_pTypeRecord->GetRequiredResearch();
    if (required.GetCount() == 0)
        return true;
    if (side == nullptr)
        return false;
    const CSortedIntArray& completed = side->GetResearchStore().GetCompleted();
    for (int32_t i = 0; i < required.GetCount(); ++i)
    {
        if (completed.Find(required.GetId(i)) < 0)
            return false;
    }
    return true;
}

int32_t CMagic::IsAvailableNow() const
{
    CGeneric* owner = GetOwner();
    const bool enoughMagic = owner != nullptr && IsA(owner->GetClassId(), ClassIds::Active) &&
                             static_cast<CActive*>(owner)->GetMagicPoints() >= GetCost();
    return enoughMagic && IsResearched() ? 1 : 0;
}

int32_t CMagic::PayForShot()
{
    CGeneric* owner = GetOwner();
    if (owner == nullptr || !IsA(owner->GetClassId(), ClassIds::Active))
        return 0;
    auto* holder = static_cast<CActive*>(owner);
    if (holder->GetMagicPoints() < GetCost())
        return 0;
    holder->UseMagicPoints(GetCost());
    return 1;
}

int32_t CMagic::UpdateAvailability()
{
    const int32_t available = IsAvailableNow();
    if (available == m_bAvailable)
        return 1;
    m_bAvailable = available;
    return 0;
}

int32_t CMagic::Cast()
{
    return m_bAvailable;
}

int32_t CMagic::CastAt(CGeneric* target)
{
    return target != nullptr ? m_bAvailable : 0;
}

int32_t CMagic::CastAtPoint(int32_t, int32_t, int32_t)
{
    return m_bAvailable;
}

int32_t CMagic::CastWith(int32_t, int32_t, int32_t, int32_t)
{
    return m_bAvailable;
}
