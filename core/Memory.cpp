#include "core/Memory.h"

#include "core/Prefetch.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/mman.h>

// Referenced through the linker (core/CMakeLists.txt) so that this object file, and with it the replaced
// operators, is part of every program that links the core library.
extern "C" const char tarnhelve_zero_filling_new = 1;

namespace
{

void WriteToStandardError(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

std::atomic<TraceSink> g_outOfMemorySink{nullptr};
thread_local unsigned long long t_allocations = 0;

// Small blocks given back are kept by the thread that gives them back, in lists by size, and handed out again
// (zero-filled like every other block) before the C library is asked: closing a game and loading one frees and makes
// a hundred thousand objects of a few sizes, and the C library's calloc and free took ~450 instructions for each
// such pair (calloc never uses its own per-thread cache). A list takes blocks of at least its size: a block given
// back by a sized delete goes to the list of the size that was asked for it, any other to the list of the usable
// size the C library reports for it, so it may serve a smaller request. Once a thread's lists hold KeptBlockBytes,
// its further blocks go straight back (slab blocks, below, to the shared depot); what they hold of
// the C library goes back to it when the thread ends. Builds with sanitizers
// hand every block straight back, so that a use after free is still caught.
constexpr bool KeepFreedBlocks = TARNHELVE_KEEPS_FREED_BLOCKS != 0;

constexpr size_t KeptGranule = 16;
constexpr size_t KeptClasses = 16; // blocks of up to 256 bytes
constexpr size_t KeptBlockBytes = size_t{64} << 20;

struct SKeptBlock
{
    SKeptBlock* next;
};

// Fresh blocks of the kept classes are carved from slabs of 2 MB, each the size and alignment of a huge page, inside
// one range of address space reserved on the first request. A slab is asked for a huge page before any of it is
// touched, so that the hundred thousand objects of a loaded game lie on a few dozen pages (each touch of a scattered
// object was a page-table walk as well as a cache miss on 4 KB pages). Fresh slab memory is zero, so a carved block
// needs no zero fill. A slab block never goes to the C library: a delete tells it by the range, and its class by
// its run's entry in the class table. Slab memory is never given back to the system; what a thread that ends still
// holds goes to a shared depot (below), which the other threads take from before they map another slab.
constexpr size_t SlabBytes = size_t{2} << 20;
constexpr size_t SlabRangeBytes = size_t{32} << 30;
constexpr size_t SlabCount = SlabRangeBytes / SlabBytes;
// A thread cuts its slab into runs of 64 KB, each holding blocks of one class, so that a class the thread asks
// for seldom holds back at most one run: the classes' fresh blocks share the huge pages, in the order they were
// asked for. A run keeps its class for good, so a block's class never changes under a reader.
constexpr size_t RunBytes = size_t{64} << 10;
constexpr size_t RunCount = SlabRangeBytes / RunBytes;

// The class (granules) of each run of the range, 0 for a run not cut yet. Written by the thread that cuts the run
// before it hands out any of the run's blocks; any other thread only sees such a block through whatever passed it
// the pointer, so plain bytes suffice. Zero static storage: only the pages of it that runs were cut for are touched.
unsigned char g_runClass[RunCount];

// The start of the reserved range, 0 until it is reserved or when it could not be. Relaxed for the same reason as
// the class table: a block of the range reaches a thread only through a handover that orders the store before it,
// and no block of the C library can lie inside the range whichever value a thread sees.
std::atomic<uintptr_t> g_slabBase{0};

// Zero memory of a slab not cut into blocks yet, lying in the depot; its first 16 bytes hold this header, zeroed
// again when a thread takes the span.
struct SFreeSpan
{
    SFreeSpan* next;
    unsigned char* end;
};
static_assert(sizeof(SFreeSpan) <= KeptGranule);

// What the threads that ended left of a class: blocks given back (a list and its length, so that a thread taking
// the list need not walk it), and the uncut rest of runs of the class.
struct SDepotClass
{
    SKeptBlock* blocks = nullptr;
    size_t count = 0;
    SFreeSpan* runs = nullptr;
};

struct SSlabRange;
SSlabRange& SlabRange();

struct SSlabRange
{
    uintptr_t base = 0; // 0 when the range could not be reserved: every block then comes from the C library
    std::atomic<size_t> mappedSlabs{0};
    std::atomic<size_t> slabLimit{SlabCount};
    std::mutex depotLock; // guards the depot's lists
    SDepotClass depot[KeptClasses + 1];
    SFreeSpan* uncutRuns = nullptr; // spans of whole runs never cut
    // Blocks and spans in the depot, changed under the lock; read without it, so that a thread with no slab left
    // need not take the lock to find the depot empty.
    std::atomic<size_t> depotEntries{0};

    SSlabRange()
    {
        void* reserved = mmap(nullptr, SlabRangeBytes + SlabBytes, PROT_NONE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED)
            return;
        const auto start = reinterpret_cast<uintptr_t>(reserved);
        base = (start + SlabBytes - 1) & ~(SlabBytes - 1);
        // A child made by fork while another thread held the depot would find it locked for good.
        pthread_atfork([] { SlabRange().depotLock.lock(); }, [] { SlabRange().depotLock.unlock(); },
                       [] { SlabRange().depotLock.unlock(); });
    }
};

// Made on the first request and never destroyed: slab blocks are given back until the program ends, also by static
// destructors after main returned.
SSlabRange& SlabRange()
{
    alignas(SSlabRange) static unsigned char storage[sizeof(SSlabRange)];
    static SSlabRange* const range = [] {
        auto* made = new (storage) SSlabRange();
        g_slabBase.store(made->base, std::memory_order_relaxed);
        return made;
    }();
    return *range;
}

bool InSlabRange(const void* block)
{
    const uintptr_t base = g_slabBase.load(std::memory_order_relaxed);
    return base != 0 && reinterpret_cast<uintptr_t>(block) - base < SlabRangeBytes;
}

// The class (granules) of the run that holds `block`, or 0 for a block of the C library.
size_t SlabClassOf(const void* block)
{
    if (!InSlabRange(block))
        return 0;
    return g_runClass[(reinterpret_cast<uintptr_t>(block) - g_slabBase.load(std::memory_order_relaxed)) / RunBytes];
}

// Trivially destructible, so that it can still be asked after the thread's destructors ran (then closed).
struct SKeptBlocks
{
    SKeptBlock* lists[KeptClasses + 1];
    unsigned char* carve[KeptClasses + 1]; // next fresh block of the class's current run
    unsigned char* carveEnd[KeptClasses + 1];
    unsigned char* slabNext; // next uncut run of the thread's slab
    unsigned char* slabEnd;
    size_t bytes;
    bool registered;
    bool closed;
};

thread_local SKeptBlocks t_kept;

// Puts the uncut memory [start, end) on `list` (nothing when it is empty). Answers the spans put: 1 or 0.
size_t PushSpan(SFreeSpan*& list, unsigned char* start, unsigned char* end)
{
    if (start == end)
        return 0;
    auto* span = reinterpret_cast<SFreeSpan*>(start);
    span->next = list;
    span->end = end;
    list = span;
    return 1;
}

// Takes the first span of `list` (not empty) as [start, end), with its header zeroed again.
void PopSpan(SFreeSpan*& list, unsigned char*& start, unsigned char*& end)
{
    SFreeSpan* span = list;
    list = span->next;
    start = reinterpret_cast<unsigned char*>(span);
    end = span->end;
    std::memset(span, 0, sizeof(SFreeSpan));
}

// A slab block given back on a thread whose lists are closed or full. (Unused where blocks go straight back to the
// C library: the sanitizer builds.)
[[maybe_unused, gnu::noinline]] void ToDepot(SKeptBlock* block, size_t granules)
{
    SSlabRange& range = SlabRange();
    std::lock_guard<std::mutex> hold(range.depotLock);
    SDepotClass& depot = range.depot[granules];
    block->next = depot.blocks;
    depot.blocks = block;
    ++depot.count;
    range.depotEntries.fetch_add(1, std::memory_order_relaxed);
}

// Closes the calling thread's lists: its blocks of the C library go back to it; its slab blocks, the uncut rest of
// its runs and of its slab go to the depot, where the next thread that runs out of a class takes them.
void ReleaseKeptBlocks()
{
    SKeptBlocks& kept = t_kept;
    kept.closed = true;
    struct SChain
    {
        SKeptBlock* head = nullptr;
        SKeptBlock* tail = nullptr;
        size_t count = 0;
    };
    SChain chains[KeptClasses + 1];
    bool slabMemory = kept.slabNext != kept.slabEnd;
    for (size_t granules = 0; granules <= KeptClasses; ++granules)
    {
        SKeptBlock* list = kept.lists[granules];
        kept.lists[granules] = nullptr;
        SChain& chain = chains[granules];
        while (list != nullptr)
        {
            SKeptBlock* next = list->next;
            if (InSlabRange(list))
            {
                // In the list's order, so that the blocks given back last are handed out first again.
                list->next = nullptr;
                (chain.tail != nullptr ? chain.tail->next : chain.head) = list;
                chain.tail = list;
                ++chain.count;
            }
            else
                std::free(list);
            list = next;
        }
        slabMemory = slabMemory || chain.count != 0 || kept.carve[granules] != kept.carveEnd[granules];
    }
    if (slabMemory)
    {
        SSlabRange& range = SlabRange();
        std::lock_guard<std::mutex> hold(range.depotLock);
        size_t entries = 0;
        for (size_t granules = 1; granules <= KeptClasses; ++granules)
        {
            SDepotClass& depot = range.depot[granules];
            if (SChain& chain = chains[granules]; chain.count != 0)
            {
                chain.tail->next = depot.blocks;
                depot.blocks = chain.head;
                depot.count += chain.count;
                entries += chain.count;
            }
            entries += PushSpan(depot.runs, kept.carve[granules], kept.carveEnd[granules]);
        }
        entries += PushSpan(range.uncutRuns, kept.slabNext, kept.slabEnd);
        range.depotEntries.fetch_add(entries, std::memory_order_relaxed);
    }
    for (size_t granules = 0; granules <= KeptClasses; ++granules)
        kept.carve[granules] = kept.carveEnd[granules] = nullptr;
    kept.slabNext = kept.slabEnd = nullptr;
    // Counted full, so that a block given back from now on fails the one test of the limit: a slab block goes to the
    // depot, any other to the C library.
    kept.bytes = KeptBlockBytes;
}

// Gives the kept blocks back when its thread ends; made on a thread's first kept block or carved run.
struct SKeptBlocksCloser
{
    ~SKeptBlocksCloser() { ReleaseKeptBlocks(); }
};

thread_local SKeptBlocksCloser t_keptCloser;

void RegisterCloser(SKeptBlocks& kept)
{
    if (!kept.registered)
    {
        kept.registered = true;
        // Taking its address constructs the closer on this thread.
        static_cast<void>(&t_keptCloser);
    }
}

// Maps the next slab of the range as the thread's slab. False when the range is used up or cannot be mapped.
bool MapSlab(SKeptBlocks& kept, SSlabRange& range)
{
    size_t slab = range.mappedSlabs.load(std::memory_order_relaxed);
    do
    {
        if (slab >= range.slabLimit.load(std::memory_order_relaxed))
            return false;
    } while (!range.mappedSlabs.compare_exchange_weak(slab, slab + 1, std::memory_order_relaxed));
    auto* start = reinterpret_cast<unsigned char*>(range.base + slab * SlabBytes);
    if (mprotect(start, SlabBytes, PROT_READ | PROT_WRITE) != 0)
    {
        // The system gives no more (its map count or commit limit): stop at this slab, so that the next requests go
        // to the C library at once instead of each burning a slab of the range on another failing call.
        size_t limit = range.slabLimit.load(std::memory_order_relaxed);
        while (limit > slab && !range.slabLimit.compare_exchange_weak(limit, slab, std::memory_order_relaxed))
        {
        }
        return false;
    }
    madvise(start, SlabBytes, MADV_HUGEPAGE);
    kept.slabNext = start;
    kept.slabEnd = start + SlabBytes;
    return true;
}

[[gnu::always_inline]] inline void ZeroKeptBlock(void* block, size_t size);

// A fresh zero block of `size` bytes (a class's whole size) once the thread's run of the class is used up (the
// caller carves from the run while it lasts): the depot's blocks of the class become the thread's list, or the
// thread takes the depot's partly cut run of the class, or cuts a new run from its slab, from the depot's uncut runs
// or from a new slab. Null when the range is used up or cannot be had (the caller asks the C library).
[[maybe_unused, gnu::noinline]] void* CarveFresh(SKeptBlocks& kept, size_t size)
{
    const size_t granules = size / KeptGranule;
    SSlabRange& range = SlabRange();
    if (range.base == 0)
        return nullptr;
    RegisterCloser(kept);
    bool haveRun = false;
    if (kept.slabNext != kept.slabEnd || range.depotEntries.load(std::memory_order_relaxed) != 0)
    {
        SKeptBlock* taken = nullptr;
        {
            std::lock_guard<std::mutex> hold(range.depotLock);
            SDepotClass& depot = range.depot[granules];
            if (SKeptBlock* entry = depot.blocks)
            {
                kept.lists[granules] = entry->next;
                kept.bytes += (depot.count - 1) * size;
                range.depotEntries.fetch_sub(depot.count, std::memory_order_relaxed);
                depot.blocks = nullptr;
                depot.count = 0;
                taken = entry;
            }
            else if (depot.runs != nullptr)
            {
                PopSpan(depot.runs, kept.carve[granules], kept.carveEnd[granules]);
                range.depotEntries.fetch_sub(1, std::memory_order_relaxed);
                haveRun = true;
            }
            else if (kept.slabNext == kept.slabEnd && range.uncutRuns != nullptr)
            {
                PopSpan(range.uncutRuns, kept.slabNext, kept.slabEnd);
                range.depotEntries.fetch_sub(1, std::memory_order_relaxed);
            }
        }
        if (taken != nullptr)
        {
            ZeroKeptBlock(taken, size);
            return taken;
        }
    }
    if (!haveRun)
    {
        if (kept.slabNext == kept.slabEnd && !MapSlab(kept, range))
            return nullptr;
        unsigned char* run = kept.slabNext;
        kept.slabNext += RunBytes;
        g_runClass[(reinterpret_cast<uintptr_t>(run) - range.base) / RunBytes] = static_cast<unsigned char>(granules);
        kept.carve[granules] = run;
        kept.carveEnd[granules] = run + RunBytes / size * size;
    }
    void* block = kept.carve[granules];
    kept.carve[granules] += size;
    return block;
}

// `size` is the number of bytes the block is known to hold at least, a whole number of granules, or 0 when the
// caller does not know it.
void GiveBack(void* block, size_t size)
{
    if constexpr (KeepFreedBlocks)
    {
        if (block == nullptr)
        {
            return;
        }
        SKeptBlocks& kept = t_kept;
        // A sized delete names the class of a slab block already: only an unsized one asks the class table.
        size_t slabGranules;
        if (size != 0)
            slabGranules = InSlabRange(block) ? size / KeptGranule : 0;
        else
        {
            slabGranules = SlabClassOf(block);
            size = slabGranules != 0 ? slabGranules * KeptGranule
                                     : malloc_usable_size(block) / KeptGranule * KeptGranule;
        }
        auto* entry = static_cast<SKeptBlock*>(block);
        if (slabGranules != 0)
        {
            // A slab block cannot go to the C library: it goes to the depot once its thread's lists are closed or
            // full, where the thread that makes such blocks (when another one deletes them) takes it again before it
            // maps another slab.
            if (kept.bytes + size > KeptBlockBytes)
            {
                ToDepot(entry, slabGranules);
                return;
            }
        }
        else if (size == 0 || size > KeptClasses * KeptGranule || kept.bytes + size > KeptBlockBytes)
        {
            std::free(block);
            return;
        }
        RegisterCloser(kept);
        SKeptBlock*& list = kept.lists[size / KeptGranule];
        entry->next = list;
        list = entry;
        kept.bytes += size;
        return;
    }
    std::free(block);
}

// A sized delete names the size that was asked for: a block of up to a class's size was asked of the C library at
// the class's whole size (or came from the class's list), so it holds that many bytes.
void GiveBackSized(void* block, size_t asked)
{
    if (asked == 0)
        asked = 1;
    if (asked <= KeptClasses * KeptGranule)
        GiveBack(block, (asked + KeptGranule - 1) / KeptGranule * KeptGranule);
    else
        std::free(block);
}

// A kept block is a whole number of granules, at most 16 of them: a string instruction's start-up costs more than
// the stores of such a block, so each granule is one fixed-size store, entered at the block's last granule.
[[gnu::always_inline]] inline void ZeroKeptBlock(void* block, size_t size)
{
    static_assert(KeptClasses == 16);
    auto* bytes = static_cast<unsigned char*>(block);
    const auto zeroGranule = [bytes](size_t granule)
    {
        std::memset(bytes + granule * KeptGranule, 0, KeptGranule);
    };
    // clang-format off
    switch (size / KeptGranule)
    {
    case 16: zeroGranule(15); [[fallthrough]];
    case 15: zeroGranule(14); [[fallthrough]];
    case 14: zeroGranule(13); [[fallthrough]];
    case 13: zeroGranule(12); [[fallthrough]];
    case 12: zeroGranule(11); [[fallthrough]];
    case 11: zeroGranule(10); [[fallthrough]];
    case 10: zeroGranule(9); [[fallthrough]];
    case 9: zeroGranule(8); [[fallthrough]];
    case 8: zeroGranule(7); [[fallthrough]];
    case 7: zeroGranule(6); [[fallthrough]];
    case 6: zeroGranule(5); [[fallthrough]];
    case 5: zeroGranule(4); [[fallthrough]];
    case 4: zeroGranule(3); [[fallthrough]];
    case 3: zeroGranule(2); [[fallthrough]];
    case 2: zeroGranule(1); [[fallthrough]];
    case 1: zeroGranule(0); break;
    default: break;
    }
    // clang-format on
}

void* AllocateZeroed(size_t size)
{
    ++t_allocations;
    if (size == 0)
    {
        size = 1;
    }
    if constexpr (KeepFreedBlocks)
    {
        if (size <= KeptClasses * KeptGranule)
        {
            // Every request of a class asks the C library for the class's whole size, so that its blocks serve the
            // class again once given back.
            size = (size + KeptGranule - 1) / KeptGranule * KeptGranule;
            SKeptBlocks& kept = t_kept;
            SKeptBlock*& list = kept.lists[size / KeptGranule];
            if (SKeptBlock* entry = list)
            {
                SKeptBlock* next = entry->next;
                list = next;
                kept.bytes -= size;
                // The block after this one was given back long ago and is likely out of the caches: reading its
                // link and zero-filling it would wait on memory at the class's next request. Fetched for writing
                // now, it arrives while the caller works on this block (a loaded object takes thousands of
                // instructions before it asks again).
                if (next != nullptr)
                    PrefetchLines(next, size);
                ZeroKeptBlock(entry, size);
                return entry;
            }
            if (!kept.closed)
            {
                // The class's run, while it lasts, needs no call.
                unsigned char*& carve = kept.carve[size / KeptGranule];
                if (unsigned char* block = carve; block != kept.carveEnd[size / KeptGranule])
                {
                    carve = block + size;
                    return block;
                }
                if (void* fresh = CarveFresh(kept, size))
                    return fresh;
            }
        }
    }
    void* block = std::malloc(size);
    if (block != nullptr)
    {
        std::memset(block, 0, size);
    }
    return block;
}

void* AllocateAlignedZeroed(size_t size, std::align_val_t alignment)
{
    ++t_allocations;
    size_t align = static_cast<size_t>(alignment);
    if (align < sizeof(void*))
    {
        align = sizeof(void*);
    }
    if (size == 0)
    {
        size = 1;
    }
    size_t rounded = (size + align - 1) / align * align;
    if (rounded < size)
    {
        return nullptr;
    }
    void* block = std::aligned_alloc(align, rounded);
    if (block != nullptr)
    {
        std::memset(block, 0, rounded);
    }
    return block;
}

[[noreturn]] void OutOfMemory(size_t size)
{
    ReportOutOfMemory(size);
    std::abort();
}

} // namespace

TraceSink SetOutOfMemorySink(TraceSink sink)
{
    return g_outOfMemorySink.exchange(sink);
}

void ReportOutOfMemory(size_t size)
{
    char line[64];
    std::snprintf(line, sizeof(line), "new error; size: %zu\n", size);
    TraceSink sink = g_outOfMemorySink.load();
    (sink != nullptr ? sink : WriteToStandardError)(line);
}

unsigned long long AllocationsOnThisThread()
{
    return t_allocations;
}

bool ZeroFillingAllocatorLinked()
{
    return tarnhelve_zero_filling_new == 1;
}

void* operator new(size_t size)
{
    void* block = AllocateZeroed(size);
    if (block == nullptr)
    {
        OutOfMemory(size);
    }
    return block;
}

void* operator new[](size_t size)
{
    return ::operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* block = AllocateZeroed(size);
    if (block == nullptr)
    {
        ReportOutOfMemory(size);
    }
    return block;
}

void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    void* block = AllocateAlignedZeroed(size, alignment);
    if (block == nullptr)
    {
        OutOfMemory(size);
    }
    return block;
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    void* block = AllocateAlignedZeroed(size, alignment);
    if (block == nullptr)
    {
        ReportOutOfMemory(size);
    }
    return block;
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, alignment, tag);
}

void operator delete(void* block) noexcept
{
    GiveBack(block, 0);
}

void operator delete[](void* block) noexcept
{
    GiveBack(block, 0);
}

void operator delete(void* block, size_t size) noexcept
{
    GiveBackSized(block, size);
}

void operator delete[](void* block, size_t size) noexcept
{
    GiveBackSized(block, size);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    GiveBack(block, 0);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    GiveBack(block, 0);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}

size_t UsableBytes(const void* block)
{
    if (const size_t granules = SlabClassOf(block); granules != 0)
        return granules * KeptGranule;
    return malloc_usable_size(const_cast<void*>(block));
}

bool IsSlabBlock(const void* block)
{
    return SlabClassOf(block) != 0;
}

size_t SlabsMapped()
{
    return g_slabBase.load(std::memory_order_relaxed) == 0
               ? 0
               : SlabRange().mappedSlabs.load(std::memory_order_relaxed);
}

size_t SetSlabLimitForTests(size_t slabs)
{
    if (slabs > SlabCount)
        slabs = SlabCount;
    return SlabRange().slabLimit.exchange(slabs, std::memory_order_relaxed);
}
