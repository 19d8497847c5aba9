#pragma once

#include "core/INTERFACE3/CIfTextControl.h"

#include <cstdint>

// A plain window that draws a piece of a control (the top-edge pieces of a group box): its look follows the
// control's visual state.
class CIfCompanionWindow : public CIfWindow
{
public:
    explicit CIfCompanionWindow(CIfControl* owner) : m_owner(owner) {}
    CIfWindow* GetParent() override { return m_owner; }
    int32_t GetVisualState() override { return m_owner != nullptr ? m_owner->GetVisualState() : -1; }
    int32_t HitTest(int32_t, int32_t) override { return 0; }

private:
    // Not a reference: the control holds the piece.
    CIfControl* m_owner;
};

// Push button, default push button, check box, radio button and group box. A check box or radio button is the
// box alone; its text is a caption control the button owns and draws as its child. A group box is a frame whose
// top edge is split around its caption.
class CIfButton : public CIfTextControl
{
public:
    // Flag bits.
    inline static constexpr uint32_t TypeMask = 0x70000;
    inline static constexpr uint32_t GroupBoxType = 0;
    inline static constexpr uint32_t PushType = 0x10000;
    inline static constexpr uint32_t DefPushType = 0x20000;
    inline static constexpr uint32_t CheckType = 0x30000;
    inline static constexpr uint32_t RadioType = 0x40000;
    inline static constexpr uint32_t AutoFlag = 0x80000;
    inline static constexpr uint32_t ExStyle10Flag = 0x100000;
    inline static constexpr uint32_t CheckedFlag = 0x8;
    inline static constexpr uint32_t PressedFlag = 0x4;
    // Template style bits.
    inline static constexpr uint32_t LeftTextStyle = 0x20;
    inline static constexpr uint32_t IconStyle = 0x40;
    inline static constexpr uint32_t PushLikeStyle = 0x1000;
    // The code sent when a checked automatic radio button is clicked again.
    inline static constexpr int32_t RadioAgainCode = 245;

    CIfButton() = default;
    ~CIfButton() override;

    // 1, or 0 when the control cannot be created.
    int32_t CreateEx(const CWStr& text, uint32_t style, uint32_t exStyle, const SIfRect& rect, CIfDialog* parent,
                     int32_t id, CIfStyleSet* styleSet);
    int32_t Create(const CWStr& text, uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                   CIfStyleSet* styleSet)
    {
        return CreateEx(text, style, 0, rect, parent, id, styleSet);
    }
    int32_t CreateA(const char* text, uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                    CIfStyleSet* styleSet);
    using CIfTextControl::Create;

    int32_t GetCheck() const { return (m_flags & CheckedFlag) != 0 ? 8 : 0; }
    void SetCheck(int32_t checked);
    uint32_t GetType() const { return m_flags & TypeMask; }
    int32_t GetAccelerator() const { return m_nAccel; }
    CIfTextControl* GetCaptionControl() const { return m_pCaption; }
    CIfWindow* GetEdge(int32_t index) const { return index >= 0 && index < 4 ? m_apEdge[index] : nullptr; }
    // Sends a code with the button's id to the dialog that holds it.
    virtual int32_t Notify(int32_t code, int32_t param);

    CIfWindow* GetChild(int32_t index) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    void Destroy() override;
    int32_t OnAccelerator(char16_t character) override;
    const CWStr& GetText() const override;
    int32_t SetText(const CWStr& text) override;
    int32_t Show(int32_t show) override;
    int32_t IsRadio() override { return GetType() == RadioType ? 1 : 0; }
    int32_t Enable(int32_t enable) override;

    // The style set a BS_ICON text names: the number read as a C integer literal; -1 when the text is no number
    // or names no style set of the table.
    static int32_t IconStyleSetNumber(const CWStr& text);

private:
    // Sets or clears state bits on the caption and the button.
    void SetStateBits(uint32_t bits, int32_t set);
    void PlayStateSound();
    void CreateGroupBox(const CWStr& text, uint32_t style, uint32_t flags, const SIfRect& rect, uint32_t createFlags,
                        CIfDialog* parent, int32_t id, CIfStyleSet* boxSet, CIfStyleSet* captionSet);
    void TakeCaption(CIfTextControl* caption, CIfDialog* parent);
    void ReleaseParts();

    CIfTextControl* m_pCaption = nullptr;
    CIfWindow* m_apEdge[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_nAccel = -1;
};
