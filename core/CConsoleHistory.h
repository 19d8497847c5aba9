#pragma once

#include "core/CStr.h"
#include "core/CStrArray.h"

#include <cstdint>

// The lines typed into the console, oldest first, and their stored form: the newest ten non-empty lines joined
// with ";", newest first.
class CConsoleHistory
{
public:
    enum : int32_t
    {
        StoredLines = 10
    };

    // Removes the first line equal to it (ignoring case) and appends it as the newest.
    void Add(const char* line);
    int32_t GetCount() const { return m_lines.GetSize(); }
    // The line at index (0 is the oldest), or null outside the history.
    const char* GetEntry(int32_t index) const;
    void Clear() { m_lines.RemoveAll(); }

    CStr ToStoredText() const;
    // Puts the stored lines in front of the history, so that the newest of them ends up last.
    void FromStoredText(const char* text);

private:
    CStrArray m_lines;
};
