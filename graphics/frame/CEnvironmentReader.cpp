/*
 * Fills a CLevelEnvironment from the "terrain" section of a level environment file, line by line.
 * Both passes open the section alike and test each line against their keys; a match hands over to
 * a table or flare parser, which consumes the block and returns to the loop. Lines that match
 * nothing are passed over. All parsers advance the same m_lines, so each has to stop right behind
 * its block, or the loop takes the leftover lines for keys or for the closing brace.
 */
#include "graphics/frame/CEnvironmentReader.h"

#include "core/ConsoleParsing.h"
#include "core/TraceLog.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace
{

// Value lines count only when longer than this; a shorter one falls through to the later keys.
constexpr size_t ValueLineMinimum = 8;
constexpr size_t SunAngleLineMinimum = 14;

const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

template <int32_t N>
const char* RowFormat()
{
    if constexpr (N == 2)
        return "%f,%f";
    else if constexpr (N == 4)
        return "%f,%f,%f,%f";
    else if constexpr (N == 5)
        return "%f,%f,%f,%f,%f";
    else
        return "%f,%f,%f,%f,%f,%f";
}

template <int32_t N>
bool ParseRow(const char* line, typename EnvTable<N>::Row& row)
{
    float v[6] = {};
    // All six slots are passed whatever N is, as sscanf ignores arguments its format does not use.
    // The result is the number of fields converted: for N = 4, "1,2,3" gives 3 and fails, while
    // "1,2,3,4,5" gives 4 and passes with its last number ignored.
    const int read = std::sscanf(line, RowFormat<N>(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    if (read != N)
        return false;
    std::copy(v, v + N, row.begin());
    return true;
}

// A table key: its text, the characters compared, which readers know it, and its table.
struct TableKey
{
    const char* key;
    // May be shorter than the key text: "TunellDiffuses" with length 8 is recognised by "TunellDi"
    // alone.
    int32_t length;
    bool first;
    bool second;
    std::function<void()> read;
};

} // namespace

CEnvironmentReader::CEnvironmentReader(CStream& stream, CLevelEnvironment& environment)
    : m_lines(stream), m_environment(environment)
{
}

bool CEnvironmentReader::OpenSection()
{
    // The name must be on the first line read, so the stream has to stand at the section when a
    // pass begins.
    if (!m_lines.Read() || !m_lines.Is("terrain"))
        return false;
    return m_lines.Read() && m_lines.Is("{");
}

bool CEnvironmentReader::ReadFirst()
{
    // A section that does not open counts as success and leaves the environment untouched; false
    // is kept for lines running out in the loop below.
    if (!OpenSection())
        return true;
    while (m_lines.Read())
    {
        if (ReadValueKey() || ReadTableKey(true))
            continue;
        if (m_lines.Begins("Flares", 6))
        {
            ReadFlare();
            continue;
        }
        if (m_lines.Begins("WaterLandLine", 13))
        {
            ReadTable(m_environment.waterLandLine);
            continue;
        }
        if (std::strcmp(m_lines.Line(), "}") == 0)
            return true;
    }
    return false;
}

bool CEnvironmentReader::ReadColors()
{
    if (!OpenSection())
        return true;
    // One flag covers one level of unknown blocks. This pass passes over "infantrycolors"; the "{"
    // after it sets the flag, its rows match nothing and its "}" clears the flag, so the next "}"
    // ends the section.
    bool inBlock = false;
    while (m_lines.Read())
    {
        if (ReadTableKey(false))
            continue;
        if (m_lines.Begins("Flares", 6))
        {
            ReadFlare();
            continue;
        }
        if (m_lines.Begins("WaterLandLine", 13))
        {
            ReadTable(m_environment.waterLandLine);
            continue;
        }
        const char* line = m_lines.Line();
        if (std::strcmp(line, "{") == 0)
            inBlock = true;
        else if (std::strcmp(line, "}") == 0)
        {
            if (!inBlock)
                return true;
            inBlock = false;
        }
    }
    return false;
}

const char* CEnvironmentReader::ValueAfter(int32_t n) const
{
    // Points into the current line, not at a copy, so the result is for use before the next Read.
    // Callers match a key of n characters first, which keeps the offset inside the line.
    return SkipBlanks(m_lines.Line() + n);
}

bool CEnvironmentReader::ReadValueKey()
{
    const size_t length = std::strlen(m_lines.Line());
    if (length > ValueLineMinimum)
    {
        // The line has at least nine characters here, so offset 8 stays inside it: in "FogType
        // black" it lands on the "b".
        if (m_lines.Begins("FogType", 7))
        {
            // The separator right after the key is skipped first.
            const char* value = SkipBlanks(m_lines.Line() + 8);
            if (CompareNoCase(value, "black") == 0)
                m_environment.blackFog = 1;
            else if (CompareNoCase(value, "any") == 0)
                m_environment.blackFog = 0;
            // Another value still uses up the line but leaves blackFog as it was.
            return true;
        }
        if (m_lines.Begins("MeshTextures", 12))
        {
            SetMeshTextureFolder(ValueAfter(12));
            return true;
        }
        if (m_lines.Begins("BumpMeshTextures", 16))
        {
            SetBumpMeshTextureFolder(ValueAfter(16));
            return true;
        }
        // The sky keys are accepted and not used.
        if (m_lines.Begins("SkyMesh", 7) || m_lines.Begins("SkyDayTexture", 13) ||
            m_lines.Begins("SkyNightTexture", 15) || m_lines.Begins("SkyDayStormTexture", 18) ||
            m_lines.Begins("SkyNightStormTexture", 20))
            return true;
        if (m_lines.Begins("MainMeshTextures", 16))
        {
            SetMainMeshTextureFolder(ValueAfter(16));
            return true;
        }
        if (m_lines.Begins("BumpMainMeshTextures", 20))
        {
            SetBumpMainMeshTextureFolder(ValueAfter(20));
            return true;
        }
    }
    // The key has 13 characters, so "SunLightAngle 5" has 15 and passes, while the key with only a
    // separator has 14 and is not taken.
    if (length > SunAngleLineMinimum && m_lines.Begins("SunLightAngle", 13))
    {
        m_environment.sunLightAngle = ParseLeadingInt(ValueAfter(13));
        return true;
    }
    return false;
}

bool CEnvironmentReader::ReadTableKey(bool firstReader)
{
    CLevelEnvironment& e = m_environment;
    // In the first reader's order; no key begins like another, so the second reader's order gives the same.
    const TableKey keys[] = {
        {"ambients", 8, true, true,
         [&]
         {
             ReadTable(e.ambients);
         }},
        {"diffuses", 8, true, true,
         [&]
         {
             ReadTable(e.diffuses);
         }},
        {"TunellDiffuses", 8, true, true,
         [&]
         {
             ReadTable(e.tunellDiffuses);
         }},
        {"infantrycolors", 10, true, false,
         [&]
         {
             ReadTable(e.infantryColors);
         }},
        {"FogColors", 9, true, true,
         [&]
         {
             ReadTable(e.fogColors);
         }},
        {"WaterFogColors", 14, true, true,
         [&]
         {
             ReadTable(e.waterFogColors);
         }},
        {"skycolors", 9, true, true,
         [&]
         {
             ReadTable(e.skyColors);
         }},
        {"SkyTexture", 10, true, true,
         [&]
         {
             ReadTable(e.skyTexture);
         }},
        {"shadowcolors", 9, true, true,
         [&]
         {
             ReadTable(e.shadowColors);
         }},
        {"unitsshadowcolors", 9, true, true,
         [&]
         {
             ReadTable(e.unitsShadowColors);
         }},
        {"treecolors", 10, true, true,
         [&]
         {
             ReadTable(e.treeColors);
         }},
        {"RainDropColors", 14, true, true,
         [&]
         {
             ReadTable(e.rainDropColors);
         }},
        {"RainDropEndColors", 17, true, true,
         [&]
         {
             ReadTable(e.rainDropEndColors);
         }},
        {"SpecularBrightness", 18, true, true,
         [&]
         {
             ReadTable(e.specularBrightness);
         }},
        {"SnowflakeColors", 15, true, true,
         [&]
         {
             ReadTable(e.snowflakeColors);
         }},
        {"SnowflakeEndColors", 18, true, true,
         [&]
         {
             ReadTable(e.snowflakeEndColors);
         }},
        {"FogParameters", 13, true, true,
         [&]
         {
             ReadTable(e.fogParameters);
         }},
        {"WaterFogParameters", 18, true, true,
         [&]
         {
             ReadTable(e.waterFogParameters);
         }},
    };
    for (const TableKey& key : keys)
    {
        // The flags pick the keys of the calling pass; infantrycolors is the one key here that the
        // second pass leaves out. The first match wins.
        if ((firstReader ? key.first : key.second) && m_lines.Begins(key.key, key.length))
        {
            key.read();
            return true;
        }
    }
    return false;
}

template <int32_t N>
void CEnvironmentReader::ReadTable(EnvTable<N>& table)
{
    // The opening "{" is not checked.
    m_lines.Read();
    // This second Read delivers the row count. Without a usable count the table keeps its earlier
    // contents.
    if (!m_lines.Read())
        return;
    int32_t count = 0;
    if (std::sscanf(m_lines.Line(), "%d", &count) != 1)
        return;
    if (count < 0)
    {
        TraceLog("Level environment: a table of %d rows is refused\n", count);
        return;
    }
    // Rows beyond MaxRows are still read and checked below, only not stored, so that the line
    // reader ends up behind the whole block.
    const int32_t kept = std::min(count, CLevelEnvironment::MaxRows);
    if (kept < count)
        TraceLog("Level environment: a table of %d rows keeps its first %d\n", count, kept);
    // Rows that are not read stay zero.
    table.rows.SetSize(0, -1, 0);
    // The array was emptied first so that each row is created anew and nothing of an earlier table
    // shows through; a count of 0 leaves it empty.
    table.rows.SetSize(kept);
    for (int32_t i = 0; i < count; ++i)
    {
        typename EnvTable<N>::Row row{};
        // An incomplete row ends the block: its other lines are read as lines of the section.
        if (!m_lines.Read() || !ParseRow<N>(m_lines.Line(), row))
            return;
        if (i < kept)
            table.rows[i] = row;
    }
    // The closing "}" is not checked.
    m_lines.Read();
}

void CEnvironmentReader::ReadFlare()
{
    int32_t unused = 0;
    int32_t count = 0;
    if (std::sscanf(m_lines.Line() + 6, "%d,%d", &unused, &count) != 2)
        return;
    if (count < 0)
    {
        TraceLog("Level environment: a flare of %d elements is refused\n", count);
        return;
    }
    // The pointer owns the unfinished flare, so each early return discards it and the environment
    // gets a flare only after the last check.
    CRefCountedPtr<CLensFlare> flare = CRefCountedPtr<CLensFlare>::Adopted(new CLensFlare);
    m_lines.Read();
    if (!m_lines.Read() || std::sscanf(m_lines.Line(), "%f", &flare->distance) != 1)
        return;
    if (!m_lines.Read() || std::sscanf(m_lines.Line(), "%d", &flare->firstTime) != 1)
        return;
    if (!m_lines.Read() || std::sscanf(m_lines.Line(), "%d", &flare->lastTime) != 1)
        return;
    if (!m_lines.Read() || m_lines.Line()[0] != '"')
        return;
    char name[CRendererLineReader::LineSize] = {};
    // The + 1 skips the opening quote. %259s stops at white space and stores at most 259
    // characters plus the terminator.
    if (std::sscanf(m_lines.Line() + 1, "%259s", name) != 1)
        return;
    const size_t nameLength = std::strlen(name);
    if (nameLength > 0 && name[nameLength - 1] == '"')
        name[nameLength - 1] = '\0';
    // The flare takes over the loaded reference at once, so its destructor releases the texture
    // when a later line fails.
    flare->SetTexture(TextureLoad(name, 0, nullptr, 1024));
    if (flare->GetTexture() == nullptr)
        return;

    const int32_t kept = std::min(count, CLensFlare::MaxElements);
    if (kept < count)
        TraceLog("Level environment: a flare of %d elements keeps its first %d\n", count, kept);
    // Sized before the elements arrive, since they are stored by their own index and may come in
    // any order; an index that is not named keeps zeros, a repeated one takes the last line.
    flare->SetElementCount(kept);
    for (int32_t i = 0; i < count; ++i)
    {
        // Empty lines are passed over (the line reader skips them; the end of the file stops).
        m_lines.Read();
        int32_t index = 0;
        int32_t frame = 0;
        float position = 0.0f;
        float size = 0.0f;
        char blend = 'p';
        // The letter is optional: "2,0,0.5,1.5" converts four fields and blends as 'p', while
        // "2,0,0.5,1.5,a" converts five and puts 'a' in blends[2].
        const int read = std::sscanf(m_lines.Line(), "%d,%d,%f,%f,%c", &index, &frame, &position, &size, &blend);
        if (read == 4)
            blend = 'p';
        else if (read != 5 || (blend != 'p' && blend != 'a'))
            return;
        // This test uses the declared count, the next one the stored count: with 70 elements
        // declared and 64 kept, index 66 is skipped but index 70 abandons the flare.
        if (index < 0 || index >= count)
            return;
        if (index >= kept)
            continue;
        flare->positions[index] = position;
        flare->sizes[index] = size;
        flare->frames[index] = frame;
        flare->blends[index] = blend;
    }
    if (m_lines.Read() && std::strcmp(m_lines.Line(), "}") == 0)
        m_environment.flares.push_back(flare);
}
