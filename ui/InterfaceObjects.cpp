/*
 * Walks a fixed table of make and release pairs, forwards to make and backwards to release, beside
 * a parallel array of made flags. An entry whose flag shows the work done is skipped, so both
 * walks may be repeated. For many entries making is just a reset of state held elsewhere, with the
 * same function serving both ways.
 */
#include "ui/InterfaceObjects.h"

#include "ui/DialogDressing.h"
#include "ui/GameSetupScreen.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOverlay.h"
#include "ui/InterfaceSet.h"
#include "ui/InterfaceWindows.h"
#include "ui/LayoutFiles.h"
#include "ui/MenuScreens.h"
#include "ui/ScreenMessages.h"

#include <array>
#include <cstddef>

namespace
{

struct SInterfaceObject
{
    void (*make)();
    void (*release)();
};

void ResetLayouts()
{
    // Index 1 is the game's layout and 0 the editor's, as the panel code reads them.
    for (const int32_t game : {1, 0})
    {
        GetPanelLayout(game) = PanelLayout{};
        GetBarLayout(game) = PanelLayout{};
    }
}

void ClearDeferredSave()
{
    InterfaceState& s = GetInterfaceState();
    s.deferredSaveName.clear();
    s.deferredSaveDescription.clear();
    s.deferredSaveCountdown = 0;
}

void ReleaseWindows()
{
    DestroyInterfaceWindows();
    CloseCurrentScreenWindow();
}

void ReleaseMessageBoxes()
{
    InterfaceState& s = GetInterfaceState();
    CloseMessageBoxesAndModal(1);
    s.messageBoxes.clear();
    s.messageBoxKinds.clear();
    ReleaseUnlistedMessageBoxes();
}

// Fills the make slot of entries with nothing to set up, so the loop can call the pointer
// unchecked.
void Nothing() {}

// In the order of making; released from the last.
constexpr std::array<SInterfaceObject, 10> Objects = {{
    {[] { GetGameSetupScreen(); }, &ReleaseGameSetupScreen},
    {&ForgetLoadedInterfaceSet, &ForgetLoadedInterfaceSet},
    {&ResetLayouts, &ResetLayouts},
    {[] { GetDialogLayout() = DialogLayout{}; }, [] { GetDialogLayout() = DialogLayout{}; }},
    {&ClearDeferredSave, &ClearDeferredSave},
    {&Nothing, &ReleaseWindows},
    {&ClearScreenMessages, &ClearScreenMessages},
    {[] { SetCompassTexture(nullptr); }, [] { SetCompassTexture(nullptr); }},
    {&ReleaseCameraHolders, &ReleaseCameraHolders},
    {&Nothing, &ReleaseMessageBoxes},
}};

std::array<bool, Objects.size()>& Made()
{
    static std::array<bool, Objects.size()> made{};
    return made;
}

} // namespace

void MakeInterfaceObjects()
{
    for (size_t i = 0; i < Objects.size(); ++i)
    {
        if (Made()[i])
            continue;
        Objects[i].make();
        // Set after the call: an entry whose making throws stays unmade and is not released.
        Made()[i] = true;
    }
}

void ReleaseInterfaceObjects()
{
    for (size_t i = Objects.size(); i-- > 0;)
    {
        if (!Made()[i])
            continue;
        // Cleared before the call, so a release that leads back here does not run the same entry
        // twice.
        Made()[i] = false;
        Objects[i].release();
    }
}

int32_t InterfaceObjectsLive()
{
    int32_t live = 0;
    for (const bool made : Made())
        live += made ? 1 : 0;
    return live;
}
