#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfControl.h"

#include <cstdint>

// A control that owns one wide text and lays it out as its caption: the base of statics and buttons, and the
// caption beside a check box, a radio button or a group box.
class CIfTextControl : public CIfControl
{
public:
    // Caption placement and text flags of the control flag word.
    inline static constexpr uint32_t CentreFlag = 0x40000000;
    inline static constexpr uint32_t RightFlag = 0x20000000;
    inline static constexpr uint32_t BottomFlag = 0x10000000;
    inline static constexpr uint32_t VCentreFlag = 0x08000000;
    inline static constexpr uint32_t StaticAlignFlag = 0x04000000;
    inline static constexpr uint32_t WrapFlag = 0x02000000;
    inline static constexpr uint32_t TagsFlag = 0x01000000;

    int32_t Create(const CWStr& text, uint32_t flags, const SIfRect& rect, CIfStyleSet* styleSet, CIfDialog* parent,
                   int32_t id, uint32_t createFlags);
    using CIfControl::Create;

    const CWStr* GetCaption() override { return &m_strText; }
    uint32_t GetCaptionFormat() override;
    const CWStr& GetText() const override { return m_strText; }
    int32_t SetText(const CWStr& text) override;

protected:
    CWStr m_strText;
};

// The static text of dialog templates: left, centred or right, wrapping only when left-aligned; transparent to the
// mouse unless it notifies.
class CIfStatic : public CIfTextControl
{
public:
    inline static constexpr uint32_t LiteralAmpersandFlag = 0x800000;
    inline static constexpr uint32_t NotifyFlag = 0x400000;
    // Template style bits.
    inline static constexpr uint32_t BorderStyle = 0x800000;
    inline static constexpr uint32_t CentreImageStyle = 0x200;
    inline static constexpr int32_t DefaultStyleSet = 2;

    // Only the static types left (0), centre (1), right (2) and left without wrapping (12) make a control; 0 for
    // any other. Without a style set, style set 2.
    int32_t Create(const CWStr& text, uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                   CIfStyleSet* styleSet);
    int32_t CreateA(const char* text, uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                    CIfStyleSet* styleSet);
    using CIfTextControl::Create;

    // The alignment word of a static style; 0 for a type that makes no control.
    static uint32_t StyleToFlags(uint32_t style);
    static bool AcceptsType(uint32_t style);

    uint32_t GetCaptionFormat() override;
    CIfWindow* ChildFromPoint(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
};
