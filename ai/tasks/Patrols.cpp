// The patrols of a computer player's idle platoons: one offensive platoon walks four random points of the usable map
// and comes back, once; one defensive platoon walks the corners of the current base over and over until, after a
// while, it is called back. The legs are recorded into the platoon's command record and the record runs.
#include "ai/tasks/Patrols.h"

#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/CByte3.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"

#include <array>

namespace
{

constexpr uint16_t CommandBeginRecord = 326;
constexpr uint16_t CommandEndRecord = 327;
constexpr uint16_t CommandExecuteRecord = 328;
constexpr uint16_t CommandRepeatRecord = 331;

// Tags of the draws of stream 7.
enum : int32_t
{
    TagMapPatrolStart = 20011,
    TagMapPatrolGroupMove = 20012,
    TagMapPatrolX = 20013,
    TagMapPatrolY = 20014,
    TagBasePatrolStart = 20015,
    TagBasePatrolOrder = 20016,
};

constexpr int32_t MapPatrolPoints = 4;
// A base patrol counts as active for this many ticks after it was given; the first run after that calls it back.
constexpr uint32_t BasePatrolTicks = 6000;
// The base rectangle of the patrol takes the buildings within this radius of the base, and the corners lie this
// many cells outside it.
constexpr int32_t BaseRectRadius = 15;
constexpr int32_t CornerMargin = 5;
// A second patrol of a kind needs at least this many platoons in its list.
constexpr int32_t SecondMapPatrolPlatoons = 4;
constexpr int32_t SecondBasePatrolPlatoons = 4;

void GivePlain(CAIPlatoon& platoon, uint16_t number)
{
    auto* command = new CCommand(number);
    platoon.SetCommand(command, 0, 0, 0);
    command->Release();
}

// A patrol leg: the cell and level, the patrol's mark in the second position and the tick it was given.
void GiveLeg(CAIPlatoon& platoon, uint16_t number, int32_t x, int32_t y, int32_t level, uint8_t mark, uint32_t tick)
{
    auto* command = new CCommand(number);
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(level));
    command->m_pos2.z = mark;
    command->m_dwParam = tick;
    platoon.SetCommand(command, 0, 0, 0);
    command->Release();
}

// A drawn offset into a span of cells (an empty span gives its start).
int32_t DrawOffset(int32_t tag, int32_t span)
{
    const int32_t draw = GameRand7(tag);
    return span > 0 ? draw % span : 0;
}

} // namespace

namespace aipatrol
{

CAIPlatoon* LivePlatoon(const CAIPlatoonList& list, int32_t index)
{
    CAIPlatoon* platoon = list[index].Get();
    return platoon != nullptr && platoon->IsLinked() ? platoon : nullptr;
}

bool IsAvailable(const CAIPlatoon& platoon)
{
    return platoon.GetMemberCount() > 0 && (platoon.GetState() & CAIPlatoon::StateLocked) == 0;
}

bool IsIdle(const CAIPlatoon& platoon)
{
    return platoon.GetScriptCommand() == nullptr;
}

bool IsMapPatrolLeg(const CCommand* command)
{
    return command != nullptr &&
           (command->m_nCom == CommandMoveAndDefend || command->m_nCom == CommandMoveAndDefendInGroup) &&
           command->m_pos2.z == MapPatrolMark;
}

bool IsBasePatrolLeg(const CCommand* command)
{
    return command != nullptr && command->m_nCom == CommandMoveAndDefend && command->m_pos2.z == BasePatrolMark;
}

} // namespace aipatrol

void CAIPlayer::PatrolMap()
{
    // Patrols go with the varied modes; none while the defence answers an attack.
    if ((m_dwTaskSwitches & TaskRandomModes) == 0 || GameRand7(TagMapPatrolStart) % 4 != 0 || m_nPatrolFlag != 0)
        return;
    CAIPlatoon* patroller = nullptr;
    int32_t active = 0;
    for (int32_t i = 0; i < m_aOffensivePlatoons.GetSize(); ++i)
    {
        CAIPlatoon* platoon = aipatrol::LivePlatoon(m_aOffensivePlatoons, i);
        if (platoon == nullptr || !aipatrol::IsAvailable(*platoon))
            continue;
        if (aipatrol::IsIdle(*platoon) && platoon->UpdateShieldFlag() == 0)
        {
            if (patroller == nullptr)
                patroller = platoon;
        }
        else if (aipatrol::IsMapPatrolLeg(platoon->GetScriptCommand()))
            ++active;
    }
    if (patroller == nullptr || active >= 2 ||
        (active == 1 && m_aOffensivePlatoons.GetSize() < SecondMapPatrolPlatoons))
        return;
    const CActive* leader = patroller->GetMember(0);
    if (leader == nullptr)
        return;
    const uint16_t number = (m_dwTaskSwitches & TaskPatrols) != 0 && GameRand7(TagMapPatrolGroupMove) % 3 != 0
                                ? aipatrol::CommandMoveAndDefendInGroup
                                : aipatrol::CommandMoveAndDefend;
    const uint32_t tick = CGame::GetGameTick();
    GivePlain(*patroller, CommandBeginRecord);
    for (int32_t n = 0; n < MapPatrolPoints; ++n)
    {
        int32_t x = m_rcMap.left + DrawOffset(TagMapPatrolX, m_rcMap.right - m_rcMap.left);
        int32_t y = m_rcMap.top + DrawOffset(TagMapPatrolY, m_rcMap.bottom - m_rcMap.top);
        ClampToWorldMap(x, y);
        GiveLeg(*patroller, number, x, y, 0, aipatrol::MapPatrolMark, tick);
    }
    // And back to where the leader stands.
    const CShort3& home = leader->GetPosition();
    int32_t x = home.GetCellX();
    int32_t y = home.GetCellY();
    ClampToWorldMap(x, y);
    GiveLeg(*patroller, number, x, y, home.GetLevel(), aipatrol::MapPatrolMark, tick);
    GivePlain(*patroller, CommandEndRecord);
    GivePlain(*patroller, CommandExecuteRecord);
}

void CAIPlayer::PatrolBase()
{
    if ((m_dwTaskSwitches & TaskRandomModes) == 0 || GameRand7(TagBasePatrolStart) % 2 != 0 || m_nPatrolFlag != 0)
        return;
    const uint32_t tick = CGame::GetGameTick();
    CAIPlatoon* patroller = nullptr;
    int32_t active = 0;
    for (int32_t i = 0; i < m_aDefensivePlatoons.GetSize(); ++i)
    {
        CAIPlatoon* platoon = aipatrol::LivePlatoon(m_aDefensivePlatoons, i);
        if (platoon == nullptr || !aipatrol::IsAvailable(*platoon))
            continue;
        const CCommand* kept = platoon->GetScriptCommand();
        if (kept == nullptr)
        {
            if (patroller == nullptr)
                patroller = platoon;
        }
        else if (aipatrol::IsBasePatrolLeg(kept))
        {
            // Unsigned: a tick stored ahead of the clock (a damaged save) calls the patrol back too.
            if (tick - kept->m_dwParam <= BasePatrolTicks)
                ++active;
            else
                GivePlain(*platoon, aipatrol::CommandStop);
        }
    }
    if (patroller == nullptr || active >= 2 ||
        (active == 1 && m_aDefensivePlatoons.GetSize() < SecondBasePatrolPlatoons))
        return;
    CInt4 rect;
    GetBaseRect(rect, 0, BaseRectRadius, m_nCurrentSite);
    const int32_t left = rect.left - CornerMargin;
    const int32_t top = rect.top - CornerMargin;
    const int32_t right = rect.right + CornerMargin;
    const int32_t bottom = rect.bottom + CornerMargin;
    // Both ways round start at the top left corner.
    using SCorner = std::array<int32_t, 2>;
    const std::array<SCorner, 4> anticlockwise = {{{left, top}, {left, bottom}, {right, bottom}, {right, top}}};
    const std::array<SCorner, 4> clockwise = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
    const std::array<SCorner, 4>& corners = GameRand7(TagBasePatrolOrder) % 2 == 0 ? anticlockwise : clockwise;
    GivePlain(*patroller, CommandBeginRecord);
    for (SCorner corner : corners)
    {
        ClampToWorldMap(corner[0], corner[1]);
        GiveLeg(*patroller, aipatrol::CommandMoveAndDefend, corner[0], corner[1], 0, aipatrol::BasePatrolMark, tick);
    }
    GivePlain(*patroller, CommandRepeatRecord);
    GivePlain(*patroller, CommandExecuteRecord);
}
