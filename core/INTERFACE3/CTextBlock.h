#pragma once

#include "core/CRefCounted.h"
#include "core/CWStr.h"

#include <cstdint>
#include <vector>

class CTextItem;

// One laid-out caption of a window: the key and parameters it was built for and its drawable items. The block owns
// its items.
class CTextBlock : public CRefCounted
{
public:
    ~CTextBlock() override;

    int32_t key = 0;
    uint32_t format = 0;
    int32_t paramA = 0;
    int32_t paramB = 0;
    int32_t caret = 0;
    int32_t textTop = 0;
    CWStr text;

    // Frame and background pieces (drawn first), then pictures, glyphs and the caret.
    std::vector<CTextItem*> frameItems;
    std::vector<CTextItem*> pictureItems;
    std::vector<CTextItem*> glyphItems;
    // In line-list mode: per laid-out line the indices of its glyph items.
    std::vector<std::vector<int32_t>> lines;
    CTextItem* caretItem = nullptr;

    // Offsets every item and the text top.
    void MoveBy(int32_t dx, int32_t dy);
    // Deletes every item.
    void ClearItems();
};
