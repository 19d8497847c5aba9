#pragma once

#include <string>
#include <string_view>

namespace platform
{

// A lock held by one process at a time, named like the program's single-instance mutex: an flock on the file
// "<name>.lock" in the lock folder. The lock ends with the object or with the process, however it ends.
// Lock folder: TARNHELVE_LOCK_DIR, else $XDG_RUNTIME_DIR, else a private folder /tmp/tarnhelve-<uid>.
class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result
    {
        Acquired,       // this object holds the lock now
        HeldByAnother,  // another holder has it
        FolderUnusable, // the lock folder or file cannot be used; problem says why
    };
    // Takes the lock when it is free.
    Result TryAcquire(std::string_view name, std::string& problem);
    // True when this object now holds the lock.
    bool Acquire(std::string_view name);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    static std::string LockFolder();

private:
    int m_fd = -1;
};

} // namespace platform
