// The bomber: its flight across the target, the planned drop run and the bombs.
#include "app/state/GameFlowValues.h"
#include "core/CStream.h"
#include "core/MathTables.h"
#include "objects/C411.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "objects/flyers/FlyingObjects.h"
#include "objects/units/AirBands.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"
#include "world/route/CellSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr int32_t MaxHeight = 8191;
// Air ground values from this one up leave the bomber no room under the top: it flies at the highest height.
constexpr int32_t HighGround = 3376;
// With the limit of 3376 this keeps the formula in range: air ground 3375 gives 2 * 3375 + 1440 =
// 8190, and 3376 would already exceed MaxHeight.
constexpr int32_t CeilingAboveGround = 1440;

int32_t LeavingDistance(const C40111& flyer)
{
    // A 24-bit signed value.
    const int32_t raw = flyer.TypeValue(flyerfields::LeavingDistance, 0) & 0xFFFFFF;
    // Extends the sign from bit 23: 0xFFFFFE becomes -2. The top byte was masked off above because
    // it holds the approach distance.
    return (raw & 0x800000) != 0 ? raw - 0x1000000 : raw;
}

} // namespace

uint32_t C1040111::GetClassId() const
{
    return ClassIds::C1040111;
}

int C1040111::Save(CStream& stream)
{
    if (C40111::Save(stream) == 0)
        return 0;
    // The bomb type is stored by name rather than by number. The order of all fields below must
    // match Load exactly.
    WriteTypeIdAsName(stream, m_nBombType);
    stream.WriteInt(m_nBombsLeft);
    stream.WriteShort(m_target.x).WriteShort(m_target.y).WriteShort(m_target.z);
    // The fixed-point position and velocity are saved along with the drop plan, so a loaded bomber
    // continues its run from the same fraction of a unit.
    for (int32_t value : {m_nPhase, m_nSpread, m_nDropCountdown, m_nDropInterval, m_nOvershoot, m_fx, m_fy, m_fz,
                          m_vx, m_vy, m_vz})
        stream.WriteInt(value);
    return stream.IsGood() ? 1 : 0;
}

int C1040111::Load(CStream& stream)
{
    if (C40111::Load(stream) == 0)
        return 0;
    ReadTypeIdByName(stream, m_nBombType);
    stream.ReadInt(m_nBombsLeft);
    stream.ReadShort(m_target.x).ReadShort(m_target.y).ReadShort(m_target.z);
    for (int32_t* value : {&m_nPhase, &m_nSpread, &m_nDropCountdown, &m_nDropInterval, &m_nOvershoot, &m_fx, &m_fy,
                           &m_fz, &m_vx, &m_vy, &m_vz})
        stream.ReadInt(*value);
    return stream.IsGood() ? 1 : 0;
}

void C1040111::Launch(const CShort3& start, const CShort3& target, int32_t bombType, int32_t bombCount,
                      int32_t spreadCells, int32_t overshoot)
{
    m_target = target;
    m_nBombsLeft = bombCount;
    m_nBombType = bombType;
    const int32_t dx = static_cast<int32_t>(target.GetUX()) - static_cast<int32_t>(start.GetUX());
    const int32_t dy = static_cast<int32_t>(target.GetUY()) - static_cast<int32_t>(start.GetUY());
    const uint8_t facing = static_cast<uint8_t>(DirectionAngle(dx, dy));
    uint16_t mask = 0;
    // The start may lie outside the map, so the block mask is read only for an inside cell. One
    // mask covers a block of 4 x 4 cells, hence the shift by 2.
    if (IsCellInside(start.GetCellX(), start.GetCellY()))
        mask = CellLayers().blockPlayerMask[BlockIndex(start.GetCellX() >> 2, start.GetCellY() >> 2)];
    if (CPlayer* player = GetPlayer())
        mask = static_cast<uint16_t>(mask | player->GetIff());
    SetPlayerMask(mask);
    PlaceFlyer(start, CByte3(facing, 0, 0));
    SetStateFlags(VisualFlying);

    // Position in 1/256 of a map unit. As a cell is 256 units wide, the cell number is this value
    // shifted right by 16, which Step relies on.
    m_fx = static_cast<int32_t>(m_ptLoc.GetUX()) * 256;
    m_fy = static_cast<int32_t>(m_ptLoc.GetUY()) * 256;
    m_fz = static_cast<int32_t>(m_ptLoc.GetUZ()) * 256;
    const int64_t speed = TypeValue(flyerfields::Speed, 0);
    const int64_t tx = static_cast<int64_t>(target.GetUX()) - m_ptLoc.GetUX();
    const int64_t ty = static_cast<int64_t>(target.GetUY()) - m_ptLoc.GetUY();
    const int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(tx * tx + ty * ty)));
    // 64-bit products: delta x speed x 256 leaves 32 bits from speed 128 up.
    if (d < 1)
        m_vx = m_vy = static_cast<int32_t>(speed * 128);
    else
    {
        // Scales the offset to the length of the speed: an offset of 3000, 4000 at speed 100 has d
        // = 5000 and gives 15360 and 20480, that is 60 and 80 units a tick.
        m_vx = static_cast<int32_t>(tx * speed * 256 / d);
        m_vy = static_cast<int32_t>(ty * speed * 256 / d);
    }
    m_vz = 0;
    const int32_t cells = spreadCells & 0xFFFFFF;
    // Cells to map units; 3 cells become 768, and a spread of 0 counts as one cell.
    m_nSpread = cells != 0 ? cells * 256 : 256;
    m_nOvershoot = std::abs(overshoot);
    // Marks the drop run as not planned yet; Step plans it once when the target is close enough.
    m_nDropInterval = -1;
    m_nPhase = 0;
}

void C1040111::DropBomb(int32_t x, int32_t y, int32_t z, int32_t ground)
{
    auto* missile = new CMissile();
    if (missile == nullptr)
        return;
    // A type that cannot be initialised drops nothing, but Step still counts the bomb as used.
    if (missile->InitFromType(m_nBombType) != 0)
    {
        missile->SetPlayerMask(GetPlayerMask());
        // The first argument is the height above the ground, not the absolute height.
        missile->Init(z - ground, nullptr, 1);
        CShort3 at;
        at.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
        missile->SetPosition(at, m_dir, PositionEnter);
        missile->SetShooter(GetPlayer());
        // The target is the ground straight below the release point, not the bomber's own target,
        // so the bombs form a trail along the flight path.
        CShort3 below;
        below.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(ground));
        missile->SetTarget(below);
    }
    // Gives up the reference held here, on the failed path as well.
    missile->Release();
}

int32_t C1040111::Step(int32_t flags)
{
    // Calls CActive::Step directly and not C40111::Step, which would advance the particles a
    // second time; they are stepped at the end.
    if (CActive::Step(flags) == 0)
        return 0;
    SetSpinning(1);
    m_fx += m_vx;
    m_fy += m_vy;
    m_fz += m_vz;
    const int32_t cellX = m_fx >> 16;
    const int32_t cellY = m_fy >> 16;
    // Right and bottom are exclusive. This test must precede the cell lookups below, which index
    // the layers without checking. It also ends the flight of a bomber that still has bombs.
    const route::SSearchBounds bounds = route::SearchBounds();
    if (m_fx < 0 || m_fy < 0 || cellX < bounds.left || cellX >= bounds.right || cellY < bounds.top ||
        cellY >= bounds.bottom)
    {
        UnregisterNet(0);
        return 0;
    }

    const int32_t x = m_fx / 256;
    const int32_t y = m_fy / 256;
    const int32_t dx = std::abs(x - static_cast<int32_t>(m_target.GetUX()));
    const int32_t dy = std::abs(y - static_cast<int32_t>(m_target.GetUY()));
    // Distance without a square root: the larger offset plus half the smaller, so 300 and 400 give
    // 550 instead of 500.
    const int32_t distance = std::max(dx, dy) + std::min(dx, dy) / 2;

    const int32_t ground = GroundAt(cellX, cellY);
    const int32_t air = CellLayers().groundClass[CellIndex(cellX, cellY)] & 0xFFF;
    // The wanted flight height: air ground 1000 gives 3440.
    const int32_t ceiling = air < HighGround ? 2 * air + CeilingAboveGround : MaxHeight;
    const int32_t speed = TypeValue(flyerfields::Speed, 0);
    const int32_t climb = speed / 3;
    const int32_t leaving = LeavingDistance(*this);
    int32_t z = m_fz / 256;
    // The phases only advance: 0 approaches, 1 is near the target, 2 is flying away. The bomber
    // may be removed only in phase 2, so a large distance during the approach does not end the
    // flight.
    if (m_nPhase == 0)
    {
        if (ceiling + climb < z)
            z -= climb;
        if (distance < leaving * 128)
            m_nPhase = 1;
    }
    else if (m_nPhase == 1)
    {
        if (distance > leaving * 128)
            m_nPhase = 2;
    }
    else if (ceiling < z)
        z += climb;
    // The ground limit is applied before the climb and the top limit last, so the height fits the
    // map's range after both adjustments.
    if (z < ground)
        z = ground;
    if (z < ceiling)
        z += speed / 2;
    z = std::min(z, MaxHeight);
    CShort3 position;
    position.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
    MoveTo(position, m_dir);

    // The drop timing divides by the speed: a bomber without speed counts as 1.
    const int32_t pace = std::max(speed, 1);
    // Runs once, since the interval is no longer -1 afterwards. A spread of 768 starts the run
    // within 256 units of the target.
    if (m_nDropInterval == -1 && m_nSpread / 3 >= distance)
    {
        // A single bomb waits until the target is reached: distance 250 at pace 100 gives 2, and
        // the bomb falls two ticks after this one.
        if (m_nBombsLeft <= 1)
            m_nDropCountdown = m_nDropInterval = distance / pace;
        else
        {
            m_nDropCountdown = 0;
            // Spreads the bombs over two thirds of the spread. For 3072 units, 3 bombs and pace 64
            // this is 2048 / 4 / 64 = 8, so 8 ticks without a drop lie between two bombs; 0 means
            // one bomb each tick.
            m_nDropInterval = ((2 * m_nSpread) / 3) / (m_nBombsLeft + 1) / pace;
        }
    }
    if (m_nBombsLeft > 0 && m_nDropInterval != -1)
    {
        if (m_nDropCountdown > 0)
            --m_nDropCountdown;
        else
        {
            m_nDropCountdown = m_nDropInterval;
            DropBomb(x, y, z, ground);
            --m_nBombsLeft;
        }
    }
    // All bombs must be out before the bomber may vanish. The overshoot shortens the way: leaving
    // distance 20 and overshoot 1120 remove it beyond 5120 - 1120 = 4000 units.
    if (m_nBombsLeft <= 0 && m_nPhase == 2 && distance > leaving * 256 - m_nOvershoot)
    {
        UnregisterNet(0);
        return 0;
    }
    StepParticles(flags);
    return 1;
}
