#pragma once

#include <cstdint>
#include <vector>

class CIfFont;

// One line of a text as the wrapper found it: its measured width (the breaking character left out), the index of
// its first character, its number of characters including the one that ended it (line feed, the blank where it
// was wrapped, or the text's terminating 0) and its measured height.
struct TextLineSpan
{
    int32_t width = 0;
    int32_t start = 0;
    int32_t length = 0;
    int32_t height = 0;
};

// Splits a text into lines at line feeds (unless the format keeps them) and, with word wrap and a width limit, at
// blanks; a paragraph from its opening tag to its closing "<p/>" stays one line. Appends the lines to `spans` and
// answers the size of the whole text, the font's effect offsets added.
uint64_t WrapMarkupText(const char16_t* text, uint32_t format, CIfFont* font, int32_t widthLimit,
                        std::vector<TextLineSpan>& spans);

// The size of a text in a font within a width limit (below 1: no word wrap). In edit mode, with all caret
// arguments given, finds the line of *caretIndex and sets the caret's left and right and its line (0-based); an
// index in no line leaves them as they are. Uses one span array for the whole program: not reentrant.
uint64_t MeasureMarkupText(const char16_t* text, uint32_t format, CIfFont* font, int32_t widthLimit,
                           int32_t* caretIndex = nullptr, int32_t* caretX = nullptr, int32_t* caretRight = nullptr,
                           int32_t* caretLine = nullptr);
// The same for narrow text (the ANSI code page).
uint64_t MeasureMarkupTextA(const char* text, uint32_t format, CIfFont* font, int32_t widthLimit,
                            int32_t* caretIndex = nullptr, int32_t* caretX = nullptr, int32_t* caretRight = nullptr,
                            int32_t* caretLine = nullptr);
