#pragma once

#include "core/CStream.h"

#include <cstdint>

// A write-only stream that keeps no bytes: everything written is folded into a 64-bit FNV-1a hash held by the
// caller, so the hash survives the stream (an object archive deletes the stream it writes through).
class CHashStream : public CStream
{
public:
    static constexpr uint64_t OffsetBasis = 0xcbf29ce484222325ull;
    static constexpr uint64_t Prime = 0x100000001b3ull;

    // Opens for writing and sets hash to the offset basis.
    explicit CHashStream(uint64_t& hash);
    ~CHashStream() override;

    // FNV-1a over the bytes, continuing from hash.
    static uint64_t Fold(uint64_t hash, const void* bytes, size_t count);

protected:
    int RawRead(void* buffer, int32_t& count, int32_t position) override;
    int RawWrite(const void* buffer, int32_t& count, int32_t position) override;
    int RawFlush() override { return StateOk; }

private:
    uint64_t& m_hash;
};

// True while the game writes its state hash: values that differ between machines by design (which side is local)
// are then written as 0 by their owners.
bool IsWritingStateHash();

// Marks the state hash as being written for the life of the scope.
class CStateHashScope
{
public:
    CStateHashScope();
    ~CStateHashScope();
    CStateHashScope(const CStateHashScope&) = delete;
    CStateHashScope& operator=(const CStateHashScope&) = delete;
};
