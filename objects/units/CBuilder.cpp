// The builder's least operations, and the unit operations its workers use.
#include "objects/units/CBuilder.h"

#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "world/CellLayers.h"

namespace
{

constexpr uint32_t HeldOccupancy = 3;
constexpr uint32_t StandingOccupancy = 2;
constexpr int32_t FirstBusyState = 4;
constexpr int32_t LastBusyState = 7;

} // namespace

uint32_t CBuilder::GetClassId() const
{
    return ClassIds::Builder;
}

int32_t CBuilder::ExecSubSt()
{
    return 0;
}

int32_t CBuilder::ExecuteCommand()
{
    return 0;
}

void CBuilder::ResetActivity() {}

int32_t CBuilder::InterruptForCommand(CCommand*)
{
    return 0;
}

int32_t CBuilder::StepState()
{
    if (m_nState >= FirstBuilderState)
        return ExecSubSt();
    return CMoveable::StepState();
}

void CBuilder::SetOwnCommand(int32_t number, CGeneric* target)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    command->SetTarget(target);
    SetCurrentCommand(command);
    command->Release();
    if (m_nState != StateIdle && InterruptForCommand(command) == 0)
        return;
    if (m_nState == StateIdle)
        ExecuteCommand();
}

void CBuilder::SetCellReleased(int32_t released)
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    if (!IsPlaced() || !IsCellInside(x, y) || level >= CCellLayers::Levels)
        return;
    uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
    const uint32_t from = released != 0 ? HeldOccupancy : StandingOccupancy;
    const uint32_t to = released != 0 ? StandingOccupancy : HeldOccupancy;
    if (CellOccupancy(word, level) == from)
        word = WithCellOccupancy(word, level, to);
}

void CBuilder::StartTurn(int32_t heading)
{
    m_nTurnHeading = heading & 0xFF;
}

int32_t CBuilder::StepMovement()
{
    if (m_nTurnHeading < 0)
        return 0;
    m_dir.x = static_cast<uint8_t>(m_nTurnHeading);
    m_nTurnHeading = -1;
    return 0;
}

int32_t CBuilder::GetHeadingTo(CGeneric* object) const
{
    if (object == nullptr)
        return m_dir.x;
    const CShort3& to = object->GetPosition();
    return DirectionAngle(static_cast<int32_t>(to.GetUX()) - m_ptLoc.GetUX(),
                          static_cast<int32_t>(to.GetUY()) - m_ptLoc.GetUY()) &
           0xFF;
}

void CBuilder::SetIdleFrame(int32_t)
{
    const int32_t start = GetAnimationStart(0);
    if (start < GetFrameCount())
        SetAnimFrame(0, static_cast<uint16_t>(start));
}

void CBuilder::PrepareCommand()
{
    m_nTurnHeading = -1;
}

int32_t CBuilder::IsBusy()
{
    return (m_nState >= FirstBusyState && m_nState <= LastBusyState) || (m_dwMoveFlags & MoveBusy) != 0 ? 1 : 0;
}

int32_t CBuilder::FindWorkCell(CGeneric* target, int32_t, int32_t, int32_t, CShort3& out)
{
    CMapObject* object = target != nullptr ? target->AsMapObject() : nullptr;
    if (object == nullptr)
        return 0;
    return object->FindFreeAdjacentCell8(m_ptLoc, 0, out);
}

int32_t CBuilder::GetFrameCount() const
{
    const int32_t count = m_pMesh != nullptr ? m_pMesh->m_frameCounts[0] : 1;
    return count == 0 ? 1 : count;
}
