#include "core/Memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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

void* AllocateZeroed(size_t size)
{
    ++t_allocations;
    if (size == 0)
    {
        size = 1;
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
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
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
