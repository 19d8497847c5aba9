/*
 * Holds the single process-wide table, built on the first Get, and sizes its buckets before many
 * keys go in.
 */
#include "core/CTranslationTable.h"

CTranslationTable& CTranslationTable::Get()
{
    static CTranslationTable table;
    return table;
}

const CWStr& CTranslationTable::Set(const char* key, const CWStr& text)
{
    CWStr& stored = m_texts[key];
    stored = text;
    return stored;
}

void CTranslationTable::MakeRoomFor(int32_t count)
{
    const uint32_t buckets = m_texts.GetHashTableSize();
    if (count <= 0 || static_cast<uint64_t>(count) <= 4ULL * buckets)
        return;
    // The next prime above half the count: about two keys a bucket.
    auto isPrime = [](uint32_t n)
    {
        for (uint32_t d = 3; d * d <= n; d += 2)
        {
            if (n % d == 0)
                return false;
        }
        return true;
    };
    // For a count of 1000 this starts at 501, which 3 divides, and stops at 503; staying odd lets
    // isPrime skip even divisors.
    uint32_t wanted = static_cast<uint32_t>(count / 2) | 1u;
    while (!isPrime(wanted))
        wanted += 2;
    m_texts.InitHashTable(wanted);
}
