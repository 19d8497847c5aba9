/*
 * Decides at start-up whether the program is installed, and ends the process when it is not. The
 * versions taking a string lookup and a file query hold the logic; the short ones at the end
 * supply the program's own string table and file system. Mode 0 asks the settings, any other mode
 * looks for the archives.
 */
#include "core/InstallationCheck.h"

#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/StringTable.h"
#include "platform/MessageBox.h"

#include <cstdlib>

namespace
{

void (*g_failureHook)() = nullptr;

// Turns a missing table or string into empty text, so the results can be joined to paths and shown
// without null tests.
const char* Text(ResourceStringLookup strings, int32_t id)
{
    const char* text = strings != nullptr ? strings(id) : nullptr;
    return text != nullptr ? text : "";
}

} // namespace

bool IsDataPathInstalled(const CSettingsKey& key, const char* valueName)
{
    platform::SettingsValue value;
    // Data holding nothing but a terminator counts as empty too.
    return key.QueryMachineValue(valueName, value) && value.type == platform::SettingsType::String &&
           !value.data.empty() && value.data[0] != '\0';
}

bool AreArchivesInstalled(const char* folder, const std::vector<CStr>& names, const FileKnownQuery& knows)
{
    // An empty std::function throws when called, so without a query the check fails instead.
    if (!knows)
        return false;
    for (const CStr& name : names)
    {
        CStr inFolder = CStr(folder) + "\\" + name;
        // One archive unknown under both names fails the check; an empty list passes.
        if (!knows(inFolder) && !knows(name))
            return false;
    }
    return true;
}

bool InstallationCheckPasses(const CInstallationCheck& check, ResourceStringLookup strings, const FileKnownQuery& knows)
{
    if (check.mode == 0)
    {
        CStr path = CStr(Text(strings, check.keyId)) + "\\" + Text(strings, check.subKeyId);
        CSettingsKey key(nullptr, nullptr, path);
        return IsDataPathInstalled(key, Text(strings, check.valueId));
    }
    std::vector<CStr> names;
    // Both ends belong to the range: 8193 to 8212 covers twenty ids.
    for (int32_t id = check.firstArchiveId; id <= check.lastArchiveId; ++id)
    {
        const char* name = strings != nullptr ? strings(id) : nullptr;
        if (name != nullptr && *name != '\0')
            names.emplace_back(name);
    }
    return AreArchivesInstalled(Text(strings, check.folderId), names, knows);
}

void CheckInstallation(const CInstallationCheck& check, ResourceStringLookup strings, const FileKnownQuery& knows)
{
    if (InstallationCheckPasses(check, strings, knows))
        return;
    // Runs before the message box, because nothing after the exit below would get the chance.
    if (g_failureHook != nullptr)
        g_failureHook();
    // Headless, the message goes to standard error only: this failure leaves the trace log alone.
    platform::ShowMessageBox(Text(strings, check.titleId), Text(strings, check.messageId),
                             platform::MessageBoxKind::Error);
    std::exit(0);
}

void SetInstallationFailureHook(void (*hook)())
{
    g_failureHook = hook;
}

namespace
{

bool ProgramKnowsFile(const char* path)
{
    // A file time of 0 is taken to mean that the file is not known.
    return CSWDFileSystem::Instance().GetFileTime(path) != 0;
}

} // namespace

bool InstallationCheckPasses(const CInstallationCheck& check)
{
    return InstallationCheckPasses(check, GetResourceString, ProgramKnowsFile);
}

void CheckInstallation(const CInstallationCheck& check)
{
    CheckInstallation(check, GetResourceString, ProgramKnowsFile);
}
