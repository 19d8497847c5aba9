// Air strikes ordered by scripts: bombs that fall round a target after random delays, or carriers that fly over it
// and drop their own. Every random number comes from game stream 1 with fixed tags, so all peers see the same
// strike.
#include "players/CPlayer.h"

#include "core/GameRandom.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "objects/C411.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/flyers/FlyingObjects.h"
#include "players/PlayerQueueTables.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{

// The missile kind of a bomb; the carrier's bombs per flight and how many cells before the target it starts are
// words of the bomber's record (flyerfields).
constexpr int32_t BombMissileKindField = 33;

// One tag for each of the three draws ScatterBombs makes per bomb. The tags and the order of the
// draws belong together: changing either on one peer would give it a different strike.
constexpr int32_t TagDelay = 2903;
constexpr int32_t TagDistance = 2906;
constexpr int32_t TagAngle = 2907;
// In position units, 256 to a cell, so neighbouring carriers fly at least one and a half cells
// apart.
constexpr int32_t MinimumCarrierSpacing = 384;
constexpr int32_t CarrierHeightAbove = 0x700;
// Ceiling for the heights SendBombers computes, the largest value that fits in 13 bits.
constexpr int32_t MaxHeight = 0x1FFF;

// The map rectangle in cells. Right and bottom are exclusive, and border is the width of the strip
// inside each edge where no strike may be aimed.
struct CBombArea
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t border = 0;
};

// A null world gives an all-zero area, which InsideUsable rejects for every cell, so callers may
// call this before they test the world pointer.
CBombArea AreaOf(const CW* world)
{
    CBombArea area;
    if (world == nullptr)
        return area;
    const CInt4 rect = world->GetCellRect();
    area.left = rect.left;
    area.top = rect.top;
    area.right = rect.right;
    area.bottom = rect.bottom;
    area.border = world->m_nBorder;
    return area;
}

// With left 0, right 100 and border 10, x may run from 10 to 89.
bool InsideUsable(const CBombArea& area, int32_t x, int32_t y)
{
    return x >= area.left + area.border && x < area.right - area.border && y >= area.top + area.border &&
           y < area.bottom - area.border;
}

// The ground or the water over it, whichever is higher.
int32_t SurfaceHeight(int32_t x, int32_t y)
{
    // Outside the map only the ground height is returned, because the water layer must not be
    // indexed there. Inside it, the low 13 bits of the water word are the level compared with the
    // ground.
    const int32_t ground = GetGroundHeight(x, y, 0);
    if (!IsCellInside(x, y))
        return ground;
    return std::max(ground, static_cast<int32_t>(CellLayers().water[CellIndex(x, y)] & 0x1FFF));
}

// Each coordinate keeps only its low 16 bits, so x and y must already lie in 0 to 65535, which is
// cells 0 to 255.
CShort3 PointAt(int32_t x, int32_t y, int32_t z)
{
    CShort3 point;
    point.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
    return point;
}

// The direction from one point to another (0 toward smaller y, 64 toward greater x).
uint8_t BombDirection(const CShort3& from, const CShort3& to)
{
    const int32_t dx = static_cast<int32_t>(to.GetUX()) - static_cast<int32_t>(from.GetUX());
    const int32_t dy = static_cast<int32_t>(to.GetUY()) - static_cast<int32_t>(from.GetUY());
    // The straight cases are settled here, so DirectionAngle is only called with both differences
    // nonzero. Two identical points give 192.
    if (dy == 0)
        return dx > 0 ? 64 : 192;
    if (dx == 0)
        return dy > 0 ? 128 : 0;
    return static_cast<uint8_t>(DirectionAngle(dx, dy));
}

} // namespace

// Passing -1 as the carrier rules out the SendBombers branch, so these bombs always go through
// ScatterBombs.
int32_t CPlayer::MakeBombingAttack(int32_t x, int32_t y, int32_t bombType, int32_t count, int32_t radius,
                                   int32_t maxDelay, int32_t warning)
{
    if (bombType == -1)
        return 0;
    return MakeBombingAttackWithCarrier(x, y, -1, bombType, count, radius, maxDelay, warning);
}

// Checks the target, finds where the strike comes from, sends the warning and then picks one of
// two ways to deliver it. The source matters only for the direction of flight. Returns 0 when the
// strike is refused.
int32_t CPlayer::MakeBombingAttackWithCarrier(int32_t x, int32_t y, int32_t carrierType, int32_t bombType,
                                              int32_t count, int32_t radius, int32_t maxDelay, int32_t warning)
{
    const CBombArea area = AreaOf(m_pWorld);
    if (bombType == -1 || m_pWorld == nullptr || !InsideUsable(area, x, y))
        return 0;
    const CShort3 target = PointAt(x * 256, y * 256, GetGroundHeight(x, y, 0));

    // Where the strike comes from: the side's start position, its first building or unit, else the next cell
    // towards the middle of the map.
    CShort3 source = target;
    bool found = false;
    if (m_number >= 0 && m_number < CLevelInfo::MaxPlayers)
    {
        const SLevelPlayer& start = m_pWorld->m_LevelInfo.m_aPlayers[m_number];
        // The start position counts only when its flag is set. It is stored relative to the map
        // rectangle, hence the added left and top.
        if ((start.dwFlags & CLevelInfo::PlayerStartSet) != 0)
        {
            const int32_t sx = area.left + start.x;
            const int32_t sy = area.top + start.y;
            source = PointAt(sx * 256, sy * 256, GetGroundHeight(sx, sy, 0));
            found = true;
        }
    }
    // Buildings are searched before units, and the first active object ends both loops through
    // found.
    for (CPlayerUnitList* list : {m_pBuildings, m_pUnits})
    {
        for (int32_t i = 0; !found && list != nullptr && i < list->GetSize(); ++i)
        {
            CGeneric* object = (*list)[i];
            if (object == nullptr || !object->IsActive())
                continue;
            const int32_t cx = object->GetCellX();
            const int32_t cy = object->GetCellY();
            source = PointAt(object->GetPosition().GetUX(), object->GetPosition().GetUY(), GetGroundHeight(cx, cy, 0));
            found = true;
        }
    }
    if (!found)
    {
        // With top 0, bottom 100 and border 10 the middle is row 50. A target in row 20 then gets
        // its source in row 21, so the strike heads toward smaller y, away from the middle.
        const int32_t middle = area.top + area.border + (area.bottom - area.top - 2 * area.border) / 2;
        source = PointAt(target.GetUX(), target.GetUY() + (y < middle ? 256 : -256), target.GetUZ());
    }

    // A warning of -1 means no announcement.
    if (warning != -1)
        AnnounceToPlayersNear(warning, x, y, target.GetLevel());

    // Carriers fly only if the bomb's record has the carrier-borne kind and a carrier type was
    // given; any other combination falls back to scattered bombs.
    const CParRecord* bomb = GetParamRecord(bombType);
    if (bomb != nullptr && bomb->GetInt(BombMissileKindField) == CarrierBorneMissileKind && carrierType != -1)
        return SendBombers(source, target, carrierType, bombType, count, radius, maxDelay);
    return ScatterBombs(source, target, bombType, count, radius, maxDelay);
}

// Only queues bombs in m_aBombs, each with its own delay; ReleaseBomb turns a queued bomb into a
// missile. The limit test subtracts count from the maximum instead of adding it to the queue size,
// so a huge count cannot overflow. A refused attack queues nothing.
int32_t CPlayer::ScatterBombs(const CShort3& source, const CShort3& target, int32_t bombType, int32_t count,
                              int32_t radius, int32_t maxDelay)
{
    const CBombArea area = AreaOf(m_pWorld);
    if (count <= 0 || radius < 0 || maxDelay < 0 || m_pWorld == nullptr ||
        !InsideUsable(area, target.GetCellX(), target.GetCellY()))
        return 0;
    // Script values: a huge count would exhaust memory, so an attack and the waiting bombs are bounded.
    if (count > MaxBombsPerAttack || m_aBombs.GetSize() > MaxWaitingBombs - count)
    {
        TraceLog("CPlayer::ScatterBombs: %d bombs refused (%d waiting, at most %d an attack and %d waiting)\n", count,
                 m_aBombs.GetSize(), MaxBombsPerAttack, MaxWaitingBombs);
        return 0;
    }
    const uint8_t direction = BombDirection(source, target);
    // The extra one makes maxDelay and radius themselves possible results, and 64 bits keep the
    // sum from overflowing at the largest int32_t.
    const int64_t delays = int64_t{maxDelay} + 1;
    const int64_t distances = int64_t{radius} + 1;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t delay = static_cast<int32_t>(GameRand1(TagDelay) % delays);
        const int32_t distance = static_cast<int32_t>(GameRand1(TagDistance) % distances);
        const int32_t angle = GameRand1(TagAngle) % DirectionCount;
        // Angle 0 points toward smaller y, so the cosine is subtracted. Offsets are truncated to
        // whole cells. Since the distance is drawn directly, whatever the area at that distance,
        // bombs fall more densely near the target.
        int32_t x = target.GetCellX() + static_cast<int32_t>(static_cast<float>(distance) * SinTable[angle]);
        int32_t y = target.GetCellY() - static_cast<int32_t>(static_cast<float>(distance) * CosTable[angle]);
        x = std::clamp(x, area.left + area.border, area.right - area.border);
        y = std::clamp(y, area.top + area.border, area.bottom - area.border);
        CPlayerBomb bomb;
        bomb.delay = delay;
        bomb.direction = direction;
        // The stored height is that of the surface to be hit, not of the drop; ReleaseBomb works
        // out the drop height from it.
        bomb.position = PointAt(x * 256, y * 256, SurfaceHeight(x, y));
        bomb.type = bombType;
        m_aBombs.Add(bomb);
    }
    return 1;
}

// Splits the bombs into full loads, with the remainder on the last carrier, and spreads the
// carriers sideways. Ten bombs at capacity 4 make three runs of 4, 4 and 2. A count of 0 still
// gives one run without bombs, while bad input gives no runs.
std::vector<CPlayer::CBomberRun> CPlayer::PlanBombers(int32_t count, int32_t capacity, int32_t radius)
{
    std::vector<CBomberRun> runs;
    if (capacity <= 0 || count < 0 || radius < 0)
        return runs;
    const int32_t carriers = count == 0 ? 1 : (count + capacity - 1) / capacity;
    // With three carriers, radius 8 gives 2048 / 4 = 512 units between them; radius 3 would give
    // 192 and is raised to 384.
    const int64_t spacing = std::max<int64_t>(int64_t{radius} * 256 / (carriers + 1), MinimumCarrierSpacing);
    int32_t left = count;
    for (int32_t i = 0; i < carriers; ++i)
    {
        // Steps run 0, 1, -1, 2, -2, so the first carrier flies straight over the target and the
        // others alternate sides.
        const int32_t step = i % 2 == 0 ? -(i / 2) : (i + 1) / 2;
        runs.push_back({std::min(left, capacity), static_cast<int32_t>(std::clamp<int64_t>(
                                                      spacing * step, INT32_MIN, INT32_MAX))});
        left -= capacity;
    }
    return runs;
}

// Unlike ScatterBombs, this accepts a count of 0, for which PlanBombers plans a single empty
// carrier.
int32_t CPlayer::SendBombers(const CShort3& source, const CShort3& target, int32_t carrierType, int32_t bombType,
                             int32_t count, int32_t radius, int32_t maxDelay)
{
    const CBombArea area = AreaOf(m_pWorld);
    if (count < 0 || radius < 0 || maxDelay < 0 || m_pWorld == nullptr)
        return 0;
    const int32_t tx = target.GetCellX();
    const int32_t ty = target.GetCellY();
    if (tx < area.left || tx >= area.right || ty < area.top || ty >= area.bottom)
        return 0;
    // Only a bomber's record has these words; in any other type they mean something else.
    const CParRecord* carrier = GetParamRecord(carrierType);
    if (carrier == nullptr || !IsA(static_cast<uint32_t>(carrier->GetInt(0)), ClassIds::C1040111))
    {
        TraceLog("CPlayer::SendBombers: type 0x%X is no bomber\n", static_cast<uint32_t>(carrierType));
        return 0;
    }
    const int32_t capacity = carrier->GetInt(flyerfields::BombCapacity);
    if (capacity <= 0)
        return 0;
    if (count > MaxBombsPerAttack)
    {
        TraceLog("CPlayer::SendBombers: %d bombs refused (at most %d an attack)\n", count, MaxBombsPerAttack);
        return 0;
    }
    // The word is shifted as unsigned, so a set top bit cannot make the approach distance
    // negative.
    const auto approachWord = static_cast<uint32_t>(carrier->GetInt(flyerfields::ApproachDistance));
    const auto approach = static_cast<int32_t>(approachWord >> flyerfields::ApproachDistanceShift);
    const uint8_t direction = BombDirection(source, target);
    // Ahead along the direction, and to its side a quarter turn on.
    const float aheadX = SinTable[direction];
    const float aheadY = -CosTable[direction];
    // The cast wraps the quarter turn within 256 directions: 224 + 64 becomes 32.
    const float sideX = SinTable[static_cast<uint8_t>(direction + 64)];
    const float sideY = -CosTable[static_cast<uint8_t>(direction + 64)];
    const int32_t minX = area.left * 256;
    const int32_t maxX = area.right * 256 - 1;
    const int32_t minY = area.top * 256;
    const int32_t maxY = area.bottom * 256 - 1;
    // Clamps to the last unit of the map before the surface is looked up, so the cell is always
    // inside. A right edge of 100 gives at most 25599, which is cell 99. Near an edge this
    // shortens the approach.
    const auto point = [&](float x, float y, int32_t above) {
        const int32_t px = std::clamp(static_cast<int32_t>(x), minX, maxX);
        const int32_t py = std::clamp(static_cast<int32_t>(y), minY, maxY);
        const int32_t z = std::min(SurfaceHeight(px >> 8, py >> 8) + above, MaxHeight);
        return PointAt(px, py, z);
    };
    for (const CBomberRun& run : PlanBombers(count, capacity, radius))
    {
        // Start and end are shifted by the same sideways offset, so the carriers fly parallel
        // paths.
        const float endX = static_cast<float>(target.GetUX()) + sideX * static_cast<float>(run.offset);
        const float endY = static_cast<float>(target.GetUY()) + sideY * static_cast<float>(run.offset);
        const float back = static_cast<float>(approach) * 256.0f;
        const CShort3 start = point(endX - aheadX * back, endY - aheadY * back, CarrierHeightAbove);
        const CShort3 end = point(endX, endY, 0);
        CGeneric* made = CreateGameObject(carrierType, this, 1, 0);
        // A carrier that cannot be created is skipped with its bombs; the others still fly and the
        // result stays 1.
        if (made == nullptr)
            continue;
        // The class is checked on the object itself before the static_cast, which does no check of
        // its own.
        if (IsA(made->GetClassId(), 0x1040111))
            static_cast<C1040111*>(made)->Launch(start, end, bombType, run.bombs, radius, run.offset);
        made->Release();
    }
    return 1;
}

// Bombs start 4096 above the surface, capped at 0x1F00 (7936): a surface at 1000 gives 5096, one
// at 5000 gives 7936.
uint16_t CPlayer::BombStartHeight(uint16_t ground)
{
    const auto start = static_cast<uint16_t>(ground + 4096);
    return start >= 0x1F00 ? static_cast<uint16_t>(0x1F00) : start;
}

void CPlayer::ReleaseBomb(const CPlayerBomb& bomb)
{
    auto* missile = new CMissile();
    if (missile == nullptr)
        return;
    // If the type cannot be initialised, the missile is only released and no bomb falls.
    if (missile->InitFromType(bomb.type) != 0)
    {
        const uint16_t ground = bomb.position.GetUZ();
        const uint16_t height = BombStartHeight(ground);
        const CShort3 start = PointAt(bomb.position.GetUX(), bomb.position.GetUY(), height);
        missile->SetPlayerMask(m_wAlliance);
        // The first argument is the real drop, which is less than 4096 when the start height was
        // capped: 2936 for a surface at 5000.
        missile->Init(static_cast<int32_t>(height) - static_cast<int32_t>(ground), nullptr, 1);
        missile->SetPosition(start, CByte3(0, 0, 0), 3);
        missile->SetShooter(this);
        // Aimed at the ground below, as a carrier's bombs are: the bomb falls on its cell and blasts there.
        missile->SetTarget(bomb.position);
    }
    missile->Release();
}
