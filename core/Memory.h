#pragma once

#include <cstddef>

// Every block the program allocates with new comes from the replaced global operator new in Memory.cpp: it is
// zero-filled over its whole length, and running out of memory writes "new error; size: %d\n" through the
// out-of-memory sink and ends the program with a crash report (std::abort) instead of handing null to callers
// that never test it. The nothrow forms still answer null.
// Small blocks deleted on a thread are kept there and handed out again, zero-filled, to the next requests of their
// size on that thread (not in builds with sanitizers, where every block goes straight back to the C library, so that
// the sanitizer still sees each use after free).
//
// What the allocator keeps (not in builds with sanitizers): fresh blocks of up to 256 bytes are carved from 2 MB
// slabs of one range of address space reserved on the first request (32 GB, reserved without backing, asked for
// huge pages); a thread cuts its slab into 64 KB runs, each of one size class. Slab memory is never given back to
// the system and a slab block never reaches the C library: a process's small-object memory stays at its high-water
// mark, kept for its next requests. A thread keeps what it is given back in its own lists (once they hold 64 MB,
// further blocks of the C library go straight back to it, slab blocks to the depot below). When a thread ends, its blocks of the C library go back to the C library; its slab blocks, the uncut rest of its
// runs and of its slab go to a shared depot that the other threads take from before they map more; slab blocks
// deleted on it later (by its own remaining thread_local destructors, or static destructors after main returned)
// go to the depot too, and the blocks it asks for then come from the C library. When the range cannot be reserved
// or is used up, the small blocks come from the C library as the larger ones do.

// 1 when freed blocks are kept and small ones are carved from slabs, 0 in builds with sanitizers.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNHELVE_KEEPS_FREED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARNHELVE_KEEPS_FREED_BLOCKS 0
#else
#define TARNHELVE_KEEPS_FREED_BLOCKS 1
#endif
#else
#define TARNHELVE_KEEPS_FREED_BLOCKS 1
#endif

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

// True when `block` was carved from a slab (it never goes to the C library); false for every block of the C library.
bool IsSlabBlock(const void* block);

// The slabs mapped so far (for tests and measurements).
size_t SlabsMapped();

// For tests only: lets the range map at most `slabs` slabs in all (at most the range's own size, the default), so
// that a test can run the range out. Answers the limit before, so that the test can put it back.
size_t SetSlabLimitForTests(size_t slabs);
