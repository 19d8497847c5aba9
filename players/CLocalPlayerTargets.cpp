// What the selection could do with the cell or the object under the cursor: the target table, the target kind of
// cells and objects, and the action code a click there would have.
#include "app/state/GameFlowValues.h"
#include "editor/services/CEditorService.h"
#include "objects/CBuilding.h"
#include "objects/CGhostObject.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/LocalPlayerTargets.h"
#include "script/mission/CAIW.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MapVisibility.h"

#include <algorithm>

namespace
{

enum class Relation
{
    // Also the answer of RelationOf when the object has no owner, the controller has no side, or
    // no mask contains the owner's bit.
    Own,
    Enemy,
    Neutral,
    Ally,
};

bool HasClass(const CGeneric* object, uint32_t id)
{
    return IsA(object->GetClassId(), id);
}

// An object without a type record counts as having no flags.
uint32_t TargetFlagsOf(const CGeneric* object)
{
    const CParRecord* record = object->GetTypeRecord();
    return record != nullptr ? static_cast<uint32_t>(record->GetInt(TargetTypeFields::TargetFlags)) : 0;
}

bool IsDamaged(CGeneric* object)
{
    return object->GetHitPoints() < object->GetMaxHitPoints();
}

bool IsSelectedObject(CGeneric* object)
{
    auto* active = dynamic_cast<CActive*>(object);
    return active != nullptr && active->IsSelected() != 0;
}

// One word with two parts: the low four bits are the kind, and the PassiveFlag bits lie above
// them, so callers mask with 0xF before comparing kinds.
int32_t PassiveKindWord(const CGeneric* object)
{
    const CParRecord* record = object->GetTypeRecord();
    return record != nullptr ? record->GetInt(CPassive::FieldPassiveKind) : 0;
}

constexpr uint32_t PassiveFlag400 = 0x400;
constexpr uint32_t PassiveFlagBreakable = 0x80000;
constexpr uint32_t PassiveFlagShootable = 0x100000;

bool IsGateKind(int32_t kind)
{
    return kind == CBuilding::KindGate || kind == CBuilding::KindBridgeGate;
}

} // namespace

namespace targets
{

// UnitKindOf uses this to leave out trading and damage for a flyer that is not landed.
bool IsBusyFlyer(CGeneric* object)
{
    // The same test by which the filtered cell look-up passes over a flyer in the air.
    return object != nullptr && object->IsFlyingKind() != 0 && object->IsLandedFlyer() == 0;
}

bool PassesTradeTest(CGeneric* object)
{
    auto* character = dynamic_cast<CRPGUnit*>(object);
    return character != nullptr && character->CanBeTradedWith() != 0;
}

// Answers 1 when at least one selected character could take up the artefact holder in this cell or
// lay something into it, and 0 otherwise, also when the cell has no holder.
int32_t ArtefactKindAt(CLocalPlayer& controller, int32_t x, int32_t y, int32_t level)
{
    CArtefactHolder* holder = FindArtefactHolderAt(x, y, level);
    if (holder == nullptr)
        return 0;
    std::vector<CRPGUnit*> characters;
    for (CGeneric* object : controller.GetSelection(controller.m_nWorld))
    {
        if (auto* character = dynamic_cast<CRPGUnit*>(object))
            characters.push_back(character);
    }
    // A character that can carry it takes it up.
    if (holder->IsEmptyOfKind() != 0)
    {
        for (CRPGUnit* character : characters)
        {
            // The sum is made in 64 bits so that it cannot overflow. A weight that just reaches
            // the limit still fits: 40 carried plus 10 is allowed at a maximum of 50.
            if (int64_t{character->GetInventoryWeight()} + holder->GetItemWeight() <=
                character->GetMaxInventoryWeight())
                return 1;
        }
    }
    // With Shift, a character that handles its kind lays its own into it.
    if (IsFillable(holder))
    {
        for (CRPGUnit* character : characters)
        {
            // A holder of kind 1 asks for one ability, and all other kinds ask for the other.
            const int32_t handles = holder->GetHolderKind() == 1 ? character->CanPlaceHolderKind1()
                                                                 : character->CanPlaceHolderKind3();
            if (handles != 0)
                return 1;
        }
    }
    return 0;
}

// Depends on the Shift key at the time of the call, so the kind found for the same cell can change
// without the mouse moving.
bool IsFillable(CArtefactHolder* holder)
{
    return holder != nullptr && InterfaceService().IsShiftDown() && holder->IsFilled() == 0 &&
           holder->IsOpenForDeposit() != 0;
}

} // namespace targets

namespace
{

// The masks are tried in the order enemy, neutral, ally, and the first that contains the owner's
// bit decides.
Relation RelationOf(const CLocalPlayer& controller, CGeneric* object)
{
    CPlayer* owner = object->GetPlayer();
    const CGamePlayer* side = controller.GetGamePlayer();
    if (owner == nullptr || side == nullptr || owner->GetNumber() == controller.m_nSlot)
        return Relation::Own;
    const uint16_t bit = owner->GetIff();
    if ((side->m_enemy & bit) != 0)
        return Relation::Enemy;
    if ((side->m_neutral & bit) != 0)
        return Relation::Neutral;
    if ((side->m_alliance & bit) != 0)
        return Relation::Ally;
    return Relation::Own;
}

// Stricter than Relation::Own: an object without an owner is not the controller's, though
// RelationOf calls it Own.
bool IsControllersOwn(const CLocalPlayer& controller, CGeneric* object)
{
    const CPlayer* owner = object->GetPlayer();
    return owner != nullptr && owner->GetNumber() == controller.m_nSlot;
}

// Picks the kind number under which the target table holds the action for a building. For own
// buildings most numbers come in pairs, the second being the damaged state, so 22 is an intact
// refinery and 23 a damaged one.
int32_t BuildingKindOf(CLocalPlayer& controller, CBuilding* building)
{
    const int32_t kind = building->GetKind();
    const uint32_t flags = building->GetTypeFlags();
    const int32_t damaged = IsDamaged(building) ? 1 : 0;
    const bool tower = building->HasTowerUnit() != 0;
    // An empty tower or gate that others may be able to use; these get the numbers from 33 and 36
    // when the relation is not Own.
    const bool towerKind = kind == CBuilding::KindTower && !tower && (flags & 0x8000) == 0;
    const bool gateKind = IsGateKind(kind) && (flags & BuildingTypeFields::FlagUnmannedGate) == 0 && !tower &&
                          (flags & BuildingTypeFields::FlagKeepsOwner) == 0;
    const Relation relation = RelationOf(controller, building);
    if (relation == Relation::Own)
    {
        const bool own = IsControllersOwn(controller, building);
        if (kind == CBuilding::KindSite)
        {
            // A site being sold or dismantled is taken like an ordinary intact building, before
            // its linked building is looked at.
            if ((building->m_bySpecial & (CBuilding::SpecialSelling | CBuilding::SpecialDismantling)) != 0)
                return 20;
            // A site of a wall segment is told apart.
            auto* final = dynamic_cast<CBuilding*>(building->GetLinkedBuilding());
            return final != nullptr && final->GetKind() == CBuilding::KindWall ? 44 : 43;
        }
        if (kind == CBuilding::KindRefinery)
            return 22 + damaged;
        // 26 and 27 are towers with a unit inside, 24 and 25 empty ones. An empty tower with bit
        // 0x8000 that is not the controller's falls through to the plain 20 or 21.
        if (kind == CBuilding::KindTower)
        {
            if (tower)
                return 26 + damaged;
            if (own || (flags & 0x8000) == 0)
                return 24 + damaged;
        }
        // The same pattern as for towers: 30 and 31 with a unit, 28 and 29 without. ClassifyObject
        // relies on 26, 27, 30 and 31 to recognise the manned ones.
        if (IsGateKind(kind) && (flags & BuildingTypeFields::FlagUnmannedGate) == 0)
        {
            if (tower)
                return 30 + damaged;
            if (own || (flags & BuildingTypeFields::FlagKeepsOwner) == 0)
                return 28 + damaged;
        }
        return 20 + damaged;
    }
    const CPlayer* owner = building->GetPlayer();
    const int32_t number = controller.m_nSlot;
    // The owner must be number 13, and one of the building's two stored numbers must be the
    // controller's slot.
    const bool claimed = owner != nullptr && owner->GetNumber() == 13 &&
                         (building->m_byIff == number || building->m_byIffTower == number);
    if (towerKind || gateKind)
    {
        // Offsets from the base: +2 for a damaged ally, +1 for a damaged neutral one that is
        // claimed, none otherwise. A damaged allied tower is thus 33 + 2 = 35 and a gate 36 + 2 =
        // 38.
        const int32_t base = towerKind ? 33 : 36;
        if (relation == Relation::Ally)
            return damaged != 0 ? base + 2 : base;
        if (relation == Relation::Neutral && damaged != 0 && claimed)
            return base + 1;
        return base;
    }
    const bool closed = building->IsClosedGroup();
    if (relation == Relation::Ally)
        return damaged != 0 ? 32 : 39;
    // The second-group flag makes an enemy building count like a neutral one. Closed groups get 39
    // or 41 and the rest 40 or 42; GhostKindOf depends on this distance of 2.
    if (relation == Relation::Neutral || (TargetFlagsOf(building) & TargetTypeFields::FlagSecondGroup) != 0)
        return closed ? 39 : 40;
    return closed ? 41 : 42;
}

int32_t UnitKindOf(CLocalPlayer& controller, CMoveable* unit, bool busy)
{
    const Relation relation = RelationOf(controller, unit);
    const bool carrier = unit->TypeCarriesAttachedObject() != 0;
    // Tested before the owner and all else: a unit with this state bit is 17 for everybody.
    if ((unit->m_dwUnitState & CMoveable::StateMoving) != 0)
        return 17;
    if (HasClass(unit, ClassIds::ShopUnit))
        return 18;
    if (!busy && relation == Relation::Neutral && HasClass(unit, ClassIds::RPGUnit) && targets::PassesTradeTest(unit))
        return 19;
    if (relation == Relation::Own)
    {
        // Adds 2 for damage: 7 becomes 9, and 8, the carrier, becomes 10. A busy flyer is treated
        // as undamaged.
        const int32_t damaged = !busy && IsDamaged(unit) ? 2 : 0;
        return (carrier ? 8 : 7) + damaged;
    }
    if (relation == Relation::Ally)
        return 11;
    const bool attached = carrier && unit->GetAttachedObject() != nullptr;
    // Neutral units and those with the second-group flag get 11 to 13, the remaining ones 14 to 16
    // in the same pattern: no carrier, loaded carrier, empty carrier.
    if (relation == Relation::Neutral || (TargetFlagsOf(unit) & TargetTypeFields::FlagSecondGroup) != 0)
        return carrier ? (attached ? 12 : 13) : 11;
    return carrier ? (attached ? 15 : 16) : 14;
}

int32_t PassiveKindOf(CLocalPlayer& controller, CGeneric* object)
{
    const int32_t word = PassiveKindWord(object);
    const int32_t kind = word & 0xF;
    const bool damaged = IsDamaged(object);
    // A holder with something in it is judged by its content and not by its own kind, so this
    // comes before the tests of the kind.
    if (auto* holder = dynamic_cast<C1040211*>(object); holder != nullptr && holder->GetContent() != nullptr)
    {
        const int32_t contentKind = PassiveKindWord(holder->GetContent()) & 0xF;
        return contentKind >= 1 && contentKind <= 4 ? 46 : 45;
    }
    if (HasClass(object, ClassIds::C1040211))
    {
        auto* artefact = static_cast<C1040211*>(object);
        if (kind == 8 || (kind == C1040211::TeleportKind && artefact->IsTeleport()))
            return 54;
        if (kind == 9 || kind == 10)
            return 55;
    }
    if (kind >= 1 && kind <= 4)
    {
        // Damage matters only for breakable objects: those give 57, others 56. Adding 2 for one
        // that the selection can take or fill makes 59 and 58.
        const int32_t base = (word & PassiveFlagBreakable) != 0 && damaged ? 57 : 56;
        float cx = 0;
        float cy = 0;
        // Uses the cell under the cursor and not the object's own; with no cursor cell the object
        // keeps its base kind.
        if (InterfaceService().GetCursorCell(cx, cy) &&
            targets::ArtefactKindAt(controller, static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                                    InterfaceService().GetShownLevel()) != 0)
            return base + 2;
        return base;
    }
    if ((word & PassiveFlag400) != 0 && (object->GetTypeId() & 0xFFFF) != 0)
        return 60;
    const bool breakable = (word & PassiveFlagBreakable) != 0;
    const bool shootable = (word & PassiveFlagShootable) != 0;
    // The order matters: both flags with damage give 53, then shootable alone decides for 52, and
    // breakable without shootable needs damage to give 51. An undamaged object with both flags is
    // 52.
    if (breakable && shootable && damaged)
        return 53;
    if (shootable)
        return 52;
    if (breakable && damaged)
        return 51;
    return 50;
}

// A ghost keeps the kind its object had when last seen: an enemy building whose remembered owner is no enemy now is
// taken like a neutral one, and artefacts count as takeable under the same test as live ones.
int32_t GhostKindOf(CLocalPlayer& controller, CGhostObject& ghost)
{
    int32_t kind = ghost.GetSeenTargetKind();
    if (kind == 41 || kind == 42)
    {
        const CGamePlayer* side = controller.GetGamePlayer();
        const int32_t owner = ghost.GetSeenOwner();
        // The range is tested before the shift, because the owner number becomes a bit position
        // and must lie within the 16 players of the mask.
        const bool enemy = side != nullptr && owner >= 0 && owner < 16 && (side->m_enemy & (1u << owner)) != 0;
        // Moves 41 to 39 and 42 to 40, the numbers BuildingKindOf gives to neutral buildings.
        if (!enemy)
            kind -= 2;
    }
    // 56 becomes 58 and 57 becomes 59, as in PassiveKindOf.
    if (kind == 56 || kind == 57)
    {
        float cx = 0;
        float cy = 0;
        if (InterfaceService().GetCursorCell(cx, cy) &&
            targets::ArtefactKindAt(controller, static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                                    InterfaceService().GetShownLevel()) != 0)
            kind += 2;
    }
    return kind;
}

// The world's active area (mission limit or the console's override) leaves the cursor cell out.
bool CursorOutsideActiveArea(CLocalPlayer& controller)
{
    CW* world = controller.GetWorld();
    CInt4 area = world != nullptr && world->m_script != nullptr ? world->m_script->GetGameRect() : CInt4();
    CInt4 overridden;
    // An override replaces the mission's rectangle completely; the two are not intersected.
    if (EditorService().GetGameRectOverride(overridden) != 0)
        area = overridden;
    // A right or bottom of 0 or less means no limit on that axis; with neither set there is no
    // active area to leave.
    if (area.right <= 0 && area.bottom <= 0)
        return false;
    float fx = 0;
    float fy = 0;
    if (!InterfaceService().GetCursorCell(fx, fy))
        return false;
    const auto x = static_cast<int32_t>(fx);
    const auto y = static_cast<int32_t>(fy);
    // The right edge is exclusive: left 10 and right 50 admit the cells 10 to 49. The bottom edge
    // works the same way.
    if (area.right > 0 && (x < area.left || x >= area.right))
        return true;
    return area.bottom > 0 && (y < area.top || y >= area.bottom);
}

} // namespace

// Fills the table from which ClassifyCell and ClassifyObject read their action codes. It depends
// on the mouse mode and the selection, so it has to be refreshed when they change for the codes to
// fit.
void CLocalPlayer::RefreshTargetTable()
{
    switch (m_nMouseMode)
    {
        case 0:
        {
            CSelectionList*& slot = m_apSelection[static_cast<size_t>(m_nWorld)];
            FirstSelected(slot);
            CGeneric* first = slot != nullptr ? (*slot)[0] : nullptr;
            const CPlayer* owner = first != nullptr ? first->GetPlayer() : nullptr;
            // The first selected object stands for the whole selection: unless its owner shares
            // the player's bit, nothing can be commanded.
            if (owner == nullptr || m_pPlayer == nullptr || owner->GetIff() != m_pPlayer->GetIff())
            {
                m_targetTable = CTargetTable::NothingCommandable();
                return;
            }
            m_targetTable = CTargetTable::OwnSelectionDefault();
            // NextSelected advances the index itself; -1 places it before the first object.
            int32_t index = -1;
            while (NextSelected(slot, index) != 0)
            {
                // Each object fills a fresh default table, which is then merged, so what one
                // object writes does not leak into the table of the next.
                CTargetTable own = CTargetTable::OwnSelectionDefault();
                (*slot)[index]->FillTargetTable(own);
                m_targetTable.Merge(own);
            }
            return;
        }
        case 3:
        case 4:
            m_targetTable.Fill(static_cast<int32_t>(m_dwModeParam1));
            return;
        case 5:
            // Without the second parameter the mode gives code 1 throughout and not the code in
            // the first parameter.
            m_targetTable.Fill(m_dwModeParam2 != 0 ? static_cast<int32_t>(m_dwModeParam1) : 1);
            return;
        case 1:
        case 2:
            m_targetTable.Fill(2);
            return;
        default:
            return;
    }
}

// Both ends of the result are inclusive, which ClassifyCell relies on. The mission's limit or its
// override can narrow the map's rectangle but not widen it.
CInt4 CLocalPlayer::GetPlayableRect() const
{
    CW* world = GetWorld();
    // An empty rectangle: no cell can be at least 0 and at most -1, so ClassifyCell finds all
    // cells outside.
    if (world == nullptr)
        return CInt4(0, 0, -1, -1);
    const int32_t border = g_nGameState.load() == GameStateEditor ? 0 : world->m_nBorder;
    CInt4 limit = world->m_script != nullptr ? world->m_script->GetGameRect() : CInt4();
    CInt4 overridden;
    if (EditorService().GetGameRectOverride(overridden) != 0)
        limit = overridden;
    // Example: a map from 0 to 100 with a border of 5 is playable from 6 to 93, as 100 - 5 - 2 =
    // 93. In the editor the border is 0.
    CInt4 rect(std::max(world->m_rect.left + border + 1, limit.left),
               std::max(world->m_rect.top + border + 1, limit.top), world->m_rect.right - border - 2,
               world->m_rect.bottom - border - 2);
    // The limit's right edge is exclusive, hence the 1: a limit of 60 makes 59 the last column.
    // With 0 or less the map's own edge stays.
    if (limit.right > 0 && rect.right >= limit.right - 1)
        rect.right = limit.right - 1;
    if (limit.bottom > 0 && rect.bottom >= limit.bottom - 1)
        rect.bottom = limit.bottom - 1;
    return rect;
}

// Finds the action code for a cell in fixed order: outside the playable area, hidden, the cell's
// type, artefacts, resources and last plain ground. Without a player the answer is 0.
int32_t CLocalPlayer::ClassifyCell(int32_t x, int32_t y)
{
    if (m_pPlayer == nullptr)
        return 0;
    const CInt4 playable = GetPlayableRect();
    if (x < playable.left || x > playable.right || y < playable.top || y > playable.bottom)
        return 1;
    if (m_pTargetObject == nullptr)
        FirstSelected(m_apSelection[static_cast<size_t>(m_nWorld)]);
    const int32_t level = InterfaceService().GetShownLevel() != 0 ? 1 : 0;
    const CGamePlayer* side = GetGamePlayer();
    const uint16_t bit = side != nullptr ? side->m_iff : 0;
    // Comes before the cell's contents are looked at, so a hidden cell gives the same code
    // whatever lies there. Without a side the bit is 0 and the test fails.
    if ((GetHiddenMask(x, y, level) & bit) != 0 && (m_targetTable.Get(0) == 3 || m_targetTable.Get(3) == 3))
        return 3;
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    int32_t group = 0; // 0 ground, 1 type-6 cells, 2 a table entry of its own
    int32_t entry = 0;
    if (level == 0)
    {
        // Cell types count on the surface only. Those with an entry of their own skip the artefact
        // and resource tests below, and type 13 is answered with 1 without asking the table.
        switch (word & CCellLayers::CellTypeMask)
        {
            case 5:
            case 11:
            case 12:
            case 14:
            case 15:
                group = 2;
                entry = 1;
                break;
            case 6:
                group = 1;
                break;
            case 8:
            case 10:
                group = 2;
                entry = 3;
                break;
            case 9:
                group = 2;
                entry = 4;
                break;
            case 13:
                return 1;
            default:
                break;
        }
    }
    else if ((word & CCellLayers::TunnelDug) == 0)
    {
        // Below ground, a cell that has not been dug is looked up like the first group of surface
        // types.
        group = 2;
        entry = 1;
    }
    int32_t code = 0;
    // An artefact goes before a type-6 cell, and that before resources. Only the low seven bits of
    // the resource value count as its amount.
    if (group == 2)
        code = m_targetTable.Get(entry);
    else if (targets::ArtefactKindAt(*this, x, y, level) != 0)
        code = m_targetTable.Get(6);
    else if (group == 1)
        code = m_targetTable.Get(2);
    else if (level == 0 && (CellLayers().resource[CellIndex(x, y)] & 0x7F) > 0)
        code = m_targetTable.Get(5);
    else
        code = m_targetTable.Get(0);
    return targets::CheckWeatherCode(*this, code, x, y, level);
}

// Passes all codes through except 30, which holds only on the surface and where the world's
// weather test allows it for this player; elsewhere it becomes 1.
int32_t targets::CheckWeatherCode(CLocalPlayer& controller, int32_t code, int32_t x, int32_t y, int32_t level)
{
    if (code != 30)
        return code;
    if (level != 0)
        return 1;
    CW* world = controller.GetWorld();
    return world != nullptr && world->TestWeatherArea(x, y, controller.m_pPlayer, 0) != 0 ? code : 1;
}

// Turns an object into the kind number used as an index into the target table. A null object and
// those that fit no class here get 50, the number of a plain passive object.
int32_t CLocalPlayer::GetTargetKind(CGeneric* object)
{
    if (object == nullptr)
        return 50;
    if (auto* building = dynamic_cast<CBuilding*>(object))
        return BuildingKindOf(*this, building);
    if (auto* unit = dynamic_cast<CMoveable*>(object))
    {
        return UnitKindOf(*this, unit, targets::IsBusyFlyer(unit));
    }
    if (!HasClass(object, ClassIds::Passive))
    {
        if (HasClass(object, ClassIds::C40111))
        {
            // An enemy with the second-group flag is 48 like neutral and allied ones; without it,
            // 49.
            const Relation relation = RelationOf(*this, object);
            if (relation == Relation::Own)
                return 47;
            if (relation == Relation::Enemy && (TargetFlagsOf(object) & TargetTypeFields::FlagSecondGroup) == 0)
                return 49;
            return 48;
        }
        // The remembered number is used only from 7 up to the table's size, since the entries
        // below 7 are those ClassifyCell uses for cells and a larger one would lie outside the
        // table.
        if (auto* ghost = dynamic_cast<CGhostObject*>(object);
            ghost != nullptr && ghost->GetSeenTargetKind() >= 7 && ghost->GetSeenTargetKind() < CTargetTable::Kinds)
            return GhostKindOf(*this, *ghost);
        return 50;
    }
    return PassiveKindOf(*this, object);
}

int32_t CLocalPlayer::ClassifyObject(CGeneric* object)
{
    if (m_pPlayer == nullptr || object == nullptr)
        return 0;
    // Tests the cell under the cursor and not the object's position, so a large object at the edge
    // is judged by the part pointed at.
    if (CursorOutsideActiveArea(*this))
        return 1;
    if (m_pTargetObject == nullptr)
        FirstSelected(m_apSelection[static_cast<size_t>(m_nWorld)]);
    const int32_t kind = GetTargetKind(object);
    int32_t code = m_targetTable.Get(kind);
    // A click on something already selected means something else: 19 for a tower with a unit, 20
    // for such a gate, 21 for a building with the 0x08 bit. These replace the code from the table.
    if (IsSelectedObject(object))
    {
        if (kind == 26 || kind == 27)
            code = 19;
        else if (kind == 30 || kind == 31)
            code = 20;
        else if (auto* building = dynamic_cast<CBuilding*>(object);
                 building != nullptr && (building->m_bySpecial & 0x08) != 0)
            code = 21;
    }
    const CShort3& at = object->GetPosition();
    const int32_t cellX = at.GetCellX();
    const int32_t cellY = at.GetCellY();
    // Code 1 gets a second chance: a passive object on a hidden cell, or one of the kinds 50 to
    // 55, answers 3 where the table has 3 for the matching cell entry.
    if (code == 1)
    {
        const CGamePlayer* side = GetGamePlayer();
        const uint16_t bit = side != nullptr ? side->m_iff : 0;
        if (HasClass(object, ClassIds::Passive) && (GetHiddenMask(cellX, cellY, at.GetLevel()) & bit) != 0 &&
            (m_targetTable.Get(0) == 3 || m_targetTable.Get(3) == 3))
            code = 3;
        else if (kind >= 50 && kind <= 55 && m_targetTable.Get(1) == 3)
            code = 3;
    }
    // Affects code 2 alone; other actions on such an object stay possible.
    if (code == 2 && (TargetFlagsOf(object) & TargetTypeFields::FlagNotClickable) != 0)
        code = 1;
    const bool ghost = HasClass(object, ClassIds::GhostObject);
    // An inactive object, or a ghost whose code is 2, does not answer for itself: the click is
    // then judged by the cell it stands on.
    if ((object->GetFlags() & CGeneric::FlagActive) != 0 && !(ghost && code == 2))
        return targets::CheckWeatherCode(*this, code, cellX, cellY, at.GetLevel());
    return ClassifyCell(cellX, cellY);
}
