#pragma once

#include "core/CRefObject.h"
#include "core/CShort3.h"
#include "objects/CGeneric.h"
#include "objects/CTalkTable.h"
#include "objects/ClassIds.h"
#include "players/CPlayerStatistics.h"
#include "players/PlayerQueueTables.h"
#include "players/PlayerTables.h"
#include "script/runtime/CScriptHandleTarget.h"

#include <cstdint>
#include <map>
#include <type_traits>
#include <vector>

class CAIPlayer;
class CAIW;
class CCommand;
class CParRecord;
class CGamePlayer;
class CLocalPlayer;
class CSoundSet;
class CW;

// One side's state in one world: its money, the lists of its objects there, its command queue, limits, overrides,
// goals and statistics, its announcement and bombing lists, and the computer player that can act for it. The game
// player owns one for every loaded world and steps each every tick; nearly everything reaches a side through it.
//
// Its saved record starts with the flag word alone (no reference count): the game player holds it.
class CPlayer : public CRefObject, public CScriptHandleTarget
{
public:
    static constexpr float DefaultMoneyMaximum = 200.0f;
    static constexpr int32_t DefaultBaseRadius = 512;
    static constexpr int32_t DefaultRecyclePercent = 50;
    static constexpr int32_t DefaultIdleThreshold = 80;
    // RPG units prune their reference lists every this many ticks.
    static constexpr uint32_t PruneInterval = 5;
    // Command numbers the queue routes by.
    enum : int32_t
    {
        CommandMove = 7,
        CommandMoveAttack = 9,
        CommandSendOneUnit = 14,
        CommandRotateRight = 191,
        CommandRotateLeft = 192,
        FirstPlayerCommand = 341,
        CommandGiveUnits = 358,
        LastPlayerCommand = 359,
        ResetSidesCommand = 357,
    };

    CPlayer();
    ~CPlayer() override;
    uint32_t GetClassId() const override;
    // Scripts know the object by its handle.
    uint32_t GetScriptClassId() const override { return GetClassId(); }
    void AddScriptReference() override { AddRef(); }
    void ReleaseScriptReference() override { Release(); }

    // The saved record, field by field; 0 only when the flag word fails. A later part that fails leaves the stream in
    // state 2 and the rest is still read or written.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Binds the side: its IFF word, number and alliance mask, talk table, sound set and a new computer player.
    // Sides 13 and 14, and 8 to 12 outside the two campaign file groups, get no statistics and a computer player
    // switched off. Null stores null and stops.
    void SetGamePlayer(CGamePlayer* gamePlayer);
    // Stores the world; answers its slot 0..3 in the game, -1 when it is in none.
    int32_t SetWorld(CW* world);
    void SetController(CLocalPlayer* controller) { m_pController = controller; }
    CLocalPlayer* GetLocalPlayer() const { return m_pController; }
    // The side's money changed: the attached controller shows it (nothing without one).
    void OnMoneyChanged();

    int32_t GetNumber() const { return m_number; }
    uint16_t GetIff() const { return m_wIff; }
    uint16_t GetAllianceMask() const { return m_wAlliance; }
    // The game player's alliance mask changed.
    void SetAllianceMask(uint16_t mask) { m_wAlliance = mask; }
    CGamePlayer* GetGamePlayer() const { return m_pGamePlayer; }
    CW* GetWorld() const { return m_pWorld; }
    int32_t GetWorldIndex() const { return m_worldIndex; }
    CAIPlayer* GetAI() const { return m_pAI; }
    // Whether the computer player acts for the side (bit 0 of its enable word).
    int32_t IsAIEnabled() const;
    // Ends the mission for the player (the mission's end screens come with the interface).
    void EndMission(int32_t playerId, int32_t a, int32_t b);
    // The side's statistics record with who the side is.
    void BuildStatistics(CPlayerStatistics& statistics) const;
    // Every producing building cancels its current item.
    void CancelBuildingProductions();
    // Whether the side takes part in the game (its computer player's in-play bit).
    int32_t IsInPlay() const;
    // Completes the statistics record before it is shown or carried to the next level: the surviving units join the
    // level counts (added to the losses counted during the mission, so each refresh adds them again), the totals,
    // the score and who the side is. Answers the record.
    CPlayerStatistics& RefreshStatistics();
    // The score from the record as it stands (the totals as last refreshed).
    int32_t ComputeScore() const;
    // 1 when an ally of the side plays in this world (its computer player's in-play bit).
    int32_t IsAnyAllyInPlay() const;
    CSoundSet* GetSoundSet() const { return m_pSoundSet; }
    // The equipment types that mark a unit under a beneficial (0) or harmful (1) aura, from the side's race; -1 for
    // none.
    int32_t GetAuraSignType(int32_t which) const;

    // The object lists exist only while they hold something: these answer the holders.
    CPlayerUnitList** GetBuildings() { return &m_pBuildings; }
    CPlayerUnitList** GetBuildingsOfKind7() { return &m_pBuildingsOfKind7; }
    CPlayerUnitList** GetFoundations() { return &m_pFoundations; }
    CPlayerUnitList** GetUnits() { return &m_pUnits; }
    CPlayerUnitList** GetBuilderUnits() { return &m_pBuilders; }
    CPlayerUnitList& GetFlaggedObjects() { return m_aFlagged; }
    int32_t GetBuilderCount() const { return m_pBuilders != nullptr ? m_pBuilders->GetSize() : 0; }
    // 1 when the builder list holds a linked unit (unlinked ones at its front are dropped on the way); a list of
    // unlinked units only is deleted and gives 0.
    int32_t HasLiveBuilders();
    // The objects that answer yes to the flagged-object query (sleeping units): add appends one more reference,
    // without looking for an entry already there; add 0 removes the first entry of the object.
    void SetFlaggedObject(CGeneric* object, int32_t add);
    // Whether an object answers yes to the flagged-object query: a moving unit going to sleep, asleep or waking.
    static bool IsFlaggedObject(CGeneric* object);
    // The side's sleeping units (not saved: units enter it again when they are placed).
    CPlayerUnitList** GetSleepingUnits() { return &m_pSleeping; }

    // Units (CPlayerUnits.cpp). A unit joins the unit list (builders also the builder list, sleeping units the
    // sleeping list), takes the next unit serial and is counted by its creation kind (1 registered in the world,
    // 2 handed over by a building, 3/5 gained, 4 received); the removal kind (1 died or left the world, 2/3 lost by
    // a change of owner, 4 taken into a building) counts its loss. The computer player, the mission script (but for
    // a unit registered in the world) and the controller hear of both; a side played on this machine without a
    // controller in this world tells the controller of its first world that has one of a created unit.
    void OnUnitCreated(CGeneric* unit, int32_t kind, CGeneric* source);
    void OnUnitDestroyed(CGeneric* unit, int32_t kind);
    // Enters a unit once into the sleeping list (add not 0) or takes it out.
    void SetInSleepingList(CGeneric* unit, int32_t add);

    // The talk table's race types from the game player's race.
    void RefreshTalkTable();
    // Empties the object lists (deleting them), the flagged objects, the queue, the production groups and the
    // ignore-notify list: the side's world was switched off.
    virtual void ClearObjectLists();
    // Another world of the side goes: the side's objects drop what lives there, queued commands aimed at it go, and
    // its units leave the other queued commands.
    virtual void OnWorldRemoved(CW* world);
    // The side's research changed: a completed research entry, or -1 when the state of another side was copied.
    void OnResearchAdded(int32_t researchId);
    // Events the computer player hears unchanged: a building event, a passive object, a unit a building made.
    void NotifyAIBuildingEvent(int32_t x, int32_t y, int32_t z, int32_t value, int32_t type, CGeneric* building);
    void NotifyAIPassive(CGeneric* object);
    void NotifyAIUnitProduced(int32_t typeId, CGeneric* unit);

    // Queues a command for the objects of the caller's list (unlinked ones are removed from that list on the way);
    // a null holder or list gives an empty unit list.
    template <class List>
    void AddCommand(CCommand* command, List** holder);
    // Once per tick: money accrual, bombs, idle encounters, RPG pruning, the queue drained and routed by command
    // number, announcements, the computer player's step (with value). 0 without a game player, else 1.
    virtual int32_t ExecuteCommands(uint32_t value);
    // Moves pending money into money up to the maximum, counting it in both money statistics.
    void FlushPendingMoney();
    // Money a refinery earned from a harvester: what fits below the maximum goes into money and both money
    // statistics, the rest into pending money.
    void PayHarvestedMoney(float amount);
    // Commands 7 and 9 (CPlayerFormations.cpp): a group of more than one unit with formation kind 1 (keep), 2
    // (square) or 3 (line) in the parameter word gets a destination per unit; otherwise every alive unit of this
    // side takes the command itself. Always 1.
    int32_t MoveInFormation(CCommand* command, CPlayerUnitList& units);
    // The three formations; 0 when no unit of the list is alive. Every alive unit shapes the formation, only this
    // side's units receive a command.
    int32_t MoveKeepFormation(CCommand* command, CPlayerUnitList& units);
    int32_t MoveInSquare(CCommand* command, CPlayerUnitList& units);
    int32_t MoveInLine(CCommand* command, CPlayerUnitList& units);
    // Bombing attacks (CPlayerBombing.cpp): bombs scattered round a target cell after random delays, or carriers
    // of a carrier type that fly over it when the bomb type is carrier-borne (missile kind 5). 1 when scheduled; 0
    // for a target outside the usable rectangle, an unknown type, bad values, or more than MaxBombsPerAttack bombs
    // or MaxWaitingBombs waiting. A warning kind other than -1 is announced to the sides near the target.
    static constexpr int32_t MaxBombsPerAttack = 1024;
    static constexpr int32_t MaxWaitingBombs = 4096;
    static constexpr int32_t CarrierBorneMissileKind = 5;
    int32_t MakeBombingAttack(int32_t x, int32_t y, int32_t bombType, int32_t count, int32_t radius, int32_t maxDelay,
                              int32_t warning);
    int32_t MakeBombingAttackWithCarrier(int32_t x, int32_t y, int32_t carrierType, int32_t bombType, int32_t count,
                                         int32_t radius, int32_t maxDelay, int32_t warning);
    int32_t ScatterBombs(const CShort3& source, const CShort3& target, int32_t bombType, int32_t count,
                         int32_t radius, int32_t maxDelay);
    int32_t SendBombers(const CShort3& source, const CShort3& target, int32_t carrierType, int32_t bombType,
                        int32_t count, int32_t radius, int32_t maxDelay);
    // A due bomb falls: a missile of its type starts high over its point and drops.
    void ReleaseBomb(const CPlayerBomb& bomb);
    // The height a bomb starts at over ground z: 4096 higher, at most 7936.
    static uint16_t BombStartHeight(uint16_t ground);
    // The carriers of an attack: bombs each carries and its side offset (1/256 cell), for count bombs, a capacity
    // and a radius in cells.
    struct CBomberRun
    {
        int32_t bombs;
        int32_t offset;
    };
    static std::vector<CBomberRun> PlanBombers(int32_t count, int32_t capacity, int32_t radius);
    // Commands 191 and 192 (sense 1 and 0): the group's arrangement turns by a quarter turn around its central
    // unit; 0 when no unit of the list is alive.
    int32_t RotateFormation(CCommand* command, CPlayerUnitList& units, int32_t sense);
    // The side-level commands 341 to 359; 358 also takes the units.
    // The player-level commands 341 to 357 and 359 (1 when executed, 0 when refused or unknown) and 358 with its
    // units; both write their trace line first.
    int32_t SetPlayerCommand1(CCommand* command);
    int32_t SetPlayerCommand2(CCommand* command, CPlayerUnitList& units);
    // Commands 358 and 359: units and money to an allied side of this world.
    void GiveUnits(int32_t number, CPlayerUnitList& units);
    void GiveMoney(int32_t number, int32_t amount);
    // Moves the side's own units off the cells the object's footprint covers at a cell and angle, each to the free
    // cell nearest to it around the footprint; 0 when a unit there is not the side's own (nothing moved then) or one
    // cannot be moved.
    int32_t ClearBuildingSite(CGeneric* object, int32_t x, int32_t y, int32_t level, int32_t angle);
    // Money truncated toward zero: what integer costs are compared with.
    int32_t GetWholeMoney() const;
    int32_t GetWholeMoneyMaximum() const;
    // Whole money covers the type's cost; for type -1 with raceFlag, count blocks of the race's terrain work.
    int32_t CanAfford(int32_t typeId, const CParRecord* record, int32_t raceFlag, int32_t count) const;
    // Whole money covers count cells of road: the race's terrain-work cost each, as command 343 pays it. 0 for a
    // side whose race lays no roads (no race, or a negative cost), whatever the count.
    int32_t CanAffordRoad(int32_t count) const;
    // Whether a live building of the side is of the type's category.
    int32_t HasBuildingOfKind(int32_t typeId);
    // The side's building of a kind (1..7) nearest to a cell, completed buildings before construction sites; null
    // when it has none. The flag is taken and not used yet.
    CGeneric* FindNearestBuildingOfKind(int32_t kind, int32_t x, int32_t y, int32_t flag);
    // One of the side's alive buildings of a kind, in turn by the pick counter, with a reference for the caller; null
    // when there is none. With x -1 every one is a candidate; otherwise the first of the kind (a switched-on one
    // before others) and those no farther from the cell than its distance and a half, only switched-on ones when it
    // is.
    CGeneric* PickBuildingOfKind(int32_t kind, int32_t x, int32_t y);
    // The side was defeated by its mission; nothing more happens to it here.
    void OnDefeat() {}
    // Queries over the side's buildings and research (CPlayerQueries.cpp). The alive building of the building list
    // whose kind (or, with byProductionKey, its type's production key) is the key: a ready one (placed on the map)
    // before one that is not, then the nearest to the cell (the longer axis and half the shorter, in cells), the
    // first on a tie; with x -1 the first, or the first ready one. Null when there is none.
    CGeneric* FindNearestBuilding(int32_t key, int32_t x, int32_t y, int32_t byProductionKey);
    // The alive buildings of the building list of that kind.
    int32_t CountBuildingsOfKind(int32_t kind);
    // 1 when the research entry of that name is completed for the side's game player; 0 for an unknown name.
    int32_t IsResearchInvented(const char* name) const;
    // Whether a cell lies within the base radius of the start position of this side or of an ally in this world.
    // A computer side is inside everywhere; a side without a start position counts from the last start position
    // met, or from the cell itself.
    int32_t IsInBaseRadius(int32_t x, int32_t y) const;
    // No limit entry for the type's limit key, or its count is below the limit.
    int32_t HasCountRoom(int32_t typeId) const;
    // The building that produces the type for this side: its override, else the record's (-1: none).
    int32_t FindTypeOverride(int32_t typeId, const CParRecord* record) const;
    // The side's chosen building to make a unit of the type: the switched-on building of the type's production
    // group that took the group's last order; null when the side names none (no producing type, no group, or that
    // building is gone or switched off).
    CGeneric* GetProductionBuilding(int32_t typeId);
    // The key of a type in the limit table: building types by their category.
    static uint32_t LimitKey(int32_t typeId);
    // Production groups (CPlayerProduction.cpp): one per group key of the producing building types; its buildings
    // house the units of the types they make. Building types key their group by their record's group key.
    int32_t CreateProductionGroup(int32_t buildingType, const CParRecord* record);
    int32_t FindProductionGroup(int32_t buildingType, const CParRecord* record) const;
    CPlayerProductionGroup* FindProductionGroupOfUnit(int32_t unitType);
    // A building hands a unit to the side (counted, joins its group preferring the building) or takes it back.
    void OnUnitJoined(CGeneric* unit, CGeneric* building);
    void OnUnitLeft(CGeneric* unit);
    // An order reserves its place in the group and is counted before the unit exists; a cancel gives both back.
    void OnUnitOrdered(int32_t unitType, CGeneric* building);
    void OnOrderCancelled(int32_t unitType);
    // The ordered unit was made by the building: it joins the group's unit list and that building.
    void OnUnitProduced(CGeneric* unit, CGeneric* building);
    void AddUnitToGroup(CGeneric* unit, CGeneric* building);
    void RemoveUnitFromGroup(CGeneric* unit);
    // 1 when the type needs no producing building or its group houses fewer units than it has room for.
    int32_t HasGroupRoom(int32_t unitType, const CParRecord* record);
    // The switched-on building of the type's group whose serial follows the last ordered one (the lowest serial
    // after the highest); null when there is none.
    CGeneric* ChooseProducingBuilding(int32_t unitType);
    // The switched-on building of the type's group with the fewest units, the first on a tie.
    CGeneric* GetLeastOccupiedBuilding(int32_t unitType);
    int32_t GetGroupBuildingCount(int32_t buildingType) const;
    // A new number of units per building: every unit of the group is housed again in list order.
    void SetMaxUnitsCountInBuilding(int32_t buildingType, int32_t count);
    int32_t GetMaxUnitsCountInBuilding(int32_t buildingType) const;
    // The side's producing building for a unit type; the units of the old group move to the new one.
    void SetUnitProductionBuilding(int32_t unitType, int32_t buildingType);
    // Automatic commands: new units of a type take them at once. Only command 21 can be automatic, and only for
    // types whose script names it.
    CPlayerAutoCommandTable* GetAutoCommandTable() { return &m_aAutoCommands; }
    void SetAutoCommand(int32_t typeId, int32_t command, int32_t value);
    int32_t IsAutoCommandAllowed(int32_t typeId, int32_t command);
    void GiveAutoCommands(CGeneric* unit);
    // The count-limit entry of a type follows its objects (no lower bound).
    void IncreaseCount(int32_t typeId);
    void DecreaseCount(int32_t typeId);
    // Commands 348 and 349.
    int32_t OrderUnit(const CCommand& command);
    void CancelOrder(const CCommand& command);
    // Idle encounters (CPlayerServices.cpp): every so many seconds of game time (80 at first, 40 after a try that
    // found nobody) two idle units of the side standing side by side turn to talk to each other.
    void StepIdleEncounters();
    void StartIdleEncounter(CGeneric* a, CGeneric* b);
    // The next step tries an encounter (developer console).
    void TriggerIdleEncounter();
    void StepAnnouncements();
    // Command 14 at a tower or manned gate (or its ghost): exactly one unit of the list that can serve it goes, the
    // nearest free one, else the nearest already on its way to another; 0 when the target is none of these.
    int32_t SendOneUnitToBuilding(CCommand* command, CPlayerUnitList& units);
    // The other sides that have discovered the blocks around the cell and have objects there are warned.
    void AnnounceToPlayersNear(int32_t kind, int32_t x, int32_t y, int32_t level);
    // An announcement of a kind (0..13) to this side: spaced three seconds apart (when it may wait it is delayed,
    // else it plays at once) and held back by the kind's cool-down, the user's options and the mission's switches.
    // A side without a controller passes it to the local side's controlled CPlayer of another world.
    void Announce(int32_t kind, const CShort3& position, CGeneric* object, int32_t mayDelay);
    // Speech of an object of this side (building speech for buildings, else unit speech), after the kind's
    // cool-down and the mission's switch; the second also marks the position (alert ring and map sign).
    void PlayObjectTalk(CGeneric* object, CSoundSet* set, int32_t kind, int32_t value);
    void PlayObjectTalkAt(CGeneric* object, CSoundSet* set, int32_t kind, const CShort3& position, int32_t value);
    // 1 when the unit speech kind may play now (its time is then taken), else 0.
    int32_t CanObjectTalk(CGeneric* object, int32_t kind);
    // The mission's speech switch word of the side's world: bit 2 silences the speech of units, bit 3 that of
    // buildings and the side's announcements.
    uint32_t GetMissionSpeechFlags() const;
    static constexpr uint32_t MissionMutesObjectSpeech = 0x4;
    static constexpr uint32_t MissionMutesBuildingSpeech = 0x8;
    static constexpr uint32_t MissionMutesAnnouncements = 0x8;
    // 1 when the mission silences the speech of that object (a building by bit 3, any other object by bit 2).
    int32_t IsObjectSpeechMuted(const CGeneric* object) const;
    // A construction site was lost before its building stood: the order of that type at the cell is gone. The
    // computer player hears of it with the site (null when not known).
    void OnConstructionOrderLost(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t direction,
                                 CGeneric* site = nullptr);

    // Mission goals: a table indexed by goal number (each entry a text, a state 0..2 and an enabled word) and the
    // goal touched last. Writing or reading goal n grows the table to n + 1 entries with empty, disabled goals of
    // state 0; numbers below 0 or above MaxGoalNumber are ignored and read as 0, so a script cannot grow the table
    // without bound. The list is announced only by the controller that plays this side.
    static constexpr int32_t MaxGoalNumber = 1023;
    // Sets the goal's text (a copy) and makes it the current goal; neither enables it nor announces it.
    void RegisterGoal(int32_t goal, const CWStr& text);
    // Stores the enabled word; non-zero makes the goal current. A goal that turns from disabled to enabled is
    // announced (the Ex form only when notify is not 0; it answers notify).
    void EnableGoal(int32_t goal, int32_t enabled);
    int32_t EnableGoalEx(int32_t goal, int32_t enabled, int32_t notify);
    // Stores a state of 0..2 (others are ignored) and makes the goal current; an enabled goal is announced (the Ex
    // form only when notify is not 0).
    void SetGoalState(int32_t goal, int32_t state);
    void SetGoalStateEx(int32_t goal, int32_t state, int32_t notify);
    int32_t GetGoalState(int32_t goal);
    int32_t IsGoalEnabled(int32_t goal);
    int32_t GetCurrentGoal() const { return m_currentGoal; }
    // The table's entries, the enabled ones, one entry (no bounds check) and one entry or null outside the table.
    int32_t GetGoalsCount() const;
    int32_t GetNumberOfEnabledGoals() const;
    CPlayerGoal* GetGoalEntry(int32_t index);
    const CPlayerGoal* GetGoal(int32_t index) const;
    // Empties the table; no goal is current.
    void ClearGoals();

    void SetDropSubObjectsOnKill(int32_t value) { m_bDropSubObjects = value; }
    int32_t GetDropSubObjectsOnKill() const { return m_bDropSubObjects; }
    int32_t NextBuildingSerial() { return m_buildingSerial++; }

    // Executes and removes the first queued player command 357 (network games, once per tick).
    void RunQueuedCommand357();
    // The first queued command 357 not yet done runs now and leaves the queue.
    void RunPendingReset();
    // The side's bit goes over every block of this player's world on both levels (a side joining a running game).
    void CoverWorld();
    // Command 357: the sides of the mask that play in this world are put (back) into play: computer player on,
    // goals gone, no longer observers, the world hidden from them again, the mission told of each.
    void ResetSides(uint16_t mask);
    // Refreshes the player's cells of the 64-wide overview grid.
    void RefreshOverviewCells();

    // Grants money up to the maximum (money already above it stays); the money statistics take the full amount.
    void GiveMoney(float amount);
    // Switches a side-level command on or off; commands are on until switched off.
    void EnableCommand(int32_t command, int32_t enable);
    int32_t IsCommandEnabled(int32_t command) const { return m_aDisabledCommands.FindExact(command) < 0 ? 1 : 0; }
    int32_t IsCommandDisabled(int32_t command) const { return IsCommandEnabled(command) != 0 ? 0 : 1; }

    // Plays an object's voice for the local player (position null: not positioned). The pacing by kind comes with
    // the notices; until then every voice plays.
    void PlayUnitVoice(CGeneric* object, CSoundSet* set, int32_t kind, int32_t wounded, const CShort3* position);
    // Whether a pending voice of the object may play now.
    int32_t AcceptsPendingVoice(CGeneric* object, int32_t kind);
    // A game notice of the side (attack, loss, enemy spotted, ready); the notices' sounds and map signs come with
    // the interface: the side keeps the last one and a count per kind.
    void PostNotice(int32_t kind, const CShort3& position, CGeneric* first, CGeneric* second);
    int32_t GetLastNoticeKind() const { return m_lastNoticeKind; }
    const CShort3& GetLastNoticePosition() const { return m_lastNoticePosition; }
    int32_t GetNoticeCount(int32_t kind) const { return kind >= 0 && kind < NoticeKinds ? m_noticeCounts[kind] : 0; }
    // 1 when attack notices for objects of the type are switched off.
    int32_t IsIgnoreNotifyAttackUnit(int32_t typeId) const;
    void SetIgnoreNotifyAttackUnit(int32_t typeId, int32_t ignore);
    // The local controller's attack alert (nothing without a controller).
    void NotifyAttackAlert();
    // The researched upgrade of the type's category (the newest type of that category the side's research opened),
    // or the type itself.
    int32_t GetResearchedUpgrade(int32_t typeId) const;
    // The same, -1 when the research opened no type of the category.
    int32_t FindResearchedUpgrade(int32_t typeId) const;
    // The most objects of a type the side may have (-1: no limit).
    void SetMaxCountLimitForObject(int32_t typeId, int32_t limit);
    int32_t GetMaxCountLimitForObject(int32_t typeId) const;
    // The count of a limit entry (-1 without entry) and its limit (the largest int32 without entry).
    int32_t GetCurrCountLimit(int32_t typeId) const;
    int32_t GetCountLimit(int32_t typeId) const;
    // Whether a type's record makes buildings (its class holds every building bit).
    static bool IsBuildingType(int32_t typeId);
    // The side's buildings of a category (the key's high 16 bits) with the sites that build one, and the sites alone.
    int32_t CountBuildingsOfCategory(int32_t key);
    int32_t CountSitesOfCategory(int32_t key);
    // The side's units of exactly this type.
    int32_t CountUnitsOfType(int32_t typeId);
    // How many units of the type the side may still order: the free places of its production group, lowered to
    // what the count limits leave (limitLeft is the largest int32 when none applies); count is what it owns.
    void CountMaxUnitsAvailableToBuild(int32_t typeId, int32_t& count, int32_t& available, int32_t& limitLeft);
    void GetBuildRoom(int32_t typeId, int32_t count, int32_t& available, int32_t& limitLeft);
    // Build and order availability (CPlayerLimits.cpp). Type -1 answers 0 with no flags. The flags say why not:
    // 1 whole money below the cost, 2 the cost above the money maximum, 4 count limit reached (or 0), 8 production
    // group full or missing, 16 no producing building (for buildings: the required building is missing).
    static constexpr int32_t StateMoney = 1;
    static constexpr int32_t StateNeverAffordable = 2;
    static constexpr int32_t StateLimit = 4;
    static constexpr int32_t StateGroupFull = 8;
    static constexpr int32_t StateNoProducer = 16;
    int32_t CanBuild(int32_t typeId, const CParRecord* record);
    int32_t GetBuildState(int32_t typeId, int32_t& flags, const CParRecord* record);
    int32_t GetBuildCounts(int32_t typeId, const CParRecord* record, int32_t& affordable, int32_t& remaining,
                           int32_t& limited, int32_t& requirementMet, int32_t& flags);
    int32_t CanOrderUnit(int32_t typeId, const CParRecord* record);
    int32_t GetOrderState(int32_t typeId, int32_t& flags, const CParRecord* record);
    // What the production buttons show: how many can be ordered now, what the limit leaves, the group's free places,
    // the orders of the type queued in the group's buildings and the most ticks one of them still needs (-1: none
    // started).
    int32_t GetProductionState(int32_t typeId, const CParRecord* record, int32_t& orderable, int32_t& remaining,
                               int32_t& freePlaces, int32_t& queued, int32_t& longestWait, int32_t& flags);
    // The computer players' test: flags 1, 2 and 4 as above, 8 when no producing building has room.
    int32_t CanProduce(int32_t typeId, int32_t& flags, const CParRecord* record);
    // The count limit of the object's own type has room (or there is none).
    int32_t HasLimitRoomForObject(const CGeneric* object) const;
    // The next name of a name list (keys "translateName<list>_<n>", counted up to the first missing one) for a new
    // unit; the list's names are handed out in turn. 0 with an empty name when the list has none.
    int32_t NextUnitName(int32_t list, CWStr& out);
    // Makes the periodic random-unit action (the idle encounter) due at its next second.
    void MakeRandomActionDue() { m_idleSeconds = m_idleThreshold; }

    // Buildings (CPlayerBuildings.cpp). The building list takes a reference of its own and goes with its last
    // building; the building joins or leaves the production group of its type. The computer player hears of it with
    // the value, the mission script unless silent, and the controller.
    void OnBuildingCreated(CGeneric* building, int32_t value, int32_t silent);
    void OnBuildingDestroyed(CGeneric* building, int32_t value, int32_t silent);
    // The kind-7 buildings (construction sites) have a list of their own; the controller hears of a new one.
    void AddBuildingOfKind7(CGeneric* building);
    void RemoveBuildingOfKind7(CGeneric* building);
    // Whether the side may build at a cell: within its base radius (CPlayerBuildArea.cpp).
    int32_t IsInBuildArea(int32_t x, int32_t y, int32_t level) const;
    // The foundations the side builds; a foundation that goes with work left counts as an unfinished one, and the
    // computer player hears of it.
    void AddFoundation(CGeneric* foundation);
    void RemoveFoundation(CGeneric* foundation, int32_t notify);
    // The per-type counts of standing buildings and of types in production (also the count-limit entries).
    void CountBuilding(int32_t typeId);
    void UncountBuilding(int32_t typeId);
    int32_t GetBuildingCount(int32_t typeId) const;
    void CountInProduction(int32_t typeId);
    void UncountInProduction(int32_t typeId);
    int32_t GetInProductionCount(int32_t typeId) const;
    // Research updates, kept per update line in the game player's store (the line is the type id with its index
    // part cleared, the version its low 16 bits). An update may start when the whole money covers its cost, the
    // line has nothing under research, its researched version is older and scripts have not disabled the version.
    int32_t CanStartUpdate(int32_t typeId) const;
    // Pays the update and starts it: 1 while it runs (the building steps it), 0 when it was researched at once (no
    // research time, or immediate set).
    int32_t StartUpdate(int32_t typeId, int32_t immediate);
    // One building step of the running update: 1 while it runs, 0 once finished (or when it is not the one running).
    int32_t StepUpdate(int32_t typeId);
    // Cancel gives the cost back (up to the money maximum) and takes it off the statistics; abort does neither.
    void CancelUpdate(int32_t typeId);
    void AbortUpdate(int32_t typeId);
    int32_t IsUpdateRunning(int32_t typeId) const;
    // The researched version of the type's line, or the type itself when the line has none.
    int32_t GetUpdatedType(int32_t typeId) const;
    // 1 when the type needs no update or its line's researched version is at least as new.
    int32_t IsUpdateAvailable(int32_t typeId) const;
    // Grants a version without paying, unless the line has one under research or as new already.
    void ResearchUpdate(int32_t typeId);
    // Scripts disable a line from a version on (the lowest disabled version is kept), or enable the whole line.
    void EnableResearchUpdate(int32_t typeId, int32_t enable);

    // Index 0..15 of the lowest set bit of the low 16 bits; 0 when none.
    static int32_t LowestSetBitIndex(uint32_t value);

    // The side's state, named as the operations that use it name it.
    int32_t m_spareWord = 0;
    int32_t m_unitSerial = 0;
    float m_money = 0.0f;
    float m_moneyMaximum = DefaultMoneyMaximum;
    float m_pendingMoney = 0.0f;
    CTalkTable m_talk;
    int32_t m_lastAnnouncementTick = 0;
    CPlayerAnnouncementList m_aAnnouncements;
    int32_t m_bQueueFilled = 0;
    CPlayerCommandQueue m_aQueue;
    // The group-command record: first value, list, position, last value.
    int32_t m_groupValue = 0;
    CPlayerWordList m_aGroupList;
    CShort3 m_groupPosition;
    int32_t m_groupCounter = 0;
    int32_t m_bStatisticsEnabled = 1;
    CPlayerStatistics m_statistics;
    int32_t m_pickCounter = 0;
    CPlayerCommandTable m_aDisabledCommands;
    int32_t m_baseRadius = DefaultBaseRadius;
    CPlayerBombList m_aBombs;
    CPlayerLimitTable m_aLimits;
    int32_t m_buildingSerial = 0;
    int32_t m_orderSerial = 0;
    int32_t m_buildTimePercent = 100;
    int32_t m_bMinMoneyInUnits = 0;
    CPlayerProductionTable m_aProductionGroups;
    CPlayerAutoCommandTable m_aAutoCommands;
    CPlayerAutoUseTable m_aAutoUse;
    int32_t m_unitsRecyclePercent = DefaultRecyclePercent;
    int32_t m_buildingsRecyclePercent = DefaultRecyclePercent;
    CPlayerWordList m_aNameCounters;
    CPlayerOverrideTable m_aTypeOverrides;
    int32_t m_bIdleEnabled = 1;
    int32_t m_idleSeconds = 0;
    int32_t m_idleThreshold = DefaultIdleThreshold;
    int32_t m_idleTicks = 0;
    CPlayerTypeList m_aIgnoreNotify;
    CPlayerGoalTable m_aGoals;
    int32_t m_currentGoal = -1;
    int32_t m_bDropSubObjects = 1;
    // The notices posted (not saved).
    static constexpr int32_t NoticeKinds = 16;
    int32_t m_lastNoticeKind = -1;
    CShort3 m_lastNoticePosition;
    int32_t m_noticeCounts[NoticeKinds] = {};
    CShort3 m_loadedGatePosition;
    CShort3 m_loadedTeleportPosition;
    CShort3 m_loadedShopUnitPosition;
    // Artefacts the side's units collected in this session (the summary's count; not saved).
    int32_t m_artefactsCollected = 0;

    // Not saved: derived from the buildings (their counted flags).
    std::map<int32_t, int32_t> m_buildingCounts;
    std::map<int32_t, int32_t> m_productionCounts;
    int32_t m_unfinishedFoundations = 0;

private:
    // Commands 341, 343 and 344 (CPlayerPlacementCommands.cpp).
    int32_t ExecutePlaceObject(const CCommand& command);
    int32_t ExecutePlaceConnectedPiece(const CCommand& command);
    int32_t DoTerrainWork(const CCommand& command);
    int32_t DoTerrainWorkOnBlocks(const CCommand& command);
    // Commands 345 (two cells wide) and 346 (one wide): a line of the race's line type, as many pieces as the money
    // pays for; 347: the race's gate type at the water's edge.
    int32_t ExecutePlaceLine(const CCommand& command, int32_t twoWide);
    int32_t ExecutePlaceGate(const CCommand& command);
    // Pays a cost already tested: money, pending money, and the spending statistics (kind-6 or other objects).
    void PayForPlacement(float cost, bool kind6);
    // Appends an entry to the queue: the command and the units, each with a reference of the entry's own.
    void AppendQueued(CCommand* command, CPlayerUnitList& units);
    // A unit command to every alive unit of this side in the list, allAccept from their accepts-command tests.
    void GiveToUnits(CCommand* command, CPlayerUnitList& units);
    // Formations: the alive units' points, centre and box (CPlayerFormations.cpp); a unit's destination clamped into
    // the usable rectangle and handed over as a fresh move command.
    int32_t GetFormationCentre(CPlayerUnitList& units, bool boxOverQueued);
    void AdjustKeepFormation();
    void SendToFormationCell(CCommand* command, CGeneric* unit, int32_t x, int32_t y, int32_t level, uint32_t param,
                             int32_t allAccept, int32_t replaceMove);
    int32_t FormationAllAccept();
    void ClearGroupRecord();
    void ReleaseDueBombs();
    void PruneRPGUnits();
    // The race's sound set when the side plays on this machine (and, with menuTest, not behind the menu), else none.
    void LoadSoundSet(bool menuTest);
    void SetAI(CAIPlayer* ai);
    // A count, then one record name per type; re-sorted when a name came back as -1 or the save was out of order.
    void LoadIgnoreNotify(CStream& stream);
    // Whether an object in a list is alive and of this side.
    bool IsOwnAlive(CGeneric* object) const;
    // The controller that hears of a created unit: this side's, or, for a side played on this machine without one
    // in this world, that of its first world that has one.
    CLocalPlayer* NoticeController() const;
    // What an announcement does once it plays: alert ring and map sign (when marked), console text, sound.
    void PlayAnnouncementEffects(int32_t kind, const CShort3& position, CGeneric* object, bool marked);
    // The mission script host of the side's world, or null.
    CAIW* MissionHost() const;
    // The goal of that number, the table grown to hold it; null for a number outside 0..MaxGoalNumber.
    CPlayerGoal* GoalAt(int32_t goal);
    // A goal changed: the interface hears of it and, with announce, the controller playing this side (if any)
    // shows the updated goal list.
    void GoalChanged(int32_t goal, bool announce);

    CGamePlayer* m_pGamePlayer = nullptr;
    CW* m_pWorld = nullptr;
    int32_t m_worldIndex = 0;
    CLocalPlayer* m_pController = nullptr;
    uint16_t m_wIff = 0;
    int32_t m_number = 0;
    uint16_t m_wAlliance = 0;
    CPlayerUnitList* m_pBuildings = nullptr;
    CPlayerUnitList* m_pBuildingsOfKind7 = nullptr;
    CPlayerUnitList* m_pFoundations = nullptr;
    CPlayerUnitList* m_pUnits = nullptr;
    CPlayerUnitList* m_pBuilders = nullptr;
    CPlayerUnitList* m_pSleeping = nullptr;
    CPlayerUnitList m_aFlagged;
    CSoundSet* m_pSoundSet = nullptr;
    CAIPlayer* m_pAI = nullptr;
};

template <class List>
void CPlayer::AddCommand(CCommand* command, List** holder)
{
    m_bQueueFilled = 1;
    CPlayerUnitList units;
    if (holder != nullptr && *holder != nullptr)
    {
        List& list = **holder;
        units.Reserve(list.GetSize());
        for (int32_t i = 0; i < list.GetSize();)
        {
            auto* object = list[i];
            if (object == nullptr || !object->IsLinked())
            {
                // The caller's reference goes with the entry.
                list.RemoveAt(i);
                continue;
            }
            CGeneric* unit = nullptr;
            if constexpr (std::is_convertible_v<decltype(object), CGeneric*>)
                unit = object;
            else if (IsA(object->GetClassId(), ClassIds::Generic))
                unit = static_cast<CGeneric*>(object);
            if (unit != nullptr)
            {
                unit->AddRef();
                units.Add(unit);
            }
            ++i;
        }
    }
    AppendQueued(command, units);
}
