/*
 * Writes the lines of the eight network trace channels to one file each, and to a sink when one is
 * set. A line passes Gate, is cut to the maximum length, and then goes to the sink and the file
 * under its channel's mutex; a file that starts anew gets the header first. The switches are plain
 * integers, because the console entries bind to their addresses, and are read through atomic_ref.
 * A channel's file, name and first-line mark are touched only with its mutex held.
 */
#include "core/NetTraceLog.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/SystemInfo.h"
#include "core/TraceLog.h"
#include "platform/ComputerName.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#ifndef TARNHELVE_BUILD_STAMP
#define TARNHELVE_BUILD_STAMP "unknown"
#endif

namespace
{

struct ChannelName
{
    const char* suffix;
    const char* switchName;
    bool offline; // writes outside network games while the offline switch is on
};

constexpr ChannelName ChannelNames[NetTraceChannelCount] = {
    {"-Net1.txt", ConsoleNames::TraceNet1, false},      {"-Net2.txt", ConsoleNames::TraceNet2, true},
    {"-Net3.txt", ConsoleNames::TraceNet3, true},       {"-Net4.txt", ConsoleNames::TraceNet4, true},
    {"-Net5.txt", ConsoleNames::TraceNet5, true},       {"-Net6.txt", ConsoleNames::TraceNet6, true},
    {"-NetRand.txt", ConsoleNames::TraceNetRand, true}, {"-NetEx1.txt", ConsoleNames::TraceNetEx1, false},
};

struct Channel
{
    std::mutex mutex;
    int32_t on = 0;
    FILE* file = nullptr;
    bool firstLine = true; // channel 8: the next line starts the file anew
    std::string name;      // the file's name, fixed by the first line
};

Channel s_channels[NetTraceChannelCount];

int32_t s_offline = 0;
std::atomic<int32_t (*)()> s_isNetGame{nullptr};
std::atomic<NetTraceSink> s_sink{nullptr};
std::atomic<void*> s_sinkUser{nullptr};

int32_t Read(int32_t& word)
{
    return std::atomic_ref<int32_t>(word).load(std::memory_order_relaxed);
}

Channel* Find(int32_t channel)
{
    return channel >= 1 && channel <= NetTraceChannelCount ? &s_channels[channel - 1] : nullptr;
}

// Indexes without a range test, so callers pass the number through Find first. With no game query
// installed and the offline switch at 1, channel 4 passes and channel 8 does not.
bool Gate(int32_t number)
{
    Channel& channel = s_channels[number - 1];
    if (Read(channel.on) == 0)
        return false;
    // Loaded once, so that the null test and the call see the same function even when another
    // thread installs a new one in between.
    int32_t (*isNetGame)() = s_isNetGame.load();
    if (isNetGame != nullptr && isNetGame() != 0)
        return true;
    return ChannelNames[number - 1].offline && Read(s_offline) != 0;
}

std::string Header()
{
    CStr version;
    GetProductVersion(version);
    return std::string("**** ver.: ") + version.c_str() + " **** Build time: " + TARNHELVE_BUILD_STAMP + " ****\n";
}

void WriteLine(FILE* file, const char* line, size_t length)
{
    std::fwrite(line, 1, length, file);
    std::fflush(file);
}

} // namespace

std::string& NetTraceLineBuffer()
{
    thread_local std::string buffer;
    return buffer;
}

std::string NetTraceFileName(int32_t channel)
{
    if (Find(channel) == nullptr)
        return std::string();
    return GetLogFolder() + platform::GetComputerName() + ChannelNames[channel - 1].suffix;
}

bool IsNetTraceOn(int32_t channel)
{
    return Find(channel) != nullptr && Gate(channel);
}

bool NetTraceWrite(int32_t number, const char* line)
{
    Channel* channel = Find(number);
    if (channel == nullptr || line == nullptr || !Gate(number))
        return false;
    // Bounds the scan as well as the write: a line of 1500 characters gives 1023 here.
    const size_t length = strnlen(line, NetTraceMaxLine);
    std::lock_guard lock(channel->mutex);
    // The sink runs with the channel's mutex held, so it must not write to the same channel or
    // call ResetNetTraceFiles: std::mutex is not recursive. It receives the line even when the
    // file below cannot be opened.
    if (NetTraceSink sink = s_sink.load())
    {
        const std::string cut(line, length);
        sink(number, cut.c_str(), s_sinkUser.load());
    }
    // Kept until ResetNetTraceFiles clears it, so a log folder that changes later does not split a
    // channel over two files.
    if (channel->name.empty())
        channel->name = NetTraceFileName(number);
    const std::string& name = channel->name;
    // The channel count doubles as the number of channel 8. Its first-line mark falls only after a
    // successful open, so a failed first open is tried again with "w+" and still gets the header.
    if (number == NetTraceChannelCount)
    {
        FILE* file = std::fopen(name.c_str(), channel->firstLine ? "w+" : "a+");
        if (file == nullptr)
            return false;
        if (channel->firstLine)
        {
            const std::string header = Header();
            WriteLine(file, header.data(), header.size());
        }
        WriteLine(file, line, length);
        std::fclose(file);
        channel->firstLine = false;
        return true;
    }
    // A failed open leaves the pointer null, so the next line tries again.
    if (channel->file == nullptr)
    {
        channel->file = std::fopen(name.c_str(), "w+");
        if (channel->file == nullptr)
            return false;
        const std::string header = Header();
        WriteLine(channel->file, header.data(), header.size());
    }
    WriteLine(channel->file, line, length);
    return true;
}

void SetNetTraceGameQuery(int32_t (*isNetGame)())
{
    s_isNetGame = isNetGame;
}

void SetNetTraceSwitch(int32_t channel, int32_t on)
{
    if (Channel* found = Find(channel))
        std::atomic_ref<int32_t>(found->on).store(on, std::memory_order_relaxed);
}

void SetNetTraceOffline(int32_t on)
{
    std::atomic_ref<int32_t>(s_offline).store(on, std::memory_order_relaxed);
}

void SetNetTraceSink(NetTraceSink sink, void* user)
{
    // The user pointer is stored before the sink, so a writer that loads the new sink does not
    // pair it with the older user pointer.
    s_sinkUser = user;
    s_sink = sink;
}

void ResetNetTraceFiles()
{
    for (Channel& channel : s_channels)
    {
        std::lock_guard lock(channel.mutex);
        if (channel.file != nullptr)
            std::fclose(channel.file);
        channel.file = nullptr;
        channel.firstLine = true;
        channel.name.clear();
    }
}

void RegisterNetTraceConsoleEntries()
{
    for (int32_t i = 0; i < NetTraceChannelCount; ++i)
    {
        CConsoleVar entry;
        // The entry keeps the address of the switch, which lives in a static array and so outlasts
        // the registration.
        entry.InitInt(ChannelNames[i].switchName, &s_channels[i].on)
            .SetRange(0, 1)
            .SetDefault(0)
            .SetHelp("Writes this network trace log (network games).")
            .AllowInScripts();
        RegisterConsoleVar(entry);
    }
    // Not from console scripts: a script must not make single games write trace files.
    CConsoleVar offline;
    offline.InitInt(ConsoleNames::TraceNetLogsOffline, &s_offline)
        .SetRange(0, 1)
        .SetDefault(0)
        .SetHelp("The network trace logs 2 to 7 also write outside network games.");
    RegisterConsoleVar(offline);
}
