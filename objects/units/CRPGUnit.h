#pragma once

#include "core/CRefPtr.h"
#include "core/CShort3.h"
#include "objects/CRPGCharacterData.h"
#include "objects/units/CMoveable.h"

#include <cstdint>
#include <vector>

class CGamePlayer;
class CParRecord;
class CTargetTable;

// A unit that carries a role-playing character: its record holds what survives from level to level (level and
// experience, bought statuses and skills, equipment, artefacts, depot). The unit is built from the record, derives
// its hit points, magic, armour, damage and carrying capacity from it, earns experience against enemies it hurt, and
// a player's own character writes its progress back into the record and the player's stores.
class CRPGUnit : public CMoveable
{
public:
    struct RecentItem
    {
        int32_t typeId = -1;
        int32_t tick = 0;
        int32_t kind = 0;
    };
    struct DamageLogEntry
    {
        CRefPtr<CGeneric> victim;
        double experience = 0;
        int32_t lastHitPoints = 0;
    };
    // Ten times more than a record can name: a save beyond it is damaged.
    static constexpr int32_t MaxListEntries = CRPGCharacterData::MaxEntries;
    static constexpr int32_t MaxMagicBase = 31767;
    static constexpr int32_t MaxArmourRead = 95;
    // Percent of the experience above the level's requirement a dead player character loses.
    static constexpr int32_t DeathPenaltyPercent = 30;
    // Object flags: the inventory changed.
    static constexpr uint32_t FlagInventoryA = 0x10000;
    static constexpr uint32_t FlagInventoryB = 0x20000;

    CRPGUnit();
    ~CRPGUnit() override;

    uint32_t GetClassId() const override;
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // Once per tick: a second call in the same game tick answers 1 without stepping.
    int32_t Step(int32_t flags) override;
    // A unit placed without a character builds one from its type first.
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    void EnterTower(CBuilding* building, int32_t flag) override;
    void ReleaseHeld(int32_t mode) override;

    // ---- The character (CRPGUnit.cpp) ----
    int32_t IsPlayerCharacter() const { return m_bPlayerCharacter; }
    void SetPlayerCharacter(int32_t value) { m_bPlayerCharacter = value != 0 ? 1 : 0; }
    CRPGCharacterData& GetCharacterData() { return m_data; }
    const CRPGCharacterData& GetCharacterData() const { return m_data; }
    // Builds the unit from a record: values outside the type's level, status and skill records are clamped first
    // (one trace line each), then equipment, holders, modes, look, name, hit points and magic.
    void InitRPGCharacter(const CRPGCharacterData& record);
    // Writes the live unit back into its record and, for a player's own character, into the stores (store) and the
    // game player's record (copyToPlayer); died applies the death penalty to a dead unit.
    void UpdateCharacterData(int32_t store, int32_t copyToPlayer, int32_t died, int32_t uploadNow, int32_t refresh);
    // Kept for the developer command: UpdateCharacterData with the same arguments.
    void RecalcStats(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) { UpdateCharacterData(a, b, c, d, e); }
    uint32_t GetLastStepGameTick() const { return m_nLastStepTick < 0 ? 0 : static_cast<uint32_t>(m_nLastStepTick); }
    int32_t GetLastStepTick() const { return m_nLastStepTick; }

    // ---- Experience (CRPGUnitStats.cpp) ----
    void AddExperience(double amount);
    void SetMaxExperience();
    void RaiseToLevel(int32_t level);
    void AddStatusPoints(int32_t amount);
    void AddSkillPoints(int32_t amount);
    // The developer's point counters: status points, skill points, money.
    void AddPointsA(int32_t amount) { AddStatusPoints(amount); }
    void AddPointsB(int32_t amount) { AddSkillPoints(amount); }
    void AddPointsC(int32_t amount);
    int32_t GetNextLevelExperience() const;
    // The experience level records of the unit's type: count, and requirement / points of a level (0 outside).
    int32_t GetLevelCount() const;
    void OnDamageDealt(CGeneric* victim, int32_t hitPointsBefore) override;
    // A victim died: every RPG unit of the world's players that hurt it is paid its logged experience. 1 when any
    // unit was paid.
    static int32_t PayKillExperience(CGeneric* victim, int32_t worldIndex);
    // Drops the log entries of victims no longer alive.
    void PurgeDamageLog();
    void PruneDeadReferences() { PurgeDamageLog(); }
    const std::vector<DamageLogEntry>& GetDamageLog() const { return m_damageLog; }

    // ---- Derived values (CRPGUnitStats.cpp) ----
    int32_t GetStrength() const;
    int32_t GetMaxMagic() const;
    int32_t GetMaxMagicPoints() const override { return GetMaxMagic(); }
    int32_t AdjustMagicBase(int32_t delta) override;
    int32_t ChangeMaxHitPoints(int32_t delta, int32_t raise) override;
    int32_t GetBaseArmour(int32_t kind) const override;
    int32_t GetResistance(int32_t kind) override;
    int32_t GetItemArmour2(int32_t kind) const override;
    void AddDamageAdd(int32_t kind, int32_t delta) override;
    int32_t AddDamageAddAll(const int32_t delta[DamageKinds]) override;
    void AddDamageAdd2(const int32_t delta[DamageKinds], int32_t add) override;
    int32_t GetWeaponDamage(int32_t out[DamageKinds], int32_t ownWeaponOnly) override;
    int32_t GetWeaponDamageSum(int32_t& sum, int32_t& weaponSum, int32_t ownWeaponOnly) override;
    int32_t GetViewRange() override;
    int32_t GetMoveTicks(int32_t ticks) override;
    // A limited life without magic items; an image of an RPG unit also takes percent of its strength, maximum hit
    // points and maximum magic, hit points and magic filled to them.
    void StartLimitedLifeWithoutMagic(int32_t ticks, int32_t percent, CGeneric* source) override;
    // Takes the other's weapon when the type allows it; without one there, the unit's own is removed.
    void CopyWeaponFrom(CGeneric* other) override;
    // Creatures are listed; the limit of a kind is the creature limit of the unit's magic of that kind, counted over
    // the living listed creatures of the category of the type that magic makes (the unit's own for a mirror image
    // magic naming none). Without such magic none may be made.
    void RegisterCreature(CGeneric* creature) override;
    int32_t MayMakeMirrorImage() override;
    int32_t MaySummonCreature(int32_t kind) override;
    const std::vector<CRefPtr<CGeneric>>& GetSummoned() const { return m_summoned; }
    // The step on a tower: the unit's own step first, then creatures no longer alive leave the list (the step on the
    // map drops them too, after its countdowns).
    int32_t TowerStep(int32_t lowering) override;
    void UpdateWeight();
    // What the unit carries: the weights of its artefacts (the items' own weights come with the inventory).
    int32_t GetCarriedWeight() const;
    virtual int32_t GetInventoryWeight() { return m_nWeight; }
    virtual int32_t GetMaxInventoryWeight() { return m_nMaxWeight; }
    const std::vector<RecentItem>& GetRecentItems() const { return m_recentItems; }

    // ---- Buying statuses, skills and magic levels (CRPGUnitStats.cpp) ----
    int32_t RaiseLowerStatus(int32_t raise, int32_t status);
    int32_t RaiseLowerSkill(int32_t raise, int32_t skill);
    int32_t RaiseLowerMagic(int32_t raise, int32_t magicTypeId, int32_t free);
    void SpendPointsAutomatically();

    // ---- Items, trade and depot (CRPGUnitItems.cpp) ----
    // Whether the unit may use an artefact type (with checkRequirements: level, maximum magic and strength too).
    int32_t CanUseArtefact(int32_t typeId, int32_t checkRequirements);
    // Whether the unit can learn what a teaching artefact teaches; alreadyKnown = 1 when it raises known magic.
    int32_t CanLearnMagicFrom(int32_t taughtType, int32_t& alreadyKnown);
    // A map artefact touched the unit: money, a taught item or a carried artefact. 1 when taken; a pick-up too
    // heavy for the unit shows notice 12 once while the unit stays on that cell.
    int32_t PickUpArtefact(CGeneric* artefact, int32_t amount);
    int32_t UseArtefact(int32_t typeId);
    // Drops money (amount below 1: nothing), a holder onto a free cell nearby or an artefact onto the unit's cell.
    int32_t DropArtefact(int32_t typeId, int32_t amount);
    int32_t TakeOffEquipment(int32_t slot);
    // Trade with a live merchant; every loop stops at the record's entry limit whatever count it was given.
    int32_t SellArtefacts(CGeneric* shop, int32_t typeId, int32_t count);
    int32_t SellEquipment(CGeneric* shop, int32_t slot);
    int32_t BuyArtefacts(CGeneric* shop, int32_t typeId, int32_t count);
    int32_t GetBuyOffer(CGeneric* shop, int32_t typeId, int32_t& notEnoughMoney, int32_t& overweight);
    // The depot: the record's stock, weighed against the depot type's capacity.
    int32_t GetDepotLoad() const;
    int32_t PutIntoDepot(CGeneric* depot, int32_t typeId, int32_t count);
    int32_t PutEquipmentIntoDepot(CGeneric* depot, int32_t slot);
    int32_t TakeFromDepot(CGeneric* depot, int32_t typeId, int32_t count);
    int32_t CanTakeFromDepot(CGeneric* depot, int32_t typeId, int32_t& tooHeavy);
    int32_t CanPutIntoDepot(CGeneric* depot, int32_t typeId, int32_t& tooHeavy);
    // The automatic potions: the partial restore with the smallest value, else the first full one.
    int32_t UseHealingArtefact();
    int32_t UseMagicArtefact();
    int32_t UseQuickSlot();
    CIntArray& GetQuickSlots() { return m_quickSlots; }
    // Keeps the quick slots that name a carried type or the current weapon's artefact form.
    void CheckQuickSlots();
    // The windows of the local player; nothing for a unit with a limited life or a dead partner.
    int32_t TalkToShop(CGeneric* shop);
    int32_t OpenDepot(CGeneric* depot);
    int32_t AddToInventory(int32_t typeId, int32_t count, int32_t add);
    int32_t CountInventory(int32_t typeId);
    // Set pieces: three worn pieces of a set add its bonus item; fewer take it off again.
    int32_t AddEquipment(CGeneric* item, int32_t argument) override;
    int32_t RemoveEquipmentAt(int32_t index) override;

    // ---- Skills and hiring (CRPGUnitHire.cpp) ----
    // Switches a skill on or off; switching on past the type's limit first switches off the skill on longest
    // (always-active skills and a unit with a limited life never count).
    void ToggleSkill(int32_t skill);
    void SetSkillMode(int32_t skill, int32_t mode);
    // The skill's current level record (null without one).
    const CParRecord* GetSkillLevelRecord(int32_t skill) const;
    // The unit's own step, then the hire, return-home and effect countdowns; creatures no longer alive leave the
    // list.
    int32_t PrepareStep() override;
    // Another side takes the unit for the type's hire length; the unit's first hire keeps where it stood.
    int32_t Hire(CGamePlayer* newOwner);
    // This unit's owner hires another RPG unit for money; nothing is paid when it cannot.
    int32_t HireUnit(CGeneric* other);
    int32_t GetHirePrice();
    int32_t CanBeHired();
    int32_t IsHired() const { return m_bPlayerCharacter == 0 && m_bHired != 0 ? 1 : 0; }
    int32_t GetHireTicksLeft() const { return m_nHireTicksLeft; }
    int32_t GetHireTicks() const { return m_nHireTicks; }
    int32_t GetHomePlayer() const { return m_nHomePlayer; }
    const CShort3& GetHome() const { return m_ptHome; }
    int32_t GetReturnTicks() const { return m_nReturnTicks; }
    int32_t IsNextTo(CGeneric* other);

    // ---- Skill effects (CRPGUnitSkills.cpp) ----
    // At set-up: the skills in effect from the start, their equipment, camouflage and look.
    void ActivateSkills();
    // Grants, keeps or takes away the equipment of a switchable or always-active skill and marks it in use or not.
    void ApplySkillEquipment(int32_t skill);
    // Every tenth world tick: the auras of the switched-on and always-active skills, with their charge times and
    // magic costs, act on the units around the unit they are meant for.
    void SkillAuraStep();
    // An aura skill's level record acting on a unit: its modifiers, then the chances of conversion and frenzy.
    void ApplySkillToUnit(CMoveable* target, const CParRecord* record);
    // Shows an effect of a type on a unit in one of its timed-state slots (0 paralysis, 1 conversion, 3 frenzy, 4
    // life), unless the slot already shows one.
    void CreateSkillEffect(int32_t effectType, CMoveable* target, int32_t slot);
    // The shot from the character's strength, with the fight skills that fire (any number of them in one shot).
    void FillShotRecord(CMissile* missile) override;
    int32_t TakePendingSkillValue() override;
    // A camouflaged unit uncovers itself on the tower; its camouflage skills cover it again when it comes down.
    void BecomeTowerUnit() override;
    void StopTowerAction() override;
    int32_t GetSkillFlag(int32_t skill) const;
    int32_t GetSkillCharge(int32_t skill) const;
    int32_t GetLastFightSkill() const { return m_nLastFightSkill; }
    // The equipment a skill granted while the unit still holds it (null none), and whether it is out of use.
    CGeneric* GetGrantedItem(int32_t skill) const;
    int32_t IsGrantedItemInactive(int32_t skill) const;
    int32_t IsGrantedItem(const CGeneric* item) const;
    // ---- Weapon choice, holders on the map, worn requirements (CRPGUnitWeapons.cpp) ----
    // Ticks the unit would need to kill the target with a weapon type (the largest int32 when it cannot).
    int32_t EstimateKillTicks(int32_t weaponType, CGeneric* target);
    // Takes up the carried weapon that kills the target sooner than the current one; 1 when it changed.
    int32_t SelectBestWeapon(CGeneric* target);
    // The unit can attack the target, or may change weapons by itself and carries one that hurts it.
    int32_t CanFightBetterWith(CGeneric* target);
    // The index in the artefacts of the first carried holder of kind 1 (kind1) or kind 3; -1 none.
    int32_t FindCarriedHolder(int32_t kind1);
    // The carried holder type after current (wrapping round, another type than current); -1 none carried.
    int32_t NextCarriedHolderType(int32_t current, int32_t kind1);
    int32_t CanPlaceHolderAt(int32_t x, int32_t y, int32_t level, int32_t holderType, int32_t needCarried);
    // With show, a holder too heavy to carry shows notice 13.
    int32_t CanPickUpHolderAt(int32_t x, int32_t y, int32_t level, int32_t show);
    int32_t CanTakeOverHolderAt(int32_t x, int32_t y, int32_t level);
    int32_t IsNextToCell(int32_t x, int32_t y, int32_t level);
    // Lays a carried holder of the type's kind on the cell (a ready holder lying there is taken over instead).
    int32_t ActAtPoint(int32_t x, int32_t y, int32_t level, int32_t holderType) override;
    // Picks the holder lying on the cell up into the artefacts.
    int32_t ActAtPoint2(int32_t x, int32_t y, int32_t level) override;
    // Takes the ready holder lying on the cell over for the unit's side.
    int32_t ActAtPoint3(int32_t x, int32_t y, int32_t level) override;
    // Worn pieces whose strength or magic requirement the unit no longer meets go back into the artefacts.
    void CheckEquipmentRequirements();
    // The non-travelling artefacts go on the ground first; a unit with a limited life keeps its equipment.
    void DropAllEquipment(int32_t restoreDefault, int32_t allowOwnCell) override;
    // The mission's word before a trade or a depot: 1 when the unit may go on.
    int32_t MissionAllowsTalk(CGeneric* other);

    // ---- The default actions and trading (unchanged least forms) ----
    void FillTargetTable(CTargetTable& table) override;
    int32_t HasLimitedLife() const { return lifeTicks >= 0 ? 1 : 0; }
    virtual int32_t CanBeTradedWith() { return 0; }
    virtual int32_t AcceptsTradePartner(CGeneric* other)
    {
        (void)other;
        return 0;
    }
    int32_t CanPlaceHolders() { return CanPlaceHolderKind1() != 0 || CanPlaceHolderKind3() != 0 ? 1 : 0; }
    // The type names a starting holder (kind 1 traps); its RPG options allow kind 3 traps.
    virtual int32_t CanPlaceHolderKind1();
    virtual int32_t CanPlaceHolderKind3();
    // The carried holders of a kind (kind1: kind 1, else kind 3).
    int32_t CountCarriedHolders(int32_t kind1);
    // The panel's RPG commands: traps, quick use, skills and artefacts; the rest as any unit.
    int32_t IsCommandAvailable(int32_t command, int32_t& disabled) override;
    int32_t GetCommandCost(int32_t command);
    int32_t GetCommandCost(int32_t value, int32_t command) override
    {
        (void)value;
        return GetCommandCost(command);
    }
    // The panel's entries of the carried artefacts (command 36: one per usable type with its count) and of the
    // switchable skills (command 47) (CRPGUnitPanel.cpp).
    void AddSpecialCommand36(CCommandButtonArray& list, int32_t costOffset) override;
    void AddSpecialCommand47(CCommandButtonArray& list, int32_t costOffset) override;
    // The units meet: the local player's hire window opens when this unit is its one selected unit and the other
    // may be hired from a computer player.
    void OfferHire(CGeneric* other);
    // Recomputes the character values between the two passes of the periodic effects.
    virtual void RecomputeCharacter() {}

private:
    // After an inventory change: panels, the record, the weight and the quick slots.
    void AfterInventoryChange();
    // The type's first default equipment for the slot of a removed piece, when it has no artefact form.
    void PutBackDefault(int32_t removedType);
    int32_t UseRestoringArtefact(uint32_t partialFlag, uint32_t fullFlag);
    int32_t MeetsRequirements(int32_t typeId) const;
    void OnItemUsed(int32_t typeId);
    void LogRecentItem(int32_t typeId, int32_t kind);
    // Stop, and the command recording's mark, after a change of owner by hiring.
    void IssueHireCommands();
    void GiveCommand(int32_t number, int32_t x, int32_t y, int32_t level);
    int32_t DropHolder(int32_t typeId);
    // The attached effect's countdown; on a tower, the hire's countdown (it stops at 1: the building then sends the
    // unit down unless it is being lowered already).
    void StepEffectCountdown();
    void StepTowerHire(int32_t lowering);
    int32_t MayHandleHolderKind(int32_t kind);
    int32_t FindBestCarriedWeapon(CGeneric* target, int32_t& bestTicks);
    // During a lobby session a teaching artefact's move is sent at once.
    void LobbyWriteBack(int32_t typeId);

    // Builds a character from the unit's own type when it has none yet.
    void EnsureCharacter();
    // Clamps the level, status and skill levels and modes into the type's records (trace line each).
    void ClampRecordIntoRange(CRPGCharacterData& record) const;
    void WriteInitTrace(const CRPGCharacterData& record) const;
    // The experience needed for a level (0 outside the records).
    double LevelRequirement(int32_t level) const;
    int32_t StatusLevelCount(int32_t status) const;
    int32_t IsBelowCreatureLimit(int32_t kind);
    // Drops the listed creatures that are gone or dead, asking for a refresh for each.
    void DropDeadCreatures();
    int32_t SkillLevelCount(int32_t skill) const;

    CRPGCharacterData m_data;
    int32_t m_bPlayerCharacter = 0;
    int32_t m_bHired = 0;
    int32_t m_nHireTicksLeft = -1;
    int32_t m_nHireTicks = -1;
    int32_t m_nHomePlayer = -1;
    CShort3 m_ptHome;
    int32_t m_nReturnTicks = 0;
    int32_t m_nEffectTicks = -1;
    CRefPtr<CMapObject> m_pEffect;
    CShort3 m_ptRefusedPickup;
    std::vector<CRefPtr<CGeneric>> m_summoned;
    int32_t m_summonedStep = 0;
    int32_t m_nWeight = 0;
    int32_t m_nMaxWeight = 0;
    int32_t m_nSkillCursor = 0;
    int32_t m_nStatusCursor = 0;
    CIntArray m_quickSlots;
    std::vector<RecentItem> m_recentItems;
    int32_t m_recentItemsStep = 0;
    int32_t m_nLastStepTick = -1;
    std::vector<DamageLogEntry> m_damageLog;
    int32_t m_damageLogStep = 0;
    int32_t m_abSkillFlag[CRPGCharacterData::Skills] = {};
    int32_t m_nLastFightSkill = -1;
    int32_t m_nPendingSkillValue = 0;
    int32_t m_anSkillValue[CRPGCharacterData::Skills] = {};
    // The equipment each skill granted and whether it is out of use; the item itself knows nothing of it.
    CRefPtr<CGeneric> m_apGrantedItem[CRPGCharacterData::Skills];
    int32_t m_abGrantedInactive[CRPGCharacterData::Skills] = {};
    // The set-up's skill work: equipment, camouflage permission, range bonus, then ActivateSkills.
    void SetUpSkills();
    void GiveCamouflageCommand(int32_t mode);
    int32_t m_bCheckingRequirements = 0;
};

// The level records of an RPG type: a category named by its first record in a type word; their number and the
// record of a level (null outside).
int32_t RPGLevelRecordCount(const CParRecord* type, int32_t field);
const CParRecord* RPGLevelRecord(const CParRecord* type, int32_t field, int32_t level);
// The experience levels of an RPG type (its own level records, else the developers' table), the experience a level
// needs, and the experience of the level after `level` (the last level's at the top).
int32_t RPGTypeLevelCount(const CParRecord* type);
double RPGTypeLevelRequirement(const CParRecord* type, int32_t level);
int32_t RPGTypeNextLevelExperience(const CParRecord* type, int32_t level);

// Creates a game player's own role-playing character in a world (null when the player has no character type).
CRPGUnit* CreatePlayerRPGCharacter(CGamePlayer* gamePlayer, int32_t worldIndex);
// The same for one of the game player's sides: the unit belongs to that CPlayer (null without a game player or
// character type, or when the unit cannot be made). The caller owns the creation reference.
CRPGUnit* CreatePlayerRPGUnit(CPlayer* player);

// Raising and lowering on a free-standing record (the character creation screens): the same rules as the unit's.
int32_t RaiseLowerStatusOnRecord(CRPGCharacterData& record, int32_t raise, int32_t status);
int32_t RaiseLowerSkillOnRecord(CRPGCharacterData& record, int32_t raise, int32_t skill);
