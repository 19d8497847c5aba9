#pragma once

#include "core/CStr.h"

#include <cstdint>
#include <functional>
#include <vector>

class CSettingsKey;

// The two installation checks run at start-up. Their parameters name strings of the program's string table.
struct CInstallationCheck
{
    int32_t mode;           // 0: the data path is in the machine-wide settings; 1: the archives can be found
    int32_t keyId;          // program key
    int32_t subKeyId;       // "FileSystem"
    int32_t valueId;        // "DataPath"
    int32_t folderId;       // "WDFiles"
    int32_t firstArchiveId; // archive names; ids without a string are skipped
    int32_t lastArchiveId;
    int32_t messageId; // "Game isn't properly installed.\nPlease reinstall program."
    int32_t titleId;   // "Error"
};

inline constexpr CInstallationCheck kDataPathCheck = {0, 7936, 7939, 7952, 8192, 8193, 8212, 8000, 8001};
inline constexpr CInstallationCheck kArchivesCheck = {1, 7936, 7939, 7952, 8192, 8193, 8212, 8000, 8001};

// The program's string table: the text of an id, null when the id has none.
using ResourceStringLookup = const char* (*)(int32_t id);
// True when the file system knows a last-write time for a path (stored form, e.g. "WDFiles\Textures.wd").
using FileKnownQuery = std::function<bool(const char* path)>;

// Check 0: the machine-wide key holds the value as a string (not an expandable one) that is not empty.
bool IsDataPathInstalled(const CSettingsKey& key, const char* valueName);
// Check 1: each archive is known as folder\name, or else as the name alone.
bool AreArchivesInstalled(const char* folder, const std::vector<CStr>& names, const FileKnownQuery& knows);

// Runs a check on the program's settings (mode 0) or on the file system (mode 1, through knows).
bool InstallationCheckPasses(const CInstallationCheck& check, ResourceStringLookup strings,
                             const FileKnownQuery& knows = {});

// Returns when the check passes. Otherwise runs the failure hook (the splash closes), shows the message (no
// owner window, error icon) and ends the process with exit code 0 through the normal exit.
void CheckInstallation(const CInstallationCheck& check, ResourceStringLookup strings, const FileKnownQuery& knows = {});
void SetInstallationFailureHook(void (*hook)());

// The program's own checks: texts from the program's string table, files from the program's file system.
bool InstallationCheckPasses(const CInstallationCheck& check);
void CheckInstallation(const CInstallationCheck& check);
