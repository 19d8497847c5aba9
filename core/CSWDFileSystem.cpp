/*
 * Keeps one name table, matched without regard to ASCII case, for physical files, archive entries
 * and aliases, and answers look-ups, searches, deletions and copies from it. Path lists are split,
 * their wildcards expanded against the disk, and each file found has its header read and competes
 * for its name by time; the entries of an archive then compete the same way. A record holds only
 * an index into the source list, and a second table leads from an identity to a name, so a
 * record's identity is unmapped before the record is erased. Sources keep their index when their
 * records go.
 */
#include "core/CSWDFileSystem.h"

#include "core/CArchiveDirectory.h"
#include "core/CEntryHeader.h"
#include "core/CSWDFile.h"
#include "core/CSettingsKey.h"
#include "core/CStream.h"
#include "core/CrashReport.h"
#include "core/GuidText.h"
#include "core/Hash.h"
#include "core/MatchWildcard.h"
#include "core/TraceLog.h"
#include "platform/DirectoryTools.h"
#include "platform/Environment.h"
#include "platform/PathMapping.h"

#include <algorithm>
#include <cstring>

namespace
{

CSWDFileSystem* g_current = nullptr;

// Folds only A to Z, whatever the locale; other bytes pass unchanged, so accented letters in a
// name must match byte for byte.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Building a string_view from a null pointer is undefined, so a null name becomes an empty view
// and is looked up as an empty name.
std::string_view View(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view();
}

std::array<uint8_t, 16> KeyOf(const CGuid& guid)
{
    return guid.ToBytes();
}

// When the text is shorter than the prefix, its terminating zero differs from the next prefix
// character, so the loop stops without reading past the end.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text)
    {
        const char a = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        const char b = (*prefix >= 'A' && *prefix <= 'Z') ? static_cast<char>(*prefix - 'A' + 'a') : *prefix;
        if (a != b)
            return false;
    }
    return true;
}

bool EndsWithSeparator(const std::string& text)
{
    return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

// The backslash counts here too: a directory entry whose name holds one would be split into two
// components when it is put back into a pattern.
bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?><\\") != std::string::npos;
}

// Returns an empty string when neither variable is set; the output folder then stays empty and
// CopyFile refuses to work.
std::string DefaultOutputFolder()
{
    if (auto xdg = platform::GetEnvironmentValue("XDG_DATA_HOME"))
        return *xdg + "/tarnhelve/";
    if (auto home = platform::GetEnvironmentValue("HOME"))
        return *home + "/.local/share/tarnhelve/";
    return {};
}

// Creates every missing folder of a physical path up to its last slash.
void CreateParentFolders(const std::string& physical)
{
    for (size_t at = physical.find('/', 1); at != std::string::npos; at = physical.find('/', at + 1))
        platform::MakeDirectory(physical.substr(0, at));
}

} // namespace

CSWDFileSystem::CSWDFileSystem() = default;

CSWDFileSystem::CSWDFileSystem(const char* programName, const char* displayName, const char* guidText,
                               uint32_t typeWord, const char* subKey, const char* dataPathValue,
                               const char* outputFolderValue)
{
    // Without a settings key the object stays empty: no output folder, no files and no program
    // record.
    if (subKey == nullptr || *subKey == '\0')
        return;
    CSettingsKey key(CSettingsKey::Root(), subKey);
    CStr folder;
    // The environment variable wins over the stored setting, and the built-in default is used only
    // when the setting is missing or empty.
    if (auto forced = platform::GetEnvironmentValue("TARNHELVE_OUTPUT_DIR"))
        folder = forced->c_str();
    else if (!key.QueryString(outputFolderValue, folder) || folder.IsEmpty())
        folder = DefaultOutputFolder().c_str();
    SetOutputFolder(folder);
    CStr dataPath;
    if (key.QueryString(dataPathValue, dataPath) && !dataPath.IsEmpty())
        AddFiles(dataPath);
    RegisterProgramFile(programName, displayName, guidText, typeWord);
}

// An instance set through SetInstance takes precedence; otherwise the program's own file system is
// built on the first call that needs it, and reading the settings and adding the data path happen
// then.
CSWDFileSystem& CSWDFileSystem::Instance()
{
    if (g_current != nullptr)
        return *g_current;
    static CSWDFileSystem program("Tarnhelve.exe", "Tarnhelve DevTests", "6f1c2a9e-4b7d-4e0a-9c3f-2d8e5b1a7c40",
                                  0x01544854, "FileSystem", "DataPath", "OutputDir");
    return program;
}

// Only the pointer is kept, so the caller still owns the object and must keep it alive while it is
// set. Passing null brings back the program's own instance.
void CSWDFileSystem::SetInstance(CSWDFileSystem* fileSystem)
{
    g_current = fileSystem;
}

// The stored folder is either empty or ends with a separator, which lets OutputPath append a name
// directly. An empty folder leaves the crash report folder as it was.
void CSWDFileSystem::SetOutputFolder(const char* folder)
{
    std::string text = folder != nullptr ? folder : "";
    if (!text.empty() && !EndsWithSeparator(text))
        text += '\\';
    m_outputFolder = text.c_str();
    // The trace log is opened by the start-up once the command line has had its say about the folder; lines
    // traced before then wait in memory and go to the folder finally chosen.
    if (!text.empty())
        SetCrashReportFolder(text.c_str());
}

// Accepts names that stay below the folder they are appended to: not empty, not rooted, without a
// colon and without a ".." component. Whole components are compared, so "maps\..\x" is refused
// while "maps\a..b" passes.
bool CSWDFileSystem::IsSafeRelativeName(const char* name)
{
    if (name == nullptr || *name == '\0' || *name == '\\' || *name == '/')
        return false;
    if (std::strchr(name, ':') != nullptr)
        return false;
    const std::string text = platform::SlashPath(name);
    size_t start = 0;
    // The bound includes the size itself, so an empty last component is still compared; the step
    // past it then ends the loop before compare could get a start beyond the text.
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Does no checking of its own: the name must be non-null and should have passed
// IsSafeRelativeName, as CopyFile ensures.
std::string CSWDFileSystem::OutputPath(const char* name) const
{
    return platform::MapPath(std::string(m_outputFolder.c_str()) + name);
}

// ---- names, sources and identities

size_t CSWDFileSystem::NoCaseHash::operator()(std::string_view text) const noexcept
{
    uint64_t h = 14695981039346656037ULL;
    // FNV-1a over the folded bytes. The folding must be the same as in NoCaseEqual, or two
    // spellings of one name would get different hashes and miss each other. The cast keeps bytes
    // above 127 from being sign-extended.
    for (char c : text)
        h = (h ^ static_cast<uint8_t>(LowerAscii(c))) * 1099511628211ULL;
    return static_cast<size_t>(h);
}

bool CSWDFileSystem::NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

const CSWDFileSystem::Node* CSWDFileSystem::FindNode(const char* name) const
{
    const auto found = m_names.find(View(name));
    return found != m_names.end() ? &found->second : nullptr;
}

CSWDFileSystem::Node* CSWDFileSystem::FindNode(const char* name)
{
    const auto found = m_names.find(View(name));
    return found != m_names.end() ? &found->second : nullptr;
}

// An index outside the list gives 0, the oldest possible time, so such a record loses to one with
// a real time.
uint64_t CSWDFileSystem::SourceTime(int32_t source) const
{
    return (source >= 0 && source < static_cast<int32_t>(m_sources.size())) ? m_sources[source].time : 0;
}

int32_t CSWDFileSystem::FindSource(const char* path) const
{
    const auto found = m_sourceIndex.find(View(path));
    return found != m_sourceIndex.end() ? found->second : -1;
}

// The path is an ordinary physical path or, for an alias, the name or identity it points to. A
// path already in the index keeps its earlier number, because emplace does not overwrite.
int32_t CSWDFileSystem::AppendSource(const char* path, uint64_t time)
{
    m_sources.push_back({CStr(path), time});
    const int32_t index = static_cast<int32_t>(m_sources.size()) - 1;
    m_sourceIndex.emplace(std::string(View(path)), index);
    return index;
}

// Undoes an AppendSource whose record was not entered. It must run before another source is
// appended and while no record uses the index, since it removes whichever source is last.
void CSWDFileSystem::DropLastSource()
{
    const auto found = m_sourceIndex.find(View(m_sources.back().path));
    // The index entry goes only if it leads to the source being dropped; one that belongs to an
    // earlier source with the same path stays.
    if (found != m_sourceIndex.end() && found->second == static_cast<int32_t>(m_sources.size()) - 1)
        m_sourceIndex.erase(found);
    m_sources.pop_back();
}

// Needs the record's identity, so it has to be called before the record is erased or given a new
// one.
void CSWDFileSystem::UnmapGuid(const CSWDFileInfo& info)
{
    if (info.guid)
        m_guids.erase(KeyOf(info.guid->GetGuid()));
}

void CSWDFileSystem::EraseName(const char* name)
{
    const auto found = m_names.find(View(name));
    if (found != m_names.end())
        m_names.erase(found);
}

// Replaces the record if the name exists, keeping its spelling and sequence number. Only a new
// name, or one erased beforehand, takes a new number and so moves ahead in its search bucket. An
// identity leads to one name, the one inserted last.
void CSWDFileSystem::Insert(const char* name, const CSWDFileInfo& info)
{
    auto it = m_names.find(View(name));
    const bool added = it == m_names.end();
    if (added)
        it = m_names.emplace(std::string(View(name)), Node()).first;
    Node& node = it->second;
    if (added)
    {
        node.name = name;
        node.sequence = m_nextSequence++;
    }
    node.info = info;
    if (info.guid)
        m_guids[KeyOf(info.guid->GetGuid())] = node.name;
}

// Enters a record under a name by the newer-wins rules; false when the new record is dropped.
bool CSWDFileSystem::Enter(const char* name, const CSWDFileInfo& info)
{
    Node* old = FindNode(name);
    if (old == nullptr)
    {
        Insert(name, info);
        return true;
    }
    // Example: the table holds "a.dat" from time 100 with identity G1, and a file from time 200
    // arrives with identity G2. The new one takes "a.dat" and the old one moves to ">" followed by
    // G1. Had the arrival been from time 100 or earlier, "a.dat" would stay and the arrival would
    // go under ">" followed by G2.
    const uint64_t newTime = SourceTime(info.source);
    const uint64_t oldTime = SourceTime(old->info.source);
    const bool bothHaveGuids = info.guid && old->info.guid;
    const bool guidsDiffer = bothHaveGuids && !(info.guid->GetGuid() == old->info.guid->GetGuid());
    if (oldTime < newTime)
    {
        if (guidsDiffer)
        {
            // The older file keeps its identity under its identity name.
            const CSWDFileInfo displaced = old->info;
            UnmapGuid(displaced);
            EraseName(name);
            const CStr guidName = CStr(">") + FormatGuid(displaced.guid->GetGuid());
            Insert(guidName, displaced);
        }
        else
        {
            // Same identity, or at least one record without any: nothing would tell the two apart,
            // so the older one is dropped. Erasing the name instead of overwriting it gives the
            // new record a fresh place in the search order.
            UnmapGuid(old->info);
            EraseName(name);
        }
        Insert(name, info);
        return true;
    }
    // From here the newcomer is as old as the holder or older. It can stay only under its identity
    // name, which needs an identity different from the holder's.
    if (!guidsDiffer)
        return false;
    const CStr guidName = CStr(">") + FormatGuid(info.guid->GetGuid());
    if (const Node* holder = FindNode(guidName))
    {
        // The identity name follows the same rule: on equal times the record already there stays.
        if (SourceTime(holder->info.source) >= newTime)
            return false;
        UnmapGuid(holder->info);
        EraseName(guidName);
    }
    Insert(guidName, info);
    return true;
}

// Takes out a physical file together with what was read from it as an archive, since they share
// one source. The source stays in the list, because removing it would shift the indexes held by
// other records.
void CSWDFileSystem::RemoveSourceEntries(int32_t source)
{
    for (auto it = m_names.begin(); it != m_names.end();)
    {
        if (it->second.info.source == source)
        {
            // The identity is read from the record, so it is unmapped before the erase; erase then
            // returns the next valid iterator.
            UnmapGuid(it->second.info);
            it = m_names.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// ---- adding files

void CSWDFileSystem::AddFiles(const char* list)
{
    const std::string text = list != nullptr ? list : "";
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        // Advanced before the checks below, since each of them skips a bad item with continue.
        start = end + 1;
        if (item.empty())
            continue;
        std::string root;
        std::string pattern;
        const size_t bar = item.find('|');
        if (bar != std::string::npos)
        {
            root = item.substr(0, bar);
            pattern = item.substr(bar + 1);
        }
        else
        {
            // The Windows form "X:/pattern" with a drive root.
            const size_t slash = item.find('/');
            if (slash == std::string::npos || item.size() < 2 || item[1] != ':')
                continue;
            root = item.substr(0, slash);
            pattern = item.substr(slash + 1);
        }
        // Only the pattern is expanded, so a root with wildcard characters could not be resolved
        // and its item is skipped.
        if (root.find_first_of("*?<>") != std::string::npos)
            continue;
        const bool absolute = (!root.empty() && root[0] == '/') || (root.size() >= 2 && root[1] == ':') ||
                              root.compare(0, 2, "\\\\") == 0;
        if (!absolute)
            continue;
        // Names in the table use backslashes, and AddMatches splits components only at those.
        std::replace(pattern.begin(), pattern.end(), '/', '\\');
        AddPattern(root.c_str(), pattern.c_str());
    }
}

void CSWDFileSystem::AddPattern(const char* root, const char* pattern)
{
    if (root == nullptr || pattern == nullptr)
        return;
    AddMatches(root, pattern, 0);
}

// Resolves the first component that has a wildcard and calls itself for each match with the real
// name in its place, until none is left and AddFile gets a plain name. The depth counts only
// descents made by ">".
void CSWDFileSystem::AddMatches(const std::string& root, const std::string& pattern, int depth)
{
    if (pattern.size() > 260)
        return;
    const size_t wildcard = pattern.find_first_of("*?>");
    if (wildcard == std::string::npos)
    {
        AddFile(root.c_str(), pattern.c_str());
        return;
    }
    // Example: "maps\a*\x.dat" is cut into folder "maps\", component "a*" and tail "\x.dat". The
    // folder is listed, and a sub-folder "abc" leads to the pattern "maps\abc\x.dat".
    const size_t folderEnd = pattern.rfind('\\', wildcard);
    const size_t componentStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    size_t componentEnd = pattern.find('\\', wildcard);
    if (componentEnd == std::string::npos)
        componentEnd = pattern.size();
    const std::string folder = pattern.substr(0, componentStart);
    std::string component = pattern.substr(componentStart, componentEnd - componentStart);
    const std::string tail = pattern.substr(componentEnd);

    std::string physicalFolder = root;
    if (!folder.empty())
        physicalFolder += (EndsWithSeparator(root) ? "" : "\\") + folder;
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::ListDirectory(platform::MapPath(physicalFolder), entries))
        return;

    // Each ">" descends into the sub-folders matching the text before it; links to folders are not followed.
    for (size_t at = component.find('>'); at != std::string::npos; at = component.find('>', at + 1))
    {
        if (depth < kMaxFolderDepth)
        {
            // Example: for "lev>.dat" the sub-folder "levels" matches "lev*" and is searched with
            // ">.dat", which reaches its own sub-folders in turn.
            const std::string folderPattern = component.substr(0, at) + "*";
            std::string rest(1, '>');
            rest.append(component, at + 1, std::string::npos);
            rest += tail;
            for (const platform::DirectoryEntry& entry : entries)
            {
                if (entry.isDirectory && !entry.isSymbolicLink && !HasWildcard(entry.name) &&
                    MatchWildcard(entry.name.c_str(), folderPattern.c_str()))
                    AddMatches(root, folder + entry.name + "\\" + rest, depth + 1);
            }
        }
        // With the descent done, the character stands for any text within this folder, so
        // "lev>.dat" goes on as "lev*.dat". A later ">" in the same component also needs it as a
        // plain wildcard in its folder pattern.
        component[at] = '*';
    }
    for (const platform::DirectoryEntry& entry : entries)
    {
        // Names with wildcard characters or backslashes cannot be told from patterns; they are not added.
        if (!HasWildcard(entry.name) && MatchWildcard(entry.name.c_str(), component.c_str()))
        {
            // A tail means that more components follow, so only a real folder can lead on; links
            // to folders are passed over here as well.
            if (!tail.empty() && (!entry.isDirectory || entry.isSymbolicLink))
                continue;
            AddMatches(root, folder + entry.name + tail, depth);
        }
    }
}

// Adding the same physical file again first takes out what it contributed before, then reads it
// afresh, so a rewritten file can be added once more without leaving old archive entries behind.
void CSWDFileSystem::AddFile(const char* root, const char* name)
{
    if (root == nullptr || name == nullptr || *name == '\0')
        return;
    // A file still being written, or left unfinished by a program that was killed while writing it: it never
    // stands for a file (a partial save would otherwise be found by its name or by its identity).
    if (CSWDFile::IsPartName(name))
    {
        TraceLog("File system: %s is an unfinished write; not added\n", name);
        return;
    }
    std::string physical = root;
    if (!physical.empty() && !EndsWithSeparator(physical))
        physical += '\\';
    physical += name;
    if (physical.size() > 4096)
        return;
    // The path as written first; the walk that matches the case of each folder only when it is not there.
    std::string mapped = platform::SlashPath(physical);
    platform::PathStatus status = platform::GetPathStatus(mapped);
    if (!status.exists)
    {
        mapped = platform::MapPath(physical);
        status = platform::GetPathStatus(mapped);
    }
    if (!status.exists || status.isDirectory)
        return;
    const uint64_t fileTime = status.lastWriteTime;

    // Done before the header is read: if the file is refused now, its former records are already
    // gone.
    const int32_t previous = FindSource(mapped.c_str());
    if (previous >= 0)
        RemoveSourceEntries(previous);

    CEntryHeader header;
    // Only a refused header keeps the file out; with the other results the record is built from
    // what the header object holds.
    if (CEntryHeader::ReadFile(mapped.c_str(), header) == CEntryHeader::Result::Refused)
    {
        TraceLog("File system: %s is not added: %s\n", mapped.c_str(), header.problem);
        return;
    }
    CSWDFileInfo info;
    info.flags = header.flags;
    info.offset = header.bodyOffset;
    info.size = -1;
    info.displayName = header.name;
    info.typeWord = header.typeWord;
    if (header.hasGuid)
        info.guid.Adopt(new CSWDFileGuid(CGuid::FromBytes(header.guid)));

    bool appended = false;
    // For an alias the source is its target, a name or ">" with an identity, and not the file the
    // alias was read from. LookupAt continues from that text.
    const char* sourcePath = (header.flags & CEntryHeader::FlagAlias) != 0 ? header.alias.c_str() : mapped.c_str();
    int32_t source = FindSource(sourcePath);
    if (source < 0)
    {
        source = AppendSource(sourcePath, fileTime);
        appended = true;
    }
    else if ((header.flags & CEntryHeader::FlagAlias) == 0)
    {
        // The source was known from before, so its time is brought up to date before Enter
        // compares it.
        m_sources[source].time = fileTime;
    }
    info.source = source;
    if (!Enter(name, info))
    {
        // Only a source appended just now is taken back; an older one may still be used by other
        // records.
        if (appended)
            DropLastSource();
        return;
    }
    // Comes after Enter, so the directory of an archive that lost its name is never read.
    if (header.typeWord == kArchiveTypeWord && (header.flags & CEntryHeader::FlagAlias) == 0)
        ReadArchive(name, mapped, header, fileTime, source);
}

void CSWDFileSystem::ReadArchive(const char* name, const std::string& physical, const CEntryHeader& header,
                                 uint64_t fileTime, int32_t source)
{
    CArchiveDirectory directory;
    if (!directory.ReadFile(physical.c_str(), (header.flags & CEntryHeader::FlagCompressed) != 0, header.bodyOffset))
    {
        TraceLog("File system: archive %s is taken out: %s\n", physical.c_str(), directory.problem);
        Remove(name);
        return;
    }
    // The archive itself competed with its file time; its entries compete with the time from the
    // directory. This must therefore be set before the first Enter below.
    m_sources[source].time = directory.time;
    for (const CArchiveDirectory::Entry& entry : directory.entries)
    {
        CSWDFileInfo info;
        info.flags = entry.flags;
        info.offset = static_cast<int32_t>(entry.offset);
        info.size = static_cast<int32_t>(entry.size);
        info.displayName = entry.displayName;
        info.typeWord = entry.typeWord;
        if (entry.hasGuid)
            info.guid.Adopt(new CSWDFileGuid(CGuid::FromBytes(entry.guid)));
        info.source = source;
        bool appended = false;
        if ((entry.flags & CEntryHeader::FlagAlias) != 0)
        {
            // An alias entry takes the source of its target in place of the archive's. A target
            // seen for the first time is appended with the archive's file time.
            info.source = FindSource(entry.alias);
            if (info.source < 0)
            {
                info.source = AppendSource(entry.alias, fileTime);
                appended = true;
            }
        }
        // Enter runs for each entry, and its result decides whether a source appended for this
        // entry is dropped again.
        if (!Enter(entry.name, info) && appended)
            DropLastSource();
    }
}

void CSWDFileSystem::RegisterProgramFile(const char* programName, const char* displayName, const char* guidText,
                                         uint32_t typeWord)
{
    CSWDFileInfo info;
    info.displayName = displayName;
    info.typeWord = typeWord;
    info.guid.Adopt(new CSWDFileGuid(ParseGuid(guidText)));
    // Time 0 makes this the oldest source, so a file with a real time added later under the same
    // name wins it.
    info.source = AppendSource(platform::GetProgramFilePath().c_str(), 0);
    // Insert bypasses the time rules, which would drop a record of time 0 if the data path had
    // already supplied this name.
    Insert(programName, info);
}

// ---- look-ups

const char* CSWDFileSystem::LookupAt(const char* name, CSWDFileInfo& info, int depth) const
{
    const Node* node = FindNode(name);
    if (node == nullptr)
        return nullptr;
    // Overwritten at each step of an alias chain, so on success the caller gets the record of the
    // final file, not that of the alias. After a failure it may hold a record from along the way.
    info = node->info;
    if (info.source < 0 || info.source >= static_cast<int32_t>(m_sources.size()))
        return nullptr;
    // Points into the source list, so the result should be used before sources are added or
    // dropped.
    const char* path = m_sources[info.source].path.c_str();
    if (!info.IsAlias())
        return path;
    // Ends chains that lead back to themselves, such as two aliases naming each other, with a
    // failed look-up.
    if (depth >= kMaxAliasDepth)
        return nullptr;
    if (path[0] == '>')
    {
        // Goes through the identity table instead of looking for a name starting with ">", so the
        // target is found under whatever name it now has.
        const auto found = m_guids.find(KeyOf(ParseGuid(path + 1)));
        if (found == m_guids.end())
            return nullptr;
        return LookupAt(found->second, info, depth + 1);
    }
    return LookupAt(path, info, depth + 1);
}

const char* CSWDFileSystem::Lookup(const char* name, CSWDFileInfo& info) const
{
    return name != nullptr ? LookupAt(name, info, 0) : nullptr;
}

// Follows aliases just as LookupAt does, but needs no record copy. 0 stands for an unknown name, a
// broken alias or a chain that is too long.
uint64_t CSWDFileSystem::GetFileTimeAt(const char* name, int depth) const
{
    const Node* node = FindNode(name);
    if (node == nullptr)
        return 0;
    const CSWDFileInfo& info = node->info;
    if (info.source < 0 || info.source >= static_cast<int32_t>(m_sources.size()))
        return 0;
    if (!info.IsAlias())
        return m_sources[info.source].time;
    if (depth >= kMaxAliasDepth)
        return 0;
    const char* path = m_sources[info.source].path.c_str();
    if (path[0] == '>')
    {
        const auto found = m_guids.find(KeyOf(ParseGuid(path + 1)));
        return found != m_guids.end() ? GetFileTimeAt(found->second, depth + 1) : 0;
    }
    return GetFileTimeAt(path, depth + 1);
}

uint64_t CSWDFileSystem::GetFileTime(const char* name) const
{
    return name != nullptr ? GetFileTimeAt(name, 0) : 0;
}

uint64_t CSWDFileSystem::GetFileTimeByGuid(const CGuid& guid) const
{
    const auto found = m_guids.find(KeyOf(guid));
    return found != m_guids.end() ? GetFileTime(found->second) : 0;
}

// The output is emptied when the identity is unknown, so a former value does not survive.
CStr& CSWDFileSystem::GetNameByGuid(CStr& out, const CGuid& guid) const
{
    const auto found = m_guids.find(KeyOf(guid));
    out = found != m_guids.end() ? found->second : CStr();
    return out;
}

void CSWDFileSystem::SetGuid(const char* name, const CGuid& guid)
{
    Node* node = FindNode(name);
    if (node == nullptr || node->info.IsAlias() || !node->info.guid)
        return;
    UnmapGuid(node->info);
    // A new object is adopted and the old one is left unchanged, so record copies handed out
    // earlier keep the identity they were given.
    node->info.guid.Adopt(new CSWDFileGuid(guid));
    m_guids[KeyOf(guid)] = node->name;
}

CStr& CSWDFileSystem::GetPhysicalPath(CStr& out, const char* name) const
{
    CSWDFileInfo info;
    const char* path = Lookup(name, info);
    // An archive entry has no physical file of its own, so it yields an empty path even though
    // Lookup returns the path of its archive.
    out = (path != nullptr && !info.IsArchiveEntry()) ? path : "";
    return out;
}

CStr& CSWDFileSystem::GetArchiveName(CStr& out, const char* name) const
{
    out = "";
    const Node* node = FindNode(name);
    if (node == nullptr || !node->info.IsArchiveEntry())
        return out;
    // The archive's own record shares the entry's source but has size -1. Aliases are not
    // followed, because the name is looked up directly.
    for (const Node* candidate : NodesInSearchOrder())
    {
        if (candidate->info.source == node->info.source && !candidate->info.IsArchiveEntry())
        {
            out = candidate->name;
            break;
        }
    }
    return out;
}

// ---- removal

void CSWDFileSystem::Remove(const char* name)
{
    const Node* node = FindNode(name);
    if (node == nullptr)
        return;
    // An archive goes together with its entries, which could not be read without it.
    if (node->info.typeWord == kArchiveTypeWord)
    {
        RemoveSourceEntries(node->info.source);
        return;
    }
    UnmapGuid(node->info);
    EraseName(name);
}

void CSWDFileSystem::RemoveDirectory(const char* folder)
{
    std::string prefix = folder != nullptr ? folder : "";
    // The closing separator keeps the folder "map" from also matching "maps\x.dat".
    if (!EndsWithSeparator(prefix))
        prefix += '\\';
    for (auto it = m_names.begin(); it != m_names.end();)
    {
        if (!it->second.info.IsArchiveEntry() && StartsWithNoCase(it->second.name, prefix.c_str()))
        {
            UnmapGuid(it->second.info);
            it = m_names.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

int CSWDFileSystem::DeleteFile(const char* name)
{
    if (!IsSafeRelativeName(name))
    {
        TraceLog("File system: refused to delete \"%s\"\n", name != nullptr ? name : "");
        return 0;
    }
    CSWDFileInfo info;
    const char* path = Lookup(name, info);
    if (path == nullptr)
        return 0;
    // For an archive entry the path is that of the whole archive, so only the record is removed
    // and the archive stays on disk.
    if (!info.IsArchiveEntry())
        platform::DeleteFile(platform::MapPath(path));
    Remove(name);
    return 1;
}

// ---- searches

std::vector<const CSWDFileSystem::Node*> CSWDFileSystem::NodesInSearchOrder() const
{
    // The order of a chained table of 503 buckets that puts new names at the head of their chain.
    std::vector<std::pair<uint64_t, const Node*>> keyed;
    keyed.reserve(m_names.size());
    for (const auto& [key, node] : m_names)
    {
        const uint64_t bucket = HashNoCase(node.name) % static_cast<uint32_t>(kNameBuckets);
        // The bucket fills the high bits and the inverted sequence the low 48. Of two names in one
        // bucket with sequences 5 and 9, the one with 9 gets the smaller key and comes first.
        keyed.emplace_back(bucket << 48 | (0xFFFFFFFFFFFFull - (node.sequence & 0xFFFFFFFFFFFFull)), &node);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Node*> nodes;
    nodes.reserve(keyed.size());
    for (const auto& entry : keyed)
        nodes.push_back(entry.second);
    return nodes;
}

// The matching names are copied when the search starts, so files may be added or removed while it
// runs; a name may thus be returned after its file has gone. No match closes the search and gives
// -1.
int CSWDFileSystem::FindFirst(const char* pattern, CStr& out)
{
    Search search;
    for (const Node* node : NodesInSearchOrder())
    {
        if (MatchWildcard(node->name, pattern))
            search.names.push_back(node->name);
    }
    m_searches.push_back(std::move(search));
    const int handle = static_cast<int>(m_searches.size()) - 1;
    if (FindNext(handle, out) != 0)
    {
        FindClose(handle);
        return -1;
    }
    return handle;
}

// Returns 0 with a name, -1 when the names are used up and -2 for a handle that is not open.
// Reaching the end does not close the search.
int CSWDFileSystem::FindNext(int handle, CStr& out)
{
    if (handle < 0 || handle >= static_cast<int>(m_searches.size()) || m_searches[handle].closed)
        return -2;
    Search& search = m_searches[handle];
    if (search.next >= search.names.size())
        return -1;
    out = search.names[search.next++];
    return 0;
}

int CSWDFileSystem::FindClose(int handle)
{
    if (handle < 0 || handle >= static_cast<int>(m_searches.size()) || m_searches[handle].closed)
        return -2;
    m_searches[handle].closed = true;
    m_searches[handle].names.clear();
    // Handles are indexes, so only closed searches at the end can be dropped. With 0, 1 and 2
    // open, closing 1 merely marks it, and closing 2 then removes both while 0 stays valid.
    while (!m_searches.empty() && m_searches.back().closed)
        m_searches.pop_back();
    return -1;
}

CStr& CSWDFileSystem::MakeFreeFileName(CStr& out, const char* pattern)
{
    const std::string text = pattern != nullptr ? pattern : "";
    std::vector<size_t> positions;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '?')
            positions.push_back(i);
    }
    std::vector<std::string> found;
    CStr name;
    for (int handle = FindFirst(text.c_str(), name); handle >= 0;)
    {
        const std::string candidate = name.c_str();
        // The positions were taken from the pattern, so they can be applied only to a name of the
        // same length.
        if (candidate.size() == text.size())
        {
            std::string digits;
            for (size_t at : positions)
                digits += candidate[at];
            if (digits.empty() || digits[0] != '!')
                found.push_back(digits);
        }
        if (FindNext(handle, name) != 0)
        {
            FindClose(handle);
            break;
        }
    }
    std::string number(positions.size(), '0');
    if (!found.empty())
    {
        // The strings have equal length, so for digits the text order is the numeric order and
        // leading zeros need no conversion.
        number = *std::max_element(found.begin(), found.end());
        // Adds one from the right with carry: in "09" the 9 becomes 0, then the 0 becomes 1,
        // giving "10".
        for (size_t i = number.size(); i-- > 0;)
        {
            if (number[i] != '9')
            {
                ++number[i];
                break;
            }
            number[i] = '0';
        }
    }
    std::string result = text;
    for (size_t i = 0; i < positions.size(); ++i)
        result[positions[i]] = number[i];
    out = result.c_str();
    return out;
}

// ---- copies

int CSWDFileSystem::CopyFile(const char* destination, const char* source)
{
    if (!IsSafeRelativeName(destination) || m_outputFolder.IsEmpty())
    {
        TraceLog("File system: refused to copy to \"%s\"\n", destination != nullptr ? destination : "");
        return 0;
    }
    CSWDFileInfo info;
    const char* path = Lookup(source, info);
    if (path == nullptr)
        return 0;
    const std::string target = OutputPath(destination);
    CreateParentFolders(target);
    if (!info.IsArchiveEntry())
    {
        if (!platform::CopyFile(platform::MapPath(path), target, true))
            return 0;
        // Enters the copy into the table, so that it can be looked up under its new name at once.
        AddFile(m_outputFolder, destination);
        return 1;
    }
    const uint32_t kind = info.flags & 0x07;
    // With the kinds 0, 3 and 7 the bytes are copied raw; 1, 2, 4, 5 and 6 go through the decoding
    // copy below.
    if (kind == 0 || (kind & 0x03) == 0x03)
    {
        // Stored bytes copied as they are.
        CFileStream in(path, CStream::ModeRead, info.offset, info.size);
        CFileStream out(target.c_str(), CStream::ModeWrite);
        uint8_t chunk[16384];
        for (int32_t left = info.size; left > 0 && in.IsGood() && out.IsGood();)
        {
            const int32_t count = left < 16384 ? left : 16384;
            in.read(chunk, count);
            out.write(chunk, count);
            left -= count;
        }
        const bool good = in.IsGood() && out.IsGood();
        in.Close();
        // Closed before the result is judged, so both streams are closed on failure too, and an
        // error that shows up only at closing still counts. AddFile must come after this, as it
        // reads the file back.
        const bool closed = out.Close() != 0;
        if (!good || !closed)
            return 0;
        AddFile(m_outputFolder, destination);
        return 1;
    }
    // Decoded copy; written compressed or as text when the entry asks for it.
    CSWDFile in(source, CStream::ModeRead);
    uint32_t flags = CStream::ModeWrite;
    if ((info.flags & 0x04) != 0)
        flags |= CStream::ModeText;
    if ((info.flags & 0x02) != 0)
        flags |= 0x6000;
    CSWDFile out(destination, flags);
    uint8_t chunk[16384];
    while (in.IsGood() && out.IsGood())
    {
        int32_t count = 0;
        in.ReadSome(chunk, sizeof chunk, count);
        // A read may deliver bytes and reach the end at the same time, so what arrived is written
        // before the state is tested again.
        if (count > 0)
            out.write(chunk, count);
    }
    // The loop also ends on errors; only the end state of the input shows that the entry was read
    // completely.
    if (in.GetState() == CStream::StateEnd && out.IsGood())
    {
        in.Close();
        return out.Close() != 0 ? 1 : 0;
    }
    // Set before closing, so that Close meets a stream already marked as failed and not one that
    // looks complete.
    out.SetState(CStream::StateFailure);
    in.Close();
    out.Close();
    return 0;
}
