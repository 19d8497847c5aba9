#pragma once

#include "core/CConsoleHistoryStore.h"
#include "core/CStr.h"

#include <string>

namespace testsupport
{

// A console history kept in a test's string in place of a file: what the console saves is what a restart loads.
class MemoryHistoryStore : public CConsoleHistoryStore
{
public:
    explicit MemoryHistoryStore(std::string& text) : m_text(text) {}
    bool Load(CStr& text) override
    {
        text = m_text.c_str();
        return !m_text.empty();
    }
    void Save(const char* text) override { m_text = text; }

private:
    std::string& m_text;
};

} // namespace testsupport
