/*
 * Refreshes the units of all players in one world on every tenth tick, in passes that must keep
 * their order. Dead units are dropped and effects reset, then role-playing units recompute their
 * character, then their skill auras run, and last the effects are applied. Each pass covers all
 * players before the next begins, so no reset can follow an aura of another player. The last two
 * passes go through a shared working copy, because the calls may change the players' lists.
 */
#include "app/state/CGame.h"
#include "objects/CMoveable.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/snapshot/CObjectRefList.h"

namespace
{

constexpr uint32_t kRefreshInterval = 10;

// The working copy of a unit list during the last pass, so units may change their side's list meanwhile.
CObjectRefList& RefreshWorkingList()
{
    // One list serves all worlds, so RefreshUnits must not be entered again while it walks this
    // list.
    static CObjectRefList list;
    return list;
}

bool IsLive(const CGeneric* unit)
{
    return unit != nullptr && unit->IsActive();
}

} // namespace

void CW::RefreshUnits()
{
    if (m_tickCount % kRefreshInterval != 0)
        return;
    const int32_t slot = CGame::FindWorldSlot(this);
    if (slot < 0)
        return;
    // The sides' players in this world, in player-number order.
    CPlayer* players[CGame::MaxPlayers] = {};
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        players[number] = side != nullptr ? side->GetPlayer(slot) : nullptr;
    }

    for (CPlayer* player : players)
    {
        if (player == nullptr)
            continue;
        // This is a reference to the player's own list pointer, because RemoveListElement is given
        // the pointer itself. For the same reason the loop tests it for null on each round.
        CPlayerUnitList*& units = *player->GetUnits();
        for (int32_t i = 0; units != nullptr && i < units->GetSize();)
        {
            CGeneric* unit = (*units)[i];
            if (!IsLive(unit))
            {
                RemoveListElement(units, i);
                // The index stays put: after the removal the next unit is at this place.
                continue;
            }
            if (IsA(unit->GetClassId(), ClassIds::Moveable))
                static_cast<CMoveable*>(unit)->ResetEffects();
            ++i;
        }
    }
    for (CPlayer* player : players)
    {
        const CPlayerUnitList* units = player != nullptr ? *player->GetUnits() : nullptr;
        for (int32_t i = 0; units != nullptr && i < units->GetSize(); ++i)
        {
            CGeneric* unit = (*units)[i];
            if (IsLive(unit) && IsA(unit->GetClassId(), ClassIds::RPGUnit))
                static_cast<CRPGUnit*>(unit)->RecomputeCharacter();
        }
    }
    CObjectRefList& working = RefreshWorkingList();
    // The role-playing units' skill auras, from a held copy of the lists: an aura may take a unit over.
    working.SetSize(0, -1, 0);
    for (CPlayer* player : players)
    {
        const CPlayerUnitList* units = player != nullptr ? *player->GetUnits() : nullptr;
        for (int32_t i = 0; units != nullptr && i < units->GetSize(); ++i)
        {
            CGeneric* unit = (*units)[i];
            if (IsLive(unit) && IsA(unit->GetClassId(), ClassIds::RPGUnit))
            {
                // The reference is taken before the unit enters the copy, which keeps it valid
                // even when an aura moves it out of its player's list.
                unit->AddRef();
                working.Add(unit);
            }
        }
    }
    for (CRefObject* object : working)
        static_cast<CRPGUnit*>(static_cast<CGeneric*>(object))->SkillAuraStep();
    working.SetSize(0, -1, 0);
    for (CPlayer* player : players)
    {
        const CPlayerUnitList* units = player != nullptr ? *player->GetUnits() : nullptr;
        if (units == nullptr)
            continue;
        // The copy is refilled for each player, so units that changed sides during the auras are
        // handled under their new owner.
        working.SetSize(0, -1, 0);
        for (CGeneric* unit : *units)
        {
            unit->AddRef();
            working.Add(unit);
        }
        for (CRefObject* object : working)
        {
            auto* unit = static_cast<CGeneric*>(object);
            if (IsA(unit->GetClassId(), ClassIds::Moveable))
                static_cast<CMoveable*>(unit)->ApplyEffects();
        }
        working.SetSize(0, -1, 0);
    }
}
