// The air bands a flyer holds: reserving and giving back band ranges, the band-set computations of the route
// planning, the one-band climbs and descents, and the way down to the lowest band before landing.
#include "objects/units/AirBands.h"
#include "objects/CCommand.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr int32_t AirTerrainClass = 6;

// The walking commands after which a flyer does not start a band step of its own.
bool IsWalkingCommand(int32_t number)
{
    return number == 7 || number == 8 || number == 9 || number == 14 || number == 100 || number == 106;
}

// Each byte of the air route holds a band range, with the lowest band plus one in the low nibble
// and the highest band plus one in the high nibble. Zero therefore means no band. Byte 0 is the
// unit's own cell and bytes 1 to 7 are the steps ahead.
int32_t LowNibble(uint64_t airRoute)
{
    return static_cast<int32_t>(airRoute & 0xF);
}

int32_t HighNibble(uint64_t airRoute)
{
    return static_cast<int32_t>((airRoute >> 4) & 0xF);
}

// Replaces the unit's own range and keeps the seven bytes ahead. Low 3 and high 4 give 0x43, which
// is bands 2 to 3.
uint64_t WithFirstByte(uint64_t airRoute, int32_t low, int32_t high)
{
    return (airRoute & ~0xFFull) | static_cast<uint64_t>((high & 0xF) << 4 | (low & 0xF));
}

} // namespace

// Reserves the bands when set is nonzero and gives them back when it is zero. The ends may come in
// either order, and the margin widens both: band 3 with margin 1 covers bands 2 to 4. The cell's
// mask keeps one bit per band and no owner, so a caller must clear only bands it holds itself.
void CMoveable::SetBandRange(int32_t set, int32_t x, int32_t y, int32_t from, int32_t to, int32_t margin)
{
    if (!IsCellInside(x, y))
        return;
    const int32_t low = std::max(std::min(from, to) - margin, 0);
    const int32_t high = std::min(std::max(from, to) + margin, airbands::TopBand);
    const uint16_t bits = static_cast<uint16_t>(airbands::RangeBits(low, high));
    uint16_t& mask = airbands::Mask(x, y);
    mask = set != 0 ? static_cast<uint16_t>(mask | bits) : static_cast<uint16_t>(mask & ~bits);
}

// Gives back the bands reserved ahead, starting from cell x, y, and keeps the range of the unit's
// own cell.
void CMoveable::ReleaseAirRoute(int32_t x, int32_t y, int32_t margin)
{
    if ((m_airRoute >> 8) == 0)
        return;
    // During a band step or height change the later entries belong to the same cell and were
    // marked without a margin, so they are cleared the same way. MarkAirRoute follows the same
    // rule; the two must stay alike or bits would be left behind.
    const bool inPlace = (m_dwMoveFlags & (MoveBandStep | MoveHeightChange)) != 0;
    int32_t cx = x;
    int32_t cy = y;
    // The shift looks at all the bytes still to come, so the walk stops only when nothing is left
    // ahead.
    for (int32_t n = 1; n < 8 && (m_airRoute >> (8 * n)) != 0; ++n)
    {
        const uint32_t entry = static_cast<uint32_t>(m_airRoute >> (8 * n)) & 0xFF;
        const int32_t low = static_cast<int32_t>(entry & 0xF) - 1;
        const int32_t high = static_cast<int32_t>(entry >> 4) - 1;
        if (inPlace)
        {
            if (high >= low)
                SetBandRange(0, x, y, low, high, 0);
            continue;
        }
        // The route packs three bits per step, and entry n follows step n - 1: entry 2 reads bits
        // 3 to 5. The offsets add up, so the cells have to be walked in order.
        const int32_t direction = static_cast<int32_t>(m_route >> (3 * (n - 1))) & 7;
        cx += unitwalk::DirectionDx[direction];
        cy += unitwalk::DirectionDy[direction];
        SetBandRange(0, cx, cy, low, high, margin);
    }
    // Forgetting the entries keeps a second call from clearing bands that another flyer may have
    // reserved since.
    m_airRoute &= 0xFF;
}

// Spreads the set to neighbouring usable bands. One sweep up and one down are enough, because each
// added band feeds the next: from band 5 with 4, 6 and 7 usable, the first sweep adds 6 and 7 and
// the second adds 4. Bands already in the set are not tested again. The flag changed is only ever
// raised, so the caller must clear it first.
uint32_t CMoveable::GrowBandSet(uint32_t set, uint32_t occupied, int32_t& changed, int32_t margin)
{
    set &= airbands::AllBands;
    for (int32_t b = 1; b <= airbands::TopBand; ++b)
    {
        if ((set & (1u << b)) == 0 && (set & (1u << (b - 1))) != 0 && airbands::Usable(occupied, b, margin))
        {
            set |= 1u << b;
            changed |= 1;
        }
    }
    for (int32_t b = airbands::TopBand - 1; b >= 0; --b)
    {
        if ((set & (1u << b)) == 0 && (set & (1u << (b + 1))) != 0 && airbands::Usable(occupied, b, margin))
        {
            set |= 1u << b;
            changed |= 1;
        }
    }
    return set;
}

// Finds the usable bands of a cell that can be entered from the previous cell's set. Band j here
// matches band j + climb there, and may differ from it by up to step: with climb 2 and step 1,
// band 3 is reachable from bands 4 to 6.
uint32_t CMoveable::ReachableBands(uint32_t previous, uint32_t occupied, int32_t climb, int32_t margin, int32_t step)
{
    uint32_t out = 0;
    for (int32_t j = 0; j <= airbands::TopBand; ++j)
    {
        const int32_t equivalent = j + climb;
        if (equivalent > airbands::TopBand + step || !airbands::Usable(occupied, j, margin))
            continue;
        if ((previous & airbands::RangeBits(equivalent - step, equivalent + step)) != 0)
            out |= 1u << j;
    }
    return out;
}

// Finds the shortest unbroken run from a band of one set to a band of the other and returns both
// ends with everything between. From band 2, with 3 and 4 passable and 4 wanted, the answer is
// bands 2 to 4. The starting band itself is not tested for being passable.
uint32_t CMoveable::ChooseBandRun(uint32_t from, uint32_t passable, uint32_t to)
{
    int32_t bestLow = -1;
    int32_t bestHigh = -1;
    int32_t bestLength = airbands::Bands + 1;
    // Upward pairs first, the first shortest kept.
    for (int32_t a = 0; a <= airbands::TopBand; ++a)
    {
        if ((from & (1u << a)) == 0)
            continue;
        // The search starts one band away, so a band that lies in both sets does not count as a
        // run of length zero; such bands are answered only when no run exists.
        for (int32_t b = a + 1; b <= airbands::TopBand; ++b)
        {
            if ((passable & (1u << b)) == 0)
                break;
            if ((to & (1u << b)) != 0)
            {
                if (b - a < bestLength)
                {
                    bestLength = b - a;
                    bestLow = a;
                    bestHigh = b;
                }
                break;
            }
        }
    }
    // Downward pairs replace it only when strictly shorter.
    for (int32_t a = airbands::Bands; a >= 0; --a)
    {
        if ((from & airbands::Bit(a)) == 0)
            continue;
        for (int32_t b = a - 1; b >= 0; --b)
        {
            if ((passable & (1u << b)) == 0)
                break;
            if ((to & (1u << b)) != 0)
            {
                if (a - b < bestLength)
                {
                    bestLength = a - b;
                    bestLow = b;
                    bestHigh = a;
                }
                break;
            }
        }
    }
    // No run was found: the answer is the bands common to both sets, or zero when there are none.
    if (bestLow < 0)
        return from & to & airbands::AllBands;
    return airbands::RangeBits(bestLow, bestHigh);
}

// Moves a flyer one band down toward the ground, or one band up when its lowest band lies below
// the ground band. The reservations and the route byte change at the start, before the altitude
// does. With inPlace zero it becomes a move step of its own; otherwise only the height counters
// run beside the current state. Returns 0 when no change starts.
int32_t CMoveable::StartHeightChange(int32_t inPlace)
{
    m_dwMoveFlags &= ~MoveBandStepMark;
    if ((m_dwMoveFlags & MoveAnyTouchdown) != 0)
        return 0;
    if (inPlace == 0)
    {
        const int32_t kind = GetPendingOrderKind();
        if ((kind >= 2 && kind <= 14) || kind == 36)
            return 0;
        const CPtrArray<CCommand>& commands = GetCommandList();
        // Looks at the command after the current one, since a walking command about to follow
        // makes a separate band step pointless.
        const int32_t next = GetCommandIndex() + 1;
        if (next >= 0 && next < commands.GetSize() && commands[next] != nullptr &&
            IsWalkingCommand(commands[next]->m_nCom))
            return 0;
    }
    else if (CGeneric* target = GetCommandTarget())
    {
        CMapObject* object = target->AsMapObject();
        // A target taller than the unit's present altitude keeps it from changing height.
        if (object != nullptr && (object->GetTopHeight() & 0x1FFF) > m_ptLoc.GetUZ())
            return 0;
    }

    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    if (!IsCellInside(x, y))
        return 0;
    const int32_t low = LowNibble(m_airRoute);
    const int32_t high = HighNibble(m_airRoute);
    // Only a flyer holding a band of the air steps between bands.
    if (low == 0 || high == 0)
        return 0;
    const int32_t ground = airbands::GroundBand(x, y);
    const int32_t base = airbands::AirGround(x, y);
    const uint16_t mask = airbands::Mask(x, y);
    int32_t targetHeight = 0;
    // With both nibbles at 5 the unit is in band 4 and wants band 3. That is allowed when band 3
    // is the ground band, or when the ground is lower and band 2 is free.
    if (low > 1 && (low - 2 == ground || (ground < low - 2 && (mask & airbands::Bit(low - 3)) == 0)))
    {
        // The reservation slides down with the unit, one band of clearance on each side: from
        // bands 3 to 5 to bands 2 to 4, so 2 is taken and 5 given back. Nothing is taken below the
        // ground band.
        if (ground < low - 2)
            SetBandRange(1, x, y, low - 3, low - 3, 0);
        SetBandRange(0, x, y, std::min(high, airbands::TopBand), std::min(high, airbands::TopBand), 0);
        m_airRoute = WithFirstByte(m_airRoute, low - 1, high - 1);
        targetHeight = base + airbands::BandStep * (low - 2);
    }
    else if (low - 1 < ground && high - 1 < 13)
    {
        // The climb mirrors this: from band 4 to band 5 it needs band 6 free, takes it and gives
        // back band 3.
        if ((mask & airbands::Bit(high + 1)) != 0)
            return 0;
        SetBandRange(1, x, y, high + 1, high + 1, 0);
        SetBandRange(0, x, y, std::max(low - 2, 0), std::max(low - 2, 0), 0);
        m_airRoute = WithFirstByte(m_airRoute, low + 1, high + 1);
        targetHeight = base + airbands::BandStep * high;
    }
    else
        return 0;

    const int32_t factor = static_cast<int32_t>(GetTerrainStepFactor(AirTerrainClass, x, y, 0) & 0xFFFF);
    const int32_t dz = targetHeight - m_ptLoc.GetUZ();
    // Even a small change takes time: with factor 64, a difference of 0 gives 32 ticks and one of
    // 100 gives 68. The lower bound of 1 covers factors below 2, where the product is zero.
    const int32_t length = std::max(1, (((std::abs(dz) * 8 + 760) / 96 + 1) * (factor / 2) * 8) / 64);
    m_stepTargetZ = static_cast<uint16_t>(targetHeight);
    m_stepDZ = static_cast<int16_t>(dz);
    if (inPlace == 0)
    {
        m_dwMoveFlags |= MoveBandStep | MoveOnItsWay;
        m_wStepTicks = m_wStepLeft = static_cast<uint16_t>(length);
        // The step ends where it begins and keeps its facing, so only the altitude changes.
        m_stepTargetX = static_cast<uint16_t>(m_ptLoc.x);
        m_stepTargetY = static_cast<uint16_t>(m_ptLoc.y);
        m_targetFacing = m_dir.x;
        m_stepDX = m_stepDY = 0;
        m_lastFlightStepMoved = 0;
        m_stepDFacing = 0;
        m_curveCode = unitwalk::CodeBack;
        SetStateQuiet(StateMove);
    }
    else
    {
        // Separate counters let the height change run without touching the step counters or the
        // state.
        m_wHeightTicks = m_wHeightTotal = static_cast<uint16_t>(length);
        m_dwMoveFlags |= MoveHeightChange;
    }
    return 1;
}

// Climbs one band in place while turning to the given facing. Unlike StartHeightChange it does not
// look at the ground band and leaves the state to the caller. Returns 0, with nothing changed,
// when the band above its clearance is taken or the unit is already too high.
int32_t CMoveable::StartAirStop(int32_t facing)
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    if (!IsCellInside(x, y))
        return 0;
    const int32_t low = LowNibble(m_airRoute);
    const int32_t high = HighNibble(m_airRoute);
    if (low == 0 || high == 0 || high - 1 >= 11 || (airbands::Mask(x, y) & airbands::Bit(high + 1)) != 0)
        return 0;
    SetBandRange(1, x, y, high + 1, high + 1, 0);
    SetBandRange(0, x, y, std::max(low - 2, 0), std::max(low - 2, 0), 0);
    m_airRoute = WithFirstByte(m_airRoute, low + 1, high + 1);
    const int32_t targetHeight = airbands::AirGround(x, y) + airbands::BandStep * high;
    const int32_t factor = static_cast<int32_t>(GetTerrainStepFactor(AirTerrainClass, x, y, 0) & 0xFFFF);
    const int32_t dz = targetHeight - m_ptLoc.GetUZ();
    const int32_t length = std::max(1, (((std::abs(dz) * 8 + 760) / 96 + 1) * (factor / 2) * 8) / 64);
    m_stepTargetZ = static_cast<uint16_t>(targetHeight);
    m_stepDZ = static_cast<int16_t>(dz);
    m_stepTargetX = static_cast<uint16_t>(m_ptLoc.x);
    m_stepTargetY = static_cast<uint16_t>(m_ptLoc.y);
    m_stepDX = m_stepDY = 0;
    m_lastFlightStepMoved = 0;
    m_targetFacing = static_cast<uint8_t>(facing);
    // The signed byte picks the shorter way round: from 10 to 250 the difference 240 becomes -16.
    m_stepDFacing = static_cast<int8_t>(static_cast<uint8_t>(facing) - m_dir.x);
    m_curveCode = unitwalk::CodeBack;
    // A running height change is dropped, since the band step now drives the altitude.
    // StartHeightChange clears the mark again.
    m_dwMoveFlags = (m_dwMoveFlags & ~MoveHeightChange) | MoveBandStepMark | MoveBandStep | MoveOnItsWay;
    m_wStepTicks = m_wStepLeft = static_cast<uint16_t>(length);
    return 1;
}

// Takes one step of the way down at each call and writes the altitude to fly to. It returns 0
// after going down a band and 8 when the unit may land; the other results are waiting, stopping,
// or the answer of the unit in the way.
int32_t CMoveable::DescendToLowestBand(int32_t x, int32_t y, int32_t& height)
{
    const int32_t margin = GetBandMargin();
    // The lowest band to fly in is the one above the ground band, except that ground band 0 is
    // used itself: ground 3 gives 4, ground 0 gives 0.
    int32_t lowest = airbands::GroundBand(x, y);
    if (lowest != 0)
        ++lowest;
    const int32_t base = airbands::AirGround(x, y);
    const int32_t low = LowNibble(m_airRoute);
    const int32_t high = HighNibble(m_airRoute);
    if (low - 1 != lowest || low != high)
    {
        // The unit's own reservation has to go first, or it would count as occupied in the test
        // below. With low nibble 5 and margin 1, bands 3 to 5 are cleared, and if band 3 can be
        // reached, bands 2 to 4 are taken instead.
        SetBandRange(0, x, y, low - 1, low - 1, margin);
        int32_t changed = 0;
        const uint32_t grown =
            GrowBandSet(airbands::Bit(low - 1), airbands::Occupied(x, y), changed, margin);
        if ((grown & airbands::Bit(low - 2)) != 0)
        {
            m_airRoute = WithFirstByte(m_airRoute, low - 1, high - 1);
            SetBandRange(1, x, y, low - 2, low - 2, margin);
            height = base + airbands::BandStep * (low - 2);
            return 0;
        }
        // The way down is closed, so the old reservation is put back before waiting or asking.
        SetBandRange(1, x, y, low - 1, low - 1, margin);
        height = base + airbands::BandStep * (low - 1);
        if ((m_dwDestFlags & DestStopShort) != 0)
            return RouteWaitShort;
        // The flyer below is asked to make way.
        return ResolveUnitAhead2(x, y, low - margin - 2, 9, margin + 1, 0, 0);
    }
    height = base + airbands::BandStep * (low - 1);
    // A unit that is making way skips the test of the ground cell and gives up both flags.
    if ((m_dwMoveFlags & MoveMakingWay) != 0)
    {
        if ((m_stepCode & 0xF) <= 8)
            m_dwMoveFlags |= MoveHandedOver;
        m_dwMoveFlags &= ~(MoveMakingWay | MoveAheadReserved);
        return 8;
    }
    const uint32_t mark = CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0);
    if (mark == static_cast<uint32_t>(MarkFree))
    {
        // The cell is reserved before the landing is allowed, so that no other unit takes it
        // meanwhile.
        SetCellMark(MarkReserved, x, y, 0, 1, 1);
        return 8;
    }
    if (mark == static_cast<uint32_t>(MarkBlocked))
        return RouteStop;
    return ResolveUnitAhead(x, y, 0, 8, 0, 0);
}

// Searches upward from the ground band and puts the unit in the first free one.
int32_t CMoveable::PlaceInLowestBand()
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    if (!IsCellInside(x, y))
        return 0;
    const int32_t margin = GetBandMargin();
    const uint32_t occupied = airbands::Occupied(x, y);
    for (int32_t band = airbands::GroundBand(x, y); band <= airbands::TopBand; ++band)
    {
        if ((occupied & (1u << band)) != 0)
            continue;
        m_ptLoc.z = static_cast<int16_t>(airbands::BandHeight(x, y, band) & 0x1FFF);
        // Replaces the whole route, entries ahead included. Both nibbles get the band plus one, so
        // band 4 is stored as 0x55.
        m_airRoute = static_cast<uint64_t>(((band + 1) << 4) | (band + 1));
        SetBandRange(1, x, y, band, band, margin);
        return 1;
    }
    // Every band is taken: altitude and route stay as they were and the unit counts as landed.
    m_dwMoveFlags |= MoveLanded;
    return 0;
}

// Sets or clears the reservations of the whole route, the unit's own cell included. The route
// itself is kept, so clearing and later setting again restores the same bands as long as the unit
// and its route have not changed.
void CMoveable::MarkAirRoute(int32_t set)
{
    if (m_airRoute == 0)
        return;
    const int32_t margin = GetBandMargin();
    int32_t x = m_ptLoc.GetCellX();
    int32_t y = m_ptLoc.GetCellY();
    const uint32_t first = static_cast<uint32_t>(m_airRoute & 0xFF);
    // A first byte without its high half is a flyer that holds only its ground cell.
    if ((first >> 4) != 0)
        SetBandRange(set, x, y, static_cast<int32_t>(first & 0xF) - 1, static_cast<int32_t>(first >> 4) - 1, margin);
    const bool inPlace = (m_dwMoveFlags & (MoveBandStep | MoveHeightChange)) != 0;
    for (int32_t n = 1; n < 8 && (m_airRoute >> (8 * n)) != 0; ++n)
    {
        const uint32_t entry = static_cast<uint32_t>(m_airRoute >> (8 * n)) & 0xFF;
        if (!inPlace)
        {
            const int32_t direction = static_cast<int32_t>(m_route >> (3 * (n - 1))) & 7;
            x += unitwalk::DirectionDx[direction];
            y += unitwalk::DirectionDy[direction];
        }
        SetBandRange(set, x, y, static_cast<int32_t>(entry & 0xF) - 1, static_cast<int32_t>(entry >> 4) - 1,
                     inPlace ? 0 : margin);
    }
}
