#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"

#include <cstdint>
#include <unordered_map>

// The process-wide table from translation keys to texts. Keys compare ignoring case, so a key is there at most
// once; the table only grows during a run (missing keys are entered with their own text).
class CTranslationTable
{
public:
    static CTranslationTable& Get();

    const CWStr* Find(const char* key) const;
    // Makes text the key's text, entering the key when it is new; answers the stored text.
    const CWStr& Set(const char* key, const CWStr& text);
    int32_t GetCount() const { return static_cast<int32_t>(m_texts.size()); }
    void InitHashTable(int32_t buckets);
    void RemoveAll();

private:
    CTranslationTable();

    struct KeyHash
    {
        size_t operator()(const CStr& key) const;
    };
    struct KeyEqual
    {
        bool operator()(const CStr& a, const CStr& b) const;
    };

    std::unordered_map<CStr, CWStr, KeyHash, KeyEqual> m_texts;
};
