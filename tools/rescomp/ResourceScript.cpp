/*
 * Compiles the text of a resource script into dialog and menu structures in two passes. The
 * preprocessor walks the script and its includes, carries out directives, expands macros and
 * collects one flat list of tokens, each with the file and line it came from. The parser then
 * reads that list by recursive descent, one token ahead, and fills the SResourceScript. The
 * preprocessor owns the tokens, so it must outlive the parser. A fault in either pass is thrown
 * with its place in the message and caught in CompileResourceScript, which hands back an empty
 * script.
 */
#include "tools/rescomp/ResourceScript.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace
{

// A compile error: its message already names file and line.
struct SScriptError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

enum class ETokenKind
{
    Identifier,
    Number,
    String,
    Punct,
    End
};

// Which fields count depends on kind: value belongs to numbers, chars to strings, and text to the
// others, though numbers also keep their spelling there for messages.
struct SToken
{
    ETokenKind kind = ETokenKind::End;
    std::string text;     // identifier or punctuation as written
    uint32_t value = 0;   // numbers
    std::u16string chars; // strings
    std::string where;    // "file:line"
    bool glued = false;   // written right after the previous character, with no space between
};

// Does not return, so functions with a result may end in a call to it without a return statement.
[[noreturn]] void Fail(const std::string& where, const std::string& message)
{
    throw SScriptError(where + ": " + message);
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Splits a character above 0xFFFF into a surrogate pair. For 0x1F600 the rest after subtracting
// 0x10000 is 0xF600; its upper part 0x3D gives 0xD83D and its low ten bits 0x200 give 0xDE00.
// Expects a valid code point, which Utf8Char sees to.
void AppendUtf16(std::u16string& out, uint32_t c)
{
    if (c >= 0x10000)
    {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    else
        out.push_back(static_cast<char16_t>(c));
}

// Limits on recursion: a file that includes itself, a name defined through itself or a long run of
// brackets ends in an error message instead of using up the stack.
constexpr int32_t MaxIncludeDepth = 16;
constexpr int32_t MaxExpansionDepth = 32;
constexpr int32_t MaxExpressionDepth = 64;

// Turns script files into tokens: comments dropped, directives carried out, macros expanded.
class CPreprocessor
{
public:
    // Keeps a reference to the reader, not a copy, so the reader must live as long as this object.
    CPreprocessor(const IncludeReader& includes) : m_includes(includes) {}

    // Goes through one file from start to end and calls itself, by way of Directive, for an
    // included one. The position (file, text, offset, line) is overwritten here, so whoever calls
    // it in the middle of a file must save and restore it. Tokens, macros and open conditionals
    // are shared between the files, which is how a header's #defines reach the script that
    // includes it.
    void Run(const std::string& text, const std::string& file, int32_t depth)
    {
        if (depth > MaxIncludeDepth)
            Fail(file + ":1", "includes nest deeper than " + std::to_string(MaxIncludeDepth));
        // The conditionals already open in the including files; this file must leave the same
        // number behind.
        const size_t conditionals = m_active.size();
        m_file = file;
        m_text = &text;
        m_at = 0;
        m_line = 1;
        bool lineStart = true;
        while (true)
        {
            SkipSpaceAndComments(lineStart);
            if (m_at >= text.size())
                break;
            // A # counts as a directive only as the first thing on its line, where spaces and
            // comments may precede it. Elsewhere Scan rejects it as a character that is not
            // understood.
            if (lineStart && text[m_at] == '#')
            {
                ++m_at;
                Directive(depth);
                // Set by hand because a directive leaves its line feed unread or stands at the end
                // of the text.
                lineStart = true;
                continue;
            }
            lineStart = false;
            // Skipped text is scanned too, since that is what moves the position forward. A
            // malformed string or number is therefore an error even inside a block that is
            // switched off.
            SToken token = Scan();
            if (Active())
                Emit(token, 0);
        }
        // Compared with the number at entry and not with zero, because an included file may itself
        // stand inside an #if of the file that includes it.
        if (m_active.size() != conditionals)
            Fail(Where(), "an #if has no #endif");
    }

    std::vector<SToken>& Tokens() { return m_tokens; }

private:
    std::string Where() const { return m_file + ":" + std::to_string(m_line); }
    // Text counts only if each enclosing conditional is on. A true #if inside a false one
    // therefore stays skipped, though it has its own entry in m_active.
    bool Active() const
    {
        for (bool on : m_active)
        {
            if (!on)
                return false;
        }
        return true;
    }

    // Sets lineStart when it passes a line feed and never clears it, so the caller's value
    // survives when no line ends. Line feeds inside block comments raise the line number but do
    // not start a line: a # after such a comment is a directive only if the comment itself began
    // at a line's start.
    void SkipSpaceAndComments(bool& lineStart)
    {
        const std::string& t = *m_text;
        while (m_at < t.size())
        {
            const char c = t[m_at];
            if (c == '\n')
            {
                ++m_line;
                ++m_at;
                lineStart = true;
            }
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
                ++m_at;
            else if (c == '/' && m_at + 1 < t.size() && t[m_at + 1] == '/')
            {
                while (m_at < t.size() && t[m_at] != '\n')
                    ++m_at;
            }
            else if (c == '/' && m_at + 1 < t.size() && t[m_at + 1] == '*')
            {
                // Taken before the comment is passed, so that a missing end is reported at the
                // line where the comment opens and not at the end of the file.
                const std::string where = Where();
                m_at += 2;
                while (m_at + 1 < t.size() && !(t[m_at] == '*' && t[m_at + 1] == '/'))
                {
                    if (t[m_at] == '\n')
                        ++m_line;
                    ++m_at;
                }
                if (m_at + 1 >= t.size())
                    Fail(where, "a comment has no end");
                m_at += 2;
            }
            else
                break;
        }
    }

    // The rest of the current line (a directive's arguments), with comments dropped; the line feed stays.
    std::vector<SToken> LineTokens()
    {
        std::vector<SToken> tokens;
        const std::string& t = *m_text;
        while (true)
        {
            while (m_at < t.size() && (t[m_at] == ' ' || t[m_at] == '\t' || t[m_at] == '\r'))
                ++m_at;
            if (m_at + 1 < t.size() && t[m_at] == '/' && t[m_at + 1] == '/')
            {
                while (m_at < t.size() && t[m_at] != '\n')
                    ++m_at;
            }
            if (m_at + 1 < t.size() && t[m_at] == '/' && t[m_at + 1] == '*')
            {
                bool lineStart = false;
                const int32_t line = m_line;
                SkipSpaceAndComments(lineStart);
                if (m_line != line)
                    Fail(Where(), "a comment runs over the end of a directive");
                continue;
            }
            if (m_at >= t.size() || t[m_at] == '\n')
                return tokens;
            tokens.push_back(Scan());
        }
    }

    std::string DirectiveName(const std::vector<SToken>& args, const char* directive)
    {
        if (args.empty() || args[0].kind != ETokenKind::Identifier)
            Fail(Where(), std::string("#") + directive + " needs a name");
        return args[0].text;
    }

    // Carries out one directive, with the position just after its #. Conditionals are followed in
    // skipped text as well, otherwise a nested #endif would close the wrong block; #include,
    // #define and #undef act only in active text.
    void Directive(int32_t depth)
    {
        const std::string& t = *m_text;
        while (m_at < t.size() && (t[m_at] == ' ' || t[m_at] == '\t'))
            ++m_at;
        const size_t start = m_at;
        while (m_at < t.size() && (std::isalnum(static_cast<unsigned char>(t[m_at])) || t[m_at] == '_'))
            ++m_at;
        const std::string name = t.substr(start, m_at - start);
        const std::string where = Where();
        if (name == "include")
        {
            // The name is taken as it stands: no escapes.
            while (m_at < t.size() && (t[m_at] == ' ' || t[m_at] == '\t'))
                ++m_at;
            const char open = m_at < t.size() ? t[m_at] : '\0';
            const char close = open == '<' ? '>' : '"';
            if (open != '"' && open != '<')
                Fail(where, "#include needs a file name in quotes");
            const size_t end = t.find(close, m_at + 1);
            // The closing mark must come before the next line feed. On a last line without one,
            // find answers npos, which is larger than end, so the name is still accepted.
            if (end == std::string::npos || t.find('\n', m_at) < end)
                Fail(where, "#include needs a file name in quotes");
            const std::string file = t.substr(m_at + 1, end - m_at - 1);
            m_at = end + 1;
            // Reading the rest of the line before the include is entered also leaves the position
            // at the line feed, which is where work carries on afterwards.
            if (!LineTokens().empty())
                Fail(where, "#include takes one file name");
            if (!Active())
                return;
            std::string resolved;
            auto text = std::make_unique<std::string>();
            // The reader gets the current file's name, so that it can look beside that file, and
            // answers the name under which the new file is reported and its own includes are
            // looked up. Without a reader each active #include fails.
            if (!m_includes || !m_includes(m_file, file, resolved, *text))
                Fail(where, "cannot find the included file \"" + file + "\"");
            // Go through the included file, then carry on here.
            const std::string file0 = m_file;
            // Run points m_text at the included text, which is freed when this function returns,
            // so the old pointer has to be put back before then.
            const std::string* text0 = m_text;
            const size_t at0 = m_at;
            const int32_t line0 = m_line;
            Run(*text, resolved, depth + 1);
            m_file = file0;
            m_text = text0;
            m_at = at0;
            m_line = line0;
            return;
        }
        std::vector<SToken> args = LineTokens();
        if (name == "define")
        {
            if (!Active())
                return;
            const std::string macro = DirectiveName(args, "define");
            // Only a bracket written right against the name makes a macro with arguments. "#define
            // A(x) 1" is refused, while "#define A (1)" has a space before the bracket and defines
            // A as the three tokens "(", "1" and ")".
            if (args.size() > 1 && args[1].kind == ETokenKind::Punct && args[1].text == "(" && args[1].glued)
                Fail(where, "macros with arguments are not understood");
            // Drops the name and keeps the rest as the body. The body may be empty, in which case
            // the name expands to nothing but still counts as defined. A second #define of a name
            // replaces the first without complaint. Names inside the body are expanded at each
            // use, not here.
            args.erase(args.begin());
            m_macros[macro] = std::move(args);
        }
        else if (name == "undef")
        {
            if (Active())
                m_macros.erase(DirectiveName(args, "undef"));
        }
        else if (name == "ifdef" || name == "ifndef")
        {
            // Pushed even in skipped text, so that the matching #endif has an entry to remove.
            const bool defined = m_macros.count(DirectiveName(args, name.c_str())) != 0;
            m_active.push_back(name == "ifdef" ? defined : !defined);
        }
        else if (name == "if")
        {
            std::vector<SToken> expanded;
            // Expands first and then demands exactly one number, so a name defined through other
            // names works as long as it ends in a single number. An undefined name stays an
            // identifier and is refused, not taken as 0, and "#if (1)" is refused for being three
            // tokens.
            for (const SToken& token : args)
                Expand(token, expanded, 0);
            if (expanded.size() != 1 || expanded[0].kind != ETokenKind::Number)
                Fail(where, "#if takes one number or a name defined as one");
            m_active.push_back(expanded[0].value != 0);
        }
        else if (name == "else")
        {
            if (m_active.empty())
                Fail(where, "#else without #if");
            // Flips only the innermost conditional. Inside a skipped outer block the flipped part
            // stays skipped, because Active looks at the whole list.
            m_active.back() = !m_active.back();
        }
        else if (name == "endif")
        {
            if (m_active.empty())
                Fail(where, "#endif without #if");
            m_active.pop_back();
        }
        else if (name == "pragma")
        {
        }
        else
            Fail(where, "the directive #" + name + " is not understood");
    }

    // Appends the token to out, or its macro's body in its place, expanded in turn. With A defined
    // as "B | 1" and B as 2, A gives 2, | and 1. The same function serves script text and #if
    // arguments.
    void Expand(const SToken& token, std::vector<SToken>& out, int32_t depth)
    {
        if (token.kind == ETokenKind::Identifier)
        {
            const auto found = m_macros.find(token.text);
            if (found != m_macros.end())
            {
                if (depth >= MaxExpansionDepth)
                    Fail(token.where, "the name " + token.text + " expands without end");
                // Works on a copy of the body token, since its place is changed to that of the
                // use: an error in a macro's value then names the line where the script uses it,
                // not the #define.
                for (SToken body : found->second)
                {
                    body.where = token.where;
                    Expand(body, out, depth + 1);
                }
                return;
            }
        }
        out.push_back(token);
    }

    void Emit(const SToken& token, int32_t depth) { Expand(token, m_tokens, depth); }

    // Reads one token and leaves the position just after it. The caller must have passed spaces
    // and comments and made sure that a character is left, as t[m_at] is read unchecked.
    SToken Scan()
    {
        const std::string& t = *m_text;
        SToken token;
        token.where = Where();
        const char c = t[m_at];
        // An L directly before a quote is part of the string and changes nothing, because strings
        // are kept as UTF-16 either way. Without this test the L would be read as an identifier.
        const bool wide = (c == 'L' || c == 'l') && m_at + 1 < t.size() && t[m_at + 1] == '"';
        token.glued = m_at > 0 && !std::isspace(static_cast<unsigned char>(t[m_at - 1]));
        if (c == '"' || wide)
        {
            m_at += wide ? 2 : 1;
            token.kind = ETokenKind::String;
            ScanString(token);
            return token;
        }
        if (std::isdigit(static_cast<unsigned char>(c)))
        {
            token.kind = ETokenKind::Number;
            const size_t start = m_at;
            // Takes letters along with the digits, so that "12abc" is refused as one bad number
            // and does not fall apart into 12 and a name.
            while (m_at < t.size() && std::isalnum(static_cast<unsigned char>(t[m_at])))
                ++m_at;
            std::string digits = t.substr(start, m_at - start);
            token.text = digits;
            // The suffixes L and U, in either case, are dropped because values are 32-bit and
            // unsigned regardless. None of them is a hexadecimal digit, so nothing of the number
            // is lost: 0x10L leaves 0x10.
            while (!digits.empty() &&
                   (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' || digits.back() == 'u'))
                digits.pop_back();
            // Decimal unless it starts with 0x: a leading zero does not mean octal, so 010 is ten.
            // A bare "0x" is too short for the hexadecimal case and fails at its x.
            int base = 10;
            size_t from = 0;
            if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            {
                base = 16;
                from = 2;
            }
            uint64_t value = 0;
            for (size_t i = from; i < digits.size(); ++i)
            {
                const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(digits[i])));
                const int digit =
                    d >= '0' && d <= '9' ? d - '0' : (base == 16 && d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1);
                if (digit < 0)
                    Fail(token.where, "\"" + token.text + "\" is not a number");
                value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
                // Checked after each digit, so value is at most 0xFFFFFFFF before the next
                // multiplication and the 64-bit sum cannot overflow however long the number is.
                if (value > 0xFFFFFFFFu)
                    Fail(token.where, "the number " + token.text + " does not fit in 32 bits");
            }
            token.value = static_cast<uint32_t>(value);
            return token;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            token.kind = ETokenKind::Identifier;
            const size_t start = m_at;
            while (m_at < t.size() && (std::isalnum(static_cast<unsigned char>(t[m_at])) || t[m_at] == '_'))
                ++m_at;
            token.text = t.substr(start, m_at - start);
            return token;
        }
        static const std::string_view punctuation = ",|{}()+-~&";
        if (punctuation.find(c) != std::string_view::npos)
        {
            token.kind = ETokenKind::Punct;
            token.text = std::string(1, c);
            ++m_at;
            return token;
        }
        Fail(token.where, std::string("the character '") + c + "' is not understood");
    }

    // Decodes one character and moves past it. The lead byte tells how many bytes follow: 0xC3
    // shifted right by 5 is 6, so one does. For the bytes C3 A9 the lead keeps its low five bits,
    // 3, and 3 << 6 | 0x29 gives 0xE9. The place of the string's start is passed in for the
    // messages.
    uint32_t Utf8Char(const std::string& where)
    {
        const std::string& t = *m_text;
        const auto byte = [&](size_t i)
        {
            return static_cast<uint8_t>(t[i]);
        };
        const uint8_t lead = byte(m_at);
        int32_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        // Besides unknown lead bytes this refuses a character cut off by the end of the text, so
        // the loop below can read its bytes without further checks.
        if (extra < 0 || m_at + static_cast<size_t>(extra) >= t.size())
            Fail(where, "a string is not valid UTF-8");
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int32_t i = 1; i <= extra; ++i)
        {
            if ((byte(m_at + static_cast<size_t>(i)) & 0xC0) != 0x80)
                Fail(where, "a string is not valid UTF-8");
            c = c << 6 | (byte(m_at + static_cast<size_t>(i)) & 0x3F);
        }
        m_at += static_cast<size_t>(extra) + 1;
        // Surrogate values and those above 0x10FFFF are not characters, and AppendUtf16 relies on
        // not being given them.
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            Fail(where, "a string is not valid UTF-8");
        return c;
    }

    // Entered just after the opening quote and left just after the closing one. The text goes into
    // token.chars with escapes resolved; a string may not run over a line feed, so a forgotten
    // quote is reported on its own line.
    void ScanString(SToken& token)
    {
        const std::string& t = *m_text;
        while (true)
        {
            if (m_at >= t.size() || t[m_at] == '\n')
                Fail(token.where, "a string has no closing quote");
            const char c = t[m_at];
            if (c == '"')
            {
                // Two quotes stand for one.
                if (m_at + 1 < t.size() && t[m_at + 1] == '"')
                {
                    token.chars.push_back(u'"');
                    m_at += 2;
                    continue;
                }
                ++m_at;
                return;
            }
            if (c == '\\')
            {
                if (m_at + 1 >= t.size())
                    Fail(token.where, "a string has no closing quote");
                const char e = t[m_at + 1];
                m_at += 2;
                switch (e)
                {
                    case 'n':
                        token.chars.push_back(u'\n');
                        break;
                    case 't':
                        token.chars.push_back(u'\t');
                        break;
                    case 'r':
                        token.chars.push_back(u'\r');
                        break;
                    case 'a':
                        token.chars.push_back(u'\a');
                        break;
                    case '\\':
                    case '"':
                    case '\'':
                        token.chars.push_back(static_cast<char16_t>(e));
                        break;
                    case 'x':
                    {
                        uint32_t value = 0;
                        int32_t digits = 0;
                        // Takes at most four digits, which keeps the value within one UTF-16 unit.
                        // A fifth is ordinary text: \x00412 is the character 0x41 followed by "2".
                        while (m_at < t.size() && digits < 4 && std::isxdigit(static_cast<unsigned char>(t[m_at])))
                        {
                            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(t[m_at])));
                            value = value * 16 + static_cast<uint32_t>(d <= '9' ? d - '0' : d - 'a' + 10);
                            ++digits;
                            ++m_at;
                        }
                        if (digits == 0)
                            Fail(token.where, "\\x needs hexadecimal digits");
                        if (value == 0)
                            Fail(token.where, "a string cannot hold a zero character");
                        token.chars.push_back(static_cast<char16_t>(value));
                        break;
                    }
                    default:
                        Fail(token.where, std::string("the escape \\") + e + " is not understood");
                }
                continue;
            }
            AppendUtf16(token.chars, Utf8Char(token.where));
        }
    }

    const IncludeReader& m_includes;
    std::vector<SToken> m_tokens;
    std::map<std::string, std::vector<SToken>> m_macros;
    std::vector<bool> m_active;
    std::string m_file;
    const std::string* m_text = nullptr;
    size_t m_at = 0;
    int32_t m_line = 1;
};

// Window style bits that every control of a template gets unless NOT takes them away.
constexpr uint32_t ControlDefaultStyle = 0x40000000 | 0x10000000; // child, visible
// A dialog without STYLE: a pop-up window with a border and a system menu.
constexpr uint32_t DialogDefaultStyle = 0x80880000;

constexpr uint32_t StyleTabStop = 0x00010000;
constexpr uint32_t StyleGroup = 0x00020000;
constexpr uint32_t StyleBorder = 0x00800000;

// One shorthand statement. hasText tells whether a text and a comma come before the id, and style
// is added to ControlDefaultStyle. A DEFPUSHBUTTON without a style of its own thus gets 0x50000000
// | 0x10000 | 0x1 = 0x50010001.
struct SControlKind
{
    const char* keyword;
    bool hasText;
    uint16_t atom;
    uint32_t style;
};

// The shorthand statements: which class they make and the style bits they add.
constexpr SControlKind ControlKinds[] = {
    {"PUSHBUTTON", true, ClassAtomButton, StyleTabStop | 0x0},
    {"DEFPUSHBUTTON", true, ClassAtomButton, StyleTabStop | 0x1},
    {"LTEXT", true, ClassAtomStatic, StyleGroup | 0x0},
    {"CTEXT", true, ClassAtomStatic, StyleGroup | 0x1},
    {"RTEXT", true, ClassAtomStatic, StyleGroup | 0x2},
    {"GROUPBOX", true, ClassAtomButton, 0x7},
    {"AUTOCHECKBOX", true, ClassAtomButton, StyleTabStop | 0x3},
    {"AUTORADIOBUTTON", true, ClassAtomButton, StyleTabStop | 0x9},
    {"EDITTEXT", false, ClassAtomEdit, StyleTabStop | StyleBorder},
    {"LISTBOX", false, ClassAtomListBox, StyleBorder | 0x1},
    {"COMBOBOX", false, ClassAtomComboBox, StyleTabStop | 0x1},
};

// Bits that a style expression sets and those that NOT clears.
struct SStyleBits
{
    uint32_t set = 0;
    uint32_t clear = 0;
    // Clearing comes last, so NOT wins over both the defaults and the bits that are set. With
    // defaults 0x50000000, "0x10000 | NOT 0x10000000" gives 0x40010000.
    uint32_t Apply(uint32_t defaults) const { return (defaults | set) & ~clear; }
};

// Recursive descent over the finished token list. A method is entered with m_at on its first token
// and leaves it on the first one that is not its own; a fault throws, so nothing tries to carry on
// after an error. Macros are already expanded, which means that an identifier met here is a
// keyword, a resource name or an undefined name.
class CScriptParser
{
public:
    // Adds an End token to the caller's list as a stop mark, with the place of the last real token
    // so that "found the end of the script" names a useful line. The list is not changed after
    // this, which lets the methods hold references to tokens while they read on.
    CScriptParser(std::vector<SToken>& tokens, SResourceScript& script) : m_tokens(tokens), m_script(script)
    {
        SToken end;
        end.kind = ETokenKind::End;
        end.where = m_tokens.empty() ? std::string("end of script") : m_tokens.back().where;
        m_tokens.push_back(end);
    }

    void Run()
    {
        while (Peek().kind != ETokenKind::End)
            Statement();
    }

private:
    // Looking past the end answers the End token, so callers need no bounds check.
    const SToken& Peek(size_t ahead = 0) const
    {
        const size_t at = std::min(m_at + ahead, m_tokens.size() - 1);
        return m_tokens[at];
    }
    // Does not move beyond the End token but answers it again on each further call. Loops that
    // wait for END therefore meet End when the script stops short, and fail there as an unexpected
    // token.
    const SToken& Next()
    {
        const SToken& token = m_tokens[m_at];
        if (m_at + 1 < m_tokens.size())
            ++m_at;
        return token;
    }
    static std::string Show(const SToken& token)
    {
        switch (token.kind)
        {
            case ETokenKind::End:
                return "the end of the script";
            case ETokenKind::String:
                return "a string";
            case ETokenKind::Number:
                return token.text;
            default:
                return "'" + token.text + "'";
        }
    }
    // Keywords match in either case, as the token is raised to upper case first; the keyword
    // argument must itself be in upper case.
    bool IsKeyword(const SToken& token, const char* keyword) const
    {
        return token.kind == ETokenKind::Identifier && Upper(token.text) == keyword;
    }
    bool IsPunct(const SToken& token, const char* punct) const
    {
        return token.kind == ETokenKind::Punct && token.text == punct;
    }
    bool Accept(const char* punct)
    {
        if (!IsPunct(Peek(), punct))
            return false;
        Next();
        return true;
    }
    void Expect(const char* punct, const char* what)
    {
        if (!Accept(punct))
            Fail(Peek().where, std::string("expected ") + what + ", found " + Show(Peek()));
    }
    bool AcceptBegin()
    {
        if (IsKeyword(Peek(), "BEGIN") || IsPunct(Peek(), "{"))
        {
            Next();
            return true;
        }
        return false;
    }
    bool AcceptEnd()
    {
        if (IsKeyword(Peek(), "END") || IsPunct(Peek(), "}"))
        {
            Next();
            return true;
        }
        return false;
    }
    void ExpectBegin()
    {
        if (!AcceptBegin())
            Fail(Peek().where, "expected BEGIN, found " + Show(Peek()));
    }

    // Tells by one token whether a number expression follows. Identifiers other than NOT do not
    // count, because a name defined as a number has already been replaced by that number.
    bool StartsValue(const SToken& token) const
    {
        return token.kind == ETokenKind::Number || IsPunct(token, "(") || IsPunct(token, "-") || IsPunct(token, "~") ||
               IsKeyword(token, "NOT");
    }

    // Reads one operand: a number, a bracketed expression, or an operand behind a minus, ~ or NOT.
    // Arithmetic is unsigned and wraps, so -5 is 0xFFFFFFFB and becomes negative again only where
    // the caller casts it, as Coordinate does.
    uint32_t Primary()
    {
        const SToken& token = Next();
        // Nesting is bounded so that no script runs the compiler out of stack.
        struct SDepth
        {
            // Counts up on entry and down on leaving by whichever way, so the depth is right after
            // each return in the middle of the function.
            int32_t& depth;
            explicit SDepth(int32_t& d) : depth(++d) {}
            ~SDepth() { --depth; }
        } nesting(m_depth);
        if (m_depth > MaxExpressionDepth)
            Fail(token.where, "an expression nests deeper than " + std::to_string(MaxExpressionDepth));
        if (token.kind == ETokenKind::Number)
            return token.value;
        if (IsPunct(token, "("))
        {
            const uint32_t value = Value();
            Expect(")", "')'");
            return value;
        }
        if (IsPunct(token, "-"))
            return 0u - Primary();
        if (IsPunct(token, "~") || IsKeyword(token, "NOT"))
            return ~Primary();
        if (token.kind == ETokenKind::Identifier)
            Fail(token.where, "the name " + token.text + " is not defined");
        Fail(token.where, "expected a number, found " + Show(token));
    }

    // Operators apply from left to right.
    uint32_t Value()
    {
        // There is no precedence: 1 | 2 & 2 is taken as (1 | 2) & 2 and gives 2, where C would
        // give 3. Brackets are needed for another grouping.
        uint32_t value = Primary();
        while (true)
        {
            if (Accept("|"))
                value |= Primary();
            else if (Accept("+"))
                value += Primary();
            else if (Accept("-"))
                value -= Primary();
            else if (Accept("&"))
                value &= Primary();
            else
                return value;
        }
    }

    // "A | B | NOT C": NOT clears its bits from the result, the defaults included.
    SStyleBits Style()
    {
        // Collects the set and cleared bits apart, because the defaults that NOT must also reach
        // are known only to the caller. NOT takes a single operand, so several bits need brackets
        // or a NOT each.
        SStyleBits bits;
        do
        {
            if (IsKeyword(Peek(), "NOT"))
            {
                Next();
                bits.clear |= Primary();
                bits.set &= ~bits.clear;
                // In a do loop this goes to the condition, so the | after a NOT part is still
                // read.
                continue;
            }
            uint32_t value = Primary();
            // Here +, - and & bind tighter than |, unlike in Value: each part between two | signs
            // is worked out before its bits are added.
            while (true)
            {
                if (Accept("+"))
                    value += Primary();
                else if (Accept("-"))
                    value -= Primary();
                else if (Accept("&"))
                    value &= Primary();
                else
                    break;
            }
            bits.set |= value;
        } while (Accept("|"));
        return bits;
    }

    // Reads the 32-bit result as signed before the range check. -5 arrives as 0xFFFFFFFB and
    // passes as -5, while 0xFFFF is 65535 and is refused, not taken for -1.
    int16_t Coordinate(const char* what)
    {
        const std::string where = Peek().where;
        const int32_t value = static_cast<int32_t>(Value());
        if (value < -32768 || value > 32767)
            Fail(where, std::string("the ") + what + " " + std::to_string(value) + " does not fit in 16 bits");
        return static_cast<int16_t>(value);
    }

    void Rectangle(int16_t& x, int16_t& y, int16_t& cx, int16_t& cy)
    {
        x = Coordinate("x");
        Expect(",", "','");
        y = Coordinate("y");
        Expect(",", "','");
        cx = Coordinate("width");
        Expect(",", "','");
        cy = Coordinate("height");
    }

    std::u16string String(const char* what)
    {
        const SToken& token = Next();
        if (token.kind != ETokenKind::String)
            Fail(token.where, std::string("expected ") + what + " in quotes, found " + Show(token));
        return token.chars;
    }

    // A resource's own name: a number, or a name (an identifier not defined as a number, or a string).
    SResourceName ResourceName()
    {
        // Only peeked at, since a number may be the start of a longer expression that Value has to
        // read from its first token.
        const SToken& token = Peek();
        if (StartsValue(token))
        {
            const uint32_t number = Value();
            if (number > 0xFFFF)
                Fail(token.where, "the resource number " + std::to_string(number) + " does not fit in 16 bits");
            return SResourceName::Number(number);
        }
        Next();
        std::u16string name;
        // The bytes of an identifier can be widened one by one, as Scan builds it from letters,
        // digits and underscores.
        if (token.kind == ETokenKind::String)
            name = token.chars;
        else if (token.kind == ETokenKind::Identifier)
            name.assign(token.text.begin(), token.text.end());
        else
            Fail(token.where, "expected a resource name or number, found " + Show(token));
        if (name.empty() || name.size() > static_cast<size_t>(ResourceNameMaxLength))
            Fail(token.where, "a resource name has 1 to " + std::to_string(ResourceNameMaxLength) + " characters");
        return SResourceName::Text(name);
    }

    // A class, menu or title: a string, or a 16-bit number.
    SResourceName TextOrNumber(const char* what)
    {
        // A string may be empty here. Where that is not allowed, as with the class of a CONTROL,
        // the caller checks it.
        const SToken& token = Peek();
        if (token.kind == ETokenKind::String)
        {
            Next();
            return SResourceName::Text(token.chars);
        }
        if (!StartsValue(token))
            Fail(token.where, std::string("expected ") + what + " (a string or a number), found " + Show(token));
        const uint32_t number = Value();
        if (number > 0xFFFF)
            Fail(token.where, std::string("the ") + what + " " + std::to_string(number) + " does not fit in 16 bits");
        return SResourceName::Number(number);
    }

    // Passes over memory words between the resource type and its contents; they have no effect on
    // the result. It stops at the first other identifier, such as BEGIN, and leaves it for the
    // caller.
    void SkipMemoryOptions()
    {
        static const char* const options[] = {"DISCARDABLE", "MOVEABLE",   "FIXED",  "PURE",     "IMPURE",
                                              "PRELOAD",     "LOADONCALL", "SHARED", "NONSHARED"};
        while (Peek().kind == ETokenKind::Identifier)
        {
            bool known = false;
            for (const char* option : options)
                known = known || IsKeyword(Peek(), option);
            if (!known)
                return;
            Next();
        }
    }

    // Dialogs and menus are compared only with their own kind, so a dialog and a menu may share a
    // name. A number and a text never match: 1 and "1" are two resources.
    void CheckUnique(uint16_t type, const SResourceName& name, const std::string& where)
    {
        const auto same = [&](const SResourceName& other)
        {
            return other.isNumber == name.isNumber &&
                   (name.isNumber ? other.number == name.number : ResourceNamesEqual(other.text, name.text));
        };
        if (type == ResourceTypeDialog)
        {
            for (const SScriptDialog& dialog : m_script.dialogs)
            {
                if (same(dialog.name))
                    Fail(where, "the dialog " + DescribeResourceName(name) + " is defined before, at " + dialog.where);
            }
        }
        else
        {
            for (const SScriptMenu& menu : m_script.menus)
            {
                if (same(menu.name))
                    Fail(where, "the menu " + DescribeResourceName(name) + " is defined before, at " + menu.where);
            }
        }
    }

    // Reads one top-level statement. LANGUAGE is tested first because ResourceName would otherwise
    // take it for a resource's name; its two values are read and dropped.
    void Statement()
    {
        const std::string where = Peek().where;
        if (IsKeyword(Peek(), "LANGUAGE"))
        {
            Next();
            Value();
            Expect(",", "','");
            Value();
            return;
        }
        const SResourceName name = ResourceName();
        const SToken& type = Next();
        if (IsKeyword(type, "DIALOG") || IsKeyword(type, "DIALOGEX"))
        {
            // Checked before the body is read, so a duplicate is reported at its own first line
            // with the place of the earlier one.
            CheckUnique(ResourceTypeDialog, name, where);
            Dialog(name, IsKeyword(type, "DIALOGEX"), where);
        }
        else if (IsKeyword(type, "MENU") || IsKeyword(type, "MENUEX"))
        {
            CheckUnique(ResourceTypeMenu, name, where);
            Menu(name, IsKeyword(type, "MENUEX"), where);
        }
        else
            Fail(type.where, "expected DIALOG, DIALOGEX, MENU or MENUEX, found " + Show(type));
    }

    // Fills a local dialog and adds it to the script only when its END has been read. The
    // statements before BEGIN may come in any order, and a repeated one overwrites what it sets
    // again; the style is therefore settled only after them, when it is known whether STYLE and
    // FONT were given.
    void Dialog(const SResourceName& name, bool extended, const std::string& where)
    {
        SScriptDialog dialog;
        dialog.name = name;
        dialog.where = where;
        SDialogTemplateHeader& h = dialog.header;
        h.extended = extended;
        h.version = extended ? DialogExtendedVersion : 0;
        SkipMemoryOptions();
        Rectangle(h.x, h.y, h.cx, h.cy);
        if (Accept(","))
        {
            if (!extended)
                Fail(Peek().where, "a help id needs DIALOGEX");
            h.helpId = Value();
        }
        // Kept apart from the bits because STYLE 0 is a valid choice: it must give 0 and not the
        // default.
        bool styled = false;
        SStyleBits style;
        while (!AcceptBegin())
        {
            const SToken& keyword = Next();
            if (IsKeyword(keyword, "STYLE"))
            {
                styled = true;
                style = Style();
            }
            else if (IsKeyword(keyword, "EXSTYLE"))
                h.exStyle = Value();
            else if (IsKeyword(keyword, "CAPTION"))
                h.title = String("a caption");
            else if (IsKeyword(keyword, "FONT"))
            {
                h.hasFont = true;
                const uint32_t size = Value();
                if (size > 0xFFFF)
                    Fail(keyword.where, "the font size does not fit in 16 bits");
                h.font.pointSize = static_cast<uint16_t>(size);
                Expect(",", "','");
                h.font.face = String("a font name");
                // Weight, italic and charset are optional but depend on their order, so each is
                // looked for only when the one before it was given.
                if (Accept(","))
                {
                    if (!extended)
                        Fail(keyword.where, "a font weight needs DIALOGEX");
                    h.font.weight = static_cast<uint16_t>(Value());
                    if (Accept(","))
                    {
                        h.font.italic = static_cast<uint8_t>(Value());
                        if (Accept(","))
                            h.font.charset = static_cast<uint8_t>(Value());
                    }
                }
            }
            else if (IsKeyword(keyword, "MENU"))
                h.menu = TextOrNumber("a menu");
            else if (IsKeyword(keyword, "CLASS"))
                h.windowClass = TextOrNumber("a class");
            else if (IsKeyword(keyword, "LANGUAGE"))
            {
                Value();
                Expect(",", "','");
                Value();
            }
            else if (IsKeyword(keyword, "VERSION") || IsKeyword(keyword, "CHARACTERISTICS"))
                Value();
            else
                Fail(keyword.where, "expected a dialog statement or BEGIN, found " + Show(keyword));
        }
        // No bits are added behind the author's back but the font's.
        h.style = styled ? style.Apply(0) : DialogDefaultStyle;
        // The font bit has to agree with the presence of the font fields. FONT sets it even if
        // STYLE leaves it out, and a style that has it without a FONT is refused because there
        // would be no font to store.
        if (h.hasFont)
            h.style |= DialogStyleSetFont;
        else if (h.style & DialogStyleSetFont)
            Fail(where, "the style asks for a font (0x40) but there is no FONT statement");
        while (!AcceptEnd())
            dialog.items.push_back(Control(extended));
        // The template's count has 16 bits; a larger number would be cut off by the cast below.
        if (dialog.items.size() > 0xFFFF)
            Fail(where, "a dialog holds at most 65535 controls");
        h.itemCount = static_cast<uint16_t>(dialog.items.size());
        m_script.dialogs.push_back(std::move(dialog));
    }

    // Reads one control in either of two forms. CONTROL is followed by text, id, class, style and
    // rectangle, then the extended style; a shorthand has its class from the table and takes the
    // style after the rectangle. The lambdas hold what the forms share and write into the item
    // being built.
    SDialogItemTemplate Control(bool extended)
    {
        const SToken& keyword = Next();
        SDialogItemTemplate item;
        const auto id = [&]()
        {
            item.id = Value();
            // A plain dialog takes ids that fit 16 bits, signed or unsigned: -1 passes because it
            // is the same number as int16_t, 65535 because it is not above 0xFFFF, and 70000 fails
            // both tests. DIALOGEX ids use the full 32 bits.
            if (!extended && static_cast<int32_t>(item.id) != static_cast<int16_t>(item.id) && item.id > 0xFFFF)
                Fail(keyword.where, "a DIALOG control's id " + std::to_string(item.id) + " does not fit in 16 bits");
        };
        // ", exstyle[, help id]" after a control's style.
        const auto extraStyle = [&]()
        {
            if (!Accept(","))
                return;
            item.exStyle = Value();
            if (Accept(","))
            {
                if (!extended)
                    Fail(keyword.where, "a help id needs DIALOGEX");
                item.helpId = Value();
            }
        };
        // The shorthand ending ", style[, exstyle[, help id]]". Without it the style object stays
        // empty and the item gets exactly the defaults; with it the written bits are added to them
        // and NOT can take some away.
        const auto tail = [&](uint32_t defaults)
        {
            SStyleBits style;
            if (Accept(","))
            {
                style = Style();
                extraStyle();
            }
            item.style = style.Apply(defaults);
        };
        if (IsKeyword(keyword, "CONTROL"))
        {
            item.title = TextOrNumber("a text");
            Expect(",", "','");
            id();
            Expect(",", "','");
            item.windowClass = TextOrNumber("a class");
            if (item.windowClass.isNumber == false && item.windowClass.text.empty())
                Fail(keyword.where, "a control needs a class");
            Expect(",", "','");
            // Held back until the rectangle and the extended style have been read, as those follow
            // it in the script.
            const SStyleBits style = Style();
            Expect(",", "','");
            Rectangle(item.x, item.y, item.cx, item.cy);
            extraStyle();
            // Only child and visible are added here. Unlike the shorthands, CONTROL gets no bits
            // for its class, so a tab stop must be written out.
            item.style = style.Apply(ControlDefaultStyle);
            return item;
        }
        // Compares the statement word with each shorthand in turn; if none matches, the loop runs
        // out and the word is reported. The End token gets there as well, which is how a dialog
        // without END is caught.
        for (const SControlKind& kind : ControlKinds)
        {
            if (!IsKeyword(keyword, kind.keyword))
                continue;
            item.windowClass = SResourceName::Number(kind.atom);
            if (kind.hasText)
            {
                item.title = TextOrNumber("a text");
                Expect(",", "','");
            }
            else
                item.title = SResourceName::Text(u"");
            id();
            Expect(",", "','");
            Rectangle(item.x, item.y, item.cx, item.cy);
            tail(ControlDefaultStyle | kind.style);
            return item;
        }
        Fail(keyword.where, "expected a control or END, found " + Show(keyword));
    }

    void Menu(const SResourceName& name, bool extended, const std::string& where)
    {
        SScriptMenu menu;
        menu.name = name;
        menu.where = where;
        SkipMemoryOptions();
        // A number after a plain MENU is left unread, and ExpectBegin then reports it.
        if (extended && StartsValue(Peek()))
            menu.helpId = Value();
        while (IsKeyword(Peek(), "LANGUAGE"))
        {
            Next();
            Value();
            Expect(",", "','");
            Value();
        }
        ExpectBegin();
        menu.items = MenuItems(extended, 0);
        m_script.menus.push_back(std::move(menu));
    }

    // Options of a MENU item or popup: flag words after the text (and id), with or without commas.
    void MenuOptions(SMenuItem& item)
    {
        // Takes option words until a token that is not one, which stays unread for the caller: the
        // next item, END or the BEGIN of a popup. A comma commits to an option, so "CHECKED,"
        // followed by anything else is an error. Words add up, so CHECKED GRAYED sets both state
        // bits.
        while (true)
        {
            const bool comma = Accept(",");
            const SToken& token = Peek();
            if (IsKeyword(token, "CHECKED"))
                item.state |= MenuStateChecked;
            else if (IsKeyword(token, "GRAYED"))
                item.state |= MenuStateGrayed;
            else if (IsKeyword(token, "INACTIVE"))
                item.state |= MenuStateDisabled;
            else if (IsKeyword(token, "MENUBREAK"))
                item.type |= MenuTypeMenuBreak;
            else if (IsKeyword(token, "MENUBARBREAK"))
                item.type |= MenuTypeMenuBarBreak;
            else if (IsKeyword(token, "HELP"))
                item.type |= MenuTypeRightJustify;
            else if (comma)
                Fail(token.where, "expected a menu option, found " + Show(token));
            else
                return;
            Next();
        }
    }

    // The optional fields after an extended item's text: ", id, type, state" and, for a popup, ", help id"; a
    // field may be left empty between its commas.
    void ExtendedMenuFields(SMenuItem& item, bool popup)
    {
        // The fields in the order they are written; the help id is last so that a plain item can
        // simply stop one short.
        uint32_t* const fields[] = {&item.id, &item.type, &item.state, &item.helpId};
        const size_t count = popup ? 4 : 3;
        for (size_t i = 0; i < count && Accept(","); ++i)
        {
            // A field without a value keeps its default. For ", , 0x800" the first comma is
            // followed by another, so the id stays as it is, and the second brings the type 0x800.
            // After the comma of the last field a value is required.
            if (i + 1 == count || StartsValue(Peek()))
                *fields[i] = Value();
        }
    }

    // Reads the items up to and including the END of their level; BEGIN has been taken by the
    // caller. Each POPUP opens one level more by calling this again, and the finished list is
    // handed back by value.
    std::vector<SMenuItem> MenuItems(bool extended, int32_t depth)
    {
        // Takes the limit from MenuTemplateView, the class that the dump decodes menus with. Depth
        // 0 is the top level, so at most MaxDepth levels are accepted.
        if (depth >= MenuTemplateView::MaxDepth)
            Fail(Peek().where, "submenus nest deeper than " + std::to_string(MenuTemplateView::MaxDepth));
        std::vector<SMenuItem> items;
        while (!AcceptEnd())
        {
            const SToken& keyword = Next();
            SMenuItem item;
            if (IsKeyword(keyword, "MENUITEM"))
            {
                // A separator has no text, id or options in either form of menu, so it is finished
                // here and the common end of the loop is passed over.
                if (IsKeyword(Peek(), "SEPARATOR"))
                {
                    Next();
                    item.type = MenuTypeSeparator;
                    items.push_back(std::move(item));
                    continue;
                }
                item.text = String("an item text");
                if (extended)
                    ExtendedMenuFields(item, false);
                else
                {
                    Expect(",", "','");
                    item.id = Value();
                    MenuOptions(item);
                }
            }
            else if (IsKeyword(keyword, "POPUP"))
            {
                item.popup = true;
                item.text = String("a popup text");
                if (extended)
                    ExtendedMenuFields(item, true);
                else
                    MenuOptions(item);
                ExpectBegin();
                item.submenu = MenuItems(extended, depth + 1);
                // Only popups need an item: Menu does not make this check, so an empty top level
                // is accepted.
                if (item.submenu.empty())
                    Fail(keyword.where, "a POPUP needs at least one item");
            }
            else
                Fail(keyword.where, "expected MENUITEM, POPUP or END, found " + Show(keyword));
            items.push_back(std::move(item));
        }
        return items;
    }

    std::vector<SToken>& m_tokens;
    SResourceScript& m_script;
    size_t m_at = 0;
    // How many calls of Primary are open at the moment; kept as a member because they reach each
    // other through Value.
    int32_t m_depth = 0;
};

} // namespace

// The folder list is moved into the function that is returned, so that function can be used after
// the caller's list is gone.
IncludeReader FileIncludeReader(std::vector<std::string> folders)
{
    return [folders = std::move(folders)](const std::string& includingFile, const std::string& name,
                                          std::string& resolvedName, std::string& text)
    {
        // Tried in order, and the first file that opens wins: beside the including file, then the
        // folders as given. A name that is an absolute path replaces the folder when joined, so it
        // is found as written. Whether the script used quotes or angle brackets is not known here
        // and makes no difference.
        std::vector<std::filesystem::path> candidates;
        candidates.push_back(std::filesystem::path(includingFile).parent_path() / name);
        for (const std::string& folder : folders)
            candidates.push_back(std::filesystem::path(folder) / name);
        for (const std::filesystem::path& candidate : candidates)
        {
            std::ifstream in(candidate, std::ios::binary);
            if (!in)
                continue;
            std::ostringstream content;
            content << in.rdbuf();
            text = content.str();
            // Normalised so that messages show "ui/b.h" and not "ui/sub/../b.h". The name keeps
            // its folder, which is the starting point for includes inside that file.
            resolvedName = candidate.lexically_normal().string();
            return true;
        }
        return false;
    };
}

// Answers true with the filled script, or false with one message in error that starts with file
// and line. Both outputs are cleared first, so nothing from an earlier call remains. Compilation
// stops at the first fault.
bool CompileResourceScript(const std::string& text, const std::string& fileName, const IncludeReader& includes,
                           SResourceScript& script, std::string& error)
{
    script = {};
    error.clear();
    try
    {
        // Stays alive through the parser's run, because the parser works on the token list inside
        // it and adds the End mark there.
        CPreprocessor preprocessor(includes);
        preprocessor.Run(text, fileName, 0);
        CScriptParser parser(preprocessor.Tokens(), script);
        parser.Run();
        return true;
    }
    catch (const SScriptError& failure)
    {
        // Only script errors are turned into a message; other exceptions, such as running out of
        // memory, go on to the caller. The script is emptied because resources parsed before the
        // fault are already in it.
        error = failure.what();
        script = {};
        return false;
    }
}
