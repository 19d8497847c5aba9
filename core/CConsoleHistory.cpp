#include "core/CConsoleHistory.h"

void CConsoleHistory::Add(const char* line)
{
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        if (CStr::EqualNoCase(m_lines[i].c_str(), line))
        {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    m_lines.emplace_back(line);
}

const char* CConsoleHistory::GetEntry(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_lines[static_cast<size_t>(index)].c_str();
}

CStr CConsoleHistory::ToStoredText() const
{
    CStr text;
    int32_t taken = 0;
    for (size_t i = m_lines.size(); i > 0 && taken < StoredLines; --i)
    {
        const CStr& line = m_lines[i - 1];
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
        if (end > start)
            m_lines.insert(m_lines.begin(), CStr(start, static_cast<int32_t>(end - start)));
        if (*end == '\0')
            break;
        start = end + 1;
    }
}
