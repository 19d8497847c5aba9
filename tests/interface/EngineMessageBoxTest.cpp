/*
 * Opens message boxes through EngineMessageBox and checks their buttons, captions, geometry,
 * result word and effect on the game's pause. A test opens a box with a type word, inspects its
 * controls or sends a key or click through ui, and closes it before opening the next. The result
 * word is passed by address, set to -1 on opening and to the button's identifier when one is
 * pressed. Pausing goes through toolkit hooks that SetUp replaces, with s_paused and s_pauseCalls
 * shared between hooks and tests.
 */
#include "MarkupFixture.h"
#include "core/CTranslationTable.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// At namespace scope so that the hook lambdas reach both without a capture; SetUp clears them
// because they outlive a test.
std::vector<int32_t> s_pauseCalls;
int32_t s_paused = 0;

class EngineMessageBoxTest : public markuptest::MarkupFixture
{
protected:
    void SetUp() override
    {
        MarkupFixture::SetUp();
        s_pauseCalls.clear();
        s_paused = 0;
        ToolkitHooks hooks = GetToolkitHooks();
        hooks.isGamePaused = [] { return s_paused; };
        hooks.pauseGame = [](int32_t pause)
        {
            s_pauseCalls.push_back(pause);
            s_paused = pause;
        };
        SetToolkitHooks(hooks);
        Look(0, 4, 4, 4, 4).Install(StyleSets::Dialog);
        Look(0).Install(StyleSets::StaticText);
        Look(0, 2, 2, 2, 2).FixedHeight(20).Install(StyleSets::PushButton);
    }
    void TearDown() override
    {
        // The translation table is global; without this the German captions of one test would
        // reach the next.
        ResetTranslations();
        MarkupFixture::TearDown();
    }

    // Probes identifiers 1 to 7 in rising order, so an expected list has to be sorted: {2, 6, 7}
    // even though button 6 stands left of button 2 on screen.
    static std::vector<int32_t> ButtonIds(CIfDialog* box)
    {
        std::vector<int32_t> ids;
        for (int32_t id = 1; id <= 7; ++id)
            if (box->GetControl(id) != nullptr)
                ids.push_back(id);
        return ids;
    }
    static CIfButton* Button(CIfDialog* box, int32_t id) { return dynamic_cast<CIfButton*>(box->GetControl(id)); }
    void Click(CIfDialog* box, int32_t id)
    {
        const SIfRect& r = box->GetControl(id)->GetRect();
        ui->Press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ui->Release((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

// The low digit of the type picks the set of buttons, and 0x100 moves the default one place along
// the row. The row is not in identifier order: for type 3 it ends with Cancel, so 0x200, the third
// place, makes 2 the default. With two buttons 0x400 leaves no default.
TEST_F(EngineMessageBoxTest, TheTypeWordChoosesTheButtonsAndTheDefaultOne)
{
    struct Case
    {
        uint32_t type;
        std::vector<int32_t> ids; // the buttons, by identifier
        int32_t defaultId;        // 0: none
    };
    const Case cases[] = {
        {0, {1}, 1},
        {1 | 0x100, {1, 2}, 2},
        {2, {3, 4, 5}, 3},
        {3 | 0x200, {2, 6, 7}, 2},
        {4 | 0x100, {6, 7}, 7},
        {5, {2, 4}, 4},
        {6, {}, 0},
        {7, {2}, 2},
        {4 | 0x400, {6, 7}, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at 0 so that the -1 expected below proves that opening the box writes the word.
        int32_t result = 0;
        CIfDialog* box = EngineMessageBox(u"Sure?", c.type, nullptr, &result, nullptr, nullptr, 0);
        ASSERT_NE(box, nullptr) << c.type;
        EXPECT_EQ(result, -1);
        EXPECT_EQ(ButtonIds(box), c.ids) << c.type;
        for (const int32_t id : c.ids)
            EXPECT_EQ(Button(box, id)->GetType() == CIfButton::DefPushType, id == c.defaultId) << c.type << " " << id;
        // The box was given the address of this pass's result, so it is closed before that
        // variable goes out of scope.
        box->EndDialog(-1);
    }
}

TEST_F(EngineMessageBoxTest, CaptionsComeFromTheTranslationAndMissingOnesAreEnglish)
{
    EXPECT_EQ(GetStandardButtonCaptions()[3], u"No");
    CTranslationTable::Get().Set("translateInterfaceStandardButtons", CWStr(u"Gut;Abbrechen;Ja"));
    // Three captions are given, so indices 0 to 2 come from the translation and the later ones
    // fall back to English. The index is not the button's identifier: index 2 labels button 6 and
    // index 3 labels button 7.
    const auto captions = GetStandardButtonCaptions();
    EXPECT_EQ(captions[0], u"Gut");
    EXPECT_EQ(captions[2], u"Ja");
    EXPECT_EQ(captions[3], u"No");
    EXPECT_EQ(captions[6], u"Ignore");
    CIfDialog* box = EngineMessageBox(u"?", 3, nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::u16string(Button(box, 6)->GetText().c_str()), u"Ja");
    EXPECT_EQ(std::u16string(Button(box, 7)->GetText().c_str()), u"No");
    box->EndDialog(-1);
}

TEST_F(EngineMessageBoxTest, TheBoxIsSizedByItsCaptionsTextAndStyleSetsAndItsButtonsRowSitsAtTheBottom)
{
    const char16_t* text = u"A longer question for the player";
    CIfDialog* box = EngineMessageBox(text, 3, nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(box, nullptr);
    const uint64_t measured = MeasureMarkupText(text, 0, font, 0);
    const int32_t tw = TextSizeWidth(measured);
    const int32_t th = TextSizeHeight(measured);
    const int32_t w = TextSizeWidth(MeasureMarkupText(u"Cancel", 0, font, 0)) + 4; // the widest caption and frame
    const CIfStyleSet* buttons = GetStyleSet(StyleSets::PushButton);
    const CIfStyleSet* dialog = GetStyleSet(StyleSets::Dialog);
    const int32_t bw = buttons->widthWord;
    const int32_t bh = buttons->heightWord;
    ASSERT_EQ(bh, 20);
    // With bh at 20 the row needs three buttons of w - bw and four gaps of 20, 80 in all; a text
    // wider than that decides the width instead.
    const int32_t content = std::max(3 * (w - bw) + 4 * bh, tw);
    const SIfRect rect = box->GetRect();
    EXPECT_EQ(rect.Width(), 2 * bh + std::max(content, 3 * w) - dialog->widthWord);
    EXPECT_EQ(rect.Height(), th + bh * 5 / 2 - dialog->heightWord);
    EXPECT_EQ(rect.left, (640 - rect.Width()) / 2); // centred
    SIfRect client;
    box->GetClientRect(client);
    const SIfRect yes = box->GetControl(6)->GetRect();
    const SIfRect cancel = box->GetControl(2)->GetRect();
    EXPECT_EQ(yes.top, client.bottom - bh * 3 / 2);
    EXPECT_EQ(yes.Width(), w - bw);
    EXPECT_EQ(cancel.left - yes.left, 2 * (w - bw + bh));
    EXPECT_EQ(yes.left + cancel.right, client.left + client.right); // the row is centred
    box->EndDialog(-1);

    // Raised, the box moves up by the distance from its top to the button row.
    CIfDialog* raised = EngineMessageBox(text, 3, nullptr, nullptr, nullptr, nullptr, 1);
    ASSERT_NE(raised, nullptr);
    // For example, with the first box at 200 and its row at 260, the raised box starts at 140,
    // which brings its row to 200, the first box's top edge.
    EXPECT_EQ(raised->GetRect().top, rect.top - (yes.top - rect.top));
    raised->EndDialog(-1);
}

TEST_F(EngineMessageBoxTest, EscapePressesCancelElseNoElseNothingAndAButtonStoresItsIdentifier)
{
    struct Case
    {
        uint32_t type;
        int32_t expected;
    };
    const Case cases[] = {{3, 2}, {4, 7}, {0, -1}, {1, 2}};
    for (const Case& c : cases)
    {
        int32_t result = 0;
        CIfDialog* box = EngineMessageBox(u"Leave?", c.type, nullptr, &result, nullptr, nullptr, 0);
        ASSERT_NE(box, nullptr);
        // Holds a reference, since Escape closes the box in three of the four cases and IsOpen is
        // asked afterwards.
        CRefCountedPtr<CIfDialog> hold(box);
        ui->KeyDown(0x1B);
        ui->KeyUp(0x1B);
        EXPECT_EQ(result, c.expected) << c.type;
        EXPECT_EQ(box->IsOpen(), c.expected == -1 ? 1 : 0) << c.type;
        box->EndDialog(-1);
    }
    int32_t result = 0;
    CIfDialog* box = EngineMessageBox(u"Leave?", 4, nullptr, &result, nullptr, nullptr, 0);
    ASSERT_NE(box, nullptr);
    Click(box, 6);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 0);
}

TEST_F(EngineMessageBoxTest, ASystemModalBoxPausesASinglePlayerGameUntilItsButtonIsPressed)
{
    struct Case
    {
        int32_t gameState;
        int32_t paused;
        std::vector<int32_t> calls;
    };
    const Case cases[] = {
        {0, 0, {1, 0}}, // a game on this machine: paused, then resumed
        {4, 0, {}},     // the front end
        {2, 0, {}},     // a network game
        {1, 1, {}},     // already paused: the box leaves it so
    };
    for (const Case& c : cases)
    {
        ui->gameState = c.gameState;
        s_paused = c.paused;
        s_pauseCalls.clear();
        int32_t result = 0;
        CIfDialog* box = EngineMessageBox(u"Paused", MessageBoxType::SystemModal, nullptr, &result, nullptr, nullptr, 0);
        ASSERT_NE(box, nullptr);
        // A case that expects no calls must keep the pause state it began with; the other must
        // read 1 while the box is open.
        EXPECT_EQ(s_paused, c.calls.empty() ? c.paused : 1) << c.gameState;
        Click(box, 1);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(s_pauseCalls, c.calls) << c.gameState;
    }
}

} // namespace
