/*
 * Sets an object's height, pitch and roll from the surface beneath it, and answers surface heights
 * for single cells and rows. FollowGround picks a surface from the cell type and the unit's
 * record, probes it at the centre and at four points under the object, and derives the height and,
 * unless only the height is wanted, the tilt from those samples. Cells of type 5 take their height
 * from the object standing in them, and upper levels use a fixed height. The cell queries sample
 * the centre only, so they can differ from the height an object with extents gets.
 */
#include "objects/GroundFollowing.h"

#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/StableAtan2.h"
#include "objects/CMoveable.h"
#include "objects/CPassive.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/TypeRecordFields.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <algorithm>
#include <cassert>

namespace
{

// The top three bits of z carry the level and the low 13 the height. The masks do not overlap, so
// a height from 0 to 8191 can be joined to the level bits with OR.
constexpr uint16_t LevelBits = 0xE000;
constexpr uint16_t HeightMask = 0x1FFF;
constexpr int32_t UpperLevelHeight = 2048;
// A cell of this type gets its height from the passive object found in it, not from the layer
// samplers.
constexpr uint32_t HeldCellType = 5;
constexpr uint32_t KindNoFloor = 15;
// Record fields of moveable units that let them stand on the water layer.
constexpr int32_t FieldOnWater = UnitTypeFields::OnWater;
constexpr int32_t FieldOnDeepWater = UnitTypeFields::OnDeepWater;
constexpr int32_t FieldSurfaceBits = UnitTypeFields::SurfaceBits;
constexpr uint32_t SurfaceAnyWaterBit = UnitTypeFields::SurfaceAnyWater;
// The angle scale of pitch and roll: 128 / 3.1415, the constant as the game has always used it.
constexpr double HalfTurn = 3.1415;

enum class Sampler
{
    Ground,
    SecondLayer,
    HigherSurface,
};

// May change the position passed in: SnapToHigherSurface writes the height into z. A caller that
// still needs the old z has to save it or pass a copy.
int32_t Sample(Sampler sampler, CShort3& position)
{
    switch (sampler)
    {
    case Sampler::SecondLayer:
        return SnapWaterHeight(position);
    case Sampler::HigherSurface:
        return SnapToHigherSurface(position);
    default:
        return SnapToGround(position);
    }
}

// The kind of a cell at a level: the cell type on level 0; above it 0 where the level is present, else 15.
uint32_t CellKind(uint32_t word, int32_t level)
{
    if (level == 0)
        return word & CCellLayers::CellTypeMask;
    return (word >> (CCellLayers::LevelPresentShift + level) & 1) != 0 ? 0 : KindNoFloor;
}

// Which surface an object samples over a level-0 cell of a kind: the ground, unless a moveable unit's type lets it
// stand on water.
Sampler SamplerFor(CMapObject& object, uint32_t kind)
{
    const CParRecord* record = object.GetTypeRecord();
    if (object.AsMoveable() == nullptr || record == nullptr)
        return Sampler::Ground;
    // This one bit stands in for both water fields below, so a type with it set needs neither of
    // them.
    const bool anyWater = (static_cast<uint32_t>(record->GetInt(FieldSurfaceBits)) & SurfaceAnyWaterBit) != 0;
    const bool onWater = anyWater || record->GetInt(FieldOnWater) != 0;
    const bool onDeepWater = anyWater || record->GetInt(FieldOnDeepWater) != 0;
    // Type 8 asks for the water field and types 9 and 10 for the deep-water one. Type 6 takes
    // whichever surface is higher. A unit without the matching field samples the ground.
    if (kind == 8 && onWater)
        return Sampler::SecondLayer;
    if ((kind == 9 || kind == 10) && onDeepWater)
        return Sampler::SecondLayer;
    if (kind == 6 && onWater)
        return Sampler::HigherSurface;
    return Sampler::Ground;
}

int32_t GroundCorner(int32_t x, int32_t y)
{
    return CellLayers().height[CellIndex(x, y)];
}

int32_t SecondCorner(int32_t x, int32_t y)
{
    // The top three bits of a water value are not part of the height and have to be masked off
    // before it is compared or stored.
    return CellLayers().water[CellIndex(x, y)] & HeightMask;
}

// The corner value a cell of movement kind 5 takes on level 0, as the whole z.
int32_t CornerHeightOfKind(uint32_t kind, int32_t x, int32_t y)
{
    switch (kind)
    {
    case 6:
    case 8:
    case 9:
    case 10:
        return SecondCorner(x, y);
    case KindNoFloor:
        return std::max(GroundCorner(x, y), SecondCorner(x, y));
    default:
        return GroundCorner(x, y);
    }
}

// The height of the bridge-like object of a held cell at a position, or -1 without one.
int32_t HeldHeightAtPos(int32_t x, int32_t y, const CShort3& position)
{
    // -1 covers both a cell without such an object and an object that is no CPassive. 0 is a valid
    // height, so callers must test for a negative value.
    CRefPtr<CMapObject> held;
    if (GetObjectInCellOfType5(x, y, 0, held) == 0)
        return -1;
    auto* passive = dynamic_cast<CPassive*>(held.Get());
    return passive != nullptr ? passive->GetHeightAtPos(position) : -1;
}

int32_t HeldSurfaceAt(int32_t x, int32_t y)
{
    CRefPtr<CMapObject> held;
    if (GetObjectInCellOfType5(x, y, 0, held) != 0)
        if (auto* passive = dynamic_cast<CPassive*>(held.Get()))
            return passive->GetSurfaceHeightAt(x, y);
    // Without a passive object the higher of the ground and water corners stands in, so unlike
    // HeldHeightAtPos this function has a fallback of its own.
    return std::max(GroundCorner(x, y), SecondCorner(x, y));
}

uint16_t CellCentreCoordinate(int32_t cell)
{
    // A cell is 256 units wide: cell 3 gives 896. Cell 255 gives 65408, which fits only the
    // unsigned type.
    return static_cast<uint16_t>(cell * 256 + 128);
}

// The drifting roll of kind 4 around the ground's roll `target`: kept within the sway limit of it, then nudged up or
// down by a logged random draw.
int32_t SwayRoll(int32_t current, int32_t target)
{
    // Pulls the roll back into range first, so a change of slope under the object moves it at once
    // and not by single steps.
    int32_t roll = std::clamp(current, target - SwayLimit, target + SwayLimit);
    const int32_t r = GameRand1(SwayRandomTag) * 16 * 3 / 32767;
    // A draw of 0 to 32767 scales to r from 0 to 48. The room left below the upper limit sets the
    // chance of going up, so at that limit the roll cannot rise. Otherwise r below 32 lowers it by
    // one, and a larger r leaves it as it is.
    if (r < target + SwayLimit - roll)
        ++roll;
    else if (r < 32)
        --roll;
    return roll;
}

struct Samples
{
    // Probes 0 and 2 lie opposite each other, as do 1 and 3; highest is an index into s, not a
    // height.
    int32_t s[4];
    int32_t highest;
    int32_t height;
};

// The four probes under the object's ground extents, turned by its heading, and the height it stands at.
Samples SampleExtents(const int16_t e[4], Sampler sampler, const CShort3& position, uint8_t heading, int32_t centre)
{
    const float s = SinTable[heading];
    const float c = CosTable[heading];
    const auto offset = [](float value) { return static_cast<int32_t>(value); };
    // With sine 0, cosine 1 and extents {40, 40, 100, 100} the offsets a0 to a3 are -40, 100, 40,
    // 100. The probes then stand at (-40, -100), (40, -100), (40, 100) and (-40, 100), the corners
    // of a rectangle in order around it.
    const int32_t a0 = offset(static_cast<float>(e[2]) * s - static_cast<float>(e[0]) * c);
    const int32_t a1 = offset(static_cast<float>(e[1]) * s + static_cast<float>(e[2]) * c);
    const int32_t a2 = offset(static_cast<float>(e[3]) * s + static_cast<float>(e[1]) * c);
    const int32_t a3 = offset(static_cast<float>(e[3]) * c - static_cast<float>(e[0]) * s);
    const int32_t x = position.GetUX();
    const int32_t y = position.GetUY();
    const int32_t dx[4] = {a0, a2, -a0, -a2};
    const int32_t dy[4] = {-a1, -a3, a1, a3};
    Samples result{};
    result.highest = 0;
    int32_t best = -1;
    // Both ends of one diagonal are visited before the other, and only a strictly higher sample
    // replaces the best. The order therefore decides ties: on flat ground probe 0 wins, and Tilt
    // builds on that choice.
    for (int32_t i : {0, 2, 1, 3})
    {
        // Each probe starts from a fresh copy, because sampling may overwrite z.
        CShort3 probe = position;
        probe.SetU(static_cast<uint16_t>(x + dx[i]), static_cast<uint16_t>(y + dy[i]), position.GetUZ());
        result.s[i] = Sample(sampler, probe);
        if (result.s[i] > best)
        {
            best = result.s[i];
            result.highest = i;
        }
    }
    // The object rests on the highest of its centre and the midpoints of the two diagonals.
    // Samples {100, 80, 60, 90} with centre 70 give max(70, 80, 85) = 85, so a bump under the
    // middle still lifts it.
    result.height = std::max({centre, (result.s[0] + result.s[2]) / 2, (result.s[1] + result.s[3]) / 2});
    return result;
}

// Pitch and roll from the highest probe and its second support.
void Tilt(const Samples& samples, const int16_t e[4], uint32_t kind, int32_t cellX, int32_t cellY, CByte3& direction)
{
    const int32_t* s = samples.s;
    const int32_t h = samples.height;
    const int32_t m0 = samples.highest;
    // The second support is the higher end of the other diagonal; a tie goes to probe 3 or 2. The
    // two supports are thus neighbours, never opposite, which leaves just four pairs for the cases
    // below.
    const int32_t k2 = (m0 & 1) == 0 ? (s[1] <= s[3] ? 3 : 1) : (s[0] <= s[2] ? 2 : 0);
    const int32_t lo = std::min(m0, k2);
    const int32_t hi = std::max(m0, k2);
    int32_t t0 = 0;
    int32_t t1 = 0;
    // Here t0 is the rise for the pitch and t1 the rise for the roll. Along the edge between the
    // supports the rise is half their difference; across it, the edge's midpoint against the
    // standing height. Samples {100, 80, 60, 90} at height 85 have supports 0 and 3, so t0 = (100
    // - 90) / 2 = 5 and t1 = 95 - 85 = 10.
    if (lo == 0 && hi == 1)
    {
        t0 = (s[0] + s[1]) / 2 - h;
        t1 = (s[0] - s[1]) / 2;
    }
    else if (lo == 0 && hi == 3)
    {
        t0 = (s[0] - s[3]) / 2;
        t1 = (s[0] + s[3]) / 2 - h;
    }
    else if (lo == 1 && hi == 2)
    {
        t0 = (s[1] - s[2]) / 2;
        t1 = h - (s[1] + s[2]) / 2;
    }
    else
    {
        // The edge of probes 2 and 3 lies opposite that of 0 and 1, so the midpoint term changes
        // sign: a high edge here pitches the object the other way.
        t0 = h - (s[2] + s[3]) / 2;
        t1 = (s[3] - s[2]) / 2;
    }
    direction.y = static_cast<uint8_t>(SlopeAngle(t0, e[2]));
    // Kind 1 takes the slope's roll directly. Kind 4 drifts towards it, and only while bit 3 of
    // the tick mixed with the cell product is clear: eight tick values out of sixteen, with the
    // phase depending on the cell. Other kinds keep the roll they had.
    if (kind == 1)
        direction.z = static_cast<uint8_t>(SlopeAngle(t1, e[0]));
    else if (kind == 4 && (((static_cast<uint32_t>(cellX * cellY)) ^ g_nGameTick.load()) & 8) == 0)
        direction.z = static_cast<uint8_t>(SwayRoll(static_cast<int8_t>(direction.z), SlopeAngle(t1, e[0])));
}

} // namespace

// The angle as a signed byte, 128 units to half a turn: rise 5 over run 100 gives 2, equal rise
// and run give 32, and a negative rise over a positive run gives a negative angle or 0.
int8_t SlopeAngle(int32_t rise, int32_t run)
{
    // The angle is the full series' one truncated. The coarse series decides it wherever the coarse value is farther
    // than their difference (scaled, with room for the rounding of the scaling) from a step of the truncation: both
    // ends of that interval truncate alike, so the full value between them does too.
    constexpr double Scale = 128.0 / HalfTurn;
    constexpr double Margin = 2 * CoarseStableAtan2Error * Scale;
    const double coarse = CoarseStableAtan2(rise, run) * Scale;
    const int32_t low = static_cast<int32_t>(coarse - Margin);
    // Truncation goes towards zero, so an interval such as -0.2 to 0.3 also counts as agreed, at
    // 0. Only an interval that holds a step falls through to the full series.
    if (low == static_cast<int32_t>(coarse + Margin))
        return static_cast<int8_t>(low);
    return static_cast<int8_t>(static_cast<int32_t>(StableAtan2(rise, run) / HalfTurn * 128.0));
}

int32_t SnapToHigherSurface(CShort3& position)
{
    // The ground is sampled on a copy so that the water sampling still starts from the caller's
    // own z.
    CShort3 ground = position;
    const int32_t h = std::max(SnapToGround(ground), static_cast<int32_t>(SnapWaterHeight(position)) - SurfaceDepth);
    position.z = static_cast<int16_t>(h);
    return h;
}

int32_t GetSurfaceHeightAtCell(int32_t x, int32_t y)
{
    // Cells outside the grid answer with the nearest edge cell, which keeps the layer index valid.
    x = std::clamp(x, 0, CCellLayers::Size - 1);
    y = std::clamp(y, 0, CCellLayers::Size - 1);
    CShort3 centre;
    centre.SetU(CellCentreCoordinate(x), CellCentreCoordinate(y), 0);
    switch (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask)
    {
    case HeldCellType:
        return HeldSurfaceAt(x, y);
    case 8:
    case 9:
    case 10:
    case 14:
        return SnapWaterHeight(centre);
    case 6:
        return SnapToHigherSurface(centre);
    default:
        return SnapToGround(centre);
    }
}

// Writes x1 - x0 values, so out must have room for that many; nothing is written when x1 is not
// above x0. Positions outside the grid repeat the edge cell, as in GetSurfaceHeightAtCell.
void GetSurfaceHeightsOfRow(int32_t x0, int32_t x1, int32_t y, int32_t* out)
{
    const CCellLayers& layers = CellLayers();
    const int32_t cy = std::clamp(y, 0, CCellLayers::Size - 1);
    const uint16_t* row = layers.height + CellIndex(0, cy);
    // The last row has no row below it and uses itself, as the last column does further down.
    const uint16_t* next = layers.height + CellIndex(0, std::min(cy + 1, CCellLayers::Size - 1));
    const uint32_t* words = layers.cellWord + CellIndex(0, cy);
    for (int32_t x = x0; x < x1; ++x)
    {
        const int32_t cx = std::clamp(x, 0, CCellLayers::Size - 1);
        switch (words[cx] & CCellLayers::CellTypeMask)
        {
        // These types need water or an object's surface, so they go through the full query; the
        // rest take the cheaper average of four corners.
        case HeldCellType:
        case 6:
        case 8:
        case 9:
        case 10:
        case 14:
            *out++ = GetSurfaceHeightAtCell(x, y);
            break;
        default:
        {
            // The ground at the cell centre: the bilinear weights there are a quarter each.
            const int32_t nx = std::min(cx + 1, CCellLayers::Size - 1);
            *out++ = (row[cx] + row[nx] + next[cx] + next[nx]) / 4;
            // The shortcut has to match SnapToGround to the unit, truncation included: corners 10,
            // 11, 12 and 14 give 47 / 4 = 11.
            assert(out[-1] == GetSurfaceHeightAtCell(x, y));
            break;
        }
        }
    }
}

int32_t FollowGround(CMapObject& object, CShort3& position, CByte3& direction, int32_t upper, int32_t heightOnly)
{
    const uint32_t kind = object.GetMovementKind() & 7;
    const int32_t cx = position.GetCellX();
    const int32_t cy = position.GetCellY();
    const int32_t level = position.GetLevel();
    // Saved before any sampling, since a sampler may overwrite z, and joined to the new height
    // afterwards.
    const uint16_t levelBits = position.GetUZ() & LevelBits;
    const uint32_t cellKind = CellKind(CellLayers().cellWord[CellIndex(cx, cy)], level);
    // Kind 5 stands on a plain corner value: no probes, no change of direction, and an answer of 0
    // whatever height is stored.
    if (kind == 5)
    {
        const int32_t z = level == 0 ? CornerHeightOfKind(cellKind, cx, cy) : levelBits | UpperLevelHeight;
        position.z = static_cast<int16_t>(z);
        return 0;
    }
    // Stays 0, with z untouched, for an object above level 0 when upper is 0.
    int32_t answer = 0;
    if (level == 0 && cellKind != HeldCellType)
    {
        const Sampler sampler = SamplerFor(object, cellKind);
        const int32_t centre = Sample(sampler, position);
        int16_t e[4];
        object.GetGroundExtents(e);
        Samples samples = SampleExtents(e, sampler, position, direction.x, centre);
        if (heightOnly == 0)
        {
            if (kind == 2)
            {
                direction.y = 0;
                direction.z = 0;
            }
            else
                Tilt(samples, e, kind, cx, cy, direction);
        }
        int32_t h = samples.height;
        // Kinds 1 and 2 sit SurfaceDepth below the water surface. The higher-surface sampler has
        // already taken that depth off its water value, so it must not be subtracted twice.
        if ((kind == 1 || kind == 2) && sampler == Sampler::SecondLayer)
            h -= SurfaceDepth;
        else if (kind == 3)
            h += FloatingLift;
        position.z = static_cast<int16_t>(levelBits | h);
        answer = h;
    }
    else if (upper != 0 && level > 0)
    {
        position.z = static_cast<int16_t>(levelBits | UpperLevelHeight);
        // The lift of kind 3 goes into the answer only; the stored z keeps the plain level height.
        // The branch for type 5 cells does the same.
        answer = UpperLevelHeight + (kind == 3 ? FloatingLift : 0);
        if (heightOnly == 0)
            direction.y = direction.z = 0;
    }
    else if (level == 0)
    {
        // Only type 5 cells get this far on level 0, as the first branch took the others. Without
        // a usable object in the cell the ground corner is used.
        int32_t h = HeldHeightAtPos(cx, cy, position);
        if (h < 0)
            h = GroundCorner(cx, cy);
        position.z = static_cast<int16_t>(levelBits | h);
        answer = h + (kind == 3 ? FloatingLift : 0);
        if (heightOnly == 0)
            direction.y = direction.z = 0;
    }
    // Has to come after the branches, because it replaces the roll they left. A unit with either
    // sway value set shows its own sway roll; any other object of kind 3 stays level.
    if (heightOnly == 0 && kind == 3)
    {
        const CMoveable* unit = object.AsMoveable();
        direction.z = unit != nullptr && (unit->m_swayValues[0] != 0 || unit->m_swayValues[1] != 0)
                          ? unit->m_swayRoll
                          : 0;
    }
    return answer;
}

void CMapObject::RefollowGround()
{
    // Kind 0 does not follow the ground and keeps its place. For the rest, upper levels are
    // included and the tilt is renewed with the height.
    if ((GetMovementKind() & 7) != 0)
        FollowGround(*this, m_ptLoc, m_dir, 1, 0);
}

// Reports a height without moving the object. The caller chooses between level 0 and the fixed
// upper height through upper; whether the cell has that upper level is not checked.
int32_t CMapObject::GetCellHeight(int32_t x, int32_t y, int32_t upper)
{
    x = std::clamp(x, 0, CCellLayers::Size - 1);
    y = std::clamp(y, 0, CCellLayers::Size - 1);
    const uint32_t kind = GetMovementKind() & 7;
    const uint32_t cellKind = CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask;
    if (kind == 5)
        return upper != 0 ? UpperLevelHeight : CornerHeightOfKind(cellKind, x, y);
    int32_t h = 0;
    if (upper != 0)
        h = UpperLevelHeight;
    else if (cellKind == HeldCellType)
        h = HeldSurfaceAt(x, y);
    else
    {
        const Sampler sampler = SamplerFor(*this, cellKind);
        CShort3 centre;
        centre.SetU(CellCentreCoordinate(x), CellCentreCoordinate(y), 0);
        h = Sample(sampler, centre);
        if ((kind == 1 || kind == 2) && sampler == Sampler::SecondLayer)
            h -= SurfaceDepth;
    }
    return kind == 3 ? h + FloatingLift : h;
}

int32_t RefreshObjectsInRect(const CInt4& rect, int32_t level)
{
    // The pieces whose tops link first: the units settle on the cells as they link.
    const bool linked = ReapplyPassiveLinks(rect, level);
    // Both steps run in every case: the link result is already stored, and the settling call
    // stands left of the ||, so it cannot be skipped. The answer is 1 when either reports a
    // change.
    return SettleUnitsInRect(rect) || linked ? 1 : 0;
}

int32_t RefreshObjectsInWater(const CInt4&, int32_t)
{
    return 0;
}
