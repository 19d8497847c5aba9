// The goal commands of the developer console: level designers add goals to the human player and set their states by
// hand, as the mission scripts do.
#include "script/natives/GoalConsoleCommands.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/ScriptErrorReports.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>

namespace goalcommands
{
namespace
{

// The line goes to the trace log in any case, and to the console only when one exists.
void TellConsole(const CStr& line)
{
    TraceLog("%s\n", line.c_str());
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(line);
}

// One "%d" field as scanf reads it: blanks skipped, a sign, decimal digits; a value beyond the int range ends at its
// bound. Nothing when no digit follows.
std::optional<int32_t> ReadDecimal(const char*& at)
{
    // The pointer is the caller's own and moves past what was read, so a second call goes on with
    // the next number.
    while (std::isspace(static_cast<unsigned char>(*at)) != 0)
        ++at;
    const char* start = at;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+')
        ++at;
    if (std::isdigit(static_cast<unsigned char>(*at)) == 0)
    {
        // Puts the pointer back before the sign, though the skipped blanks stay skipped.
        at = start;
        return std::nullopt;
    }
    // One more than the largest int, 2147483648, so that the size of the smallest int can be held
    // before the sign is applied.
    constexpr int64_t Limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)) != 0; ++at)
    {
        // Once the value is past the limit, further digits are read over but not added. The value
        // therefore stays below 21474836490, far within 64 bits, and is cut to the int range at
        // the end.
        if (value <= Limit)
            value = value * 10 + (*at - '0');
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace
} // namespace goalcommands

int32_t AddGoalCommand(const char* text)
{
    CLocalPlayer* controller = CGame::GetLocalController();
    CPlayer* player = controller != nullptr ? controller->GetPlayer() : nullptr;
    if (player == nullptr || text == nullptr)
        return 0;
    // The count serves as the new goal's number: a player with 3 goals gets number 3. A count
    // equal to MaxGoalNumber still passes the test below, as that is the last valid number.
    const int32_t goal = player->GetGoalsCount();
    if (goal > CPlayer::MaxGoalNumber)
    {
        goalcommands::TellConsole(StrFormat("%s: the player has %d goals, the most a player keeps; nothing added",
                                            ConsoleNames::GoalsAdd, goal));
        return 0;
    }
    // The text typed holds a backslash and an n as two characters, which become one line feed
    // here. The goal must be registered before it is enabled.
    player->RegisterGoal(goal, CStr(text).ToWStr().Replace(u"\\n", u"\n"));
    player->EnableGoal(goal, 1);
    return 1;
}

int32_t SetGoalStateCommand(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* at = text;
    const std::optional<int32_t> goal = goalcommands::ReadDecimal(at);
    // The second number is read only if the first was found, from where the first ended. "2 1"
    // gives goal 2 and state 1; "2" alone gives no state, and nothing is set.
    const std::optional<int32_t> state = goal.has_value() ? goalcommands::ReadDecimal(at) : std::nullopt;
    if (!state.has_value())
        return 0;
    CLocalPlayer* controller = CGame::GetLocalController();
    if (controller == nullptr)
        return 0;
    CPlayer* player = controller->GetPlayer();
    // A missing controller ends quietly above, but a controller without a player is reported with
    // both numbers.
    if (player == nullptr)
    {
        ReportScriptError2("SetGoalState", nullptr, *goal, *state);
        return 0;
    }
    player->SetGoalState(*goal, *state);
    return 1;
}

// Each command is filled in as a local CConsoleVar and then registered; the names come from
// ConsoleNames, which AddGoalCommand also uses in its message.
void RegisterGoalConsoleCommands()
{
    CConsoleVar add;
    add.InitCommandRetIntStr(ConsoleNames::GoalsAdd, &AddGoalCommand)
        .SetHelp("\"TEXT\": adds TEXT (\\n starts a new line) as the human player's next goal and shows it.");
    RegisterConsoleVar(add);
    CConsoleVar state;
    state.InitCommandRetIntStr(ConsoleNames::GoalsSetState, &SetGoalStateCommand)
        .SetHelp("\"GOAL STATE\": sets the state (0..2) of one of the human player's goals.");
    RegisterConsoleVar(state);
}
