#pragma once

#include "core/CGuid.h"
#include "core/CSWDFileInfo.h"
#include "core/CStr.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CEntryHeader;

// The virtual file system: one case-insensitive name space over loose files under the data roots, files written
// into the output folder, the entries of .wd archives and the program file. Names use backslashes between
// folders. When two sources offer a name the newer one wins; a displaced file with an identity of its own stays
// reachable as ">" + its identity text.
class CSWDFileSystem
{
public:
    static constexpr uint32_t kArchiveTypeWord = 0x02004457;
    static constexpr int32_t kNameBuckets = 503;
    static constexpr int kMaxAliasDepth = 16;
    static constexpr int kMaxFolderDepth = 32;

    // An empty file system with no output folder.
    CSWDFileSystem();
    // The program's file system: reads the output folder and the data path from the settings sub-key (nothing
    // when it is empty), adds the data path and registers the program file under its name.
    CSWDFileSystem(const char* programName, const char* displayName, const char* guidText, uint32_t typeWord,
                   const char* subKey, const char* dataPathValue, const char* outputFolderValue);
    CSWDFileSystem(const CSWDFileSystem&) = delete;
    CSWDFileSystem& operator=(const CSWDFileSystem&) = delete;

    // The file system the program's files go through: the one set with SetInstance, else the program's own,
    // built on first use from the settings.
    static CSWDFileSystem& Instance();
    static void SetInstance(CSWDFileSystem* fileSystem);

    // Adds every file named by a ";"-separated list of "root|pattern" items (or "X:/pattern" with a drive root).
    void AddFiles(const char* list);
    void AddPattern(const char* root, const char* pattern);
    // Registers root + "\" + name under name, reading its entry header and, for an archive, its directory.
    void AddFile(const char* root, const char* name);
    void RegisterProgramFile(const char* programName, const char* displayName, const char* guidText, uint32_t typeWord);

    // The physical path of a registered file (valid while the file system is unchanged) and its record; null when
    // the name is unknown or an alias leads nowhere.
    const char* Lookup(const char* name, CSWDFileInfo& info) const;
    uint64_t GetFileTime(const char* name) const;
    uint64_t GetFileTimeByGuid(const CGuid& guid) const;
    CStr& GetNameByGuid(CStr& out, const CGuid& guid) const;
    void SetGuid(const char* name, const CGuid& guid);
    CStr& GetPhysicalPath(CStr& out, const char* name) const;
    CStr& GetArchiveName(CStr& out, const char* name) const;

    void Remove(const char* name);
    void RemoveDirectory(const char* folder);
    int DeleteFile(const char* name);

    int FindFirst(const char* pattern, CStr& out);
    int FindNext(int handle, CStr& out);
    int FindClose(int handle);

    int CopyFile(const char* destination, const char* source);
    CStr& MakeFreeFileName(CStr& out, const char* pattern);

    // The folder every written file goes to, ending with a separator (empty until set).
    const CStr& GetOutputFolder() const { return m_outputFolder; }
    void SetOutputFolder(const char* folder);

    int32_t GetFileCount() const { return static_cast<int32_t>(m_names.size()); }

    // True for a relative name that stays inside the folder it is joined to: not empty, not absolute, no drive,
    // no ".." component. Names of files that are written, copied or deleted must pass.
    static bool IsSafeRelativeName(const char* name);

private:
    struct Node
    {
        CStr name;
        CSWDFileInfo info;
        uint64_t sequence = 0; // insertion order, for the search order
    };
    struct Source
    {
        CStr path;
        uint64_t time = 0;
    };
    struct Search
    {
        std::vector<CStr> names;
        size_t next = 0;
        bool closed = false;
    };
    using GuidKey = std::array<uint8_t, 16>;
    // Names and paths compare ignoring the case of A-Z; look-ups by a plain text allocate nothing.
    struct NoCaseHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept;
    };
    struct NoCaseEqual
    {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };

    const Node* FindNode(const char* name) const;
    Node* FindNode(const char* name);
    const char* LookupAt(const char* name, CSWDFileInfo& info, int depth) const;
    uint64_t GetFileTimeAt(const char* name, int depth) const;
    uint64_t SourceTime(int32_t source) const;
    int32_t FindSource(const char* path) const;
    int32_t AppendSource(const char* path, uint64_t time);
    void DropLastSource();
    void UnmapGuid(const CSWDFileInfo& info);
    void EraseName(const char* name);
    void Insert(const char* name, const CSWDFileInfo& info);
    bool Enter(const char* name, const CSWDFileInfo& info);
    void RemoveSourceEntries(int32_t source);
    void AddMatches(const std::string& root, const std::string& pattern, int depth);
    void ReadArchive(const char* name, const std::string& physical, const CEntryHeader& header, uint64_t fileTime,
                     int32_t source);
    std::vector<const Node*> NodesInSearchOrder() const;
    std::string OutputPath(const char* name) const;

    std::unordered_map<std::string, Node, NoCaseHash, NoCaseEqual> m_names;
    std::map<GuidKey, CStr> m_guids;
    std::vector<Source> m_sources;
    std::unordered_map<std::string, int32_t, NoCaseHash, NoCaseEqual> m_sourceIndex; // path -> first source
    std::vector<Search> m_searches;
    CStr m_outputFolder;
    uint64_t m_nextSequence = 0;
};
