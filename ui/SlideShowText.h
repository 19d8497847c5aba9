#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One text of a slide-show page, from its translation: a first line "x,y,style" (dialog units and the style set's
// word) and the text after it.
struct SSlideShowText
{
    int32_t x = 0;
    int32_t y = 0;
    // At most MaxSlideShowStyleWord characters of the style word ("*", or a style set's number).
    std::u16string styleWord;
    std::u16string text;
};

inline constexpr size_t MaxSlideShowStyleWord = 31;

// False when the translation has no line break or its first line does not hold the three fields; a page's texts end
// at the first such translation. Numbers beyond 32 bits do not parse; a longer style word is cut.
bool ParseSlideShowText(std::u16string_view translation, SSlideShowText& out);

// The style set a style word names: its number when that set exists, else 2 (also for "*" and words that are not
// numbers).
int32_t SlideShowTextStyleSet(std::u16string_view word);
