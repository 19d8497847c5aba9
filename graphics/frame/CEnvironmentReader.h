#pragma once

#include "graphics/frame/CRendererLineReader.h"
#include "graphics/frame/EnvTable.h"

#include <cstdint>

class CLevelEnvironment;
class CStream;

// The two readers of a level environment file. The first reads every key of the "terrain" section; the second
// reads the colour tables and flares again with a more tolerant grammar (it skips one level of blocks it does not
// know). Each stops at the "}" that ends the section, or at the end of the file.
class CEnvironmentReader
{
public:
    CEnvironmentReader(CStream& stream, CLevelEnvironment& environment);

    // Both answer false when the file ended inside the section.
    bool ReadFirst();
    bool ReadColors();

private:
    // "terrain" and "{" open the file; false (nothing is read) otherwise.
    bool OpenSection();
    // The keys with a value of the first reader (fog type, mesh texture folders, sky, sun angle); true when the
    // line was one of them.
    bool ReadValueKey();
    // A table key of the reader; true when the line was one (the table has been read).
    bool ReadTableKey(bool firstReader);
    template <int32_t N>
    void ReadTable(EnvTable<N>& table);
    // A flare, appended to the level's flares when it reads completely.
    void ReadFlare();
    // The value after a key of n characters, blanks skipped.
    const char* ValueAfter(int32_t n) const;

    CRendererLineReader m_lines;
    CLevelEnvironment& m_environment;
};
