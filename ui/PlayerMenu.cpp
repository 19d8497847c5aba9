/*
 * Runs the player menu: it fills the profile list when the dialog starts, and on Enter makes the
 * chosen profile current. Enter takes a name from ChosenName, loads or creates its profile, then
 * leaves for the main menu; without a name or a loaded profile the dialog stays open.
 */
#include "ui/PlayerMenu.h"

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "ui/CPlayerProfile.h"
#include "ui/FrontEnd.h"
#include "ui/MenuScreens.h"

#include <vector>

namespace
{

CIfListBox* PlayersList(CIfDialog* window)
{
    return dynamic_cast<CIfListBox*>(window->GetControl(PlayerMenuControl::Players));
}

void FillPlayers(CIfDialog* window)
{
    CIfListBox* list = PlayersList(window);
    if (list == nullptr)
        return;
    list->ResetContent();
    const CWStr last = ReadLastPlayerName().ToWStr();
    for (const CWStr& name : ListPlayerProfiles())
    {
        const int32_t index = list->AddString(name.c_str());
        // With no remembered name, or one no longer listed, no line is selected here.
        if (!last.IsEmpty() && name == last)
            list->SetCurSel(index);
    }
}

// The typed name, else the selected line; empty when neither.
CWStr ChosenName(CIfDialog* window)
{
    CWStr typed;
    window->GetItemText(PlayerMenuControl::NewName, typed);
    if (!typed.IsEmpty())
        return typed;
    CWStr selected;
    if (CIfListBox* list = PlayersList(window); list != nullptr && list->GetCurSel() >= 0)
        list->GetText(list->GetCurSel(), &selected);
    return selected;
}

bool Enter(CIfDialog* window)
{
    const CWStr name = ChosenName(window);
    if (name.IsEmpty())
        return false;
    // Load is tried first, so a known profile is not created again; a new one is created and then
    // loaded to become current.
    if (CPlayerProfile::Load(name) == 0 && (CreatePlayerProfile(name) == 0 || CPlayerProfile::Load(name) == 0))
        return false;
    FrontEndProfileChosen();
    window->EndDialog(MenuScreen::MainMenu);
    return true;
}

} // namespace

int32_t PlayerProfileDialogProc(CIfDialog* window, int32_t event, int32_t id, int32_t /*param*/)
{
    if (window == nullptr)
        return 1;
    // An Enter that fails answers 1, like an event not handled here.
    if (event == IfEventInit)
        FillPlayers(window);
    else if (event == IfEventActivated && id == PlayerMenuControl::Enter)
        return Enter(window) ? 0 : 1;
    return 1;
}
