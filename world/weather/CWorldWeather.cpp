/*
 * Runs a world's weather as a list of timed effects: rain and snow clouds, lightning areas, meteor
 * rains and winds. The Start methods append records, and Step ages them and hands those that are
 * due to Update, which sets the phase, erases finished effects and does the work of the kind.
 * Clouds are painted into the shared cloudDensity layer, strike areas launch missiles, and winds
 * add up to the world's wind vector. Clouds measure place and radius in blocks of 4 cells, strike
 * areas in cells, and missiles in 256 units to a cell. The kind counts, the overlap flag and the
 * strength last painted must agree with the list, since removal, redraw and saving rest on them.
 */
#include "world/weather/CWorldWeather.h"

#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/DeterministicMath.h"
#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "objects/C411.h"
#include "objects/CParamDatabase.h"
#include "objects/CellLookups.h"
#include "objects/CircleTables.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/ObjectGrid.h"
#include "world/weather/WeatherLimits.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

// The least bytes of one effect record in a stream.
constexpr int32_t EffectRecordBytes = 1 + 11 * 4 + 4 + 4 + 2 * 4 + 1 + 7 * 4;
// The largest cloud radius in blocks; it matches MaxAreaCells, as 127 / 4 = 31.
constexpr int32_t MaxCloudBlocks = 31;
constexpr int32_t MaxAreaCells = 127;

// Row: power 0..10; column: a draw modulo 20. The strength of a strike in tenths of the type list.
constexpr int8_t PowerTable[11][20] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 4, 4},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5, 6},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7},
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 8},
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9},
    {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10},
};

// A phase lasts at least one tick, which keeps the fade fractions in Update from dividing by zero.
int32_t Durations(int32_t ticks)
{
    return std::clamp(ticks, 1, weatherlimits::MaxPhaseTicks);
}

// Centres far outside any map are kept where the arithmetic of strikes and drifts cannot overflow.
int32_t Place(int32_t cells)
{
    return std::clamp(cells, -weatherlimits::MaxOffset, weatherlimits::MaxOffset);
}

// The drift of a cloud after some ticks of wind, kept far from overflowing.
int32_t Drifted(int32_t drift, int32_t elapsed, float wind)
{
    // The wind is cut to a whole number before the product, so a wind below 1 moves nothing. Over
    // 30 ticks a wind of 7.9 adds 30 * 7 / 4 = 52. The product is 64 bits wide so that a long wait
    // cannot overflow it before the clamp.
    const int64_t moved = static_cast<int64_t>(elapsed) * static_cast<int32_t>(wind) / 4;
    return static_cast<int32_t>(
        std::clamp<int64_t>(drift + moved, -weatherlimits::MaxOffset, weatherlimits::MaxOffset));
}

int32_t Level(int32_t level)
{
    return std::clamp(level, 1, 10);
}

// Radii of lightning areas and meteor rains, in cells.
int32_t AreaRadius(int32_t radius)
{
    // Clearing the low two bits makes this true from 128 on: 127 gives 124 and stays as it is,
    // while 128 becomes 127. Zero and negative radii become 1.
    if ((radius & ~3) > 124)
        return MaxAreaCells;
    return radius < 1 ? 1 : radius;
}

// The truncated Euclidean distance.
int32_t Distance(int32_t dx, int32_t dy)
{
    // The squares are taken as doubles because the square of a large offset would overflow 32
    // bits.
    return static_cast<int32_t>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

int32_t Round(float value)
{
    return static_cast<int32_t>(std::lround(value));
}

int32_t GroundHeight(int32_t x, int32_t y)
{
    return GetGroundHeight(x, y, 0);
}

// A meteor target's height: the ground or the water above it.
int32_t SurfaceHeight(int32_t x, int32_t y)
{
    // The low 13 bits of the water layer are taken as the height; the bits above them must not
    // leak into the comparison.
    const int32_t water = CellLayers().water[CellIndex(x, y)] & 0x1FFF;
    return std::max(GroundHeight(x, y), water);
}

// Gives the height a meteor starts from: 4096 above its target, with a ceiling of 3840 + 4096 =
// 7936. A target at 1000 gives 5096, one at 4000 gives 7936.
int32_t RaisedHeight(int32_t z)
{
    return z < 3840 ? z + 4096 : 7936;
}

// The record count of the category an object-type id names; 0 for -1 or a category the database lacks.
int32_t CategoryCount(int32_t typeId)
{
    if (typeId == -1)
        return 0;
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    // Bits 16 to 30 of a type id hold the category and the low 16 bits the index within it;
    // ChooseType puts ids together the same way.
    const int32_t category = (typeId >> 16) & 0x7FFF;
    return category < categories.GetSize() ? categories[category].GetCount() : 0;
}

// Each coordinate keeps its low 16 bits, so a cell number up to 255 fits: 255 * 256 + 128 = 65408.
CShort3 Position(int32_t x, int32_t y, int32_t z)
{
    CShort3 position;
    position.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
    return position;
}

} // namespace

CWorldWeather::CWorldWeather()
{
    TakeTypeLists();
}

// Looks up the linked lightning and meteor types and how many records their categories hold. Save
// does not write these four values, so Load calls this again to take them from the current
// database.
void CWorldWeather::TakeTypeLists()
{
    m_lightningType = GetSpecialUpdateLink(LightningLink);
    m_lightningTypes = CategoryCount(m_lightningType);
    m_meteorType = GetSpecialUpdateLink(MeteorLink);
    m_meteorTypes = CategoryCount(m_meteorType);
}

// Notes the request as the last one and counts it, but starts no effect. Values beyond MaxValues
// are dropped, and a negative count stores none.
int32_t CWorldWeather::Request(int32_t kind, const int32_t* values, int32_t count, CGeneric* object)
{
    m_last = SWeatherRequest();
    m_last.kind = kind;
    m_last.count = std::clamp(count, 0, SWeatherRequest::MaxValues);
    std::copy(values, values + m_last.count, m_last.values);
    m_last.object = object;
    ++m_requests;
    return 1;
}

int32_t CWorldWeather::NextId()
{
    const int32_t id = m_nextId;
    // The addition is done unsigned so that the id wraps round at the top instead of overflowing a
    // signed integer.
    m_nextId = static_cast<int32_t>(static_cast<uint32_t>(m_nextId) + 1);
    return id;
}

// Adds an empty record of the given kind. The reference holds until the list next grows or loses a
// record, because either may move the records. The caller must still set the id and raise the
// kind's count.
CWeatherEffect& CWorldWeather::Append(uint8_t kind)
{
    m_effects.emplace_back();
    CWeatherEffect& effect = m_effects.back();
    effect.kind = kind;
    return effect;
}

// Fills in what lightning areas and meteor rains have in common. Place and radius stay in cells
// here, unlike those of clouds. The id and the count are left to the caller, since a storm's
// lightning shares the id of its rain.
CWeatherEffect& CWorldWeather::AppendStrikeArea(uint8_t kind, int32_t x, int32_t y, int32_t radius, int32_t fadeIn,
                                                int32_t full, int32_t fadeOut, int32_t level, int32_t power,
                                                int32_t missileType, CPlayer* owner)
{
    CWeatherEffect& area = Append(kind);
    area.x = Place(x);
    area.y = Place(y);
    area.radius = AreaRadius(radius);
    area.SetTimes(Durations(fadeIn), Durations(full), Durations(fadeOut));
    area.intensity = Level(level);
    area.power = Level(power);
    area.missileType = missileType;
    area.owner = owner;
    // The first strike is tried at this age; after that Update picks the next age itself.
    area.nextUpdateAge = StrikeUpdate;
    return area;
}

// Appends a rain cloud, turning cells into blocks. An id of -1 asks for a new one; StartStorm
// passes its own so that the cloud can be paired with its lightning.
int32_t CWorldWeather::StartRain(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                                 int32_t level, int32_t id)
{
    // At least 4 cells, so that the division below leaves a radius of one block or more; the upper
    // limit of 127 cells gives 31 blocks.
    const int32_t cells = (radius & ~3) > 124 ? MaxAreaCells : std::max(radius, 4);
    CWeatherEffect& rain = Append(CWeatherEffect::Rain);
    rain.id = id == -1 ? NextId() : id;
    rain.x = Place(x) / 4;
    rain.y = Place(y) / 4;
    rain.radius = cells / 4;
    rain.SetTimes(Durations(fadeIn), Durations(full), Durations(fadeOut));
    // Maps levels 1 to 10 to densities: level 10 gives 255, level 5 gives 127.
    rain.intensity = Level(level) * 255 / 10;
    rain.nextUpdateAge = RainRedraw;
    ++m_rainCount;
    CheckOverlap();
    return 1;
}

// Builds the cloud through StartRain and then turns the new record, still the last in the list,
// into snow.
int32_t CWorldWeather::StartSnow(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                                 int32_t level)
{
    StartRain(x, y, radius, fadeIn, full, fadeOut, level, -1);
    // The same record with the snow's kind, timing and count.
    CWeatherEffect& snow = m_effects.back();
    snow.kind = CWeatherEffect::Snow;
    snow.nextUpdateAge = SnowRedraw;
    // StartRain counted the record as rain, so it moves from one count to the other.
    --m_rainCount;
    ++m_snowCount;
    // The first check ran while the record still passed for rain. The redraw period depends on
    // whether there is rain, so the check is repeated with the right counts.
    CheckOverlap();
    return 1;
}

int32_t CWorldWeather::StartLightningArea(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full,
                                          int32_t fadeOut, int32_t level, int32_t power, int32_t missileType,
                                          CPlayer* owner, int32_t id)
{
    CWeatherEffect& area = AppendStrikeArea(CWeatherEffect::LightningArea, x, y, radius, fadeIn, full, fadeOut, level,
                                            power, missileType, owner);
    area.id = id == -1 ? NextId() : id;
    // Returns the number of lightning areas including the new one, where most other Start methods
    // return 1.
    return ++m_lightningCount;
}

int32_t CWorldWeather::StartStorm(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full, int32_t fadeOut,
                                  int32_t rainLevel, int32_t strikeLevel, int32_t power, int32_t missileType,
                                  CPlayer* owner)
{
    // One id for both records makes them partners: FadeWithPartner finds the second through it, so
    // that the rain and its lightning end together.
    const int32_t id = NextId();
    StartRain(x, y, radius, fadeIn, full, fadeOut, rainLevel, id);
    return StartLightningArea(x, y, radius, fadeIn, full, fadeOut, strikeLevel, power, missileType, owner, id);
}

int32_t CWorldWeather::StartMeteorRain(int32_t x, int32_t y, int32_t radius, int32_t fadeIn, int32_t full,
                                       int32_t fadeOut, int32_t level, int32_t power, int32_t missileType,
                                       int32_t heading, int32_t elevation, CPlayer* owner)
{
    // A heading is a byte angle with 256 steps to the full circle; -1 draws one at random and
    // other values wrap round.
    const int32_t byteHeading = heading != -1 ? heading & 0xFF : GameRand2(741) & 0xFF;
    // Elevations run from 48 to 64, which is 67.5 to 90 degrees in byte angles. A given value is
    // clamped into that range, and a drawn one falls in it because the remainder by 17 adds 0 to
    // 16.
    const int32_t byteElevation = elevation != -1 ? std::clamp(elevation, 48, 64) : GameRand2(750) % 17 + 48;
    CWeatherEffect& rain = AppendStrikeArea(CWeatherEffect::MeteorRain, x, y, radius, fadeIn, full, fadeOut, level,
                                            power, missileType, owner);
    rain.id = NextId();
    rain.heading = byteHeading;
    rain.elevation = byteElevation;
    ++m_meteorCount;
    return 1;
}

// A wind has no place or radius: it acts on the whole world through the sum made in Step. Its
// heading is a byte angle.
int32_t CWorldWeather::StartWind(int32_t fadeIn, int32_t full, int32_t fadeOut, int32_t strength, int32_t direction)
{
    CWeatherEffect& wind = Append(CWeatherEffect::Wind);
    wind.id = NextId();
    wind.SetTimes(Durations(fadeIn), Durations(full), Durations(fadeOut));
    wind.intensity = Level(strength);
    wind.heading = direction & 0xFF;
    ++m_windCount;
    return 1;
}

// Sets the density of the blocks under the world's rectangle to zero. Rain and snow share this
// layer, so both vanish and the clouds that remain must be painted again.
void CWorldWeather::ClearMap()
{
    if (m_world == nullptr)
        return;
    const CInt4& rect = m_world->m_rect;
    // The bottom and right edges lie outside the rectangle, hence the -1: a bottom of 128 cells
    // ends at block 127 / 4 = 31.
    for (int32_t by = std::max(rect.top / 4, 0); by <= std::min((rect.bottom - 1) / 4, CCellLayers::Blocks - 1); ++by)
    {
        for (int32_t bx = std::max(rect.left / 4, 0); bx <= std::min((rect.right - 1) / 4, CCellLayers::Blocks - 1);
             ++bx)
            CellLayers().cloudDensity[BlockIndex(bx, by)] = 0;
    }
}

// Paints a disc of blocks, either adding to what is there or replacing it. Adding a negative value
// takes a cloud's earlier disc away again, provided place, radius and strength are those it was
// painted with.
void CWorldWeather::PaintDisc(int32_t bx, int32_t by, int32_t radius, int32_t value, bool add)
{
    if (m_world == nullptr)
        return;
    const CInt4& rect = m_world->m_rect;
    const int32_t r = std::min(radius, MaxCloudBlocks);
    const int32_t v = std::min(value, 255);
    const int32_t firstRow = std::max({by - r, rect.top / 4, 0});
    const int32_t lastRow = std::min({by + r, (rect.bottom - 1) / 4, CCellLayers::Blocks - 1});
    for (int32_t row = firstRow; row <= lastRow; ++row)
    {
        int32_t left = 0;
        int32_t right = -1;
        // The table gives the span of a row relative to RowOffset, which is why the offset is
        // subtracted below. The initial span of 0 to -1 is empty.
        circletables::GetCircleSpan(r, row - by, left, right);
        const int32_t first = std::max({bx + left - circletables::RowOffset, rect.left / 4, 0});
        const int32_t last =
            std::min({bx + right - circletables::RowOffset, (rect.right - 1) / 4, CCellLayers::Blocks - 1});
        for (int32_t column = first; column <= last; ++column)
        {
            const int32_t dx = std::abs(column - bx);
            const int32_t dy = std::abs(row - by);
            // An integer estimate of the distance: the longer side plus half the shorter, so 3 and
            // 2 give 3 + 1 = 4.
            const int32_t e = std::max(dx, dy) + std::min(dx, dy) / 2;
            // The rim is thinner than the core. With radius 5 and value 200, distances below 4 get
            // 200, a distance of 4 gets 150, and those beyond get 100.
            const int32_t part = e < r - 1 ? v : (e == r - 1 ? v * 75 / 100 : v * 50 / 100);
            uint8_t& block = CellLayers().cloudDensity[BlockIndex(column, row)];
            // The clamp loses information where clouds overlap: 200 + 200 is stored as 255, and
            // taking one cloud away leaves 55 instead of 200. The timed clear and repaint in Step
            // makes up for this.
            block = static_cast<uint8_t>(std::clamp(add ? block + part : part, 0, 255));
        }
    }
}

// Moves a cloud with the wind and brings its disc up to date. With repaint set, the caller has
// already cleared the map, so the old disc needs no removal and the new one is added to those of
// other clouds.
void CWorldWeather::DriftAndPaint(CWeatherEffect& effect, bool repaint)
{
    // Clouds are updated at intervals, so the drift covers all ticks since the last update.
    const int32_t elapsed = effect.age - effect.lastUpdateAge;
    if (m_world != nullptr)
    {
        effect.driftX = Drifted(effect.driftX, elapsed, m_world->m_vWind.x);
        effect.driftY = Drifted(effect.driftY, elapsed, m_world->m_vWind.y);
    }
    const int32_t oldX = effect.x;
    const int32_t oldY = effect.y;
    bool moved = false;
    // A block is 1024 units of drift. At 1100 the cloud moves one block on and keeps 76; at -100
    // the shift rounds down to -1, so it moves one block back and keeps 924.
    if ((effect.driftX >> 10) != 0)
    {
        effect.x += effect.driftX >> 10;
        effect.driftX += effect.driftX > 0 ? -1024 : 1024;
        moved = true;
    }
    if ((effect.driftY >> 10) != 0)
    {
        effect.y += effect.driftY >> 10;
        effect.driftY += effect.driftY > 0 ? -1024 : 1024;
        moved = true;
    }
    // The old disc goes first, at the old place and with the strength it was painted with; once
    // the strength is overwritten below, it could no longer be taken out exactly.
    if (moved && !repaint && effect.strength > 0)
        PaintDisc(oldX, oldY, effect.radius, -effect.strength, true);
    const int32_t s = effect.PhaseStrength();
    // On a freshly cleared map the discs must add up. Otherwise the disc replaces its blocks, and
    // it is painted just when its place or strength has changed.
    if (repaint)
        PaintDisc(effect.x, effect.y, effect.radius, s, true);
    else if (moved || s != effect.strength)
        PaintDisc(effect.x, effect.y, effect.radius, s, false);
    // Keeps the strength last painted, which removal and Rebuild rely on.
    effect.strength = s;
}

// Marks clouds whose discs meet and sets m_overlap, which makes Step redraw the whole map at
// intervals. It must run after a cloud is added or an effect erased, since it goes by the list as
// it stands.
void CWorldWeather::CheckOverlap()
{
    bool any = false;
    for (CWeatherEffect& a : m_effects)
    {
        if (!a.IsCloud())
            continue;
        a.overlap = 0;
        for (const CWeatherEffect& b : m_effects)
        {
            // Places and radii of clouds are both in blocks; discs that just touch do not count as
            // overlapping.
            if (&a != &b && b.IsCloud() && Distance(a.x - b.x, a.y - b.y) < a.radius + b.radius)
            {
                a.overlap = 1;
                any = true;
            }
        }
    }
    const bool was = m_overlap != 0;
    m_overlap = any ? 1 : 0;
    // When the last overlap ends, one more redraw is asked for, because discs that were added
    // together and clamped may have left wrong densities behind.
    if (was && !any)
        m_redrawPending = 1;
    if (any)
        m_redrawTimer = HasRain() ? RainRedraw : SnowRedraw;
}

// Turns a power step of 0 to 10 into a type id. A missile type of -1 selects the built-in
// lightning or meteor list; any other value names a category to choose from. If that category has
// no fitting record, the type of the built-in list is used.
int32_t CWorldWeather::ChooseType(int32_t missileType, bool meteor, int32_t powerStep)
{
    const int32_t listType = meteor ? m_meteorType : m_lightningType;
    const int32_t listCount = meteor ? m_meteorTypes : m_lightningTypes;
    const int32_t base = missileType != -1 ? missileType : listType;
    const int32_t count = missileType != -1 ? CategoryCount(missileType) : listCount;
    // Spreads the steps over the category: with 6 records, step 7 gives 7 * 5 / 10 = 3 and step 10
    // gives the last, 5. An empty category fails the range test below, whatever the step.
    const int32_t index = powerStep * (count - 1) / 10;
    int32_t type = listCount > 0 ? listType : -1;
    if (base != -1 && index >= 0 && index < count)
        type = (base & 0x7FFF0000) | index;
    if (type == -1)
    {
        // Without a type in the database the index would go negative: no missile, and one line to say why.
        if (!m_reportedNoType)
            TraceLog("Weather: the database has no lightning or meteor type; strikes make no missile\n");
        m_reportedNoType = true;
    }
    return type;
}

// Creates the missile for a strike and sends it off. A type of -1 launches nothing, and an object
// that is no missile is released and dropped.
void CWorldWeather::Launch(const SStrike& strike)
{
    if (strike.type == -1)
        return;
    CGeneric* object = CreateGameObject(strike.type, nullptr, 0, 0);
    auto* missile = dynamic_cast<CMissile*>(object);
    if (missile == nullptr)
    {
        if (object != nullptr)
            object->Release();
        return;
    }
    const CShort3 target = Position(strike.x, strike.y, strike.z);
    // A bolt has a fixed flight value; a meteor's follows from its path.
    int32_t flight = 16;
    if (strike.meteor != 0)
    {
        int32_t d[3] = {std::abs(strike.startX - strike.x), std::abs(strike.startY - strike.y),
                        std::abs(strike.startZ - strike.z)};
        // Sorting lets the estimate weight the longest side fully, the middle by a half and the
        // shortest by a quarter. Sides of 4096, 1200 and 400 give 4096 + 600 + 100 = 4796.
        std::sort(std::begin(d), std::end(d));
        flight = d[2] + d[1] / 2 + d[0] / 4;
    }
    missile->Init(flight, nullptr, 0);
    missile->SetPosition(Position(strike.startX, strike.startY, strike.startZ), CByte3(), CMapObject::PositionEnter);
    missile->SetPlayerMask(0xFFFF);
    missile->SetShooter(strike.owner);
    CRefPtr<CMapObject> standing;
    // A bolt is aimed at an object found in its target cell, if there is one. Meteors, and bolts
    // that find nothing, aim at the point itself. Shifting by 8 turns units back into cells.
    if (strike.meteor == 0 &&
        GetObjectInCellFiltered(strike.x >> 8, strike.y >> 8, 0, standing, missile) != 0 && standing.Get() != nullptr)
        missile->SetTargetObject(standing.Get(), 0);
    else
        missile->SetTarget(target);
    // The map keeps the missile.
    missile->Release();
}

// Strikes one given cell with a bolt, without an effect record. The level serves directly as the
// power step, with no random draw; cells outside the map are ignored.
void CWorldWeather::Lighting(int32_t x, int32_t y, int32_t level, CPlayer* owner)
{
    if (!IsCellInside(x, y))
        return;
    SStrike strike{};
    // The middle of the cell: cell 10 gives 10 * 256 + 128 = 2688. Start and target are the same
    // point for a bolt.
    strike.x = strike.startX = x * 256 + 128;
    strike.y = strike.startY = y * 256 + 128;
    strike.z = strike.startZ = GroundHeight(x, y);
    strike.type = ChooseType(-1, false, std::min(level, 10));
    strike.owner = owner;
    Launch(strike);
}

// Drops one meteor on a given cell. Start and target share x and y, so it falls straight down from
// RaisedHeight.
void CWorldWeather::Meteor(int32_t x, int32_t y, int32_t level, CPlayer* owner)
{
    if (!IsCellInside(x, y))
        return;
    SStrike strike{};
    strike.meteor = 1;
    strike.x = strike.startX = x * 256 + 128;
    strike.y = strike.startY = y * 256 + 128;
    strike.z = SurfaceHeight(x, y);
    strike.startZ = RaisedHeight(strike.z);
    strike.type = ChooseType(-1, true, std::min(level, 10));
    strike.owner = owner;
    Launch(strike);
}

// Lets one bolt of a lightning area strike: it picks a random point in the area, then moves to the
// highest ground nearby.
void CWorldWeather::Strike(const CWeatherEffect& effect)
{
    // A radius of 1 leaves no room for a distance: the draw still happens and the bolt strikes the centre.
    const int32_t draw = GameRand2(1876);
    const int32_t distance = effect.radius > 1 ? draw % (effect.radius - 1) : 0;
    // Draws are taken in separate statements because C++ leaves the order of evaluation open
    // within many expressions, and a different order would change the result.
    const int32_t heading = GameRand2(1877) & 0xFF;
    SStrike strike{};
    // Heading 0 points towards smaller y, hence sine for x and minus cosine for y.
    strike.x = effect.x + Round(static_cast<float>(distance) * SinTable[heading]);
    strike.y = effect.y - Round(static_cast<float>(distance) * CosTable[heading]);
    const CInt4 rect = m_world != nullptr ? m_world->m_rect : CInt4();
    if (strike.x < rect.left || strike.x >= rect.right || strike.y < rect.top || strike.y >= rect.bottom ||
        !IsCellInside(strike.x, strike.y))
        return;
    // The half-width of the search: one time in three 4 to 6 cells, otherwise 6 to 8. A half-width
    // of 6 searches a square of 13 by 13 cells, cut off at the world's edge.
    const int32_t half = GameRand2(2101) % 3 == 0 ? GameRand2(2104) % 3 + 4 : GameRand2(2109) % 3 + 6;
    // Starting below zero lets ground of height 0 win. Of equally high cells the first in row
    // order is kept.
    int32_t best = -1;
    int32_t bestX = strike.x;
    int32_t bestY = strike.y;
    for (int32_t y = std::max(strike.y - half, rect.top); y <= std::min(strike.y + half, rect.bottom - 1); ++y)
    {
        for (int32_t x = std::max(strike.x - half, rect.left); x <= std::min(strike.x + half, rect.right - 1); ++x)
        {
            const int32_t height = GroundHeight(x, y);
            if (height > best)
            {
                best = height;
                bestX = x;
                bestY = y;
            }
        }
    }
    const int32_t column = GameRand2(2090) % 20;
    // The drawn strength does not exceed the area's power, as the largest entry in each row of the
    // table equals the row's number.
    strike.type = ChooseType(effect.missileType, false, PowerTable[std::clamp(effect.power, 0, 10)][column]);
    strike.x = bestX * 256 + 128;
    strike.y = bestY * 256 + 128;
    strike.z = best;
    strike.startX = strike.x;
    strike.startY = strike.y;
    strike.startZ = strike.z;
    strike.owner = effect.owner;
    Launch(strike);
}

// Drops one meteor of a meteor rain on a random cell of the area and sets its start point along
// the rain's heading. Unlike a bolt, it does not look for high ground.
void CWorldWeather::DropMeteor(const CWeatherEffect& effect)
{
    const int32_t distance = GameRand2(1927) % (effect.radius + 1);
    const int32_t heading = GameRand2(1928) & 0xFF;
    const int32_t cellX = effect.x + Round(static_cast<float>(distance) * SinTable[heading]);
    const int32_t cellY = effect.y - Round(static_cast<float>(distance) * CosTable[heading]);
    const CInt4 rect = m_world != nullptr ? m_world->m_rect : CInt4();
    if (cellX < rect.left || cellX >= rect.right || cellY < rect.top || cellY >= rect.bottom ||
        !IsCellInside(cellX, cellY))
        return;
    SStrike strike{};
    strike.meteor = 1;
    strike.x = cellX * 256 + 128;
    strike.y = cellY * 256 + 128;
    strike.z = SurfaceHeight(cellX, cellY);
    // Varies the heading by -4 to +3, so that meteors of one rain do not fall quite parallel; the
    // mask wraps it round the circle.
    const int32_t flight = (effect.heading + (GameRand2(1942) & 7) - 4) & 0xFF;
    const int32_t elevation = (effect.elevation + (GameRand2(1943) & 3) - 4) & 0xFF;
    // How far to the side a meteor must start to come down 4096 units at this slope. At elevation
    // 48 the tangent is about 2.414, which gives 1697 units, or some 6.6 cells. Angles 0 and 128
    // have a tangent of zero and must not reach the division.
    const int32_t offset =
        elevation == 0 || elevation == 128 ? 0 : Round(4096.0f / TanTable[elevation]);
    // Keeps the start inside the world. The target cell passed the test above, so the rectangle is
    // not empty and the lower bound cannot exceed the upper one.
    strike.startX = std::clamp(strike.x + Round(static_cast<float>(offset) * SinTable[flight]), rect.left * 256,
                               rect.right * 256 - 256);
    strike.startY = std::clamp(strike.y - Round(static_cast<float>(offset) * CosTable[flight]), rect.top * 256,
                               rect.bottom * 256 - 256);
    strike.startZ = RaisedHeight(strike.z);
    const int32_t column = GameRand2(2090) % 20;
    strike.type = ChooseType(effect.missileType, true, PowerTable[std::clamp(effect.power, 0, 10)][column]);
    strike.owner = effect.owner;
    Launch(strike);
}

// Handles one due effect. It returns false when the effect has ended and been erased; the next
// record then sits at the same index, and the caller must not move on. Winds are added to the two
// sums instead of being applied here.
bool CWorldWeather::Update(size_t index, float& sumX, float& sumY)
{
    CWeatherEffect& effect = m_effects[index];
    if (effect.age < effect.fadeIn)
    {
        effect.phase = CWeatherEffect::FadingIn;
    }
    else if (effect.age < effect.fadeOutStart)
    {
        effect.phase = CWeatherEffect::Full;
    }
    else if (effect.age >= effect.end)
    {
        const bool cloud = effect.IsCloud();
        switch (effect.kind)
        {
        case CWeatherEffect::Rain: --m_rainCount; break;
        case CWeatherEffect::Snow: --m_snowCount; break;
        case CWeatherEffect::LightningArea: --m_lightningCount; break;
        case CWeatherEffect::MeteorRain: --m_meteorCount; break;
        default: --m_windCount; break;
        }
        if (cloud)
        {
            // The cloud's last disc is taken out while its record still exists.
            PaintDisc(effect.x, effect.y, effect.radius, -effect.strength, true);
            // With no cloud left, the whole map is cleared, as clamped additions may have left a
            // remainder. The counts must already have been lowered for this test.
            if (m_rainCount <= 0 && m_snowCount <= 0)
                ClearMap();
        }
        // The reference to the effect is dead from here on, and the overlap has to be worked out
        // again without it.
        m_effects.erase(m_effects.begin() + static_cast<std::ptrdiff_t>(index));
        CheckOverlap();
        return false;
    }
    else
    {
        effect.phase = CWeatherEffect::FadingOut;
    }
    const int32_t s = effect.PhaseStrength();
    switch (effect.kind)
    {
    case CWeatherEffect::Rain:
    case CWeatherEffect::Snow:
        DriftAndPaint(effect, m_redrawTick);
        effect.nextUpdateAge = effect.age + (effect.kind == CWeatherEffect::Rain ? RainRedraw : SnowRedraw);
        break;
    case CWeatherEffect::LightningArea:
    case CWeatherEffect::MeteorRain:
    {
        // An area too weak to strike waits and tries again.
        if (s == 0)
        {
            effect.nextUpdateAge = effect.age + StrikeUpdate;
            break;
        }
        const bool meteor = effect.kind == CWeatherEffect::MeteorRain;
        if (meteor)
            DropMeteor(effect);
        else
            Strike(effect);
        // The stronger and wider the area, the sooner the next strike.
        const int32_t u = (meteor ? 500 : 400) / std::max(effect.radius * s, 1);
        // With radius 20 and strength 5, lightning gets u = 400 / 100 = 4 and waits 2 to 5 ticks.
        // Below 2 the next strike comes one tick later, which also avoids a remainder by zero.
        effect.nextUpdateAge = effect.age + (u >= 2 ? GameRand2(meteor ? 1327 : 1303) % u + u / 2 : 1);
        break;
    }
    default:
    {
        float c = static_cast<float>(effect.intensity);
        float d = static_cast<float>(effect.heading);
        if (effect.phase == CWeatherEffect::FadingIn && effect.age < effect.fadeIn)
        {
            // Both strength and heading are scaled in a fade, so a wind turns as it swells: a
            // quarter of the way in, strength 10 and heading 128 count as 2.5 and 32.
            const float f = static_cast<float>(effect.age) / static_cast<float>(effect.fadeIn);
            c *= f;
            d *= f;
        }
        else if (effect.phase == CWeatherEffect::FadingOut)
        {
            const float f = static_cast<float>(effect.end - effect.age) / static_cast<float>(effect.fadeOut);
            c *= f;
            d *= f;
        }
        effect.strength = static_cast<int32_t>(c);
        // Turns the byte angle into radians after adding 96 steps, which is 135 degrees.
        const double angle = (static_cast<double>(d) + 96.0) * 6.28318 / 256.0;
        sumX += c * static_cast<float>(DeterministicSin(angle));
        sumY += -(c * static_cast<float>(DeterministicCos(angle)));
        // Has no bearing on when a wind is updated: Step goes by its wind tick for this kind.
        effect.nextUpdateAge = effect.age;
        break;
    }
    }
    // Marks where the next drift of a cloud starts counting.
    effect.lastUpdateAge = effect.age;
    return true;
}

// Advances the weather by one tick. The map is cleared and the wind reset before the effects run,
// because they paint and sum afresh; the wind is written after them. Snow cover and jitter follow
// on timers of their own.
void CWorldWeather::Step(uint32_t)
{
    m_redrawTick = false;
    if (m_overlap != 0 || m_redrawPending != 0)
    {
        if (m_redrawTimer > 0)
        {
            --m_redrawTimer;
        }
        else
        {
            m_redrawPending = 0;
            m_redrawTick = true;
            m_redrawTimer = HasRain() ? RainRedraw : SnowRedraw;
            // The flag set above makes all clouds due in the loop below, whatever their next
            // update age, so each is painted back onto the empty map in this same step.
            ClearMap();
        }
    }
    bool windTick = false;
    if (m_windCount > 0)
    {
        if (m_windTimer > 0)
        {
            --m_windTimer;
        }
        else
        {
            // The timer is left at 0, so from now on the wind is summed again on each step while
            // there are winds.
            m_windTimer = 0;
            windTick = true;
            if (m_world != nullptr)
                m_world->m_vWind = SWind();
        }
    }
    float sumX = 0;
    float sumY = 0;
    // The index moves on just when no record was erased, otherwise the record that slid into its
    // place would be skipped.
    for (size_t i = 0; i < m_effects.size();)
    {
        CWeatherEffect& effect = m_effects[i];
        ++effect.age;
        const bool wind = effect.kind == CWeatherEffect::Wind;
        const bool due = (effect.IsCloud() && m_redrawTick) || (wind && windTick) ||
                         (!wind && effect.age >= effect.nextUpdateAge);
        if (!due || Update(i, sumX, sumY))
            ++i;
    }
    // This also runs on the step in which the last wind ends. The sums are then zero, which leaves
    // the world calm, and the tests for zero length avoid dividing by it.
    if (windTick && m_world != nullptr)
    {
        const float length = std::sqrt(sumX * sumX + sumY * sumY);
        // Scales the summed wind by 1.5 up to a limit of 15: a single wind of 6 gives 9, one of 10
        // gives 15. Opposite winds cancel out.
        const float strength = std::min(length * 15.0f / 10.0f, 15.0f);
        SWind& w = m_world->m_vWind;
        w.x = length != 0 ? strength * sumX / length : 0.0f;
        w.y = length != 0 ? strength * sumY / length : 0.0f;
        w.length = strength;
        w.ix = static_cast<int32_t>(w.x);
        w.iy = static_cast<int32_t>(w.y);
        w.ilength = static_cast<int32_t>(w.length);
    }
    if (m_snowTimer > 0)
    {
        --m_snowTimer;
    }
    else
    {
        m_snowTimer = 60;
        // The pass goes on after the snow has ended for as long as it still finds cover to melt.
        if (HasSnow() || m_snowCovered != 0)
            m_snowCovered = SnowCoverPass() ? 1 : 0;
    }
    if (m_jitterTimer > 0)
    {
        --m_jitterTimer;
    }
    else
    {
        m_jitterTimer = 20;
        Jitter();
    }
}

// Lets the whole-number wind wander by -1, 0 or +1 on each axis, within MaxJitter. It starts from
// the unshaken x and y again, so the jitter does not pile up in the wind itself.
void CWorldWeather::Jitter()
{
    m_jitterX = std::clamp(m_jitterX + GameRand2(2192) % 3 - 1, -weatherlimits::MaxJitter, weatherlimits::MaxJitter);
    m_jitterY = std::clamp(m_jitterY + GameRand2(2193) % 3 - 1, -weatherlimits::MaxJitter, weatherlimits::MaxJitter);
    if (m_world == nullptr)
        return;
    SWind& w = m_world->m_vWind;
    w.ix = static_cast<int32_t>(w.x) + m_jitterX;
    w.iy = static_cast<int32_t>(w.y) + m_jitterY;
    w.ilength = Distance(w.ix, w.iy);
}

void CWorldWeather::Rebuild()
{
    // Each cloud as its last update painted it: a rebuild moves and fades nothing, so a loaded game goes on as
    // the game that saved it.
    ClearMap();
    for (const CWeatherEffect& effect : m_effects)
    {
        // The discs are added, so overlapping clouds sum up as they do in a redraw.
        if (effect.IsCloud())
            PaintDisc(effect.x, effect.y, effect.radius, effect.strength, true);
    }
}

// Copies the running state and points to the same world. The last request and the request counter
// are not copied, and the density map is not painted here.
void CWorldWeather::Assign(const CWorldWeather& other)
{
    if (this == &other)
        return;
    m_world = other.m_world;
    m_effects = other.m_effects;
    m_growBy = other.m_growBy;
    m_nextId = other.m_nextId;
    m_rainCount = other.m_rainCount;
    m_snowCount = other.m_snowCount;
    m_lightningCount = other.m_lightningCount;
    m_meteorCount = other.m_meteorCount;
    m_windCount = other.m_windCount;
    m_overlap = other.m_overlap;
    m_redrawPending = other.m_redrawPending;
    m_redrawTimer = other.m_redrawTimer;
    m_snowCovered = other.m_snowCovered;
    m_snowTimer = other.m_snowTimer;
    m_windTimer = other.m_windTimer;
    m_jitterX = other.m_jitterX;
    m_jitterY = other.m_jitterY;
    m_jitterTimer = other.m_jitterTimer;
    m_reserved = other.m_reserved;
    m_lightningType = other.m_lightningType;
    m_lightningTypes = other.m_lightningTypes;
    m_meteorType = other.m_meteorType;
    m_meteorTypes = other.m_meteorTypes;
}

// Sends an effect into its fade-out along with one partner of the same id. The search stops at the
// first match, as StartStorm gives an id to two records.
void CWorldWeather::FadeWithPartner(size_t index)
{
    const int32_t id = m_effects[index].id;
    m_effects[index].ForceFade();
    for (size_t i = 0; i < m_effects.size(); ++i)
    {
        if (i != index && m_effects[i].id == id && m_effects[i].kind != CWeatherEffect::Wind)
        {
            m_effects[i].ForceFade();
            break;
        }
    }
}

// Fades one cloud or lightning area that covers the cell: the one with the most ticks left, and
// the earlier one on a tie. Meteor rains and winds are passed over.
void CWorldWeather::RemoveCloud(int32_t x, int32_t y)
{
    // The list's size stands for nothing chosen yet.
    size_t chosen = m_effects.size();
    for (size_t i = 0; i < m_effects.size(); ++i)
    {
        const CWeatherEffect& effect = m_effects[i];
        int32_t distance = 0;
        // Cloud places are in blocks, so the cell is divided by 4 before measuring; lightning
        // areas compare in cells.
        if (effect.IsCloud())
            distance = Distance(x / 4 - effect.x, y / 4 - effect.y);
        else if (effect.kind == CWeatherEffect::LightningArea)
            distance = Distance(x - effect.x, y - effect.y);
        else
            continue;
        if (effect.radius >= distance && (chosen == m_effects.size() || effect.TicksLeft() > m_effects[chosen].TicksLeft()))
            chosen = i;
    }
    if (chosen != m_effects.size())
        FadeWithPartner(chosen);
}

// Tests the owner's alliance mask against the other player's identification bits, so it asks whom
// the owner counts as an ally and not the reverse. Without a player or an owner the answer is no.
bool CWorldWeather::IsFriendly(const CWeatherEffect& effect, const CPlayer* player) const
{
    if (player == nullptr || effect.owner == nullptr)
        return false;
    const CGamePlayer* owner = effect.owner->GetGamePlayer();
    const CGamePlayer* other = player->GetGamePlayer();
    return owner != nullptr && other != nullptr && (owner->m_alliance & other->m_iff) != 0;
}

// Fades all strike areas that cover the cell and are not friendly to the player; areas without an
// owner are included. Fading erases nothing, so the index stays valid, and a storm's rain goes
// along as the partner.
void CWorldWeather::RemoveHostileStorms(int32_t x, int32_t y, CPlayer* player)
{
    for (size_t i = 0; i < m_effects.size(); ++i)
    {
        const CWeatherEffect& effect = m_effects[i];
        if (effect.IsStrikeArea() && Distance(x - effect.x, y - effect.y) <= effect.radius &&
            !IsFriendly(effect, player))
            FadeWithPartner(i);
    }
}

// An area without an owner counts as a threat just when the flag is set.
bool CWorldWeather::Threatens(const CWeatherEffect& effect, const CPlayer* player, int32_t flag) const
{
    return effect.IsStrikeArea() && !IsFriendly(effect, player) && (effect.owner != nullptr || flag != 0);
}

int32_t CWorldWeather::TestWeatherArea(int32_t x, int32_t y, CPlayer* player, int32_t flag) const
{
    for (const CWeatherEffect& effect : m_effects)
    {
        if (Threatens(effect, player, flag) && Distance(x - effect.x, y - effect.y) <= effect.radius)
            return 1;
    }
    return 0;
}

// Looks for a threatening area whose reach, altered by the margin, covers the cell. If several do,
// the last in the list is taken. Without one, both outputs are 0 and so is the result.
int32_t CWorldWeather::GetStormEscapePoint(int32_t x, int32_t y, int32_t margin, CPlayer* player, int32_t flag,
                                           int32_t& outX, int32_t& outY) const
{
    const CWeatherEffect* chosen = nullptr;
    for (const CWeatherEffect& effect : m_effects)
    {
        if (Threatens(effect, player, flag) &&
            Distance(x - effect.x, y - effect.y) <= static_cast<int64_t>(effect.radius) + margin - 4)
            chosen = &effect;
    }
    outX = 0;
    outY = 0;
    if (chosen == nullptr)
        return 0;
    const int32_t heading = DirectionAngle(x - chosen->x, y - chosen->y);
    const auto reach = static_cast<float>(chosen->radius - 4);
    outX = chosen->x + Round(reach * SinTable[heading]);
    outY = chosen->y - Round(reach * CosTable[heading]);
    return 1;
}

// Grows or melts the snow cover of objects block by block. The result tells whether any cover is
// left, which Step uses to decide on further passes.
bool CWorldWeather::SnowCoverPass()
{
    if (m_world == nullptr)
        return false;
    bool covered = false;
    const CInt4& rect = m_world->m_rect;
    for (int32_t by = std::max(rect.top / 4, 0); by <= std::min((rect.bottom - 1) / 4, CCellLayers::Blocks - 1); ++by)
    {
        for (int32_t bx = std::max(rect.left / 4, 0); bx <= std::min((rect.right - 1) / 4, CCellLayers::Blocks - 1);
             ++bx)
        {
            const int32_t snow = CellLayers().cloudDensity[BlockIndex(bx, by)];
            objectgrid::Walk(bx, by, bx + 1, by + 1, true, [&](CGeneric* object) {
                auto* mapObject = dynamic_cast<CMapObject*>(object);
                // Objects of class C411 and those with a level other than 0 take no part.
                if (mapObject == nullptr || IsA(object->GetClassId(), ClassIds::C411) || object->GetLevel() != 0)
                    return;
                const int32_t cover = mapObject->GetSnowCover();
                if (snow / 50 >= 1)
                {
                    // At density 200 an object gains 200 / 50 = 4 a pass, up to 200. If the
                    // density drops to 100, the cover falls to 100 at once.
                    mapObject->SetSnowCover(static_cast<uint8_t>(std::min(snow, snow / 50 + cover)));
                    covered = true;
                    return;
                }
                // Thin snow melts it away.
                mapObject->SetSnowCover(static_cast<uint8_t>(cover < 4 ? 0 : cover - 3));
                // Cover above 3 leaves something after the loss of 3, so another pass is needed.
                covered = covered || cover > 3;
            });
        }
    }
    return covered;
}

// Takes a place in blocks, not cells. The result is 0 outside the layer, without any snow, or when
// the flag is set.
int32_t CWorldWeather::IsSnowCovered(int32_t bx, int32_t by, int32_t flag) const
{
    if (!HasSnow() || flag != 0 || bx < 0 || by < 0 || bx >= CCellLayers::Blocks || by >= CCellLayers::Blocks)
        return 0;
    // A density of 204 is what snow of level 8 stands for: 8 * 255 / 10.
    return CellLayers().cloudDensity[BlockIndex(bx, by)] >= 204 ? 1 : 0;
}

// Writes the world reference, the record count and growth step, the records and then sixteen
// numbers; Load must read them in the same order. The world is stored as an object reference,
// which needs an archive, so a plain stream is refused with 0.
int CWorldWeather::Save(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    CLinkObject::Save(stream);
    archive->WriteObjectRef(m_world);
    stream.WriteInt(static_cast<int32_t>(m_effects.size())).WriteInt(m_growBy);
    for (CWeatherEffect& effect : m_effects)
    {
        if (!stream.IsGood())
            break;
        effect.Save(stream);
    }
    for (int32_t value : {m_nextId, m_rainCount, m_snowCount, m_lightningCount, m_meteorCount, m_windCount, m_overlap,
                          m_redrawPending, m_redrawTimer, m_snowCovered, m_snowTimer, m_windTimer, m_jitterX,
                          m_jitterY, m_jitterTimer, m_reserved})
        stream.WriteInt(value);
    return StreamResult(stream);
}

// Reads back what Save wrote and replaces the effect list. If the stream holds no world, the
// current one is kept. The density map is not painted here; Rebuild does that from the loaded
// strengths.
int CWorldWeather::Load(CStream& stream)
{
    auto* archive = dynamic_cast<CObjectArchive*>(&stream);
    if (archive == nullptr)
    {
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    CLinkObject::Load(stream);
    CW* world = nullptr;
    archive->ReadTypedObjectRef(world);
    if (world != nullptr)
        m_world = world;
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    m_effects.clear();
    // A step of -1 leaves the current growth step in place.
    if (step != -1 && stream.IsGood())
        m_growBy = step;
    // The count is checked against the least size of a record before memory is reserved for it, so
    // that a damaged count does not ask for a huge block.
    if (count > 0 && stream.CheckCount(count, EffectRecordBytes))
    {
        m_effects.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count && stream.IsGood(); ++i)
        {
            CWeatherEffect effect;
            // A record that fails to load marks the stream as bad and ends the loop; those read
            // before it stay in the list.
            if (effect.Load(stream) == 0)
            {
                stream.SetState(CStream::StateNotAllowed);
                break;
            }
            m_effects.push_back(effect);
        }
    }
    // The five counts are read to keep the stream in step, though they are worked out anew below.
    for (int32_t* value : {&m_nextId, &m_rainCount, &m_snowCount, &m_lightningCount, &m_meteorCount, &m_windCount,
                           &m_overlap, &m_redrawPending, &m_redrawTimer, &m_snowCovered, &m_snowTimer, &m_windTimer,
                           &m_jitterX, &m_jitterY, &m_jitterTimer, &m_reserved})
        stream.ReadInt(*value);
    // The counts follow the records; the jitter stays within its bounds.
    m_rainCount = m_snowCount = m_lightningCount = m_meteorCount = m_windCount = 0;
    for (const CWeatherEffect& effect : m_effects)
    {
        switch (effect.kind)
        {
        case CWeatherEffect::Rain: ++m_rainCount; break;
        case CWeatherEffect::Snow: ++m_snowCount; break;
        case CWeatherEffect::LightningArea: ++m_lightningCount; break;
        case CWeatherEffect::MeteorRain: ++m_meteorCount; break;
        default: ++m_windCount; break;
        }
    }
    m_jitterX = std::clamp(m_jitterX, -weatherlimits::MaxJitter, weatherlimits::MaxJitter);
    m_jitterY = std::clamp(m_jitterY, -weatherlimits::MaxJitter, weatherlimits::MaxJitter);
    TakeTypeLists();
    return StreamResult(stream);
}
