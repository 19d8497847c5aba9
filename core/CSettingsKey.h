#pragma once

#include "core/CStr.h"
#include "platform/SettingsValue.h"

#include <cstdint>
#include <vector>

namespace platform
{
class SettingsStore;
}

// A pair of settings keys under the same path: the user's key (read and write) and the machine-wide key (read
// only). Every setting is read by one rule: the user's value, else the machine-wide value, else the default, which
// is then written to the user's key. Values are written to the user's key only.
//
// By default the pair works on the program's two settings files (platform::SettingsStore::User() and Machine(),
// looked up on every access); tests may give it stores of their own. A closed pair (or a pair opened from a closed
// one) finds nothing and writes nothing, so defaults apply.
class CSettingsKey
{
public:
    static constexpr const char* kProgramKey = "Software\\Quillstone\\Tarnhelve\\BaseGame";

    // The program's key.
    static CSettingsKey& Root();

    // The key at a path (the program's key by default) on the given stores (null: the program's files).
    explicit CSettingsKey(platform::SettingsStore* user = nullptr, platform::SettingsStore* machine = nullptr,
                          const char* path = kProgramKey);
    // The sub-key of a parent; a name with backslashes opens a deeper key in one step ("Graphics\Enumeration").
    CSettingsKey(const CSettingsKey& parent, const char* subKey);

    const CStr& GetPath() const { return m_path; }
    void Close();
    bool IsUserOpen() const { return m_userOpen; }
    bool IsMachineOpen() const { return m_machineOpen; }

    // 32-bit numbers by the look-up rule.
    int32_t GetInt(const char* name, int32_t defaultValue);
    uint32_t GetDword(const char* name, uint32_t defaultValue);
    bool SetInt(const char* name, int32_t value);
    bool SetDword(const char* name, uint32_t value);

    // Strings by the look-up rule; only values of the string type count.
    CStr GetString(const char* name, const char* defaultValue);
    bool SetString(const char* name, const char* value);
    bool SetExpandString(const char* name, const char* value);

    // Look-ups without a default (nothing is written): false when neither key holds a value of the type.
    bool QueryString(const char* name, CStr& out) const;
    bool QueryInt(const char* name, int32_t& out) const;
    bool QueryBinary(const char* name, std::vector<uint8_t>& out) const;
    bool SetBinary(const char* name, const void* data, int32_t size);

    // One key of the pair, any type: false when that key is closed or lacks the value.
    bool QueryUserValue(const char* name, platform::SettingsValue& value) const;
    bool QueryMachineValue(const char* name, platform::SettingsValue& value) const;
    bool SetUserValue(const char* name, const platform::SettingsValue& value);
    bool RemoveUserValue(const char* name);

private:
    platform::SettingsStore& User() const;
    platform::SettingsStore& Machine() const;

    CStr m_path;
    platform::SettingsStore* m_user = nullptr;
    platform::SettingsStore* m_machine = nullptr;
    bool m_userOpen = true;
    bool m_machineOpen = true;
};
