#pragma once

#include <cstddef>

// Every block the program allocates with new comes from the replaced global operator new in Memory.cpp: it is
// zero-filled over its whole length, and running out of memory writes "new error; size: %d\n" through the
// out-of-memory sink and ends the program with a crash report (std::abort) instead of handing null to callers
// that never test it. The nothrow forms still answer null.
// Small blocks deleted on a thread are kept there and handed out again, zero-filled, to the next requests of their
// size on that thread (not in builds with sanitizers).

using TraceSink = void (*)(const char* text); // must not allocate

// The trace log installs its raw writer here; null restores the default (standard error). Answers the sink that
// was installed before, so that a caller can put it back.
TraceSink SetOutOfMemorySink(TraceSink sink);

// Writes the out-of-memory line for `size` through the sink (used by the allocator; callable for tests).
void ReportOutOfMemory(size_t size);

// Answers true; referencing it from a program proves that the replaced operators are linked in.
bool ZeroFillingAllocatorLinked();

// Blocks handed out by the operators new on the calling thread since it started (for measurements: a benchmark
// takes the difference over the work it measures).
unsigned long long AllocationsOnThisThread();

// The bytes the block at `block` (from the operators new) can hold, at least what was asked for it.
size_t UsableBytes(const void* block);
