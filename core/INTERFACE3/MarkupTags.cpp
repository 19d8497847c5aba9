/*
 * Reads one bracketed instruction of marked-up text at a time into a tag record, and strips
 * bracketed runs from text. ScanMarkupTag finds the closing bracket, then hands the characters
 * between to a scanner chosen by the first letter. A scanner sets the kind once the parameters fit
 * its form, so a malformed tag keeps the kind Skip but still has the length by which a caller
 * steps over it. The number readers and Expect share a cursor that moves on success alone. Names
 * are pointers into the scanned text, which must therefore outlive the tag.
 */
#include "core/INTERFACE3/MarkupTags.h"

#include <algorithm>
#include <vector>

namespace
{

// Far above the 32-bit range, so a capped number still fails the range tests or saturates in
// Clamp32, yet small enough that one more step, 2^40 * 16 + 15, cannot overflow 64 bits however
// many digits come.
constexpr int64_t NumberCap = int64_t{1} << 40;
// The longest name a reveal sound and a picture may have.
constexpr int32_t MaxSoundName = 259;
constexpr int32_t MaxPictureName = 255;

// ASCII capitals only. ScanMarkupTag folds the tag letter with it, while most parameter letters
// are compared as they stand, in lower case.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The answer for a character that is no digit, 99, is above every base used here, so a single
// "less than base" test ends a number.
int32_t DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 99;
}

// An integer with an optional sign: hexadecimal after 0x, octal after a leading 0, else decimal. Advances `at`
// past it; false when no digit comes.
bool ReadNumber(const char16_t*& at, const char16_t* end, int64_t& value)
{
    // Works on a copy, so a failed read leaves the caller's position where it was, even after a
    // sign.
    const char16_t* p = at;
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-'))
    {
        negative = *p == u'-';
        ++p;
    }
    if (p >= end || DigitValue(*p) > 9)
        return false;
    int32_t base = 10;
    if (*p == u'0')
    {
        // The prefix counts only with a hexadecimal digit behind it. Otherwise the 0 is read as an
        // octal number and the x stays unread: "0xZ" gives 0 and stops at the x.
        if (p + 2 < end + 0 && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16)
        {
            base = 16;
            p += 2;
        }
        else
            base = 8;
    }
    int64_t result = 0;
    // Stops at the first character outside the base: "010" gives 8, but "08" gives 0 and stops at
    // the 8, which a caller that wants the whole text used then refuses.
    while (p < end && DigitValue(*p) < base)
    {
        result = std::min(result * base + DigitValue(*p), NumberCap);
        ++p;
    }
    value = negative ? -result : result;
    at = p;
    return true;
}

// Only decimal digits (a picture's size).
bool ReadDecimal(const char16_t*& at, const char16_t* end, int64_t& value)
{
    const char16_t* p = at;
    if (p >= end || *p < u'0' || *p > u'9')
        return false;
    // No octal or hexadecimal here: "010" gives 10, where ReadNumber gives 8.
    int64_t result = 0;
    while (p < end && *p >= u'0' && *p <= u'9')
    {
        result = std::min(result * 10 + (*p - u'0'), NumberCap);
        ++p;
    }
    value = result;
    at = p;
    return true;
}

// Steps over the character when it comes next; otherwise leaves the position alone, so calls can
// be chained with || and stop at the first mismatch.
bool Expect(const char16_t*& at, const char16_t* end, char16_t c)
{
    if (at >= end || *at != c)
        return false;
    ++at;
    return true;
}

// Saturates rather than wraps, since the readers may answer up to 2^40 in either direction.
int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A quoted name from `at` (just after the opening quote) up to its closing quote before `end`.
bool ReadQuoted(const char16_t* at, const char16_t* end, int32_t limit, SMarkupTag& tag)
{
    const char16_t* close = std::find(at, end, u'\'');
    // An unclosed or overlong name is refused, not cut. An empty one passes, and characters
    // between the closing quote and `end` are ignored.
    if (close == end || close - at > limit)
        return false;
    tag.hasName = true;
    // No copy and no terminating zero: the name is valid with its length and while the text lives.
    tag.name = at;
    tag.nameLength = static_cast<int32_t>(close - at);
    return true;
}

void ScanColour(const char16_t* params, const char16_t* end, SMarkupTag& tag)
{
    // <0xAARRGGBB>: the letter is the 0, "x" in lower case and exactly eight digits.
    if (end - params != 9 || params[0] != u'x')
        return;
    // Collected apart from the tag, so a bad digit at the end leaves the tag as Skip with no
    // half-read value.
    uint32_t value = 0;
    for (int32_t i = 1; i < 9; ++i)
    {
        const int32_t digit = DigitValue(params[i]);
        if (digit > 15)
            return;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    tag.kind = MarkupTagKind::Colour;
    tag.value = value;
}

// Answers whether the number fitted, because the letter b has a second meaning to try. The number
// may be in any base of ReadNumber: <r255> and <r0xFF> are the same component.
bool ScanComponent(const char16_t* params, const char16_t* end, MarkupTagKind kind, SMarkupTag& tag)
{
    const char16_t* p = params;
    int64_t value = 0;
    if (!ReadNumber(p, end, value) || p != end || value < 0 || value > 255)
        return false;
    tag.kind = kind;
    tag.value = static_cast<uint32_t>(value);
    return true;
}

void ScanFont(const char16_t* params, const char16_t* end, SMarkupTag& tag)
{
    if (params == end)
    {
        tag.kind = MarkupTagKind::FontNone;
        return;
    }
    // The minus alone decides and what follows it is not looked at, so <f-3> also selects the
    // default font.
    if (*params == u'-')
    {
        tag.kind = MarkupTagKind::FontDefault;
        return;
    }
    const char16_t* p = params;
    int64_t value = 0;
    if (ReadNumber(p, end, value) && p == end && value >= 0)
    {
        tag.kind = MarkupTagKind::FontNumber;
        tag.value = static_cast<uint32_t>(std::min<int64_t>(value, INT32_MAX));
    }
}

void ScanCharacterOrReveal(const char16_t* params, const char16_t* end, SMarkupTag& tag)
{
    const char16_t* p = params;
    int64_t value = 0;
    // Neither letter can begin a number, since ReadNumber wants a decimal digit or a sign first,
    // so the reveal form cannot be confused with a character number.
    if (p < end && (*p == u'c' || *p == u'w'))
    {
        tag.letter = *p++;
        if (!ReadNumber(p, end, value))
            return;
        // The delay keeps its low 16 bits instead of being refused when too large: 65537 becomes
        // 1.
        tag.value = static_cast<uint32_t>(value) & 0xFFFFu;
        if (p == end)
        {
            tag.kind = MarkupTagKind::Reveal;
            return;
        }
        // After the delay comes either the end or a comma with a quoted sound; anything else
        // leaves the kind at Skip, although letter and value are already filled.
        if (p + 1 < end && p[0] == u',' && p[1] == u'\'' && ReadQuoted(p + 2, end, MaxSoundName, tag))
            tag.kind = MarkupTagKind::Reveal;
        return;
    }
    if (ReadNumber(p, end, value) && p == end && value >= 1 && value <= 0xFFFF)
    {
        tag.kind = MarkupTagKind::Character;
        tag.value = static_cast<uint32_t>(value);
    }
}

void ScanBlink(const char16_t* params, const char16_t* end, SMarkupTag& tag)
{
    if (params == end)
    {
        tag.kind = MarkupTagKind::BlinkOff;
        return;
    }
    const char16_t* p = params;
    int64_t values[3] = {0, 0, 0};
    int32_t count = 0;
    // Takes one to three numbers and leaves the missing ones at 0: <l500,200> ends with count 2
    // and the numbers 500, 200, 0.
    while (count < 3)
    {
        if (!ReadNumber(p, end, values[count]))
            return;
        ++count;
        if (p == end)
            break;
        if (!Expect(p, end, u','))
            return;
    }
    if (p != end || values[0] < 1 || values[0] > 0xFFFF)
        return;
    // The second number may not exceed the first; it is tested only when given. The third has no
    // range test, only the clamp below.
    if (count >= 2 && (values[1] < 0 || values[1] > values[0]))
        return;
    tag.kind = MarkupTagKind::Blink;
    tag.count = count;
    for (int32_t i = 0; i < 3; ++i)
        tag.numbers[i] = Clamp32(values[i]);
}

// K,f=F,r=R,i=I after the letter p.
bool ScanParagraphOpen(const char16_t* params, const char16_t* end, SMarkupTag& tag)
{
    const char16_t* p = params;
    if (p >= end)
        return false;
    const char16_t kind = *p++;
    if (kind != u'l' && kind != u'r' && kind != u'a' && kind != u'c' && kind != u'e')
        return false;
    const char16_t names[3] = {u'f', u'r', u'i'};
    int64_t values[3] = {0, 0, 0};
    // All three assignments are required, in this order and without blanks: "l,f=10,r=0,i=-5"
    // gives the letter l and the numbers 10, 0, -5.
    for (int32_t i = 0; i < 3; ++i)
    {
        if (!Expect(p, end, u',') || !Expect(p, end, names[i]) || !Expect(p, end, u'=') ||
            !ReadNumber(p, end, values[i]))
            return false;
    }
    if (p != end)
        return false;
    tag.kind = MarkupTagKind::Paragraph;
    tag.letter = kind;
    for (int32_t i = 0; i < 3; ++i)
        tag.numbers[i] = Clamp32(values[i]);
    return true;
}

void ScanTab(const char16_t* params, const char16_t* end, SMarkupTag& tag)
{
    // The sign must stand alone. <t-3> goes on to the number branch and fails there, as tab
    // numbers start at 1.
    if (end - params == 1 && (*params == u'+' || *params == u'-'))
    {
        tag.kind = *params == u'+' ? MarkupTagKind::TabNext : MarkupTagKind::TabPrevious;
        return;
    }
    const char16_t* p = params;
    int64_t number = 0;
    if (!ReadNumber(p, end, number) || number < 1 || number > INT32_MAX)
        return;
    tag.value = static_cast<uint32_t>(number);
    if (p == end)
    {
        tag.kind = MarkupTagKind::TabGo;
        return;
    }
    ++p; // one separator of any kind ('=' in the game's texts)
    int64_t x = 0;
    if (!ReadNumber(p, end, x))
        return;
    // The percent sign comes before the alignment: <t2=50%c> gives tab 2, position 50, percent and
    // the letter c. With a hexadecimal position, letters a to f directly after it are read as its
    // digits.
    if (p < end && *p == u'%')
    {
        tag.percent = true;
        ++p;
    }
    if (p < end)
        tag.letter = *p++;
    if (p != end)
        return;
    tag.kind = MarkupTagKind::TabDefine;
    tag.numbers[0] = Clamp32(x);
}

// co[Z]vHw, then either ,'name' or ,X0,Y0,X1,Y1,'name' after the letter i.
void ScanPicture(const char16_t* params, const char16_t* end, SMarkupTag& tag)
{
    const char16_t* p = params;
    if (!Expect(p, end, u'c') || !Expect(p, end, u'o'))
        return;
    SMarkupPicture picture;
    int64_t size = 0;
    // Without digits nothing is consumed and the size stays -1. Plain decimal reading ends the
    // size at the alignment letter: "32b4l" gives size 32, alignment b, 4 ticks and animation l.
    if (ReadDecimal(p, end, size))
        picture.size = Clamp32(size);
    if (p >= end)
        return;
    picture.align = *p++;
    int64_t ticks = 0;
    if (!ReadNumber(p, end, ticks) || p >= end)
        return;
    picture.ticks = Clamp32(ticks);
    picture.animation = *p++;
    if (!Expect(p, end, u','))
        return;
    if (p < end && *p != u'\'')
    {
        // A source rectangle needs an explicit size; -1 can only be the default here.
        if (picture.size < 0)
            return;
        for (int32_t i = 0; i < 4; ++i)
        {
            int64_t value = 0;
            // The fourth number needs its comma too, which leaves the position at the name's
            // opening quote.
            if (!ReadNumber(p, end, value) || !Expect(p, end, u','))
                return;
            picture.source[i] = Clamp32(value);
        }
        picture.hasSource = true;
    }
    if (!Expect(p, end, u'\''))
        return;
    // The name runs to the first blank (at most 255 characters) and stops at its first quote.
    const char16_t* stop = p;
    while (stop < end && *stop != u' ' && stop - p < MaxPictureName)
        ++stop;
    // Without a closing quote the search answers `stop`, so the name runs to the blank, the limit
    // or the tag's end. Text after a closing quote is ignored.
    const char16_t* quote = std::find(p, stop, u'\'');
    tag.kind = MarkupTagKind::Picture;
    tag.hasName = true;
    tag.name = p;
    tag.nameLength = static_cast<int32_t>(quote - p);
    tag.picture = picture;
}

} // namespace

bool ScanMarkupTag(const char16_t* text, const char16_t* end, SMarkupTag& tag)
{
    tag = SMarkupTag();
    // The first '>' ends the tag even inside quotes, so no name can contain one.
    const char16_t* close = std::find(text + 1, end, u'>');
    if (close == end)
        return false;
    tag.length = static_cast<int32_t>(close - text) + 1;
    // "<>" is a Skip tag of length 2. Going on would take the '>' for the letter and put the
    // parameters behind `close`.
    if (close == text + 1)
        return true;
    const char16_t letter = Lower(text[1]);
    const char16_t* params = text + 2;
    switch (letter)
    {
        case u'<':
            if (params == close)
            {
                tag.kind = MarkupTagKind::Character;
                tag.value = u'<';
            }
            break;
        case u'0':
            ScanColour(params, close, tag);
            break;
        case u'*':
            if (params == close)
                tag.kind = MarkupTagKind::DefaultColour;
            break;
        case u'r':
            ScanComponent(params, close, MarkupTagKind::Red, tag);
            break;
        case u'g':
            ScanComponent(params, close, MarkupTagKind::Green, tag);
            break;
        case u'b':
            // The number is tried first; an r is no digit, so the two forms cannot collide.
            // Whatever follows the r is ignored, so <br/> breaks the line as well.
            if (!ScanComponent(params, close, MarkupTagKind::Blue, tag) && params < close && Lower(*params) == u'r')
                tag.kind = MarkupTagKind::LineBreak;
            break;
        case u'f':
            ScanFont(params, close, tag);
            break;
        case u'a':
            ScanCharacterOrReveal(params, close, tag);
            break;
        case u'l':
            ScanBlink(params, close, tag);
            break;
        case u'e':
            if (close - params == 1 && Lower(*params) == u'l')
                tag.kind = MarkupTagKind::EmptyLine;
            break;
        case u'p':
            if (params < close && *params == u'/')
                tag.kind = MarkupTagKind::ParagraphEnd;
            else
                ScanParagraphOpen(params, close, tag);
            break;
        case u't':
            ScanTab(params, close, tag);
            break;
        case u'i':
            ScanPicture(params, close, tag);
            break;
        case u's':
            if (close - params == 1 && *params == u'h')
                tag.kind = MarkupTagKind::ParagraphPen;
            break;
        default: // c and u are reserved and do nothing, like every unknown letter
            break;
    }
    return true;
}

bool IsParagraphTag(const char16_t* text, const char16_t* end)
{
    // The length test covers the two characters read after it, and their test spares a full scan
    // at most positions. The p must be lower case here.
    if (end - text < 3 || text[0] != u'<' || text[1] != u'p')
        return false;
    SMarkupTag tag;
    return ScanMarkupTag(text, end, tag) && tag.kind == MarkupTagKind::Paragraph;
}

void StripMarkup(CWStr& text)
{
    const char16_t* begin = text.c_str();
    const char16_t* end = begin + text.GetLength();
    const char16_t* open = std::find(begin, end, u'<');
    // Text without a bracket is left untouched, with nothing allocated.
    if (open == end)
        return;
    std::vector<char16_t> result(begin, open);
    while (open != end)
    {
        // Brackets are matched without regard to tag syntax: "a<b>c<<>d<e" becomes "ac<d", the
        // unclosed end being dropped.
        const char16_t* close = std::find(open + 1, end, u'>');
        if (close == end)
            break;
        if (close == open + 2 && open[1] == u'<')
            result.push_back(u'<');
        const char16_t* next = std::find(close + 1, end, u'<');
        result.insert(result.end(), close + 1, next);
        open = next;
    }
    // Assigned last, because the pointers used in the loop point into the old text.
    text = CWStr(result.data(), static_cast<int32_t>(result.size()));
}

