#pragma once

#include "core/CRefCounted.h"
#include "core/CWStr.h"

#include <cstdint>
#include <vector>

class CTextItem;
class CTexture;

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
    // The caret word the caret and selection items were built for (edit captions).
    int32_t caret = 0;
    // Edit captions: the first line's top and one word per laid-out line (bits 0-9 the glyph items up to the line's
    // end, 10-19 and 20-29 the text indices of its first and last character that made an item, bit 30 the first
    // one uncut at its left, bit 31 no item: then bits 10-19 the line's start).
    int32_t textTop = 0;
    std::vector<uint32_t> lineInfo;
    CWStr text;

    // Frame and background pieces (drawn first), then pictures, glyphs and the caret.
    std::vector<CTextItem*> frameItems;
    std::vector<CTextItem*> pictureItems;
    std::vector<CTextItem*> glyphItems;
    // In line-list mode: per laid-out line the indices of its glyph items.
    std::vector<std::vector<int32_t>> lines;
    // Selection highlights (drawn under the glyphs) and the caret.
    std::vector<CTextItem*> markItems;
    CTextItem* caretItem = nullptr;
    // One reference to each texture that a picture tag of the text loaded.
    std::vector<CTexture*> pictureTextures;

    // Offsets every item and the text top.
    void MoveBy(int32_t dx, int32_t dy);
    // Deletes every item and lets go of the picture textures.
    void ClearItems();
    // Deletes the caret and selection items.
    void ClearCaretItems();
};
