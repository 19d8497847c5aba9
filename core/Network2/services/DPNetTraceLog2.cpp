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
    if (g_log2File == nullptr)
        g_log2File = std::fopen(DPNetTraceLog2Path().c_str(), "w+b");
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
    g_log2File = nullptr;
}
