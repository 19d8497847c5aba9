/*
 * Collects what a report header needs ahead of time in static buffers, then writes report text on
 * demand. SetPath and PrepareHeader must run before a fault; without PrepareHeader the header has
 * no program path and shows UTC. The first Write opens the file, puts the header in front and
 * keeps the descriptor in g_fd for later text. The call stack, module and assertion writers format
 * their lines and pass them to Write. After Close, or in a forked child, g_fd is -1 again, so the
 * next Write reopens the file and adds a new header.
 */
#include "platform/CrashReportFile.h"

#include "platform/SystemInfo.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

constexpr size_t kPathCapacity = 4096;

char g_path[kPathCapacity];
char g_program[kPathCapacity];
char g_programTime[64];
// Seconds east of UTC, sampled by PrepareHeader because localtime_r may not be called in a signal
// handler. A daylight saving change after that call does not show in the header.
long g_utcOffset = 0;
int g_fd = -1;
uintptr_t g_programBase = 0;
// The module named last in the current call stack; static, so its 4096 bytes do not burden a small
// signal stack.
char g_lastModule[kPathCapacity];

void CopyText(char* target, const char* source, size_t capacity)
{
    // Stops one short of capacity to leave room for the terminator: with capacity 4, "abcdef"
    // becomes "abc". A null source gives an empty string. Capacity must be at least 1, since the
    // terminator is written regardless.
    size_t i = 0;
    for (; source != nullptr && source[i] != '\0' && i + 1 < capacity; ++i)
        target[i] = source[i];
    target[i] = '\0';
}

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    // At least one string has ended here, so they match only if both have: "lib" and "libc"
    // differ.
    return *a == *b;
}

void WriteRaw(int fd, const char* text, size_t length)
{
    while (length > 0)
    {
        // write may take fewer bytes than asked, so the loop goes on with the rest. A signal
        // before the first byte (EINTR) is retried; other errors drop the remaining text.
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// Creates the folders above the report file (mkdir is safe in a signal handler).
void MakeParentFolders(const char* path)
{
    char folder[kPathCapacity];
    CopyText(folder, path, sizeof folder);
    // Starting after the first character skips a leading slash. "/a/b/c.txt" makes "/a" and
    // "/a/b"; no slash follows the file name, so no folder is made for it. Results are ignored
    // because existing folders fail too, and the caller's second open shows whether it worked.
    for (char* p = folder + 1; *p != '\0'; ++p)
    {
        if (*p != '/')
            continue;
        *p = '\0';
        mkdir(folder, 0755);
        *p = '/';
    }
}

void WriteHeader(int fd)
{
    SafeText line;
    for (int i = 0; i < 66; ++i)
        line.AppendChar('*');
    line.Append("\r\n").Append(g_program).Append("\r\n");
    if (g_programTime[0] != '\0')
        line.Append(g_programTime).Append("\r\n");
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    CrashReportFile::FormatTime(static_cast<int64_t>(now.tv_sec) + g_utcOffset, line);
    line.Append("\r\n").Append(CrashReportFile::kSeparator);
    WriteRaw(fd, line.Data(), line.Length());
}

// The file of the loaded object that holds an address; false when no loaded object holds it.
bool ModuleOf(const void* address, const char*& file, uintptr_t& base)
{
    Dl_info info = {};
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return false;
    // The name belongs to the dynamic loader and stays valid only while the object is loaded.
    file = info.dli_fname;
    base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    // The main program is named as it was started (or not at all): report its full path.
    if (file == nullptr || file[0] == '\0' || (file[0] != '/' && base == g_programBase))
        file = g_program;
    return true;
}

uint32_t FileTimestamp(const char* file)
{
    struct stat info = {};
    if (file == nullptr || file[0] == '\0' || stat(file, &info) != 0)
        return 0;
    // Seconds since 1970 cut to 32 bits; 0 stands for a file whose status cannot be read.
    return static_cast<uint32_t>(info.st_mtime);
}

int FindProgramBase(struct dl_phdr_info* info, size_t, void*)
{
    g_programBase = info->dlpi_addr; // the first object listed is the program itself
    return 1;
}

int WriteModuleLine(struct dl_phdr_info* info, size_t, void*)
{
    const char* file = info->dlpi_name;
    // The loader lists the main program with an empty name.
    if (file == nullptr || file[0] == '\0')
        file = g_program;
    SafeText line;
    line.Append("Module: ").Append(file).Append("    Base: 0x").AppendHex(info->dlpi_addr, 8);
    line.Append("    Timestamp: ").AppendHex(FileTimestamp(file), 8).Append("\r\n");
    CrashReportFile::Write(line);
    // Zero asks dl_iterate_phdr for the next object; FindProgramBase returns 1 to stop at the
    // first.
    return 0;
}

void ForgetFileInChild()
{
    // A forked child keeps the descriptor of its parent's report; its own report starts with its own header.
    if (g_fd >= 0)
        close(g_fd);
    g_fd = -1;
}

} // namespace

void CrashReportFile::SetPath(const char* path)
{
    // Setting the same path again keeps the file open, so no second header appears. Null counts as
    // empty.
    if (std::strcmp(path == nullptr ? "" : path, g_path) == 0)
        return;
    Close();
    CopyText(g_path, path, sizeof g_path);
}

const char* CrashReportFile::GetPath()
{
    return g_path;
}

void CrashReportFile::PrepareHeader()
{
    static bool registered = false;
    if (!registered)
    {
        // A fork handler cannot be unregistered, so the flag keeps repeated calls from adding it
        // again.
        pthread_atfork(nullptr, nullptr, ForgetFileInChild);
        registered = true;
    }
    CopyText(g_program, GetExecutablePath().c_str(), sizeof g_program);
    dl_iterate_phdr(FindProgramBase, nullptr);
    time_t now = time(nullptr);
    struct tm local = {};
    if (localtime_r(&now, &local) != nullptr)
        g_utcOffset = local.tm_gmtoff;
    // Cleared first, so that a failed lookup below leaves the time line out of the header.
    g_programTime[0] = '\0';
    struct stat info = {};
    if (g_program[0] != '\0' && stat(g_program, &info) == 0)
    {
        struct tm fileTime = {};
        time_t modified = info.st_mtime;
        if (localtime_r(&modified, &fileTime) != nullptr)
        {
            SafeText text;
            // Uses the offset in force when the file was modified, not today's: a program file
            // from winter shows winter time in summer too.
            FormatTime(static_cast<int64_t>(modified) + fileTime.tm_gmtoff, text);
            CopyText(g_programTime, text.Data(), sizeof g_programTime);
        }
    }
    // The first stack walk loads the unwinder; do it now rather than inside a fault.
    void* frames[4];
    backtrace(frames, 4);
}

void CrashReportFile::Write(const char* text)
{
    // Null is written as zero bytes, which still opens the file and writes its header.
    Write(text, text == nullptr ? 0 : std::strlen(text));
}

void CrashReportFile::Write(const char* text, size_t length)
{
    if (g_fd < 0)
    {
        if (g_path[0] == '\0')
            return;
        int fd = open(g_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // Only a missing folder is worth a second try; creating folders cannot cure other errors,
        // such as a refused permission.
        if (fd < 0 && errno == ENOENT)
        {
            MakeParentFolders(g_path);
            fd = open(g_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }
        if (fd < 0)
            return;
        // The header goes straight to the new descriptor. Sending it through Write while g_fd is
        // still -1 would open the file again and recurse.
        WriteHeader(fd);
        g_fd = fd;
    }
    WriteRaw(g_fd, text, length);
}

void CrashReportFile::WriteCallStack(void* const* addresses, int count)
{
    // Forgetting the last module makes every call stack begin with its own Module line.
    g_lastModule[0] = '\0';
    for (int i = 0; i < count; ++i)
    {
        // A return address can lie just past the end of its call's function: look up the byte before it.
        const char* lookup = static_cast<const char*>(addresses[i]) - (i == 0 ? 0 : 1);
        const char* file = nullptr;
        uintptr_t base = 0;
        if (!ModuleOf(lookup, file, base))
            break;
        SafeText line;
        if (!EqualNoCase(file, g_lastModule))
        {
            CopyText(g_lastModule, file, sizeof g_lastModule);
            line.Append("Module: ").Append(file).Append("    Timestamp: ").AppendHex(FileTimestamp(file), 8);
            line.Append("\r\n");
        }
        // Prints the address as it was passed in, not the shifted one used for the lookup.
        line.Append("0x").AppendHex(reinterpret_cast<uintptr_t>(addresses[i]), 8, true).Append("\r\n");
        Write(line);
    }
}

void CrashReportFile::WriteLoadedModules()
{
    dl_iterate_phdr(WriteModuleLine, nullptr);
}

void CrashReportFile::WriteAssertion(const char* file, int32_t line, const char* message, const void* caller)
{
    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    // The fallback when caller is null or not among the frames. With no frames at all, first is 0
    // and the stack below is empty.
    int first = count > 1 ? 1 : count; // frame 0 is this function
    for (int i = 0; i < count && caller != nullptr; ++i)
    {
        if (frames[i] == caller)
        {
            first = i;
            break;
        }
    }
    SafeText text;
    text.Append("ASSERTION FAILED\r\n  File: ").Append(file).Append("\r\n  Line: ").AppendDecimal(line);
    text.Append("\r\n");
    Write(text);
    // Written on its own rather than through the SafeText, so the fixed buffer does not limit the
    // message's length.
    Write(message);
    Write("\r\nCall stack:\r\n");
    Write(kSeparator);
    WriteCallStack(frames + first, count - first);
    Write(kSeparator);
}

void CrashReportFile::Close()
{
    if (g_fd >= 0)
        close(g_fd);
    g_fd = -1;
}

void CrashReportFile::FormatTime(int64_t localSeconds, SafeText& out)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Division truncates toward zero, so times before 1970 need correcting to the day below: -1
    // gives day 0 and rest -1, which become day -1 and 86399, or 23:59:59 on 31 December 1969.
    int64_t days = localSeconds / 86400;
    int64_t rest = localSeconds % 86400;
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    // Day 0 was a Thursday, index 4. Day -5 gives -1, raised to 6, a Saturday.
    int64_t weekday = (days + 4) % 7;
    if (weekday < 0)
        weekday += 7;
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    int64_t z = days + 719468;
    // Years are counted from 1 March, which puts the leap day last. An era is 400 years or 146097
    // days, and the subtraction makes the division round down for negative z.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    // Day 20000 has z 739468, so era 5 and dayOfEra 8983. That gives yearOfEra 24, dayOfYear 217
    // and mp 7 (March is 0), hence day 4, month 10, year 2024.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began the year before, so they add
    // one.
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    out.Append(kDays[weekday]).AppendChar(' ').Append(kMonths[month - 1]);
    out.AppendDecimal(day, 3, ' ').AppendChar(' ');
    out.AppendDecimal(rest / 3600, 2).AppendChar(':').AppendDecimal(rest / 60 % 60, 2).AppendChar(':');
    out.AppendDecimal(rest % 60, 2).AppendChar(' ').AppendDecimal(year);
}

} // namespace platform
