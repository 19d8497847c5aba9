/*
 * Runs a group of one player's units as a single unit driven by a script. A command enters through
 * SetCommand, is kept and goes to the script; EndCommand later drops it and moves the recorded
 * list on, and CommandMembers passes orders down to the units. Step finishes a pending load, takes
 * a recorded command and then lets the script step, in that order. The member list, the script
 * instance and the kept command are shared by nearly all methods, and a call into the script or a
 * member may change them, so local copies and extra references are taken around such calls.
 */
#include "ai/CAIPlatoon.h"

#include "app/state/GameFlowValues.h"
#include "core/CTimerTable.h"
#include "core/NetTraceLog.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/NetNumbers.h"
#include "objects/TypeRecordFields.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptCommandCall.h"
#include "ui/services/CommandDesc.h"

#include <algorithm>
#include <utility>
#include <vector>

uint64_t Timer_Platoon_Step = CTimerTable::Instance().Register("Platoon_Step", &Timer_Platoon_Step);

namespace
{

constexpr int32_t FirstPlatoonCommand = 5;
constexpr int32_t LastPlatoonCommand = 196;
// Both numbers lie below the range 5 to 196, so SetCommand and SetCommandNoQueue turn them down;
// the script gets them only through CallCommand0.
constexpr int32_t ScriptStart = 3;
constexpr int32_t ScriptStop = 4;

// Clamped to low..high; a bound pair without room (no world) leaves the value at low.
int32_t ClampCell(int32_t value, int32_t low, int32_t high)
{
    // The outer max lets low win when the bounds are crossed: with low 5 and high 2 every value
    // gives 5.
    return std::max(low, std::min(value, high));
}

bool IsPlatoonCommand(int32_t number)
{
    return number >= FirstPlatoonCommand && number <= LastPlatoonCommand;
}

// The static sits inside the function so that it exists at the first call, whatever the order of
// static initialisation. The reference lets SetScriptClassCheck replace it.
CAIPlatoon::ScriptClassCheck& ClassCheck()
{
    static CAIPlatoon::ScriptClassCheck check = nullptr;
    return check;
}

} // namespace

namespace
{
constexpr uint8_t DefaultScriptBytes[16] = {0xEA, 0xEA, 0xEA, 0xEA, 0x00, 0x09, 0x00, 0x09,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05};
} // namespace

const CGuid CAIPlatoon::DefaultScriptId = CGuid::FromBytes(DefaultScriptBytes);

CAIPlatoon::CAIPlatoon()
{
    m_aMembers.SetSize(0, 0, 1);
}

CAIPlatoon::~CAIPlatoon()
{
    // Each pass must shorten the list or the loop would not end: RemoveMember drops the unit's
    // first entry, and an empty entry is cut out directly. Inside the destructor the virtual call
    // reaches this class's RemoveMember, not an override further down.
    while (m_aMembers.GetSize() > 0)
    {
        CActive* member = m_aMembers[0].member;
        if (member == nullptr)
        {
            m_aMembers.RemoveAt(0);
            continue;
        }
        RemoveMember(member);
    }
    // The script is stopped after the members have gone and before the kept command is dropped, so
    // its handler for command 4 sees an empty group but can still reach that command.
    StopScript();
    SetScriptCommand(nullptr);
}

uint32_t CAIPlatoon::GetClassId() const
{
    return ClassIds::AIPlatoon;
}

CAIPlatoon::ScriptClassCheck CAIPlatoon::SetScriptClassCheck(ScriptClassCheck check)
{
    return std::exchange(ClassCheck(), check);
}

int32_t CAIPlatoon::Init(CPlayer* player, int32_t byComputer, const CGuid& scriptId)
{
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    // A race outside the table (a damaged save or setup) has no platoon type: nothing is made.
    const CParRecord* race = side != nullptr ? CParamDatabase::Instance().GetRaceRecord(side->m_race) : nullptr;
    // This is the one way out with 0, and it comes before the state, the network number, the owner
    // and the script are set.
    if (race == nullptr || InitFromType(race->GetIntOr(RaceInfoFields::PlatoonType, -1)) == 0)
        return 0;
    m_dwState = byComputer != 0 ? (StateAlways | StateByComputer) : (StateAlways | StateByScript);
    RegisterNet(this);
    SetPlayer(player);
    const CGuid id = !scriptId.IsSet() ? DefaultScriptId : scriptId;
    if (CCompiledScript* module = CCompiledScript::GetByFileId(id))
    {
        m_pScript = CScriptInstance::Create(module, this);
        if (m_pScript != nullptr)
            m_pScript->CallCommand0(ScriptStart);
        // The reference from GetByFileId is given back here whether or not an instance could be
        // made.
        CCompiledScript::Release(module);
    }
    return 1;
}

int32_t CAIPlatoon::SetScriptId(const CGuid& id)
{
    if (!id.IsSet())
        return 0;
    // Naming the module that already runs keeps the instance and its state; there is no stop and
    // no new start, and the class check is not asked.
    if (m_pScript != nullptr && m_pScript->GetModule() != nullptr && m_pScript->GetModule()->GetFileId() == id)
        return 1;
    if (ClassCheck() != nullptr && ClassCheck()(this, id) == 0)
        return 0;
    CCompiledScript* module = CCompiledScript::GetByFileId(id);
    if (module == nullptr)
        return 0;
    // The old script is stopped only once the new module has been found, so an id that fails
    // leaves the running script untouched.
    StopScript();
    m_pScript = CScriptInstance::Create(module, this);
    if (m_pScript != nullptr)
        m_pScript->CallCommand0(ScriptStart);
    m_flags |= FlagRefresh;
    CCompiledScript::Release(module);
    return 1;
}

void CAIPlatoon::StopScript()
{
    CScriptInstance* old = m_pScript;
    if (old == nullptr)
        return;
    // The member still points at the instance during this call, so a handler that asks the platoon
    // for its script finds itself.
    old->CallCommand0(ScriptStop);
    // The stop may have replaced the script already; only the instance that heard it goes here.
    if (m_pScript == old)
        m_pScript = nullptr;
    CScriptInstance::Destroy(old);
}

void CAIPlatoon::AttachScript(CCompiledScript* script)
{
    // The member is cleared before the instance is destroyed, so code reached from the destruction
    // finds no script instead of a dying one. Unlike StopScript, this sends no command 4.
    CScriptInstance* old = m_pScript;
    m_pScript = nullptr;
    CScriptInstance::Destroy(old);
    m_pScript = CScriptInstance::Create(script, this);
}

void CAIPlatoon::ReleaseHeld(int32_t mode)
{
    CScriptInstance* old = m_pScript;
    m_pScript = nullptr;
    CScriptInstance::Destroy(old);
    CActive::ReleaseHeld(mode);
}

int32_t CAIPlatoon::Step(int32_t)
{
    {
        CTimerScope timing(Timer_Platoon_Step);
        if (m_bLoadedPending)
        {
            // Cleared before the call, so a step reached from within AfterLoad would not run it
            // again.
            m_bLoadedPending = false;
            AfterLoad();
        }
        if (CCommand* queued = TakeListCommand())
        {
            SetCommand(queued);
            // SetCommand takes a reference of its own for the kept command, so the one that came
            // from the list is given up here.
            queued->Release();
        }
        // An empty platoon does not step its script. Without StateDisposeWhenEmpty it stays active
        // and goes on answering 1, ready for new members.
        if (m_aMembers.GetSize() > 0)
        {
            if (m_pScript != nullptr)
                m_pScript->Step();
        }
        else if ((m_flags & FlagActive) != 0 && (m_dwState & StateDisposeWhenEmpty) != 0)
            m_flags &= ~FlagActive;
    }
    if ((m_flags & FlagActive) != 0)
        return 1;
    Dispose();
    // Members can be left over after Dispose; the answer 1 then asks for another step, which finds
    // the active flag clear and disposes again.
    return m_aMembers.GetSize() > 0 ? 1 : 0;
}

void CAIPlatoon::Dispose()
{
    // Held: the last member's owner may hold the platoon through nothing else.
    AddRef();
    // The number of passes is fixed at the start, so members that join during the removals cannot
    // keep the loop alive: three members at the start mean at most three passes.
    for (int32_t n = m_aMembers.GetSize(); n > 0 && m_aMembers.GetSize() > 0; --n)
    {
        CActive* member = m_aMembers[0].member;
        if (member != nullptr)
            RemoveMember(member);
        else
            m_aMembers.RemoveAt(0);
    }
    // The network number is given up only with an empty list; while members remain the platoon
    // keeps it.
    if (m_aMembers.GetSize() == 0)
        UnregisterNet(0);
    m_flags &= ~FlagActive;
    Release();
}

void CAIPlatoon::OnWorldRemoved(CW* world)
{
    CActive::OnWorldRemoved(world);
    const auto ofWorld = [world](CGeneric* object)
    {
        CPlayer* owner = object != nullptr ? object->GetPlayer() : nullptr;
        return owner != nullptr && owner->GetWorld() == world;
    };
    // The index moves on only when nothing was removed, because a removal shifts the next entry
    // into its place: after entry 2 goes, the old entry 3 is at 2 and must still be tested.
    for (int32_t i = 0; i < m_aMembers.GetSize();)
    {
        CActive* member = m_aMembers[i].member;
        if (member != nullptr && ofWorld(member))
            RemoveMember(member);
        else
            ++i;
    }
    // The command is dropped without moving the recorded list on, unlike in EndCommand.
    if (m_pCurCommand != nullptr && ofWorld(m_pCurCommand->GetTarget()))
        SetScriptCommand(nullptr);
    // The script only hears the stop; its instance stays bound to the platoon.
    if (m_pScript != nullptr)
        m_pScript->CallCommand0(ScriptStop);
}

void CAIPlatoon::SetScriptCommand(CCommand* command)
{
    // The new command is counted before the old one is released, so passing the command already
    // kept cannot free it in between.
    if (command != nullptr)
        command->AddRef();
    if (m_pCurCommand != nullptr)
        m_pCurCommand->Release();
    m_pCurCommand = command;
}

void CAIPlatoon::WriteCommandTrace(const char* prefix, const CCommand& command)
{
    if (!IsNetTraceOn(4))
        return;
    const CGeneric* target = command.GetTarget();
    CPlayer* owner = GetPlayer();
    NetTraceLog4("%snCom=%d, pos1=(0x%x, 0x%x, 0x%x), pos2=(0x%x, 0x%x, 0x%x), dwParam=%d, "
                 "dwObjID=0x%X, dwObjID2=0x%X, rObjID=0x%X, netnum=%d, iff=%d, tick=%d\n",
                 prefix, static_cast<int32_t>(command.m_nCom), static_cast<uint32_t>(command.m_pos1.x),
                 static_cast<uint32_t>(command.m_pos1.y), static_cast<uint32_t>(command.m_pos1.z),
                 static_cast<uint32_t>(command.m_pos2.x), static_cast<uint32_t>(command.m_pos2.y),
                 static_cast<uint32_t>(command.m_pos2.z), static_cast<int32_t>(command.m_dwParam),
                 static_cast<uint32_t>(command.m_dwObjID), static_cast<uint32_t>(command.m_dwObjID2),
                 target != nullptr ? static_cast<uint32_t>(target->GetTypeId()) : 0xFFFFFFFFu, GetNetNum(),
                 owner != nullptr ? owner->GetNumber() : 0, static_cast<int32_t>(g_nGameTick.load()));
}

int32_t CAIPlatoon::CallScript(const CCommand& command)
{
    const CommandDesc* desc = FindCommandDesc(command.m_nCom);
    // A missing script, a missing description and an argument kind that is too high all answer 0,
    // which SetCommand treats like a script that turned the command down.
    if (m_pScript == nullptr || desc == nullptr || desc->argumentKind > MaxScriptArgumentKind)
        return 0;
    const int32_t answer = CallScriptCommand(*m_pScript, command.GetScriptFields(), desc->argumentKind, true);
    // The flag is raised for these two kinds whatever the script answered.
    if (desc->argumentKind == 1 || desc->argumentKind == 2)
        m_flags |= FlagStateBit7;
    return answer;
}

int32_t CAIPlatoon::SetCommand(CCommand* command)
{
    if (command == nullptr)
        return 0;
    WriteCommandTrace("CAIPlatoon::SetCommand: ", *command);
    if (!IsPlatoonCommand(command->m_nCom))
        return 0;
    // The command may be the only reference left to itself once it stops being kept.
    command->AddRef();
    // Kept before the script is called, because the script may end the command with EndCommand
    // during that very call.
    SetScriptCommand(command);
    if (FindCommandDesc(command->m_nCom) == nullptr)
    {
        command->Release();
        return 0;
    }
    const int32_t answer = CallScript(*command);
    // The comparison matters when the script has ended this command itself or another has taken
    // its place: the list has then been dealt with, and advancing here would skip an entry.
    if (answer == 0 && m_pCurCommand == command)
    {
        AdvanceCommandQueue(m_pCurCommand, 0);
        SetScriptCommand(nullptr);
    }
    command->Release();
    return answer;
}

int32_t CAIPlatoon::SetCommandNoQueue(CCommand* command)
{
    if (command == nullptr)
        return 0;
    WriteCommandTrace("CAIPlatoon::SetCommandNoQueue: ", *command);
    if (!IsPlatoonCommand(command->m_nCom))
        return 0;
    return CallScript(*command);
}

void CAIPlatoon::EndCommand(int32_t keep)
{
    CCommand* kept = m_pCurCommand;
    if (kept == nullptr)
        return;
    // Dropped first: whatever the list makes current next is not this one.
    kept->AddRef();
    SetScriptCommand(nullptr);
    // The extra reference keeps the command alive up to here, although the platoon no longer holds
    // it.
    AdvanceCommandQueue(kept, keep);
    kept->Release();
}

void CAIPlatoon::CommandMembers(int32_t nCom, int32_t x, int32_t y, int32_t z, int32_t mode, int32_t flags,
                                CGeneric* excluded)
{
    const CommandDesc* desc = IsPlatoonCommand(nCom) ? FindCommandDesc(nCom) : nullptr;
    // Commands of another argument kind than 7 are ignored without a trace, as are numbers outside
    // the platoon range.
    if (desc == nullptr || desc->argumentKind != 7)
        return;
    const auto takesPart = [&](const CActive* member)
    {
        if (member == nullptr || member == excluded)
            return false;
        return (flags & CommandSkipBuilders) == 0 || !IsA(member->GetClassId(), ClassIds::C11300111);
    };
    if (mode == ModeEachToPlace)
    {
        // Taken first, each member held: a member that takes its command may leave the platoon, or make another go.
        std::vector<CPlatoonMember> taking;
        // The entries are copied whole, so each unit is placed by the offsets that held when the
        // order was given, even if the leader changes while the orders go out.
        for (const CPlatoonMember& entry : m_aMembers)
        {
            if (!takesPart(entry.member))
                continue;
            entry.member->AddRef();
            taking.push_back(entry);
        }
        for (const CPlatoonMember& entry : taking)
        {
            CActive* member = entry.member;
            auto* command = new CCommand(static_cast<uint16_t>(nCom));
            const CInt4 bounds = MapBoundsOf(member);
            // Clamping comes before the cast to 8 bits, which would turn -1 into 255. A point at x
            // 10 with an offset of -3 gives 7, or 8 if the map's left bound is 8. The level z is
            // cast without clamping.
            command->m_pos1.x = static_cast<uint8_t>(ClampCell(x + entry.dx, bounds.left, bounds.right));
            command->m_pos1.y = static_cast<uint8_t>(ClampCell(y + entry.dy, bounds.top, bounds.bottom));
            command->m_pos1.z = static_cast<uint8_t>(z);
            member->SetCommand(command, 0, 0, 0);
            command->Release();
        }
        for (const CPlatoonMember& entry : taking)
            entry.member->Release();
        return;
    }
    CPlayer* owner = GetPlayer();
    if (owner == nullptr)
        return;
    auto* command = new CCommand(static_cast<uint16_t>(nCom));
    command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z));
    // Only 1 to 3 are passed on as a formation; other values, such as 0 or 5, become 0.
    command->m_dwParam = mode >= 1 && mode <= 3 ? static_cast<uint32_t>(mode) : 0;
    CPlayerUnitList units;
    for (const CPlatoonMember& entry : m_aMembers)
    {
        if (!takesPart(entry.member))
            continue;
        entry.member->AddRef();
        units.Add(entry.member);
    }
    // One command object serves the whole group here, whereas mode 4 makes one for each unit. The
    // call is made even when no member takes part.
    owner->MoveInFormation(command, units);
    units.SetSize(0, -1, 1);
    command->Release();
}

void CAIPlatoon::TurnGroup(int32_t right)
{
    CPlayer* owner = GetPlayer();
    if (owner == nullptr)
        return;
    // The direction is given twice, as the command number and as the last argument of
    // RotateFormation, and the two must agree. No member is left out here, and this method writes
    // no stored offsets.
    auto* command = new CCommand(static_cast<uint16_t>(right != 0 ? 191 : 192));
    CPlayerUnitList units;
    for (const CPlatoonMember& entry : m_aMembers)
    {
        if (entry.member == nullptr)
            continue;
        entry.member->AddRef();
        units.Add(entry.member);
    }
    owner->RotateFormation(command, units, right != 0 ? 1 : 0);
    units.SetSize(0, -1, 1);
    command->Release();
}

void CAIPlatoon::TurnGroupRight()
{
    TurnGroup(1);
}

void CAIPlatoon::TurnGroupLeft()
{
    TurnGroup(0);
}
