// Sight and the per-period visibility masks of active objects.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "objects/CActive.h"
#include "objects/CGhostObject.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/CircleTables.h"
#include "objects/ClassIds.h"
#include "objects/ExperienceTable.h"
#include "objects/active/BucketWalk.h"
#include "objects/active/SightLines.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/Exploration.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace
{

// Rows and columns of the sight disc come from the circle tables, so a range above their radius
// would read past them; UpdateSight cuts the range to this.
constexpr int32_t MaxSightRange = circletables::MaxRadius;
constexpr int32_t NightEnd = 80;
constexpr int32_t NightStart = 195;
// Player 13 is the neutral side: its objects do not look.
constexpr int32_t NeutralPlayer = 13;
// A z below 8192 lies on the surface, 8192 to 16383 in the tunnels. HeightMask keeps the low 13
// bits, the height within a level, so 8200 becomes 8.
constexpr uint16_t SurfaceLimit = 8192;
constexpr uint16_t TunnelLimit = 16384;
constexpr uint16_t HeightMask = 0x1FFF;
// How near a confined observer sees, and how near a single-cell observer sees a hidden unit (1/256 cell).
constexpr int32_t ConfinedSight = 512;
constexpr int32_t HiddenSight = 384;
constexpr int32_t TunnelSquare = 2;

// The bits of the player and of its allies in one word, so that one look serves the whole
// alliance. No player gives 0, which matches nobody.
uint16_t OwnerMasks(CPlayer* player)
{
    return player != nullptr ? static_cast<uint16_t>(player->GetIff() | player->GetAllianceMask()) : 0;
}

// What one sight pass looks with.
struct SSightPass
{
    CActive* observer;
    uint16_t seeMask;
    uint16_t hostileMask;
    bool confined;
    bool singleCell;
    bool tunnel;
    CShort3 position;
    int32_t height;
    bool spotted = false;
    CShort3 spottedAt;
};

// Whether the observer sees a hidden or distance-limited unit (surface only).
bool PassesUnitRules(const SSightPass& pass, CMoveable& unit, int32_t distance)
{
    // The radius is in cells and the distance in 1/256 cell: a radius of 3 lets the unit be seen
    // up to 768 and not at 769. A radius of 0 or less sets no limit.
    const int32_t radius = unit.GetVisibilityRadius();
    if (radius > 0 && radius * 256 < distance)
        return false;
    if (unit.IsHidden() == 0)
        return true;
    const CShort3& at = unit.GetPosition();
    // A hidden unit that is not revealed shows only at close quarters: within 384, one and a half
    // cells, of a single-cell observer, or when the observer's adjacency test accepts the unit's
    // cell.
    if (unit.IsRevealed() == 0)
    {
        if (pass.singleCell)
            return distance <= HiddenSight;
        return pass.observer->IsCellAdjacent8(at.GetCellX(), at.GetCellY(), at.GetLevel());
    }
    // A revealed unit has a reach of its own in cells, 2 meaning up to 512; 0 or less means no
    // limit. Observers of more than one cell measure with DistanceToCell instead of from their
    // position.
    const int32_t reveal = unit.GetRevealDistance();
    if (reveal <= 0)
        return true;
    const int32_t d =
        pass.singleCell ? distance : pass.observer->DistanceToCell(at.GetCellX(), at.GetCellY(), at.GetLevel());
    return reveal * 256 >= d;
}

// An enemy unit seen for the first time this and last period.
bool IsNewEnemy(const SSightPass& pass, CActive& object)
{
    // One shared bit in either period is enough to make the unit old news. The test reads the seen
    // masks, so it has to run before the pass adds its own bits to them.
    CMoveable* unit = object.AsMoveable();
    if (unit == nullptr || !unit->IsActive() || object.IsSeenBy(pass.seeMask) != 0)
        return false;
    const CPlayer* owner = object.GetPlayer();
    return owner != nullptr && (owner->GetIff() & pass.hostileMask) != 0 && unit->TypeCarriesAttachedObject() == 0 &&
           unit->IsConfined() == 0;
}

// A passive object (scenery, walls) some player of the pass does not see yet in this period, or a ghost some player
// of the pass still remembers: seen when it lies on the pass's level in the line of sight.
template <class Object>
void ConsiderPassive(SSightPass& pass, Object& object)
{
    if (object.IsSeenNowBy(pass.seeMask) != 0)
        return;
    const CShort3& at = object.GetPosition();
    const uint16_t z = at.GetUZ();
    // Buckets are not split by level, so objects of the other level turn up in the same walk and
    // are dropped here. The line test, which has to follow the whole way, comes last.
    if (pass.tunnel ? (z < SurfaceLimit || z >= TunnelLimit) : z >= SurfaceLimit)
        return;
    if (pass.confined && sight::Distance2(pass.position, at) > ConfinedSight)
        return;
    if (pass.tunnel ? !sight::IsTunnelLineClear(pass.position, at)
                    : !sight::IsTerrainLineClear(pass.position, pass.height, at, object.GetTopHeight() & HeightMask))
        return;
    object.AddSeenMask(pass.seeMask);
}

void Consider(SSightPass& pass, CGeneric* entry)
{
    // The class word tells active objects apart without a run-time type look-up (this runs for every object seen).
    const uint32_t classId = entry->GetClassId();
    if (!IsA(classId, ClassIds::Active))
    {
        if (IsA(classId, ClassIds::Passive) && !IsA(classId, ClassIds::C10211))
            ConsiderPassive(pass, *static_cast<CPassive*>(entry));
        else if (classId == ClassIds::GhostObject)
            ConsiderPassive(pass, *static_cast<CGhostObject*>(entry));
        return;
    }
    auto* object = static_cast<CActive*>(entry);
    // The object is skipped only when the whole alliance already sees it in this period: with a
    // pass mask of 3 and a seen mask of 1 the look goes on, so that the second player gets its bit
    // too. For detection one shared bit is enough.
    if (object->IsFullySeenBy(pass.seeMask) != 0 || object->IsDetectedBy(pass.seeMask) != 0)
        return;
    const CShort3& at = object->GetPosition();
    const uint16_t z = at.GetUZ();
    if (pass.tunnel ? (z < SurfaceLimit || z >= TunnelLimit) : z >= SurfaceLimit)
        return;
    const int32_t distance = sight::Distance2(pass.position, at);
    if (pass.confined && distance > ConfinedSight)
        return;
    if (pass.tunnel)
    {
        if (!sight::IsTunnelLineClear(pass.position, at))
            return;
    }
    else
    {
        if (!sight::IsTerrainLineClear(pass.position, pass.height, at, object->GetTopHeight() & HeightMask))
            return;
        if (CMoveable* unit = object->AsMoveable(); unit != nullptr && !PassesUnitRules(pass, *unit, distance))
            return;
    }
    // Only the first new enemy of a pass is kept, so one pass raises at most one report however
    // many units come into view. Confined observers report none.
    if (!pass.confined && !pass.spotted && IsNewEnemy(pass, *object))
    {
        pass.spotted = true;
        pass.spottedAt = at;
    }
    // This must stay behind IsNewEnemy: once the bits are set the unit counts as seen and would
    // not be reported.
    object->AddSeenBy(pass.seeMask);
}

// Looks at the objects of a bucket that holds objects of other sides (kept out of line: most buckets hold none).
[[gnu::noinline]] void LookIntoBucket(SSightPass& pass, int32_t bx, int32_t by)
{
    activebuckets::ForEach(bx, by,
                           [&pass](CGeneric* entry)
                           {
                               // An entry can stand for another object, and the look is made at
                               // that main object. If several buckets lead to the same one, the
                               // later looks end early because it already carries the pass's bits.
                               CGeneric* main = entry->GetMainObject();
                               if (main != nullptr)
                                   Consider(pass, main);
                           });
}

// Explores a bucket for the side and, when it holds objects of other sides, looks at them.
inline void ScanBucket(SSightPass& pass, const CCellLayers& layers, int32_t bx, int32_t by, int32_t level,
                       uint16_t skipMask)
{
    // A bucket the side has explored has nothing left to uncover, which is by far the common case.
    const bool inside = bx >= 0 && by >= 0 && bx < CCellLayers::Blocks && by < CCellLayers::Blocks;
    // The inside test comes first because it guards both mask look-ups against an index off the
    // grid. A bucket outside still goes to ExploreBucket but is not searched for objects.
    if (!inside || (layers.hiddenMask[level][BlockIndex(bx, by)] & pass.seeMask) != 0)
        ExploreBucket(bx, by, level, pass.seeMask);
    if (inside && (layers.blockPlayerMask[BlockIndex(bx, by)] & skipMask) != 0)
        LookIntoBucket(pass, bx, by);
}

} // namespace

uint32_t CActive::GetTypeFlags() const
{
    return m_pTypeRecord != nullptr ? static_cast<uint32_t>(m_pTypeRecord->GetInt(FieldTypeFlags)) : 0;
}

// The range is a radius in buckets of 4 by 4 cells. A negative type value counts as 0 before the
// level bonus is added; a confined object gets 1 without any bonus.
int32_t CActive::GetSightRange()
{
    if (IsConfined() != 0)
        return 1;
    const int32_t value = m_pTypeRecord != nullptr ? m_pTypeRecord->GetInt(FieldSightValue) : 0;
    return std::max(value, 0) + GetLevelBonus(SightBonusColumn);
}

// One look round: explores the buckets in reach for the object's alliance and marks the objects
// seen in them. On the surface the reach is a disc shaped by range, night and snow, in a tunnel a
// small fixed square. Enemies are reported after the walk, so the reaction cannot disturb the grid
// while it is being read.
void CActive::UpdateSight()
{
    CPlayer* player = GetPlayer();
    // A negative sight value ends the look here, whereas 0 goes on with whatever the level bonus
    // gives.
    if (player == nullptr || m_pTypeRecord == nullptr || m_pTypeRecord->GetInt(FieldSightValue) < 0 ||
        player->GetNumber() == NeutralPlayer)
        return;
    const CW* world = activebuckets::WorldOf(*this);
    if (world == nullptr)
        return;
    const CGamePlayer* side = player->GetGamePlayer();
    SSightPass pass;
    pass.observer = this;
    pass.seeMask = OwnerMasks(player);
    pass.hostileMask = side != nullptr ? side->m_enemy : 0;
    pass.confined = IsConfined() != 0;
    pass.singleCell = m_nSingleCell != 0;
    pass.position = m_ptLoc;
    pass.height = GetTopHeight() & HeightMask;
    // All bits but the side's own, so buckets holding nothing but its own objects are passed over.
    // Allies' bits stay in, and their objects are sorted out later by their seen masks.
    const uint16_t skipMask = static_cast<uint16_t>(~(side != nullptr ? side->m_iff : player->GetIff()));
    // A bucket is 1024 units wide, 4 cells of 256: x 5000 falls into bucket 4, which spans 4096 to
    // 5119.
    const int32_t bx = m_ptLoc.GetUX() >> 10;
    const int32_t by = m_ptLoc.GetUY() >> 10;
    const CInt4& rect = world->m_rect;
    int32_t range = 1;
    const CCellLayers& layers = CellLayers();

    pass.tunnel = m_ptLoc.GetUZ() >= SurfaceLimit;
    if (!pass.tunnel)
    {
        range = std::min(GetSightRange(), MaxSightRange);
        const int32_t dayTime = GetDayTimeFraction();
        // Night and snow take one bucket each but never the last one: 5 becomes 3 on snow at
        // night, while 2 becomes 1 and stays there. The daytime bounds 80 and 195 themselves count
        // as night.
        if ((dayTime <= NightEnd || dayTime >= NightStart) && range > 1)
            --range;
        if (world->IsSnowCovered(bx, by) != 0 && range > 1)
            --range;
        // The map rectangle is in cells, hence the shift by 2. The scan stays two buckets inside
        // it: from 0 to 128 cells, buckets 2 to 29 of 0 to 31 are left.
        const int32_t rowFirst = std::max(by - range, (rect.top + 8) >> 2);
        const int32_t rowLast = std::min(by + range, (rect.bottom - 9) >> 2);
        const int32_t columnFirst = (rect.left + 8) >> 2;
        const int32_t columnLast = (rect.right - 9) >> 2;
        const circletables::CircleRowSpans& spans = circletables::GetCircleSpans(range);
        for (int32_t y = rowFirst; y <= rowLast; ++y)
        {
            // Rows lie within the sight range of the disc's centre row (at most the tables' radius).
            const int8_t* span = spans[y - by + circletables::RowOffset];
            // The table holds the first and last column of the row shifted by RowOffset so that
            // they are not negative; taking it off again gives columns relative to the observer.
            const int32_t left = span[0];
            const int32_t right = span[1];
            const int32_t x0 = std::max(bx + left - circletables::RowOffset, columnFirst);
            const int32_t x1 = std::min(bx + right - circletables::RowOffset, columnLast);
            for (int32_t x = x0; x <= x1; ++x)
                ScanBucket(pass, layers, x, y, 0, skipMask);
        }
    }
    else
    {
        // A confined observer looks at 3 by 3 buckets, others at 5 by 5. The sight value, night
        // and snow play no part down here, and range keeps its 1 for the report.
        const int32_t reach = pass.confined ? 1 : TunnelSquare;
        // The observer's own bucket is explored even if the limits below leave it out.
        ExploreBucket(bx, by, 1, pass.seeMask);
        const int32_t x0 = std::max(bx - reach, rect.left >> 2);
        const int32_t x1 = std::min(bx + reach, (rect.right - 1) >> 2);
        const int32_t y0 = std::max(by - reach, rect.top >> 2);
        const int32_t y1 = std::min(by + reach, (rect.bottom - 1) >> 2);
        for (int32_t y = y0; y <= y1; ++y)
        {
            for (int32_t x = x0; x <= x1; ++x)
                ScanBucket(pass, layers, x, y, 1, skipMask);
        }
    }
    if (pass.spotted)
        OnEnemySpotted(pass.spottedAt, range);
}

void CActive::OnEnemySpotted(const CShort3& position, int32_t)
{
    PlayVoiceAt(EnemySpottedVoice, position);
}

// Starts a new period: this period's masks become the last one's and new ones begin, with the
// owner's alliance always seeing the object. Since readers join both periods, an object stays in
// view for one period after the last look at it.
void CActive::UpdateSeenMasks(int32_t)
{
    const uint16_t local = GetLocalPlayerMask();
    // Must run before the masks move on. The local player saw the object last period and not in
    // this one, so after the shift no bit of his would be left and it leaves the map.
    if ((m_wSeenPrev & local) != 0 && (m_wPlayerMask & local) == 0)
        ShowOnMap(0);
    const uint16_t owners = OwnerMasks(GetPlayer());
    m_wSeenPrev = m_wPlayerMask;
    m_wPlayerMask = owners;
    m_wDetectedPrev = m_wDetected;
    // Types with this flag start every period detected by all players outside the owner's
    // alliance, unless m_byDisplay is set; for the rest AddDetectedBy has to gather the bits anew.
    m_wDetected = m_byDisplay == 0 && (GetTypeFlags() & TypeFlagDetectedByAll) != 0 ? static_cast<uint16_t>(~owners)
                                                                                    : uint16_t{0};
    ExpireEffects();
}

// Answers with the shared bits, not with 1; test the result against 0.
int32_t CActive::IsSeenBy(uint16_t playerMask)
{
    return playerMask & (m_wPlayerMask | m_wSeenPrev);
}

// Needs every bit of the mask and counts this period alone, unlike IsSeenBy. An empty mask gives
// 1.
int32_t CActive::IsFullySeenBy(uint16_t playerMask) const
{
    return (m_wPlayerMask & playerMask) == playerMask ? 1 : 0;
}

uint16_t CActive::GetSeenMask() const
{
    return m_wPlayerMask | m_wSeenPrev;
}

int32_t CActive::IsDetectedBy(uint16_t playerMask) const
{
    return playerMask & (m_wDetected | m_wDetectedPrev);
}

// Gives 1 only if somebody detects the object, nobody in the mask does, and no player outside the
// owner's alliance has seen it in either period.
int32_t CActive::IsHiddenFrom(uint16_t playerMask)
{
    const uint16_t detected = m_wDetected | m_wDetectedPrev;
    const uint16_t others = static_cast<uint16_t>(~OwnerMasks(GetPlayer()));
    return detected != 0 && (detected & playerMask) == 0 && (GetSeenMask() & others) == 0 ? 1 : 0;
}

int32_t CActive::IsTypeVisible() const
{
    return (GetTypeFlags() & TypeFlagDetectedByAll) == 0 ? 1 : 0;
}

void CActive::AddSeenBy(uint16_t playerMask)
{
    AddSeenMask(playerMask);
}

void CActive::AddSeenMask(uint16_t playerMask)
{
    const uint16_t local = GetLocalPlayerMask();
    // Worked out before the bits are added, as afterwards the local player would always seem to
    // have seen the object. Counting last period too keeps a running view from being shown again
    // each period.
    const bool shows = (playerMask & local) != 0 && ((m_wPlayerMask | m_wSeenPrev) & local) == 0;
    m_wPlayerMask |= playerMask;
    if (shows)
        ShowOnMap(1);
}

// Replaces this period's mask instead of adding to it. Taking the local bit away hides the object
// only if last period's mask lacks it as well.
void CActive::SetSeenMask(uint16_t playerMask)
{
    const uint16_t local = GetLocalPlayerMask();
    const bool saw = ((m_wPlayerMask | m_wSeenPrev) & local) != 0;
    const bool enters = (playerMask & local) != 0 && (m_wPlayerMask & local) == 0;
    m_wPlayerMask = playerMask;
    if (enters)
        ShowOnMap(1);
    else if (saw && ((m_wPlayerMask | m_wSeenPrev) & local) == 0)
        ShowOnMap(0);
}

void CActive::AddDetectedBy(uint16_t playerMask)
{
    if (m_byDisplay == 0 && (GetTypeFlags() & TypeFlagNoDetection) == 0)
        m_wDetected |= playerMask;
}

void CActive::SetLookIndex(uint8_t look)
{
    m_byLook = look;
    if (IsPlaced() && IsSeenBy(GetLocalPlayerMask()) != 0)
    {
        // Taking the object off the map and putting it back makes the map pick up the look stored
        // above; objects out of the local player's sight need no such step.
        ShowOnMap(0);
        ShowOnMap(1);
    }
}
