#pragma once

#include "core/Format.h"

#include <cstdint>
#include <string>

// The eight network trace logs that two peers of a network game compare line by line, each line ending with the game
// tick: 1 network numbers, 2 commands sent, 3 packets and commands received, 4 commands executed and world checks,
// 5 missiles, hits and mission events, 6 effects, 7 random draws ("-NetRand.txt"), 8 the numbered points of the game
// step ("-NetEx1.txt"). A channel writes while its console switch is on and the game is a network game; with the
// switch Trace.NetLogsOffline channels 2 to 7 also write outside network games (tests, determinism runs). Files are
// "<output folder><computer><suffix>", made empty with a header line by the first line of the process; channels 1
// to 7 stay open, channel 8 opens, appends and closes for every line. Every line is flushed at once.

inline constexpr int32_t NetTraceChannelCount = 8;
// Longer lines are cut to this many characters.
inline constexpr int32_t NetTraceMaxLine = 1023;

// True when a line of the channel would be written now (switch and gate), so callers can skip costly formatting.
bool IsNetTraceOn(int32_t channel);
// Writes one formatted line (its format ends with "\n") to a channel 1..8; false when nothing was written. The
// writers below format only when the channel is on.
bool NetTraceWrite(int32_t channel, const char* line);

// A reused line buffer of the calling thread.
std::string& NetTraceLineBuffer();

// Formats and writes a line when the channel is on; the writers below are this for their channel.
template <class... Args>
bool NetTraceFormat(int32_t channel, const char* format, const Args&... args)
{
    if (!IsNetTraceOn(channel))
        return false;
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    std::string& line = NetTraceLineBuffer();
    FormatTextInto(line, format, list, static_cast<int32_t>(sizeof...(Args)));
    return NetTraceWrite(channel, line.c_str());
}

template <class... Args>
int32_t NetTraceLog1(const char* format, const Args&... args)
{
    return NetTraceFormat(1, format, args...) ? 1 : 0;
}
template <class... Args>
void NetTraceLog2(const char* format, const Args&... args)
{
    NetTraceFormat(2, format, args...);
}
template <class... Args>
void NetTraceLog3(const char* format, const Args&... args)
{
    NetTraceFormat(3, format, args...);
}
template <class... Args>
void NetTraceLog4(const char* format, const Args&... args)
{
    NetTraceFormat(4, format, args...);
}
template <class... Args>
void NetTraceLog5(const char* format, const Args&... args)
{
    NetTraceFormat(5, format, args...);
}
template <class... Args>
void NetTraceLog6(const char* format, const Args&... args)
{
    NetTraceFormat(6, format, args...);
}
template <class... Args>
void NetTraceLog7(const char* format, const Args&... args)
{
    NetTraceFormat(7, format, args...);
}
template <class... Args>
void NetTraceLog8(const char* format, const Args&... args)
{
    NetTraceFormat(8, format, args...);
}

// The network-game test of the gate; the game module installs its own (none: never a network game).
void SetNetTraceGameQuery(int32_t (*isNetGame)());

// The channel switches and the offline switch, as console variables under their ConsoleNames.
void RegisterNetTraceConsoleEntries();
// Sets a switch directly (tests, tools).
void SetNetTraceSwitch(int32_t channel, int32_t on);
void SetNetTraceOffline(int32_t on);

// Receives every line a channel writes, after the gate (tests capture lines in memory); null: none.
using NetTraceSink = void (*)(int32_t channel, const char* line, void* user);
void SetNetTraceSink(NetTraceSink sink, void* user);

// The file name of a channel: "<log folder><computer><suffix>".
std::string NetTraceFileName(int32_t channel);
// Closes every open channel file and starts each channel anew (a new empty file at its next line), as in a new
// process; tests and the end of the process.
void ResetNetTraceFiles();
