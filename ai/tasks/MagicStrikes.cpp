// The magic strikes that open an attack: casters of idle offensive platoons rain storms or fire on the main enemy's
// buildings that stand well away from the computer player's bases, or capture the enemy units nearest to them, and
// walk back home; a platoon escorts each of them.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/RecordedCommands.h"
#include "ai/tasks/SiteSearch.h"
#include "core/CShort3.h"
#include "core/GameRandom.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CMagic.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"

#include <array>
#include <climits>
#include <cstdint>
#include <utility>

namespace
{

constexpr int32_t TagCaptureChance = 20021;
// The command that casts a magic of kind k is 49 + k.
constexpr int32_t CastCommandBase = 49;
constexpr uint16_t CommandUserObject0 = 137;
// Building kinds that strikes aim at.
constexpr int32_t KindFactory = 1;
constexpr int32_t KindDelivery = 2;
// Objects with this flag are never the target of attacks and magic.
constexpr uint32_t FlagUntargetable = 0x2000;
// A strike target stands more than these distances from the nearest base: the base at the start point, another one.
constexpr int32_t StartBaseClearance = 20;
constexpr int32_t BaseClearance = 10;
constexpr int32_t OtherLevelDistance = 25;
constexpr int32_t CasterHomeRadius = 16;
// Storm and fire-rain attempts of one call: the general attack's and the platoon attack's.
constexpr int32_t MoreStorms = 3;
constexpr int32_t FewStorms = 1;
// A caster's platoon this big escorts it; a smaller one borrows another platoon of at least the escort size.
constexpr int32_t SelfEscortMembers = 3;
constexpr int32_t EscortMembers = 2;

struct SStrikeCell
{
    int32_t x = 0;
    int32_t y = 0;
};

// The cell distance of the computer player from a position to a cell, 25 more on another level.
int32_t StrikeDistance(const CShort3& from, int32_t x, int32_t y, int32_t level)
{
    return aisite::OctagonalDistance(from.GetCellX() - x, from.GetCellY() - y) +
           (from.GetLevel() != level ? OtherLevelDistance : 0);
}

// Where a unit at the cell goes back to: the cell itself when a base lies nearer than 16 cells, else the nearest base.
SStrikeCell WayBack(const CAIPlayer& ai, int32_t x, int32_t y)
{
    SStrikeCell base;
    return ai.GetNearestBase(x, y, base.x, base.y) >= CasterHomeRadius ? base : SStrikeCell{x, y};
}

bool IsLeftAlone(const CAIPlatoon& platoon)
{
    return (platoon.GetState() & CAIPlatoon::StateLocked) != 0;
}

CAIPlatoon* LiveEntry(const CAIPlatoonList& list, int32_t index)
{
    CAIPlatoon* platoon = index >= 0 && index < list.GetSize() ? list[index].Get() : nullptr;
    return platoon != nullptr && platoon->IsLinked() ? platoon : nullptr;
}

// The first member that carries magic and can cast a storm or fire rain (while storms are allowed), else a capture
// (while captures are allowed); kind gets the magic kind.
CActive* FindCaster(const CAIPlatoon& platoon, bool storms, bool captures, int32_t& kind)
{
    for (int32_t i = 0; i < platoon.GetMemberCount(); ++i)
    {
        CActive* member = platoon.GetMember(i);
        if (member == nullptr || member->GetMagicMask() == 0)
            continue;
        for (const int32_t candidate : {CMagic::KindStorm, CMagic::KindFireRain, CMagic::KindCapturing})
        {
            const bool allowed = candidate == CMagic::KindCapturing ? captures : storms;
            if (allowed && member->HasUsableMagic(candidate) != 0)
            {
                kind = candidate;
                return member;
            }
        }
    }
    return nullptr;
}

// The platoon that escorts a caster: its own when it is big enough, else the first other offensive platoon that is
// free to go; null when none is.
CAIPlatoon* ChooseEscort(const CAIPlatoonList& offensive, CAIPlatoon& own)
{
    if (own.GetMemberCount() >= SelfEscortMembers)
        return &own;
    for (int32_t i = 0; i < offensive.GetSize(); ++i)
    {
        CAIPlatoon* platoon = LiveEntry(offensive, i);
        if (platoon == nullptr || platoon == &own || platoon->GetMemberCount() < EscortMembers ||
            IsLeftAlone(*platoon) || platoon->UpdateShieldFlag() != 0)
            continue;
        const CCommand* kept = platoon->GetScriptCommand();
        if (kept != nullptr && kept->m_nCom == CommandUserObject0)
            continue;
        return platoon;
    }
    return nullptr;
}

} // namespace

int32_t CAIPlayer::CastMagicStrikes(int32_t more)
{
    if ((m_dwTaskSwitches & TaskMagicStrikes) == 0 || m_nMainEnemy < 0)
        return 0;
    bool stormsAllowed = true;
    bool capturesAllowed = GameRand7(TagCaptureChance) % (more != 0 ? 2 : 3) == 0;
    // Successive calls start at opposite ends of the platoon list.
    const bool forward = m_nMagicToggle == 0;
    m_nMagicToggle = m_nMagicToggle == 0 ? 1 : 0;
    const bool smartModes = (m_dwTaskSwitches & TaskSmartAttack) != 0;
    const int32_t stormLimit = more != 0 ? MoreStorms : FewStorms;
    int32_t storms = 0;
    int32_t captures = 0;
    const int32_t count = m_aOffensivePlatoons.GetSize();
    for (int32_t n = 0; n < count && (stormsAllowed || capturesAllowed); ++n)
    {
        CAIPlatoon* platoon = LiveEntry(m_aOffensivePlatoons, forward ? n : count - 1 - n);
        if (platoon == nullptr || IsLeftAlone(*platoon) || platoon->GetScriptCommand() != nullptr ||
            platoon->GetMemberCount() == 0)
            continue;
        int32_t kind = 0;
        CActive* caster = FindCaster(*platoon, stormsAllowed, capturesAllowed, kind);
        if (caster == nullptr)
            continue;
        // Both stay while they are given their orders.
        const CAIRef<CAIPlatoon> heldPlatoon(platoon);
        const CAIRef<CActive> heldCaster(caster);

        const CShort3& at = caster->GetPosition();
        const SStrikeCell from{at.GetCellX(), at.GetCellY()};
        const int32_t level = at.GetLevel();
        std::array<CAIRef<CGeneric>, 3> targets;
        CShort3 cell;
        const bool found = kind == CMagic::KindCapturing
                               ? FindCaptureTargets(caster, targets[0], targets[1], targets[2]) != 0
                               : FindStrikeTarget(from.x, from.y, level, cell) != 0;
        if (found)
        {
            using namespace aicommands;
            const auto cast = static_cast<uint16_t>(CastCommandBase + kind);
            GivePlain(*caster, CommandBeginRecord);
            if (kind == CMagic::KindCapturing)
            {
                for (const CAIRef<CGeneric>& target : targets)
                {
                    if (target)
                        GiveOn(*caster, cast, target.Get());
                }
            }
            else
                GiveAt(*caster, cast, cell.x, cell.y, cell.z);
            const SStrikeCell home = WayBack(*this, from.x, from.y);
            GiveAt(*caster, CommandMoveAndDefend, home.x, home.y, level);
            GivePlain(*caster, CommandEndRecord);
            GivePlain(*caster, CommandExecuteRecord);

            CAIPlatoon* escort = ChooseEscort(m_aOffensivePlatoons, *platoon);
            const CActive* leader = escort != nullptr ? escort->GetMember(0) : nullptr;
            if (leader != nullptr)
            {
                const CShort3& leaderAt = leader->GetPosition();
                const SStrikeCell escortHome = WayBack(*this, leaderAt.GetCellX(), leaderAt.GetCellY());
                GivePlain(*escort, CommandBeginRecord);
                if (smartModes)
                    GiveSmartAttackMode(*escort, 0);
                GiveOn(*escort, CommandUserObject0, caster);
                GiveAt(*escort, CommandMoveAndDefend, escortHome.x, escortHome.y, leaderAt.GetLevel());
                if (smartModes)
                    GiveSmartAttackMode(*escort, 1);
                GivePlain(*escort, CommandEndRecord);
                GivePlain(*escort, CommandExecuteRecord);
            }
        }
        // The attempt counts whether or not it found a target.
        if (kind == CMagic::KindCapturing)
        {
            ++captures;
            capturesAllowed = false;
        }
        else if (++storms >= stormLimit)
            stormsAllowed = false;
    }
    return storms > 0 || captures > 0 ? 1 : 0;
}

int32_t CAIPlayer::FindStrikeTarget(int32_t x, int32_t y, int32_t level, CShort3& target)
{
    CPlayer* enemy = m_nMainEnemy >= 0 ? GetPlayerInWorld(m_nMainEnemy) : nullptr;
    if (enemy == nullptr)
        return 0;
    int32_t best = INT32_MAX;
    bool found = false;
    ForEachLinked(*enemy->GetBuildings(),
                  [&](CGeneric* object)
                  {
                      const auto* building = dynamic_cast<const CBuilding*>(object);
                      if (building == nullptr ||
                          (building->GetKind() != KindFactory && building->GetKind() != KindDelivery))
                          return;
                      const CShort3& at = object->GetPosition();
                      SStrikeCell base;
                      const int32_t fromBase = GetNearestBase(at.GetCellX(), at.GetCellY(), base.x, base.y);
                      const bool startBase = base.x == m_nStartX && base.y == m_nStartY;
                      if (fromBase <= (startBase ? StartBaseClearance : BaseClearance))
                          return;
                      const int32_t distance = StrikeDistance(at, x, y, level);
                      if (distance >= best)
                          return;
                      best = distance;
                      found = true;
                      target = CShort3(static_cast<int16_t>(at.GetCellX()), static_cast<int16_t>(at.GetCellY()),
                                       static_cast<int16_t>(at.GetLevel()));
                  });
    return found ? 1 : 0;
}

int32_t CAIPlayer::FindCaptureTargets(CActive* caster, CAIRef<CGeneric>& first, CAIRef<CGeneric>& second,
                                      CAIRef<CGeneric>& third)
{
    first.Reset();
    second.Reset();
    third.Reset();
    CPlayer* enemy = m_nMainEnemy >= 0 ? GetPlayerInWorld(m_nMainEnemy) : nullptr;
    const int32_t index = caster != nullptr ? caster->FindUsableMagic(CMagic::KindCapturing) : -1;
    const auto* magic = index >= 0 ? dynamic_cast<const CMagic*>(caster->GetEquipment(index)) : nullptr;
    if (enemy == nullptr || magic == nullptr)
        return 0;
    const CShort3& from = caster->GetPosition();
    std::array<int32_t, 3> distances = {INT32_MAX, INT32_MAX, INT32_MAX};
    ForEachLinked(*enemy->GetUnits(),
                  [&](CGeneric* unit)
                  {
                      if (!magic->InTargetClasses(unit) || (unit->GetFlags() & FlagUntargetable) != 0)
                          return;
                      const int32_t distance =
                          StrikeDistance(unit->GetPosition(), from.GetCellX(), from.GetCellY(), from.GetLevel());
                      if (distance < distances[0])
                      {
                          third = std::move(second);
                          second = std::move(first);
                          first.Reset(unit);
                          distances = {distance, distances[0], distances[1]};
                      }
                      else if (distance < distances[1])
                      {
                          third = std::move(second);
                          second.Reset(unit);
                          distances = {distances[0], distance, distances[1]};
                      }
                      else if (distance < distances[2])
                      {
                          third.Reset(unit);
                          distances[2] = distance;
                      }
                  });
    return first ? 1 : 0;
}
