#pragma once

#include "core/NetTraceLog.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

// A network trace channel writes, outside network games too, while this lives.
class TraceChannelOn
{
public:
    explicit TraceChannelOn(int32_t channel) : m_channel(channel)
    {
        SetNetTraceSwitch(channel, 1);
        SetNetTraceOffline(1);
    }
    ~TraceChannelOn()
    {
        SetNetTraceOffline(0);
        SetNetTraceSwitch(m_channel, 0);
    }
    TraceChannelOn(const TraceChannelOn&) = delete;
    TraceChannelOn& operator=(const TraceChannelOn&) = delete;

private:
    int32_t m_channel;
};

// Keeps every network trace line written while it lives (after the channels' gate), with its channel.
class TraceCapture
{
public:
    TraceCapture() { SetNetTraceSink(&Receive, this); }
    ~TraceCapture() { SetNetTraceSink(nullptr, nullptr); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::pair<int32_t, std::string>>& Lines() const { return m_lines; }
    // The lines of one channel.
    std::vector<std::string> Channel(int32_t channel) const
    {
        std::vector<std::string> lines;
        for (const auto& [number, line] : m_lines)
        {
            if (number == channel)
                lines.push_back(line);
        }
        return lines;
    }
    void Clear() { m_lines.clear(); }

private:
    static void Receive(int32_t channel, const char* line, void* user)
    {
        static_cast<TraceCapture*>(user)->m_lines.emplace_back(channel, line);
    }

    std::vector<std::pair<int32_t, std::string>> m_lines;
};

} // namespace testsupport
