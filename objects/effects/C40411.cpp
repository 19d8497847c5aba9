/*
 * Flies a piece of debris from launch to landing. InitFromType comes before Setup, which reads the
 * flight values from the type record, varies them with one random number and starts the optional
 * smoke trail. Step then moves the fragment tick by tick. When the lifetime runs out or the ground
 * is reached, Step calls Impact, LaunchChildren and UnregisterNet in that order and answers 0.
 * Children are new fragments that pass through the same Setup from the parent's last position.
 */
#include "objects/effects/C40411.h"

#include "app/state/CGame.h"
#include "core/CStream.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CExpl.h"
#include "objects/CExplosionSequence.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/effects/CSmoke.h"
#include "objects/units/UnitStreams.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>

namespace
{

int16_t Wrap16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

} // namespace

C40411::C40411() = default;

C40411::~C40411() = default;

uint32_t C40411::GetClassId() const
{
    return ClassIds::C40411;
}

int32_t C40411::TypeValue(int32_t field, int32_t fallback) const
{
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

// The result is at least 1, which Setup relies on: it divides by it and takes remainders of it.
int32_t C40411::LaunchSpeed() const
{
    const int32_t speed = TypeValue(FieldSpeed, 0);
    return speed < 1 ? DefaultSpeed : speed;
}

int32_t C40411::InitFromType(int32_t typeId)
{
    if (C411::InitFromType(typeId) == 0)
        return 0;
    SetLifetime(TypeValue(FieldLifetime, 0));
    return 1;
}

// The smoke is told to end but not removed: it stays until its last puffs have gone, without a
// fragment to lead it.
void C40411::DropTrail()
{
    if (CSmoke* trail = m_pTrail.Get())
        trail->End(TrailEndTag);
    m_pTrail.Clear();
}

int32_t C40411::UnregisterNet(int32_t mode)
{
    DropTrail();
    return C411::UnregisterNet(mode);
}

// Only lets go of the reference; unlike UnregisterNet it does not end the smoke.
uint32_t C40411::Unlink()
{
    m_pTrail.Clear();
    return C411::Unlink();
}

int32_t C40411::Setup(const CShort3& position, const CByte3& direction, int32_t drop)
{
    SetPosition(position, direction, PositionEnter);
    m_nDrop = drop;
    const int32_t a = LaunchSpeed();
    if (drop == 0)
    {
        // One draw serves speed, range, pitch and heading alike, so a launch takes exactly one
        // number from the stream however the type is filled in.
        const int32_t r = GameRand2(RandomTag);
        const int32_t e = (TypeValue(FieldRange, 0) & 0xFFFFFF) * 64;
        const int32_t p = std::min(TypeValue(FieldPitch, 0), MaxPitch);
        // A speed of 1 would give a launch speed of 0: the flight takes at least one unit a tick.
        const int32_t speed = std::max(1, (r % a) / 2 + (3 * a) / 4);
        // Gives roughly three to five quarters of the nominal range: a field of 10 makes e 640,
        // and the result lies between 480 and 799.
        const int32_t range = e > 0 ? (r % e) / 2 + (3 * e) / 4 : e;
        // A nominal pitch of 62 can come out as 46 + 30 = 76, so the result is capped again, short
        // of the quarter turn of 64 where the tangent has no finite value.
        const int32_t pitch = std::min(p > 0 ? (r % p) / 2 + (3 * p) / 4 : p, 63);
        // The masked bit is worth 0 or 32, so the heading turns by 16 to one side or the other and
        // wraps within the byte.
        m_dir.x = static_cast<uint8_t>(m_dir.x + (r & 0x20) - 16);
        m_dir.y = static_cast<uint8_t>(pitch);
        const int32_t ticks = std::max(1, range / speed);
        // The pitch is kept with 16 fraction bits, so that it can fall by less than one angle step
        // a tick.
        m_nVelZ = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int8_t>(m_dir.y)) << 16);
        if (m_nVelZ > 0)
        {
            // The pitch reaches level halfway through the flight: 40 over 20 ticks falls by 4 a
            // tick and is level after 10.
            m_nVelZDec = 2 * m_nVelZ / ticks;
            m_nSpeed = range / ticks;
            m_nVelX = static_cast<int32_t>(std::lround(m_nSpeed * SinTable[m_dir.x]));
            m_nVelY = -static_cast<int32_t>(std::lround(m_nSpeed * CosTable[m_dir.x]));
        }
        else
        {
            // Without an upward pitch there is no arc, and m_nVelY serves Step as a fall counter
            // that has to start at 0.
            m_nVelZDec = 0;
            m_nVelY = 0;
        }
        m_nGrace = GraceDistance / speed + 1;
    }
    else
        m_nGrace = GraceDistance / a + 1;

    const int32_t trailType = TypeValue(FieldTrail, -1);
    const CParRecord* trailRecord = trailType != -1 ? GetParamRecord(trailType) : nullptr;
    if (trailRecord != nullptr && IsA(static_cast<uint32_t>(trailRecord->GetInt(FieldClassId)), ClassIds::Smoke))
    {
        auto* trail = new CSmoke(TrailTag, position);
        if (trail != nullptr)
        {
            if (trail->InitFromType(trailType) != 0)
            {
                trail->SetPlayerMask(GetPlayerMask());
                trail->SetPosition(position, direction, PositionEnter);
                trail->RandomizeFromPos();
                // A second Setup must not leave the earlier trail smoking, so that one is ended
                // before the new one takes its place.
                DropTrail();
                m_pTrail = trail;
            }
            trail->Release();
        }
    }
    return m_nGrace;
}

// A type of -1 or one without a record means no impact. A record of the explosion class makes a
// single explosion, which PickExplosionType may still turn down; a record of another class is
// started as a sequence.
void C40411::Impact()
{
    const int32_t type = TypeValue(FieldImpact, -1);
    const CParRecord* record = type != -1 ? GetParamRecord(type) : nullptr;
    if (record == nullptr)
        return;
    const CByte3 direction(m_dir.x, 0, 0);
    if (IsA(static_cast<uint32_t>(record->GetInt(FieldClassId)), ClassIds::Expl))
    {
        int32_t picked = type;
        if (!PickExplosionType(type, m_ptLoc, picked))
            return;
        if (CExpl* explosion = CExpl::MakeOfType(picked, ImpactTag, m_ptLoc, direction, GetPlayerMask()))
            explosion->Release();
        return;
    }
    auto* sequence = new CExplosionSequence();
    if (sequence == nullptr)
        return;
    sequence->Start(type, nullptr, m_ptLoc, direction, GetPlayerMask());
    sequence->Release();
}

void C40411::LaunchChildren()
{
    for (int32_t i = 0; i < Children; ++i)
    {
        // With a stride of 3 the types stand in fields 35, 38, 41 and 44, and the heading offset
        // follows in the field after each.
        const int32_t type = TypeValue(FieldFirstChild + ChildStride * i, -1);
        const CParRecord* record = type != -1 ? GetParamRecord(type) : nullptr;
        if (record == nullptr || !IsA(static_cast<uint32_t>(record->GetInt(FieldClassId)), ClassIds::C40411))
            continue;
        const auto offset = static_cast<uint8_t>(TypeValue(FieldFirstChild + ChildStride * i + 1, 0));
        auto* child = new C40411();
        if (child == nullptr)
            continue;
        if (child->InitFromType(type) != 0)
        {
            child->SetPlayerMask(GetPlayerMask());
            child->Setup(m_ptLoc, CByte3(static_cast<uint8_t>(m_dir.x + offset), 0, 0), 0);
        }
        child->Release();
    }
}

int32_t C40411::Step(int32_t)
{
    // The removal may let go of the last reference: the fragment holds itself through its step.
    CRefPtr<C40411> self(this);
    if (--m_nTicksLeft <= 0)
    {
        // Impact and children read the position and player mask, so they come before the removal.
        Impact();
        LaunchChildren();
        UnregisterNet(0);
        return 0;
    }
    int32_t x = m_ptLoc.GetUX();
    int32_t y = m_ptLoc.GetUY();
    int32_t z = m_ptLoc.GetUZ();
    auto pitch = static_cast<int8_t>(m_dir.y);
    if (m_nDrop != 0)
        z -= LaunchSpeed();
    else if (m_nVelZDec > 0)
    {
        m_nVelZ -= m_nVelZDec;
        auto next = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(m_nVelZ) >> 16));
        // Once past the top the pitch falls half as fast again, for instance 6 a tick instead of
        // 4, so the way down is steeper than the way up.
        if (pitch >= 0 && next < 0)
            m_nVelZDec += m_nVelZDec / 2;
        if (next < LowestPitch)
        {
            next = LowestPitch;
            m_nVelZDec = 0;
        }
        pitch = next;
        x += m_nVelX;
        y += m_nVelY;
        z += static_cast<int32_t>(std::lround(m_nSpeed * TanTable[static_cast<uint8_t>(pitch)]));
    }
    else
    {
        // After a launch without upward pitch the counter runs 0, 1, 2, so the height drops by 0,
        // 7, 14 on successive ticks.
        z -= 7 * m_nVelY;
        m_nVelY += 1;
    }
    // A negative height would wrap to the top of the 16-bit range: -5 would become 65531, which
    // reads as level 7.
    z = std::max(z, 0);
    CShort3 next(Wrap16(x), Wrap16(y), Wrap16(z));

    const int32_t cellX = next.GetCellX();
    const int32_t cellY = next.GetCellY();
    // The bounds need testing only when the cell changes. This has to come before the cell index
    // is used to read the layers; the right and bottom edges are already outside.
    if (cellX != m_ptLoc.GetCellX() || cellY != m_ptLoc.GetCellY())
    {
        const CW* world = CGame::GetCurrentWorld();
        if (world != nullptr && (cellX < world->m_rect.left || cellX >= world->m_rect.right ||
                                 cellY < world->m_rect.top || cellY >= world->m_rect.bottom))
        {
            UnregisterNet(0);
            return 0;
        }
    }

    // The top three bits of z are the level and the lower 13 the height within it: 8448 is level
    // 1, height 256.
    const int32_t level = (z & 0xFFFF) >> 13;
    const int32_t height = z & 0x1FFF;
    const CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(cellX, cellY);
    int32_t ground = 0;
    if (m_nGrace > 0)
    {
        --m_nGrace;
        ground = level == 0 ? layers.height[index] : 2048;
    }
    else
        ground = level == 0 ? layers.referenceHeight[index] : layers.tunnelHeight[index];
    if (height < ground)
    {
        // The new position has not been set yet, so the impact and the children start from the
        // last point above the ground.
        Impact();
        LaunchChildren();
        UnregisterNet(0);
        return 0;
    }

    SetPosition(next, CByte3(m_dir.x, static_cast<uint8_t>(pitch), 0), PositionEnter | PositionLeave);
    if (CSmoke* trail = m_pTrail.Get())
        trail->MoveTo(m_ptLoc, 0);
    if (m_pParticleSet != nullptr)
        StepParticles();
    else
    {
        // A mesh without frames counts as having one, which keeps the remainder below from
        // dividing by zero.
        const int32_t frames = m_pMesh != nullptr ? std::max<int32_t>(1, m_pMesh->m_frameCounts[0]) : 1;
        SetAnimFrame(0, static_cast<uint16_t>((GetAnimFrame(0) + 1) % frames));
    }
    return 1;
}

int C40411::Save(CStream& stream)
{
    if (C411::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_nVelX).WriteInt(m_nVelY).WriteInt(m_nSpeed).WriteInt(m_nVelZ).WriteInt(m_nVelZDec);
    stream.WriteInt(m_nGrace).WriteInt(m_nDrop);
    units::WriteRef(stream, m_pTrail.Get());
    return stream.IsGood() ? 1 : 0;
}

// The order of the reads must match Save. The old trail is let go first, so a failed load does not
// keep it.
int C40411::Load(CStream& stream)
{
    m_pTrail.Clear();
    if (C411::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nVelX).ReadInt(m_nVelY).ReadInt(m_nSpeed).ReadInt(m_nVelZ).ReadInt(m_nVelZDec);
    stream.ReadInt(m_nGrace).ReadInt(m_nDrop);
    units::ReadRef(stream, m_pTrail);
    return stream.IsGood() ? 1 : 0;
}
