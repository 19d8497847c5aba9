#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One token of a line of the module assembler's text form.
struct CKasToken
{
    enum Kind
    {
        Ident,
        Number,
        String,
        Punct
    };
    Kind kind;
    std::string text; // identifiers in lower case; the bytes of a string
    int64_t value = 0;
    char punct = 0;
};

// Splits the lines of the module assembler's text form into tokens.
class CKasLexer
{
public:
    // The tokens of one line up to its comment; false with the reason in error.
    static bool Tokenize(const std::string& line, std::vector<CKasToken>& tokens, std::string& error);
    // UTF-8 to UTF-16; false for a malformed sequence.
    static bool Utf8ToUtf16(const std::string& text, std::u16string& out);
};
