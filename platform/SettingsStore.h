#pragma once

#include "platform/SettingsDocument.h"
#include "platform/SettingsValue.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace platform
{

// A settings file on disk (see SettingsDocument for its form). Reads follow changes other processes make to the
// file; a write takes the file's lock ("<file>.lock"), reads the file afresh, changes it and replaces it atomically
// (temporary file and rename), so concurrent writers lose nothing and a crash never leaves half a file.
//
// The user's file (read and write): TARNHELVE_USER_SETTINGS, else $XDG_CONFIG_HOME/tarnhelve/settings.ini
// (~/.config when XDG_CONFIG_HOME is unset). The machine-wide file (read only): TARNHELVE_MACHINE_SETTINGS, else
// settings.ini in the program's own folder when it exists, else /etc/tarnhelve/settings.ini.
class SettingsStore
{
public:
    SettingsStore(std::string path, bool writable);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::string& Path() const { return m_path; }
    bool IsWritable() const { return m_writable; }

    bool Query(std::string_view keyPath, std::string_view name, SettingsValue& value);
    // False when the store is read only, the names cannot be stored or the file cannot be written.
    bool Set(std::string_view keyPath, std::string_view name, const SettingsValue& value);
    bool Remove(std::string_view keyPath, std::string_view name);
    bool CreateKey(std::string_view keyPath);
    bool HasKey(std::string_view keyPath);

    // The stores of the files named above; the environment is looked at on every call, so a changed variable
    // yields the store of the new file (stores live until the process ends).
    static SettingsStore& User();
    static SettingsStore& Machine();
    static std::string UserFilePath();
    static std::string MachineFilePath();

    // Files larger than this are refused rather than read or replaced.
    static constexpr int64_t kMaxFileSize = 4 * 1024 * 1024;

private:
    struct FileSignature
    {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileSignature&) const = default;
    };

    bool Refresh(); // caller holds m_mutex
    bool ReadFile(SettingsDocument& document, FileSignature& signature);
    template <class Change>
    bool Modify(Change change);

    std::string m_path;
    bool m_writable;
    std::mutex m_mutex;
    SettingsDocument m_document;
    FileSignature m_signature;
    int64_t m_loadedAtNs = 0; // wall-clock time of the last read
    bool m_loaded = false;
    bool m_readable = false;
    bool m_refusalReported = false; // the file's refusal was reported once already
};

} // namespace platform
