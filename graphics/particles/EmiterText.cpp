/*
 * Turns the text form of an emitter mesh into emitter, particle and pair records. EmiterParseText
 * runs a Reader over the stream; the header and top-level loop take its trimmed lines and hand
 * each block to its own parser. A Flags object per block holds which lines are still owed, and a
 * value just read can open further lines, so a line that depends on another must follow it in the
 * text. Failure travels up as a 0 return while the first message stays in g_error. A finished
 * record joins its list in the mesh; a failed parse clears the lists.
 */
#include "graphics/particles/EmiterText.h"

#include "core/CStream.h"
#include "core/Format.h"
#include "graphics/particles/CParticlesEmiter.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Lines keep at most this many characters; the rest of a longer line is skipped.
constexpr int32_t LineBufferSize = 4096;

// The keywords a block accepts once each (the curve blocks are counted by slot).
enum Keyword : int32_t
{
    // The values serve as indexes into Flags::keywords, so their order is free, and one keyword
    // such as "time" shares its entry across all three block kinds.
    KwTime,
    KwCoordinates,
    KwBudgetType,
    KwSurface,
    KwSphere,
    KwCubic,
    KwPlane,
    KwEnableLight,
    KwScales,
    KwLinkedMinMax,
    KwAllTeselateZeroMask,
    KwType,
    KwMesh,
    KwFace,
    KwTrail,
    KwTexture,
    KwTexAnim,
    KwTrajectory,
    KwGravity,
    KwDisappearsOnGround,
    KwColorRandType,
    KwLayer,
    KwEmiterIndex,
    KwEmiter,
    KwParticleIndex,
    KwParticle,
    KwLoopedEmission,
    KwDrawParticleEmiter,
    // Must stay last, since it sizes the keyword array in Flags.
    KwCount
};

// One message per thread, so parses running on different threads do not overwrite each other's.
// Empty means no failure since the last EmiterParseText on this thread.
thread_local std::string g_error;

// Hands out one line at a time from a single buffer and can repeat the last one once. Parsers look
// at the current line through Match, which leaves it in place, so several keywords can be tried on
// it.
class Reader
{
public:
    explicit Reader(CStream& stream) : m_stream(stream) {}

    // Makes the next significant line current: blanks and tabs cut at both ends, "//" lines skipped. 0 at the end
    // of the stream or when it fails.
    int ReadLine()
    {
        // The buffer still holds the line, trimmed, so repeating it needs no stream access and
        // leaves the line number as it was.
        if (m_pushBack)
        {
            m_pushBack = false;
            return 1;
        }
        for (;;)
        {
            if (!ReadRaw())
            {
                // An empty current line makes later keyword matches fail and gives Fail something
                // valid to print.
                m_buffer[0] = '\0';
                m_line = m_buffer;
                return 0;
            }
            char* start = m_buffer;
            while (*start == ' ' || *start == '\t')
                ++start;
            size_t length = std::strlen(start);
            // Cutting "\r" here lets text with CRLF line ends parse the same as text with LF ends.
            while (length > 0 && std::strchr(" \t\r\n", start[length - 1]) != nullptr)
                start[--length] = '\0';
            m_line = start;
            // Just "//" at the start of a line marks a remark; after a value it stays part of the
            // line. An empty line is not skipped but returned, and no keyword matches it.
            if (start[0] == '/' && start[1] == '/')
                continue;
            return 1;
        }
    }
    void PushBack() { m_pushBack = true; }
    const char* Line() const { return m_line; }

    // The value after a keyword the line begins with (any letter case), or null.
    const char* Match(const char* keyword) const
    {
        // This is a prefix test: "time" also matches "timeMul 2". Where one keyword begins
        // another, callers must try the longer one first. For "time 2.5" the result is " 2.5",
        // with the blank still in front.
        const size_t length = std::strlen(keyword);
        return strncasecmp(m_line, keyword, length) == 0 ? m_line + length : nullptr;
    }

    int Fail(const char* what)
    {
        // The first message wins, because it is nearest to the cause. The 0 returned lets a parser
        // report and leave in one statement.
        if (g_error.empty())
            g_error = StrFormat("fails at line %d (%s): %s", m_lineNumber, what, ShortLine().c_str()).c_str();
        return 0;
    }

private:
    bool ReadRaw()
    {
        // Reads bytes up to and including the next "\n". The result is true if at least one byte
        // came, so a last line without a line end still counts, and so does an empty line.
        size_t stored = 0;
        bool any = false;
        while (m_stream.IsGood())
        {
            uint8_t byte = 0;
            m_stream.ReadByte(byte);
            // The state is tested after the read and before the byte is used, so the byte of a
            // failed read never enters the line.
            if (m_stream.GetState() != CStream::StateOk)
                break;
            any = true;
            if (byte == '\n')
                break;
            // One place is kept for the terminator, so 4095 characters are stored. Further bytes
            // are still read and dropped, which leaves the stream at the start of the next line.
            if (stored < LineBufferSize - 1)
                m_buffer[stored++] = static_cast<char>(byte);
        }
        m_buffer[stored] = '\0';
        // Counts "//" lines and empty lines too, starting from where the stream stood when the
        // Reader was made.
        if (any)
            ++m_lineNumber;
        return any;
    }
    std::string ShortLine() const
    {
        std::string text(m_line);
        // Keeps error messages short: a longer line is cut to 60 characters and three dots.
        if (text.size() > 60)
            text = text.substr(0, 60) + "...";
        return "\"" + text + "\"";
    }

    CStream& m_stream;
    char m_buffer[LineBufferSize] = {};
    // Points into m_buffer, past the leading blanks. Pointers from Line and Match therefore hold
    // only until the next raw line is read.
    const char* m_line = m_buffer;
    bool m_pushBack = false;
    int32_t m_lineNumber = 0;
};

// The rest of a value after blanks and tabs.
const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

// The rest of a value after `words` blank-separated words and the blanks after them.
const char* SkipWords(const char* text, int32_t words)
{
    // Only blanks and tabs end a word, so commas belong to it: "2.0, 3.0, 1 mask" is three words
    // followed by "mask". When the text runs out early the result is the empty string at its end.
    for (int32_t i = 0; i < words; ++i)
    {
        text = SkipBlanks(text);
        while (*text != '\0' && *text != ' ' && *text != '\t')
            ++text;
    }
    return SkipBlanks(text);
}

// Up to `count` whole numbers separated by commas (and blanks), each read as atoi reads it.
void ReadLinked(const char* text, int32_t* values, int32_t count)
{
    // Fewer numbers than count are accepted, and the remaining entries keep their old values.
    // Numbers beyond count are ignored.
    for (int32_t i = 0; i < count && *text != '\0'; ++i)
    {
        values[i] = std::atoi(text);
        const char* comma = std::strchr(text, ',');
        if (comma == nullptr)
            break;
        text = comma;
        // A run of commas and blanks counts as one separator, so "1,,0" fills two entries with 1
        // and 0. After a trailing comma the loop ends on the terminator.
        while (*text == ',' || *text == ' ' || *text == '\t')
            ++text;
    }
}

// The flags of a block: 1 not acceptable now or already seen, 0 required and not yet seen.
struct Flags
{
    // A curve slot has two flags because its "curve" block and its "teselate" block are separate
    // lines, which may come in either order.
    uint8_t keywords[KwCount];
    uint8_t curves[CurveSlotCount];
    uint8_t samples[CurveSlotCount];

    // Filling the object bytewise works because its members are all byte arrays; a wider member
    // would not become 1. Everything starts refused, and a block parser then opens what it
    // accepts.
    Flags() { std::memset(this, 1, sizeof *this); }
    // Opening a keyword also makes it mandatory: there is no state for an optional line. Calling
    // this for a keyword already taken would demand it a second time.
    void Require(Keyword keyword) { keywords[keyword] = 0; }
    void RequireCurve(int32_t slot)
    {
        curves[slot] = 0;
        samples[slot] = 0;
    }
    // Both ends are included, so callers depend on the order of the slot enums.
    // EmiterSurfaceScaleX to EmiterSurfaceScaleZ, for instance, opens slots 20, 21 and 22.
    void RequireCurves(int32_t first, int32_t last)
    {
        for (int32_t slot = first; slot <= last; ++slot)
            RequireCurve(slot);
    }
    // Takes a keyword when it is acceptable.
    bool Take(Keyword keyword)
    {
        // A taken keyword looks the same as one never opened, so this one test refuses both
        // duplicates and lines that come before the line calling for them.
        if (keywords[keyword] != 0)
            return false;
        keywords[keyword] = 1;
        return true;
    }
    bool Complete() const
    {
        // A 0 left over is a line that was required and did not come.
        for (const uint8_t flag : keywords)
            if (flag == 0)
                return false;
        for (int32_t slot = 0; slot < CurveSlotCount; ++slot)
            if (curves[slot] == 0 || samples[slot] == 0)
                return false;
        return true;
    }
};

// Reads a whole curve block, from its "curve" line to its "}". For "curve 2 3.0 Foo" that is two
// points, parameter 3.0 and the name "Foo", which the caller turns into a slot.
int ParseCurveBlock(Reader& reader, CCurve& curve, std::string& name)
{
    const char* value = reader.Match("curve");
    int32_t count = 0;
    float parameter = 0.0f;
    if (value == nullptr || std::sscanf(value, "%d %f", &count, &parameter) != 2)
        return reader.Fail("\"curve\" needs a point count and a parameter");
    if (count < 0)
        return reader.Fail("a negative point count");
    // Copied now, because value points into the reader's buffer and the next ReadLine overwrites
    // it.
    name = SkipWords(value, 2);
    if (reader.ReadLine() == 0 || reader.Match("{") == nullptr)
        return reader.Fail("\"{\" expected");
    // Points are gathered in a local curve and moved out at the end, so a failed block leaves the
    // caller's curve untouched.
    CCurve read;
    read.parameter = parameter;
    for (;;)
    {
        if (reader.ReadLine() == 0)
            return reader.Fail("the curve block does not end");
        if (const char* comment = reader.Match("comment"))
        {
            // Drops the one character separating the keyword from its text; further blanks are
            // kept. A bare "comment" gives an empty text.
            read.comment = *comment != '\0' ? comment + 1 : comment;
            continue;
        }
        if (reader.Match("}") != nullptr)
            break;
        // A fresh point carries the defaults for numbers the line leaves out: "0.5, 2" gives 0.5,
        // 2, -1, -1 and 0.
        CCurvePoint point;
        float* v = point.values;
        if (std::sscanf(reader.Line(), "%f, %f, %f, %f", &v[0], &v[1], &v[2], &v[3]) < 2)
            return reader.Fail("a curve point needs at least two numbers");
        // Testing before the push stops at the first extra point, so the list cannot grow past the
        // declared count.
        if (static_cast<int32_t>(read.points.size()) >= count)
            return reader.Fail("more points than the curve declares");
        read.points.push_back(point);
    }
    if (static_cast<int32_t>(read.points.size()) != count)
        return reader.Fail("fewer points than the curve declares");
    curve = std::move(read);
    return 1;
}

// Works like ParseCurveBlock with one number per line, but has no "comment" lines: such a line
// fails as not being a number. The samples and the flag are written on success only.
int ParseTeselateBlock(Reader& reader, CCurveSamples& samples, int32_t& flag, std::string& name)
{
    const char* value = reader.Match("teselate");
    int32_t count = 0;
    int32_t readFlag = 0;
    float ignored = 0.0f;
    if (value == nullptr || std::sscanf(value, "%d %d %f", &count, &readFlag, &ignored) != 3)
        return reader.Fail("\"teselate\" needs a sample count, a flag and a number");
    if (count < 0)
        return reader.Fail("a negative sample count");
    name = SkipWords(value, 3);
    if (reader.ReadLine() == 0 || reader.Match("{") == nullptr)
        return reader.Fail("\"{\" expected");
    std::vector<float> read;
    for (;;)
    {
        if (reader.ReadLine() == 0)
            return reader.Fail("the sample block does not end");
        if (reader.Match("}") != nullptr)
            break;
        float sample = 0.0f;
        if (std::sscanf(reader.Line(), "%f", &sample) != 1)
            return reader.Fail("a sample must be a number");
        if (static_cast<int32_t>(read.size()) >= count)
            return reader.Fail("more samples than the block declares");
        read.push_back(sample);
    }
    if (static_cast<int32_t>(read.size()) != count)
        return reader.Fail("fewer samples than the block declares");
    samples.samples = std::move(read);
    // The third number of the opening line must be present but is dropped; the samples get the
    // default parameter instead.
    samples.parameter = CCurveSamples::DefaultParameter;
    flag = readFlag;
    return 1;
}

// The slot whose curve name begins the block's name (any letter case), or -1.
int32_t SlotOf(const char* const (&names)[CurveSlotCount], const std::string& name)
{
    // The first slot that fits wins, so if one table name begins another, their order in the table
    // decides. Text after the matched name is ignored.
    for (int32_t slot = 0; slot < CurveSlotCount; ++slot)
    {
        if (strncasecmp(name.c_str(), names[slot], std::strlen(names[slot])) == 0)
            return slot;
    }
    return -1;
}

// A "curve" or "teselate" line of an emitter or particle block.
int ParseCurveLine(Reader& reader, Flags& flags, CCurveSet& set, const char* const (&names)[CurveSlotCount],
                   bool& handled)
{
    // Tells the caller whether the line belonged here. A return of 1 with handled false means the
    // line is neither kind and is still current, so the caller can go on testing it.
    handled = true;
    std::string name;
    if (reader.Match("curve") != nullptr)
    {
        CCurve curve;
        if (ParseCurveBlock(reader, curve, name) == 0)
            return 0;
        const int32_t slot = SlotOf(names, name);
        if (slot < 0)
            return reader.Fail("no curve of that name");
        // The flag can be tested only after the block is read, since the slot comes from its name.
        // The message therefore shows the block's closing line, not its first.
        if (flags.curves[slot] != 0)
            return reader.Fail("a curve that is not expected here or comes twice");
        flags.curves[slot] = 1;
        set.curves[slot] = std::move(curve);
        return 1;
    }
    if (reader.Match("teselate") != nullptr)
    {
        CCurveSamples samples;
        int32_t flag = 0;
        if (ParseTeselateBlock(reader, samples, flag, name) == 0)
            return 0;
        const int32_t slot = SlotOf(names, name);
        if (slot < 0)
            return reader.Fail("no curve of that name");
        if (flags.samples[slot] != 0)
            return reader.Fail("samples that are not expected here or come twice");
        flags.samples[slot] = 1;
        set.samples[slot] = std::move(samples);
        set.sampleFlags[slot] = flag;
        return 1;
    }
    handled = false;
    return 1;
}

// The block's opening line (read again), its name and its "{".
int OpenBlock(Reader& reader, const char* keyword, CStr& name)
{
    // Relies on ParseInto having pushed the block's first line back, so this ReadLine returns that
    // same line.
    const char* value = reader.ReadLine() != 0 ? reader.Match(keyword) : nullptr;
    if (value == nullptr)
        return reader.Fail("a block's first line expected");
    name = SkipBlanks(value);
    if (reader.ReadLine() == 0 || reader.Match("{") == nullptr)
        return reader.Fail("\"{\" expected");
    return 1;
}

int Close(Reader& reader, const Flags& flags)
{
    // Completeness can be judged only at the "}", because earlier lines may have added
    // requirements.
    return flags.Complete() ? 1 : reader.Fail("the block lacks a line its values require");
}

// Callers run sscanf in the argument list, so fields may already be written when the line is
// refused. That does no harm, as a block that fails is not added to the mesh. The flag is tested
// first, so a misplaced line is reported as such even if its values are short too.
int TakeLine(Reader& reader, Flags& flags, Keyword keyword, bool read)
{
    if (!flags.Take(keyword))
        return reader.Fail("a line that is not expected here or comes twice");
    return read ? 1 : reader.Fail("too few values");
}

// A keyword line of a definition block: its keyword and what reading its values does (0 fails the block).
template <class Def>
struct KeywordLine
{
    const char* keyword;
    // A plain function pointer, so the table's lambdas must not capture anything; what they need
    // comes through the arguments.
    int (*read)(Reader& reader, Flags& flags, Def& def, const char* values);
};

// The lines of a definition block up to its "}": comments, the table's keywords (tried in order), then the curve
// and sample blocks.
template <class Def, size_t N>
int ReadDefinitionLines(Reader& reader, Flags& flags, Def& def, const KeywordLine<Def> (&table)[N],
                        const char* const (&curveNames)[CurveSlotCount], const char* unended, const char* unknown)
{
    // Each pass takes one line and either goes on to the next or returns. The "}" is the one way
    // to succeed, and then only if Close finds nothing owed.
    for (;;)
    {
        if (reader.ReadLine() == 0)
            return reader.Fail(unended);
        const char* v = reader.Match("comment");
        if (v != nullptr)
        {
            // Comments have no flag, so they may repeat, and the last one is kept.
            def.comment = *v != '\0' ? v + 1 : v;
            continue;
        }
        const KeywordLine<Def>* line = nullptr;
        // No keyword in the two tables begins another, so their order does not matter now. A new
        // keyword that begins an existing one would have to come after it.
        for (const KeywordLine<Def>& candidate : table)
        {
            if ((v = reader.Match(candidate.keyword)) != nullptr)
            {
                line = &candidate;
                break;
            }
        }
        if (line != nullptr)
        {
            if (line->read(reader, flags, def, v) == 0)
                return 0;
            continue;
        }
        bool handled = false;
        // The return value must be tested before handled, which is also true when a curve block
        // fails.
        if (ParseCurveLine(reader, flags, def.curves, curveNames, handled) == 0)
            return 0;
        if (handled)
            continue;
        if (reader.Match("}") != nullptr)
            return Close(reader, flags);
        return reader.Fail(unknown);
    }
}

// The lines both definition blocks have.
template <class Def>
int ReadTime(Reader& reader, Flags& flags, Def& def, const char* v)
{
    return TakeLine(reader, flags, KwTime, std::sscanf(v, "%f", &def.time) == 1);
}

template <class Def>
int ReadCoordinates(Reader& reader, Flags& flags, Def& def, const char* v)
{
    return TakeLine(reader, flags, KwCoordinates, std::sscanf(v, "%d", &def.coordinates) == 1);
}

template <class Def>
int ReadLinkedLine(Reader& reader, Flags& flags, Def& def, const char* v)
{
    // Passing true skips the value check: the line may hold fewer numbers than LinkedCount, which
    // is 4 for emitters and 8 for particles, and the rest stay 0.
    if (TakeLine(reader, flags, KwLinkedMinMax, true) == 0)
        return 0;
    ReadLinked(v, def.linkedMinMax, Def::LinkedCount);
    return 1;
}

template <class Def>
int ReadZeroMask(Reader& reader, Flags& flags, Def& def, const char* v)
{
    return TakeLine(reader, flags, KwAllTeselateZeroMask, std::sscanf(v, "%d", &def.allTeselateZeroMask) == 1);
}

// Some entries open further lines depending on their value, and those lines are refused until
// then. A "sphere" line, for example, must follow "surface 0, ...".
const KeywordLine<CEmiterDef> EmiterLines[] = {
    {"time", ReadTime<CEmiterDef>},
    {"coordinates", ReadCoordinates<CEmiterDef>},
    {"budgetType",
     [](Reader& reader, Flags& flags, CEmiterDef& def, const char* v)
     {
         if (TakeLine(reader, flags, KwBudgetType, std::sscanf(v, "%d", &def.budgetType) == 1) == 0)
             return 0;
         // With type 0 the budget curve stays closed, so giving one then fails the block.
         if (def.budgetType != 0)
             flags.RequireCurve(EmiterBudget);
         return 1;
     }},
    {"surface",
     [](Reader& reader, Flags& flags, CEmiterDef& def, const char* v)
     {
         int32_t* s = def.surface;
         if (TakeLine(reader, flags, KwSurface, std::sscanf(v, "%d, %d, %d", &s[0], &s[1], &s[2]) == 3) == 0)
             return 0;
         // The kind opens at most one shape line with its scale curves: seven curves for a sphere,
         // three for a cubic, two for a plane and none for a point. Shape lines of the other kinds
         // stay refused.
         switch (s[0])
         {
             case CEmiterDef::SurfaceSphere:
                 flags.Require(KwSphere);
                 flags.RequireCurves(EmiterSurfaceScaleX, EmiterSphereScaleWMax);
                 break;
             case CEmiterDef::SurfaceCubic:
                 flags.Require(KwCubic);
                 flags.RequireCurves(EmiterSurfaceScaleX, EmiterSurfaceScaleZ);
                 break;
             case CEmiterDef::SurfacePlane:
                 flags.Require(KwPlane);
                 flags.RequireCurves(EmiterSurfaceScaleX, EmiterSurfaceScaleY);
                 break;
             case CEmiterDef::SurfacePoint:
                 break;
             default:
                 return reader.Fail("a surface kind outside 0..3");
         }
         return 1;
     }},
    {"sphere",
     [](Reader& reader, Flags& flags, CEmiterDef& def, const char* v)
     {
         float* s = def.sphere;
         return TakeLine(reader, flags, KwSphere,
                         std::sscanf(v, "%f, %f, %f, %f, %f", &s[0], &s[1], &s[2], &s[3], &s[4]) == 5);
     }},
    {"cubic",
     [](Reader& reader, Flags& flags, CEmiterDef& def, const char* v)
     {
         float* c = def.cubic;
         return TakeLine(reader, flags, KwCubic,
                         std::sscanf(v, "%f, %f, %f, %d", &c[0], &c[1], &c[2], &def.cubicFaces) == 4);
     }},
    {"plane",
     [](Reader& reader, Flags& flags, CEmiterDef& def, const char* v)
     {
         if (TakeLine(reader, flags, KwPlane,
                      std::sscanf(v, "%f, %f, %d", &def.plane[0], &def.plane[1], &def.planeMaskMode) == 3) == 0)
             return 0;
         // The name is whatever follows three blank-separated words, so the numbers need a blank
         // after each comma: " 2.0, 3.0, 1 mask" gives "mask". No name gives an empty one.
         def.planeMaskName = SkipWords(v, 3);
         return 1;
     }},
    {"enableLight",
     [](Reader& reader, Flags& flags, CEmiterDef& def, const char* v)
     {
         if (TakeLine(reader, flags, KwEnableLight, std::sscanf(v, "%d", &def.enableLight) == 1) == 0)
             return 0;
         if (def.enableLight != 0)
             flags.RequireCurves(EmiterLightRange, EmiterLightColorB);
         return 1;
     }},
    {"scales",
     [](Reader& reader, Flags& flags, CEmiterDef& def, const char* v)
     {
         float* f = def.scales;
         int32_t* w = def.scalesWhole;
         // Values 4 and 8 are read with %d into scalesWhole, in step with IsWholeScale; their
         // places in scales stay 0. A fraction there fails the line: for "2.5" as value 4, %d
         // takes the 2, the "." does not match the comma, and read ends at 4 instead of 15.
         const int read =
             std::sscanf(v, "%f, %f, %f, %d, %f, %f, %f, %d, %f, %f, %f, %f, %f, %f, %f", &f[0], &f[1], &f[2], &w[3],
                         &f[4], &f[5], &f[6], &w[7], &f[8], &f[9], &f[10], &f[11], &f[12], &f[13], &f[14]);
         return TakeLine(reader, flags, KwScales, read == CEmiterDef::ScaleCount);
     }},
    {"linkedMinMax", ReadLinkedLine<CEmiterDef>},
    {"allTeselateZeroMask", ReadZeroMask<CEmiterDef>},
};

int ParseEmiterBlock(Reader& reader, CEmiterDef& def)
{
    if (OpenBlock(reader, "Emiter", def.name) == 0)
        return 0;
    // The eight keywords and slots 0 to 13 are needed in every emitter. The budget, light, surface
    // and sphere curves are opened later by the lines that call for them.
    Flags flags;
    for (const Keyword keyword : {KwTime, KwCoordinates, KwBudgetType, KwSurface, KwEnableLight, KwScales,
                                  KwLinkedMinMax, KwAllTeselateZeroMask})
        flags.Require(keyword);
    flags.RequireCurves(EmiterTrajectoryX, EmiterTimeMulMax);
    return ReadDefinitionLines(reader, flags, def, EmiterLines, EmiterCurveNames, "the emitter block does not end",
                               "no keyword of an emitter block");
}

// The rotation curves a particle's motion line makes required.
void RequireRotation(Flags& flags, int32_t orientFlag)
{
    // Beta is needed in both cases. With a non-zero flag the other two stay closed, so the text
    // must not contain them.
    flags.RequireCurve(ParticleRotationBeta);
    if (orientFlag == 0)
    {
        flags.RequireCurve(ParticleRotationAlpha);
        flags.RequireCurve(ParticleRotationPhi);
    }
}

const KeywordLine<CParticleDef> ParticleLines[] = {
    {"time", ReadTime<CParticleDef>},
    {"coordinates", ReadCoordinates<CParticleDef>},
    {"type",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         if (TakeLine(reader, flags, KwType, std::sscanf(v, "%d", &def.type) == 1) == 0)
             return 0;
         if (def.type < 0 || def.type > CParticleDef::TypeTrail)
             return reader.Fail("a particle type outside 0..5");
         // Type 0 needs a mesh name and nothing else from this group. Types 1 to 4 need "face" and
         // type 5 needs "trail", and both also need "texture" and "texAnim".
         if (def.type == CParticleDef::TypeMesh)
             flags.Require(KwMesh);
         else
         {
             flags.Require(def.type == CParticleDef::TypeTrail ? KwTrail : KwFace);
             flags.Require(KwTexture);
             flags.Require(KwTexAnim);
         }
         return 1;
     }},
    {"mesh",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         if (TakeLine(reader, flags, KwMesh, true) == 0)
             return 0;
         def.mesh = SkipBlanks(v);
         return 1;
     }},
    {"face",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         // Read into a local array first, because the meaning of the fifth number depends on the
         // kind.
         float f[5] = {};
         const int read = std::sscanf(v, "%d, %f, %f, %f, %f, %f", &def.faceKind, &f[0], &f[1], &f[2], &f[3], &f[4]);
         if (TakeLine(reader, flags, KwFace, read >= 1) == 0)
             return 0;
         if (def.faceKind != 0 && def.faceKind != 1)
             return reader.Fail("a face kind other than 0 or 1");
         // Kind 0 needs five numbers and kind 1 six. "1, 0, 0, 1, 2, 3" gives face 0, 0, 1, width
         // 2 and height 3; under kind 0 the 2 would be faceSize and the 3 would be ignored.
         if (read < 5 + def.faceKind)
             return reader.Fail("too few values");
         def.face[0] = f[0];
         def.face[1] = f[1];
         def.face[2] = f[2];
         if (def.faceKind == 0)
             def.faceSize = f[3];
         else
         {
             def.faceWidth = f[3];
             def.faceHeight = f[4];
         }
         return 1;
     }},
    {"trail",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     { return TakeLine(reader, flags, KwTrail, std::sscanf(v, "%f, %d", &def.trail, &def.trailKind) == 2); }},
    {"texture",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         if (TakeLine(reader, flags, KwTexture, true) == 0)
             return 0;
         def.texture = SkipBlanks(v);
         return 1;
     }},
    {"texAnim",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         int32_t* a = def.texAnim;
         const int read = std::sscanf(v, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", &a[0], &a[1], &a[2], &a[3],
                                      &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10]);
         // The last three of the eleven values may be missing and then stay 0.
         return TakeLine(reader, flags, KwTexAnim, read >= 8);
     }},
    {"trajectory",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         if (TakeLine(reader, flags, KwTrajectory, std::sscanf(v, "%d", &def.trajectory) == 1) == 0)
             return 0;
         // The mode decides where orientFlag comes from: the last value of the "gravity" line in
         // mode 0, the second value of this line in mode 1. RequireRotation runs once in either
         // case, as soon as the flag is known.
         if (def.trajectory == 0)
         {
             flags.Require(KwGravity);
             flags.RequireCurve(ParticleSpeedMulMin);
             flags.RequireCurve(ParticleSpeedMulMax);
         }
         else if (def.trajectory == 1)
         {
             // The line is scanned again because its second value is needed in this mode alone.
             if (std::sscanf(v, "%d, %d", &def.trajectory, &def.orientFlag) != 2)
                 return reader.Fail("a curve trajectory needs its orientation");
             flags.RequireCurves(ParticleTrajectoryXMin, ParticleTrajectoryZMax);
             RequireRotation(flags, def.orientFlag);
         }
         else
             return reader.Fail("a trajectory other than 0 or 1");
         return 1;
     }},
    {"gravity",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         float* g = def.gravity;
         const int read = std::sscanf(v, "%f, %f, %f, %f, %f, %f, %f, %d", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5],
                                      &g[6], &def.orientFlag);
         // Accepted only after "trajectory 0", the one line that opens it. The eighth value is a
         // whole number and decides which rotation curves must follow.
         if (TakeLine(reader, flags, KwGravity, read == 8) == 0)
             return 0;
         RequireRotation(flags, def.orientFlag);
         return 1;
     }},
    {"enableLight",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         if (TakeLine(reader, flags, KwEnableLight, std::sscanf(v, "%d", &def.enableLight) == 1) == 0)
             return 0;
         if (def.enableLight != 0)
             flags.RequireCurves(ParticleLightRange, ParticleLightColorB);
         return 1;
     }},
    {"disappearsOnGround",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         return TakeLine(reader, flags, KwDisappearsOnGround, std::sscanf(v, "%d", &def.disappearsOnGround) == 1);
     }},
    {"colorRandType",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     { return TakeLine(reader, flags, KwColorRandType, std::sscanf(v, "%d", &def.colorRandType) == 1); }},
    {"scales",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     {
         float* f = def.scales;
         int32_t* w = def.scalesWhole;
         // As for emitters, but with a third whole number: values 4, 8 and 12 go to scalesWhole at
         // indexes 3, 7 and 11.
         const int read = std::sscanf(v, "%f, %f, %f, %d, %f, %f, %f, %d, %f, %f, %f, %d, %f", &f[0], &f[1], &f[2],
                                      &w[3], &f[4], &f[5], &f[6], &w[7], &f[8], &f[9], &f[10], &w[11], &f[12]);
         return TakeLine(reader, flags, KwScales, read == CParticleDef::ScaleCount);
     }},
    {"linkedMinMax", ReadLinkedLine<CParticleDef>},
    {"allTeselateZeroMask", ReadZeroMask<CParticleDef>},
    {"layer",
     [](Reader& reader, Flags& flags, CParticleDef& def, const char* v)
     { return TakeLine(reader, flags, KwLayer, std::sscanf(v, "%d", &def.layer) == 1); }},
};

int ParseParticleBlock(Reader& reader, CParticleDef& def)
{
    if (OpenBlock(reader, "Particle", def.name) == 0)
        return 0;
    Flags flags;
    for (const Keyword keyword : {KwTime, KwCoordinates, KwType, KwTrajectory, KwEnableLight, KwDisappearsOnGround,
                                  KwColorRandType, KwScales, KwLinkedMinMax, KwAllTeselateZeroMask, KwLayer})
        flags.Require(keyword);
    // Covers the scale and color curves, slots 6 to 16. Trajectory, rotation, speed and light
    // curves depend on other lines.
    flags.RequireCurves(ParticleScaleX, ParticleColorAMax);
    return ReadDefinitionLines(reader, flags, def, ParticleLines, ParticleCurveNames,
                               "the particle block does not end", "no keyword of a particle block");
}

// Has its own loop, since a pair has no curves and no line that opens another. The curve flags
// stay 1 and so do not hold up Complete.
int ParsePairBlock(Reader& reader, CPairParticleEmiter& pair)
{
    if (OpenBlock(reader, "PairParticleEmiter", pair.name) == 0)
        return 0;
    Flags flags;
    for (const Keyword keyword :
         {KwEmiterIndex, KwEmiter, KwParticleIndex, KwParticle, KwTime, KwLoopedEmission, KwDrawParticleEmiter})
        flags.Require(keyword);
    for (;;)
    {
        if (reader.ReadLine() == 0)
            return reader.Fail("the pair block does not end");
        const char* v = nullptr;
        if ((v = reader.Match("comment")) != nullptr)
        {
            pair.comment = *v != '\0' ? v + 1 : v;
            continue;
        }
        const auto take = [&flags, &reader](Keyword keyword, bool read)
        {
            return TakeLine(reader, flags, keyword, read);
        };
        int ok = 1;
        // "EmiterIndex" must be tried before "Emiter", and "ParticleIndex" before "Particle". The
        // short keyword matches the long line too and would take "Index 3" as a name.
        if ((v = reader.Match("EmiterIndex")) != nullptr)
            ok = take(KwEmiterIndex, std::sscanf(v, "%d", &pair.EmiterIndex) == 1);
        else if ((v = reader.Match("Emiter")) != nullptr)
        {
            ok = take(KwEmiter, true);
            pair.emiterName = SkipBlanks(v);
        }
        else if ((v = reader.Match("ParticleIndex")) != nullptr)
            ok = take(KwParticleIndex, std::sscanf(v, "%d", &pair.ParticleIndex) == 1);
        else if ((v = reader.Match("Particle")) != nullptr)
        {
            ok = take(KwParticle, true);
            pair.particleName = SkipBlanks(v);
        }
        else if ((v = reader.Match("time")) != nullptr)
            ok = take(KwTime, std::sscanf(v, "%f", &pair.time) == 1);
        else if ((v = reader.Match("loopedEmission")) != nullptr)
        {
            ok = take(KwLoopedEmission, std::sscanf(v, "%d", &pair.loopMode) == 1);
            // Mode 0 may stand alone and keeps the defaults, such as a loopCount of 1. Other modes
            // need all four values: "1, 5, 0, 2.5" is mode 1, count 5, phase flag 0 and pause 2.5.
            if (ok != 0 && pair.loopMode != 0 &&
                std::sscanf(v, "%d, %d, %d, %f", &pair.loopMode, &pair.loopCount, &pair.randomPhase, &pair.loopPause) !=
                    4)
                ok = reader.Fail("a looped emission needs four values");
        }
        else if ((v = reader.Match("drawParticleEmiter")) != nullptr)
            ok = take(KwDrawParticleEmiter, std::sscanf(v, "%d", &pair.drawParticleEmiter) == 1);
        else if (reader.Match("}") != nullptr)
            return Close(reader, flags);
        else
            return reader.Fail("no keyword of a pair block");
        // One test here serves all keywords; a name may already be stored when its line turns out
        // to be refused.
        if (ok == 0)
            return 0;
    }
}

// Lines 2 to 5: "{", "version", "}" and the name line. Reading stops at the first that does not match.
void EmiterParseHeader(Reader& reader, CStr& name, uint16_t& version)
{
    // A mismatch here is not an error by itself: name and version keep what they had. The line
    // that did not match is used up, though, so the body's "{" must be the next one.
    if (reader.ReadLine() == 0 || reader.Match("{") == nullptr)
        return;
    const char* v = reader.ReadLine() != 0 ? reader.Match("version") : nullptr;
    if (v == nullptr)
        return;
    int32_t number = 0;
    // Going through unsigned keeps the low 16 bits, so 65537 becomes 1. A version that is no
    // number leaves the old value.
    if (std::sscanf(v, "%d", &number) == 1)
        version = static_cast<uint16_t>(static_cast<uint32_t>(number));
    if (reader.ReadLine() == 0 || reader.Match("}") == nullptr)
        return;
    v = reader.ReadLine() != 0 ? reader.Match("ParticlesEmiter") : nullptr;
    if (v != nullptr)
        name = SkipBlanks(v);
}

template <class T>
int ParseInto(Reader& reader, CRefSerializableArray<T>& list, int (*parse)(Reader&, T&))
{
    // The top-level loop has read the block's first line to recognize it; this gives it back for
    // OpenBlock, which takes the name from it.
    reader.PushBack();
    TRefHolder<T> record;
    // The holder has the record before parsing starts, so the early return needs no cleanup of its
    // own.
    record.Adopt(new T);
    if (parse(reader, *record) == 0)
        return 0;
    // Reached by complete records only, so the lists hold no half-read block.
    list.push_back(record);
    return 1;
}

int EmiterParseBody(Reader& reader, CParticlesEmiter& mesh)
{
    EmiterParseHeader(reader, mesh.name, mesh.m_wTextVersion);
    if (reader.ReadLine() == 0 || reader.Match("{") == nullptr)
        return reader.Fail("\"{\" expected");
    // Blocks may come in any order and number, including none. "PairParticleEmiter" needs no
    // special place in the chain, because Match compares from the start of the line.
    for (;;)
    {
        if (reader.ReadLine() == 0)
            return reader.Fail("the text ends before its closing line");
        const char* v = nullptr;
        if ((v = reader.Match("comment")) != nullptr)
            mesh.comment = *v != '\0' ? v + 1 : v;
        else if (reader.Match("Emiter") != nullptr)
        {
            if (ParseInto(reader, mesh.emitters, ParseEmiterBlock) == 0)
                return 0;
        }
        else if (reader.Match("Particle") != nullptr)
        {
            if (ParseInto(reader, mesh.particles, ParseParticleBlock) == 0)
                return 0;
        }
        else if (reader.Match("PairParticleEmiter") != nullptr)
        {
            if (ParseInto(reader, mesh.pairs, ParsePairBlock) == 0)
                return 0;
        }
        else if ((v = reader.Match("gameRate")) != nullptr)
        {
            // Optional, as nothing checks that it came; if it is repeated the last value stays.
            if (std::sscanf(v, "%d", &mesh.gameRate) != 1)
                return reader.Fail("\"gameRate\" needs a number");
        }
        else if (reader.Match("}") != nullptr)
            return 1;
        else
            return reader.Fail("no keyword of the top level");
    }
}

} // namespace

int EmiterParseText(CStream& stream, CParticlesEmiter& mesh)
{
    // Needed because Fail writes only into an empty message; an old one would hide the new
    // failure.
    g_error.clear();
    Reader reader(stream);
    if (EmiterParseBody(reader, mesh) != 0)
        return 1;
    // Blocks finished before the failure are already in the lists, so they are cleared rather than
    // left as a partial result.
    mesh.ClearLists();
    return 0;
}

// Gives the message of the last parse on the calling thread, or an empty string if it succeeded.
// The pointer is good until that thread parses again.
const char* EmiterParseError()
{
    return g_error.c_str();
}
