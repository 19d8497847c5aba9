/*
 * Splits settings text into sections of lines, answers and changes values in them, and joins the
 * lines into text again. Parse keeps the raw text of a line beside its decoded name and value, and
 * Serialize writes the raw text, so a value's line changes its spelling only when Set rewrites it.
 * Paths go through NormalizeKeyPath before they are compared, and sections that repeat a path act
 * together as one key. ParseValueLine and FormatValueLine have to agree on the syntax, because
 * what one writes the other must read back.
 */
#include "platform/SettingsDocument.h"

#include <cstdint>

namespace platform
{

namespace
{

// Folds ASCII letters only, whatever the locale; bytes of accented UTF-8 letters stay as they are
// and match only byte for byte.
char FoldNameCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldNameCase(a[i]) != FoldNameCase(b[i]))
            return false;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The cast matters where char is signed: bytes from 0x80 up would be negative, pass the test below
// 0x20 and get every UTF-8 letter escaped.
bool IsControl(char c)
{
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Returns a view into the caller's text, so the result lives no longer than that text.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char* const kHexDigits = "0123456789abcdef";

// Reads a quoted text starting at text[0] == '"'; on success advances text past the closing quote.
bool ReadQuoted(std::string_view& text, std::string& out)
{
    out.clear();
    size_t i = 1;
    while (i < text.size())
    {
        char c = text[i];
        if (c == '"')
        {
            text.remove_prefix(i + 1);
            return true;
        }
        // A backslash that ends the line has nothing to pair with and is taken as it is; the loop
        // then runs out and reports the missing closing quote.
        if (c != '\\' || i + 1 >= text.size())
        {
            out.push_back(c);
            ++i;
            continue;
        }
        char e = text[i + 1];
        switch (e)
        {
            case '\\':
            case '"':
                out.push_back(e);
                i += 2;
                break;
            case 'n':
                out.push_back('\n');
                i += 2;
                break;
            case 'r':
                out.push_back('\r');
                i += 2;
                break;
            case 't':
                out.push_back('\t');
                i += 2;
                break;
            case 'x':
                // Both digits must be present: \x41 gives 4 * 16 + 1 = 65, the letter A. Otherwise
                // the backslash is kept and the x is read as a plain character on the next turn.
                if (i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0)
                {
                    out.push_back(static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
                    i += 4;
                    break;
                }
                [[fallthrough]];
            default:
                // Not an escape: a typed Windows path such as "C:\Games" keeps its backslash.
                out.push_back('\\');
                ++i;
                break;
        }
    }
    return false;
}

// The counterpart of ReadQuoted. Doubling each backslash keeps the reader from taking a backslash
// and the letter after it for an escape.
void WriteQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (char c : text)
    {
        switch (c)
        {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The remaining control characters get two hex digits, so 0x7F becomes \x7f.
                if (IsControl(c))
                {
                    auto u = static_cast<unsigned char>(c);
                    out += "\\x";
                    out.push_back(kHexDigits[u >> 4]);
                    out.push_back(kHexDigits[u & 15]);
                }
                else
                {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

// True when the plain spelling would not read back the same: Trim would eat outer blanks, a
// leading quote would start a quoted text, and a line feed would split the line. A name must also
// avoid '=' and the characters that open a header or a comment. An empty name is refused unless
// quoted, while empty data reads back as empty. Quotes and backslashes inside plain text need
// nothing, since plain text is not decoded.
bool NeedsQuotes(std::string_view text, bool isName)
{
    if (text.empty())
        return isName;
    if (text.front() == '"' || IsBlank(text.front()) || IsBlank(text.back()))
        return true;
    if (isName && (text.front() == '[' || text.front() == ';' || text.front() == '#'))
        return true;
    for (char c : text)
        if (IsControl(c) || (isName && c == '='))
            return true;
    return false;
}

// Accepts -2147483648 to 4294967295 and leaves number untouched on failure.
bool ParseDword(std::string_view text, uint32_t& number)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    uint64_t value = 0;
    // A bare "0x" is too short for this branch and fails in the decimal one at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        text.remove_prefix(2);
        for (char c : text)
        {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            value = value * 16 + static_cast<uint64_t>(d);
            // Checking after each digit stops long before the 64-bit value could wrap, however
            // many digits follow.
            if (value > 0xFFFFFFFFull)
                return false;
        }
    }
    else
    {
        for (char c : text)
        {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > 0xFFFFFFFFull)
                return false;
        }
    }
    if (negative)
    {
        if (value > 0x80000000ull)
            return false;
        // Two's complement in 32 bits: -1 gives 0x100000000 - 1 = 0xFFFFFFFF. The mask brings -0,
        // which would give 0x100000000, back to 0.
        value = (0x100000000ull - value) & 0xFFFFFFFFull;
    }
    number = static_cast<uint32_t>(value);
    return true;
}

// Digits must come in pairs, but separators between pairs are optional: "00 01", "00,01" and
// "0001" all give two bytes, while "0 1" fails. Empty text is a valid empty value.
bool ParseHexBytes(std::string_view text, std::string& out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size())
    {
        char c = text[i];
        if (IsBlank(c) || c == ',')
        {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || HexDigit(c) < 0 || HexDigit(text[i + 1]) < 0)
            return false;
        out.push_back(static_cast<char>(HexDigit(c) * 16 + HexDigit(text[i + 1])));
        i += 2;
    }
    return true;
}

struct TypeTag
{
    const char* tag;
    SettingsType type;
};
// Spellings accepted when reading, in either case. FormatValueLine spells the same tags itself, so
// a change here needs the same change there.
constexpr TypeTag kTypeTags[] = {{"sz", SettingsType::String},
                                 {"expand_sz", SettingsType::ExpandString},
                                 {"dword", SettingsType::Dword},
                                 {"hex", SettingsType::Binary}};

// Reads "name = type:data"; false when the line is not a value.
bool ParseValueLine(std::string_view line, std::string& name, SettingsValue& value)
{
    std::string_view rest = Trim(line);
    if (rest.empty())
        return false;
    // A quoted name may contain '=', so it has to be decoded before the separator is looked for.
    if (rest.front() == '"')
    {
        if (!ReadQuoted(rest, name))
            return false;
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=')
            return false;
    }
    else
    {
        size_t equals = rest.find('=');
        if (equals == std::string_view::npos)
            return false;
        name = std::string(Trim(rest.substr(0, equals)));
        rest = rest.substr(equals);
        if (name.empty())
            return false;
    }
    rest.remove_prefix(1); // '='
    rest = Trim(rest);
    // The first colon ends the type; later ones belong to the data, as in "sz:a:b".
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view tag = Trim(rest.substr(0, colon));
    std::string_view data = rest.substr(colon + 1);
    for (const TypeTag& entry : kTypeTags)
    {
        if (!EqualNoCase(tag, entry.tag))
            continue;
        // The value is filled in step by step, so after a false result it may be half set and must
        // not be used.
        value.type = entry.type;
        switch (entry.type)
        {
            case SettingsType::String:
            case SettingsType::ExpandString:
                data = Trim(data);
                if (!data.empty() && data.front() == '"')
                {
                    if (!ReadQuoted(data, value.data))
                        return false;
                    // Only blanks may follow the closing quote; with anything else the line counts
                    // as unreadable.
                    return Trim(data).empty();
                }
                // Unquoted text is taken literally, without decoding backslashes.
                value.data = std::string(data);
                return true;
            case SettingsType::Dword:
            {
                uint32_t number = 0;
                if (!ParseDword(data, number))
                    return false;
                value = SettingsValue::FromDword(number);
                return true;
            }
            case SettingsType::Binary:
                return ParseHexBytes(data, value.data);
        }
    }
    return false;
}

// Builds the line without its line end, in one standard spelling: a number is written in decimal
// and unsigned, so a value read as -1 and stored anew on a line becomes "dword:4294967295".
std::string FormatValueLine(std::string_view name, const SettingsValue& value)
{
    std::string line;
    if (NeedsQuotes(name, true))
        WriteQuoted(line, name);
    else
        line.append(name);
    line += " = ";
    switch (value.type)
    {
        case SettingsType::String:
        case SettingsType::ExpandString:
            line += value.type == SettingsType::String ? "sz:" : "expand_sz:";
            if (NeedsQuotes(value.data, false))
                WriteQuoted(line, value.data);
            else
                line += value.data;
            break;
        case SettingsType::Dword:
        {
            uint32_t number = 0;
            // On failure the bytes are written under the hex tag, so the value is Binary when the
            // text is parsed again.
            if (value.ToDword(number))
            {
                line += "dword:" + std::to_string(number);
                break;
            }
            // A Dword of the wrong size cannot be spelt as a number: keep its bytes.
            [[fallthrough]];
        }
        case SettingsType::Binary:
            line += "hex:";
            for (size_t i = 0; i < value.data.size(); ++i)
            {
                auto u = static_cast<unsigned char>(value.data[i]);
                if (i != 0)
                    line.push_back(' ');
                line.push_back(kHexDigits[u >> 4]);
                line.push_back(kHexDigits[u & 15]);
            }
            break;
    }
    return line;
}

} // namespace

std::string SettingsDocument::NormalizeKeyPath(std::string_view keyPath)
{
    keyPath = Trim(keyPath);
    while (!keyPath.empty() && keyPath.front() == '\\')
        keyPath.remove_prefix(1);
    while (!keyPath.empty() && keyPath.back() == '\\')
        keyPath.remove_suffix(1);
    if (keyPath.empty())
        return {};
    // Two backslashes in a row mean an empty part and make the whole path unusable. Those at the
    // ends are already gone, so only inner ones are met here.
    char previous = '\\';
    for (char c : keyPath)
    {
        if (IsControl(c) || c == ']' || (c == '\\' && previous == '\\'))
            return {};
        previous = c;
    }
    return std::string(keyPath);
}

// Any name with at least one character will do, because WriteQuoted can escape what the plain
// spelling cannot hold.
bool SettingsDocument::IsStorableName(std::string_view name)
{
    return !name.empty();
}

SettingsDocument SettingsDocument::Parse(std::string_view text)
{
    SettingsDocument document;
    // The section for lines ahead of the first header always exists and stays invalid, so text
    // there is neither read as values nor counted as malformed.
    document.m_sections.emplace_back();
    bool first = true;
    while (!text.empty())
    {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // Text that ends with a line feed leaves nothing over, so no extra empty line is made.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        bool crlf = !raw.empty() && raw.back() == '\r';
        if (crlf)
            raw.remove_suffix(1);
        if (first)
            document.m_crlf = crlf;
        first = false;

        Line line;
        line.text = std::string(raw);
        line.crlf = crlf;
        std::string_view trimmed = Trim(raw);
        if (!trimmed.empty() && trimmed.front() == '[')
        {
            Section section;
            section.header = line.text;
            section.headerCrlf = crlf;
            size_t close = trimmed.rfind(']');
            if (close != std::string_view::npos && close > 0)
                section.path = NormalizeKeyPath(trimmed.substr(1, close - 1));
            // Without a closing bracket the path is empty, and the test stops before close + 1 is
            // used. Text after the bracket, as in "[a] b", also makes the header bad.
            section.valid = !section.path.empty() && Trim(trimmed.substr(close + 1)).empty();
            if (!section.valid)
                ++document.m_malformed;
            // A bad header still starts a section; otherwise the values below it would be added to
            // the key above.
            document.m_sections.push_back(std::move(section));
            continue;
        }
        Section& current = document.m_sections.back();
        bool comment = trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#';
        if (!comment)
        {
            // Under a bad header nothing is parsed, and only the header itself is counted as
            // malformed.
            line.isValue = current.valid && ParseValueLine(raw, line.name, line.value);
            if (!line.isValue && current.valid)
                ++document.m_malformed;
        }
        current.lines.push_back(std::move(line));
    }
    return document;
}

std::string SettingsDocument::Serialize() const
{
    std::string out;
    for (size_t s = 0; s < m_sections.size(); ++s)
    {
        const Section& section = m_sections[s];
        if (s != 0)
            out += section.header + (section.headerCrlf ? "\r\n" : "\n");
        // Each line has its own recorded end, so a file with mixed ends keeps them. A last line
        // that had none is written with a line feed.
        for (const Line& line : section.lines)
            out += line.text + (line.crlf ? "\r\n" : "\n");
    }
    return out;
}

// Gives the first readable section of that path. The pointer holds only until a section is added,
// since that may move the others.
SettingsDocument::Section* SettingsDocument::FindSection(std::string_view normalizedPath)
{
    for (Section& section : m_sections)
        if (section.valid && EqualNoCase(section.path, normalizedPath))
            return &section;
    return nullptr;
}

const SettingsDocument::Section* SettingsDocument::FindSection(std::string_view normalizedPath) const
{
    // The other overload changes nothing in the document, so casting const away merely shares its
    // loop.
    return const_cast<SettingsDocument*>(this)->FindSection(normalizedPath);
}

SettingsDocument::Section& SettingsDocument::AddSection(const std::string& normalizedPath)
{
    // A document that was not parsed has no sections. The first must be the one without a header,
    // because Serialize leaves out the header at index 0.
    if (m_sections.empty())
        m_sections.emplace_back();
    // Keep a blank line between sections when the file ends with a value.
    Section& last = m_sections.back();
    // A last section without lines counts as blank only when it is the headerless first one, so a
    // new file does not start with an empty line, while a bare header gets one after it.
    bool endsBlank = last.lines.empty() ? m_sections.size() == 1 : Trim(last.lines.back().text).empty();
    if (!endsBlank)
    {
        Line blank;
        blank.crlf = m_crlf;
        last.lines.push_back(std::move(blank));
    }
    Section section;
    section.path = normalizedPath;
    section.valid = true;
    section.headerCrlf = m_crlf;
    section.header = "[" + normalizedPath + "]";
    m_sections.push_back(std::move(section));
    return m_sections.back();
}

// Searches every section of the path, and the first match in file order wins. The pointer leads
// into the document and must not be kept across a change.
const SettingsValue* SettingsDocument::Find(std::string_view keyPath, std::string_view name) const
{
    std::string path = NormalizeKeyPath(keyPath);
    if (path.empty())
        return nullptr;
    for (const Section& section : m_sections)
    {
        if (!section.valid || !EqualNoCase(section.path, path))
            continue;
        for (const Line& line : section.lines)
            if (line.isValue && EqualNoCase(line.name, name))
                return &line.value;
    }
    return nullptr;
}

bool SettingsDocument::Set(std::string_view keyPath, std::string_view name, const SettingsValue& value)
{
    std::string path = NormalizeKeyPath(keyPath);
    if (path.empty() || !IsStorableName(name))
        return false;
    for (Section& section : m_sections)
    {
        if (!section.valid || !EqualNoCase(section.path, path))
            continue;
        for (Line& line : section.lines)
        {
            if (line.isValue && EqualNoCase(line.name, name))
            {
                // An equal value leaves the line alone: "dword:0x10" set to 16 stays as typed, and
                // SettingsStore::Modify sees no difference to write.
                if (!(line.value == value))
                {
                    line.value = value;
                    // The name keeps the spelling of the file, not the caller's, and the line end
                    // stays too.
                    line.text = FormatValueLine(line.name, value);
                }
                return true;
            }
        }
    }
    // When sections repeat the path, the new value goes into the first of them.
    Section* section = FindSection(path);
    if (section == nullptr)
        section = &AddSection(path);
    Line line;
    line.isValue = true;
    line.name = std::string(name);
    line.value = value;
    line.text = FormatValueLine(name, value);
    line.crlf = m_crlf;
    // New values go after the section's last value, ahead of trailing blank lines.
    auto position = section->lines.end();
    // Only blank lines are stepped over, so a value lands below a comment that ends the section,
    // and the gap before the next header is kept.
    while (position != section->lines.begin() && Trim((position - 1)->text).empty())
        --position;
    section->lines.insert(position, std::move(line));
    return true;
}

// Erases all matches in all sections of the path, since a duplicate left behind would become the
// value Find returns. The header stays, so HasKey is still true afterwards.
bool SettingsDocument::Remove(std::string_view keyPath, std::string_view name)
{
    std::string path = NormalizeKeyPath(keyPath);
    bool removed = false;
    for (Section& section : m_sections)
    {
        if (path.empty() || !section.valid || !EqualNoCase(section.path, path))
            continue;
        removed |= std::erase_if(section.lines,
                                 [&](const Line& line) { return line.isValue && EqualNoCase(line.name, name); }) != 0;
    }
    return removed;
}

// A key exists through its own header, even without values; a section for a\b does not make a
// exist.
bool SettingsDocument::HasKey(std::string_view keyPath) const
{
    std::string path = NormalizeKeyPath(keyPath);
    return !path.empty() && FindSection(path) != nullptr;
}

// Also true when the key is already there, and then the text is left unchanged.
bool SettingsDocument::AddKey(std::string_view keyPath)
{
    std::string path = NormalizeKeyPath(keyPath);
    if (path.empty())
        return false;
    if (FindSection(path) == nullptr)
        AddSection(path);
    return true;
}

} // namespace platform
