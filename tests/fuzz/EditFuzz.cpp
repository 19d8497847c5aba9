// Edit fields take whatever a player types, clicks and pastes (the clipboard's text comes from other programs): any
// sequence of key words, pasted and composed texts, clicks, drags and wheel turns on single- and multi-line fields
// with small and large limits must leave the text within the limit, and the caret and selection inside the text.
//
// The first byte chooses the field (bits 0-4: multi-line, password, digits only, read-only, scrolling with bars;
// bits 5-6: the limit 4, 40, none or the editable most). Then come steps, each a byte saying what, then its data:
// 0 a key word (4 bytes) and flags (1), 1 a paste (length byte and UTF-8 bytes), 2 a click (x and y bytes from the
// field's corner, signed), 3 a drag to a point, 4 a wheel turn (signed byte of notches), 5 a new text (length byte and
// UTF-16 little-endian pairs), 6 a composition and 7 its result (length byte and UTF-8 bytes), 8 a selection (two
// bytes).
#include "core/CRefCountedPtr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfImeContext.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/services/InputState.h"
#include "platform/Clipboard.h"
#include "tests/fuzz/FuzzUiWorld.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

constexpr int32_t FieldLook = 40;
constexpr int32_t ThumbLook = 41;
constexpr SIfRect FieldRect = {40, 40, 200, 100};

// The harness, the looks and the clipboard live for the whole run.
struct SEditWorld : fuzzsupport::UiWorld
{
    platform::MemoryClipboard clipboard;
};

SEditWorld* volatile g_world = nullptr;

void SetUp()
{
    auto* world = new SEditWorld;
    g_world = world;
    fuzzsupport::InstallBoxFont(10);
    SetStyleSetCount(64);
    world->Look().Frame(2, 2, 2, 2).State(0, 0).Install(FieldLook);
    world->Look().State(0, -1, -1, 10, 10).Install(ThumbLook);
    world->Look().State(0).Install(StyleSets::Dialog);
    world->Look().Frame(0, 10, 0, 10).FixedWidth(10).State(0).Record(0, 2, {ThumbLook}).Install(
        StyleSets::VerticalScrollBar);
    world->Look().Frame(10, 0, 10, 0).FixedHeight(10).State(0).Record(0, 2, {ThumbLook}).Install(
        StyleSets::HorizontalScrollBar);
    world->Look().FixedWidth(10).FixedHeight(10).State(0).Install(StyleSets::ScrollCorner);
    platform::SetClipboard(&world->clipboard);
}

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t Word()
    {
        uint32_t word = 0;
        for (int32_t i = 0; i < 4; ++i)
            word |= static_cast<uint32_t>(Byte()) << (8 * i);
        return word;
    }
    std::string Bytes()
    {
        const size_t length = Byte();
        std::string text;
        for (size_t i = 0; i < length && More(); ++i)
            text += static_cast<char>(Byte());
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Check(const CIfEdit& edit, int32_t limit)
{
    const int32_t length = edit.GetText().GetLength();
    if (length > limit)
        std::abort();
    if (edit.IsEditable() && (edit.GetCaret() < 0 || edit.GetCaret() > length))
        std::abort();
    if (edit.HasSelection() && (edit.GetSelStart() < 0 || edit.GetSelEnd() > length))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size > 4096)
        return 0;
    Reader in(data, size);
    const uint8_t kind = in.Byte();
    uint32_t style = 0;
    if ((kind & 0x01) != 0)
        style |= CIfEdit::MultiLineStyle | CIfEdit::AutoVScrollStyle;
    if ((kind & 0x02) != 0)
        style |= CIfEdit::PasswordStyle;
    if ((kind & 0x04) != 0)
        style |= CIfEdit::NumberStyle;
    if ((kind & 0x08) != 0)
        style |= CIfEdit::ReadOnlyStyle;
    if ((kind & 0x10) != 0)
        style |= CIfEdit::HScrollStyle | CIfEdit::VScrollStyle | CIfEdit::AutoHScrollStyle;
    const int32_t limits[] = {4, 40, CIfEdit::NoLimit, CIfEdit::EditableLimit};
    const int32_t asked = limits[(kind >> 5) & 3];

    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    if (dialog->Create(CIfDialog::VisibleStyle | 0x1, {0, 0, 640, 480}, GetStyleSet(StyleSets::Dialog)) != 1)
        std::abort();
    auto edit = CRefCountedPtr<CIfEdit>::Adopted(new CIfEdit);
    if (edit->Create(0x10000000 | 0x80000000 | style, FieldRect, dialog.Get(), 7, GetStyleSet(FieldLook)) != 1)
        std::abort();
    edit->SetLengthLimit(asked);
    const int32_t limit = edit->GetLengthLimit();
    if (edit->IsEditable() && limit > CIfEdit::EditableLimit)
        std::abort();
    dialog->SetFocusChild(edit.Get(), 0);

    for (int32_t steps = 0; in.More() && steps < 512; ++steps)
    {
        switch (in.Byte() % 9)
        {
            case 0:
            {
                const uint32_t key = in.Word();
                const uint8_t bits = in.Byte();
                const uint32_t flags = ((bits & 1) != 0 ? InputFlag::Shift : 0) |
                                       ((bits & 2) != 0 ? InputFlag::Ctrl : 0) | ((bits & 4) != 0 ? InputFlag::Alt : 0);
                edit->OnKeyDown(key, flags);
                break;
            }
            case 1:
                g_world->clipboard.SetText(in.Bytes());
                edit->PasteFromClipboard();
                break;
            case 2:
            {
                const int32_t x = FieldRect.left + static_cast<int8_t>(in.Byte());
                const int32_t y = FieldRect.top + static_cast<int8_t>(in.Byte());
                edit->OnLButtonDown(x, y, 1);
                edit->OnLButtonUp(x, y, 0);
                edit->OnLButtonClick(x, y, 0);
                break;
            }
            case 3:
            {
                const int32_t x = FieldRect.left + static_cast<int8_t>(in.Byte()) * 2;
                const int32_t y = FieldRect.top + static_cast<int8_t>(in.Byte()) * 2;
                edit->OnLButtonDown(FieldRect.left + 4, FieldRect.top + 4, 1);
                edit->OnMouseMove(x, y, 1);
                edit->OnLButtonUp(x, y, 0);
                break;
            }
            case 4:
                edit->OnMouseWheel(FieldRect.left + 4, FieldRect.top + 4, static_cast<int8_t>(in.Byte()) * 120, 0);
                break;
            case 5:
            {
                const std::string bytes = in.Bytes();
                std::u16string text;
                for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                    text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1])
                                                                                       << 8);
                edit->SetText(CWStr(text.c_str(), static_cast<int32_t>(text.size())));
                break;
            }
            case 6:
            {
                const std::string text = in.Bytes();
                const int32_t start = in.Byte() % 8;
                const int32_t length = in.Byte() % 8;
                if (CIfImeContext* ime = CIfImeContext::GetActive())
                    ime->OnComposition(text, start, length);
                break;
            }
            case 7:
            {
                const std::string text = in.Bytes();
                if (CIfImeContext* ime = CIfImeContext::GetActive())
                    ime->OnResult(text);
                break;
            }
            default:
            {
                const int32_t start = in.Byte();
                const int32_t end = in.Byte();
                edit->SetSel(start, end);
                break;
            }
        }
        Check(*edit, limit);
    }
    dialog->SetFocusChild(nullptr, 0);
    edit = CRefCountedPtr<CIfEdit>();
    dialog = CRefCountedPtr<CIfDialog>();
    CIfDesktop::ReleaseFocusWindow();
    return 0;
}
