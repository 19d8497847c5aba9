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
