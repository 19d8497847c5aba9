/*
 * Gathers a paragraph's glyph items into lines of words as they are added, and gives them their
 * final places only when the paragraph closes. Open sets the margins and one empty line, AddItem
 * groups items into words, and Advance and NewLine begin further lines. Close then runs AlignLines
 * for the horizontal places and StackLines for the vertical ones, in that order. The lines hold
 * indices into the block's glyph items, so that list must not be reordered or shortened while a
 * paragraph is open.
 */
#include "core/INTERFACE3/CParagraphLayout.h"

#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace
{
bool IsBlank(char16_t character)
{
    // Other white space, such as a carriage return or a no-break space, counts as part of a word.
    return character == u' ' || character == u'\f' || character == u'\n' || character == u'\t';
}
} // namespace

CParagraphLayout::CParagraphLayout(CIfWindow* window, CTextBlock* block) : m_window(window), m_block(block)
{
    if (m_window != nullptr)
        m_window->AddRef();
    if (m_block != nullptr)
        m_block->AddRef();
}

CParagraphLayout::~CParagraphLayout()
{
    Close();
    if (m_block != nullptr)
        m_block->Release();
    if (m_window != nullptr)
        m_window->Release();
}

void CParagraphLayout::Attach(CIfWindow* window, CTextBlock* block)
{
    // Done while the old block is still attached, because aligning and stacking move that block's
    // items.
    Close();
    // The new references are taken before the old ones are released, so attaching the same window
    // or block again cannot drop its last reference in between.
    if (window != nullptr)
        window->AddRef();
    if (block != nullptr)
        block->AddRef();
    if (m_block != nullptr)
        m_block->Release();
    if (m_window != nullptr)
        m_window->Release();
    m_window = window;
    m_block = block;
}

CParagraphLayout::Word CParagraphLayout::NewWord()
{
    if (m_spareWords.empty())
        return Word();
    Word word = std::move(m_spareWords.back());
    m_spareWords.pop_back();
    word.clear();
    return word;
}

CParagraphLayout::Line CParagraphLayout::NewLineStorage()
{
    if (m_spareLines.empty())
        return Line();
    Line line = std::move(m_spareLines.back());
    m_spareLines.pop_back();
    line.clear();
    return line;
}

void CParagraphLayout::RecycleLines()
{
    for (Line& line : m_lines)
    {
        // Words are moved out before the line is cleared, since clearing would free their storage.
        for (Word& word : line)
            m_spareWords.push_back(std::move(word));
        line.clear();
        m_spareLines.push_back(std::move(line));
    }
    m_lines.clear();
}

void CParagraphLayout::Close()
{
    if (m_active == 0)
        return;
    AlignLines();
    StackLines();
    m_active = 0;
}

bool CParagraphLayout::LineListMode() const
{
    return m_window != nullptr && m_window->m_lineListMode != 0 && m_block != nullptr;
}

// Call Close before opening again: the lines of a paragraph still open are recycled here without
// being aligned or stacked.
void CParagraphLayout::Open(char16_t kind, int32_t leftMargin, int32_t rightEdge, int32_t firstLineStart,
                            int32_t baseline, int32_t lineSpacing)
{
    m_kind = kind;
    m_leftMargin = leftMargin;
    m_rightEdge = rightEdge;
    m_firstLineStart = firstLineStart;
    m_pen = firstLineStart;
    m_baseline = baseline;
    m_lineSpacing = lineSpacing;
    RecycleLines();
    m_lines.push_back(NewLineStorage());
    m_hardBroken.clear();
    m_currentLine = 0;
    m_lastClass = u' ';
    m_active = 1;
}

void CParagraphLayout::StartLine()
{
    ++m_currentLine;
    m_lines.push_back(NewLineStorage());
    if (LineListMode())
        m_block->lines.emplace_back();
}

void CParagraphLayout::AddItem(int32_t item, char16_t character)
{
    if (m_lines.empty())
        m_lines.push_back(NewLineStorage());
    std::vector<std::vector<int32_t>>& line = m_lines[m_currentLine];
    const char16_t itemClass = IsBlank(character) ? u' ' : character;
    // Blank items stay out of the lines, so alignment leaves them where they are; a blank only
    // makes the next item start a new word.
    if (itemClass != u' ')
    {
        if (line.empty() || m_lastClass == u' ')
            line.push_back(NewWord());
        line.back().push_back(item);
    }
    m_lastClass = itemClass;
}

int32_t CParagraphLayout::ItemLeft(int32_t item) const
{
    return m_block->glyphItems[item]->rect.left;
}

int32_t CParagraphLayout::ItemRight(int32_t item) const
{
    return m_block->glyphItems[item]->rect.right;
}

void CParagraphLayout::MoveItemTo(int32_t item, int32_t x)
{
    CTextItem* moved = m_block->glyphItems[item];
    moved->MoveBy(x - moved->rect.left, 0);
}

// Without `wrap` only the pen moves. With it, a line that ends in a blank carries nothing over.
// Otherwise the last word moves down whole, or just its last item when it is the line's only word,
// and the pen is worked out from what was carried instead of from `advance`.
int32_t CParagraphLayout::Advance(int32_t advance, int32_t wrap)
{
    m_pen = m_leftMargin + advance;
    if (wrap == 0)
        return m_pen;
    if (!m_lines[m_currentLine].empty())
        StartLine();
    if (m_lastClass == u' ')
        return m_pen;
    if (m_currentLine == 0)
        return m_pen;
    // These references are taken after StartLine, whose push_back can reallocate m_lines.
    std::vector<std::vector<int32_t>>& previous = m_lines[m_currentLine - 1];
    std::vector<std::vector<int32_t>>& current = m_lines[m_currentLine];
    Word carried = NewWord();
    if (previous.size() > 1)
    {
        std::swap(carried, previous.back());
        m_spareWords.push_back(std::move(previous.back()));
        previous.pop_back();
    }
    else if (previous.size() == 1 && !previous.front().empty())
    {
        carried.push_back(previous.front().back());
        previous.front().pop_back();
        // A word of one item leaves its line with no word at all.
        if (previous.front().empty())
        {
            m_spareWords.push_back(std::move(previous.front()));
            previous.clear();
        }
    }
    else
    {
        m_spareWords.push_back(std::move(carried));
        return m_pen;
    }
    const size_t carriedCount = carried.size();
    current.insert(current.begin(), std::move(carried));
    m_pen = m_leftMargin;
    // Packs the carried items from the left margin: with margin 20, items at 100-110 and 110-118
    // go to 20-30 and 30-38, and the pen ends at 38.
    for (const int32_t item : current.front())
    {
        MoveItemTo(item, m_pen);
        m_pen += ItemRight(item) - ItemLeft(item);
    }
    // The block's own line lists have to follow: as many indices as were carried go from the end
    // of its last line but one to the front of its last, in the same order.
    if (LineListMode() && m_block->lines.size() >= 2)
    {
        std::vector<int32_t>& from = m_block->lines[m_block->lines.size() - 2];
        std::vector<int32_t>& to = m_block->lines.back();
        const size_t count = std::min(carriedCount, from.size());
        to.insert(to.begin(), from.end() - static_cast<std::ptrdiff_t>(count), from.end());
        from.resize(from.size() - count);
    }
    return m_pen;
}

int32_t CParagraphLayout::NewLine(int32_t& baseline)
{
    m_pen = m_leftMargin;
    m_lastClass = u' ';
    // A break on an empty line starts no other, so two breaks in a row leave no blank line between
    // them.
    if (!m_lines[m_currentLine].empty())
    {
        m_hardBroken.insert(m_currentLine);
        StartLine();
    }
    baseline = m_baseline;
    return m_leftMargin;
}

void CParagraphLayout::MoveLine(const std::vector<std::vector<int32_t>>& line, int32_t dx, int32_t dy)
{
    for (const std::vector<int32_t>& word : line)
    {
        for (const int32_t item : word)
            m_block->glyphItems[item]->MoveBy(dx, dy);
    }
}

void CParagraphLayout::AlignLines()
{
    // Remember each line's number before empty lines close up: forced breaks are kept by those numbers.
    std::vector<int32_t>& numbers = m_numbers;
    numbers.clear();
    m_kept.clear();
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        if (m_lines[i].empty())
        {
            m_spareLines.push_back(std::move(m_lines[i]));
            continue;
        }
        numbers.push_back(static_cast<int32_t>(i));
        m_kept.push_back(std::move(m_lines[i]));
    }
    m_lines.swap(m_kept);
    m_kept.clear();
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        std::vector<std::vector<int32_t>>& line = m_lines[i];
        const int32_t start = i == 0 ? m_firstLineStart : m_leftMargin;
        const int32_t first = ItemLeft(line.front().front());
        const int32_t last = ItemRight(line.back().back());
        switch (m_kind)
        {
            case u'r':
                MoveLine(line, m_rightEdge - last, 0);
                break;
            case u'c':
                // Evens out the space on both sides: with margins 0 and 200, a line at 10-110
                // moves by (200 + 0 - 10 - 110) / 2 = 40 to 50-150.
                MoveLine(line, (m_rightEdge + m_leftMargin - first - last) / 2, 0);
                break;
            case u'a':
            {
                if (m_hardBroken.count(numbers[i]) != 0)
                {
                    MoveLine(line, start - first, 0);
                    break;
                }
                int32_t widths = 0;
                for (const std::vector<int32_t>& word : line)
                    widths += ItemRight(word.back()) - ItemLeft(word.front());
                const int32_t free = m_rightEdge - start - widths;
                // Shares the free width among the gaps: words 20, 30 and 20 wide between 0 and 100
                // leave 30, so each of the two gaps is 15 and the words start at 0, 35 and 80.
                float gap = 0.0f;
                if (line.size() >= 2 && free >= 0)
                    gap = static_cast<float>(free) / static_cast<float>(line.size() - 1);
                const bool lastLine = i + 1 == m_lines.size();
                float end = 0.0f;
                for (size_t w = 0; w < line.size(); ++w)
                {
                    const std::vector<int32_t>& word = line[w];
                    const int32_t left = ItemLeft(word.front());
                    const float target = w == 0 ? static_cast<float>(start) : end + gap;
                    // The first word goes to the line's start. The others move only when the line
                    // is stretched; on the last line, or with a gap under one pixel, they stay
                    // where the flow put them.
                    if (w == 0 || (gap >= 1.0f && !lastLine))
                    {
                        const int32_t dx = static_cast<int32_t>(target) - left;
                        for (const int32_t item : word)
                            m_block->glyphItems[item]->MoveBy(dx, 0);
                    }
                    end = static_cast<float>(ItemRight(word.back()));
                }
                break;
            }
            default:
                MoveLine(line, start - first, 0);
                break;
        }
    }
}

void CParagraphLayout::StackLines()
{
    std::vector<int32_t>& tops = m_tops;
    std::vector<int32_t>& bottoms = m_bottoms;
    tops.clear();
    bottoms.clear();
    for (const auto& line : m_lines)
    {
        // An empty line would keep these limits and overflow the sum below, so AlignLines has to
        // run first.
        int32_t top = INT32_MAX;
        int32_t bottom = INT32_MIN;
        for (const std::vector<int32_t>& word : line)
        {
            for (const int32_t item : word)
            {
                top = std::min(top, m_block->glyphItems[item]->rect.top);
                bottom = std::max(bottom, m_block->glyphItems[item]->rect.bottom);
            }
        }
        tops.push_back(top);
        bottoms.push_back(bottom);
    }
    // A single line, or none when the paragraph had only blanks, stays in place.
    if (m_lines.size() <= 1)
    {
        m_baseline += m_lineSpacing;
        return;
    }
    int32_t shift = 0;
    for (size_t j = 1; j < m_lines.size(); ++j)
    {
        // Tops and bottoms were measured before any move, so the shift adds up from line to line.
        // Three lines all at 0-20 with spacing 4 shift by 0, 24 and 48, and the baseline goes down
        // by 48.
        shift += bottoms[j - 1] + m_lineSpacing - tops[j];
        MoveLine(m_lines[j], 0, shift);
    }
    m_baseline += shift;
}
