// What the computer player hears of its side: units and buildings made and lost, constructions and bridge pieces
// lost, productions removed, research done, count limits changed, and the side's elimination. The notices keep the
// catalogues, counts, loss memories and rebuild lists up to date and hand the losses to the defence dispatch.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/services/MarkupEscape.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>

namespace
{

// The upper half of a type id is its category: 0x00120034 and 0x00120077 both give 0x00120000.
constexpr uint32_t CategoryMask = 0xFFFF0000u;
// Both masks share the bits 0x111, so a test for any common bit would take one class for the
// other. RecordHasClass therefore asks for all bits of a mask.
constexpr uint32_t BuildingClassBits = 0x10111;
constexpr uint32_t UnitClassBits = 0x300111;
// Buildings of kind 3 or 4 whose type carries this flag stay out of the building list.
constexpr uint32_t TypeFlagUnlisted = 0x20000;
// The building list holds gates (3), bridge gates (4) and towers (5).
constexpr int32_t KindGate = 3;
constexpr int32_t KindBridgeGate = 4;
constexpr int32_t KindTower = 5;
// The bridge-loss memory: base radius, maximum radius and lifetime in ticks.
constexpr int32_t LossBaseRadius = 6;
constexpr int32_t LossMaxRadius = 10;
constexpr int32_t BridgeLossLifetime = 1200;
// A bridge piece goes back to its order at most this many times, and not where more losses are remembered.
constexpr int32_t MaxBridgeRepeats = 3;
constexpr int32_t MaxBridgeLosses = 3;
// A passive object of this kind is a bridge piece; its builder number says who follows it.
constexpr int32_t PassiveKindBridge = 4;
constexpr int32_t PieceOfTheMap = -1;
constexpr int32_t PieceNotFollowed = -2;
constexpr int32_t BridgeKindRebuilt = 1;
constexpr int32_t BridgeKindCrossing = 2;
// Unit removals by death (1) and by removal (2) are losses; gifts (3) and other ways (4) are not.
constexpr int32_t RemovedByDeath = 1;
constexpr int32_t RemovedByRemoval = 2;

// A missing object reads as -1, so a handler can record its call before it checks the pointer.
int32_t NoticeTypeOf(const CGeneric* object)
{
    return object != nullptr ? object->GetTypeId() : -1;
}

uint32_t CategoryOf(int32_t type)
{
    return static_cast<uint32_t>(type) & CategoryMask;
}

// A negative id gives no record. The callers accept null: RecordHasClass then answers false and
// OnConstructionLost takes kind 0.
const CParRecord* RecordOfType(int32_t type)
{
    return type < 0 ? nullptr : CParamDatabase::Instance().GetRecord(type);
}

bool RecordHasClass(const CParRecord* record, uint32_t bits)
{
    return record != nullptr && (static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)) & bits) == bits;
}

// The place of an object: its cell and level.
CShort3 PlaceOf(const CGeneric& object)
{
    const CShort3& at = object.GetPosition();
    return CShort3(static_cast<int16_t>(at.GetCellX()), static_cast<int16_t>(at.GetCellY()),
                   static_cast<int16_t>(at.GetLevel()));
}

int32_t BuildingKindOf(const CGeneric* object)
{
    // Anything that is not a building, null included, gives 0, which matches none of the kinds
    // above.
    const auto* building = dynamic_cast<const CBuilding*>(object);
    return building != nullptr ? building->GetKind() : 0;
}

// Whether the side keeps the building in its building list: towers, and gates whose type does not leave them out.
bool IsListedBuilding(const CGeneric* object)
{
    const auto* building = dynamic_cast<const CBuilding*>(object);
    if (building == nullptr)
        return false;
    const int32_t kind = building->GetKind();
    if (kind == KindTower)
        return true;
    return (kind == KindGate || kind == KindBridgeGate) && (building->GetTypeFlags() & TypeFlagUnlisted) == 0;
}

// A counter at 0 stays there, so a unit that was never counted as ordered cannot push it negative.
void LowerNotBelowZero(int32_t& value)
{
    value = std::max(value - 1, 0);
}

// Cell distance of the computer player: the longer axis and half the shorter.
int32_t CellDistance(int32_t dx, int32_t dy)
{
    // Works on integers, so the half is cut: 4 and -3 give 4 + 3 / 2 = 5.
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

} // namespace

// The common gate of the handlers that change planning data. Until the set-up is over it answers
// false, so a handler that must work earlier has to make its own test before asking here.
bool CAIPlayer::HearsNotifications() const
{
    return IsComputer() != 0 && (m_dwState & StateInGame) != 0 && (m_dwFeatures & FeatureAIOn) != 0 &&
           (m_dwState & (StateSkipStep | StateSetUpPending)) == 0;
}

// The last two arguments say what was lost: 1, 0 for a building, construction or bridge piece, 0,
// 1 for a unit. With the task switch off the loss is still remembered by the callers, but no
// defender is sent.
void CAIPlayer::ReportLoss(int32_t x, int32_t y, int32_t level, int32_t forBuilding, int32_t forUnit)
{
    if ((m_dwTaskSwitches & TaskReportLosses) != 0)
        SendDefenderTo(x, y, level, forBuilding, forUnit);
}

// Goes over the unit types whose producer belongs to the category. It reads each entry's count, so
// callers must bring the counts up to date first.
void CAIPlayer::RecomputeCategoryLimits(uint32_t category)
{
    if (m_pPlayer == nullptr)
        return;
    for (CAIUnitType& entry : m_aUnitTypes)
    {
        // The test for -1 is needed because -1 masked gives 0xFFFF0000, which would pass for a
        // real category.
        if (entry.producer != -1 && CategoryOf(entry.producer) == category)
            m_pPlayer->GetBuildRoom(static_cast<int32_t>(entry.type), entry.count, entry.limitA, entry.limitB);
    }
}

// A source means the unit came out of production; without one it arrived some other way and the
// production counters must not move. With count 4 and inProduction 1, a produced unit leaves 5 and
// 0, any other leaves 5 and 1.
void CAIPlayer::OnUnitCreated(CGeneric* unit, CGeneric* source)
{
    RecordStubCall("CAIPlayer::OnUnitCreated %d %d", NoticeTypeOf(unit), NoticeTypeOf(source));
    if (unit == nullptr || !HearsNotifications())
        return;
    CAIUnitType key;
    key.type = static_cast<uint32_t>(unit->GetTypeId());
    const int32_t at = m_aUnitTypes.Find(key);
    if (at >= 0)
    {
        ++m_aUnitTypes[at].count;
        if (source != nullptr)
            LowerNotBelowZero(m_aUnitTypes[at].inProduction);
    }
    // The producer is the source's own type if there is one, otherwise the type the side names as
    // producer of this unit. It stays -1 if neither is known, and then no limits are recomputed.
    int32_t producer = -1;
    if (source != nullptr)
    {
        CAIProdCount countKey;
        countKey.type = key.type;
        const int32_t counted = m_aProdCounts.Find(countKey);
        if (counted >= 0)
        {
            // The unit moves from ordered to produced, so the two counters together keep the same
            // sum unless ordered was already 0.
            LowerNotBelowZero(m_aProdCounts[counted].ordered);
            ++m_aProdCounts[counted].produced;
        }
        producer = source->GetTypeId();
    }
    else if (m_pPlayer != nullptr)
        producer = m_pPlayer->FindTypeOverride(unit->GetTypeId(), unit->GetTypeRecord());
    // Has to follow the count change above, since the new limits are worked out from entry.count.
    if (producer != -1)
        RecomputeCategoryLimits(CategoryOf(producer));
    AdoptNewUnit(unit, source);
}

// The count drops however the unit left, because the side no longer has it. Only kinds 1 and 2 go
// on to the defence: a unit given away lowers the count but calls nobody to its place.
void CAIPlayer::OnUnitDestroyed(CGeneric* unit, int32_t kind)
{
    RecordStubCall("CAIPlayer::OnUnitDestroyed %d %d", NoticeTypeOf(unit), kind);
    if (unit == nullptr || !HearsNotifications())
        return;
    CAIUnitType key;
    key.type = static_cast<uint32_t>(unit->GetTypeId());
    const int32_t at = m_aUnitTypes.Find(key);
    if (at >= 0)
        --m_aUnitTypes[at].count;
    // No source is passed on a loss, so the producer is looked up from the unit's type and record.
    const int32_t producer =
        m_pPlayer != nullptr ? m_pPlayer->FindTypeOverride(unit->GetTypeId(), unit->GetTypeRecord()) : -1;
    if (producer != -1)
        RecomputeCategoryLimits(CategoryOf(producer));
    if (kind == RemovedByDeath || kind == RemovedByRemoval)
    {
        const CShort3 place = PlaceOf(*unit);
        ReportLoss(place.x, place.y, place.z, 0, 1);
    }
}

// A silent notice changes nothing at all. The list and the tower counter have different
// conditions: a tower made while the set-up is pending enters m_aBuildings here but is not counted
// here.
void CAIPlayer::OnBuildingCreated(CGeneric* building, int32_t value, int32_t silent)
{
    RecordStubCall("CAIPlayer::OnBuildingCreated %d %d %d", NoticeTypeOf(building), value, silent);
    if (building == nullptr || silent != 0)
        return;
    // The building list is kept from the start, before the set-up.
    if (IsComputer() != 0 && IsInGame() && IsSwitchedOn() && IsListedBuilding(building))
        m_aBuildings.AddObject(building);
    if (!HearsNotifications())
        return;
    // This building may be a producer, so the limits of the unit types made by its category are
    // worked out again.
    RecomputeCategoryLimits(CategoryOf(building->GetTypeId()));
    if (BuildingKindOf(building) == KindTower)
        ++m_nKind5Buildings;
}

// Works in two stages like OnBuildingCreated: the list entry goes even while the set-up is
// pending, while the limits, memories and tower counter change only behind HearsNotifications.
void CAIPlayer::OnBuildingDestroyed(CGeneric* building, int32_t value, int32_t silent)
{
    RecordStubCall("CAIPlayer::OnBuildingDestroyed %d %d %d", NoticeTypeOf(building), value, silent);
    // A building taken by capture stays in the list until a task drops it.
    if (building == nullptr || silent != 0)
        return;
    if (IsComputer() != 0 && IsInGame() && IsSwitchedOn())
    {
        // Buildings that IsListedBuilding turned down were never added, so not finding one is
        // normal.
        const int32_t at = m_aBuildings.FindObject(building);
        if (at >= 0)
            m_aBuildings.RemoveAt(at);
    }
    if (!HearsNotifications())
        return;
    const uint32_t category = CategoryOf(building->GetTypeId());
    RecomputeCategoryLimits(category);
    RecordLossPoint(building);
    const CShort3 place = PlaceOf(*building);
    const int32_t kind = BuildingKindOf(building);
    RememberLostBuilding(category, kind, place, building->GetDirection().x);
    // The category is noted only if recording is on and the second flag, which overrides it, is
    // off.
    if ((m_dwFeatures & FeatureRecordLostCategories) != 0 && (m_dwFeatures & FeatureNoLostCategories) == 0)
        m_aLostCategories.Add(static_cast<int32_t>(category));
    if (kind == KindTower)
        --m_nKind5Buildings;
    ReportLoss(place.x, place.y, place.z, 1, 0);
}

// The fourth value is handed on as the direction of the lost construction.
void CAIPlayer::OnBuildingEvent(int32_t x, int32_t y, int32_t z, int32_t value, int32_t type, CGeneric* building)
{
    RecordStubCall("CAIPlayer::OnBuildingEvent %d %d %d %d %d %d", x, y, z, value, type, NoticeTypeOf(building));
    OnConstructionLost(x, y, z, value, type, building);
}

// Remembers a lost construction much as OnBuildingDestroyed does a finished building, but leaves
// m_aBuildings, the category limits and the tower counter alone.
void CAIPlayer::OnConstructionLost(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t type, CGeneric* site)
{
    if (!HearsNotifications())
        return;
    RecordLossPoint(site);
    const CShort3 place(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    const uint32_t category = CategoryOf(type);
    // The kind is read from the type's record and not from the site object. Without a record it is
    // 0, so the loss is remembered as no gate or tower.
    const CParRecord* record = RecordOfType(type);
    const int32_t kind = record != nullptr ? record->GetIntOr(BuildingTypeFields::Kind, 0) : 0;
    // Only the low byte of the direction is kept, so 256 becomes 0 and -1 becomes 255.
    RememberLostBuilding(category, kind, place, static_cast<uint8_t>(direction & 0xFF));
    if ((m_dwFeatures & FeatureRecordLostCategories) != 0 && (m_dwFeatures & FeatureNoLostCategories) == 0)
        m_aLostCategories.Add(static_cast<int32_t>(category));
    ReportLoss(x, y, level, 1, 0);
}

void CAIPlayer::OnFoundationRemoved(CGeneric* foundation)
{
    RecordStubCall("CAIPlayer::OnFoundationRemoved %d", NoticeTypeOf(foundation));
    OnBridgeConstructionLost(foundation);
}

// A lost bridge construction is first offered to the bridge orders, which lay it again from their
// pending list. If no order takes it back, it goes to one of the missing-site lists, chosen by
// placement class and allowed by the matching feature flag.
void CAIPlayer::OnBridgeConstructionLost(CGeneric* construction)
{
    // The cast also gives null for a null construction, so no separate check is needed.
    const auto* passive = dynamic_cast<const CPassive*>(construction);
    if (passive == nullptr || !HearsNotifications() || passive->GetKind() != PassiveKindBridge)
        return;
    CInt4 rect;
    passive->GetFootprintRect(rect);
    int32_t x = 0;
    int32_t y = 0;
    // The rectangle's corner is turned into a placement cell, because that is the form compared
    // with the positions in the orders.
    GetPlacementCell(rect.left, rect.top, x, y);
    const CShort3 cell(static_cast<int16_t>(x), static_cast<int16_t>(y),
                       static_cast<int16_t>(passive->GetPosition().GetLevel()));
    // Must come before the loop over the orders: the loss just remembered counts towards the limit
    // tested there. The first three losses remembered at a place let the piece go back, while a
    // fourth tick in the list keeps it out.
    RememberPlace(cell, LossBaseRadius, LossMaxRadius, BridgeLossLifetime, m_aBridgeLossMemory);
    // A piece of a bridge order goes back to the order's pending positions, unless it came back too often or too
    // many losses are remembered there.
    bool putBack = false;
    for (CAIOrder& order : m_aOrders)
    {
        if (order.kind != CAIOrder::KindBridge)
            continue;
        // The index moves on only when the entry stays. After RemoveAt the next position slides
        // into the same index and would be skipped otherwise.
        for (int32_t i = 0; i < order.done.GetSize();)
        {
            const CShort3 position = order.done[i];
            // The counter belongs to the whole order, not to one piece. At 3 a piece still goes
            // back and raises it to 4; after that no piece of this order returns.
            if (position.x != cell.x || position.y != cell.y || position.z != cell.z ||
                order.repeatCount > MaxBridgeRepeats)
            {
                ++i;
                continue;
            }
            const int32_t place = FindRememberedPlace(position, m_aBridgeLossMemory);
            if (place >= 0 && m_aBridgeLossMemory[place].ticks.GetSize() > MaxBridgeLosses)
            {
                ++i;
                continue;
            }
            ++order.repeatCount;
            // The piece goes to the front, ahead of the positions still waiting. The position is a
            // copy, so it remains valid when its entry is removed from the done list.
            order.pending.InsertAt(0, position);
            order.done.RemoveAt(i);
            putBack = true;
        }
        // The first order that takes the piece back ends the search, so a later order does not lay
        // it a second time.
        if (putBack)
            break;
    }
    // Reached by pieces that match no order and by those refused for too many repeats or losses.
    if (!putBack)
    {
        const int32_t bridgeKind = passive->GetPlacementClass();
        if (bridgeKind == BridgeKindRebuilt && (m_dwFeatures & FeatureRebuildBridges) != 0)
            AddToSites(cell, rect, m_aMissingSites1);
        else if (bridgeKind == BridgeKindCrossing && (m_dwFeatures & FeatureCrossingBridges) != 0)
            AddToSites(cell, rect, m_aMissingSites2);
    }
    // The defence hears of the loss whether or not the piece will be rebuilt.
    ReportLoss(cell.x, cell.y, cell.z, 1, 0);
}

void CAIPlayer::OnPassive(CGeneric* object)
{
    // The structure lists go by the player that placed the structure and its placement class.
    const auto* passive = dynamic_cast<const CPassive*>(object);
    RecordStubCall("CAIPlayer::OnPassive %d %d %d", NoticeTypeOf(object),
                   passive != nullptr ? static_cast<int32_t>(passive->GetPlacedBy()) : -1,
                   passive != nullptr ? static_cast<int32_t>(passive->GetPlacementClass()) : 0);
    OnBridgePieceLost(object);
}

// Sorts a lost piece by who placed it. Pieces of the map, whatever their class, and own pieces of
// class 1 go to the first list; own pieces of class 2 go to the second. Each way needs its feature
// flag, and without it the place is not remembered either.
void CAIPlayer::OnBridgePieceLost(CGeneric* piece)
{
    auto* passive = dynamic_cast<CPassive*>(piece);
    if (passive == nullptr || !HearsNotifications())
        return;
    const int32_t builder = passive->GetPlacedBy();
    if (builder == PieceNotFollowed)
        return;
    const int32_t own = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1;
    const int32_t bridgeKind = passive->GetPlacementClass();
    const CShort3 place = PlaceOf(*passive);
    if ((builder == PieceOfTheMap || (builder == own && bridgeKind == BridgeKindRebuilt)) &&
        (m_dwFeatures & FeatureRebuildBridges) != 0)
    {
        RememberPlace(place, LossBaseRadius, LossMaxRadius, BridgeLossLifetime, m_aBridgeLossMemory);
        AddPieceToSites(passive, m_aMissingSites1);
    }
    else if (builder == own && bridgeKind == BridgeKindCrossing && (m_dwFeatures & FeatureCrossingBridges) != 0)
    {
        RememberPlace(place, LossBaseRadius, LossMaxRadius, BridgeLossLifetime, m_aBridgeLossMemory);
        AddPieceToSites(passive, m_aMissingSites2);
    }
    // A lost piece of the map may be noted for rebuilding, but only an own piece calls a defender.
    if (builder == own)
        ReportLoss(place.x, place.y, place.z, 1, 0);
}

// Only records the call; the counters for a finished unit are changed in OnUnitCreated.
void CAIPlayer::OnUnitProduced(int32_t typeId, CGeneric* unit)
{
    RecordStubCall("CAIPlayer::OnUnitProduced %d %d", typeId, NoticeTypeOf(unit));
}

// Undoes the expectation of a unit that will not come: inProduction and ordered each drop by one,
// not below 0, while count and produced stay. With 2 ordered and 5 produced, 1 and 5 remain.
void CAIPlayer::OnProductionRemoved(int32_t unitType, CGeneric* building)
{
    RecordStubCall("CAIPlayer::OnProductionRemoved %d %d", unitType, NoticeTypeOf(building));
    if (!HearsNotifications())
        return;
    CAIUnitType key;
    key.type = static_cast<uint32_t>(unitType);
    const int32_t at = m_aUnitTypes.Find(key);
    if (at >= 0)
        LowerNotBelowZero(m_aUnitTypes[at].inProduction);
    CAIProdCount countKey;
    countKey.type = key.type;
    const int32_t counted = m_aProdCounts.Find(countKey);
    if (counted >= 0)
        LowerNotBelowZero(m_aProdCounts[counted].ordered);
}

void CAIPlayer::OnResearchAdded(int32_t researchId)
{
    RecordStubCall("CAIPlayer::OnResearchAdded %d", researchId);
    OnResearchDone(researchId);
}

// The id is not used: all unit types in the catalogue are rated again, whatever the research was.
void CAIPlayer::OnResearchDone(int32_t)
{
    if (!HearsNotifications())
        return;
    for (CAIUnitType& entry : m_aUnitTypes)
        RateUnitType(entry);
}

// A nonzero set brings the type into its catalogue or refreshes it, and 0 takes it out. The
// record's class picks the catalogue: buildings are kept by category, units by full type id. A
// type with no record, or of neither class, is ignored.
void CAIPlayer::OnLimitChanged(int32_t typeId, int32_t set)
{
    RecordStubCall("CAIPlayer::OnLimitChanged %d %d", typeId, set);
    if (!HearsNotifications())
        return;
    const CParRecord* record = RecordOfType(typeId);
    if (RecordHasClass(record, BuildingClassBits))
    {
        CAIBuildingType key;
        key.category = CategoryOf(typeId);
        const int32_t at = m_aBuildingTypes.Find(key);
        if (set != 0 && at < 0)
        {
            // The catalogue measures the rest of the record; its key is the category. A category without a
            // template stays out.
            if (MeasureBuildingType(typeId, key) >= 0)
            {
                // The category is set again after the measuring because InsertSorted places the
                // entry by it, and the later Find calls depend on that order.
                key.category = CategoryOf(typeId);
                m_aBuildingTypes.InsertSorted(key);
            }
        }
        else if (set == 0 && at >= 0)
            m_aBuildingTypes.RemoveAt(at);
        // Runs after the building catalogue is up to date, and also when the entry was already
        // there or already gone.
        RecheckUnitTypes(static_cast<int32_t>(CategoryOf(typeId)));
        return;
    }
    if (!RecordHasClass(record, UnitClassBits))
        return;
    CAIUnitType key;
    key.type = static_cast<uint32_t>(typeId);
    const int32_t at = m_aUnitTypes.Find(key);
    if (set == 0)
    {
        if (at >= 0)
            m_aUnitTypes.RemoveAt(at);
        return;
    }
    if (at >= 0)
    {
        // A type already in the catalogue keeps its entry and its count; only the limits are
        // refreshed.
        RefreshUnitLimits(m_aUnitTypes[at], m_aUnitTypes[at].count);
        return;
    }
    // A new type needs a known producer. This also covers a missing side, since the producer is
    // then -1, so m_pPlayer can be used freely below.
    const int32_t producer = m_pPlayer != nullptr ? m_pPlayer->FindTypeOverride(typeId, record) : -1;
    if (producer == -1)
        return;
    int32_t groupBuildings = 0;
    const int32_t group = m_pPlayer->FindProductionGroup(producer, nullptr);
    if (group >= 0)
        groupBuildings = m_pPlayer->m_aProductionGroups[group].buildingCount;
    // The type enters if its producer may be built or already stands: limit 0 with 2 buildings in
    // the group is enough, limit 0 with none is not.
    if (m_pPlayer->GetCountLimit(producer) < 1 && groupBuildings < 1)
        return;
    // The producer is filled in before FillUnitType so that it is there for the call. The type id
    // is set again afterwards because it is the key of the sorted list.
    key.producer = producer;
    FillUnitType(typeId, key);
    key.type = static_cast<uint32_t>(typeId);
    m_aUnitTypes.InsertSorted(key);
}

// Does not ask HearsNotifications, so it works during set-up too. Clearing StateInGame makes that
// gate answer false from here on, and a second call finds the bit gone and shows no second
// message.
void CAIPlayer::OnEliminated(int32_t announce)
{
    RecordStubCall("CAIPlayer::OnEliminated %d", announce);
    CLocalPlayer* controller = CGame::GetLocalController();
    if (m_pPlayer != nullptr && IsInGame())
    {
        m_dwState &= ~StateInGame;
        const CGamePlayer* side = m_pPlayer->GetGamePlayer();
        // With no local controller the message is still shown; with one, it is held back once the
        // game end is on screen.
        if (announce != 0 && side != nullptr && (controller == nullptr || controller->IsGameEndShown() == 0))
        {
            // The name may come from another machine: its brackets show as typed.
            CWStr text;
            TranslateFormat(text, g_bRPGGame != 0 ? "translateEliminatedRPGMessage" : "translateEliminatedMessage",
                            EscapeMarkup(side->m_name));
            InterfaceService().ShowGameMessage(text);
        }
    }
    // Called even when the message was skipped or the side had already left the game.
    if (controller != nullptr)
        controller->OnGameEnd();
}

// ---- Place memories ----

int32_t FindRememberedPlace(const CShort3& cell, const CAIPlaceMemory& memory)
{
    // The first match in list order wins, even if a later place lies nearer. Levels must be equal
    // and the edge counts as inside: with radius 6, an offset of 5 and 3 gives 6 and matches, 5
    // and 4 gives 7 and does not.
    for (int32_t i = 0; i < memory.GetSize(); ++i)
    {
        const CAIPlace& place = memory[i];
        if (place.centre.z == cell.z && place.radius >= CellDistance(cell.x - place.centre.x, cell.y - place.centre.y))
            return i;
    }
    return -1;
}

// Adds a loss to the place that covers the cell, or opens a new place around it. The radii and
// lifetime passed in are used only for a new place; an existing one keeps its own.
void CAIPlayer::RememberPlace(const CShort3& cell, int32_t baseRadius, int32_t maxRadius, int32_t lifetime,
                              CAIPlaceMemory& memory)
{
    int32_t at = FindRememberedPlace(cell, memory);
    if (at < 0)
    {
        CAIPlace place;
        place.centre = cell;
        place.baseRadius = baseRadius;
        place.radius = baseRadius;
        place.maxRadius = maxRadius;
        place.lifetime = lifetime;
        at = memory.Add(std::move(place));
    }
    else
    {
        CAIPlace& place = memory[at];
        const int32_t distance = CellDistance(cell.x - place.centre.x, cell.y - place.centre.y);
        // The centre stays put and the radius only grows, up to its maximum. With base 6 and
        // maximum 10, a loss at distance 3 widens the place to 9, and one at distance 6 would ask
        // for 12 and gets 10.
        place.radius = std::min(std::max(place.radius, place.baseRadius + distance), place.maxRadius);
    }
    // Both branches end here, so a place holds one tick for each loss added to it, a new one
    // starting with its first. The number of ticks is what OnBridgeConstructionLost compares with
    // its limit.
    memory[at].ticks.Add(static_cast<int32_t>(g_nGameTick.load()));
}
