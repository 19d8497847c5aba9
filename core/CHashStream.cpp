/*
 * Turns stream output into a running hash and keeps a nesting count that tells whether a state
 * hash is being written.
 */
#include "core/CHashStream.h"

namespace
{

int s_stateHashDepth = 0;

} // namespace

CHashStream::CHashStream(uint64_t& hash) : m_hash(hash)
{
    m_hash = OffsetBasis;
    Open(ModeWrite, 0, -1);
}

CHashStream::~CHashStream()
{
    // Closed here, as virtual calls no longer reach this class's RawWrite once the base destructor
    // runs.
    CStream::Close();
}

uint64_t CHashStream::Fold(uint64_t hash, const void* bytes, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        hash ^= p[i];
        hash *= Prime;
    }
    return hash;
}

int CHashStream::RawRead(void* /*buffer*/, int32_t& count, int32_t /*position*/)
{
    count = 0;
    return StateFailure;
}

int CHashStream::RawWrite(const void* buffer, int32_t& count, int32_t /*position*/)
{
    if (count < 0)
    {
        count = 0;
        return StateFailure;
    }
    // Continuing from the hash so far makes it independent of how writes are split.
    m_hash = Fold(m_hash, buffer, static_cast<size_t>(count));
    return StateOk;
}

bool IsWritingStateHash()
{
    return s_stateHashDepth > 0;
}

CStateHashScope::CStateHashScope()
{
    ++s_stateHashDepth;
}

CStateHashScope::~CStateHashScope()
{
    --s_stateHashDepth;
}
