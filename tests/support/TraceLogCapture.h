#pragma once

#include "core/TraceLog.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

// The trace log written into a folder of the test's own while it lives; Lines answers what was written so far.
class TraceLogCapture
{
public:
    TraceLogCapture()
    {
        // Lines still waiting from before go to a scratch file, not into the capture.
        OpenTraceLog(m_scratch.Path().string().c_str());
        OpenTraceLog(m_dir.Path().string().c_str());
    }
    ~TraceLogCapture() { CloseTraceLog(); }
    TraceLogCapture(const TraceLogCapture&) = delete;
    TraceLogCapture& operator=(const TraceLogCapture&) = delete;

    std::vector<std::string> Lines()
    {
        CloseTraceLog();
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        {
            const std::vector<unsigned char> bytes = ReadFileBytes(entry.path().string());
            std::string line;
            for (unsigned char c : bytes)
            {
                if (c == '\n')
                {
                    lines.push_back(line);
                    line.clear();
                }
                else if (c != '\r')
                    line += static_cast<char>(c);
            }
        }
        OpenTraceLog(m_dir.Path().string().c_str());
        return lines;
    }

private:
    TempDir m_scratch;
    TempDir m_dir;
};

} // namespace testsupport
