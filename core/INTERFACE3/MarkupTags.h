#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/services/MarkupEscape.h"

#include <cstdint>

// The tags of marked-up text: an instruction in angle brackets that changes colour, font, blinking, tab stops,
// paragraphs or the reveal, or inserts a picture or a character. This scanner only reads a tag's syntax; what a
// tag may do in its place (a paragraph open, tab stops defined, the tag fonts present) is the reader's business.
enum class MarkupTagKind : uint8_t
{
    Skip,          // unknown letter or parameters that fit no form: draws and changes nothing
    Character,     // <<> or <aN>: `value` is the character
    Colour,        // <0xAARRGGBB>
    DefaultColour, // <*>
    Red,           // <rN>, <gN>, <bN>: `value` is the component
    Green,
    Blue,
    LineBreak,    // <br...>
    FontNone,     // <f>
    FontDefault,  // <f->
    FontNumber,   // <fN>: `value` is N
    Reveal,       // <acN> / <awN>: `letter` is the mode, `value` the delay; `name` the sound when hasName
    BlinkOff,     // <l>
    Blink,        // <lN[,S[,L]]>: numbers[0..2] are N, S and L, `count` how many were given
    EmptyLine,    // <el>
    Paragraph,    // <pK,f=F,r=R,i=I>: `letter` is K, numbers[0..2] are F, R and I
    ParagraphEnd, // <p/...>
    TabNext,      // <t+>
    TabPrevious,  // <t->
    TabGo,        // <tN>: `value` is N
    TabDefine,    // <tN=V[%][a]>: `value` is N, numbers[0] V, `percent`, `letter` the alignment (0: none)
    Picture,      // <ico...>: see SMarkupPicture
    ParagraphPen, // <sh>
};

// The parameters of a picture tag: size in design pixels (-1: the texture's first frame height), vertical
// alignment letter, ticks per frame, animation letter, the source rectangle in texels when given, and the name.
struct SMarkupPicture
{
    int32_t size = -1;
    char16_t align = u'b';
    int32_t ticks = 0;
    char16_t animation = 0;
    bool hasSource = false;
    int32_t source[4] = {0, 0, 0, 0}; // left, top, right, bottom
};

struct SMarkupTag
{
    MarkupTagKind kind = MarkupTagKind::Skip;
    // Characters from the '<' to the '>' inclusive.
    int32_t length = 0;
    uint32_t value = 0;
    char16_t letter = 0;
    int32_t numbers[3] = {0, 0, 0};
    int32_t count = 0;
    bool percent = false;
    // A name in quotes (reveal sound, picture texture): the characters and their number.
    bool hasName = false;
    const char16_t* name = nullptr;
    int32_t nameLength = 0;
    SMarkupPicture picture;
};

// Reads the tag whose '<' is at text[0], looking no further than `end`. False when no '>' follows before `end`:
// the text ends at the '<'.
bool ScanMarkupTag(const char16_t* text, const char16_t* end, SMarkupTag& tag);

// The paragraph opening form <pK,f=F,r=R,i=I> with a kind of l, r, a, c or e starts at text[0].
bool IsParagraphTag(const char16_t* text, const char16_t* end);

// Removes every bracketed run of a text that a user typed; "<<>" leaves one '<', a '<' without '>' drops the rest.
void StripMarkup(CWStr& text);

