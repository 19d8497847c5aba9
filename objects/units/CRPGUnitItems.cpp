// The role-playing unit's inventory: picking artefacts up, using and dropping them, taking equipment off, set pieces
// and their bonus, quick slots, the automatic potions, trade with merchants and the depot.
#include "objects/units/CRPGUnit.h"

#include "app/state/CGame.h"
#include "core/CByte3.h"
#include "objects/CParCategory.h"
#include "objects/CPassive.h"
#include "objects/equipment/CEquipment.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/passive/ArtefactCreation.h"
#include "objects/units/CShopUnit.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rpgitems
{

// The id -1 stands for no type. The helpers built on this one turn a missing record into 0 or a
// fallback, so they can be given unknown ids without a test beforehand.
const CParRecord* Record(int32_t typeId)
{
    return typeId != -1 ? GetParamRecord(typeId) : nullptr;
}

uint32_t ClassOf(int32_t typeId)
{
    const CParRecord* record = Record(typeId);
    return record != nullptr ? static_cast<uint32_t>(record->GetInt(0)) : 0;
}

uint32_t FlagsOf(int32_t typeId)
{
    const CParRecord* record = Record(typeId);
    return record != nullptr ? static_cast<uint32_t>(record->GetIntOr(C14040211::FieldArtefactFlags, 0)) : 0;
}

int32_t IntOf(int32_t typeId, int32_t field, int32_t fallback)
{
    const CParRecord* record = Record(typeId);
    return record != nullptr ? record->GetIntOr(field, fallback) : fallback;
}

bool IsConsumable(int32_t typeId)
{
    return IsA(ClassOf(typeId), ClassIds::C14040211);
}

bool IsTeaching(int32_t typeId)
{
    return IsA(ClassOf(typeId), ClassIds::C34040211);
}

bool IsHolder(int32_t typeId)
{
    return IsA(ClassOf(typeId), ClassIds::ArtefactHolder);
}

bool IsCarriedKind(int32_t typeId)
{
    return IsConsumable(typeId) || IsHolder(typeId);
}

// The weight of one carried artefact (consumables and holders only).
int32_t WeightOf(int32_t typeId)
{
    return IsCarriedKind(typeId) ? IntOf(typeId, TradedItemFields::Weight, 0) : 0;
}

// Both a type that teaches nothing and a teaching type without the field give -1, so callers have
// one value to test.
int32_t TaughtTypeOf(int32_t typeId)
{
    return IsTeaching(typeId) ? IntOf(typeId, C34040211::FieldCarriedEquipment, -1) : -1;
}

// The artefact an equipment type becomes when taken off; -1 none.
int32_t ArtefactFormOf(int32_t equipmentType)
{
    if (!IsA(ClassOf(equipmentType), ClassIds::Equipment))
        return -1;
    const int32_t form = IntOf(equipmentType, CarriedEquipmentFields::ArtefactForm, -1);
    // A form counts only if it has a record of its own, so the id returned here can go straight
    // into the inventory.
    return Record(form) != nullptr ? form : -1;
}

int32_t FindIn(const CIntArray& list, int32_t typeId)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        if (list[i] == typeId)
            return i;
    }
    return -1;
}

// The class test has to come before the cast, because static_cast checks nothing at run time. A
// shop that is no longer active is treated like none.
CShopUnit* LiveShop(CGeneric* shop)
{
    if (shop == nullptr || !IsA(shop->GetClassId(), ClassIds::ShopUnit) || !shop->IsActive())
        return nullptr;
    return static_cast<CShopUnit*>(shop);
}

// A depot's capacity; 0 when the object is no depot.
int32_t DepotCapacity(CGeneric* depot)
{
    if (depot == nullptr || !IsA(depot->GetClassId(), ClassIds::Passive) || depot->GetTypeRecord() == nullptr)
        return 0;
    return std::max(0, depot->GetTypeRecord()->GetIntOr(DepotFields::Capacity, 0));
}

// Adds in 64 bits and clamps, so money near the top stays at 2147483647 instead of wrapping round
// to a negative number.
int32_t SumClamped(int64_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A loop "count times" never runs past what a record may hold, whatever count a packet or script gave.
int32_t BoundedCount(int32_t count)
{
    return std::clamp(count, 0, CRPGCharacterData::MaxEntries);
}

// Depot entries stay in ascending order of the type id compared unsigned.
std::vector<CRPGCharacterData::DepotEntry>::iterator FindDepotEntry(std::vector<CRPGCharacterData::DepotEntry>& depot,
                                                                   int32_t typeId)
{
    // Points to the entry or, if there is none, to the place where it has to be inserted to keep
    // the order, so the caller must still compare the type id. Compared unsigned, an id with the
    // top bit set sorts after those without it.
    return std::lower_bound(depot.begin(), depot.end(), static_cast<uint32_t>(typeId),
                            [](const CRPGCharacterData::DepotEntry& entry, uint32_t id)
                            { return static_cast<uint32_t>(entry.typeId) < id; });
}

// A cell a holder may be put on: inside, nothing standing there on the level, passable ground, no artefact there.
bool IsFreeHolderCell(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return false;
    const CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    if (CellOccupancy(layers.cellWord[index], level) != 0)
        return false;
    if (route::LevelCellType(x, y, level) > 7)
        return false;
    return (layers.flags[index] & (1u << (6 + level))) == 0;
}

// The free cell for a dropped holder: the cell ahead by the unit's facing, then the rings of radius 1 to 5.
bool FindHolderCell(int32_t x, int32_t y, int32_t level, uint8_t direction, int32_t& outX, int32_t& outY)
{
    static constexpr int32_t Ahead[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    // The 256 directions fall into eight sectors of 32. Direction 70 gives 70 / 32 = 2, the entry
    // (1, 0), so the cell at x + 1 is tried first.
    const int32_t facing = direction / 32;
    auto take = [&](int32_t cx, int32_t cy)
    {
        if (!IsFreeHolderCell(cx, cy, level))
            return false;
        outX = cx;
        outY = cy;
        return true;
    };
    if (take(x + Ahead[facing][0], y + Ahead[facing][1]))
        return true;
    // Each ring is walked top row first, then both side columns, then the bottom row, and the
    // first free cell wins. Corners are tried twice, which changes nothing. The outputs are
    // written only on success.
    for (int32_t r = 1; r <= 5; ++r)
    {
        for (int32_t cx = x - r; cx <= x + r; ++cx)
            if (take(cx, y - r))
                return true;
        for (int32_t cy = y - r; cy <= y + r; ++cy)
            if (take(x - r, cy) || take(x + r, cy))
                return true;
        for (int32_t cx = x - r; cx <= x + r; ++cx)
            if (take(cx, y + r))
                return true;
    }
    return false;
}

} // namespace rpgitems

using namespace rpgitems;

// The magic needed is compared with the unit's maximum, not with the points it has left, so
// spending points does not make an item unusable. Fields missing from the record ask for nothing.
int32_t CRPGUnit::MeetsRequirements(int32_t typeId) const
{
    return m_data.m_nLevel >= IntOf(typeId, CarriedItemFields::RequiredLevel, 0) &&
                   GetMaxMagic() >= IntOf(typeId, CarriedItemFields::RequiredMagic, 0) &&
                   GetStrength() >= IntOf(typeId, CarriedItemFields::RequiredStrength, 0)
               ? 1
               : 0;
}

// A known spell is recognised by the category in the upper half of its type id, not by the exact
// type. With alreadyKnown set the caller raises that spell by a level; otherwise it adds the
// taught type as new equipment.
int32_t CRPGUnit::CanLearnMagicFrom(int32_t taughtType, int32_t& alreadyKnown)
{
    alreadyKnown = 0;
    if (Record(taughtType) == nullptr)
        return 0;
    if (IsA(ClassOf(taughtType), ClassIds::Magic))
    {
        const int32_t category = (taughtType >> 16) & 0x7FFF;
        for (int32_t i = 0; i < GetEquipmentCount(); ++i)
        {
            CGeneric* item = GetEquipment(i);
            const int32_t known = item->GetTypeId();
            if (!IsA(item->GetClassId(), ClassIds::Magic) || ((known >> 16) & 0x7FFF) != category)
                continue;
            // The levels of a spell are consecutive records, so 0x00050002 is followed by
            // 0x00050003. When that record is missing or lies in another category, the spell can't
            // go any higher and there is nothing to learn.
            const int32_t next = known + 1;
            if (Record(next) == nullptr || ((next >> 16) & 0x7FFF) != category)
                return 0;
            if (m_data.m_nLevel < IntOf(next, RPGMagicFields::RequiredLevel, 0))
                return 0;
            alreadyKnown = 1;
            return 1;
        }
    }
    return CanTakeEquipment(taughtType, 1) != 0 ? 1 : 0;
}

// Only asks, changes nothing. Passing 0 for checkRequirements skips the direct test of level,
// magic and strength, while all the other tests still apply. Holders are judged by whether the
// unit may place their kind.
int32_t CRPGUnit::CanUseArtefact(int32_t typeId, int32_t checkRequirements)
{
    if (IsHolder(typeId))
    {
        const int32_t kind = IntOf(typeId, CArtefactHolder::FieldTrapKind, 0);
        if (kind == CArtefactHolder::KindHold)
            return CanPlaceHolderKind1();
        if (kind == CArtefactHolder::KindHoldOnce)
            return CanPlaceHolderKind3();
        return 0;
    }
    if (!IsConsumable(typeId) || (FlagsOf(typeId) & CarriedItemFields::FlagNotUsable) != 0)
        return 0;
    if (checkRequirements != 0 && MeetsRequirements(typeId) == 0)
        return 0;
    if (IsTeaching(typeId))
    {
        const int32_t taught = TaughtTypeOf(typeId);
        int32_t known = 0;
        return taught != -1 && CanLearnMagicFrom(taught, known) != 0 ? 1 : 0;
    }
    const uint32_t flags = FlagsOf(typeId);
    // A flag within 0x52 asks for a unit whose maximum magic is above 0, and flag 0x8 for a value
    // other than 0. Failing either makes the artefact unusable.
    if ((flags & 0x52u) != 0 && GetMaxMagic() <= 0)
        return 0;
    if ((flags & 0x8u) != 0 && IntOf(typeId, C14040211::FieldValue, 0) == 0)
        return 0;
    return 1;
}

// When the list is full the oldest entry at the front makes way. PickUpArtefact passes kind 1 for
// an item used up at once and 0 for one that was stored.
void CRPGUnit::LogRecentItem(int32_t typeId, int32_t kind)
{
    if (static_cast<int32_t>(m_recentItems.size()) >= MaxListEntries)
        m_recentItems.erase(m_recentItems.begin());
    m_recentItems.push_back({typeId, static_cast<int32_t>(CGame::GetGameTick()), kind});
}

void CRPGUnit::OnItemUsed(int32_t typeId)
{
    const int32_t effect = IntOf(typeId, CarriedItemFields::UseEffectType, -1);
    if (Record(effect) != nullptr)
        AttachEffectObject(effect);
}

// Call this once the artefact list is final, since CheckQuickSlots drops slots whose artefact is
// gone. PickUpArtefact does not come through here; it runs the steps it needs itself.
void CRPGUnit::AfterInventoryChange()
{
    m_flags |= FlagRefresh;
    UpdateCharacterData(1, 1, 0, 0, 0);
    UpdateWeight();
    CheckQuickSlots();
}

// A slot survives if its type is still carried or is the artefact form of the current weapon. The
// rest keep their order, and the refresh flag is set only if something fell out.
void CRPGUnit::CheckQuickSlots()
{
    const int32_t weaponForm = weapon != nullptr ? ArtefactFormOf(weapon->GetTypeId()) : -1;
    CIntArray kept;
    for (int32_t i = 0; i < m_quickSlots.GetSize(); ++i)
    {
        const int32_t type = m_quickSlots[i];
        if (FindIn(m_data.m_artefacts, type) >= 0 || (type != -1 && type == weaponForm))
            kept.Add(type);
    }
    if (kept.GetSize() != m_quickSlots.GetSize())
    {
        m_quickSlots = kept;
        m_flags |= FlagRefresh;
    }
}

int32_t CRPGUnit::UseQuickSlot()
{
    for (int32_t i = 0; i < m_quickSlots.GetSize(); ++i)
    {
        const int32_t type = m_quickSlots[i];
        if (FindIn(m_data.m_artefacts, type) >= 0 && CanUseArtefact(type, 1) != 0)
            return UseArtefact(type);
    }
    return 0;
}

// Money is added at once, with no weight or space check. Any other artefact must fit both limits,
// and one that teaches something the unit can learn is used on the spot. A result of 0 means
// nothing was taken.
int32_t CRPGUnit::PickUpArtefact(CGeneric* artefact, int32_t amount)
{
    if (artefact == nullptr || HasLimitedLife() != 0)
        return 0;
    const int32_t typeId = artefact->GetTypeId();
    const uint32_t flags = FlagsOf(typeId);
    if ((flags & CarriedItemFields::FlagRPGMoney) != 0)
    {
        m_data.m_nMoney = SumClamped(m_data.m_nMoney, std::max(0, amount));
        UpdateCharacterData(1, 1, 0, 0, 0);
        return 1;
    }
    const CShort3& at = GetPosition();
    const CShort3 cell(static_cast<int16_t>(at.GetCellX()), static_cast<int16_t>(at.GetCellY()),
                       static_cast<int16_t>(at.GetLevel() + 1));
    // The refused cell is forgotten once the unit stands elsewhere.
    if (m_ptRefusedPickup.x != cell.x || m_ptRefusedPickup.y != cell.y || m_ptRefusedPickup.z != cell.z)
        m_ptRefusedPickup.Clear();
    const int32_t weight = WeightOf(typeId);
    // With a maximum of 100 and 95 carried, a weight of 5 still fits and 6 is refused. Something
    // without weight passes even when the unit is overloaded.
    if (weight > 0 && int64_t{m_nMaxWeight} < int64_t{weight} + m_nWeight)
    {
        // The notice appears once per cell: while the unit stays there, further attempts find z
        // already set and fail silently.
        if (m_ptRefusedPickup.z == 0)
        {
            m_ptRefusedPickup = cell;
            PostNotice(12, at, this, nullptr);
        }
        return 0;
    }
    if (m_data.m_artefacts.GetSize() >= CRPGCharacterData::MaxEntries)
        return 0;
    const int32_t taught = TaughtTypeOf(typeId);
    // The teaching artefact is used up here and never enters the list; only the form of the
    // equipment it pushed out does, if there is one. The size test above has left room for that
    // single entry.
    if (taught != -1 && CanUseArtefact(typeId, 1) != 0 && FindEquipmentByType(taught) < 0)
    {
        int32_t replaced = -1;
        AddEquipmentFromType(taught, 0, 1, 0, 1, &replaced);
        LogRecentItem(typeId, 1);
        OnItemUsed(typeId);
        const int32_t form = ArtefactFormOf(replaced);
        if (form != -1)
            m_data.m_artefacts.Add(form);
    }
    else
    {
        m_data.m_artefacts.Add(typeId);
        LogRecentItem(typeId, 0);
    }
    m_flags |= FlagRefresh;
    if ((flags & CarriedItemFields::FlagNoInventoryMark) == 0)
        m_flags |= FlagInventoryB;
    UpdateWeight();
    CheckQuickSlots();
    LobbyWriteBack(typeId);
    return 1;
}

// Teaches or applies the effects of one carried artefact. Each check that can fail comes before
// the removal, so an artefact that could not be used stays in the inventory.
int32_t CRPGUnit::UseArtefact(int32_t typeId)
{
    const int32_t index = FindIn(m_data.m_artefacts, typeId);
    if (index < 0 || !IsConsumable(typeId) || (FlagsOf(typeId) & CarriedItemFields::FlagNotUsable) != 0 ||
        MeetsRequirements(typeId) == 0)
        return 0;
    if (IsTeaching(typeId))
    {
        const int32_t taught = TaughtTypeOf(typeId);
        int32_t known = 0;
        if (taught == -1 || CanLearnMagicFrom(taught, known) == 0)
            return 0;
        // Removing the artefact first frees an entry for the form of whatever the new equipment
        // replaces.
        m_data.m_artefacts.RemoveAt(index);
        if (known != 0)
        {
            RaiseLowerMagic(1, taught, 1);
            m_flags |= FlagInventoryA;
        }
        else
        {
            int32_t replaced = -1;
            AddEquipmentFromType(taught, 0, 1, 0, 1, &replaced);
            const int32_t form = ArtefactFormOf(replaced);
            if (form != -1 && m_data.m_artefacts.GetSize() < CRPGCharacterData::MaxEntries)
                m_data.m_artefacts.Add(form);
        }
    }
    else
    {
        // Here the effect has to come first: when it reports 0 the artefact is kept.
        if (ApplyArtefactEffects(typeId, this) == 0)
            return 0;
        m_data.m_artefacts.RemoveAt(index);
    }
    OnItemUsed(typeId);
    AfterInventoryChange();
    return 1;
}

// Finds a cell, creates the holder there, arms it and links it to this unit. The inventory is not
// touched; DropArtefact removes the entry once this has returned 1.
int32_t CRPGUnit::DropHolder(int32_t typeId)
{
    const CShort3& at = GetPosition();
    int32_t x = 0;
    int32_t y = 0;
    if (!FindHolderCell(at.GetCellX(), at.GetCellY(), at.GetLevel(), GetDirection().x, x, y))
        return 0;
    CPlayer* owner = GetPlayer();
    const int32_t player = owner != nullptr ? owner->GetNumber() : -1;
    CGeneric* created = CreateArtefactOfType(typeId, x, y, at.GetLevel(), 0, -1, player);
    if (created == nullptr)
        return 0;
    if (auto* holder = dynamic_cast<CArtefactHolder*>(created))
    {
        holder->Arm(-1, player);
        holder->SetOwnerUnit(this);
    }
    return 1;
}

// The money type is taken from the unit's money and needs no inventory entry; any other type must
// be carried to be dropped.
int32_t CRPGUnit::DropArtefact(int32_t typeId, int32_t amount)
{
    const CShort3& at = GetPosition();
    CPlayer* owner = GetPlayer();
    const int32_t player = owner != nullptr ? owner->GetNumber() : -1;
    const int32_t moneyType = UnitTypeValue(RPGTypeFields::MoneyArtefactType, -1);
    if (typeId != -1 && typeId == moneyType)
    {
        // The amount may come from a peer's packet: nothing below 1 is dropped, never more than the unit has.
        if (m_data.m_nMoney <= 0 || amount < 1)
            return 0;
        const int32_t dropped = std::min(amount, m_data.m_nMoney);
        m_data.m_nMoney -= dropped;
        CreateArtefactOfType(typeId, at.GetCellX(), at.GetCellY(), at.GetLevel(), 0, dropped, player);
        UpdateCharacterData(1, 1, 0, 0, 0);
        return 1;
    }
    const int32_t index = FindIn(m_data.m_artefacts, typeId);
    if (index < 0)
        return 0;
    if (IsHolder(typeId))
    {
        if (DropHolder(typeId) == 0)
            return 0;
    }
    else
    {
        // For types with this flag an amount of 0 refuses the drop. For the others 0 is passed on
        // as -1.
        if ((FlagsOf(typeId) & CarriedItemFields::FlagDropNeedsArgument) != 0 && amount == 0)
            return 0;
        CGeneric* created =
            CreateArtefactOfType(typeId, at.GetCellX(), at.GetCellY(), at.GetLevel(), 0, amount != 0 ? amount : -1,
                                 player);
        if (created == nullptr)
            return 0;
    }
    // The entry goes only after the object on the map exists, so a failed drop loses nothing.
    m_data.m_artefacts.RemoveAt(index);
    AfterInventoryChange();
    LobbyWriteBack(typeId);
    return 1;
}

// Looks through the unit type's default equipment for a piece that fits where the removed one was,
// and puts it on. The place is the slot number or, when the removed piece has none, an equal group
// mask. If nothing is put on, script event 11 is called.
void CRPGUnit::PutBackDefault(int32_t removedType)
{
    const int32_t slot = IntOf(removedType, CEquipment::FieldSlot, -1);
    const int32_t mask = IntOf(removedType, CEquipment::FieldGroupMask, 0);
    for (int32_t i = 0; i < DefaultEquipmentCount; ++i)
    {
        const int32_t candidate = GetParam(i);
        if (Record(candidate) == nullptr)
            continue;
        const bool sameSlot = slot >= 0 ? IntOf(candidate, CEquipment::FieldSlot, -1) == slot
                                        : IntOf(candidate, CEquipment::FieldGroupMask, 0) == mask;
        if (!sameSlot)
            continue;
        // A default with an artefact form is not handed out: it could be taken off again and
        // again, leaving one more artefact in the inventory each time. The search ends here and
        // the script event follows.
        if (ArtefactFormOf(candidate) != -1)
            break;
        AddEquipmentFromType(candidate, 1, 1, 0, 1, nullptr);
        return;
    }
    CallScriptEvent0(11);
}

// Turns a worn piece into its artefact form; a piece without one can't come off. The type is read
// early because PutBackDefault needs it after the item has left.
int32_t CRPGUnit::TakeOffEquipment(int32_t slot)
{
    if (slot < 0 || slot >= GetEquipmentCount() || m_data.m_artefacts.GetSize() >= CRPGCharacterData::MaxEntries)
        return 0;
    CGeneric* item = GetEquipment(slot);
    const int32_t type = item->GetTypeId();
    const int32_t form = ArtefactFormOf(type);
    if (form == -1)
        return 0;
    m_data.m_artefacts.Add(form);
    RemoveEquipmentAt(slot);
    PutBackDefault(type);
    AfterInventoryChange();
    return 1;
}

// Lets CMoveable add the piece, then checks whether a set has earned its bonus. Pieces of a set
// share a SetId, and the bonus piece carries the same number as its SetBonusId. The result is that
// of the base call, whatever happens afterwards.
int32_t CRPGUnit::AddEquipment(CGeneric* item, int32_t argument)
{
    const int32_t result = CMoveable::AddEquipment(item, argument);
    if (item == nullptr)
        return result;
    const int32_t type = item->GetTypeId();
    const int32_t set = IntOf(type, CarriedEquipmentFields::SetId, 0);
    // A bonus piece is left out here, so putting it on does not start another search for a bonus.
    if (set != 0 && IntOf(type, CarriedEquipmentFields::SetBonusId, 0) == 0)
    {
        int32_t worn = 0;
        bool bonusWorn = false;
        for (int32_t i = 0; i < GetEquipmentCount(); ++i)
        {
            const int32_t other = GetEquipment(i)->GetTypeId();
            if (IntOf(other, CarriedEquipmentFields::SetBonusId, 0) == set)
                bonusWorn = true;
            else if (IntOf(other, CarriedEquipmentFields::SetId, 0) == set)
                ++worn;
        }
        // The count must exceed the constant: were it 2, the third piece would bring the bonus.
        // The bonusWorn test keeps a fourth from adding a second one.
        if (worn > CarriedEquipmentFields::SetPiecesBeforeBonus && !bonusWorn)
        {
            const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
            for (int32_t c = 0; c < std::min(categories.GetSize(), CParamDatabase::MaxCategories); ++c)
            {
                const CParCategory& category = categories[c];
                if (category.GetType() != 2 && category.GetType() != 6)
                    continue;
                const int32_t records = std::min(category.GetCount(), CParamDatabase::MaxRecordsPerCategory);
                // A type id has the category in its upper half and the record in its lower half,
                // so category 3 and record 5 give 0x00030005. The first match ends both loops.
                int32_t bonus = -1;
                for (int32_t r = 0; r < records && bonus == -1; ++r)
                {
                    const CParRecord& record = *category.GetRecord(r);
                    if (IsA(static_cast<uint32_t>(record.GetInt(0)), ClassIds::Equipment) &&
                        record.GetIntOr(CarriedEquipmentFields::SetBonusId, 0) == set)
                        bonus = (c << 16) | r;
                }
                if (bonus != -1)
                {
                    AddEquipmentFromType(bonus, 1, 1, 0, 1, nullptr);
                    break;
                }
            }
        }
    }
    // A worn piece of this class gives up the quick slot that held its artefact form.
    if (IsA(ClassOf(type), ClassIds::C121))
    {
        const int32_t form = ArtefactFormOf(type);
        const int32_t at = form != -1 ? FindIn(m_quickSlots, form) : -1;
        if (at >= 0)
            m_quickSlots.RemoveAt(at);
    }
    return result;
}

// Takes a piece off and, when the set has shrunk to SetPiecesBeforeBonus pieces or fewer, its
// bonus as well. The type has to be read before the base call, because afterwards the index no
// longer leads to that piece.
int32_t CRPGUnit::RemoveEquipmentAt(int32_t index)
{
    const int32_t type = index >= 0 && index < GetEquipmentCount() ? GetEquipment(index)->GetTypeId() : -1;
    const int32_t result = CMoveable::RemoveEquipmentAt(index);
    const int32_t set = IntOf(type, CarriedEquipmentFields::SetId, 0);
    if (type == -1 || set == 0 || IntOf(type, CarriedEquipmentFields::SetBonusId, 0) != 0)
        return result;
    int32_t worn = 0;
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        const int32_t other = GetEquipment(i)->GetTypeId();
        if (IntOf(other, CarriedEquipmentFields::SetId, 0) == set &&
            IntOf(other, CarriedEquipmentFields::SetBonusId, 0) == 0)
            ++worn;
    }
    if (worn > CarriedEquipmentFields::SetPiecesBeforeBonus)
        return result;
    // Runs backwards so that a removal does not shift the pieces still to be looked at. Calling
    // the base method directly keeps the set check from running again.
    for (int32_t i = GetEquipmentCount() - 1; i >= 0; --i)
    {
        if (IntOf(GetEquipment(i)->GetTypeId(), CarriedEquipmentFields::SetBonusId, 0) == set)
            CMoveable::RemoveEquipmentAt(i);
    }
    return result;
}

// Chooses what to use automatically: the partial artefact with the lowest value, and a full one
// only when no partial one is there. With partial values 50 and 20 and a full one, 20 goes first,
// then 50, then the full one. With both flags an artefact counts as partial.
int32_t CRPGUnit::UseRestoringArtefact(uint32_t partialFlag, uint32_t fullFlag)
{
    int32_t best = -1;
    int32_t bestRank = 0;
    int32_t full = -1;
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
    {
        const int32_t type = m_data.m_artefacts[i];
        if (!IsConsumable(type) || IsTeaching(type) || MeetsRequirements(type) == 0)
            continue;
        const uint32_t flags = FlagsOf(type);
        if ((flags & partialFlag) != 0)
        {
            const int32_t rank = IntOf(type, C14040211::FieldValue, 0);
            if (best == -1 || rank < bestRank)
            {
                best = i;
                bestRank = rank;
            }
        }
        else if ((flags & fullFlag) != 0 && full == -1)
            full = i;
    }
    const int32_t chosen = best != -1 ? best : full;
    if (chosen == -1)
        return 0;
    const int32_t type = m_data.m_artefacts[chosen];
    // If the effect fails nothing is used up, and no second candidate is tried.
    if (ApplyArtefactEffects(type, this) == 0)
        return 0;
    OnItemUsed(type);
    m_data.m_artefacts.RemoveAt(chosen);
    AfterInventoryChange();
    return 1;
}

int32_t CRPGUnit::UseHealingArtefact()
{
    if (GetHitPoints() >= GetMaxHitPoints())
        return 0;
    return UseRestoringArtefact(CarriedItemFields::FlagHealPartial, CarriedItemFields::FlagHealFull);
}

int32_t CRPGUnit::UseMagicArtefact()
{
    if (GetMagicPoints() >= GetMaxMagicPoints())
        return 0;
    return UseRestoringArtefact(CarriedItemFields::FlagMagicPartial, CarriedItemFields::FlagMagicFull);
}

// Sells piece by piece until the count is reached, none is left or the merchant refuses. Asked for
// 5 with 3 carried, it sells at most 3. What was sold before a refusal stays sold and the result
// is 1.
int32_t CRPGUnit::SellArtefacts(CGeneric* shop, int32_t typeId, int32_t count)
{
    CShopUnit* merchant = LiveShop(shop);
    if (merchant == nullptr || (FlagsOf(typeId) & CarriedItemFields::FlagNotTraded) != 0)
        return 0;
    int32_t sold = 0;
    m_data.m_bLocked = 1;
    for (int32_t n = BoundedCount(count); n > 0; --n)
    {
        const int32_t index = FindIn(m_data.m_artefacts, typeId);
        int32_t price = 0;
        if (index < 0 || merchant->BuyFromUnit(typeId, this, price) == 0)
            break;
        m_data.m_artefacts.RemoveAt(index);
        m_data.m_nMoney = SumClamped(m_data.m_nMoney, price);
        ++sold;
    }
    m_data.m_bLocked = 0;
    if (sold == 0)
        return 0;
    AfterInventoryChange();
    LobbyWriteBack(typeId);
    return 1;
}

// The merchant buys the artefact form of a worn piece. Only after the merchant has agreed does the
// piece come off and a default take its place.
int32_t CRPGUnit::SellEquipment(CGeneric* shop, int32_t slot)
{
    CShopUnit* merchant = LiveShop(shop);
    if (merchant == nullptr || slot < 0 || slot >= GetEquipmentCount())
        return 0;
    const int32_t type = GetEquipment(slot)->GetTypeId();
    const int32_t form = ArtefactFormOf(type);
    int32_t price = 0;
    if (form == -1 || merchant->BuyFromUnit(form, this, price) == 0)
        return 0;
    RemoveEquipmentAt(slot);
    PutBackDefault(type);
    m_data.m_nMoney = SumClamped(m_data.m_nMoney, price);
    AfterInventoryChange();
    LobbyWriteBack(form);
    return 1;
}

int32_t CRPGUnit::BuyArtefacts(CGeneric* shop, int32_t typeId, int32_t count)
{
    CShopUnit* merchant = LiveShop(shop);
    if (merchant == nullptr || !IsCarriedKind(typeId))
        return 0;
    const int32_t weight = WeightOf(typeId);
    int32_t bought = 0;
    m_data.m_bLocked = 1;
    for (int32_t n = BoundedCount(count); n > 0 && m_data.m_artefacts.GetSize() < CRPGCharacterData::MaxEntries;
         --n)
    {
        if (weight > 0 && int64_t{m_nMaxWeight} < int64_t{weight} + m_nWeight)
            break;
        // The variable goes in as what the unit can spend and comes back as the price charged,
        // which is why it is then subtracted.
        int32_t money = m_data.m_nMoney;
        if (merchant->SellToUnit(typeId, this, money) == 0)
            break;
        m_data.m_nMoney -= money;
        m_data.m_artefacts.Add(typeId);
        // The weight is carried forward by hand, because UpdateWeight runs only after the loop and
        // the check in the next round needs the new figure.
        m_nWeight = SumClamped(m_nWeight, weight);
        ++bought;
    }
    m_data.m_bLocked = 0;
    if (bought > 0)
        AfterInventoryChange();
    return bought > 0 ? 1 : 0;
}

// Gives 1 only if the merchant would sell and the unit could carry the piece. The two outputs tell
// a dialog which of the two stands in the way.
int32_t CRPGUnit::GetBuyOffer(CGeneric* shop, int32_t typeId, int32_t& notEnoughMoney, int32_t& overweight)
{
    notEnoughMoney = 0;
    overweight = 0;
    CShopUnit* merchant = LiveShop(shop);
    if (merchant == nullptr)
        return 0;
    const int32_t weight = WeightOf(typeId);
    overweight = weight > 0 && int64_t{m_nMaxWeight} < int64_t{weight} + m_nWeight ? 1 : 0;
    const int32_t has = merchant->CanSellToUnit(typeId, this, m_data.m_nMoney, notEnoughMoney);
    return has != 0 && overweight == 0 ? 1 : 0;
}

// Count times weight over all entries: 3 pieces of weight 4 and 2 of weight 10 give 32.
int32_t CRPGUnit::GetDepotLoad() const
{
    int64_t load = 0;
    for (const CRPGCharacterData::DepotEntry& entry : m_data.m_depot)
        load += int64_t{entry.count} * WeightOf(entry.typeId);
    return static_cast<int32_t>(std::clamp<int64_t>(load, 0, std::numeric_limits<int32_t>::max()));
}

// Moves pieces one at a time. The load is summed once and then raised by one weight per piece,
// which saves a new sum each round. A partial move still counts as success.
int32_t CRPGUnit::PutIntoDepot(CGeneric* depot, int32_t typeId, int32_t count)
{
    const int32_t capacity = DepotCapacity(depot);
    if (capacity <= 0 || (FlagsOf(typeId) & CarriedItemFields::FlagNotTraded) != 0)
        return 0;
    const int32_t weight = WeightOf(typeId);
    int64_t load = GetDepotLoad();
    int32_t moved = 0;
    m_data.m_bLocked = 1;
    for (int32_t n = BoundedCount(count); n > 0; --n)
    {
        const int32_t index = FindIn(m_data.m_artefacts, typeId);
        // The capacity may be filled exactly: with 100 and a load of 90, a weight of 10 goes in
        // and 11 does not.
        if (index < 0 || (weight > 0 && capacity < weight + load))
            break;
        auto entry = FindDepotEntry(m_data.m_depot, typeId);
        if (entry == m_data.m_depot.end() || entry->typeId != typeId)
        {
            if (static_cast<int32_t>(m_data.m_depot.size()) >= CRPGCharacterData::MaxEntries)
                break;
            // Inserting makes the old iterator invalid, so the returned one has to replace it. The
            // count of 0 becomes 1 just below, so no empty entry stays behind.
            entry = m_data.m_depot.insert(entry, {typeId, 0});
        }
        ++entry->count;
        load += weight;
        m_data.m_artefacts.RemoveAt(index);
        ++moved;
    }
    m_data.m_bLocked = 0;
    if (moved == 0)
        return 0;
    AfterInventoryChange();
    LobbyWriteBack(typeId);
    return 1;
}

// The depot receives the artefact form of the piece. All checks precede the first change, so a
// result of 0 leaves both depot and equipment as they were.
int32_t CRPGUnit::PutEquipmentIntoDepot(CGeneric* depot, int32_t slot)
{
    const int32_t capacity = DepotCapacity(depot);
    if (capacity <= 0 || slot < 0 || slot >= GetEquipmentCount())
        return 0;
    const int32_t type = GetEquipment(slot)->GetTypeId();
    const int32_t form = ArtefactFormOf(type);
    if (form == -1)
        return 0;
    const int32_t weight = WeightOf(form);
    if (weight > 0 && int64_t{capacity} < int64_t{weight} + GetDepotLoad())
        return 0;
    auto entry = FindDepotEntry(m_data.m_depot, form);
    if (entry == m_data.m_depot.end() || entry->typeId != form)
    {
        if (static_cast<int32_t>(m_data.m_depot.size()) >= CRPGCharacterData::MaxEntries)
            return 0;
        entry = m_data.m_depot.insert(entry, {form, 0});
    }
    ++entry->count;
    RemoveEquipmentAt(slot);
    PutBackDefault(type);
    AfterInventoryChange();
    LobbyWriteBack(form);
    return 1;
}

// The way back from PutIntoDepot: here the unit's maximum weight and its number of entries set the
// limit, not the depot's capacity.
int32_t CRPGUnit::TakeFromDepot(CGeneric* depot, int32_t typeId, int32_t count)
{
    if (DepotCapacity(depot) <= 0 || !IsCarriedKind(typeId))
        return 0;
    const int32_t weight = WeightOf(typeId);
    int32_t moved = 0;
    m_data.m_bLocked = 1;
    for (int32_t n = BoundedCount(count); n > 0 && m_data.m_artefacts.GetSize() < CRPGCharacterData::MaxEntries;
         --n)
    {
        if (weight > 0 && int64_t{m_nMaxWeight} < int64_t{weight} + m_nWeight)
            break;
        auto entry = FindDepotEntry(m_data.m_depot, typeId);
        if (entry == m_data.m_depot.end() || entry->typeId != typeId || entry->count <= 0)
            break;
        // An entry goes with its last piece, which keeps empty ones out of the depot. The iterator
        // is invalid after that, so each round searches afresh.
        if (--entry->count == 0)
            m_data.m_depot.erase(entry);
        m_data.m_artefacts.Add(typeId);
        m_nWeight = SumClamped(m_nWeight, weight);
        if ((FlagsOf(typeId) & CarriedItemFields::FlagNoInventoryMark) == 0)
            m_flags |= FlagInventoryB;
        ++moved;
    }
    m_data.m_bLocked = 0;
    if (moved == 0)
        return 0;
    AfterInventoryChange();
    LobbyWriteBack(typeId);
    return 1;
}

// Only says whether one more piece could be carried; whether the depot holds the type is not
// looked at.
int32_t CRPGUnit::CanTakeFromDepot(CGeneric* depot, int32_t typeId, int32_t& tooHeavy)
{
    tooHeavy = 0;
    if (DepotCapacity(depot) <= 0 || !IsCarriedKind(typeId))
        return 0;
    const int32_t weight = WeightOf(typeId);
    tooHeavy = weight > 0 && int64_t{m_nMaxWeight} < int64_t{weight} + m_nWeight ? 1 : 0;
    return tooHeavy == 0 ? 1 : 0;
}

int32_t CRPGUnit::CanPutIntoDepot(CGeneric* depot, int32_t typeId, int32_t& tooHeavy)
{
    tooHeavy = 0;
    const int32_t capacity = DepotCapacity(depot);
    if (capacity <= 0 || !IsCarriedKind(typeId))
        return 0;
    const int32_t weight = WeightOf(typeId);
    tooHeavy = weight > 0 && int64_t{capacity} < int64_t{weight} + GetDepotLoad() ? 1 : 0;
    return tooHeavy == 0 ? 1 : 0;
}

// Works only for a unit whose owner has a local player, since the dialog is shown through it; for
// any other owner the result is 0.
int32_t CRPGUnit::TalkToShop(CGeneric* shop)
{
    if (LiveShop(shop) == nullptr || HasLimitedLife() != 0)
        return 0;
    CPlayer* owner = GetPlayer();
    CLocalPlayer* local = owner != nullptr ? owner->GetLocalPlayer() : nullptr;
    if (local == nullptr || MissionAllowsTalk(shop) == 0)
        return 0;
    local->ShowTradeDialog(this, shop);
    return 1;
}

int32_t CRPGUnit::OpenDepot(CGeneric* depot)
{
    if (DepotCapacity(depot) <= 0 || HasLimitedLife() != 0)
        return 0;
    CPlayer* owner = GetPlayer();
    CLocalPlayer* local = owner != nullptr ? owner->GetLocalPlayer() : nullptr;
    if (local == nullptr || MissionAllowsTalk(depot) == 0)
        return 0;
    local->ShowDepotDialog(this, depot);
    return 1;
}

// Adds or removes up to count pieces and returns how many it managed. Unlike PickUpArtefact it
// checks no weight and stores a teaching artefact without using it.
int32_t CRPGUnit::AddToInventory(int32_t typeId, int32_t count, int32_t add)
{
    if (Record(typeId) == nullptr)
        return 0;
    int32_t changed = 0;
    if (add != 0)
    {
        for (int32_t n = BoundedCount(count); n > 0 && m_data.m_artefacts.GetSize() < CRPGCharacterData::MaxEntries;
             --n)
        {
            m_data.m_artefacts.Add(typeId);
            ++changed;
        }
        if (changed > 0)
            LogRecentItem(typeId, 0);
    }
    else
    {
        for (int32_t n = BoundedCount(count); n > 0; --n)
        {
            const int32_t index = FindIn(m_data.m_artefacts, typeId);
            if (index < 0)
                break;
            m_data.m_artefacts.RemoveAt(index);
            ++changed;
        }
    }
    if (changed > 0)
        AfterInventoryChange();
    return changed;
}

// Counts the carried pieces and, for a teaching type, what the unit has already learned from it. A
// spell matches by category at any level, other equipment by exact type. Two carried copies plus
// the known spell give 3.
int32_t CRPGUnit::CountInventory(int32_t typeId)
{
    int32_t count = 0;
    for (int32_t i = 0; i < m_data.m_artefacts.GetSize(); ++i)
        count += m_data.m_artefacts[i] == typeId ? 1 : 0;
    const int32_t taught = TaughtTypeOf(typeId);
    if (taught == -1)
        return count;
    const bool magic = IsA(ClassOf(taught), ClassIds::Magic);
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        const int32_t worn = GetEquipment(i)->GetTypeId();
        if (magic ? IsA(ClassOf(worn), ClassIds::Magic) && ((worn >> 16) & 0x7FFF) == ((taught >> 16) & 0x7FFF)
                  : worn == taught)
            ++count;
    }
    return count;
}
