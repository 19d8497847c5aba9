#pragma once

#include <cstdint>
#include <set>
#include <vector>

class CIfWindow;
class CTextBlock;

// Flows the glyph items of one paragraph into lines of words, then aligns and stacks the lines. Items are named by
// their index in the text block's glyph items.
class CParagraphLayout
{
public:
    CParagraphLayout(CIfWindow* window, CTextBlock* block);
    virtual ~CParagraphLayout();
    CParagraphLayout(const CParagraphLayout&) = delete;
    CParagraphLayout& operator=(const CParagraphLayout&) = delete;

    // Lays out for another window and block (an open paragraph is closed first). Storage is kept, so a layout
    // used for one text after another allocates nothing once it has grown.
    void Attach(CIfWindow* window, CTextBlock* block);

    // Opens a paragraph of kind 'l', 'r', 'c' or 'a' (justified) with one empty line.
    void Open(char16_t kind, int32_t leftMargin, int32_t rightEdge, int32_t firstLineStart, int32_t baseline,
              int32_t lineSpacing);
    // Groups an item made for `character` into the current line's words.
    void AddItem(int32_t item, char16_t character);
    // After the pen passed the right edge: starts a new line, carrying the last word over; answers the new pen.
    int32_t Advance(int32_t advance, int32_t wrap);
    // A forced line break: answers the left margin (and leaves the baseline in `baseline`).
    int32_t NewLine(int32_t& baseline);
    void AlignLines();
    void StackLines();
    // Aligns and stacks an open paragraph and closes it.
    void Close();

    int32_t m_leftMargin = 0;
    int32_t m_rightEdge = 0;
    int32_t m_firstLineStart = 0;
    int32_t m_pen = 0;
    int32_t m_baseline = 0;
    int32_t m_lineDescent = 0;
    int32_t m_lineSpacing = 0;
    int32_t m_active = 0;
    char16_t m_kind = u'l';
    int32_t m_currentLine = 0;
    char16_t m_lastClass = u' ';
    std::set<int32_t> m_hardBroken;
    // Lines of words of item indices.
    std::vector<std::vector<std::vector<int32_t>>> m_lines;

private:
    using Word = std::vector<int32_t>;
    using Line = std::vector<Word>;

    bool LineListMode() const;
    // Lines and words come from the spare ones of earlier paragraphs when there are any.
    Word NewWord();
    Line NewLineStorage();
    void RecycleLines();
    void StartLine();
    void MoveItemTo(int32_t item, int32_t x);
    int32_t ItemLeft(int32_t item) const;
    int32_t ItemRight(int32_t item) const;
    void MoveLine(const std::vector<std::vector<int32_t>>& line, int32_t dx, int32_t dy);

    CIfWindow* m_window;
    CTextBlock* m_block;
    std::vector<Word> m_spareWords;
    std::vector<Line> m_spareLines;
    // Scratch of AlignLines and StackLines.
    std::vector<int32_t> m_numbers;
    std::vector<Line> m_kept;
    std::vector<int32_t> m_tops;
    std::vector<int32_t> m_bottoms;
};
