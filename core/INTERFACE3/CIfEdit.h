#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfScrollText.h"

#include <cstdint>
#include <string>
#include <string_view>

class CIfFont;

// UTF-8 from outside (the clipboard, the input method) as UTF-16; every malformed sequence becomes U+FFFD and the
// text ends at a 0.
std::u16string DecodeUtf8Text(std::string_view text);

// Edit notification codes sent to the dialog as (code, control id, value).
inline constexpr int32_t IfEditCharacter = 258;
inline constexpr int32_t IfEditKey = 262;
inline constexpr int32_t IfEditUpdated = 768;
inline constexpr int32_t IfEditChanged = 1024;
inline constexpr int32_t IfEditEnter = 1281;
inline constexpr int32_t IfEditRightDown = 516;
inline constexpr int32_t IfEditRightUp = 517;
inline constexpr int32_t IfEditMiddleDown = 519;
inline constexpr int32_t IfEditMiddleUp = 520;
inline constexpr int32_t IfEditClicked = 528;

// The text entry field: single- or multi-line, password, digits only or read-only. It keeps its text, one caret and
// one selection, edits them from the key words of the input module, copies to and pastes from the clipboard,
// scrolls with or without bars and reports each change to its dialog. The text engine lays out and draws the text,
// caret and selection from the caption queries.
class CIfEdit : public CIfScrollText
{
public:
    // Flag bits (those of the scrolling base besides).
    inline static constexpr uint32_t HasFocusFlag = 0x2;
    inline static constexpr uint32_t CentredFlag = 0x100000;
    inline static constexpr uint32_t RightFlag = 0x200000;
    inline static constexpr uint32_t WordWrapFlag = 0x400000;
    inline static constexpr uint32_t MarkupFlag = 0x800000;
    inline static constexpr uint32_t DigitsFlag = 0x1000000;
    inline static constexpr uint32_t ReadOnlyFlag = 0x2000000;
    inline static constexpr uint32_t PasswordFlag = 0x4000000;
    inline static constexpr uint32_t MultiLineFlag = 0x8000000;
    inline static constexpr uint32_t KeepCaretColumnFlag = 0x10000000;
    inline static constexpr uint32_t KeepCaretLineFlag = 0x20000000;
    // Template styles.
    inline static constexpr uint32_t CenterStyle = 0x1;
    inline static constexpr uint32_t RightStyle = 0x2;
    inline static constexpr uint32_t MultiLineStyle = 0x4;
    inline static constexpr uint32_t PasswordStyle = 0x20;
    inline static constexpr uint32_t AutoVScrollStyle = 0x40;
    inline static constexpr uint32_t AutoHScrollStyle = 0x80;
    inline static constexpr uint32_t WordWrapStyle = 0x100;
    inline static constexpr uint32_t FitLimitStyle = 0x400;
    inline static constexpr uint32_t ReadOnlyStyle = 0x800;
    inline static constexpr uint32_t NumberStyle = 0x2000;
    inline static constexpr uint32_t BorderStyle = 0x800000;
    inline static constexpr uint32_t HScrollStyle = 0x100000;
    inline static constexpr uint32_t VScrollStyle = 0x200000;
    // The caret word holds 10-bit indexes: an editable field keeps at most this many characters.
    inline static constexpr int32_t EditableLimit = 1022;
    inline static constexpr int32_t NoLimit = 0x7FFFFFFF;

    CIfEdit() = default;
    ~CIfEdit() override;

    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet);
    void SetNoHScrollBar(bool on) { ModifyFlags(NeverHorizontalFlag, on ? 1 : 0); }
    void SetNoVScrollBar(bool on) { ModifyFlags(NeverVerticalFlag, on ? 1 : 0); }
    // The most characters the field takes (an editable field takes no more than EditableLimit).
    void SetLengthLimit(int32_t limit);
    int32_t GetLengthLimit() const { return m_limit; }

    // Inserts at the caret in place of the selection, as much as the limit leaves room for; answers the index behind
    // the insertion (callers store it as the caret).
    int32_t InsertText(const char16_t* text);
    // Inserts as typing does: the caret goes behind the text, the scrolling follows and the change is reported.
    void InsertTyped(const char16_t* text);
    void DeleteSelection();
    void CopyToClipboard();
    void PasteFromClipboard();
    void UpdateScrolling(bool withBars);
    void GetCaretPixelPos(int32_t& x, int32_t& y);
    void ScrollLines(int32_t count);
    void SetHorizontalOffset(int32_t pixels);
    void ScrollToTop(int32_t line, int32_t final);
    // Selects characters [start, end); an empty or reversed range removes the selection. The caret goes to end.
    void SetSel(int32_t start, int32_t end);
    void SelectAll() { SetSel(0, m_text.GetLength()); }

    int32_t GetCaret() const { return m_nCaret; }
    int32_t GetSelStart() const { return m_nSelStart; }
    int32_t GetSelEnd() const { return m_nSelEnd; }
    bool HasSelection() const { return m_nSelEnd > m_nSelStart; }
    bool IsEditable() const { return (m_flags & ReadOnlyFlag) == 0 && m_nCaret >= 0; }

    // Sends (code, id, value) to the dialog that finally holds the field and answers its callback's answer.
    virtual int32_t Notify(int32_t code, int32_t value);

    const CWStr* GetCaption() override;
    uint32_t GetCaptionFormat() override;
    int32_t GetTextParamA() override { return m_hOffset; }
    int32_t GetTextParamB() override { return m_vOffset; }
    int32_t GetCaretInfo() override;
    int32_t OnTextScrolled() override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnFocus(int32_t gained) override;
    void SetFocusChild(CIfWindow* child, int32_t capture) override;
    const CWStr& GetText() const override { return m_text; }
    int32_t SetText(const CWStr& text) override;
    int32_t Enable(int32_t enable) override;
    int32_t OnHScroll(int32_t pos, int32_t final) override;
    void Destroy() override;
    int32_t OnVScroll(int32_t pos, int32_t final) override;

private:
    inline static constexpr uint32_t DragBegun = 0x40000;
    inline static constexpr uint32_t DragScrolling = 0x80000;

    CIfFont* Font();
    int32_t LineHeight();
    int32_t WrapWidth();
    bool IsMultiLine() const { return (m_flags & MultiLineFlag) != 0; }
    // Moves the caret for a navigation key; answers whether the key was one.
    bool MoveCaret(uint32_t code, int32_t& caret) const;
    void FollowCaret(int32_t before, int32_t after, bool shift);
    // Inserts a character typed as a key word; false ends the key handling (Enter of a single-line field).
    bool TypeCharacter(char16_t character);
    int32_t HitIndex(int32_t x, int32_t y);
    int32_t ButtonEvent(int32_t code, int32_t x, int32_t y, bool release);
    void StepVertical(int32_t towardsEnd);

    int32_t m_nCaret = 0;
    int32_t m_nSelStart = 0;
    int32_t m_nSelEnd = -1;
    int16_t m_hOffset = 0;
    int16_t m_vOffset = 0;
    int32_t m_limit = NoLimit;
    CWStr m_text;
    uint32_t m_dragState = 0;
    int16_t m_ptPress[2] = {0, 0};
};
