// Flying objects: the air mark of their cell, the spinning part, the flight clamp and the saved form they share.
#include "app/state/GameFlowValues.h"
#include "core/CHashStream.h"
#include "core/CStream.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/NetNumbers.h"
#include "graphics/services/CParticleSet.h"
#include "objects/flyers/FlyingObjects.h"
#include "objects/units/AirBands.h"
#include "world/CellLayers.h"
#include "world/route/CellSearch.h"

#include <algorithm>
#include <cstring>

namespace
{

// The frame the spinning part holds while it turns.
constexpr uint16_t SpinFrame = 24;
// The phase is a byte that wraps at 256, so a full turn takes between 11 and 12 calls.
constexpr uint8_t SpinStep = 22;
constexpr int32_t MaxHeight = 8191;

} // namespace

C40111::~C40111()
{
    delete m_pParticles;
}

uint32_t C40111::GetClassId() const
{
    return ClassIds::C40111;
}

int32_t C40111::TypeValue(int32_t field, int32_t fallback) const
{
    // The fallback also serves an object that has no type record.
    return m_pTypeRecord != nullptr ? m_pTypeRecord->GetIntOr(field, fallback) : fallback;
}

int32_t C40111::GroundAt(int32_t cellX, int32_t cellY)
{
    // Cells outside the map count as ground 0, so callers may pass any cell.
    if (!IsCellInside(cellX, cellY))
        return 0;
    const int32_t index = CellIndex(cellX, cellY);
    // The height is in the low 13 bits of both layers; the other bits must be masked off before
    // comparing.
    return std::max<int32_t>(CellLayers().height[index] & 0x1FFF, CellLayers().water[index] & 0x1FFF);
}

void C40111::SetupParticles()
{
    // The old set is deleted first, so this may be called repeatedly. Without a mesh there are no
    // particles.
    delete m_pParticles;
    m_pParticles = m_pMesh != nullptr ? ParticlesSetup(this, m_pMesh) : nullptr;
}

int32_t C40111::InitFromType(int32_t typeId)
{
    // The base call comes first, because the particles need the mesh and the flags need the type
    // record.
    const int32_t result = CActive::InitFromType(typeId);
    if (result == 0)
        return 0;
    SetupParticles();
    m_nFlyFlags = static_cast<uint8_t>(TypeValue(flyerfields::Flags, 0));
    SetStateFlags(VisualFlying);
    return result;
}

int C40111::Save(CStream& stream)
{
    if (CActive::Save(stream) == 0)
        return 0;
    // The particles are what this machine draws: the state hash and saves without endless effects leave them out.
    if (!WriteOwnedParticles(stream, IsWritingStateHash() ? nullptr : m_pParticles))
        return 0;
    stream.WriteByte(m_nFlyFlags).WriteByte(m_nSpin);
    return stream.IsGood() ? 1 : 0;
}

int C40111::Load(CStream& stream)
{
    if (CActive::Load(stream) == 0)
        return 0;
    delete m_pParticles;
    if (!ReadOwnedParticles(this, m_pMesh, stream, m_pParticles))
        return 0;
    // A save may carry no particles; they are then started afresh from the mesh.
    if (m_pParticles == nullptr)
        SetupParticles();
    stream.ReadByte(m_nFlyFlags).ReadByte(m_nSpin);
    return stream.IsGood() ? 1 : 0;
}

void C40111::SetAirMark(int32_t on)
{
    // Works on the cell of the current position, so a moving flyer must clear the mark before its
    // position changes and set it afterwards. The other bits of the cell's mask are kept.
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    if (!IsCellInside(x, y))
        return;
    uint16_t& mask = airbands::Mask(x, y);
    mask = on != 0 ? static_cast<uint16_t>(mask | airbands::FlyerObjectMark)
                   : static_cast<uint16_t>(mask & ~airbands::FlyerObjectMark);
}

int32_t C40111::UnregisterNet(int32_t mode)
{
    // The mark goes first, while the flyer still counts as placed and its cell is known.
    if (IsPlaced())
        SetAirMark(0);
    return CActive::UnregisterNet(mode);
}

int32_t C40111::ReRegisterNet()
{
    const int32_t result = CActive::ReRegisterNet();
    // Asked after the base call, so the mark is set according to the state that call leaves.
    if (IsPlaced())
        SetAirMark(1);
    return result;
}

void* C40111::GetParticleSet()
{
    return m_pParticles;
}

void C40111::StepParticles(int32_t flags)
{
    // Only calls with bit 0 of the flags advance the particles.
    if (m_pParticles == nullptr || (flags & 1) == 0)
        return;
    // A result of 0 means the set has ended; rebuilding it makes the effect repeat for as long as
    // the object lives.
    if (m_pParticles->Step() == 0)
        SetupParticles();
}

int32_t C40111::Step(int32_t flags)
{
    if (CActive::Step(flags) == 0)
        return 0;
    StepParticles(flags);
    return 1;
}

void C40111::GetCommandButtonStates(uint8_t out[CommandStates])
{
    // Entries not named below stay 0; the array must hold all CommandStates entries.
    std::memset(out, 0, CommandStates);
    for (int32_t i = 7; i <= 10; ++i)
        out[i] = 2;
    for (int32_t i = 20; i <= 31; ++i)
        out[i] = 2;
    out[43] = out[44] = 2;
}

void C40111::SetSpinning(int32_t on)
{
    if ((m_nFlyFlags & flyerfields::FlagSpinning) == 0)
        return;
    if (on != 0)
    {
        // Wraps on purpose: 242 + 22 becomes 8.
        m_nSpin = static_cast<uint8_t>(m_nSpin + SpinStep);
        // The frame is set only if the channel is long enough to contain it.
        if (GetChannelLength(1) > SpinFrame)
            SetAnimFrame(1, SpinFrame);
    }
    else
    {
        m_nSpin = 0;
        SetAnimFrame(1, 0);
    }
}

void C40111::ClampFlight(int32_t& x, int32_t& y, int32_t& z) const
{
    const route::SSearchBounds bounds = route::SearchBounds();
    // The largest x is the start of the last cell inside the bounds. The inner max keeps the upper
    // limit from falling below the lower one, which clamp does not allow.
    x = std::clamp(x, bounds.left * 256, std::max(bounds.left, bounds.right - 1) * 256);
    y = std::clamp(y, bounds.top * 256, std::max(bounds.top, bounds.bottom - 1) * 256);
    z = std::min(z, MaxHeight);
    // A negative height takes 2048 as its floor instead of the cell's ground. This follows the
    // clamping of x and y, so the cell looked up is the clamped one.
    const int32_t ground = z < 0 ? 2048 : GroundAt(x >> 8, y >> 8);
    // Below the ground the flyer is lifted at once; within 256 above it, it climbs by one speed
    // step a call. Over ground 1000 with speed 40, height 900 becomes 1000 and 1100 becomes 1140.
    if (z < ground)
        z = ground;
    else if (z < ground + 256)
        z += TypeValue(flyerfields::Speed, 0);
}

void C40111::PlaceFlyer(const CShort3& position, const CByte3& orientation)
{
    // The position must be set before the air mark, which is placed in the cell of the current
    // position.
    SetPosition(position, orientation, PositionEnter);
    SetAirMark(1);
    RegisterNet(this);
    PickVariant();
}

void C40111::MoveTo(const CShort3& position, const CByte3& orientation)
{
    // Compared before SetPosition replaces the old cell. Within one cell the mark is left alone.
    const bool newCell = position.GetCellX() != m_ptLoc.GetCellX() || position.GetCellY() != m_ptLoc.GetCellY();
    if (newCell)
        SetAirMark(0);
    SetPosition(position, orientation, PositionEnter | PositionLeave);
    if (newCell)
        SetAirMark(1);
}
