// "Game.HeroCommand": the role-playing screens' commands of the local side's character, sent as the screens send
// them, so that a console script plays trade, depot, hiring, items and skills the way a player does.
#include "app/DeterminismCommands.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/ConsoleParsing.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "objects/CParamDatabase.h"
#include "objects/units/CRPGUnit.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Sends reads n[0] to n[2], so the number array must never be shorter than three; numbers left out
// of the line stay 0.
constexpr int32_t MaxNumbers = 3;

// Writes the message to the trace with a line end and, when there is a console, to it as well. It
// returns 0, the command's failure result, so a caller can refuse and leave in one statement.
template <class... Args>
int32_t RefuseHeroCommand(const char* format, const Args&... args)
{
    const CStr text = StrFormat(format, args...);
    TraceLogText(text + "\n");
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(text);
    return 0;
}

// The local side's own character in the world shown; null when it has none alive.
CRPGUnit* LocalCharacter(CPlayer& side)
{
    CPlayerUnitList* units = *side.GetUnits();
    if (units == nullptr)
        return nullptr;
    for (int32_t i = 0; i < units->GetSize(); ++i)
    {
        // The cast gives null for a null entry and for a unit of another class, so the tests after
        // it run only on a real CRPGUnit.
        auto* unit = dynamic_cast<CRPGUnit*>((*units)[i]);
        if (unit != nullptr && unit->IsLinked() && unit->IsActive() && unit->IsPlayerCharacter() != 0)
            return unit;
    }
    return nullptr;
}

// The live object of the type nearest the unit (the larger axis plus half the smaller, in cells; the first met of
// equals, bucket by bucket), whoever owns it.
CGeneric* NearestOfType(const CW& world, CGeneric& unit, int32_t type)
{
    const CInt4& rect = world.m_rect;
    CGeneric* nearest = nullptr;
    int32_t best = 0;
    // The walk takes the world's rectangle divided by 4, the near edges rounded down and the far
    // ones up, so the division drops no partial group at the border: left 5 gives 1, right 130
    // gives 33.
    objectgrid::Walk(rect.left >> 2, rect.top >> 2, (rect.right + 3) >> 2, (rect.bottom + 3) >> 2, true,
                     [&](CGeneric* object)
                     {
                         if (!object->IsLinked() || !object->IsActive() || object->GetTypeId() != type)
                             return;
                         const int32_t dx = std::abs(object->GetCellX() - unit.GetCellX());
                         const int32_t dy = std::abs(object->GetCellY() - unit.GetCellY());
                         // The halving is a whole-number division: dx 6 and dy 3 give 6 + 1 = 7.
                         const int32_t distance = std::max(dx, dy) + std::min(dx, dy) / 2;
                         // The null test lets the first match in whatever its distance, so the
                         // starting 0 in best is never compared.
                         if (nearest == nullptr || distance < best)
                         {
                             nearest = object;
                             best = distance;
                         }
                     });
    return nearest;
}

// Maps the number to the controller's method of that number and hands it the arguments it takes;
// the others are ignored. The type is -1 and the partner null when the line named none. False
// means that nothing was sent.
bool Sends(CLocalPlayer& controller, int32_t command, const int32_t* n, int32_t type, CGeneric* partner)
{
    switch (command)
    {
        case 24:
            controller.SendCommand24(n[0]);
            return true;
        case 34:
            controller.SendCommand34(n[0], n[1], n[2], type);
            return true;
        case 35:
            controller.SendCommand35(n[0], n[1]);
            return true;
        case 36:
            controller.SendCommand36(type);
            return true;
        case 37:
            controller.SendCommand37(type, n[0]);
            return true;
        case 38:
            controller.SendCommand38(n[0]);
            return true;
        case 39:
            // For example, the line "39 5 with A item B" arrives here as the nearest object of
            // type A, the number 5 and the type index of B.
            controller.SendCommand39(partner, n[0], type);
            return true;
        case 40:
            controller.SendCommand40(partner, n[0], n[1]);
            return true;
        case 41:
            controller.SendCommand41(partner, n[0], type);
            return true;
        case 42:
            controller.SendCommand42(partner);
            return true;
        case 188:
            controller.SendCommand188(partner, n[0], type);
            return true;
        case 189:
            controller.SendCommand189(partner, n[0], n[1]);
            return true;
        case 190:
            controller.SendCommand190(partner, n[0], type);
            return true;
        default:
            return false;
    }
}

} // namespace

// Reads the whole line first, then finds the character and the partner, and only then touches the
// selection and sends. The result is 1 when a command was sent and 0 after a refusal.
int32_t HeroCommandCommand(const char* text)
{
    constexpr const char* Usage = "Game.HeroCommand: give COMMAND [N [N [N]]] [with TYPE] [item TYPE]";
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    int64_t command = 0;
    if (words.empty() || !ReadConsoleNumber(words[0], 0, 0xFFFF, command))
        return RefuseHeroCommand(Usage);
    int32_t numbers[MaxNumbers] = {0, 0, 0};
    int32_t partnerType = -1;
    int32_t itemType = -1;
    size_t at = 1;
    // Stops at the first word that is no number and leaves "at" on it for the name pairs. "24 7
    // item A" fills numbers with 7, 0, 0 and leaves "at" at 2.
    for (int32_t i = 0; i < MaxNumbers && at < words.size(); ++i, ++at)
    {
        int64_t value = 0;
        if (!ReadConsoleNumber(words[at], INT32_MIN, INT32_MAX, value))
            break;
        numbers[i] = static_cast<int32_t>(value);
    }
    // Words are taken in pairs, and a keyword repeated later in the line replaces the earlier
    // type. A single word left over ends the loop with "at" short of the size, which the test
    // below refuses.
    for (; at + 1 < words.size(); at += 2)
    {
        const std::string name(words[at + 1]);
        const int32_t type = CParamDatabase::Instance().FindRecordByName(name.c_str());
        if (type < 0)
            return RefuseHeroCommand("Game.HeroCommand: there is no object type \"%s\"", name.c_str());
        if (words[at] == "with")
            partnerType = type;
        else if (words[at] == "item")
            itemType = type;
        else
            return RefuseHeroCommand(Usage);
    }
    if (at != words.size())
        return RefuseHeroCommand(Usage);
    CLocalPlayer* controller = CGame::GetLocalController();
    CPlayer* side = controller != nullptr ? controller->GetPlayer() : nullptr;
    CW* world = CGame::GetCurrentWorld();
    CRPGUnit* hero = side != nullptr ? LocalCharacter(*side) : nullptr;
    // A missing controller or side leaves the hero null too, so this one test covers them all and
    // the pointers can be used below without further checks.
    if (world == nullptr || hero == nullptr)
        return RefuseHeroCommand("Game.HeroCommand: the local side has no character in play");
    CGeneric* partner = partnerType >= 0 ? NearestOfType(*world, *hero, partnerType) : nullptr;
    // A line without "with" goes on with a null partner; only a named type that has no live object
    // is refused.
    if (partnerType >= 0 && partner == nullptr)
        return RefuseHeroCommand("Game.HeroCommand: nothing of the type named after \"with\" is in play");
    // The old selection is emptied first, so that the command is sent with the character alone
    // selected.
    controller->ClearSelection(side->GetWorldIndex());
    controller->AddToSelection(hero);
    if (!Sends(*controller, static_cast<int32_t>(command), numbers, itemType, partner))
        return RefuseHeroCommand("Game.HeroCommand: %d is no command of the role-playing screens",
                                 static_cast<int32_t>(command));
    return 1;
}
