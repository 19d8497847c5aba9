/*
 * Runs the dialog in which a campaign and its difficulty are picked. ShowCampaignSelection copies
 * the caller's arrays into the dialog, picks a template and opens it; CampaignSelectProc then
 * passes events to the handlers. Filling the list and changing the selection prepare the controls,
 * Confirm stores the choice and ends the dialog, and OnClosed starts the campaign or hands over to
 * the menu. A list line number serves as the index into all the campaign arrays, so their order
 * must match.
 */
#include "ui/dialogs/CCampaignSelectDialog.h"

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"

namespace
{

constexpr int32_t MainMenuCode = 1;

CWStr TranslatedText(const char* key)
{
    CWStr text;
    TranslateToStr(text, key);
    return text;
}

// The page is the second byte of the pending screen number: 0x0305 gives 3. Codes are put together
// the other way round, as page * 256 + code, so page 3 with code 1 is 769.
int32_t CampaignPage()
{
    return static_cast<int32_t>((GetInterfaceState().pendingMenuScreen >> 8) & 0xFF);
}

CIfListBox* CampaignList(CIfDialog* dialog)
{
    // Null when the template has no such control or one of another class, so callers check the
    // result.
    return dynamic_cast<CIfListBox*>(dialog->GetControl(CampaignSelectControl::Campaigns));
}

CIfComboBox* DifficultyBox(CIfDialog* dialog)
{
    return dynamic_cast<CIfComboBox*>(dialog->GetControl(CampaignSelectControl::Difficulty));
}

// The selected line; -1 when none, or when the list is hidden or disabled.
int32_t SelectedLine(CIfDialog* dialog)
{
    const CIfListBox* list = CampaignList(dialog);
    if (list == nullptr || (list->GetFlags() & (CIfControl::HiddenFlag | CIfControl::DisabledFlag)) != 0)
        return -1;
    return list->GetCurSel();
}

bool IsDisabled(const CCampaignSelectDialog& select, int32_t index)
{
    // A campaign beyond the end of the array counts as enabled. The index must not be negative.
    return index < select.disabled.GetSize() && select.disabled[index] != 0;
}

const CWStr* DescriptionOf(const CCampaignSelectDialog& select, int32_t index)
{
    // The pointer leads into the dialog's own arrays and must not outlive them; null means that
    // the campaign has no entry there.
    const CWStrArray& texts = IsDisabled(select, index) ? select.disabledDescriptions : select.descriptions;
    return index >= 0 && index < texts.GetSize() ? &texts[index] : nullptr;
}

void OnInit(CCampaignSelectDialog& select)
{
    select.SetItemTextStr(CampaignSelectControl::Title,
                          TranslatedText(select.campaignTitle != 0 ? "translateSelectCampaignTitleCampaign"
                                                                   : "translateSelectCampaignTitleTutorial"));
    // Stays disabled until a selected campaign turns out to have a choice of levels.
    if (CIfComboBox* difficulty = DifficultyBox(&select))
        difficulty->Enable(0);
    CIfListBox* list = CampaignList(&select);
    if (list == nullptr)
        return;
    const CWStr enabledPrefix = TranslatedText("translateSelectCampaignEnabledNamePrefix");
    const CWStr disabledPrefix = TranslatedText("translateSelectCampaignDisabledNamePrefix");
    // Lines are added in array order and none is skipped, disabled campaigns included, because the
    // line number is used as the campaign's index later.
    for (int32_t k = 0; k < select.names.GetSize(); ++k)
    {
        CWStr line = IsDisabled(select, k) ? disabledPrefix : enabledPrefix;
        line += select.names[k];
        list->AddString(line.c_str());
    }
}

void OnSelectionChanged(CCampaignSelectDialog& select)
{
    const int32_t line = SelectedLine(&select);
    const CWStr* description = line >= 0 ? DescriptionOf(select, line) : nullptr;
    // Without a selection the old description is replaced by an empty text. The control is looked
    // up first because one of the two templates is meant for campaigns without descriptions.
    if (select.GetControl(CampaignSelectControl::Description) != nullptr)
        select.SetItemTextStr(CampaignSelectControl::Description, description != nullptr ? *description : CWStr());
    CIfComboBox* difficulty = DifficultyBox(&select);
    if (line < 0 || difficulty == nullptr || line >= select.scriptNames.GetSize())
        return;
    CWStrArray levels;
    int32_t defaultIndex = -1;
    ListMenuCampaignDifficulties(select.scriptNames[line].c_str(), levels, defaultIndex);
    // A single level is listed and selected but leaves nothing to choose, so the box opens up only
    // from two levels on, and not for a disabled campaign.
    difficulty->Enable(levels.GetSize() >= 2 && !IsDisabled(select, line) ? 1 : 0);
    CIfListBox* choices = difficulty->GetList();
    if (choices == nullptr)
        return;
    // The levels of the campaign selected before have to go first, or the new ones would be added
    // behind them.
    choices->ResetContent();
    difficulty->SetText(CWStr());
    if (levels.IsEmpty())
    {
        const CWStr none = TranslatedText("translateSelectCampaignDifficultyNone");
        choices->AddString(none.c_str());
        difficulty->SelectItem(0);
        return;
    }
    for (const CWStr& level : levels)
        choices->AddString(level.c_str());
    // An index outside the list, such as the initial -1, falls back to the first level.
    difficulty->SelectItem(defaultIndex >= 0 && defaultIndex < levels.GetSize() ? defaultIndex : 0);
}

// OK or a double click: an enabled campaign is chosen with the difficulty line and the dialog ends; a failed start
// then leads back to the main menu.
void Confirm(CCampaignSelectDialog& select)
{
    const int32_t line = SelectedLine(&select);
    // The dialog stays open and nothing is stored, so chosenScript remains empty unless a campaign
    // was really confirmed.
    if (line < 0 || line >= select.scriptNames.GetSize() || IsDisabled(select, line))
        return;
    select.chosenScript = select.scriptNames[line];
    const CIfComboBox* difficulty = DifficultyBox(&select);
    // The level's line number, which matches the order ListMenuCampaignDifficulties gave; -1
    // without the box.
    select.chosenDifficulty = difficulty != nullptr ? difficulty->GetCurSel() : -1;
    select.EndDialog(CampaignPage() * 256 + MainMenuCode);
}

int32_t OnTimer(CCampaignSelectDialog& select, int32_t wParam, int32_t lParam)
{
    int32_t& answer = MenuAnswer();
    // Open means that no answer has come yet, so the timer gets its usual handling.
    if (answer == MessageBoxAnswer::Open)
        return CIfDialog::DefaultProc(&select, IfEventTimer, wParam, lParam);
    if (answer == MessageBoxAnswer::Yes)
        MenuEventProc(&select, IfEventActivated, CampaignPage() * 256 + MenuScreen::ExitAsking, 0);
    // Any answer is used up here, a no as well, so the next timer event does not act on it again.
    answer = MessageBoxAnswer::Open;
    return 1;
}

int32_t OnClosed(CCampaignSelectDialog& select, int32_t wParam, int32_t lParam)
{
    // The background goes first, whichever way the dialog ends. Dropping the pointer also keeps
    // the destructor from ending it a second time.
    if (select.background != nullptr)
    {
        select.background->EndDialog(0);
        select.background = nullptr;
    }
    // Only Confirm fills chosenScript. A successful start ends the handling here; an empty choice
    // or a failed start goes on to the menu below.
    if (!select.chosenScript.IsEmpty() && StartMenuCampaign(select.chosenScript.c_str(), select.chosenDifficulty, 0))
        return 1;
    if ((lParam & 0xFF) == MenuScreen::ExitAsking)
        return MenuEventProc(nullptr, IfEventClosed, 0, lParam);
    return MenuEventProc(&select, IfEventClosed, wParam, lParam);
}

} // namespace

CCampaignSelectDialog::CCampaignSelectDialog() = default;

CCampaignSelectDialog::~CCampaignSelectDialog()
{
    // Reached with a background only when OnClosed has not already let go of it.
    if (background != nullptr && background->IsOpen() != 0)
        background->EndDialog(0);
}

CCampaignSelectDialog* ShowCampaignSelection(const CStrArray& scriptNames, const CWStrArray& names,
                                             const CWStrArray& descriptions, const CWStrArray& disabledDescriptions,
                                             const CIntArray& disabled, int32_t campaignTitle, CIfDialog* background)
{
    // Adopted takes over the reference that comes with new, so every return below gives it back,
    // and a dialog that failed to open goes away with it.
    auto dialog = CRefCountedPtr<CCampaignSelectDialog>::Adopted(new CCampaignSelectDialog);
    CCampaignSelectDialog& select = *dialog;
    select.scriptNames = scriptNames;
    select.names = names;
    select.descriptions = descriptions;
    select.disabledDescriptions = disabledDescriptions;
    select.disabled = disabled;
    select.campaignTitle = campaignTitle;
    select.background = CRefCountedPtr<CIfDialog>(background);
    // One campaign with a non-empty text is enough for the template with a description.
    // DescriptionOf reads the disabled marks and both description arrays, so these are filled in
    // before.
    bool described = false;
    for (int32_t k = 0; k < names.GetSize() && !described; ++k)
    {
        const CWStr* description = DescriptionOf(select, k);
        described = description != nullptr && !description->IsEmpty();
    }
    const int32_t number =
        described ? CampaignSelectControl::WithDescription : CampaignSelectControl::WithoutDescription;
    if (select.CreateFromTemplate(static_cast<uint32_t>(number), nullptr) == 0 ||
        select.Open(&CampaignSelectProc, 0, 1, 0) != 1)
    {
        TraceLog("Campaign selection: template %d cannot be shown\n", number);
        // Cleared before the dialog is destroyed, or its destructor would end a background that
        // still belongs to the caller.
        select.background = nullptr;
        return nullptr;
    }
    // The desktop holds the open dialog.
    return dialog.Get();
}

int32_t CampaignSelectProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    auto* select = dynamic_cast<CCampaignSelectDialog*>(dialog);
    if (select == nullptr)
        return dialog != nullptr ? CIfDialog::DefaultProc(dialog, message, wParam, lParam) : 1;
    // Keeps the dialog alive until this function returns, since a handler may end it and still use
    // it afterwards.
    CRefCountedPtr<CIfDialog> hold(dialog);
    switch (message)
    {
        case IfEventInit:
            OnInit(*select);
            return 1;
        case IfNotifySelectionChanged:
            if (wParam == CampaignSelectControl::Campaigns)
                OnSelectionChanged(*select);
            return 1;
        case IfNotifyLineActivated:
            if (wParam == CampaignSelectControl::Campaigns)
                Confirm(*select);
            return 1;
        case IfEventActivated:
            if (wParam == CampaignSelectControl::Ok)
            {
                Confirm(*select);
                return 1;
            }
            // The other buttons belong to the common menu handling.
            return MenuEventProc(dialog, IfEventActivated, wParam, lParam);
        case IfEventTimer:
            return OnTimer(*select, wParam, lParam);
        case IfEventClosed:
            return OnClosed(*select, wParam, lParam);
        default:
            return CIfDialog::DefaultProc(dialog, message, wParam, lParam);
    }
}
