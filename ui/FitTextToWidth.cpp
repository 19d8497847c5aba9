/*
 * Breaks a text into lines by measuring it in a style set's font. The text is measured whole first
 * and, if too wide, split at blanks and put together again word by word, with the width of the
 * current line carried along. Line breaks already in the text are kept and counted.
 */
#include "ui/FitTextToWidth.h"

#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/TextMeasure.h"

#include <string>
#include <vector>

namespace
{

int32_t WidthOf(const std::u16string& text, uint32_t format, CIfFont* font)
{
    return TextSizeWidth(MeasureTextLine(text.c_str(), format, font, nullptr, nullptr, nullptr, nullptr, nullptr));
}

std::vector<std::u16string> SplitAtBlanks(const std::u16string& text)
{
    // Runs of blanks, and blanks at either end, yield no empty words, so wrapping reduces them to
    // single blanks. Line breaks stay inside the words.
    std::vector<std::u16string> words;
    std::u16string word;
    for (const char16_t c : text)
    {
        if (c == u' ')
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word += c;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

} // namespace

int32_t FitTextToWidth(CWStr& text, int32_t width, int32_t styleSet, int32_t maxLines, int32_t measureTags)
{
    return FitTextToWidth(text, width, GetStyleSet(styleSet), maxLines, measureTags);
}

int32_t FitTextToWidth(CWStr& text, int32_t width, const CIfStyleSet* set, int32_t maxLines, int32_t measureTags)
{
    CIfFont* font = set != nullptr ? GetStateFont(set->GetState(0)) : nullptr;
    const uint32_t format = measureTags != 0 ? CaptionFormat::Tags : 0u;
    const std::u16string whole(text.c_str());
    // A text that fits is left untouched, its repeated blanks included.
    if (WidthOf(whole, format, font) <= width)
        return 1;

    const int32_t blank = FontAdvance(font, u' ');
    std::u16string out;
    int32_t lineWidth = 0;
    int32_t lines = 1;
    // Puts one piece without a line break on the current line or starts a new one for it.
    const auto place = [&](const std::u16string& piece)
    {
        const int32_t pieceWidth = WidthOf(piece, format, font);
        // With a width of 100, a blank of 4 and 60 already used, a piece of 30 needs 94 and joins
        // the line; one of 40 needs 104 and starts a new line.
        const int32_t needed = lineWidth + (lineWidth > 0 ? blank : 0) + pieceWidth;
        if (needed <= width || (maxLines != -1 && lines >= maxLines))
        {
            if (lineWidth > 0)
                out += u' ';
            out += piece;
            lineWidth = needed;
            return;
        }
        if (!out.empty())
        {
            out += u'\n';
            ++lines;
        }
        out += piece;
        lineWidth = pieceWidth;
    };
    for (const std::u16string& word : SplitAtBlanks(whole))
    {
        size_t start = 0;
        size_t at = word.find(u'\n');
        if (at == std::u16string::npos)
        {
            place(word);
            continue;
        }
        place(word.substr(0, at));
        // These breaks are carried out even beyond maxLines, and the text after each is not
        // wrapped itself. Its width is measured so that the next word can join the line.
        while (at != std::u16string::npos)
        {
            out += u'\n';
            ++lines;
            start = at + 1;
            at = word.find(u'\n', start);
            const std::u16string rest = word.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start);
            out += rest;
            lineWidth = WidthOf(rest, format, font);
        }
    }
    text = CWStr(out.c_str());
    return lines;
}
