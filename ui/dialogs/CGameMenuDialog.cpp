/*
 * Turns a menu resource into a modal column of buttons and carries out the command picked there.
 * ReadMenu fills one shared list of texts and ids, from which BuildGameMenu sizes the dialog,
 * places the buttons and, where needed, pauses the game. A press is only remembered by Choose;
 * GameMenuProc runs it on the close event, after the pause and the hover windows' flag have been
 * put back. The variant given at construction decides whether the in-game menu handler or this
 * code executes the command.
 */
#include "ui/dialogs/CGameMenuDialog.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "ui/DialogDressing.h"
#include "ui/InGameMenu.h"
#include "ui/InterfacePanels.h"
#include "ui/dialogs/CSaveLoadDialog.h"
#include "ui/dialogs/CurrentGameDialog.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>

namespace
{

constexpr uint32_t MenuDialogStyle = 0x400001;
constexpr uint32_t MenuButtonStyle = 0x90000000;
constexpr uint32_t SeparatorType = 0x800;
constexpr uint32_t HoverWindowsFlag = 0x4000;
constexpr uint32_t MenuEscapeKey = 0x1B;
constexpr int32_t ReturnStateWord = 2;
constexpr float ExtraWidth = 30.0f;

// The two vectors run in parallel: texts[k] belongs to ids[k], and a separator takes a place in
// both.
struct SGameMenuItems
{
    std::vector<CWStr> texts;
    std::vector<int32_t> ids;
};

// One list serves both variants. Building another menu overwrites it, so references handed out by
// GetGameMenuTexts and GetGameMenuIds then show the new menu.
SGameMenuItems& MenuItems()
{
    static SGameMenuItems items;
    return items;
}

bool IsSeparator(const SMenuItem& item)
{
    // An entry with id 0 and no text also counts as a separator, even without the type bit.
    return (item.type & SeparatorType) != 0 || (item.id == 0 && item.text.empty());
}

// The items of the menu's first popup; false without the menu.
bool ReadMenu(int32_t menu)
{
    SGameMenuItems& items = MenuItems();
    // Emptied before loading, so a failed load leaves an empty list and not the previous menu's
    // items.
    items.texts.clear();
    items.ids.clear();
    const auto tree = ResourceModule::LoadMenu(static_cast<uint32_t>(menu));
    if (!tree || tree->empty())
        return false;
    // A menu whose first entry is no popup is taken as the item list itself.
    const std::vector<SMenuItem>& popup = tree->front().popup ? tree->front().submenu : *tree;
    for (const SMenuItem& item : popup)
    {
        if (IsSeparator(item))
        {
            items.texts.emplace_back();
            items.ids.push_back(-1);
            continue;
        }
        CWStr text;
        // The resource text is used as the key for translation, hence the step through a narrow
        // string.
        TranslateToStr(text, CWStr(item.text.c_str()).ToStr());
        items.texts.push_back(text);
        items.ids.push_back(static_cast<int32_t>(item.id));
    }
    return true;
}

CIfFont* MenuFont(const CIfStyleSet* set)
{
    return set != nullptr ? GetStateFont(set->GetState(0)) : nullptr;
}

bool InLocalGame()
{
    const int32_t state = g_nGameState.load();
    // A campaign or single game counts only while no menu scene is shown.
    return (state == GameStateCampaign || state == GameStateSingle) && g_bMenuScene == 0;
}

// Measures first and creates afterwards: the dialog's size must be known before Create, so the
// height loop and the later placing loop have to apply the same spacing. Changing a gap in one
// without the other leaves buttons outside the frame or empty space below them.
CGameMenuDialog* BuildGameMenu(CGameMenuDialog::EVariant variant, int32_t menu, int32_t state)
{
    if (!ReadMenu(menu))
    {
        TraceLog("Game menu %d: no such menu\n", menu);
        return nullptr;
    }
    const SGameMenuItems& items = MenuItems();
    CIfStyleSet* buttons = GetStyleSet(StyleSets::PushButton);
    CIfFont* font = MenuFont(buttons);
    int32_t widest = 0;
    for (const CWStr& text : items.texts)
        widest = std::max(widest, TextSizeWidth(MeasureMarkupText(text.c_str(), 0, font, 0)));
    // A button's height: the look's fixed height, else a line of its font inside its frame.
    int32_t c = buttons != nullptr ? buttons->heightWord : 0;
    if (c <= 0)
        c = TextSizeHeight(MeasureMarkupText(u"M", 0, font, 0)) +
            (buttons != nullptr ? buttons->FrameTop() + buttons->FrameBottom() : 0);
    const int32_t e = c / 2;
    const int32_t count = static_cast<int32_t>(items.ids.size());
    // Half a button's height is left at the top, at the bottom and between neighbours, a full one
    // where a separator stands. With c = 20 and e = 10, two buttons, a separator and a third give
    // 10 + (20 + 10) + (20 + 20) + 20 + 10 = 110.
    int32_t height = e;
    for (int32_t k = 0; k < count; ++k)
    {
        if (items.ids[static_cast<size_t>(k)] == -1)
            continue;
        height += c;
        if (k + 1 < count)
            height += items.ids[static_cast<size_t>(k + 1)] == -1 ? c : e;
    }
    height += e;
    // The style's width may be negative, so its absolute value is added. One button height of
    // margin on either side accounts for the 2 * c.
    const int32_t buttonWidth = buttons != nullptr ? std::abs(buttons->widthWord) : 0;
    const int32_t width = 2 * c + buttonWidth + widest + static_cast<int32_t>(ExtraWidth * InterfaceStyleData().unitX);

    auto dialog = CRefCountedPtr<CGameMenuDialog>::Adopted(new CGameMenuDialog(variant));
    CIfStyleSet* frame = GetStyleSetCount() > StyleSets::InterfaceBar ? GetStyleSet(StyleSets::InterfaceBar) : nullptr;
    if (dialog->Create(MenuDialogStyle, {0, 0, width, height}, frame) == 0 || dialog->Open(&GameMenuProc, 0, 1, 0) != 1)
        return nullptr;
    // Button rectangles are offset by the dialog's own corner, so they are laid out before the
    // dialog is centred.
    const SIfRect& origin = dialog->GetRect();
    int32_t top = origin.top + e;
    bool separated = false;
    bool first = true;
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t id = items.ids[static_cast<size_t>(k)];
        if (id == -1)
        {
            separated = true;
            continue;
        }
        // The gap is added ahead of a button, not after it, so separators before the first button
        // take no room and several in a row count as one.
        if (!first)
            top += separated ? c : e;
        first = false;
        separated = false;
        auto button = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
        button->Create(items.texts[static_cast<size_t>(k)], MenuButtonStyle,
                       {origin.left + c, top, origin.left + width - c, top + c}, dialog.Get(), id, buttons);
        top += c;
    }
    AddDialogFrame(dialog.Get(), 0);
    CentreDialogOnScreen(*dialog);
    dialog->Show(1);
    // The pause is noted only when this menu caused it; a game that was already paused stays
    // paused after the menu closes.
    if (InLocalGame() && IsGamePaused() == 0)
    {
        PauseGame(1);
        dialog->pausedByDialog = 1;
    }
    CInterfaceService& ui = InterfaceService();
    if ((ui.GetInterfaceFlags() & HoverWindowsFlag) != 0)
    {
        ui.ClearInterfaceFlags(HoverWindowsFlag);
        dialog->restoreInterfaceFlag = 1;
    }
    else if (state == ReturnStateWord)
        dialog->restoreInterfaceFlag = 1;
    // The desktop holds the open dialog.
    return dialog.Get();
}

int32_t RestartMission()
{
    const SaveDialogHooks& hooks = GetSaveDialogHooks();
    // An installed hook replaces the game's own restart.
    return hooks.restartMission != nullptr ? hooks.restartMission() : CGame::RestartMission();
}

} // namespace

void CGameMenuDialog::Choose(int32_t id)
{
    // Stored before EndDialog, because the close event reads it in RunChosenCommand.
    chosen = id;
    EndDialog(-1);
}

void CGameMenuDialog::RunChosenCommand()
{
    if (variant == EVariant::Controller)
    {
        // A menu closed without a choice still has -1 here and sends no command.
        if (chosen > 0)
            InGameMenuEventProc(nullptr, IfEventMenuCommand, chosen, 0);
        return;
    }
    switch (chosen)
    {
        case GameMenuId::Load:
            // The fourth argument asks the load dialog to bring back the game over menu when it
            // closes without loading a game.
            if (CSaveLoadDialog* load = ShowLoadGameDialog(SaveLoadMode::Load, -1, nullptr, 1, 0, nullptr, nullptr))
                SetCurrentGameDialog(load);
            break;
        case GameMenuId::Restart:
            RestartMission();
            break;
        case GameMenuId::End:
            ::ShowGameEndMessageBox(nullptr);
            break;
        default:
            break;
    }
}

CGameMenuDialog* ShowGameMenu(int32_t menu, int32_t state)
{
    return BuildGameMenu(CGameMenuDialog::EVariant::Controller, menu, state);
}

CGameMenuDialog* ShowEndOfMissionMenu()
{
    return BuildGameMenu(CGameMenuDialog::EVariant::EndOfMission, GameMenuId::EndOfMissionMenu, 0);
}

int32_t GameMenuProc(CIfDialog* window, int32_t message, int32_t wParam, int32_t lParam)
{
    auto* menu = dynamic_cast<CGameMenuDialog*>(window);
    if (menu == nullptr)
        return window != nullptr ? CIfDialog::DefaultProc(window, message, wParam, lParam) : 1;
    CRefCountedPtr<CIfDialog> hold(window);
    switch (message)
    {
        case IfEventActivated:
            menu->Choose(wParam);
            return 1;
        case IfEventClosed:
            // Also checks that the game is still paused, since it may have been resumed while the
            // menu was open.
            if (menu->pausedByDialog != 0 && IsGamePaused() != 0)
                PauseGame(0);
            menu->pausedByDialog = 0;
            if (menu->restoreInterfaceFlag != 0)
                InterfaceService().SetInterfaceFlags(HoverWindowsFlag);
            // Comes last, so the menu's own pause is already lifted when a command such as Load
            // opens a dialog that does its own pausing.
            menu->RunChosenCommand();
            return 1;
        case IfEventKeyUp:
            if ((static_cast<uint32_t>(lParam) & 0xFF) != MenuEscapeKey)
                return CIfDialog::DefaultProc(window, message, wParam, lParam);
            if (menu->ignoreFirstEsc != 0)
                menu->ignoreFirstEsc = 0;
            else
                menu->CloseMenu();
            return 1;
        case IfRButtonUp:
            menu->CloseMenu();
            return 1;
        default:
            return CIfDialog::DefaultProc(window, message, wParam, lParam);
    }
}

const std::vector<CWStr>& GetGameMenuTexts()
{
    return MenuItems().texts;
}

const std::vector<int32_t>& GetGameMenuIds()
{
    return MenuItems().ids;
}
