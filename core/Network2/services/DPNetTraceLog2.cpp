#include "core/Network2/services/DPNetTraceLog2.h"

#include "core/TraceLog.h"
#include "platform/ComputerName.h"

#include <cstdio>
#include <mutex>

namespace
{

std::mutex& LogMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::string DPNetTraceLog2Path()
{
    return GetLogFolder() + platform::GetComputerName() + "-NetTrace2.txt";
}

void DPNetTraceLog2(const char* text)
{
    if (text == nullptr)
        return;
    const std::lock_guard lock(LogMutex());
    std::FILE* file = std::fopen(DPNetTraceLog2Path().c_str(), "ab");
    if (file == nullptr)
        return;
    std::fputs(text, file);
    std::fclose(file);
}
