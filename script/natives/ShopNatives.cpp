// The natives of equipment, role-playing characters, inventories and merchants. Each resolves its object by class,
// turns an item name into its type through the parameter database and calls one operation of the object; what they
// change lives in the objects and their saved forms. A wrong call is reported on the script report channel in the
// row's own form, and answers 0 or nothing.
#include "script/natives/ShopNatives.h"

#include "core/CStr.h"
#include "objects/CActive.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

#include <cstdint>
#include <optional>

namespace shopnatives
{
namespace
{

// The first word past a unit's own in its type record: the character type of a role-playing type, the shop type
// of a merchant's.
constexpr int32_t kKindField = 135;
// The type a name stands for when the parameter database does not hold it.
constexpr int32_t kNoType = -1;
// The price groups a script may name; any other changes nothing and reads 0, before a shop's list is touched.
constexpr int32_t kLastPriceGroup = CShopUnit::MaxPriceClass - 1;
static_assert(kLastPriceGroup == 255);
// The whole stock, for a count without a type.
constexpr int32_t kAnyType = -1;
// The character update of a script's save: with the death penalty for a dead character, then the store and drop
// options as the script gave them.
constexpr int32_t kApplyDeath = 1;

CScriptHandleTarget* Passed(uint32_t handle)
{
    return CScriptHandles::Global().Resolve(handle, 0);
}

CActive* ActiveOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CActive>(handle, ClassIds::Active);
}

CRPGUnit* CharacterOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CRPGUnit>(handle, ClassIds::RPGUnit);
}

CShopUnit* ShopOf(uint32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CShopUnit>(handle, ClassIds::ShopUnit);
}

// ---- Equipment -------------------------------------------------------------------------------------------------

int32_t AttachEquipment(uint32_t self, CGuestText nameText)
{
    CActive* active = ActiveOf(self);
    if (active == nullptr)
        return 0;
    const std::optional<CStr> name = nameText.Narrow();
    const int32_t typeId = name ? FindRecordByName(name->c_str()) : kNoType;
    if (typeId == kNoType)
    {
        ReportScriptErrorS("AttachEquipment - bad ID", Passed(self), name ? name->c_str() : nullptr);
        return 0;
    }
    return active->TakeEquipment(typeId, 0) != 0 ? 1 : 0;
}

// ---- Role-playing characters -----------------------------------------------------------------------------------

void SaveRPGCharacter3(uint32_t self, int32_t toProfile, int32_t toPlayer, int32_t option)
{
    CRPGUnit* character = CharacterOf(self);
    if (character == nullptr)
    {
        ReportScriptError0("SaveRPGCharacter", Passed(self));
        return;
    }
    character->RecalcStats(toProfile, toPlayer, kApplyDeath, option, option);
}

// Into the profile and the player's record, uploaded at once, the carried items kept.
void SaveRPGCharacter(uint32_t self)
{
    CRPGUnit* character = CharacterOf(self);
    if (character == nullptr)
    {
        ReportScriptError0("SaveRPGCharacter", Passed(self));
        return;
    }
    character->RecalcStats(1, 1, kApplyDeath, 1, 0);
}

int32_t GetRPGCharacterType(uint32_t self)
{
    const CRPGUnit* character = CharacterOf(self);
    if (character == nullptr)
    {
        ReportScriptError0("GetRPGCharacterType", Passed(self));
        return 0;
    }
    return character->UnitTypeValue(kKindField, 0);
}

// Characters have no trading or artefact skill here: both read 0.
int32_t CharacterSkill(const char* name, uint32_t self)
{
    if (CharacterOf(self) == nullptr)
        ReportScriptError0(name, Passed(self));
    return 0;
}

int32_t GetRPGSkillDiplomacy(uint32_t self)
{
    return CharacterSkill("GetRPGSkillDiplomacy", self);
}

int32_t GetRPGSkillArtefacts(uint32_t self)
{
    return CharacterSkill("GetRPGSkillArtefacts", self);
}

// ---- Inventories -----------------------------------------------------------------------------------------------

// The character and the item type a name stands for, or a report in the row's forms: a wrong object or a null name
// with the name, a name the database lacks as the bad-ID message alone.
CRPGUnit* CharacterAndType(const char* name, const char* badId, uint32_t self, CGuestText nameText, int32_t& typeId)
{
    CRPGUnit* character = CharacterOf(self);
    const std::optional<CStr> itemName = nameText.Narrow();
    if (character == nullptr || !itemName)
    {
        ReportScriptErrorS(name, Passed(self), itemName ? itemName->c_str() : nullptr);
        return nullptr;
    }
    typeId = FindRecordByName(itemName->c_str());
    if (typeId == kNoType)
    {
        ReportScriptError0(badId, Passed(self));
        return nullptr;
    }
    return character;
}

// The character keeps at most its record's entries: the rest of a large count is not added.
void AddToInventory(uint32_t self, CGuestText nameText, int32_t count, int32_t add)
{
    int32_t typeId = kNoType;
    CRPGUnit* character = CharacterAndType("AddToInventory", "AddToInventory-badID", self, nameText, typeId);
    if (character == nullptr || count < 1)
        return;
    character->AddToInventory(typeId, count, add);
}

int32_t CountInventory(uint32_t self, CGuestText nameText)
{
    int32_t typeId = kNoType;
    CRPGUnit* character = CharacterAndType("CountInventory", "CountInventory-badID", self, nameText, typeId);
    return character != nullptr ? character->CountInventory(typeId) : 0;
}

// ---- Merchants -------------------------------------------------------------------------------------------------

// The shop of the handle, or a report in the form () under the native's name.
CShopUnit* ShopOrReport(const char* name, uint32_t self)
{
    CShopUnit* shop = ShopOf(self);
    if (shop == nullptr)
        ReportScriptError0(name, Passed(self));
    return shop;
}

// A count below 1 changes nothing; the shop takes no more pieces than it holds at most.
void AddInventoryToShop(uint32_t self, CGuestText nameText, int32_t count, int32_t add)
{
    CShopUnit* shop = ShopOf(self);
    const std::optional<CStr> name = nameText.Narrow();
    if (shop == nullptr || !name)
    {
        ReportScriptError0("AddInventoryToShop", Passed(self));
        return;
    }
    const int32_t typeId = FindRecordByName(name->c_str());
    if (typeId == kNoType)
    {
        ReportScriptError0("AddInventoryToShop-badID", Passed(self));
        return;
    }
    if (count < 1)
        return;
    shop->AddInventory(typeId, count > CShopUnit::MaxPiecesPerCall ? CShopUnit::MaxPiecesPerCall : count, add);
}

void RemovePlayerInventoryFromShop(uint32_t self)
{
    if (CShopUnit* shop = ShopOrReport("RemovePlayerInventoryFromShop", self))
        shop->RemovePlayerInventory();
}

void RemoveAllInventoryFromShop(uint32_t self)
{
    if (CShopUnit* shop = ShopOrReport("RemoveAllInventoryFromShop", self))
        shop->RemoveAllInventory();
}

bool IsPriceGroup(int32_t group)
{
    return group >= 0 && group <= kLastPriceGroup;
}

void SetArtefactSoldPriceModifier(uint32_t self, int32_t group, int32_t percent)
{
    CShopUnit* shop = ShopOf(self);
    if (shop == nullptr)
    {
        ReportScriptError2("SetArtefactSoldPriceModifier", Passed(self), group, percent);
        return;
    }
    if (IsPriceGroup(group))
        shop->SetSoldPriceModifier(group, percent);
}

int32_t GetArtefactSoldPriceModifier(uint32_t self, int32_t group)
{
    const CShopUnit* shop = ShopOf(self);
    if (shop == nullptr)
    {
        ReportScriptError("GetArtefactSoldPriceModifier", Passed(self), group);
        return 0;
    }
    return IsPriceGroup(group) ? shop->GetSoldPriceModifier(group) : 0;
}

void SetArtefactBuyPriceModifier(uint32_t self, int32_t group, int32_t percent)
{
    CShopUnit* shop = ShopOf(self);
    if (shop == nullptr)
    {
        ReportScriptError2("SetArtefactBuyPriceModifier", Passed(self), group, percent);
        return;
    }
    if (IsPriceGroup(group))
        shop->SetBuyPriceModifier(group, percent);
}

int32_t GetArtefactBuyPriceModifier(uint32_t self, int32_t group)
{
    const CShopUnit* shop = ShopOf(self);
    if (shop == nullptr)
    {
        ReportScriptError("GetArtefactBuyPriceModifier", Passed(self), group);
        return 0;
    }
    return IsPriceGroup(group) ? shop->GetBuyPriceModifier(group) : 0;
}

void SetSoldParams(uint32_t self, int32_t percent, int32_t perSkillPoint)
{
    CShopUnit* shop = ShopOf(self);
    if (shop == nullptr)
    {
        ReportScriptError2("SetSoldParams", Passed(self), percent, perSkillPoint);
        return;
    }
    shop->SetSoldParams(percent, perSkillPoint);
}

void SetBuyParams(uint32_t self, int32_t percent, int32_t perSkillPoint)
{
    CShopUnit* shop = ShopOf(self);
    if (shop == nullptr)
    {
        ReportScriptError2("SetBuyParams", Passed(self), percent, perSkillPoint);
        return;
    }
    shop->SetBuyParams(percent, perSkillPoint);
}

int32_t GetShopType(uint32_t self)
{
    const CShopUnit* shop = ShopOrReport("GetShopType", self);
    return shop != nullptr ? shop->UnitTypeValue(kKindField, 0) : 0;
}

// A null name counts the whole stock.
int32_t CountInventoryInShopOf(uint32_t self, CGuestText nameText)
{
    const CShopUnit* shop = ShopOrReport("CountInventoryInShop", self);
    if (shop == nullptr)
        return 0;
    if (nameText.IsNull())
        return shop->CountInventory(kAnyType);
    const std::optional<CStr> name = nameText.Narrow();
    const int32_t typeId = name ? FindRecordByName(name->c_str()) : kNoType;
    if (typeId == kNoType)
    {
        ReportScriptError0("CountInventoryInShop-badID", Passed(self));
        return 0;
    }
    return shop->CountInventory(typeId);
}

int32_t CountInventoryInShop(uint32_t self)
{
    const CShopUnit* shop = ShopOrReport("CountInventoryInShop", self);
    return shop != nullptr ? shop->CountInventory(kAnyType) : 0;
}

int32_t CountInventoryObjectsInShop(uint32_t self)
{
    const CShopUnit* shop = ShopOrReport("CountInventoryObjectsInShop", self);
    return shop != nullptr ? shop->CountInventoryTypes() : 0;
}

} // namespace
} // namespace shopnatives

void BindShopNatives(CNativeTable& table)
{
    using namespace shopnatives;
    constexpr const char* Unit = "ScriptUnit";
    BindNative<&AttachEquipment>(table, Unit, "AttachEquipment", "string");
    BindNative<&SaveRPGCharacter3>(table, Unit, "SaveRPGCharacter", "int,int,int");
    BindNative<&SaveRPGCharacter>(table, Unit, "SaveRPGCharacter", "");
    BindNative<&GetRPGCharacterType>(table, Unit, "GetRPGCharacterType", "");
    BindNative<&GetRPGSkillDiplomacy>(table, Unit, "GetRPGSkillDiplomacy", "");
    BindNative<&GetRPGSkillArtefacts>(table, Unit, "GetRPGSkillArtefacts", "");
    BindNative<&AddToInventory>(table, Unit, "AddToInventory", "string,int,int");
    BindNative<&CountInventory>(table, Unit, "CountInventory", "string");
    BindNative<&AddInventoryToShop>(table, Unit, "AddInventoryToShop", "string,int,int");
    BindNative<&RemovePlayerInventoryFromShop>(table, Unit, "RemovePlayerInventoryFromShop", "");
    BindNative<&RemoveAllInventoryFromShop>(table, Unit, "RemoveAllInventoryFromShop", "");
    BindNative<&SetArtefactSoldPriceModifier>(table, Unit, "SetArtefactSoldPriceModifier", "int,int");
    BindNative<&GetArtefactSoldPriceModifier>(table, Unit, "GetArtefactSoldPriceModifier", "int");
    BindNative<&SetArtefactBuyPriceModifier>(table, Unit, "SetArtefactBuyPriceModifier", "int,int");
    BindNative<&GetArtefactBuyPriceModifier>(table, Unit, "GetArtefactBuyPriceModifier", "int");
    BindNative<&SetSoldParams>(table, Unit, "SetSoldParams", "int,int");
    BindNative<&SetBuyParams>(table, Unit, "SetBuyParams", "int,int");
    BindNative<&GetShopType>(table, Unit, "GetShopType", "");
    BindNative<&CountInventoryInShopOf>(table, Unit, "CountInventoryInShop", "string");
    BindNative<&CountInventoryInShop>(table, Unit, "CountInventoryInShop", "");
    BindNative<&CountInventoryObjectsInShop>(table, Unit, "CountInventoryObjectsInShop", "");
}
