#pragma once

#include "core/ArrayTypes.h"
#include "objects/CActive.h"

class CCompiledScript;
class CScriptInstance;

// A computer player's platoon: a group of units that acts as one. Its least form keeps its members (links: the
// members' owners hold them), its script and the command that script executes.
class CAIPlatoon : public CActive
{
public:
    ~CAIPlatoon() override;

    uint32_t GetClassId() const override;

    // Takes a member in (1), or refuses one that is already a member (0).
    virtual int32_t AddMember(CActive* member);
    // Lets a member go (1), or refuses an object that is none (0).
    virtual int32_t RemoveMember(CActive* member);
    // A member left the map.
    virtual void OnMemberRemoved(CActive* member);
    // The command the recorded list made current goes to the class command entry, then the script steps.
    int32_t Step(int32_t flags) override;
    // Binds a new instance of the module (null: none) for this platoon, replacing the old one.
    void AttachScript(CCompiledScript* script) override;
    // The class command entry: takes the unit commands (5 to 196) only. The command becomes current and goes to
    // the script's command entry with the parameters of its kind; when the script answers 0 (or there is none) the
    // recorded list moves on and the command is dropped. Answers the script's answer.
    using CActive::SetCommand;
    int32_t SetCommand(CCommand* command) override;

    // The script is done with the command it kept (EndCommand): the recorded list moves on with it (keep as
    // AdvanceCommandQueue takes it) and it is dropped. Nothing without a kept command.
    void EndCommand(int32_t keep);

    // The saved form after the active object's: the script instance, the member list (each member a link with its
    // offsets, reserved word and user value), the join word, the kept command and the state word.
    int Save(CStream& stream) override;
    int Load(CStream& stream) override;

    const CPtrArray<CActive>& GetMembers() const { return m_aMembers; }
    int32_t GetJoinWord() const { return m_nJoin; }
    CScriptInstance* GetScriptInstance() const { return m_pScript; }
    CCommand* GetScriptCommand() const { return m_pCurCommand; }

private:
    void SetScriptCommand(CCommand* command);
    void WriteCommandTrace(const CCommand& command);

    // Reads the member list; false (the stream failed) when it is damaged.
    bool LoadMembers(CStream& stream);

    CPtrArray<CActive> m_aMembers;
    CScriptInstance* m_pScript = nullptr;
    CCommand* m_pCurCommand = nullptr;
    int32_t m_nJoin = -1;     // 0 once a member joined the empty platoon
    uint32_t m_dwState = 0;   // the platoon's state flags, kept through saves
};
