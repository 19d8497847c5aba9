// The mouse on the map: presses, drags and releases of the buttons on the game view, the minimap's clicks, the
// click action at the cursor and the end of a mode.
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "core/Network2/services/NetSession.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/LocalPlayerTargets.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstdint>
#include <vector>

namespace
{

constexpr int16_t NoCursorLevel = -1;
constexpr int32_t MoveCommand = 7;
constexpr int32_t MagicFirst = 50;
constexpr int32_t MagicLast = 74;
constexpr int32_t TrapMagicCommand = 61;
constexpr int32_t EndRecordingCommand = 327;
constexpr int32_t EndQuickRecordingCommand = 330;
constexpr int32_t BuildingPlacementKind = 5;
constexpr int32_t RepeatPlacementShortcut = 233;
// Buildings of this category (walls and the like) are placed again and again.
constexpr int32_t RepeatedBuildingKind = 6;
constexpr uint32_t NoCameraMovementFlag = 1u << 24;
// Click effects: a selection, a placement.
constexpr int32_t SelectClickEffect = 32;
// The assistant's hint on selecting a unit's like by a double click.
constexpr int32_t DoubleClickHint = 8;
constexpr int32_t PlaceClickEffect = 35;

bool MouseButtonsSwapped()
{
    // In the editor the swap setting is ignored.
    return g_nGameState.load() != GameStateEditor && InterfaceService().AreMouseButtonsSwapped();
}

// A network game held by the session (a peer's pause or a missing turn).
bool NetGameHeld()
{
    return IsNetGame() != 0 && NetSession().IsPaused();
}

bool HasCell(const CShort3& cursor)
{
    return cursor.z != NoCursorLevel;
}

int32_t ShownLevelFlag()
{
    return InterfaceService().GetShownLevel() != 0 ? 1 : 0;
}

// Only the low four bits count, so a field value of 0x29 gives kind 9. An object without a type
// record gives 0, the same as a stored kind of 0.
int32_t PassiveKindOf(const CGeneric* object)
{
    const CParRecord* record = object->GetTypeRecord();
    return record != nullptr ? record->GetInt(CPassive::FieldPassiveKind) & 0xF : 0;
}

bool IsPassive(const CGeneric* object)
{
    return IsA(object->GetClassId(), ClassIds::Passive);
}

// The selection frame's own objects that the rectangle gathered.
std::vector<CGeneric*> FrameObjects()
{
    return RenderHooks().GetObjectsInSelectionFrame();
}

void Hold(CGeneric*& field, CGeneric* object)
{
    // The new reference is taken before the old one is dropped, so storing the object already held
    // cannot destroy it.
    if (object != nullptr)
        object->AddRef();
    CGeneric* old = field;
    field = object;
    if (old != nullptr)
        old->Release();
}

// A click on the minimap: the selection walks there (move), or the view looks there.
void MinimapClick(CLocalPlayer& controller, int32_t x, int32_t y, bool move)
{
    if (move)
    {
        if (NetGameHeld())
            return;
        // The right and bottom edges of the playable area still count as inside. The move must
        // also be among the current command buttons, so a selection that is not offered it sends
        // nothing.
        const CInt4 playable = controller.GetPlayableRect();
        if (x < playable.left || x > playable.right || y < playable.top || y > playable.bottom ||
            controller.m_commandButtons.Find(MoveCommand) < 0)
            return;
        auto* command = new CCommand(static_cast<uint16_t>(MoveCommand));
        if (command == nullptr)
            return;
        command->m_pos1 =
            CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(ShownLevelFlag()));
        command->m_dwParam = controller.m_nFormation;
        controller.IssueCommand(command, nullptr);
        command->Release();
        if (IsNetGame() == 0)
            controller.m_nButtonsCounter = 0;
        return;
    }
    if ((InterfaceService().GetInterfaceFlags() & NoCameraMovementFlag) != 0)
        return;
    CW* world = controller.GetWorld();
    // Unlike the playable area above, this rectangle excludes its right and bottom edges: with
    // right at 128, the last column accepted is 127.
    if (world == nullptr || x < world->m_rect.left || x >= world->m_rect.right || y < world->m_rect.top ||
        y >= world->m_rect.bottom)
        return;
    InterfaceService().MoveViewCamera(world, x, y);
}

} // namespace

// Ctrl or Shift wins when Alt is down as well. For a screen rectangle OnLeftUp reads 0 as
// replacing the selection, 1 as adding to it and 2 as taking objects out of it.
int32_t CLocalPlayer::ModifierFromKeys()
{
    if (InterfaceService().IsCtrlOrShiftDown())
        return 1;
    return InterfaceService().IsAltDown() ? 2 : 0;
}

int32_t CLocalPlayer::OnMouseMoveHeld()
{
    if (m_pPlayer == nullptr)
        return 0;
    OnMouseMove(0);
    return 1;
}

// Stores the press point from which a drag is measured, in units that depend on the selection
// type: map cells when it is nonzero, screen steps of 8 pixels when it is 0. OnMouseMove relies on
// the second form to start a rectangle.
int32_t CLocalPlayer::OnLeftDown(const CShort3& cursor, uint32_t buttons)
{
    (void)buttons;
    if (m_pPlayer == nullptr)
        return 0;
    if (NetGameHeld())
        return 1;
    if (InterfaceService().GetSelectionType() != 0)
    {
        if (m_nMouseMode == MouseMapArea || m_bRightButtonDown != 0)
            return 1;
        if (HasCell(cursor))
        {
            m_nDragCellX = cursor.GetCellX();
            m_nDragCellY = cursor.GetCellY();
            m_ptDragStart = m_ptDragEnd = cursor;
            CCameraView camera;
            m_nDragAngle = RenderHooks().GetCameraView(-1, camera) ? static_cast<uint32_t>(camera.heading) & 0xFF : 0;
        }
        return 1;
    }
    // The press is stored once, while the field is still negative. OnLeftDrag calls this again
    // during the drag; overwriting the point each time would keep the distance near zero and the
    // rectangle would not start.
    if (m_nMouseMode != MouseScreenRect && m_bRightButtonDown == 0 && m_nDragCellX < 0)
    {
        int32_t x = 0;
        int32_t y = 0;
        InterfaceService().GetMousePosition(x, y);
        m_nDragCellX = x >> 3;
        m_nDragCellY = y >> 3;
    }
    return 1;
}

int32_t CLocalPlayer::OnLeftDrag(const CShort3& start, const CShort3& cursor, uint32_t buttons)
{
    (void)start;
    if (m_pPlayer == nullptr)
        return 0;
    if (NetGameHeld())
        return 1;
    if (InterfaceService().GetSelectionType() == 0)
        return OnLeftDown(cursor, buttons);
    // The first drag step switches the mode: it ends a placement, drops the pending command and
    // fixes the modifier, so keys pressed later in the drag do not change it.
    if (m_nMouseMode != MouseMapArea)
    {
        if (m_bRightButtonDown != 0)
            return 1;
        if (m_nMouseMode == MousePlacement)
            EndPlacement();
        StopPreview();
        m_nPendingCommand = NoCommand;
        Hold(m_pTargetObject, nullptr);
        m_nPendingType = -1;
        m_nMouseMode = MouseMapArea;
        m_nDragModifier = static_cast<uint8_t>(ModifierFromKeys());
        RefreshTargetTable();
    }
    if (!HasCell(cursor))
        return 1;
    CCameraView camera;
    const uint32_t heading =
        RenderHooks().GetCameraView(-1, camera) ? static_cast<uint32_t>(camera.heading) & 0xFF : m_nDragAngle;
    // No press cell is stored, for instance because the press found no cell, so the area starts at
    // the first cell the drag reaches.
    if (m_nDragCellX < 0)
    {
        m_nDragCellX = cursor.GetCellX();
        m_nDragCellY = cursor.GetCellY();
        m_ptDragStart = m_ptDragEnd = cursor;
        m_nDragAngle = heading;
    }
    else if (cursor.GetCellX() != m_ptDragEnd.GetCellX() || cursor.GetCellY() != m_ptDragEnd.GetCellY() ||
             cursor.GetLevel() != m_ptDragEnd.GetLevel())
    {
        // The old marks go before the end corner moves. The stored heading changes only along with
        // the cell or level, so turning the camera over one cell leaves the area as it was.
        m_placement.HideAreaRect();
        m_ptDragEnd = cursor;
        m_nDragAngle = heading;
    }
    // The drag's corners are map positions; the marks take their cells.
    const CShort3 first(static_cast<int16_t>(m_ptDragStart.GetCellX()), static_cast<int16_t>(m_ptDragStart.GetCellY()),
                        static_cast<int16_t>(m_ptDragStart.GetLevel()));
    const CShort3 last(static_cast<int16_t>(m_ptDragEnd.GetCellX()), static_cast<int16_t>(m_ptDragEnd.GetCellY()),
                       static_cast<int16_t>(m_ptDragEnd.GetLevel()));
    m_placement.ShowAreaRect(first, last, m_nDragModifier, static_cast<int32_t>(m_nDragAngle));
    return 1;
}

// The mode decides what the release means: a screen rectangle selects what the frame gathered, a
// map area selects by its corner cells, and in other modes it is a plain click passed to
// ActOnCursor. Both selecting branches end the mode first and report the new selection last.
int32_t CLocalPlayer::OnLeftUp()
{
    if (m_pPlayer == nullptr)
        return 0;
    if (NetGameHeld())
        return 1;
    if (m_nMouseMode == MouseScreenRect)
    {
        const std::vector<CGeneric*> inFrame = FrameObjects();
        // An empty frame ends the mode but leaves the selection as it was, and OnSelectionChanged
        // is not called.
        if (inFrame.empty())
        {
            m_nDragCellX = m_nDragCellY = -1;
            StopPreview();
            m_nPendingCommand = NoCommand;
            Hold(m_pTargetObject, nullptr);
            m_nMouseMode = MouseNormal;
            RefreshTargetTable();
            return 1;
        }
        EndMode(0);
        m_bDeferSelection = 1;
        m_nDragCellX = m_nDragCellY = -1;
        m_aPendingSelection.SetSize(0, -1, 0);
        bool first = true;
        for (CGeneric* object : inFrame)
        {
            if (object == nullptr || !IsOwn(object))
                continue;
            // The old selection is cleared only when the first own object turns up, so a frame
            // holding nothing but foreign objects does not lose it. With a modifier it is not
            // cleared at all.
            if (first && m_nDragModifier == 0)
                Deselect(nullptr);
            first = false;
            if (m_nDragModifier == 2)
            {
                Deselect(object);
                continue;
            }
            object->AddRef();
            m_aPendingSelection.Add(object);
        }
        FlushPendingSelection();
        OnSelectionChanged(1, 0, 0);
        ChoosePanelTab();
        return 1;
    }
    if (m_nMouseMode == MouseMapArea)
    {
        // Ending the mode does not touch the corner points, which the selection below still needs.
        // Only selection type 1 ignores the camera angle of the drag.
        EndMode(0);
        m_nDragCellX = m_nDragCellY = -1;
        const int32_t level = ShownLevelFlag();
        if (InterfaceService().GetSelectionType() == 1)
            SelectInMapRect(m_ptDragStart.GetCellX(), m_ptDragStart.GetCellY(), m_ptDragEnd.GetCellX(),
                            m_ptDragEnd.GetCellY(), level, m_nDragModifier);
        else
            SelectInScreenRect(m_ptDragStart.GetCellX(), m_ptDragStart.GetCellY(), m_ptDragEnd.GetCellX(),
                               m_ptDragEnd.GetCellY(), level, static_cast<int32_t>(m_nDragAngle), m_nDragModifier);
        m_placement.HideAreaRect();
        OnSelectionChanged(1, 0, 0);
        ChoosePanelTab();
        return 1;
    }
    m_nDragCellX = m_nDragCellY = -1;
    ActOnCursor(1);
    return 1;
}

int32_t CLocalPlayer::OnRightDown()
{
    if (m_pPlayer == nullptr)
        return 0;
    // While this is set, OnLeftDown stores no press and OnLeftDrag starts no map area. OnRightUp
    // leaves it set, because OnRightClick needs it as proof of a press and clears it there.
    m_bRightButtonDown = 1;
    return 1;
}

int32_t CLocalPlayer::OnRightUp()
{
    return m_pPlayer != nullptr ? 1 : 0;
}

int32_t CLocalPlayer::OnRightClick(const CShort3& cursor)
{
    (void)cursor;
    if (m_pPlayer == nullptr)
        return 0;
    if (m_bRightButtonDown == 0)
        return 1;
    m_bRightButtonDown = 0;
    // With swapped buttons the right click gives the orders. ActOnCursor receives 0 from here and
    // 1 from the left button, and with 0 it cancels a running mode itself.
    if (MouseButtonsSwapped())
        ActOnCursor(0);
    else
        CancelMode(1);
    return 1;
}

// Only an own movable object that ClassifyObject rates 2 counts; it serves as the pattern for
// SelectVisible. The click effect needs at least one selected object, the assistant's hint is
// marked done only from two on.
int32_t CLocalPlayer::OnDoubleClick()
{
    if (m_pPlayer == nullptr)
        return 0;
    if (NetGameHeld())
        return 1;
    CGeneric* object = InterfaceService().GetCursorObject();
    if (object == nullptr)
        object = m_pHoverObject;
    if (object == nullptr || dynamic_cast<CMoveable*>(object) == nullptr || !IsOwn(object) ||
        ClassifyObject(object) != 2)
        return 1;
    const int32_t modifier = ModifierFromKeys();
    EndMode(0);
    const int32_t selected = SelectVisible(5, modifier, object);
    if (selected > 0)
    {
        m_nClickEffect = SelectClickEffect;
        m_nClickEffectTick = static_cast<int32_t>(g_nAnimationCounter.load());
        RenderHooks().StartCursorEffect(SelectClickEffect);
    }
    if (selected > 1)
        m_assistant.SetHintDone(DoubleClickHint);
    OnSelectionChanged(1, 0, 0);
    ChoosePanelTab();
    return 1;
}

int32_t CLocalPlayer::OnMinimapLeftClick(int32_t x, int32_t y)
{
    if (m_pPlayer == nullptr)
        return 0;
    // The left click orders a move and the right click moves the view; swapped buttons exchange
    // the two, as the next method shows with the opposite flag.
    MinimapClick(*this, x, y, !MouseButtonsSwapped());
    return 1;
}

int32_t CLocalPlayer::OnMinimapRightClick(int32_t x, int32_t y)
{
    if (m_pPlayer == nullptr)
        return 0;
    MinimapClick(*this, x, y, MouseButtonsSwapped());
    return 1;
}

// The command stays pending only if it is one of 50 to 74, Shift is down and a selected caster can
// pay again. Otherwise the mode returns to normal and the target's reference is released.
void CLocalPlayer::EndPendingAfterCommand(CGeneric* target, int32_t x, int32_t y, int32_t level)
{
    if (m_nPendingCommand >= MagicFirst && m_nPendingCommand <= MagicLast && InterfaceService().IsShiftDown() &&
        CanRepeatMagic(m_nPendingCommand, target, x, y, level) != 0)
        return;
    m_nMouseMode = MouseNormal;
    StopPreview();
    m_nPendingCommand = NoCommand;
    Hold(m_pTargetObject, nullptr);
    RefreshTargetTable();
}

// First settles the target: the object under the cursor, else the hover object, else one near the
// cell if the first is refused. A target then gets the default or pending command at once. Without
// one, or during a placement, the click goes to the cell, which must lie in the playable area.
void CLocalPlayer::ActOnCursor(int32_t button)
{
    if (m_pPlayer == nullptr || InterfaceService().IsRightButtonHeld())
        return;
    const int32_t level = ShownLevelFlag();
    float fx = 0;
    float fy = 0;
    const bool hasCell = InterfaceService().GetCursorCell(fx, fy);
    // Without a cell both values stay 0, which is also a real cell, so each use of x and y below
    // has to ask hasCell or inside first.
    const auto x = static_cast<int32_t>(fx);
    const auto y = static_cast<int32_t>(fy);
    const CInt4 playable = GetPlayableRect();
    const bool inside =
        hasCell && x >= playable.left && x <= playable.right && y >= playable.top && y <= playable.bottom;

    CRefPtr<CGeneric> target(InterfaceService().GetCursorObject());
    if (target.Get() != nullptr && IsPassive(target.Get()) && PassiveKindOf(target.Get()) >= 1 &&
        PassiveKindOf(target.Get()) <= 4 && hasCell && IsCellInside(x, y) &&
        (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask) == 5)
    {
        // A walkway piece on a bridge cell stands for the bridge that carries it.
        CRefPtr<CMapObject> carrier;
        if (GetObjectInCellOfType5(x, y, 0, carrier) != 0 && carrier.Get()->IsSeenBy(m_pPlayer->GetIff()) != 0 &&
            !targets::IsBusyFlyer(carrier.Get()))
            target = CRefPtr<CGeneric>(carrier.Get());
    }
    if (target.Get() == nullptr)
        target = CRefPtr<CGeneric>(m_pHoverObject);
    if (target.Get() != nullptr)
    {
        const int32_t kind = IsPassive(target.Get()) ? PassiveKindOf(target.Get()) : 0;
        // Kinds 9 and 10 are accepted only where the cell's occupancy on the shown level is 4.
        // Asking inside here also ensures that there is a cell before cellWord is indexed.
        const bool gateway = (kind == 9 || kind == 10) && inside;
        bool keep = false;
        if (!gateway)
            keep = ClassifyObject(target.Get()) != 1;
        else
            keep = level < CCellLayers::Levels && CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level) == 4 &&
                   ClassifyObject(target.Get()) != 1;
        if (!keep)
        {
            target = CRefPtr<CGeneric>();
            if (hasCell)
            {
                CGeneric* near = FindTargetNearCell(x, y, level);
                if (near != nullptr)
                    target = CRefPtr<CGeneric>(near);
            }
        }
    }
    // With swapped buttons a right click first leaves the current mode; only in the normal mode
    // does it go on to give an order.
    if (MouseButtonsSwapped() && button == 0 && m_nMouseMode != MouseNormal)
    {
        CancelMode(1);
        return;
    }
    if (target.Get() != nullptr)
    {
        switch (m_nMouseMode)
        {
            case MouseNormal:
            case MousePendingKept:
                // The call takes a reference of the caller's.
                target.Get()->AddRef();
                DefaultCommandOnObject(target.Get(), button);
                return;
            case MousePendingOnce:
            {
                // The target pointer above holds its own reference until the method returns, so
                // the object's position can still be read after the command call has used up the
                // added one.
                CGeneric* object = target.Get();
                object->AddRef();
                DefaultCommandOnObject(object, button);
                const CShort3& at = object->GetPosition();
                EndPendingAfterCommand(object, at.GetCellX(), at.GetCellY(), at.GetLevel());
                return;
            }
            case MousePlacement:
                // A placement ignores the object under the cursor and goes on to the cell.
                break;
            default:
                return;
        }
    }
    if (!inside)
        return;
    switch (m_nMouseMode)
    {
        case MouseNormal:
        case MousePendingKept:
            DefaultCommandAtCell(x, y, button);
            return;
        case MousePendingOnce:
            DefaultCommandAtCell(x, y, button);
            EndPendingAfterCommand(nullptr, x, y, level);
            return;
        case MousePlacement:
            break;
        default:
            return;
    }
    if (ClassifyCell(x, y) == 1)
        return;
    m_nClickEffect = PlaceClickEffect;
    m_nClickEffectTick = static_cast<int32_t>(g_nAnimationCounter.load());
    RenderHooks().StartCursorEffect(PlaceClickEffect);
    // Copied before Confirm because a finished placement clears the pending command below, while
    // the repeat rules after it still need to know what was placed.
    const int32_t placedType = m_nPendingType;
    const int32_t placedCommand = m_nPendingCommand;
    const int32_t placedKind = m_nPendingKind;
    if (m_placement.Confirm(x, y, level) != 0)
    {
        FinishPlacedCommand();
        RefreshCommandButtons();
        m_nMouseMode = MouseNormal;
        StopPreview();
        m_nPendingCommand = NoCommand;
        Hold(m_pTargetObject, nullptr);
        RefreshTargetTable();
    }
    if (placedKind == BuildingPlacementKind && placedType >= 0)
    {
        // The category is the upper half of the type: 0x00060003 gives 6 and is placed again
        // without a key, while other categories need the shortcut held.
        const auto category = static_cast<int32_t>(static_cast<uint32_t>(placedType) >> 16);
        if (category == RepeatedBuildingKind || InterfaceService().IsShortcutKeyHeld(RepeatPlacementShortcut))
            StartBuildingPlacement(placedType);
        return;
    }
    // Kinds 6 and 7 belong to commands 342, 343, 344 and 347, which start over by themselves. The
    // lines of 345 and 346 have kinds 2 and 3 and are not restarted here.
    if ((placedKind == 6 || placedKind == 7) && placedCommand != NoCommand)
    {
        StartPlayerCommand(placedCommand);
        return;
    }
    // The pending command may already be cleared above, so mode, command, cursor and type are all
    // set again before the next trap placement begins.
    if (placedCommand == TrapMagicCommand && InterfaceService().IsShiftDown() &&
        CanRepeatMagic(TrapMagicCommand, nullptr, x, y, level) != 0)
    {
        m_nMouseMode = MousePlacement;
        m_nPendingCommand = TrapMagicCommand;
        m_dwModeParam1 = 34;
        m_nPendingType = placedType;
        m_placement.BeginCellCommand(3, 0, TrapMagicCommand, placedType);
        RefreshTargetTable();
    }
}

// A nonzero flag, as the clicks pass it, lets a waiting talk choice take the cancel first;
// CancelAnyMode passes 0 and skips that. Modes without a case of their own need only the shared
// reset at the end.
void CLocalPlayer::CancelMode(int32_t flag)
{
    if (flag != 0 && AnswerTalkChoice() != 0)
        return;
    switch (m_nMouseMode)
    {
        case MouseNormal:
            // Cancelling goes one step at a time: with a recording running, the first cancel ends
            // only that and keeps the selection, and the next one clears the selection.
            if (m_nRecordMode == 1 || m_nRecordMode == 2)
            {
                SendPlain(m_nRecordMode == 1 ? EndRecordingCommand : EndQuickRecordingCommand);
                m_nRecordMode = 0;
                return;
            }
            EndMode(0);
            Deselect(nullptr);
            OnSelectionChanged(1, 0, 0);
            return;
        case MouseMapArea:
            m_nDragCellX = m_nDragCellY = -1;
            m_placement.HideAreaRect();
            break;
        case MouseScreenRect:
            m_nDragCellX = m_nDragCellY = -1;
            break;
        case MousePlacement:
            EndPlacement();
            break;
        default:
            break;
    }
    StopPreview();
    m_nMouseMode = MouseNormal;
    m_nPendingCommand = NoCommand;
    m_nPendingParam = 0;
    Hold(m_pTargetObject, nullptr);
    m_nPendingType = -1;
    RefreshTargetTable();
}
