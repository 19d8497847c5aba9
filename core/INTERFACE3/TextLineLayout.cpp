/*
 * Lays out one line of interface text as positioned glyph and picture items in a text block. The
 * line is measured first to fix its baseline; then one pass over the characters applies markup
 * tags, draws what is left and moves the pen. Three placement modes exist: free running text, tab
 * columns and an open paragraph, which keeps its own pen and baseline. Font, colour, blink and
 * reveal settings live in the caller's state, so a change made in one line lasts into the next. A
 * final step aligns the columns, packs the line information and hands back the y for the next
 * line.
 */
#include "core/INTERFACE3/TextLineLayout.h"

#include "core/CodePage.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CParagraphLayout.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/MarkupTags.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"

#include <algorithm>

namespace
{

constexpr int32_t LayoutTabBlanks = 8;
// Each number in the line information word gets ten bits: the item count in bits 0-9, the first
// character index in bits 10-19 and the last in bits 20-29. Values above 1023 lose their upper
// bits.
constexpr uint32_t InfoMask = 0x3FF;
constexpr uint32_t InfoUncut = 0x40000000u;
constexpr uint32_t InfoNoItem = 0x80000000u;
constexpr char16_t ZeroWidthMark = 0xFEFF;
constexpr char16_t EmptyLineMark = 127;
constexpr char16_t UnderlineCharacter = u'_';

// The item index lists of the tab columns of a line: grown once, emptied after each line.
std::vector<std::vector<int32_t>>& ColumnLists()
{
    // One static set serves every layout, so two lines must not be laid out at the same time. The
    // lists hold indexes into the current block's items and mean nothing for another block.
    static std::vector<std::vector<int32_t>> columns;
    return columns;
}

bool IsWhite(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f';
}

// The window word holds the start in its upper and the length in its lower 16 bits; length 0
// stands for one period. Period 500, start 250 and length 0 give a cycle of 1000 with start 250
// and end 750. With length 900 the end wraps to 150, so it may lie before the start.
void ApplyBlink(CTextItem& item, uint32_t period, uint32_t window)
{
    const uint32_t cycle = (2 * period) & 0xFFFFu;
    // A zero cycle must leave before the modulo below. It can occur with a period other than 0,
    // since the doubled period is cut to 16 bits: 32768 gives 0.
    if (period == 0 || cycle == 0)
        return;
    const uint32_t start = window >> 16;
    const uint32_t length = window & 0xFFFFu;
    item.blinkCycle = static_cast<uint16_t>(cycle);
    item.blinkStart = static_cast<uint16_t>(start);
    item.blinkEnd = static_cast<uint16_t>((start + (length != 0 ? length : period)) % cycle);
}

std::string NarrowName(const char16_t* name, int32_t length)
{
    std::string narrow;
    for (int32_t i = 0; i < length; ++i)
    {
        // A character for which the conversion answers a negative value becomes '-', so the narrow
        // name keeps the length of the wide one.
        const int32_t byte = WideCharToAnsi(name[i]);
        narrow.push_back(static_cast<char>(byte >= 0 ? byte : '-'));
    }
    return narrow;
}

class CLineLayout
{
public:
    // The initialisers dereference state and block, so both must be set; LayoutTextLine checks
    // that beforehand.
    explicit CLineLayout(TextLineParams& params)
        : m_p(params), m_state(*params.state), m_block(*params.block), m_paragraph(params.paragraph),
          m_stops(params.state->tabStops)
    {
        const uint32_t format = params.format;
        // Asking for line information switches to edit handling: tags and accelerators stay plain
        // characters, so the reported indexes match the text as typed.
        m_edit = (format & CaptionFormat::EditMode) != 0 || params.lineInfo != nullptr;
        m_tags = (format & CaptionFormat::Tags) != 0 && !m_edit;
        m_accelerators = (format & CaptionFormat::LiteralAmpersand) == 0 && !m_edit;
        // In list mode the items are also grouped by line in the block, and pictures keep their
        // full rectangle instead of being cut at the clip.
        m_listMode = params.window != nullptr && params.window->IsTextRevealing() != 0;
        if (params.window != nullptr)
        {
            SIfRect client;
            params.window->GetClientRect(client);
            m_clientWidth = client.Width();
            m_clientBottom = client.bottom;
        }
        else
        {
            m_clientWidth = params.clip.Width();
            m_clientBottom = params.clip.bottom;
        }
        // The line information word works both ways: on entry it holds the index of the line's
        // first character, and FinishLine overwrites it with the packed result.
        if (params.lineInfo != nullptr)
            m_lineStartIndex = static_cast<int32_t>(*params.lineInfo);
    }

    void Run()
    {
        const int32_t stopCount = StopCount();
        m_currentStop = stopCount > 0 ? 0 : -1;
        m_x0 = m_p.x;
        std::vector<std::vector<int32_t>>& columns = ColumnLists();
        if (columns.size() < static_cast<size_t>(stopCount))
            columns.resize(static_cast<size_t>(stopCount));
        int32_t ascent = 255;
        CIfFont* measureFont = m_state.font;
        // Measuring works on a copy of the font pointer, so a font tag met there does not change
        // the state's font before the layout pass reaches it.
        const uint64_t size =
            MeasureTextLine(m_p.text, m_p.format, m_p.defaultFont, nullptr, nullptr, nullptr, &ascent, &measureFont);
        // Glyphs are placed by baseline minus their own font's ascent, so characters of different
        // fonts in one line stand on this common baseline.
        m_baseline = m_p.y + ascent;
        m_below = TextSizeHeight(size) - ascent;
        if (m_listMode && !ParagraphActive())
            m_block.lines.emplace_back();
        // With tab stops the pen starts at the first stop; otherwise it starts half a blank to the
        // right of x.
        m_x = m_currentStop >= 0 ? m_x0 + (*m_stops)[0].x : m_x0 + FontAdvance(m_state.font, u' ') / 2;

        const char16_t* text = m_p.text;
        int32_t length = 0;
        while (text[length] != 0)
            ++length;
        const char16_t* end = text + length;
        for (int32_t i = 0; i < length; ++i)
        {
            const char16_t c = text[i];
            if (c == u'<' && m_tags)
            {
                SMarkupTag tag;
                // A tag that cannot be scanned ends the line here: the rest of the text is
                // dropped, but FinishLine still runs for what was laid out.
                if (!ScanMarkupTag(text + i, end, tag))
                    break;
                // The index now stands on the tag's last character, since the loop adds one more.
                // HandleTag takes it by reference because a line break also skips the blanks
                // behind it.
                i += tag.length - 1;
                HandleTag(tag, text, i, length);
                continue;
            }
            // Inside a tab column the ampersand is not an accelerator and is drawn as text.
            if (c == u'&' && m_accelerators && m_currentStop < 0)
            {
                if (i + 1 >= length)
                    break;
                Underline(i + 1);
                continue;
            }
            Character(c, i);
        }
        FinishLine(stopCount);
    }

private:
    int32_t StopCount() const { return m_stops != nullptr ? static_cast<int32_t>(m_stops->size()) : 0; }
    bool ParagraphActive() const { return m_paragraph != nullptr && m_paragraph->m_active != 0; }

    void HandleTag(const SMarkupTag& tag, const char16_t* text, int32_t& i, int32_t length)
    {
        switch (tag.kind)
        {
            case MarkupTagKind::Character:
                Character(static_cast<char16_t>(tag.value), i);
                break;
            case MarkupTagKind::Colour:
                m_state.colour = tag.value;
                break;
            case MarkupTagKind::DefaultColour:
                m_state.colour = GetTagFontDefaultColour(m_state.font, m_p.defaultFont, m_p.defaultColour);
                break;
            case MarkupTagKind::Red:
                // The three component tags replace one byte and keep the others: red is bits 0-7,
                // green 8-15, blue 16-23. Green 0x40 turns 0xFF102030 into 0xFF104030.
                m_state.colour = (m_state.colour & ~0xFFu) | tag.value;
                break;
            case MarkupTagKind::Green:
                m_state.colour = (m_state.colour & ~0xFF00u) | tag.value << 8;
                break;
            case MarkupTagKind::Blue:
                m_state.colour = (m_state.colour & ~0xFF0000u) | tag.value << 16;
                break;
            case MarkupTagKind::LineBreak:
                if (!ParagraphActive())
                    break;
                NewParagraphLine();
                Character(ZeroWidthMark, i);
                while (i + 1 < length && IsWhite(text[i + 1]))
                    ++i;
                break;
            case MarkupTagKind::EmptyLine:
                if (!ParagraphActive())
                    break;
                // Two new lines are opened, so the mark stands alone on the first and the text
                // goes on in the second.
                NewParagraphLine();
                Character(EmptyLineMark, i);
                NewParagraphLine();
                break;
            case MarkupTagKind::FontDefault:
                m_state.font = m_p.defaultFont;
                m_state.colour = m_p.defaultColour;
                break;
            case MarkupTagKind::FontNumber:
            {
                uint32_t colour = 0xFFFFFFFFu;
                // A number without a font leaves both font and colour as they were.
                if (CIfFont* font = GetTagFont(static_cast<int32_t>(tag.value), colour))
                {
                    m_state.font = font;
                    m_state.colour = colour;
                }
                break;
            }
            case MarkupTagKind::Reveal:
                Reveal(tag);
                break;
            case MarkupTagKind::BlinkOff:
                m_state.blinkPeriod = 0;
                m_state.blinkWindow = 0;
                break;
            case MarkupTagKind::Blink:
            {
                const auto period = static_cast<uint32_t>(tag.numbers[0]);
                const uint32_t start = tag.count >= 2 ? static_cast<uint32_t>(tag.numbers[1]) % period : period / 2;
                uint32_t lengthWord = 0;
                if (tag.count >= 3)
                {
                    const int64_t cycle = 2 * static_cast<int64_t>(period);
                    // The third number is doubled and brought into 0 to cycle - 1, also when
                    // negative. With period 500, 200 gives 400, and -100 gives -200 and then 800.
                    // A result of 0 makes ApplyBlink use one period.
                    lengthWord =
                        static_cast<uint32_t>(((2 * static_cast<int64_t>(tag.numbers[2])) % cycle + cycle) % cycle);
                }
                m_state.blinkPeriod = period;
                m_state.blinkWindow = start << 16 | (lengthWord & 0xFFFFu);
                break;
            }
            case MarkupTagKind::Paragraph:
                OpenParagraph(tag);
                break;
            case MarkupTagKind::ParagraphEnd:
                if (!ParagraphActive())
                    break; // nothing is open: the tag is ignored
                m_paragraph->Close();
                // Text after the paragraph goes on at the paragraph's last baseline, from the
                // line's left start. The current stop stays -1 until a tab tag selects a column.
                m_baseline = m_paragraph->m_baseline;
                m_x = m_x0;
                break;
            case MarkupTagKind::TabNext:
                if (ParagraphActive() || m_currentStop + 1 >= StopCount())
                    break;
                GoToStop(m_currentStop + 1);
                break;
            case MarkupTagKind::TabPrevious:
                if (ParagraphActive() || m_currentStop <= 0)
                    break;
                GoToStop(m_currentStop - 1);
                break;
            case MarkupTagKind::TabGo:
                // The tag counts stops from 1, GoToStop from 0.
                if (ParagraphActive() || tag.value < 1 || tag.value > static_cast<uint32_t>(StopCount()))
                    break;
                GoToStop(static_cast<int32_t>(tag.value) - 1);
                break;
            case MarkupTagKind::TabDefine:
                DefineStop(tag);
                break;
            case MarkupTagKind::Picture:
                Picture(tag, i);
                break;
            case MarkupTagKind::ParagraphPen:
                if (ParagraphActive())
                    m_paragraph->m_pen = m_paragraph->m_firstLineStart + m_paragraph->m_leftMargin;
                break;
            default:
                break;
        }
    }

    void Reveal(const SMarkupTag& tag)
    {
        if (!m_state.revealSupported)
            return;
        // The mode letter goes into the upper half and the delay into the lower 16 bits; AddItem
        // takes them apart again.
        m_state.revealWord = static_cast<uint32_t>(tag.letter) << 16 | (tag.value & 0xFFFFu);
        if (!tag.hasName)
            return;
        // The release has to come first because it also clears the name set on the next line. A
        // tag without a name never gets here and keeps the sound chosen earlier.
        m_state.ReleaseRevealSound();
        m_state.revealSoundName = NarrowName(tag.name, tag.nameLength);
        m_state.revealSound = GetToolkitHooks().waveGet(m_state.revealSoundName.c_str());
    }

    // The caller checks the range. Selecting a stop also reopens a column that was closed because
    // its text ran out of room.
    void GoToStop(int32_t stop)
    {
        m_currentStop = stop;
        m_x = m_x0 + (*m_stops)[stop].x;
        m_columnFull = false;
    }

    void DefineStop(const SMarkupTag& tag)
    {
        if (ParagraphActive() || m_stops == nullptr)
            return;
        const int32_t count = StopCount();
        const auto number = static_cast<int64_t>(tag.value);
        // A stop can be changed or added directly behind the last one; a number that would leave a
        // gap is ignored.
        if (number < 1 || number > count + 1)
            return;
        int64_t x = tag.numbers[0];
        // The percentage is taken modulo 100 of the client width: 25 in a client 640 wide gives
        // 160.
        if (tag.percent)
            x = static_cast<int64_t>(m_clientWidth) * (x % 100) / 100;
        if (x < 0 || x > m_clientWidth)
            return;
        m_columnFull = false;
        // An existing stop changes only its position and keeps its alignment. The pen stays where
        // it is, except for position 1, which moves it at once.
        if (number <= count)
        {
            (*m_stops)[number - 1].x = static_cast<int32_t>(x);
            if (x == 1)
                m_x = m_x0 + 1;
            return;
        }
        TabStop stop;
        stop.x = static_cast<int32_t>(x);
        stop.align = tag.letter == u'r' || tag.letter == u'c' ? tag.letter : u'l';
        m_stops->push_back(stop);
        std::vector<std::vector<int32_t>>& columns = ColumnLists();
        // Run sized the lists for the stops known at the start of the line; AddItem indexes them
        // by the current stop, so a new stop needs its list now.
        if (columns.size() < m_stops->size())
            columns.resize(m_stops->size());
        // The first stop of a line that had none becomes current, and the pen jumps to it.
        if (count == 0)
        {
            m_currentStop = 0;
            m_x = m_x0 + stop.x;
        }
    }

    void OpenParagraph(const SMarkupTag& tag)
    {
        if (m_paragraph == nullptr)
            return;
        const int32_t first = tag.numbers[0];
        const int32_t margin = tag.numbers[1];
        // Spacing is a percentage of the default font's line height: 150 at a height of 16 gives
        // 24.
        const int32_t spacing = FontLineHeight(m_p.defaultFont) * tag.numbers[2] / 100;
        const int32_t baseline = m_baseline + m_below;
        // Letter e uses the first number as an inset on the right as well. With line start 10,
        // clip right 300, first 20 and margin 5 it passes 15, 280 and 30; other letters pass 15,
        // 295 and 35.
        if (tag.letter == u'e')
            m_paragraph->Open(u'a', m_x0 + margin, m_p.clip.right - first, m_x0 + first, baseline, spacing);
        else
            m_paragraph->Open(tag.letter, m_x0 + margin, m_p.clip.right - margin, m_x0 + margin + first, baseline,
                              spacing);
        m_currentStop = -1;
        if (m_p.window != nullptr && !m_listMode)
        {
            // A window's first paragraph keeps its text by lines from now on.
            m_p.window->m_lineListMode = 1;
            m_listMode = true;
        }
        if (m_listMode)
            m_block.lines.emplace_back();
    }

    void NewParagraphLine()
    {
        int32_t baseline = 0;
        // The baseline answered here is not used; DrawX reads it from the paragraph afterwards.
        m_paragraph->NewLine(baseline);
    }

    // A character that does not fit the current tab column closes the column until the next tab tag.
    bool FitsColumn(int32_t advance)
    {
        if (m_currentStop < 0 || ParagraphActive())
            return true;
        if (m_columnFull)
            return false;
        const int32_t stopX = m_x0 + (*m_stops)[m_currentStop].x;
        // The last column has no right limit. For the others a character may end exactly on the
        // next stop: with stops 0 and 100, a width of 8 fits at 92 but not at 93.
        const bool last = m_currentStop + 1 >= StopCount();
        if (m_x >= stopX && (last || m_x + advance <= m_x0 + (*m_stops)[m_currentStop + 1].x))
            return true;
        // Without this flag a narrow character could still slip in after a wide one was refused,
        // leaving text with letters missing in the middle.
        m_columnFull = true;
        return false;
    }

    // Where the next character of `advance` pixels is drawn, and on which baseline.
    int32_t DrawX(int32_t advance, int32_t& baseline)
    {
        if (!ParagraphActive())
        {
            baseline = m_baseline;
            return m_x;
        }
        // Wrapping by character happens before drawing, and a character that would end exactly on
        // the edge wraps too. The left margin test keeps one wider than the whole line from
        // opening a new line when it already stands at the margin.
        if (CIfDesktop::GetWrapMode() != 0 && m_paragraph->m_pen + advance >= m_paragraph->m_rightEdge &&
            m_paragraph->m_pen > m_paragraph->m_leftMargin)
            NewParagraphLine();
        baseline = m_paragraph->m_baseline;
        return m_paragraph->m_pen + advance > m_paragraph->m_rightEdge ? m_paragraph->m_leftMargin : m_paragraph->m_pen;
    }

    // Records an item made for character position `index` of the line.
    void AddItem(CTextItem* item, char16_t c, int32_t index, int32_t drawX)
    {
        const auto number = static_cast<int32_t>(m_block.glyphItems.size());
        m_block.glyphItems.push_back(item);
        if (m_firstIndex < 0)
        {
            m_firstIndex = index;
            // A left edge to the right of the drawing position means the clip took something off
            // the first item.
            m_firstUncut = item->rect.left <= drawX;
        }
        m_lastIndex = std::max(m_lastIndex, index);
        const bool paragraph = ParagraphActive();
        if (m_listMode && (!paragraph || !IsWhite(c)))
        {
            if (m_block.lines.empty())
                m_block.lines.emplace_back();
            m_block.lines.back().push_back(number);
        }
        // Mode c adds the delay for each item, mode w only at the start of a word. With w and 100,
        // "ab cd" reveals ab at 100 and cd at 200, counted from a clock of 0. The clock is in the
        // state, so it runs on over the following lines.
        if (m_state.revealWord != 0)
        {
            const uint32_t delay = m_state.revealWord & 0xFFFFu;
            const char16_t mode = static_cast<char16_t>(m_state.revealWord >> 16);
            const bool white = IsWhite(c);
            if (mode == u'c' || (mode == u'w' && m_previousWhite && !white))
                m_state.revealClock += static_cast<int32_t>(delay);
            if (!white)
            {
                item->revealTick = static_cast<uint32_t>(m_state.revealClock);
                // Each item gets its own sound from waveGet, separate from the one the state holds
                // and releases.
                if (m_state.revealSound != nullptr)
                    item->SetSound(GetToolkitHooks().waveGet(m_state.revealSoundName.c_str()));
            }
        }
        if (m_currentStop >= 0 && !paragraph)
        {
            const char16_t align = (*m_stops)[m_currentStop].align;
            // Only right and centred columns are collected, because their shift is known only when
            // the line is complete.
            if (align == u'r' || align == u'c')
                ColumnLists()[m_currentStop].push_back(number);
        }
        if (paragraph)
            m_paragraph->AddItem(number, c);
    }

    // After a character or picture of `advance` pixels: the pen moves on; a paragraph starts a new line once its
    // pen passes the right edge (the character was drawn at the left margin then).
    void Advance(int32_t advance, char16_t c)
    {
        // This must follow AddItem, which still needs to know whether the character before was
        // white.
        m_previousWhite = IsWhite(c);
        if (!ParagraphActive())
        {
            m_x += advance;
            return;
        }
        m_paragraph->m_pen += advance;
        m_paragraph->m_lineDescent = FontDescent(m_state.font);
        if (m_paragraph->m_pen > m_paragraph->m_rightEdge)
            m_x = m_paragraph->Advance(advance, 1);
        else
            m_x = m_paragraph->m_pen;
    }

    // The underline is an item at the current pen position and does not move the pen, so the
    // accelerator letter is drawn over it. It is recorded under the letter's index.
    void Underline(int32_t nextIndex)
    {
        if (m_state.font == nullptr)
            return;
        const int32_t x = ParagraphActive() ? m_paragraph->m_pen : m_x;
        const int32_t baseline = ParagraphActive() ? m_paragraph->m_baseline : m_baseline;
        CTextItem* item =
            m_state.font->MakeGlyphItem(UnderlineCharacter, x, baseline - FontAscent(m_state.font), m_p.clip,
                                        m_state.colour, static_cast<int32_t>(m_state.blinkPeriod), false, m_listMode);
        if (item == nullptr)
            return;
        ApplyBlink(*item, m_state.blinkPeriod, m_state.blinkWindow);
        AddItem(item, UnderlineCharacter, nextIndex, x);
    }

    void Character(char16_t c, int32_t index)
    {
        const int32_t advance = FontAdvance(m_state.font, c);
        if (!m_edit && (c == u'\t' || c == u'\f'))
        {
            const int32_t blank = FontAdvance(m_state.font, u' ');
            // A tab adds eight blanks, while a form feed rounds up to a multiple of eight, counted
            // from 0. With a blank of 4, x 33 goes to 64 and x 32 stays. Neither makes an item.
            if (c == u'\t')
                m_x += LayoutTabBlanks * blank;
            else if (blank > 0)
                m_x = ((m_x - 1) / (LayoutTabBlanks * blank) + 1) * LayoutTabBlanks * blank;
            m_previousWhite = true;
            return;
        }
        if (!FitsColumn(advance))
            return;
        int32_t baseline = 0;
        const int32_t drawX = DrawX(advance, baseline);
        // Blanks in a paragraph get no glyph; the paragraph is told of them with item number -1,
        // and the pen still moves. A blank before the block has its first item is made as a glyph.
        const bool blankInParagraph = ParagraphActive() && IsWhite(c) && !m_block.glyphItems.empty();
        if (m_state.font != nullptr && !blankInParagraph)
        {
            CTextItem* item =
                m_state.font->MakeGlyphItem(c, drawX, baseline - FontAscent(m_state.font), m_p.clip, m_state.colour,
                                            static_cast<int32_t>(m_state.blinkPeriod), false, m_listMode);
            if (item != nullptr)
            {
                ApplyBlink(*item, m_state.blinkPeriod, m_state.blinkWindow);
                AddItem(item, c, index, drawX);
            }
        }
        else if (blankInParagraph)
            m_paragraph->AddItem(-1, c);
        Advance(advance, c);
    }

    void Picture(const SMarkupTag& tag, int32_t index)
    {
        SMarkupPictureMetrics picture;
        if (!LoadMarkupPicture(tag.picture, tag.name, tag.nameLength, picture))
            return;
        // The texture is recorded before the first way out, so the block also lists it for a
        // picture that does not fit or is cut away completely.
        m_block.pictureTextures.push_back(picture.texture);
        if (!FitsColumn(picture.width))
            return;
        int32_t baseline = 0;
        const int32_t drawX = DrawX(picture.width, baseline);
        int32_t top = baseline - picture.height;
        // By default the picture stands on the baseline. Letter j puts about two thirds of it
        // above, rounded to the nearest pixel: 11 of 16. Letter t aligns its top with the font's
        // ascent.
        if (tag.picture.align == u'j')
            top = baseline - (2 * picture.height + 1) / 3;
        else if (tag.picture.align == u't')
            top = baseline - FontAscent(m_state.font);
        SIfRect rect{drawX, top, drawX + picture.width, top + picture.height};
        SIfRect source = picture.source;
        if (!m_listMode)
        {
            // Every pixel cut from a side takes one texel from that side; after a cut at the right the source keeps
            // its proportion to the drawn width.
            const int32_t cutLeft = std::max(m_p.clip.left - rect.left, 0);
            const int32_t cutTop = std::max(m_p.clip.top - rect.top, 0);
            const int32_t cutRight = std::max(rect.right - m_p.clip.right, 0);
            const int32_t cutBottom = std::max(rect.bottom - m_p.clip.bottom, 0);
            rect.left += cutLeft;
            rect.top += cutTop;
            rect.right -= cutRight;
            rect.bottom -= cutBottom;
            source.left += cutLeft;
            source.top += cutTop;
            source.bottom -= cutBottom;
            // Example: a picture drawn 40 wide from 20 texels and cut by 10 on the right keeps 30
            // pixels and 15 texels.
            if (cutRight > 0 && picture.width > 0)
                source.right = source.left + static_cast<int32_t>(static_cast<int64_t>(rect.Width()) *
                                                                  picture.source.Width() / picture.width);
        }
        if (rect.left >= rect.right || rect.top >= rect.bottom)
        {
            // A picture cut away completely still takes its width, so the text behind it keeps its
            // place. Pictures pass as the letter i, which makes them count as part of a word.
            Advance(picture.width, u'i');
            return;
        }
        const CTextureFrame* frame = picture.texture->GetFrame(0);
        // The fallback of 1 keeps the divisions below defined when the frame is missing or has no
        // size.
        const float frameWidth = frame != nullptr && frame->m_width > 0 ? static_cast<float>(frame->m_width) : 1.0f;
        const float frameHeight = frame != nullptr && frame->m_height > 0 ? static_cast<float>(frame->m_height) : 1.0f;
        SItemUv uv;
        uv.u0 = static_cast<float>(source.left) / frameWidth;
        uv.u1 = static_cast<float>(source.right) / frameWidth;
        uv.v0 = static_cast<float>(source.top) / frameHeight;
        uv.v1 = static_cast<float>(source.bottom) / frameHeight;
        auto* item = new CTextItem(rect);
        item->Set(uv, picture.texture, 0, 0xFFFFFFFFu, 0, 1, 1, 0, 0, 0);
        const char16_t mode = tag.picture.animation;
        if ((mode == u'l' || mode == u'b') && tag.picture.ticks != 0)
        {
            item->animation = (static_cast<uint32_t>(tag.picture.ticks) & 0xFFFFu) | CTextItem::AnimatedBit |
                              (mode == u'l' ? CTextItem::LoopBit : CTextItem::BackAndForthBit);
            item->animationStart = InterfaceTick();
        }
        if (m_listMode && rect.bottom > m_clientBottom && rect.bottom > rect.top)
        {
            // Only the part inside the client is drawn.
            item->visibleBottom = std::max(m_clientBottom, rect.top);
            const float fraction =
                static_cast<float>(rect.bottom - item->visibleBottom) / static_cast<float>(rect.Height());
            // With the picture from 90 to 110 and the client ending at 100, half is hidden and
            // half of the v range is cut. A picture entirely below gets a visible bottom equal to
            // its top and needs no cut.
            item->bottomCut = fraction > 0.0f && fraction < 1.0f ? fraction * (uv.v1 - uv.v0) : 0.0f;
        }
        AddItem(item, u'i', index, drawX);
        Advance(picture.width, u'i');
    }

    void FinishLine(int32_t stopCountAtStart)
    {
        std::vector<std::vector<int32_t>>& columns = ColumnLists();
        // Tags may have added stops since the line began, so the larger count is used and no list
        // is left filled for the next line.
        const int32_t stops = std::max(StopCount(), stopCountAtStart);
        for (int32_t s = 0; s < stops && s < static_cast<int32_t>(columns.size()); ++s)
        {
            std::vector<int32_t>& column = columns[s];
            if (column.empty() || s >= StopCount())
            {
                column.clear();
                continue;
            }
            const char16_t align = (*m_stops)[s].align;
            const int32_t reference = s + 1 < StopCount() ? (*m_stops)[s + 1].x : m_clientWidth;
            // The column's last item marks its right end. With line start 10, next stop 100 and
            // that item ending at 60 the shift is 50: right alignment moves by 50, centring by 25.
            // The last column aligns to the client width.
            const int32_t shift = reference + m_x0 - m_block.glyphItems[column.back()]->rect.right;
            const int32_t dx = align == u'r' ? shift : shift / 2;
            for (const int32_t item : column)
                m_block.glyphItems[item]->MoveBy(dx, 0);
            column.clear();
        }
        if (m_p.lineInfo != nullptr)
        {
            // The count covers the whole block, not just this line. For a line starting at index 5
            // with characters 0 to 3 drawn, the first index is 5 and the last 8.
            const auto count = static_cast<uint32_t>(m_block.glyphItems.size()) & InfoMask;
            if (m_firstIndex < 0)
                *m_p.lineInfo = count | (static_cast<uint32_t>(m_lineStartIndex) & InfoMask) << 10 | InfoNoItem;
            else
                *m_p.lineInfo = count | (static_cast<uint32_t>(m_lineStartIndex + m_firstIndex) & InfoMask) << 10 |
                                (static_cast<uint32_t>(m_lineStartIndex + m_lastIndex) & InfoMask) << 20 |
                                (m_firstUncut ? InfoUncut : 0);
        }
        // The caller's y becomes the bottom of this line, ready for laying out the next one.
        m_p.y = m_baseline + m_below;
    }

    TextLineParams& m_p;
    STextState& m_state;
    CTextBlock& m_block;
    // Null when the caller supports no paragraphs; ParagraphActive covers that case for the other
    // methods.
    CParagraphLayout* m_paragraph;
    // Points to the caller's list, or is null without tab stops. Stops defined by a tag are
    // written into that list and outlive the line.
    std::vector<TabStop>* m_stops;
    bool m_edit = false;
    bool m_tags = false;
    bool m_accelerators = false;
    bool m_listMode = false;
    int32_t m_clientWidth = 0;
    int32_t m_clientBottom = 0;
    int32_t m_lineStartIndex = 0;
    int32_t m_x0 = 0;
    // In a paragraph the paragraph's own pen decides the position, and this one is only updated
    // from it.
    int32_t m_x = 0;
    int32_t m_baseline = 0;
    int32_t m_below = 0;
    int32_t m_currentStop = -1;
    bool m_columnFull = false;
    bool m_previousWhite = true; // the first word of a line follows a blank
    int32_t m_firstIndex = -1;
    int32_t m_lastIndex = -1;
    bool m_firstUncut = false;
};

} // namespace

// Pointer and name are reset together, so a repeated call releases nothing twice.
void STextState::ReleaseRevealSound()
{
    if (revealSound != nullptr)
        GetToolkitHooks().waveRelease(revealSound);
    revealSound = nullptr;
    revealSoundName.clear();
}

// Missing block, state or text makes this return before anything is touched; the answer is 1
// either way and tells nothing about success.
int32_t LayoutTextLine(TextLineParams& params)
{
    if (params.block == nullptr || params.state == nullptr || params.text == nullptr)
        return 1;
    CLineLayout layout(params);
    layout.Run();
    return 1;
}
