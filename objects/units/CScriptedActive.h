#pragma once

#include "core/CGuid.h"
#include "core/CWStr.h"
#include "objects/CActive.h"
#include "objects/units/ScriptOrder.h"

#include <cstdint>

class CCommand;
class CCompiledScript;
class CScriptInstance;
struct SSavedUnitRecord;

// The active object whose behaviour is its unit script: it steps the script once per tick, hands it every unit
// command (5 to 196) with the arguments the command's description selects, and keeps a pending order that starts
// as soon as the object is idle. States: 0 idle, 1 waiting; subclasses add their own.
class CScriptedActive : public CActive
{
public:
    // States of the object itself.
    enum : int32_t
    {
        StateIdle = 0,
        StateWait = 1,
    };
    // Order kinds of the object itself.
    static constexpr uint16_t OrderWait = 1;
    // Object flag bits: the command panel of the object is to be refreshed (7) or rebuilt (8).
    static constexpr uint32_t FlagPanelRefresh = 0x80;
    static constexpr uint32_t FlagPanelRebuild = 0x100;
    // The command whose replacement rebuilds the panel.
    static constexpr int32_t CommandRebuildsPanel = 50;
    // Script commands of the runtime.
    enum : int32_t
    {
        ScriptCommandStart = 3,
        ScriptCommandStop = 4,
    };
    // Script events raised here.
    static constexpr int32_t EventOwnerChanged = 4;
    // Script event asked by IsCommand13.
    static constexpr int32_t ScriptEventCommand13 = 13;

    CScriptedActive();
    ~CScriptedActive() override;

    uint32_t GetClassId() const override;
    // After the active object's part: the script instance, state, current command, pending order, wait ticks and
    // name. 0 when the active part or the script instance fails.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    uint32_t Unlink() override;
    // Binds a new instance of the module (null: none) for this object, replacing the old one.
    void AttachScript(CCompiledScript* script) override;
    // Script command 3, then the script's state function runs at the next step.
    void OnCreate() override;
    // Unless mode is 1: the current command and the pending order are dropped and the script gets command 4.
    void ReleaseHeld(int32_t mode) override;
    void OnWorldRemoved(CW* world) override;
    // Then the default unit script of the new owner, and script event 4.
    void ChangeOwner(CPlayer* player) override;
    // Preliminaries, the active object's step, the state's work, one script step, then the command the queue made
    // current meanwhile goes to the class command entry. 1 when the object did its step.
    int32_t Step(int32_t flags) override;
    // The class command entry: the command's trace line, then the command goes to the script.
    int32_t SetCommand(CCommand* command) override;
    using CActive::SetCommand;
    // Commands run at once (21, 33 to 47, 75 to 99): to the script without becoming current.
    int32_t ExecuteImmediateCommand(CCommand* command) override;
    int32_t HasCurrentCommand() override { return m_pCurCommand != nullptr ? 1 : 0; }

    // Answers 1; 0 leaves the object unstepped this tick.
    virtual int32_t PrepareStep() { return 1; }
    // The state changes; a pending order then starts.
    virtual void SetState(int32_t state);
    virtual void SetStateQuiet(int32_t state) { m_nState = state; }
    // One tick of the state's work; 0 when the object did nothing (its script is then not stepped).
    virtual int32_t StepState();
    // Starts a pending wait order (kind 1) while idle or waiting; other kinds stay pending.
    virtual void StartPendingOrder();
    virtual void ResetOrders();
    // Ends the current activity for a new order: 1 when it did. The object itself never does.
    virtual int32_t InterruptForOrder(ScriptOrder* order);
    // The command the script executes (counted; null none).
    virtual void SetCurrentCommand(CCommand* command);
    // Whether the object lets others pass (units).
    virtual void SetYielding(int32_t yielding) { (void)yielding; }
    // Whether every command is refused without reaching the script (a unit in frenzy).
    virtual int32_t RefusesCommands() { return 0; }

    // Hands a command to the script (immediate: it does not become current).
    void DispatchCommandToScript(CCommand* command, int32_t immediate);

    // The order family: each stores the kind and its arguments (the others keep their values, the object is set or
    // cleared) and starts the order when it can.
    void SetOrder(uint16_t kind);
    void SetOrder(uint16_t kind, uint16_t param);
    void SetOrder(uint16_t kind, CGeneric* object);
    void SetOrder(uint16_t kind, CGeneric* object, uint16_t param);
    void SetOrderAt(uint16_t kind, uint16_t x, uint16_t y, uint16_t level);
    void SetOrderAt(uint16_t kind, uint16_t x, uint16_t y, uint16_t level, uint16_t param);
    void SetOrderAtType(uint16_t kind, uint16_t x, uint16_t y, uint16_t level, int32_t typeId);
    void SetOrderAtAux(uint16_t kind, uint16_t x, uint16_t y, uint16_t level, uint16_t aux1, uint16_t param);
    void SetOrderAtAux3(uint16_t kind, uint16_t x, uint16_t y, uint16_t level, uint16_t aux1, uint16_t aux2,
                        uint16_t aux3);
    void TryStartOrder();

    int32_t GetState() const { return m_nState; }
    int32_t HasPendingOrder() const { return m_order.nKind != 0 ? 1 : 0; }
    int32_t GetPendingOrderKind() const { return m_order.nKind; }
    const ScriptOrder& GetPendingOrder() const { return m_order; }
    // Copies the order out (the object counted) and clears its kind and object.
    void TakePendingOrder(ScriptOrder* out);
    void RequestPanelRefresh() { m_flags |= FlagPanelRefresh; }
    void RequestPanelRebuild() { m_flags |= FlagPanelRebuild; }
    CCommand* GetScriptCommand() const { return m_pCurCommand; }
    // The script is done with its command (EndCommand): the recorded list moves on (keep as AdvanceCommandQueue
    // takes it) and the command is dropped. Nothing without a command.
    void EndScriptCommand(int32_t keep);
    int32_t GetStateTicks() const { return m_nStateTicks; }
    // The record that carries a unit into a later mission (CScriptedActiveSummary.cpp): the unit writes what it is
    // beyond its type (equipment, points, experience, look, name, group, state flags), and a new unit of the type
    // takes it back (not the group, which the controller gives).
    virtual void WriteSummary(SSavedUnitRecord& out);
    virtual void ReadSummary(const SSavedUnitRecord& in);
    const CWStr& GetName() const { return m_sName; }
    void SetName(const CWStr& name) { m_sName = name; }

    // Replaces the script by the module of the id: 0 (the old script kept) for a zero id, a module the object may
    // not take or cannot be had; 1 also when that module is already attached.
    int32_t AttachScriptById(const CGuid& id);
    CScriptInstance* GetScriptInstance() const { return m_pScript; }
    // The attached module, or null.
    CCompiledScript* GetScript() const;
    // The attached module's command entries as this object's instance sees them (CScriptedActiveOptions.cpp):
    // whether the row is a command entry, the selected option's index (-1), text and hint (null) and value (-1).
    // A row outside the module's commands and an object without a script answer "none".
    int32_t HasInstanceCommandEntry(int32_t row) const;
    int32_t GetInstanceOptionIndex(int32_t row) const;
    const char16_t* GetInstanceOptionText(int32_t row) const;
    const char16_t* GetInstanceOptionHint(int32_t row) const;
    int32_t GetInstanceOptionValue(int32_t row) const;
    // 0 when the command has no option text; else its option text, the option's tooltip (empty when none) and
    // value.
    int32_t GetCommandTooltip(int32_t command, CWStr& name, CWStr& tooltip, int32_t& value) const;
    // Script calls (0 without a script or entry).
    int32_t CallScriptEvent0(int32_t event);
    int32_t CallScriptEvent1(int32_t event, int32_t a);
    int32_t CallScriptEvent2(int32_t event, int32_t a, int32_t b);
    int32_t CallScriptEvent5(int32_t event, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    int32_t CallScriptCommand0(int32_t command);
    // The answer of the script's event 13 (0 without a script or such an event).
    int32_t IsCommand13() { return CallScriptEvent0(ScriptEventCommand13); }
    void SetScriptSleep(int32_t ticks);

protected:
    void DestroyScript();
    void WriteCommandTrace(const CCommand* command);
    void ReleaseOrderObject();

    CScriptInstance* m_pScript = nullptr;
    int32_t m_nState = StateIdle;
    CCommand* m_pCurCommand = nullptr;
    ScriptOrder m_order;
    int32_t m_nStateTicks = 0;
    CWStr m_sName;
};
