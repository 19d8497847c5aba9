#pragma once

#include "app/state/StubCalls.h"

#include <string>
#include <vector>

namespace testsupport
{

// Keeps every call that the least forms of unbuilt subsystems record while it lives.
class StubCallLog
{
public:
    StubCallLog() { SetStubCallSink(&Receive, this); }
    ~StubCallLog() { SetStubCallSink(nullptr, nullptr); }
    StubCallLog(const StubCallLog&) = delete;
    StubCallLog& operator=(const StubCallLog&) = delete;

    const std::vector<std::string>& Calls() const { return m_calls; }
    // The calls that begin with a prefix, in order.
    std::vector<std::string> Matching(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : m_calls)
        {
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        }
        return found;
    }
    void Clear() { m_calls.clear(); }

private:
    static void Receive(const char* line, void* user) { static_cast<StubCallLog*>(user)->m_calls.emplace_back(line); }

    std::vector<std::string> m_calls;
};

} // namespace testsupport
