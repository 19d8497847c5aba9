/*
 * Reads, holds and writes the lights that shade lit interface rectangles. Loading resets the
 * shared tables, parses the "Lights" section over them and copies row 0 of each table into the
 * screen lights, so a missing or short file still gives a defined result. LoadLights opens the
 * file by name and hands the stream to LoadLightsFrom, which does the work. WriteLightsText
 * produces the same layout that ReadLights accepts.
 */
#include "graphics/frame/InterfaceLights.h"

#include "core/CSWDFile.h"
#include "core/TraceLog.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/frame/CRendererLineReader.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

using Table = float[InterfaceLightTables::Rows][3];

void Fill(Table& table, float value)
{
    for (auto& row : table)
        row[0] = row[1] = row[2] = value;
}

// The state without a file: lights 0 and 1 black with radius 0, light 2 full white, so rectangles
// keep their plain brightness.
void Reset(InterfaceLightTables& t)
{
    Fill(t.color0, 0.0f);
    Fill(t.position0, 0.0f);
    Fill(t.color1, 0.0f);
    Fill(t.position1, 0.0f);
    Fill(t.color2, 1.0f);
}

// A block "{", eight rows of the key and "}". positions is null for the key "Color" (three numbers a row); with
// "ColorAndPos" a row holds the colour and the position. Incomplete numbers end the block where they stand.
void ReadBlock(CRendererLineReader& lines, const char* key, Table& colors, Table* positions)
{
    lines.Read();
    if (std::strcmp(lines.Line(), "{") != 0)
        return;
    const size_t keyLength = std::strlen(key);
    // Each line read uses up one row, also one with another key; that row keeps the value it had.
    for (int32_t i = 0; i < InterfaceLightTables::Rows; ++i)
    {
        lines.Read();
        if (!lines.Begins(key, static_cast<int32_t>(keyLength)))
            continue;
        // The key and the one separator after it.
        const char* line = lines.Line();
        // For "Color 1,0.5,0" the key length is 5, so the numbers start at offset 6. A line
        // holding just the key gives an empty text, which fails the number count below.
        const char* numbers = std::strlen(line) > keyLength ? line + keyLength + 1 : "";
        float v[6] = {};
        if (positions != nullptr)
        {
            if (std::sscanf(numbers, "%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
                return;
            // Reached with all six numbers parsed, so a row never gets a position without its
            // colour.
            std::memcpy((*positions)[i], &v[3], sizeof(float) * 3);
        }
        else if (std::sscanf(numbers, "%f,%f,%f", &v[0], &v[1], &v[2]) != 3)
            return;
        std::memcpy(colors[i], v, sizeof(float) * 3);
    }
    // The block counts as complete only with its "}"; nothing depends on it.
    lines.Read();
}

// Reads the "Lights" section; false when the stream ended inside it.
bool ReadLights(CStream& stream, InterfaceLightTables& t)
{
    CRendererLineReader lines(stream);
    // A stream without the "Lights" heading and its "{" counts as having no lights rather than as
    // damaged, and the tables keep their reset values.
    if (!lines.Read() || !lines.Is("Lights") || !lines.Read() || !lines.Is("{"))
        return true;
    while (lines.Read())
    {
        if (lines.Begins("Light", 5))
        {
            // The number follows the five letters of "Light": "Light1" gives 1. Other numbers
            // select no table.
            const int32_t number = ParseLeadingInt(lines.Line() + 5);
            if (number == 0)
                ReadBlock(lines, "ColorAndPos", t.color0, &t.position0);
            else if (number == 1)
                ReadBlock(lines, "ColorAndPos", t.color1, &t.position1);
            else if (number == 2)
                ReadBlock(lines, "Color", t.color2, nullptr);
        }
        else if (std::strcmp(lines.Line(), "}") == 0)
            return true;
    }
    return false;
}

// Row 0 of each table becomes the lights of lit rectangles: lights 0 and 1 at their places, light 2 as the
// offset that lights everything alike.
void MakeCurrent(const InterfaceLightTables& t)
{
    ScreenLights& lights = GetScreenLights();
    // Starts from a default object, so fields not filled below do not carry over from the set
    // before.
    lights = ScreenLights();
    const float* positions[2] = {t.position0[0], t.position1[0]};
    for (int32_t j = 0; j < 2; ++j)
    {
        lights.x[j] = positions[j][0];
        lights.y[j] = positions[j][1];
        lights.radius[j] = positions[j][2];
    }
    // The matrix holds one colour per light, three floats each. After a plain reset it reads
    // 0,0,0, 0,0,0, 1,1,1.
    std::memcpy(&lights.matrix[0], t.color0[0], sizeof(float) * 3);
    std::memcpy(&lights.matrix[3], t.color1[0], sizeof(float) * 3);
    std::memcpy(&lights.matrix[6], t.color2[0], sizeof(float) * 3);
}

} // namespace

InterfaceLightTables& GetInterfaceLights()
{
    static InterfaceLightTables tables;
    return tables;
}

int32_t LoadLightsFrom(CStream* stream, const char* name)
{
    InterfaceLightTables& tables = GetInterfaceLights();
    // Comes before reading, so rows the file leaves out cannot keep values of the previous
    // interface set.
    Reset(tables);
    if (stream != nullptr && !ReadLights(*stream, tables))
        TraceLog("Interface lights %s end before their closing \"}\"\n", name != nullptr ? name : "");
    // Runs after a cut-off file too: the rows read before the end are used.
    MakeCurrent(tables);
    return 1;
}

int32_t LoadLights(const char* name)
{
    if (name == nullptr || *name == '\0')
        return LoadLightsFrom(nullptr, nullptr);
    CSWDFile file;
    // A file that cannot be opened resets the lights like an empty name, without a trace message.
    if (file.open(name, CStream::ModeRead) == 0)
        return LoadLightsFrom(nullptr, name);
    const int32_t result = LoadLightsFrom(&file, name);
    file.Close();
    return result;
}

std::string WriteLightsText(const InterfaceLightTables& tables)
{
    std::string text = "Lights\r\n{\r\n";
    // The longest row, six numbers of up to 12 characters with key, commas and line end, takes 91
    // characters. %g keeps six significant digits, so a value read back can differ slightly from
    // the one written.
    char row[160];
    const auto block = [&](int32_t number, const Table& colors, const Table* positions)
    {
        text += "Light" + std::to_string(number) + "\r\n{\r\n";
        for (int32_t i = 0; i < InterfaceLightTables::Rows; ++i)
        {
            const float* c = colors[i];
            if (positions != nullptr)
                std::snprintf(row, sizeof(row), "ColorAndPos %g,%g,%g,%g,%g,%g\r\n", c[0], c[1], c[2],
                              (*positions)[i][0], (*positions)[i][1], (*positions)[i][2]);
            else
                std::snprintf(row, sizeof(row), "Color %g,%g,%g\r\n", c[0], c[1], c[2]);
            text += row;
        }
        text += "}\r\n";
    };
    block(0, tables.color0, &tables.position0);
    block(1, tables.color1, &tables.position1);
    block(2, tables.color2, nullptr);
    return text + "}\r\n";
}
