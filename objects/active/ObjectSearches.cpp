// Searches of active objects: targets, objects near a position, the preferred enemy, artefacts and per-side counts,
// all over the rings of buckets around a position.
#include "app/state/CGame.h"
#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/CircleTables.h"
#include "objects/ClassIds.h"
#include "objects/active/BucketWalk.h"
#include "objects/active/CFoundObjectList.h"
#include "objects/active/SightLines.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <climits>

namespace
{

constexpr uint16_t UnownedBit = 0x8000;
constexpr uint32_t UnownedFilters = CActive::SearchUnownedA | CActive::SearchUnowned | CActive::SearchUnownedB;
constexpr uint32_t PassiveFlagA = 0x200;
constexpr uint32_t PassiveFlagB = 0x80000;
constexpr int32_t SiteState = 6;
constexpr uint32_t RefusedUnitFlag = 0x200;
constexpr uint32_t CellByteBit3 = 0x8;
// The searches stop after more than 15 candidates, so the sixteenth ends them. The test runs
// between buckets, and a crowded bucket can push the count higher.
constexpr int32_t MaxCandidates = 15;
constexpr int32_t MaxArtefactRadius = 2;
constexpr int32_t MaxCountRadius = 15;
constexpr int32_t HitsUnknown = 1000000;
// Added to a key in SetFoundKeys, this puts ground objects behind flying ones as long as the hit
// counts stay below it.
constexpr int32_t GroundPenalty = 500000;

// The object's player bit, bit 15 for objects without a player.
uint16_t PlayerBitOf(CGeneric& object)
{
    const CPlayer* owner = object.GetPlayer();
    return owner != nullptr ? owner->GetIff() : UnownedBit;
}

bool IsBuilding(const CGeneric& object)
{
    return IsA(object.GetClassId(), ClassIds::Building);
}

bool IsMoveable(const CGeneric& object)
{
    return IsA(object.GetClassId(), ClassIds::Moveable);
}

// A building with a unit on its tower.
bool IsArmed(CGeneric& object)
{
    auto* building = dynamic_cast<CBuilding*>(&object);
    return building != nullptr && building->GetTowerUnit() != nullptr;
}

// The answer -1 for anything but a building differs from SiteState, so callers need no separate
// class test.
int32_t BuildingState(CGeneric& object)
{
    auto* building = dynamic_cast<CBuilding*>(&object);
    return building != nullptr ? building->GetBuildingState() : -1;
}

bool IsFlyingObject(CGeneric& object)
{
    auto* unit = dynamic_cast<CMoveable*>(&object);
    return unit != nullptr && unit->IsFlying() != 0;
}

// The search bit a unit's terrain class asks for, or 0 when its class takes no test.
uint32_t TerrainClassBit(CMoveable& unit)
{
    // Movement kind 0 is always tested, kind 1 depends on the cell under the unit, and the flying
    // kind is tested while hovering. An answer of 0 makes PassesFilter skip the terrain test; it
    // does not refuse the unit.
    const CShort3& at = unit.GetPosition();
    const int32_t kind = unit.GetMovementKind();
    const int32_t level = at.GetLevel();
    bool tested = false;
    if (kind == 0)
        tested = true;
    else if (kind == 1 && IsCellInside(at.GetCellX(), at.GetCellY()))
    {
        // The inside test in the condition above guards this index into the cell layers.
        const int32_t i = CellIndex(at.GetCellX(), at.GetCellY());
        const uint32_t word = CellLayers().cellWord[i];
        if (level > 0)
            tested = level < 14 && (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0;
        else
            tested = (word & CCellLayers::CellTypeMask) <= 7 && (CellLayers().flags[i] & CellByteBit3) == 0;
    }
    else if (kind == CMoveable::MovementFlying)
        tested = unit.IsHovering() != 0;
    if (!tested)
        return 0;
    // Types that can carry an attached object are chosen by whether they have one now; other types
    // answer to the plain unit bit.
    if (unit.TypeCarriesAttachedObject() == 0)
        return CActive::SearchMoveables;
    return unit.GetAttachedObject() != nullptr ? CActive::SearchWithAttached : CActive::SearchWithoutAttached;
}

// The players a selection stands for, with bit 15 by the filter.
uint16_t SelectedPlayers(CActive& searcher, uint32_t filter, uint32_t players)
{
    // A searcher without a player or side has no relations, so its mask can hold nothing but bit
    // 15.
    const CPlayer* player = searcher.GetPlayer();
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    uint16_t mask = 0;
    if (side != nullptr)
    {
        if ((players & CActive::SelectHostile) != 0)
            mask |= side->m_enemy;
        if ((players & CActive::SelectFirstRelation) != 0)
            mask |= side->m_allies;
        if ((players & CActive::SelectSecondRelation) != 0)
            mask |= side->m_neutral;
        if ((players & CActive::SelectOwn) != 0)
            mask |= side->m_iff;
    }
    // The filter alone decides bit 15, whatever the relation masks contain. Any one of the three
    // unowned bits sets it, otherwise it is cleared.
    if ((filter & UnownedFilters) != 0)
        mask |= UnownedBit;
    else
        mask &= static_cast<uint16_t>(~UnownedBit);
    return mask;
}

// What the candidate filter compares against.
struct SSearch
{
    CActive* searcher;
    uint32_t filter;
    uint16_t players;
    // The player bit handed to IsSeenBy; 0 when the searcher has no player.
    uint16_t seerMask;
    int32_t level;
    // Whether buildings must match the filter's building bits. MakeSearch sets it, and
    // FindEnemyTarget clears it because it ranks buildings itself.
    bool buildingRule;
};

uint32_t PassiveFlags2(CGeneric& object)
{
    const CParRecord* record = object.GetTypeRecord();
    return record != nullptr ? static_cast<uint32_t>(record->GetInt(CPassive::FieldPassiveFlags2)) : 0;
}

bool PassesFilter(const SSearch& s, CGeneric& object)
{
    const bool passive = IsA(object.GetClassId(), ClassIds::Passive);
    // An object of a player outside the selection can still pass if it is passive and its type
    // record has the flag that belongs to a set filter bit. It must also meet the tests below.
    if ((PlayerBitOf(object) & s.players) == 0)
    {
        const uint32_t flags2 = passive ? PassiveFlags2(object) : 0;
        const bool taken = ((s.filter & CActive::SearchUnownedA) != 0 && (flags2 & PassiveFlagA) != 0) ||
                           ((s.filter & CActive::SearchUnownedB) != 0 && (flags2 & PassiveFlagB) != 0);
        if (!passive || !taken)
            return false;
    }
    // These conditions hold for every search: a map object other than the searcher, seen by the
    // searcher's player, active and on the searched level. A search around another position uses
    // that position's level.
    auto* mapObject = dynamic_cast<CMapObject*>(&object);
    if (mapObject == nullptr || &object == s.searcher || mapObject->IsSeenBy(s.seerMask) == 0 || !object.IsActive() ||
        object.GetPosition().GetLevel() != s.level)
        return false;
    if (auto* active = dynamic_cast<CActive*>(&object);
        active != nullptr &&
        (active->GetTypeFlags() & (CActive::TypeFlagNotSearched1 | CActive::TypeFlagNotSearched2)) != 0)
        return false;
    // This is separate from the terrain test below, so a hovering unit that counts as flying needs
    // both SearchFlying and the bit from TerrainClassBit.
    if (IsFlyingObject(object) && (s.filter & CActive::SearchFlying) == 0)
        return false;
    auto* unit = dynamic_cast<CMoveable*>(&object);
    if (unit != nullptr)
    {
        const uint32_t bit = TerrainClassBit(*unit);
        if (bit != 0 && (s.filter & bit) == 0)
            return false;
    }
    if (s.buildingRule && IsBuilding(object))
    {
        // A building in the site state is found through SearchUnownedA and not through
        // SearchBuildings. Any other building needs SearchBuildings, except that one with a unit
        // on its tower also passes as a unit under SearchMoveables.
        if (BuildingState(object) == SiteState)
        {
            if ((s.filter & CActive::SearchUnownedA) == 0)
                return false;
        }
        else if ((s.filter & CActive::SearchBuildings) == 0 &&
                 !(IsArmed(object) && (s.filter & CActive::SearchMoveables) != 0))
            return false;
    }
    return unit == nullptr || (unit->m_dwUnitState & RefusedUnitFlag) == 0;
}

// Walks the ring buckets of a search around a bucket: f(object, ring distance) for each main object of a bucket
// inside the world that holds selected players; `stop(ring distance)` is asked before each bucket.
template <class Stop, class F>
void WalkRings(const CW* world, int32_t bx, int32_t by, int32_t radius, uint16_t players, Stop&& stop, F&& f)
{
    if (world == nullptr)
        return;
    // The callers' stop rules depend on the offsets coming in order of rising ring distance: they
    // end the walk at the first ring that is too far out.
    const CShort3Array& rings = circletables::GetRingOffsets();
    const int32_t count = circletables::GetRingCount(std::min(radius, circletables::MaxRadius));
    // A bucket is four cells wide, so the world's cell bounds are divided by 4. A right bound of
    // 128 becomes 32, and the last bucket column is 31.
    const int32_t left = world->m_rect.left >> 2;
    const int32_t top = world->m_rect.top >> 2;
    const int32_t right = world->m_rect.right >> 2;
    const int32_t bottom = world->m_rect.bottom >> 2;
    const uint16_t* masks = CellLayers().blockPlayerMask;
    for (int32_t i = 0; i < count; ++i)
    {
        const CShort3& ring = rings[i];
        if (stop(ring.z))
            return;
        const int32_t x = bx + ring.x;
        const int32_t y = by + ring.y;
        // The bounds come before the mask lookup, since an offset can point outside the world and
        // the index would then be wrong. The mask lets a bucket without selected players be
        // skipped without visiting its objects.
        if (x < left || x >= right || y < top || y >= bottom || (masks[BlockIndex(x, y)] & players) == 0)
            continue;
        activebuckets::ForEach(x, y,
                               [&](CGeneric* entry)
                               {
                                   if (CGeneric* main = entry->GetMainObject(); main != nullptr)
                                       f(*main, ring.z);
                               });
    }
}

SSearch MakeSearch(CActive& searcher, uint32_t filter, uint16_t players, int32_t level)
{
    const CPlayer* player = searcher.GetPlayer();
    return SSearch{&searcher, filter, players, player != nullptr ? player->GetIff() : uint16_t{0}, level, true};
}

// The result rounds down: 19 of 60 gives 31. A maximum of 0 gives 0 and avoids the division.
int32_t PercentOf(CGeneric& object)
{
    const int32_t maximum = object.GetMaxHitPoints();
    return maximum > 0 ? object.GetHitPoints() * 100 / maximum : 0;
}

} // namespace

// The object's own grid world comes first, then its player's world, then the game's current one.
// Callers still test the result for null.
const CW* activebuckets::WorldOf(CActive& object)
{
    if (const CW* world = object.GetGridWorld(); world != nullptr)
        return world;
    if (const CPlayer* player = object.GetPlayer(); player != nullptr && player->GetWorld() != nullptr)
        return player->GetWorld();
    return CGame::GetCurrentWorld();
}

// Every criterion is turned into a value where lower is better, and the best object so far is
// replaced only by a strictly better one. On a tie the object met first stays, so the order of the
// walk matters.
CGeneric* CActive::FindTarget(uint32_t filter, uint32_t players, int32_t criterion, int32_t radius)
{
    const SSearch search = MakeSearch(*this, filter, SelectedPlayers(*this, filter, players), m_ptLoc.GetLevel());
    CGeneric* best = nullptr;
    int32_t bestValue = 0;
    int32_t bestRing = 0;
    int32_t candidates = 0;
    // Ring 1 is searched even after a find in ring 0, because an object just across a bucket
    // border can be nearer than one in the same bucket. A find in ring 0 or 1 ends the walk at
    // ring 2; a find in ring 2 lets the rest of ring 2 run and ends at ring 3. Too many candidates
    // end it earlier, but not before something has been found.
    auto stop = [&](int32_t ring)
    {
        return best != nullptr && ((ring > 1 && ring > bestRing) || candidates > MaxCandidates);
    };
    // Positions have 256 units to a cell and a bucket has four cells, so a shift by 10 gives the
    // bucket: 5000 lies in bucket 4.
    WalkRings(activebuckets::WorldOf(*this), m_ptLoc.GetUX() >> 10, m_ptLoc.GetUY() >> 10, radius, search.players, stop,
              [&](CGeneric& object, int32_t ring)
              {
                  if (!PassesFilter(search, object))
                      return;
                  // Counted before the criterion is looked at, so objects that it turns down also
                  // bring the search closer to its limit.
                  ++candidates;
                  int32_t value = 0;
                  switch (criterion)
                  {
                      case CriterionNearest:
                          value = sight::Distance3(m_ptLoc, object.GetPosition());
                          break;
                      case CriterionFewestHitPoints:
                          value = object.GetHitPoints();
                          break;
                      case CriterionMostHitPoints:
                          // Negated so that the highest hit points give the lowest value.
                          value = -static_cast<int32_t>(object.GetHitPoints());
                          break;
                      case CriterionLowestPercentage:
                          // Unhurt objects are no answer to this criterion, so a search among them
                          // alone returns null.
                          if (object.GetHitPoints() >= object.GetMaxHitPoints())
                              return;
                          value = PercentOf(object);
                          break;
                      case CriterionBestScore:
                          break;
                      default:
                          // An unknown criterion accepts no object, and the search returns null.
                          return;
                  }
                  const bool scored = (filter & SearchScored) != 0 || IsArmed(object);
                  if (criterion == CriterionBestScore)
                  {
                      // The best score is kept negated, so -bestValue is the score to beat. With a
                      // best of 12, stored as -12, another 12 is refused and 13 wins. Where
                      // scoring is asked for, or the object is an armed building, a score below 1
                      // is refused too.
                      const int32_t score = AttackScoreAgainst(&object, 1);
                      if ((scored && score < 1) || (best != nullptr && score <= -bestValue))
                          return;
                      value = -score;
                  }
                  else
                  {
                      // The comparison comes before the attack score, so the score is computed
                      // just for objects that would win.
                      if (best != nullptr && value >= bestValue)
                          return;
                      if (scored && AttackScoreAgainst(&object, 1) < 1)
                          return;
                  }
                  best = &object;
                  bestValue = value;
                  bestRing = ring;
              });
    return best;
}

// The filter has no unowned bits, so buildings in the site state are left out. SearchScored is
// missing too, so the attack score matters for armed buildings alone.
CGeneric* CActive::FindNearestTarget(int32_t radius)
{
    return FindTarget(SearchMoveables | SearchFlying | SearchWithAttached | SearchWithoutAttached | SearchBuildings,
                      SelectHostile, CriterionNearest, radius);
}

CGeneric* CActive::FindNearestTargetWith(uint32_t filter, int32_t radius)
{
    return FindTarget(filter, SelectHostile, CriterionNearest, radius);
}

void CActive::FindObjectsNear(uint32_t filter, uint32_t players, const CShort3& position, int32_t radius,
                              int32_t maxDistance)
{
    CFoundObjectList& found = FoundObjects();
    found.Clear();
    const SSearch search = MakeSearch(*this, filter, SelectedPlayers(*this, filter, players), position.GetLevel());
    // The distance is given in cells and compared in position units: 3 becomes 768. Anything below
    // 1 means no limit, and 64 bits keep the product from overflowing.
    const int64_t limit = maxDistance < 1 ? INT64_MAX : int64_t{maxDistance} * 256;
    auto stop = [&found](int32_t ring)
    {
        // Only objects added to the list count here, not those refused for distance or score.
        // Rings 0 and 1 are searched in full however many are found.
        return ring > 1 && found.GetCount() > MaxCandidates;
    };
    WalkRings(activebuckets::WorldOf(*this), position.GetUX() >> 10, position.GetUY() >> 10, radius, search.players,
              stop,
              [&](CGeneric& object, int32_t)
              {
                  if (!PassesFilter(search, object))
                      return;
                  const int32_t distance = sight::Distance2(position, object.GetPosition());
                  if (distance > limit)
                      return;
                  int32_t score = -1;
                  if ((filter & SearchScored) != 0 || IsArmed(object))
                  {
                      score = AttackScoreAgainst(&object, 1);
                      if (score < 1)
                          return;
                  }
                  // The distance also serves as the first key, so an ascending sort without
                  // SetFoundKeys puts the nearest first.
                  found.Add(&object, distance, distance, score);
              });
    // Next returns null until the list is rewound, so a caller has to call RewindFound before
    // walking the results.
    found.SetReadPastEnd();
}

void CActive::FindObjectsNearSelf(uint32_t filter, uint32_t players, int32_t radius)
{
    FindObjectsNear(filter, players, m_ptLoc, radius, 0);
}

namespace
{

// The classes of the enemy search, most wanted first.
enum class EnemyClass
{
    Unit,
    Armed,
    Building,
    Other,
};

// The armed test must precede the building test, since an armed building would match both. A
// building in the site state falls through to Other.
EnemyClass ClassOf(CGeneric& object)
{
    if (IsMoveable(object))
        return EnemyClass::Unit;
    if (IsArmed(object))
        return EnemyClass::Armed;
    if (IsBuilding(object) && BuildingState(object) != SiteState)
        return EnemyClass::Building;
    return EnemyClass::Other;
}

} // namespace

// Ranks by class first and by distance second, in a single walk. The outcome can depend on the
// order of meeting: an armed building at 300 does not replace a unit found earlier at 500, yet
// that unit would not replace the armed building if it came second.
CGeneric* CActive::FindEnemyTarget(uint32_t filter, int32_t radius)
{
    const uint16_t hostile = SelectedPlayers(*this, filter, SelectHostile);
    SSearch search = MakeSearch(*this, filter, hostile, m_ptLoc.GetLevel());
    // Buildings then pass whatever building bits the filter has, and the class ranking below
    // decides how much they count.
    search.buildingRule = false;
    CGeneric* best = nullptr;
    EnemyClass bestClass = EnemyClass::Other;
    int32_t bestDistance = 0;
    int32_t bestRing = 0;
    int32_t candidates = 0;
    const bool scoredFilter = (filter & SearchScored) != 0;
    auto stop = [&](int32_t ring)
    {
        return best != nullptr && ((ring > 1 && ring > bestRing) || candidates > MaxCandidates);
    };
    WalkRings(activebuckets::WorldOf(*this), m_ptLoc.GetUX() >> 10, m_ptLoc.GetUY() >> 10, radius, hostile, stop,
              [&](CGeneric& object, int32_t ring)
              {
                  if (!PassesFilter(search, object))
                      return;
                  ++candidates;
                  const EnemyClass c = ClassOf(object);
                  const int32_t distance = sight::Distance3(m_ptLoc, object.GetPosition());
                  const bool nearer = distance < bestDistance;
                  bool wins = false;
                  bool needsScore = false;
                  if (best == nullptr)
                  {
                      // The first candidate wins whatever its class or distance, provided it
                      // passes the score test where one is needed.
                      wins = true;
                      needsScore = scoredFilter || c == EnemyClass::Armed;
                  }
                  else if (c == EnemyClass::Unit)
                  {
                      // A unit competes by distance with another unit or an armed building, and
                      // replaces a plain building or anything lower at any distance.
                      wins = bestClass == EnemyClass::Unit || bestClass == EnemyClass::Armed ? nearer : true;
                      needsScore = scoredFilter;
                  }
                  else if (bestClass == EnemyClass::Unit)
                      wins = false;
                  else if (c == EnemyClass::Armed)
                  {
                      // An armed building replaces lower classes at any distance and another armed
                      // one if nearer. It needs a score of at least 1 even when the filter does
                      // not ask for scores.
                      wins = bestClass != EnemyClass::Armed || nearer;
                      needsScore = true;
                  }
                  else if (bestClass == EnemyClass::Armed)
                      wins = false;
                  else if (c == EnemyClass::Building)
                      wins = bestClass == EnemyClass::Other || nearer;
                  else
                      wins = nearer && bestClass != EnemyClass::Building;
                  // The score is computed last, for a candidate that has won on class and
                  // distance. If it fails, the earlier best stays.
                  if (!wins || (needsScore && AttackScoreAgainst(&object, 1) < 1))
                      return;
                  best = &object;
                  bestClass = c;
                  bestDistance = distance;
                  bestRing = ring;
              });
    return best;
}

namespace
{

// The first artefact of a class in the ring buckets (at most two away) that hold objects without a player.
template <class Accept>
CGeneric* FindArtefact(CActive& searcher, uint32_t classId, int32_t radius, Accept&& accept)
{
    const CPlayer* player = searcher.GetPlayer();
    const uint16_t seer = player != nullptr ? player->GetIff() : 0;
    const int32_t level = searcher.GetPosition().GetLevel();
    CGeneric* found = nullptr;
    // Passing the unowned bit as the player mask skips buckets without unowned objects. The owner
    // of each object found there is not tested again.
    WalkRings(
        activebuckets::WorldOf(searcher), searcher.GetPosition().GetUX() >> 10, searcher.GetPosition().GetUY() >> 10,
        std::min(radius, MaxArtefactRadius), UnownedBit, [&found](int32_t) { return found != nullptr; },
        [&](CGeneric& object, int32_t)
        {
            auto* mapObject = dynamic_cast<CMapObject*>(&object);
            // The stop rule is asked between buckets, so the test for an earlier find is needed to
            // keep the first match when one bucket holds several.
            if (found == nullptr && mapObject != nullptr && IsA(object.GetClassId(), classId) &&
                mapObject->IsSeenBy(seer) != 0 && object.GetPosition().GetLevel() == level && accept(object))
                found = &object;
        });
    return found;
}

} // namespace

CGeneric* CActive::FindArtefactNear(uint32_t kindMask, int32_t radius)
{
    // One shared bit between kindMask and the first integer of the type record is enough; an
    // object without a record does not match.
    return FindArtefact(*this, ClassIds::C14040211, radius,
                        [kindMask](CGeneric& object)
                        {
                            const CParRecord* record = object.GetTypeRecord();
                            return record != nullptr && (static_cast<uint32_t>(record->GetInt(0)) & kindMask) != 0;
                        });
}

CGeneric* CActive::FindTakeableArtefactNear(int32_t radius)
{
    // Accepts an artefact only if this object could take the equipment it carries as an
    // improvement, so the result may lie behind a closer artefact of no use.
    return FindArtefact(*this, ClassIds::C34040211, radius,
                        [this](CGeneric& object)
                        {
                            auto* artefact = dynamic_cast<C34040211*>(&object);
                            return artefact != nullptr &&
                                   CanTakeBetterEquipment(artefact->GetCarriedEquipmentType(), 0) != 0;
                        });
}

// Adds up the per-side counts stored for each bucket in a circle, without visiting any object. The
// centre and radius are in buckets.
void CActive::CountObjectsAround(int32_t bx, int32_t by, int32_t radius, int32_t& own, int32_t& firstRelation,
                                 int32_t& secondRelation, int32_t& hostile)
{
    // Set before any return, so a caller without a side or a world gets four zeros.
    own = firstRelation = secondRelation = hostile = 0;
    CPlayer* player = GetPlayer();
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    const CW* world = activebuckets::WorldOf(*this);
    if (side == nullptr || world == nullptr || player->GetWorldIndex() < 0)
        return;
    // The world's sides sorted by relation (first match wins); reused from search to search.
    static std::vector<int32_t> lists[3];
    for (auto& list : lists)
        list.clear();
    uint16_t existing = 0;
    for (int32_t n = 0; n < CGamePlayer::Sides; ++n)
    {
        const CGamePlayer* other = CGame::GetPlayer(n);
        if (other == nullptr || other->GetPlayer(player->GetWorldIndex()) == nullptr)
            continue;
        // The own side is entered here before it is skipped for the lists, so buckets that hold
        // just own objects still pass the mask test below.
        existing = static_cast<uint16_t>(existing | (1u << n));
        if (n == player->GetNumber())
            continue;
        const uint16_t bit = static_cast<uint16_t>(1u << n);
        if ((side->m_allies & bit) != 0)
            lists[0].push_back(n);
        else if ((side->m_neutral & bit) != 0)
            lists[1].push_back(n);
        else if ((side->m_enemy & bit) != 0)
            lists[2].push_back(n);
    }
    radius = std::clamp(radius, 0, MaxCountRadius);
    const CCellLayers& layers = CellLayers();
    const int32_t top = std::max(by - radius, world->m_rect.top >> 2);
    // The world's lower bound is exclusive while this loop includes its last row, hence the minus
    // 1: a bound of 128 cells gives 32 rows, the last being 31. The right side works the same way.
    const int32_t bottom = std::min(by + radius, (world->m_rect.bottom >> 2) - 1);
    int32_t* outputs[3] = {&firstRelation, &secondRelation, &hostile};
    const int32_t ownNumber = player->GetNumber();
    for (int32_t y = top; y <= bottom; ++y)
    {
        // These starting values describe an empty span, so a row for which none is filled in adds
        // nothing.
        int32_t left = 0;
        int32_t right = -1;
        circletables::GetCircleSpan(radius, y - by, left, right);
        // The span's columns are stored with RowOffset added; taking it off makes them relative to
        // the centre column.
        const int32_t x0 = std::max(bx + left - circletables::RowOffset, world->m_rect.left >> 2);
        const int32_t x1 = std::min(bx + right - circletables::RowOffset, (world->m_rect.right >> 2) - 1);
        for (int32_t x = x0; x <= x1; ++x)
        {
            const int32_t b = BlockIndex(x, y);
            if ((layers.blockPlayerMask[b] & existing) == 0)
                continue;
            const uint8_t* counts = layers.blockRecord[b];
            // The range test guards the index into the bucket's counts.
            if (ownNumber >= 0 && ownNumber < CGamePlayer::Sides)
                own += counts[ownNumber];
            for (int32_t k = 0; k < 3; ++k)
            {
                for (int32_t n : lists[k])
                    *outputs[k] += counts[n];
            }
        }
    }
}

// Left and top belong to the world, right and bottom do not. In a world from 0 to 128, x may be 0
// to 127. Levels other than 0 and 1 are outside.
int32_t CActive::IsInWorldRect(int32_t x, int32_t y, int32_t level)
{
    const CW* world = activebuckets::WorldOf(*this);
    return world != nullptr && x >= world->m_rect.left && x < world->m_rect.right && y >= world->m_rect.top &&
                   y < world->m_rect.bottom && (level == 0 || level == 1)
               ? 1
               : 0;
}

CGeneric* CActive::FindNearestOwnBuilding(int32_t kind, int32_t flag)
{
    CPlayer* player = GetPlayer();
    return player != nullptr ? player->FindNearestBuildingOfKind(kind, m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), flag)
                             : nullptr;
}

CGeneric* CActive::FindOwnBuildingNear(int32_t kind)
{
    return FindNearestOwnBuilding(kind, 0);
}

// Rewrites the keys of the last search's results and leaves their order alone, so a sort must
// follow. Keys for "most first" are subtracted from DescendingBase, which lets an ascending sort
// serve them: 300 hit points give 999700 and come before 200 with 999800.
void CActive::SetFoundKeys(int32_t criterion)
{
    CFoundObjectList& found = FoundObjects();
    // Criteria 4 to 6 need attack scores. The first entry stands for the whole list: if it was not
    // scored, the keys stay as they were.
    if (criterion >= 4 && criterion <= 6 && found.GetCount() > 0 && found[0].score < 0)
        return;
    for (int32_t i = 0; i < found.GetCount(); ++i)
    {
        SFoundObject& entry = found[i];
        CGeneric* object = entry.object;
        const int32_t hitPoints = object != nullptr ? object->GetHitPoints() : 0;
        int32_t sums = 0;
        auto* active = dynamic_cast<CActive*>(object);
        if ((criterion == 2 || criterion == 3) && active != nullptr)
        {
            int32_t damage = 0;
            int32_t weapons = 0;
            active->GetWeaponSums(damage, weapons);
            sums = damage + weapons;
        }
        // Hits needed, rounded up: 100 hit points at a score of 30 give 129 / 30 = 4. A score of 0
        // or less would divide by zero or make no sense, so it gets a fixed high count.
        const int32_t hits = entry.score > 0 ? (hitPoints + entry.score - 1) / entry.score : HitsUnknown;
        switch (criterion)
        {
            case 0:
                entry.key = hitPoints;
                break;
            case 1:
                entry.key = CFoundObjectList::DescendingBase - hitPoints;
                break;
            case 2:
                entry.key = sums;
                break;
            case 3:
                entry.key = active != nullptr ? CFoundObjectList::DescendingBase - sums : 0;
                break;
            case 4:
                entry.key = hits;
                break;
            case 5:
                entry.key = entry.score > 0 ? CFoundObjectList::DescendingBase - hits : 0;
                break;
            case 6:
                // Flying objects come first, then fewer hits: a flying one needing 40 gets 40, one
                // on the ground needing 3 gets 500003.
                entry.key = hits + (object != nullptr && IsFlyingObject(*object) ? 0 : GroundPenalty);
                break;
            default:
                break;
        }
    }
}

// This and the methods below work on the shared list, not on this object, so they act on whatever
// search ran last, whoever started it.
void CActive::SortFoundAscending()
{
    FoundObjects().SortAscending();
}

void CActive::SortFoundDescending()
{
    FoundObjects().SortDescending();
}

int32_t CActive::GetFoundCount()
{
    return FoundObjects().GetCount();
}

int32_t CActive::RewindFound()
{
    return FoundObjects().Rewind();
}

// The pointer comes without a new reference. The list's own reference holds the object until
// ClearFound or the next FindObjectsNear, so a caller keeping it longer must take one.
CGeneric* CActive::NextFound()
{
    return FoundObjects().Next();
}

void CActive::ClearFound()
{
    FoundObjects().Clear();
}

