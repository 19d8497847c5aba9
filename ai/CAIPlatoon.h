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

    const CPtrArray<CActive>& GetMembers() const { return m_aMembers; }
    CScriptInstance* GetScriptInstance() const { return m_pScript; }
    CCommand* GetScriptCommand() const { return m_pCurCommand; }

private:
    void SetScriptCommand(CCommand* command);
    void WriteCommandTrace(const CCommand& command);

    CPtrArray<CActive> m_aMembers;
    CScriptInstance* m_pScript = nullptr;
    CCommand* m_pCurCommand = nullptr;
};
