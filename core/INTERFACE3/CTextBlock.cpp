/*
 * Deletes and shifts what a text block holds: it owns its frame, picture, glyph and mark items and
 * its caret through raw pointers, so ClearItems, which the destructor also runs, must delete each
 * one.
 */
#include "core/INTERFACE3/CTextBlock.h"

#include "core/INTERFACE3/CTextItem.h"
#include "graphics/services/CTextureService.h"

namespace
{
void DeleteAll(std::vector<CTextItem*>& items)
{
    for (CTextItem* item : items)
        delete item;
    items.clear();
}
void MoveAll(std::vector<CTextItem*>& items, int32_t dx, int32_t dy)
{
    for (CTextItem* item : items)
        item->MoveBy(dx, dy);
}
} // namespace

CTextBlock::~CTextBlock()
{
    ClearItems();
}

void CTextBlock::ClearItems()
{
    DeleteAll(frameItems);
    DeleteAll(pictureItems);
    DeleteAll(glyphItems);
    lines.clear();
    ClearCaretItems();
    // Textures go back through the texture service instead of being deleted.
    for (CTexture* texture : pictureTextures)
        TextureRelease(texture);
    pictureTextures.clear();
}

void CTextBlock::ClearCaretItems()
{
    DeleteAll(markItems);
    delete caretItem;
    // Null keeps a second clear from deleting the caret again and tells MoveBy to skip it.
    caretItem = nullptr;
}

void CTextBlock::MoveBy(int32_t dx, int32_t dy)
{
    MoveAll(frameItems, dx, dy);
    MoveAll(pictureItems, dx, dy);
    MoveAll(glyphItems, dx, dy);
    MoveAll(markItems, dx, dy);
    if (caretItem != nullptr)
        caretItem->MoveBy(dx, dy);
    textTop += dy;
}
