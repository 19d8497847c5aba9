// One world tick: the script host, the visibility pass, every object once, the role-playing units no pass reached,
// the weather, the world's lists and the periodic refresh of the sides' units.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/CTimerTable.h"
#include "objects/CActive.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/WorldTimers.h"

#include <algorithm>
#include <type_traits>
#include <typeinfo>

namespace
{

// Plain passive objects (trees, rocks) only run through their frames: the world steps them by that step directly,
// without the call through the object, the reference held around it and the per-object timer.
static_assert(std::is_same_v<decltype(&CPassive::Step), int32_t (CGeneric::*)(int32_t)>,
              "the world steps plain passive objects by the base step");

bool StepsByTheBaseStep(const CGeneric& object)
{
    return object.GetClassId() == ClassIds::Passive && typeid(object) == typeid(CPassive);
}

constexpr uint32_t FlagVisibilityPass = 0x2;
constexpr uint32_t FlagVisibilityArgument = 0x4;
// Objects that are no active object pass the host's filter when the host's mask has this bit.
constexpr uint16_t PassiveMaskBit = 0x8000;
constexpr int32_t RolePlayingSides = 8;

// The blocks of a cell rectangle: columns left/4 .. right/4 - 1, rows top/4 .. bottom/4 - 1.
CInt4 BlocksOf(const CInt4& cells)
{
    return CInt4{cells.left / 4, cells.top / 4, cells.right / 4, cells.bottom / 4};
}

// Calls f(object) for every live object in the blocks that is its own main object, row by row and left to right,
// each bucket front to back by index. Dead entries are pruned first. The index moves on only while the entry there is
// still the object just handled, so an object that leaves its bucket during f lets the next one take its place;
// entries appended meanwhile are reached.
template <class F>
void WalkBlocks(const CInt4& blocks, F&& f)
{
    const int32_t bx0 = std::max(blocks.left, 0);
    const int32_t by0 = std::max(blocks.top, 0);
    const int32_t bx1 = std::min(blocks.right, CCellLayers::Blocks);
    const int32_t by1 = std::min(blocks.bottom, CCellLayers::Blocks);
    CRefArray dropped;
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx)
        {
            if (GridBucket(bx, by) == nullptr)
                continue;
            objectgrid::PruneGridBucket(bx, by, dropped);
            for (int32_t i = 0;;)
            {
                CGridBucket* bucket = GridBucket(bx, by);
                if (bucket == nullptr || i >= bucket->GetSize())
                    break;
                auto* object = static_cast<CGeneric*>((*bucket)[i]);
                // Grid proxies stand for the object they belong to: only that one is handled.
                CGeneric* main = object->GetMainObject();
                if (object->IsLinked() && (main == nullptr || main == object))
                    f(object);
                bucket = GridBucket(bx, by);
                if (bucket != nullptr && i < bucket->GetSize() && (*bucket)[i] == object)
                    ++i;
            }
        }
    }
}

} // namespace

bool CW::IsRestrictedStep() const
{
    if (m_script == nullptr)
        return false;
    const CInt4& area = m_script->m_rcLimitedStep;
    return area.left < area.right || area.top < area.bottom;
}

bool CW::PassesStepFilter(CGeneric* object) const
{
    const uint16_t hostMask = m_script->m_wLimitedStep;
    uint32_t filter = 0;
    if ((object->GetClassId() & ClassIds::Active) == ClassIds::Active)
    {
        CPlayer* owner = object->GetPlayer();
        const CGamePlayer* side = owner != nullptr ? owner->GetGamePlayer() : nullptr;
        filter = side != nullptr ? (side->m_iff & hostMask) : 0;
    }
    else
        filter = hostMask & PassiveMaskBit;
    return filter != 0 || !object->IsActive();
}

void CW::Step(uint32_t worldStepFlags)
{
    WorldTimers& timers = GetWorldTimers();
    CTimerScope whole(timers.world1);
    ++m_tickCount;
    RecordStubCall("CW::Step %s 0x%X", m_levelName.c_str(), worldStepFlags);
    if (m_script != nullptr)
    {
        CTimerScope host(timers.missionHost);
        m_script->S(worldStepFlags);
    }

    const bool restricted = IsRestrictedStep();
    const CInt4 blocks = BlocksOf(restricted ? m_script->m_rcLimitedStep : m_rect);

    if ((worldStepFlags & FlagVisibilityPass) != 0)
    {
        CTimerScope visibility(timers.world2);
        const int32_t bit = (worldStepFlags & FlagVisibilityArgument) != 0 ? 1 : 0;
        WalkBlocks(blocks,
                   [&](CGeneric* object)
                   {
                       if (!IsA(object->GetClassId(), ClassIds::MapObject) || (restricted && !PassesStepFilter(object)))
                           return;
                       static_cast<CMapObject*>(object)->UpdateSeenMasks(bit);
                   });
    }

    {
        CTimerScope objects(timers.world3);
        // Every object once: one that moved on into a bucket still ahead is not stepped there again.
        WalkBlocks(blocks,
                   [&](CGeneric* object)
                   {
                       if (object->GetLastStepTick() == m_tickCount || (restricted && !PassesStepFilter(object)))
                           return;
                       object->SetLastStepTick(m_tickCount);
                       if (StepsByTheBaseStep(*object))
                       {
                           object->CGeneric::Step(static_cast<int32_t>(worldStepFlags));
                           return;
                       }
                       object->AddRef();
                       {
                           CTimerScope single(timers.world4);
                           object->Step(static_cast<int32_t>(worldStepFlags));
                       }
                       object->Release();
                   });

        if (!restricted && g_bRPGGame.load() != 0)
            StepRolePlayingUnits(worldStepFlags);
    }
    if (g_bSingleWorldTick.load() == 0)
        m_weather.Step(worldStepFlags);
    StepDelayedCreations();
    StepAreaEffects();
    GrowResources();
    StepMapSigns();
    RefreshUnits();
}

void CW::StepRolePlayingUnits(uint32_t worldStepFlags)
{
    const uint32_t gameTick = g_nGameTick.load();
    for (int32_t number = 0; number < RolePlayingSides; ++number)
    {
        const CGamePlayer* side = CGame::GetPlayer(number);
        CPlayer* player = side != nullptr ? side->GetPlayer(0) : nullptr;
        if (player == nullptr)
            continue;
        CPlayerUnitList*& units = *player->GetUnits();
        for (int32_t i = 0; units != nullptr && i < units->GetSize();)
        {
            CGeneric* unit = (*units)[i];
            if (unit == nullptr || !unit->IsActive())
            {
                RemoveListElement(units, i);
                continue;
            }
            ++i;
            if (IsA(unit->GetClassId(), ClassIds::RPGUnit) && unit->IsPlaced() &&
                static_cast<CRPGUnit*>(unit)->GetLastStepGameTick() < gameTick)
                unit->Step(static_cast<int32_t>(worldStepFlags));
        }
    }
}

int32_t CW::EditorStep()
{
    RecordStubCall("CW::EditorStep %s", m_levelName.c_str());
    WalkBlocks(BlocksOf(m_rect),
               [](CGeneric* object)
               {
                   object->AddRef();
                   object->EditorStep();
                   object->Release();
               });
    return 0;
}
