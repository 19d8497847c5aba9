// The harvest cycle of the built-in harvester script.
#include "script/natives/HarvesterScript.h"

#include "objects/ClassIds.h"
#include "objects/harvest/CHarvester.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptInstance.h"

namespace
{

using unitscript::ObjectOf;
using unitscript::ReadWord;
using unitscript::WriteWord;

constexpr uint32_t HarvesterScriptKind = 4;
constexpr uint8_t HarvesterRole = 4;
// The range is wider than the commands handled: HasCommand accepts 5 to 196, and RunCommand ends
// those without a case at once with 0.
constexpr int32_t FirstUnitCommand = 5;
constexpr int32_t LastUnitCommand = 196;
// Data area: word 0 the state, word 1 the engine's, then whether a player's command runs, the phase of the cycle,
// the ticks to wait before the next try and the harvest mode.
constexpr int32_t InstanceSize = 24;
// The highest index is 5, so six words of four bytes fill the 24 bytes of InstanceSize; another
// word needs a larger size.
constexpr int32_t WordCommandRuns = 2;
constexpr int32_t WordPhase = 3;
constexpr int32_t WordWait = 4;
constexpr int32_t WordMode = 5;
// Ticks before an idle harvester that found nothing to do tries again.
constexpr int32_t RetryTicks = 20;
// Ticks an idle harvester waits after it was sent to the refinery's entrance.
constexpr int32_t EntranceRetryTicks = 3;
// The unit's equipment changed: an idle harvester looks for work at its next step.
constexpr int32_t EventEquipmentChanged = 11;

// Cycle tells apart only the two refinery phases; the other three all lead to a new search.
enum : int32_t
{
    PhaseSeek = 0,
    PhaseMoveToCell = 1,
    PhaseHarvest = 2,
    PhaseMoveToRefinery = 3,
    PhaseUnload = 4,
};

enum : int32_t
{
    CommandStop = 5,
    CommandMove = 7,
    CommandMoveEx = 8,
    CommandMoveAndDefend = 9,
    CommandTurn = 10,
    CommandTurnDelayed = 11,
    CommandSetHarvestPoint = 107,
    CommandSetHarvestDestination = 108,
    CommandInitHarvestDestination = 109,
    CommandMoveToDestination = 110,
    CommandMoveToHarvestPoint = 111,
    CommandSetHarvestMode = 112,
    CommandMoveAndDefendInGroup = 116,
};

// The class id is tested before the static_cast, which checks nothing itself; an instance without
// an object gives null through the dynamic_cast.
CHarvester* HarvesterOf(const CScriptInstance& instance)
{
    auto* object = dynamic_cast<CGeneric*>(instance.GetObject());
    return object != nullptr && IsA(object->GetClassId(), ClassIds::Harvester) ? static_cast<CHarvester*>(object)
                                                                                : nullptr;
}

// Both tests are needed: a unit whose order is still pending can show the idle state, and the
// cycle would then give it a second order.
bool StandsIdle(CHarvester& unit)
{
    return unit.GetState() == CScriptedActive::StateIdle && unit.HasPendingOrder() == 0;
}

// Compares the cell's X and Y; the level plays no part.
bool StandsOn(const CHarvester& unit, int32_t x, int32_t y)
{
    return unit.GetPosition().GetCellX() == x && unit.GetPosition().GetCellY() == y;
}

// Holds no fields, because one object serves every harvester: whatever must last between steps
// goes into the words of the instance. RunCommand and RunEvent leave marks there, and RunState
// acts on them once the unit stands idle.
class CHarvesterScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return HarvesterScriptKind; }
    int32_t GetInstanceSize() const override { return InstanceSize; }
    bool HasCommand(int32_t command) const override
    {
        return command >= FirstUnitCommand && command <= LastUnitCommand;
    }
    bool HasEvent(int32_t event) const override { return event == EventEquipmentChanged; }

    // A busy unit returns before any word is touched, so waits do not run down while it drives,
    // harvests or unloads.
    int32_t RunState(CScriptInstance& instance, int32_t) override
    {
        CHarvester* unit = HarvesterOf(instance);
        if (unit == nullptr || !StandsIdle(*unit))
            return 0;
        // Idle again with the flag set means the command's movement is over. The flag is cleared
        // before FinishCommand, so a flag set anew during that call would survive. The cycle
        // resumes at a later step.
        if (ReadWord(instance, WordCommandRuns) != 0)
        {
            WriteWord(instance, WordCommandRuns, 0);
            unit->FinishCommand(0);
            return 0;
        }
        // A command still held by the unit keeps the cycle from giving orders of its own.
        if (unit->GetScriptCommand() != nullptr)
            return 0;
        // Counts idle steps: with a wait of 20, twenty steps lower it to 0 and the twenty-first
        // runs the cycle.
        const int32_t wait = ReadWord(instance, WordWait);
        if (wait > 0)
        {
            WriteWord(instance, WordWait, wait - 1);
            return 0;
        }
        Cycle(instance, *unit);
        return 0;
    }

    // Answers 1 for a command that goes on until the unit is idle again, and 0 for one that is
    // already over.
    int32_t RunCommand(CScriptInstance& instance, int32_t command, const int32_t* arguments, int32_t count) override
    {
        CHarvester* unit = HarvesterOf(instance);
        if (unit == nullptr)
            return 0;
        // Arguments beyond count read as 0, so a short list never reads past the array.
        const auto argument = [&](int32_t index)
        {
            return index < count ? arguments[index] : 0;
        };
        switch (command)
        {
            case CommandStop:
                unit->StopMove();
                break;
            case CommandMove:
            case CommandMoveEx:
            case CommandMoveAndDefend:
            case CommandMoveAndDefendInGroup:
                unit->MoveTo(argument(0), argument(1), argument(2));
                break;
            case CommandTurn:
            case CommandTurnDelayed:
                // Keeps the direction within 0 to 255: 320 becomes 64 and -1 becomes 255.
                unit->TurnTo(argument(0) & 0xFF);
                break;
            // The settings end at once (answer 0), so that the cycle goes on at the next idle step.
            case CommandSetHarvestPoint:
                // Going back to seeking makes a partly loaded harvester bound for the refinery
                // search from the new point; a full one is still sent to unload by Seek. A wait
                // already running is kept.
                unit->SetHarvestPoint(argument(0), argument(1), argument(2));
                WriteWord(instance, WordPhase, PhaseSeek);
                return 0;
            case CommandSetHarvestDestination:
            case CommandInitHarvestDestination:
                unit->SetHarvestDestination(ObjectOf(argument(0)));
                return 0;
            case CommandMoveToDestination:
                // No move is given here: the next idle step drives there through Cycle, provided
                // the harvester has a load. An empty one goes back to seeking.
                WriteWord(instance, WordPhase, PhaseMoveToRefinery);
                WriteWord(instance, WordWait, 0);
                return 0;
            case CommandMoveToHarvestPoint:
                // Without a point there is nowhere to drive, so the command ends at once and the
                // phase stays as it was.
                if (!unit->HasHarvestPoint())
                    return 0;
                {
                    CShort3 point;
                    unit->GetHarvestPoint(point);
                    unit->MoveTo(point.x, point.y, point.z);
                    WriteWord(instance, WordPhase, PhaseMoveToCell);
                }
                break;
            case CommandSetHarvestMode:
                WriteWord(instance, WordMode, argument(0));
                return 0;
            default:
                return 0;
        }
        // Reached by the stop, move and turn commands and the drive to the harvest point; the flag
        // makes RunState finish them.
        WriteWord(instance, WordCommandRuns, 1);
        return 1;
    }

    // Dropping the wait ends a pause of up to 20 steps early; the phase stays, so the cycle
    // resumes where it was.
    int32_t RunEvent(CScriptInstance& instance, int32_t event, const int32_t*, int32_t) override
    {
        if (event == EventEquipmentChanged && HarvesterOf(instance) != nullptr)
            WriteWord(instance, WordWait, 0);
        return 0;
    }

private:
    // Picks the next order for a harvester: unload when full, harvest when already on the found
    // cell, otherwise drive there.
    static void Seek(CScriptInstance& instance, CHarvester& unit)
    {
        if (unit.IsFull() != 0)
        {
            ToRefinery(instance, unit);
            return;
        }
        int32_t found = 0;
        if (unit.HasHarvestPoint())
        {
            CShort3 point;
            unit.GetHarvestPoint(point);
            found = unit.FindResourceAt(0, point.x, point.y, point.z);
        }
        else
            found = unit.FindResource(0);
        // With nothing left to find, a partial load is taken to the refinery rather than held back
        // until the harvester is full.
        if (found == 0)
        {
            if (unit.HasLoad() != 0)
                ToRefinery(instance, unit);
            else
                WriteWord(instance, WordWait, RetryTicks);
            return;
        }
        // The found cell is shared by all harvesters, so it is read right after the search.
        const int32_t x = CHarvester::GetFoundCellX();
        const int32_t y = CHarvester::GetFoundCellY();
        if (StandsOn(unit, x, y))
        {
            unit.StartHarvest();
            WriteWord(instance, WordPhase, PhaseHarvest);
            // Still idle after the call means that harvesting did not start; the wait keeps the
            // script from trying again at every step.
            if (unit.GetState() == CScriptedActive::StateIdle)
                WriteWord(instance, WordWait, RetryTicks);
            return;
        }
        unit.MoveTo(x, y, CHarvester::GetFoundCellLevel());
        // No wait is set, so the first idle step after the drive searches again, and harvesting
        // begins if that search names the cell under the unit.
        WriteWord(instance, WordPhase, PhaseMoveToCell);
    }

    // Called again at each try until the load is gone. The phase is written first, so that every
    // way out, waiting included, leads back here while there is a load.
    static void ToRefinery(CScriptInstance& instance, CHarvester& unit)
    {
        WriteWord(instance, WordPhase, PhaseMoveToRefinery);
        if (unit.GetHarvestDestination() == nullptr)
            unit.SetHarvestDestination(unit.FindNearestRefinery());
        // Asked a second time because the search may have found no refinery; the load is kept and
        // the search repeated after the wait.
        if (unit.GetHarvestDestination() == nullptr)
        {
            WriteWord(instance, WordWait, RetryTicks);
            return;
        }
        const int32_t x = unit.GetDestinationX();
        const int32_t y = unit.GetDestinationY();
        if (StandsOn(unit, x, y))
        {
            unit.StartUnload();
            WriteWord(instance, WordPhase, PhaseUnload);
            // As with harvesting, an unload that did not start is tried again after a pause.
            if (unit.GetState() == CScriptedActive::StateIdle)
                WriteWord(instance, WordWait, RetryTicks);
            return;
        }
        unit.MoveTo(x, y, unit.GetDestinationLevel());
        // Another harvester may stand at the entrance: the next try waits a little.
        WriteWord(instance, WordWait, EntranceRetryTicks);
    }

    // Runs when the unit is idle, no command holds it and the wait is over, so the phase names the
    // order that has just ended, not one in progress.
    static void Cycle(CScriptInstance& instance, CHarvester& unit)
    {
        switch (ReadWord(instance, WordPhase))
        {
            case PhaseMoveToRefinery:
                if (unit.HasLoad() != 0)
                {
                    ToRefinery(instance, unit);
                    return;
                }
                break;
            case PhaseUnload:
                // A load that remains after unloading stopped sends the harvester back to the
                // refinery; an empty one goes on to seek.
                if (unit.HasLoad() != 0)
                {
                    ToRefinery(instance, unit);
                    return;
                }
                break;
            default:
                break;
        }
        // Reset before Seek, which leaves the phase alone when it finds nothing; an old refinery
        // phase would otherwise remain.
        WriteWord(instance, WordPhase, PhaseSeek);
        Seek(instance, unit);
    }
};

// Built on first use and kept until the program ends, so the registered pointer stays valid.
CHarvesterScript& Script()
{
    static CHarvesterScript script;
    return script;
}

} // namespace

void RegisterHarvesterScripts()
{
    // Both owner kinds get their own id but share the one script object.
    for (uint8_t owner = 0; owner < 2; ++owner)
        NativeScripts::Register(DefaultUnitScriptId(owner, HarvesterRole), &Script());
}

void UnregisterHarvesterScripts()
{
    // Must cover the same owners and role as the registration, or an id would stay registered.
    for (uint8_t owner = 0; owner < 2; ++owner)
        NativeScripts::Unregister(DefaultUnitScriptId(owner, HarvesterRole));
}
