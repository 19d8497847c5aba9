#include "script/natives/DefaultUnitScript.h"

#include "core/CObjectArchive.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "script/natives/RPGScreenCommands.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

int32_t unitscript::ReadWord(const CScriptInstance& instance, int32_t index)
{
    int32_t value = 0;
    std::memcpy(&value, instance.GetHostData() + 4 * index, sizeof(value));
    return value;
}

void unitscript::WriteWord(CScriptInstance& instance, int32_t index, int32_t value)
{
    std::memcpy(instance.GetHostData() + 4 * index, &value, sizeof(value));
}

CGeneric* unitscript::ObjectOf(int32_t handle)
{
    return dynamic_cast<CGeneric*>(CScriptHandles::Global().Resolve(static_cast<uint32_t>(handle), 0));
}

namespace
{
using unitscript::ObjectOf;
using unitscript::ReadWord;
using unitscript::WriteWord;

constexpr int32_t FirstUnitCommand = 5;
constexpr int32_t LastUnitCommand = 196;
// Data area: word 0 the state, word 1 the engine's, then whether a command runs and the ticks to the next look round.
// While an attack order runs, its word counts from 1 the tries since the attack last started: each walk towards the
// target and each new attempt at it adds one, and the order is given up after MaxAttackTries in a row.
constexpr int32_t InstanceSize = 16;
constexpr int32_t WordCommandRuns = 2;
constexpr int32_t WordLookTicks = 3;
// The command-runs word of a cast that waits for the unit to stand: a unit on its way casts nothing, so a cast command
// stops the walk first and casts once the unit has stopped.
constexpr int32_t CastWaits = -1;
// The command-runs word of a cast whose target lies beyond the magic's range: the unit walks towards it and stops
// once it is within range.
constexpr int32_t CastApproaches = -2;
constexpr int32_t LookRoundTicks = 20;
constexpr int32_t MaxAttackTries = 16;
// Events: the unit was attacked (the attacker), and the attack asks for a better target.
constexpr int32_t EventAttacked = 0;
constexpr int32_t EventRetarget = 6;
constexpr int32_t EventTowerLook = 12;
constexpr int32_t AllShots = -1;
constexpr int32_t CellsPerBucket = 4;

enum : int32_t
{
    CommandStop = 5,
    CommandMove = 7,
    CommandMoveEx = 8,
    CommandMoveAndDefend = 9,
    CommandTurn = 10,
    CommandTurnDelayed = 11,
    CommandAttack = 12,
    CommandAttackOnPoint = 13,
    CommandEnter = 14,
    CommandSleepMode = 15,
    CommandCamouflageMode = 16,
    CommandMoveAndDefendInGroup = 116,
};

// The cast-magic commands 50 to 74 cast the magic of kind number - 49: without target, on the command's object, at
// its cell, or (the fire wall, 74) at its cell facing the direction of its fourth argument.
constexpr int32_t FirstCastCommand = 50;
constexpr int32_t LastCastCommand = 74;
constexpr int32_t CastKindOffset = 49;
constexpr int32_t CommandCastFireWall = 74;
constexpr int32_t CastsWithoutTarget[] = {50, 51, 66, 68, 70, 71};
constexpr int32_t CastsOnObject[] = {52, 55, 62, 63, 64, 65, 69, 72, 73};

bool IsIn(std::span<const int32_t> numbers, int32_t number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// A unit on its way between cells casts nothing.
bool Walks(const CMoveable& unit)
{
    return unit.GetState() == CMoveable::StateMove || (unit.m_dwMoveFlags & CMoveable::MoveOnWay) != 0;
}

bool IsCastCommand(int32_t command)
{
    return command >= FirstCastCommand && command <= LastCastCommand;
}

// Gives the cast order of a cast-magic command.
void OrderCast(CMoveable& unit, const CCommand& command)
{
    const int32_t number = command.m_nCom;
    const int32_t kind = number - CastKindOffset;
    const int32_t x = command.m_pos1.x;
    const int32_t y = command.m_pos1.y;
    const int32_t level = command.m_pos1.z;
    if (IsIn(CastsWithoutTarget, number))
        unit.CastMagic(kind);
    else if (IsIn(CastsOnObject, number))
        unit.CastMagicOn(kind, command.GetTarget());
    else if (number == CommandCastFireWall)
        unit.CastMagicAtEx(kind, x, y, level, command.m_pos2.x);
    else
        unit.CastMagicAt(kind, x, y, level);
}

// Where a cast aims (on the command's object, else at its cell) when only the distance keeps the unit from casting
// it: the magic could be cast at the target from somewhere, but not from where the unit stands. False for casts
// without target, for casts that could not go ahead from anywhere (no usable magic, a wrong target) and for a unit on
// a tower, which does not leave it.
bool CastTargetBeyondRange(CMoveable& unit, const CCommand& command, int32_t& x, int32_t& y, int32_t& level)
{
    const int32_t number = command.m_nCom;
    if (IsIn(CastsWithoutTarget, number) || unit.IsTowerUnit() != 0 || unit.towerScriptMode != 0)
        return false;
    const int32_t index = unit.FindUsableMagic(number - CastKindOffset);
    auto* magic = index >= 0 ? dynamic_cast<CMagic*>(unit.GetEquipment(index)) : nullptr;
    if (magic == nullptr)
        return false;
    x = command.m_pos1.x;
    y = command.m_pos1.y;
    level = command.m_pos1.z;
    if (IsIn(CastsOnObject, number))
    {
        CGeneric* target = command.GetTarget();
        if (target == nullptr || magic->CanCastOn(target, 0) == 0 || magic->CanCastOn(target, 1) != 0)
            return false;
        x = target->GetCellX();
        y = target->GetCellY();
        level = target->GetLevel();
        return true;
    }
    if (number == CommandCastFireWall)
        return magic->CanCastAtEx(x, y, level, command.m_pos2.x, 0) != 0 &&
               magic->CanCastAtEx(x, y, level, command.m_pos2.x, 1) == 0;
    return magic->CanCastAt(x, y, level, 0) != 0 && magic->CanCastAt(x, y, level, 1) == 0;
}

// Casts the command's magic from where the unit stands, or, when its target lies beyond the magic's range, walks
// towards the target first (the command-runs word the one the cast goes on with).
int32_t CastOrApproach(CMoveable& unit, const CCommand& command)
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    if (CastTargetBeyondRange(unit, command, x, y, level))
    {
        unit.MoveTo(x, y, level);
        return CastApproaches;
    }
    OrderCast(unit, command);
    return 1;
}

CMoveable* UnitOf(const CScriptInstance& instance)
{
    auto* object = dynamic_cast<CGeneric*>(instance.GetObject());
    return object != nullptr ? object->AsMoveable() : nullptr;
}

bool StandsIdle(CMoveable& unit)
{
    return unit.GetState() == CMoveable::StateIdle && unit.HasPendingOrder() == 0;
}

bool Attacks(const CMoveable& unit)
{
    return unit.GetState() >= CMoveable::StateAttackFirst && unit.GetState() <= CMoveable::StateAttackLast;
}

bool StandsOnMap(CGeneric* object)
{
    return object != nullptr && object->IsActive() && object->IsPlaced();
}

int32_t Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

// Closes in on the target and strikes: an attack when the weapon could fire at it from here, a turn towards it when
// it is in reach outside the weapon's arc, otherwise a walk towards it. The walk goes half the way while the target
// is more than two cells off (a target coming the other way is met, not passed), else to the target's neighbouring
// cell on the unit's side (the target's own cell when that one lies outside the world); the unit looks again when it
// stands. False when the unit has no weapon for it, or may not fight as it is (asleep, camouflaged, or on a tower,
// which it does not leave).
bool CloseInAndStrike(CMoveable& unit, CGeneric* target)
{
    // In its tower's script mode the unit only names the target; the tower's step decides what comes of it.
    if (unit.towerScriptMode != 0)
    {
        unit.AttackObject(target, AllShots);
        return target != nullptr;
    }
    CWeapon* weapon = unit.GetActiveWeapon();
    if (weapon == nullptr || target == nullptr || weapon->CanTarget(target) == 0 || unit.IsAsleep() != 0 ||
        unit.IsCamouflaged() != 0 || unit.IsTowerUnit() != 0)
        return false;
    const int32_t reach = weapon->CheckRange(target) & 0xFF;
    if (reach == CWeapon::CheckReady || reach == CWeapon::CheckMustTurn)
    {
        const int32_t check = weapon->CanAttackObject(target, 0) & 0xFF;
        if (reach == CWeapon::CheckReady && check == CWeapon::CheckReady)
        {
            unit.AttackObject(target, AllShots);
            return true;
        }
        if (check == CWeapon::CheckReady || check == CWeapon::CheckMustTurn)
        {
            unit.TurnTo(unit.GetDirectionTo(target) & 0xFF);
            return true;
        }
    }
    const int32_t level = target->GetLevel();
    const int32_t dx = target->GetCellX() - unit.GetCellX();
    const int32_t dy = target->GetCellY() - unit.GetCellY();
    const int32_t distance = std::max(std::abs(dx), std::abs(dy));
    int32_t x = target->GetCellX();
    int32_t y = target->GetCellY();
    if (distance > 2)
    {
        const int32_t cells = (distance + 1) / 2;
        x = unit.GetCellX() + dx * cells / distance;
        y = unit.GetCellY() + dy * cells / distance;
    }
    else if (unit.IsInWorldRect(x - Sign(dx), y - Sign(dy), level) != 0)
    {
        x -= Sign(dx);
        y -= Sign(dy);
    }
    unit.MoveTo(x, y, level);
    return true;
}

// The target of a running attack order while it still stands on the map, else null.
CGeneric* AttackOrderTarget(const CMoveable& unit)
{
    const CCommand* command = unit.GetScriptCommand();
    if (command == nullptr || command->m_nCom != CommandAttack)
        return nullptr;
    CGeneric* target = command->GetTarget();
    return target != &unit && StandsOnMap(target) ? target : nullptr;
}

// The unit script that units run when their data brings none: the move, turn, attack, enter, sleep and camouflage
// commands become orders, and each ends once the unit stands idle again (an attack once its target is gone); an idle
// unit answers attacks and looks round for enemies in view, walking up to one out of its weapon's reach.
class CDefaultUnitScript : public CNativeScript
{
public:
    explicit CDefaultUnitScript(uint32_t kind) : m_kind(kind) {}

    uint32_t GetScriptKind() const override { return m_kind; }
    int32_t GetInstanceSize() const override { return InstanceSize; }
    bool HasCommand(int32_t command) const override
    {
        return command >= FirstUnitCommand && command <= LastUnitCommand;
    }
    bool HasEvent(int32_t event) const override
    {
        return event == EventAttacked || event == EventRetarget || event == EventTowerLook;
    }

    int32_t RunState(CScriptInstance& instance, int32_t) override
    {
        CMoveable* unit = UnitOf(instance);
        if (unit == nullptr)
            return 0;
        const int32_t runs = ReadWord(instance, WordCommandRuns);
        if (runs == CastWaits)
        {
            const CCommand* command = unit->GetScriptCommand();
            if (command == nullptr || !IsCastCommand(command->m_nCom))
                WriteWord(instance, WordCommandRuns, 0);
            else if (!Walks(*unit) && unit->HasPendingOrder() == 0)
                WriteWord(instance, WordCommandRuns, CastOrApproach(*unit, *command));
            return 0;
        }
        if (runs == CastApproaches)
        {
            const CCommand* command = unit->GetScriptCommand();
            int32_t x = 0;
            int32_t y = 0;
            int32_t level = 0;
            if (command == nullptr || !IsCastCommand(command->m_nCom))
                WriteWord(instance, WordCommandRuns, 0);
            else if (!CastTargetBeyondRange(*unit, *command, x, y, level))
            {
                // Within range: it stops and casts once it stands.
                unit->StopMove();
                WriteWord(instance, WordCommandRuns, CastWaits);
            }
            else if (StandsIdle(*unit))
            {
                // The walk ended short of the range: the cast is given up.
                WriteWord(instance, WordCommandRuns, 0);
                unit->FinishCommand(0);
            }
            return 0;
        }
        if (!StandsIdle(*unit))
        {
            if (runs > 1 && Attacks(*unit))
                WriteWord(instance, WordCommandRuns, 1);
            return 0;
        }
        if (runs != 0)
        {
            // An attack order runs on until its target is gone: the unit walks up to it and strikes again.
            CGeneric* target = AttackOrderTarget(*unit);
            if (target != nullptr && runs <= MaxAttackTries && CloseInAndStrike(*unit, target))
            {
                WriteWord(instance, WordCommandRuns, runs + 1);
                return 0;
            }
            WriteWord(instance, WordCommandRuns, 0);
            unit->FinishCommand(0);
            return 0;
        }
        if (unit->GetScriptCommand() != nullptr)
            return 0;
        const int32_t ticks = ReadWord(instance, WordLookTicks) - 1;
        if (ticks > 0)
        {
            WriteWord(instance, WordLookTicks, ticks);
            return 0;
        }
        WriteWord(instance, WordLookTicks, LookRoundTicks);
        if (CGeneric* enemy = unit->FindNearestTarget(unit->GetSightRange()))
            CloseInAndStrike(*unit, enemy);
        return 0;
    }

    int32_t RunCommand(CScriptInstance& instance, int32_t command, const int32_t* arguments, int32_t count) override
    {
        CMoveable* unit = UnitOf(instance);
        if (unit == nullptr)
            return 0;
        if (IsRPGScreenCommand(command))
            return RunRPGScreenCommand(unit, command, arguments, count);
        const auto argument = [&](int32_t index)
        {
            return index < count ? arguments[index] : 0;
        };
        switch (command)
        {
            case CommandStop:
                unit->StopMove();
                unit->StopAttack();
                break;
            case CommandMove:
            case CommandMoveEx:
            case CommandMoveAndDefend:
            case CommandMoveAndDefendInGroup:
                unit->MoveTo(argument(0), argument(1), argument(2));
                break;
            case CommandTurn:
            case CommandTurnDelayed:
                unit->TurnTo(argument(0) & 0xFF);
                break;
            case CommandAttack:
                // The first strike; a target out of reach is walked up to once the unit stands idle again.
                unit->AttackObject(ObjectOf(argument(0)), AllShots);
                break;
            case CommandAttackOnPoint:
                unit->AttackPoint(argument(0), argument(1), argument(2), AllShots);
                break;
            case CommandEnter:
                unit->MoveToObject(ObjectOf(argument(0)));
                break;
            case CommandSleepMode:
                if (argument(0) != 0)
                    unit->StartSleep();
                else
                    unit->EndSleep();
                break;
            case CommandCamouflageMode:
                if (argument(0) != 0)
                    unit->StartCamouflage();
                else
                    unit->EndCamouflage();
                break;
            default:
            {
                // A cast runs until the unit stands idle again, its casting animation played; a walking unit is
                // stopped first and casts when it stands, and a unit too far from the cast's target walks up to
                // the magic's range first.
                const CCommand* current = unit->GetScriptCommand();
                if (!IsCastCommand(command) || current == nullptr || current->m_nCom != command)
                    return 0;
                if (Walks(*unit))
                {
                    unit->StopMove();
                    WriteWord(instance, WordCommandRuns, CastWaits);
                    return 1;
                }
                WriteWord(instance, WordCommandRuns, CastOrApproach(*unit, *current));
                return 1;
            }
        }
        WriteWord(instance, WordCommandRuns, 1);
        return 1;
    }

    int32_t RunEvent(CScriptInstance& instance, int32_t event, const int32_t* arguments, int32_t count) override
    {
        CMoveable* unit = UnitOf(instance);
        if (unit == nullptr)
            return 0;
        if (event == EventAttacked)
        {
            CGeneric* attacker = count > 0 ? ObjectOf(arguments[0]) : nullptr;
            if (attacker != nullptr && StandsIdle(*unit) && ReadWord(instance, WordCommandRuns) == 0)
                unit->AttackObject(attacker, AllShots);
            return 0;
        }
        // On a tower: an idle unit fights the nearest enemy in its weapon's reach; one already fighting keeps its
        // target.
        if (event == EventTowerLook)
        {
            if (count > 1 && arguments[1] != 0)
                return 0;
            const int32_t reach = unit->GetMaxWeaponRange();
            CGeneric* enemy =
                reach >= 0 ? unit->FindNearestTarget((reach + CellsPerBucket - 1) / CellsPerBucket) : nullptr;
            if (enemy == nullptr)
                return 0;
            unit->AttackObject(enemy, AllShots);
            return 1;
        }
        // The weapon's reach in cells, searched by the buckets it touches.
        const int32_t range = unit->GetMaxWeaponRange();
        CGeneric* enemy = range >= 0 ? unit->FindNearestTarget((range + CellsPerBucket - 1) / CellsPerBucket) : nullptr;
        return static_cast<int32_t>(CScriptHandles::Global().HandleOf(enemy));
    }

private:
    uint32_t m_kind;
};

// The unit-script role byte of role-playing units.
constexpr uint8_t RPGUnitRole = 6;

// Script file kinds of the two unit roles.
CDefaultUnitScript& RoleScript(uint8_t role)
{
    static CDefaultUnitScript unitScript(1);
    static CDefaultUnitScript otherUnitScript(2);
    return role == 0 ? unitScript : otherUnitScript;
}

// ---- The builders' script (roles 2 and 3) ----

// Builder commands: repair, convert, capture a building, and the computer player's build order.
constexpr int32_t CommandRepair = 100;
constexpr int32_t CommandConvert = 101;
constexpr int32_t CommandCapture = 102;
constexpr int32_t CommandBuild = 106;
// Data area after the unit script's words: the work that waits for the walk to end, its target (a handle), and
// the ticks to the next look for damaged buildings.
constexpr int32_t BuilderInstanceSize = 28;
constexpr int32_t WordPending = 4;
constexpr int32_t WordPendingTarget = 5;
constexpr int32_t WordRepairLookTicks = 6;
constexpr int32_t PendingNone = 0;
constexpr int32_t PendingRepair = 1;
constexpr int32_t PendingConvert = 2;
constexpr int32_t PendingBuild = 3;
constexpr int32_t RepairLookTicks = 40;
constexpr int32_t RepairLookCells = 8;
constexpr uint8_t BuilderRole = 2;
constexpr uint8_t WorkerRole = 3;
constexpr uint32_t WorkerScriptKind = 5;

CBuilder* BuilderOf(const CScriptInstance& instance)
{
    return dynamic_cast<CBuilder*>(dynamic_cast<CGeneric*>(instance.GetObject()));
}

// The builders' script: commands 100 and 101 walk to a work cell beside the target and start the repair or the
// conversion there, 102 walks to a building's entrance to capture it, 106 walks beside a site or foundation and
// starts building it; every other command as the unit script. An idle builder repairs the nearest damaged building
// of its side within 8 cells; it neither looks for enemies nor strikes back.
class CDefaultBuilderScript : public CDefaultUnitScript
{
public:
    explicit CDefaultBuilderScript(uint32_t kind) : CDefaultUnitScript(kind) {}

    int32_t GetInstanceSize() const override { return BuilderInstanceSize; }

    int32_t RunState(CScriptInstance& instance, int32_t state) override
    {
        CBuilder* builder = BuilderOf(instance);
        if (builder == nullptr || !StandsIdle(*builder))
            return 0;
        const int32_t pending = ReadWord(instance, WordPending);
        if (pending != PendingNone)
        {
            CGeneric* target = ObjectOf(ReadWord(instance, WordPendingTarget));
            WriteWord(instance, WordPending, PendingNone);
            WriteWord(instance, WordPendingTarget, 0);
            if (target != nullptr && pending == PendingRepair)
                builder->Repair(target);
            else if (target != nullptr && pending == PendingConvert)
                builder->Convert(target);
            else if (auto* worker = dynamic_cast<CBuildWorker*>(builder); worker != nullptr && target != nullptr)
                worker->StartWork(target);
            return 0;
        }
        if (ReadWord(instance, WordCommandRuns) != 0 || builder->GetScriptCommand() != nullptr)
            return CDefaultUnitScript::RunState(instance, state);
        // Builders do not look round for enemies: they look for damaged buildings of their side.
        const int32_t ticks = ReadWord(instance, WordRepairLookTicks) - 1;
        if (ticks > 0)
        {
            WriteWord(instance, WordRepairLookTicks, ticks);
            return 0;
        }
        WriteWord(instance, WordRepairLookTicks, RepairLookTicks);
        if (CGeneric* building = NearestDamagedBuilding(*builder))
            WalkToWork(instance, *builder, building, PendingRepair);
        return 0;
    }

    // The data area as it stands, but the pending target goes by its object reference after it: its handle is
    // worth nothing in another run of the program, nor the same number in a loaded game as in the one that saved.
    bool Serialize(CScriptInstance& instance, CObjectArchive& archive) override
    {
        uint8_t* data = instance.GetHostData();
        const int32_t size = instance.GetModule()->GetDataSize();
        if (size < 4 * (WordPendingTarget + 1))
            return CDefaultUnitScript::Serialize(instance, archive);
        if ((archive.GetFlags() & CStream::ModeRead) != 0)
        {
            archive.read(data, size);
            CGeneric* target = nullptr;
            archive.ReadTypedObjectRef(target);
            WriteWord(instance, WordPendingTarget, static_cast<int32_t>(CScriptHandles::Global().HandleOf(target)));
            return archive.IsGood();
        }
        const int32_t handle = ReadWord(instance, WordPendingTarget);
        WriteWord(instance, WordPendingTarget, 0);
        archive.write(data, size);
        WriteWord(instance, WordPendingTarget, handle);
        archive.WriteObjectRef(ObjectOf(handle));
        return archive.IsGood();
    }

    // Builders do not strike back.
    bool HasEvent(int32_t) const override { return false; }
    int32_t RunEvent(CScriptInstance&, int32_t, const int32_t*, int32_t) override { return 0; }

    int32_t RunCommand(CScriptInstance& instance, int32_t command, const int32_t* arguments, int32_t count) override
    {
        CBuilder* builder = BuilderOf(instance);
        if (builder == nullptr || (command != CommandRepair && command != CommandConvert && command != CommandCapture &&
                                   command != CommandBuild))
            return CDefaultUnitScript::RunCommand(instance, command, arguments, count);
        CGeneric* target = count > 0 ? ObjectOf(arguments[0]) : nullptr;
        if (target == nullptr || !target->IsActive())
            return 0;
        switch (command)
        {
            case CommandRepair:
                WalkToWork(instance, *builder, target, PendingRepair);
                break;
            case CommandConvert:
                WalkToWork(instance, *builder, target, PendingConvert);
                break;
            case CommandCapture:
                builder->MoveToObject(target);
                break;
            default:
                if (dynamic_cast<CBuildWorker*>(builder) == nullptr)
                    return 0;
                WalkToWork(instance, *builder, target, PendingBuild);
                break;
        }
        WriteWord(instance, WordCommandRuns, 1);
        return 1;
    }

private:
    // Walks to the work cell beside the target; the work starts once the builder stands idle there.
    static void WalkToWork(CScriptInstance& instance, CBuilder& builder, CGeneric* target, int32_t pending)
    {
        WriteWord(instance, WordPending, pending);
        WriteWord(instance, WordPendingTarget, static_cast<int32_t>(CScriptHandles::Global().HandleOf(target)));
        if (pending != PendingBuild && builder.IsInReach(target) != 0)
            return;
        const int32_t x = builder.FindWorkCell(target);
        const int32_t y = CBuilder::GetWorkCellY(0);
        const int32_t level = CBuilder::GetWorkCellLevel(0);
        builder.SetWorkTargetReserved(target);
        builder.SetWorkCell(x, y, level);
        builder.MoveTo(x, y, level);
    }

    static CGeneric* NearestDamagedBuilding(CBuilder& builder)
    {
        CPlayer* owner = builder.GetPlayer();
        CPlayerUnitList* buildings = owner != nullptr ? *owner->GetBuildings() : nullptr;
        if (buildings == nullptr)
            return nullptr;
        CGeneric* nearest = nullptr;
        int32_t best = 0;
        const CShort3& at = builder.GetPosition();
        for (int32_t i = 0; i < buildings->GetSize(); ++i)
        {
            CGeneric* building = (*buildings)[i];
            if (building == nullptr || builder.CanRepair(building) == 0)
                continue;
            const CShort3& there = building->GetPosition();
            const int32_t dx = std::abs(there.GetCellX() - at.GetCellX());
            const int32_t dy = std::abs(there.GetCellY() - at.GetCellY());
            const int32_t distance = std::max(dx, dy);
            if (distance <= RepairLookCells && (nearest == nullptr || distance < best))
            {
                nearest = building;
                best = distance;
            }
        }
        return nearest;
    }
};

CDefaultBuilderScript& BuilderRoleScript(uint8_t role)
{
    static CDefaultBuilderScript builderScript(3);
    static CDefaultBuilderScript workerScript(WorkerScriptKind);
    return role == BuilderRole ? builderScript : workerScript;
}
} // namespace

CGuid DefaultUnitScriptId(uint8_t ownerByte, uint8_t role)
{
    const uint8_t bytes[16] = {0xEA, 0xEA, 0xEA, 0xEA, 0x00, 0x09, 0x00, 0x09, 0, 0, 0, 0, 0, 0, ownerByte, role};
    return CGuid::FromBytes(bytes);
}

void RegisterDefaultUnitScripts()
{
    for (uint8_t owner = 0; owner < 2; ++owner)
    {
        for (uint8_t role = 0; role < 2; ++role)
            NativeScripts::Register(DefaultUnitScriptId(owner, role), &RoleScript(role));
        NativeScripts::Register(DefaultUnitScriptId(owner, BuilderRole), &BuilderRoleScript(BuilderRole));
        NativeScripts::Register(DefaultUnitScriptId(owner, WorkerRole), &BuilderRoleScript(WorkerRole));
        // Role-playing units act as plain units until their data brings a script of their own.
        NativeScripts::Register(DefaultUnitScriptId(owner, RPGUnitRole), &RoleScript(0));
    }
}

void UnregisterDefaultUnitScripts()
{
    for (uint8_t owner = 0; owner < 2; ++owner)
    {
        for (uint8_t role = 0; role < 4; ++role)
            NativeScripts::Unregister(DefaultUnitScriptId(owner, role));
        NativeScripts::Unregister(DefaultUnitScriptId(owner, RPGUnitRole));
    }
}
