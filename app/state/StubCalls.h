#pragma once

#include "core/Format.h"

#include <atomic>

// The least forms of subsystems not built yet (worlds, players, scripts, units) record the calls the game flow makes
// of them as lines of text, for tests that check order and arguments. Nothing is formatted while no sink listens.
using StubCallSink = void (*)(const char* line, void* user);
void SetStubCallSink(StubCallSink sink, void* user);
bool IsStubCallSinkSet();
void WriteStubCall(const char* line);

template <class... Args>
void RecordStubCall(const char* format, const Args&... args)
{
    if (IsStubCallSinkSet())
        WriteStubCall(StrFormat(format, args...));
}
