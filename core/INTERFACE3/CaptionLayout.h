#pragma once

#include <cstdint>

class CIfWindow;
class CTextBlock;

// Lays a window's caption out into the block's glyph and picture items: split into lines at the client width,
// each line placed by the caption format and the text parameters. With a cached block of the same caption in
// another visual state, its items are copied in the new state's colour and moved by the border difference instead.
// Answers 1.
int32_t LayoutTextObjects(CIfWindow& window, CTextBlock& block, CTextBlock* cached);

// What a window that lays its caption out itself learns of the layout: OnBeginLayout before the first line, then
// per laid-out line its characters, the client's left and right, the line's top and the next line's top, and the
// indices of its first and last glyph item (last below first: the line made none). After the layout, the first
// line's top and the last line's bottom.
class CCaptionLineObserver
{
public:
    virtual ~CCaptionLineObserver() = default;
    virtual void OnBeginLayout() {}
    virtual void OnLineLaidOut(const char16_t* line, int32_t left, int32_t top, int32_t right, int32_t bottom,
                               int32_t firstItem, int32_t lastItem)
    {
        (void)line, (void)left, (void)top, (void)right, (void)bottom, (void)firstItem, (void)lastItem;
    }
    int32_t layoutTop = 0;
    int32_t layoutBottom = 0;
};
// The same layout telling an observer (null: none) about its lines; a copied layout calls no line.
int32_t LayoutTextObjects(CIfWindow& window, CTextBlock& block, CTextBlock* cached, CCaptionLineObserver* observer);

// How many captions have been laid out in full (not copied) since the program started.
int64_t CaptionLayoutCount();
