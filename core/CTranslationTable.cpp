#include "core/CTranslationTable.h"

namespace
{

constexpr int32_t kInitialBuckets = 17;

} // namespace

CTranslationTable& CTranslationTable::Get()
{
    static CTranslationTable table;
    return table;
}

CTranslationTable::CTranslationTable()
{
    InitHashTable(kInitialBuckets);
}

size_t CTranslationTable::KeyHash::operator()(const CStr& key) const
{
    uint32_t hash = 0;
    for (const char* p = key.c_str(); *p != '\0'; ++p)
    {
        uint32_t c = static_cast<unsigned char>(*p);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        hash = c + 33 * hash;
    }
    return hash;
}

bool CTranslationTable::KeyEqual::operator()(const CStr& a, const CStr& b) const
{
    return CStr::EqualNoCase(a.c_str(), b.c_str()) != 0;
}

const CWStr* CTranslationTable::Find(const char* key) const
{
    auto found = m_texts.find(CStr(key));
    return found != m_texts.end() ? &found->second : nullptr;
}

const CWStr& CTranslationTable::Set(const char* key, const CWStr& text)
{
    CWStr& stored = m_texts[CStr(key)];
    stored = text;
    return stored;
}

void CTranslationTable::InitHashTable(int32_t buckets)
{
    m_texts.rehash(static_cast<size_t>(buckets));
}

void CTranslationTable::RemoveAll()
{
    m_texts.clear();
}
