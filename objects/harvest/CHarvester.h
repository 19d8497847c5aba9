#pragma once

#include "core/CShort3.h"
#include "objects/units/CBuilder.h"

#include <cstdint>

class CBuilding;
class CCommand;
class CMissile;
class CPlayer;
class CStream;
class CTargetTable;
class CW;

// The unit that turns resource cells into money. Command 34 makes it harvest the cell it stands on (a start
// animation, then loops that take from the cell tick by tick until it is full or the cell is empty, then an end
// animation); command 35 at its destination's entrance makes it turn to the unload heading and dock, and the
// refinery empties it. Its script runs the cycle with the ordinary move commands and the operations below. It takes
// the unit operations of the builders (turning in place, holding its cell, its own command and the record's
// animations); its class id is not of the builder family.
//
// States: 41 start animation, 42 harvesting loops, 43 end animation, 44 end animation before unloading, 45 throwing
// up debris, 46 turning to unload, 47 turning with the unloading cancelled, 48 docked, 49 unloading cancelled.
class CHarvester : public CBuilder
{
public:
    enum : int32_t
    {
        StateStarting = 41,
        StateHarvesting = 42,
        StateClosing = 43,
        StateClosingToUnload = 44,
        StateDebris = 45,
        StateTurning = 46,
        StateTurningCancelled = 47,
        StateDocked = 48,
        StateCancelled = 49,
    };
    enum : int32_t
    {
        CommandHarvest = 34,
        CommandUnload = 35,
        CommandInitHarvestDestination = 109,
    };
    // Animations of the type's animation record.
    enum : int32_t
    {
        AnimBegin = 38,
        AnimLoop = 39,
        AnimEnd = 41,
        AnimDebris = 42,
    };
    // The visual-state flag shown while harvesting.
    static constexpr uint8_t HarvestingVisual = 32;
    // The effect channel that speeds harvesting up (now, or in the last period).
    static constexpr uint16_t SpeedChannels = 0x0808;
    static constexpr uint16_t SpeedChannel = 0x08;
    static constexpr int32_t VoiceStartHarvest = 5;
    static constexpr int32_t RandomTagLoop = 736;
    static constexpr int32_t RandomTagDebris = 354;
    // Mesh slot the debris is thrown from.
    static constexpr int32_t SlotDebris = 2;
    // The ring search's range.
    static constexpr int32_t SearchRange = 20;
    // The harvest point's level word while none is set.
    static constexpr int16_t NoHarvestPoint = 2;
    // The experience table's column of harvesters, and its bonus column of the capacity.
    static constexpr int32_t ExperienceColumn = 1;
    static constexpr int32_t CapacityBonusColumn = 10;

    CHarvester();
    ~CHarvester() override;

    uint32_t GetClassId() const override;
    // After the moveable's part: load, delay, animation frames and step, destination, its entrance and heading,
    // harvest point, harvested cell, delivered load, cargo item.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    void ReleaseHeld(int32_t mode) override;
    void OnWorldRemoved(CW* world) override;
    void ChangeOwner(CPlayer* player) override;
    // The first item added while there is no cargo item becomes it; removing it drops it.
    int32_t AddEquipment(CGeneric* item, int32_t argument) override;
    int32_t RemoveEquipmentAt(int32_t index) override;
    // The moveable's actions, then the harvester's three buttons (unless the unit is confined).
    void FillTargetTable(CTargetTable& table) override;

    // A missile's hit: traced, the alarm raised and the shooter kept as target unless allied, the damage classes'
    // percentages applied, then the unit's damage rule. The harvester never strikes back.
    CMoveable* HitByMissile(CMissile* missile, const CShort3& hitPoint, int32_t sl, const int32_t* damage,
                            const int32_t* modifiers) override;
    // Made by a refinery or factory (how 2), the harvester takes that building as its destination through its own
    // command 109.
    void OnLeftBuilding(CBuilding* building, int32_t how) override;

    int32_t ExecSubSt() override;
    int32_t ExecuteCommand() override;
    void ResetActivity() override;
    int32_t InterruptForCommand(CCommand* command) override;

    // The operations the unit scripts and computer players reach.
    void StartHarvest();
    void StartUnload();
    int32_t IsHarvesting() const;
    int32_t IsUnloading() const;
    // Null drops the destination (answer 0); another side's refinery that does not count this side as an ally is
    // refused (answer 0) and the old destination kept.
    int32_t SetHarvestDestination(CGeneric* object);
    // The destination while it lives; a dead one is dropped.
    CGeneric* GetHarvestDestination();
    // Stored when the cell lies inside the map; answers whether it did.
    int32_t SetHarvestPoint(int32_t x, int32_t y, int32_t level);
    void ClearHarvestPoint() { m_ptHarvestPoint.z = NoHarvestPoint; }
    // The destination's entrance cell, or 0 without a destination.
    int32_t GetDestinationX() const;
    int32_t GetDestinationY() const;
    int32_t GetDestinationLevel() const;
    int32_t IsFull() const;
    int32_t HasLoad() const { return m_fHM > 0.0f ? 1 : 0; }
    // The cell searches from (x, y) or the unit's cell: the nearby search, then the rings; the found cell goes to the
    // shared result (the searched cell when none was found).
    int32_t FindResourceAt(int32_t flags, int32_t x, int32_t y, int32_t level);
    int32_t FindResource(int32_t flags);
    static int32_t GetFoundCellX();
    static int32_t GetFoundCellY();
    static int32_t GetFoundCellLevel();
    static void ResetFoundCell();
    CGeneric* FindNearestRefinery();

    bool HasHarvestPoint() const { return m_ptHarvestPoint.z != NoHarvestPoint; }
    void GetHarvestPoint(CShort3& out) const { out = m_ptHarvestPoint; }
    bool HasHarvestDestination() const { return m_pDestination != nullptr; }
    void GetDestinationCell(CShort3& out) const;
    // The refinery takes up to the amount of the load; each experience step delivered adds a point (one a call).
    void TakeLoad(float amount, CGeneric* refinery);

    // (1 + bonus / 100) x the type's capacity.
    float GetEffectiveCapacity() const;
    // The type's harvest delay, shortened while the speed-up effect is on.
    int32_t GetReducedHarvestDelay() const;
    float GetLoad() const { return m_fHM; }
    // Sets the load (the cargo item follows).
    void SetLoad(float load);
    float GetDelivered() const { return m_fDelivered; }
    int32_t GetHarvestDelayLeft() const { return m_nHarvestDelay; }
    CGeneric* GetCargoItem() const { return m_pCargoItem; }
    const CShort3& GetHarvestCell() const { return m_ptHarvestCell; }
    uint8_t GetDestHeading() const { return m_byDestHeading; }
    // The bar above the unit: the load (at most the capacity), and the capacity.
    int32_t GetBarValue() const override;
    int32_t GetBarMax() const override;

private:
    static bool IsAlive(const CGeneric* object);
    void SetDestination(CGeneric* object);
    void SetCargoItem(CGeneric* item);
    void UpdateCargoDisplay();
    void StartAnimation(int32_t animation);
    bool AdvanceAnimation();
    void StartRandomLoop();
    void ClearHarvestingVisual();
    // The cell released, the unit idle (a pending order then starts).
    void GoIdle();
    // Another command, the script's reset or a change of owner winds the work down.
    void WindDown();
    // The own cell can be harvested.
    bool IsCellHarvestable(int32_t x, int32_t y) const;
    // One take from the harvested cell.
    void TakeFromCell();
    bool IsDebrisGroundFlat() const;
    void ThrowDebris();
    void FailCommand();

    float m_fHM = 0.0f;
    int32_t m_nHarvestDelay = 0;
    int32_t m_nAnimFrames = 0;
    int32_t m_nAnimStep = 1;
    CGeneric* m_pDestination = nullptr;
    CShort3 m_ptDestEntrance;
    uint8_t m_byDestHeading = 0;
    CShort3 m_ptHarvestPoint;
    CShort3 m_ptHarvestCell;
    float m_fDelivered = 0.0f;
    CGeneric* m_pCargoItem = nullptr;
};
