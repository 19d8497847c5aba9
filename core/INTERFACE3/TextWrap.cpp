/*
 * Splits a text into lines and finds the size of the whole. CWrapper scans for line ends, cuts
 * lines that are too wide at a blank, and measures each finished line with MeasureTextRange,
 * passing the font in force on to the next. MeasureMarkupText runs it over a shared span array and
 * then, for edit captions, looks up the caret's line in those spans. The narrow version first
 * widens the text into a second shared buffer, so neither function may be entered again while it
 * runs.
 */
#include "core/INTERFACE3/TextWrap.h"

#include "core/CodePage.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/MarkupTags.h"
#include "core/INTERFACE3/TextMeasure.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The span array of MeasureMarkupText and the wide copy of narrow texts: grown once, emptied after each call.
std::vector<TextLineSpan>& MeasureSpans()
{
    static std::vector<TextLineSpan> spans;
    return spans;
}

std::vector<char16_t>& WideCopy()
{
    static std::vector<char16_t> chars;
    return chars;
}

int32_t TextLength(const char16_t* text)
{
    int32_t length = 0;
    while (text != nullptr && text[length] != 0)
        ++length;
    return length;
}

// Where "<p/>" begins at or after `from`, or -1.
int32_t FindParagraphEnd(const char16_t* text, int32_t from, int32_t length)
{
    for (int32_t j = from; j + 3 < length; ++j)
    {
        if (text[j] == u'<' && text[j + 1] == u'p' && text[j + 2] == u'/' && text[j + 3] == u'>')
            return j;
    }
    return -1;
}

// Serves one text: the members hold the scan's progress, so Run is to be called once per object.
// m_font is the text's own font, while m_carried is the font in force where the current line
// starts.
class CWrapper
{
public:
    CWrapper(const char16_t* text, int32_t length, uint32_t format, CIfFont* font, int32_t widthLimit,
             std::vector<TextLineSpan>& spans)
        : m_text(text), m_length(length), m_format(format), m_font(font), m_carried(font), m_limit(widthLimit),
          m_spans(spans)
    {
    }

    uint64_t Run()
    {
        const bool tags = (m_format & CaptionFormat::Tags) != 0 && (m_format & CaptionFormat::EditMode) == 0;
        const bool lineFeeds = (m_format & CaptionFormat::NoLineBreaks) == 0;
        int32_t i = 0;
        // The end position itself is visited too, so the last line is closed there and an empty
        // text still gives one line.
        while (i <= m_length)
        {
            if (tags && i + 1 < m_length && m_text[i] == u'<' && m_text[i + 1] == u'p' &&
                IsParagraphTag(m_text + i, m_text + m_length))
            {
                const int32_t close = FindParagraphEnd(m_text, i, m_length);
                if (close >= 0)
                {
                    // The paragraph wraps itself when it is laid out: here it is one line of its unwrapped width.
                    Append(m_lineStart, close + 4, close + 4 - m_lineStart);
                    // No breaking character is consumed here, so a line feed right behind "<p/>"
                    // ends an empty line of its own. Text that came before the paragraph on the
                    // same line belongs to the paragraph's span. Without a closing tag the
                    // paragraph is scanned like ordinary text.
                    m_lineStart = i = close + 4;
                    continue;
                }
            }
            if (i == m_length || (m_text[i] == u'\n' && lineFeeds))
            {
                // After a cut at a blank this goes back to just behind the blank, so the rest of
                // the line is scanned again and may be cut again.
                i = EndLine(i);
                continue;
            }
            ++i;
        }
        // The effect offsets count once for the whole text and are not in the spans. They may be
        // negative, hence the absolute values.
        return MakeTextSize(m_maxWidth + std::abs(FontEffectX(m_font)), m_totalHeight + std::abs(FontEffectY(m_font)));
    }

private:
    // Works on a copy of the carried font, so trying several line ends does not disturb the font
    // the line starts in.
    int32_t TrialWidth(int32_t begin, int32_t end) const
    {
        CIfFont* font = m_carried;
        return TextSizeWidth(
            MeasureTextRange(m_text + begin, end - begin, m_format, m_font, nullptr, nullptr, nullptr, nullptr, &font));
    }

    // Makes the line final. It moves m_carried to the font at the line's end, so lines must be
    // appended in text order and each only once. `end` leaves out the breaking character that
    // `length` counts.
    void Append(int32_t begin, int32_t end, int32_t length)
    {
        CIfFont* font = m_carried;
        int32_t ascent = 255;
        const uint64_t size =
            MeasureTextRange(m_text + begin, end - begin, m_format, m_font, nullptr, nullptr, nullptr, &ascent, &font);
        m_carried = font;
        TextLineSpan span;
        span.width = TextSizeWidth(size);
        span.start = begin;
        span.length = length;
        span.height = TextSizeHeight(size);
        m_spans.push_back(span);
        m_totalHeight += span.height;
        m_maxWidth = std::max(m_maxWidth, span.width);
    }

    // The line from the line start to `at` (a line feed or the end): cut at a blank when it is too wide. Answers
    // where scanning goes on.
    int32_t EndLine(int32_t at)
    {
        const bool wrap = (m_format & CaptionFormat::WordWrap) != 0 && m_limit >= 1;
        if (wrap && TrialWidth(m_lineStart, at) > m_limit)
        {
            int32_t cut = -1;
            // Looks for the last blank whose text before it still fits. With letters 10 wide, a
            // blank of 4 and a limit of 70, "aaa bbb ccc" measures 102; "aaa" is 34 and "aaa bbb"
            // 68, so the cut is at index 7 and the next line starts at 8.
            for (int32_t b = m_lineStart; b < at; ++b)
            {
                if (m_text[b] != u' ')
                    continue;
                if (TrialWidth(m_lineStart, b) <= m_limit)
                    cut = b;
                else
                {
                    // Even the first word is too wide. The line is cut behind it and runs over the
                    // limit, since words are not split.
                    if (cut < 0)
                        cut = b;
                    break;
                }
            }
            if (cut >= 0)
            {
                // The blank at the cut is counted in the length but not measured, and the next
                // line starts behind it. The start moves on by at least one character, so the scan
                // comes to an end.
                Append(m_lineStart, cut, cut - m_lineStart + 1);
                m_lineStart = cut + 1;
                return m_lineStart;
            }
        }
        // Reached by lines that fit, and by lines that are too wide but have no blank to cut at.
        // At the end of the text the answer is one past the length, which stops Run.
        Append(m_lineStart, at, at - m_lineStart + 1);
        m_lineStart = at + 1;
        return m_lineStart;
    }

    const char16_t* m_text;
    int32_t m_length;
    uint32_t m_format;
    CIfFont* m_font;
    CIfFont* m_carried;
    int32_t m_limit;
    std::vector<TextLineSpan>& m_spans;
    int32_t m_lineStart = 0;
    int32_t m_maxWidth = 0;
    int32_t m_totalHeight = 0;
};

} // namespace

// Adds to `spans` without clearing it; a caller that wants only this text's lines empties it
// first.
uint64_t WrapMarkupText(const char16_t* text, uint32_t format, CIfFont* font, int32_t widthLimit,
                        std::vector<TextLineSpan>& spans)
{
    static const char16_t empty[1] = {0};
    if (text == nullptr)
        text = empty;
    CWrapper wrapper(text, TextLength(text), format, font, widthLimit, spans);
    return wrapper.Run();
}

uint64_t MeasureMarkupText(const char16_t* text, uint32_t format, CIfFont* font, int32_t widthLimit,
                           int32_t* caretIndex, int32_t* caretX, int32_t* caretRight, int32_t* caretLine)
{
    if (widthLimit < 1)
        format &= ~CaptionFormat::WordWrap;
    std::vector<TextLineSpan>& spans = MeasureSpans();
    spans.clear();
    const uint64_t size = WrapMarkupText(text, format, font, widthLimit, spans);
    if ((format & CaptionFormat::EditMode) != 0 && caretIndex != nullptr && caretX != nullptr &&
        caretRight != nullptr && caretLine != nullptr)
    {
        for (auto k = static_cast<int32_t>(spans.size()); k-- > 0;)
        {
            const TextLineSpan& span = spans[k];
            if (span.start > *caretIndex || *caretIndex >= span.start + span.length)
                continue;
            int32_t index = *caretIndex - span.start;
            // Tags are off in edit mode, so each line starts in `font` and no carried font is
            // needed. The index is made relative to the line, and the ending character is left out
            // of the range.
            MeasureTextRange(text + span.start, span.length - 1, format, font, &index, caretX, caretRight, nullptr,
                             nullptr);
            *caretLine = k;
            break;
        }
    }
    // Clearing keeps the memory for the next call.
    spans.clear();
    return size;
}

uint64_t MeasureMarkupTextA(const char* text, uint32_t format, CIfFont* font, int32_t widthLimit, int32_t* caretIndex,
                            int32_t* caretX, int32_t* caretRight, int32_t* caretLine)
{
    std::vector<char16_t>& wide = WideCopy();
    wide.clear();
    // Each byte gives one wide character, so caret indexes mean the same in both forms. The cast
    // keeps bytes above 127 from turning negative.
    for (const char* at = text; at != nullptr && *at != 0; ++at)
        wide.push_back(AnsiToWideChar(static_cast<uint8_t>(*at)));
    wide.push_back(0);
    const uint64_t size =
        MeasureMarkupText(wide.data(), format, font, widthLimit, caretIndex, caretX, caretRight, caretLine);
    wide.clear();
    return size;
}
