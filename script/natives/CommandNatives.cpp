// The natives by which scripts order units, buildings and platoons: each builds one command record from the pool,
// puts its arguments into the fields of its shape and hands it to the object's command entry inside the call, on
// every peer at the same tick, so script commands never travel through a side's queue or the network.
#include "script/natives/CommandNatives.h"

#include "ai/CAIPlatoon.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/units/CScriptedActive.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptErrorReports.h"

#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

// Production orders a factory takes in its own command handler; the command entry passes them on to nobody.
constexpr uint16_t CommandAddProduction = 348;
// Same number as the CommandPlayerRemoveUnitFromProduction row of the table below, as 348 is that
// of CommandPlayerAddUnitToProduction. Deliver compares a record's command number with both, so a
// renumbered row needs its constant changed along with it.
constexpr uint16_t CommandRemoveProduction = 349;

// clang-format off
constexpr CommandNativeRow kCommandRows[] = {
    {"CommandStop", 5, CommandShape::N, 0},
    {"CommandLand", 6, CommandShape::N, 0},
    {"CommandMove", 7, CommandShape::P, 7},
    {"CommandMoveEx", 8, CommandShape::P, 7},
    {"CommandMoveAndDefend", 9, CommandShape::P, 7},
    {"CommandTurn", 10, CommandShape::V, 2},
    {"CommandTurnDelayed", 11, CommandShape::V, 2},
    {"CommandAttack", 12, CommandShape::O, 4},
    {"CommandAttackOnPoint", 13, CommandShape::P, 7},
    {"CommandEnter", 14, CommandShape::O, 5},
    {"CommandSleepMode", 15, CommandShape::V, 1},
    {"CommandCamouflageMode", 16, CommandShape::V, 1},
    {"CommandSetImmediateCamouflageMode", 17, CommandShape::V, 1},
    {"CommandRecycleUnit", 18, CommandShape::N, 0},
    {"CommandSetLights", 19, CommandShape::V, 1},
    {"CommandSetAttackMode", 20, CommandShape::V, 1},
    {"CommandSetMovementMode", 21, CommandShape::V, 1},
    {"CommandSetTakeEquipmentArtefactMode", 22, CommandShape::V, 1},
    {"CommandSetSmartAttackMode", 23, CommandShape::V, 1},
    {"CommandDropEquipment", 24, CommandShape::V, 2},
    {"CommandMakeCustomAnimation", 25, CommandShape::L, 14},
    {"CommandStopCustomAnimation", 26, CommandShape::N, 0},
    {"CommandMakeChatTalk", 27, CommandShape::O, 4},
    {"CommandSetTalkMode", 28, CommandShape::P, 7},
    {"CommandPutHoldTrap", 29, CommandShape::P, 10},
    {"CommandPutHoldTrapOnce", 30, CommandShape::P, 10},
    {"CommandGetHoldTrap", 31, CommandShape::P, 7},
    {"CommandSetUpHoldTrap", 32, CommandShape::P, 7},
    {"CommandStartStrongFight", 33, CommandShape::N, 0},
    {"CommandUseNextRPGWeapon", 45, CommandShape::N, 0},
    {"CommandSetAutoSelectRPGWeaponMode", 46, CommandShape::V, 1},
    {"CommandSetRPGSkillMode", 47, CommandShape::V, 2},
    {"CommandMoveToShopUnit", 48, CommandShape::O, 4},
    {"CommandMoveToUnitToHire", 49, CommandShape::O, 4},
    {"CommandMakeMagicImmortalShield", 50, CommandShape::N, 0},
    {"CommandMakeMagicFreeze", 51, CommandShape::N, 0},
    {"CommandMakeMagicCapturing", 52, CommandShape::O, 4},
    {"CommandMakeMagicStorm", 53, CommandShape::P, 7},
    {"CommandMakeMagicSeeing", 54, CommandShape::P, 7},
    {"CommandMakeMagicConversion", 55, CommandShape::O, 4},
    {"CommandMakeMagicFireRain", 56, CommandShape::P, 7},
    {"CommandMakeMagicRemoveStormFireRain", 57, CommandShape::P, 7},
    {"CommandMakeMagicTeleportation", 58, CommandShape::P, 7},
    {"CommandMakeMagicGhost", 59, CommandShape::P, 7},
    {"CommandMakeMagicWildAnimal", 60, CommandShape::P, 7},
    {"CommandMakeMagicTrap", 61, CommandShape::P, 7},
    {"CommandMakeMagicGetHP", 62, CommandShape::O, 4},
    {"CommandMakeMagicSingleFreeze", 63, CommandShape::O, 4},
    {"CommandMakeMagicBlindAttack", 64, CommandShape::O, 4},
    {"CommandMakeMagicTimedCapturing", 65, CommandShape::O, 4},
    {"CommandMakeMagicOurWildAnimal", 66, CommandShape::N, 0},
    {"CommandMakeMagicOurHoldWildAnimal", 67, CommandShape::P, 7},
    {"CommandMakeMagicOurMagicMirror", 68, CommandShape::N, 0},
    {"CommandMakeMagicRandConversion", 69, CommandShape::O, 4},
    {"CommandMakeMagicAroundDamage", 70, CommandShape::N, 0},
    {"CommandMakeMagicSelfHealing", 71, CommandShape::N, 0},
    {"CommandMakeMagicHealing", 72, CommandShape::O, 4},
    {"CommandSetMakeMagicImmortalShieldMode", 75, CommandShape::V, 1},
    {"CommandSetMakeMagicFreezeMode", 76, CommandShape::V, 1},
    {"CommandSetMakeMagicCapturingMode", 77, CommandShape::V, 1},
    {"CommandSetMakeMagicStormMode", 78, CommandShape::V, 1},
    {"CommandSetMakeMagicSeeingMode", 79, CommandShape::V, 1},
    {"CommandSetMakeMagicConversionMode", 80, CommandShape::V, 1},
    {"CommandSetMakeMagicFireRainMode", 81, CommandShape::V, 1},
    {"CommandSetMakeMagicRemoveStormFireRainMode", 82, CommandShape::V, 1},
    {"CommandSetMakeMagicTeleportationMode", 83, CommandShape::V, 1},
    {"CommandSetMakeMagicGhostMode", 84, CommandShape::V, 1},
    {"CommandSetMakeMagicWildAnimalMode", 85, CommandShape::V, 1},
    {"CommandSetMakeMagicTrapMode", 86, CommandShape::V, 1},
    {"CommandSetMakeMagicGetHPMode", 87, CommandShape::V, 1},
    {"CommandSetMakeMagicSingleFreezeMode", 88, CommandShape::V, 1},
    {"CommandSetMakeMagicBlindAttackMode", 89, CommandShape::V, 1},
    {"CommandSetMakeMagicTimedCapturingMode", 90, CommandShape::V, 1},
    {"CommandSetMakeMagicOurWildAnimalMode", 91, CommandShape::V, 1},
    {"CommandSetMakeMagicOurHoldWildAnimalMode", 92, CommandShape::V, 1},
    {"CommandSetMakeMagicOurMagicMirrorMode", 93, CommandShape::V, 1},
    {"CommandSetMakeMagicRandConversionMode", 94, CommandShape::V, 1},
    {"CommandSetMakeMagicAroundDamageMode", 95, CommandShape::V, 1},
    {"CommandSetMakeMagicSelfHealing", 96, CommandShape::V, 1},
    {"CommandSetMakeMagicHealing", 97, CommandShape::V, 1},
    {"CommandSetMakeMagicSpecialWeapon", 98, CommandShape::V, 1},
    {"CommandSetMakeMagicFireWallMode", 99, CommandShape::V, 1},
    {"CommandRepair", 100, CommandShape::O, 4},
    {"CommandConvert", 101, CommandShape::O, 4},
    {"CommandCaptureBuilding", 102, CommandShape::O, 4},
    {"CommandSetRepairMode", 103, CommandShape::V, 1},
    {"CommandSetConvertMode", 104, CommandShape::V, 1},
    {"CommandSetCaptureBuildingMode", 105, CommandShape::V, 1},
    {"CommandBuildObject", 106, CommandShape::O, 4},
    {"CommandSetHarvestPoint", 107, CommandShape::P, 7},
    {"CommandSetHarvestDestination", 108, CommandShape::O, 4},
    {"CommandInitHarvestDestination", 109, CommandShape::O, 4},
    {"CommandMoveToDestination", 110, CommandShape::N, 0},
    {"CommandMoveToHarvestPoint", 111, CommandShape::N, 0},
    {"CommandSetHarvestMode", 112, CommandShape::V, 1},
    {"CommandDisposePlatoon", 113, CommandShape::N, 0},
    {"CommandAddUnitToPlatoon", 114, CommandShape::O, 4},
    {"CommandRemoveUnitFromPlatoon", 115, CommandShape::O, 4},
    {"CommandMoveAndDefendInGroup", 116, CommandShape::P, 7},
    {"CommandUserNoParam0", 117, CommandShape::N, 0},
    {"CommandUserNoParam1", 118, CommandShape::N, 0},
    {"CommandUserNoParam2", 119, CommandShape::N, 0},
    {"CommandUserNoParam3", 120, CommandShape::N, 0},
    {"CommandUserNoParam4", 121, CommandShape::N, 0},
    {"CommandUserNoParam5", 122, CommandShape::N, 0},
    {"CommandUserNoParam6", 123, CommandShape::N, 0},
    {"CommandUserNoParam7", 124, CommandShape::N, 0},
    {"CommandUserNoParam8", 125, CommandShape::N, 0},
    {"CommandUserNoParam9", 126, CommandShape::N, 0},
    {"CommandUserOneParam0", 127, CommandShape::V, 1},
    {"CommandUserOneParam1", 128, CommandShape::V, 1},
    {"CommandUserOneParam2", 129, CommandShape::V, 1},
    {"CommandUserOneParam3", 130, CommandShape::V, 1},
    {"CommandUserOneParam4", 131, CommandShape::V, 1},
    {"CommandUserOneParam5", 132, CommandShape::V, 1},
    {"CommandUserOneParam6", 133, CommandShape::V, 1},
    {"CommandUserOneParam7", 134, CommandShape::V, 1},
    {"CommandUserOneParam8", 135, CommandShape::V, 1},
    {"CommandUserOneParam9", 136, CommandShape::V, 1},
    {"CommandUserObject0", 137, CommandShape::O, 4},
    {"CommandUserObject1", 138, CommandShape::O, 4},
    {"CommandUserObject2", 139, CommandShape::O, 4},
    {"CommandUserObject3", 140, CommandShape::O, 4},
    {"CommandUserObject4", 141, CommandShape::O, 4},
    {"CommandUserObject5", 142, CommandShape::O, 4},
    {"CommandUserObject6", 143, CommandShape::O, 4},
    {"CommandUserObject7", 144, CommandShape::O, 4},
    {"CommandUserObject8", 145, CommandShape::O, 4},
    {"CommandUserObject9", 146, CommandShape::O, 4},
    {"CommandUserPoint0", 147, CommandShape::P, 7},
    {"CommandUserPoint1", 148, CommandShape::P, 7},
    {"CommandUserPoint2", 149, CommandShape::P, 7},
    {"CommandUserPoint3", 150, CommandShape::P, 7},
    {"CommandUserPoint4", 151, CommandShape::P, 7},
    {"CommandUserPoint5", 152, CommandShape::P, 7},
    {"CommandUserPoint6", 153, CommandShape::P, 7},
    {"CommandUserPoint7", 154, CommandShape::P, 7},
    {"CommandUserPoint8", 155, CommandShape::P, 7},
    {"CommandUserPoint9", 156, CommandShape::P, 7},
    {"CommandUserLine0", 157, CommandShape::L, 14},
    {"CommandUserLine1", 158, CommandShape::L, 14},
    {"CommandUserLine2", 159, CommandShape::L, 14},
    {"CommandUserLine3", 160, CommandShape::L, 14},
    {"CommandUserLine4", 161, CommandShape::L, 14},
    {"CommandUserLine5", 162, CommandShape::L, 14},
    {"CommandUserLine6", 163, CommandShape::L, 14},
    {"CommandUserLine7", 164, CommandShape::L, 14},
    {"CommandUserLine8", 165, CommandShape::L, 14},
    {"CommandUserLine9", 166, CommandShape::L, 14},
    {"CommandUserDoubleLine0", 167, CommandShape::L, 14},
    {"CommandUserDoubleLine1", 168, CommandShape::L, 14},
    {"CommandUserDoubleLine2", 169, CommandShape::L, 14},
    {"CommandUserDoubleLine3", 170, CommandShape::L, 14},
    {"CommandUserDoubleLine4", 171, CommandShape::L, 14},
    {"CommandUserDoubleLine5", 172, CommandShape::L, 14},
    {"CommandUserDoubleLine6", 173, CommandShape::L, 14},
    {"CommandUserDoubleLine7", 174, CommandShape::L, 14},
    {"CommandUserDoubleLine8", 175, CommandShape::L, 14},
    {"CommandUserDoubleLine9", 176, CommandShape::L, 14},
    {"CommandUserArea0", 177, CommandShape::L, 14},
    {"CommandUserArea1", 178, CommandShape::L, 14},
    {"CommandUserArea2", 179, CommandShape::L, 14},
    {"CommandUserArea3", 180, CommandShape::L, 14},
    {"CommandUserArea4", 181, CommandShape::L, 14},
    {"CommandUserArea5", 182, CommandShape::L, 14},
    {"CommandUserArea6", 183, CommandShape::L, 14},
    {"CommandUserArea7", 184, CommandShape::L, 14},
    {"CommandUserArea8", 185, CommandShape::L, 14},
    {"CommandUserArea9", 186, CommandShape::L, 14},
    {"BeginRecord", 326, CommandShape::N, -1},
    {"EndRecord", 327, CommandShape::N, -1},
    {"ExecuteRecord", 328, CommandShape::N, -1},
    {"BeginQuickRecord", 329, CommandShape::N, -1},
    {"EndQuickRecord", 330, CommandShape::N, -1},
    {"RepeatRecordExecution", 331, CommandShape::N, -1},
    {"CommandSetBuildingAssemblyPoint", 332, CommandShape::P, -1},
    {"CommandBuildingTurnOnOff", 333, CommandShape::V, -1},
    {"CommandBuildingAutodestruction", 334, CommandShape::N, -1},
    {"CommandSoldBuilding", 335, CommandShape::N, -1},
    {"CommandBuildingMoveTowerUnitOutside", 337, CommandShape::N, -1},
    {"CommandBuildingSetGateMode", 340, CommandShape::V, -1},
    {"CommandPlayerAddUnitToProduction", 348, CommandShape::T, -1},
    {"CommandPlayerRemoveUnitFromProduction", 349, CommandShape::T, -1},
};
// clang-format on

// The row of each native-table index bound here (-1 for the others), filled when the natives are bound.
std::vector<int16_t> g_rowOfIndex;

// Finds the table row behind a native call, or null when the call can't be served: an index
// outside the bound range, fewer arguments than the shape needs, no argument block, or an index
// that was never bound to a row. Before BindCommandNatives has run the vector is empty, so every
// call ends in null.
inline const CommandNativeRow* RowOfCall(const CNativeCall& call, int32_t arity)
{
    // The cast folds the check for a negative index into the size test: -1 becomes 4294967295,
    // which no vector size here exceeds.
    const auto index = static_cast<uint32_t>(call.index);
    if (index >= g_rowOfIndex.size() || call.count < arity || call.arguments == nullptr)
        return nullptr;
    // The stored number is a position in kCommandRows, not a command number: CommandLand is stored
    // as 1 while its command is 6. The size test above has to come first, since this subscript is
    // unchecked.
    const int16_t row = g_rowOfIndex[index];
    return row < 0 ? nullptr : &kCommandRows[row];
}

// The object as the reports name it, whatever its class.
const CScriptHandleTarget* Named(uint32_t handle)
{
    // Issue comes here after the lookup for an active object has failed. Asking again without a
    // class lets the report name an object that does exist but is of the wrong kind.
    return CScriptHandles::Global().Resolve(handle, ClassIds::None);
}

// Keeps bits 0..7 and drops the rest without clamping: 255 stays 255, 256 becomes 0, 300 becomes
// 44 and -1 becomes 255.
uint8_t LowByte(uint32_t word)
{
    return static_cast<uint8_t>(word & 0xFFU);
}

// Reads exactly three words, so the caller must have that many left. The arities of P (4) and L
// (7) guarantee it, because RowOfCall turns shorter calls away before any field is filled.
void SetPoint(CByte3& point, const uint32_t* words)
{
    point = CByte3(LowByte(words[0]), LowByte(words[1]), LowByte(words[2]));
}

// Production orders go straight to a building's own handler; every other command through the command entry
// (no voice, accepted also while confined, a recorded move never replaced). The native's reference is dropped.
void Deliver(CActive& receiver, CCommand* command)
{
    const uint16_t number = command->m_nCom;
    // The class test asks for all bits of Building, so an id that carries further bits besides
    // them passes too. Both halves must hold: a production order sent to something other than a
    // building still takes the ordinary command entry below.
    if ((number == CommandAddProduction || number == CommandRemoveProduction) &&
        (receiver.GetClassId() & ClassIds::Building) == ClassIds::Building)
        receiver.SetCommand(command);
    else
        receiver.SetCommand(command, 0, 1, 0);
    // This gives up the reference that came with the new record in Issue. The record may be gone
    // afterwards, so it must stay the last use of the pointer; Issue doesn't touch the command
    // once Deliver has returned.
    command->Release();
}

// The steps every native shares: an active object or the shape's report, a fresh record, the shape's fields, the
// command entry.
template <class Report, class Fill>
uint32_t Issue(const CNativeCall& call, CommandShape shape, Report report, Fill fill)
{
    // The arity checked here comes from the same function that BindCommandNatives passes to the
    // table, so the binding and this check can't drift apart. With enough words confirmed, the
    // report and fill steps index the arguments without tests of their own.
    const CommandNativeRow* row = RowOfCall(call, commandnatives::Arity(shape));
    if (row == nullptr)
        return 0;
    const uint32_t* words = call.arguments;
    // Word 0 is the handle of the object that gets the order, for every shape. What follows it
    // belongs to the shape, which is why report and fill are both handed words + 1 and count their
    // own values from 0.
    auto* receiver = CScriptHandles::Global().ResolveAs<CActive>(words[0], ClassIds::Active);
    if (receiver == nullptr)
    {
        // The report runs before any record is taken from the pool, so this way out has nothing to
        // release. It gets the uncut argument words, not the bytes that would have gone into the
        // command.
        report(row->name, Named(words[0]), words + 1);
        return 0;
    }
    auto* command = new CCommand(row->command);
    // A used-up pool costs the script this one order: the trace line names the native, and the
    // script gets the same 0 as after a delivered command.
    if (command == nullptr)
    {
        TraceLog("%s: no command record is left in the pool; the command is dropped\n", row->name);
        return 0;
    }
    // The fields must be complete before delivery, because the receiver's handler is called
    // directly from Deliver and may read them at once.
    fill(*command, words + 1);
    Deliver(*receiver, command);
    // The result is 0 on every path, so a script can't tell from it whether the order was
    // delivered, reported or dropped.
    return 0;
}

// Reads a script word as signed with its bits unchanged, so 0xFFFFFFFF comes out as -1. The index
// counts from the pointer given; inside the report and fill steps, index 0 is therefore the
// native's second argument.
int32_t Word(const uint32_t* words, int32_t i)
{
    return static_cast<int32_t>(words[i]);
}

// Nothing to fill in: the command number from the row is the whole order. The receiver's handle
// still counts as an argument, so a call with none is refused in RowOfCall.
uint32_t IssueN(const CNativeCall& call)
{
    return Issue(
        call, CommandShape::N,
        [](const char* name, const CScriptHandleTarget* object, const uint32_t*) { ReportScriptError0(name, object); },
        [](CCommand&, const uint32_t*) {});
}

// One value in pos1.x.
uint32_t IssueV(const CNativeCall& call)
{
    // The command gets only the low byte while the report shows the full word. A script passing
    // 257 to a valid object orders with 1, but the same call on a bad handle is reported with 257.
    return Issue(
        call, CommandShape::V,
        [](const char* name, const CScriptHandleTarget* object, const uint32_t* words)
        { ReportScriptError(name, object, Word(words, 0)); },
        [](CCommand& command, const uint32_t* words) { command.m_pos1.x = LowByte(words[0]); });
}

// The object-type id keeps its whole word.
uint32_t IssueT(const CNativeCall& call)
{
    // The same arity as a one-value command, but with another field and no cut to a byte: an id of
    // 70000 arrives as 70000, where IssueV would leave 112.
    return Issue(
        call, CommandShape::T,
        [](const char* name, const CScriptHandleTarget* object, const uint32_t* words)
        { ReportScriptError(name, object, Word(words, 0)); },
        [](CCommand& command, const uint32_t* words) { command.m_dwObjID = Word(words, 0); });
}

uint32_t IssueP(const CNativeCall& call)
{
    // The three values become the three bytes of pos1, each cut separately: (10, 20, 300) is
    // stored as (10, 20, 44), while a report would show 300.
    return Issue(
        call, CommandShape::P,
        [](const char* name, const CScriptHandleTarget* object, const uint32_t* words)
        { ReportScriptError3(name, object, Word(words, 0), Word(words, 1), Word(words, 2)); },
        [](CCommand& command, const uint32_t* words) { SetPoint(command.m_pos1, words); });
}

uint32_t IssueL(const CNativeCall& call)
{
    return Issue(
        call, CommandShape::L,
        [](const char* name, const CScriptHandleTarget* object, const uint32_t* words)
        {
            ReportScriptError6(name, object, Word(words, 0), Word(words, 1), Word(words, 2), Word(words, 3),
                               Word(words, 4), Word(words, 5));
        },
        [](CCommand& command, const uint32_t* words)
        {
            // Two points in a row: values 0..2 go to pos1 and values 3..5 to pos2. Counted over
            // the whole call, with the receiver as argument 0, these are arguments 1..3 and 4..6,
            // which makes the arity 7.
            SetPoint(command.m_pos1, words);
            SetPoint(command.m_pos2, words + 3);
        });
}

// The target may be null: the command then goes without one.
uint32_t IssueO(const CNativeCall& call)
{
    // Receiver and target are treated differently. A receiver that doesn't resolve to an active
    // object stops the order with a report, which names the target as well; a target that doesn't
    // resolve to a generic object is no error and the order is still delivered.
    return Issue(
        call, CommandShape::O,
        [](const char* name, const CScriptHandleTarget* object, const uint32_t* words)
        { ReportScriptErrorP(name, object, Named(words[0])); },
        [](CCommand& command, const uint32_t* words)
        { command.SetTarget(CScriptHandles::Global().ResolveAs<CGeneric>(words[0], ClassIds::Generic)); });
}

// EndCommand(keep): the script is done with the command it took. A platoon or a scripted unit drops it and its
// recorded list moves on (a non-zero keep leaves a finished entry of a repeated list in place); other objects and
// null have no such command.
uint32_t EndCommand(const CNativeCall& call)
{
    // This native has no row in kCommandRows and doesn't pass through Issue, so it checks the
    // argument count and block itself. The 2 must match the arity given when it is bound at the
    // end of BindCommandNatives.
    if (call.count < 2 || call.arguments == nullptr)
        return 0;
    const uint32_t handle = call.arguments[0];
    const auto keep = static_cast<int32_t>(call.arguments[1]);
    const CScriptHandles& handles = CScriptHandles::Global();
    // The platoon class is tried first and the scripted unit only when that fails, so one call
    // ends at most one object's command. A handle that is neither falls through without a report.
    if (auto* platoon = handles.ResolveAs<CAIPlatoon>(handle, ClassIds::AIPlatoon))
        platoon->EndCommand(keep);
    else if (auto* unit = handles.ResolveAs<CScriptedActive>(handle, ClassIds::ScriptedActive))
        unit->EndScriptCommand(keep);
    return 0;
}

// One thunk serves all rows of a shape. It finds out which native was called from the call's
// index, through g_rowOfIndex, so a new command of an existing shape needs only a table row and no
// new function.
NativeThunk ThunkOf(CommandShape shape)
{
    switch (shape)
    {
        case CommandShape::N:
            return &IssueN;
        case CommandShape::V:
            return &IssueV;
        case CommandShape::P:
            return &IssueP;
        case CommandShape::L:
            return &IssueL;
        case CommandShape::O:
            return &IssueO;
        case CommandShape::T:
            return &IssueT;
    }
    // Reached only by a value outside the listed shapes. The switch has no default on purpose of
    // coverage: a shape added to the enumeration needs a case both here and in Arity.
    return nullptr;
}

} // namespace

// The span looks straight into the constant table and copies nothing. It stays valid for the whole
// run, and its order is the one the positions in g_rowOfIndex refer to.
std::span<const CommandNativeRow> commandnatives::Rows()
{
    return kCommandRows;
}

// Counts the receiver's handle along with the shape's values: N is 1 + 0, the single-value shapes
// V, O and T are 1 + 1, a point is 1 + 3 and a line is 1 + 6.
int32_t commandnatives::Arity(CommandShape shape)
{
    switch (shape)
    {
        case CommandShape::N:
            return 1;
        case CommandShape::V:
        case CommandShape::O:
        case CommandShape::T:
            return 2;
        case CommandShape::P:
            return 4;
        case CommandShape::L:
            return 7;
    }
    return 0;
}

// Joins the native table to kCommandRows by name, then binds EndCommand separately. It must run
// before scripts issue commands and again if the table's indexes change, since calls find their
// row by index alone.
void BindCommandNatives(CNativeTable& table)
{
    // The keys only view the names in the constant table, so they outlive this local map. If two
    // rows had the same name, emplace would keep the first and the later one would never be bound.
    std::unordered_map<std::string_view, int16_t> byName;
    for (size_t i = 0; i < std::size(kCommandRows); ++i)
        byName.emplace(kCommandRows[i].name, static_cast<int16_t>(i));
    // Every entry is reset to -1 before any binding, so a repeated call leaves no row positions
    // from an earlier table behind.
    g_rowOfIndex.assign(static_cast<size_t>(table.GetCount()), -1);
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        // A matching name alone isn't enough: the entry must also belong to one of the listed
        // classes, so a native of the same name in another class is left alone.
        bool offered = false;
        for (const char* className : commandnatives::ClassNames)
            offered = offered || entry->className == className;
        // An entry of a foreign class is given the map's end, the same result as an unknown name,
        // so the one test below skips both.
        const auto found = offered ? byName.find(entry->name) : byName.end();
        if (found == byName.end())
            continue;
        const CommandNativeRow& row = kCommandRows[found->second];
        // The row is recorded only once the table has accepted the thunk; otherwise the index
        // keeps its -1. Several indexes may share a row, when more than one of the classes offers
        // the same command.
        if (table.Bind(index, ThunkOf(row.shape), commandnatives::Arity(row.shape)))
            g_rowOfIndex[static_cast<size_t>(index)] = found->second;
    }
    for (const char* className : commandnatives::EndCommandClasses)
    {
        // Looked up by class, name and parameter list, and skipped for a class where the result is
        // negative. Its index gets no entry in g_rowOfIndex, which EndCommand never consults.
        const int32_t index = table.Find(className, "EndCommand", "int");
        if (index >= 0)
            table.Bind(index, &EndCommand, 2);
    }
}
