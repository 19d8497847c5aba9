/*
 * Lets the player browse and rebind shortcuts in the settings copy held by the base class, so the
 * live bindings stay as they are while the page is open. FillLists puts the commands of the
 * present context into two parallel lists, and rowCommands turns a row back into its command.
 * KeyboardOptionsProc routes released keys and list events to the page; an edit runs from
 * StartEdit, through Bind when a key is given, to EndEdit, which redraws the row from the copy.
 * The fields editing, editedRow and editedCommand change together.
 */
#include "ui/dialogs/options/CKeyboardOptionsPage.h"

#include "app/state/CGame.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfSlider.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceWindows.h"
#include "ui/KeyBindingTable.h"
#include "ui/ShortcutText.h"

#include <algorithm>

namespace
{

constexpr int32_t FrontEndTemplate = 15567;
constexpr int32_t GameTemplate = 15529;
// Masks a row's flags down to its contexts. Two exclusive commands both carry the Exclusive flag,
// so comparing unmasked flags would make them look as if they shared a context.
constexpr uint32_t ContextBits = KeyBinding::CampaignGame | KeyBinding::Game | KeyBinding::Editor;
// The key codes of Enter and Backspace.
constexpr int32_t EnterCode = 0x1C;
constexpr int32_t BackspaceCode = 0x0E;

bool IgnoresModifier(const KeyBinding& row)
{
    return (row.flags & KeyBinding::HideModifier) != 0;
}

bool IsExclusive(const KeyBinding& row)
{
    return (row.flags & KeyBinding::Exclusive) != 0;
}

// The game context the binding rule compares with: a special campaign's, else the other games'.
uint32_t GameContext()
{
    return CGame::IsCampaignSource11() != 0 || CGame::IsCampaignSource12() != 0 ? KeyBinding::CampaignGame
                                                                                : KeyBinding::Game;
}

// Either match is enough: the virtual key in the low byte of the key word, or the key code. For
// Enter, a key word ending in 0x0D matches, and so does code 0x1C whatever the key word holds.
bool IsKey(int32_t keyWord, int32_t code, int32_t virtualKey, int32_t keyCode)
{
    return (keyWord & 0xFF) == virtualKey || code == keyCode;
}

} // namespace

CIfListBox* CKeyboardOptionsPage::NameList()
{
    return dynamic_cast<CIfListBox*>(GetControl(KeyboardOptionsControl::Names));
}

CIfListBox* CKeyboardOptionsPage::KeyList()
{
    return dynamic_cast<CIfListBox*>(GetControl(KeyboardOptionsControl::Keys));
}

CWStr CKeyboardOptionsPage::KeyText(int32_t command) const
{
    const CSettingsBlock::KeyBinding& binding = settings.keys[static_cast<size_t>(command)];
    CWStr text;
    FormatShortcutKey(command, binding.key, binding.modifier, text, false);
    return text;
}

void CKeyboardOptionsPage::Init()
{
    COptionsPage::Init();
    editing = 0;
    editedCommand = editedRow = -1;
    changed = 0;
    FillLists();
}

// Both lists get a line for each command kept, even one without a name, so that line n of either
// list stays the command rowCommands[n]. Leaving a line out of one list would shift its later rows
// against their commands.
void CKeyboardOptionsPage::FillLists()
{
    CIfListBox* names = NameList();
    CIfListBox* keys = KeyList();
    if (names != nullptr)
        names->ResetContent();
    if (keys != nullptr)
        keys->ResetContent();
    rowCommands.clear();
    const uint32_t context = CurrentShortcutContext();
    const KeyBinding* table = GetKeyBindingTable();
    for (int32_t command = 0; command < KeyBindingCount; ++command)
    {
        if ((table[command].flags & context) == 0)
            continue;
        rowCommands.push_back(command);
        const CWStr name = table[command].nameKey != nullptr ? OptionsText(table[command].nameKey) : CWStr();
        const CWStr key = KeyText(command);
        if (names != nullptr)
            names->AddString(name.c_str());
        if (keys != nullptr)
            keys->AddString(key.c_str());
        if (KeyListTraceSwitch() != 0)
            TraceLog("%s\t\t%s\n", name.ToStr().c_str(), key.ToStr().c_str());
    }
    editing = 0;
    editedCommand = editedRow = -1;
}

void CKeyboardOptionsPage::RedrawRow(int32_t row)
{
    CIfListBox* keys = KeyList();
    if (keys == nullptr || row < 0 || row >= keys->GetCount())
        return;
    const int32_t selected = keys->GetCurSel();
    keys->DeleteString(row);
    keys->InsertString(row, KeyText(rowCommands[static_cast<size_t>(row)]).c_str());
    if (selected == row)
        keys->SetCurSel(row);
}

// Callers start an edit only while none is running. The binding in the copy stays untouched here;
// just the shown text changes, so leaving the edit without a new key brings the old one back.
void CKeyboardOptionsPage::StartEdit(int32_t row)
{
    CIfListBox* names = NameList();
    CIfListBox* keys = KeyList();
    if (row < 0 || row >= static_cast<int32_t>(rowCommands.size()) || keys == nullptr)
        return;
    editing = 1;
    editedRow = row;
    editedCommand = rowCommands[static_cast<size_t>(row)];
    keys->DeleteString(row);
    keys->InsertString(row, OptionsText("translateKeyNone").c_str());
    keys->SetCurSel(row);
    if (names != nullptr)
        keys->SetTopIndex(names->GetTopIndex());
}

void CKeyboardOptionsPage::EndEdit()
{
    CIfListBox* names = NameList();
    CIfListBox* keys = KeyList();
    const int32_t row = editedRow;
    if (keys != nullptr && row >= 0 && row < keys->GetCount())
    {
        keys->DeleteString(row);
        keys->InsertString(row, KeyText(editedCommand).c_str());
        // The selection returns to the row only if the names list is still on it; when the player
        // has moved on to another name, that choice must not be pulled back.
        if (names != nullptr && names->GetCurSel() == row)
            keys->SetCurSel(row);
        if (names != nullptr)
            keys->SetTopIndex(names->GetTopIndex());
    }
    editing = 0;
    editedCommand = editedRow = -1;
}

void CKeyboardOptionsPage::JumpToBoundRow(int32_t code)
{
    CIfListBox* names = NameList();
    CIfListBox* keys = KeyList();
    const int32_t count = static_cast<int32_t>(rowCommands.size());
    if (names == nullptr || count == 0)
        return;
    const int32_t modifier = GetPressedModifierKey();
    const KeyBinding* table = GetKeyBindingTable();
    const int32_t selected = names->GetCurSel();
    // The search starts below the selected row, wraps at the end and leaves the selected row out,
    // so pressing the same key again steps through the rows bound to it. With 5 rows and row 3
    // selected, start is 4 and there are 4 tries: rows 4, 0, 1 and 2.
    const int32_t start = selected < 0 ? 0 : selected + 1;
    const int32_t tries = selected < 0 ? count : count - 1;
    for (int32_t k = 0; k < tries; ++k)
    {
        const int32_t row = (start + k) % count;
        const int32_t command = rowCommands[static_cast<size_t>(row)];
        const CSettingsBlock::KeyBinding& binding = settings.keys[static_cast<size_t>(command)];
        if (binding.key != code || (!IgnoresModifier(table[command]) && binding.modifier != modifier))
            continue;
        names->SetCurSel(row);
        if (keys != nullptr)
        {
            keys->SetCurSel(row);
            keys->SetTopIndex(names->GetTopIndex());
        }
        return;
    }
}

// Returns without a change when the key is refused; the EndEdit that follows then shows the old
// binding again. Needs a running edit, since editedCommand indexes the table and is -1 otherwise.
void CKeyboardOptionsPage::Bind(int32_t code, int32_t modifier)
{
    const KeyBinding* table = GetKeyBindingTable();
    const KeyBinding& edited = table[editedCommand];
    // Has to come before boundTo is used: the lambda captures modifier by reference and compares
    // with the adjusted value.
    if (IgnoresModifier(edited))
        modifier = 0;
    const auto boundTo = [&](int32_t command)
    {
        const CSettingsBlock::KeyBinding& binding = settings.keys[static_cast<size_t>(command)];
        return binding.key == code && (IgnoresModifier(table[command]) || binding.modifier == modifier);
    };
    if (IsExclusive(edited))
    {
        for (int32_t command = 0; command < KeyBindingCount; ++command)
        {
            if (command == editedCommand || !boundTo(command))
                continue;
            const auto listed = std::find(rowCommands.begin(), rowCommands.end(), command);
            const bool shared = (table[command].flags & edited.flags & ContextBits) != 0;
            // A command that is neither listed nor shares a context with the edited one keeps its
            // key. While game commands are listed, an editor-only command can therefore hold the
            // same key as a game-only one.
            if (listed == rowCommands.end() && !shared)
                continue;
            settings.keys[static_cast<size_t>(command)] = {0, 0};
            if (listed != rowCommands.end())
                RedrawRow(static_cast<int32_t>(listed - rowCommands.begin()));
        }
    }
    else
    {
        // Only exclusive holders of the key can refuse it, so two non-exclusive commands may share
        // one. The context here is never the editor's: an edited command with just the Editor flag
        // meets the first half of the condition below, and an exclusive holder then refuses it the
        // key.
        const uint32_t context = GameContext();
        for (int32_t command = 0; command < KeyBindingCount; ++command)
        {
            if (command == editedCommand || !IsExclusive(table[command]) || !boundTo(command))
                continue;
            // An exclusive command of the key keeps it, unless it is not offered where the edited one is.
            if ((edited.flags & context) == 0 || (table[command].flags & context) != 0)
                return;
        }
    }
    settings.keys[static_cast<size_t>(editedCommand)] = {code, modifier};
    changed = 1;
}

// Returning 0 passes the key on to the default handling, where Escape means Back. While a row
// waits, all paths return 1, so Escape does not leave the page then.
int32_t CKeyboardOptionsPage::OnKeyReleased(int32_t keyWord, int32_t code)
{
    CRefCountedPtr<CKeyboardOptionsPage> hold(this);
    const bool enter = IsKey(keyWord, code, OptionsKey::Enter, EnterCode);
    if (editing == 0)
    {
        if (!enter)
        {
            JumpToBoundRow(code);
            return 0;
        }
        const CIfListBox* names = NameList();
        if (names != nullptr && names->GetCurSel() >= 0)
            StartEdit(names->GetCurSel());
        else
            Accept(1);
        return 1;
    }
    if (enter)
    {
        EndEdit();
        return 1;
    }
    if (IsKey(keyWord, code, OptionsKey::Backspace, BackspaceCode))
    {
        settings.keys[static_cast<size_t>(editedCommand)] = {0, 0};
        changed = 1;
        EndEdit();
        return 1;
    }
    // An unusable key leaves the edit running, so the row goes on waiting for another one.
    if (code <= 0 || code > 0xFF || IsReservedKey(code) != 0)
        return 1;
    Bind(code, GetPressedModifierKey());
    EndEdit();
    return 1;
}

void CKeyboardOptionsPage::OnListSelection(int32_t id)
{
    FollowList(id, [](CIfListBox& from, CIfListBox& to) { to.SetCurSel(from.GetCurSel()); });
}

void CKeyboardOptionsPage::OnListScrolled(int32_t id)
{
    FollowList(id, [](CIfListBox& from, CIfListBox& to) { to.SetTopIndex(from.GetTopIndex()); });
}

// The edit ends first, because its row would otherwise keep waiting while the selection or the
// scroll position has moved elsewhere.
void CKeyboardOptionsPage::FollowList(int32_t id, void (*follow)(CIfListBox& from, CIfListBox& to))
{
    if (editing != 0)
        EndEdit();
    CIfListBox* names = NameList();
    CIfListBox* keys = KeyList();
    if (names == nullptr || keys == nullptr)
        return;
    if (id == KeyboardOptionsControl::Names)
        follow(*names, *keys);
    else
        follow(*keys, *names);
}

void CKeyboardOptionsPage::OnLineActivated()
{
    const CIfListBox* names = NameList();
    if (editing == 0 && names != nullptr && names->GetCurSel() >= 0)
        StartEdit(names->GetCurSel());
}

int32_t CKeyboardOptionsPage::OnKeyDown(uint32_t key, uint32_t flags)
{
    if (editing != 0 || (key & 0xFFu) == static_cast<uint32_t>(OptionsKey::Enter))
        return 1;
    return COptionsPage::OnKeyDown(key, flags);
}

// Restores the defaults of all commands, including those the present context does not list. Rows
// are chosen by context and not by key, so the refilled lists have the same rows, and the old
// selection and top line still fit.
void CKeyboardOptionsPage::Reset()
{
    const KeyBinding* table = GetKeyBindingTable();
    for (int32_t command = 0; command < KeyBindingCount; ++command)
        settings.keys[static_cast<size_t>(command)] = {table[command].defaultKey, table[command].defaultModifier};
    changed = 1;
    CIfListBox* keys = KeyList();
    const int32_t top = keys != nullptr ? keys->GetTopIndex() : 0;
    const int32_t selected = keys != nullptr ? keys->GetCurSel() : -1;
    FillLists();
    for (CIfListBox* list : {NameList(), KeyList()})
    {
        if (list == nullptr)
            continue;
        list->SetCurSel(selected);
        list->SetTopIndex(top);
    }
}

// The base class runs first because it applies an accepted copy; the interface has to be built
// after that to pick up the new keys.
void CKeyboardOptionsPage::OnClosed()
{
    COptionsPage::OnClosed();
    if (changed != 0 && !OptionsInFrontEnd())
        RebuildInterfaceWindows();
}

int32_t KeyboardOptionsProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param)
{
    auto* page = dynamic_cast<CKeyboardOptionsPage*>(dialog);
    if (page == nullptr)
        return OptionsPageDefaultProc(dialog, code, id, param);
    CRefCountedPtr<CKeyboardOptionsPage> hold(page);
    const bool list = id == KeyboardOptionsControl::Names || id == KeyboardOptionsControl::Keys;
    switch (code)
    {
        case IfEventKeyUp:
            if (page->OnKeyReleased(param, static_cast<int32_t>(GetInterfaceState().lastRoutedKey)) != 0)
                return 1;
            break;
        case IfNotifySelectionChanged:
            if (list)
            {
                page->OnListSelection(id);
                return 1;
            }
            break;
        case IfNotifyPositionSettled:
            if (list)
            {
                page->OnListScrolled(id);
                return 1;
            }
            break;
        case IfNotifyLineActivated:
            if (list)
            {
                page->OnLineActivated();
                return 1;
            }
            break;
        default:
            break;
    }
    return OptionsPageDefaultProc(dialog, code, id, param);
}

CIfDialog* ShowKeyboardOptions()
{
    // OpenOptionsPage adopts the new page's reference at once, so a failed opening needs no
    // clean-up here and gives null.
    return OpenOptionsPage(new CKeyboardOptionsPage, &KeyboardOptionsProc, FrontEndTemplate, GameTemplate,
                           OptionsScreen::Keyboard);
}
