/*
 * Reads a console line that chooses one slot of the next mission and hands the result to
 * SetPendingSlot. The words are checked in order: their number, the slot, its kind, the race, then
 * the AI script, which is loaded and given an instance last. A failed check returns through
 * RefuseSlot before SetPendingSlot is reached, so the slot chosen earlier stays as it was.
 */
#include "app/SlotCommand.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGameSetupInfo.h"
#include "app/state/PendingSlots.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CStr.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "objects/CParamDatabase.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"

#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr int32_t SlotCount = CGameSetupInfo::Slots;
constexpr int64_t MaxRace = 255;

// Returns 0 so that a caller can report and leave in one statement. The trace log needs the line
// break added here, and without a console it alone gets the text.
template <class... Args>
int32_t RefuseSlot(const char* format, const Args&... args)
{
    const CStr text = StrFormat(format, args...);
    TraceLogText(text + "\n");
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(text);
    return 0;
}

bool IsDefinedRace(int64_t race)
{
    // The races come from the database the start loads: the default one, read now when none is loaded yet.
    if (CParamDatabase::Instance().GetRaceCategoryCount() == 0)
        LoadDefaultParamDatabase();
    const auto& races = CParamDatabase::Instance().GetRaceTable();
    // The range is tested before the index is narrowed to 32 bits and used. A null entry inside
    // the range counts as undefined too.
    return race >= 0 && race < races.GetSize() && races[static_cast<int32_t>(race)] != nullptr;
}

} // namespace

int32_t ConsoleSlot(const char* text)
{
    const std::vector<std::string_view> words = SplitConsoleWords(text);
    if (words.size() < 2 || words.size() > 4)
        return RefuseSlot("Game.Slot: give SLOT human|computer|closed [RACE [AISCRIPT]]");
    int64_t slot = 0;
    if (!ReadConsoleNumber(words[0], 0, SlotCount - 1, slot))
        return RefuseSlot("Game.Slot: the slot must be 0 to 15");
    uint32_t kind = 0;
    if (words[1] == "human")
        kind = CGameSetupInfo::KindHuman;
    else if (words[1] == "computer")
        kind = CGameSetupInfo::KindComputer;
    else if (words[1] == "closed")
        kind = CGameSetupInfo::KindClosed;
    else
        return RefuseSlot("Game.Slot: the slot is human, computer or closed");
    // -1 keeps the race the start gives the slot.
    int64_t race = -1;
    // -1 passes without a look at the database, so "3 computer -1 NAME" names a script and leaves
    // the race open. 300 already fails as a number, being above MaxRace.
    if (words.size() >= 3 &&
        (!ReadConsoleNumber(words[2], -1, MaxRace, race) || (race != -1 && !IsDefinedRace(race))))
        return RefuseSlot("Game.Slot: the database defines no race %s", std::string(words[2]).c_str());
    CScriptInstance* script = nullptr;
    if (words.size() == 4)
    {
        // A string_view has no terminating zero, so the word is copied before c_str() is needed.
        const std::string name(words[3]);
        if (kind != CGameSetupInfo::KindComputer)
            return RefuseSlot("Game.Slot: only a computer slot takes an AI script");
        // The name becomes part of a path below, so it must pass this test first.
        if (!CAIPlayer::IsPlainScriptName(name.c_str()))
            return RefuseSlot("Game.Slot: \"%s\" is no plain script name", name.c_str());
        const CStr path = CStr(CAIPlayer::ScriptFolder) + name.c_str() + CAIPlayer::ScriptExtension;
        CCompiledScript* module = CCompiledScript::GetByFileName(path.c_str());
        if (module == nullptr)
            return RefuseSlot("Game.Slot: %s does not load", path.c_str());
        script = CScriptInstance::Create(module, nullptr);
        // Released before the null test, so the module reference is given back whether or not an
        // instance was made.
        CCompiledScript::Release(module);
        if (script == nullptr)
            return RefuseSlot("Game.Slot: no room for an instance of %s", path.c_str());
    }
    SetPendingSlot(static_cast<int32_t>(slot), kind, static_cast<int32_t>(race), script);
    // Without a fourth word the last two strings are empty: "3 computer 2" traces "slot 3 is
    // computer for the next mission".
    TraceLog("Game.Slot: slot %d is %s%s%s for the next mission\n", static_cast<int32_t>(slot),
             std::string(words[1]).c_str(), script != nullptr ? " with the AI script " : "",
             words.size() == 4 ? std::string(words[3]).c_str() : "");
    return 1;
}

void RegisterSlotCommand()
{
    CConsoleVar slot;
    slot.InitCommandRetIntStr(ConsoleNames::GameSlot, ConsoleSlot)
        .SetHelp("Chooses a slot of the next Game.StartMission: \"SLOT human|computer|closed [RACE [AISCRIPT]]\", "
                 "RACE -1 for the mission's, AISCRIPT the computer's script of Scripts\\AIPlayers (without its "
                 ".kco).");
    RegisterConsoleVar(slot);
}
