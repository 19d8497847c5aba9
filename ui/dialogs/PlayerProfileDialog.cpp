/*
 * Runs the player menu by answering its events and leaving profile files to CPlayerProfile.
 * Initialising fills the list; Enter, a double click and Enter in the name field all end in the
 * activation event, which loads a profile and tells by its result whether the front end may go on.
 * Deletion takes two steps: the delete button opens a question that writes its answer into
 * g_deletionAnswer, and later timer events poll that cell and act on a yes.
 */
#include "ui/dialogs/PlayerProfileDialog.h"

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "core/Utf8Text.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/profiles/CPlayerProfile.h"

#include <vector>

namespace
{

constexpr int32_t EnterCode = 1;

// The answer of the deletion question; open while no question waits.
int32_t g_deletionAnswer = MessageBoxAnswer::Open;

CIfListBox* ProfileList(CIfDialog* dialog)
{
    return dynamic_cast<CIfListBox*>(dialog->GetControl(PlayerMenuControl::Players));
}

// The selected line's text; false without a selected line (a hidden or disabled list has none).
bool SelectedName(CIfDialog* dialog, CWStr& name, int32_t* line = nullptr)
{
    CIfListBox* list = ProfileList(dialog);
    // Either flag alone makes the list count as having no selection, so neither Enter nor Delete
    // can act on a line the player cannot choose.
    if (list == nullptr || (list->GetFlags() & (CIfControl::HiddenFlag | CIfControl::DisabledFlag)) != 0)
        return false;
    const int32_t selected = list->GetCurSel();
    if (selected < 0 || list->GetText(selected, &name) < 0)
        return false;
    if (line != nullptr)
        *line = selected;
    return true;
}

// The menu's own activation code: the main menu of the front end's campaign page.
int32_t ActivationCode()
{
    // Keeps the second byte, the page, and puts 1 in the low byte: a pending screen of 0x0305
    // gives 0x0301.
    return static_cast<int32_t>(GetInterfaceState().pendingMenuScreen & 0xFF00) | EnterCode;
}

void ShowBox(const char* key, uint32_t type, int32_t* answer)
{
    ShowMessageBox(Translate(key), type, nullptr, answer, nullptr, nullptr, 0, 1, 1);
}

// Enter: the typed name first (loaded, made first when new), else the selected line. 1 when a profile loaded.
int32_t OnEnter(CIfDialog* dialog, int32_t source)
{
    CWStr typed;
    dialog->GetItemText(PlayerMenuControl::NewName, typed);
    // A source of 0 accepts either input, the typed name first. With the name field as source an
    // empty field loads nothing, because the selected line below needs source 0 or the list.
    if ((source == 0 || source == PlayerMenuControl::NewName) && !typed.IsEmpty())
    {
        if (CPlayerProfile::IsValidNewName(typed) == 0)
        {
            ShowBox("translateInvalidCharactersInName", MessageBoxType::Ok, nullptr);
            return 0;
        }
        CStr file;
        CPlayerProfile::FindProfileFile(file, typed);
        // An existing profile is not created again; its name goes straight to loading. A failed
        // creation keeps the screen.
        if (file.IsEmpty() && CPlayerProfile::Create(typed) == 0)
            return 0;
        return CPlayerProfile::Load(typed) != 0 ? 1 : 0;
    }
    CWStr selected;
    if ((source == 0 || source == PlayerMenuControl::Players) && SelectedName(dialog, selected))
        return CPlayerProfile::Load(selected) != 0 ? 1 : 0;
    return 0;
}

// The timer after the deletion question: a yes removes the selected line and its profile's folder.
int32_t OnTimer(CIfDialog* dialog)
{
    const int32_t answer = g_deletionAnswer;
    if (answer == MessageBoxAnswer::Open)
        return 1;
    // The cell is reset before acting, so the next timer event does not carry out the same answer
    // twice.
    g_deletionAnswer = MessageBoxAnswer::Open;
    if (answer != MessageBoxAnswer::Yes)
        return 1;
    CWStr name;
    int32_t line = -1;
    // The selection is read again when the answer comes, and before the line is deleted, since its
    // text is needed afterwards to find the profile's file.
    SelectedName(dialog, name, &line);
    if (CIfListBox* list = ProfileList(dialog); list != nullptr && line >= 0)
        list->DeleteString(line);
    CStr file;
    CPlayerProfile::FindProfileFile(file, name);
    if (file.IsEmpty())
        return 0;
    CPlayerProfile::Delete(file.c_str());
    return 1;
}

} // namespace

void CPlayerProfile::FillProfileList(CIfListBox* list)
{
    if (list == nullptr)
        return;
    list->ResetContent();
    const CWStr last = ReadLastPlayerName().ToWStr();
    int32_t found = -1;
    for (const CWStr& name : ListPlayerProfiles())
    {
        const int32_t line = list->AddString(name.c_str());
        // Only the first line equal to the last player's name counts; without a match the first
        // line is selected, and an empty list keeps no selection.
        if (found < 0 && name == last)
            found = line;
    }
    if (found >= 0)
    {
        list->EnsureVisible(found);
        list->SetCurSel(found);
    }
    else if (list->GetCount() > 0)
        list->SetCurSel(0);
    CWStr selected;
    if (list->GetCurSel() >= 0)
        list->GetText(list->GetCurSel(), &selected);
    TraceLog("Player menu: %d profiles, \"%s\" selected\n", list->GetCount(), Utf16ToUtf8(selected.c_str()).c_str());
}

int32_t PlayerProfileDialogProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    if (dialog == nullptr)
        return 1;
    switch (message)
    {
        case IfEventInit:
            // An answer left from an earlier showing of the menu must not delete anything in this
            // one.
            g_deletionAnswer = MessageBoxAnswer::Open;
            CPlayerProfile::FillProfileList(ProfileList(dialog));
            return 1;
        case IfEventActivated:
            if (wParam == PlayerMenuControl::Delete)
            {
                CWStr name;
                CStr file;
                if (SelectedName(dialog, name))
                    CPlayerProfile::FindProfileFile(file, name);
                // The question opens only when the selected name leads to a profile file;
                // otherwise the button does nothing.
                if (!file.IsEmpty())
                    ShowBox("translatePlayerDeletionQuestion", MessageBoxType::YesNo, &g_deletionAnswer);
                return 0;
            }
            // Only the low byte is compared, so the enter code matches whatever page the second
            // byte carries.
            if ((wParam & 0xFF) == EnterCode)
                return OnEnter(dialog, lParam);
            return 1;
        case IfEventTimer:
            return OnTimer(dialog);
        case IfNotifyLineActivated:
        {
            CWStr name;
            if (wParam != PlayerMenuControl::Players || !SelectedName(dialog, name))
                return 1;
            // The list is passed as the source, so the activation takes the selected line even
            // when a name stands in the edit field.
            if (CPlayerProfile::Load(name) != 0)
                dialog->SendMessage(IfEventActivated, ActivationCode(), PlayerMenuControl::Players);
            return 0;
        }
        case IfEditEnter:
            if (wParam != PlayerMenuControl::NewName || lParam != 1)
                return 1;
            dialog->SendMessage(IfEventActivated, ActivationCode(), PlayerMenuControl::NewName);
            return 0;
        default:
            return 1;
    }
}
