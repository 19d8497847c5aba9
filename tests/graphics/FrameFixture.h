#pragma once

#include "core/TraceLog.h"
#include "platform/ComputerName.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextStream.h"

#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace frametest
{

using testsupport::TextStream;

// Files by name, opened as text streams.
class MemoryFiles
{
public:
    void Set(const std::string& name, const std::string& text) { m_files[name] = text; }
    std::unique_ptr<CStream> Open(const char* name) const
    {
        const auto found = m_files.find(name);
        if (found == m_files.end())
            return nullptr;
        return std::make_unique<TextStream>(found->second);
    }

private:
    std::map<std::string, std::string> m_files;
};

// The trace log written into a folder of the test's own.
class TraceFile
{
public:
    TraceFile()
    {
        OpenTraceLog(m_folder.Path().string().c_str());
        // Lines traced while no log was open (by an earlier test) start the file: they are not this capture's.
        m_earlier = Whole().size();
    }
    ~TraceFile() { CloseTraceLog(); }
    std::string Text() const
    {
        const std::string whole = Whole();
        return whole.size() > m_earlier ? whole.substr(m_earlier) : std::string();
    }

private:
    std::string Whole() const
    {
        std::ifstream file(m_folder.Path() / (platform::GetComputerName() + "-Trace.txt"), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    testsupport::TempDir m_folder;
    size_t m_earlier = 0;
};

} // namespace frametest
