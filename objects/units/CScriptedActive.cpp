/*
 * Runs a game object whose behaviour lives in a script instance and passes unit commands on to
 * that script. Step drives a tick: the base object's work, the wait countdown, one script step,
 * then a queued command, which reaches the script through SetCommand and DispatchCommandToScript.
 * The current command and the order's object are counted references, so replacing one means adding
 * and releasing. Orders are separate from commands: they rest in m_order until TryStartOrder or
 * SetState finds a state that can start them. Without a script the object still steps, and the
 * script calls answer 0.
 */
#include "objects/units/CScriptedActive.h"

#include "app/state/GameFlowValues.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/CTimerTable.h"
#include "core/NetTraceLog.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "objects/ScriptedSave.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeIdStreams.h"
#include "objects/units/UnitStreams.h"
#include "objects/units/UnitTimers.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptCommandCall.h"
#include "ui/services/CommandDesc.h"
#include "world/CW.h"

namespace
{
// Both ends are accepted: 5 and 196 pass, 4 and 197 are dropped. The start and stop numbers, 3 and
// 4, lie below the range because the object sends them itself through CallScriptCommand0.
constexpr int32_t FirstScriptCommand = 5;
constexpr int32_t LastScriptCommand = 196;
// Argument kinds that pass the first position's x as a signed byte and refresh the panel afterwards.
constexpr int32_t KindSignedByteA = 1;
constexpr int32_t KindSignedByteB = 2;

// Whether an object's owner lives in the world.
bool OwnerInWorld(CGeneric* object, CW* world)
{
    // A missing object or an object without an owner answers false, so OnWorldRemoved leaves a
    // command without a target in place.
    if (object == nullptr || world == nullptr)
        return false;
    CPlayer* owner = object->GetPlayer();
    return owner != nullptr && owner->GetWorld() == world;
}
} // namespace

CScriptedActive::CScriptedActive() = default;

CScriptedActive::~CScriptedActive()
{
    // After Unlink the script is already gone; DestroyScript then finds null and does nothing.
    DestroyScript();
    ReleaseOrderObject();
    if (m_pCurCommand != nullptr)
        m_pCurCommand->Release();
    m_pCurCommand = nullptr;
}

uint32_t CScriptedActive::GetClassId() const
{
    return ClassIds::ScriptedActive;
}

uint32_t CScriptedActive::Unlink()
{
    // The script goes first, so the base class unlinks an object that has no script left to call.
    DestroyScript();
    return CActive::Unlink();
}

void CScriptedActive::DestroyScript()
{
    // The member is cleared before Destroy runs, so a script call made on this object meanwhile
    // finds null and answers 0 instead of reaching an instance that is being torn down.
    CScriptInstance* script = m_pScript;
    m_pScript = nullptr;
    if (script != nullptr)
    {
        CTimerScope timer(GetUnitTimers().scripts);
        CScriptInstance::Destroy(script);
    }
}

void CScriptedActive::ReleaseOrderObject()
{
    if (m_order.pObject != nullptr)
        m_order.pObject->Release();
    m_order.pObject = nullptr;
}

CCompiledScript* CScriptedActive::GetScript() const
{
    return m_pScript != nullptr ? m_pScript->GetModule() : nullptr;
}

void CScriptedActive::AttachScript(CCompiledScript* script)
{
    // Unlike AttachScriptById this sends neither stop nor start and leaves the current command and
    // the order alone; OnCreate sends the start.
    DestroyScript();
    m_pScript = CScriptInstance::Create(script, this);
}

int32_t CScriptedActive::CallScriptCommand0(int32_t command)
{
    // A result of 0 can mean no script or a script that answered 0, and callers cannot tell the
    // two apart. The event calls below follow the same rule.
    if (m_pScript == nullptr)
        return 0;
    CTimerScope timer(GetUnitTimers().scripts);
    return m_pScript->CallCommand0(command);
}

int32_t CScriptedActive::CallScriptEvent0(int32_t event)
{
    if (m_pScript == nullptr)
        return 0;
    CTimerScope timer(GetUnitTimers().scripts);
    return m_pScript->CallEvent0(event);
}

int32_t CScriptedActive::CallScriptEvent1(int32_t event, int32_t a)
{
    if (m_pScript == nullptr)
        return 0;
    CTimerScope timer(GetUnitTimers().scripts);
    return m_pScript->CallEvent1(event, a);
}

int32_t CScriptedActive::CallScriptEvent2(int32_t event, int32_t a, int32_t b)
{
    if (m_pScript == nullptr)
        return 0;
    CTimerScope timer(GetUnitTimers().scripts);
    return m_pScript->CallEvent2(event, a, b);
}

int32_t CScriptedActive::CallScriptEvent5(int32_t event, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (m_pScript == nullptr)
        return 0;
    CTimerScope timer(GetUnitTimers().scripts);
    return m_pScript->CallEvent5(event, a, b, c, d, e);
}

void CScriptedActive::SetScriptSleep(int32_t ticks)
{
    if (m_pScript != nullptr)
        m_pScript->SetScriptSleep(ticks);
}

void CScriptedActive::OnCreate()
{
    // The sleep is set after the start command has run, so 0 replaces any sleep the script chose
    // while starting.
    CallScriptCommand0(ScriptCommandStart);
    SetScriptSleep(0);
}

void CScriptedActive::ReleaseHeld(int32_t mode)
{
    if (mode != 1)
    {
        // Command and order are dropped before the stop is sent, so a script that ends its command
        // while stopping finds none current and EndScriptCommand does not advance the queue.
        SetCurrentCommand(nullptr);
        m_order.nKind = 0;
        ReleaseOrderObject();
        CallScriptCommand0(ScriptCommandStop);
    }
    CActive::ReleaseHeld(mode);
}

void CScriptedActive::OnWorldRemoved(CW* world)
{
    CActive::OnWorldRemoved(world);
    // The command is dropped because its target's owner goes away with the world. The queue is not
    // advanced here, unlike when the script ends a command.
    if (m_pCurCommand != nullptr && OwnerInWorld(m_pCurCommand->GetTarget(), world))
        SetCurrentCommand(nullptr);
    if (OwnerInWorld(m_order.pObject, world))
    {
        m_order.nKind = 0;
        ReleaseOrderObject();
    }
    // The stop is sent even if neither the command nor the order had to be dropped.
    CallScriptCommand0(ScriptCommandStop);
}

void CScriptedActive::ChangeOwner(CPlayer* player)
{
    CActive::ChangeOwner(player);
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    // No player, or a player without a game player, counts like a human side and gives 1; any
    // other control gives 0.
    const int32_t ownerSet = side == nullptr || side->m_control == CGamePlayer::ControlHuman ? 1 : 0;
    CGuid id;
    SelectUnitScriptFor(this, id, ownerSet);
    // If this fails, or the same module is already attached, the script keeps running without a
    // restart and learns of the new owner only from the event below. After a real replacement the
    // event reaches the new script.
    AttachScriptById(id);
    CallScriptEvent0(EventOwnerChanged);
}

int32_t CScriptedActive::Step(int32_t flags)
{
    UnitTimers& timers = GetUnitTimers();
    // The parts follow one another: each clock reading ends one part and starts the next.
    CTimerLaps laps(timers.step);
    // A 0 from this part, the base step or StepState ends the tick early: the script is not
    // stepped and no queued command is taken.
    if (PrepareStep() == 0)
        return 0;
    laps.Next(timers.activeStep);
    if (CActive::Step(flags) == 0)
        return 0;
    laps.Next(timers.stateStep);
    if (StepState() == 0)
        return 0;
    if (m_pScript != nullptr)
    {
        laps.Next(timers.scripts);
        m_pScript->Step();
    }
    // Taken after the script step, so a new command is handed over at once but the script's own
    // step sees it only next tick. The reference that came with it is released after SetCommand,
    // which holds its own while the command is current.
    if (CCommand* queued = TakeListCommand())
    {
        SetCommand(queued);
        queued->Release();
    }
    return 1;
}

int32_t CScriptedActive::StepState()
{
    switch (m_nState)
    {
        case StateIdle:
            return 1;
        case StateWait:
            // The count is tested before it is lowered, so a wait of 3 goes 3, 2, 1, 0 over three
            // steps and the fourth returns to idle. Yielding is switched on before SetState
            // because SetState may start another pending wait, which switches it off again.
            if (m_nStateTicks <= 0)
            {
                SetYielding(1);
                SetState(StateIdle);
            }
            else
                --m_nStateTicks;
            return 1;
        // A subclass with further states must handle them in its own override; left to this one,
        // they stop the script and the queue from being served.
        default:
            return 0;
    }
}

void CScriptedActive::SetState(int32_t state)
{
    m_nState = state;
    // The new state is stored first, since StartPendingOrder decides by m_nState whether the order
    // may start.
    if (m_order.nKind != 0)
        StartPendingOrder();
}

void CScriptedActive::StartPendingOrder()
{
    if (m_order.nKind != OrderWait || (m_nState != StateIdle && m_nState != StateWait))
        return;
    ScriptOrder order;
    // Taking the order clears the pending kind before the state changes, so the same wait cannot
    // start twice. A wait needs no object, so the copy's reference is given back at once.
    TakePendingOrder(&order);
    if (order.pObject != nullptr)
        order.pObject->Release();
    m_nStateTicks = order.wParam;
    SetYielding(0);
    SetStateQuiet(StateWait);
}

void CScriptedActive::ResetOrders()
{
    // Calls the base version by name: this class's own ReleaseHeld would also send the stop
    // command, and AttachScriptById gets here just after starting the new script.
    CActive::ReleaseHeld(2);
    SetCurrentCommand(nullptr);
    m_order.nKind = 0;
    ReleaseOrderObject();
    m_flags |= FlagPanelRebuild;
}

int32_t CScriptedActive::InterruptForOrder(ScriptOrder*)
{
    return 0;
}

void CScriptedActive::SetCurrentCommand(CCommand* command)
{
    // Looks at the outgoing command, so the panel is rebuilt when command 50 ends or is replaced,
    // not when it becomes current.
    if (m_pCurCommand != nullptr && m_pCurCommand->m_nCom == CommandRebuildsPanel)
        m_flags |= FlagPanelRebuild;
    // Added before the old one is released, so setting the command that is already current cannot
    // free it in between.
    if (command != nullptr)
        command->AddRef();
    if (m_pCurCommand != nullptr)
        m_pCurCommand->Release();
    m_pCurCommand = command;
}

void CScriptedActive::TakePendingOrder(ScriptOrder* out)
{
    // With a null out the order is simply discarded. Otherwise the copy gets its own reference
    // before the member's is released, and the caller must release it. Coordinates, parameters and
    // type id stay in m_order.
    if (out != nullptr)
    {
        *out = m_order;
        if (out->pObject != nullptr)
            out->pObject->AddRef();
    }
    m_order.nKind = 0;
    ReleaseOrderObject();
}

void CScriptedActive::TryStartOrder()
{
    if (m_nState != StateIdle)
    {
        // The answer is ignored; the state read afterwards decides. If the object is still busy,
        // the order stays pending until a later SetState.
        InterruptForOrder(&m_order);
        if (m_nState != StateIdle)
            return;
    }
    StartPendingOrder();
}

namespace
{
void SetOrderObject(ScriptOrder& order, CGeneric* object)
{
    // Same order as in SetCurrentCommand: adding first keeps the object alive when it is already
    // the stored one.
    if (object != nullptr)
        object->AddRef();
    if (order.pObject != nullptr)
        order.pObject->Release();
    order.pObject = object;
}
} // namespace

void CScriptedActive::SetOrder(uint16_t kind)
{
    // The parameter is not reset: a wait set this way after one of 3 ticks waits 3 ticks again.
    m_order.nKind = kind;
    SetOrderObject(m_order, nullptr);
    TryStartOrder();
}

void CScriptedActive::SetOrder(uint16_t kind, uint16_t param)
{
    m_order.nKind = kind;
    m_order.wParam = param;
    SetOrderObject(m_order, nullptr);
    TryStartOrder();
}

void CScriptedActive::SetOrder(uint16_t kind, CGeneric* object)
{
    m_order.nKind = kind;
    SetOrderObject(m_order, object);
    TryStartOrder();
}

void CScriptedActive::SetOrder(uint16_t kind, CGeneric* object, uint16_t param)
{
    m_order.nKind = kind;
    m_order.wParam = param;
    SetOrderObject(m_order, object);
    TryStartOrder();
}

void CScriptedActive::SetOrderAt(uint16_t kind, uint16_t x, uint16_t y, uint16_t level)
{
    m_order.nKind = kind;
    m_order.x = x;
    m_order.y = y;
    m_order.level = level;
    SetOrderObject(m_order, nullptr);
    TryStartOrder();
}

void CScriptedActive::SetOrderAt(uint16_t kind, uint16_t x, uint16_t y, uint16_t level, uint16_t param)
{
    // Stored before SetOrderAt, which may start the order at once and would otherwise read the
    // previous parameter. The variants below fill their extra fields first for the same reason.
    m_order.wParam = param;
    SetOrderAt(kind, x, y, level);
}

void CScriptedActive::SetOrderAtType(uint16_t kind, uint16_t x, uint16_t y, uint16_t level, int32_t typeId)
{
    m_order.typeId = typeId;
    SetOrderAt(kind, x, y, level);
}

void CScriptedActive::SetOrderAtAux(uint16_t kind, uint16_t x, uint16_t y, uint16_t level, uint16_t aux1,
                                   uint16_t param)
{
    m_order.wAux1 = aux1;
    m_order.wParam = param;
    SetOrderAt(kind, x, y, level);
}

void CScriptedActive::SetOrderAtAux3(uint16_t kind, uint16_t x, uint16_t y, uint16_t level, uint16_t aux1,
                                    uint16_t aux2, uint16_t aux3)
{
    m_order.wAux1 = aux1;
    m_order.wAux2 = aux2;
    m_order.wAux3 = aux3;
    SetOrderAt(kind, x, y, level);
}

void CScriptedActive::WriteCommandTrace(const CCommand* command)
{
    if (!IsNetTraceOn(4))
        return;
    const CGeneric* target = command->GetTarget();
    // A target that is not a map object has no net number and is logged as -1; a missing target is
    // logged with id 0xFFFFFFFF.
    const auto* targetMap = dynamic_cast<const CMapObject*>(target);
    CPlayer* owner = GetPlayer();
    NetTraceLog4("CScriptedActive::SetCommand: objID=0x%X, nCom=%d, pos1=(0x%x, 0x%x, 0x%x), pos2=(0x%x, 0x%x, "
                 "0x%x), dwParam=%d, dwObjID=0x%X, dwObjID2=0x%X, rObjID=0x%X, rObjNetNum=%d, m_ptLoc=(0x%x, 0x%x, "
                 "0x%x), netnum=%d, iff=%d, tick=%d\n",
                 static_cast<uint32_t>(m_nTypeId), static_cast<int32_t>(command->m_nCom),
                 static_cast<uint32_t>(command->m_pos1.x), static_cast<uint32_t>(command->m_pos1.y),
                 static_cast<uint32_t>(command->m_pos1.z), static_cast<uint32_t>(command->m_pos2.x),
                 static_cast<uint32_t>(command->m_pos2.y), static_cast<uint32_t>(command->m_pos2.z),
                 static_cast<int32_t>(command->m_dwParam), static_cast<uint32_t>(command->m_dwObjID),
                 static_cast<uint32_t>(command->m_dwObjID2),
                 target != nullptr ? static_cast<uint32_t>(target->GetTypeId()) : 0xFFFFFFFFu,
                 targetMap != nullptr ? targetMap->GetNetNum() : -1, static_cast<uint32_t>(m_ptLoc.x),
                 static_cast<uint32_t>(m_ptLoc.y), static_cast<uint32_t>(m_ptLoc.z), GetNetNum(),
                 owner != nullptr ? static_cast<int32_t>(owner->GetIff()) : 0, static_cast<int32_t>(g_nGameTick.load()));
}

int32_t CScriptedActive::SetCommand(CCommand* command)
{
    // Traced before dispatch, so commands that are then dropped or refused show up in the log as
    // well.
    if (command != nullptr)
        WriteCommandTrace(command);
    DispatchCommandToScript(command, 0);
    return 1;
}

int32_t CScriptedActive::ExecuteImmediateCommand(CCommand* command)
{
    DispatchCommandToScript(command, 1);
    return 1;
}

void CScriptedActive::DispatchCommandToScript(CCommand* command, int32_t immediate)
{
    if (command == nullptr || command->m_nCom < FirstScriptCommand || command->m_nCom > LastScriptCommand)
        return;
    // The command may be the only reference left to itself once it stops being current.
    command->AddRef();
    // Made current before the script is called, so the script can read it and end it during the
    // call. An immediate command leaves the current one in place.
    if (immediate == 0)
        SetCurrentCommand(command);
    int32_t answer = 0;
    bool ended = false;
    if (RefusesCommands() != 0)
    {
        // Refusal ends whatever command is current, even when the refused one was immediate.
        AdvanceCommandQueue(m_pCurCommand, 0);
        SetCurrentCommand(nullptr);
        ended = true;
    }
    else if (const CommandDesc* desc = FindCommandDesc(command->m_nCom))
    {
        if (m_pScript != nullptr && desc->argumentKind <= MaxScriptArgumentKind)
        {
            {
                CTimerScope timer(GetUnitTimers().scripts);
                answer = CallScriptCommand(*m_pScript, command->GetScriptFields(), desc->argumentKind, false);
            }
            // The refresh is requested whatever the script answered.
            if (desc->argumentKind == KindSignedByteA || desc->argumentKind == KindSignedByteB)
                m_flags |= FlagPanelRefresh;
        }
    }
    else
        ended = true;
    // An answer of 0 means the script did not keep the command, and having no script counts the
    // same. The queue then moves on; with a nonzero answer the command stays current until it is
    // ended or replaced.
    if (!ended && answer == 0 && immediate == 0)
    {
        AdvanceCommandQueue(m_pCurCommand, 0);
        SetCurrentCommand(nullptr);
    }
    command->Release();
}

void CScriptedActive::EndScriptCommand(int32_t keep)
{
    CCommand* current = m_pCurCommand;
    if (current == nullptr)
        return;
    // Dropped first: whatever the list makes current next is not this one.
    current->AddRef();
    SetCurrentCommand(nullptr);
    // SetCurrentCommand has released the member's reference, so the local one keeps the command
    // alive for this call.
    AdvanceCommandQueue(current, keep);
    current->Release();
}

int32_t CScriptedActive::AttachScriptById(const CGuid& id)
{
    if (!id.IsSet())
        return 0;
    // Attaching the same module again is a success without a restart: script data, command and
    // order all stay.
    if (m_pScript != nullptr && m_pScript->GetModule()->GetFileId() == id)
        return 1;
    // All checks come before the old script is touched, so a failure leaves it running.
    if (!ScriptFitsObject(this, id))
        return 0;
    CCompiledScript* module = CCompiledScript::GetByFileId(id);
    if (module == nullptr)
        return 0;
    if (m_pScript != nullptr)
    {
        // The old script must still be attached to receive its stop.
        CallScriptCommand0(ScriptCommandStop);
        DestroyScript();
    }
    SetScriptFlag(1);
    m_pScript = CScriptInstance::Create(module, this);
    // Gives back the reference obtained from GetByFileId, once the instance has been created.
    module->Release();
    CallScriptCommand0(ScriptCommandStart);
    SetScriptSleep(0);
    // Comes last, so an order left pending by the new script's start is dropped too. The state and
    // its remaining ticks are not reset.
    ResetOrders();
    return 1;
}

int CScriptedActive::Save(CStream& stream)
{
    if (SaveScriptedHead(*this, stream, m_pScript) == nullptr)
        return 0;
    // Load reads these fields in exactly this order and width; a change here needs the same change
    // there.
    stream.WriteInt(m_nState);
    units::WriteRef(stream, m_pCurCommand);
    stream.WriteUShort(m_order.nKind).WriteUShort(m_order.x).WriteUShort(m_order.y).WriteUShort(m_order.level);
    stream.WriteUShort(m_order.wAux1).WriteUShort(m_order.wAux2).WriteUShort(m_order.wAux3);
    stream.WriteUShort(m_order.wParam);
    WriteTypeIdAsName(stream, m_order.typeId);
    units::WriteRef(stream, m_order.pObject);
    stream.WriteInt(m_nStateTicks);
    units::WriteWideName(stream, m_sName);
    return 1;
}

int CScriptedActive::Load(CStream& stream)
{
    if (LoadScriptedHead(*this, stream, m_pScript, [this] { DestroyScript(); }) == nullptr)
        return 0;
    // Written directly instead of through SetState, which could start the old pending order before
    // the saved one has been read.
    stream.ReadInt(m_nState);
    // The old reference is released first because the read below fills the member directly. The
    // order's object is treated the same way.
    SetCurrentCommand(nullptr);
    units::ReadCountedRef(stream, m_pCurCommand);
    stream.ReadUShort(m_order.nKind).ReadUShort(m_order.x).ReadUShort(m_order.y).ReadUShort(m_order.level);
    stream.ReadUShort(m_order.wAux1).ReadUShort(m_order.wAux2).ReadUShort(m_order.wAux3);
    stream.ReadUShort(m_order.wParam);
    ReadTypeIdByName(stream, m_order.typeId);
    ReleaseOrderObject();
    units::ReadCountedRef(stream, m_order.pObject);
    stream.ReadInt(m_nStateTicks);
    units::ReadWideName(stream, m_sName);
    return 1;
}
