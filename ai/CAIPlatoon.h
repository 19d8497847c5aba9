#pragma once

#include "core/ArrayTypes.h"
#include "core/CGuid.h"
#include "objects/CActive.h"

#include <cstdint>

class CCompiledScript;
class CScriptInstance;
class CW;

// One member of a platoon: the unit (a link: the unit's owner holds it) with its cell offsets from the leader, the
// reserved word and the value the platoon's script keeps for it.
struct CPlatoonMember
{
    CActive* member = nullptr;
    int16_t dx = 0;
    int16_t dy = 0;
    int16_t dz = 0;
    uint32_t reserved = 0;
    uint32_t value = 0;
};
using CPlatoonMemberList = CDynArray<CPlatoonMember>;

// A computer player's platoon: a group of one player's units that acts as one under a script of its own. Entry 0 of
// the member list is the leader; every entry keeps its offsets in cells from it. The platoon takes commands like a
// unit and hands them to its script, keeping a command (the kept command) until the script ends it.
class CAIPlatoon : public CActive
{
public:
    // State-word bits.
    static constexpr uint32_t StateAlways = 0x1;
    static constexpr uint32_t StateByScript = 0x2;
    static constexpr uint32_t StateByComputer = 0x4;
    static constexpr uint32_t StateOffensive = 0x10;
    static constexpr uint32_t StateDefensive = 0x20;
    // The computer player's tasks leave the platoon and its members alone.
    static constexpr uint32_t StateLocked = 0x40;
    // The platoon goes as soon as it has no members.
    static constexpr uint32_t StateDisposeWhenEmpty = 0x80;
    // Some member is casting the shield (command 50).
    static constexpr uint32_t StateShield = 0x10000000;
    // The bits a script may set and clear.
    static constexpr uint32_t ScriptStateMask = StateLocked | StateDisposeWhenEmpty;
    // Platoon script class and the built-in default platoon script.
    static constexpr int32_t ScriptClass = 8;
    static const CGuid DefaultScriptId;
    // Modes of CommandMembers: formations 1 to 3, 4 each member to its own place.
    static constexpr int32_t ModeEachToPlace = 4;
    // Flag of CommandMembers: builder units stay out.
    static constexpr int32_t CommandSkipBuilders = 0x1;
    // The command that casts the shield.
    static constexpr int32_t ShieldCommand = 50;

    // The check that an id names a compiled script of the platoon script class (1) or not (0); without one
    // installed every module is taken.
    using ScriptClassCheck = int32_t (*)(CGeneric* object, const CGuid& id);
    // Installs the check; answers the one installed before.
    static ScriptClassCheck SetScriptClassCheck(ScriptClassCheck check);
    // The map rectangle of the object's world inside its border plus one cell (all 0 without a world).
    static CInt4 MapBoundsOf(CGeneric* object);

    CAIPlatoon();
    ~CAIPlatoon() override;

    uint32_t GetClassId() const override;

    // Sets the platoon up for a player: the platoon type of the player's race, state 3 (or 5 when made by the
    // computer player), a network number, the owner, and an instance of the script (the default platoon script for
    // a zero id) started with command 3; without such a module the platoon runs without script. 0, and nothing done,
    // when the race or its type is unknown.
    int32_t Init(CPlayer* player, int32_t byComputer, const CGuid& scriptId);
    // Replaces the script by the module of the id (stopping the old one with command 4): 1 when the script is (now)
    // that module, 0 for a zero id, a file that is no platoon script, or a missing module.
    int32_t SetScriptId(const CGuid& id);

    // Appends a member (offsets from the leader, value 0); no test for duplicates. Always 1.
    virtual int32_t AddMember(CActive* member);
    // Lets the first entry of the unit go (the unit is told it has no platoon); a leader hands its place to entry 1
    // first. Always 1.
    virtual int32_t RemoveMember(CActive* member);
    // A member left the map.
    virtual void OnMemberRemoved(CActive* member);

    int32_t GetMemberCount() const { return m_aMembers.GetSize(); }
    // The member at the index, or null outside the list.
    CActive* GetMember(int32_t index) const;
    // The entry at the index, or null outside the list.
    CPlatoonMember* GetEntry(int32_t index);
    const CPlatoonMember* GetEntry(int32_t index) const;
    // The index of the first entry holding the object, -1 when none does.
    int32_t FindMember(const CGeneric* object) const;
    const CPlatoonMemberList& GetMembers() const { return m_aMembers; }

    // Offsets and values by index; setters ignore, getters answer 0 for an index outside the list. An offset
    // reads as its 16-bit pattern (0..65535).
    void SetMemberOffset(int32_t index, int32_t dx, int32_t dy);
    int32_t GetMemberOffsetX(int32_t index) const;
    int32_t GetMemberOffsetY(int32_t index) const;
    void SetMemberValue(int32_t index, int32_t value);
    int32_t GetMemberValue(int32_t index) const;
    // By unit: the first entry holding it; nothing (0) for null or a non-member.
    void SetMemberValueOf(const CGeneric* unit, int32_t value);
    int32_t GetMemberValueOf(const CGeneric* unit) const;
    void OrMemberValues(int32_t mask);

    // Makes entry index (1..count-1) the leader: the offsets move so that it stands at (0, 0), then the two entries
    // swap. Index 0 or outside the list does nothing.
    void SetLeader(int32_t index);
    // Offsets again from the members' positions (the formation as it stands now).
    void UpdateMemberOffsets();
    // The offsets turned by the direction (AND 0xE0): 64 and 192 quarter turns, 128 mirrors x; others nothing.
    void TurnMemberOffsets(int32_t direction);
    // Selection sort by the members' speed value (0 counts as the highest): ascending or (0) descending.
    void SortMembers(int32_t ascending);
    // The largest distance (long axis plus half the short one, in cells) of a member from the leader.
    int32_t GetRadius() const;
    // The player's units within the cell rectangle on the level join (leaving their old platoons); answers the
    // member count.
    int32_t AddUnitsInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level);
    // Lets every member go and takes the platoon out of service; its next step reports its end.
    void Dispose();
    // 1 when some member executes the shield command (the state bit follows), else 0.
    int32_t UpdateShieldFlag();
    int32_t HasShieldFlag() const { return (m_dwState & StateShield) != 0 ? 1 : 0; }
    // 1 when any member is on its way.
    int32_t IsAnyMemberMoving() const;

    uint32_t GetState() const { return m_dwState; }
    void SetState(uint32_t state) { m_dwState = state; }
    // Sets (on not 0) or clears the script's bits of the mask (0x40, 0x80).
    void SetScriptStateBits(uint32_t mask, int32_t on);
    void SetStateBits(uint32_t mask, int32_t on) { m_dwState = on != 0 ? (m_dwState | mask) : (m_dwState & ~mask); }

    // Relations of an object to the platoon's side (0 for null or an object without player): enemy, neutral, ally;
    // IsVisible is the object's side-mask test with the platoon's side bit.
    int32_t IsEnemy(CGeneric* object);
    int32_t IsNeutral(CGeneric* object);
    int32_t IsInAlliance(CGeneric* object);
    int32_t IsAlly(CGeneric* object) { return IsInAlliance(object); }
    int32_t IsVisible(CGeneric* object);
    // The world's map rectangle inside its border (one cell more); 0 without a world.
    int32_t GetMapLeft();
    int32_t GetMapTop();
    int32_t GetMapRight();
    int32_t GetMapBottom();
    // The map bounds narrowed by the game rectangle (the mission's, or the console's override while it is on).
    int32_t GetGameAreaLeft();
    int32_t GetGameAreaTop();
    int32_t GetGameAreaRight();
    int32_t GetGameAreaBottom();
    int32_t GetStepLeft() { return GetGameAreaLeft(); }
    int32_t GetStepTop() { return GetGameAreaTop(); }
    int32_t GetStepRight() { return GetGameAreaRight(); }
    int32_t GetStepBottom() { return GetGameAreaBottom(); }
    // The cell of the player's starting point; the middle of the map when it has none.
    int32_t GetStartPointX();
    int32_t GetStartPointY();

    // The command the recorded list made current goes to the class command entry; then the script steps while there
    // are members. Once out of service (or empty with StateDisposeWhenEmpty) the members go and it answers 0.
    int32_t Step(int32_t flags) override;
    // Binds a new instance of the module (null: none) for this platoon, replacing the old one.
    void AttachScript(CCompiledScript* script) override;
    // The class command entry: takes the unit commands (5 to 196) only. The command is kept and goes to the script's
    // command entry with the parameters of its kind; when the script answers 0 (or there is none) the recorded list
    // moves on and the command is dropped. Answers the script's answer.
    using CActive::SetCommand;
    int32_t SetCommand(CCommand* command) override;
    // The command straight to the script, keeping nothing and leaving the list alone (the caller holds it).
    int32_t SetCommandNoQueue(CCommand* command);
    // The script is done with the command it kept: the recorded list moves on with it (keep as AdvanceCommandQueue
    // takes it) and it is dropped. Nothing without a kept command.
    void EndCommand(int32_t keep);
    // A point command to the members (not the excluded one, nor builders with CommandSkipBuilders): mode 4 each to
    // its own offset from the point, clamped to the map; other modes through the player's formation move.
    void CommandMembers(int32_t nCom, int32_t x, int32_t y, int32_t z, int32_t mode, int32_t flags, CGeneric* excluded);
    // A quarter turn of the group about its centre (commands 191 and 192).
    void TurnGroupRight();
    void TurnGroupLeft();

    // Out of service: the script goes (without command 4) with the held objects.
    void ReleaseHeld(int32_t mode) override;
    // The members of the world's sides go, a kept command aimed at one of its objects goes, the script hears 4.
    void OnWorldRemoved(CW* world) override;
    // After a load: the entries whose member did not come back, or whose unit names another platoon, go. A loaded
    // platoon runs it at its first step (platoons stand on no map cell, so the map's after-load walk misses them).
    void AfterLoad() override;
    void DropEmptyEntries();

    // The saved form after the active object's: the script instance, the member list (each member a reference with
    // its offsets, reserved word and value), the join word, the kept command and the state word.
    int Save(CStream& stream) override;
    int Load(CStream& stream) override;

    int32_t GetJoinWord() const { return m_nJoin; }
    CScriptInstance* GetScriptInstance() const { return m_pScript; }
    CCommand* GetScriptCommand() const { return m_pCurCommand; }

private:
    void SetScriptCommand(CCommand* command);
    void WriteCommandTrace(const char* prefix, const CCommand& command);
    // The script's command entry with the command's arguments; 0 without script or description.
    int32_t CallScript(const CCommand& command);
    void StopScript();
    void ComputeOffsets(CPlatoonMember& entry) const;
    void TurnGroup(int32_t right);

    // Reads the member list; false (the stream failed) when it is damaged.
    bool LoadMembers(CStream& stream);

    CScriptInstance* m_pScript = nullptr;
    CPlatoonMemberList m_aMembers;
    int32_t m_nJoin = -1; // 0 once a member joined the empty platoon
    CCommand* m_pCurCommand = nullptr;
    uint32_t m_dwState = StateAlways;
    // Set by a load, taken by the next step (not saved).
    bool m_bLoadedPending = false;
};
