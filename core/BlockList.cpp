/*
 * Keeps raw memory blocks in a singly linked chain, newest first, so that one call frees them all.
 */
#include "core/BlockList.h"

#include <new>

CBlockLink* BlockListAlloc(CBlockLink*& chain, int32_t count, size_t size)
{
    // A zero or negative count still yields a block, holding just the link.
    size_t items = count > 0 ? static_cast<size_t>(count) : 0;
    auto* block = static_cast<CBlockLink*>(::operator new(sizeof(CBlockLink) + items * size));
    block->next = chain;
    chain = block;
    return block;
}

void BlockListFree(CBlockLink* first)
{
    while (first != nullptr)
    {
        // The link lies inside the block, so it is read before the block is freed.
        CBlockLink* next = first->next;
        ::operator delete(static_cast<void*>(first));
        first = next;
    }
}
