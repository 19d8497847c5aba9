/*
 * Owns one POSIX descriptor and reads, writes and seeks through it. A descriptor of -1 means
 * closed; Open, Close and the moves maintain this, so a descriptor has one owner and is closed
 * once. The other methods test for it and report failure as -1 or false.
 */
#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform
{

File::~File()
{
    Close();
}

// Leaves -1 in the source, so its destructor does not close the descriptor that moved here.
File::File(File&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

File& File::operator=(File&& other) noexcept
{
    // Without this test, moving a file onto itself would close it.
    if (this != &other)
    {
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

bool File::Open(const char* path, FileAccess access)
{
    // The earlier file is closed even when the new path is then refused.
    Close();
    if (path == nullptr || *path == '\0')
        return false;
    int flags = O_CLOEXEC;
    switch (access)
    {
        case FileAccess::Read:
            // A named pipe must not hold the program at the open; it is refused below.
            flags |= O_RDONLY | O_NONBLOCK;
            break;
        case FileAccess::WriteTruncate:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case FileAccess::WriteKeep:
            // Without O_TRUNC, writing starts at the beginning and old bytes beyond the written
            // range remain.
            flags |= O_WRONLY | O_CREAT;
            break;
    }
    int descriptor;
    do
        descriptor = ::open(path, flags, 0644);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return false;
    // Only regular files are read (folders, pipes and devices would never end or never answer); folders are never
    // written.
    struct stat info;
    // Examines the open descriptor rather than the path, so the file checked is the one that will
    // be used.
    if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) ||
        (access == FileAccess::Read && !S_ISREG(info.st_mode)))
    {
        ::close(descriptor);
        return false;
    }
    // Only regular files stay open for reading, and they ignore O_NONBLOCK: it is left set.
    m_descriptor = descriptor;
    return true;
}

bool File::Close()
{
    if (m_descriptor < 0)
        return false;
    // Not retried after EINTR: Linux has already released the descriptor, and its number may by
    // then belong to a file opened by another thread.
    int result = ::close(m_descriptor);
    m_descriptor = -1;
    return result == 0;
}

int64_t File::Read(void* buffer, int64_t count)
{
    if (m_descriptor < 0 || count < 0)
        return -1;
    ssize_t done;
    do
        done = ::read(m_descriptor, buffer, static_cast<size_t>(count));
    while (done < 0 && errno == EINTR);
    // May be less than count; 0 means the end of the file.
    return done;
}

int64_t File::Write(const void* buffer, int64_t count)
{
    if (m_descriptor < 0 || count < 0)
        return -1;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    int64_t total = 0;
    while (total < count)
    {
        ssize_t done = ::write(m_descriptor, bytes + total, static_cast<size_t>(count - total));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        total += done;
    }
    // An error after some progress returns the bytes written so far: 4096 of 10000 gives 4096, so
    // callers must compare with count. -1 means nothing was written.
    return total > 0 || count == 0 ? total : -1;
}

bool File::Seek(int64_t position)
{
    return m_descriptor >= 0 && position >= 0 && ::lseek(m_descriptor, position, SEEK_SET) == position;
}

bool File::SeekRelative(int64_t delta)
{
    return m_descriptor >= 0 && ::lseek(m_descriptor, delta, SEEK_CUR) >= 0;
}

int64_t File::Size() const
{
    struct stat info;
    if (m_descriptor < 0 || ::fstat(m_descriptor, &info) != 0)
        return -1;
    return info.st_size;
}

bool File::Sync()
{
    // fdatasync flushes the data and the size needed to read it back, but may leave out times.
    return m_descriptor >= 0 && ::fdatasync(m_descriptor) == 0;
}

bool CreateOneDirectory(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    if (::mkdir(path, 0755) == 0)
        return true;
    struct stat info;
    // An existing folder, or a link to one, counts as success. Missing parents are not created, so
    // they make this fail.
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace platform
