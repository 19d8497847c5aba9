#pragma once

#include "core/CWStr.h"
#include "script/runtime/CGuestLentBlock.h"

#include <cstdint>

class CGuestMemory;

// A wide text an engine object lends to scripts: one zero-terminated block of UTF-16 units in the guest heap,
// written when a script first asks and kept while the text stays the same, so the address a script holds reads the
// text until the owner renews it. Renewing frees the block at the next answer; the guest heap reuses freed blocks
// and never unmaps them, so an address kept from before reads stale text and never faults.
//
// The block is only ever touched through the memory the current caller passes in, and only while it still holds
// the bytes written there: a block of another memory, or one a script wrote over, is left alone, never freed.
class CGuestWideText
{
public:
    CGuestWideText() = default;
    CGuestWideText(const CGuestWideText&) = delete;
    CGuestWideText& operator=(const CGuestWideText&) = delete;

    // The guest address of the text in the memory; 0 without memory or when the heap has no room.
    uint32_t Answer(CGuestMemory* memory, const CWStr& text);
    // The next answer writes a new block, whatever the text.
    void Renew() { m_stale = true; }

private:
    // The units in little-endian order and the terminator.
    CGuestLentBlock m_block;
    bool m_stale = false;
};
