#pragma once

#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/CWStr.h"

#include <cstdint>

class CStream;

// The parts of a profile file that the profile module's sources share.
namespace profilefile
{

// String-table entries of the profile files: "Players\%s\UserInfo.dat" and "Players\*\UserInfo.dat".
inline constexpr int32_t StrProfileFile = 6924;
inline constexpr int32_t StrProfileSearch = 6925;

// Reads fields 1 and 2 (the version and the name, which ends at its first zero unit): true when the stream read them
// without error and the version is the profile files' own.
bool ReadHeader(CStream& stream, CWStr& name);

// A string list: unsigned 32-bit count, 32-bit growth step (-1 keeps the list's own) and the strings. A count the
// rest of the stream cannot hold fails the stream before anything is allocated for it; so does a damaged string.
// The list is emptied first and stays empty on failure.
void ReadStringList(CStream& stream, CStrArray& list);
void WriteStringList(CStream& stream, const CStrArray& list);

// The name of the search pattern of all profile files and of a profile file in a folder.
CStr SearchPattern();
CStr FilePath(const CStr& folder);

} // namespace profilefile
