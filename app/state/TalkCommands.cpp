#include "app/state/TalkCommands.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CAssistant.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"

#include <string>

namespace
{

// A talk holds at most this many lines of the language table.
constexpr int32_t MaxTalkLines = 16;
constexpr size_t MaxTalkName = 64;

bool IsTalkName(const std::string& name)
{
    if (name.empty() || name.size() > MaxTalkName)
        return false;
    for (char c : name)
    {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter)
            return false;
    }
    return true;
}

// The first live unit of the side, the speaker of the talk's odd lines.
CGeneric* FirstLiveUnit(CPlayer* player)
{
    CPlayerUnitList* units = player != nullptr ? *player->GetUnits() : nullptr;
    for (int32_t i = 0; units != nullptr && i < units->GetSize(); ++i)
    {
        CGeneric* unit = (*units)[i];
        if (unit != nullptr && unit->IsLinked() && unit->IsActive() && IsA(unit->GetClassId(), ClassIds::Active))
            return unit;
    }
    return nullptr;
}

// "Game.PlayTalk NAME": the lines are the texts of "translateTalk" NAME "1", "2" and on, up to the first key the
// language table lacks; the side's first unit speaks the odd ones, the even ones have no speaker. Each lasts 5 s.
int32_t ConsolePlayTalk(const char* text)
{
    std::string name = text != nullptr ? text : "";
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (!IsTalkName(name))
    {
        TraceLog("%s: give the talk's name (letters and digits)\n", ConsoleNames::GamePlayTalk);
        return 0;
    }
    CLocalPlayer* controller = CGame::GetLocalController();
    if (controller == nullptr || controller->GetPlayer() == nullptr)
    {
        TraceLog("%s: no side is played here\n", ConsoleNames::GamePlayTalk);
        return 0;
    }
    CGeneric* speaker = FirstLiveUnit(controller->GetPlayer());
    controller->StartTalkDefinition();
    for (int32_t line = 1; line <= MaxTalkLines; ++line)
    {
        const std::string key = "translateTalk" + name + std::to_string(line);
        if (HasTranslation(key.c_str()) == 0)
            break;
        CWStr words;
        TranslateToStr(words, key.c_str());
        const bool spoken = line % 2 == 1 && speaker != nullptr;
        controller->AddTalk(spoken ? speaker : nullptr, spoken ? 0 : -1, 0, 0, CStr(), 0, words);
    }
    if (controller->GetTalk().GetSize() == 0)
    {
        TraceLog("%s: the language table has no line \"translateTalk%s1\"\n", ConsoleNames::GamePlayTalk,
                 name.c_str());
        return 0;
    }
    controller->PlayTalkDefinition();
    return 1;
}

// "Game.BecomeObserver": the side played here watches from now on; in a network game every peer hears it.
int32_t ConsoleBecomeObserver()
{
    CLocalPlayer* controller = CGame::GetLocalController();
    if (controller == nullptr || controller->GetPlayer() == nullptr)
    {
        TraceLog("%s: no side is played here\n", ConsoleNames::GameBecomeObserver);
        return 0;
    }
    TraceLog("%s: side %d watches\n", ConsoleNames::GameBecomeObserver, controller->GetPlayer()->GetNumber());
    controller->BecomeObserver();
    return 1;
}

} // namespace

void RegisterTalkCommands()
{
    CConsoleVar play;
    play.InitCommandRetIntStr(ConsoleNames::GamePlayTalk, ConsolePlayTalk)
        .SetHelp("Plays the talk of the language keys \"translateTalk\" NAME 1, 2, ...: \"NAME\".");
    RegisterConsoleVar(play);

    CConsoleVar assistant;
    assistant.InitInt(ConsoleNames::GameAssistant, &CAssistant::GlobalSwitch())
        .SetHelp("The in-game assistant's hints: 1 on, 0 frozen.");
    RegisterConsoleVar(assistant);

    CConsoleVar observer;
    observer.InitCommandRetInt(ConsoleNames::GameBecomeObserver, ConsoleBecomeObserver)
        .SetHelp("The side played here stops playing and watches the game on.");
    RegisterConsoleVar(observer);
}
