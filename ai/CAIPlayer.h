#pragma once

#include "ai/AIRecords.h"
#include "ai/CAIPlatoon.h"
#include "core/ArrayTypes.h"
#include "core/CInt4.h"
#include "core/CRefSerializable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class CGeneric;
class CPlayer;
class CScriptInstance;
class CAIFreeUnitMap;
class CAIUnitGroupTable;
struct CAIUnitGroup;
struct CAIRoadStartSearch;
struct CAISiteSearch;

// The computer player of one side in one world. Every CPlayer owns one, human sides too; it plays only while its
// game player is computer-controlled and it is switched on. It keeps what the think tasks know and plan: bases,
// catalogues of what the side can build, the order list, platoons, memories of places, routes, bridge sites, the
// periods of the think tasks and the switches that enable them, and an optional AI script.
//
// The members are laid out in the order of the saved form (see CAIPlayerSave.cpp), which is also the reverse of
// the order in which the destructor releases them.
class CAIPlayer : public CRefSerializable
{
public:
    // State word.
    static constexpr uint32_t StateInGame = 0x1;            // cleared by defeat and elimination
    static constexpr uint32_t StateSkipStep = 0x2;          // the first step only clears it
    static constexpr uint32_t StateSetUpPending = 0x4;      // the next step sets the computer player up
    static constexpr uint32_t StateStartTasksPending = 0x8; // the start tasks have not run yet
    static constexpr uint32_t StateVictorious = 0x10;
    static constexpr uint32_t DefaultState = StateInGame | StateSkipStep | StateSetUpPending | StateStartTasksPending;

    // Features word.
    static constexpr uint32_t FeatureAIOn = 0x1;
    static constexpr uint32_t FeatureAcceptAlliances = 0x2;
    static constexpr uint32_t FeatureLobbyResultPending = 0x4;
    static constexpr uint32_t FeatureAutoMainEnemy = 0x8;
    static constexpr uint32_t FeatureSpareComputers = 0x10;
    static constexpr uint32_t FeatureOnlyComputerEnemies = 0x20;
    static constexpr uint32_t FeatureRoads = 0x40;
    static constexpr uint32_t FeatureDoubleRoads = 0x80;
    static constexpr uint32_t FeatureRecordLostCategories = 0x100;
    static constexpr uint32_t FeatureNoLostCategories = 0x200;
    static constexpr uint32_t FeatureRebuildLost = 0x400;
    static constexpr uint32_t FeatureTowers = 0x800;
    static constexpr uint32_t FeatureMoreTowers = 0x1000;
    static constexpr uint32_t FeatureCrossingBridges = 0x2000; // bridges of kind 2
    static constexpr uint32_t FeatureRebuildBridges = 0x4000;  // bridges of kind 1
    static constexpr uint32_t FeaturePlacementOption = 0x8000;
    static constexpr uint32_t FeatureProductionPlanning = 0x10000;
    static constexpr uint32_t FeatureNewBases = 0x20000;
    static constexpr uint32_t DefaultFeatures = 0x1F65F;

    // Task switches.
    static constexpr uint32_t TaskPlatoons = 0x1;
    static constexpr uint32_t TaskManTowers = 0x2;
    static constexpr uint32_t TaskBuildersToSites = 0x4;
    static constexpr uint32_t TaskBuildersToRepairs = 0x8;
    static constexpr uint32_t TaskHarvesting = 0x10;
    static constexpr uint32_t TaskConversionRaids = 0x20;
    static constexpr uint32_t TaskHarvesterGuards = 0x40;
    static constexpr uint32_t TaskCaptureRaids = 0x80;
    static constexpr uint32_t TaskCoBuilders = 0x100;
    static constexpr uint32_t TaskAttacks = 0x200;
    static constexpr uint32_t TaskPlatoonUpkeep = 0x400;
    static constexpr uint32_t TaskMagicStrikes = 0x800;
    static constexpr uint32_t TaskAutoMagicModes = 0x1000;
    static constexpr uint32_t TaskDefendBuildings = 0x2000;
    static constexpr uint32_t TaskDefendUnits = 0x4000;
    static constexpr uint32_t TaskReportLosses = 0x8000;
    static constexpr uint32_t TaskHarvestMode = 0x10000;
    static constexpr uint32_t TaskTakeEquipmentMode = 0x20000;
    static constexpr uint32_t TaskClearBase = 0x40000;
    static constexpr uint32_t TaskPatrols = 0x80000;
    static constexpr uint32_t TaskMode129Value = 0x100000;
    static constexpr uint32_t TaskMode128Value = 0x200000;
    static constexpr uint32_t TaskRandomModes = 0x400000;
    static constexpr uint32_t TaskSmartAttack = 0x800000;
    static constexpr uint32_t TaskEquipmentCatalogue = 0x1000000;
    static constexpr uint32_t TaskEquipmentOrders = 0x2000000;
    static constexpr uint32_t DefaultTaskSwitches = 0x2FFFFFF;

    static constexpr int32_t ThinkSpeedCount = 14;
    static constexpr std::array<int32_t, ThinkSpeedCount> DefaultThinkSpeeds = {
        50, 40, 60, 100, 100, 100, 2400, 3600, 8400, 2400, 3000, 6000, 6000, 4800};
    // Start-point slots of a world, and so entries of m_anSiteCounter once set up.
    static constexpr int32_t SiteSlots = 16;
    // Player numbers that never get a working computer player.
    static constexpr int32_t NeverComputerA = 13;
    static constexpr int32_t NeverComputerB = 14;

    CAIPlayer() = default;
    explicit CAIPlayer(CPlayer* player) : m_pPlayer(player) {}
    // Detaches the live platoons from the side, drops the owner, stops and destroys the script (command 4), then
    // releases the members, the last first.
    ~CAIPlayer() override;

    uint32_t GetClassId() const override;
    // The saved form; both answer 1 and leave failures to the stream's state.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Once per tick after the side's commands, with the tick's flag word (handed on to the platoons); answers 1.
    // The first step only ends the skip, the second sets the computer player up, every later one steps the platoons
    // and, while the computer player may think, runs the start tasks once and then the think scheduler.
    virtual int32_t Step(uint32_t value);
    // The side is taken out of play (its objects go next); with announce the game says so. Nothing is done yet.
    virtual void OnEliminated(int32_t announce);

    CPlayer* GetPlayer() const { return m_pPlayer; }
    void SetPlayer(CPlayer* player) { m_pPlayer = player; }
    // 1 when the owner's game player is controlled by the computer, else 0.
    int32_t IsComputer() const;
    bool IsInGame() const { return (m_dwState & StateInGame) != 0; }
    bool IsSwitchedOn() const { return (m_dwFeatures & FeatureAIOn) != 0; }
    // Sets or clears the switch; switching on is refused for the player numbers that never get a computer player.
    void EnableAI(bool on);

    // The script that runs this computer player (null: none).
    CScriptInstance* GetScriptInstance() const { return m_pScript; }
    // Takes the instance (null: none) as this computer player's script, its engine object the owner; an instance
    // held before is stopped (command 4) and destroyed.
    void SetScriptInstance(CScriptInstance* script);

    // Appends a counted reference to the platoon to the platoon list (made on first use); answers its index.
    int32_t AddPlatoon(CAIPlatoon* platoon);

    // Member access of the script natives.
    void SetThinkSpeed(int32_t index, int32_t ticks);
    int32_t GetThinkSpeed(int32_t index) const;
    void SetStartAttacksTime(int32_t ticks) { m_nStartAttacksTime = ticks < 1 ? 1 : ticks; }
    int32_t GetStartAttacksTime() const { return m_nStartAttacksTime; }
    void SetMinHarvesters(int32_t count) { m_nMinHarvesters = count; }
    int32_t GetMinHarvesters() const { return m_nMinHarvesters; }
    void SetMinBuilders(int32_t count) { m_nMinBuilders = count; }
    int32_t GetMinBuilders() const { return m_nMinBuilders; }
    void SetUnitsInPlatoon(int32_t count) { m_nUnitsInPlatoon = count; }
    int32_t GetUnitsInPlatoon() const { return m_nUnitsInPlatoon; }
    void SetUnitsInBuildersPlatoon(int32_t count) { m_nUnitsInBuildersPlatoon = count; }
    int32_t GetUnitsInBuildersPlatoon() const { return m_nUnitsInBuildersPlatoon; }
    void SetPlatoonsProportions(int32_t offensive, int32_t defensive)
    {
        m_nOffensiveProportion = offensive;
        m_nDefensiveProportion = defensive;
    }
    int32_t GetOffensivePlatoonProportion() const { return m_nOffensiveProportion; }
    int32_t GetDefensivePlatoonProportion() const { return m_nDefensiveProportion; }
    void SetMaxBuildBaseRange(int32_t range) { m_nMaxBuildBaseRange = range; }
    int32_t GetMaxBuildBaseRange() const { return m_nMaxBuildBaseRange; }
    int32_t GetMainEnemy() const { return m_nMainEnemy; }

    // The start-point slot of base i, or -1 for an index outside the base list or a slot outside 0..15 (a damaged
    // save may store one; every user ignores such a base's slot).
    int32_t GetBaseSlot(int32_t index) const;

    // ---- Unit production (ai/tasks/UnitProduction.cpp) ----
    // The production count furthest from being met among the makeable types (-1: none); when none is short any
    // more, every produced count starts over at 0 first.
    int32_t PickUnitByProdCounts();
    // A makeable type drawn from stream 7: a class by its weight, then a type of the class leaning to the cheapest
    // (-1: none).
    int32_t PickRandomUnitType();
    // A unit order becomes command 348 once the side can pay: 1 when it is done (production asked for, or the
    // order given up), 0 while it waits; stop holds the lower orders back, skip lets them go on all the same.
    int32_t ExecuteUnitOrder(CAIOrder& order, int32_t& stop, int32_t& skip);
    // The wanted count of a unit type (a count below 0 removes its entry) and its reading (-1: no entry).
    void SetUnitProdCount(int32_t type, int32_t count);
    int32_t GetUnitProdCount(int32_t type) const;
    // The unit orders of the order list.
    int32_t CountUnitOrders() const;
    // An order of the type was given up or expired: its production count's ordered count drops by 1, not below 0.
    void TakeBackOrderedUnit(int32_t type);
    // ---- end of unit production ----

    // ---- Equipment catalogue and orders (ai/tasks/EquipmentCatalogue.cpp, ai/tasks/EquipmentOrders.cpp) ----
    // An equipment order becomes command 338 at a building of the item's producer that is not upgrading, once the
    // side can pay: 1 when it is finished (carried out, with done set, or impossible), 0 while it waits (waiting set
    // when only the money is missing).
    int32_t ExecuteEquipmentOrder(CAIOrder& order, int32_t& waiting, int32_t& done);
    // The side's buildings of the producer's category that are not upgrading, less the equipment orders whose item
    // comes from that category (may be negative).
    int32_t CountFreeProducers(int32_t producer);
    // The side's update lines with a version under research.
    int32_t CountResearchInProgress() const;
    // ---- end of equipment catalogue and orders ----

    // ---- Order execution, road orders and bases (ai/tasks/OrderExecution.cpp, RoadOrders.cpp, Bases.cpp) ----
    // The first step of the order task: orders older than their expiry age go (a unit order's ordered count drops),
    // except a road order that is being laid; every other order waits one period of think speed 1 more and climbs
    // one priority point per 400 ticks of waiting.
    void AgeOrders();
    // Looks for a road start near the current base (widening the search while none is found) and lays the road
    // cell by cell with command 343: 1 when the road is done or the search gave up, 0 while it waits; stop is set
    // when the side cannot pay for the next cell.
    int32_t ExecuteRoadOrder(CAIOrder& order, int32_t& stop);
    // AddRoadOrder and TestRoadLine (declared with the site search) live in RoadOrders.cpp as well. TestRoadLine's
    // secondCellMode 0 asks the cell beside the start of a double road to join the road network, any other value
    // only that it can take a road.
    // The cells covered by a base's centre and the side's buildings on level 0 within the radius of it (with
    // kinds12Only, those of kinds 1 and 2 only); right and bottom are the last cells covered.
    void GetBaseRect(CInt4& rect, int32_t kinds12Only, int32_t radius, int32_t baseIndex);
    // The distance to the nearest base (the first on a tie) and its centre; without bases INT32_MAX and the start
    // point.
    int32_t GetNearestBase(int32_t x, int32_t y, int32_t& baseX, int32_t& baseY) const;
    // The site searches start again around the current base: rings 0 to 10, nothing exhausted, no base rectangle.
    void ResetBaseSearch();
    // The side's live buildings of kinds 1 and 2 within 17 cells of the current base.
    int32_t CountBaseBuildings();
    // The free start-point slot nearest to the start point where a new base may go (-1: none) and its cell.
    int32_t FindNewBaseSlot(int32_t& x, int32_t& y);
    // ---- end of order execution, road orders and bases ----

    // What happens to the side's objects and research (CAIPlayerNotify.cpp). Each notice also records its call for
    // whoever listens; the older notice names pass on to the notifications below.
    virtual void OnUnitCreated(CGeneric* unit, CGeneric* source);
    virtual void OnUnitDestroyed(CGeneric* unit, int32_t kind);
    virtual void OnBuildingCreated(CGeneric* building, int32_t value, int32_t silent);
    virtual void OnBuildingDestroyed(CGeneric* building, int32_t value, int32_t silent);
    virtual void OnBuildingEvent(int32_t x, int32_t y, int32_t z, int32_t value, int32_t type, CGeneric* building);
    virtual void OnFoundationRemoved(CGeneric* foundation);
    // A passive structure in the side's world is going: it leaves the structure lists it stood in.
    virtual void OnPassive(CGeneric* object);
    virtual void OnResearchAdded(int32_t researchId);
    // A building made a unit of the type. The unit's own notice (OnUnitCreated with its producer) already lowered
    // what is in production; this one only records its call.
    virtual void OnUnitProduced(int32_t typeId, CGeneric* unit);

    // Think tasks. The scheduler (CAIPlayerThink.cpp) calls each on the ticks of its think speed whose phase matches
    // the player: prime p with period P runs where (13 x (player number + 1) x p) mod P = game tick mod P. Each task
    // tests its own switches, reports nothing and leaves a retry to its next run. They are virtual so that a test
    // can record the calls in their place.
    //
    // The scheduler itself: the AI script's step, the task rows, the site cool-downs, the forgetting of old losses,
    // the bridge and equipment tasks and the forced runs. Step calls it while the computer player may think.
    void Think();
    // Computer-controlled, in the game and switched on.
    bool MayThink() const;
    // The phase number of the player: 13 x (player number + 1).
    int32_t GetPhaseNumber() const;

    // Forced runs asked for from the console: one flag per task and one player number they all refer to, shared by
    // every computer player of the process (console state, not game state: never saved). The scheduler of the
    // computer player of that number clears a flag it finds set and runs its task once, ignoring start delays,
    // phases, count-downs and the bridge alternation.
    enum EForcedTask : int32_t
    {
        ForcedPlanCrossing,
        ForcedRebuildBridges,
        ForcedClearBaseArea,
        ForcedPlatoonAttack,
        ForcedGeneralAttack,
        ForcedTowers,
        ForcedMapPatrol,
        ForcedBasePatrol,
        ForcedTaskCount,
    };
    struct SForcedRuns
    {
        std::array<int32_t, ForcedTaskCount> flags{};
        int32_t player = 0;
    };
    static SForcedRuns& ForcedRuns();
    // Sets the task's flag and points every request at the player number (not checked: an unknown one waits).
    static void RequestForcedRun(EForcedTask task, int32_t playerNumber);
    // Clears every request; the process starts with none.
    static void ClearForcedRuns();

    // The start tasks, run once when the computer player may first think.
    virtual void BuildBuildingCatalogue();
    virtual void BuildUnitCatalogue();
    virtual void OrganisePlatoons();
    virtual void InitAllMagicModes();
    virtual void InitUnitMagicModes(CGeneric* unit);
    virtual void InitTakeEquipmentModes();
    virtual void InitHarvestModes();
    virtual void InitSmartAttackModes();
    virtual void SetBridgeLayout();
    virtual void ComputeEnemyRoutes();
    virtual void UpdateMainEnemy(int32_t withDiplomacy);
    virtual void BuildEquipmentCatalogue();
    // The rows of the scheduler.
    virtual void PlanUnitProduction();
    virtual void ExecuteOrders();
    virtual void ThinkConstruction();
    virtual void ThinkRepairs();
    virtual void ThinkCoBuilders();
    virtual void ThinkHarvesters();
    // guard: a new guard alone, or null for every guard.
    virtual void ThinkHarvesterGuards(CGeneric* guard);
    virtual void UpdateLostBuildings();
    // takeMembers: 0 at the start, 1 from the scheduler.
    virtual void ManTowers(int32_t takeMembers);
    virtual void ThinkPlatoonUpkeep();
    virtual void ThinkConversionRaid();
    virtual void ThinkCaptureRaid();
    virtual void ThinkAbandonSites();
    virtual void ThinkHarvesterBuildings();
    virtual void ThinkRebuild();
    virtual void ThinkDockWatch();
    virtual void ThinkTowers();
    virtual void ThinkDefence();
    virtual void ClearBaseArea();
    virtual void ThinkPlatoonAttack();
    virtual void ThinkGeneralAttack();
    virtual void PatrolMap();
    virtual void PatrolBase();
    virtual void ExpandBase();
    virtual void RebuildBridges();
    virtual void PlanCrossing();
    virtual void ThinkEquipment();
    // Drops the losses of a place memory whose lifetime has run out.
    virtual void ForgetOldPlaceEvents(CAIPlaceMemory& memory);
    // The cell where a player (0..15) is found: its start point in this world, else the first live building or unit
    // of its side here, else the middle of the usable map (also for a number outside 0..15).
    virtual void GetPlayerPosition(int32_t playerNumber, int32_t& x, int32_t& y);

    // ---- Enemy routes and the main enemy (ai/tasks/EnemyRoutes.cpp, ai/tasks/MainEnemy.cpp) ----
    // ComputeEnemyRoutes and UpdateMainEnemy are start tasks above; SetMainEnemy is below with the script's orders.
    //
    // A ground route from start to target with the movement costs of the side's builders (water only with crossing);
    // with snap both ends first move to free ground within five rings. Fills the record (its enemy stays) and
    // answers its reached flag: 1 when the path ends on the target's level less than 8 cells from the target asked
    // for. Without any builder or unit type to move like, nothing is searched and 0 comes back.
    int32_t ComputeRoute(CShort3 start, CShort3 target, int32_t crossing, int32_t snap, CAIRoute& route);
    // The cached route from the start point to where the player is, for the crossing mode: computed when missing,
    // computed afresh with recompute. The record lives in m_aRoutes: the pointer holds until the table changes.
    CAIRoute* GetEnemyRoute(int32_t playerNumber, int32_t crossing, int32_t recompute);
    // The index in m_aRoutes of the route of (player, crossing), or -1.
    int32_t FindEnemyRoute(int32_t playerNumber, int32_t crossing) const;
    // Whether the player (0..15) has a side in this computer player's world: its side there, else null.
    CPlayer* GetPlayerInWorld(int32_t playerNumber) const;
    // That side's computer player when it is still in the game, else null.
    CAIPlayer* GetAIInGame(int32_t playerNumber) const;
    // Whether the player (0..15) is an enemy whose route counts: another player than this one, 13 and 14, in the
    // game in this world, and of the control the enemy features name (0x20 computers only; else humans, and
    // computers while 0x10 is clear).
    bool IsRouteEnemy(int32_t playerNumber) const;
    // Sends the side-level diplomacy command (350 enemy, 351 neutral) about the other player at once.
    void DeclareRelation(int32_t command, int32_t otherNumber);
    // ---- end of enemy routes and the main enemy ----
    // ---- AI script and notifications (CAIPlayerScript.cpp, CAIPlayerNotify.cpp) ----
    // Folder and extension of the AI scripts: "Scripts\AIPlayers\" NAME ".kco".
    static constexpr const char* ScriptFolder = "Scripts\\AIPlayers\\";
    static constexpr const char* ScriptExtension = ".kco";
    // Commands of an AI script: 3 when attached, 4 when stopped, 5 to 9 for the scripts that call PlayerCommand.
    static constexpr int32_t ScriptCommandStart = 3;
    static constexpr int32_t ScriptCommandStopped = 4;
    static constexpr int32_t FirstPlayerCommand = 5;
    static constexpr int32_t LastPlayerCommand = 9;
    // Attaches the AI script "Scripts\AIPlayers\NAME.kco" (by name; any module will do): a new instance with the
    // owner as engine object, its command 3 and one step. A script held before is stopped (command 4) and destroyed
    // first. A name that could leave the folder (holding '\\', '/', ':' or "..") or a module that cannot be had
    // attaches nothing and keeps the script held. 1 when a script was attached.
    int32_t AttachScript(const char* name);
    // Whether a script name stays inside the AI scripts' folder.
    static bool IsPlainScriptName(const char* name);
    // The guard of the notifications: a computer-controlled side in the game, switched on and set up.
    bool HearsNotifications() const;
    // A construction site of the side is lost: its cell, level and direction and the building type it was for.
    virtual void OnConstructionLost(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t type,
                                    CGeneric* site);
    // A passive construction of the side left its construction list with work still to do.
    virtual void OnBridgeConstructionLost(CGeneric* construction);
    // A bridge piece in the side's world is removed.
    virtual void OnBridgePieceLost(CGeneric* piece);
    // A unit type left a building's production (cancelled, or the building destroyed or taken; building may be null).
    virtual void OnProductionRemoved(int32_t unitType, CGeneric* building);
    virtual void OnResearchDone(int32_t researchId);
    // The side's count limit of a type was set (set 1) or removed (set 0).
    virtual void OnLimitChanged(int32_t typeId, int32_t set);
    // Recomputes the side's build limits of every catalogued unit type made by a building of the category.
    void RecomputeCategoryLimits(uint32_t category);

    // Notification helpers: operations the notifications call whose work belongs to the planning tasks.
    void AdoptNewUnit(CGeneric* unit, CGeneric* producer);
    void RecordLossPoint(CGeneric* object);
    // Records one loss at the cell at the current game tick (a place that covers it grows, else a new one opens).
    void RememberPlace(const CShort3& cell, int32_t baseRadius, int32_t maxRadius, int32_t lifetime,
                       CAIPlaceMemory& memory);
    // A building of the category and kind was lost at the place: the loss memory records it and, while lost
    // buildings are rebuilt, one of kind 3 to 6 whose category is catalogued is filed for rebuilding there.
    void RememberLostBuilding(uint32_t category, int32_t kind, const CShort3& place, uint8_t direction);
    void AddToSites(const CShort3& cell, const CInt4& rect, CAIBridgeSiteList& sites);
    void AddPieceToSites(CGeneric* piece, CAIBridgeSiteList& sites);
    // Sends one defensive platoon (else an offensive one) to the cell at once, unless the defence or the switch of
    // the kind of loss (forBuilding, forUnit) is off. Platoons of one or two members go only when a draw says so.
    void SendDefenderTo(int32_t x, int32_t y, int32_t level, int32_t forBuilding, int32_t forUnit);
    // The defence run's answer of one platoon (ai/tasks/DefenceDispatch.cpp): it goes to the first attacked object
    // that lies 8 cells or more from every visited point; the objects up to that one leave the list and its
    // position joins the visited points. Nothing when none is left.
    void DispatchDefender(CAIPlatoon* platoon, CAIRefList<CActive>& attacked, CShort3Array& visited);
    int32_t RateUnitType(CAIUnitType& record);
    int32_t MeasureBuildingType(int32_t type, CAIBuildingType& record);
    void FillUnitType(int32_t type, CAIUnitType& record);
    void RefreshUnitLimits(CAIUnitType& record, int32_t count);
    void RecheckUnitTypes(int32_t category);

    // ---- Type catalogues (ai/tasks/TypeCatalogues.cpp) ----
    // BuildBuildingCatalogue and BuildUnitCatalogue (start tasks above) build them from scratch; the operations
    // just above change single records. MeasureBuildingType answers the record's footprint class, or -1 when no
    // template of the category can be made: the record is then left out and the building orders of the category
    // are dropped. FillUnitType fills a record from the type and the side's producers and limits; RateUnitType
    // sets its combat rating (1 when armed); RefreshUnitLimits recounts one record (count -1: count the side's
    // objects); RecheckUnitTypes re-evaluates every available unit type after a building category came or went.
    // The index of a type's record in m_aUnitTypes, or -1.
    int32_t FindUnitTypeRecord(int32_t unitType) const;
    // The index of a category's record in m_aBuildingTypes, or -1.
    int32_t FindBuildingTypeRecord(int32_t type) const;

    // ---- Site search (ai/tasks/SiteSearch.cpp, ai/tasks/BuildingOrders.cpp) ----
    // A ring-search visitor: (x, y, level, radius, last radius) answers non-zero to accept the cell; it may lower the
    // last radius to end the search sooner.
    using RingVisitor =
        std::function<int32_t(int32_t x, int32_t y, int32_t level, int32_t radius, int32_t& lastRadius)>;
    // Offers the cells of the rings firstRadius..lastRadius around (cx, cy) that lie in m_rcMap, each ring's top row,
    // bottom row, left and right column from their middle outwards, until the visitor accepts one: 1 with the cell in
    // the outs. The last radius is read again after each ring; rings that lie wholly outside m_rcMap end the search.
    int32_t RingSearch(int32_t cx, int32_t cy, int32_t level, int32_t firstRadius, int32_t lastRadius,
                       const RingVisitor& visitor, int32_t& outX, int32_t& outY, int32_t& outLevel);
    // Whether the width x depth cells with top-left (x, y) may take a building or road stretch on the level: ground,
    // occupancy, buildings beyond the sides of the mask (bit 0 above, 1 right, 2 below, 3 left), the road line on
    // roadSide (-1 none, else 0 above, 1 right, 2 below, 3 left) and, with allowUnits and checkUnits, no standing
    // foreign unit. ownUnits gets the cells where the side's own units stand (bit 4 x row + column, modulo 32).
    int32_t TestPlacementArea(int32_t x, int32_t y, int32_t level, int32_t width, int32_t depth, uint32_t sides,
                              int32_t roadSide, int32_t allowUnits, int32_t checkUnits, uint32_t& ownUnits);
    // Marks the cells of the block's standing level-0 units of the sides in the mask in the foreign-unit map.
    void ScanBlockForForeignUnits(uint32_t sideMask, int32_t bx, int32_t by);
    // The road search's visitor: keeps the best start beside the road cell (x, y); always answers 0.
    int32_t TestRoadStart(int32_t x, int32_t y, int32_t level, int32_t radius, int32_t& lastRadius,
                          CAIRoadStartSearch& search);
    // Keeps the start (x, y) heading in the direction when it scores better than the best so far; the first one
    // found lets the search look five rings further. Answers 0.
    int32_t KeepBestRoadStart(int32_t x, int32_t y, int32_t level, int32_t direction, int32_t radius,
                              int32_t& lastRadius, CAIRoadStartSearch& search);
    // A building order: finds its site, clears the side's units off it, waits for the money and places the building
    // with command 341. 1 when the order is finished (placed or dropped), 0 while it stays; stop holds the lower
    // orders back, skip lets them go on all the same.
    int32_t ExecuteBuildingOrder(CAIOrder& order, int32_t& stop, int32_t& skip);
    // The site search's visitor: 1 ends the search with a site stored in the search record; it may lower maxRadius.
    int32_t TestBuildingSite(int32_t x, int32_t y, int32_t level, int32_t radius, int32_t& maxRadius,
                             CAISiteSearch& search);
    // After the order placed its building: the sites of the other building orders that can no longer take their
    // building are cleared.
    void RecheckBuildingSites(int32_t orderId);
    // Sends the side's own units off the rectangle (units with the fixed flag only with allOccupants); 1 when no
    // cell of it was occupied.
    int32_t ClearBuildingSite(int32_t left, int32_t top, int32_t level, int32_t width, int32_t depth,
                              int32_t allOccupants);
    // Where the builders are: 1 with a builder's cell on level 0, 0 with a free cell near the start point instead.
    int32_t GetBuildersCell(int32_t& x, int32_t& y, int32_t& level);
    // Whether the cell lies too close to the start point of an enemy that plays in this world.
    int32_t IsNearEnemyStart(int32_t x, int32_t y, int32_t level);
    // Whether the loss memory makes the cell too dangerous to build on: 6 losses near the current base, 2 farther
    // away than half the build range (at least 10 cells).
    int32_t IsDangerousPlace(int32_t x, int32_t y, int32_t level);
    // Moves a target cell into the world's map rectangle (cells inside it stay as they are), so that a target
    // written as a byte never wraps to the far side of the map. Without a world the cell stays.
    void ClampToWorldMap(int32_t& x, int32_t& y) const;
    // The side's range limit (the build range its scripts set), 0 without a side.
    int32_t GetRangeLimit() const;
    // Road orders (ai/tasks/RoadOrders.cpp), called by the site search: a road order at the priority (1 when one is
    // listed afterwards, 0 when roads are off), and whether a road from (x, y) in the direction leaves room for
    // building plots on both sides.
    int32_t AddRoadOrder(int32_t priority);
    int32_t TestRoadLine(int32_t x, int32_t y, int32_t direction, int32_t doubleRoad, int32_t secondCellMode);
    // ---- end of site search ----

    // ---- Order requests (ai/tasks/OrderRequests.cpp) ----
    // A building order (hint cell, level and radius, required direction; -1, -1, -1, 0, -1 for none): 1 when an
    // order of the type exists afterwards or none is needed (a site of the category stands), 0 when refused.
    int32_t AddBuildingOrder(int32_t type, int32_t priority, int32_t hintX, int32_t hintY, int32_t hintLevel,
                             int32_t hintRadius, int32_t requiredDirection);
    // A building order at a fixed site (needs the fixed-site feature); 1 when added, 0 when refused.
    int32_t AddBuildingOrderAt(int32_t type, int32_t x, int32_t y, int32_t level, int32_t direction, int32_t priority);
    // A unit order; 1 when an order of the type exists afterwards, 0 when refused.
    int32_t AddUnitOrder(int32_t unitType, int32_t priority);
    // The script's requests: a building without hint; a unit of a catalogued type the side may have.
    int32_t OrderBuilding(int32_t type, int32_t priority);
    void OrderUnit(int32_t unitType, int32_t priority);
    // 1 when an order of the list has the type or the side's buildings have one queued, else 0.
    int32_t IsUnitProduced(int32_t type);
    // The first order of the type raised to at least the priority (kept in place when it stands as high): 1, or 0
    // when no order has the type.
    int32_t RaiseOrder(int32_t type, int32_t priority);
    // The order at the index raised to at least the priority and moved to its sorted place.
    void RaiseOrderAt(int32_t index, int32_t priority);
    // Files a new order (next id, the current game tick) at its sorted place; answers its index.
    int32_t FileOrder(CAIOrder& order);
    // Takes out every building order of the category; answers how many went.
    int32_t DropBuildingOrdersOfCategory(uint32_t category);

    // ---- Platoons at start and unit intake (ai/tasks/PlatoonOrganisation.cpp, ai/tasks/UnitIntake.cpp) ----
    // OrganisePlatoons (a start task above) files the script's platoons, makes the four standing platoons, fills
    // the two category platoons and the harvesters' platoon, forms fighting platoons of units that stand together
    // and fills the builders' platoon. AdoptNewUnit gives a new unit its modes and its platoon.
    //
    // A new platoon of the computer player: set up for the side (made by the computer player, default script) and
    // appended to the platoon list, which keeps it; null (nothing made) when the side's race has no platoon type.
    CAIPlatoon* MakePlatoon();
    // Files the platoon as offensive or defensive so that the two lists keep the script's proportions (forcing
    // overrides them) and answers it.
    CAIPlatoon* ClassifyPlatoon(CAIPlatoon* platoon, int32_t forceOffensive, int32_t forceDefensive);
    // The standing modes (user commands 128 and 129), varied at random with task switch 0x400000; with
    // allowRandom sometimes also a random command 127.
    void SendPlatoonModes(CAIPlatoon* platoon, int32_t allowRandom);
    // The side's free units on level 0 by cell (not inside a building or in a tower, not entering a building); two
    // on one cell keep the later one.
    void MapFreeUnits(CAIFreeUnitMap& map);
    // Splits the mapped units into groups of 4-connected cells, emptying the map.
    void GroupAdjacentUnits(CAIFreeUnitMap& map, CAIUnitGroupTable& groups);
    // The group's units without platoon join the platoon; answers the group's size.
    int32_t AddGroupToPlatoon(CAIPlatoon* platoon, CAIUnitGroup& group);
    // Puts the unit into the offensive or defensive platoon with the fewest members, or into a new platoon.
    void AssignUnitToPlatoon(CGeneric* unit);
    // ---- end of platoons at start and unit intake ----

    // ---- Sending platoons and attack waves (ai/tasks/SendPlatoon.cpp, ai/tasks/AttackWaves.cpp) ----
    // Records the platoon's way to the cell and level into its command record and executes it: gathering, the
    // approach (over a staging point or a flank for distant attacks), the fight there (user command 122) and, with
    // returnFlag, the way back to the nearest base. special allows the point command 148; attack marks a real attack.
    // A platoon that is missing or has no members gets nothing.
    void SendPlatoonTo(CAIPlatoon* platoon, int32_t x, int32_t y, int32_t level, int32_t returnFlag, int32_t special,
                       int32_t attack);
    // Sends the offensive and/or defensive platoons (locked ones only with includeLocked) and, with builders, the
    // builders' platoon to the cell as attacks.
    void SendPlatoonGroupsTo(int32_t x, int32_t y, int32_t level, int32_t offensive, int32_t defensive,
                             int32_t builders, int32_t includeLocked, int32_t returnFlag);
    // Draws a target among the main enemy's buildings and units in this world (buildings other than kind 6 and
    // construction sites weigh 4, the rest 1): 1 with its position, 0 when there is none. The counts are the enemy's
    // buildings (construction sites included) and its units without and with an attached item.
    int32_t ChooseAttackTarget(CShort3& target, int32_t& buildings, int32_t& unarmedUnits, int32_t& armedUnits);
    // The magic strikes of an attack run (ai/tasks/MagicStrikes.cpp; more: the general attack): each caster of an
    // idle offensive platoon strikes once and walks back home under escort; 1 when a caster was found.
    virtual int32_t CastMagicStrikes(int32_t more);
    // The main enemy's building of kind 1 or 2 nearest to the cell that stands well away from the bases: 1 with its
    // cell and level in target.
    int32_t FindStrikeTarget(int32_t x, int32_t y, int32_t level, CShort3& target);
    // Up to three of the main enemy's units nearest to the caster that its capturing magic can take, nearest first
    // (each held by reference): 1 when the first was found.
    int32_t FindCaptureTargets(CActive* caster, CAIRef<CGeneric>& first, CAIRef<CGeneric>& second,
                               CAIRef<CGeneric>& third);
    // The opening of both attack tasks: the task switch, the main enemy and the magic strikes (each task with its
    // skip flag, count-down, strike tag and think speed). False when the run ends there.
    bool OpenAttack(int32_t& skip, int32_t& countdown, int32_t more, int32_t tag, int32_t speed);
    // A computer player's attack order may go to the cell: inside the usable map, on level 0 or 1.
    bool IsAttackPoint(int32_t x, int32_t y, int32_t level) const;
    // ---- end of sending platoons and attack waves ----

    // ---- Towers (ai/tasks/TowerManning.cpp, ai/tasks/DefenceTowers.cpp); ManTowers and ThinkTowers are tasks ----
    // Empties the list, then lists the live buildings of m_aBuildings that have no unit in their tower.
    void CollectTowersWithoutUnit(CAIBuildingList& towers);
    // The category of a tower type (building kind 5) of the catalogue, the counter taking them in turn; -1 when the
    // catalogue has none.
    int32_t ChooseTowerType(int32_t counter);
    // ---- end of towers ----

    // ---- Bridges (ai/tasks/BridgeSites.cpp, BridgePlanner.cpp, BridgeRebuilding.cpp, BridgeOrders.cpp) ----
    // SetBridgeLayout is a start task, RebuildBridges and PlanCrossing are think tasks; AddToSites and
    // AddPieceToSites (with the notifications) file lost pieces into sites of touching pieces.
    //
    // The bridge piece type of the side's race (the type its side-level command 347 places), -1 when it has none.
    int32_t GetBridgeType() const;
    // The cell at which a piece whose footprint rectangle begins at (left, top) stands.
    void GetPlacementCell(int32_t left, int32_t top, int32_t& x, int32_t& y) const;
    // The footprint rectangle of a piece placed at the cell.
    CInt4 GetPieceRect(int32_t x, int32_t y) const;
    // Moves the pieces of one kind's sites between the missing and the standing list by what the map shows now.
    void SortSites(CAIBridgeSiteList& missing, CAIBridgeSiteList& standing);
    // Whether a piece can stand at the cell inside the area, the edges of edgeMask exempt from the land test (they
    // adjoin the piece before it): 1 or 0, with blocked set when units that can move away are in the way and
    // landEdges the piece's edges on land (1 top, 2 bottom, 4 left, 8 right). A level other than 0 refuses.
    int32_t TestBridgePiece(int32_t x, int32_t y, int32_t level, const CInt4& area, int32_t edgeMask, int32_t& blocked,
                            int32_t& landEdges) const;
    // Files a bridge order of the kind whose pending cells are the chain's; with the task switch 0x4 builders go to
    // the bank cell (two for more than two pieces), and a defender goes there.
    void FileBridgeOrder(const CShort3Array& chain, int32_t kind, const CShort3& bank);
    // A bridge order for each site of the list that lies near the route and can be built from one of its ends: 1
    // when one was filed.
    int32_t RebuildAlongRoute(const CAIRoute& route, CAIBridgeSiteList& missing, int32_t kind);
    // Places the pieces of a bridge order the side can pay for, with command 347: 1 when the order is finished, 0
    // while it goes on (waiting set when the money is missing).
    int32_t ExecuteBridgeOrder(CAIOrder& order, int32_t& waiting);
    // Sends up to count of the nearest idle builders to the first free ground near the cell (command 8, tagged as
    // a builder's move).
    void SendBuilders(int32_t x, int32_t y, int32_t level, int32_t count);
    // ---- end of bridges ----

    // Orders of the script natives: the main enemy, and attacks on a point by the platoons or every unit.
    void SetMainEnemy(int32_t number);
    void Attack(int32_t x, int32_t y, int32_t level);
    void RussianAttack(int32_t x, int32_t y, int32_t level);

    // The members, in the order of the saved form. The owner is not counted; the script is owned.
    CPlayer* m_pPlayer = nullptr;
    CScriptInstance* m_pScript = nullptr;
    uint32_t m_dwState = DefaultState;
    uint32_t m_dwFeatures = DefaultFeatures;
    uint32_t m_dwTaskSwitches = DefaultTaskSwitches;
    CInt4 m_rcMap;
    int32_t m_nStartX = -1;
    int32_t m_nStartY = -1;
    uint16_t m_wSitesTaken = 0;
    uint16_t m_wSitesBlocked = 0;
    CIntArray m_anSiteCounter;
    CShort3Array m_aBaseSites; // cell x, cell y and the start-point slot the base belongs to
    int32_t m_nCurrentSite = -1;
    CAIBuildingTypeTable m_aBuildingTypes;
    CAIFootprintClassTable m_aFootprintClasses;
    CIntArray m_aLostCategories;
    CAIUnitTypeTable m_aUnitTypes;
    int32_t m_nMaxBuildingWidth = 0;
    int32_t m_nMaxBuildingDepth = 0;
    int32_t m_nSearchRadiusDone = 0;
    int32_t m_nSearchRadius = 10;
    int32_t m_nMaxBuildBaseRange = 36;
    int32_t m_nSearchesExhausted = 0;
    int32_t m_nSiteSearchesExhausted = 0;
    CAIOrderTable m_aOrders;
    int32_t m_nNextOrderId = 0;
    std::array<int32_t, ThinkSpeedCount> m_anThinkSpeed = DefaultThinkSpeeds;
    CAIBuildingList m_aBuildings;
    CAILostBuildingTable m_aRebuildList;
    CAIPlaceMemory m_aLossMemory;
    CAIWatchedCellTable m_aWatchedCells;
    int32_t m_nTowerTypeCounter = 0;
    int32_t m_nTowerSideCounter = 0;
    int32_t m_nTowerCounter = 0;
    CInt4 m_rcBase;
    int32_t m_nKind5Buildings = 0;
    int32_t m_nTowersSinceCheck = 0;
    int32_t m_nTowersOrdered = 0;
    int32_t m_nLastTowerTick = 0;
    int32_t m_nMinHarvesters = 5;
    int32_t m_nMinBuilders = 4;
    CAIProdCountTable m_aProdCounts;
    std::unique_ptr<CAIPlatoonList> m_pPlatoons;
    CAIRef<CAIPlatoon> m_pHarvesterPlatoon;
    CAIRef<CAIPlatoon> m_pCategoryAPlatoon;
    CAIRef<CAIPlatoon> m_pCategoryBPlatoon;
    CAIRef<CAIPlatoon> m_pBuildersPlatoon;
    CAIPlatoonList m_aOffensivePlatoons;
    CAIPlatoonList m_aDefensivePlatoons;
    int32_t m_nUnitsInPlatoon = 10;
    int32_t m_nUnitsInBuildersPlatoon = 3;
    int32_t m_nOffensiveProportion = 2;
    int32_t m_nDefensiveProportion = 1;
    int32_t m_nStartAttacksTime = 6000;
    int32_t m_nMainEnemy = -1;
    int32_t m_nWaveCounter = 0;
    int32_t m_nRelaxedChoiceCounter = 0;
    int32_t m_nReadinessCounter = 0;
    int32_t m_nCategoryACounter = 0;
    int32_t m_nCategoryBCounter = 4;
    int32_t m_nScanDirection = 0;
    int32_t m_nAttackCountdown = -1;
    int32_t m_nGeneralAttackCountdown = -1;
    int32_t m_nMagicStrikeCounter = 0;
    int32_t m_nAttackMagicSkip = 0;
    int32_t m_nGeneralMagicSkip = 0;
    int32_t m_nMagicToggle = 0;
    int32_t m_nPatrolFlag = 0;
    CAIRouteTable m_aRoutes;
    CAIBridgeSiteList m_aMissingSites1;
    CAIBridgeSiteList m_aStandingSites1;
    CAIBridgeSiteList m_aMissingSites2;
    CAIBridgeSiteList m_aStandingSites2;
    CInt4 m_rcBridgePiece;
    int32_t m_nBridgeFootprint = 0;
    int32_t m_nBridgeMeshValue = 0;
    int32_t m_nBridgeTypeValue = 0;
    int32_t m_nBridgePlanCounter = 0;
    int32_t m_nBridgeRebuildCounter = 0;
    int32_t m_nBridgeAlternation = 0;
    CAIPlaceMemory m_aBridgeLossMemory;
    CAIEquipmentTypeTable m_aEquipmentTypes;
    int32_t m_nEquipmentTick = 0;

private:
    // Gives the held script command 4 and destroys it.
    void DropScript();
    // Keeps what a damaged save could make users index out of range within bounds.
    void BoundLoadedValues();

    // Think tasks: the parts of the step.
    void SetUp();
    // setUp: the variant of the set-up step, else the one of a later first chance to think.
    void RunStartTasks(bool setUp);
    void StepPlatoons(uint32_t value);
    // The forced runs of this player's number, each once.
    void RunForcedTasks();
    // The loss report to the defence dispatch, while the side reports losses.
    void ReportLoss(int32_t x, int32_t y, int32_t level, int32_t forBuilding, int32_t forUnit);
};

// The index of the first place of the memory on the cell's level whose radius reaches the cell, or -1.
int32_t FindRememberedPlace(const CShort3& cell, const CAIPlaceMemory& memory);
// The losses the place covering the cell still remembers (0 where no place covers it).
int32_t CountRememberedLosses(const CShort3& cell, const CAIPlaceMemory& memory);
// Area visitor (ForEachObjectInArea): adds to the int32_t counter at param one for each building not of kind 6.
void CountForeignBuildings(const CRefArray& objects, uintptr_t param);
