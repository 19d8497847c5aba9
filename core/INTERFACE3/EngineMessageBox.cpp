/*
 * Builds a message box sized around its text and button row and brings the answer back to the
 * caller. EngineMessageBox measures the text and captions, creates the dialog, its label and its
 * buttons, pauses the game if asked and opens the box. MessageBoxProc, the default callback, later
 * turns a pressed button or Escape into a call of Answer, which writes through the result pointer
 * kept in the box and closes it. A caller's own callback takes the place of that last step.
 */
#include "core/INTERFACE3/EngineMessageBox.h"

#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/Translation.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr char StandardButtonsKey[] = "translateInterfaceStandardButtons";
// Indexes into the caption list.
enum : int32_t
{
    // The order must match the array in GetStandardButtonCaptions, and with it the order of the
    // parts in the translated text.
    CaptionOk,
    CaptionCancel,
    CaptionYes,
    CaptionNo,
    CaptionRetry,
    CaptionAbort,
    CaptionIgnore
};

// Pairs a caption index with the answer that becomes the button's control identifier.
struct SBoxButton
{
    int32_t caption;
    int32_t id;
};

// Lists the buttons from left to right; the default button's position counts in this order. Values
// without a set, 6 and 8 to 15, give an empty list and so a box without buttons.
std::vector<SBoxButton> ButtonsOf(uint32_t type)
{
    using namespace MessageBoxAnswer;
    switch (type & MessageBoxType::ButtonMask)
    {
        case 0:
            return {{CaptionOk, Ok}};
        case 1:
            return {{CaptionOk, Ok}, {CaptionCancel, Cancel}};
        case 2:
            return {{CaptionAbort, Abort}, {CaptionRetry, Retry}, {CaptionIgnore, Ignore}};
        case 3:
            return {{CaptionYes, Yes}, {CaptionNo, No}, {CaptionCancel, Cancel}};
        case 4:
            return {{CaptionYes, Yes}, {CaptionNo, No}};
        case 5:
            return {{CaptionRetry, Retry}, {CaptionCancel, Cancel}};
        case 7:
            return {{CaptionCancel, Cancel}};
        default:
            return {};
    }
}

CIfFont* NormalFont(const CIfStyleSet* set)
{
    const CIfStyleState* state = set != nullptr ? set->GetState(0) : nullptr;
    const std::vector<CIfFont*>& fonts = InterfaceStyleData().fonts;
    const int32_t index = state != nullptr ? state->GetFont() : -1;
    // A missing set, missing state or index outside the font list gives null, which the measuring
    // calls receive as it is.
    return index >= 0 && static_cast<size_t>(index) < fonts.size() ? fonts[static_cast<size_t>(index)] : nullptr;
}

// Stores the answer, resumes a game the box paused and closes the box.
void Answer(CIfDialog* dialog, int32_t id)
{
    if ((dialog->GetDialogState() & CIfDialog::MessageBoxPauseState) != 0)
    {
        // Cleared before the hook runs, so a second answer to the same box leaves the pause alone.
        dialog->ModifyDialogState(CIfDialog::MessageBoxPauseState, 0);
        const ToolkitHooks& hooks = GetToolkitHooks();
        hooks.pauseGame(hooks.isGamePaused() != 0 ? 0 : 1);
    }
    // A dialog of another class has no result pointer and is only closed.
    if (auto* box = dynamic_cast<CEngineMessageBox*>(dialog))
    {
        if (int32_t* result = box->GetResultPointer())
        {
            *result = id;
            // Dropped after the write, so a later answer cannot reach a variable that may no
            // longer exist.
            box->SetResultPointer(nullptr);
        }
    }
    dialog->EndDialog(-1);
}

} // namespace

// Starts from the English words and overwrites them from the left: "A;B" replaces OK and Cancel
// and leaves the other five.
std::array<std::u16string, 7> GetStandardButtonCaptions()
{
    std::array<std::u16string, 7> captions = {u"OK", u"Cancel", u"Yes", u"No", u"Retry", u"Abort", u"Ignore"};
    CWStr translated;
    if (TranslateOrEmpty(translated, StandardButtonsKey) == 0)
        return captions;
    const std::u16string text = translated.c_str();
    size_t begin = 0;
    for (std::u16string& caption : captions)
    {
        // A begin equal to the size still counts as a part, so "A;" gives Cancel an empty caption;
        // only a begin past the end stops the loop.
        if (begin > text.size())
            break;
        size_t end = text.find(u';', begin);
        if (end == std::u16string::npos)
            end = text.size();
        caption = text.substr(begin, end - begin);
        begin = end + 1;
    }
    return captions;
}

CIfDialog* EngineMessageBox(const char16_t* text, uint32_t type, IfDialogProc callback, int32_t* result,
                            CIfStyleSet* boxStyle, CIfStyleSet* textStyle, int32_t raise)
{
    if (boxStyle == nullptr)
        boxStyle = GetStyleSet(StyleSets::Dialog);
    if (textStyle == nullptr)
        textStyle = GetStyleSet(StyleSets::StaticText);
    CIfStyleSet* buttonStyle = GetStyleSet(StyleSets::PushButton);
    const std::array<std::u16string, 7> captions = GetStandardButtonCaptions();
    const std::vector<SBoxButton> buttons = ButtonsOf(type);

    // Every button is as wide as the widest caption and the button frame.
    int32_t widest = 0;
    for (const SBoxButton& button : buttons)
        widest = std::max(widest, TextSizeWidth(MeasureMarkupText(captions[static_cast<size_t>(button.caption)].c_str(),
                                                                  0, NormalFont(buttonStyle), 0)));
    const int32_t buttonWidth =
        widest + (buttonStyle != nullptr ? buttonStyle->FrameLeft() + buttonStyle->FrameRight() : 0);
    const uint64_t textSize = MeasureMarkupText(text != nullptr ? text : u"", 0, NormalFont(textStyle), 0);
    const int32_t tw = TextSizeWidth(textSize);
    const int32_t th = TextSizeHeight(textSize);
    const int32_t bw = buttonStyle != nullptr ? buttonStyle->widthWord : 0;
    const int32_t bh = buttonStyle != nullptr ? buttonStyle->heightWord : 0;
    const int32_t dw = boxStyle != nullptr ? boxStyle->widthWord : 0;
    const int32_t dh = boxStyle != nullptr ? boxStyle->heightWord : 0;
    const int32_t n = static_cast<int32_t>(buttons.size());
    // The row needs n buttons and n + 1 gaps, each gap one button height wide.
    const int32_t content = std::max(n * (buttonWidth - bw) + (n + 1) * bh, tw);
    // With zero width and height words for the box and bw 0, two buttons 60 wide, bh 20 and a text
    // of 100 by 16 give content 180 and a box of 220 by 66.
    const SIfRect rect = {0, 0, 2 * bh + std::max(content, 3 * buttonWidth) - dw, th + bh * 5 / 2 - dh};

    // The pointer takes over the reference from new, so the early returns below let go of the box.
    auto box = CRefCountedPtr<CEngineMessageBox>::Adopted(new CEngineMessageBox);
    constexpr uint32_t BoxStyle = 0x10400801;
    if (box->Create(BoxStyle, rect, boxStyle) == 0)
        return nullptr;

    SIfRect client;
    box->GetClientRect(client);
    const SIfRect textRect = {(client.left + client.right - tw) / 2, client.top + bh / 2,
                              (client.left + client.right - tw) / 2 + tw, client.top + bh / 2 + th};
    auto* label = new CIfStatic;
    constexpr uint32_t TextStyle = 0x90800001;
    label->Create(CWStr(text), TextStyle, textRect, box.Get(), -1, textStyle);
    // Gives up the creating reference, as is done for each button below; the label is not used
    // after this.
    label->Release();

    box->GetClientRect(client);
    // The row starts one and a half button heights above the bottom, which leaves half a height
    // below it.
    const int32_t rowTop = client.bottom - bh * 3 / 2;
    // Centres the row: a client area from 0 to 220 with two buttons 60 wide and bh 20 starts at
    // 40, and the second button at 120.
    int32_t left = (client.left + client.right - n * (buttonWidth - bw) - (n - 1) * bh) / 2;
    // Type 0x104 gives the Yes and No set with position 1, so No is the default. A position past
    // the last button marks none.
    const int32_t defaultButton = static_cast<int32_t>((type & MessageBoxType::DefaultMask) >> MessageBoxType::DefaultShift);
    for (int32_t k = 0; k < n; ++k)
    {
        const SBoxButton& spec = buttons[static_cast<size_t>(k)];
        const SIfRect buttonRect = {left, rowTop, left + buttonWidth - bw, rowTop + bh};
        auto* button = new CIfButton;
        constexpr uint32_t PushStyle = 0x90000000;
        button->CreateEx(CWStr(captions[static_cast<size_t>(spec.caption)].c_str()),
                         PushStyle | (k == defaultButton ? 1u : 0u), 0, buttonRect, box.Get(), spec.id, buttonStyle);
        button->Release();
        left += buttonWidth - bw + bh;
    }
    if (raise != 0)
    {
        // The shift is the distance from the box's top to the button row.
        const SIfRect& boxRect = box->GetRect();
        box->SetPosition(boxRect.left, boxRect.top - (rowTop - boxRect.top), -1);
    }

    const ToolkitHooks& hooks = GetToolkitHooks();
    const int32_t state = hooks.gameState();
    // A game that is already paused is not marked, so answering the box does not resume it.
    if ((type & MessageBoxType::SystemModal) != 0 && state < 2 && hooks.isGamePaused() == 0)
    {
        box->ModifyDialogState(CIfDialog::MessageBoxPauseState, 1);
        hooks.pauseGame(1);
    }
    const int32_t initParam = (type & MessageBoxType::TaskModal) == 0 ? 1 : 0;
    if (box->Open(callback != nullptr ? callback : &MessageBoxProc, initParam, 1, 0) != 1)
    {
        // A box that did not open does not keep the game paused.
        if ((box->GetDialogState() & CIfDialog::MessageBoxPauseState) != 0)
            hooks.pauseGame(0);
        return nullptr;
    }
    // Written only once the box is open; when opening fails, the caller's variable keeps its
    // value.
    if (result != nullptr)
    {
        *result = MessageBoxAnswer::Open;
        box->SetResultPointer(result);
    }
    // The desktop holds the open box.
    return box.Get();
}

CIfDialog* EngineMessageBoxA(const char* text, uint32_t type, IfDialogProc callback, int32_t* result,
                             CIfStyleSet* boxStyle, CIfStyleSet* textStyle, int32_t raise)
{
    // A null text becomes an empty one before the conversion.
    const CWStr wide = CStr(text != nullptr ? text : "").ToWStr();
    return EngineMessageBox(wide.c_str(), type, callback, result, boxStyle, textStyle, raise);
}

int32_t MessageBoxProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    if (dialog == nullptr)
        return 1;
    constexpr uint32_t EscapeKey = 0x1B;
    // For an activation, wParam carries the identifier stored as the answer.
    if (message == IfEventActivated)
        Answer(dialog, wParam);
    else if (message == IfEventKeyUp && (static_cast<uint32_t>(lParam) & 0xFF) == EscapeKey)
    {
        // The buttons present decide what Escape means: Yes and No answers No, while a lone OK
        // ignores the key.
        if (dialog->GetControl(MessageBoxAnswer::Cancel) != nullptr)
            Answer(dialog, MessageBoxAnswer::Cancel);
        else if (dialog->GetControl(MessageBoxAnswer::No) != nullptr)
            Answer(dialog, MessageBoxAnswer::No);
    }
    else if (message == IfEventTimer)
        CIfDialog::DefaultProc(dialog, message, wParam, lParam);
    return 1;
}
