/*
 * Writes the interface's state to a saved block and puts it back. SaveInterfaceBlock takes it from
 * the flag word, g_values and the cameras; LoadInterfaceBlock reads the same words in the same
 * order, so the two must change together. Loading collects everything in locals first and applies
 * it only when the whole block was read. It then goes from cameras to view worlds, panels,
 * interface visibility and the remaining flags, and the show functions work on the same flag word
 * and values as the loader.
 */
#include "ui/InterfaceSavedState.h"

#include "app/state/CGame.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "ui/GameViews.h"
#include "ui/CommandPanel.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceWindows.h"

#include <array>

namespace
{
InterfaceSavedValues g_values;
// A member that is set replaces the built-in step; joinedRunningGame and setEditorPanelFlag have
// no built-in step, so without them nothing happens at those points.
InterfaceBlockHooks g_blockHooks;

constexpr int32_t ViewCount = 3;
constexpr int32_t WorldSlotCount = 4;

// n must be 0 to 31; Bit(4) is 0x10 and Bit(12) is 0x1000.
constexpr uint32_t Bit(int32_t n)
{
    return 1u << n;
}

// The flags the block carries.
constexpr uint32_t PanelsShown = Bit(4);
constexpr uint32_t EditorPanelFlag = Bit(6);
constexpr uint32_t AuxiliaryViews = Bit(7);
constexpr uint32_t PanelsToRestore = Bit(10);
constexpr uint32_t BordersIn = Bit(11);
constexpr uint32_t InterfaceHidden = Bit(12);
constexpr uint32_t EnteringTalk = Bit(26);
constexpr uint32_t LeavingTalk = Bit(27);

// The block's words after the cameras, in stream order (fields 4 to 16).
struct TailFields
{
    int32_t panels = 0;
    int32_t editorPanel = 0;
    int32_t auxiliaryViews = 0;
    int32_t hidden = 0;
    int32_t cursorHidden = 0;
    int32_t bordersIn = 0;
    int32_t topPercent = 0;
    int32_t bottomPercent = 0;
    uint32_t topColour = 0;
    uint32_t bottomColour = 0;
    int32_t enteringTalk = 0;
    int32_t leavingTalk = 0;
    int32_t panelsToRestore = 0;
};

int32_t ViewWorldSlot(int32_t view)
{
    if (g_blockHooks.viewWorldSlot != nullptr)
        return g_blockHooks.viewWorldSlot(view);
    if (GameViewsExist())
    {
        const CGameView* shown = GetGameView(view);
        return shown != nullptr ? shown->GetShownWorldSlot() : -1;
    }
    if (CProjection::GetView(view) == nullptr)
        return -1;
    const CCamera* camera = CProjection::GetViewCamera(view);
    // A world number outside 0 to 3 becomes -1, so the saved slot is one the loader accepts.
    return camera != nullptr && camera->world >= 0 && camera->world < WorldSlotCount ? camera->world : -1;
}

bool WorldExists(int32_t slot)
{
    if (g_blockHooks.worldExists != nullptr)
        return g_blockHooks.worldExists(slot);
    return CGame::GetWorld(slot) != nullptr;
}

uint32_t SetBit(uint32_t flags, uint32_t bit, bool on)
{
    return on ? flags | bit : flags & ~bit;
}

// Thirteen words, matching the writes from the panels to PanelsToRestore in SaveInterfaceBlock one
// for one. Nothing is checked here; the caller tests the archive once afterwards.
void ReadTail(CStream& stream, TailFields& t)
{
    stream.ReadInt(t.panels).ReadInt(t.editorPanel).ReadInt(t.auxiliaryViews).ReadInt(t.hidden);
    stream.ReadInt(t.cursorHidden).ReadInt(t.bordersIn).ReadInt(t.topPercent).ReadInt(t.bottomPercent);
    stream.ReadUInt(t.topColour).ReadUInt(t.bottomColour);
    stream.ReadInt(t.enteringTalk).ReadInt(t.leavingTalk).ReadInt(t.panelsToRestore);
}

} // namespace

InterfaceSavedValues& GetInterfaceSavedValues()
{
    return g_values;
}

void ResetInterfaceSavedValues()
{
    g_values = InterfaceSavedValues{};
}

void ShowInterfacePanels(int32_t value, int32_t editor)
{
    // A direct call overtakes a request still waiting; left in place, the old one would be saved
    // instead of the flag.
    g_values.delayedPanels.reset();
    if (g_blockHooks.showInterfacePanels != nullptr)
        return g_blockHooks.showInterfacePanels(value, editor);
    ShowPanelWindows(value, editor);
}

void ShowGameInterface(int32_t hidden)
{
    g_values.delayedInterface.reset();
    if (g_blockHooks.showGameInterface != nullptr)
        return g_blockHooks.showGameInterface(hidden);
    InterfaceState& s = GetInterfaceState();
    s.flags = hidden != 0 ? s.flags | InterfaceHidden : s.flags & ~InterfaceHidden;
    const int32_t show = hidden != 0 ? 0 : 1;
    if (CIfDialog* bar = GetInterfaceBar())
        bar->SetVisible(show, 1);
    // The panels follow when they go, or when they come back and are meant to be shown; otherwise they stay out.
    if (hidden != 0 || (s.flags & PanelsShown) != 0)
    {
        for (CIfDialog* panel : {static_cast<CIfDialog*>(GetStatusWindow()),
                                 static_cast<CIfDialog*>(GetCommandPanelWindow()), GetUnitsTabWindow()})
        {
            if (panel != nullptr)
                panel->Show(show);
        }
    }
    else if (GetCommandPanelWindow() != nullptr)
    {
        // The panels stay out, but the command panel in its window follows the selection again.
        GetCommandPanel().SetVisible(1);
    }
    if (CIfDialog* second = GetSecondMessageWindow())
        second->Show(show);
    // Hidden, the main view fills the screen; shown again, LayoutGameViews works out the places,
    // so no earlier rectangle has to be kept.
    if (hidden != 0)
    {
        if (CGameView* main = GetGameView(0))
            main->SetRect(CViewRect{0, 0, s.width, s.height});
    }
    else
        LayoutGameViews();
}

void SetInterfaceBlockHooks(const InterfaceBlockHooks& hooks)
{
    g_blockHooks = hooks;
}

int32_t SaveInterfaceBlock(CObjectArchive& archive, int32_t network, int32_t extra)
{
    const uint32_t flags = GetInterfaceState().flags;
    const InterfaceSavedValues& v = g_values;
    // Stored as enabled, the opposite of the flags, and turned back by the loader's == 0 tests.
    archive.WriteInt((flags & InterfaceFlag::Disabled) == 0 ? 1 : 0);
    archive.WriteInt((flags & InterfaceFlag::NoCameraMovement) == 0 ? 1 : 0);
    if (network == 0)
    {
        CProjection::Save(archive);
        for (int32_t view = 0; view < ViewCount; ++view)
            archive.WriteInt(ViewWorldSlot(view));
    }
    else
    {
        CProjection::SaveWorld(archive, extra);
    }
    // A waiting request is saved as if already carried out, since its delay is not in the block:
    // with the panels shown (0x10) and a request of 0 pending, 0 is written.
    archive.WriteInt(v.delayedPanels ? *v.delayedPanels : static_cast<int32_t>(flags & PanelsShown));
    archive.WriteUInt(flags & EditorPanelFlag);
    archive.WriteUInt(flags & AuxiliaryViews);
    archive.WriteInt(v.delayedInterface ? *v.delayedInterface : static_cast<int32_t>(flags & InterfaceHidden));
    archive.WriteUInt(flags & InterfaceFlag::CursorHidden);
    archive.WriteUInt(flags & BordersIn);
    archive.WriteInt(v.topBorderPercent);
    archive.WriteInt(v.bottomBorderPercent);
    archive.WriteUInt(v.topBorderColour);
    archive.WriteUInt(v.bottomBorderColour);
    archive.WriteUInt(flags & EnteringTalk);
    archive.WriteUInt(flags & LeavingTalk);
    archive.WriteUInt(flags & PanelsToRestore);
    // Loading needs the same network value as saving, as it decides whether this word and the view
    // slots are expected and which form the cameras have.
    if (network == 0)
        archive.WriteUInt(v.objectivesBlinkStamp);
    return archive.IsGood() ? 1 : 0;
}

int32_t LoadInterfaceBlock(CObjectArchive& archive, int32_t network, int32_t extra)
{
    int32_t enabled = 0;
    int32_t cameraMovement = 0;
    archive.ReadInt(enabled).ReadInt(cameraMovement);
    if (!archive.IsGood())
    {
        TraceLog("Interface: the saved interface block ends early\n");
        return 0;
    }
    // The cameras are read here and applied with the rest, once the whole block has been read.
    CSavedCameras cameras;
    const int32_t camerasRead =
        network == 0 ? CProjection::ReadSaved(archive, cameras) : CProjection::ReadSavedWorld(archive, extra, cameras);
    // Network blocks have no slots; -1 then makes the loop below leave the views' worlds alone.
    std::array<int32_t, ViewCount> viewSlots{-1, -1, -1};
    if (network == 0)
    {
        for (int32_t& slot : viewSlots)
            archive.ReadInt(slot);
    }
    TailFields t;
    ReadTail(archive, t);
    uint32_t blinkStamp = g_values.objectivesBlinkStamp;
    if (network == 0)
        archive.ReadUInt(blinkStamp);
    if (camerasRead == 0 || !archive.IsGood())
    {
        // Damaged cameras can be found with the stream itself still good, so the archive is marked
        // failed for callers that look at its state.
        if (archive.IsGood())
            archive.SetState(CStream::StateNotAllowed);
        TraceLog("Interface: the saved interface block is damaged or ends early\n");
        return 0;
    }

    // Everything is read: apply it.
    CProjection::ApplySaved(cameras);
    for (int32_t view = 0; view < ViewCount; ++view)
    {
        const int32_t slot = viewSlots[static_cast<size_t>(view)];
        if (slot < -1 || slot >= WorldSlotCount)
        {
            TraceLog("Interface: saved world slot %d of view %d skipped\n", slot, view);
            continue;
        }
        if (slot == -1 || !WorldExists(slot))
            continue;
        if (g_blockHooks.switchViewToWorld != nullptr)
            g_blockHooks.switchViewToWorld(view, slot);
        else if (GetGameView(view) != nullptr)
            SwitchToWorld(CGame::GetWorld(slot), view, 0);
    }
    if (g_blockHooks.joinedRunningGame != nullptr && g_blockHooks.joinedRunningGame())
    {
        // The saved tail is dropped whole: the joining player starts with the panels requested, no
        // borders, no talk and the interface visible.
        t = TailFields{};
        t.panels = 1;
        t.editorPanel = 1;
    }

    InterfaceState& s = GetInterfaceState();
    InterfaceSavedValues& v = g_values;
    const bool editor = s.mode == InterfaceMode::Editor;
    s.flags = SetBit(s.flags, InterfaceFlag::Disabled, enabled == 0);
    s.flags = SetBit(s.flags, InterfaceFlag::NoCameraMovement, cameraMovement == 0);
    if (network == 0)
    {
        v.delayedPanels.reset();
        ShowInterfacePanels(t.panels, editor ? 1 : 0);
    }
    if (editor && g_blockHooks.setEditorPanelFlag != nullptr)
        g_blockHooks.setEditorPanelFlag(t.editorPanel);
    v.delayedInterface.reset();
    // Comes after the panels, because it reads PanelsShown to decide whether they come back; run
    // earlier it would go by the flag from before the load.
    ShowGameInterface(t.hidden);
    // The flag word is read again for each change, since ShowGameInterface writes to it too; a
    // copy taken before that call would undo its work.
    s.flags = SetBit(s.flags, InterfaceFlag::CursorHidden, t.cursorHidden != 0);
    s.flags = SetBit(s.flags, BordersIn, t.bordersIn != 0);
    v.topBorderPercent = t.topPercent;
    v.bottomBorderPercent = t.bottomPercent;
    v.topBorderColour = t.topColour;
    v.bottomBorderColour = t.bottomColour;
    s.flags = SetBit(s.flags, EnteringTalk, t.enteringTalk != 0);
    s.flags = SetBit(s.flags, LeavingTalk, t.leavingTalk != 0);
    // A network load does not apply the panels word, so the bit follows whether the panels are
    // shown now.
    const bool restore = network == 0 ? t.panelsToRestore != 0 : (s.flags & PanelsShown) != 0;
    s.flags = SetBit(s.flags, PanelsToRestore, restore);
    if (network == 0)
        v.objectivesBlinkStamp = blinkStamp;
    // The timing is not in the block; zeroing it keeps an earlier border movement from carrying
    // over into the loaded state.
    v.borderStart = 0;
    v.borderDelay = 0;
    v.borderDuration = 0;
    return 1;
}
