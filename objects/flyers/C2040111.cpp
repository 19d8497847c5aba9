// The circling flyer: it circles a point for its ticks, while the unit that sent it lives.
#include "app/state/GameFlowValues.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/DeterministicMath.h"
#include "core/MathTables.h"
#include "objects/ClassIds.h"
#include "objects/flyers/FlyingObjects.h"
#include "objects/units/UnitStreams.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint8_t BankRight = 8;
// The same angle as BankRight to the other side: 248 is -8 in a byte.
constexpr uint8_t BankLeft = 248;
constexpr uint8_t VisualCircling = 1;
constexpr int32_t HeightOffLevel0 = 2048;

} // namespace

C2040111::~C2040111()
{
    // ReleaseHeld sets the pointer to null, so the reference is not released twice when it ran
    // before.
    if (m_pCaster != nullptr)
        m_pCaster->Release();
}

uint32_t C2040111::GetClassId() const
{
    return ClassIds::C2040111;
}

void C2040111::ReleaseHeld(int32_t mode)
{
    C40111::ReleaseHeld(mode);
    if (m_pCaster != nullptr)
    {
        // The member is cleared before the release, so nothing the release sets off can reach the
        // caster through this flyer.
        CGeneric* caster = m_pCaster;
        m_pCaster = nullptr;
        caster->Release();
    }
}

int C2040111::Save(CStream& stream)
{
    if (C40111::Save(stream) == 0)
        return 0;
    stream.WriteInt(m_nTicksLeft).WriteFloat(m_fTurn).WriteFloat(m_fHeading);
    units::WriteRef(stream, m_pCaster);
    return stream.IsGood() ? 1 : 0;
}

int C2040111::Load(CStream& stream)
{
    if (C40111::Load(stream) == 0)
        return 0;
    stream.ReadInt(m_nTicksLeft).ReadFloat(m_fTurn).ReadFloat(m_fHeading);
    // The old reference is given back before the loaded one replaces it; the new one belongs to
    // this object and is released like the one from Launch.
    if (m_pCaster != nullptr)
        m_pCaster->Release();
    m_pCaster = nullptr;
    units::ReadCountedRef(stream, m_pCaster);
    if (!stream.IsGood())
        return 0;
    // A damaged file cannot steer the flight beyond the cap or out of the circle.
    if (!std::isfinite(m_fTurn) || !std::isfinite(m_fHeading))
        m_fTurn = m_fHeading = 0.0f;
    // The clamp would let a NaN through, so it must follow the finiteness test.
    m_fTurn = std::clamp(m_fTurn, -MaxTurn, MaxTurn);
    // Adding no turn just applies the range rule. A heading of 300 becomes 44; 1000 is still
    // outside after one wrap and becomes 0.
    m_fHeading = AddHeading(m_fHeading, 0.0f);
    return 1;
}

float C2040111::TurnPerTick(int32_t speed, int32_t radius)
{
    const double step = static_cast<double>(static_cast<float>(speed));
    const double diameter = 2.0 * static_cast<double>(static_cast<float>(radius));
    // A radius of 0 yields 2.0, which is outside the arcsine's range and so selects the cap below.
    const double argument = diameter > 0.0 ? step / diameter : 2.0;
    // Faster than the circle allows (or no circle at all): the arcsine has no value, the turn is the cap.
    if (!(argument <= 1.0 && argument >= -1.0))
        return MaxTurn;
    // One tick's flight is a chord of the circle, which spans twice asin(speed / diameter); in 256
    // steps to the circle that is asin * 256 / pi. Speed 64 on radius 1024 gives about 2.55, while
    // speed 128 on radius 512 gives about 10.2 and is cut to 4.
    const float turn = static_cast<float>(DeterministicAsin(argument) * 256.0 / 3.1415926535);
    return std::min(turn, MaxTurn);
}

float C2040111::AddHeading(float heading, float turn)
{
    // One wrap each way is enough for a heading in range and a turn of at most MaxTurn.
    heading += turn;
    if (heading >= 256.0f)
        heading -= 256.0f;
    // A tiny negative heading can round to exactly 256 here, which would be out of range; the last
    // test turns it into 0.
    if (heading < 0.0f)
        heading += 256.0f;
    // A value that rounding left on the edge.
    if (!(heading >= 0.0f && heading < 256.0f))
        heading = 0.0f;
    return heading;
}

void C2040111::Launch(int32_t x, int32_t y, int32_t level, int32_t ticks, int32_t radius, const CShort3& centre,
                      CGeneric* caster)
{
    m_nTicksLeft = ticks;
    // The new caster is referenced before the old one is released, so launching again with the
    // same caster cannot drop its last reference.
    if (caster != nullptr)
        caster->AddRef();
    if (m_pCaster != nullptr)
        m_pCaster->Release();
    m_pCaster = caster;

    const int32_t cx = x * 256 + 128;
    const int32_t cy = y * 256 + 128;
    // Half a turn is added to the direction from the centre to the cell, so a points from the cell
    // to the centre. The start lies the radius away from the cell on that side; direction 0 is -y,
    // hence plus sine and minus cosine.
    const uint8_t a = static_cast<uint8_t>(
        DirectionAngle(cx - static_cast<int32_t>(centre.GetUX()), cy - static_cast<int32_t>(centre.GetUY())) + 128);
    int32_t sx = cx + static_cast<int32_t>(static_cast<float>(radius * 256) * SinTable[a]);
    int32_t sy = cy - static_cast<int32_t>(static_cast<float>(radius * 256) * CosTable[a]);
    int32_t sz = level == 0 ? GroundAt(x, y) : HeightOffLevel0;
    sz += TypeValue(flyerfields::HeightOffset, 0) * 256;
    ClampFlight(sx, sy, sz);

    // The turn is computed for a circle of at least 2 cells, while the start offset above uses the
    // radius as given.
    const int32_t circle = std::max(radius, 2);
    m_fTurn = TurnPerTick(TypeValue(flyerfields::Speed, 0), circle * 256);
    uint8_t heading = 0;
    uint8_t bank = 0;
    // The parity of the game tick picks the sense of the circle. Heading and turn must change
    // together: with a = 0 the flyer starts at 192 turning left or at 64 turning right, and both
    // keep the cell on the inner side.
    if ((g_nGameTick.load() & 1) == 0)
    {
        m_fTurn = -m_fTurn;
        heading = static_cast<uint8_t>(a - 64);
        bank = BankLeft;
    }
    else
    {
        heading = static_cast<uint8_t>(a + 64);
        bank = BankRight;
    }
    m_fHeading = heading;

    uint16_t mask = 0;
    if (IsCellInside(x, y))
        mask = CellLayers().blockPlayerMask[BlockIndex(x >> 2, y >> 2)];
    if (CPlayer* player = GetPlayer())
        mask = static_cast<uint16_t>(mask | player->GetIff() | player->GetAllianceMask());
    SetPlayerMask(mask);
    CShort3 start;
    start.SetU(static_cast<uint16_t>(sx), static_cast<uint16_t>(sy), static_cast<uint16_t>(sz));
    PlaceFlyer(start, CByte3(heading, 0, bank));
    SetStateFlagsAndTick(VisualCircling);
}

void C2040111::FlyOneStep()
{
    m_fHeading = AddHeading(m_fHeading, m_fTurn);
    // The table takes whole steps, but m_fHeading keeps its fraction, so a turn of 2.5 adds up to
    // 5 over two ticks.
    const uint8_t h = static_cast<uint8_t>(static_cast<int32_t>(m_fHeading));
    const float speed = static_cast<float>(TypeValue(flyerfields::Speed, 0));
    int32_t x = m_ptLoc.GetUX() + static_cast<int32_t>(std::lround(speed * SinTable[h]));
    int32_t y = m_ptLoc.GetUY() - static_cast<int32_t>(std::lround(speed * CosTable[h]));
    int32_t z = m_ptLoc.GetUZ();
    ClampFlight(x, y, z);
    CShort3 position;
    position.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
    // The bank set at launch is carried over; only the heading changes.
    MoveTo(position, CByte3(h, 0, m_dir.z));
}

int32_t C2040111::Step(int32_t flags)
{
    if (C40111::Step(flags) == 0)
        return 0;
    // The value before the decrement decides: 3 ticks give three flown steps, and the fourth call
    // removes the flyer.
    const int32_t before = m_nTicksLeft--;
    // A flyer launched without a caster runs its full time. The held reference does not mean the
    // caster still lives, so its state is asked for on each tick.
    const bool casterAlive = m_pCaster == nullptr || (m_pCaster->IsActive() && m_pCaster->IsLinked());
    if (before > 0 && casterAlive)
    {
        FlyOneStep();
        return 1;
    }
    UnregisterNet(0);
    return 0;
}
