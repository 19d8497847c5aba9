// A unit on a building's tower: taken up and let down, its tower animation and poses.
#include "objects/units/CMoveable.h"

namespace
{
constexpr uint16_t TowerActionStop = 13;
constexpr int32_t AnimGroundStand = 5;
constexpr int32_t AnimCamouflagedGroundStand = 16;
} // namespace

void CMoveable::StopTowerAction()
{
    towerAction = TowerActionStop;
    ReleaseField(towerActionTarget);
}

void CMoveable::ResetForTower()
{
    SetStateQuiet(StateIdle);
    if ((m_dwMoveFlags & MoveOnItsWay) != 0)
    {
        m_stepDx = 0;
        m_stepDy = 0;
        m_dwMoveFlags &= ~MoveOnItsWay;
    }
    EndSpecialAction();
    m_wStepLeft = 0;
    towerLookTicks = 0;
}

void CMoveable::ResetRecreatedTowerUnit()
{
    SetStateQuiet(StateIdle);
    m_targetFacing = m_dir.x;
    m_turnBase = m_dir.x;
    m_wStepTicks = 0;
    m_wStepLeft = 0;
    m_stepDFacing = 0;
    m_wAnimDelta = 0;
    EndSpecialAction();
    towerLookTicks = 0;
    towerAction = 0;
    ReleaseField(towerActionTarget);
    ReleaseField(attackTarget);
    ReleaseField(m_pOrderTarget);
    targetIsObject = 1;
    SetCurrentCommand(nullptr);
}

int32_t CMoveable::PlayTowerAnimation()
{
    StartAnimation(AnimTower);
    return m_wAnimDelta;
}

void CMoveable::LoopTowerAnimation()
{
    if (AnimationEnded())
        StartAnimation(AnimTower);
    else
        AdvanceAnimationFrame();
}

void CMoveable::SetTowerPose(int32_t idle)
{
    if (idle != 0)
    {
        Stand();
        return;
    }
    const bool camouflaged = (m_dwMoveFlags & MoveCamouflaged) != 0;
    const uint16_t frame =
        static_cast<uint16_t>(GetAnimation(camouflaged ? AnimCamouflagedGroundStand : AnimGroundStand).first);
    if (frame < GetChannelLength(0))
        SetAnimFrame(0, frame);
    m_wAnimLast = frame;
}
