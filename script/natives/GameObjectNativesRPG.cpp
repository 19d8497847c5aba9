// The role-playing natives of the game-object class: the holders a role-playing unit puts down, picks up and takes
// over, its skills, magic and statuses, its artefacts, trade, depots and hiring, and the windows it opens for the
// local player. Every row is for role-playing units; every other object does nothing or answers 0.
#include "script/natives/GameObjectNativesB.h"
#include "script/natives/GameObjectNativesBRows.h"

namespace gonbrpg
{

using gonb::RPGUnit;

constexpr int32_t Skills = 10;

int32_t CanPlaceHolderAt(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t holderType)
{
    CRPGUnit* unit = RPGUnit(self);
    return unit != nullptr ? unit->CanPlaceHolderAt(x, y, level, holderType, 1) : 0;
}

int32_t CanPickUpHolderAt(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t show)
{
    CRPGUnit* unit = RPGUnit(self);
    return unit != nullptr ? unit->CanPickUpHolderAt(x, y, level, show) : 0;
}

int32_t CanTakeOverHolderAt(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CRPGUnit* unit = RPGUnit(self);
    return unit != nullptr ? unit->CanTakeOverHolderAt(x, y, level) : 0;
}

int32_t IsNextToCell(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CRPGUnit* unit = RPGUnit(self);
    return unit != nullptr ? unit->IsNextToCell(x, y, level) : 0;
}

// No class implements it.
void NoAction(uint32_t) {}

// The magic is named by its type id (category in the high 16 bits).
void RaiseLowerSkillOrMagic(uint32_t self, int32_t skillFlag, int32_t raise, int32_t skill, int32_t magic)
{
    CRPGUnit* unit = RPGUnit(self);
    if (unit == nullptr)
        return;
    if (skillFlag != 0)
        unit->RaiseLowerSkill(raise, skill);
    else
        unit->RaiseLowerMagic(raise, magic, 0);
}

void RaiseLowerStatus(uint32_t self, int32_t raise, int32_t status, int32_t)
{
    if (CRPGUnit* unit = RPGUnit(self))
        unit->RaiseLowerStatus(raise, status);
}

void UseArtefact(uint32_t self, int32_t typeId)
{
    if (CRPGUnit* unit = RPGUnit(self))
        unit->UseArtefact(typeId);
}

void DropArtefact(uint32_t self, int32_t typeId, int32_t amount)
{
    if (CRPGUnit* unit = RPGUnit(self))
        unit->DropArtefact(typeId, amount);
}

void TakeOffEquipment(uint32_t self, int32_t slot)
{
    if (CRPGUnit* unit = RPGUnit(self))
        unit->TakeOffEquipment(slot);
}

void SellArtefacts(uint32_t self, uint32_t shop, int32_t typeId, int32_t count)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* other = gonb::Object(shop);
    if (unit != nullptr && other != nullptr)
        unit->SellArtefacts(other, typeId, count);
}

void SellEquipment(uint32_t self, uint32_t shop, int32_t slot)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* other = gonb::Object(shop);
    if (unit != nullptr && other != nullptr)
        unit->SellEquipment(other, slot);
}

void BuyArtefacts(uint32_t self, uint32_t shop, int32_t typeId, int32_t count)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* other = gonb::Object(shop);
    if (unit != nullptr && other != nullptr)
        unit->BuyArtefacts(other, typeId, count);
}

void HireUnit(uint32_t self, uint32_t other)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* hired = gonb::Object(other);
    if (unit != nullptr && hired != nullptr)
        unit->HireUnit(hired);
}

void UseHealingArtefact(uint32_t self)
{
    if (CRPGUnit* unit = RPGUnit(self))
        unit->UseHealingArtefact();
}

void UseMagicArtefact(uint32_t self)
{
    if (CRPGUnit* unit = RPGUnit(self))
        unit->UseMagicArtefact();
}

void TalkToShop(uint32_t self, uint32_t shop)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* other = gonb::Object(shop);
    if (unit != nullptr && other != nullptr)
        unit->TalkToShop(other);
}

void OfferHire(uint32_t self, uint32_t other)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* hired = gonb::Object(other);
    if (unit != nullptr && hired != nullptr)
        unit->OfferHire(hired);
}

void UseQuickSlot(uint32_t self)
{
    if (CRPGUnit* unit = RPGUnit(self))
        unit->UseQuickSlot();
}

void SelectBestWeapon(uint32_t self, uint32_t target)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* object = gonb::Object(target);
    if (unit != nullptr && object != nullptr)
        unit->SelectBestWeapon(object);
}

void ToggleSkill(uint32_t self, int32_t skill)
{
    CRPGUnit* unit = RPGUnit(self);
    if (unit != nullptr && skill >= 0 && skill < Skills)
        unit->ToggleSkill(skill);
}

void PutIntoDepot(uint32_t self, uint32_t depot, int32_t typeId, int32_t count)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* other = gonb::Object(depot);
    if (unit != nullptr && other != nullptr)
        unit->PutIntoDepot(other, typeId, count);
}

void PutEquipmentIntoDepot(uint32_t self, uint32_t depot, int32_t slot)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* other = gonb::Object(depot);
    if (unit != nullptr && other != nullptr)
        unit->PutEquipmentIntoDepot(other, slot);
}

void TakeFromDepot(uint32_t self, uint32_t depot, int32_t typeId, int32_t count)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* other = gonb::Object(depot);
    if (unit != nullptr && other != nullptr)
        unit->TakeFromDepot(other, typeId, count);
}

void OpenDepot(uint32_t self, uint32_t depot)
{
    CRPGUnit* unit = RPGUnit(self);
    CGeneric* other = gonb::Object(depot);
    if (unit != nullptr && other != nullptr)
        unit->OpenDepot(other);
}

} // namespace gonbrpg

void BindGameObjectRPGNatives(CNativeTable& table)
{
    using namespace gonbrpg;
    using gonb::Row;
    // Position and name in the class; the role-playing unit's operation (0x4300111).
    Row<&CanPlaceHolderAt>(table, 105);       // CanDropItemAt: CanPlaceHolderAt
    Row<&CanPickUpHolderAt>(table, 106);      // CanPickUpItemAt: CanPickUpHolderAt
    Row<&CanTakeOverHolderAt>(table, 107);    // CanTakeItemAt: CanTakeOverHolderAt
    Row<&IsNextToCell>(table, 111);           // IsNextToCell: IsNextToCell
    Row<&NoAction>(table, 278);               // RPGOperationA: NoAction (any object)
    Row<&RaiseLowerSkillOrMagic>(table, 279); // ChangeSkillOrMagicLevel: RaiseLowerSkillOrMagic
    Row<&RaiseLowerStatus>(table, 280);       // ChangeAttributeLevel: RaiseLowerStatus
    Row<&UseArtefact>(table, 281);            // UseInventoryItem: UseArtefact
    Row<&DropArtefact>(table, 282);           // DropInventoryItem: DropArtefact
    Row<&TakeOffEquipment>(table, 283);       // UnequipItem: TakeOffEquipment
    Row<&SellArtefacts>(table, 284);          // SellItemsToShop: SellArtefacts
    Row<&SellEquipment>(table, 285);          // SellEquippedItemToShop: SellEquipment
    Row<&BuyArtefacts>(table, 286);           // BuyItemsFromShop: BuyArtefacts
    Row<&HireUnit>(table, 287);               // HireRPGUnit: HireUnit
    Row<&UseHealingArtefact>(table, 288);     // UseHealingItem: UseHealingArtefact
    Row<&UseMagicArtefact>(table, 289);       // UseMagicPointsItem: UseMagicArtefact
    Row<&TalkToShop>(table, 292);             // RPGShopDialog: TalkToShop
    Row<&OfferHire>(table, 293);              // RPGTalkDialog: OfferHire
    Row<&UseQuickSlot>(table, 294);           // UseFirstListedItem: UseQuickSlot
    Row<&SelectBestWeapon>(table, 295);       // SelectBestWeaponAgainst: SelectBestWeapon
    Row<&ToggleSkill>(table, 296);            // ToggleSkill: ToggleSkill (skills 0 to 9)
    Row<&PutIntoDepot>(table, 301);           // StoreItemsInObject: PutIntoDepot
    Row<&PutEquipmentIntoDepot>(table, 302);  // StoreEquippedItem: PutEquipmentIntoDepot
    Row<&TakeFromDepot>(table, 303);          // TakeItemsFromStore: TakeFromDepot
    Row<&OpenDepot>(table, 304);              // UsePassiveObject: OpenDepot
}
