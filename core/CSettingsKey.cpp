/*
 * Reads and writes settings through two stores that share one path. Access goes through the four
 * single-store methods, which test the open flag and the name first, so a closed key or null name
 * yields false without touching a store. The typed getters ask the user's store, then the
 * machine's, moving on when a value is missing or of an unfit type. GetDword and GetString finally
 * store the default; QueryString, QueryInt and QueryBinary leave their output unchanged on
 * failure.
 */
#include "core/CSettingsKey.h"

#include "platform/SettingsStore.h"

namespace
{

// ExpandString is a type of its own and does not pass, so QueryString does not find a value
// written by SetExpandString.
bool IsText(const platform::SettingsValue& value)
{
    return value.type == platform::SettingsType::String;
}

} // namespace

// One object serves all callers, so closing it affects everyone who uses it later, including
// sub-keys made from it afterwards.
CSettingsKey& CSettingsKey::Root()
{
    static CSettingsKey root;
    return root;
}

CSettingsKey::CSettingsKey(platform::SettingsStore* user, platform::SettingsStore* machine, const char* path)
    : m_path(path), m_user(user), m_machine(machine)
{
}

// The open flags are copied once, so closing the parent later leaves this key open. A null or
// empty name gives another key at the parent's path; otherwise path "A" and name "B" make "A\B".
CSettingsKey::CSettingsKey(const CSettingsKey& parent, const char* subKey)
    : m_path(parent.m_path), m_user(parent.m_user), m_machine(parent.m_machine), m_userOpen(parent.m_userOpen),
      m_machineOpen(parent.m_machineOpen)
{
    if (subKey != nullptr && *subKey != '\0')
    {
        m_path += "\\";
        m_path += subKey;
    }
}

platform::SettingsStore& CSettingsKey::User() const
{
    return m_user != nullptr ? *m_user : platform::SettingsStore::User();
}

platform::SettingsStore& CSettingsKey::Machine() const
{
    return m_machine != nullptr ? *m_machine : platform::SettingsStore::Machine();
}

void CSettingsKey::Close()
{
    m_userOpen = false;
    m_machineOpen = false;
}

bool CSettingsKey::QueryUserValue(const char* name, platform::SettingsValue& value) const
{
    return m_userOpen && name != nullptr && User().Query(m_path.c_str(), name, value);
}

bool CSettingsKey::QueryMachineValue(const char* name, platform::SettingsValue& value) const
{
    return m_machineOpen && name != nullptr && Machine().Query(m_path.c_str(), name, value);
}

bool CSettingsKey::SetUserValue(const char* name, const platform::SettingsValue& value)
{
    return m_userOpen && name != nullptr && User().Set(m_path.c_str(), name, value);
}

bool CSettingsKey::RemoveUserValue(const char* name)
{
    return m_userOpen && name != nullptr && User().Remove(m_path.c_str(), name);
}

uint32_t CSettingsKey::GetDword(const char* name, uint32_t defaultValue)
{
    platform::SettingsValue value;
    uint32_t number = 0;
    if (QueryUserValue(name, value) && value.ToDword(number))
        return number;
    if (QueryMachineValue(name, value) && value.ToDword(number))
        return number;
    // Also reached when a user value exists but does not convert; the default then replaces it.
    // The write's result is ignored, so a closed key still answers the default.
    SetDword(name, defaultValue);
    return defaultValue;
}

int32_t CSettingsKey::GetInt(const char* name, int32_t defaultValue)
{
    // Negative numbers survive the unsigned trip: -1 is handled as 4294967295 and comes back as
    // -1.
    return static_cast<int32_t>(GetDword(name, static_cast<uint32_t>(defaultValue)));
}

bool CSettingsKey::SetDword(const char* name, uint32_t value)
{
    return SetUserValue(name, platform::SettingsValue::FromDword(value));
}

bool CSettingsKey::SetInt(const char* name, int32_t value)
{
    return SetDword(name, static_cast<uint32_t>(value));
}

bool CSettingsKey::QueryString(const char* name, CStr& out) const
{
    platform::SettingsValue value;
    if ((QueryUserValue(name, value) && IsText(value)) || (QueryMachineValue(name, value) && IsText(value)))
    {
        // The copy ends at the first NUL byte of the stored data.
        out = CStr(value.data.c_str());
        return true;
    }
    return false;
}

CStr CSettingsKey::GetString(const char* name, const char* defaultValue)
{
    CStr text;
    if (QueryString(name, text))
        return text;
    SetString(name, defaultValue);
    return CStr(defaultValue);
}

bool CSettingsKey::SetString(const char* name, const char* value)
{
    return SetUserValue(name, platform::SettingsValue::FromString(value != nullptr ? value : ""));
}

bool CSettingsKey::SetExpandString(const char* name, const char* value)
{
    return SetUserValue(
        name, platform::SettingsValue::FromString(value != nullptr ? value : "", platform::SettingsType::ExpandString));
}

bool CSettingsKey::QueryInt(const char* name, int32_t& out) const
{
    platform::SettingsValue value;
    uint32_t number = 0;
    if ((QueryUserValue(name, value) && value.ToDword(number)) ||
        (QueryMachineValue(name, value) && value.ToDword(number)))
    {
        out = static_cast<int32_t>(number);
        return true;
    }
    return false;
}

bool CSettingsKey::QueryBinary(const char* name, std::vector<uint8_t>& out) const
{
    platform::SettingsValue value;
    // Captures by reference, so it tests the value of whichever store was asked last.
    auto isBinary = [&]
    {
        return value.type == platform::SettingsType::Binary;
    };
    if ((QueryUserValue(name, value) && isBinary()) || (QueryMachineValue(name, value) && isBinary()))
    {
        out.assign(value.data.begin(), value.data.end());
        return true;
    }
    return false;
}

bool CSettingsKey::SetBinary(const char* name, const void* data, int32_t size)
{
    // Null data is accepted only with size 0, which stores an empty binary value.
    if (size < 0 || (data == nullptr && size != 0))
        return false;
    platform::SettingsValue value;
    value.type = platform::SettingsType::Binary;
    if (size > 0)
        value.data.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    return SetUserValue(name, value);
}
