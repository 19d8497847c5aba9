// The building's per-tick step: the active object's step, the lights, the update under way and the kind's own
// routine; while a countdown runs (self-destruction, selling, collapse) the countdown instead.
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "core/CTimerTable.h"
#include "core/GameRandom.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/active/ActiveTimers.h"
#include "objects/active/BucketWalk.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/CPlayerStatistics.h"
#include "world/CellLayers.h"

namespace
{
constexpr int32_t NoticeUpdateComplete = 11;
// The sinking building goes this far below its cell's ground.
constexpr int32_t SinkBelowGround = 2048;
constexpr int32_t LevelHeight = 8192;
constexpr int32_t ShakeTag = 4185;
// The remains' occupancy: a building stands there.
constexpr int32_t RemainsOccupancy = 4;
constexpr uint32_t ArtefactHolderFamily = 0x4040211;
// A part of a position off its cell's centre.
constexpr int32_t OffCentreBits = 0x7F;
} // namespace

int32_t CBuilding::Step(int32_t flags)
{
    CTimerScope timing(GetActiveTimers().buildingStep);
    // Dismantling takes the normal step even though a special bit is set, because the kind's own
    // routine has to go on working. Any other special bit hands the tick to the countdown, and
    // once that is at 0 to EndCountdown.
    if (m_bySpecial == 0 || (m_bySpecial & SpecialDismantling) != 0)
        return StepRunning(flags);
    if (m_wCountdown != 0)
        return StepCountdown(flags);
    return EndCountdown();
}

int32_t CBuilding::StepRunning(int32_t flags)
{
    if (m_byConnAnim != 0)
        StepConnectionAnim();
    if (m_bOn != 0)
    {
        // The door's frame belongs to the doorway: the active step's frame counter must not run it on.
        const uint16_t doorFrame = GetAnimFrame(0);
        // A zero result ends the tick at once and is passed on before anything more is done with
        // the building.
        if (CActive::Step(flags) == 0)
            return 0;
        if (IsDoorway())
            SetAnimFrame(0, doorFrame);
    }
    else
    {
        // A building switched off gets only the quiet step: lights, update, queue and door all
        // stand still until m_bOn is set again.
        if (StepQuiet(flags) == 0)
            return 0;
        SetDisplayFlag(0);
        return 1;
    }
    if (m_nNightLights != 0)
        UpdateDayLights();
    // StepUpdate returns 0 when the update is done. Clearing the id right after the notice keeps
    // it from being posted again next tick.
    if (m_nUpdateId != NoUpdate && GetOwner() != nullptr && GetOwner()->StepUpdate(m_nUpdateId) == 0)
    {
        PostNotice(NoticeUpdateComplete, m_ptLoc, this, nullptr);
        m_nUpdateId = NoUpdate;
    }
    // A unit sent out in an earlier step walks on through the doorway.
    const bool leaving = m_nState == DoorLeaving;
    StepKind();
    // The state is tested on both sides of StepKind: a unit that starts leaving in this tick waits
    // for the next, and one that StepKind has just finished with is not moved again.
    if (leaving && m_nState == DoorLeaving)
        StepUnitLeaving();
    return 1;
}

int32_t CBuilding::StepCountdown(int32_t flags)
{
    StepQuiet(flags);
    if (m_bOn == 0)
        SetDisplayFlag(0);
    if ((m_bySpecial & SpecialCollapsing) != 0)
    {
        constexpr uint8_t Others = SpecialSelfDestruct | 0x02 | SpecialDismantling;
        // The equality holds on one tick, so the remains are made once. With a countdown of 100
        // and a sinking time of 40 they appear at 40, and SinkStep then runs for the values 40
        // down to 1.
        if (m_wCountdown == m_nTimer && (m_bySpecial & Others) == 0)
            CreateRemains(m_nHeightHint);
        if (m_nTimer >= m_wCountdown)
            SinkStep();
    }
    const uint32_t rate = std::max<uint32_t>(g_nGameRate.load(), 1);
    // The display is refreshed only when the whole quotient changes: at a rate of 20, going from
    // 40 to 39 turns 2 into 1. The lower limit of 1 above prevents a division by zero.
    const uint32_t before = m_wCountdown / rate;
    --m_wCountdown;
    if (m_wCountdown / rate != before)
        RequestDisplayRefresh();
    // A unit on top goes on acting while the building counts down.
    if (m_pTowerUnit != nullptr)
        StepKind();
    return 1;
}

void CBuilding::SinkStep()
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    // The target is 2048 below the ground of the cell, raised by 8192 for each level; a cell off
    // the map counts as height 0.
    const int32_t ground = (IsCellInside(x, y) ? CellLayers().height[CellIndex(x, y)] : 0) - SinkBelowGround +
                           m_ptLoc.GetLevel() * LevelHeight;
    const int32_t top = m_ptTop.z;
    if (m_nTimer <= 0 || ground >= top)
        return;
    // With the top at 4096, the target at -1024 and a time of 40, this tick goes down 5120 / 40 =
    // 128. The floor of 0 matters because the height is stored unsigned and would wrap.
    const int32_t z = std::max(m_ptLoc.GetUZ() - (top - ground) / m_nTimer, 0);
    int32_t px = m_ptLoc.GetUX();
    int32_t py = m_ptLoc.GetUY();
    // The shaking alternates: a position off the centre is put back, one on the centre is moved by
    // -16 to 15 on both axes. From 0x80 that stays between 0x70 and 0x8F, so the building never
    // leaves its cell.
    if ((px & OffCentreBits) != 0 || (py & OffCentreBits) != 0)
    {
        px = CellCentre(px >> 8);
        py = CellCentre(py >> 8);
    }
    else
    {
        px += static_cast<int32_t>(static_cast<uint32_t>(GameRand2(ShakeTag)) % 32) - 16;
        py += static_cast<int32_t>(static_cast<uint32_t>(GameRand2(ShakeTag)) % 32) - 16;
    }
    m_ptLoc.SetU(static_cast<uint16_t>(px), static_cast<uint16_t>(py), static_cast<uint16_t>(z));
}

int32_t CBuilding::EndCountdown()
{
    // The building holds itself because the calls below can drop the last outside reference while
    // its members are still in use.
    CRefPtr<CGeneric> self(this);
    if ((m_bySpecial & SpecialCollapsing) != 0)
    {
        // Without a sinking time the countdown never meets it on the way: the remains come as the building goes.
        constexpr uint8_t Others = SpecialSelfDestruct | 0x02 | SpecialDismantling;
        if (m_nTimer <= 0 && (m_bySpecial & Others) == 0)
            CreateRemains(m_nHeightHint);
        // The shaking may have ended off the centre, so the position is put right before the
        // building goes.
        m_ptLoc.SetU(CellCentre(m_ptLoc.GetCellX()), CellCentre(m_ptLoc.GetCellY()), m_ptLoc.GetUZ());
        UnregisterNet(0);
        MarkRemainsOccupancy();
    }
    else if ((m_bySpecial & SpecialSelling) != 0)
        FinishSale();
    else if ((m_bySpecial & SpecialSelfDestruct) != 0)
    {
        // With null damage TowerUnitHitAt finds no target, so this hit goes to the building itself
        // even with a unit on top.
        Hit(m_ptLoc, 0, nullptr, 0);
        CPlayer* owner = GetOwner();
        if (owner != nullptr && m_nKind != KindWall)
        {
            // The loss is entered under the owner's own number, after a range check because the
            // number is used as an array index.
            const int32_t own = owner->GetNumber();
            if (own >= 0 && own < CPlayerStatistics::Sides)
                ++owner->m_statistics.m_buildingsDestroyed[own];
        }
        // The hit may already have taken the building off the map, and it must not be unregistered
        // twice.
        if (IsActive() && IsPlaced())
            UnregisterNet(0);
    }
    return 0;
}

void CBuilding::MarkRemainsOccupancy()
{
    const int32_t remainsType = m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(FieldRemains, -1) : -1;
    if (remainsType == -1)
        return;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    CPassive* found = nullptr;
    // A bucket covers 4 by 4 cells, so the type, the exact cell and the level are compared for its
    // entries. The first match is kept and later ones are passed over.
    activebuckets::ForEach(x >> 2, y >> 2,
                           [&](CGeneric* entry)
                           {
                               auto* passive = found == nullptr ? dynamic_cast<CPassive*>(entry) : nullptr;
                               if (passive == nullptr)
                                   return;
                               const CShort3& at = entry->GetPosition();
                               if (passive != nullptr && passive->GetTypeId() == remainsType && at.GetCellX() == x &&
                                   at.GetCellY() == y && at.GetLevel() == level)
                                   found = passive;
                           });
    // Remains of the artefact holder family keep the occupancy they have.
    if (found == nullptr || IsA(found->GetClassId(), ArtefactHolderFamily))
        return;
    CRefPtr<CGeneric> held(found);
    found->SetOccupancy(RemainsOccupancy, -1, -1, -1, -1);
}
