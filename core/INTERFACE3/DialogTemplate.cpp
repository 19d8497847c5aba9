/*
 * Builds a dialog and its controls from the bytes of a dialog template. Both CreateFromTemplate
 * overloads look the bytes up and hand them to CreateFromTemplateBytes, which decodes the header,
 * creates the window and passes the items to CreateDialogControl, the factory that picks a control
 * class by index. Items of a plain template are created while they are read; those of an extended
 * one wait in a static list shared by all dialogs until the reading has succeeded.
 */
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfAnimButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfProgress.h"
#include "core/INTERFACE3/CIfScrollBar.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/CIfTrackBar.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/resources/DialogTemplateView.h"
#include "core/Translation.h"

#include <string>
#include <string_view>
#include <vector>

namespace
{

// Item texts pass through the 8-bit code page, at most this many characters; control texts at most 1023 bytes.
constexpr int32_t MaxTemplateTextChars = 259;
constexpr int32_t MaxControlTextBytes = 1023;

// The class names the factory knows by name, by index.
constexpr std::u16string_view FactoryClassNames[] = {u"msctls_trackbar32", u"msctls_progress32", u"SysTabControl32",
                                                     u"Tex",               u"Video",             u"AnimButton"};

struct STemplateItem
{
    int32_t index = 0;
    SIfRect rect;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t id = 0;
    // Stays -1 unless the item's title is a number; the text is then left empty.
    int32_t titleNumber = -1;
    CWStr text;
};

// The items of an extended template, collected while it is read and created after it.
std::vector<STemplateItem>& CollectedItems()
{
    // A nested template read clears and refills this same list, so it must not be walked while
    // controls are being created.
    static std::vector<STemplateItem> items;
    return items;
}

// The factory index of an item's class; -1 for a class name the factory does not know.
int32_t FactoryIndex(const SResourceName& windowClass)
{
    // A numeric class is itself the index, cut to 16 bits (0x10005 gives 5). It is never negative,
    // so an unknown number passes the caller's check and ends in the factory's default case.
    if (windowClass.isNumber)
        return static_cast<int32_t>(windowClass.number & 0xFFFF);
    // The position in the table is the result, so reordering the names changes which control each
    // class gets.
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(FactoryClassNames)); ++i)
    {
        if (ResourceNamesEqual(windowClass.text, FactoryClassNames[i]))
            return i;
    }
    return -1;
}

// A template text as the toolkit keeps it: through the 8-bit code page, at most 259 characters.
CWStr TemplateText(const std::u16string& text)
{
    CWStr wide(text.c_str());
    if (wide.GetLength() > MaxTemplateTextChars)
        wide = wide.Left(MaxTemplateTextChars);
    return wide.ToStr().ToWStr();
}

CWStr TranslatedKey(const CStr& key)
{
    CWStr out;
    // An empty key gives an empty text without a lookup.
    if (key.IsEmpty())
        return out;
    TranslateToStr(out, key.c_str());
    return out;
}

// Every index the factory knows answers 1, also when its control refused to be made; the dialog holds what was.
int32_t KeepResult(CIfControl* control, int32_t /*made*/)
{
    // Gives up the reference that came with new, so anything still to be done with the control,
    // such as setting its text, has to happen before this call.
    control->Release();
    return 1;
}

} // namespace

// Makes one child control with this dialog as its parent. A known index answers 1 and an unknown
// one 0; CreateFromTemplateBytes ignores the answer, so an item with an unknown class number is
// left out and the rest of the dialog is still built.
int32_t CIfDialog::CreateDialogControl(int32_t index, const SIfRect& rect, uint32_t style, uint32_t exStyle,
                                       int32_t id, int32_t /*titleNumber*/, const CWStr& textIn)
{
    CStr text = textIn.ToStr();
    if (text.GetLength() > MaxControlTextBytes)
        text = text.Left(MaxControlTextBytes);
    switch (index)
    {
        case FactoryAnimButton:
        {
            auto* button = new CIfAnimButton;
            return KeepResult(button, button->Create(style, rect, this, id, nullptr));
        }
        // Both indexes make an edit control.
        case FactoryVideo:
        case FactoryEdit:
        {
            auto* edit = new CIfEdit;
            // The text is set only on an edit that was created, and it serves as a translation
            // key, not as the final wording.
            if (edit->Create(style, rect, this, id, nullptr) != 0 && !text.IsEmpty())
                edit->SetText(TranslatedKey(text));
            return KeepResult(edit, 1);
        }
        case FactoryComboBox:
        {
            auto* combo = new CIfComboBox;
            return KeepResult(combo, combo->Create(style, rect, this, id, nullptr));
        }
        case FactoryTrackBar:
        {
            auto* track = new CIfTrackBar;
            return KeepResult(track, track->Create(style, rect, this, id, nullptr));
        }
        case FactoryProgress:
        {
            auto* progress = new CIfProgress;
            return KeepResult(progress, progress->Create(style, rect, this, id, nullptr));
        }
        case FactoryTabControl:
        {
            auto* tabs = new CIfTabControl;
            return KeepResult(tabs, tabs->Create(style, rect, this, id, nullptr));
        }
        case FactoryListBox:
        {
            auto* list = new CIfListBox;
            return KeepResult(list, list->Create(style, rect, this, id, nullptr));
        }
        case FactoryScrollBar:
        {
            auto* bar = new CIfScrollBar;
            return KeepResult(bar, bar->Create(style, rect, this, id, nullptr));
        }
        case FactoryPicture:
        {
            // Here the item text names the picture file, so it is passed on untranslated.
            auto* picture = new CIfTexture;
            return KeepResult(picture, picture->CreateFromFileA(text.c_str(), style, exStyle, rect, this, id));
        }
        case FactoryButton:
        {
            auto* button = new CIfButton;
            return KeepResult(button, button->CreateEx(TranslatedKey(text), style, exStyle, rect, this, id, nullptr));
        }
        case FactoryStatic:
        {
            // A style the static control does not accept makes nothing but still answers 1, in
            // line with KeepResult.
            if (!CIfStatic::AcceptsType(style))
                return 1;
            auto* made = new CIfStatic;
            return KeepResult(made, made->Create(TranslatedKey(text), style, rect, this, id, nullptr));
        }
        default:
            return 0;
    }
}

int32_t CIfDialog::CreateFromTemplate(uint32_t number, CIfStyleSet* styleSet)
{
    return CreateFromTemplateBytes(ResourceModule::FindDialog(number).bytes, styleSet);
}

int32_t CIfDialog::CreateFromTemplate(const char* name, CIfStyleSet* styleSet)
{
    // A string_view cannot be built from null, so null is refused first.
    if (name == nullptr)
        return 0;
    return CreateFromTemplateBytes(ResourceModule::FindDialog(std::string_view(name)).bytes, styleSet);
}

int32_t CIfDialog::CreateFromTemplateBytes(std::span<const uint8_t> bytes, CIfStyleSet* styleSet)
{
    std::vector<STemplateItem>& collected = CollectedItems();
    collected.clear();
    // Refuses a dialog that already has a style or controls. This return bypasses fail(), which
    // would wipe the style of a dialog in use.
    if (m_style != 0 || !m_controls.empty())
        return 0;
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(0);
    // Setting the style back to 0 lets the check above pass on another try, as long as no control
    // was added.
    auto fail = [this, &collected]()
    {
        m_style = 0;
        collected.clear();
        return 0;
    };
    if (bytes.empty())
        return fail();
    DialogTemplateView view;
    const bool whole = view.Decode(bytes);
    const SDialogTemplateHeader& header = view.Header();
    // The header must be whole before anything is made; a damaged item list ends the reading where it breaks.
    if (!whole && view.Problem().rfind("item ", 0) != 0)
        return fail();
    // Set before the rectangle is converted, because the conversion takes the style into account.
    m_style = header.style & ~OpenedStyle;
    if (!header.MenuAndClassEmpty())
        return fail();
    if (!header.title.empty())
        m_title = TemplateText(header.title);
    // The template gives a size, the rectangle an edge: x 10 with cx 100 gives a right edge of
    // 110.
    const SIfRect templateRect{header.x, header.y, header.x + header.cx, header.y + header.cy};
    SIfRect windowRect;
    DialogRectToWindow(windowRect, templateRect, styleSet, m_style);
    if (CIfWindow::Create(windowRect, styleSet) == 0)
        return fail();
    for (const SDialogItemTemplate& item : view.Items())
    {
        STemplateItem entry;
        entry.index = FactoryIndex(item.windowClass);
        if (entry.index < 0)
            return fail();
        entry.rect = {item.x, item.y, item.x + item.cx, item.y + item.cy};
        entry.style = item.style;
        entry.exStyle = header.extended ? item.exStyle : 0;
        // The low 16 bits are read as a signed number, so 0xFFFF becomes -1.
        entry.id = static_cast<int32_t>(static_cast<int16_t>(item.id & 0xFFFF));
        if (item.title.isNumber)
            entry.titleNumber = static_cast<int32_t>(item.title.number);
        else
            entry.text = TemplateText(item.title.text);
        if (header.extended)
            collected.push_back(std::move(entry));
        else
            CreateDialogControl(entry.index, entry.rect, entry.style, entry.exStyle, entry.id, entry.titleNumber,
                                entry.text);
    }
    // A broken item list fails only here. By then a plain template's items have been created,
    // while those of an extended one were merely collected and are dropped.
    if (!whole)
        return fail();
    // Created in order; a control's creation may read another template, so the list is taken first.
    std::vector<STemplateItem> items;
    // The swap leaves the shared list empty and this call with its own copy, which a nested read
    // cannot touch.
    items.swap(collected);
    for (const STemplateItem& entry : items)
        CreateDialogControl(entry.index, entry.rect, entry.style, entry.exStyle, entry.id, entry.titleNumber,
                            entry.text);
    int32_t count = 0;
    if ((m_style & SlideStyle) != 0 && SlideTable(count) != nullptr)
        m_dialogState |= SlidingState;
    m_dialogState |= HiddenState | OpenState;
    if ((m_style & VisibleStyle) != 0)
    {
        // The visible bit acts as a request: it leaves the style, and Show(1) carries it out on a
        // dialog already marked hidden and open.
        m_style &= ~VisibleStyle;
        if ((m_dialogState & SlidingState) != 0)
        {
            int32_t edge = -1;
            // Without 0x2000 the edge stays -1. With it, 0x10 adds 1 and 0x10000 adds 2, so both
            // together give 3.
            if ((header.exStyle & 0x2000) != 0)
                edge = ((header.exStyle & 0x10) != 0 ? 1 : 0) + ((header.exStyle & 0x10000) != 0 ? 2 : 0);
            SetPosition(m_rect.left, m_rect.top, edge);
        }
        Show(1);
    }
    collected.clear();
    // Read back from the state, so a dialog that lost its open bit while being shown answers 0.
    return (m_dialogState & OpenState) != 0 ? 1 : 0;
}
