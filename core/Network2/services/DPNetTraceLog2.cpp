/*
 * Appends text to one log file shared by all threads of the process. A mutex guards the handle and
 * the path it was opened under, and the file is opened by the first write after start, a close or
 * a path change.
 */
#include "core/Network2/services/DPNetTraceLog2.h"

#include "core/TraceLog.h"
#include "platform/ComputerName.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

std::mutex g_log2Mutex;
std::FILE* g_log2File = nullptr;
std::string g_log2Name;

} // namespace

std::string DPNetTraceLog2Path()
{
    return GetLogFolder() + platform::GetComputerName() + "-Trace2b.txt";
}

void DPNetTraceLog2(const char* text)
{
    if (text == nullptr)
        return;
    const std::lock_guard lock(g_log2Mutex);
    // The file follows the log folder: when the folder changes, the new file starts empty.
    const std::string path = DPNetTraceLog2Path();
    if (g_log2File != nullptr && path != g_log2Name)
    {
        std::fclose(g_log2File);
        g_log2File = nullptr;
    }
    if (g_log2File == nullptr)
    {
        g_log2File = std::fopen(path.c_str(), "w+b");
        g_log2Name = path;
    }
    // A failed open loses this text, but the handle stays null, so the next call tries again.
    if (g_log2File == nullptr)
        return;
    std::fwrite(text, 1, std::min(std::strlen(text), NetTraceLineLimit), g_log2File);
    std::fflush(g_log2File);
}

void CloseDPNetTraceLog2()
{
    const std::lock_guard lock(g_log2Mutex);
    if (g_log2File != nullptr)
        std::fclose(g_log2File);
    // Left non-null, the handle would be written to after its close.
    g_log2File = nullptr;
}
