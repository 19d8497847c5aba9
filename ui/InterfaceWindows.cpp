/*
 * Builds, replaces and tears down the windows around the game views and answers questions about
 * them. RebuildInterfaceWindows drops the whole set, then makes bar, status window, command panel,
 * units tab and message windows in that order, because later windows are stacked relative to
 * earlier ones. The creators read the interface mode, the flags and the mission's options, take
 * places from the layouts, open their window with MenuEventProc and store it in g_windows. That
 * struct owns one reference per window, and the getters hand out the bare pointer, so a pointer
 * kept across a rebuild no longer belongs to the set.
 */
#include "ui/InterfaceWindows.h"

#include "app/state/CGame.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/Translation.h"
#include "graphics/camera/CProjection.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "ui/CGameInterface.h"
#include "ui/CTextWindow.h"
#include "ui/CommandPanel.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceTexts.h"
#include "ui/KeyBindingTable.h"
#include "ui/LayoutFiles.h"
#include "ui/MenuScreens.h"
#include "ui/MinimapPicture.h"
#include "ui/ScreenMessages.h"
#include "ui/ShortcutText.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr uint32_t PushButtonStyle = 0x90000000u;
constexpr uint32_t CheckBoxStyle = 0x90000003u;
// Differs from PushButtonStyle in bit 0x10000000 alone. CreateInterfaceBar picks it for the menu
// button while the MenuHidden flag is set.
constexpr uint32_t HiddenButtonStyle = 0x80000000u;
constexpr uint32_t PictureStyle = 0x90000000u;
constexpr uint32_t WorldLabelStyle = 0x90800200u;
constexpr uint32_t StatusTextStyle = 0x90800000u;
constexpr uint32_t StatusLineStyle = 0x90800001u;
// A visible dialog placed in pixels.
constexpr uint32_t PlainWindowStyle = 0x10400001u;
constexpr int32_t MessageWindowStyleSet = 2;
constexpr int32_t WorldLabelStyleSet = 24;
constexpr int32_t PanelEvent = 272;
constexpr uint32_t WindowMouseTransparent = CIfDialog::MouseTransparentState;

// One row describes one bar button. The style set gives the look and, through BarButtonWidth, the
// width as well.
struct SBarButton
{
    int32_t id;
    int32_t styleSet;
    const char* tooltip;
    // Used here only to find the key binding whose shortcut is added to the tooltip. The button
    // itself is created with id, not with this number.
    int32_t command;
    // The bar's locked-camera and help buttons keep their tooltips when the player turns them off.
    bool alwaysTooltip;
};

// Rows are found by id and the first match wins, so ids must stay unique. The order of rows has no
// effect on the screen; the left-to-right order comes from InterfaceBarButtonIds.
constexpr SBarButton BarButtons[] = {
    {BarId::Menu, 58, "translateInterfaceBarMenu", 207, false},
    {BarId::Panel, 27, "translateInterfaceBarPanel", 281, false},
    {BarId::Tunnels, 25, "translateInterfaceBarTunnels", 282, false},
    {BarId::SwitchSimpleAdvMode, 51, "translateInterfaceBarSwitchSimpleAdvMode", 325, false},
    {BarId::GiveMoney, 69, "translateInterfaceBarGiveMoney", 214, false},
    {BarId::Alliance, 68, "translateInterfaceBarAlliance", 211, false},
    {BarId::Objectives, 70, "translateInterfaceBarObjectives", 213, false},
    {BarId::SwitchLockedCameraMode, 167, "translateInterfaceBarSwitchLockedCameraMode", 224, true},
    {BarId::SwitchHelpMode, 26, "translateInterfaceBarSwitchHelpMode", 223, true},
};

const SBarButton* FindBarButton(int32_t id)
{
    for (const SBarButton& button : BarButtons)
    {
        if (button.id == id)
            return &button;
    }
    return nullptr;
}

// Each member that is set replaces one question to the game, and the helpers below try it before
// they touch CGame.
InterfaceWindowHooks g_windowHooks;

// One reference each; null while absent.
struct SWindows
{
    CIfDialog* bar = nullptr;
    CMinimapPanel* status = nullptr;
    CCommandPanelDialog* commandPanel = nullptr;
    CIfDialog* unitsTab = nullptr;
    CIfDialog* message = nullptr;
    CIfDialog* secondMessage = nullptr;
};
SWindows g_windows;

// Gives up the reference held in a g_windows field. Null is accepted, so callers need not check
// whether the window exists.
template <class T>
void EndAndRelease(T*& window)
{
    if (window == nullptr)
        return;
    // The field is cleared before the dialog is ended, so code that runs during EndDialog and asks
    // for this window gets null instead of a window on its way out. The local pointer keeps the
    // reference until Release.
    T* old = window;
    window = nullptr;
    old->EndDialog(-1);
    // A window sliding out is taken off at once: its replacement comes now.
    if (old->IsOpen() != 0)
        CIfDesktop::RemoveWindow(old);
    old->Release();
}

bool IsGameMode(int32_t mode)
{
    return mode >= 0 && mode <= 2;
}

int32_t InterfaceModeNow()
{
    return GetInterfaceState().mode;
}

uint32_t InterfaceFlagsNow()
{
    return GetInterfaceState().flags;
}

bool AnyWorldHasTunnels()
{
    if (g_windowHooks.anyWorldHasTunnels != nullptr)
        return g_windowHooks.anyWorldHasTunnels();
    // Looks at every world slot, not just the shown one, since one world with tunnels is enough to
    // offer the tunnels button. Empty slots yield null and are passed over.
    for (int32_t slot = 0; slot < CLocalPlayer::Worlds; ++slot)
    {
        if (const CW* world = CGame::GetWorld(slot); world != nullptr && world->m_bHasTunnels != 0)
            return true;
    }
    return false;
}

bool HasMoneyAlly()
{
    if (g_windowHooks.hasMoneyAlly != nullptr)
        return g_windowHooks.hasMoneyAlly();
    const CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr && local->HasMoneyAlly() != 0;
}

// The local player's text for the world slot it shows (the editor's world label tooltip); empty without one.
CWStr WorldLabelText()
{
    if (g_windowHooks.worldText != nullptr)
        return g_windowHooks.worldText();
    const CLocalPlayer* local = CGame::GetLocalController();
    if (local == nullptr)
        return CWStr();
    const int32_t slot = local->GetCurrentWorldIndex();
    return slot >= 0 && static_cast<size_t>(slot) < local->m_astrWorldText.size()
               ? local->m_astrWorldText[static_cast<size_t>(slot)]
               : CWStr();
}

// The pictures of the game bar layout's materials, behind the bar's buttons: each shows its source texels at its
// target place, which is relative to the bar. A texture that cannot be had leaves its picture out.
void AddBarPictures(CIfDialog* bar, const PanelLayout& layout)
{
    const SIfRect& place = bar->GetRect();
    for (const LayoutMaterial& material : layout.materials)
    {
        CTexture* texture = LoadInterfaceTexture(material.name.c_str());
        const int32_t width = TextureWidth(texture);
        const int32_t height = TextureHeight(texture);
        if (texture == nullptr || width <= 0 || height <= 0)
        {
            // The texture loaded above is given back on this path too, so each pass of the loop
            // ends with one ReleaseTexture for its one load.
            ReleaseTexture(texture);
            continue;
        }
        // Texel edges become fractions of the texture size, in the order left, right, top, bottom
        // rather than the order of a rectangle. A left edge of 64 in a texture 256 wide gives
        // 0.25. The size test above keeps the divisors from being zero.
        const float source[4] = {static_cast<float>(material.source.left) / static_cast<float>(width),
                                 static_cast<float>(material.source.right) / static_cast<float>(width),
                                 static_cast<float>(material.source.top) / static_cast<float>(height),
                                 static_cast<float>(material.source.bottom) / static_cast<float>(height)};
        const SIfRect target{place.left + material.target.left, place.top + material.target.top,
                             place.left + material.target.right, place.top + material.target.bottom};
        auto picture = CRefCountedPtr<CIfTexture>::Adopted(new CIfTexture);
        picture->Create(texture, PictureStyle, 0, target, bar, CSkinPanel::PictureId);
        const int32_t grid[3] = {1, 1, 1};
        picture->SetTexture(texture, source, grid);
        ReleaseTexture(texture);
    }
}

int32_t AdvancedMode()
{
    if (g_windowHooks.advancedMode != nullptr)
        return g_windowHooks.advancedMode();
    const CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->GetAdvancedMode() : 0;
}

int32_t HelpMode()
{
    if (g_windowHooks.helpMode != nullptr)
        return g_windowHooks.helpMode();
    const CLocalPlayer* local = CGame::GetLocalController();
    return local != nullptr ? local->GetHelpMode() : 0;
}

int32_t BarTooltipsSwitch = 1;

// The console switch outranks everything: at 0 even the buttons marked alwaysTooltip lose their
// tooltips. With it on, those buttons ignore the player's option and the others follow it.
bool BarTooltipsOn(bool always)
{
    return BarTooltipsSwitch != 0 && (always || InterfaceOptions().interfaceTooltips != 0);
}

// An item of a panel layout on the screen: the layout sits on the bottom edge.
SIfRect ScreenItem(const PanelLayout& layout, int32_t item)
{
    // An index the layout does not have gives an all-zero rectangle, without the shift to the
    // bottom edge.
    if (item < 0 || static_cast<size_t>(item) >= layout.items.size())
        return {};
    SIfRect rect = layout.items[static_cast<size_t>(item)];
    // Layout items count from the layout's own top, so they move down by the space above it. On a
    // screen 600 high with a layout 150 high the shift is 450, and an item with top 20 lands at
    // 470.
    const int32_t shift = GetInterfaceScreenHeight() - layout.sizeY;
    rect.top += shift;
    rect.bottom += shift;
    return rect;
}

// The smallest rectangle around the given items, in screen coordinates. The items should exist in
// the layout: a missing one comes back from ScreenItem as zeros and pulls the left and top edges
// of the box to 0.
SIfRect BoundingBox(const PanelLayout& layout, std::initializer_list<int32_t> items)
{
    SIfRect box{};
    // The first item replaces the empty box instead of being merged with it. Merging would keep
    // left and top at 0 for items that lie further right and down.
    bool first = true;
    for (const int32_t item : items)
    {
        const SIfRect rect = ScreenItem(layout, item);
        if (first)
            box = rect;
        else
        {
            box.left = std::min(box.left, rect.left);
            box.top = std::min(box.top, rect.top);
            box.right = std::max(box.right, rect.right);
            box.bottom = std::max(box.bottom, rect.bottom);
        }
        first = false;
    }
    return box;
}

// Sets a sliding panel's rectangle: shown at its place, hidden a layout height lower.
void PlaceSlidingPanel(CIfDialog* window, SIfRect rect, int32_t sizeY, bool shown, CIfStyleSet* set)
{
    // Both ends of the slide are taken from the top before it is moved, so they are the same
    // whether the panel starts shown or hidden. With top 500 and sizeY 100 the slide runs between
    // 500 and 600, and a hidden panel is created at 600.
    const int32_t shownTop = rect.top;
    const int32_t hiddenTop = rect.top + sizeY;
    if (!shown)
    {
        rect.top += sizeY;
        rect.bottom += sizeY;
    }
    window->Create(shown ? PlainWindowStyle : (PlainWindowStyle & ~CIfDialog::VisibleStyle), rect, set);
    window->SetSlide(1, shownTop, hiddenTop);
}

// Calls MenuEventProc directly for a window just created; which is 1 for the command panel and 2
// for the units tab. The creators return its result, so a 0 from it ends the chain of creations in
// RebuildInterfaceWindows.
int32_t SendPanelEvent(CIfDialog* window, int32_t which)
{
    return MenuEventProc(window, PanelEvent, 0, which);
}

} // namespace

// Replaces all hooks at once, so members left null go back to asking the game. To change a single
// hook, copy the present set, alter the copy and pass that.
void SetInterfaceWindowHooks(const InterfaceWindowHooks& hooks)
{
    g_windowHooks = hooks;
}

// Refers to the live set, which the next SetInterfaceWindowHooks overwrites. A caller that wants
// to restore the hooks later has to keep a copy, not the reference.
const InterfaceWindowHooks& GetInterfaceWindowHooks()
{
    return g_windowHooks;
}

// Follows local player, its player, its world and that world's script, and gives 0 as soon as one
// is absent. With 0 none of the bits that suppress windows or buttons is set, so the interface
// then comes up without restrictions from a mission.
uint32_t GetMissionInterfaceOptions()
{
    if (g_windowHooks.options != nullptr)
        return g_windowHooks.options();
    const CLocalPlayer* local = CGame::GetLocalController();
    const CPlayer* player = local != nullptr ? local->GetPlayer() : nullptr;
    const CW* world = player != nullptr ? local->GetWorld() : nullptr;
    return world != nullptr && world->m_script != nullptr ? static_cast<uint32_t>(world->m_script->GetInterfaceOptions())
                                                          : 0;
}

// Asks the given world's script directly and does not consult the options hook, unlike
// GetMissionInterfaceOptions.
uint32_t WorldInterfaceOptions(const CW* world)
{
    return world != nullptr && world->m_script != nullptr ? static_cast<uint32_t>(world->m_script->GetInterfaceOptions())
                                                          : 0;
}

// The order of the pushes is the order on the screen. The menu button is added without any test,
// so the list is never empty. An id added here also needs a row in BarButtons, because
// CreateInterfaceBar uses the row without a null check.
std::vector<int32_t> InterfaceBarButtonIds(const SBarChoice& c)
{
    std::vector<int32_t> ids;
    const bool game = IsGameMode(c.mode);
    const auto off = [&](uint32_t bit) { return (c.options & bit) != 0; };
    ids.push_back(BarId::Menu);
    if (!off(InterfaceOption::NoPanelButton))
        ids.push_back(BarId::Panel);
    // The option bit wins over all three reasons to show the button. Without the bit, a world with
    // tunnels, game state 3 or the editor is each enough alone.
    if (!off(InterfaceOption::NoTunnelsButton) &&
        (c.tunnels || c.gameState == 3 || c.mode == InterfaceMode::Editor))
        ids.push_back(BarId::Tunnels);
    if (game && !off(InterfaceOption::NoSimpleAdvButton))
        ids.push_back(BarId::SwitchSimpleAdvMode);
    if (game && !off(InterfaceOption::NoGiveMoneyButton) && c.moneyAlly)
        ids.push_back(BarId::GiveMoney);
    if (game && !off(InterfaceOption::NoAllianceButton))
        ids.push_back(BarId::Alliance);
    if (game && !off(InterfaceOption::NoObjectivesButton))
        ids.push_back(BarId::Objectives);
    if (game && !off(InterfaceOption::NoLockedCameraButton))
        ids.push_back(BarId::SwitchLockedCameraMode);
    if (game && !off(InterfaceOption::NoHelpButton))
        ids.push_back(BarId::SwitchHelpMode);
    return ids;
}

// The result depends on bar height only when the style set has no fixed width. A picture 60 wide
// and 30 high on a bar 20 high gives 60 * 20 / 30 = 40. A missing set, a missing state or a
// picture of no height gives 0.
int32_t BarButtonWidth(const CIfStyleSet* set, int32_t barHeight)
{
    if (set == nullptr)
        return 0;
    if (set->FixedWidth() > 0)
        return set->FixedWidth();
    const CIfStyleState* state = set->GetState(0);
    if (state == nullptr)
        return 0;
    const SIfRect& picture = state->pieces[0].source;
    return picture.Height() != 0 ? picture.Width() * barHeight / picture.Height() : 0;
}

std::vector<SIfRect> LayoutBarButtons(const SIfRect& client, const PanelLayout& barLayout,
                                      const std::vector<int32_t>& widths)
{
    // A negative margin in the layout means it is not set, while 0 is a real value that puts
    // buttons edge to edge. With a client area 20 high from x 0, both margins unset and widths 40
    // and 30, the buttons span 10 to 50 and 60 to 90.
    const int32_t half = (client.bottom - client.top) / 2;
    const int32_t start = barLayout.ToolbarButtonStart >= 0 ? barLayout.ToolbarButtonStart : half;
    const int32_t gap = barLayout.ToolbarButtonSpace >= 0 ? barLayout.ToolbarButtonSpace : half;
    std::vector<SIfRect> rects;
    int32_t x = client.left + start;
    for (const int32_t width : widths)
    {
        rects.push_back({x, client.top, x + width, client.bottom});
        x += width + gap;
    }
    return rects;
}

CWStr InterfaceBarTooltip(int32_t id)
{
    // An id without a row in BarButtons, such as the world label's, gives an empty text, and
    // CreateInterfaceBar then attaches no tooltip.
    const SBarButton* button = FindBarButton(id);
    if (button == nullptr || !BarTooltipsOn(button->alwaysTooltip))
        return CWStr();
    CWStr text;
    TranslateToStr(text, button->tooltip);
    const int32_t row = ShortcutIndex(button->command);
    // A command may have no row in the key table, and a row may have key 0, meaning no key is
    // bound. In both cases the translated text stays alone, without the second line.
    if (row >= 0 && row < KeyBindingCount)
    {
        const KeyBinding& binding = GetKeyBindingTable()[row];
        if (binding.key != 0)
        {
            CWStr shortcut;
            FormatShortcutKey(row, binding.key, binding.modifier, shortcut, true);
            text += u"\n";
            text += shortcut;
        }
    }
    return text;
}

int32_t CreateInterfaceBar()
{
    const uint32_t options = GetMissionInterfaceOptions();
    // Returning 1 counts as success, so RebuildInterfaceWindows goes on to the other windows
    // although there is no bar.
    if ((options & InterfaceOption::NoBar) != 0)
        return 1;
    const int32_t mode = InterfaceModeNow();
    // The bar's height and pictures come from layout 1 in every mode. Only the button margins, and
    // in the editor the label's gap, come from the layout chosen by mode.
    const PanelLayout& gameBar = GetBarLayout(1);
    const PanelLayout& modeBar = GetBarLayout(mode == InterfaceMode::Editor ? 0 : 1);
    auto* bar = new CSkinPanel;
    bar->Create(PlainWindowStyle, SIfRect{0, 0, GetInterfaceScreenWidth(), gameBar.sizeY},
                GetStyleSet(CSkinPanel::StyleSet));
    EndAndRelease(g_windows.bar);
    g_windows.bar = bar;
    bar->Open(&MenuEventProc, 0, 0, 0);
    AddBarPictures(bar, gameBar);
    // Matters when the bar is made again alone: the new window would otherwise not keep its place
    // under the message window that is still open. During a full rebuild the message window does
    // not exist yet.
    if (g_windows.message != nullptr)
        CIfDesktop::MoveWindowBelow(bar, g_windows.message);

    SIfRect client;
    bar->GetClientRect(client);
    SBarChoice choice;
    choice.mode = mode;
    choice.options = options;
    choice.gameState = CGame::GetState();
    choice.tunnels = AnyWorldHasTunnels();
    choice.moneyAlly = HasMoneyAlly();
    const std::vector<int32_t> ids = InterfaceBarButtonIds(choice);
    std::vector<int32_t> widths;
    // A style set without a usable width contributes 0 but keeps its entry, so widths, rects and
    // ids stay parallel and can share the index k below.
    for (const int32_t id : ids)
        widths.push_back(BarButtonWidth(GetStyleSet(FindBarButton(id)->styleSet), client.Height()));
    const std::vector<SIfRect> rects = LayoutBarButtons(client, modeBar, widths);
    const uint32_t flags = InterfaceFlagsNow();
    for (size_t k = 0; k < ids.size(); ++k)
    {
        const int32_t id = ids[k];
        const SBarButton& info = *FindBarButton(id);
        uint32_t style = PushButtonStyle;
        if (id == BarId::Panel || id == BarId::Tunnels)
            style = CheckBoxStyle;
        // A hidden menu button is still created and still takes its place in the row, since the
        // rectangles were computed from all ids. The other buttons therefore do not shift when the
        // flag changes.
        if (id == BarId::Menu && (flags & WindowFlag::MenuHidden) != 0)
            style = HiddenButtonStyle;
        auto button = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
        button->CreateEx(CWStr(), style, 0, rects[k], bar, id, GetStyleSet(info.styleSet));
        // A new button carries no state from the old bar, so its check mark is set again from the
        // interface flags or from the player's modes.
        if (id == BarId::Panel)
            button->SetCheck((flags & WindowFlag::CommandPanelShown) != 0 ? 1 : 0);
        else if (id == BarId::SwitchSimpleAdvMode)
            button->SetCheck(AdvancedMode());
        else if (id == BarId::SwitchLockedCameraMode)
            button->SetCheck((flags & InterfaceFlag::LockedCamera) != 0 ? 1 : 0);
        else if (id == BarId::SwitchHelpMode)
            button->SetCheck(HelpMode());
        const CWStr tooltip = InterfaceBarTooltip(id);
        if (!tooltip.IsEmpty())
        {
            auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
            tip->Create(tooltip, button.Get(), CTextWindow::MarkupFlag, nullptr, nullptr);
        }
    }
    if (mode == InterfaceMode::Editor)
    {
        // The label follows the last button. An unset, negative gap counts as 0 here, whereas
        // LayoutBarButtons replaces it with half the height.
        const int32_t x = rects.empty() ? client.left + std::max(modeBar.ToolbarButtonStart, 0)
                                        : rects.back().right + std::max(modeBar.ToolbarButtonSpace, 0);
        const CIfFont* font = GetStyleFont(WorldLabelStyleSet, 0);
        // A provisional width, as the label is created without text: a widest value of 12 reserves
        // 360 pixels. RefreshWorldLabel later fits the width to the measured text, unless the
        // WorldLabelTooltip option is set.
        const int32_t width = 30 * (font != nullptr ? font->widest : 0);
        auto label = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
        label->Create(CWStr(), WorldLabelStyle, SIfRect{x, client.top, x + width, client.bottom}, bar,
                      BarId::WorldLabel, GetStyleSet(WorldLabelStyleSet));
        const CWStr text = WorldLabelText();
        if ((options & InterfaceOption::WorldLabelTooltip) != 0 && !text.IsEmpty() && BarTooltipsOn(false))
        {
            auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
            tip->Create(text, label.Get(), CTextWindow::MarkupFlag, nullptr, nullptr);
            tip->SetOwner(bar);
        }
    }
    return 1;
}

// The list holds counted references, so they must be given back before it disappears. Popups still
// open are closed along with the tab.
CUnitsTabWindow::~CUnitsTabWindow()
{
    ClosePopups();
}

// Takes a reference of its own, so the caller keeps and releases its own one separately. Adding
// the same popup twice takes two references, which ClosePopups releases one by one.
void CUnitsTabWindow::AddPopup(CIfDialog* popup)
{
    if (popup == nullptr)
        return;
    popup->AddRef();
    m_popups.push_back(popup);
}

void CUnitsTabWindow::ClosePopups()
{
    // The list is emptied before the first Close. Anything that runs during closing and comes back
    // here finds no popups, so none is released twice, and the loop is not disturbed by a popup
    // added meanwhile.
    std::vector<CIfDialog*> popups;
    popups.swap(m_popups);
    for (CIfDialog* popup : popups)
    {
        if (popup->IsOpen() != 0)
            popup->Close();
        popup->Release();
    }
}

void RefreshWorldLabel()
{
    CIfDialog* bar = g_windows.bar;
    if (bar == nullptr || (GetMissionInterfaceOptions() & InterfaceOption::WorldLabelTooltip) != 0)
        return;
    auto* label = dynamic_cast<CIfStatic*>(bar->GetControl(BarId::WorldLabel));
    if (label == nullptr)
        return;
    const CWStr text = WorldLabelText();
    label->SetText(text);
    CIfFont* font = GetStyleFont(WorldLabelStyleSet, 0);
    const int32_t width = font != nullptr ? TextSizeWidth(MeasureTextLine(text.c_str(), 0, font, nullptr, nullptr,
                                                                          nullptr, nullptr, nullptr))
                                          : 0;
    const CIfStyleSet* look = GetStyleSet(WorldLabelStyleSet);
    SIfRect rect = label->GetRect();
    // Only the size of widthWord is added to the text width; its sign is dropped. A text 100 wide
    // with a widthWord of -8 makes the label 108 wide.
    rect.right = rect.left + width + (look != nullptr ? std::abs(look->widthWord) : 0);
    label->ResetItems(rect);
    label->Update();
    // The old tooltip goes first in any case, so a text that now fits does not keep the tooltip of
    // an earlier, longer one.
    label->DropToolTip();
    SIfRect client;
    label->GetClientRect(client);
    if (client.Width() < width && BarTooltipsOn(false))
    {
        auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
        tip->Create(text, label, CTextWindow::MarkupFlag, nullptr, nullptr);
        tip->SetOwner(bar);
    }
}

// Ending the old bar first matters when the mission forbids a bar. CreateInterfaceBar then returns
// before it reaches its own replacement step, and the old bar would stay.
int32_t RecreateInterfaceBar()
{
    EndAndRelease(g_windows.bar);
    return CreateInterfaceBar();
}

void SyncGiveMoneyButton(int32_t hasAlly)
{
    if (g_windows.bar == nullptr)
        return;
    // Compared with what the bar would hold, so that a mode or an option without the button never rebuilds it.
    SBarChoice choice;
    choice.mode = InterfaceModeNow();
    choice.options = GetMissionInterfaceOptions();
    choice.gameState = CGame::GetState();
    choice.tunnels = AnyWorldHasTunnels();
    // hasAlly only decides whether to rebuild. The new bar asks HasMoneyAlly again, so the game's
    // own answer must already agree with hasAlly when this is called.
    choice.moneyAlly = hasAlly != 0;
    const std::vector<int32_t> ids = InterfaceBarButtonIds(choice);
    const bool wanted = std::find(ids.begin(), ids.end(), BarId::GiveMoney) != ids.end();
    const bool shown = g_windows.bar->GetControl(BarId::GiveMoney) != nullptr;
    if (shown != wanted)
        RecreateInterfaceBar();
}

int32_t CreateStatusWindow()
{
    const bool editor = InterfaceModeNow() == InterfaceMode::Editor;
    // The old window goes before the options are tested, so a mission that has just forbidden
    // panels loses the one on the screen. The editor ignores that option.
    EndAndRelease(g_windows.status);
    if (!editor && (GetMissionInterfaceOptions() & InterfaceOption::NoPanels) != 0)
        return 1;
    const PanelLayout& layout = GetPanelLayout(editor ? 0 : 1);
    const bool shown = (InterfaceFlagsNow() & WindowFlag::StatusShown) != 0;
    auto* status = new CMinimapPanel;
    PlaceSlidingPanel(status, ScreenItem(layout, 0), layout.sizeY, shown, nullptr);
    g_windows.status = status;
    status->Open(&MenuEventProc, 0, 0, 0);
    if (g_windows.bar != nullptr)
        CIfDesktop::MoveWindowBelow(status, g_windows.bar);
    return 1;
}

int32_t CreateCommandPanelWindow()
{
    const bool editor = InterfaceModeNow() == InterfaceMode::Editor;
    // The command panel is built inside this window, so it has to let go of it before the window
    // is ended.
    GetCommandPanel().Detach();
    EndAndRelease(g_windows.commandPanel);
    const uint32_t options = editor ? 0 : GetMissionInterfaceOptions();
    if ((options & InterfaceOption::NoPanels) != 0)
        return 1;
    const PanelLayout& layout = GetPanelLayout(editor ? 0 : 1);
    // The window must enclose all items it shows. Without a units tab the items 11 and 12 take the
    // place of 2 and 3, while item 1 is part of both sets.
    const SIfRect rect = editor ? ScreenItem(layout, 1)
                         : (options & InterfaceOption::NoUnitsTab) != 0 ? BoundingBox(layout, {1, 11, 12})
                                                                        : BoundingBox(layout, {1, 2, 3});
    const bool shown = (InterfaceFlagsNow() & WindowFlag::CommandPanelShown) != 0;
    auto* panel = new CCommandPanelDialog;
    // The panel's look makes it a window the mouse finds (a window without a look is never hit, nor its buttons).
    PlaceSlidingPanel(panel, rect, layout.sizeY, shown, GetStyleSet(CSkinPanel::StyleSet));
    g_windows.commandPanel = panel;
    panel->Open(&MenuEventProc, 0, 0, 0);
    if (!editor)
        GetCommandPanel().Build(panel);
    if (g_windows.status != nullptr)
        CIfDesktop::MoveWindowAbove(panel, g_windows.status);
    else if (g_windows.bar != nullptr)
        CIfDesktop::MoveWindowBelow(panel, g_windows.bar);
    return SendPanelEvent(panel, 1);
}

int32_t CreateUnitsTabWindow()
{
    const bool editor = InterfaceModeNow() == InterfaceMode::Editor;
    EndAndRelease(g_windows.unitsTab);
    if (!editor && (GetMissionInterfaceOptions() & InterfaceOption::NoUnitsTab) != 0)
        return 1;
    const PanelLayout& layout = GetPanelLayout(editor ? 0 : 1);
    const bool shown = (InterfaceFlagsNow() & WindowFlag::UnitsTabShown) != 0;
    if (editor)
    {
        // The editor's side dialog slides in sideways, as high as the command panel window's place leaves it.
        const bool withPanel = (InterfaceFlagsNow() & WindowFlag::EditorSidePlacedWithPanel) != 0;
        const SEditorSidePlace place = EditorUnitsTabRect(0, withPanel ? 1 : 0);
        SIfRect rect = place.rect;
        // The hidden place lies sideways from the shown one by the difference of the two slide
        // positions. Shown at 600 and hidden at 800, the rectangle starts 200 pixels further
        // right.
        if (!shown)
        {
            rect.left += place.hiddenPosition - place.shownPosition;
            rect.right += place.hiddenPosition - place.shownPosition;
        }
        auto* side = new CIfDialog;
        side->Create(shown ? PlainWindowStyle : (PlainWindowStyle & ~CIfDialog::VisibleStyle), rect,
                     GetStyleSetCount() > 1 ? GetStyleSet(1) : nullptr);
        side->SetSlide(place.vertical, place.shownPosition, place.hiddenPosition);
        g_windows.unitsTab = side;
        side->Open(&MenuEventProc, 0, 0, 0);
        if (g_windows.commandPanel != nullptr && g_windows.status != nullptr)
            CIfDesktop::MoveWindowBelow(side, g_windows.status);
        return SendPanelEvent(side, 2);
    }
    CIfDialog* tab = new CUnitsTabWindow;
    // Items 4 and 5 together make the tab's area. Unlike the command panel it is created without a
    // style set.
    PlaceSlidingPanel(tab, BoundingBox(layout, {4, 5}), layout.sizeY, shown, nullptr);
    g_windows.unitsTab = tab;
    tab->Open(&MenuEventProc, 0, 0, 0);
    if (g_windows.commandPanel != nullptr)
        CIfDesktop::MoveWindowAbove(tab, g_windows.commandPanel);
    else if (g_windows.bar != nullptr)
        CIfDesktop::MoveWindowBelow(tab, g_windows.bar);
    return SendPanelEvent(tab, 2);
}

int32_t CreateMessageWindows()
{
    const int32_t h = ScreenMessageLineHeight();
    const SIfRect rect = GetSecondMessageWindowRect();
    CIfStyleSet* set = GetStyleSet(MessageWindowStyleSet);
    // On-screen message lines are removed while the windows they were made for still exist.
    ClearScreenMessages();

    auto* message = new CIfDialog;
    message->Create(PlainWindowStyle, rect, set);
    // The registered message window is withdrawn before its reference is released, so the message
    // code never holds a pointer to a window that is gone. The new one is registered only after
    // its texts exist.
    SetMessageWindow(nullptr);
    EndAndRelease(g_windows.message);
    g_windows.message = message;
    // Both message windows lie at the top of the screen over the middle of the bar. Taking no
    // mouse input, they leave the bar's buttons beneath them usable.
    message->ModifyDialogState(WindowMouseTransparent, 1);
    message->Open(&MenuEventProc, 0, 1, 0);
    SetStatusText(CWStr(), 0);

    auto* second = new CIfDialog;
    second->Create(PlainWindowStyle, rect, set);
    EndAndRelease(g_windows.secondMessage);
    g_windows.secondMessage = second;
    second->ModifyDialogState(WindowMouseTransparent, 1);
    second->Open(&MenuEventProc, 0, 1, 0);

    const SIfRect texts{rect.left, rect.top, rect.right, rect.top + 3 * h};
    CIfStyleSet* textSet = GetStyleSet(ScreenMessageStyleSet);
    // Makes the controls 8482 to 8484, all in the same rectangle. The last is the status line,
    // which differs in style.
    for (int32_t id = BarId::FirstStatusText; id <= BarId::StatusLine; ++id)
    {
        auto text = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
        text->Create(CWStr(), id == BarId::StatusLine ? StatusLineStyle : StatusTextStyle, texts, message, id,
                     textSet);
        text->ModifyFlags(CIfStatic::NotifyFlag, 1);
    }
    SetMessageWindow(message);
    // The message lines come with the interface, with or without a controller to write into them.
    RefreshInterfaceTexts();
    return 1;
}

void DestroyInterfaceWindows()
{
    // The helpers that refer to the windows are reset before the windows go, and the windows are
    // then released in the reverse of their creation order. Absent windows are skipped, so a
    // second call does no harm.
    ResetPanelSlideTick();
    GetCommandPanel().Detach();
    ClearScreenMessages();
    SetMessageWindow(nullptr);
    EndAndRelease(g_windows.secondMessage);
    EndAndRelease(g_windows.message);
    EndAndRelease(g_windows.unitsTab);
    EndAndRelease(g_windows.commandPanel);
    EndAndRelease(g_windows.status);
    EndAndRelease(g_windows.bar);
}

int32_t RebuildInterfaceWindows()
{
    DestroyInterfaceWindows();
    // The chain stops at the first creator that returns 0, and the message windows are then left
    // out too. The view layout and the side views below are still brought up to date.
    if (CreateInterfaceBar() != 0 && CreateStatusWindow() != 0 && CreateCommandPanelWindow() != 0 &&
        CreateUnitsTabWindow() != 0)
        CreateMessageWindows();
    LayoutGameViews();
    const int32_t sideViews = (InterfaceFlagsNow() & WindowFlag::SideViews) != 0 ? 1 : 0;
    CProjection::SetViewActive(1, sideViews);
    CProjection::SetViewActive(2, sideViews);
    CIfDesktop::SetFocusWindow(nullptr, 0);
    return 1;
}

CIfDialog* GetInterfaceBar()
{
    return g_windows.bar;
}

CMinimapPanel* GetStatusWindow()
{
    return g_windows.status;
}

int32_t CCommandPanelDialog::Show(int32_t show)
{
    GetCommandPanel().SetVisible(show != 0 ? 1 : 0);
    return CIfDialog::Show(show);
}

int32_t CCommandPanelDialog::OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    int32_t heldX = x;
    int32_t heldY = y;
    const int32_t dragging = GetCommandPanel().OnDragPage(x, y, flags, &heldX, &heldY);
    // At 2 the panel has used the movement for paging: the pointer is put back at the held
    // position and the dialog never sees the move. Any other result passes the original
    // coordinates on.
    if (dragging == 2)
    {
        SetMousePosition(heldX, heldY);
        return dragging;
    }
    return CIfDialog::OnMouseMove(x, y, flags);
}

CCommandPanelDialog* GetCommandPanelWindow()
{
    return g_windows.commandPanel;
}

CIfDialog* GetUnitsTabWindow()
{
    return g_windows.unitsTab;
}

CIfDialog* GetSecondMessageWindow()
{
    return g_windows.secondMessage;
}

CIfControl* GetInterfaceButton(int32_t n)
{
    // Two ranges meet in the same status texts: 0 to 2 fall back to controls 8482 to 8484 of the
    // message window when the bar lacks them, and 8 to 10 address those same controls directly.
    if (n < 8)
    {
        if (g_windows.bar != nullptr)
        {
            if (CIfControl* control = g_windows.bar->GetControl(n + BarId::FirstStatusText))
                return control;
        }
        // The bar has no field of its own for these: the message window's status texts show them.
        return g_windows.message != nullptr ? g_windows.message->GetControl(n + BarId::FirstStatusText) : nullptr;
    }
    return g_windows.message != nullptr ? g_windows.message->GetControl(n + 8474) : nullptr;
}

SIfRect GetSecondMessageWindowRect()
{
    const int32_t width = GetInterfaceScreenWidth();
    // The right edge multiplies before it divides, to lose less to rounding: a width of 1024 gives
    // 853, where dividing first would give 850.
    return SIfRect{width / 6, 0, width * 5 / 6, ScreenMessageLineHeight()};
}

CIfFont* GetStyleFont(int32_t styleSet, int32_t key)
{
    const CIfStyleSet* set = GetStyleSet(styleSet);
    return set != nullptr ? GetStateFont(set->GetState(key)) : nullptr;
}

SIfRect CommandLineRect()
{
    const int32_t width = GetInterfaceScreenWidth();
    const uint32_t flags = InterfaceFlagsNow();
    int32_t limit = GetInterfaceScreenHeight();
    if ((flags & WindowFlag::InputAboveBar) != 0 && g_windows.bar != nullptr)
        limit = g_windows.bar->GetRect().top;
    const int32_t g = 0;
    const CIfFont* font = GetStyleFont(MessageWindowStyleSet, 0);
    const int32_t h = FontLineHeight(font);
    int32_t f = limit;
    if ((flags & WindowFlag::StatusShown) != 0 && g_windows.status != nullptr)
        f = std::min(limit, g_windows.status->GetExtent().top);
    else if (InterfaceModeNow() != InterfaceMode::Editor && g_windows.commandPanel != nullptr)
        f = limit - g_windows.commandPanel->GetGroupStripHeight();
    // Leaves 5 pixels under the line, as at its left and right. With a width of 1200, a line
    // height of 20 and a shown status window whose top is 600, the line becomes left 5, top 575,
    // right 795, bottom 595.
    f -= 5;
    SIfRect line{g + 5, f - h, g + 2 * width / 3 - 5, f};
    if (g_windows.secondMessage != nullptr)
    {
        const SIfRect second = g_windows.secondMessage->GetRect();
        const auto inside = [&](int32_t x, int32_t y)
        { return x >= second.left && x < second.right && y >= second.top && y < second.bottom; };
        if (inside(line.left, line.top) || inside(line.right, line.top) || inside(line.left, line.bottom) ||
            inside(line.right, line.bottom))
        {
            line.bottom = second.top;
            line.top = line.bottom - h;
        }
    }
    return line;
}

void DetachMessageWindow()
{
    CIfWindow* focus = CIfDesktop::GetFocusWindow();
    // IsDialog is tested before the cast because the focus window can be of another kind. The
    // dialog is recognised by holding the control, not by comparing it with a window in g_windows.
    if (focus != nullptr && focus->IsDialog() != 0 &&
        static_cast<CIfDialog*>(focus)->GetControl(BarId::StatusLine) != nullptr)
        CIfDesktop::RemoveWindow(focus);
}

void SetBarButtonCheck(int32_t id, int32_t checked)
{
    if (g_windows.bar == nullptr)
        return;
    // The cast also filters out ids that belong to another kind of control, such as the world
    // label, which has no check mark to set.
    if (auto* button = dynamic_cast<CIfButton*>(g_windows.bar->GetControl(id)))
        button->SetCheck(checked);
}

// Writing through the reference changes later tooltip decisions only. Tooltips already attached to
// the bar stay until it is made again.
int32_t& InterfaceBarTooltipsSwitch()
{
    return BarTooltipsSwitch;
}
