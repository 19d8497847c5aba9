/*
 * Keeps what a window shows as a small cache of built blocks of frame, picture, text and caret
 * items, and draws the block at the front. Update asks for the visual state, caption and format,
 * then reuses a matching block or builds one, so it has to run after those change. Draw scrolls
 * and clips the front block's text first; m_clipDirty tells that the visible lines and their cuts
 * are stale. MoveBy shifts the items themselves, while scrolling only changes m_scrollOffset.
 * Update, Draw and MoveBy pass on to the children.
 */
#include "core/INTERFACE3/CIfWindow.h"

#include "core/INTERFACE3/CaptionLayout.h"
#include "core/INTERFACE3/CaretItems.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/FrameItems.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameState.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace
{

struct SScratch
{
    std::unique_ptr<char16_t[]> chars;
    int32_t count = 0;
};

SScratch& Scratch()
{
    static SScratch scratch;
    return scratch;
}

// The window's first block while it exists.
CTextBlock* FirstBlock(const std::vector<CTextBlock*>& blocks)
{
    return blocks.empty() ? nullptr : blocks.front();
}

bool LineHasItems(const CTextBlock& block, size_t line)
{
    return !block.lines[line].empty();
}

// The lines hold indices into glyphItems, not pointers. A negative index or one past the end gives
// null, so callers check each result.
CTextItem* LineItem(const CTextBlock& block, size_t line, size_t index)
{
    const int32_t item = block.lines[line][index];
    return item >= 0 && static_cast<size_t>(item) < block.glyphItems.size() ? block.glyphItems[item] : nullptr;
}

// Turns a cut in pixels into a distance in texture coordinates. Cutting 5 of 20 pixels from an
// item with v from 0.2 to 0.6 gives 0.25 times 0.4, so 0.1. A cut of nothing or of the whole
// height gives 0, as does an item without height.
float Cut(int32_t part, const CTextItem& item)
{
    const int32_t height = item.rect.bottom - item.rect.top;
    if (height <= 0)
        return 0.0f;
    const float fraction = static_cast<float>(part) / static_cast<float>(height);
    return fraction > 0.0f && fraction < 1.0f ? fraction * (item.uv.v1 - item.uv.v0) : 0.0f;
}

} // namespace

CIfWindow::~CIfWindow()
{
    ReleaseBlocks();
}

void CIfWindow::ReleaseBlocks()
{
    for (CTextBlock* block : m_blocks)
        block->Release();
    m_blocks.clear();
}

int32_t CIfWindow::Create(const SIfRect& rect, CIfStyleSet* styleSet)
{
    if (styleSet == nullptr)
    {
        m_rect = rect;
        m_styleSet = nullptr;
        m_state = CreatedBit;
        ReleaseBlocks();
        return 1;
    }
    // The refusals come before the first member is written, so a failed call leaves the window and
    // its blocks as they were. Without a fixed size, the smallest accepted rectangle is just the
    // frame around an empty client.
    if (rect.Width() < styleSet->FrameLeft() + styleSet->FrameRight() ||
        rect.Height() < styleSet->FrameTop() + styleSet->FrameBottom())
        return 0;
    if (styleSet->FixedWidth() > 0 && rect.Width() != styleSet->FixedWidth())
        return 0;
    if (styleSet->FixedHeight() > 0 && rect.Height() != styleSet->FixedHeight())
        return 0;
    m_styleSet = styleSet;
    m_rect = rect;
    m_state = CreatedBit | OutOfDateBit;
    ReleaseBlocks();
    return 1;
}

int32_t CIfWindow::ResetItems(const SIfRect& rect)
{
    m_rect = rect;
    // Keeps only the clamp bit of the old state, so a hidden window also loses its hidden bit. The
    // blocks are dropped because their items were placed for the old rectangle.
    m_state = (m_state & ClampBackgroundBit) | CreatedBit | OutOfDateBit;
    ReleaseBlocks();
    return 1;
}

void CIfWindow::Update()
{
    if ((m_state & CreatedBit) == 0)
        return;
    const int32_t key = GetVisualState();
    // A negative state means hidden. The blocks stay cached for the next showing, and the children
    // are not visited.
    if (key < 0)
    {
        m_state = (m_state | HiddenBit) & ~OutOfDateBit;
        return;
    }
    if (m_styleSet == nullptr)
    {
        m_state &= ~(HiddenBit | OutOfDateBit);
        return;
    }
    const CWStr* captionPtr = GetCaption();
    const CWStr caption = captionPtr != nullptr ? *captionPtr : CWStr();
    const uint32_t format = GetCaptionFormat();
    const int32_t paramA = GetTextParamA();
    const int32_t paramB = GetTextParamB();
    const int32_t caret = GetCaretInfo();

    // Looks for a block to show again, and on the way for two that can help to build a new one:
    // keySibling has the same visual state and lends its frame items, while textSibling has the
    // same text and is offered to the text and caret builders.
    int32_t match = -1;
    CTextBlock* keySibling = nullptr;
    CTextBlock* textSibling = nullptr;
    const CIfStyleState* current = m_styleSet->GetState(key);
    for (size_t i = 0; i < m_blocks.size(); ++i)
    {
        CTextBlock* block = m_blocks[i];
        if (block->key == key)
        {
            if (block->text == caption && block->format == format && block->paramA == paramA &&
                block->paramB == paramB && block->caret == caret)
            {
                match = static_cast<int32_t>(i);
                break;
            }
            if (keySibling == nullptr)
                keySibling = block;
        }
        else if (textSibling == nullptr && block->text == caption && block->format == format &&
                 block->paramA == paramA && block->paramB == paramB)
        {
            // The same text in another visual state is accepted only if both states have the same
            // font, or none, and a first piece of equal width and height.
            const CIfStyleState* other = m_styleSet->GetState(block->key);
            const int32_t fontA = current != nullptr ? current->GetFont() : -1;
            const int32_t fontB = other != nullptr ? other->GetFont() : -1;
            const SIfRect pieceA = current != nullptr ? current->pieces[0].destination : SIfRect{};
            const SIfRect pieceB = other != nullptr ? other->pieces[0].destination : SIfRect{};
            const bool sameFont = (fontA < 0 && fontB < 0) || fontA == fontB;
            if (sameFont && pieceA.Width() == pieceB.Width() && pieceA.Height() == pieceB.Height())
                textSibling = block;
        }
    }

    if (match >= 0)
    {
        // The front block is the one drawn, so the match moves there, which also keeps the blocks
        // ordered from latest to oldest use.
        if (match > 0)
        {
            CTextBlock* found = m_blocks[match];
            m_blocks.erase(m_blocks.begin() + match);
            m_blocks.insert(m_blocks.begin(), found);
        }
        m_clipDirty = 1;
    }
    else
    {
        auto* block = new CTextBlock;
        block->key = key;
        block->text = caption;
        block->format = format;
        block->paramA = paramA;
        block->paramB = paramB;
        BuildFrameItems(*block, keySibling);
        // Bit 0x100 asks for a layout even of an empty caption, and for BuildCaretItems after it.
        // With neither text nor that bit nothing is laid out, and -1 marks the visible range as
        // empty.
        if (!caption.IsEmpty() || (format & 0x100) != 0)
            LayoutTextObjects(*block, textSibling);
        else
        {
            m_firstVisibleLine = -1;
            m_lastVisibleLine = -1;
        }
        if ((format & 0x100) == 0)
            block->caret = caret;
        else
            BuildCaretItems(*block, textSibling);
        m_blocks.insert(m_blocks.begin(), block);
        // A pass adds at most one block, so one removal keeps the limit. The last block is the one
        // shown longest ago.
        if (m_blocks.size() > static_cast<size_t>(MaxCachedBlocks))
        {
            m_blocks[MaxCachedBlocks]->Release();
            m_blocks.erase(m_blocks.begin() + MaxCachedBlocks);
        }
        m_clipDirty = 1;
    }
    m_state &= ~(HiddenBit | OutOfDateBit);
    for (int32_t i = 0;; ++i)
    {
        CIfWindow* child = GetChild(i);
        if (child == nullptr)
            break;
        child->Update();
    }
}

void CIfWindow::Draw(uint32_t flags)
{
    // Only the window's own items depend on the hidden bit; the children are drawn in either case,
    // without bit 0x2 of the flags.
    if ((m_state & HiddenBit) == 0 && !m_blocks.empty())
        DrawItems(flags);
    for (int32_t i = 0;; ++i)
    {
        CIfWindow* child = GetChild(i);
        if (child == nullptr)
            break;
        child->Draw(flags & ~0x2u);
    }
}

int32_t CIfWindow::HitTest(int32_t x, int32_t y)
{
    return x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom && !m_blocks.empty() &&
                   (m_state & HiddenBit) == 0
               ? 1
               : 0;
}

CIfWindow* CIfWindow::ChildFromPoint(int32_t x, int32_t y, uint32_t /*flags*/)
{
    return HitTest(x, y) != 0 ? this : nullptr;
}

int32_t CIfWindow::MoveBy(int32_t dx, int32_t dy)
{
    // Cached blocks move too, not only the one shown, because Update may bring one of them back
    // without building it again.
    for (CTextBlock* block : m_blocks)
        block->MoveBy(dx, dy);
    m_rect.left += dx;
    m_rect.right += dx;
    m_rect.top += dy;
    m_rect.bottom += dy;
    OnMoved(dx, dy);
    for (int32_t i = 0;; ++i)
    {
        CIfWindow* child = GetChild(i);
        if (child == nullptr)
            break;
        child->MoveBy(dx, dy);
    }
    return 1;
}

void CIfWindow::GetClientRect(SIfRect& rect)
{
    rect = m_rect;
    if (m_styleSet == nullptr)
        return;
    rect.left += m_styleSet->FrameLeft();
    rect.top += m_styleSet->FrameTop();
    rect.right -= m_styleSet->FrameRight();
    rect.bottom -= m_styleSet->FrameBottom();
}

void CIfWindow::GetInnerRect(SIfRect& rect)
{
    CIfWindow::GetClientRect(rect);
}

void CIfWindow::GetClientRectLocal(SIfRect& rect)
{
    GetInnerRect(rect);
    rect = {0, 0, rect.Width(), rect.Height()};
}

int32_t CIfWindow::OnMouseButton(int32_t message, int32_t x, int32_t y, uint32_t flags)
{
    switch (message)
    {
        case IfLButtonDown:
            return OnLButtonDown(x, y, flags);
        case IfLButtonUp:
            return OnLButtonUp(x, y, flags);
        case IfRButtonDown:
            return OnRButtonDown(x, y, flags);
        case IfRButtonUp:
            return OnRButtonUp(x, y, flags);
        case IfMButtonDown:
            return OnMButtonDown(x, y, flags);
        case IfMButtonUp:
            return OnMButtonUp(x, y, flags);
        case IfLButtonClick:
            return OnLButtonClick(x, y, flags);
        case IfLButtonDblClk:
            return OnLButtonDblClk(x, y, flags);
        case IfRButtonClick:
            return OnRButtonClick(x, y, flags);
        case IfRButtonDblClk:
            return OnRButtonDblClk(x, y, flags);
        case IfMButtonClick:
            return OnMButtonClick(x, y, flags);
        case IfMButtonDblClk:
            return OnMButtonDblClk(x, y, flags);
        default:
            return 0;
    }
}

// Sets the scroll offset so that the text starts just below the client. With the client's bottom
// at 300 and the first line's top at 40 the offset becomes 260, as 40 plus 260 is 300. Without any
// item the offset stays.
void CIfWindow::PlaceTextBelowClient()
{
    CTextBlock* block = FirstBlock(m_blocks);
    if (block == nullptr)
        return;
    for (size_t line = 0; line < block->lines.size(); ++line)
    {
        if (!LineHasItems(*block, line))
            continue;
        int32_t top = INT32_MAX;
        for (size_t i = 0; i < block->lines[line].size(); ++i)
        {
            if (const CTextItem* item = LineItem(*block, line, i))
                top = std::min(top, item->rect.top);
        }
        if (top == INT32_MAX)
            continue;
        SIfRect client;
        GetClientRect(client);
        m_scrollOffset = client.bottom - top;
        return;
    }
}

// The counterpart for text that ends just above the client: walking up from the last line, it
// takes the first line that has an item. A client top of 100 and a text bottom of 340 give -240.
void CIfWindow::PlaceTextAboveClient()
{
    CTextBlock* block = FirstBlock(m_blocks);
    if (block == nullptr)
        return;
    for (size_t line = block->lines.size(); line-- > 0;)
    {
        int32_t bottom = INT32_MIN;
        for (size_t i = 0; i < block->lines[line].size(); ++i)
        {
            if (const CTextItem* item = LineItem(*block, line, i))
                bottom = std::max(bottom, item->rect.bottom);
        }
        if (bottom == INT32_MIN)
            continue;
        SIfRect client;
        GetClientRect(client);
        m_scrollOffset = client.top - bottom;
        return;
    }
}

// Gives the rectangle the fixed size of the style set, where there is one, and answers 1 if
// nothing changed. Bits 0x4 and 0x8 pick left and right, 0x1 and 0x2 top and bottom, and no bit of
// a pair centres. A width of 40 within 0 to 100 gives 30 to 70 centred and 60 to 100 at the right.
int32_t CIfWindow::AlignRect(SIfRect& rect, const CIfStyleSet* styleSet, uint32_t align)
{
    const SIfRect before = rect;
    const int32_t fixedWidth = styleSet != nullptr ? styleSet->FixedWidth() : 0;
    const int32_t fixedHeight = styleSet != nullptr ? styleSet->FixedHeight() : 0;
    const int32_t width = fixedWidth > 0 ? fixedWidth : rect.Width();
    const int32_t height = fixedHeight > 0 ? fixedHeight : rect.Height();
    if ((align & 0xC) == 0)
        rect.left = (rect.right - width + rect.left) / 2;
    else if ((align & 0x8) != 0)
        rect.left = rect.right - width;
    rect.right = rect.left + width;
    if ((align & 0x3) == 0)
        rect.top = (rect.bottom - height + rect.top) / 2;
    else if ((align & 0x2) != 0)
        rect.top = rect.bottom - height;
    rect.bottom = rect.top + height;
    return rect == before ? 1 : 0;
}

CIfWindow* CIfWindow::GetRootWindow(CIfWindow* window)
{
    if (window == nullptr)
        return nullptr;
    while (CIfWindow* parent = window->GetParent())
        window = parent;
    return window;
}

// The buffer only grows, and growing throws the old contents away, so a pointer from an earlier
// call is good only until a larger request or FreeScratchBuffer.
char16_t* CIfWindow::GetScratchBuffer(int32_t count)
{
    SScratch& scratch = Scratch();
    if (count > scratch.count)
    {
        scratch.chars = std::make_unique<char16_t[]>(static_cast<size_t>(count));
        scratch.count = count;
    }
    return scratch.chars.get();
}

void CIfWindow::FreeScratchBuffer()
{
    Scratch().chars.reset();
    Scratch().count = 0;
}

void CIfWindow::DrawItems(uint32_t flags)
{
    CTextBlock* block = FirstBlock(m_blocks);
    if (block == nullptr)
        return;
    // Scrolling comes first because it can move the offset and set m_clipDirty, which the clipping
    // below has to see in the same frame.
    if (m_scrollMode != 0)
        ScrollText(FrameNumber(), m_scrollPlacement);
    // Backgrounds and pictures are dithered, text is not (a device without dithering ignores both calls).
    GraphDriver.GraphDither(1);
    const bool clamp = (m_state & ClampBackgroundBit) != 0;
    if (clamp)
        GraphDriver.GraphTextureWrap(0);
    for (CTextItem* item : block->frameItems)
        item->Draw(flags);
    if (clamp)
        GraphDriver.GraphTextureWrap(1);
    for (CTextItem* item : block->pictureItems)
        item->Draw(flags);
    for (CTextItem* item : block->markItems)
        item->Draw(flags);
    GraphDriver.GraphDither(0);
    if (m_lineListMode != 0)
    {
        if (m_clipDirty != 0)
            ClipTextLines();
        const auto lineCount = static_cast<int32_t>(block->lines.size());
        const int32_t last = std::min(m_lastVisibleLine, lineCount);
        int32_t line = std::max(m_firstVisibleLine, 0);
        int32_t piece = -1;
        for (CTextItem* item = NextPiece(line, piece); item != nullptr && line < last; item = NextPiece(line, piece))
        {
            if (item->DrawClipped(m_scrollOffset, flags) != 0)
                continue;
            // The revealed text has reached a piece that is not due yet: this frame ends here. The piece after it
            // is brought inside the client, so that the line of the piece that comes due next is always among the
            // visible ones and a later frame goes on from there.
            ScrollToPiece(NextPiece(line, piece));
            m_clipDirty = 1;
            break;
        }
    }
    else
    {
        for (CTextItem* item : block->glyphItems)
            item->Draw(flags);
    }
    if (block->caretItem != nullptr)
        block->caretItem->Draw(flags);
    GraphDriver.GraphDither(1);
}

CTextItem* CIfWindow::NextPiece(int32_t& line, int32_t& piece) const
{
    const CTextBlock* block = FirstBlock(m_blocks);
    const auto lineCount = block != nullptr ? static_cast<int32_t>(block->lines.size()) : 0;
    if (line < 0)
    {
        line = 0;
        piece = -1;
    }
    while (line < lineCount)
    {
        const auto pieceCount = static_cast<int32_t>(block->lines[line].size());
        for (piece = std::max(piece + 1, 0); piece < pieceCount; ++piece)
        {
            // A line may name an item the block no longer has; such an index is passed over.
            if (CTextItem* item = LineItem(*block, static_cast<size_t>(line), static_cast<size_t>(piece)))
                return item;
        }
        ++line;
        piece = -1;
    }
    line = lineCount;
    piece = -1;
    return nullptr;
}

int32_t CIfWindow::ScrollToPiece(const CTextItem* piece)
{
    if (piece == nullptr)
        return 0;
    SIfRect client;
    GetClientRect(client);
    // Scrolls only upwards and only as far as needed. A piece ending at 230 with offset 0 and a
    // client bottom of 200 gives offset -30, so it ends at 200.
    if (piece->rect.bottom + m_scrollOffset > client.bottom)
    {
        m_scrollOffset = client.bottom - piece->rect.bottom;
        m_clipDirty = 1;
        OnTextScrolled();
    }
    return piece->rect.bottom + m_scrollOffset > client.bottom ? 1 : 0;
}

void CIfWindow::ScrollText(uint32_t time, int32_t placement)
{
    CTextBlock* block = FirstBlock(m_blocks);
    // Mode 1 asks for a starting place and lasts until a block exists. Placement 0 puts the first
    // line at the client's top, 1 the text below the client, 2 the last line at its bottom and 3
    // the text above it. Another value keeps the offset.
    if (m_scrollMode == 1 && block != nullptr)
    {
        SIfRect client;
        GetClientRect(client);
        if (placement == 0 || placement == 2)
        {
            const bool fromTop = placement == 0;
            const size_t count = block->lines.size();
            for (size_t n = 0; n < count; ++n)
            {
                const size_t line = fromTop ? n : count - 1 - n;
                int32_t edge = fromTop ? INT32_MAX : INT32_MIN;
                for (size_t i = 0; i < block->lines[line].size(); ++i)
                {
                    if (const CTextItem* item = LineItem(*block, line, i))
                        edge = fromTop ? std::min(edge, item->rect.top) : std::max(edge, item->rect.bottom);
                }
                if (edge == INT32_MAX || edge == INT32_MIN)
                    continue;
                m_scrollOffset = fromTop ? client.top - edge : client.bottom - edge;
                break;
            }
        }
        else if (placement == 1)
            PlaceTextBelowClient();
        else if (placement == 3)
            PlaceTextAboveClient();
        m_scrollStart = time;
        m_scrollMode = 2;
        m_clipDirty = 1;
    }
    if (m_scrollMode == 2 && m_scrollMotion)
    {
        // The motion gets the time since placement and changes the offset in place; clipping again
        // is needed only if the offset really changed.
        const int32_t before = m_scrollOffset;
        m_scrollMotion(time - m_scrollStart, m_scrollOffset);
        if (m_scrollOffset != before)
            m_clipDirty = 1;
    }
}

void CIfWindow::ClipTextLines()
{
    CTextBlock* block = FirstBlock(m_blocks);
    if (block == nullptr || block->lines.empty())
    {
        m_firstVisibleLine = -1;
        m_lastVisibleLine = -1;
        m_clipDirty = 0;
        return;
    }
    SIfRect client;
    GetClientRect(client);
    const int32_t lineCount = static_cast<int32_t>(block->lines.size());
    int32_t first = 0;
    int32_t last = lineCount;
    for (int32_t line = 0; line < lineCount; ++line)
    {
        if (!LineHasItems(*block, line))
            continue;
        const CTextItem* head = LineItem(*block, line, 0);
        if (head == nullptr)
            continue;
        if (head->rect.bottom + m_scrollOffset < client.top)
            first = line + 1;
        else
        {
            for (size_t i = 0; i < block->lines[line].size(); ++i)
            {
                if (CTextItem* item = LineItem(*block, line, i))
                {
                    // Undoes the cuts made for an earlier offset, as a line in the middle of the
                    // range is not touched again below.
                    item->visibleTop = item->rect.top;
                    item->visibleBottom = item->rect.bottom;
                    item->topCut = 0.0f;
                    item->bottomCut = 0.0f;
                }
            }
        }
        if (head->rect.bottom + m_scrollOffset >= client.bottom)
        {
            last = line + 1;
            break;
        }
    }
    while (first < lineCount && !LineHasItems(*block, first))
        ++first;
    if (first < lineCount)
    {
        for (size_t i = 0; i < block->lines[first].size(); ++i)
        {
            CTextItem* item = LineItem(*block, first, i);
            if (item == nullptr)
                continue;
            // The visible edges are kept unscrolled, like the item's rectangle, so the client edge
            // is converted by subtracting the offset: a top of 100 with offset -30 is 130.
            item->visibleTop =
                item->rect.top + m_scrollOffset < client.top ? client.top - m_scrollOffset : item->rect.top;
            item->topCut = Cut(item->visibleTop - item->rect.top, *item);
            item->bottomCut = 0.0f;
            item->visibleBottom = item->rect.bottom;
        }
    }
    // This has to follow the first-line step. When one line is both first and last, that step sets
    // the bottom to uncut and this one then trims only the bottom, so both cuts remain.
    if (last >= 1 && last <= lineCount)
    {
        for (size_t i = 0; i < block->lines[last - 1].size(); ++i)
        {
            CTextItem* item = LineItem(*block, last - 1, i);
            if (item == nullptr)
                continue;
            item->visibleBottom =
                item->rect.bottom + m_scrollOffset > client.bottom ? client.bottom - m_scrollOffset : item->rect.bottom;
            item->bottomCut = Cut(item->rect.bottom - item->visibleBottom, *item);
        }
    }
    m_firstVisibleLine = first;
    m_lastVisibleLine = last;
    m_clipDirty = 0;
}

void CIfWindow::LayoutTextObjects(CTextBlock& block, CTextBlock* textSibling)
{
    ::LayoutTextObjects(*this, block, textSibling);
}

void CIfWindow::BuildCaretItems(CTextBlock& block, CTextBlock* textSibling)
{
    ::BuildCaretItems(*this, block, textSibling);
}

void CIfWindow::BuildFrameItems(CTextBlock& block, CTextBlock* keySibling)
{
    // A sibling with the same visual state has the same frame, and MoveBy shifts cached blocks
    // along with the window, so its items fit as they are. Clones give the new block items of its
    // own.
    if (keySibling != nullptr && keySibling->key == block.key)
    {
        for (const CTextItem* item : keySibling->frameItems)
            block.frameItems.push_back(CTextItem::Clone(*item));
        return;
    }
    if (m_styleSet != nullptr)
        BuildStyleFrameItems(block.frameItems, m_rect, *m_styleSet, block.key);
}

namespace
{

const SIfStylePiece* StylePiece(const CIfStyleSet* set, int32_t visualState, int32_t piece)
{
    if (set == nullptr || piece < 0 || piece >= CIfStyleState::PieceCount)
        return nullptr;
    const CIfStyleState* state = set->GetState(visualState);
    return state != nullptr ? &state->pieces[piece] : nullptr;
}

} // namespace

SIfRect CIfWindow::GetStyleRect(int32_t visualState, int32_t piece) const
{
    const SIfStylePiece* found = StylePiece(m_styleSet, visualState, piece);
    return found != nullptr ? found->source : SIfRect{};
}

CTexture* CIfWindow::GetStyleTexture(int32_t visualState, int32_t piece) const
{
    const SIfStylePiece* found = StylePiece(m_styleSet, visualState, piece);
    return found != nullptr ? StyleTextureOf(found->texture) : nullptr;
}

int32_t CIfWindow::GetStyleFrame(int32_t visualState, int32_t piece) const
{
    const SIfStylePiece* found = StylePiece(m_styleSet, visualState, piece);
    // The frame number sits above the low eight bits of the texture value, so 0x0305 means frame
    // 3. Without a texture the answer is -1, which AddStylePiece raises to 0.
    return found != nullptr && StyleTextureOf(found->texture) != nullptr ? found->texture >> 8 : -1;
}

int32_t CIfWindow::AddStylePiece(std::vector<CTextItem*>& items, const SIfRect& destination, int32_t visualState,
                                 int32_t piece, uint32_t flags, float scale) const
{
    return AddPieceItem(items, destination, GetStyleRect(visualState, piece), GetStyleTexture(visualState, piece),
                        std::max(GetStyleFrame(visualState, piece), 0), flags, scale);
}

int32_t CIfWindow::BuildPictureItems(CTexture* texture, const float source[4], int32_t cols, int32_t rows,
                                     int32_t frames, int32_t smooth, int32_t alphaBlend)
{
    // The picture block replaces all the cached ones. Update leaves it alone as long as there is
    // no style set.
    ReleaseBlocks();
    auto* block = new CTextBlock;
    block->key = GetVisualState();
    block->format = 0xFFFFFFFFu;
    block->paramA = -1;
    block->paramB = -1;
    if (BuildPictureItemList(block->pictureItems, m_rect, texture, source[0], source[1], source[2], source[3], cols,
                             rows, frames, smooth, alphaBlend) == 0)
    {
        // On failure the window is left without blocks, so it neither draws items of its own nor
        // answers a hit in HitTest.
        block->Release();
        return 0;
    }
    m_blocks.push_back(block);
    m_clipDirty = 1;
    return 1;
}
