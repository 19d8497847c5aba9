#pragma once

#include <cstdint>

// The program's compiled-in string table: folder names (one per group of 256 ids), file patterns, archive names,
// settings names and a few messages. Ids without a string answer null.
const char* GetResourceString(int32_t id);

// Copies the string of an id into a buffer of the given size (cut to size - 1 characters, always terminated);
// answers the number of characters copied, 0 when the id has no string.
int32_t LoadResourceString(int32_t id, char* buffer, int32_t size);

// Ids the core library names itself.
enum : int32_t
{
    kStrFolderLevels = 4864,
    kStrLevelsMission = 4866,
    kStrSettingsRootKey = 7936,
    kStrFileSystemKey = 7939,
    kStrDataPathValue = 7952,
    kStrOutputDirValue = 7953,
    kStrInstallationMessage = 8000,
    kStrInstallationTitle = 8001,
    kStrFolderArchives = 8192,
    kStrFirstArchive = 8193,
    kStrLastArchive = 8212,
};
