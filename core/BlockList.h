#pragma once

#include <cstddef>
#include <cstdint>

// A chain of memory blocks, each starting with the link to the next block. Hash maps take their nodes from such
// blocks and return them to the heap only when the whole chain is freed.
struct alignas(std::max_align_t) CBlockLink
{
    CBlockLink* next;

    // The first byte after the link.
    void* Data() { return this + 1; }
};

// Allocates one block of count items of size bytes behind its link, links it in front of chain and answers it.
CBlockLink* BlockListAlloc(CBlockLink*& chain, int32_t count, size_t size);
// Frees every block of a chain, following the links; null is allowed.
void BlockListFree(CBlockLink* first);
