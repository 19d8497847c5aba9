// The background screen: which picture a screen number or a picture name shows, the screen's one picture control
// and its answer to the end-mission question of a running campaign game.
#include "app/state/GameFlowValues.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "tests/dialogs/ProfileFixture.h"
#include "ui/BackgroundLinks.h"
#include "ui/DialogDressing.h"
#include "ui/InGameMenu.h"
#include "ui/dialogs/CBackgroundScreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>
#include <vector>

namespace dialogstest
{
namespace
{

// Checks which picture file a screen number or name resolves to, and how the open screen treats a
// pending end-mission answer. The first test works on data files it writes itself, and the second
// drives a created screen with timer messages. They share process-wide state: the background
// links, the game state and the end-mission answer. The fixture therefore clears the links around
// each test and puts the other two back afterwards.
class BackgroundScreen : public FrontEndScreens
{
protected:
    BackgroundScreen() { ForgetBackgroundLinks(); }
    ~BackgroundScreen() override
    {
        ForgetBackgroundLinks();
        // An answer left over here could be taken by the next test's screen at its first timer
        // message.
        GameEndAnswer() = MessageBoxAnswer::Open;
        g_nGameState = m_state;
    }

private:
    // Read while the fixture is constructed, before a test body can write the game state, so the
    // destructor restores the value from before the test.
    int32_t m_state = g_nGameState.load();
};

TEST_F(BackgroundScreen, ANumberShowsItsLinkItsOwnItsAlternativesOrTheFirstPicture)
{
    for (const char* name : {"Interface\\Bkg0000.tex", "Interface\\Bkg0300.tex", "Interface\\Bkg0007.tex",
                             "Interface\\Bkg0042.tex", "Interface\\Bkg0500.tex", "Interface\\Linked.tex"})
        AddDataFile(name);
    // Each line pairs a picture with the one shown in its place. Linked.tex is among the files
    // added above and missing.tex is not, so the two lines cover a link that works and one that
    // must be ignored.
    AddDataFile("Interface\\BkgLinks.dat",
                "Interface\\Bkg0042.tex Interface\\Linked.tex\nInterface\\Bkg0007.tex missing.tex\n");
    struct Case
    {
        int32_t screen;
        int32_t alternative;
        const char* shown;
    };
    // The number's four hex digits form the file name, and the group is the number with its last
    // two digits cleared. 0x0305 has no Bkg0305.tex, so it takes the alternative 0500 when given
    // one and Bkg0300.tex otherwise. For 0x0605 neither 0605, 0606 nor 0600 was added, which
    // leaves Bkg0000.tex.
    const Case cases[] = {
        {0x0305, -1, "Interface\\Bkg0300.tex"},     // its own is missing: the group's
        {0x0305, 0x0500, "Interface\\Bkg0500.tex"}, // the alternative comes before the group
        {0x0300, 0x0500, "Interface\\Bkg0300.tex"}, // its own comes first
        {0x0007, -1, "Interface\\Bkg0007.tex"},     // a link to a missing file: its own picture
        {0x0042, -1, "interface\\linked.tex"},      // the link's picture
        {0x0605, 0x0606, "Interface\\Bkg0000.tex"}, // none of them: screen 0's
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundPictureFile(c.screen, c.alternative), CStr(c.shown)) << std::hex << c.screen;

    // A name follows the links as a number does, but has no alternative or group to fall back on:
    // a file that isn't there leads straight to screen 0's picture.
    EXPECT_EQ(NamedBackgroundPictureFile("Interface\\Bkg0042.tex"), CStr("interface\\linked.tex"));
    EXPECT_EQ(NamedBackgroundPictureFile("Interface\\Bkg0300.tex"), CStr("Interface\\Bkg0300.tex"));
    EXPECT_EQ(NamedBackgroundPictureFile("Interface\\Bkg0007.tex"), CStr("Interface\\Bkg0007.tex"));
    for (const char* missing : {"Interface\\Nothing.tex", ""})
        EXPECT_EQ(NamedBackgroundPictureFile(missing), CStr("Interface\\Bkg0000.tex")) << missing;
}

TEST_F(BackgroundScreen, TheScreenIsOneModalPictureThatTakesYesToEndTheMissionInACampaignGame)
{
    auto screen = CRefCountedPtr<CBackgroundScreen>::Adopted(new CBackgroundScreen);
    const SIfRect rect = {0, 0, 640, 480};
    ASSERT_EQ(screen->Create(rect, 0x0112, -1, 0), 1);
    EXPECT_EQ(screen->GetDialogKind(), 12);
    EXPECT_EQ(screen->IsOpen(), 1);
    EXPECT_EQ(screen->IsModal(), 1);
    ASSERT_EQ(screen->GetControlCount(), 1);
    const auto* picture = dynamic_cast<const CIfTexture*>(screen->GetControl(1634));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetRect().right, 640);
    EXPECT_EQ(picture->GetRect().bottom, 480);

    struct Case
    {
        int32_t state;
        int32_t answer;
        int32_t stateAfter;
        int32_t answerAfter;
    };
    // Yes and Ok both end a running campaign and are used up, the answer going back to Open. Any
    // other answer, or a Yes outside a campaign, must stay as it was. The same screen takes all
    // five cases in turn.
    const Case cases[] = {
        {GameStateCampaign, MessageBoxAnswer::Open, GameStateCampaign, MessageBoxAnswer::Open},
        {GameStateCampaign, 7, GameStateCampaign, 7},
        {GameStateSingle, MessageBoxAnswer::Yes, GameStateSingle, MessageBoxAnswer::Yes},
        {GameStateCampaign, MessageBoxAnswer::Ok, GameStateFrontEnd, MessageBoxAnswer::Open},
        {GameStateCampaign, MessageBoxAnswer::Yes, GameStateFrontEnd, MessageBoxAnswer::Open},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        // Both values must be in place before the timer message, since that is when the screen
        // looks at them.
        g_nGameState = c.state;
        GameEndAnswer() = c.answer;
        screen->SendMessage(IfEventTimer, 0, 0);
        EXPECT_EQ(g_nGameState.load(), c.stateAfter);
        EXPECT_EQ(GameEndAnswer(), c.answerAfter);
    }
    screen->EndDialog(0);

    // A named picture's screen.
    auto named = CRefCountedPtr<CBackgroundScreen>::Adopted(new CBackgroundScreen);
    // A picture that doesn't exist must not stop the screen from being created; its control still
    // spans the given width.
    ASSERT_EQ(named->CreateWithPicture({0, 0, 320, 240}, "Interface\\Nothing.tex", 0), 1);
    ASSERT_NE(named->GetControl(1634), nullptr);
    EXPECT_EQ(named->GetControl(1634)->GetRect().right, 320);
    named->EndDialog(0);
}

} // namespace
} // namespace dialogstest
