// The controller's key events and the rotation keys: a fire wall being aimed, a building being placed or the
// formation of the selection turns.
#include "app/state/GameFlowValues.h"
#include "core/CShort3.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "players/CLocalPlayer.h"
#include "players/CPlacementController.h"
#include "ui/services/CInterfaceService.h"
#include "world/GroundHeight.h"

#include <cstdint>

namespace
{

constexpr int32_t FireWallCommand = 74;
constexpr int32_t RotateNextCommand = 191;
constexpr int32_t RotatePrevCommand = 192;
constexpr int32_t MenuKeyCommand = 207;
constexpr int32_t PauseKeyCommand = 225;
constexpr uint32_t RepeatedKey = 0x80;
// The preview angle is a byte, so 256 units make a full turn: eight fine steps or four coarse ones
// return to the start.
constexpr int32_t FineTurn = 32;
constexpr int32_t CoarseTurn = 64;
constexpr int32_t WallSegmentKind = 6;
constexpr int32_t PlacingBuildings = 5;

// Whether a binding of the key (down or up) issues the command.
bool KeyIsBoundTo(int32_t key, int32_t down, int32_t wanted)
{
    CInterfaceService& ui = InterfaceService();
    int32_t command = 0;
    // A key may have several bindings, so the search resumes one row after each hit until a
    // negative row ends it.
    for (int32_t row = ui.FindShortcutRow(0, key, down, command); row >= 0;
         row = ui.FindShortcutRow(row + 1, key, down, command))
    {
        if (command == wanted)
            return true;
    }
    return false;
}

bool NetworkGamePaused()
{
    // Both conditions are needed: a paused game without a network still lets its keys through.
    return IsGamePaused() != 0 && IsNetGame() != 0;
}

} // namespace

// Returns 0 when the key was not taken, as for a repeat of a held key, and 1 when the pause
// swallowed it; otherwise HandleKey decides.
int32_t CLocalPlayer::KeyDown(int32_t key, uint32_t flags)
{
    if (m_pPlayer == nullptr || (flags & RepeatedKey) != 0)
        return 0;
    // While a network game is paused, only keys bound to the pause or menu command get through.
    // Without this exception the pause key could not reach HandleKey to end the pause.
    if (NetworkGamePaused() && !KeyIsBoundTo(key, 1, PauseKeyCommand) && !KeyIsBoundTo(key, 1, MenuKeyCommand))
        return 1;
    return HandleKey(key, 1);
}

int32_t CLocalPlayer::KeyUp(int32_t key)
{
    if (m_pPlayer == nullptr)
        return 0;
    // Releases have no exception for the pause and menu keys, since those are let through on the
    // press.
    if (NetworkGamePaused())
        return 1;
    return HandleKey(key, 0);
}

// A non-zero result tells RotateNext and RotatePrev that the turn was used up here, so they send
// no formation command.
int32_t CLocalPlayer::TurnPlacement(int32_t next)
{
    if (m_nPendingCommand == FireWallCommand && m_nPreviewId >= 0)
    {
        const int32_t step = m_bFineRotation != 0 ? FineTurn : CoarseTurn;
        // The cast back to a byte wraps the angle in both directions: 224 + 32 gives 0, and 0 - 64
        // gives 192.
        m_nPreviewAngle = static_cast<uint8_t>(m_nPreviewAngle + (next != 0 ? step : -step));
        float fx = 0;
        float fy = 0;
        if (InterfaceService().GetCursorCell(fx, fy) && fx >= 0 && fy >= 0)
        {
            const int32_t level = InterfaceService().GetShownLevel() != 0 ? 1 : 0;
            // A cell is 256 position units wide, and 128 more leads to its middle: cell 10 gives
            // 2688. The height starts at 0 or, on level 1, at 8192.
            CShort3 at(static_cast<int16_t>(static_cast<int32_t>(fx) * 256 + 128),
                       static_cast<int16_t>(static_cast<int32_t>(fy) * 256 + 128),
                       static_cast<int16_t>(level << 13));
            SnapToSurface(at);
            RenderHooks().MoveAreaPreview(m_nPreviewId, at, m_nPreviewAngle);
        }
        // The turn counts as handled even when the cursor is over no cell; the new angle is then
        // kept without moving the preview.
        return 1;
    }
    return next != 0 ? m_placement.RotateClockwise() : m_placement.RotateCounterClockwise();
}

void CLocalPlayer::RotateNext()
{
    // TurnPlacement has to be called first because it performs the turn itself. The formation is
    // rotated only if nothing was being placed and at least two objects are selected.
    if (TurnPlacement(1) != 0 || GetSelection(m_nWorld).size() < 2)
        return;
    auto* command = new CCommand(static_cast<uint16_t>(RotateNextCommand));
    command->m_dwParam = m_nFormation;
    m_nLastKeyCommand = RotateNextCommand;
    IssueCommand(command, nullptr);
    command->Release();
}

void CLocalPlayer::RotatePrev()
{
    if (TurnPlacement(0) != 0 || GetSelection(m_nWorld).size() < 2)
        return;
    auto* command = new CCommand(static_cast<uint16_t>(RotatePrevCommand));
    command->m_dwParam = m_nFormation;
    m_nLastKeyCommand = RotatePrevCommand;
    IssueCommand(command, nullptr);
    command->Release();
}

int32_t CLocalPlayer::IsRotatingPlacement()
{
    if (m_nPendingCommand == FireWallCommand)
        return 1;
    // Apart from an aimed fire wall, only the placement of kind 5 can turn.
    if (m_nMouseMode != MousePlacement || m_nPendingKind != PlacingBuildings)
        return 0;
    const int32_t type = m_placement.GetObjectType();
    // Type -1 means that no object type is chosen, so no record is looked up and the answer is 0.
    const CParRecord* record = type != -1 ? CParamDatabase::Instance().GetRecord(type) : nullptr;
    if (record == nullptr)
        return 0;
    const bool building = (static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)) & ClassIds::Building) ==
                          ClassIds::Building;
    // The conditional covers the whole test: a building of the wall segment kind gives 0, anything
    // else with a record gives 1.
    return building && record->GetIntOr(BuildingTypeFields::Kind, 0) == WallSegmentKind ? 0 : 1;
}

int32_t CLocalPlayer::IsPlacing() const
{
    // The placement controller can be busy while the mouse is in another mode, so both are asked.
    return m_nMouseMode == MousePlacement || m_placement.m_state != CPlacementController::StateIdle ? 1 : 0;
}

void CLocalPlayer::OnViewMoved()
{
    if (m_nMouseMode == MousePlacement)
        m_placement.OnViewMoved();
}
