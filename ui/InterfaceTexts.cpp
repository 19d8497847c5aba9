/*
 * Puts the local player's two texts into the message windows and works out how high they are.
 * RefreshInterfaceTexts makes the text controls anew and then fills them through ShowMessageText
 * and ShowConsoleText, which can also be called alone when a text changes. Both measure with
 * MessageTextHeight, and the console text's height is handed to the local player's controller.
 */
#include "ui/InterfaceTexts.h"

#include "app/state/CGame.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "players/CLocalPlayer.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceWindows.h"
#include "ui/ScreenMessages.h"
#include "ui/hud/CMessageLineWindow.h"

#include <algorithm>

namespace
{

CIfStatic* TextControlOf(CIfDialog* window)
{
    // Null if the window or the control is missing, or if the control under that id is not a
    // static text.
    return window != nullptr ? dynamic_cast<CIfStatic*>(window->GetControl(MessageTextId)) : nullptr;
}

// Replaces the window's control 8485 by a new message line over `rect`; the first window's line pulses.
CIfStatic* MakeTextControl(CIfDialog* window, const SIfRect& rect, int32_t pulse)
{
    if (window == nullptr)
        return nullptr;
    // The old control goes first, so that the id is not held by two controls and later lookups
    // find the new one.
    if (CIfStatic* old = TextControlOf(window))
        old->Destroy();
    auto control = CRefCountedPtr<CMessageLineWindow>::Adopted(new CMessageLineWindow);
    // A result of 0 means failure. The old control is already gone by then, so the window is left
    // without a text and the show functions return 0.
    if (control->Create(CWStr(), MessageTextStyle, rect, window, MessageTextId, GetStyleSet(ScreenMessageStyleSet)) ==
        0)
        return nullptr;
    control->ModifyFlags(CIfStatic::NotifyFlag, 1);
    control->SetPulse(pulse);
    return control.Get();
}

void KeepConsoleTextHeight(int32_t height)
{
    if (CLocalPlayer* controller = CGame::GetLocalController())
        controller->SetConsoleTextHeight(height);
}

} // namespace

int32_t MessageTextHeight(const CWStr& text, int32_t width)
{
    if (text.IsEmpty())
        return 0;
    const CIfStyleSet* set = GetStyleSet(ScreenMessageStyleSet);
    CIfFont* font = set != nullptr ? GetStateFont(set->GetState(0)) : nullptr;
    const int32_t line = FontLineHeight(font);
    // The width is raised to at least 1 so that wrapping never works with zero or a negative
    // width.
    const uint64_t size =
        MeasureMarkupText(text.c_str(), CaptionFormat::Tags | CaptionFormat::WordWrap, font, std::max(width, 1));
    // A text that isn't empty takes at least one line: with a line height of 14, a measured 10
    // gives 14 and a measured 42 stays 42.
    return std::max(TextSizeHeight(size), line);
}

int32_t ShowMessageText(const CWStr& text)
{
    CIfStatic* control = TextControlOf(GetMessageWindow());
    if (control == nullptr)
        return 0;
    control->SetText(text);
    return MessageTextHeight(text, control->GetRect().Width());
}

int32_t ShowConsoleText(const CWStr& text)
{
    CIfDialog* second = GetSecondMessageWindow();
    CIfStatic* control = TextControlOf(second);
    int32_t height = 0;
    if (control != nullptr)
    {
        const SIfRect& window = second->GetRect();
        // Measured against the window's width, because the control is about to be given that
        // width.
        height = MessageTextHeight(text, window.Width());
        // The control hangs below the window and grows downwards with its text; the message lines follow it.
        control->ResetItems(SIfRect{window.left, window.bottom, window.right, window.bottom + std::max(height, 1)});
        control->SetText(text);
    }
    // Also runs without the control, so the controller then holds 0 and not the height of an
    // earlier text.
    KeepConsoleTextHeight(height);
    return height;
}

void RefreshInterfaceTexts()
{
    if (CIfDialog* message = GetMessageWindow())
    {
        MakeTextControl(message, message->GetRect(), 1);
        ShowMessageText(GetMessageWindowText());
    }
    CLocalPlayer* controller = CGame::GetLocalController();
    CIfDialog* second = GetSecondMessageWindow();
    if (second != nullptr)
    {
        const SIfRect& window = second->GetRect();
        // One pixel is only a starting height; ShowConsoleText below sizes the control to its
        // text.
        MakeTextControl(second, SIfRect{window.left, window.bottom, window.right, window.bottom + 1}, 0);
    }
    // Without a local player an empty text is written, which clears the line.
    ShowConsoleText(controller != nullptr ? controller->GetConsoleText() : CWStr());
}
