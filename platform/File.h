#pragma once

#include <cstdint>

namespace platform
{

enum class FileAccess
{
    Read,          // an existing file, read only
    WriteTruncate, // created or emptied, write only
    WriteKeep      // created when missing, kept otherwise, write only from its start
};

// One open file of the operating system. Paths are in the platform's own form.
class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    bool Open(const char* path, FileAccess access);
    bool Close();
    bool IsOpen() const { return m_descriptor >= 0; }

    // Bytes read (0 at the end of the file), or -1 on an error.
    int64_t Read(void* buffer, int64_t count);
    // Bytes written, or -1 when nothing could be written. Retries partial writes until all is written or an error.
    int64_t Write(const void* buffer, int64_t count);
    bool Seek(int64_t position);
    bool SeekRelative(int64_t delta);
    int64_t Size() const;
    // Commits written data to the disk.
    bool Sync();

private:
    int m_descriptor = -1;
};

// Creates one directory; true when it exists afterwards.
bool CreateOneDirectory(const char* path);

} // namespace platform
