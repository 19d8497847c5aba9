// How a computer player sends one platoon to a point: the whole way is recorded into the platoon's command record
// and executed, so that the platoon's script works it off one command at a time. Offsets along a heading are float
// products of the sine and cosine tables truncated towards zero; every peer rounds them alike.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/RecordedCommands.h"
#include "ai/tasks/SiteSearch.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "world/route/RegionGraph.h"

#include <algorithm>

namespace
{

using aicommands::CommandBeginRecord;
using aicommands::CommandEndRecord;
using aicommands::CommandExecuteRecord;
using aicommands::CommandMoveAndDefend;
using aicommands::CommandMoveEx;
using aicommands::GivePlain;
using aicommands::GiveSmartAttackMode;
constexpr uint16_t CommandMoveAndDefendInGroup = 116;
constexpr uint16_t CommandUserNoParam5 = 122;
constexpr uint16_t CommandUserPoint1 = 148;

// Tags of the draws of stream 7, in the order they may be drawn.
enum : int32_t
{
    // Each draw below is made only when the switches and branches before it allow it, so two
    // machines stay in step only if they reach the same draws in the same order.
    TagGroupMove = 20001,
    TagSpecialPoint = 20002,
    TagFlank = 20003,
    TagFlankSide = 20004,
    TagFarFlank = 20005,
    TagFlankRadius = 20006,
    TagFlankExtension = 20007,
};

// Distances in cells.
constexpr int32_t GatherRadius = 8;
constexpr int32_t FarTarget = 16;
constexpr int32_t ShortOfTarget = 5;
constexpr int32_t StagingDistance = 12;
constexpr int32_t FlankRadius = 25;
constexpr int32_t FarFlankRadius = 37;
constexpr int32_t FarFlankSpread = 12;
constexpr int32_t HomeRadius = 16;
constexpr int32_t QuarterTurn = 64;

struct SCell
{
    int32_t x = 0;
    int32_t y = 0;
};

// The offset of r cells along the heading: (r sin h, -r cos h), each truncated towards zero.
SCell Step(int32_t heading, int32_t r)
{
    // The mask wraps a heading below zero or past the full circle back into the tables, which
    // works only while DirectionCount is a power of two.
    const auto h = static_cast<size_t>(heading & (DirectionCount - 1));
    const float distance = static_cast<float>(r);
    const float dx = distance * SinTable[h];
    const float dy = distance * -CosTable[h];
    // The casts cut towards zero, so 4.9 becomes 4 and -4.9 becomes -4.
    return SCell{static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
}

SCell Along(const SCell& from, int32_t heading, int32_t r)
{
    const SCell offset = Step(heading, r);
    return SCell{from.x + offset.x, from.y + offset.y};
}

// Subtracts the very offset that Along adds instead of stepping along the opposite heading, so
// going Along and then Back by the same heading and distance returns to the exact cell.
SCell Back(const SCell& from, int32_t heading, int32_t r)
{
    const SCell offset = Step(heading, r);
    return SCell{from.x - offset.x, from.y - offset.y};
}

void GivePoint(CAIPlatoon& platoon, uint16_t number, const SCell& cell, int32_t level)
{
    aicommands::GiveAt(platoon, number, cell.x, cell.y, level);
}

} // namespace

// Both early returns come before the record is begun, so a platoon without members or leader gets
// no half-finished record. After that the order is fixed: begin, gathering, the way to the target,
// the optional way home, end, execute.
void CAIPlayer::SendPlatoonTo(CAIPlatoon* platoon, int32_t x, int32_t y, int32_t level, int32_t returnFlag,
                              int32_t special, int32_t attack)
{
    if (platoon == nullptr || platoon->GetMemberCount() == 0)
        return;
    const CActive* leader = platoon->GetMember(0);
    if (leader == nullptr)
        return;
    const CShort3& at = leader->GetPosition();
    const SCell from{at.GetCellX(), at.GetCellY()};
    const int32_t fromLevel = at.GetLevel();
    const SCell target{x, y};
    const int32_t heading = DirectionAngle(target.x - from.x, target.y - from.y);
    // The longer side plus half the shorter: offsets of 12 and 8 give 16, which already counts as
    // a far target.
    const int32_t distance = aisite::OctagonalDistance(target.x - from.x, target.y - from.y);
    const bool smartSwitch = (m_dwTaskSwitches & TaskSmartAttack) != 0;
    const bool randomModes = (m_dwTaskSwitches & TaskRandomModes) != 0;
    // Flank points stay on the usable map.
    const auto clamp = [this](const SCell& cell)
    {
        // The inner max keeps the upper bound from falling below the lower one, for which
        // std::clamp has no defined result.
        return SCell{std::clamp(cell.x, m_rcMap.left, std::max(m_rcMap.left, m_rcMap.right)),
                     std::clamp(cell.y, m_rcMap.top, std::max(m_rcMap.top, m_rcMap.bottom))};
    };

    GivePlain(*platoon, CommandBeginRecord);
    if (smartSwitch)
        GiveSmartAttackMode(*platoon, 0);
    // A spread-out platoon gathers round its leader first.
    if ((attack != 0 || distance >= FarTarget) && platoon->GetRadius() > GatherRadius)
        GivePoint(*platoon, CommandMoveAndDefend, from, fromLevel);

    uint16_t command = CommandMoveAndDefend;
    // The draw stands last in the condition, so nothing is drawn when the switch is off or a plain
    // move is short. One remainder in five keeps the plain command.
    if ((m_dwTaskSwitches & TaskPatrols) != 0 && (attack != 0 || distance >= FarTarget) &&
        GameRand7(TagGroupMove) % 5 != 0)
        command = CommandMoveAndDefendInGroup;
    // This may override the group command chosen just above. The point command then goes straight
    // to the target, without flank or staging points.
    if (attack != 0 && special != 0 && randomModes && GameRand7(TagSpecialPoint) % 6 == 0)
        command = CommandUserPoint1;

    if (level == 1 || attack == 0 || command == CommandUserPoint1)
        GivePoint(*platoon, command, target, level);
    else if (distance < FarTarget)
        GivePoint(*platoon, command, Back(target, heading, ShortOfTarget), level);
    else if (randomModes && GameRand7(TagFlank) % 4 == 0)
    {
        const int32_t side = GameRand7(TagFlankSide) % 2;
        int32_t radius = FlankRadius;
        // A quarter of the remainders takes the wider flank: a non-negative draw gives 37 + 0 to
        // 37 + 11, so 37 to 48 cells.
        if (GameRand7(TagFarFlank) % 4 == 0)
            radius = FarFlankRadius + GameRand7(TagFlankRadius) % FarFlankSpread;
        // Side 0 turns one way and side 1 the other; the mask brings the sum back into the range
        // of headings.
        const int32_t flankHeading = (heading + (side == 0 ? -QuarterTurn : QuarterTurn)) & (DirectionCount - 1);
        const SCell flank = clamp(Along(target, flankHeading, radius));
        // The platoon first draws level beside its straight way, then moves up to the flank. With
        // heading 0 (towards smaller y), target (100, 100), side 0 and radius 25 the points are
        // about (75, 125) and (75, 100).
        GivePoint(*platoon, command, clamp(Back(flank, heading, radius)), level);
        GivePoint(*platoon, command, flank, level);
        // One remainder in three carries the sweep on past the target, so that it is entered from
        // behind. In the same example the added points are about (75, 75) and (100, 75), and the
        // last leg leads back to (100, 100).
        if (GameRand7(TagFlankExtension) % 3 == 0)
        {
            GivePoint(*platoon, command, clamp(Along(flank, heading, radius)), level);
            GivePoint(*platoon, command, clamp(Along(target, heading, radius)), level);
        }
        GivePoint(*platoon, command, target, level);
    }
    else
    {
        const SCell staging = Back(target, heading, StagingDistance);
        // The staging point is worked out by geometry alone and may lie on ground cut off from the
        // target. In that case the platoon is sent to the target directly.
        if (route::IsReachable(0, 0, target.x, target.y, level, staging.x, staging.y, level) != 0)
        {
            GivePoint(*platoon, command, staging, level);
            GivePoint(*platoon, command, Back(target, heading, ShortOfTarget), level);
        }
        else
            GivePoint(*platoon, command, target, level);
    }
    // Closes the outward way before any way home is recorded; the point command goes without it.
    if (command != CommandUserPoint1)
        GivePlain(*platoon, CommandUserNoParam5);

    if (returnFlag != 0)
    {
        // The way home leads to where the leader stands now, unless the value returned for the
        // nearest base is 16 or more; then it leads to that base.
        SCell home = from;
        SCell base;
        if (GetNearestBase(from.x, from.y, base.x, base.y) >= HomeRadius)
            home = base;
        // The point command is meant for the target only, so the way home replaces it with a plain
        // move; the other commands serve both ways.
        GivePoint(*platoon, command == CommandUserPoint1 ? CommandMoveEx : command, home, fromLevel);
        if (smartSwitch)
            GiveSmartAttackMode(*platoon, 1);
    }
    // The record has to be closed before it is executed, as the two commands are handed over in
    // this order.
    GivePlain(*platoon, CommandEndRecord);
    GivePlain(*platoon, CommandExecuteRecord);
}
