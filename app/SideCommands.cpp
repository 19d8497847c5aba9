#include "app/SideCommands.h"

#include "app/NetSimPeer.h"
#include "app/ShellState.h"
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

namespace
{

constexpr int32_t SideCount = 16;
// The longest mission name the start command takes.
constexpr size_t MaxMissionName = 64;
constexpr int64_t MaxCommand = std::numeric_limits<uint16_t>::max();
constexpr int64_t MaxWord = std::numeric_limits<uint32_t>::max();
constexpr int32_t DeepestLevel = 1;

// Units per side when the mission started; -1 for a side that was not in play.
std::array<int32_t, SideCount> s_unitsAtStart = []
{
    std::array<int32_t, SideCount> units{};
    units.fill(-1);
    return units;
}();

template <class... Args>
int32_t Refuse(const char* format, const Args&... args)
{
    const CStr text = StrFormat(format, args...);
    TraceLogText(text + "\n");
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(text);
    return 0;
}

CW* CommandWorld(int32_t& slot)
{
    CW* world = CGame::GetCurrentWorld();
    slot = world != nullptr ? CGame::FindWorldSlot(world) : -1;
    if (slot < 0)
    {
        slot = 0;
        world = CGame::GetWorld(0);
    }
    return world;
}

CPlayer* SidePlayer(int32_t side, int32_t worldSlot)
{
    const CGamePlayer* gamePlayer = CGame::GetPlayer(side);
    return gamePlayer != nullptr ? gamePlayer->GetPlayer(worldSlot) : nullptr;
}

bool IsAlive(const CGeneric* object)
{
    return object != nullptr && object->IsLinked() && object->IsActive();
}

struct SideTotals
{
    int32_t units = 0;
    int32_t hitPoints = 0;
    int64_t distance = 0;
};

// Octagonal distance in cells: the longer axis and half the shorter.
int32_t OctagonalCells(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Calls f(unit) for every live unit of the player on the world's map, bucket by bucket (the same order on every
// machine).
template <class F>
void ForEachSideUnit(const CW& world, const CPlayer* player, F&& f)
{
    const CInt4& rect = world.m_rect;
    objectgrid::Walk(rect.left >> 2, rect.top >> 2, (rect.right + 3) >> 2, (rect.bottom + 3) >> 2, true,
                     [player, &f](CGeneric* object)
                     {
                         if (IsAlive(object) && object->GetPlayer() == player &&
                             IsA(object->GetClassId(), ClassIds::Moveable))
                             f(object);
                     });
}

SideTotals CountSide(CPlayer& player, const CW& world, int32_t side)
{
    SideTotals totals;
    const SLevelPlayer& start = world.m_LevelInfo.m_aPlayers[side];
    ForEachSideUnit(world, &player,
                    [&totals, &start](CGeneric* unit)
                    {
                        ++totals.units;
                        totals.hitPoints += unit->GetHitPoints();
                        const CShort3& at = unit->GetPosition();
                        totals.distance += OctagonalCells(at.GetCellX() - start.x, at.GetCellY() - start.y);
                    });
    return totals;
}

int32_t StartMissionLine(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.empty() || words.size() > 3)
        return Refuse("Game.StartMission: give NAME [SIDE [SEED]]");
    if (words[0].size() > MaxMissionName)
        return Refuse("Game.StartMission: a mission name has at most %d characters",
                      static_cast<int32_t>(MaxMissionName));
    int64_t side = 0;
    if (words.size() >= 2 && !ReadConsoleNumber(words[1], 0, SideCount - 1, side))
        return Refuse("Game.StartMission: the side must be 0 to 15");
    int64_t seed = 0;
    if (words.size() == 3 && !ReadConsoleNumber(words[2], 0, MaxWord, seed))
        return Refuse("Game.StartMission: the seed must be 0 to 4294967295");
    const std::string name(words[0]);
    const uint32_t seedWord = static_cast<uint32_t>(seed);
    // A test run that names a socket to a second process plays the mission as a network game with it.
    const int32_t started =
        words.size() == 3 && NetSimRequested()
            ? StartNetSimMission(name.c_str(), static_cast<int32_t>(side), seedWord)
            : StartMissionAsSide(name.c_str(), static_cast<int32_t>(side), words.size() == 3 ? &seedWord : nullptr);
    if (started == 0)
        return 0;
    RememberSidesAtStart();
    return 1;
}

} // namespace

int32_t ConsoleStartMission(const char* text)
{
    return StartMissionLine(text);
}

int32_t ConsoleOrderSide(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() < 5 || words.size() > 6)
        return Refuse("Game.OrderSide: give SIDE COMMAND X Y LEVEL [PARAM]");
    // In a network game every peer would have to run the same line at the same tick: only test runs of the net-sim
    // game do (their scripts run on every peer), and only for the computer's sides.
    const bool network = CGame::GetState() == CGame::StateNetwork;
    if (network && !NetSimRequested())
        return Refuse("Game.OrderSide: not in a network game");
    int32_t slot = 0;
    CW* world = CommandWorld(slot);
    if (world == nullptr)
        return Refuse("Game.OrderSide: no game is running");
    int64_t side = 0;
    int64_t command = 0;
    int64_t x = 0;
    int64_t y = 0;
    int64_t level = 0;
    int64_t param = 0;
    if (!ReadConsoleNumber(words[0], 0, SideCount - 1, side))
        return Refuse("Game.OrderSide: the side must be 0 to 15");
    if (!ReadConsoleNumber(words[1], 0, MaxCommand, command))
        return Refuse("Game.OrderSide: the command must be 0 to 65535");
    const CInt4& rect = world->m_rect;
    if (!ReadConsoleNumber(words[2], rect.left, rect.right - 1, x) || !ReadConsoleNumber(words[3], rect.top, rect.bottom - 1, y))
        return Refuse("Game.OrderSide: the cell must lie inside the world (%d..%d, %d..%d)", rect.left, rect.right - 1,
                      rect.top, rect.bottom - 1);
    if (!ReadConsoleNumber(words[4], 0, DeepestLevel, level))
        return Refuse("Game.OrderSide: the level must be 0 or 1");
    if (words.size() == 6 && !ReadConsoleNumber(words[5], 0, MaxWord, param))
        return Refuse("Game.OrderSide: the parameter must be 0 to 4294967295");
    CPlayer* player = SidePlayer(static_cast<int32_t>(side), slot);
    if (player == nullptr)
        return Refuse("Game.OrderSide: side %d does not play in this world", static_cast<int32_t>(side));
    const CGamePlayer* owner = CGame::GetPlayer(static_cast<int32_t>(side));
    if (network && (owner == nullptr || owner->m_control != CGamePlayer::ControlComputer))
        return Refuse("Game.OrderSide: side %d is played by a person in this network game", static_cast<int32_t>(side));

    auto* order = new CCommand(static_cast<uint16_t>(command));
    order->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(level));
    order->m_dwParam = static_cast<uint32_t>(param);
    auto* units = new CPlayerUnitList;
    ForEachSideUnit(*world, player,
                    [units](CGeneric* unit)
                    {
                        unit->AddRef();
                        units->Add(unit);
                    });
    player->AddCommand(order, &units);
    delete units;
    order->Release();
    return 1;
}

void RememberSidesAtStart()
{
    s_unitsAtStart.fill(-1);
    int32_t slot = 0;
    CW* world = CommandWorld(slot);
    if (world == nullptr)
        return;
    for (int32_t side = 0; side < SideCount; ++side)
    {
        if (CPlayer* player = SidePlayer(side, slot))
            s_unitsAtStart[static_cast<size_t>(side)] = CountSide(*player, *world, side).units;
    }
}

std::string SideSummaryLine(CW* world, int32_t side)
{
    const int32_t slot = world != nullptr ? CGame::FindWorldSlot(world) : -1;
    CPlayer* player = slot >= 0 && side >= 0 && side < SideCount ? SidePlayer(side, slot) : nullptr;
    if (player == nullptr)
        return {};
    const SideTotals totals = CountSide(*player, *world, side);
    const int32_t atStart = s_unitsAtStart[static_cast<size_t>(side)];
    const int32_t distance = totals.units > 0 ? static_cast<int32_t>(totals.distance / totals.units) : 0;
    return StrFormat("Side %d: units=%d/%d hp=%d dist=%d", side, totals.units, atStart < 0 ? totals.units : atStart,
                     totals.hitPoints, distance)
        .c_str();
}

int32_t ConsoleSummary()
{
    int32_t slot = 0;
    CW* world = CommandWorld(slot);
    if (world == nullptr)
        return Refuse("Game.Summary: no game is running");
    // The sides the mission starts; every side with a player when it sets none.
    uint32_t started = 0;
    for (int32_t side = 0; side < SideCount; ++side)
    {
        if ((world->m_LevelInfo.m_aPlayers[side].dwFlags & CLevelInfo::PlayerStartSet) != 0)
            started |= 1u << side;
    }
    for (int32_t side = 0; side < SideCount; ++side)
    {
        if (started != 0 && (started & (1u << side)) == 0)
            continue;
        const std::string line = SideSummaryLine(world, side);
        if (line.empty())
            continue;
        TraceLog("%s\n", line.c_str());
        if (CConsole* console = CConsole::GetInstance())
            console->PrintText(line.c_str());
    }
    return 1;
}

void RegisterSideCommands()
{
    CConsoleVar mission;
    mission.InitCommandRetIntStr(ConsoleNames::GameStartMission, ConsoleStartMission)
        .SetHelp("Starts a single game on the mission Levels\\NAME.mis: \"NAME [SIDE [SEED]]\", you as SIDE (0 by "
                 "default), the mission's other sides played by the computer; a SEED makes the run repeat.");
    RegisterConsoleVar(mission);

    CConsoleVar order;
    order.InitCommandRetIntStr(ConsoleNames::GameOrderSide, ConsoleOrderSide)
        .SetHelp("Gives every unit of a side a command at a cell: \"SIDE COMMAND X Y LEVEL [PARAM]\".");
    RegisterConsoleVar(order);

    CConsoleVar summary;
    summary.InitCommandRetInt(ConsoleNames::GameSummary, ConsoleSummary)
        .SetHelp("Traces each side's units (now/at the start), hit points and mean distance from its start.");
    RegisterConsoleVar(summary);

    CConsoleVar unpaced;
    unpaced.InitInt(ConsoleNames::GameUnpaced, &Shell().unpaced)
        .SetRange(0, 1)
        .SetDefault(0)
        .SetHelp("Ticks follow each other without waiting for their time (headless runs).");
    RegisterConsoleVar(unpaced);

    CConsoleVar fixedFrameTime;
    fixedFrameTime.InitInt(ConsoleNames::GameFixedFrameTime, &Shell().fixedFrameTime)
        .SetRange(0, MaxFixedFrameTimeMs)
        .SetDefault(0)
        .SetHelp("Milliseconds the program's clock moves per frame, the same in every run (0: the real time).");
    RegisterConsoleVar(fixedFrameTime);

    CConsoleVar lockedTicks;
    lockedTicks.InitInt(ConsoleNames::GameFrameLockedTicks, &Shell().frameLockedTicks)
        .SetRange(0, MaxFrameLockedTicks)
        .SetDefault(0)
        .SetHelp("Game ticks run for each frame, the frame waiting for them (0: ticks follow their time).");
    RegisterConsoleVar(lockedTicks);
}
