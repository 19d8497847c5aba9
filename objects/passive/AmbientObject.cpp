/*
 * Runs the ambient passives of two sorts: flyers that roam around a home point, alone or behind
 * another flyer, and idlers that stand and play frame sequences with a smoke of their own.
 * CreatePos sets one up, Step hands each tick to FlightStep or StepIdler, and UnregisterNet undoes
 * the ties. Two fields serve both sorts: m_nTimer counts a flyer's ticks to its next decision but
 * holds an idler's sequence number, and m_nCeiling is a flight height or a sequence's end frame. A
 * tie between flyers has two ends, m_pLeader and the leader's m_bFollowed, which FindLeader sets
 * and LetLeaderGo clears together.
 */
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CStream.h"
#include "core/CTimerTable.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/effects/CSmoke.h"
#include "objects/units/UnitStreams.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/WorldTimers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr int32_t DayStart = 75;
constexpr int32_t DayEnd = 200;
constexpr int32_t RollLimit = 10;
// Distances are in position units, 256 to a cell: a leader is taken between one and six cells
// away.
constexpr int32_t FollowNear = 256;
constexpr int32_t FollowFar = 1536;
constexpr int32_t FloorOverGround = 128;
constexpr int32_t LookAheadSteps = 8;
constexpr int32_t LookAheadStep = 128;
constexpr int32_t OtherLevelGround = 2048;
constexpr int32_t FloorOverAhead = 592;
constexpr int32_t CeilingOverAhead = 1536;
constexpr int32_t EditorHeight = 51;
constexpr int32_t PlacedHeight = 848;

// The longer side plus half the shorter, without a square root: 300 and -400 give 550 where the
// true length is 500.
int32_t FlightDistance(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// The ground a flyer keeps above at a cell: the higher of the corner and the top surface.
int32_t FlyerGround(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y))
        return 0;
    const CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    return std::max<int32_t>(layers.height[index], layers.water[index] & 0x1FFF);
}

// A draw modulo a quotient of the speed; a speed above the numerator would divide by zero.
uint32_t DrawOver(int32_t tag, uint32_t numerator, uint32_t speed)
{
    // The speed itself must not be zero; FlightStep returns before any draw in that case. With
    // 2560 and speed 20 the draw lies in 0..127.
    return static_cast<uint32_t>(GameRand2(tag)) % std::max(1u, numerator / speed);
}

int16_t Round(float value)
{
    // The default rounding mode rounds a half to the even neighbour.
    return static_cast<int16_t>(std::nearbyint(value));
}

} // namespace

C8040211::~C8040211() = default;

// A type without the field has speed 0: CreatePos then refuses a flyer, and FlightStep leaves it
// where it is.
uint32_t C8040211::Speed() const
{
    return static_cast<uint32_t>(TypeInt(FieldSpeed, 0));
}

void C8040211::LoadSequences()
{
    m_bHasSequences = false;
    const int32_t record = TypeInt(FieldSequenceRecord, -1);
    const CParRecord* sequences = record != -1 ? CParamDatabase::Instance().GetRecord(record) : nullptr;
    if (sequences == nullptr)
        return;
    // The record's fields from 1 on are pairs of first and end frame, so sequence 1 takes fields 3
    // and 4 into entries 2 and 3.
    for (int32_t i = 0; i < 2 * Sequences; ++i)
        m_anSequences[i] = sequences->GetIntOr(1 + i, 0);
    m_bHasSequences = true;
}

int32_t C8040211::InitFromType(int32_t typeId)
{
    const int32_t result = CArtefact::InitFromType(typeId);
    if (result != 0)
        LoadSequences();
    return result;
}

int C8040211::Save(CStream& stream)
{
    if (CArtefact::Save(stream) == 0)
        return 0;
    stream.WriteShort(m_nTimer).WriteShort(m_nStepX).WriteShort(m_nStepY).WriteShort(m_nTurn);
    stream.WriteUShort(m_nFloor).WriteUShort(m_nCeiling).WriteShort(m_nHeightOffset);
    units::WriteRef(stream, m_pLeader.Get());
    stream.WriteByte(m_bFollowed);
    stream.WriteShort(m_ptHome.x).WriteShort(m_ptHome.y).WriteShort(m_ptHome.z);
    if (m_aSmokes.Save(stream) == 0)
        return 0;
    return stream.IsGood() ? 1 : 0;
}

int C8040211::Load(CStream& stream)
{
    if (CArtefact::Load(stream) == 0)
        return 0;
    stream.ReadShort(m_nTimer).ReadShort(m_nStepX).ReadShort(m_nStepY).ReadShort(m_nTurn);
    stream.ReadUShort(m_nFloor).ReadUShort(m_nCeiling).ReadShort(m_nHeightOffset);
    if (!stream.IsGood())
        return 0;
    units::ReadRef(stream, m_pLeader);
    stream.ReadByte(m_bFollowed);
    stream.ReadShort(m_ptHome.x).ReadShort(m_ptHome.y).ReadShort(m_ptHome.z);
    if (!stream.IsGood())
        stream.SetState(2);
    m_aSmokes.SetSize(0, -1, 0);
    if (m_aSmokes.Load(stream) == 0)
        stream.SetState(2);
    // The sequences are not in the stream; they are read again from the type.
    LoadSequences();
    return stream.IsGood() ? 1 : 0;
}

bool C8040211::ActiveNow() const
{
    const int32_t flags = GetPassiveKind();
    const int32_t both = FliesByDayBit | FliesByNightBit;
    // Both bits or neither mean no restriction to a time of day.
    if ((flags & both) == both || (flags & both) == 0)
        return true;
    const int32_t t = GetDayTimeFraction();
    const bool day = t >= DayStart && t <= DayEnd;
    return (flags & (day ? FliesByDayBit : FliesByNightBit)) != 0;
}

int32_t C8040211::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                            int32_t registerFlag)
{
    if (registerFlag == 0 || (IsFlyer() && Speed() == 0))
        return 0;
    const int32_t result = CArtefact::CreatePos(cellX, cellY, level, alpha, value, registerFlag);
    if (!IsPlaced())
        return result;
    const int32_t flags = GetPassiveKind();
    const int32_t both = FliesByDayBit | FliesByNightBit;
    const bool always = (flags & both) == both || (flags & both) == 0;
    if (IsFlyer())
    {
        // FindLeader searches this list, and UnregisterNet takes the flyer off it again.
        if (CW* world = GetWorldAt(cellX, cellY))
            world->AddObjectB(this);
        const int32_t ground = FlyerGround(cellX, cellY);
        CShort3 at = m_ptLoc;
        CByte3 direction = m_dir;
        int32_t z = 0;
        if (g_nGameState.load() == GameStateEditor)
            z = ground + EditorHeight;
        else
        {
            // The height is 848 to 1615 above the ground, and the heading shifts by -32 to 31, up
            // to an eighth of a turn.
            z = ground + PlacedHeight + static_cast<int32_t>(static_cast<uint32_t>(GameRand2(139)) % 768);
            direction.x = static_cast<uint8_t>(direction.x + (GameRand2(140) & 63) - 32);
        }
        at.z = static_cast<int16_t>(std::min(z, MaxHeight));
        // A lasting offset of -128 to 127 that FlightStep adds to floor and ceiling, so flyers
        // over the same ground can keep different heights.
        m_nHeightOffset = static_cast<int16_t>((GameRand2(147) & 255) - 128);
        SetPosition(at, direction, PositionLeave | PositionEnter);
        m_ptHome = m_ptLoc;
    }
    else if (IsIdler())
    {
        m_nTimer = -1;
        if (m_bHasSequences)
            StartSequence(static_cast<int32_t>(static_cast<uint32_t>(GameRand2(689)) % Sequences));
        MakeIdlerSmoke();
    }
    // Undecided lets the first decision in FlightStep show the flyer even while it is on screen.
    // The qualified call skips CArtefact's override, which would pass the mask on to the children.
    if (!always)
        CPassive::SetPlayerMask(MaskUndecided);
    else if (IsFlyer() && GetPlayerMask() == 0)
        CPassive::SetPlayerMask(MaskShown);
    return result;
}

void C8040211::MakeIdlerSmoke()
{
    const int32_t smokeType = TypeInt(FieldSmokeType, -1);
    if (smokeType == -1 || CParamDatabase::Instance().GetRecord(smokeType) == nullptr)
        return;
    auto* smoke = new CSmoke(IdlerSmokeTraceId, m_ptLoc);
    if (!smoke->InitFromType(smokeType))
    {
        smoke->Release();
        return;
    }
    smoke->SetLoop();
    smoke->SetPlayerMask(MaskShown);
    smoke->SetPosition(m_ptLoc, m_dir, PositionEnter);
    m_aSmokes.Add(smoke);
}

void C8040211::ReleaseSmokes()
{
    // Placed smokes are unregistered while the list still holds them; once it is emptied, this
    // object can no longer reach them.
    for (int32_t i = 0; i < m_aSmokes.GetSize(); ++i)
    {
        auto* smoke = static_cast<CGeneric*>(m_aSmokes[i]);
        if (smoke != nullptr && smoke->IsPlaced())
            smoke->UnregisterNet(0);
    }
    m_aSmokes.SetSize(0, -1, 0);
}

void C8040211::LetLeaderGo()
{
    // Both ends are cleared. A leader left marked as followed would not look for a leader itself,
    // because Decide searches only with m_bFollowed at 0.
    if (m_pLeader.Get() != nullptr)
        m_pLeader->m_bFollowed = 0;
    m_pLeader.Clear();
}

void C8040211::ReleaseHeld(int32_t mode)
{
    CArtefact::ReleaseHeld(mode);
    LetLeaderGo();
}

int32_t C8040211::UnregisterNet(int32_t mode)
{
    // The lookup needs the object's position and IsPlaced, so it comes before the base call.
    if (IsFlyer() && IsPlaced())
    {
        if (CW* world = GetWorldAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY()))
            world->RemoveObjectB(this);
    }
    else if (IsIdler())
        ReleaseSmokes();
    LetLeaderGo();
    return CArtefact::UnregisterNet(mode);
}

void C8040211::Deselect()
{
    CArtefact::Deselect();
    for (int32_t i = 0; i < m_aSmokes.GetSize(); ++i)
        if (auto* smoke = static_cast<CGeneric*>(m_aSmokes[i]))
            smoke->Deselect();
}

CGeneric* C8040211::GetEquipment(int32_t index)
{
    return index >= 0 && index < m_aSmokes.GetSize() ? static_cast<CGeneric*>(m_aSmokes[index]) : nullptr;
}

int32_t C8040211::GetEquipmentCount()
{
    return m_aSmokes.GetSize();
}

void C8040211::OnDrawn(int32_t count)
{
    CArtefact::OnDrawn(count);
    for (int32_t i = 0; i < m_aSmokes.GetSize(); ++i)
        if (auto* smoke = dynamic_cast<CArtefact*>(static_cast<CRefObject*>(m_aSmokes[i])))
            smoke->OnDrawn(count);
}

int32_t C8040211::Step(int32_t unused)
{
    // 0 means the collapse has ended and the object has left the world, so nothing more may be
    // done with it.
    if (StepAnimated() == 0)
        return 0;
    // StepAnimated counts m_byOnScreen down only for objects with particles; the others are
    // counted here, so each loses one a tick.
    if (m_pParticles == nullptr && m_byOnScreen > 0)
        --m_byOnScreen;
    if (IsFlyer())
        FlightStep();
    else if (IsIdler())
    {
        StepIdler();
        for (int32_t i = 0; i < m_aSmokes.GetSize(); ++i)
            if (auto* smoke = static_cast<CGeneric*>(m_aSmokes[i]))
                smoke->Step(unused);
    }
    return 1;
}

int32_t C8040211::EditorStep()
{
    CArtefact::EditorStep();
    if (IsIdler())
    {
        StepIdler();
        for (int32_t i = 0; i < m_aSmokes.GetSize(); ++i)
            if (auto* smoke = static_cast<CGeneric*>(m_aSmokes[i]))
                smoke->Step(0);
    }
    return 1;
}

void C8040211::StartSequence(int32_t sequence)
{
    // A first frame outside the mesh leaves the present frame standing. The end frame goes into
    // m_nCeiling, where StepIdler compares it.
    m_nTimer = static_cast<int16_t>(sequence);
    const int32_t frames = m_pMesh != nullptr && m_pMesh->m_frameCounts[0] != 0 ? m_pMesh->m_frameCounts[0] : 1;
    const int32_t first = m_anSequences[2 * sequence];
    if (first >= 0 && first < frames)
        SetAnimFrame(0, static_cast<uint16_t>(first));
    m_nCeiling = static_cast<uint16_t>(m_anSequences[2 * sequence + 1]);
}

void C8040211::StepIdler()
{
    if (!m_bHasSequences)
        return;
    if (GetAnimFrame(0) == m_nCeiling)
    {
        if (m_nTimer < 0)
            StartSequence(static_cast<int32_t>(static_cast<uint32_t>(GameRand2(689)) % Sequences));
        else
        {
            // The sequence just played is not drawn again: with 1 running, the draws 0, 1, 2 and 3
            // start 0, 2, 2 and 3.
            const int32_t r = GameRand2(693) & 3;
            StartSequence(r == m_nTimer ? r + 1 : r);
        }
        return;
    }
    const int32_t frames = m_pMesh != nullptr && m_pMesh->m_frameCounts[0] != 0 ? m_pMesh->m_frameCounts[0] : 1;
    if (GetAnimFrame(0) + 1 < frames)
        SetAnimFrame(0, static_cast<uint16_t>(GetAnimFrame(0) + 1));
}

// Heading 0 points to negative y and 64 to positive x: speed 20 gives the step (0, -20) for 0 and
// (20, 0) for 64.
void C8040211::StoreStep(uint32_t speed)
{
    const auto v = static_cast<float>(speed);
    m_nStepX = Round(v * SinTable[m_dir.x]);
    m_nStepY = Round(-v * CosTable[m_dir.x]);
}

void C8040211::Roll(int32_t towards)
{
    const int32_t roll = static_cast<int8_t>(m_dir.z);
    const int32_t next = towards > 0 ? std::min(RollLimit, roll + 1) : std::max(-RollLimit, roll - 1);
    m_dir.z = static_cast<uint8_t>(static_cast<int8_t>(next));
}

void C8040211::DecayRoll()
{
    const int32_t roll = static_cast<int8_t>(m_dir.z);
    m_dir.z = static_cast<uint8_t>(static_cast<int8_t>(roll < 0 ? 0 : (roll > 0 ? roll - 1 : 0)));
}

void C8040211::FindLeader(uint32_t speed)
{
    CW* world = GetWorldAt(m_ptLoc.GetCellX(), m_ptLoc.GetCellY());
    if (world == nullptr)
        return;
    CObjectRefList& flyers = world->GetObjectsB();
    const int32_t count = flyers.GetSize();
    const bool backwards = (GameRand2(334) & 1) != 0;
    const int32_t flags = GetPassiveKind();
    for (int32_t n = 0; n < count; ++n)
    {
        auto* other = dynamic_cast<C8040211*>(flyers[backwards ? count - 1 - n : n]);
        if (other == nullptr || other == this || other->GetPassiveKind() != flags)
            continue;
        const int32_t distance = FlightDistance(static_cast<int32_t>(other->m_ptLoc.GetUX()) - m_ptLoc.GetUX(),
                                                static_cast<int32_t>(other->m_ptLoc.GetUY()) - m_ptLoc.GetUY());
        // FlightStep ends a pursuit nearer than FollowNear, so a candidate that close would be
        // dropped at once.
        if (distance <= FollowNear || distance >= FollowFar)
            continue;
        m_pLeader = CRefPtr<C8040211>(other);
        other->m_bFollowed = 1;
        // The pursuit lasts the time of flying 5120 to 7680 units: at speed 20, 256 to 383 ticks.
        m_nTimer = static_cast<int16_t>(DrawOver(346, 2560, speed) + 5120 / speed);
        return;
    }
}

void C8040211::Decide(uint32_t speed)
{
    // When a pursuit ends here, no new leader is sought in the same decision, and a free course
    // follows.
    if (m_pLeader.Get() != nullptr)
        LetLeaderGo();
    else if (m_bFollowed == 0)
        FindLeader(speed);
    if (m_pLeader.Get() != nullptr)
        return;
    const int32_t radius = TypeInt(FieldHomeRadius, 0);
    const int32_t away = FlightDistance(static_cast<int32_t>(m_ptLoc.GetUX()) - m_ptHome.GetUX(),
                                        static_cast<int32_t>(m_ptLoc.GetUY()) - m_ptHome.GetUY());
    // The radius is in cells: 4 lets the flyer go 1024 units away. 0 or less sets no bound.
    if (radius >= 1 && away > radius * 256)
    {
        const int32_t h = DirectionAngle(static_cast<int32_t>(m_ptHome.GetUX()) - m_ptLoc.GetUX(),
                                         static_cast<int32_t>(m_ptHome.GetUY()) - m_ptLoc.GetUY());
        // The signed byte takes the shorter way round: heading 10 and bearing 250 differ by 16,
        // not -240.
        const int32_t difference = static_cast<int8_t>(m_dir.x - h);
        if (std::abs(difference) > 24)
        {
            // The turn goes by one unit a tick, starting in this one, so heading 100 and bearing
            // 60 set 40 more ticks and end at 59.
            m_nTurn = difference <= 0 ? 1 : -1;
            m_nTimer = static_cast<int16_t>(std::abs(difference));
        }
        else
        {
            StoreStep(speed);
            m_nTurn = 0;
            m_nTimer = static_cast<int16_t>(DrawOver(367, 1536, speed) + 1024 / speed);
        }
        return;
    }
    if (static_cast<uint32_t>(GameRand2(382)) % 3 == 0)
    {
        m_nTurn = (GameRand2(402) & 1) != 0 ? 1 : -1;
        // One turn in four is long, 128 to 639 ticks, half a circle up to about two and a half;
        // the others last 0 to 63, at most about a quarter.
        if ((GameRand2(403) & 3) == 0)
            m_nTimer = static_cast<int16_t>((GameRand2(411) & 511) + 128);
        else
            m_nTimer = static_cast<int16_t>(GameRand2(406) & 63);
        return;
    }
    StoreStep(speed);
    m_nTurn = 0;
    // At speed 16 a long stretch takes 128 to 287 ticks and a short one 64 to 159.
    if ((GameRand2(390) & 3) == 0)
        m_nTimer = static_cast<int16_t>(DrawOver(396, 2560, speed) + 2048 / speed);
    else
        m_nTimer = static_cast<int16_t>(DrawOver(392, 1536, speed) + 1024 / speed);
}

void C8040211::FlightStep()
{
    CTimerScope timer(GetWorldTimers().ambientFlight);
    const uint32_t speed = Speed();
    if (speed == 0)
        return;
    if (m_nTimer < 1)
    {
        const int32_t flags = GetPassiveKind();
        const int32_t both = FliesByDayBit | FliesByNightBit;
        if ((flags & both) != both && (flags & both) != 0)
        {
            // The visible cell rectangle differs between machines: a network game decides without it.
            const bool decideBlind = g_nGameState.load() == GameStateNetwork || m_byOnScreen == 0;
            const uint16_t mask = GetPlayerMask();
            // Outside network games a flyer in view is neither hidden nor shown by a change of the
            // hour, so it does not vanish or pop up before the player; an undecided mask is
            // settled regardless.
            if (!ActiveNow())
            {
                if (mask == MaskShown && decideBlind)
                    CPassive::SetPlayerMask(0);
            }
            else if (mask == MaskUndecided || (mask != MaskShown && decideBlind))
                CPassive::SetPlayerMask(MaskShown);
        }
        // The timer stays below 1 for a hidden flyer, so its hours are tested again every tick.
        if (GetPlayerMask() == 0)
            return;
        Decide(speed);
    }
    else
    {
        --m_nTimer;
        if (GetPlayerMask() == 0)
            return;
    }

    int32_t px = m_ptLoc.GetUX();
    int32_t py = m_ptLoc.GetUY();
    if (C8040211* leader = m_pLeader.Get())
    {
        const int32_t dx = static_cast<int32_t>(leader->m_ptLoc.GetUX()) - px;
        const int32_t dy = static_cast<int32_t>(leader->m_ptLoc.GetUY()) - py;
        const int32_t h = DirectionAngle(dx, dy);
        const int32_t difference = static_cast<int8_t>(h - m_dir.x);
        // Turns by two units a tick and snaps onto the bearing when less than three away, which
        // stops it swinging about it.
        if (std::abs(difference) < 3)
            m_dir.x = static_cast<uint8_t>(h);
        else
            m_dir.x = static_cast<uint8_t>(m_dir.x + (difference > 0 ? 2 : -2));
        if (std::abs(difference) >= 5)
            Roll(difference);
        else
            DecayRoll();
        StoreStep(speed);
        px += m_nStepX;
        py += m_nStepY;
        if (FlightDistance(dx, dy) < FollowNear)
        {
            LetLeaderGo();
            m_nTimer = 0;
        }
    }
    else if (m_nTurn != 0)
    {
        m_dir.x = static_cast<uint8_t>(m_dir.x + m_nTurn);
        StoreStep(speed);
        px += m_nStepX;
        py += m_nStepY;
        Roll(m_nTurn);
    }
    else
    {
        // The step stored when the course was set still holds, since the heading has not changed.
        px += m_nStepX;
        py += m_nStepY;
        DecayRoll();
    }

    const int32_t z = static_cast<uint16_t>(m_ptLoc.z);
    const auto climb = static_cast<int32_t>(speed / 3);
    // Between floor and ceiling the height is kept; outside, it moves back by a third of the speed
    // each tick.
    int32_t t = z < m_nFloor ? z + climb : (z > m_nCeiling ? z - climb : z);
    const int32_t oldX = m_ptLoc.GetUX();
    const int32_t oldY = m_ptLoc.GetUY();
    if (((px ^ oldX) >> 8) != 0 || ((py ^ oldY) >> 8) != 0)
    {
        CW* world = GetWorldAt(oldX >> 8, oldY >> 8);
        if (world == nullptr)
            world = CGame::GetCurrentWorld();
        const CInt4 rect = world != nullptr ? world->m_rect : CInt4(0, 0, CCellLayers::Size, CCellLayers::Size);
        // The bounds are tested only when the move crosses a multiple of 1024, four cells. With
        // columns 8 to 71, column 7 becomes 71 and column 72 becomes 9; the place within the cell
        // is kept.
        if (((px ^ oldX) >> 10) != 0 || ((py ^ oldY) >> 10) != 0)
        {
            int32_t cx = px >> 8;
            int32_t cy = py >> 8;
            if (cx < rect.left)
                cx = rect.right - 1;
            else if (cx >= rect.right)
                cx = rect.left + 1;
            if (cy < rect.top)
                cy = rect.bottom - 1;
            else if (cy >= rect.bottom)
                cy = rect.top + 1;
            px = (cx << 8) | (px & 0xFF);
            py = (cy << 8) | (py & 0xFF);
        }
        const int32_t ground = m_ptLoc.GetLevel() == 0 ? FlyerGround(px >> 8, py >> 8) : OtherLevelGround;
        // This low floor serves just the next line, which lifts the flyer at once over rising
        // ground instead of by climb; it is replaced after the look-ahead.
        m_nFloor = static_cast<uint16_t>(ground + FloorOverGround);
        t = std::max(t, static_cast<int32_t>(m_nFloor));
        int32_t ahead = 0;
        int32_t ax = oldX;
        int32_t ay = oldY;
        for (int32_t step = 0; step < LookAheadSteps; ++step)
        {
            ax += static_cast<int32_t>(std::nearbyint(LookAheadStep * SinTable[m_dir.x]));
            ay -= static_cast<int32_t>(std::nearbyint(LookAheadStep * CosTable[m_dir.x]));
            if ((ax >> 8) < rect.left || (ax >> 8) >= rect.right || (ay >> 8) < rect.top || (ay >> 8) >= rect.bottom)
                break;
            ahead = std::max(ahead, z > MaxHeight ? OtherLevelGround : FlyerGround(ax >> 8, ay >> 8));
        }
        // With 300 ahead and an offset of 20 the band is 912 to 1856. The lowest drawn offset,
        // -128, still leaves the floor at 464, so the unsigned cast does not wrap.
        m_nFloor = static_cast<uint16_t>(std::min(MaxHeight, ahead + m_nHeightOffset + FloorOverAhead));
        m_nCeiling = static_cast<uint16_t>(std::min(MaxHeight, ahead + m_nHeightOffset + CeilingOverAhead));
    }
    t = std::min(t, MaxHeight);
    const CShort3 next(static_cast<int16_t>(px), static_cast<int16_t>(py), static_cast<int16_t>(t));
    SetPosition(next, m_dir, PositionLeave | PositionEnter);
}
