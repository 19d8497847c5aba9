/*
 * Runs the console commands that start missions, steer a side and report how the sides stand. A
 * handler splits its line into words and checks them; Refuse reports a bad line and hands back 0,
 * while 1 means done. SideOfLine guards the lines that change a side, ConsoleOrderSide repeating
 * its tests itself, and CommandWorld picks the world they act on. Orders to units end in
 * CPlayer::AddCommand. The start commands leave their unit counts in s_unitsAtStart through
 * RememberSidesAtStart, and the summary compares with them later. RegisterSideCommands ties the
 * handlers to their console names.
 */
#include "app/SideCommands.h"

#include "app/NetMissionStart.h"
#include "app/ShellState.h"
#include "app/state/CGame.h"
#include "app/state/PlayerBanners.h"
#include "app/state/QuestStart.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CGuid.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "core/Format.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CRPGCharacterData.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "platform/Environment.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/CPlayerStatistics.h"
#include "players/GamePlayerDiscovery.h"
#include "players/PlayerScore.h"
#include "script/runtime/CCompiledScript.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/LevelFiles.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

namespace
{

// Side numbers run from 0 to 15. ConsoleSummary also uses a side number as a bit position in a
// 32-bit mask, so a count above 32 would break it.
constexpr int32_t SideCount = 16;

// Just the value "1" counts, and an unset variable reads as no test run. The environment is asked
// again on each call. In a network game the answer decides whether SideOfLine and ConsoleOrderSide
// let a line through at all.
bool IsTestRun()
{
    return platform::GetEnvironmentValue("TARNHELVE_TEST_RUN").value_or("") == "1";
}
// The longest mission name the start command takes.
constexpr size_t MaxMissionName = 64;
// The bounds are 64 bits wide because ReadConsoleNumber fills an int64_t. This one fits the
// uint16_t that CCommand is built from, and it also caps the amount of Game.DamageSide.
constexpr int64_t MaxCommand = std::numeric_limits<uint16_t>::max();
// Covers the whole uint32_t for seeds and command parameters: 4294967295 passes, while 4294967296
// is refused before the cast could wrap it to 0.
constexpr int64_t MaxWord = std::numeric_limits<uint32_t>::max();
constexpr int32_t DeepestLevel = 1;
// The string of the textures folder, where the player table's banner names lie.
constexpr int32_t StrTexturesFolder = 4096;
// The most a side rule takes; it still fits the int32_t that limits and rooms are cast to.
constexpr int64_t MaxLimit = std::numeric_limits<int32_t>::max();
// Saved-units buffers are numbered by any int32.
constexpr int64_t MinBuffer = std::numeric_limits<int32_t>::min();
constexpr int64_t MaxBuffer = std::numeric_limits<int32_t>::max();

// Units per side when the mission started; -1 for a side that was not in play.
std::array<int32_t, SideCount> s_unitsAtStart = []
{
    std::array<int32_t, SideCount> units{};
    // Zero would mean a side that began without units, so "not in play" needs a mark of its own,
    // in place before the first mission starts.
    units.fill(-1);
    return units;
}();

// Returns 0, the handlers' answer for failure, so that a handler can refuse with a single return
// statement. The newline goes to the trace log alone; the console gets the bare text. Without a
// console the trace log still has the message.
template <class... Args>
int32_t Refuse(const char* format, const Args&... args)
{
    const CStr text = StrFormat(format, args...);
    TraceLogText(text + "\n");
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(text);
    return 0;
}

// Picks the world a line acts on: the current world when it has a slot, otherwise the one in slot
// 0. When FindWorldSlot answers -1, `slot` becomes 0 and world 0 is used. `slot` is never negative
// on return, even when the result is null, so callers must test the pointer and not the slot.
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

// Null has two causes: no game player has this number, or it has no player in this world slot. The
// side number is passed on unchecked, so callers hold it to 0 to 15 first.
CPlayer* SidePlayer(int32_t side, int32_t worldSlot)
{
    const CGamePlayer* gamePlayer = CGame::GetPlayer(side);
    return gamePlayer != nullptr ? gamePlayer->GetPlayer(worldSlot) : nullptr;
}

// An object counts only while it is both linked and active. The grid walks below put each object
// they meet through this test, and a null pointer is simply not alive.
bool IsAlive(const CGeneric* object)
{
    return object != nullptr && object->IsLinked() && object->IsActive();
}

// Totals of one side in one world, which CountSide adds up from zero. `distance` is the plain sum
// over the units; SideSummaryLine makes the mean of it and has to mind a side with no units.
struct SideTotals
{
    int32_t units = 0;
    int32_t hitPoints = 0;
    int64_t distance = 0;
    // Units held by a freeze (their paralysis counting).
    int32_t frozen = 0;
    // The side's live buildings on the map, their hit points and their most.
    int32_t buildings = 0;
    int64_t buildingHitPoints = 0;
    int64_t buildingMaxHitPoints = 0;
};

// Octagonal distance in cells: the longer axis and half the shorter.
int32_t OctagonalCells(int32_t dx, int32_t dy)
{
    // The signs go first, so the direction does not matter. The halving is whole-number division:
    // dx=-6, dy=3 gives 6 + 1 = 7, and dx=4, dy=4 gives 4 + 2 = 6, where the straight line would
    // be about 5.7.
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Calls f(unit) for every live unit of the player on the world's map, bucket by bucket (the same order on every
// machine).
template <class F>
void ForEachSideUnit(const CW& world, const CPlayer* player, F&& f)
{
    // The walk takes buckets of 4 by 4 cells, so cell bounds are shifted right by 2. The far edges
    // are rounded up, or the last cells of a world whose edge is no multiple of 4 would be missed:
    // right=130 gives 133 >> 2 = 33, and its last cell, 129, lies in bucket 32.
    const CInt4& rect = world.m_rect;
    objectgrid::Walk(rect.left >> 2, rect.top >> 2, (rect.right + 3) >> 2, (rect.bottom + 3) >> 2, true,
                     [player, &f](CGeneric* object)
                     {
                         // The class test lets the callbacks treat what they get as a CMoveable,
                         // as CountSide and ConsoleAttachScript do without a further check.
                         // Without it they would be handed buildings too.
                         if (IsAlive(object) && object->GetPlayer() == player &&
                             IsA(object->GetClassId(), ClassIds::Moveable))
                             f(object);
                     });
}

SideTotals CountSide(CPlayer& player, const CW& world, int32_t side)
{
    SideTotals totals;
    // The start cell comes from the level's player table, which is indexed by the side number.
    // Each unit's distance is measured from there, wherever the unit was made.
    const SLevelPlayer& start = world.m_LevelInfo.m_aPlayers[side];
    ForEachSideUnit(world, &player,
                    [&totals, &start](CGeneric* unit)
                    {
                        ++totals.units;
                        totals.hitPoints += unit->GetHitPoints();
                        if (const CMoveable* moveable = unit->AsMoveable(); moveable->paralysisTicks > 0)
                            ++totals.frozen;
                        const CShort3& at = unit->GetPosition();
                        totals.distance += OctagonalCells(at.GetCellX() - start.x, at.GetCellY() - start.y);
                    });
    const CInt4& rect = world.m_rect;
    // Buildings need a walk of their own, because ForEachSideUnit passes on moveable objects only.
    // The bounds and the IsAlive test are the same, so both halves of the totals follow one rule.
    objectgrid::Walk(rect.left >> 2, rect.top >> 2, (rect.right + 3) >> 2, (rect.bottom + 3) >> 2, true,
                     [&totals, &player](CGeneric* object)
                     {
                         if (!IsAlive(object) || object->GetPlayer() != &player ||
                             !IsA(object->GetClassId(), ClassIds::Building))
                             return;
                         ++totals.buildings;
                         totals.buildingHitPoints += object->GetHitPoints();
                         totals.buildingMaxHitPoints += object->GetMaxHitPoints();
                     });
    return totals;
}

// The blocks of the world's rectangle, on both levels, that the side has discovered.
int32_t DiscoveredBlocks(const CW& world, const CGamePlayer& side)
{
    // The ends of `blocks` are inclusive, unlike the right and bottom of m_rect, hence the <= in
    // both loops.
    const CInt4 blocks = WorldBlocks(world);
    int32_t discovered = 0;
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        for (int32_t by = blocks.top; by <= blocks.bottom; ++by)
        {
            // A set bit of the side in hiddenMask means the block is still hidden from it, so a
            // block counts when the bit is clear. Levels count apart: a block discovered on both
            // adds 2.
            for (int32_t bx = blocks.left; bx <= blocks.right; ++bx)
                discovered += (CellLayers().hiddenMask[level][BlockIndex(bx, by)] & side.m_iff) == 0 ? 1 : 0;
        }
    }
    return discovered;
}

// "TYPE HP/MAXHP" of a unit or a saved unit record, for the trace.
CStr UnitText(int32_t type, int32_t hitPoints, int32_t maxHitPoints)
{
    // A type without a record, or a record without a name, shows as "?", since a null name must
    // not reach %s.
    const CParRecord* record = CParamDatabase::Instance().GetRecord(type);
    const char* name = record != nullptr && record->GetName() != nullptr ? record->GetName() : "?";
    return StrFormat("%s %d/%d", name, hitPoints, maxHitPoints);
}

// Writes a line to the trace log and the console.
void Tell(const CStr& line)
{
    TraceLogText(line + "\n");
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(line);
}

// The first live object, bucket by bucket, that stands on the cell or whose footprint covers it at its level; null
// when none does. A footprint reaches at most into the buckets next to its own.
CGeneric* ObjectAtCell(const CW& world, int32_t x, int32_t y, int32_t level)
{
    const CInt4& rect = world.m_rect;
    // The near edge is one bucket before the cell's own and the far edge two after it, the end
    // itself being left out: x=10 lies in bucket 2, so buckets 1, 2 and 3 are walked. Near the
    // border the range is clipped to the world: x=1 gives -1, which is raised to rect.left >> 2.
    const int32_t bx0 = std::max(rect.left >> 2, (x >> 2) - 1);
    const int32_t by0 = std::max(rect.top >> 2, (y >> 2) - 1);
    const int32_t bx1 = std::min((rect.right + 3) >> 2, (x >> 2) + 2);
    const int32_t by1 = std::min((rect.bottom + 3) >> 2, (y >> 2) + 2);
    CGeneric* found = nullptr;
    objectgrid::Walk(bx0, by0, bx1, by1, true,
                     [&found, x, y, level](CGeneric* object)
                     {
                         // The callback returns nothing and so cannot end the walk; objects met
                         // after a hit are passed over here, which is what makes the first one
                         // win. The class test also backs the cast to CMapObject further down.
                         if (found != nullptr || !IsAlive(object) || !IsA(object->GetClassId(), ClassIds::MapObject))
                             return;
                         // An object without a footprint of its own stands on its own cell.
                         const CShort3& at = object->GetPosition();
                         const bool ownCell = at.GetCellX() == x && at.GetCellY() == y && at.GetLevel() == level;
                         if (ownCell || static_cast<CMapObject*>(object)->OccupiesCell(x, y, level))
                             found = object;
                     });
    return found;
}

// The live object of the type nearest the cell (octagonal cells; the first met of equals) that the side owns, or
// with `foe` that a side not allied with it owns; null when there is none.
CGeneric* NearestOfSide(const CW& world, CPlayer* player, int32_t type, int32_t x, int32_t y, bool foe = false)
{
    const auto counts = [player, foe](CGeneric* object)
    {
        CPlayer* owner = object->GetPlayer();
        if (!foe)
            return owner == player;
        // The alliance is asked from the given player's view alone: the owner's bit is looked up
        // in the player's mask, not the other way round. Objects that belong to nobody are no
        // foes, and the player's own are left out before the mask is asked.
        return owner != nullptr && owner != player && (owner->GetIff() & player->GetAllianceMask()) == 0;
    };
    const CInt4& rect = world.m_rect;
    CGeneric* nearest = nullptr;
    int32_t best = 0;
    objectgrid::Walk(rect.left >> 2, rect.top >> 2, (rect.right + 3) >> 2, (rect.bottom + 3) >> 2, true,
                     [&](CGeneric* object)
                     {
                         if (!IsAlive(object) || object->GetTypeId() != type || !counts(object))
                             return;
                         const CShort3& at = object->GetPosition();
                         const int32_t distance = OctagonalCells(at.GetCellX() - x, at.GetCellY() - y);
                         // `best` means nothing until `nearest` is set, so the null test comes
                         // first. The strict comparison keeps the first object met at equal
                         // distance, and since the walk has a fixed order, peers that run the same
                         // line choose the same object.
                         if (nearest == nullptr || distance < best)
                         {
                             nearest = object;
                             best = distance;
                         }
                     });
    return nearest;
}

// The object type a console line names, or -1 (unknown names included).
int32_t TypeNamed(std::string_view word)
{
    // A view into the line has no terminating zero behind it, so the lookup by C string needs a
    // copy.
    const std::string name(word);
    return CParamDatabase::Instance().FindRecordByName(name.c_str());
}

// The side of a line that changes a side: refused in network games but for the computer's sides in test runs (whose
// scripts run on every peer at the same game tick), and for a side without a player in the shown world.
CPlayer* SideOfLine(const char* command, std::string_view word)
{
    // The tests are chained so that each can rely on those before it: CommandWorld must have
    // filled `slot` before SidePlayer reads it, and the number must be in range before it is used
    // as a side. A player declared in one condition stays in scope for the branches after it,
    // which is how the last else can return it.
    const bool network = CGame::GetState() == CGame::StateNetwork;
    int32_t slot = 0;
    int64_t side = 0;
    if (network && !IsTestRun())
        Refuse("%s: not in a network game", command);
    else if (CommandWorld(slot) == nullptr)
        Refuse("%s: no game is running", command);
    else if (!ReadConsoleNumber(word, 0, SideCount - 1, side))
        Refuse("%s: the side must be 0 to 15", command);
    else if (CPlayer* player = SidePlayer(static_cast<int32_t>(side), slot); player == nullptr)
        Refuse("%s: side %d does not play in this world", command, static_cast<int32_t>(side));
    else if (const CGamePlayer* owner = CGame::GetPlayer(static_cast<int32_t>(side));
             network && (owner == nullptr || owner->m_control != CGamePlayer::ControlComputer))
        Refuse("%s: side %d is played by a person in this network game", command, static_cast<int32_t>(side));
    else
        return player;
    // Each refusal arrives here with its message already written, so the caller just returns 0. A
    // non-null result also tells the caller that CommandWorld has a world at this moment, and
    // several handlers rely on that.
    return nullptr;
}

// The player table names the development data's banners for the first four sides when the data holds them.
void GiveDemoBanners()
{
    // Cleared first, so that a name left by an earlier start does not stay for a side whose banner
    // is absent now.
    ClearPlayerTableBanners();
    for (int32_t side = 0; side < DemoBannerCount; ++side)
    {
        const CStr name = DemoBannerName(side);
        CStr path;
        FormatResourcePath(path, StrTexturesFolder, name.c_str());
        CSWDFileInfo info;
        // What counts is whether the lookup finds the file; `info` is not read afterwards.
        if (CSWDFileSystem::Instance().Lookup(path, info) != nullptr)
            PlayerTableBanner(side) = name;
    }
}

// Reads the line, fills the banner table, starts the mission and then counts its units. "NAME"
// alone gives side 0 and no seed, "NAME 3 77" gives side 3 with seed 77, "NAME -1" is refused and
// "NAME -1 77" starts a network game. When the start answers 0, so does this function, and the
// unit counts of the mission before stay as they were.
int32_t StartMissionLine(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.empty() || words.size() > 3)
        return Refuse("Game.StartMission: give NAME [SIDE [SEED]]");
    if (words[0].size() > MaxMissionName)
        return Refuse("Game.StartMission: a mission name has at most %d characters",
                      static_cast<int32_t>(MaxMissionName));
    int64_t side = 0;
    if (words.size() >= 2 && !ReadConsoleNumber(words[1], -1, SideCount - 1, side))
        return Refuse("Game.StartMission: the side must be 0 to 15, or -1 for a network game");
    // Each peer starts the mission by running the line itself, so the seed has to stand in the
    // line for all of them to use the same one.
    if (side == -1 && words.size() != 3)
        return Refuse("Game.StartMission: a network game (side -1) needs its seed");
    int64_t seed = 0;
    if (words.size() == 3 && !ReadConsoleNumber(words[2], 0, MaxWord, seed))
        return Refuse("Game.StartMission: the seed must be 0 to 4294967295");
    const std::string name(words[0]);
    const uint32_t seedWord = static_cast<uint32_t>(seed);
    GiveDemoBanners();
    // Side -1: every peer of the session that runs the line starts the mission as one network game.
    const int32_t started =
        side == -1 ? StartNetworkMission(name.c_str(), seedWord)
                   : StartMissionAsSide(name.c_str(), static_cast<int32_t>(side), words.size() == 3 ? &seedWord : nullptr);
    if (started == 0)
        return 0;
    // Counting needs the new world and its units, so it can only follow a start that worked.
    RememberSidesAtStart();
    return 1;
}

} // namespace

// Works like StartMissionLine, but takes no side and leaves the banner table alone. One message
// answers a missing name, a name that is too long and a line with too many words.
int32_t ConsoleStartQuest(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.empty() || words.size() > 2 || words[0].size() > MaxMissionName)
        return Refuse("Game.StartQuest: give NAME [SEED]");
    int64_t seed = 0;
    if (words.size() == 2 && !ReadConsoleNumber(words[1], 0, MaxWord, seed))
        return Refuse("Game.StartQuest: the seed must be 0 to 4294967295");
    const std::string name(words[0]);
    const uint32_t seedWord = static_cast<uint32_t>(seed);
    // A null pointer stands for "no seed", because 0 is a seed that a line may give: "NAME 0"
    // passes the address of a zero, "NAME" passes null.
    if (StartQuest(name.c_str(), words.size() == 2 ? &seedWord : nullptr) == 0)
        return 0;
    RememberSidesAtStart();
    return 1;
}

int32_t ConsoleStartMission(const char* text)
{
    return StartMissionLine(text);
}

// Works in four stages: it tells the form of the line by its word count and keywords, turns words
// into numbers and types, looks up the player and the objects named, and then builds one CCommand
// with a list of takers for AddCommand. Nearly all refusals come before the command exists and
// have nothing to clean up; keep new checks there too.
int32_t ConsoleOrderSide(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    // A command between two cells (a bridge laid from one bank to the other, a fire wall cast at a cell facing the
    // second cell's x) names its second cell after "to", and may keep the command to the side's units of a type.
    const bool twoCells = (words.size() == 9 || words.size() == 10) && words[5] == "to";
    // A command on an object names it after the cell: "object" (what stands there) or "nearest TYPE" (the side's
    // own object of the type nearest the cell); a unit type after that keeps the command to the side's units of it.
    const bool namesObject = words.size() >= 6 && (words[5] == "object" || words[5] == "nearest" || words[5] == "foe");
    // Word counts keep the forms apart. "object" makes 6 words, or 7 with a unit type; "nearest
    // TYPE" and "foe TYPE" make 7, or 8 with a unit type. One of these keywords with another count
    // leaves `targeted` false, and the length test below refuses the line.
    const bool onObject = namesObject && words[5] == "object" && words.size() <= 7;
    const bool onFoe = namesObject && words[5] == "foe";
    // "foe" shares this flag with "nearest"; onFoe changes only whose objects NearestOfSide looks
    // at, and the wording of the refusal.
    const bool onNearest = namesObject && words[5] != "object" && words.size() >= 7 && words.size() <= 8;
    const bool targeted = onObject || onNearest;
    // "one UNITTYPE" after the cell: only the side's unit of the type nearest the cell takes the command.
    const bool onlyOne = words.size() == 7 && words[5] == "one";
    // "PARAM TYPE by RECEIVER" after the cell: the side's own object of the receiver type nearest the cell alone takes
    // the command, a building too (a factory told to research an update, 338).
    const bool byReceiver = words.size() == 9 && !namesObject && words[5] != "to" && words[7] == "by";
    // Five words are the least, and seven the most for the plain form; longer lines pass only as
    // one of the named forms. The test must come before the parsing, which reads words[0] to
    // words[4] without asking the size again.
    if (words.size() < 5 || (words.size() > 7 && !twoCells && !targeted && !byReceiver) || (namesObject && !targeted))
        return Refuse("Game.OrderSide: give SIDE COMMAND X Y LEVEL [PARAM [TYPE]], SIDE COMMAND X Y LEVEL to X Y "
                      "LEVEL [UNITTYPE], SIDE COMMAND X Y LEVEL object [UNITTYPE], SIDE COMMAND X Y LEVEL "
                      "nearest|foe TYPE [UNITTYPE], SIDE COMMAND X Y LEVEL one UNITTYPE or SIDE COMMAND X Y LEVEL "
                      "PARAM TYPE by RECEIVERTYPE");
    // In a network game every peer would have to run the same line at the same tick: only test runs do (their
    // scripts run on every peer at the same game tick), and only for the computer's sides.
    const bool network = CGame::GetState() == CGame::StateNetwork;
    if (network && !IsTestRun())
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
    // The right and bottom edges lie just outside the world, so the last valid cell is one less: a
    // world from 0 to 128 takes cells 0 to 127.
    const CInt4& rect = world->m_rect;
    if (!ReadConsoleNumber(words[2], rect.left, rect.right - 1, x) ||
        !ReadConsoleNumber(words[3], rect.top, rect.bottom - 1, y))
        return Refuse("Game.OrderSide: the cell must lie inside the world (%d..%d, %d..%d)", rect.left, rect.right - 1,
                      rect.top, rect.bottom - 1);
    if (!ReadConsoleNumber(words[4], 0, DeepestLevel, level))
        return Refuse("Game.OrderSide: the level must be 0 or 1");
    // X, Y and level of the second cell, held to the same bounds as the first.
    int64_t to[3] = {};
    if (twoCells && (!ReadConsoleNumber(words[6], rect.left, rect.right - 1, to[0]) ||
                     !ReadConsoleNumber(words[7], rect.top, rect.bottom - 1, to[1])))
        return Refuse("Game.OrderSide: the second cell must lie inside the world (%d..%d, %d..%d)", rect.left,
                      rect.right - 1, rect.top, rect.bottom - 1);
    if (twoCells && !ReadConsoleNumber(words[8], 0, DeepestLevel, to[2]))
        return Refuse("Game.OrderSide: the second level must be 0 or 1");
    // Only the plain form and the "by" form have a number as words[5]; the others have a keyword
    // there and keep the parameter at 0, as does a line of five words.
    if (!twoCells && !targeted && !onlyOne && words.size() >= 6 && !ReadConsoleNumber(words[5], 0, MaxWord, param))
        return Refuse("Game.OrderSide: the parameter must be 0 to 4294967295");
    // words[6] names a type in three forms: after PARAM, after "one" and before "by". Targeted
    // lines are left out, since "object UNITTYPE" also makes seven words but its type picks the
    // takers and is read further down.
    const bool namesType = !targeted && (words.size() == 7 || byReceiver);
    const int32_t type = namesType ? TypeNamed(words[6]) : -1;
    if (namesType && type < 0)
        return Refuse("Game.OrderSide: there is no object type \"%s\"", std::string(words[6]).c_str());
    const int32_t receiverType = byReceiver ? TypeNamed(words[8]) : -1;
    if (byReceiver && receiverType < 0)
        return Refuse("Game.OrderSide: there is no object type \"%s\"", std::string(words[8]).c_str());
    // The object type of "nearest TYPE", and the unit type that alone takes a command on an object (-1: any).
    const size_t unitTypeWord = onNearest ? 7 : 6;
    const int32_t nearestType = onNearest ? TypeNamed(words[6]) : -1;
    if (onNearest && nearestType < 0)
        return Refuse("Game.OrderSide: there is no object type \"%s\"", std::string(words[6]).c_str());
    const bool namesUnitType = (targeted && words.size() > unitTypeWord) || (twoCells && words.size() == 10);
    // The place of the unit type depends on the form: index 9 after a second cell, 7 after
    // "nearest TYPE" or "foe TYPE", and 6 after "object". The refusal for a side without such
    // units uses the same index again.
    const size_t unitWord = twoCells ? 9 : unitTypeWord;
    const int32_t unitType = namesUnitType ? TypeNamed(words[unitWord]) : -1;
    if (namesUnitType && unitType < 0)
        return Refuse("Game.OrderSide: there is no object type \"%s\"", std::string(words[unitWord]).c_str());
    CPlayer* player = SidePlayer(static_cast<int32_t>(side), slot);
    if (player == nullptr)
        return Refuse("Game.OrderSide: side %d does not play in this world", static_cast<int32_t>(side));
    const CGamePlayer* owner = CGame::GetPlayer(static_cast<int32_t>(side));
    // The same rule as in SideOfLine, written out here a second time; a change to one has to be
    // made in the other.
    if (network && (owner == nullptr || owner->m_control != CGamePlayer::ControlComputer))
        return Refuse("Game.OrderSide: side %d is played by a person in this network game", static_cast<int32_t>(side));
    const auto cellX = static_cast<int32_t>(x);
    const auto cellY = static_cast<int32_t>(y);
    const auto cellLevel = static_cast<int32_t>(level);
    CGeneric* target = nullptr;
    // The assignment inside the condition runs only for a line with "object". In the forms without
    // a target the pointer stays null, and SetTarget is then not called.
    if (onObject && (target = ObjectAtCell(*world, cellX, cellY, cellLevel)) == nullptr)
        return Refuse("Game.OrderSide: no object stands at %d %d %d", cellX, cellY, cellLevel);
    if (onNearest && (target = NearestOfSide(*world, player, nearestType, cellX, cellY, onFoe)) == nullptr)
        return Refuse(onFoe ? "Game.OrderSide: no foe of side %d has a %s in this world"
                            : "Game.OrderSide: side %d has no %s in this world",
                      static_cast<int32_t>(side), std::string(words[6]).c_str());
    CGeneric* receiver = nullptr;
    // The receiver is sought among the side's own objects of whatever class, while ForEachSideUnit
    // is limited to units. This is how a building can be given a command.
    if (byReceiver && (receiver = NearestOfSide(*world, player, receiverType, cellX, cellY)) == nullptr)
        return Refuse("Game.OrderSide: side %d has no %s in this world", static_cast<int32_t>(side),
                      std::string(words[8]).c_str());
    if (unitType >= 0)
    {
        // Counting the takers before the command is made keeps this refusal free of cleanup.
        // Without the count, a unit type that the side does not have would lead to a command with
        // an empty list.
        int32_t takers = 0;
        ForEachSideUnit(*world, player,
                        [&takers, unitType](CGeneric* unit) { takers += unit->GetTypeId() == unitType; });
        if (takers == 0)
            return Refuse("Game.OrderSide: side %d has no %s in this world", static_cast<int32_t>(side),
                          std::string(words[unitWord]).c_str());
    }

    // From here on the function holds heap objects, first the command and then the unit list, so
    // each way out has to release the one and delete the other.
    auto* order = new CCommand(static_cast<uint16_t>(command));
    order->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(level));
    order->m_dwParam = static_cast<uint32_t>(param);
    if (twoCells)
        order->m_pos2 = CByte3(static_cast<uint8_t>(to[0]), static_cast<uint8_t>(to[1]), static_cast<uint8_t>(to[2]));
    // After "one" the type says who takes the command, so it must not go into the command as its
    // object type.
    if (type >= 0 && !onlyOne)
        order->m_dwObjID = type;
    // A targeted line leaves `type` at -1, so a command gets an object type from the line or a
    // target, but not both.
    if (target != nullptr)
        order->SetTarget(target);
    auto* units = new CPlayerUnitList;
    CGeneric* nearest = nullptr;
    int32_t best = 0;
    // One walk serves all forms. With "by" it does nothing, because the receiver is already known;
    // with "one" it only remembers the nearest unit; otherwise it lists each live unit, or just
    // those of the unit type when one is named.
    ForEachSideUnit(*world, player,
                    [&, units, unitType](CGeneric* unit)
                    {
                        if (byReceiver)
                            return;
                        if (onlyOne)
                        {
                            const CShort3& at = unit->GetPosition();
                            const int32_t distance = OctagonalCells(at.GetCellX() - cellX, at.GetCellY() - cellY);
                            // Ties go to the unit met first: with units of the type at distances
                            // 7, 5 and 5, the second one is kept.
                            if (unit->GetTypeId() == type && (nearest == nullptr || distance < best))
                            {
                                nearest = unit;
                                best = distance;
                            }
                            return;
                        }
                        if (unitType >= 0 && unit->GetTypeId() != unitType)
                            return;
                        // A unit gets a reference of its own before it enters the list; the single
                        // taker below is treated the same way.
                        unit->AddRef();
                        units->Add(unit);
                    });
    // The one refusal that comes after the command and the list exist, so both must go before it
    // returns. The list is still empty at this point, because "one" adds nothing during the walk.
    if (onlyOne && nearest == nullptr)
    {
        delete units;
        order->Release();
        return Refuse("Game.OrderSide: side %d has no %s in this world", static_cast<int32_t>(side),
                      std::string(words[6]).c_str());
    }
    // The receiver takes the place of the nearest unit, so that both forms with a single taker
    // share the adding code below.
    if (receiver != nullptr)
        nearest = receiver;
    if (nearest != nullptr)
    {
        nearest->AddRef();
        units->Add(nearest);
    }
    // AddCommand gets the address of the list pointer and could change it; the delete that follows
    // then acts on what the pointer holds by that time, and deleting null does nothing. An empty
    // list is no reason to refuse in the plain form, so a side without units can still be given
    // the commands meant for the side itself.
    player->AddCommand(order, &units);
    delete units;
    order->Release();
    return 1;
}

// Lowers the hit points of each live object of the type, buildings included, and refuses when the
// side has none. The line by itself brings no object down to 0, since at least 1 is left to each
// that had any.
int32_t ConsoleDamageSide(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 3)
        return Refuse("Game.DamageSide: give SIDE AMOUNT TYPE");
    CPlayer* player = SideOfLine("Game.DamageSide", words[0]);
    if (player == nullptr)
        return 0;
    int64_t amount = 0;
    if (!ReadConsoleNumber(words[1], 1, MaxCommand, amount))
        return Refuse("Game.DamageSide: the amount must be 1 to 65535");
    const int32_t type = TypeNamed(words[2]);
    if (type < 0)
        return Refuse("Game.DamageSide: there is no object type \"%s\"", std::string(words[2]).c_str());
    int32_t slot = 0;
    // SideOfLine has just refused the line if there is no world, so this second call goes without
    // a null test.
    const CW* world = CommandWorld(slot);
    const CInt4& rect = world->m_rect;
    // The objects are gathered first and changed after the walk, so that no effect of SetHitPoints
    // can alter the grid while it is being walked.
    std::vector<CMapObject*> hit;
    objectgrid::Walk(rect.left >> 2, rect.top >> 2, (rect.right + 3) >> 2, (rect.bottom + 3) >> 2, true,
                     [&hit, player, type](CGeneric* object)
                     {
                         if (IsAlive(object) && object->GetPlayer() == player && object->GetTypeId() == type &&
                             IsA(object->GetClassId(), ClassIds::MapObject))
                             hit.push_back(static_cast<CMapObject*>(object));
                     });
    if (hit.empty())
        return Refuse("Game.DamageSide: side %s has no %s in this world", std::string(words[0]).c_str(),
                      std::string(words[2]).c_str());
    for (CMapObject* object : hit)
    {
        // Signed arithmetic lets the difference drop below zero before it is raised: 40 less 15
        // leaves 25, while 40 less 100 gives -60 and becomes 1.
        const int32_t left = std::max<int32_t>(1, object->GetHitPoints() - static_cast<int32_t>(amount));
        // The second bound keeps the line from healing. An object at 0 gets 1 from the line above,
        // and the smaller of 1 and 0 leaves it at 0.
        object->SetHitPoints(static_cast<uint16_t>(std::min<int32_t>(left, object->GetHitPoints())));
    }
    return 1;
}

int32_t ConsoleSideRule(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    const bool typed = words.size() == 4;
    // Money takes three words and no type, the other rules four with a type. The comparison holds
    // for "money" with a type and for another rule without one, and both are refused. So limit and
    // room reach their calls with a type that the test below has found to exist.
    if (words.size() < 3 || words.size() > 4 || (words[1] == "money") == typed)
        return Refuse("Game.SideRule: give SIDE money AMOUNT, SIDE limit VALUE TYPE or SIDE room VALUE TYPE");
    CPlayer* player = SideOfLine("Game.SideRule", words[0]);
    if (player == nullptr)
        return 0;
    int64_t value = 0;
    // -1 passes here for the sake of "limit", which hands it on. With "money" or "room" it fails
    // the value test in the chain and ends at the last refusal.
    if (!ReadConsoleNumber(words[2], -1, MaxLimit, value))
        return Refuse("Game.SideRule: the value must be -1 to 2147483647");
    const int32_t type = typed ? TypeNamed(words[3]) : -1;
    if (typed && type < 0)
        return Refuse("Game.SideRule: there is no object type \"%s\"", std::string(words[3]).c_str());
    if (words[1] == "money" && value >= 0)
    {
        // The side's money, its maximum raised to hold it.
        player->m_money = static_cast<float>(value);
        // Raised before OnMoneyChanged is called, so the money does not stand above its maximum at
        // that moment: 5000 with a maximum of 2000 makes both 5000, while a maximum of 9000 stays.
        player->m_moneyMaximum = std::max(player->m_moneyMaximum, player->m_money);
        player->OnMoneyChanged();
    }
    else if (words[1] == "limit")
        player->SetMaxCountLimitForObject(type, static_cast<int32_t>(value));
    else if (words[1] == "room" && value >= 0)
        player->SetMaxUnitsCountInBuilding(type, static_cast<int32_t>(value));
    else
        return Refuse("Game.SideRule: no rule \"%s\" of that value", std::string(words[1]).c_str());
    return 1;
}

// Takes the unit counts that later summaries show as the start values. All are set to -1 first, so
// a side without a player, or a missing world, keeps no number from the mission before. It belongs
// right after a mission has loaded; a call in the middle of one would move the values that the
// summary compares with.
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

// The side's towers and manned gates with a unit on top.
int32_t MannedTowers(CPlayer& player)
{
    // The list pointer may be null, which the loop condition covers; the answer is then 0.
    CPlayerUnitList* buildings = *player.GetBuildings();
    int32_t manned = 0;
    for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize(); ++i)
    {
        // Entries that are no CBuilding come out of the cast as null and are passed over.
        auto* building = dynamic_cast<CBuilding*>((*buildings)[i]);
        if (building != nullptr && building->IsActive() && building->IsTowerBuilding() && building->HasTowerUnit() != 0)
            ++manned;
    }
    return manned;
}

// What the side's record counts: buildings built, units created, units and buildings lost, the units and buildings
// of other sides it destroyed, the money its harvesters brought, and whose units it destroyed ("side:count", "-" for
// none).
static std::string StatisticsText(const CPlayerStatistics& record, int32_t side)
{
    // The money its harvesters moved in.
    constexpr int32_t HarvestedMoney = CPlayerStatistics::TypeMoneyEarned + 1;
    // Both sums and the kill list cover the other sides only; what the side destroyed of its own
    // is left out.
    int32_t units = 0;
    int32_t buildings = 0;
    std::string kills;
    for (int32_t owner = 0; owner < CPlayerStatistics::Sides; ++owner)
    {
        if (owner == side)
            continue;
        units += record.m_unitsDestroyed[owner];
        buildings += record.m_buildingsDestroyed[owner];
        // The first entry goes in bare and later ones follow a comma: 3 units of side 1 and 5 of
        // side 4 give "1:3,4:5". A side that lost nothing but buildings shows in the total and not
        // in this list.
        if (record.m_unitsDestroyed[owner] != 0)
            kills += StrFormat(kills.empty() ? "%d:%d" : ",%d:%d", owner, record.m_unitsDestroyed[owner]).c_str();
    }
    // In both `lost` and `destroyed` the units come first and the buildings second. The text
    // begins with a blank because it is appended to the summary line.
    return StrFormat(" built=%d created=%d lost=%d/%d destroyed=%d/%d harvested=%d kills=%s", record.m_buildingsBuilt,
                     record.m_unitsCreated, record.m_unitsLostByDeath, record.m_buildingsLost, units, buildings,
                     record.GetValue(HarvestedMoney), kills.empty() ? "-" : kills.c_str())
        .c_str();
}

// Builds the one-line report of a side in the given world, which need not be the current one. The
// result is empty for a null world, a world without a slot, a side outside 0 to 15 and a side with
// no player there. Some groups of fields are appended only when their data exists, so whoever
// reads the line should go by the field names and not by position.
std::string SideSummaryLine(CW* world, int32_t side)
{
    const int32_t slot = world != nullptr ? CGame::FindWorldSlot(world) : -1;
    CPlayer* player = slot >= 0 && side >= 0 && side < SideCount ? SidePlayer(side, slot) : nullptr;
    if (player == nullptr)
        return {};
    const SideTotals totals = CountSide(*player, *world, side);
    // -1 means the side was not counted when the mission started. The line then shows the present
    // count twice, as in 12/12.
    const int32_t atStart = s_unitsAtStart[static_cast<size_t>(side)];
    // The mean is cut to whole cells: distances of 4, 7 and 9 give 20 / 3 = 6. A side without
    // units gets 0, since the division must not run with a zero count.
    const int32_t distance = totals.units > 0 ? static_cast<int32_t>(totals.distance / totals.units) : 0;
    // The casts are there for %lld, because int64_t is not long long on every platform.
    std::string line =
        StrFormat("Side %d: units=%d/%d hp=%d dist=%d money=%d towers=%d artefacts=%d buildings=%d bhp=%lld/%lld", side,
                  totals.units, atStart < 0 ? totals.units : atStart, totals.hitPoints, distance,
                  player->GetWholeMoney(), MannedTowers(*player), player->m_artefactsCollected, totals.buildings,
                  static_cast<long long>(totals.buildingHitPoints), static_cast<long long>(totals.buildingMaxHitPoints))
            .c_str();
    line += StrFormat(" frozen=%d score=%d", totals.frozen, CurrentScoreOf(*player)).c_str();
    // Its allies, the blocks of the world it has discovered, and its update lines under research and researched.
    if (const CGamePlayer* owner = player->GetGamePlayer(); owner != nullptr)
    {
        // An update entry has two marks of its own, each -1 when unset, so one entry may add to
        // either count or to both.
        int32_t running = 0;
        int32_t researched = 0;
        for (const SUpdateEntry& entry : owner->m_aUpdates)
        {
            running += entry.inProgress != -1 ? 1 : 0;
            researched += entry.researched != -1 ? 1 : 0;
        }
        line += StrFormat(" allies=0x%04x seen=%d updates=%d/%d", owner->m_allies, DiscoveredBlocks(*world, *owner),
                          running, researched)
                    .c_str();
    }
    line += StatisticsText(player->m_statistics, side);
    // A side with a role-playing character: what its unit last wrote back (level and experience, money, carried
    // artefacts, pieces in the depot, equipment and the ten skill levels).
    if (const CGamePlayer* owner = CGame::GetPlayer(side); owner != nullptr && owner->m_rpgData.m_typeId != -1)
    {
        const CRPGCharacterData& record = owner->m_rpgData;
        // A depot entry stands for `count` pieces, so the counts are added up: entries of 2 and 3
        // give stored=5. The items and gear fields are plain list sizes instead.
        int32_t stored = 0;
        for (const CRPGCharacterData::DepotEntry& entry : record.m_depot)
            stored += entry.count;
        line += StrFormat(" level=%d exp=%d gold=%d items=%d stored=%d gear=%d skills=", record.m_nLevel,
                          static_cast<int32_t>(record.m_dExperience), record.m_nMoney, record.m_artefacts.GetSize(),
                          stored, record.m_equipment.GetSize())
                    .c_str();
        for (int32_t skill = 0; skill < CRPGCharacterData::Skills; ++skill)
            line += StrFormat(skill == 0 ? "%d" : ",%d", record.m_anSkillLevel[skill]).c_str();
    }
    return line;
}

int32_t ConsoleSummary()
{
    int32_t slot = 0;
    CW* world = CommandWorld(slot);
    if (world == nullptr)
        return Refuse("Game.Summary: no game is running");
    // The sides the mission starts; every side with a player when it sets none.
    uint32_t started = 0;
    // Bit n of `started` is set when the level data marks side n: marks on sides 0 and 2 give
    // binary 101. With no mark at all the mask stays 0, and the loop below then filters nothing
    // out.
    for (int32_t side = 0; side < SideCount; ++side)
    {
        if ((world->m_LevelInfo.m_aPlayers[side].dwFlags & CLevelInfo::PlayerStartSet) != 0)
            started |= 1u << side;
    }
    for (int32_t side = 0; side < SideCount; ++side)
    {
        if (started != 0 && (started & (1u << side)) == 0)
            continue;
        // A marked side can still lack a player in this world; its line comes back empty and
        // nothing is printed for it.
        const std::string line = SideSummaryLine(world, side);
        if (line.empty())
            continue;
        // The line is passed as an argument and not as the format, so a percent sign in it would
        // be printed as it stands.
        TraceLog("%s\n", line.c_str());
        if (CConsole* console = CConsole::GetInstance())
            console->PrintText(line.c_str());
    }
    return 1;
}

// Takes the side's first empty tower in list order as the target of one command and lists the live
// units of the type as its takers. Which of them goes up is settled where the command is carried
// out, not here.
int32_t ConsoleManTower(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 2)
        return Refuse("Game.ManTower: give SIDE TYPE");
    CPlayer* player = SideOfLine("Game.ManTower", words[0]);
    if (player == nullptr)
        return 0;
    const int32_t type = TypeNamed(words[1]);
    if (type < 0)
        return Refuse("Game.ManTower: there is no object type \"%s\"", std::string(words[1]).c_str());
    int32_t slot = 0;
    CW* world = CommandWorld(slot);
    CBuilding* tower = nullptr;
    CPlayerUnitList* buildings = *player->GetBuildings();
    // The test of `tower` ends the loop at the first match.
    for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize() && tower == nullptr; ++i)
    {
        auto* building = dynamic_cast<CBuilding*>((*buildings)[i]);
        // Stricter than MannedTowers, which does not ask IsPlaced: an empty tower that is active
        // but not placed is neither counted there nor chosen here.
        if (building != nullptr && building->IsActive() && building->IsPlaced() && building->IsTowerBuilding() &&
            building->HasTowerUnit() == 0)
            tower = building;
    }
    if (world == nullptr || tower == nullptr)
        return Refuse("Game.ManTower: side %s has no empty tower", std::string(words[0]).c_str());
    auto* order = new CCommand(static_cast<uint16_t>(CPlayer::CommandSendOneUnit));
    order->SetTarget(tower);
    auto* units = new CPlayerUnitList;
    ForEachSideUnit(*world, player,
                    [units, type](CGeneric* unit)
                    {
                        if (unit->GetTypeId() != type)
                            return;
                        unit->AddRef();
                        units->Add(unit);
                    });
    // The same hand-over as in ConsoleOrderSide: the list pointer goes in by address, and
    // afterwards the list is deleted and the command released here.
    player->AddCommand(order, &units);
    delete units;
    order->Release();
    return 1;
}

// Saves through the side's CGamePlayer and then looks the buffer up again to list its records, so
// the trace shows what the buffer holds and not just how many units were counted.
int32_t ConsoleSaveUnits(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 2)
        return Refuse("Game.SaveUnits: give SIDE BUFFER");
    CPlayer* player = SideOfLine("Game.SaveUnits", words[0]);
    if (player == nullptr)
        return 0;
    int64_t buffer = 0;
    // Negative buffer numbers are as good as others. The range only keeps the later cast to
    // int32_t from changing the number.
    if (!ReadConsoleNumber(words[1], MinBuffer, MaxBuffer, buffer))
        return Refuse("Game.SaveUnits: the buffer must be a whole number");
    CGamePlayer* side = player->GetGamePlayer();
    const int32_t saved = side->SaveUnits(player, static_cast<int32_t>(buffer), 0, -1, 0);
    Tell(StrFormat("Game.SaveUnits: side %d saved %d units into buffer %d", side->m_number, saved,
                   static_cast<int32_t>(buffer)));
    if (const SSavedUnitsBuffer* saving = side->FindSavedUnitsBuffer(static_cast<int32_t>(buffer)))
    {
        for (const SSavedUnitRecord& record : saving->records)
            Tell("Game.SaveUnits: saved " + UnitText(record.type, record.hitPoints, record.maxHitPoints));
    }
    return 1;
}

// RestoreUnitsAt answers with a number only, so the handler finds the restored units itself, by
// comparing the side's unit list from before the call with the one after it.
int32_t ConsoleRestoreUnits(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 4)
        return Refuse("Game.RestoreUnits: give SIDE BUFFER X Y");
    CPlayer* player = SideOfLine("Game.RestoreUnits", words[0]);
    if (player == nullptr)
        return 0;
    int64_t buffer = 0;
    if (!ReadConsoleNumber(words[1], MinBuffer, MaxBuffer, buffer))
        return Refuse("Game.RestoreUnits: the buffer must be a whole number");
    // The bounds come from the player's own world. SideOfLine has already chosen that player by
    // world slot, so CommandWorld is not needed again.
    const CInt4& rect = player->GetWorld()->m_rect;
    int64_t x = 0;
    int64_t y = 0;
    if (!ReadConsoleNumber(words[2], rect.left, rect.right - 1, x) ||
        !ReadConsoleNumber(words[3], rect.top, rect.bottom - 1, y))
        return Refuse("Game.RestoreUnits: the cell must lie inside the world (%d..%d, %d..%d)", rect.left,
                      rect.right - 1, rect.top, rect.bottom - 1);
    CGamePlayer* side = player->GetGamePlayer();
    // Asked up front, so that a wrong buffer number gets a message of its own and not a count.
    if (side->FindSavedUnitsBuffer(static_cast<int32_t>(buffer)) == nullptr)
        return Refuse("Game.RestoreUnits: side %d has no buffer %d", side->m_number, static_cast<int32_t>(buffer));
    // The units the side had before, so that the restored ones can be told apart in its list.
    std::vector<CGeneric*> before;
    if (CPlayerUnitList* units = *player->GetUnits())
        before.assign(units->begin(), units->end());
    // The binary search further down needs this order. The pointers in `before` are only compared
    // and never followed, which is why they take no references.
    std::sort(before.begin(), before.end());
    const int32_t restored = side->RestoreUnitsAt(player, static_cast<int32_t>(buffer), static_cast<int32_t>(x),
                                                  static_cast<int32_t>(y), 0, 1);
    Tell(StrFormat("Game.RestoreUnits: side %d restored %d units of buffer %d", side->m_number, restored,
                   static_cast<int32_t>(buffer)));
    // Fetched again after the call, since a side that had no list before may have one now.
    if (CPlayerUnitList* units = *player->GetUnits())
    {
        for (CGeneric* unit : *units)
        {
            // A live unit that is missing from the sorted list was not there before the restore,
            // so it is traced as a new one.
            if (IsAlive(unit) && !std::binary_search(before.begin(), before.end(), unit))
            {
                const CShort3& at = unit->GetPosition();
                Tell("Game.RestoreUnits: restored " +
                     UnitText(unit->GetTypeId(), unit->GetHitPoints(), unit->GetMaxHitPoints()) +
                     StrFormat(" at %d %d", at.GetCellX(), at.GetCellY()));
            }
        }
    }
    return 1;
}

// Refuses network games outright, without the exception for test runs that SideOfLine makes. It
// asks for world 0 and not for the current world, then finds the mission by name and loads it in
// place of the running one.
int32_t ConsoleNextMission(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 1 || words[0].size() > MaxMissionName)
        return Refuse("Game.NextMission: give NAME");
    if (CGame::GetState() == CGame::StateNetwork)
        return Refuse("Game.NextMission: not in a network game");
    if (CGame::GetWorld(0) == nullptr)
        return Refuse("Game.NextMission: no game is running");
    const std::string name(words[0]);
    const CGuid mission = CGuid::FromBytes(GetResourceFileGuid(LevelFiles::MissionPattern, nullptr, name.c_str()));
    // An unset id means the name led to no level file; it is caught here so that no load is tried
    // with it.
    if (!mission.IsSet())
        return Refuse("Game.NextMission: no mission \"%s\"", name.c_str());
    if (LoadLevelKeepingSides(mission) == 0)
        return Refuse("Game.NextMission: the mission \"%s\" does not load", name.c_str());
    // The counts of the old mission are replaced only once the new level has loaded; after a
    // failed load they stay.
    RememberSidesAtStart();
    TraceLog("Game.NextMission: %s, the sides kept\n", name.c_str());
    return 1;
}

int32_t ConsoleIdleEncounter(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 1)
        return Refuse("Game.IdleEncounter: give SIDE");
    CPlayer* player = SideOfLine("Game.IdleEncounter", words[0]);
    if (player == nullptr)
        return 0;
    // This only puts in the request. The 1 returned below does not say that an encounter took
    // place.
    player->TriggerIdleEncounter();
    return 1;
}

// "Game.Bomb SIDE X Y TYPE COUNT RADIUS DELAY [CARRIER]": the side's air strike on a cell of the shown world.
int32_t ConsoleBomb(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 7 && words.size() != 8)
        return Refuse("Game.Bomb: give SIDE X Y TYPE COUNT RADIUS DELAY [CARRIER]");
    CPlayer* player = SideOfLine("Game.Bomb", words[0]);
    if (player == nullptr)
        return 0;
    int64_t values[5] = {};
    // Maps the five numbers to their words, skipping words[3], which is the bomb type: "2 40 50
    // TYPE 3 5 20" gives x=40, y=50, count 3, radius 5 and delay 20 for side 2.
    const size_t at[5] = {1, 2, 4, 5, 6};
    for (int32_t i = 0; i < 5; ++i)
    {
        // The first bad number ends the command. The message quotes the word itself, since the
        // five numbers share one text.
        if (!ReadConsoleNumber(words[at[i]], 0, INT32_MAX, values[i]))
            return Refuse("Game.Bomb: \"%s\" is no number from 0 up", std::string(words[at[i]]).c_str());
    }
    const int32_t bomb = TypeNamed(words[3]);
    if (bomb < 0)
        return Refuse("Game.Bomb: there is no object type \"%s\"", std::string(words[3]).c_str());
    // -1 stands for no carrier and stays when the line has seven words. An eighth word that names
    // no type is refused, not taken as "none".
    int32_t carrier = -1;
    if (words.size() == 8 && (carrier = TypeNamed(words[7])) < 0)
        return Refuse("Game.Bomb: there is no object type \"%s\"", std::string(words[7]).c_str());
    const auto value = [&values](int32_t i) { return static_cast<int32_t>(values[i]); };
    // The player can still turn the attack down by answering 0, and this is reported like a bad
    // line.
    if (player->MakeBombingAttackWithCarrier(value(0), value(1), carrier, bomb, value(2), value(3), value(4), -1) == 0)
        return Refuse("Game.Bomb: the attack was refused");
    return 1;
}

// "Game.AttachScript SIDE TYPE FILE": every unit of TYPE of the side takes the unit script Scripts\Units\FILE.kco.
// FILE is a plain name (letters, digits, '_' and '-'), so the line reaches no other folder.
int32_t ConsoleAttachScript(const char* text)
{
    // Loads the script module once, to see that it loads and to learn its id; the units then take
    // the script by that id.
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 3)
        return Refuse("Game.AttachScript: give SIDE TYPE FILE");
    CPlayer* player = SideOfLine("Game.AttachScript", words[0]);
    if (player == nullptr)
        return 0;
    const int32_t type = TypeNamed(words[1]);
    if (type < 0)
        return Refuse("Game.AttachScript: there is no object type \"%s\"", std::string(words[1]).c_str());
    const std::string file(words[2]);
    // A dot is refused as well, so FILE comes without its ending, which the path adds: "guard"
    // becomes Scripts\Units\guard.kco. The cast to unsigned char is needed because isalnum is
    // undefined for negative char values.
    const bool plain = !file.empty() && file.size() <= 64 &&
                       std::all_of(file.begin(), file.end(), [](char c)
                                   { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-'; });
    if (!plain)
        return Refuse("Game.AttachScript: \"%s\" is no plain script name", file.c_str());
    const CStr path = StrFormat("Scripts\\Units\\%s.kco", file.c_str());
    CCompiledScript* module = CCompiledScript::GetByFileName(path.c_str());
    if (module == nullptr)
        return Refuse("Game.AttachScript: %s does not load", path.c_str());
    // The id is copied out before the release, as `module` must not be used after it.
    const CGuid id = module->GetFileId();
    CCompiledScript::Release(module);
    int32_t slot = 0;
    CW* world = CommandWorld(slot);
    // The units are collected first and get their scripts after the walk, so attaching cannot
    // disturb the grid while it is walked.
    std::vector<CMoveable*> units;
    ForEachSideUnit(*world, player,
                    [&units, type](CGeneric* unit)
                    {
                        if (unit->GetTypeId() == type)
                            units.push_back(static_cast<CMoveable*>(unit));
                    });
    int32_t attached = 0;
    // The results are added up, so the traced number can differ from the number of units found.
    // Finding no unit is no refusal: the trace then says 0 and the command still answers 1.
    for (CMoveable* unit : units)
        attached += unit->AttachScriptById(id);
    TraceLog("Game.AttachScript: side %d, %d units of %s take %s\n", player->GetNumber(), attached,
             std::string(words[1]).c_str(), path.c_str());
    return 1;
}

constexpr char GameSpySideName[] = "Game.SpySide";

// The spying side must have a player in the shown world, as SideOfLine demands, while the target
// needs only a game player and may be absent from this world.
int32_t ConsoleSpySide(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() != 3)
        return Refuse("Game.SpySide: give SIDE TARGET TICKS (0: until stopped) or SIDE TARGET off");
    CPlayer* player = SideOfLine("Game.SpySide", words[0]);
    if (player == nullptr)
        return 0;
    int64_t target = 0;
    if (!ReadConsoleNumber(words[1], 0, SideCount - 1, target) || CGame::GetPlayer(static_cast<int32_t>(target)) ==
                                                                        nullptr)
        return Refuse("Game.SpySide: there is no side %s", std::string(words[1]).c_str());
    // "off" leaves the ticks at 0, the same number that means "until stopped", so the flag passed
    // to SpyPlayer is what tells the two apart.
    const bool off = words[2] == "off";
    int64_t ticks = 0;
    if (!off && !ReadConsoleNumber(words[2], 0, 0x7FFFFFFF, ticks))
        return Refuse("Game.SpySide: the ticks must be 0 to 2147483647");
    player->GetGamePlayer()->SpyPlayer(static_cast<int32_t>(target), off ? 0 : 1, static_cast<int32_t>(ticks));
    return 1;
}

// Registers the commands and then the three switches in ShellState. Each entry goes through the
// same steps: name and handler or address, then help text, then RegisterConsoleVar. The help texts
// repeat the word order that the handlers parse, so a changed line form needs its handler, its
// help text and its refusal message changed together.
void RegisterSideCommands()
{
    CConsoleVar bomb;
    bomb.InitCommandRetIntStr(ConsoleNames::GameBomb, ConsoleBomb)
        .SetHelp("The side's air strike on a cell: \"SIDE X Y TYPE COUNT RADIUS DELAY [CARRIER]\", TYPE the bomb, "
                 "CARRIER the carrier type for carrier-borne bombs.");
    RegisterConsoleVar(bomb);

    CConsoleVar attach;
    attach.InitCommandRetIntStr(ConsoleNames::GameAttachScript, ConsoleAttachScript)
        .SetHelp("Every unit of a type of a side takes a unit script of Scripts\\Units: \"SIDE TYPE FILE\" (FILE "
                 "without its .kco).");
    RegisterConsoleVar(attach);

    CConsoleVar manTower;
    manTower.InitCommandRetIntStr(ConsoleNames::GameManTower, ConsoleManTower)
        .SetHelp("Sends one unit of a type of a side up the side's first empty tower (command 14): \"SIDE TYPE\".");
    RegisterConsoleVar(manTower);

    CConsoleVar saveUnits;
    saveUnits.InitCommandRetIntStr(GameSaveUnits, ConsoleSaveUnits)
        .SetHelp("Saves the live units of a side in the world shown into a buffer of the side, emptied first: \"SIDE "
                 "BUFFER\".");
    RegisterConsoleVar(saveUnits);

    CConsoleVar restoreUnits;
    restoreUnits.InitCommandRetIntStr(GameRestoreUnits, ConsoleRestoreUnits)
        .SetHelp("Makes the units of a side's buffer again at the free cells nearest a cell of level 0 of the world "
                 "shown; the buffer keeps them: \"SIDE BUFFER X Y\".");
    RegisterConsoleVar(restoreUnits);

    CConsoleVar nextMission;
    nextMission.InitCommandRetIntStr(GameNextMission, ConsoleNextMission)
        .SetHelp("Closes the running mission and plays the mission Levels\\NAME.mis in its place, as a campaign moves "
                 "on: the sides keep their records (relations, discovery, research, saved-units buffers): \"NAME\".");
    RegisterConsoleVar(nextMission);

    CConsoleVar encounter;
    encounter.InitCommandRetIntStr(ConsoleNames::GameIdleEncounter, ConsoleIdleEncounter)
        .SetHelp("The side's next tick tries an encounter of two of its idle units: \"SIDE\".");
    RegisterConsoleVar(encounter);

    CConsoleVar mission;
    mission.InitCommandRetIntStr(ConsoleNames::GameStartMission, ConsoleStartMission)
        .SetHelp("Starts a single game on the mission Levels\\NAME.mis: \"NAME [SIDE [SEED]]\", you as SIDE (0 by "
                 "default), the mission's other sides played by the computer; a SEED makes the run repeat.");
    RegisterConsoleVar(mission);

    CConsoleVar quest;
    quest.InitCommandRetIntStr(ConsoleNames::GameStartQuest, ConsoleStartQuest)
        .SetHelp("Starts the role-playing mission Levels\\NAME.mis: \"NAME [SEED]\", you as side 0 with a new "
                 "character.");
    RegisterConsoleVar(quest);

    CConsoleVar order;
    order.InitCommandRetIntStr(ConsoleNames::GameOrderSide, ConsoleOrderSide)
        .SetHelp("Gives every unit of a side a command at a cell: \"SIDE COMMAND X Y LEVEL [PARAM [TYPE]]\"; the "
                 "side's own commands (ordering a unit of TYPE, 348) reach the side; \"SIDE COMMAND X Y LEVEL one "
                 "UNITTYPE\" gives it to the side's unit of UNITTYPE nearest the cell alone. A command between two "
                 "cells (a bridge, 345) gives the second after \"to\": \"SIDE COMMAND X Y LEVEL to X Y LEVEL\". A "
                 "command on "
                 "an object (repair, 100) names it: \"SIDE COMMAND X Y LEVEL object [UNITTYPE]\" (what stands on "
                 "the cell), \"SIDE COMMAND X Y LEVEL nearest TYPE [UNITTYPE]\" (the side's own object of TYPE "
                 "nearest the cell) or \"SIDE COMMAND X Y LEVEL foe TYPE [UNITTYPE]\" (the object of TYPE nearest "
                 "the cell that a side not allied with it owns: conversion, 101, or capture, 102); only the side's "
                 "units of UNITTYPE take it. \"SIDE COMMAND X Y LEVEL PARAM TYPE by RECEIVERTYPE\" gives it to the "
                 "side's own object of RECEIVERTYPE nearest the cell alone, a building too (an update of TYPE "
                 "researched in a factory, 338).");
    RegisterConsoleVar(order);

    CConsoleVar damage;
    damage.InitCommandRetIntStr(ConsoleNames::GameDamageSide, ConsoleDamageSide)
        .SetHelp("Takes hit points from every object of a type of a side, leaving each at least one: \"SIDE AMOUNT "
                 "TYPE\".");
    RegisterConsoleVar(damage);

    CConsoleVar spy;
    spy.InitCommandRetIntStr(GameSpySideName, ConsoleSpySide)
        .SetHelp("A side and its allies see what another side sees: \"SIDE TARGET TICKS\" (0: until stopped), "
                 "\"SIDE TARGET off\" stops it.");
    RegisterConsoleVar(spy);

    CConsoleVar rule;
    rule.InitCommandRetIntStr(ConsoleNames::GameSideRule, ConsoleSideRule)
        .SetHelp("Sets a rule of a side as a mission does: \"SIDE money AMOUNT\", \"SIDE limit VALUE TYPE\" (the most "
                 "objects of TYPE, -1: none) or \"SIDE room VALUE TYPE\" (units housed per building of TYPE).");
    RegisterConsoleVar(rule);

    CConsoleVar summary;
    // The one command that takes no words, hence the Init call without Str and a handler without a
    // parameter.
    summary.InitCommandRetInt(ConsoleNames::GameSummary, ConsoleSummary)
        .SetHelp("Traces each side's units (now/at the start), hit points, mean distance from its start, money and the "
                 "artefacts its units collected, its score as it stands; a side's role-playing character's level and "
                 "experience.");
    RegisterConsoleVar(summary);

    CConsoleVar unpaced;
    // The console gets the address of a plain int32_t that another thread may be reading, which is
    // why readers of these switches go through ReadSwitch.
    unpaced.InitInt(ConsoleNames::GameUnpaced, &Shell().unpaced)
        .SetRange(0, 1)
        .SetDefault(0)
        .SetHelp("Ticks follow each other without waiting for their time (headless runs).");
    RegisterConsoleVar(unpaced);

    CConsoleVar fixedFrameTime;
    // With 20, the clock moves 20 milliseconds at each frame, however long the frame really took.
    fixedFrameTime.InitInt(ConsoleNames::GameFixedFrameTime, &Shell().fixedFrameTime)
        .SetRange(0, MaxFixedFrameTimeMs)
        .SetDefault(0)
        .SetHelp("Milliseconds the program's clock moves per frame, the same in every run (0: the real time).");
    RegisterConsoleVar(fixedFrameTime);

    CConsoleVar lockedTicks;
    // With 2, two game ticks run for each frame and the frame waits for both.
    lockedTicks.InitInt(ConsoleNames::GameFrameLockedTicks, &Shell().frameLockedTicks)
        .SetRange(0, MaxFrameLockedTicks)
        .SetDefault(0)
        .SetHelp("Game ticks run for each frame, the frame waiting for them (0: ticks follow their time).");
    RegisterConsoleVar(lockedTicks);
}
