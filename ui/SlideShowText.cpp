/*
 * Reads position, style and text of a slide-show item from one translated string, and turns the
 * style word into a style set number. ParseSlideShowText and SlideShowTextStyleSet both read
 * numbers through ReadInteger, which moves the caller's position along the text.
 */
#include "ui/SlideShowText.h"

#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/StyleSetNumbers.h"

#include <limits>

namespace
{

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// A decimal integer after optional blanks and a sign, within 32 bits; moves `at` behind it.
bool ReadInteger(std::u16string_view line, size_t& at, int32_t& value)
{
    while (at < line.size() && IsSpace(line[at]))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == u'-' || line[at] == u'+'))
        negative = line[at++] == u'-';
    const size_t first = at;
    int64_t number = 0;
    while (at < line.size() && line[at] >= u'0' && line[at] <= u'9')
    {
        number = number * 10 + (line[at++] - u'0');
        // Testing after each digit keeps the 64-bit sum from overflowing. 2147483648 passes here
        // because it is valid with a minus; without one the test below refuses it.
        if (number > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    if (at == first)
        return false;
    number = negative ? -number : number;
    if (number > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

} // namespace

bool ParseSlideShowText(std::u16string_view translation, SSlideShowText& out)
{
    const size_t lineEnd = translation.find(u'\n');
    if (lineEnd == std::u16string_view::npos)
        return false;
    const std::u16string_view line = translation.substr(0, lineEnd);
    size_t at = 0;
    // Filled apart from out, so a failed parse leaves the caller's value as it was.
    SSlideShowText parsed;
    // Blanks may stand before a number but not between it and its comma: "10, 20,*" parses, "10
    // ,20,*" does not.
    if (!ReadInteger(line, at, parsed.x) || at >= line.size() || line[at++] != u',' ||
        !ReadInteger(line, at, parsed.y) || at >= line.size() || line[at++] != u',')
        return false;
    while (at < line.size() && IsSpace(line[at]))
        ++at;
    while (at < line.size() && !IsSpace(line[at]) && parsed.styleWord.size() < MaxSlideShowStyleWord)
        parsed.styleWord += line[at++];
    if (parsed.styleWord.empty())
        return false;
    parsed.text = std::u16string(translation.substr(lineEnd + 1));
    out = std::move(parsed);
    return true;
}

int32_t SlideShowTextStyleSet(std::u16string_view word)
{
    size_t at = 0;
    int32_t number = 0;
    // The digit test keeps out the signs and leading blanks that ReadInteger would take; the
    // position test refuses a word such as "12a".
    if (!word.empty() && word[0] >= u'0' && word[0] <= u'9' && ReadInteger(word, at, number) && at == word.size() &&
        number < GetStyleSetCount() && GetStyleSet(number) != nullptr)
        return number;
    return StyleSets::StaticText;
}
