#pragma once

#include "core/CHashMap.h"
#include "core/CStr.h"
#include "core/CWStr.h"

#include <cstdint>

// The process-wide table from translation keys to texts. Keys compare ignoring case, so a key is there at most
// once; the table only grows during a run (missing keys are entered with their own text).
class CTranslationTable
{
public:
    static CTranslationTable& Get();

    const CWStr* Find(const char* key) const { return m_texts.Find(key); }
    // Makes text the key's text, entering the key when it is new; answers the stored text.
    const CWStr& Set(const char* key, const CWStr& text);
    int32_t GetCount() const { return m_texts.GetCount(); }
    void InitHashTable(uint32_t buckets) { m_texts.InitHashTable(buckets); }
    // Grows the bucket table when it would hold more than four keys a bucket on average with `count` keys, so
    // that a large language file loads in time proportional to its size. Lookups are unchanged.
    void MakeRoomFor(int32_t count);
    void RemoveAll() { m_texts.RemoveAll(); }

private:
    CTranslationTable() = default;

    struct KeyTraits
    {
        using Arg = const char*;
        static uint32_t Hash(const char* key) { return HashNoCase(key); }
        static bool Equal(const CStr& a, const char* b) { return CStr::EqualNoCase(a.c_str(), b) != 0; }
    };

    CHashMap<CStr, CWStr, KeyTraits> m_texts;
};
