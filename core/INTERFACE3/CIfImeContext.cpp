/*
 * Links the one edit field that has the focus to the input method, through a single context and
 * set of hooks shared by the whole process. Attaching a field borrows or makes a hidden
 * composition window in its root dialog and starts text input; detaching undoes both. Reports of
 * composing text are stored, turned into coloured markup, measured, placed at the caret and shown.
 * A finished text first ends the composition and then goes into the field. Keys pass through a
 * filter that depends on the same composition state.
 */
#include "core/INTERFACE3/CIfImeContext.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{

struct SImeState
{
    SImeTextInputHooks hooks;
    CIfImeContext context;
    CIfImeContext* active = nullptr;
};

SImeState& Ime()
{
    // Built on first use, so hooks can be installed before any field exists.
    static SImeState state;
    return state;
}

constexpr uint32_t ImeWindowStyle = 0x80800000;

// The composition window: a text control that takes the size of its composition.
class CIfImeCompositionWindow final : public CIfStatic
{
public:
    // Changes the rectangle only, keeping the top left corner. The caller places and updates the
    // window afterwards.
    void Resize(int32_t width, int32_t height)
    {
        m_rect.right = m_rect.left + width;
        m_rect.bottom = m_rect.top + height;
    }
};

CIfStyleSet* CompositionStyleSet()
{
    // The composition look is optional: with too few style sets, or an empty slot at that number,
    // the edit field's look serves.
    if (GetStyleSetCount() > StyleSets::ImeComposition)
    {
        if (CIfStyleSet* set = ::GetStyleSet(StyleSets::ImeComposition))
            return set;
    }
    return ::GetStyleSet(StyleSets::Edit);
}

} // namespace

void SetImeTextInputHooks(const SImeTextInputHooks& hooks)
{
    Ime().hooks = hooks;
}

CIfImeContext* CIfImeContext::Of(CIfDialog* dialog)
{
    return dialog != nullptr ? &Ime().context : nullptr;
}

CIfImeContext* CIfImeContext::GetActive()
{
    return Ime().active;
}

void CIfImeContext::Forget(CIfEdit* edit)
{
    CIfImeContext& context = Ime().context;
    // Detach stores the field in m_previous, so that pointer has to be tested after it, or the
    // dying field would stay remembered.
    if (context.m_edit == edit)
        context.Detach();
    if (context.m_previous == edit)
        context.m_previous = nullptr;
}

int32_t CIfImeContext::Attach(CIfEdit* edit)
{
    // Attaching the same field again must not disturb a running composition, so only the positions
    // are renewed.
    if (edit != nullptr && edit == m_edit)
    {
        PlaceWindows();
        return 0;
    }
    // Detaching also drops the old window, so the code below finds or makes one in the new field's
    // own dialog.
    if (m_edit != nullptr && m_edit != edit)
        Detach();
    m_edit = edit;
    m_previous = nullptr;
    Ime().active = this;
    if (m_window == nullptr && edit != nullptr)
    {
        CIfWindow* root = CIfWindow::GetRootWindow(edit->GetParentDialog());
        auto* dialog = root != nullptr && root->IsDialog() != 0 ? static_cast<CIfDialog*>(root) : nullptr;
        if (auto* made = dialog != nullptr ? dynamic_cast<CIfImeCompositionWindow*>(dialog->GetControl(CompositionWindowId))
                                           : nullptr)
        {
            // DropWindow releases one reference at each detach, so a window found in the dialog
            // needs a fresh one here.
            made->AddRef();
            m_window = made;
        }
        else if (dialog != nullptr)
        {
            CIfStyleSet* set = CompositionStyleSet();
            CIfFont* font = set != nullptr ? GetStateFont(set->GetState(0)) : nullptr;
            // A line of text inside the look's frame (a window smaller than its frame is not made).
            const int32_t frame = set != nullptr ? set->FrameTop() + set->FrameBottom() : 0;
            // With a text line of 14 pixels and a frame of 3 above and below, the height is 20;
            // without a font it is 1 plus the frame.
            const int32_t height = std::max(font != nullptr ? FontLineHeight(font) : 0, 1) + frame;
            auto* window = new CIfImeCompositionWindow;
            window->Create(CWStr(u"fdgfdg"), ImeWindowStyle, {0, 0, 300, height}, dialog, CompositionWindowId, set);
            window->Show(0);
            m_window = window;
        }
    }
    if (Ime().hooks.start != nullptr)
        Ime().hooks.start();
    RefreshWindow();
    return 0;
}

void CIfImeContext::DropWindow()
{
    if (m_window == nullptr)
        return;
    // The dialog keeps the window (hidden) for its next field; only the context's reference goes.
    CIfStatic* window = m_window;
    // The member is cleared first, so nothing reached from Show or Release finds the window
    // through the context.
    m_window = nullptr;
    window->Show(0);
    window->Release();
}

void CIfImeContext::Detach()
{
    if (m_edit == nullptr)
        return;
    DropWindow();
    m_previous = m_edit;
    m_edit = nullptr;
    m_composing = false;
    m_composition.clear();
    m_clauseStart = 0;
    m_clauseLength = 0;
    Ime().active = nullptr;
    if (Ime().hooks.stop != nullptr)
        Ime().hooks.stop();
}

int32_t CIfImeContext::FilterKey(uint32_t key, uint32_t flags)
{
    if (m_composing)
    {
        // Only the latest held key is remembered; each new one overwrites it.
        m_heldKey = key;
        m_heldFlags = flags;
        return 1;
    }
    if (m_swallowEnter)
    {
        // Whatever key comes next, the Enter that ended the composition is past.
        m_swallowEnter = false;
        // The character sits above the low byte of the key: 0x0D0D shifted right by 8 gives 13,
        // Enter.
        if (((key >> 8) & 0xFFFFu) == 13)
            return 1;
    }
    return 0;
}

std::u16string CIfImeContext::CompositionMarkup(const std::u16string& text, int32_t clauseStart, int32_t clauseLength)
{
    const auto length = static_cast<int32_t>(text.size());
    // Both ends are forced into the text, and a negative length counts as 0. For "abcde" with
    // start 1 and length 2, end is 3: "bc" turns yellow between white "a" and "de".
    const int32_t start = std::clamp(clauseStart, 0, length);
    const int32_t end = std::clamp(clauseStart + std::max(clauseLength, 0), start, length);
    if (end > start)
    {
        return u"<0xFFFFFFFF>" + text.substr(0, static_cast<size_t>(start)) + u"<0xFFFFFF00>" +
               text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)) + u"<0xFFFFFFFF>" +
               text.substr(static_cast<size_t>(end));
    }
    return u"<0xFFFFFFFF>" + text + u"<*>";
}

void CIfImeContext::OnComposition(std::string_view utf8, int32_t clauseStart, int32_t clauseLength)
{
    if (m_edit == nullptr)
        return;
    std::u16string text = DecodeUtf8Text(utf8);
    // A repeated report changes nothing, so an empty one with no composition open does not arm the
    // Enter filter either.
    if (text == m_composition && clauseStart == m_clauseStart && clauseLength == m_clauseLength)
        return;
    m_composition = std::move(text);
    m_clauseStart = clauseStart;
    m_clauseLength = clauseLength;
    m_composing = !m_composition.empty();
    if (!m_composing)
        m_swallowEnter = true;
    RefreshWindow();
}

void CIfImeContext::EndComposition()
{
    // Armed only if something was being composed; a result that comes without a composition leaves
    // the next Enter to the field.
    if (m_composing)
        m_swallowEnter = true;
    m_composing = false;
    m_composition.clear();
    m_clauseStart = 0;
    m_clauseLength = 0;
}

void CIfImeContext::OnResult(std::string_view utf8)
{
    if (m_edit == nullptr)
        return;
    // The context holds its field without a reference, so one is taken for the length of the call.
    CRefCountedPtr<CIfEdit> edit(m_edit);
    // The composition ends and its window hides before the insertion, so the field receives the
    // text with no composition open. A field that is not editable loses the text, but its
    // composition is still over.
    EndComposition();
    RefreshWindow();
    const std::u16string text = DecodeUtf8Text(utf8);
    if (text.empty() || !edit->IsEditable())
        return;
    edit->InsertTyped(text.c_str());
}

void CIfImeContext::RefreshWindow()
{
    if (m_window == nullptr)
        return;
    if (m_edit == nullptr || m_composition.empty())
    {
        m_window->Show(0);
        return;
    }
    const std::u16string markup = CompositionMarkup(m_composition, m_clauseStart, m_clauseLength);
    m_window->SetText(CWStr(markup.c_str(), static_cast<int32_t>(markup.size())));
    // The window fits the plain composition and its frame.
    CIfStyleSet* set = m_window->GetStyleSetPtr();
    CIfFont* font = set != nullptr ? GetStateFont(set->GetState(0)) : nullptr;
    if (font != nullptr)
    {
        // Measures the text without its colour tags, since those take no room on screen.
        const uint64_t size = MeasureMarkupText(m_composition.c_str(), 0, font, 0);
        const int32_t width = TextSizeWidth(size) + set->FrameLeft() + set->FrameRight();
        const int32_t height = TextSizeHeight(size) + set->FrameTop() + set->FrameBottom();
        static_cast<CIfImeCompositionWindow*>(m_window)->Resize(std::max(width, 1), std::max(height, 1));
    }
    // Placing comes after resizing because the clamping there uses the window's new size.
    PlaceWindows();
    m_window->Update();
    m_window->Show(1);
}

void CIfImeContext::PlaceWindows()
{
    if (m_edit == nullptr)
        return;
    SIfRect client;
    m_edit->GetClientRect(client);
    int32_t x = 0;
    int32_t y = 0;
    m_edit->GetCaretPixelPos(x, y);
    x -= m_edit->GetTextParamA();
    y -= m_edit->GetTextParamB();
    if (m_window != nullptr)
    {
        const SIfRect& rect = m_window->GetRect();
        // Keeps the window inside the client area: a caret at 150 with a window 80 wide in a
        // client 200 wide gives 120. A window wider than the client starts at its left edge.
        const int32_t wx = std::clamp(x, 0, std::max(client.Width() - rect.Width(), 0));
        const int32_t wy = std::clamp(y, 0, std::max(client.Height() - rect.Height(), 0));
        m_window->MoveBy(client.left + wx - rect.left, client.top + wy - rect.top);
    }
    if (Ime().hooks.setRect != nullptr)
    {
        // The input method gets a strip one pixel wide and as high as the client area, hence the
        // limit of width minus 1.
        const int32_t cx = std::clamp(x, 0, std::max(client.Width() - 1, 0));
        const int32_t cy = std::clamp(y, 0, std::max(client.Height() - 1, 0));
        Ime().hooks.setRect(client.left + cx, client.top + cy, 1, client.Height());
    }
}
