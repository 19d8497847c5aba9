// Edit fields copying to and pasting from the X server's clipboard (run by on-xvfb.sh on a virtual display).
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/services/InputState.h"
#include "platform/Clipboard.h"
#include "platform/Environment.h"
#include "platform/media/SdlClipboard.h"
#include "platform/media/Window.h"
#include "tests/interface/ListControlsFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace listcontrols;

namespace
{

constexpr int32_t ClipboardEditLook = 45;
// The second byte is the letter's place in the alphabet, which is also the ASCII control character
// that Ctrl makes of it: V is 22, so KeyV is 0x1656.
constexpr uint32_t KeyA = 'A' | 1 << 8;
constexpr uint32_t KeyC = 'C' | 3 << 8;
constexpr uint32_t KeyV = 'V' | 22 << 8;

std::u16string Text(const CWStr& text)
{
    // The length is passed along, so the copy does not depend on where a terminating zero stands.
    return {text.c_str(), static_cast<size_t>(text.GetLength())};
}

class DesktopClipboard : public ListControlsFixture
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before a window exists. The test body is not run then, but
        // TearDown still is.
        if (platform::GetEnvironmentValue("SDL_VIDEODRIVER").value_or("") != "x11" ||
            platform::GetEnvironmentValue("DISPLAY").value_or("").empty())
            GTEST_SKIP() << "needs an X display: ctest -L x11 runs it on a virtual one";
        ASSERT_TRUE(window.Create("clipboard", 0, 0, 64, 48, true)) << platform::Window::GetLastError();
        // The platform layer gets a pointer to a fixture member, so TearDown takes it back before
        // the member is destroyed.
        platform::SetClipboard(&clipboard);
        Look(ClipboardEditLook).Frame(2, 2, 2, 2).State(0, 0).Install(ClipboardEditLook);
        dialog = OpenDialog();
    }
    void TearDown() override { platform::SetClipboard(nullptr); }

    CIfEdit* Field(uint32_t style, SIfRect rect)
    {
        auto* edit = Held(new CIfEdit);
        // A helper that returns a value cannot use ASSERT_EQ, so a failed Create is recorded and
        // the field is still returned.
        EXPECT_EQ(edit->Create(ShownStyle | PixelRectStyle | style, rect, dialog, 7, GetStyleSet(ClipboardEditLook)),
                  1);
        return edit;
    }

    platform::Window window;
    platform::SdlClipboard clipboard;
    CIfDialog* dialog = nullptr;
};

TEST_F(DesktopClipboard, CopiedLinesComeBackFromTheWindowSystem)
{
    CIfEdit* source = Field(CIfEdit::MultiLineStyle, {10, 10, 210, 60});
    source->SetText(u"\u00e9\n\u0436");
    dialog->SetFocusChild(source, 0);
    // Ctrl+A comes first so that Ctrl+C copies the whole text and not just a selection.
    EXPECT_EQ(source->OnKeyDown(KeyA, InputFlag::Ctrl), 1);
    EXPECT_EQ(source->OnKeyDown(KeyC, InputFlag::Ctrl), 1);
    std::string held;
    ASSERT_TRUE(clipboard.GetText(held));
    // The clipboard holds UTF-8, two bytes for each of the letters, and the field's single \n went
    // out as \r\n.
    EXPECT_EQ(held, "\xc3\xa9\r\n\xd0\xb6");

    CIfEdit* lines = Field(CIfEdit::MultiLineStyle, {10, 70, 210, 120});
    dialog->SetFocusChild(lines, 0);
    EXPECT_EQ(lines->OnKeyDown(KeyV, InputFlag::Ctrl), 1);
    // Pasting turns \r\n back into the one \n that a multi-line field keeps.
    EXPECT_EQ(Text(lines->GetText()), u"\u00e9\n\u0436");

    CIfEdit* line = Field(0, {10, 130, 210, 154});
    dialog->SetFocusChild(line, 0);
    EXPECT_EQ(line->OnKeyDown(KeyV, InputFlag::Ctrl), 1);
    // A field without MultiLineStyle cannot hold a line break: the same clipboard text arrives
    // with one space in its place.
    EXPECT_EQ(Text(line->GetText()), u"\u00e9 \u0436");
    dialog->SetFocusChild(nullptr, 0);
}

} // namespace
