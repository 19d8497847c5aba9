// Refinery unloading: the dock point, taking a docked harvester in, and the states that empty it into the owner's
// money while animation 2 plays.
#include "objects/buildings/CBuilding.h"

#include "app/state/CGame.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/TypeRecordFields.h"
#include "objects/harvest/CHarvester.h"
#include "players/CPlayer.h"

#include <algorithm>

namespace
{

// Both flags are raised as the movement begins: the first when the door is still at frame 0, the
// second when it is still at its last frame.
constexpr uint8_t RefineryDoorOpenedFlag = 2;
constexpr uint8_t RefineryDoorClosedFlag = 4;
// The seven animation numbers of the type: frame after opening, end of the lead-in, first and last frame of the
// loop, rounds, first and last frame of the lead-out.
enum : int32_t
{
    // These are offsets that RefineryValue adds to the first animation field, so their order must
    // match the order of the fields in the type record.
    AfterOpening = 0,
    LeadInEnd = 1,
    LoopStart = 2,
    LoopEnd = 3,
    LoopRounds = 4,
    LeadOutStart = 5,
    LeadOutEnd = 6,
};

int32_t SnapToCellCentre(int32_t position)
{
    // A cell is 256 units wide: the high byte is the cell and 0x80 its middle, so 0x12F0 becomes
    // 0x1280.
    return (position & 0xFF00) | 0x80;
}

} // namespace

int32_t CBuilding::RefineryValue(int32_t n) const
{
    return RecordValue(BuildingTypeFields::FirstRefineryAnimation + n, 0);
}

void CBuilding::GetEntrance(CShort3& out, uint8_t& heading) const
{
    CShort3 offset;
    // Without a mesh or a dock slot the offset is zero, and the entrance becomes the centre of the
    // building's own cell. The height is not snapped, unlike x and y.
    if (m_pMesh == nullptr || m_pMesh->GetSlotPos(SlotDock, m_dir.x, offset) == 0)
        offset = CShort3();
    out.SetU(static_cast<uint16_t>(SnapToCellCentre(m_ptLoc.GetUX() + offset.x)),
             static_cast<uint16_t>(SnapToCellCentre(m_ptLoc.GetUY() + offset.y)),
             static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.z));
    // The heading wraps at 256: a building facing 200 with a dock angle of 100 gives 44.
    heading = static_cast<uint8_t>(m_dir.x + (m_pMesh != nullptr ? m_pMesh->m_dockAngle : 0));
}

// The answer is 0 for anything but a loaded harvester, 2 when this one is taken in or is already
// unloading, 3 while the doorway is in use, and 1 for the remaining refusals, such as another
// harvester being unloaded or an owner whose money is at its maximum.
int32_t CBuilding::TakeHarvester(CGeneric* harvester)
{
    auto* unit = dynamic_cast<CHarvester*>(harvester);
    if (unit == nullptr || unit->HasLoad() == 0)
        return 0;
    CPlayer* owner = GetPlayer();
    if (m_nState == DoorIdle && owner != nullptr && owner->m_money < owner->m_moneyMaximum)
    {
        SetAnimFrame(2, 0);
        ReplaceRef(m_pHarvester, harvester);
        m_nState = UnloadOpening;
        m_nUnloadRound = 0;
        NetTraceLog4("CB::TPRFH: pos=(0x%x, 0x%x, 0x%x), netNum=%d, tick=%d\n", m_ptLoc.GetUX(), m_ptLoc.GetUY(),
                     m_ptLoc.GetUZ(), GetNetNum(), static_cast<int32_t>(CGame::GetGameTick()));
        return 2;
    }
    // The harvester being unloaded may ask again without restarting the animation. This test and
    // the next compare ranges, so they depend on the order of the state values.
    if (m_nState >= UnloadOpening && m_nState <= UnloadClosing && m_pHarvester == harvester)
        return 2;
    if (m_nState >= DoorReady && m_nState <= DoorClosing)
        return 3;
    return 1;
}

int32_t CBuilding::StepRefinery()
{
    // The queue keeps counting during unloading, but a finished unit waits, because QueueTick
    // makes one only at an idle door. The state then picks one routine, so two never drive the
    // door in the same tick.
    QueueTick();
    if (m_nState >= UnloadOpening && m_nState <= UnloadClosing)
        return UnloadStep();
    return ProdStep();
}

void CBuilding::SetUnloadFrame(int32_t frame)
{
    const int32_t frames = m_pMesh != nullptr ? m_pMesh->m_frameCounts[2] : 1;
    // A frame outside the animation is ignored and the current one stays; without a mesh only
    // frame 0 passes.
    if (frame >= 0 && frame < frames)
        SetAnimFrame(2, static_cast<uint16_t>(frame));
}

bool CBuilding::IsHarvesterUnloadingHere() const
{
    // The cast also turns a null harvester into false, so this one test covers a harvester that is
    // gone, off the map or no longer docked.
    const auto* unit = dynamic_cast<const CHarvester*>(m_pHarvester);
    return unit != nullptr && unit->IsActive() && unit->IsPlaced() && unit->GetState() == CHarvester::StateDocked;
}

void CBuilding::PayFromHarvester(float amount)
{
    // The cast is unchecked and the pointer is used without a null test, so call this only after
    // IsHarvesterUnloadingHere has returned true, as UnloadLoop does.
    auto* unit = static_cast<CHarvester*>(m_pHarvester);
    if (CPlayer* owner = GetPlayer())
        owner->PayHarvestedMoney(amount);
    unit->TakeLoad(amount, this);
    NetTraceLog4("CB::GMFH: pos=(0x%x, 0x%x, 0x%x), m=%f, netNum=%d, tick=%d\n", m_ptLoc.GetUX(), m_ptLoc.GetUY(),
                 m_ptLoc.GetUZ(), static_cast<double>(amount), GetNetNum(), static_cast<int32_t>(CGame::GetGameTick()));
}

int32_t CBuilding::UnloadStep()
{
    const int32_t frame2 = GetAnimFrame(2);
    // A refinery that lost its harvester (its side's world went) ends the unloading as if the harvester had left.
    const auto endUnloading = [&]()
    {
        m_nUnloadRound = 0;
        m_nState = UnloadLeadOut;
        SetUnloadFrame(RefineryValue(LeadOutStart));
    };
    switch (m_nState)
    {
        case UnloadOpening:
        {
            const uint16_t frame = GetAnimFrame(0);
            if (frame == 0)
                SetStateFlagsAndTick(RefineryDoorOpenedFlag);
            // The door moves one frame a tick, and the tick that finds it at the last frame
            // switches the state instead. With a last frame of 4 the opening takes five ticks.
            if (frame < LastDoorFrame())
                SetAnimFrame(0, static_cast<uint16_t>(frame + 1));
            else
            {
                SetUnloadFrame(RefineryValue(AfterOpening));
                m_nState = UnloadLeadIn;
            }
            return 1;
        }
        case UnloadLeadIn:
        {
            if (frame2 < RefineryValue(LeadInEnd))
            {
                SetUnloadFrame(frame2 + 1);
                return 1;
            }
            if (m_pHarvester == nullptr)
            {
                endUnloading();
                return 1;
            }
            SetUnloadFrame(RefineryValue(LoopStart));
            const float load = static_cast<CHarvester*>(m_pHarvester)->GetLoad();
            const int32_t frames = (RefineryValue(LoopEnd) - RefineryValue(LoopStart)) * RefineryValue(LoopRounds);
            // The load is split over the frame steps of all rounds. With a loop from 10 to 20, 3
            // rounds and a load of 300 there are 30 steps and 10 is paid a tick. With no steps the
            // rate is 0, and the whole load is paid at the end of the last round.
            m_fRate = IsHarvesterUnloadingHere() && frames != 0 ? load / static_cast<float>(frames) : 0.0f;
            m_fRest = load;
            m_nState = UnloadLoop;
            return 1;
        }
        case UnloadLoop:
        {
            if (!IsHarvesterUnloadingHere())
            {
                endUnloading();
                return 1;
            }
            auto* unit = static_cast<CHarvester*>(m_pHarvester);
            // A round shows both its first and last frame, so the example runs for 33 ticks
            // against 30 shares; once the rest has reached 0 the remaining ticks pay nothing.
            if (m_fRest > 0.0f)
            {
                // The harvester may hold less than a full share, and no more than it holds may be
                // paid.
                const float amount = std::min(m_fRate, unit->GetLoad());
                if (amount > 0.0f)
                    PayFromHarvester(amount);
                m_fRest -= amount;
            }
            if (frame2 < RefineryValue(LoopEnd))
                SetUnloadFrame(frame2 + 1);
            else
            {
                ++m_nUnloadRound;
                if (static_cast<int32_t>(m_nUnloadRound) < RefineryValue(LoopRounds))
                    SetUnloadFrame(RefineryValue(LoopStart));
                else
                {
                    m_nUnloadRound = 0;
                    // Whatever rounding or a zero rate has left in the harvester is paid in one
                    // sum here, so a full unloading ends with nothing withheld.
                    const float rest = unit->GetLoad();
                    if (rest > 0.0f)
                        PayFromHarvester(rest);
                    m_nState = UnloadLeadOut;
                    SetUnloadFrame(RefineryValue(LeadOutStart));
                }
            }
            // A tick in the loop with the harvester still docked returns 0, its last one included;
            // the other paths of this method return 1.
            return 0;
        }
        case UnloadLeadOut:
            if (frame2 < RefineryValue(LeadOutEnd))
                SetUnloadFrame(frame2 + 1);
            else
            {
                // The lead-out returns to the frame shown after opening, so the door closes from
                // the same picture it opened to.
                SetUnloadFrame(RefineryValue(AfterOpening));
                m_nState = UnloadClosing;
            }
            return 1;
        case UnloadClosing:
        // The opening runs in reverse, and any state without a case of its own ends here too, at
        // an idle door.
        default:
        {
            const uint16_t frame = GetAnimFrame(0);
            if (frame == LastDoorFrame())
                SetStateFlagsAndTick(RefineryDoorClosedFlag);
            if (frame > 0)
                SetAnimFrame(0, static_cast<uint16_t>(frame - 1));
            else
                m_nState = DoorIdle;
            return 1;
        }
    }
}
