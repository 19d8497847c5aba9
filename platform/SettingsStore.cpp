/*
 * Answers queries from a cached copy of a settings file and makes changes by reading the file
 * afresh, editing it and replacing it. Query and HasKey go through Refresh, which parses the file
 * again when its signature differs or is too recent to rely on. Set, Remove and CreateKey pass a
 * callback to Modify, which takes the store's mutex against other threads and a lock file against
 * other processes. User and Machine hand out one shared store per path, and only the user's can be
 * written.
 */
#include "platform/SettingsStore.h"

#include "platform/Diagnostics.h"
#include "platform/Environment.h"
#include "platform/FileReplace.h"
#include "platform/SystemInfo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform
{

namespace
{

std::string HomeFolder()
{
    if (auto home = GetEnvironmentValue("HOME"))
        return *home;
    struct passwd entry = {};
    struct passwd* result = nullptr;
    // pw_dir points into this buffer, so it is copied into the returned string. An entry that does
    // not fit makes the call fail, and the root folder is used.
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result != nullptr && entry.pw_dir)
        return entry.pw_dir;
    return "/";
}

// "/etc/a.ini" gives "/etc", "/a.ini" gives "/" and "a.ini" gives ".". The last two results are
// their own parents, which ends the recursion in MakeFolders.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool FileExists(const std::string& path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Creates the folder and the missing folders above it (new folders private to the user).
bool MakeFolders(const std::string& folder)
{
    struct stat info = {};
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    // Another process may create the folder between the check and this call, so EEXIST counts as
    // success.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes through a symbolic link to its target, so that a linked settings file stays linked.
std::string ResolveTarget(const std::string& path)
{
    struct stat info = {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

// Holds an exclusive lock between processes for as long as the object lives. The constructor waits
// for its turn; callers must ask IsHeld, as opening or locking can fail. The lock file is left on
// disk.
class FileLock
{
public:
    explicit FileLock(const std::string& path)
    {
        // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and with it
        // the lock; O_NOFOLLOW refuses a symbolic link under the lock's name.
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        // A signal can interrupt the wait, which is then taken up again.
        while (flock(m_fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            close(m_fd); // closing the last descriptor releases the lock
    }
    // A copy would close the same descriptor a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Stores are made on first use and never removed, so the references stay good until the program
// ends. Users of one path share its cache and mutex.
SettingsStore& StoreFor(const std::string& path, bool writable)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, std::unique_ptr<SettingsStore>> stores;
    std::lock_guard lock(mutex);
    auto& slot = stores[{path, writable}];
    if (!slot)
        slot = std::make_unique<SettingsStore>(path, writable);
    return *slot;
}

} // namespace

SettingsStore::SettingsStore(std::string path, bool writable) : m_path(std::move(path)), m_writable(writable) {}

std::string SettingsStore::UserFilePath()
{
    if (auto path = GetEnvironmentValue("TARNHELVE_USER_SETTINGS"))
        return *path;
    auto config = GetEnvironmentValue("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, because it would depend on the current folder.
    std::string folder = (config && config->front() == '/') ? *config : HomeFolder() + "/.config";
    return folder + "/tarnhelve/settings.ini";
}

// The variable comes first, then a file beside the program if there is one, then the system
// folder.
std::string SettingsStore::MachineFilePath()
{
    if (auto path = GetEnvironmentValue("TARNHELVE_MACHINE_SETTINGS"))
        return *path;
    std::string program = GetExecutablePath();
    if (!program.empty())
    {
        std::string beside = FolderOf(program) + "/settings.ini";
        if (FileExists(beside))
            return beside;
    }
    return "/etc/tarnhelve/settings.ini";
}

SettingsStore& SettingsStore::User()
{
    return StoreFor(UserFilePath(), true);
}

SettingsStore& SettingsStore::Machine()
{
    return StoreFor(MachineFilePath(), false);
}

// A missing file is a success with an empty document and a signature that says it does not exist;
// other failures return false.
bool SettingsStore::ReadFile(SettingsDocument& document, FileSignature& signature)
{
    signature = {};
    // Without blocking: a named pipe in place of the file must not hold the program.
    int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        document = SettingsDocument();
        return errno == ENOENT || errno == ENOTDIR;
    }
    struct stat info = {};
    // Asking the open descriptor describes the file actually read, even if the path is replaced
    // meanwhile.
    bool ok = fstat(fd, &info) == 0;
    const char* refusal = nullptr;
    if (ok && !S_ISREG(info.st_mode))
        refusal = "it is not a regular file";
    else if (ok && info.st_size > kMaxFileSize)
        refusal = "it is larger than 4 MiB";
    if (refusal != nullptr)
    {
        ok = false;
        // Reported once, not on each query; a file that passes the checks again rearms the report.
        if (!m_refusalReported)
        {
            ReportDiagnostic(("Settings file " + m_path + " is ignored: " + refusal + "\n").c_str());
            m_refusalReported = true;
        }
    }
    else if (ok)
        m_refusalReported = false;
    std::string bytes;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size())
        {
            ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                ok = false;
                break;
            }
            // The file shrank after its size was taken; what was read is kept.
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    close(fd);
    if (!ok)
        return false;
    signature.exists = true;
    signature.device = info.st_dev;
    signature.inode = info.st_ino;
    signature.size = static_cast<uint64_t>(info.st_size);
    signature.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    document = SettingsDocument::Parse(bytes);
    return true;
}

// The caller must hold m_mutex, as the cached document and its signature are replaced here.
bool SettingsStore::Refresh()
{
    FileSignature current;
    struct stat info = {};
    if (stat(m_path.c_str(), &info) == 0)
    {
        current.exists = true;
        current.device = info.st_dev;
        current.inode = info.st_ino;
        current.size = static_cast<uint64_t>(info.st_size);
        current.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    // File times are coarse (a few milliseconds): a file read within that time of its last change could change
    // again without its signature changing, so it is only trusted once it is older than that.
    constexpr int64_t kTimeGranularityNs = 100000000;
    // A file changed at 1000 ms and loaded at 1050 ms is read again on the next query; loaded at
    // 1101 ms, it is kept while its signature stays equal.
    if (m_loaded && current == m_signature && m_loadedAtNs - m_signature.modifiedNs > kTimeGranularityNs)
        return m_readable;
    struct timespec now = {};
    // The time is taken before reading, so a change during the read counts as recent.
    clock_gettime(CLOCK_REALTIME, &now);
    m_loadedAtNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    SettingsDocument document;
    FileSignature signature;
    m_readable = ReadFile(document, signature);
    m_document = m_readable ? std::move(document) : SettingsDocument();
    // An unreadable file is looked at again on the next query.
    m_signature = m_readable ? signature : FileSignature{};
    m_loaded = m_readable;
    return m_readable;
}

bool SettingsStore::Query(std::string_view keyPath, std::string_view name, SettingsValue& value)
{
    std::lock_guard lock(m_mutex);
    if (!Refresh())
        return false;
    const SettingsValue* found = m_document.Find(keyPath, name);
    if (found == nullptr)
        return false;
    // Copied under the lock, because the next Refresh may replace the document that found points
    // into.
    value = *found;
    return true;
}

bool SettingsStore::HasKey(std::string_view keyPath)
{
    std::lock_guard lock(m_mutex);
    return Refresh() && m_document.HasKey(keyPath);
}

// The callback gets the file's present content, not the cached document, so changes made by other
// programs are kept. It returns false to give up without writing.
template <class Change>
bool SettingsStore::Modify(Change change)
{
    if (!m_writable)
        return false;
    std::lock_guard lock(m_mutex);
    // The lock is named after the link's target, so programs that reach the file through different
    // links wait for each other.
    std::string target = ResolveTarget(m_path);
    if (!MakeFolders(FolderOf(target)))
        return false;
    // Held from reading to replacing; otherwise two programs changing different values could undo
    // each other's change.
    FileLock fileLock(target + ".lock");
    if (!fileLock.IsHeld())
        return false;

    SettingsDocument document;
    FileSignature signature;
    if (!ReadFile(document, signature))
        return false; // never replace a file that could not be read
    std::string before = document.Serialize();
    if (!change(document))
        return false;
    std::string after = document.Serialize();
    // An unchanged text is not written, but a missing file is created even when the result is
    // empty.
    if (signature.exists && after == before)
        return true;

    if (!ReplaceFile(target, after))
        return false;
    m_loaded = false; // the next query reads the new file
    return true;
}

bool SettingsStore::Set(std::string_view keyPath, std::string_view name, const SettingsValue& value)
{
    return Modify([&](SettingsDocument& document) { return document.Set(keyPath, name, value); });
}

// Succeeds when the value was not there either, so false means the store is read-only or its file
// could not be locked, read or written.
bool SettingsStore::Remove(std::string_view keyPath, std::string_view name)
{
    return Modify(
        [&](SettingsDocument& document)
        {
            document.Remove(keyPath, name);
            return true;
        });
}

// An existing key leaves the text as it is, so nothing is written; an unusable path gives false.
bool SettingsStore::CreateKey(std::string_view keyPath)
{
    return Modify([&](SettingsDocument& document) { return document.AddKey(keyPath); });
}

} // namespace platform
