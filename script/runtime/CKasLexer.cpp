/*
 * Turns one source line at a time into tokens, and separately converts UTF-8 text to UTF-16. The
 * two functions keep no state between calls: each clears its output, walks its input once from the
 * front and returns false at the first thing it cannot accept. After a failure the output may
 * still hold what was read up to that point, so a caller has to check the result before using it.
 * Numbers come out unsigned, because a minus is a token of its own.
 */
#include "script/runtime/CKasLexer.h"

#include <cctype>
#include <cstring>

namespace
{

// Its result is always false, so a failing branch can set the reason and leave in one statement.
bool Refuse(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

} // namespace

// The first character of a token picks the branch, and each branch moves i past what it consumed
// before the loop goes on. For example, "-0x10" gives the sign '-' and then the number 16; joining
// the two is left to the caller.
bool CKasLexer::Tokenize(const std::string& line, std::vector<CKasToken>& tokens, std::string& error)
{
    tokens.clear();
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        // A semicolon inside quotes does not get here, since the string branch consumes the whole
        // quoted run.
        if (c == ';')
        {
            break;
        }
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        // The dot counts as a letter, so a name such as ScriptPlayer.AddMoney stays one token. A
        // digit may follow but not begin a name.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.')
        {
            size_t end = i;
            while (end < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_' || line[end] == '.'))
            {
                ++end;
            }
            CKasToken token{CKasToken::Ident, line.substr(i, end - i)};
            for (char& ch : token.text)
            {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            tokens.push_back(token);
            i = end;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)))
        {
            // Taking the whole alphanumeric run makes "12ab" one bad number; stopping at the last
            // digit would split it into 12 and ab.
            size_t end = i;
            while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end])))
            {
                ++end;
            }
            const std::string digits = line.substr(i, end - i);
            // A bare "0x" is too short to count as hexadecimal, so it is read as decimal and
            // refused at the x.
            const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
            uint64_t value = 0;
            for (size_t k = hex ? 2 : 0; k < digits.size(); ++k)
            {
                const int digit = std::isdigit(static_cast<unsigned char>(digits[k])) ? digits[k] - '0'
                                  : hex && std::isxdigit(static_cast<unsigned char>(digits[k]))
                                      ? std::tolower(static_cast<unsigned char>(digits[k])) - 'a' + 10
                                      : -1;
                if (digit < 0)
                {
                    return Refuse(error, "'" + digits + "' is not a number");
                }
                value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
                // Testing after each digit keeps the value within 32 bits before the next
                // multiplication, so the 64-bit product cannot wrap however long the number is.
                // 4294967295 passes, 4294967296 is refused.
                if (value > 0xFFFFFFFFu)
                {
                    return Refuse(error, "'" + digits + "' does not fit 32 bits");
                }
            }
            tokens.push_back({CKasToken::Number, digits, static_cast<int64_t>(value)});
            i = end;
            continue;
        }
        if (c == '"')
        {
            // The bytes may include zeros from \0 or \x00, so the length must come from the
            // string's size, not from a terminator.
            std::string bytes;
            ++i;
            for (;;)
            {
                if (i >= line.size())
                {
                    return Refuse(error, "the text has no closing quote");
                }
                char ch = line[i++];
                if (ch == '"')
                {
                    break;
                }
                // Escapes are resolved after the test for the closing quote, so an escaped quote
                // becomes part of the text and does not end it.
                if (ch == '\\')
                {
                    if (i >= line.size())
                    {
                        return Refuse(error, "the text has no closing quote");
                    }
                    const char escape = line[i++];
                    switch (escape)
                    {
                        case 'n':
                            ch = '\n';
                            break;
                        case 't':
                            ch = '\t';
                            break;
                        case 'r':
                            ch = '\r';
                            break;
                        case '0':
                            ch = '\0';
                            break;
                        case '\\':
                        case '"':
                            ch = escape;
                            break;
                        case 'x':
                            // Exactly two digits are taken: \x414 gives the byte 0x41 followed by
                            // the character 4.
                            if (i + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                                !std::isxdigit(static_cast<unsigned char>(line[i + 1])))
                            {
                                return Refuse(error, "\\x needs two hexadecimal digits");
                            }
                            ch = static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
                            i += 2;
                            break;
                        default:
                            return Refuse(error, std::string("unknown escape \\") + escape);
                    }
                }
                bytes.push_back(ch);
            }
            tokens.push_back({CKasToken::String, bytes});
            continue;
        }
        if (std::strchr(",[]()+-*:@=", c) != nullptr)
        {
            CKasToken token{CKasToken::Punct, std::string(1, c)};
            token.punct = c;
            tokens.push_back(token);
            ++i;
            continue;
        }
        return Refuse(error, std::string("unexpected character '") + c + "'");
    }
    return true;
}

bool CKasLexer::Utf8ToUtf16(const std::string& text, std::u16string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The high bits of the first byte tell how many continuation bytes follow. A continuation
        // byte in this place (0x80 to 0xBF) or a byte from 0xF8 up matches no pattern and gives
        // -1.
        const int32_t extra = lead < 0x80             ? 0
                              : (lead & 0xE0) == 0xC0 ? 1
                              : (lead & 0xF0) == 0xE0 ? 2
                              : (lead & 0xF8) == 0xF0 ? 3
                                                      : -1;
        if (extra < 0)
        {
            return false;
        }
        // The shifted mask keeps just the payload bits of the lead. E2 82 AC has two extra bytes,
        // so the mask is 0x0F: 2, then 0x82, then 0x20AC.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int32_t k = 1; k <= extra; ++k)
        {
            if (i + static_cast<size_t>(k) >= text.size())
            {
                return false;
            }
            const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
            {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // The table holds the smallest code for each length, which refuses overlong forms: C0 80
        // decodes to 0, below 0x80. Surrogate codes are refused too, as they are not characters by
        // themselves.
        if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            return false;
        }
        if (code >= 0x10000)
        {
            // Codes above 0xFFFF need two units. For 0x1F600 the remainder is 0xF600, which gives
            // 0xD83D and 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(code));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}
