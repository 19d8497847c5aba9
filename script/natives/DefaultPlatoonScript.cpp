/*
 * Turns the commands a platoon receives into orders for its members and decides when a platoon
 * command is over. RunCommand either does its work at once and answers 0, or passes the order on
 * and answers 1 through Accept, which keeps the command. RunState then looks at the members step
 * by step and ends the kept command when they are idle or the wait runs out. The two share the
 * instance's data words, above all the wait counter. The script must be registered under its id
 * before a platoon can find it there.
 */
#include "script/natives/DefaultPlatoonScript.h"

#include "ai/CAIPlatoon.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/PlatoonNatives.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"

#include <algorithm>
#include <vector>

// Named apart from the other files of this folder, which share unity batches.
namespace platoonscript
{
namespace
{
using unitscript::ReadWord;
using unitscript::WriteWord;

// Six words of 4 bytes, index 0 to WordWaited (5); another word needs a larger size.
constexpr int32_t PlatoonInstanceSize = 24;
constexpr int32_t CommandStart = 3;
constexpr int32_t FirstGameCommand = 5;
constexpr int32_t LastGameCommand = 196;
constexpr int32_t EachToItsPlace = 4;

enum : int32_t
{
    PlatoonStop = 5,
    PlatoonMove = 7,
    PlatoonMoveEx = 8,
    PlatoonMoveAndDefend = 9,
    PlatoonAttack = 12,
    PlatoonSmartAttackMode = 23,
    PlatoonAddUnit = 114,
    PlatoonRemoveUnit = 115,
    PlatoonMoveAndDefendInGroup = 116,
    PlatoonFormation = 127,
    PlatoonValue128 = 128,
    PlatoonValue129 = 129,
    PlatoonUserPoint1 = 148,
};

CAIPlatoon* PlatoonOf(const CScriptInstance& instance)
{
    return dynamic_cast<CAIPlatoon*>(instance.GetObject());
}

CGeneric* TargetOf(int32_t handle)
{
    return CScriptHandles::Global().ResolveAs<CGeneric>(static_cast<uint32_t>(handle), ClassIds::Generic);
}

// The members as they stand now: giving one a command may change the list.
std::vector<CActive*> Members(const CAIPlatoon& platoon)
{
    // A negative count would become a huge size_t in reserve, hence the clamp to 0. Null entries
    // are left out, so callers use the pointers unchecked.
    std::vector<CActive*> members;
    members.reserve(static_cast<size_t>(std::max(platoon.GetMemberCount(), 0)));
    for (int32_t i = 0; i < platoon.GetMemberCount(); ++i)
        if (CActive* member = platoon.GetMember(i))
            members.push_back(member);
    return members;
}

// Gives every member its own copy of the command.
void CommandEveryMember(const CAIPlatoon& platoon, const CCommand& command)
{
    for (CActive* member : Members(platoon))
    {
        // Release gives up this function's own reference after the hand-over, so the copy must not
        // be touched past it.
        auto* copy = new CCommand(command);
        member->SetCommand(copy, 0, 0, 0);
        copy->Release();
    }
}

// Each member attacks the target.
void AttackWithEveryMember(const CAIPlatoon& platoon, CGeneric* target)
{
    for (CActive* member : Members(platoon))
    {
        auto* attack = new CCommand(PlatoonAttack);
        attack->SetTarget(target);
        member->SetCommand(attack, 0, 0, 0);
        attack->Release();
    }
}

// A member is busy while it walks, while a command waits in its list, or while its own script works on one.
bool IsBusy(const CActive& member)
{
    if (member.GetCurrentCommand() != nullptr)
        return true;
    if (const auto* scripted = dynamic_cast<const CScriptedActive*>(&member))
        if (scripted->GetScriptCommand() != nullptr)
            return true;
    // A member that is no CMoveable cannot be walking, so only the two command checks above can
    // make it busy.
    const auto* unit = dynamic_cast<const CMoveable*>(&member);
    return unit != nullptr && (unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0;
}

// One object serves every platoon and has no fields: whatever belongs to a single platoon must go
// into the instance's words.
class CDefaultPlatoonScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return Kind; }
    int32_t GetInstanceSize() const override { return PlatoonInstanceSize; }
    // Accepts 3 and 5 to 196, but not 4. A number in the range without a case in RunCommand is
    // answered there with 0.
    bool HasCommand(int32_t command) const override
    {
        return command == CommandStart || (command >= FirstGameCommand && command <= LastGameCommand);
    }

    // Ends the kept command once every member stands idle, or when it has waited too long.
    int32_t RunState(CScriptInstance& instance, int32_t) override
    {
        // The result is the sleep before the next look: 0 while a command is kept, IdleSleep
        // otherwise.
        CAIPlatoon* platoon = PlatoonOf(instance);
        if (platoon == nullptr || platoon->GetScriptCommand() == nullptr)
        {
            WriteWord(instance, WordWaited, 0);
            return IdleSleep;
        }
        // Counts this look too: a stored 1798 gives 1799 and a busy platoon waits on, a stored
        // 1799 gives 1800 and the command ends although members are still busy.
        const int32_t waited = ReadWord(instance, WordWaited) + 1;
        // Looking changes no member: the list is read as it stands, without a copy (a step of every platoon).
        bool busy = false;
        for (int32_t i = 0; i < platoon->GetMemberCount() && !busy; ++i)
        {
            const CActive* member = platoon->GetMember(i);
            busy = member != nullptr && IsBusy(*member);
        }
        if (busy && waited < MaxWait)
        {
            WriteWord(instance, WordWaited, waited);
            return 0;
        }
        // The counter is cleared before EndCommand, as another command may be kept by the time
        // that returns; the platoon is therefore asked again, and sleeps only if it has none.
        WriteWord(instance, WordWaited, 0);
        platoon->EndCommand(0);
        return platoon->GetScriptCommand() != nullptr ? 0 : IdleSleep;
    }

    int32_t RunCommand(CScriptInstance& instance, int32_t command, const int32_t* arguments, int32_t count) override
    {
        // Arguments the caller left out read as 0.
        const auto argument = [&](int32_t index) { return index < count ? arguments[index] : 0; };
        // Handled before the platoon is looked up, since it needs only the data words.
        if (command == CommandStart)
        {
            WriteWord(instance, WordFormation, EachToItsPlace);
            return 0;
        }
        CAIPlatoon* platoon = PlatoonOf(instance);
        if (platoon == nullptr)
            return 0;
        switch (command)
        {
            case PlatoonAddUnit:
                platoonnatives::AddUnitToPlatoon(*platoon, TargetOf(argument(0)));
                return 0;
            case PlatoonRemoveUnit:
                platoonnatives::RemoveUnitFromPlatoon(*platoon, TargetOf(argument(0)));
                return 0;
            case PlatoonFormation:
                WriteWord(instance, WordFormation, argument(0));
                return 0;
            case PlatoonValue128:
                WriteWord(instance, WordValue128, argument(0));
                return 0;
            case PlatoonValue129:
                WriteWord(instance, WordValue129, argument(0));
                return 0;
            case PlatoonStop:
            case PlatoonSmartAttackMode:
                // Members get copies of the whole kept command, not one rebuilt from the
                // arguments; with none kept, nothing is sent. The answer is 0, so no wait begins.
                if (const CCommand* kept = platoon->GetScriptCommand())
                    CommandEveryMember(*platoon, *kept);
                return 0;
            case PlatoonMove:
            case PlatoonMoveEx:
            case PlatoonMoveAndDefend:
            case PlatoonMoveAndDefendInGroup:
            case PlatoonUserPoint1:
            {
                // Command 148 reaches the members as 9, while the other moves keep their number,
                // so 116 stays 116. The formation is the one command 127 last stored, or 4 since
                // the start.
                const int32_t number = command == PlatoonUserPoint1 ? PlatoonMoveAndDefend : command;
                platoon->CommandMembers(number, argument(0), argument(1), argument(2),
                                       ReadWord(instance, WordFormation), 0, nullptr);
                return Accept(instance);
            }
            case PlatoonAttack:
                AttackWithEveryMember(*platoon, TargetOf(argument(0)));
                return Accept(instance);
            default:
                return 0;
        }
    }

private:
    // The command is kept: the wait starts over and the state function looks at once.
    static int32_t Accept(CScriptInstance& instance)
    {
        // A count left from an earlier command would shorten this one's wait, and an idle sleep
        // still running would delay the first look.
        WriteWord(instance, WordWaited, 0);
        instance.SetScriptSleep(0);
        return 1;
    }
};

CDefaultPlatoonScript& PlatoonScript()
{
    // Built on first use and alive until the program ends, so the pointer given to the registry
    // stays valid while registered.
    static CDefaultPlatoonScript script;
    return script;
}

constexpr uint8_t PlatoonOwnerByte = 1;
constexpr uint8_t PlatoonRole = 5;
} // namespace
} // namespace platoonscript

CGuid DefaultPlatoonScriptId()
{
    // The owner byte and the role become the last two bytes of the id, here 01 05; registering and
    // unregistering both take it from here, so they always match.
    return DefaultUnitScriptId(platoonscript::PlatoonOwnerByte, platoonscript::PlatoonRole);
}

void RegisterDefaultPlatoonScript()
{
    NativeScripts::Register(DefaultPlatoonScriptId(), &platoonscript::PlatoonScript());
}

void UnregisterDefaultPlatoonScript()
{
    NativeScripts::Unregister(DefaultPlatoonScriptId());
}
