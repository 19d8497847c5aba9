#pragma once

#include <cstdint>

class CIfWindow;
class CTextBlock;

// The caret word of an edit caption: bits 0-9 the caret's index, 10-19 the selection's start, 20-29 its end; 1023
// in a field means none.
namespace CaretWord
{
inline constexpr int32_t None = 1023;
inline int32_t Make(int32_t caret, int32_t selectionStart = None, int32_t selectionEnd = None)
{
    return (caret & 0x3FF) | (selectionStart & 0x3FF) << 10 | (selectionEnd & 0x3FF) << 20;
}
} // namespace CaretWord

// Builds the caret and selection items of an edit caption laid out in the block (copies those of a cached block
// built for the same caret word). Answers 1.
int32_t BuildCaretItems(CIfWindow& window, CTextBlock& block, CTextBlock* cached);

// The index of the character under a point in the window's laid-out edit caption, or -1.
int32_t TextIndexFromPoint(CIfWindow& window, int32_t x, int32_t y);
