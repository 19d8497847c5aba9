// The computer player's catalogues of what its side may build and produce: a template building of every buildable
// category measured in the four facings, and every producible unit type with its class, price, producer, combat
// rating and limits.
#include "ai/tasks/TypeCatalogues.h"

#include "ai/CAIPlayer.h"
#include "core/CInt4.h"
#include "core/CSortedIntArray.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/UnitRatingInputs.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

#include <cstdint>
#include <utility>

namespace
{

// Category types of the research store's lists of available types.
constexpr int32_t BuildingCategoryType = 4;
constexpr int32_t UnitCategoryType = 1;
// Field of a unit type's capability byte (category B in its top bit).
constexpr int32_t CapabilityField = TargetTypeFields::Capabilities;

// A negative id, such as the -1 used for "no type", gives null without asking the database. The
// callers test for null and fall back to zeros.
const CParRecord* CatalogueRecordOf(int32_t typeId)
{
    return typeId < 0 ? nullptr : CParamDatabase::Instance().GetRecord(typeId);
}

// The side's list of available types of a category type, or null.
const CSortedIntArray* AvailableTypesOf(CPlayer* player, int32_t categoryType)
{
    // Each link may be missing: without a player there is no side, and without a side no list. The
    // result is null then, never an empty list.
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    return side != nullptr ? side->GetResearchStore().GetTypes(categoryType) : nullptr;
}

// Calls visit with each type of the category type the side has whose count limit still allows one.
template <class Visit>
void ForEachAvailableType(CPlayer* player, int32_t categoryType, Visit visit)
{
    // A null player yields a null list, so the return below also guards the player->GetCountLimit
    // call in the loop. The visitors rely on this too: they use m_pPlayer without a test of their
    // own, because they run only when there is a player.
    const CSortedIntArray* types = AvailableTypesOf(player, categoryType);
    if (types == nullptr)
        return;
    for (int32_t i = 0; i < types->GetSize(); ++i)
    {
        const int32_t type = (*types)[i];
        if (aicatalogue::IsAvailable(player->GetCountLimit(type)))
            visit(type);
    }
}

// An exit cell relative to a footprint's top-left cell.
void StoreExit(int32_t x, int32_t y, const CInt4& rect, int32_t& dx, int32_t& dy)
{
    // The offsets count from the footprint's corner, so a site search can add them to the top-left
    // cell of any site. With rect.left 48 an exit at x 50 is stored as 2; an exit to the left of
    // or above the footprint comes out negative.
    dx = x - rect.left;
    dy = y - rect.top;
}

void StoreNoExit(int32_t& dx, int32_t& dy)
{
    dx = CAIBuildingType::NoExit;
    dy = CAIBuildingType::NoExit;
}

} // namespace

namespace aicatalogue
{

// The first matching test decides, so a class id that satisfies several takes the earliest. The
// class id named Builder gives the two fighter classes, while C11300111 gives ClassBuilder. The
// capability byte counts only for the fighters (0x80 set gives B, 0x7F gives A), and armed counts
// only when no class id matched.
int32_t ClassifyUnit(uint32_t classId, uint32_t capabilities, bool armed)
{
    if (IsA(classId, ClassIds::Harvester))
        return CAIUnitType::ClassHarvester;
    if (IsA(classId, ClassIds::C11300111))
        return CAIUnitType::ClassBuilder;
    if (IsA(classId, ClassIds::Builder))
        return (capabilities & CategoryBBit) != 0 ? CAIUnitType::ClassFighterB : CAIUnitType::ClassFighterA;
    return armed ? CAIUnitType::ClassOther : CAIUnitType::ClassUnfit;
}

// Worked example: defence values adding up to 40, damage 20, weapon class 3, weapon rating 5, some
// magic, 300 hit points and price 100 give 40/4 + 20 = 30, + 5 for range, + 5, + 4, + 6 - 10 = 40.
// Each division truncates on its own, so a ranged damage of 3 earns no bonus. The result has no
// lower bound: a dear, weak type can rate below zero.
int32_t RateFromInputs(const SUnitRatingInputs& inputs, int32_t maxHitPoints, int32_t price)
{
    int32_t defence = 0;
    int32_t damage = 0;
    for (int32_t i = 0; i < SUnitRatingInputs::Values; ++i)
    {
        defence += inputs.defence[i];
        damage += inputs.damage[i];
    }
    // Ranged weapons (attack class 3) count their damage a quarter more.
    constexpr int32_t RangedClass = 3;
    // A flat bonus: one kind of magic in the mask earns as much as several.
    constexpr int32_t MagicBonus = 4;
    int32_t rating = defence / 4 + damage;
    if (inputs.weaponClass == RangedClass)
        rating += damage / 4;
    rating += inputs.weaponRating;
    if (inputs.magicMask != 0)
        rating += MagicBonus;
    return rating + maxHitPoints / 50 - price / 10;
}

} // namespace aicatalogue

// Returns the position in the sorted array, or a negative value when there is no record. The key
// carries only the type, so the array's order must not depend on any other field. A position holds
// only until the next insertion or removal.
int32_t CAIPlayer::FindUnitTypeRecord(int32_t unitType) const
{
    CAIUnitType key;
    key.type = static_cast<uint32_t>(unitType);
    return m_aUnitTypes.Find(key);
}

// Any type id of the category finds the record, since the low 16 bits are cleared first:
// 0x00051234 looks up 0x00050000.
int32_t CAIPlayer::FindBuildingTypeRecord(int32_t type) const
{
    CAIBuildingType key;
    key.category = aicatalogue::CategoryOf(type);
    return m_aBuildingTypes.Find(key);
}

// Records, footprint classes and size maxima are reset together. The records hold indices into the
// footprint classes, and MeasureBuildingType only ever raises the maxima, so a leftover of either
// would outlive the buildings it came from.
void CAIPlayer::BuildBuildingCatalogue()
{
    m_aBuildingTypes.SetSize(0, -1, 1);
    m_aFootprintClasses.SetSize(0, -1, 1);
    m_nMaxBuildingWidth = 0;
    m_nMaxBuildingDepth = 0;
    ForEachAvailableType(m_pPlayer, BuildingCategoryType,
                         [this](int32_t type)
                         {
                             CAIBuildingType record;
                             // A category without a template returns -1 and gets no record.
                             if (MeasureBuildingType(type, record) >= 0)
                                 m_aBuildingTypes.InsertSorted(record);
                         });
}

// Creates a real building of the category and measures it as if its entrance stood on MeasureCell,
// storing everything relative to the footprint's top-left cell. Returns the index of the footprint
// class, or -1 when no building could be made. Besides filling the record it may raise the size
// maxima, add a footprint class or, on failure, drop the orders of the category.
int32_t CAIPlayer::MeasureBuildingType(int32_t type, CAIBuildingType& record)
{
    using aicatalogue::MeasureCell;
    const uint32_t category = aicatalogue::CategoryOf(type);
    record.category = category;
    CGeneric* made = CreateGameObject(static_cast<int32_t>(category), m_pPlayer, 1, 0);
    auto* building =
        made != nullptr && IsA(made->GetClassId(), ClassIds::Building) ? static_cast<CBuilding*>(made) : nullptr;
    if (building == nullptr)
    {
        // An object that is not a building is still owned here and must be given back.
        if (made != nullptr)
            made->Release();
        record.templateObject.Reset();
        const int32_t dropped = DropBuildingOrdersOfCategory(category);
        TraceLog("Computer player %d: no template of building category 0x%x, %d order(s) dropped\n",
                 m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1, category, dropped);
        return -1;
    }
    // The record takes over the reference from CreateGameObject, so this path has no Release. The
    // template stays alive for the measuring below.
    record.templateObject.Adopt(made);

    const CParRecord* typeRecord = made->GetTypeRecord();
    const uint32_t flags =
        typeRecord != nullptr ? static_cast<uint32_t>(typeRecord->GetInt(BuildingTypeFields::TypeFlags)) : 0;
    record.kind = typeRecord != nullptr ? typeRecord->GetInt(BuildingTypeFields::Kind) : 0;
    const int32_t kind = building->GetKind();
    // Kinds 1 and 2 count as road-side buildings even when FlagNoRoadSide is set. A missing type
    // record leaves the flags at 0 and so also gives 1.
    record.roadSide = (flags & aicatalogue::FlagNoRoadSide) == 0 || kind == 1 || kind == 2 ? 1 : 0;

    CInt4 rect;
    building->GetFootprintRectAt(rect, MeasureCell, MeasureCell, aicatalogue::Headings[0]);
    record.width = rect.right - rect.left;
    record.depth = rect.bottom - rect.top;
    if (record.roadSide != 0)
    {
        // The maxima cover road-side buildings only, and only in the first facing.
        if (record.width > m_nMaxBuildingWidth)
            m_nMaxBuildingWidth = record.width;
        if (record.depth > m_nMaxBuildingDepth)
            m_nMaxBuildingDepth = record.depth;
    }

    CAIBuildingType::SDirection& first = record.directions[0];
    // The way from the footprint's corner to the entrance: with rect.left 48 it is 50 - 48 = 2.
    first.placeDx = MeasureCell - rect.left;
    first.placeDy = MeasureCell - rect.top;
    int32_t x1 = -1;
    int32_t y1 = -1;
    int32_t x2 = -1;
    int32_t y2 = -1;
    building->GetUnitExitCells(MeasureCell, MeasureCell, 0, x1, y1, x2, y2);
    // An x of -1 stands for "no such exit". What the first facing reports here also decides for
    // the other three which exits they store.
    const bool hasFirst = x1 != -1;
    const bool hasSecond = x2 != -1;
    if (hasFirst)
        StoreExit(x1, y1, rect, first.exit1Dx, first.exit1Dy);
    else
        StoreNoExit(first.exit1Dx, first.exit1Dy);
    if (hasSecond)
        StoreExit(x2, y2, rect, first.exit2Dx, first.exit2Dy);
    else
        StoreNoExit(first.exit2Dx, first.exit2Dy);

    for (int32_t d = 1; d < CAIBuildingType::DirectionCount; ++d)
    {
        const int32_t heading = aicatalogue::Headings[d];
        CAIBuildingType::SDirection& facing = record.directions[d];
        // The footprint may turn with the heading, so rect is fetched anew and this facing's
        // offsets refer to its own corner.
        building->GetFootprintRectAt(rect, MeasureCell, MeasureCell, heading);
        facing.placeDx = MeasureCell - rect.left;
        facing.placeDy = MeasureCell - rect.top;
        // Without any exit in the first facing the others keep what the record held.
        if (!hasFirst && !hasSecond)
            continue;
        building->GetUnitExitCells(MeasureCell, MeasureCell, static_cast<uint8_t>(heading), x1, y1, x2, y2);
        if (hasFirst)
            StoreExit(x1, y1, rect, facing.exit1Dx, facing.exit1Dy);
        else
            StoreNoExit(facing.exit1Dx, facing.exit1Dy);
        if (hasSecond)
            StoreExit(x2, y2, rect, facing.exit2Dx, facing.exit2Dy);
        else
            StoreNoExit(facing.exit2Dx, facing.exit2Dy);
    }

    // Buildings share a class when width and depth in the first facing agree; 3 x 2 and 2 x 3 are
    // two classes. roadSide is not compared, so a class keeps the value of the building that
    // created it.
    int32_t index = 0;
    while (index < m_aFootprintClasses.GetSize() &&
           (m_aFootprintClasses[index].width != record.width || m_aFootprintClasses[index].depth != record.depth))
        ++index;
    if (index == m_aFootprintClasses.GetSize())
    {
        CAIFootprintClass footprint;
        footprint.width = record.width;
        footprint.depth = record.depth;
        footprint.roadSide = record.roadSide;
        footprint.ringMin = 0;
        footprint.ringMax = aicatalogue::CatalogueRingMax;
        index = m_aFootprintClasses.Add(std::move(footprint));
    }
    record.footprintClass = index;
    return index;
}

namespace
{

// Whether a producing building type lets the side have units of its types: available, or standing already.
bool ProducerUsable(CPlayer& player, int32_t producer)
{
    // The test for -1 comes first so that the player is never asked about a type that does not
    // exist. A producer at its count limit still serves while one of its group stands.
    return producer != -1 &&
           (aicatalogue::IsAvailable(player.GetCountLimit(producer)) || player.GetGroupBuildingCount(producer) > 0);
}

} // namespace

void CAIPlayer::BuildUnitCatalogue()
{
    m_aUnitTypes.SetSize(0, -1, 1);
    ForEachAvailableType(m_pPlayer, UnitCategoryType,
                         [this](int32_t type)
                         {
                             if (!ProducerUsable(*m_pPlayer, m_pPlayer->FindTypeOverride(type, nullptr)))
                                 return;
                             CAIUnitType record;
                             FillUnitType(type, record);
                             m_aUnitTypes.InsertSorted(record);
                         });
}

// The order matters: RateUnitType and RefreshUnitLimits read record.type, and RefreshUnitLimits
// also chooses its branch by record.producer. Both fields must be set before those calls.
void CAIPlayer::FillUnitType(int32_t type, CAIUnitType& record)
{
    const CParRecord* typeRecord = CatalogueRecordOf(type);
    record.type = static_cast<uint32_t>(type);
    const int32_t armed = RateUnitType(record);
    const uint32_t classId = typeRecord != nullptr ? static_cast<uint32_t>(typeRecord->GetInt(0)) : 0;
    const uint32_t capabilities =
        typeRecord != nullptr ? static_cast<uint32_t>(typeRecord->GetInt(CapabilityField)) & 0xFFu : 0;
    record.unitClass = aicatalogue::ClassifyUnit(classId, capabilities, armed != 0);
    record.price = typeRecord != nullptr ? typeRecord->GetInt(ObjectTypeFields::Cost) : 0;
    record.producer = m_pPlayer != nullptr ? m_pPlayer->FindTypeOverride(type, typeRecord) : -1;
    RefreshUnitLimits(record, -1);
    record.inProduction = m_pPlayer != nullptr ? m_pPlayer->GetInProductionCount(type) : 0;
}

// Returns 1 when the type has rating inputs and 0 when it has none, with the rating left at 0.
// FillUnitType takes this result as "armed", which separates ClassOther from ClassUnfit.
int32_t CAIPlayer::RateUnitType(CAIUnitType& record)
{
    record.rating = 0;
    const int32_t type = static_cast<int32_t>(record.type);
    SUnitRatingInputs inputs;
    if (GetUnitRatingInputs(type, m_pPlayer, inputs) == 0)
        return 0;
    const CParRecord* typeRecord = CatalogueRecordOf(type);
    const int32_t maxHitPoints = typeRecord != nullptr ? typeRecord->GetInt(CMapObject::FieldMaxHitPoints) : 0;
    const int32_t price = typeRecord != nullptr ? typeRecord->GetInt(ObjectTypeFields::Cost) : 0;
    record.rating = aicatalogue::RateFromInputs(inputs, maxHitPoints, price);
    return 1;
}

// A count of -1 has the player count the units afresh; any other value is stored as given and only
// the limits are worked out from it. Without a player the record stays unchanged.
void CAIPlayer::RefreshUnitLimits(CAIUnitType& record, int32_t count)
{
    const int32_t type = static_cast<int32_t>(record.type);
    if (m_pPlayer == nullptr)
        return;
    if (record.producer != -1)
    {
        if (count == -1)
            m_pPlayer->CountMaxUnitsAvailableToBuild(type, record.count, record.limitA, record.limitB);
        else
        {
            record.count = count;
            m_pPlayer->GetBuildRoom(type, count, record.limitA, record.limitB);
        }
        return;
    }
    // A type without a producer cannot be built, so its limits are zero, but the units the side
    // already has are still counted.
    record.count = count != -1 ? count : m_pPlayer->CountUnitsOfType(type);
    record.limitA = 0;
    record.limitB = 0;
}

// A record that stays keeps its rating, class and price; only its producer and limits are renewed.
// Types whose own count limit no longer allows one are not visited, so their records are left
// alone.
void CAIPlayer::RecheckUnitTypes(int32_t)
{
    // Every available unit type is weighed again against its own producer, as the start task weighs it, so that a
    // category that comes or goes leaves the records of other producers' types as they were.
    ForEachAvailableType(m_pPlayer, UnitCategoryType,
                         [this](int32_t type)
                         {
                             const int32_t producer = m_pPlayer->FindTypeOverride(type, nullptr);
                             // Looked up anew for each type, because the removals and insertions
                             // of earlier visits shift the positions.
                             const int32_t at = FindUnitTypeRecord(type);
                             if (!ProducerUsable(*m_pPlayer, producer))
                             {
                                 if (at >= 0)
                                     m_aUnitTypes.RemoveAt(at);
                                 return;
                             }
                             if (at >= 0)
                             {
                                 CAIUnitType& record = m_aUnitTypes[at];
                                 record.producer = producer;
                                 // Passing the stored count back skips a new count of the units
                                 // and recomputes the limits alone.
                                 RefreshUnitLimits(record, record.count);
                                 return;
                             }
                             // The type has become producible since the catalogue was built, so it
                             // gets a full record, as in BuildUnitCatalogue.
                             CAIUnitType record;
                             FillUnitType(type, record);
                             m_aUnitTypes.InsertSorted(record);
                         });
}
