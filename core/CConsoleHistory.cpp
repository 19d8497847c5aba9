/*
 * Keeps typed lines in one array, oldest at index 0, and turns them into a single text and back.
 * The text runs newest first, so writing walks the array backwards and reading inserts each piece
 * at the front, which restores the order.
 */
#include "core/CConsoleHistory.h"

void CConsoleHistory::Add(const char* line)
{
    for (int32_t i = 0; i < m_lines.GetSize(); ++i)
    {
        if (CStr::EqualNoCase(m_lines[i].c_str(), line))
        {
            m_lines.RemoveAt(i);
            break;
        }
    }
    m_lines.Add(CStr(line));
}

const char* CConsoleHistory::GetEntry(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_lines[index].c_str();
}

CStr CConsoleHistory::ToStoredText() const
{
    CStr text;
    int32_t taken = 0;
    for (int32_t i = m_lines.GetSize() - 1; i >= 0 && taken < StoredLines; --i)
    {
        const CStr& line = m_lines[i];
        if (line.IsEmpty())
            continue;
        if (taken > 0)
            text += ";";
        text += line;
        ++taken;
    }
    return text;
}

void CConsoleHistory::FromStoredText(const char* text)
{
    const char* start = text;
    while (true)
    {
        const char* end = start;
        while (*end != '\0' && *end != ';')
            ++end;
        // Empty pieces are skipped, so "b;;a" loads as a, b just like "b;a".
        if (end > start)
            m_lines.InsertAt(0, CStr(start, static_cast<int32_t>(end - start)));
        if (*end == '\0')
            break;
        start = end + 1;
    }
}
