/*
 * Answers the game's calls to the user interface without drawing anything. Texts and dialogs go to
 * the trace log, and the dialogs and game messages are also recorded through RecordStubCall; many
 * other calls do nothing or return a fixed neutral value. The role-playing characters are the
 * exception: those methods work on the real stores, which they reach through GetRPGCharacterStores
 * and which may be null. A stored character is then saved, uploaded or left alone, as the store
 * decides.
 */
#include "ui/services/CInterfaceService.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "objects/RPGCharacterStore.h"
#include "script/natives/CampaignNatives.h"

void CInterfaceService::AppendCommandShortcutText(int32_t, CWStr&) {}

// Save and load both report success without touching the stream. They have to stay a pair: bytes
// written here and not read there would shift whatever follows in the stream.
int32_t CInterfaceService::SaveInterfaceState(CStream&, int32_t, int32_t)
{
    return 1;
}

int32_t CInterfaceService::LoadInterfaceState(CStream&, int32_t, int32_t)
{
    return 1;
}

void CInterfaceService::SetWorldViewMode(int32_t, int32_t) {}

CStr CInterfaceService::GetProfileSaveFolder()
{
    // Group 0 selects single games, so the result ends in "RPG\" or "Skirmish\".
    return GetSaveFolderFor(0, g_bRPGGame);
}

CStr CInterfaceService::GetSaveFolderFor(int32_t campaignGroup, int32_t rpg)
{
    constexpr int32_t NetworkGroup = 255;
    // The profile folder is fixed here. Group 3 gives "Players\Default\Campaigns3\"; 0 and values
    // outside 1 to 255 fall through to the single-game names.
    CStr folder("Players\\Default\\");
    if (campaignGroup == NetworkGroup)
        folder += rpg != 0 ? "Network-RPG" : "Network-RTS";
    else if (campaignGroup >= 1 && campaignGroup < NetworkGroup)
        folder += StrFormat("Campaigns%d", campaignGroup);
    else
        folder += rpg != 0 ? "RPG" : "Skirmish";
    folder += '\\';
    return folder;
}

void CInterfaceService::ShowScreenMessage(const CWStr& text)
{
    TraceLog("%s\n", Utf16ToUtf8(text.c_str()).c_str());
}

CWStr CInterfaceService::GetProfileName()
{
    return CWStr();
}

// Without an interface the colour's number stands for its value.
CWStr CInterfaceService::WrapPlayerColourName(const CWStr& text, int32_t colour)
{
    // Colour 255 and the text "Anna" give "<0xFF>Anna<*>". The cast prints a negative number as
    // its 32-bit pattern, so -1 becomes 0xFFFFFFFF.
    return WStrFormat(u"<0x%X>%s<*>", static_cast<uint32_t>(colour), text.c_str());
}

void CInterfaceService::ResetInterface(int32_t, int32_t, int32_t) {}

void CInterfaceService::ClearDialogState() {}

void CInterfaceService::FrontEndOnStateChange(int32_t) {}

void CInterfaceService::AddWorld(CW*) {}

void CInterfaceService::ForgetWorld(CW*) {}

void CInterfaceService::SetController(CLocalPlayer*) {}

bool CInterfaceService::GetCursorCell(float&, float&)
{
    // The two coordinates are left as they were, so callers may use them only after a true answer.
    return false;
}

CGeneric* CInterfaceService::GetCursorObject()
{
    return nullptr;
}

int32_t CInterfaceService::GetShownLevel()
{
    return 0;
}

bool CInterfaceService::SwitchToWorld(CW*, int32_t)
{
    return false;
}

bool CInterfaceService::SwitchViewToWorld(CW* world, int32_t view, int32_t force)
{
    TraceLog("UI view %d to world %d\n", view, CGame::FindWorldSlot(world));
    // View -1 accepts whichever layout is shown; another number must equal the current layout,
    // which is 0 here. If it does not, SwitchToWorld is not called.
    return (view == -1 || view == GetInterfaceLayout(-1)) && SwitchToWorld(world, force);
}

int32_t CInterfaceService::GetInterfaceLayout(int32_t index)
{
    // There is a single layout, number 0; index -1 asks for the current one, and other indexes get
    // -1.
    return index == -1 || index == 0 ? 0 : -1;
}

int32_t CInterfaceService::GetInterfaceLayoutEntry(int32_t view, int32_t index)
{
    if (view != 0)
        return -1;
    // Index -1 stands for the current world's slot.
    const int32_t slot = index == -1 ? CGame::FindWorldSlot(CGame::GetCurrentWorld()) : index;
    // The range test has to come first, as it protects both the world lookup and the shift. Slot
    // 2, for example, is returned only if its world exists and bit 0x4 is set in the mask.
    if (slot < 0 || slot >= CGame::MaxWorlds || CGame::GetWorld(slot) == nullptr ||
        (GetActiveWorldsMask() & (1u << slot)) == 0)
        return -1;
    return slot;
}

int32_t CInterfaceService::GetCameraWorldSlot(int32_t camera)
{
    // Camera numbers and world slots are the same here. Only the range is checked, not whether the
    // slot holds a world.
    return camera >= 0 && camera < CGame::MaxWorlds ? camera : -1;
}

uint32_t CInterfaceService::GetInterfaceFlags()
{
    return 0;
}

void CInterfaceService::OnBenchmarkStart() {}

void CInterfaceService::LoadKeyBindings() {}

void CInterfaceService::ReadKeyboardLayoutNames() {}

int32_t CInterfaceService::GetRPGCharacterCount()
{
    const CRPGCharacterList* list = GetRPGCharacterStore();
    return list != nullptr ? static_cast<int32_t>(list->records.size()) : 0;
}

const CRPGCharacterData* CInterfaceService::GetRPGCharacter(int32_t index)
{
    const CRPGCharacterList* list = GetRPGCharacterStore();
    // The null test must precede the use of the list's size. The pointer returned leads to the
    // stored record itself, so it should not be kept across a change of the list.
    if (list == nullptr || index < 0 || index >= static_cast<int32_t>(list->records.size()))
        return nullptr;
    return &list->records[static_cast<size_t>(index)];
}

CRPGCharacterList* CInterfaceService::GetRPGCharacterStore()
{
    CRPGCharacterStore* stores = GetRPGCharacterStores();
    // The store is chosen anew on each call, so the pointer may differ once another store applies.
    return stores != nullptr ? &stores->Current() : nullptr;
}

int32_t CInterfaceService::StoreRPGCharacter(const CRPGCharacterData& record, int32_t save, int32_t uploadNow,
                                             int32_t keepMoreExperienced)
{
    CRPGCharacterStore* stores = GetRPGCharacterStores();
    if (stores == nullptr)
        return 0;
    // An unchanged store ends the call here, before anything is saved or uploaded.
    if (CRPGCharacterStore::Store(stores->Current(), record, keepMoreExperienced) == 0)
        return 0;
    // KeepChange picks one outcome, so a change is uploaded or saved, not both. The result is 1 in
    // each case, because it reports the change of the store and not what became of it afterwards.
    switch (stores->KeepChange(save, uploadNow))
    {
        case CRPGCharacterStore::Keep::Upload:
            SendRPGCharacters();
            break;
        case CRPGCharacterStore::Keep::Save:
            SaveCurrentProfile();
            break;
        case CRPGCharacterStore::Keep::Nothing:
            break;
    }
    return 1;
}

void CInterfaceService::ResetRPGCharacterUploadTimer()
{
    if (CRPGCharacterStore* stores = GetRPGCharacterStores())
        stores->ResetUploadTimer();
}

void CInterfaceService::ReplaceLobbyRPGCharacterStore(const CRPGCharacterList& list)
{
    // The lobby list is replaced whichever store applies at the moment. KeepChange is not asked,
    // so no save or upload follows from here.
    if (CRPGCharacterStore* stores = GetRPGCharacterStores())
        stores->List(CRPGCharacterStore::Lobby) = list;
}

int32_t CInterfaceService::GetUserOption(int32_t option)
{
    // The three tooltip options read as on, all others as off.
    return option == OptionTalkTooltips || option == OptionInterfaceTooltips || option == OptionCursorObjectTooltips
               ? 1
               : 0;
}

int32_t CInterfaceService::SetMessageText(int32_t, const CWStr& text)
{
    if (!text.IsEmpty())
        TraceLog("UI message: %s\n", Utf16ToUtf8(text.c_str()).c_str());
    // The line height is returned for an empty text too; only the logging is skipped.
    return GetConsoleLineHeight();
}

void CInterfaceService::OnConsoleText(const CWStr& text)
{
    if (!text.IsEmpty())
        TraceLog("UI console text: %s\n", Utf16ToUtf8(text.c_str()).c_str());
}

void CInterfaceService::OnGoalChanged(int32_t goal, int32_t state, int32_t enabled)
{
    TraceLog("UI goal %d: state %d, enabled %d\n", goal, state, enabled);
}

int32_t CInterfaceService::SetStatusText(const CWStr& text)
{
    if (!text.IsEmpty())
        TraceLog("UI message: %s\n", Utf16ToUtf8(text.c_str()).c_str());
    return 1;
}

void CInterfaceService::PrintMessageLines(const CWStr& text)
{
    if (!text.IsEmpty())
        TraceLog("UI message: %s\n", Utf16ToUtf8(text.c_str()).c_str());
}

int32_t CInterfaceService::OpenSpeechWindow(const CWStr& text, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    static int32_t s_nextSpeechHandle = 0;
    if (!text.IsEmpty())
        TraceLog("UI message: %s\n", Utf16ToUtf8(text.c_str()).c_str());
    // The first handle is 1, and after 0x7FFFFFF the count starts at 1 again, so a handle is
    // always above 0. An empty text uses up a handle as well.
    s_nextSpeechHandle = s_nextSpeechHandle >= 0x7FFFFFF ? 1 : s_nextSpeechHandle + 1;
    return s_nextSpeechHandle;
}

void CInterfaceService::OpenGameDialog(const SGameDialog& dialog)
{
    TraceLog("Game dialog %d (kind 0x%X, argument %d) opened\n", dialog.resource, static_cast<uint32_t>(dialog.kind),
             dialog.argument);
    // The record leaves out the kind, which appears only in the trace line.
    RecordStubCall("GameDialog open %d %d", dialog.resource, dialog.argument);
}

void CInterfaceService::OpenSettingsMenu()
{
    TraceLog("Settings menu opened\n");
    RecordStubCall("GameDialog settings");
}

void CInterfaceService::ShowGameEndMessage(const CWStr& text, int32_t flag)
{
    TraceLog("UI game end: %s\n", Utf16ToUtf8(text.c_str()).c_str());
    // The flag is kept only in the record, not in the trace line.
    RecordStubCall("UI game end %d %s", flag, Utf16ToUtf8(text.c_str()));
}

void CInterfaceService::ShowGameMessage(const CWStr& text)
{
    TraceLog("UI message: %s\n", Utf16ToUtf8(text.c_str()).c_str());
    RecordStubCall("UI message %s", Utf16ToUtf8(text.c_str()));
}

void CInterfaceService::ShowGameEndMessageBox(const CWStr& text)
{
    TraceLog("Game end message: %s\n", Utf16ToUtf8(text.c_str()).c_str());
    RecordStubCall("GameDialog end %s", Utf16ToUtf8(text.c_str()));
}

void CInterfaceService::AddJoinStatusClient(const CWStr& name, uint32_t id)
{
    TraceLog("Join status: client %s (%u) added\n", Utf16ToUtf8(name.c_str()).c_str(), id);
}

void CInterfaceService::RemoveJoinStatusClient(uint32_t id)
{
    TraceLog("Join status: client %u removed\n", id);
}

int32_t CInterfaceService::OpenQuestionBox(const CWStr& text, void (*onButton)(int32_t button))
{
    (void)onButton;
    TraceLog("Question: %s\n", Utf16ToUtf8(text.c_str()).c_str());
    RecordStubCall("GameDialog question %s", Utf16ToUtf8(text.c_str()));
    // No box exists, so the button function is not called and the handle is 0, which
    // CloseQuestionBox ignores.
    return 0;
}

void CInterfaceService::CloseQuestionBox(int32_t handle)
{
    if (handle > 0)
        TraceLog("Question %d closed\n", handle);
}
