#pragma once

#include "core/ArrayTypes.h"
#include "objects/CMapObject.h"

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
    };
    // Flag-word bits of active objects.
    static constexpr uint32_t FlagHPRegen = 0x10;
    static constexpr uint32_t FlagMagicRegen = 0x20;
    static constexpr uint32_t FlagFromType = 0x40;
    static constexpr uint32_t FlagStateBit7 = 0x80;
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
    // The look index, or the owner's default look for 255.
    virtual int32_t GetLookIndex();
    // Stores the look index; an object on the map that the local player sees is shown again in it.
    void SetLookIndex(uint8_t look);
    // The local controller's side sees the object.
    bool IsSeenByLocalPlayer();
    virtual void SetStateBit7() { m_flags |= FlagStateBit7; }
    virtual void StampKeptTarget(CGeneric* target);
    CGeneric* GetKeptTarget() const { return m_pKeptTarget; }
    uint32_t GetKeptTick() const { return m_dwKeptTick; }
    void StampTick(uint32_t tick) { m_dwStampTick = tick; }
    uint32_t GetStampTick() const { return m_dwStampTick; }

    // 1 when the unit may take an item of the type (an equipment type).
    virtual int32_t CanTakeEquipment(int32_t typeId, int32_t unused);
    // Creates an item of the type and adds it to the unit's equipment; answers it (held by the unit), or null.
    virtual CGeneric* AddEquipmentOfType(int32_t typeId, int32_t unused1, int32_t unused2, int32_t unused3,
                                         int32_t unused4);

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

    // Bit 0: the unit shows the marked sign on the minimap.
    uint8_t m_bMarkFlags = 0;

    // Magic points (0..0xFFFF) and their maximum. RefillMagic answers 1 when it raised the points to the maximum;
    // UseMagicPoints takes points, never below 0; AddMagicMaximum raises (negative: lowers, not below 0) the
    // maximum and cuts the points to it.
    int32_t RefillMagic();
    void UseMagicPoints(int32_t amount);
    void AddMagicMaximum(int32_t delta);
    void SetMagic(int32_t points, int32_t maximum);
    int32_t GetMagicPoints() const { return static_cast<int32_t>(m_fMagic); }
    float GetMagicPointsF() const { return m_fMagic; }
    int32_t GetMaxMagicPoints() const { return m_wMagicBase; }
    // Two 8-bit counters (0 and 1); a change stays within 0..255.
    void AddCounter(int32_t which, int32_t delta);
    uint8_t GetCounter(int32_t which) const { return which == 0 || which == 1 ? m_counters[which] : 0; }
    // The experience level (0..12; higher levels are ignored) with the matching points of the experience table's
    // column of the unit's class, or the points (negative counts as 0; the low 16 bits are kept) with the level they
    // reach.
    void SetExperienceLevel(int32_t level);
    void SetExperiencePoints(int32_t points);
    int32_t GetExperienceLevel() const { return m_byLevel; }
    int32_t GetExperiencePoints() const { return m_wExp; }

    void SetScriptFlag(uint8_t value) { m_byScriptFlags = value; }
    uint8_t GetScriptFlag() const { return m_byScriptFlags; }

    // Sight (objects/active/ActiveSight.cpp). Record fields: the type's sight value in buckets (negative: the
    // object does not look) and its flag word.
    static constexpr int32_t FieldSightValue = 40;
    static constexpr int32_t FieldTypeFlags = 41;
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
    void AddDetectedBy(uint16_t playerMask);
    uint16_t GetPreviousSeenMask() const { return m_wSeenPrev; }
    uint16_t GetDetectedMask() const { return m_wDetected; }
    uint16_t GetPreviousDetectedMask() const { return m_wDetectedPrev; }
    uint32_t GetTypeFlags() const;
    // The experience table's value at the object's level.
    int32_t GetLevelBonus(int32_t column) const;
    // Timed effects that were not renewed in the period end.
    virtual void ExpireEffects() {}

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

    // Combat values the searches weigh (their own rules come with the weapons): the attack score against a target
    // (with its tower unit), the damage and weapon sums, whether an item of a type would be taken as better.
    virtual int32_t AttackScoreAgainst(CGeneric* target, int32_t useTowerUnit);
    virtual int32_t GetWeaponSums(int32_t& damageSum, int32_t& weaponSum);
    virtual int32_t CanTakeBetterEquipment(int32_t typeId, int32_t ignoreHeld);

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
    // Appends the command to the list, or replaces a move at its end (replaceMove); 1 when it replaced.
    int32_t RecordCommand(CCommand* command, int32_t replaceMove);
    // Plays a voice, positioned or not.
    int32_t Speak(int32_t kind, const CShort3* position);

    // The column of the experience table for this unit's class: 1 harvesters, 2 builders, 0 the others.
    int32_t ExperienceColumn() const;

    // A reference list in its saved form: count, growth step, each entry as an object reference.
    template <class T>
    static void SaveRefList(CStream& stream, const CPtrArray<T>& list);
    template <class T>
    static int LoadRefList(CStream& stream, CPtrArray<T>& list);
    // The "invalid player" line of a role-playing game's save for an owner in no game player's slot.
    void CheckOwnerForSave();
    void ReleaseKeptTarget();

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
    int16_t m_nUnitValue = -1;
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

// Active objects without further behaviour of their own yet.
class C80111 : public CActive
{
public:
    uint32_t GetClassId() const override;
};

class C40111 : public CActive
{
public:
    uint32_t GetClassId() const override;
};

class C1040111 : public C40111
{
public:
    uint32_t GetClassId() const override;
};

class C2040111 : public C40111
{
public:
    uint32_t GetClassId() const override;
};
