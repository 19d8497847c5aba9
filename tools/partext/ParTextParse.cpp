// Reading the text form of parameter files.
#include "tools/partext/ParText.h"

#include <cstdlib>
#include <limits>

namespace
{

// One lexical unit. word is filled for words and kind prefixes, text for quoted texts, number for
// integers, field numbers and kind prefixes; kind tells which of them to read.
struct Token
{
    enum Kind
    {
        End,
        Word,
        Int,
        Text,
        At,   // @N
        Kind, // kK:
    } kind = End;
    std::string word;
    // 64 bits wide, so that -1 and 4294967295 both fit until ExpectInt reduces them to 32 bits.
    int64_t number = 0;
    CStr text;
    int line = 0;
};

// Gives 0 to 15, or -1 for any other character, so callers test for a negative result.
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

// '-' belongs to the set so that LexNumber takes a sign along with its digits. It also means "a-b"
// is a single word.
bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Cuts the whole text into tokens before any grammar is looked at. Run skips blanks and comments,
// picks a Lex method by the next character, and that method moves m_pos past what it consumed. A
// failing method leaves its message in m_error, and Run puts the line number in front. The lexer
// only views the text, so the text must outlive it.
class Lexer
{
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    bool Run(std::vector<Token>& tokens, std::string& error)
    {
        while (true)
        {
            // Skipping comes before the end test, so trailing blank lines or a last comment lead
            // to the End token and not to an error.
            SkipSpace();
            Token token;
            token.line = m_line;
            if (m_pos >= m_text.size())
            {
                // The list closes with this End token in every successful run, also for an empty
                // text; Parser::Peek and Take depend on it.
                tokens.push_back(token);
                return true;
            }
            const char c = m_text[m_pos];
            bool ok = true;
            // The order of the tests matters: digits and '-' count as word characters too, so
            // numbers have to be tried before words.
            if (c == '"')
                ok = LexText(token);
            else if (c == '@')
                ok = LexAt(token);
            else if (c == '-' || (c >= '0' && c <= '9'))
                ok = LexNumber(token);
            else if (IsWordChar(c))
                LexWord(token);
            else
                ok = Fail(std::string("unexpected character '") + c + "'");
            if (!ok)
            {
                // No token spans lines, so m_line is still the line on which the failing token
                // began.
                error = "line " + std::to_string(m_line) + ": " + m_error;
                return false;
            }
            tokens.push_back(std::move(token));
        }
    }

private:
    // The one place that steps over a newline, and so the only one that counts lines. A '#' inside
    // a quoted text never gets here, since LexText consumes it.
    void SkipSpace()
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (c == '#')
            {
                // Stops in front of the newline; the next pass of the outer loop consumes and
                // counts it.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            }
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            {
                m_line += c == '\n' ? 1 : 0;
                ++m_pos;
            }
            else
                return;
        }
    }

    bool Fail(const std::string& message)
    {
        m_error = message;
        return false;
    }

    bool LexText(Token& token)
    {
        ++m_pos;
        std::string bytes;
        while (true)
        {
            // A text has to close on its own line. A forgotten quote is thus reported where it
            // happened and does not swallow the lines below.
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                return Fail("unterminated text");
            const char c = m_text[m_pos++];
            if (c == '"')
                break;
            if (c == '%')
            {
                // A position past the end counts as a bad digit, so a '%' among the last
                // characters fails without reading beyond the text.
                const int high = m_pos < m_text.size() ? HexDigit(m_text[m_pos]) : -1;
                const int low = m_pos + 1 < m_text.size() ? HexDigit(m_text[m_pos + 1]) : -1;
                if (high < 0 || low < 0)
                    return Fail("'%' in a text must be followed by two hex digits (write %25 for '%')");
                // %41 gives 4 * 16 + 1 = 65, the byte 'A'. Either case of hex digit is accepted.
                bytes += static_cast<char>(high * 16 + low);
                m_pos += 2;
                continue;
            }
            // Compared as unsigned, so that bytes from 0x80 up are caught by the upper bound
            // whether or not char is signed.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte > 0x7E)
                return Fail("bytes outside printable ASCII must be written as %HH in a text");
            bytes += c;
        }
        token.kind = Token::Text;
        token.text = CStr(bytes.data(), static_cast<int32_t>(bytes.size()));
        return true;
    }

    bool LexAt(Token& token)
    {
        ++m_pos;
        size_t end = m_pos;
        while (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9')
            ++end;
        // At most nine digits, so the conversion cannot overflow; ParseRecord applies the real
        // limit on field numbers.
        if (end == m_pos || end - m_pos > 9)
            return Fail("'@' must be followed by a field number");
        token.kind = Token::At;
        // strtoll needs a terminating zero, which a string_view does not promise, hence the
        // temporary string.
        token.number = std::strtoll(std::string(m_text.substr(m_pos, end - m_pos)).c_str(), nullptr, 10);
        m_pos = end;
        return true;
    }

    // Takes the whole run of word characters first and judges it afterwards. "12ab" is therefore
    // one bad number and not 12 followed by a word.
    bool LexNumber(Token& token)
    {
        size_t end = m_pos;
        while (end < m_text.size() && IsWordChar(m_text[end]))
            ++end;
        const std::string text(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        const bool negative = text[0] == '-';
        const std::string digits = negative ? text.substr(1) : text;
        // More than two characters are needed: a bare "0x" is treated as decimal and then refused
        // for its 'x'.
        const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
        const std::string body = hex ? digits.substr(2) : digits;
        // Ten digits are enough for 4294967295 and keep strtoll far from overflowing. Leading
        // zeros count too, so 0x followed by eleven digits is refused. A lone '-' has an empty
        // body and ends here as well.
        if (body.empty() || body.size() > 10)
            return Fail("bad number '" + text + "'");
        for (char c : body)
        {
            if (hex ? HexDigit(c) < 0 : (c < '0' || c > '9'))
                return Fail("bad number '" + text + "'");
        }
        int64_t value = std::strtoll(body.c_str(), nullptr, hex ? 16 : 10);
        value = negative ? -value : value;
        // The range joins signed and unsigned 32-bit numbers, from -2147483648 to 4294967295, so a
        // word may be written as -1 or as 0xFFFFFFFF.
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max())
            return Fail("number '" + text + "' does not fit 32 bits");
        token.kind = Token::Int;
        token.number = value;
        return true;
    }

    void LexWord(Token& token)
    {
        size_t end = m_pos;
        while (end < m_text.size() && IsWordChar(m_text[end]))
            ++end;
        token.word = std::string(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        token.kind = Token::Word;
        // kK: names the kind of the text that follows.
        if (m_pos < m_text.size() && m_text[m_pos] == ':' && token.word.size() > 1 && token.word[0] == 'k' &&
            token.word.find_first_not_of("0123456789", 1) == std::string::npos && token.word.size() <= 4)
        {
            token.kind = Token::Kind;
            // For k2: the word is "k2" and the number 2. The word may have four characters, so up
            // to 999 gets through here, and ParseValue narrows that to 1 to 255. Without the
            // colon, k2 stays an ordinary word.
            token.number = std::strtoll(token.word.c_str() + 1, nullptr, 10);
            ++m_pos;
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
    std::string m_error;
};

// Field counts above this are refused (a typing error, not a record).
constexpr int64_t MaxFields = 1 << 20;

// The defaults make an integer 0, and ParseRecord relies on this: growing its list with resize
// fills the gaps with such fields.
struct FieldValue
{
    uint8_t kind = 0;
    int32_t number = 0;
    CStr text;
};

// Reads the tokens in one pass, deciding by the next token alone. ParseFile chooses a method by
// keyword; each method takes what belongs to its item and returns at the first token it does not
// know, which ParseFile then judges. Results go straight into m_file, so after a failure it holds
// whatever was read until then. Fail records the message and returns false, and every caller
// passes that false upwards.
class Parser
{
public:
    Parser(std::vector<Token> tokens, CParFile& file) : m_tokens(std::move(tokens)), m_file(file) {}

    bool Run(std::string& error)
    {
        const bool ok = ParseFile();
        // The line is that of the next token not yet taken. The Expect methods fail before taking,
        // so for them it is the token at fault.
        if (!ok)
            error = "line " + std::to_string(Peek().line) + ": " + m_error;
        return ok;
    }

private:
    const Token& Peek() const { return m_tokens[m_next]; }
    // Stays on the last token instead of running past it, so Peek is valid at any time, provided
    // the list is not empty. Taking End gives End again.
    const Token& Take() { return m_tokens[m_next < m_tokens.size() - 1 ? m_next++ : m_next]; }
    bool IsWord(const char* word) const { return Peek().kind == Token::Word && Peek().word == word; }

    bool Fail(const std::string& message)
    {
        m_error = message;
        return false;
    }

    std::string Describe(const Token& token) const
    {
        switch (token.kind)
        {
            case Token::End:
                return "the end of the text";
            case Token::Word:
                return "'" + token.word + "'";
            case Token::Int:
                return "the number " + std::to_string(token.number);
            case Token::Text:
                return "a text";
            case Token::At:
                return "'@" + std::to_string(token.number) + "'";
            case Token::Kind:
                return "a kind prefix";
        }
        return "?";
    }

    // On failure the token is not taken and value keeps what it had.
    bool ExpectInt(int32_t& value, const char* what)
    {
        if (Peek().kind != Token::Int)
            return Fail(std::string("expected ") + what + ", found " + Describe(Peek()));
        // Going through uint32_t keeps the 32-bit pattern: 0xFFFFFFFF becomes -1, and -1 stays -1.
        value = static_cast<int32_t>(static_cast<uint32_t>(Take().number));
        return true;
    }

    bool ExpectWord(const char* word)
    {
        if (!IsWord(word))
            return Fail(std::string("expected '") + word + "', found " + Describe(Peek()));
        Take();
        return true;
    }

    // A text or null.
    bool ExpectText(CStr& text, const char* what)
    {
        // The word null gives an empty CStr, the same that "" gives, and Quote writes both as
        // null.
        if (IsWord("null"))
        {
            Take();
            text = CStr();
            return true;
        }
        if (Peek().kind != Token::Text)
            return Fail(std::string("expected ") + what + " (a text or null), found " + Describe(Peek()));
        text = Take().text;
        return true;
    }

    bool ParseFile()
    {
        // These two flags hold the order of the text: directives end at the first table keyword,
        // categories and records end at 'research'.
        bool tablesStarted = false;
        bool researchStarted = false;
        while (Peek().kind != Token::End)
        {
            const Token& token = Peek();
            if (token.kind != Token::Word)
                return Fail("expected a keyword, found " + Describe(token));
            const std::string word = token.word;
            if (word == "version" || word == "guid" || word == "name" || word == "supplementary")
            {
                if (tablesStarted)
                    return Fail("'" + word + "' belongs before the tables");
                if (!ParseDirective())
                    return false;
                continue;
            }
            tablesStarted = true;
            if (word == "categories")
            {
                // The line may be left out, but once a category exists it comes too late.
                if (researchStarted || !m_file.categories.IsEmpty())
                    return Fail("'categories' belongs before the first category");
                Take();
                int32_t grow = 0;
                if (!ExpectWord("grow") || !ExpectInt(grow, "a grow-by value"))
                    return false;
                m_file.categories.SetFileGrowBy(grow);
            }
            else if (word == "category")
            {
                if (researchStarted)
                    return Fail("categories belong before 'research'");
                if (!ParseCategory())
                    return false;
            }
            else if (word == "record")
            {
                // A record joins the last category. The emptiness check also keeps the index below
                // from becoming -1.
                if (m_file.categories.IsEmpty() || researchStarted)
                    return Fail("a record belongs to a category");
                if (!ParseRecord(m_file.categories[m_file.categories.GetSize() - 1]))
                    return false;
            }
            else if (word == "research")
            {
                if (researchStarted)
                    return Fail("'research' appears twice");
                researchStarted = true;
                Take();
                int32_t grow = 0;
                if (!ExpectWord("grow") || !ExpectInt(grow, "a grow-by value"))
                    return false;
                m_file.research.SetFileGrowBy(grow);
            }
            else if (word == "entry")
            {
                if (!ParseEntry())
                    return false;
            }
            else
                return Fail("unknown keyword '" + word + "'");
        }
        return true;
    }

    bool ParseDirective()
    {
        const std::string word = Take().word;
        if (word == "supplementary")
        {
            m_file.supplementary = true;
            return true;
        }
        if (word == "version")
        {
            int32_t version = 0;
            if (!ExpectInt(version, "a version word"))
                return false;
            // Undoes the signed step through ExpectInt, so a version word with its top bit set
            // keeps its bits.
            m_file.version = static_cast<uint32_t>(version);
            return true;
        }
        if (Peek().kind != Token::Text)
            return Fail("expected a text after '" + word + "', found " + Describe(Peek()));
        const CStr text = Take().text;
        if (word == "name")
        {
            m_file.displayName = text;
            return true;
        }
        m_file.guid = CGuid::FromText(text);
        // IsSet decides whether the text gave a usable id. On failure hasGuid ends up false, even
        // if an earlier guid line had set it.
        m_file.hasGuid = m_file.guid.IsSet();
        return m_file.hasGuid ? true : Fail("bad GUID \"" + std::string(text.c_str()) + "\"");
    }

    bool ParseCategory()
    {
        Take();
        m_file.categories.SetSize(m_file.categories.GetSize() + 1, -1, 1);
        // Fetched after SetSize, since growing the array may move its elements. ParseFile likewise
        // looks up the category anew for each record.
        CParCategory& category = m_file.categories[m_file.categories.GetSize() - 1];
        // race and type may come in either order or be absent; when one is repeated, the last
        // counts.
        while (IsWord("race") || IsWord("type"))
        {
            const bool race = Take().word == "race";
            int32_t value = 0;
            if (!ExpectInt(value, race ? "a race number" : "a category type"))
                return false;
            if (race)
                category.SetRace(value);
            else
                category.SetType(value);
        }
        return true;
    }

    // Collects everything in local lists and adds the record only after all checks pass, so a
    // faulty record never reaches the category. requires, size and fields may be mixed freely.
    bool ParseRecord(CParCategory& category)
    {
        Take();
        CStr name;
        if (!ExpectText(name, "the record's name"))
            return false;
        std::vector<CStr> required;
        std::vector<FieldValue> fields;
        // -1 means no size was given; the record then has as many fields as were listed.
        int32_t size = -1;
        while (true)
        {
            const Token& token = Peek();
            if (token.kind == Token::Word && token.word == "requires")
            {
                Take();
                CStr research;
                if (!ExpectText(research, "a research name"))
                    return false;
                required.push_back(research);
            }
            else if (token.kind == Token::Word && token.word == "size")
            {
                Take();
                if (!ExpectInt(size, "a field count"))
                    return false;
                if (size < 0 || size > MaxFields)
                    return Fail("a field count is 0 to " + std::to_string(MaxFields));
            }
            else if (token.kind == Token::At)
            {
                const int64_t at = Take().number;
                if (at >= MaxFields)
                    return Fail("field numbers stop below " + std::to_string(MaxFields));
                // Fields must ascend, as fields.size() is the next free number. After three fields
                // @2 is refused, @3 is the same as no number, and @5 first fills 3 and 4.
                if (at < static_cast<int64_t>(fields.size()))
                    return Fail("field " + std::to_string(at) + " comes after field " +
                                std::to_string(fields.size() - 1));
                // Pads with integer zeros up to at, so the value ParseValue appends lands exactly
                // at that index.
                fields.resize(static_cast<size_t>(at));
                if (!ParseValue(fields))
                    return false;
            }
            else if (token.kind == Token::Int || token.kind == Token::Text || token.kind == Token::Kind ||
                     (token.kind == Token::Word && token.word == "null"))
            {
                if (!ParseValue(fields))
                    return false;
            }
            else
                break;
        }
        // Checked after the loop because size may follow the fields. With size 4, six fields are
        // an error and two are padded to four.
        if (size >= 0 && static_cast<int64_t>(fields.size()) > size)
            return Fail("the record " + std::string(name.c_str()) + " has more than its size of " +
                        std::to_string(size) + " fields");
        if (size >= 0)
            fields.resize(static_cast<size_t>(size));
        CParRecord& record = category.AddRecord();
        record.SetName(name);
        record.GetRequiredResearch().SetNames(required.data(), static_cast<int32_t>(required.size()));
        // The count is set first, so that each index written below lies within the record.
        record.SetFieldCount(static_cast<int32_t>(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i)
        {
            if (fields[i].kind == CParRecord::KindInt)
                record.SetInt(static_cast<int32_t>(i), fields[i].number);
            else
                record.SetText(static_cast<int32_t>(i), fields[i].text, fields[i].kind);
        }
        return true;
    }

    // Appends one field to the list, and only when its value was read in full.
    bool ParseValue(std::vector<FieldValue>& fields)
    {
        FieldValue value;
        if (Peek().kind == Token::Kind)
        {
            const int64_t kind = Take().number;
            // Kind 0 marks an integer, so it cannot be given to a text, and 255 is the most the
            // uint8_t holds.
            if (kind < 1 || kind > 255)
                return Fail("a text kind is 1 to 255");
            value.kind = static_cast<uint8_t>(kind);
            if (!ExpectText(value.text, "a text"))
                return false;
        }
        else if (Peek().kind == Token::Int)
        {
            // Cannot fail, since the token was just seen to be an integer; the result is therefore
            // not looked at.
            ExpectInt(value.number, "a value");
        }
        else
        {
            value.kind = CParRecord::KindText;
            if (!ExpectText(value.text, "a value"))
                return false;
        }
        fields.push_back(std::move(value));
        return true;
    }

    // The entry is added first and filled in place. Its keywords may come in any order; a repeated
    // one replaces the earlier value, while each prereq adds a name.
    bool ParseEntry()
    {
        Take();
        m_file.research.SetSize(m_file.research.GetSize() + 1, -1, 1);
        CResearchEntry& entry = m_file.research[m_file.research.GetSize() - 1];
        CStr text;
        if (!ExpectText(text, "the entry's name"))
            return false;
        entry.SetName(text);
        std::vector<CStr> prereqs;
        while (Peek().kind == Token::Word)
        {
            const std::string word = Peek().word;
            int32_t value = 0;
            if (word == "race" || word == "value5" || word == "value6")
            {
                Take();
                if (!ExpectInt(value, "a value"))
                    return false;
                if (word == "race")
                    entry.SetRace(value);
                else if (word == "value5")
                    entry.SetValue5(value);
                else
                    entry.SetValue6(value);
            }
            else if (word == "values")
            {
                Take();
                // All four are required; a shorter list fails at the first token that is not a
                // number.
                for (int32_t i = 0; i < 4; ++i)
                {
                    if (!ExpectInt(value, "four values"))
                        return false;
                    entry.SetValue(i, value);
                }
            }
            else if (word == "text" || word == "mesh" || word == "prereq")
            {
                Take();
                if (!ExpectText(text, word == "prereq" ? "a research name" : "a text"))
                    return false;
                if (word == "text")
                    entry.SetText(text);
                else if (word == "mesh")
                    entry.SetMesh(text);
                else
                    prereqs.push_back(text);
            }
            else
                break;
        }
        // Handed over once, after the loop, when the list is complete; no prereq at all sets an
        // empty list.
        entry.GetPrereqs().SetNames(prereqs.data(), static_cast<int32_t>(prereqs.size()));
        return true;
    }

    std::vector<Token> m_tokens;
    // Index of the next token, always below m_tokens.size(), which Take guarantees.
    size_t m_next = 0;
    CParFile& m_file;
    std::string m_error;
};

} // namespace

// The whole text is cut into tokens first, so a lexical error is reported even when a grammar
// error stands above it, and file is then untouched. The parser adds to file without clearing it,
// so pass a fresh CParFile.
bool ParseParText(std::string_view text, CParFile& file, std::string& error)
{
    std::vector<Token> tokens;
    Lexer lexer(text);
    if (!lexer.Run(tokens, error))
        return false;
    Parser parser(std::move(tokens), file);
    return parser.Run(error);
}
