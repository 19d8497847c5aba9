// The input method's events pushed into the window system's queue (dummy video driver) reach the focused edit
// field through the main window, as a player's typing does.
#include "app/CMainWnd.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfImeContext.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "platform/media/Event.h"
#include "platform/media/SdlInput.h"
#include "tests/app/FakeClock.h"
#include "tests/interface/ListControlsFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace listcontrols;

namespace
{

// Feeds input method events through the platform queue into a real main window and checks what a
// focused edit field makes of them. The fixture creates the window, then the styles, then a dialog
// with one field, and each text check follows a dispatch, because pushed events wait in the queue
// until then. Focus decides whether text input is on, so the test moves it onto the field and off
// again.
constexpr int32_t ImeEventsEditLook = 45;

class ImeEvents : public ListControlsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Create(320, 240));
        Look(ImeEventsEditLook).Frame(2, 2, 2, 2).State(0, 0).Install(ImeEventsEditLook);
        SetStyleSetCount(100);
        Look(StyleSets::ImeComposition).State(0, 0).Install(StyleSets::ImeComposition);
        dialog = OpenDialog();
        edit = Held(new CIfEdit);
        ASSERT_EQ(edit->Create(ShownStyle | PixelRectStyle, {10, 10, 210, 34}, dialog, 7,
                               GetStyleSet(ImeEventsEditLook)),
                  1);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, so the dialog may not have been
        // opened yet.
        if (dialog != nullptr)
            dialog->SetFocusChild(nullptr, 0);
        // The text input state is reached through a static call and outlives the fixture; the test
        // expects it off when it begins.
        platform::SdlInput::StopTextInput();
    }

    // A composition's target clause travels in x (its start) and y (its length). A failed push
    // returns from this helper only, and the calling test goes on.
    static void Push(platform::EventType type, const char* text, int32_t start = 0, int32_t length = 0)
    {
        platform::Event event;
        event.type = type;
        std::strncpy(event.text, text, sizeof(event.text) - 1);
        event.x = start;
        event.y = length;
        ASSERT_TRUE(platform::PushInputEvent(event));
    }

    static std::u16string Text(const CWStr& text) { return {text.c_str(), static_cast<size_t>(text.GetLength())}; }

    // The window is built from a reference to the clock, so the clock must be declared first: it
    // is then constructed before the window and destroyed after it.
    FakeClock clock;
    CMainWnd window{clock};
    CIfDialog* dialog = nullptr;
    CIfEdit* edit = nullptr;
};

TEST_F(ImeEvents, ACompositionAndItsResultReachTheFocusedField)
{
    EXPECT_FALSE(platform::SdlInput::IsTextInputActive());
    dialog->SetFocusChild(edit, 0);
    EXPECT_TRUE(platform::SdlInput::IsTextInputActive()) << "the focused field turns text input on";
    CIfImeContext* ime = CIfImeContext::GetActive();
    ASSERT_NE(ime, nullptr);

    // "nihon" being composed, its second clause the target.
    Push(platform::EventType::TextEditing, "\xe3\x81\xab\xe3\x81\xbb\xe3\x82\x93", 1, 2);
    window.DispatchPendingMessages();
    EXPECT_TRUE(ime->IsComposing());
    ASSERT_NE(ime->GetCompositionWindow(), nullptr);
    EXPECT_EQ(ime->GetCompositionWindow()->GetFlags() & CIfControl::HiddenFlag, 0u);
    EXPECT_TRUE(edit->GetText().IsEmpty()) << "a composition is not yet text";

    // The empty composition ends the composing state before the result arrives as ordinary text;
    // both events wait in the queue and are handled in this order by one dispatch.
    Push(platform::EventType::TextEditing, "");
    Push(platform::EventType::TextInput, "\xe6\x97\xa5\xe6\x9c\xac");
    window.DispatchPendingMessages();
    EXPECT_FALSE(ime->IsComposing());
    EXPECT_EQ(Text(edit->GetText()), u"\u65e5\u672c");
    // The caret counts characters, not bytes: the result is six bytes of UTF-8 but two characters.
    EXPECT_EQ(edit->GetCaret(), 2);

    // Without a focused field text input is off and pushed text reaches no field.
    dialog->SetFocusChild(nullptr, 0);
    EXPECT_FALSE(platform::SdlInput::IsTextInputActive());
    Push(platform::EventType::TextInput, "x");
    window.DispatchPendingMessages();
    EXPECT_EQ(Text(edit->GetText()), u"\u65e5\u672c");
}

} // namespace
