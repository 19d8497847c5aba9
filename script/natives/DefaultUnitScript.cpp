#include "script/natives/DefaultUnitScript.h"

#include "script/runtime/CNativeScript.h"

namespace
{
constexpr int32_t FirstUnitCommand = 5;
constexpr int32_t LastUnitCommand = 196;

class CDefaultUnitScript : public CNativeScript
{
public:
    explicit CDefaultUnitScript(uint32_t kind) : m_kind(kind) {}

    uint32_t GetScriptKind() const override { return m_kind; }
    bool HasCommand(int32_t command) const override
    {
        return command >= FirstUnitCommand && command <= LastUnitCommand;
    }

private:
    uint32_t m_kind;
};

// Script file kinds of the two unit roles.
CDefaultUnitScript& RoleScript(uint8_t role)
{
    static CDefaultUnitScript unitScript(1);
    static CDefaultUnitScript otherUnitScript(2);
    return role == 0 ? unitScript : otherUnitScript;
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
        for (uint8_t role = 0; role < 2; ++role)
            NativeScripts::Register(DefaultUnitScriptId(owner, role), &RoleScript(role));
}

void UnregisterDefaultUnitScripts()
{
    for (uint8_t owner = 0; owner < 2; ++owner)
        for (uint8_t role = 0; role < 2; ++role)
            NativeScripts::Unregister(DefaultUnitScriptId(owner, role));
}
