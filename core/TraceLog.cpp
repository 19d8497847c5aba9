/*
 * Collects trace text and sends it to a file, to standard error or nowhere, depending on one mode
 * variable. Text passes from TraceLogText through Emit, which writes to the file or, while none
 * can be opened, keeps the bytes in a fixed buffer that EnsureOpen writes out first once a file
 * opens. The mode, paths, buffer and file object are shared and guarded by g_mutex; the public
 * functions take it, and the helpers that touch this state expect it to be held.
 */
#include "core/TraceLog.h"

#include "core/CFileStream.h"
#include "core/Memory.h"
#include "platform/ComputerName.h"
#include "platform/Diagnostics.h"
#include "platform/Environment.h"
#include "platform/File.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace
{

constexpr size_t PathSize = 4096;
constexpr size_t PendingSize = 64 * 1024;

// OpenTraceLog moves Waiting to Writing and CloseTraceLog moves it back. Neither of them leaves
// Discarding or StandardError.
enum class TraceMode
{
    Waiting, // no folder yet: lines wait in memory
    Writing, // a file name is known; the file is opened (again) when needed
    Discarding,
    StandardError // tools: lines go to standard error, no file is written
};

// Plain static storage only: the log must work from the first static initialiser to the last static destructor.
std::mutex g_mutex;
// Raw bytes for the file object, which TraceFile builds on first use. Its destructor is not run,
// so static destructors that run late can still log.
alignas(platform::File) unsigned char g_fileStorage[sizeof(platform::File)];
platform::File* g_file = nullptr;
TraceMode g_mode = TraceMode::Waiting;
char g_folder[PathSize];
char g_path[PathSize];
char g_pending[PendingSize];
size_t g_pendingSize = 0;

platform::File& TraceFile()
{
    if (g_file == nullptr)
        g_file = new (g_fileStorage) platform::File();
    return *g_file;
}

// Bytes beyond the free room are dropped, so the earliest text survives: with 10 bytes free and 30
// arriving, the first 10 are kept.
void Keep(const char* bytes, size_t count)
{
    size_t room = PendingSize - g_pendingSize;
    if (count > room)
        count = room;
    std::memcpy(g_pending + g_pendingSize, bytes, count);
    g_pendingSize += count;
}

bool EnsureOpen()
{
    platform::File& file = TraceFile();
    if (file.IsOpen())
        return true;
    // A failed open leaves the mode at Writing, so the next text tries again and meanwhile goes to
    // the buffer.
    if (g_mode != TraceMode::Writing || !file.Open(g_path, platform::FileAccess::WriteTruncate))
        return false;
    // Waiting text goes out before the caller writes its own, which keeps the lines in order.
    if (g_pendingSize > 0)
        file.Write(g_pending, static_cast<int64_t>(g_pendingSize));
    g_pendingSize = 0;
    return true;
}

void Emit(const char* bytes, size_t count)
{
    if (g_mode == TraceMode::Discarding || count == 0)
        return;
    if (g_mode == TraceMode::StandardError)
    {
        // Tools show the lines as text: without the carriage returns of the file form.
        for (size_t i = 0; i < count; ++i)
        {
            if (bytes[i] != '\r')
                std::fputc(bytes[i], stderr);
        }
        return;
    }
    if (EnsureOpen())
        TraceFile().Write(bytes, static_cast<int64_t>(count));
    else
        Keep(bytes, count);
}

// The first variable that is set wins; with only HOME set to /home/user the result is
// /home/user/.local/share/tarnhelve/. With none set it stays empty, which means the current
// folder.
std::string DefaultFolder()
{
    std::string folder;
    if (auto output = platform::GetEnvironmentValue("TARNHELVE_OUTPUT_DIR"))
        folder = *output;
    else if (auto data = platform::GetEnvironmentValue("XDG_DATA_HOME"))
        folder = *data + "/tarnhelve";
    else if (auto home = platform::GetEnvironmentValue("HOME"))
        folder = *home + "/.local/share/tarnhelve";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string PlatformFolder(const char* folder)
{
    std::string result = folder != nullptr ? folder : "";
    for (char& c : result)
    {
        if (c == '\\')
            c = '/';
    }
    // An empty folder gets no slash, since "/" alone would mean the root instead of the current
    // folder.
    if (!result.empty() && result.back() != '/')
        result += '/';
    return result;
}

// Chooses the file; the lock is held.
void UseFolder(const std::string& folder)
{
    std::string path = folder + platform::GetComputerName() + "-Trace.txt";
    // The sizes must stay below PathSize to leave room for the terminator. A path that is too long
    // changes nothing: the mode and the present file stay.
    if (folder.size() >= PathSize || path.size() >= PathSize)
        return;
    // Opening empties the file, so choosing the same one again must not reopen it.
    if (g_mode == TraceMode::Writing && std::strcmp(g_path, path.c_str()) == 0)
        return;
    // Closed before the path changes; EnsureOpen would otherwise find the old file open and go on
    // writing there.
    TraceFile().Close();
    std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    // Must be set before EnsureOpen, which opens a file only in this mode.
    g_mode = TraceMode::Writing;
    CreateDirectories(g_path);
    EnsureOpen();
}

// Lines still waiting when the process ends go to the default folder, and so do lines of later static destructors.
struct FlushAtExit
{
    ~FlushAtExit()
    {
        std::lock_guard lock(g_mutex);
        if (g_mode == TraceMode::Waiting && g_pendingSize > 0)
            UseFolder(DefaultFolder());
    }
} g_flushAtExit;

// Running out of memory is reported in the trace log from the first allocation on.
struct InstallOutOfMemorySink
{
    InstallOutOfMemorySink()
    {
        SetOutOfMemorySink(&TraceLogOutOfMemory);
        platform::SetDiagnosticSink(&TraceLogText);
    }
} g_installOutOfMemorySink;

} // namespace

void TraceLogText(const char* text)
{
    if (text == nullptr)
        return;
    std::lock_guard lock(g_mutex);
    // A fixed buffer on the stack, because this also runs when memory has run out.
    char chunk[1024];
    size_t used = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        // One character can take two bytes, as LF becomes CR LF, so room for two is ensured before
        // each.
        if (used + 2 > sizeof(chunk))
        {
            Emit(chunk, used);
            used = 0;
        }
        if (*c == '\n')
            chunk[used++] = '\r';
        chunk[used++] = *c;
    }
    Emit(chunk, used);
}

void TraceLogOutOfMemory(const char* text)
{
    TraceLogText(text);
    bool written;
    {
        // Taken only after TraceLogText has returned: that function locks the same mutex, which
        // cannot be locked twice by one thread.
        std::lock_guard lock(g_mutex);
        written = TraceFile().IsOpen();
    }
    if (!written && text != nullptr)
        std::fputs(text, stderr);
}

void OpenTraceLog(const char* folder)
{
    std::string platformFolder = PlatformFolder(folder);
    std::lock_guard lock(g_mutex);
    if (g_mode != TraceMode::Discarding && g_mode != TraceMode::StandardError)
        UseFolder(platformFolder);
}

void CloseTraceLog()
{
    std::lock_guard lock(g_mutex);
    if (g_mode == TraceMode::StandardError)
        return;
    TraceFile().Close();
    // If the mode stayed at Writing, the next line would reopen the file and empty it.
    if (g_mode == TraceMode::Writing)
        g_mode = TraceMode::Waiting;
}

void TraceLogToStandardError()
{
    std::lock_guard lock(g_mutex);
    TraceFile().Close();
    // Set before the waiting text is emitted, because Emit picks the destination by mode.
    g_mode = TraceMode::StandardError;
    if (g_pendingSize > 0)
        Emit(g_pending, g_pendingSize);
    g_pendingSize = 0;
}

void DiscardTraceLog()
{
    std::lock_guard lock(g_mutex);
    TraceFile().Close();
    g_mode = TraceMode::Discarding;
    g_pendingSize = 0;
}

std::string GetLogFolder()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_mode == TraceMode::Writing)
            return g_folder;
    }
    return DefaultFolder();
}

bool GetChosenLogFolder(std::string& folder)
{
    std::lock_guard lock(g_mutex);
    if (g_mode != TraceMode::Writing)
        return false;
    // Unlike GetLogFolder, this does not fall back to the default folder; on false the caller's
    // string is left untouched.
    folder = g_folder;
    return true;
}
