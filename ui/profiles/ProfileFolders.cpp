// Where profiles lie: their files and folders in the file system, the search by name, the folder of a new profile,
// the removal of a profile's folder, its save folders, the last player's name and the in-game interface set.
#include "app/state/GameFlowValues.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/CStream.h"
#include "core/ResourcePath.h"
#include "core/TraceLog.h"
#include "platform/PathMapping.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/profiles/CPlayerProfile.h"
#include "ui/profiles/ProfileFile.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{

// Both the read and the write of the last player's name go through this key and value, so they
// have to change together.
constexpr char LastPlayerKey[] = "Interface";
constexpr char LastPlayerValue[] = "LastPlayer";
constexpr int32_t StrCampaignFolder = 6151;
constexpr int32_t StrRolePlayingFolder = 6154;
constexpr int32_t StrInGameSet = 5642;
constexpr int32_t StrRolePlayingSet = 5644;
// The group comes from one byte of the menu number, so 255 is the highest it can reach there; 1 to
// 254 are left for campaigns.
constexpr int32_t NetworkGroup = 255;
// Characters a folder name cannot hold.
constexpr char UnsafeCharacters[] = "\\/:*?\"<>|";

// The stored name of a profile file: false when it is no profile file of this version.
bool ReadStoredName(const CStr& path, CWStr& name)
{
    CSWDFile file;
    // A file that does not open counts the same as one with the wrong version: the search simply
    // goes on to the next.
    if (file.open(path, CStream::ReadCompressed) == 0)
        return false;
    // The name may be filled in even when the answer is false, so callers have to test the result
    // before they use it. The verdict is taken while the stream is still open.
    const bool valid = profilefile::ReadHeader(file, name);
    file.Close();
    return valid;
}

// Calls visit with each valid profile file and its stored name, in file-system order, until it answers true.
template <class Visit>
void ForEachProfileFile(Visit visit)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr path;
    const int handle = files.FindFirst(profilefile::SearchPattern(), path);
    // A negative handle means that nothing was found, and then there is no search to close.
    if (handle < 0)
        return;
    do
    {
        CWStr name;
        // The loop is left with break, not return, so that FindClose still runs when the visitor
        // answers true.
        if (ReadStoredName(path, name) && visit(path, name))
            break;
    } while (files.FindNext(handle, path) == 0);
    files.FindClose(handle);
}

bool IsEdgeCharacter(char c)
{
    return c == '.' || c == ' ';
}

std::string FolderNameOf(const CWStr& name)
{
    std::string folder = name.ToStr().c_str();
    if (folder.empty())
        folder = "_";
    for (char& c : folder)
    {
        // strchr would also match a terminating zero, but the folder name was built from a C
        // string and holds none inside.
        if (std::strchr(UnsafeCharacters, c) != nullptr)
            c = '_';
    }
    // "." and ".." would name "Players" itself or the output folder; blanks and dots at the ends do not survive
    // every file system either.
    for (size_t i = 0; i < folder.size() && IsEdgeCharacter(folder[i]); ++i)
        folder[i] = '_';
    // The index is tested and then lowered, so the last character comes first and nothing is read
    // once the index has passed 0. "..a. " becomes "__a. " in the loop above and "__a__" here; a
    // dot in the middle, as in "a.b", stays.
    for (size_t i = folder.size(); i-- > 0 && IsEdgeCharacter(folder[i]);)
        folder[i] = '_';
    return folder;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && platform::EqualNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

} // namespace

namespace profilefile
{

bool ReadHeader(CStream& stream, CWStr& name)
{
    // Zero is not the expected version, so a version that could not be read does not pass for a
    // valid one. The stream's state is checked once, after both fields.
    uint32_t version = 0;
    stream.ReadUInt(version);
    ReadWStr(stream, name);
    // A name ends at its first zero, as it is written.
    name = CWStr(name.c_str());
    return stream.IsGood() && version == CPlayerProfile::FileVersion;
}

void ReadStringList(CStream& stream, CStrArray& list)
{
    // Emptying comes before the first read, so that each early return leaves an empty list.
    list.SetSize(0);
    uint32_t count = 0;
    int32_t step = 0;
    stream.ReadUInt(count).ReadInt(step);
    if (!stream.IsGood())
        return;
    // The limit is tested before the cast: 0xFFFFFFFF would otherwise reach CheckCount as -1.
    if (count > static_cast<uint32_t>(INT32_MAX) || !stream.CheckCount(static_cast<int32_t>(count), 4))
    {
        TraceLog("Player profile: a list of %u strings does not fit the file\n", count);
        // CheckCount does not run when the count is above INT32_MAX, so the failure is set here.
        // The stream must not stay good, since the strings were not read and the next field would
        // start in the wrong place.
        if (stream.IsGood())
            stream.SetState(CStream::StateFailure);
        return;
    }
    if (step != -1)
        list.SetSize(0, step);
    for (uint32_t i = 0; i < count; ++i)
    {
        CStr text;
        ReadStr(stream, text);
        if (!stream.IsGood())
        {
            // One bad string discards the whole list: if the third of five fails, the two already
            // added go as well.
            list.SetSize(0);
            return;
        }
        list.Add(text);
    }
}

void WriteStringList(CStream& stream, const CStrArray& list)
{
    // Same order and widths as ReadStringList expects. The growth step is stored so that a list
    // read back grows as before.
    stream.WriteUInt(static_cast<uint32_t>(list.GetSize())).WriteInt(list.GetGrowBy());
    for (const CStr& text : list)
        WriteStr(stream, text);
}

CStr SearchPattern()
{
    CStr pattern;
    FormatResourcePath(pattern, StrProfileSearch, nullptr);
    return pattern;
}

CStr FilePath(const CStr& folder)
{
    CStr path;
    FormatResourcePath(path, StrProfileFile, nullptr, folder.c_str());
    return path;
}

} // namespace profilefile

void CPlayerProfile::FindProfileFile(CStr& out, const CWStr& name)
{
    // Cleared first, so that a search without a match leaves an empty path.
    out = CStr();
    ForEachProfileFile(
        [&](const CStr& path, const CWStr& stored)
        {
            if (!(stored == name))
                return false;
            out = path;
            return true;
        });
}

void CPlayerProfile::MakeProfilePath(CStr& out, const CWStr& name)
{
    const std::string folder = FolderNameOf(name);
    out = profilefile::FilePath(folder.c_str());
    const CSWDFileSystem& files = CSWDFileSystem::Instance();
    // A file time other than 0 means that the path is taken. With "Anna" and "Anna01" in use the
    // result is "Anna02"; after 99 the number simply gets a third digit. Nothing is created here,
    // so the path is free only until someone writes to it.
    for (int32_t n = 1; files.GetFileTime(out) != 0; ++n)
        out = profilefile::FilePath(StrFormat("%s%02d", folder.c_str(), n));
}

void CPlayerProfile::MountProfileFiles()
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    if (!files.GetOutputFolder().IsEmpty())
        files.AddPattern(files.GetOutputFolder(), profilefile::SearchPattern());
}

void CPlayerProfile::Delete(const char* profileFile)
{
    const char* slash = profileFile != nullptr ? std::strrchr(profileFile, '\\') : nullptr;
    if (slash == nullptr)
        return;
    // "Players\Anna\UserInfo.dat" gives the folder "Players\Anna" here and the leaf "Anna" below.
    // The backslash at the end of the prefix keeps a folder such as "Players2" from matching.
    const std::string relative(profileFile, static_cast<size_t>(slash - profileFile));
    const std::string players = GetResourceFolder(profilefile::StrProfileFile).c_str();
    const std::string prefix = players + "\\";
    const std::string leaf = StartsWithNoCase(relative, prefix) ? relative.substr(prefix.size()) : std::string();
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    const std::string output = files.GetOutputFolder().c_str();
    // The leaf has to be a single folder name: "Anna\RPG" is refused because of its backslash, and
    // an empty leaf would mean the whole profiles' folder. Without an output folder there is
    // nothing to anchor the paths on.
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find_first_of("\\/") != std::string::npos ||
        !CSWDFileSystem::IsSafeRelativeName(relative.c_str()) || output.empty())
    {
        TraceLog("Player profile: %s is no profile folder; nothing deleted\n", relative.c_str());
        return;
    }
    namespace fs = std::filesystem;
    // The test is repeated on the mapped paths, as these are what gets removed. lexically_normal
    // works on the text alone and does not resolve links; the target's direct parent must be the
    // profiles' folder.
    const fs::path base = fs::path(platform::MapPath(output + players)).lexically_normal();
    const fs::path target = fs::path(platform::MapPath(output + relative)).lexically_normal();
    if (target.parent_path() != base || target.filename().empty())
    {
        TraceLog("Player profile: %s lies outside the profiles' folder; nothing deleted\n", relative.c_str());
        return;
    }
    // A link is removed, never followed: what it points at stays.
    std::error_code error;
    // With an error code the call reports failure instead of throwing it. A partial removal is
    // logged, and the names are still taken out of the file system below.
    fs::remove_all(target, error);
    if (error)
        TraceLog("Player profile: %s not removed in full: %s\n", target.c_str(), error.message().c_str());

    // The names of the files that lay there leave the file system; an archive's entries of the folder stay.
    std::vector<CStr> gone;
    // The closing slash keeps files of "Anna01" from counting as files inside "Anna".
    const std::string inside = target.string() + "/";
    CStr name;
    const int handle = files.FindFirst((relative + "\\>").c_str(), name);
    if (handle >= 0)
    {
        do
        {
            CSWDFileInfo info;
            const char* physical = files.Lookup(name, info);
            if (physical != nullptr && !info.IsArchiveEntry() &&
                fs::path(physical).lexically_normal().string().rfind(inside, 0) == 0)
                gone.push_back(name);
        } while (files.FindNext(handle, name) == 0);
        files.FindClose(handle);
    }
    // Names are removed only after the search is closed, so the file system does not change under
    // a running search.
    for (const CStr& file : gone)
        files.Remove(file);
}

std::vector<CWStr> ListPlayerProfiles()
{
    std::vector<CWStr> names;
    ForEachProfileFile(
        [&](const CStr&, const CWStr& name)
        {
            // The visitor answers false each time to reach the last file. Two files with the same
            // stored name give two entries.
            if (!name.IsEmpty())
                names.push_back(name);
            return false;
        });
    return names;
}

CStr ReadLastPlayerName()
{
    const CSettingsKey key(CSettingsKey::Root(), LastPlayerKey);
    CStr name;
    if (!key.QueryString(LastPlayerValue, name))
        return CStr();
    return name;
}

void WriteLastPlayerName(const CWStr& name)
{
    CSettingsKey key(CSettingsKey::Root(), LastPlayerKey);
    // A name that does not fit the 8-bit form reads back altered, so it need not equal the
    // profile's stored name.
    key.SetString(LastPlayerValue, name.ToStr().c_str());
}

CStr CPlayerProfile::GetSaveFolderFor(int32_t campaignGroup, int32_t rpg)
{
    CStr folder = GetFolderPath();
    // The empty test guards the index, which would otherwise be -1. With no current profile the
    // result starts directly with the sub-folder.
    if (!folder.IsEmpty() && folder.c_str()[folder.GetLength() - 1] != '\\')
        folder += '\\';
    // Values outside 1 to 255, such as 0 or -1, end in the single-game branch. The rules have no
    // effect on a campaign's folder.
    if (campaignGroup == NetworkGroup)
        folder += rpg != 0 ? "Network-RPG" : "Network-RTS";
    else if (campaignGroup >= 1 && campaignGroup < NetworkGroup)
        folder += StrFormat(GetResourceString(StrCampaignFolder), campaignGroup);
    else
        folder += rpg != 0 ? GetResourceString(StrRolePlayingFolder) : "Skirmish";
    folder += '\\';
    return folder;
}

CStr CPlayerProfile::GetSaveFolder()
{
    // Bits 8 to 15 of the menu number hold the group: 0x0312 gives 3, and 0xFF12 gives the network
    // group.
    const uint32_t menu = GetInterfaceState().pendingMenuScreen;
    return GetSaveFolderFor(static_cast<int32_t>((menu >> 8) & 0xFF), g_bRPGGame.load());
}

CStr GetInGameInterfaceName()
{
    const CStr& chosen = GetInterfaceNameOverride();
    if (!chosen.IsEmpty())
        return chosen;
    return CStr(GetResourceString(g_bRPGGame.load() != 0 ? StrRolePlayingSet : StrInGameSet));
}

const CStr& GetInterfaceNameOverride()
{
    return InterfaceOptions().interfaceSet;
}
