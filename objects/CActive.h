#pragma once

#include "core/ArrayTypes.h"
#include "objects/CMapObject.h"
#include "objects/CShortcutList.h"

#include <algorithm>
#include <cstdint>

class CAIPlatoon;
class CCommand;

// The map object that belongs to a side and acts: it takes commands, gains experience, holds magic points and the
// equipment items it carries (each held by one reference, the unit their holder), sees and is seen.
class CActive : public CMapObject
{
public:
    // The fields of the type's 15 default equipment types: 63, 65 ... 91.
    static constexpr int32_t FirstDefaultEquipmentField = 63;
    static constexpr int32_t DefaultEquipmentCount = 15;
    // Record fields this class reads.
    enum : int32_t
    {
        FieldHPRegenPeriod = 36,
        FieldMagicRegenPeriod = 37,
        FieldMagicBase = 38,
        FieldStartMagicPercent = 39,
        // Five damage values, four per-target-class percentages.
        FieldDamage = 40,
        FieldClassPercent = 45,
        // The experience a killer gains (signed).
        FieldExperienceValue = 49,
        // The effect channels the type is immune to (bits 0x10000 .. 0x200000).
        FieldEffectImmunity = 50,
        // The item groups each of the eight slots takes, then the groups of slotless items.
        FieldSlotGroupMask = 51,
        FieldSlotlessGroupMask = 59,
    };
    static constexpr int32_t ClassPercentages = 4;
    static constexpr int32_t Slots = 8;
    // Flag-word bits of active objects.
    static constexpr uint32_t FlagHPRegen = 0x10;
    static constexpr uint32_t FlagMagicRegen = 0x20;
    static constexpr uint32_t FlagFromType = 0x40;
    static constexpr uint32_t FlagStateBit7 = 0x80;
    // A shown value crossed a boundary: the display refreshes.
    static constexpr uint32_t FlagRefresh = 0x100;
    // Either bit refuses hits that carry damage.
    static constexpr uint32_t FlagHitImmune9 = 0x200;
    static constexpr uint32_t FlagHitImmune13 = 0x2000;
    static constexpr int32_t MaxLevel = 12;
    static constexpr int32_t MaxMagicBase = 31767;
    // The look index that stands for the owner's default look.
    static constexpr uint8_t OwnerLook = 255;
    static constexpr int32_t EffectValues = 5;

    CActive();
    ~CActive() override;

    uint32_t GetClassId() const override;
    // The map object's part, then the active object's fields; loading releases the kept target and the current
    // command before reading their references. Counts beyond the stream's bytes fail the load (state 2).
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    uint32_t Unlink() override;
    // The map object's set-up, then a single cell for a footprint of at most one cell, experience 0 and the magic
    // and regeneration values of the type.
    int32_t InitFromType(int32_t typeId) override;
    void ReleaseHeld(int32_t mode) override;
    // The voices of the type (when voices may play for the owner), then the default equipment.
    void Setup(int32_t value) override;
    // Mode 0 (the object leaves for good, no player) leaves the platoon first; then the map object's removal.
    int32_t UnregisterNet(int32_t mode) override;
    // After a saved game is loaded: the network number again, the object counted again in the per-side counts of its
    // bucket when it stands on the map, then every item it carries.
    int32_t ReRegisterNet() override;
    // Drops what lives in a world that goes: the current command, the kept target and listed commands aimed at
    // objects of its sides (the list index stays on the same remaining entry).
    void OnWorldRemoved(CW* world) override;
    CPlayer* GetPlayer() override;
    // Stores the owner; its own and allied sides come to see the object.
    int32_t SetPlayer(CPlayer* player) override;
    CGeneric* GetEquipment(int32_t index) override;
    int32_t GetEquipmentCount() override;

    // Leaves the platoon; a new owner that is no ally of the old one drops the command list. The object's count in
    // the grid's per-side counts moves along, the look goes back to the owner's.
    virtual void ChangeOwner(CPlayer* player);
    // Leaves the old platoon (leaveOld) and joins the new one; 0 when either refuses (the field is then null).
    virtual int32_t SetPlatoon(CAIPlatoon* platoon, int32_t leaveOld);
    CAIPlatoon* GetPlatoon() const { return m_pPlatoon; }
    // 0 also switches the object's display off.
    void SetWorking(int32_t working);
    // The display byte of the object and of every item it carries.
    virtual void SetDisplayFlag(uint8_t value);
    uint8_t GetDisplayFlag() const { return m_byDisplay; }
    int32_t IsWorking() const { return m_bWorking; }
    // The lights mode scripts set, kept in the working flag: modes 0 and 1 only (others change nothing); 0 also
    // switches the mesh lights and effects of the object and of everything it carries off. Mode 1 turns nothing on.
    void SetLightsMode(int32_t mode);
    // The look index, or the owner's default look for 255.
    virtual int32_t GetLookIndex();
    // The player colour: the look index, or the owner's side colour for 255 (0 without an owner).
    int32_t GetColourValue() override;
    uint8_t GetColourByte() override { return m_byLook; }
    // Once placed: its own variant, then each carried item's.
    void PickVariant() override;
    // Stores the look index; an object on the map that the local player sees is shown again in it.
    void SetLookIndex(uint8_t look);
    // The stored look index itself (OwnerLook for the owner's default).
    uint8_t GetOwnLookIndex() const { return m_byLook; }
    // The local controller's side sees the object.
    bool IsSeenByLocalPlayer();
    virtual void SetStateBit7() { m_flags |= FlagStateBit7; }
    virtual void StampKeptTarget(CGeneric* target);
    CGeneric* GetKeptTarget() const { return m_pKeptTarget; }
    uint32_t GetKeptTick() const { return m_dwKeptTick; }
    void StampTick(uint32_t tick) { m_dwStampTick = tick; }
    uint32_t GetStampTick() const { return m_dwStampTick; }

    // Command flag bits.
    static constexpr uint32_t ComRecord = 0x1;
    static constexpr uint32_t ComQuickRecord = 0x2;
    static constexpr uint32_t ComListRunning = 0x4;
    static constexpr uint32_t ComRepeat = 0x8;
    // List index values: no entry runs; the list starts with its first entry at the next advance.
    static constexpr int32_t NoListIndex = -1;
    static constexpr int32_t ListStartsNext = -2;
    static constexpr uint8_t NoVoice = 255;
    // A pending voice older than this many ticks is dropped when collected.
    static constexpr uint32_t PendingVoiceTicks = 30;
    // Voice kinds the object speaks itself.
    enum : int32_t
    {
        VoiceSelected = 0,
        VoiceSelectedConfined = 1,
        VoiceAcknowledgedConfined = 2,
        VoiceAcknowledged = 3,
        VoiceAttackAcknowledged = 4,
    };
    // The voice kind that acknowledges a command (-1: none), and how a voice kind plays: 0 at once, 1 only while
    // selected, 2 left pending for the sound step.
    static int32_t AcknowledgeVoice(int32_t command);
    static int32_t VoiceMode(int32_t kind);

    // The command entry (every command an object gets comes through it): the recording commands switch the modes of
    // the command list; the others are acknowledged by voice (acknowledge; allAccept: also while confined), run at
    // once through the class form, or are recorded into the list (replaceMove: a move waiting at the list's end is
    // replaced). Answers 1 when the command was taken, 0 for a number active objects do not take.
    virtual int32_t SetCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove);
    // The class's own handling of a command; the object's own answers 0.
    virtual int32_t SetCommand(CCommand* command);
    // The commands that bypass recording; the object's own form hands them to the class form.
    virtual int32_t ExecuteImmediateCommand(CCommand* command);
    // Non-zero when the first command of a newly started list must wait for the next advance.
    virtual int32_t DefersListStart();
    // The current command has ended (keep 0: with repeat on, it leaves the list): the list's next entry follows.
    virtual void AdvanceCommandQueue(CCommand* finished, int32_t keep);
    // Whether the object takes commands only confined; a side gives a group's command with allAccept 1 when every
    // unit answers 1.
    virtual int32_t AcceptsCommand();
    // Whether the object's class still executes a command (scripted objects: their script's current command).
    virtual int32_t HasCurrentCommand() { return 0; }

    // Voices: played for the local player by the owner (kind -1: none); a voice of mode 2 is left pending instead.
    // Answers 2 when it was left pending.
    virtual int32_t PlayVoice(int32_t kind);
    virtual int32_t PlayVoiceAt(int32_t kind, const CShort3& position);
    virtual void SetSelected(int32_t selected, int32_t withVoice);
    virtual int32_t IsSelected();
    // The command panel's buttons the object offers, merged into the selection's list (none by default), and the
    // current name, tooltip and icon of one of its state buttons (0: the object has no say).
    virtual void AddCommandButtons(CCommandButtonArray& list) { (void)list; }
    // The flag-word bits 0x80 (a button's state changed) and 0x100 (the buttons changed) that the command panel's
    // refresh looks for, and taking them away.
    uint32_t GetButtonChanges() const { return m_flags & (FlagStateBit7 | FlagRefresh); }
    void ClearButtonChanges() { m_flags &= ~(FlagStateBit7 | FlagRefresh); }
    virtual int32_t GetCommandButtonLook(int32_t command, CWStr& name, CWStr& tooltip, int32_t& icon)
    {
        (void)command, (void)name, (void)tooltip, (void)icon;
        return 0;
    }
    void SetPendingVoice(int32_t kind);
    // The pending voice kind, cleared; -1 when none, when it is too old or when the owner's pacing refuses it.
    int32_t TakePendingVoice();

    CCommand* GetCurrentCommand() const { return m_pCommand; }
    uint32_t GetCommandFlags() const { return m_dwComFlags; }
    const CPtrArray<CCommand>& GetCommandList() const { return m_aCommands; }
    int32_t GetCommandIndex() const { return m_nComIndex; }
    uint8_t GetPendingVoice() const { return m_byPendingVoice; }
    uint32_t GetPendingVoiceTick() const { return m_dwPendingVoiceTick; }

    // Whether a type is one of the unit type's default equipment types.
    bool IsDefaultEquipment(int32_t typeId) const;

    // The equipment list. Adding holds a reference and sets the item up; an item with a slot starts at a frame all
    // peers agree on; a magic item sets its kind's bit of the magic mask.
    virtual int32_t AddEquipment(CGeneric* item, int32_t argument);
    // Removes an item (the magic mask keeps the kinds that other items still have); answers OnArmourChanged's
    // answer for an armour item, else 0.
    virtual int32_t RemoveEquipmentAt(int32_t index);
    // The removal's answer; the list's length when the item is not held.
    int32_t RemoveEquipment(CGeneric* item);
    int32_t FindEquipmentByType(int32_t typeId) const;
    int32_t FindEquipmentBySlot(int32_t slot) const;
    // Buttons 0..7 the slots, 9..33 the magic kinds 1..25, from 34 the look-round items by value; -1 for none.
    int32_t FindEquipmentByButton(int32_t button) const;
    int32_t GetEquipmentButtonId(int32_t index) const;
    // Where an item hangs on the object's mesh (0, 0, 0 when the mesh has no such point).
    void GetMountPoint(CGeneric* item, CShort3& out) const;
    // Creates an item of the type and adds it; unless keepOld, the item it replaces (same slot, or a slotless one
    // sharing a group) is removed, dropped first with dropOld, and its type given in out when it may be dropped.
    // Answers the new index, -1 when no item could be made.
    int32_t AddEquipmentFromType(int32_t typeId, int32_t keepOld, int32_t argument, int32_t dropOld, int32_t place,
                                 int32_t* out);
    int32_t AddEquipmentFromTypeNoOut(int32_t typeId, int32_t keepOld, int32_t argument, int32_t dropOld,
                                      int32_t place)
    {
        return AddEquipmentFromType(typeId, keepOld, argument, dropOld, place, nullptr);
    }
    // Whether the object's type takes the item type (ignoreHeld: whatever it holds already).
    virtual int32_t CanTakeEquipment(int32_t typeId, int32_t ignoreHeld);
    // Taken, and of a higher tier than the item it would replace.
    virtual int32_t CanTakeBetterEquipment(int32_t typeId, int32_t ignoreHeld);
    int32_t TakeEquipment(int32_t typeId, int32_t withVoice);
    // Droppable: an item with a ground object, none of the type's defaults, and outside role-playing games not the
    // side's newest researched item of its category.
    int32_t CanDropEquipment(int32_t index);
    // Puts the item's ground object on a cell beside the object (its own cell with allowOwnCell); the item stays.
    int32_t DropEquipmentItem(int32_t index, int32_t allowOwnCell);
    int32_t DropEquipment(int32_t index, int32_t restoreDefault, int32_t allowOwnCell);
    int32_t DropEquipmentByButton(int32_t button);
    virtual void DropAllEquipment(int32_t restoreDefault, int32_t allowOwnCell);
    // The type's default items, each replaced by the side's researched upgrade of its category.
    void EquipDefaults(int32_t argument);
    int32_t AddEquipmentUpgraded(int32_t typeId);
    void UpgradeEquipment(int32_t typeId);
    // The i-th default equipment type (0..14) of the object's type or of a record; -1 for none.
    int32_t GetParam(int32_t index) const { return GetRecordParam(m_pTypeRecord, index); }
    static int32_t GetRecordParam(const CParRecord* record, int32_t index);
    int32_t FindMagic(int32_t kind) const;
    int32_t FindUsableMagic(int32_t kind) const;
    int32_t HasMagicKind(int32_t kind) const { return (m_dwMagicMask & MagicBit(kind)) != 0 ? 1 : 0; }
    int32_t HasUsableMagic(int32_t kind) const { return FindUsableMagic(kind) >= 0 ? 1 : 0; }
    int32_t CastMagic(int32_t kind);
    int32_t CastMagicAt(int32_t kind, CGeneric* target);
    int32_t CastMagicAtPoint(int32_t kind, int32_t x, int32_t y, int32_t z);
    int32_t CastMagicWith(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
    // An explosion of the type held in the list at the object's position; its index, or -1.
    int32_t AttachEffectObject(int32_t typeId);
    virtual int32_t OnArmourChanged();
    virtual int32_t OnEquipmentChanged();

    // Timed effects: the channel bit of the low byte of the channel word (this period) and the high byte (last
    // period); the strengths; the items of the channels' kinds.
    void ApplyEffect1(int32_t strength, int32_t typeId, int32_t value);
    void ApplyEffect2(int32_t strength, int32_t typeId, int32_t value);
    void ApplyEffect4(int32_t strength, int32_t typeId, int32_t value);
    void ApplyEffect8(int32_t strength, int32_t typeId, int32_t value);
    void ApplyEffect16(int32_t strength, int32_t typeId, int32_t value);
    void ApplyEffect32(const uint8_t values[EffectValues], int32_t typeId, int32_t value);
    // The protection bytes: per damage kind the strongest of the running armour auras.
    void RecomputeAuraArmour();
    void AddEffectItem(int32_t typeId, int32_t value, int32_t kind);
    void FinishEffectItem(int32_t kind);
    // Ends every status effect at once (the five expiring channels): bits and strength cleared, items finished.
    void EndStatusEffects();
    int32_t FindEffectItem(int32_t kind) const;
    // The end of a visibility period: this period becomes the last; channels not applied in it expire.
    void ExpireEffects();
    // The strength of a channel (one of 0x01 .. 0x10).
    int32_t GetEffectStrength(uint16_t channel) const;

    // Damage values of the type, level, effects and weapons.
    int32_t GetWeaponValue(int32_t kind) const;
    int32_t GetWeaponValues(int32_t out[DamageKinds]) const;
    int32_t GetClassPercentages(int32_t out[ClassPercentages]) const;
    // A missile of the type fired by this object: its damage values and class percentages.
    void GetShotValues(int32_t missileType, int32_t damage[DamageKinds], int32_t percent[ClassPercentages]) const;
    int32_t GetWeaponSums(int32_t& damageSum, int32_t& weaponSum) const;
    int32_t GetMaxWeaponRange() const;
    int32_t GetWeaponMode(int32_t& targetFlags) const;
    int32_t AttackScore(const int32_t damage[DamageKinds], const int32_t percent[ClassPercentages], int32_t mode,
                        int32_t targetFlags, CGeneric* target, int32_t useTowerUnit) const;
    virtual int32_t AttackScoreAgainst(CGeneric* target, int32_t useTowerUnit) const;
    static uint32_t MagicBit(int32_t kind) { return 1u << (kind & 31); }

    // Bit 0: the unit shows the marked sign on the minimap.
    uint8_t m_bMarkFlags = 0;

    // Hits, kills and experience.
    // The hit with its shot (null: none): traced first; refused (null) for an immune object when it carries damage;
    // a shooter that is no ally becomes the kept target and raises the attack notice. Answers the object when the
    // hit killed it.
    CMapObject* HitAt(CGeneric* shot, const CShort3& impact, int32_t slot, const int32_t* damage,
                      int32_t extra) override;
    // The hit without shot: refused as above; starts the hit-point regeneration.
    CMapObject* Hit(const CShort3& impact, int32_t slot, const int32_t* damage, int32_t extra) override;
    // What the shooter does after its attack destroyed the victim: trace, experience, kill statistics.
    virtual void HitSucs(CGeneric* victim);
    void GainKillExperience(CActive* victim);
    // The items are told, the owner gets its loss notice (notify), attached explosions and class-0x10421 items go.
    void OnKilled(int32_t notify) override;
    // The experience table's value at the object's level.
    int32_t GetLevelBonus(int32_t column) const;
    int32_t GetLevelBonus9() const { return GetLevelBonus(9); }
    // Adds points (saturating at 65535) and rises to the last level whose threshold in the column they reach;
    // answers the level.
    int32_t AddExperience(int32_t points, int32_t column);
    // The level; the hit points keep their fraction of the maximum.
    void SetLevel(int32_t level);
    // A level reached by experience: sets it as SetLevel does; units then show their level-up.
    virtual void OnExperienceLevelChanged(int32_t level) { SetLevel(level); }
    // The experience level (0..12; higher levels are ignored) with the matching points of the experience table's
    // column of the unit's class, or the points (negative counts as 0; the low 16 bits are kept) with the level they
    // reach.
    void SetExperienceLevel(int32_t level);
    void SetExperiencePoints(int32_t points);
    int32_t GetExperienceLevel() const { return m_byLevel; }
    int32_t GetExperiencePoints() const { return m_wExp; }
    // Points and level as a unit's record carries them, nothing derived (the level 0..12).
    void RestoreExperience(int32_t points, int32_t level)
    {
        m_wExp = static_cast<uint16_t>(points);
        m_byLevel = static_cast<uint8_t>(std::clamp(level, 0, MaxLevel));
    }
    // The number of the human player's group the object is in (1..10), -1 when in none.
    int32_t GetGroupNumber() const { return m_nUnitValue; }
    void SetGroupNumber(int32_t group) { m_nUnitValue = static_cast<int16_t>(group); }
    // The base maximum grown by the level's percentage.
    uint16_t GetMaxHitPoints() override;
    void SetKeptTarget(CGeneric* target) { StampKeptTarget(target); }
    void ClearKeptTarget() { ReleaseKeptTarget(); }
    // Drops the kept target once it is older than maxAge ticks or no longer alive (maxAge 0: never); answers what
    // remains.
    CGeneric* DropTargetIfStale(int32_t maxAge);
    // A shooter attacked the object (the class's reaction; nothing here).
    virtual void OnAttackedBy(CGeneric* shooter);
    // The owner's attack notice, and the notice of the attacker's owner.
    virtual void NotifyAttacked();
    void NotifyAttackOf(CGeneric* attacker);
    void PostNotice(int32_t kind, const CShort3& position, CGeneric* first, CGeneric* second);

    // The step: animation, regeneration, the items' steps and (flag bit 0) the sight pass; answers 1.
    int32_t Step(int32_t flags) override;
    // Regeneration and (flag bit 0) the sight pass only.
    int32_t StepQuiet(int32_t flags);
    void Regenerate();
    int32_t IsRegeneratingHP() const { return m_byHPRegenCount != 0 ? 1 : 0; }
    int32_t IsRegeneratingMagic() const { return m_byMagicRegenCount != 0 ? 1 : 0; }
    void StartHPRegen();
    void StartMagicRegen();
    // Magic points: a float, grown and used in float; never below 0.
    void UseMagicPoints(int32_t amount);
    void UseMagicPointsF(float amount);
    int32_t AddMagicPoints(int32_t amount);
    void InitProducedMagic();
    // 1 when the points were below the maximum and are now at it.
    int32_t RefillMagic();
    void SetMagicPoints(int32_t value);
    int32_t GetMagicPoints() const { return static_cast<int32_t>(m_fMagic); }
    float GetMagicPointsF() const { return m_fMagic; }
    // base + base * (level bonus + percentage) / 100 + flat bonus; never below 0.
    virtual int32_t GetMaxMagicPoints() const;
    int32_t GetMagicBase() const { return m_wMagicBase; }
    int32_t GetMagicPercent() const { return m_nMagicPercent; }
    int32_t GetMagicFlatBonus() const { return m_nMagicAdd; }
    // Base and points set as they are (a role-playing unit restores them from its record).
    void SetMagicState(int32_t base, float points)
    {
        m_wMagicBase = static_cast<uint16_t>(std::clamp(base, 0, MaxMagicBase));
        m_fMagic = points < 0.0f ? 0.0f : points;
    }
    int32_t GetHPRegenAmount() const { return static_cast<int8_t>(m_byHPRegen); }
    int32_t GetMagicRegenAmount() const { return m_chMagicRegen; }
    void AdjustHPRegenAmount(int32_t amount, int32_t add);
    void AdjustMagicRegenAmount(int32_t amount, int32_t add);
    int32_t AdjustMagicPercent(int32_t amount, int32_t add, int32_t keepFull);
    int32_t AdjustMagicFlat(int32_t amount, int32_t add, int32_t keepFull);
    // The base within 1..31767; nothing for an object without magic (base 0).
    virtual int32_t AdjustMagicBase(int32_t amount);
    // Within 1 .. maximum; 0 when already full and amount is not negative.
    int32_t Heal(int32_t amount);
    int32_t HealFull();
    void SetHitPoints(uint16_t hitPoints) override;
    int32_t AddHitPoints(int32_t delta) override;
    int32_t ChangeMaxHitPoints(int32_t delta, int32_t raise) override;
    void InitRegenFlag();
    void ClearRegenFlag() { m_flags &= ~FlagHPRegen; }
    // Magic regeneration on or off (timed effects may block it), and the panel's refresh request.
    void SetMagicRegenFlag(bool on) { m_flags = on ? m_flags | FlagMagicRegen : m_flags & ~FlagMagicRegen; }
    void RequestRefresh() { m_flags |= FlagRefresh; }
    int32_t HasMagicRegenPeriod() const { return MagicRegenPeriod() != 0 ? 1 : 0; }
    // Every magic item recomputes whether it can be cast; a change refreshes the display.
    void RefreshMagicAvailability();
    // Developer console: the base and the points set directly (clamped to 0..0xFFFF), the base moved by delta.
    void SetMagic(int32_t points, int32_t maximum);
    void AddMagicMaximum(int32_t delta);
    // Two 8-bit counters (0 and 1); a change stays within 0..255.
    void AddCounter(int32_t which, int32_t delta);
    uint8_t GetCounter(int32_t which) const { return which == 0 || which == 1 ? m_counters[which] : 0; }
    uint32_t GetMagicMask() const { return m_dwMagicMask; }
    uint16_t GetEffectChannels() const { return m_wEffects; }
    uint32_t GetEffectStrengths() const { return m_dwEffectLevels; }
    uint8_t GetEffectValue(int32_t index) const { return m_abyEffect[index]; }

    void SetScriptFlag(uint8_t value) { m_byScriptFlags = value; }
    uint8_t GetScriptFlag() const { return m_byScriptFlags; }

    // Sight (objects/active/ActiveSight.cpp). Record fields: the type's sight value in buckets (negative: the
    // object does not look) and its flag word.
    static constexpr int32_t FieldSightValue = 60;
    static constexpr int32_t FieldTypeFlags = 61;
    // Type flag-word bits: seen by nobody but its side and detected by every other side; left out of searches (two
    // bits); never detected.
    static constexpr uint32_t TypeFlagDetectedByAll = 0x1;
    static constexpr uint32_t TypeFlagNotSearched1 = 0x2;
    static constexpr uint32_t TypeFlagNoDetection = 0x8;
    static constexpr uint32_t TypeFlagNotSearched2 = 0x10;
    // The experience table's column of the buckets added to the sight range.
    static constexpr int32_t SightBonusColumn = 8;
    static constexpr int32_t EnemySpottedVoice = 6;

    // The sight range in buckets: 1 while confined, else the type's sight value plus the level's sight bonus.
    int32_t GetSightRange();
    // The sight pass: explores the buckets around the object for its side and marks the objects of other sides it
    // sees as seen by its side (the surface or, below it, the tunnels); the first enemy newly seen raises the
    // enemy-spotted voice.
    void UpdateSight();
    virtual void OnEnemySpotted(const CShort3& position, int32_t range);
    // The end of a visibility period: this period's masks become the previous ones; the owner's side keeps seeing
    // the object and a type seen by its side only is detected by every other side.
    void UpdateSeenMasks(int32_t bit) override;
    // Masks of this and the previous period together.
    int32_t IsSeenBy(uint16_t playerMask) override;
    int32_t IsFullySeenBy(uint16_t playerMask) const;
    uint16_t GetSeenMask() const;
    int32_t IsDetectedBy(uint16_t playerMask) const;
    // Some side has the object detected but none of the mask, and no side outside the owner's sees it.
    int32_t IsHiddenFrom(uint16_t playerMask);
    int32_t IsTypeVisible() const;
    // The seen mask of this period gains (AddSeenBy, AddSeenMask) or is replaced by the mask; the object is shown
    // when the local player newly sees it, hidden when the local player no longer does.
    void AddSeenBy(uint16_t playerMask);
    void AddSeenMask(uint16_t playerMask);
    void SetSeenMask(uint16_t playerMask);
    // Unless the object's display byte is set or its type is never detected.
    virtual void AddDetectedBy(uint16_t playerMask);
    // A hiding aura: the sides of the mask have the object detected, so their sight passes skip it for this and the
    // next visibility period.
    void AddHiddenFromMask(uint16_t playerMask) { AddDetectedBy(playerMask); }
    uint16_t GetPreviousSeenMask() const { return m_wSeenPrev; }
    uint16_t GetDetectedMask() const { return m_wDetected; }
    uint16_t GetPreviousDetectedMask() const { return m_wDetectedPrev; }
    uint32_t GetTypeFlags() const;

    // Searches (objects/active/ObjectSearches.cpp) walk the object grid in rings of buckets around a position.
    // Filter bits and player-selection bits:
    static constexpr uint32_t SearchMoveables = 0x01;
    static constexpr uint32_t SearchFlying = 0x02;
    static constexpr uint32_t SearchWithAttached = 0x04;
    static constexpr uint32_t SearchWithoutAttached = 0x08;
    static constexpr uint32_t SearchBuildings = 0x10;
    static constexpr uint32_t SearchUnownedA = 0x100;
    static constexpr uint32_t SearchUnowned = 0x200;
    static constexpr uint32_t SearchUnownedB = 0x400;
    static constexpr uint32_t SearchScored = 0x800;
    static constexpr uint32_t SelectHostile = 0x1;
    static constexpr uint32_t SelectFirstRelation = 0x2;
    static constexpr uint32_t SelectSecondRelation = 0x4;
    static constexpr uint32_t SelectOwn = 0x8;
    // Criteria of FindTarget.
    enum : int32_t
    {
        CriterionNearest = 1,
        CriterionFewestHitPoints = 2,
        CriterionMostHitPoints = 4,
        CriterionLowestPercentage = 8,
        CriterionBestScore = 16,
    };

    // The best object by the criterion within the radius (buckets), or null (no reference for the caller).
    CGeneric* FindTarget(uint32_t filter, uint32_t players, int32_t criterion, int32_t radius);
    CGeneric* FindNearestTarget(int32_t radius);
    CGeneric* FindNearestTargetWith(uint32_t filter, int32_t radius);
    // Fills the found-object list with the objects around a position (maximum distance in cells, below 1: none).
    void FindObjectsNear(uint32_t filter, uint32_t players, const CShort3& position, int32_t radius,
                         int32_t maxDistance);
    void FindObjectsNearSelf(uint32_t filter, uint32_t players, int32_t radius);
    // The preferred enemy: units and armed buildings, then other buildings, then the rest; nearer wins within a class.
    CGeneric* FindEnemyTarget(uint32_t filter, int32_t radius);
    // The first artefact within at most 2 buckets whose type's class word shares a bit with the mask, or that gives
    // an item the unit would take.
    CGeneric* FindArtefactNear(uint32_t kindMask, int32_t radius);
    CGeneric* FindTakeableArtefactNear(int32_t radius);
    // The objects of the world's sides in the circle of buckets: the own side's and, by relation, the others'.
    void CountObjectsAround(int32_t bx, int32_t by, int32_t radius, int32_t& own, int32_t& firstRelation,
                            int32_t& secondRelation, int32_t& hostile);
    int32_t IsInWorldRect(int32_t x, int32_t y, int32_t level);
    CGeneric* FindNearestOwnBuilding(int32_t kind, int32_t flag);
    CGeneric* FindOwnBuildingNear(int32_t kind);
    // The shared found-object list.
    static void SetFoundKeys(int32_t criterion);
    static void SortFoundAscending();
    static void SortFoundDescending();
    static int32_t GetFoundCount();
    static int32_t RewindFound();
    static CGeneric* NextFound();
    static void ClearFound();


protected:
    // Makes the command current (one reference; the old current one is released).
    void SetCurrentCommand(CCommand* command);
    // The command the list made current, with its reference, taken out of the list's current field.
    CCommand* TakeListCommand()
    {
        CCommand* command = m_pCommand;
        m_pCommand = nullptr;
        return command;
    }
    // Releases every entry of the command list and frees it.
    void ClearCommandList();

private:
    void ReleaseEquipment();
    // Fetches the type's sound set for the voices unless voices are muted for the game or for the owner's side.
    void FetchVoiceSet();
    // The index of the held item that an item of the record would replace, or -1.
    int32_t FindReplacedItem(const CParRecord* record) const;
    // A single-strength channel applied (index into the channel table).
    void ApplyChannel(int32_t channel, int32_t strength, int32_t typeId, int32_t value);
    // Appends the command to the list, or replaces a move at its end (replaceMove); 1 when it replaced.
    int32_t RecordCommand(CCommand* command, int32_t replaceMove);
    // The command entry's every step (SetCommand takes the usual unit command itself first).
    int32_t TakeCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove);
    // Plays a voice, positioned or not.
    int32_t Speak(int32_t kind, const CShort3* position);

    // The column of the experience table for this unit's class: 1 harvesters, 2 builders, 0 the others.
    int32_t ExperienceColumn() const;
    // After a level change from a maximum: hit points rescaled, magic countdown, magic availability.
    void AfterLevelChange(int32_t oldMaximum);
    // The type's regeneration periods (8-bit).
    int32_t HPRegenPeriod() const;
    int32_t MagicRegenPeriod() const;
    // Whether an effect channel was applied this or the previous period.
    bool EffectActive(uint16_t channel) const { return (m_wEffects & (channel | channel << 8)) != 0; }
    int32_t TypeValue(int32_t field, int32_t fallback) const;

    // A reference list in its saved form: count, growth step, each entry as an object reference.
    template <class T>
    static void SaveRefList(CStream& stream, const CPtrArray<T>& list);
    template <class T>
    static int LoadRefList(CStream& stream, CPtrArray<T>& list);
    // The "invalid player" line of a role-playing game's save for an owner in no game player's slot.
    void CheckOwnerForSave();
    void ReleaseKeptTarget();
    // Every light switch of the object and of the items it carries (their own items included) goes off.
    void SwitchLightsOff();

    CPlayer* m_pPlayer = nullptr;
    CAIPlatoon* m_pPlatoon = nullptr;
    CPtrArray<CGeneric> m_equipment;
    uint32_t m_dwMagicMask = 0;
    uint8_t m_byLook = OwnerLook;
    uint16_t m_wExp = 0;
    uint8_t m_byLevel = 0;
    uint16_t m_wSeenPrev = 0;
    uint16_t m_wDetected = 0;
    uint16_t m_wDetectedPrev = 0;
    uint8_t m_byHPRegenCount = 0;
    uint8_t m_byHPRegen = 0;
    float m_fMagic = 0.0f;
    uint16_t m_wMagicBase = 0;
    int16_t m_nMagicPercent = 0;
    int16_t m_nMagicAdd = 0;
    uint8_t m_byMagicRegenCount = 0;
    int8_t m_chMagicRegen = 0;
    uint16_t m_wEffects = 0;
    uint32_t m_dwEffectLevels = 0;
    uint8_t m_abyEffect[EffectValues] = {};
    uint8_t m_bWorking = 1;
    uint8_t m_byScriptFlags = 0;
    CGeneric* m_pKeptTarget = nullptr;
    uint32_t m_dwKeptTick = 0;
    uint32_t m_dwStampTick = 0;
    static constexpr int16_t NoGroup = -1;
    int16_t m_nUnitValue = NoGroup;
    // The two counters of the developer console (not saved).
    uint8_t m_counters[2] = {};
    uint8_t m_byDisplay = 0;

    CCommand* m_pCommand = nullptr;
    uint32_t m_dwComFlags = 0;
    CPtrArray<CCommand> m_aCommands;
    int32_t m_nComIndex = NoListIndex;
    uint8_t m_byPendingVoice = NoVoice;
    uint32_t m_dwPendingVoiceTick = 0;
};

