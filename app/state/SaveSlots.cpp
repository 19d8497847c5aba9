// The numbered saves of the profile's save folder: regular saves, the quick-save and autosave rings, the restart save
// and the end-of-mission saves.
#include "app/state/CGame.h"

#include "app/state/GameModule.h"
#include "app/state/SaveHeader.h"
#include "app/state/StubCalls.h"
#include "core/Network2/services/NetSession.h"
#include "core/CSWDFileSystem.h"
#include "core/Translation.h"
#include "app/state/ShellHooks.h"
#include "objects/CGeneric.h"
#include "players/CLocalPlayer.h"
#include "players/PlayerObjectList.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <vector>

namespace
{

// Each kind of save has its own base number, which MakeSaveName turns into a file name, so the
// quick-save ring fills 20000 to 20005 and the autosave ring 90000 to 90003. SaveGame and LoadGame
// keep a copy of the restart save at a save's number plus 100000, so a new base must stay clear of
// those numbers too.
constexpr int32_t QuickSaveBase = 20000;
constexpr int32_t QuickSaveSlots = 6;
constexpr int32_t EndMissionBase = 40000;
constexpr int32_t AutoSaveBase = 90000;
constexpr int32_t AutoSaveSlots = 4;
constexpr int32_t RestartSave = 999999;
constexpr int32_t SaveCountLimit = 50;
constexpr uint32_t HiddenInterfaceBit = 1u << 23;

// Held in memory only, so numbering starts at 90000 again with each run of the program.
int32_t g_autosaveCounter = 0;

} // namespace

// The ring keeps its place on disk as a gap: the first missing slot is handed out and the slot
// after it deleted, which leaves the gap for the next call. With six slots and only 20005 missing,
// 20000 is deleted and 20005 returned; the next call then deletes 20001 and returns 20000. If no
// slot is missing, the base slot is reused. Calling this can delete a save, so call it only when
// about to write one.
int32_t ChooseRingSlot(int32_t base, int32_t slots)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    std::vector<bool> exists(static_cast<size_t>(slots));
    for (int32_t i = 0; i < slots; ++i)
        exists[static_cast<size_t>(i)] = files.GetFileTime(MakeSaveName(base + i)) != 0;
    for (int32_t i = 0; i < slots; ++i)
    {
        if (exists[static_cast<size_t>(i)])
            continue;
        const int32_t clear = i == slots - 1 ? 0 : i + 1;
        if (exists[static_cast<size_t>(clear)])
            CGame::DeleteSaveGame(MakeSaveName(base + clear));
        return base + i;
    }
    return base;
}

namespace
{

CWStr WithTitle(const char* prefixKey)
{
    CWStr text;
    TranslateToStr(text, prefixKey);
    CWStr title;
    uint32_t played = 0;
    GetMissionTitle(title, played);
    return text + title;
}

// Drops the dead entries of a side's unit list; true when a live unit remains.
bool HasLiveUnit(CPlayerUnitList*& units)
{
    // Runs backwards so that a removal does not shift entries still to be visited; a null list
    // starts at -1 and skips the loop.
    for (int32_t i = units != nullptr ? units->GetSize() - 1 : -1; i >= 0; --i)
    {
        CGeneric* unit = (*units)[i];
        if (unit == nullptr || !unit->IsLinked())
            RemoveListElement(units, i);
    }
    return units != nullptr && units->GetSize() > 0;
}

bool AutoSaveAllowed()
{
    if (g_bMenuScene != 0 || CGame::GetState() == CGame::StateEditor)
        return false;
    // In a network game only the hosting machine autosaves.
    if (IsNetGame() != 0 && (NetSession().GetSessionFlags() & CNetSession::SESSION_HOSTING) == 0)
        return false;
    CLocalPlayer* controller = CGame::GetLocalController();
    CPlayer* player = controller != nullptr ? controller->GetPlayer() : nullptr;
    if (player == nullptr || (player->IsInPlay() == 0 && CGame::GetState() != CGame::StateNetwork))
        return false;
    // This is more than a test: it prunes the player's own unit list.
    if (!HasLiveUnit(*player->GetUnits()))
        return false;
    return !CGame::IsAreaSceneRunning() && (InterfaceService().GetInterfaceFlags() & HiddenInterfaceBit) == 0 &&
           !IsBenchmarkCampaignNamed();
}

} // namespace

int32_t CGame::SaveGameNew(const char16_t* description, const CGuid* guid)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr folder = GetProfileSaveFolder();
    if (!folder.IsEmpty() && folder.c_str()[folder.GetLength() - 1] != '\\')
        folder += '\\';
    std::vector<int32_t> used;
    int32_t count = 0;
    CStr oldest;
    uint64_t oldestTime = 0;
    CStr name;
    for (int handle = files.FindFirst(folder + "*.sav", name); handle >= 0;)
    {
        const int32_t number = ParseSaveNumber(name);
        // Higher numbers, such as the rings and the restart save, neither count towards the limit
        // nor become the oldest save to delete.
        if (number < OwnSaveLimit)
        {
            ++count;
            used.push_back(number);
            const uint64_t time = files.GetFileTime(name);
            if (oldest.IsEmpty() || time < oldestTime)
            {
                oldest = name;
                oldestTime = time;
            }
        }
        if (files.FindNext(handle, name) != 0)
        {
            files.FindClose(handle);
            break;
        }
    }
    const int32_t next = ChooseOwnSaveNumber(used);
    if (next < 0)
        return 0;
    const int32_t result = SaveGame(MakeSaveName(next), description, 1, 1, guid, 0);
    // The oldest save was picked before the new one was written, so the new one is not a
    // candidate. With 50 saves found, 50 + 1 exceeds the limit and one goes; with 49 none does. At
    // most one is deleted per call, so a folder of 60 stays at 60.
    if (count + 1 > SaveCountLimit && GameSwitches().saveLimit != 0 && !oldest.IsEmpty())
        DeleteSaveGame(oldest);
    return result;
}

int32_t CGame::QuickSave(const char16_t* description, const CGuid* guid)
{
    CWStr text;
    if (description != nullptr)
        text = description;
    else
        QuickSaveDescription(text);
    return SaveGame(MakeSaveName(ChooseRingSlot(QuickSaveBase, QuickSaveSlots)), text, 1, 1, guid, 0);
}

int32_t CGame::AutoSave(int32_t showMessage, const char16_t* description, const CGuid* guid)
{
    RecordStubCall("CGame::AutoSave %d", showMessage);
    if (!AutoSaveAllowed())
        return 0;
    static CWStr message;
    static CWStr autosaveName;
    // Both texts are translated on the first permitted autosave and reused afterwards.
    if (message.IsEmpty())
    {
        TranslateToStr(message, "translateAutosaveMessage");
        TranslateToStr(autosaveName, "translateAutosaveName");
    }
    CWStr text;
    if (description != nullptr)
    {
        text = description;
    }
    else
    {
        CWStr time;
        FormatSaveTime(time);
        text = autosaveName + u": " + time;
    }
    // Only the chosen branch runs, so numbered autosaves advance the counter and delete no ring
    // slot.
    const CStr file = GameSwitches().autosaveNumbering != 0 ? MakeSaveName(AutoSaveBase + g_autosaveCounter++)
                                                            : MakeSaveName(ChooseRingSlot(AutoSaveBase, AutoSaveSlots));
    if (showMessage != 0)
        InterfaceService().ShowScreenMessage(message);
    return SaveGame(file, text, 1, 1, guid, 0);
}

int32_t CGame::SaveRestart(const char16_t* description)
{
    const CWStr text = description != nullptr ? CWStr(description) : WithTitle("translateRestartSavePrefix");
    // The first zero stops SaveGame from copying the restart save as a companion of itself; the
    // second skips the thumbnail.
    return SaveGame(MakeSaveName(RestartSave), text, 0, 0, nullptr, 0);
}

int32_t CGame::SaveEndMission(int32_t mission, const char16_t* description)
{
    const CWStr text = description != nullptr ? CWStr(description) : WithTitle("translateEndMissionNamePrefix");
    // Mission 3 always gets 40003, so finishing it again replaces its earlier save.
    return SaveGame(MakeSaveName(EndMissionBase + mission), text, 1, 1, nullptr, 0);
}

int32_t CGame::RestartMission()
{
    const int32_t result = LoadGame(MakeSaveName(RestartSave), 0, 0, 0);
    // The pause is lifted whether or not the load succeeded.
    if (IsGamePaused() != 0)
        ShellHooks().PauseGame(0);
    return result;
}

void QuickSaveDescription(CWStr& text)
{
    CWStr time;
    FormatSaveTime(time);
    TranslateToStr(text, "translateQuickSaveNamePrefix");
    text += time;
}
