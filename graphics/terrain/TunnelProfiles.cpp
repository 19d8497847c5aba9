/*
 * Parses the text file of tunnel profiles into one static table and can write a table back as the
 * same text. A line reader hands out trimmed lines, ReadTunnelProfiles walks the outer block and
 * ReadTunnel fills one record per inner block. Gaps are filled by copying the predecessor: points
 * at a tunnel's closing brace, tunnels at the file's closing brace, so input that stops early
 * leaves its gaps unfilled. A reload overwrites the same table in place.
 */
#include "graphics/terrain/TunnelProfiles.h"

#include "core/CSWDFile.h"
#include "core/CStream.h"
#include "core/ConsoleParsing.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "graphics/terrain/TerrainState.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr const char* TunnelFileName = "Terrains\\Tunnels.atd";
constexpr int32_t TunnelLineSize = 260;

// Lines of the profiles file: leading blanks and tabs skipped, trailing control characters cut, "//" lines skipped.
class CTunnelLineReader
{
public:
    explicit CTunnelLineReader(CStream& stream) : m_stream(stream) {}

    // False at the end of the stream.
    bool Read()
    {
        for (;;)
        {
            char raw[TunnelLineSize] = {};
            m_stream.ReadLine(raw, TunnelLineSize);
            // The end is reported only for an empty read on a stream that is no longer good, so a
            // last line without a line break still counts. An empty line in the middle comes back
            // as an empty string.
            size_t length = std::strlen(raw);
            if (length == 0 && !m_stream.IsGood())
                return false;
            // Trailing tabs and carriage returns go, but trailing blanks stay, so "}" followed by
            // a blank does not compare equal to "}".
            while (length > 0 && raw[length - 1] >= 1 && raw[length - 1] <= 31)
                raw[--length] = '\0';
            size_t start = 0;
            while (raw[start] == ' ' || raw[start] == '\t')
                ++start;
            // The extra character moves the terminator along with the text.
            std::memmove(m_line, raw + start, length - start + 1);
            if (m_line[0] == '/' && m_line[1] == '/')
                continue;
            return true;
        }
    }
    const char* Line() const { return m_line; }
    bool Is(const char* text) const { return CompareNoCase(m_line, text) == 0; }
    bool Begins(const char* key) const { return CompareNoCaseN(m_line, key, std::strlen(key)) == 0; }
    // The text from character n on; empty when the line is shorter.
    const char* From(size_t n) const { return std::strlen(m_line) >= n ? m_line + n : ""; }

private:
    CStream& m_stream;
    char m_line[TunnelLineSize] = {};
};

// Where long is wider than 32 bits, a plain cast could wrap a huge number to a valid index:
// 4294967299 would become 3. Clamped, it stays outside the table and is rejected by the range
// checks.
int32_t ClampedInt(long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int32_t>(value);
}

// Reads an optional leading integer, then comma-separated floats into values; fields that are missing or cannot be
// read stay 0. Answers the integer (0 without one).
int32_t ParseFields(const char* text, bool leadingInt, float* values, int32_t count)
{
    // With a leading integer, "2,0.5,1" and count 5 answer 2 and give the values 0.5, 1, 0, 0, 0.
    // After the first failure the loop still runs to the end, so that the remaining values are
    // zeroed.
    int32_t first = 0;
    const char* p = text;
    bool going = true;
    if (leadingInt)
    {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        going = end != p;
        if (going)
            first = ClampedInt(v);
        p = end;
    }
    for (int32_t k = 0; k < count; ++k)
    {
        values[k] = 0.0f;
        if (!going)
            continue;
        // The first float has a comma before it only when an integer precedes it. The comma must
        // follow the previous number directly; blanks after it are skipped by strtof.
        if (leadingInt || k > 0)
        {
            if (*p != ',')
            {
                going = false;
                continue;
            }
            ++p;
        }
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p)
        {
            going = false;
            continue;
        }
        values[k] = v;
        p = end;
    }
    return first;
}

// A tunnel's decimal number: its leading digits, 0 without any.
int32_t LeadingNumber(const char* text)
{
    const long v = std::strtol(text, nullptr, 10);
    return ClampedInt(v);
}

// Fills the points whose bit in defined is clear. Going upwards lets a copy be copied again: with
// only points 0 and 3 given, 1 and 2 take point 0, and 4 and 5 take point 3. A missing point 0
// gets full brightness and half alpha, 127.5 of 255.
void CompletePoints(TunnelRecord& record, uint32_t defined)
{
    for (int32_t i = 0; i < TunnelPointCount; ++i)
    {
        if ((defined >> i & 1) != 0)
            continue;
        if (i == 0)
        {
            record.points[0] = TunnelPoint();
            record.points[0].brightness = 1.0f;
            record.points[0].extra = 127.5f;
        }
        else
        {
            record.points[i] = record.points[i - 1];
        }
    }
}

// The lines of one tunnel after its "{": false when the stream ends first.
bool ReadTunnel(CTunnelLineReader& lines, TunnelRecord& record)
{
    uint32_t defined = 0;
    // The record may hold an earlier load, so lights must be switched off first; points need no
    // reset because CompletePoints overwrites those not given.
    record.light1.present = 0;
    record.light2.present = 0;
    while (lines.Read())
    {
        if (lines.Is("}"))
        {
            CompletePoints(record, defined);
            return true;
        }
        if (lines.Begins("Light1") || lines.Begins("Light2"))
        {
            // Character 5 is the digit of the key, and the values start at 7, after one separator.
            TunnelLight& light = lines.Line()[5] == '1' ? record.light1 : record.light2;
            ParseFields(lines.From(7), false, light.values, 5);
            light.present = 1;
        }
        else if (lines.Begins("Point"))
        {
            float v[5];
            const int32_t i = ParseFields(lines.From(5), true, v, 5);
            if (i < 0 || i >= TunnelPointCount)
                continue;
            TunnelPoint& point = record.points[i];
            point.offset = v[0];
            point.height = v[1];
            point.row = v[2];
            point.brightness = v[3];
            // The file holds this field as 0..1, the table as 0..255; TunnelProfilesText divides
            // by 255 again.
            point.extra = v[4] * 255.0f;
            defined |= 1u << i;
        }
    }
    return false;
}

} // namespace

TunnelProfileTable& TunnelProfiles()
{
    static TunnelProfileTable table{};
    return table;
}

int32_t ReadTunnelProfiles(CStream& stream)
{
    CTunnelLineReader lines(stream);
    if (!lines.Read() || !lines.Is("Tunnels") || !lines.Read() || !lines.Is("{"))
        return 0;
    TunnelProfileTable& table = TunnelProfiles();
    // One bit per tunnel, so TunnelCount must not exceed 64.
    uint64_t defined = 0;
    while (lines.Read())
    {
        if (lines.Is("}"))
        {
            // With only tunnels 0 and 5 in the file, 1 to 4 become copies of 0, and 6 to 63 copies
            // of 5. Tunnel 0 has no predecessor and keeps its old contents when it is not listed.
            for (int32_t n = 1; n < TunnelCount; ++n)
            {
                if ((defined >> n & 1) == 0)
                    table[static_cast<size_t>(n)] = table[static_cast<size_t>(n - 1)];
            }
            return 1;
        }
        if (!lines.Begins("Tunnel"))
            continue;
        const int32_t n = LeadingNumber(lines.From(6));
        if (!lines.Read() || !lines.Is("{"))
            return 0;
        // A number outside the table is read into a scratch record, so that its lines do not end the file.
        TunnelRecord scratch;
        const bool inside = n >= 0 && n < TunnelCount;
        TunnelRecord& record = inside ? table[static_cast<size_t>(n)] : scratch;
        if (!ReadTunnel(lines, record))
            return 0;
        if (inside)
            defined |= uint64_t{1} << n;
    }
    return 0;
}

int32_t LoadTunnelProfiles()
{
    CSWDFile file;
    if (file.open(TunnelFileName, CStream::ModeRead) == 0)
    {
        TraceLog("Tunnels: cannot open %s\n", TunnelFileName);
        return 0;
    }
    const int32_t result = ReadTunnelProfiles(file);
    if (result == 0)
        TraceLog("Tunnels: %s is damaged or incomplete\n", TunnelFileName);
    return result;
}

int32_t ReloadTunnelProfiles()
{
    // Set before loading, so that GraphDrawTunnelView does not read the file once more, even if
    // this load fails.
    TerrainState().tunnelProfilesLoaded = 1;
    return LoadTunnelProfiles();
}

std::string TunnelProfilesText(const TunnelProfileTable& table)
{
    std::string out = "Tunnels\n{\n";
    for (int32_t n = 0; n < TunnelCount; ++n)
    {
        const TunnelRecord& r = table[static_cast<size_t>(n)];
        out += StrFormat("Tunnel %d\n{\n", n).c_str();
        for (int32_t i = 0; i < TunnelPointCount; ++i)
        {
            const TunnelPoint& p = r.points[i];
            // Nine significant digits are enough to tell any two floats apart.
            out += StrFormat("Point %d,%.9g,%.9g,%.9g,%.9g,%.9g\n", i, static_cast<double>(p.offset),
                             static_cast<double>(p.height), static_cast<double>(p.row),
                             static_cast<double>(p.brightness), static_cast<double>(p.extra / 255.0f))
                       .c_str();
        }
        const TunnelLight* lights[2] = {&r.light1, &r.light2};
        for (int32_t k = 0; k < 2; ++k)
        {
            if (lights[k]->present == 0)
                continue;
            const float* v = lights[k]->values;
            out += StrFormat("Light%d %.9g,%.9g,%.9g,%.9g,%.9g\n", k + 1, static_cast<double>(v[0]),
                             static_cast<double>(v[1]), static_cast<double>(v[2]), static_cast<double>(v[3]),
                             static_cast<double>(v[4]))
                       .c_str();
        }
        out += "}\n";
    }
    out += "}\n";
    return out;
}
