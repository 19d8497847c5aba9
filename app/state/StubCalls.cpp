/*
 * Passes recorded call lines to one replaceable sink.
 */
#include "app/state/StubCalls.h"

namespace
{

std::atomic<StubCallSink> s_sink{nullptr};
std::atomic<void*> s_user{nullptr};

} // namespace

void SetStubCallSink(StubCallSink sink, void* user)
{
    // Stored before the sink, so a writer that sees the new sink also finds its user pointer.
    s_user = user;
    s_sink = sink;
}

bool IsStubCallSinkSet()
{
    return s_sink.load(std::memory_order_relaxed) != nullptr;
}

void WriteStubCall(const char* line)
{
    if (StubCallSink sink = s_sink.load())
        sink(line, s_user.load());
}
