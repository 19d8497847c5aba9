#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Frees a block's memory. Kept out of line: inlined next to the static empty blocks, the compiler cannot see that
// their count never reaches 0 and warns about freeing them.
void FreeStrBlock(void* block);

// The block a string points to: three 32-bit words (reference count, capacity, length) followed by the characters
// and a terminating zero. A block whose count is not 1 is shared and never changed in place. The shared empty block
// of each width lives in static storage with the count -1: it is never counted, changed or freed, so strings built
// during static start-up or used from several threads can share it safely.
template <class C>
struct TStrBlock
{
    int32_t refs;
    int32_t capacity;
    int32_t length;

    C* Chars() { return reinterpret_cast<C*>(this + 1); }
    const C* Chars() const { return reinterpret_cast<const C*>(this + 1); }

    bool IsShared() const { return refs != 1; }
    bool IsStatic() const { return refs < 0; }

    void AddRef()
    {
        if (refs >= 0)
        {
            ++refs;
        }
    }

    void Release()
    {
        if (refs >= 0 && --refs == 0)
        {
            FreeStrBlock(this);
        }
    }

    static TStrBlock* Empty();

    // A new block of the given capacity, count 1, length 0. The allocation is zero-filled, so every character and
    // the terminator start as zero. The size is 2 * capacity + 16 bytes for both widths.
    static TStrBlock* Allocate(int32_t capacity)
    {
        if (capacity < 0)
        {
            capacity = 0;
        }
        size_t bytes = 2 * static_cast<size_t>(capacity) + 16;
        auto* block = static_cast<TStrBlock*>(::operator new(bytes));
        block->refs = 1;
        block->capacity = capacity;
        block->length = 0;
        static_assert(sizeof(TStrBlock) == 12);
        block->Chars()[0] = 0;
        return block;
    }
};

// Static storage of a shared empty block: the header and the terminator.
template <class C>
struct TStaticStrBlock
{
    TStrBlock<C> header;
    C terminator[2];
};

template <>
TStrBlock<char>* TStrBlock<char>::Empty();
template <>
TStrBlock<char16_t>* TStrBlock<char16_t>::Empty();
