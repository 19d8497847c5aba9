/*
 * Converts interface styles between readable text, the StyleFileSource structure and, for reading,
 * the compiled bytes. For a build, ParseStyleText fills the structure that WriteStyleFile then
 * compiles; for a dump, ReadStyleSource fills it from the file and PrintStyleText writes it out.
 * The text is a list of statements, one a line, where a state belongs to the last set and a block,
 * record or piece to the last state. Limits checked while parsing mirror the compiled layout,
 * whose lists end with reserved values, so the parser and the reader must change together.
 */
#include "tools/styletext/StyleText.h"

#include "core/CMemoryStream.h"
#include "core/CStream.h"
#include "core/INTERFACE3/InterfaceStyle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{

// Splits a line into words; a double-quoted word may hold spaces.
bool SplitWords(const std::string& line, std::vector<std::string>& words)
{
    // The caller reuses one vector for all lines, so the words of the line before must go.
    words.clear();
    size_t at = 0;
    while (at < line.size())
    {
        // Carriage returns count as blanks, so text with Windows line ends gives the same words.
        if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')
        {
            ++at;
            continue;
        }
        // A comment starts only where a word could start; in a#b the sign is part of the word.
        if (line[at] == '#')
            break;
        if (line[at] == '"')
        {
            // There is no escape for a quote inside a quoted word. The closing quote ends the word
            // even without a blank after it, and "" gives an empty word.
            const size_t end = line.find('"', at + 1);
            if (end == std::string::npos)
                return false;
            words.push_back(line.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return true;
}

// Accepts a word only if the whole of it is a number within low to high, both included. Base 0
// takes decimal, 0x for hexadecimal and a leading 0 for octal, so 010 is 8. On failure out keeps
// its value.
bool Integer(const std::string& word, int64_t low, int64_t high, int64_t& out)
{
    // strtoll reads an empty word as 0 and stops at its end, which would pass the checks below.
    if (word.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would be
    // taken for this word's.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Unlike Integer, this writes out even when it refuses the word. The callers then fail the whole
// text, so the stray value is not used.
bool Real(const std::string& word, float& out)
{
    errno = 0;
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && errno == 0 && end != nullptr && *end == '\0';
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Nine significant digits are enough for strtof to get the same float back; 0.1f prints as
// 0.100000001.
std::string Float(float value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

} // namespace

// Reads the statements in order and stops at the first bad one, with its line number in error. The
// structure is emptied first, and after a failure it holds what was read up to there. An empty
// text succeeds and leaves the defaults.
bool ParseStyleText(const std::string& text, StyleFileSource& out, std::string& error)
{
    out = StyleFileSource{};
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> w;
    int32_t number = 0;
    bool hasBlock = false;
    auto fail = [&](const char* reason)
    {
        error = "line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        if (!SplitWords(line, w))
            return fail("unclosed quote");
        if (w.empty())
            continue;
        const std::string& what = w[0];
        // Runs parallel to the words: n[i] holds the number of w[i] once ints has checked that
        // word, and 0 before.
        std::vector<int64_t> n(w.size(), 0);
        // Checks and converts count words from first on. A count of 0 succeeds, which lets a
        // record carry no values.
        auto ints = [&](size_t first, size_t count, int64_t low, int64_t high)
        {
            if (w.size() < first + count)
                return false;
            for (size_t i = first; i < first + count; ++i)
                if (!Integer(w[i], low, high, n[i]))
                    return false;
            return true;
        };
        // Looked up afresh for each line, because adding a set or state can move the vectors'
        // elements. It is null after a new set until that set's first state.
        StyleStateSource* state =
            !out.sets.empty() && !out.sets.back().states.empty() ? &out.sets.back().states.back() : nullptr;
        // The conditions test the arguments together with the keyword, so a known statement with a
        // wrong count or range falls through to the last branch and is reported as a bad
        // statement.
        if (what == "design" && w.size() == 3 && ints(1, 2, 1, 32767))
        {
            out.designWidth = static_cast<int16_t>(n[1]);
            out.designHeight = static_cast<int16_t>(n[2]);
        }
        else if (what == "units" && w.size() == 3 && Real(w[1], out.unitX) && Real(w[2], out.unitY))
        {
        }
        else if (what == "flags" && w.size() == 2 && ints(1, 1, 0, 0xFFFFFFFFll))
            out.globalFlags = static_cast<uint32_t>(n[1]);
        else if ((what == "texture" || what == "sound") && w.size() == 2)
            (what == "texture" ? out.textures : out.sounds).push_back(w[1]);
        else if (what == "font" && w.size() == 9 && ints(2, 1, -32768, 32767) && ints(3, 1, -32768, 32767) &&
                 ints(4, 1, 0, 255) && ints(5, 2, -128, 127) && ints(7, 2, 0, 0xFFFFFFFFll))
        {
            CIfFont font;
            font.faceName = w[1];
            font.height = static_cast<int16_t>(n[2]);
            font.weight = static_cast<int16_t>(n[3]);
            font.italic = static_cast<uint8_t>(n[4]);
            font.shadowX = static_cast<int8_t>(n[5]);
            font.shadowY = static_cast<int8_t>(n[6]);
            font.textColour = static_cast<uint32_t>(n[7]);
            font.shadowColour = static_cast<uint32_t>(n[8]);
            out.fonts.push_back(font);
        }
        else if (what == "set" && w.size() == 4 && ints(1, 1, 0, 0xFFFE) && ints(2, 1, 0, 0xFFFFFFFFll))
        {
            // The number stops at 0xFFFE because 0xFFFF marks the end of the sets in a compiled
            // file.
            StyleSetSource set;
            set.number = static_cast<uint16_t>(n[1]);
            set.flags = static_cast<uint32_t>(n[2]);
            if (!Real(w[3], set.scale))
                return fail("bad scale");
            out.sets.push_back(set);
        }
        else if (what == "state" && w.size() == 2 && ints(1, 1, 0, 32767))
        {
            if (out.sets.empty())
                return fail("state outside a set");
            StyleStateSource added;
            // Keys are not negative, since a negative key ends a set's states when the file is
            // read.
            added.key = static_cast<int16_t>(n[1]);
            out.sets.back().states.push_back(added);
            hasBlock = false;
        }
        else if (what == "block" && w.size() == 3 && ints(1, 2, -0x80000000ll, 0xFFFFFFFFll))
        {
            if (state == nullptr || hasBlock)
                return fail("block outside a state or given twice");
            // This assignment replaces the whole block with its first two words, so it must come
            // before any record or words. The range admits signed and unsigned spellings: -1 and
            // 0xFFFFFFFF store the same word.
            state->block = {static_cast<uint32_t>(n[1]), static_cast<uint32_t>(n[2])};
            hasBlock = true;
        }
        else if ((what == "record" && w.size() >= 2 && ints(1, 1, 0, 0xFFFE) &&
                  ints(2, w.size() - 2, -0x80000000ll, 0xFFFFFFFFll)) ||
                 (what == "words" && ints(1, w.size() - 1, -0x80000000ll, 0xFFFFFFFFll)))
        {
            if (state == nullptr || !hasBlock)
                return fail("record or words before the state's block");
            size_t first = 1;
            if (what == "record")
            {
                // The header word has the record's number in the high half and the count of its
                // values in the low half. For "record 3 10 20" it is 0x00030002, followed by 10
                // and 20.
                state->block.push_back(static_cast<uint32_t>(n[1]) << 16 | static_cast<uint32_t>(w.size() - 2));
                first = 2;
            }
            for (size_t i = first; i < w.size(); ++i)
                state->block.push_back(static_cast<uint32_t>(n[i]));
            // The compiled file keeps the block's length in one byte.
            if (state->block.size() > 255)
                return fail("record block over 255 words");
        }
        else if (what == "piece" && w.size() == 8 && ints(1, 1, 0, 8) && ints(2, 1, -1, 255) && ints(3, 1, 0, 127) &&
                 ints(4, 4, -32768, 32767))
        {
            if (state == nullptr)
                return fail("piece outside a state");
            StylePieceSource& piece = state->pieces[n[1]];
            // The first number goes into the low byte and the second into the high byte: 5 and 2
            // give 0x0205. The limit of 127 on the second keeps the result from turning negative,
            // which stands for no texture; with -1 the second number is dropped.
            piece.texture = n[2] < 0 ? int16_t{-1} : static_cast<int16_t>(n[3] << 8 | n[2]);
            piece.left = static_cast<int16_t>(n[4]);
            piece.top = static_cast<int16_t>(n[5]);
            piece.right = static_cast<int16_t>(n[6]);
            piece.bottom = static_cast<int16_t>(n[7]);
        }
        else
            return fail(("bad statement: " + what).c_str());
    }
    return true;
}

// Walks the structure in the order the parser needs: a set before its states, and a state's block
// before its records. Nothing is checked here.
std::string PrintStyleText(const StyleFileSource& source)
{
    std::string out;
    out += "design " + std::to_string(source.designWidth) + " " + std::to_string(source.designHeight) + "\n";
    out += "units " + Float(source.unitX) + " " + Float(source.unitY) + "\n";
    out += "flags " + Hex(source.globalFlags) + "\n";
    for (const std::string& name : source.textures)
        out += "texture " + name + "\n";
    for (const std::string& name : source.sounds)
        out += "sound " + name + "\n";
    for (const CIfFont& f : source.fonts)
        out += "font \"" + f.faceName + "\" " + std::to_string(f.height) + " " + std::to_string(f.weight) + " " +
               std::to_string(f.italic) + " " + std::to_string(f.shadowX) + " " + std::to_string(f.shadowY) + " " +
               Hex(f.textColour) + " " + Hex(f.shadowColour) + "\n";
    for (const StyleSetSource& set : source.sets)
    {
        out += "\nset " + std::to_string(set.number) + " " + Hex(set.flags) + " " + Float(set.scale) + "\n";
        for (const StyleStateSource& state : set.states)
        {
            out += "  state " + std::to_string(state.key) + "\n";
            const std::vector<uint32_t>& b = state.block;
            if (!b.empty())
            {
                // Going through int32_t prints 0xFFFFFFFF as -1. A block of a single word is
                // printed with 0 for the second.
                const int64_t font = static_cast<int32_t>(b[0]);
                const int64_t sound = b.size() > 1 ? static_cast<int32_t>(b[1]) : 0;
                out += "    block " + std::to_string(font) + " " + std::to_string(sound) + "\n";
                size_t at = 2;
                while (at < b.size())
                {
                    const size_t count = b[at] & 0xFFFFu;
                    // A word is taken as a record header only if its values fit in the rest of the
                    // block. Otherwise everything left is printed as plain words, which also ends
                    // the loop. Header 0x00030002 with two words after it gives record 3 and moves
                    // on by three.
                    if (b[at] != 0xFFFFFFFFu && at + 1 + count <= b.size())
                    {
                        out += "    record " + std::to_string(b[at] >> 16);
                        for (size_t i = at + 1; i <= at + count; ++i)
                            out += " " + Hex(b[i]);
                        at += 1 + count;
                    }
                    else
                    {
                        out += "    words";
                        for (; at < b.size(); ++at)
                            out += " " + Hex(b[at]);
                    }
                    out += "\n";
                }
            }
            for (int32_t i = 0; i < 9; ++i)
            {
                const StylePieceSource& p = state.pieces[i];
                // Undoes the packing of the parser: 0x0205 prints as "5 2", and any negative value
                // as "-1 0".
                const std::string texture =
                    p.texture < 0 ? "-1 0" : std::to_string(p.texture & 0xFF) + " " + std::to_string(p.texture >> 8);
                out += "    piece " + std::to_string(i) + " " + texture + " " + std::to_string(p.left) + " " +
                       std::to_string(p.top) + " " + std::to_string(p.right) + " " + std::to_string(p.bottom) + "\n";
            }
        }
    }
    return out;
}

// Reads the compiled layout in sequence: the design size and units, the texture names, the sound
// names, the fonts, then the sets with their states. The version must come from the caller, as the
// bytes do not tell it. On failure out may hold the part already read.
bool ReadStyleSource(const std::vector<uint8_t>& bytes, uint32_t version, StyleFileSource& out, std::string& error)
{
    out = StyleFileSource{};
    if (version != StyleFileVersion1 && version != StyleFileVersion2)
    {
        error = "unknown version";
        return false;
    }
    auto length = static_cast<int32_t>(bytes.size());
    // The stream gets a copy, so the caller's bytes stay untouched; the extra byte means that even
    // an empty file has a block with some room.
    auto* block = new uint8_t[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    bool good = false;
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        stream.ReadShort(out.designWidth).ReadShort(out.designHeight).ReadFloat(out.unitX).ReadFloat(out.unitY);
        // Version 1 has no such word, so the flags keep their default.
        if (version == StyleFileVersion2)
            stream.ReadUInt(out.globalFlags);
        // Both lists have one form: a length byte and that many characters for each name, ended by
        // a length of 0.
        for (std::vector<std::string>* names : {&out.textures, &out.sounds})
        {
            for (;;)
            {
                uint8_t size = 0;
                stream.ReadByte(size);
                if (!stream.IsGood() || size == 0)
                    break;
                std::string name(size, '\0');
                stream.read(name.data(), size);
                names->push_back(name);
            }
        }
        for (;;)
        {
            // Here 0xFF ends the list rather than 0, so a font may have an empty face name.
            uint8_t size = 0xFF;
            stream.ReadByte(size);
            if (!stream.IsGood() || size == 0xFF)
                break;
            CIfFont font;
            font.faceName.assign(size, '\0');
            stream.read(font.faceName.data(), size);
            // The offsets are read as plain bytes and then taken as signed: 0xFE becomes -2.
            uint8_t shadow[2] = {0, 0};
            stream.ReadShort(font.height).ReadShort(font.weight).ReadByte(font.italic);
            stream.ReadByte(shadow[0]).ReadByte(shadow[1]).ReadUInt(font.textColour).ReadUInt(font.shadowColour);
            font.shadowX = static_cast<int8_t>(shadow[0]);
            font.shadowY = static_cast<int8_t>(shadow[1]);
            out.fonts.push_back(font);
        }
        for (;;)
        {
            uint16_t number = 0xFFFF;
            if (version == StyleFileVersion1)
            {
                uint8_t small = 0xFF;
                stream.ReadByte(small);
                // Version 1 has one-byte set numbers. Its end mark 0xFF is widened to 0xFFFF so
                // that one test below serves both versions.
                number = small == 0xFF ? 0xFFFF : small;
            }
            else
                stream.ReadUShort(number);
            if (!stream.IsGood() || number == 0xFFFF)
                break;
            StyleSetSource set;
            set.number = number;
            stream.ReadUInt(set.flags);
            if (version == StyleFileVersion2)
                stream.ReadFloat(set.scale);
            for (;;)
            {
                StyleStateSource state;
                stream.ReadShort(state.key);
                // A negative key is the end mark, and the state read with it is thrown away.
                // Testing the stream as well keeps a file that ends early from looping forever.
                if (!stream.IsGood() || state.key < 0)
                    break;
                uint8_t count = 0;
                stream.ReadByte(count);
                state.block.resize(count);
                for (uint32_t& word : state.block)
                    stream.ReadUInt(word);
                for (StylePieceSource& p : state.pieces)
                    stream.ReadShort(p.texture).ReadShort(p.left).ReadShort(p.top).ReadShort(p.right).ReadShort(
                        p.bottom);
                set.states.push_back(state);
            }
            out.sets.push_back(set);
        }
        // Taken while the stream still exists. The inner braces end the stream's life before the
        // block it was given is deleted.
        good = stream.IsGood();
    }
    delete[] block;
    if (!good)
        error = "the file ends early";
    return good;
}
