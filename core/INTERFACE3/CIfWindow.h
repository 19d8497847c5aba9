#pragma once

#include "core/CRefCounted.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfStyleSet.h"

#include <cstdint>
#include <functional>
#include <vector>

class CTextBlock;
class CTextItem;
class CTexture;

// Mouse event numbers, as windows and dialog callbacks know them.
enum : int32_t
{
    IfMouseMove = 512,
    IfLButtonDown = 513,
    IfLButtonUp = 514,
    IfLButtonDblClk = 515,
    IfRButtonDown = 516,
    IfRButtonUp = 517,
    IfRButtonDblClk = 518,
    IfMButtonDown = 519,
    IfMButtonUp = 520,
    IfMButtonDblClk = 521,
    IfMouseWheel = 522,
    IfLButtonClick = 528,
    IfRButtonClick = 529,
    IfMButtonClick = 530,
};

// The root of every window the engine draws itself. A window has a rectangle in screen pixels, a style set that
// gives its frame, background, font and sounds, a state word and a cache of up to four laid-out captions. Update
// turns the current caption and visual state into items; Draw draws them, then every child. Handlers answer 0 for
// "not handled".
class CIfWindow : public CRefCounted
{
public:
    // State bits.
    inline static constexpr uint32_t CreatedBit = 0x1;
    inline static constexpr uint32_t OutOfDateBit = 0x40;
    inline static constexpr uint32_t HiddenBit = 0x80;
    inline static constexpr uint32_t ClampBackgroundBit = 0x100;
    inline static constexpr int32_t MaxCachedBlocks = 4;

    CIfWindow() = default;
    ~CIfWindow() override;

    virtual int32_t Create(const SIfRect& rect, CIfStyleSet* styleSet);
    virtual int32_t Close() { return 1; }
    virtual int32_t IsOpen() { return 1; }
    virtual void Update();
    virtual void Draw(uint32_t flags);
    virtual CIfWindow* GetParent() { return nullptr; }
    virtual CIfWindow* GetChild(int32_t /*index*/) { return nullptr; }
    virtual int32_t GetLayer() { return 0; }
    virtual int32_t IsPausing() { return 0; }
    virtual int32_t GetVisualState() { return 0; }
    virtual const CWStr* GetCaption() { return nullptr; }
    virtual uint32_t GetCaptionFormat() { return 0; }
    virtual int32_t GetTextParamA() { return 0; }
    virtual int32_t GetTextParamB() { return 0; }
    virtual int32_t GetCaretInfo() { return 0; }
    virtual int32_t HitTest(int32_t x, int32_t y);
    virtual CIfWindow* ChildFromPoint(int32_t x, int32_t y, uint32_t flags);
    // Builds the block's frame and background items from the style set's state of the block's key, or copies them
    // from a block of the same look.
    virtual void BuildFrameItems(CTextBlock& block, CTextBlock* keySibling);
    // The source rectangle in texels, the texture (null: none) and its frame (-1: none) of a frame piece (0 centre,
    // 1-4 top, bottom, left, right, 5-8 the corners) in a visual state of the window's style set.
    SIfRect GetStyleRect(int32_t visualState, int32_t piece) const;
    CTexture* GetStyleTexture(int32_t visualState, int32_t piece) const;
    int32_t GetStyleFrame(int32_t visualState, int32_t piece) const;
    // Appends the item of one frame piece over `destination` (see AddPieceItem); 1, or 0 when none could be made.
    int32_t AddStylePiece(std::vector<CTextItem*>& items, const SIfRect& destination, int32_t visualState,
                          int32_t piece, uint32_t flags, float scale) const;
    // Makes the window's only block show a picture: `source` (left, right, top, bottom as fractions) of a grid of
    // cols x rows texture frames, `frames` such pictures (see BuildPictureItemList). The block has the visual state
    // and -1 as caption format and text parameters. 1, or 0 when the items cannot be made.
    int32_t BuildPictureItems(CTexture* texture, const float source[4], int32_t cols, int32_t rows, int32_t frames,
                              int32_t smooth, int32_t alphaBlend);
    // Lays the caption out into the block's glyph and picture items (copies them from a block of the same caption
    // in another visual state).
    virtual void LayoutTextObjects(CTextBlock& block, CTextBlock* textSibling);
    // Builds the caret and selection items of an edit caption.
    virtual void BuildCaretItems(CTextBlock& block, CTextBlock* textSibling);
    virtual int32_t OnTextScrolled() { return 0; }
    virtual int32_t IsTextRevealing() { return m_lineListMode; }
    virtual int32_t OnMouseMove(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return -1; }
    virtual int32_t OnMouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t /*delta*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnLButtonDown(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnLButtonUp(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnRButtonDown(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnRButtonUp(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnMButtonDown(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnMButtonUp(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnLButtonClick(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnLButtonDblClk(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnRButtonClick(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnRButtonDblClk(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnMButtonClick(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnMButtonDblClk(int32_t /*x*/, int32_t /*y*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnKeyDown(uint32_t /*key*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t OnKeyUp(uint32_t /*key*/, uint32_t /*flags*/) { return 0; }
    virtual int32_t MoveBy(int32_t dx, int32_t dy);
    virtual int32_t OnMoved(int32_t /*dx*/, int32_t /*dy*/) { return 0; }
    virtual int32_t OnFocus(int32_t /*gained*/) { return 0; }
    virtual int32_t OnTimer(uint32_t /*tick*/) { return 0; }
    virtual CIfWindow* GetFocusChild(int32_t& capture)
    {
        capture = 0;
        return nullptr;
    }
    virtual void SetFocusChild(CIfWindow* /*child*/, int32_t /*capture*/) {}
    virtual void GetClientRect(SIfRect& rect);
    virtual void GetInnerRect(SIfRect& rect);
    virtual int32_t IsDialog() { return 0; }

    // Calls the button handler of a mouse event number (513..530); 0 for other numbers.
    int32_t OnMouseButton(int32_t message, int32_t x, int32_t y, uint32_t flags);

    // Sets the rectangle, keeps only state bit 0x100 (plus created and out of date) and drops every cached block.
    int32_t ResetItems(const SIfRect& rect);
    // Places the text just below (above) the client area by the caption's text offset.
    void PlaceTextBelowClient();
    void PlaceTextAboveClient();
    void GetClientRectLocal(SIfRect& rect);
    // Gives a rectangle the fixed size of a style set, aligned inside it (align bits 0x1 top, 0x2 bottom, 0x4 left,
    // 0x8 right; neither of a pair centres). 1 when the rectangle did not change.
    static int32_t AlignRect(SIfRect& rect, const CIfStyleSet* styleSet, uint32_t align);
    // The window at the top of the parent chain (the window itself without a parent).
    static CIfWindow* GetRootWindow(CIfWindow* window);
    // The toolkit's shared buffer of 16-bit characters: count 0 answers the current one (maybe null); a larger count
    // makes a new one of exactly that size.
    static char16_t* GetScratchBuffer(int32_t count);
    static void FreeScratchBuffer();

    // Draws the first cached block in its layers: frame and background (texture addressing clamped with state bit
    // 0x100), pictures and selection marks, then the text pieces (in line-list mode only the visible lines, stopping
    // at the first piece not due yet and scrolling the piece after it into the client), then the caret.
    void DrawItems(uint32_t flags);
    // The text piece after (line, piece) in line order: the next piece of the line, else the first piece of a later
    // line (piece -1 asks for the line's first). Moves (line, piece) there; null, and line past the last, at the end.
    CTextItem* NextPiece(int32_t& line, int32_t& piece) const;
    // Scrolls the text up so that the piece's bottom meets the client bottom when it lies below it, and tells the
    // window; answers 1 when the piece still lies below the client bottom.
    int32_t ScrollToPiece(const CTextItem* piece);
    // Runs the requested or running scroll of the caption at renderer frame `time`.
    void ScrollText(uint32_t time, int32_t placement);
    // Works out the visible lines of the first block and their cuts at the client's edges.
    void ClipTextLines();

    const SIfRect& GetRect() const { return m_rect; }
    CIfStyleSet* GetStyleSetPtr() const { return m_styleSet; }
    uint32_t GetState() const { return m_state; }
    int32_t GetCachedBlockCount() const { return static_cast<int32_t>(m_blocks.size()); }
    CTextBlock* GetCachedBlock(int32_t index) const
    {
        return index >= 0 && index < GetCachedBlockCount() ? m_blocks[index] : nullptr;
    }

    // Line-list and scrolling state of the caption.
    int32_t m_lineListMode = 0;
    int32_t m_clipDirty = 0;
    int32_t m_scrollMode = 0;
    int32_t m_firstVisibleLine = -1;
    int32_t m_lastVisibleLine = -1;
    int32_t m_scrollOffset = 0;
    int32_t m_scrollPlacement = 0;
    uint32_t m_scrollStart = 0;
    // Moves the scroll offset: (frames since the scroll started, offset).
    std::function<void(uint32_t, int32_t&)> m_scrollMotion;
    int32_t m_textOffsetX = 0;
    int32_t m_textOffsetY = 0;

protected:
    void ReleaseBlocks();

    std::vector<CTextBlock*> m_blocks;
    CIfStyleSet* m_styleSet = nullptr;
    SIfRect m_rect;
    uint32_t m_state = 0;
};
