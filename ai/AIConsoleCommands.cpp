/*
 * Connects console commands to the computer players of the running game. A player number goes
 * through FindPlayerInViewedWorld, which finds that player's side in the world being shown, and
 * then ViewedAI, which takes the computer player from that side; the handlers switch it, command
 * its platoons or describe it. The forced tasks take another path and only pass their number on as
 * a request. DescribeAIPlayer builds the status text without printing it, and AIStatusCommand
 * sends that text to the trace log and the console. RegisterAIConsoleCommands ties the names to
 * the handlers.
 */
#include "ai/AIConsoleCommands.h"

#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "world/route/RegionGraph.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace
{

// The command that the platoons take as their mode (its value in the first byte of its first position).
constexpr uint16_t PlatoonModeCommand = 128;
// The movement layer of the region graph that units walk on.
constexpr int32_t GroundLayer = 0;

// Takes a line without its line break: the break is added for the trace log only. The log gets the
// line even when no console exists.
void TellLine(const CStr& line)
{
    TraceLogText(line + "\n");
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(line);
}

// Null covers both a missing side and a side whose GetAI gives nothing, so callers need one test
// for the two cases.
CAIPlayer* ViewedAI(int32_t number)
{
    CPlayer* player = FindPlayerInViewedWorld(number);
    return player != nullptr ? player->GetAI() : nullptr;
}

// Falls back to "?" for an unknown type or a record without a name, because the result goes
// straight into a %s and must not be null.
const char* TypeName(int32_t type)
{
    const CParRecord* record = CParamDatabase::Instance().GetRecord(type);
    return record != nullptr && record->GetName() != nullptr ? record->GetName() : "?";
}

// What a platoon is to its computer player, beside being in its list.
CStr PlatoonRoles(const CAIPlayer& ai, const CAIPlatoon* platoon)
{
    CStr roles;
    // Holds pointers to the references, so building the table copies no CAIRef and leaves the
    // reference counts alone. Each name starts with a space because the roles are appended
    // directly to the platoon's index, as in "platoon 2 harvesters offensive: 5 members".
    const std::array<std::pair<const CAIRef<CAIPlatoon>*, const char*>, 4> standing = {{
        {&ai.m_pHarvesterPlatoon, " harvesters"},
        {&ai.m_pCategoryAPlatoon, " category-A"},
        {&ai.m_pCategoryBPlatoon, " category-B"},
        {&ai.m_pBuildersPlatoon, " builders"},
    }};
    // There is no early exit: a platoon held in several of these roles gets all of their names.
    for (const auto& [ref, name] : standing)
    {
        if (ref->Get() == platoon)
            roles += name;
    }
    if (ai.m_aOffensivePlatoons.FindObject(platoon) >= 0)
        roles += " offensive";
    if (ai.m_aDefensivePlatoons.FindObject(platoon) >= 0)
        roles += " defensive";
    return roles;
}

// The bridge sites of each list, the cells of the bridge orders still to build and built, and whether the main enemy
// can be reached on the ground from the start point now (-1 without a main enemy).
CStr DescribeBridges(CAIPlayer& ai)
{
    int32_t orders = 0;
    int32_t pending = 0;
    int32_t done = 0;
    for (const CAIOrder& order : ai.m_aOrders)
    {
        if (order.kind != CAIOrder::KindBridge)
            continue;
        ++orders;
        // Cells are summed over all bridge orders: two orders with 3 and 4 pending cells give
        // "bridge orders 2 with 7 cells pending".
        pending += order.pending.GetSize();
        done += order.done.GetSize();
    }
    // Three results are possible: -1 when there is no main enemy, otherwise the answer of the
    // route query. The enemy's position is asked for only when its number is not negative.
    int32_t reachable = -1;
    if (ai.m_nMainEnemy >= 0)
    {
        int32_t x = 0;
        int32_t y = 0;
        ai.GetPlayerPosition(ai.m_nMainEnemy, x, y);
        reachable = route::IsReachable(GroundLayer, 0, ai.m_nStartX, ai.m_nStartY, 0, x, y, 0);
    }
    return StrFormat(" bridges: sites missing %d/%d, standing %d/%d (kind 1/2), bridge orders %d with %d cells "
                     "pending and %d done, main enemy reachable %d",
                     ai.m_aMissingSites1.GetSize(), ai.m_aMissingSites2.GetSize(), ai.m_aStandingSites1.GetSize(),
                     ai.m_aStandingSites2.GetSize(), orders, pending, done, reachable);
}

} // namespace

CPlayer* FindPlayerInViewedWorld(int32_t number)
{
    // The range is tested before the slot is looked up, so a number typed at the console never
    // reaches GetPlayer outside 0..MaxPlayers-1.
    if (number < 0 || number >= CGame::MaxPlayers)
        return nullptr;
    const CGamePlayer* gamePlayer = CGame::GetPlayer(number);
    if (gamePlayer == nullptr)
        return nullptr;
    // World 0 stands unless the local controller has a player with a valid world index. A viewing
    // player in world 2 selects the sides of world 2; one with index -1 leaves the choice at 0.
    int32_t worldIndex = 0;
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CPlayer* viewing = controller != nullptr ? controller->GetPlayer() : nullptr;
    if (viewing != nullptr && viewing->GetWorldIndex() >= 0)
        worldIndex = viewing->GetWorldIndex();
    return gamePlayer->GetPlayer(worldIndex);
}

void AIOnCommand(int32_t number)
{
    if (CAIPlayer* ai = ViewedAI(number))
        ai->EnableAI(true);
}

void AIOffCommand(int32_t number)
{
    if (CAIPlayer* ai = ViewedAI(number))
        ai->EnableAI(false);
}

int32_t AIPlatoonModeCommand(const char* text)
{
    // Null text is treated as empty text. It then yields no two words and ends in the answer 0
    // below.
    const std::vector<std::string_view> words = SplitConsoleWords(text != nullptr ? text : "");
    int64_t number = 0;
    int64_t value = 0;
    // The word count comes first, so words[0] and words[1] are read only when both exist. The
    // limits passed keep the number within 32 bits, which makes the later cast to int32_t
    // lossless.
    if (words.size() != 2 ||
        !ReadConsoleNumber(words[0], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                           number) ||
        !ReadConsoleNumber(words[1], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
        return 0;
    CAIPlayer* ai = ViewedAI(static_cast<int32_t>(number));
    if (ai == nullptr)
        return 0;
    int32_t given = 0;
    // The index moves on only past a platoon that took the command. After a removal another entry
    // may stand at the same index, so i stays and the size is read again on each pass. A missing
    // list gives the answer 0.
    for (int32_t i = 0; ai->m_pPlatoons != nullptr && i < ai->m_pPlatoons->GetSize();)
    {
        CAIPlatoon* platoon = (*ai->m_pPlatoons)[i].Get();
        // Entries without a linked platoon are taken out of the list here, so they are neither
        // commanded nor counted.
        if (platoon == nullptr || !platoon->IsLinked())
        {
            ai->m_pPlatoons->RemoveAt(i);
            continue;
        }
        // Each platoon gets a command object of its own, so no two platoons share one.
        auto* command = new CCommand(PlatoonModeCommand);
        // Only the low byte survives: 300 becomes 44 and -1 becomes 255.
        command->m_pos1.x = static_cast<uint8_t>(value & 0xFF);
        platoon->SetCommand(command);
        // Gives up the reference held here, and only after SetCommand has run, so the object is
        // alive throughout that call.
        command->Release();
        ++given;
        ++i;
    }
    return given;
}

std::vector<CStr> DescribeAIPlayer(int32_t number)
{
    std::vector<CStr> lines;
    // Every line repeats the command name and player number, so a line can still be attributed
    // when it stands among other trace output.
    const CStr head = StrFormat("%s %d:", ConsoleNames::AIStatus, number);
    CAIPlayer* ai = ViewedAI(number);
    if (ai == nullptr)
    {
        lines.push_back(head + " no such player in the world shown");
        return lines;
    }
    lines.push_back(head + StrFormat(" state 0x%x (%s), computer %d, thinking %d, features 0x%x, switches 0x%x, "
                                     "script %s",
                                     ai->m_dwState, ai->IsInGame() ? "in the game" : "out of the game",
                                     ai->IsComputer(), ai->MayThink() ? 1 : 0, ai->m_dwFeatures, ai->m_dwTaskSwitches,
                                     ai->GetScriptInstance() != nullptr ? "yes" : "none"));
    lines.push_back(head + StrFormat(" main enemy %d, start %d,%d, map %d,%d-%d,%d, start attacks %d", ai->m_nMainEnemy,
                                     ai->m_nStartX, ai->m_nStartY, ai->m_rcMap.left, ai->m_rcMap.top, ai->m_rcMap.right,
                                     ai->m_rcMap.bottom, ai->m_nStartAttacksTime));
    // Sized by the highest kind plus one, so a kind serves directly as index and slot 0 stays
    // unused. Orders of kinds 1, 1, 4 and 0 give building 2, bridge 1 and other 1.
    std::array<int32_t, CAIOrder::KindEquipment + 1> kinds{};
    int32_t other = 0;
    for (const CAIOrder& order : ai->m_aOrders)
    {
        // The range test also guards the array: a kind outside 1..5, KindNone included, is counted
        // as other instead of being used as an index.
        if (order.kind >= CAIOrder::KindBuilding && order.kind <= CAIOrder::KindEquipment)
            ++kinds[static_cast<size_t>(order.kind)];
        else
            ++other;
    }
    lines.push_back(head + StrFormat(" orders: building %d, road %d, unit %d, bridge %d, equipment %d, other %d",
                                     kinds[CAIOrder::KindBuilding], kinds[CAIOrder::KindRoad],
                                     kinds[CAIOrder::KindUnit], kinds[CAIOrder::KindBridge],
                                     kinds[CAIOrder::KindEquipment], other));
    lines.push_back(head + DescribeBridges(*ai));
    // A missing list counts as zero platoons, which also keeps the loop below from dereferencing
    // it.
    const int32_t platoons = ai->m_pPlatoons != nullptr ? ai->m_pPlatoons->GetSize() : 0;
    lines.push_back(head + StrFormat(" platoons %d", platoons));
    for (int32_t i = 0; i < platoons; ++i)
    {
        const CAIPlatoon* platoon = (*ai->m_pPlatoons)[i].Get();
        // Reported but not removed, unlike in AIPlatoonModeCommand: asking for the status leaves
        // the platoon list as it is, and the printed indices match it.
        if (platoon == nullptr || !platoon->IsLinked())
        {
            lines.push_back(head + StrFormat(" platoon %d: gone", i));
            continue;
        }
        // The string returned by PlatoonRoles lives until the end of this full expression, so its
        // c_str() stays valid while StrFormat reads it.
        CStr line = head + StrFormat(" platoon %d%s: %d members", i, PlatoonRoles(*ai, platoon).c_str(),
                                     platoon->GetMembers().GetSize());
        for (const CPlatoonMember& entry : platoon->GetMembers())
        {
            const CActive* member = entry.member;
            // An empty member entry is skipped but still counted in the total above, so a line can
            // list fewer units than its member count says.
            if (member == nullptr)
                continue;
            const CShort3& at = member->GetPosition();
            line +=
                StrFormat(" %s@%d,%d,%d", TypeName(member->GetTypeId()), at.GetCellX(), at.GetCellY(), at.GetLevel());
        }
        lines.push_back(line);
    }
    lines.push_back(head + StrFormat(" bases %d (current %d)", ai->m_aBaseSites.GetSize(), ai->m_nCurrentSite));
    for (int32_t i = 0; i < ai->m_aBaseSites.GetSize(); ++i)
    {
        const CShort3& base = ai->m_aBaseSites[i];
        // The third component of a base site is printed as its slot, not as a level.
        lines.push_back(head + StrFormat(" base %d at %d,%d, slot %d", i, base.x, base.y, base.z));
    }
    return lines;
}

int32_t AIStatusCommand(int32_t number)
{
    const std::vector<CStr> lines = DescribeAIPlayer(number);
    for (const CStr& line : lines)
        TellLine(line);
    // The player is looked up again because the lines cannot tell: DescribeAIPlayer returns one
    // line even when there is no computer player, and that line has been printed by now.
    return ViewedAI(number) != nullptr ? 1 : 0;
}

void RegisterAIConsoleCommands()
{
    // Groups the commands that take one number and answer nothing, so one loop can register them.
    // AIForceCommand is instantiated once per task, which turns the task into part of the function
    // and leaves the number as its only argument.
    struct SIntEntry
    {
        const char* name;
        CConsoleVar::IntCommand command;
        const char* help;
    };
    const SIntEntry entries[] = {
        {ConsoleNames::AIOn, AIOnCommand, "Switches the computer player of player N on (not for players 13 and 14)."},
        {ConsoleNames::AIOff, AIOffCommand, "Switches the computer player of player N off."},
        {ConsoleNames::AIForceCrossing, AIForceCommand<CAIPlayer::ForcedPlanCrossing>,
         "Player N's computer player plans a bridge crossing at its next think step."},
        {ConsoleNames::AIForceBridgeRebuild, AIForceCommand<CAIPlayer::ForcedRebuildBridges>,
         "Player N's computer player rebuilds its lost bridges at its next think step."},
        {ConsoleNames::AIForceClearBase, AIForceCommand<CAIPlayer::ForcedClearBaseArea>,
         "Player N's computer player clears its base area at its next think step."},
        {ConsoleNames::AIForcePlatoonAttack, AIForceCommand<CAIPlayer::ForcedPlatoonAttack>,
         "Player N's computer player sends a platoon to attack at its next think step."},
        {ConsoleNames::AIForceGeneralAttack, AIForceCommand<CAIPlayer::ForcedGeneralAttack>,
         "Player N's computer player starts a general attack at its next think step."},
        {ConsoleNames::AIForceTowers, AIForceCommand<CAIPlayer::ForcedTowers>,
         "Player N's computer player orders its defence towers at its next think step."},
        {ConsoleNames::AIForceMapPatrol, AIForceCommand<CAIPlayer::ForcedMapPatrol>,
         "Player N's computer player sends a patrol over the map at its next think step."},
        {ConsoleNames::AIForceBasePatrol, AIForceCommand<CAIPlayer::ForcedBasePatrol>,
         "Player N's computer player sends a patrol round its base at its next think step."},
    };
    for (const SIntEntry& entry : entries)
    {
        // A new variable for each entry, so nothing set for one command carries over into the
        // next.
        CConsoleVar command;
        command.InitCommandInt(entry.name, entry.command).SetHelp(entry.help);
        RegisterConsoleVar(command);
    }
    // Registered apart from the table because its handler takes text and answers a number, which
    // SIntEntry cannot hold.
    CConsoleVar mode;
    mode.InitCommandRetIntStr(ConsoleNames::AIPlatoonMode, AIPlatoonModeCommand)
        .SetHelp("\"N VALUE\": every platoon of player N's computer player takes the mode command 128 with VALUE "
                 "(its low byte); answers how many did.");
    RegisterConsoleVar(mode);
    // Also apart from the table: it takes a number like those entries but answers one as well.
    CConsoleVar status;
    status.InitCommandRetIntInt(ConsoleNames::AIStatus, AIStatusCommand)
        .SetHelp("Traces the state of player N's computer player: state, switches, main enemy, orders by kind, "
                 "bridge sites and orders, platoons with their members, bases.");
    RegisterConsoleVar(status);
}
