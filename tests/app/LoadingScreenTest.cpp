/*
 * Tests the loading screen from its progress bar to the briefings that wait behind it. A stage is
 * given a weight, advancing the stage adds that weight to the progress, and the dialog's bar shows
 * the whole percents, with a new frame only when that number changes. CLoadingScreen is used
 * through static calls, so its weights, pending screens and requests outlive a single test. The
 * fixture therefore sets a known game state first and closes and resets the screen afterwards.
 */
#include "app/CLoadingScreen.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CInt4.h"
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "graphics/FrameRenderer.h"
#include "graphics/frame/FrameState.h"
#include "tests/support/TempDir.h"
#include "ui/BackgroundLinks.h"
#include "ui/GameDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Gives each test a single-player game state and no frame thread, and clears the shared loading
// state afterwards. The destructor runs after a failed ASSERT too, so a test may stop while its
// screen is still up.
class LoadingScreenTest : public ::testing::Test
{
protected:
    LoadingScreenTest()
    {
        CGame::WriteState(CGame::StateSingle);
        // A default id stands for no thread. With it the frame is drawn inside AdvanceProgress,
        // which the frame counts of the progress test rely on; the thread test sets a real id
        // instead.
        CLoadingScreen::SetFrameThread(std::thread::id());
    }
    ~LoadingScreenTest() override
    {
        CLoadingScreen::Close();
        CLoadingScreen::Reset();
        CLoadingScreen::SetLoadCount(1);
        CGame::WriteState(CGame::StateStartUp);
        g_bRPGGame = 0;
    }

    static CIfProgress* Bar() { return CLoadingScreen::GetDialog()->GetProgress(CLoadingScreen::ProgressControl); }
    // Adds both counters, so a check sees a new frame whichever of the two kinds it was.
    static int32_t Frames() { return FrameLog().frames + FrameLog().loadingFrames; }
};

TEST_F(LoadingScreenTest, ProgressMovesTheBarByWholePercents)
{
    CLoadingScreen::SetWeight(3, 41.7f);
    CLoadingScreen::AdvanceProgress(3);
    EXPECT_FLOAT_EQ(CLoadingScreen::GetProgress(), 0.0f); // no dialog, nothing changes

    ASSERT_EQ(CLoadingScreen::Show(u"Level", 0, 1, 0), 1);
    ASSERT_EQ(CLoadingScreen::IsShown(), 1);
    CLoadingScreen::SetWeight(3, 41.7f);
    CLoadingScreen::AdvanceProgress(3);
    // The fraction is cut, not rounded: 41.7 shows as 41.
    EXPECT_EQ(Bar()->GetPos(), 41);
    const int32_t frames = Frames();
    // 41.7 + 0.2 = 41.9 is still 41 whole percent, so neither the bar moves nor a frame is drawn.
    CLoadingScreen::SetWeight(3, 0.2f);
    CLoadingScreen::AdvanceProgress(3);
    EXPECT_EQ(Frames(), frames);
    EXPECT_EQ(Bar()->GetPos(), 41);
    // The fractions are kept between steps: 41.9 + 0.2 = 42.1 moves the bar to 42 and costs
    // exactly one frame.
    CLoadingScreen::SetWeight(3, 0.2f);
    CLoadingScreen::AdvanceProgress(3);
    EXPECT_EQ(Bar()->GetPos(), 42);
    EXPECT_EQ(Frames(), frames + 1);
    // 42.1 + 70 = 112.1 would run past the end, so the bar stops at 100.
    CLoadingScreen::SetWeight(3, 70.0f);
    CLoadingScreen::AdvanceProgress(3);
    EXPECT_EQ(Bar()->GetPos(), 100);

    CLoadingScreen::Close();
    EXPECT_EQ(CLoadingScreen::IsShown(), 0);
    EXPECT_EQ(FrameLog().lastOn, 0);
    EXPECT_EQ(CLoadingScreen::GetDrawCount(), 0u);
}

// The frame opens the loading dialog modal; closing the loading screen takes it off the desktop with its focus, so
// the game behind it gets its keys and camera back.
TEST_F(LoadingScreenTest, ClosingGivesTheFocusBack)
{
    ASSERT_EQ(CLoadingScreen::Show(u"Level", 0, 1, 0), 1);
    CIfDialog* dialog = CLoadingScreen::GetDialog();
    // The test does the frame's part here and opens the dialog itself, which gives it the focus
    // that closing must take away.
    ASSERT_EQ(dialog->Open(nullptr, 0, 1, 0), 1);
    ASSERT_EQ(CIfDesktop::GetFocusWindow(), dialog);
    CLoadingScreen::Close();
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), nullptr);
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 0);
}

// Names are measured in the name field's font (font 0): here boxes 8 pixels a character.
TEST_F(LoadingScreenTest, LongNamesEndWithDots)
{
    SetFontGlyphSourceFactory([](const CIfFont& font, std::string&) -> std::unique_ptr<IFontGlyphSource>
                              { return std::make_unique<BoxFont>(7, font.pixelHeight); });
    auto* font = new CIfFont;
    font->faceName = "Box";
    font->pixelHeight = 16;
    ASSERT_TRUE(font->MakeWidths());
    std::vector<CIfFont*>& fonts = InterfaceStyleData().fonts;
    // The list must be empty so that the font pushed next gets index 0, the one the name field
    // uses. It also means the clean-up below deletes only what this test added.
    ASSERT_TRUE(fonts.empty());
    fonts.push_back(font);
    // Owns the clean-up of the font list: its destructor runs at the end of the test and also when
    // an ASSERT below returns early. It deletes the fonts, empties the list so no dead pointers
    // stay in it, and removes the glyph factory.
    struct SRestore
    {
        ~SRestore()
        {
            for (CIfFont* added : InterfaceStyleData().fonts)
                delete added;
            InterfaceStyleData().fonts.clear();
            SetFontGlyphSourceFactory(nullptr);
        }
    } restore;
    ASSERT_EQ(CLoadingScreen::Show(u"Short name", 0, 1, 0), 1);
    const CIfControl* field = CLoadingScreen::GetDialog()->GetControl(CLoadingScreen::NameControl);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetText(), CWStr(u"Short name"));
    const CWStr wide(u"A very long level name that is far wider than the field of the loading dialog");
    CLoadingScreen::SetText(wide);
    const CWStr shown = field->GetText();
    // More than three characters are needed for the pointer to the last three, taken next, to stay
    // inside the text.
    ASSERT_GT(shown.GetLength(), 3);
    EXPECT_EQ(CWStr(shown.c_str() + shown.GetLength() - 3), CWStr(u"..."));
    EXPECT_LT(shown.GetLength(), wide.GetLength());
    // The beginning must survive, so the name is cut at its end and not replaced as a whole.
    EXPECT_EQ(CWStr(shown.c_str(), 10), CWStr(wide.c_str(), 10));
}

TEST_F(LoadingScreenTest, LevelWeightsLeaveOutWhatIsLoadedAlready)
{
    ASSERT_EQ(CLoadingScreen::Show(CWStr(), 0, 1, 0), 1);
    // The second argument says that the terrain is there already, so stage 1 has nothing to load
    // and gets no weight.
    CLoadingScreen::PrepareLevelWeights(0, 1);
    EXPECT_FLOAT_EQ(CLoadingScreen::GetWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(CLoadingScreen::GetWeight(0), 0.0f);
    EXPECT_FLOAT_EQ(CLoadingScreen::GetWeight(12), 0.0f); // not an RPG game
    // Once per loading: a second call keeps the weights.
    const float stage4 = CLoadingScreen::GetWeight(4);
    EXPECT_GT(stage4, 0.0f);
    // This call says the terrain still has to load, which would give stage 1 a weight if it were
    // worked out again. The 0 shows that the first call's result stands.
    CLoadingScreen::PrepareLevelWeights(0, 0);
    EXPECT_FLOAT_EQ(CLoadingScreen::GetWeight(1), 0.0f);

    // A level whose terrain still loads: stage 1 weighs, and the stages sum to 99 with one load.
    CLoadingScreen::SetLoadCount(1);
    // The same arguments changed nothing above; they take effect now because setting the load
    // count has begun a new loading.
    CLoadingScreen::PrepareLevelWeights(0, 0);
    EXPECT_GT(CLoadingScreen::GetWeight(1), 0.0f);
    float sum = 0;
    for (int32_t stage : {1, 2, 3, 4, 7, 12})
        sum += CLoadingScreen::GetWeight(stage);
    // A weight belongs to one step, not to the whole stage: stages 8 and 9 enter the sum four
    // times and stages 10 and 11 twice.
    for (int32_t stage : {8, 9})
        sum += CLoadingScreen::GetWeight(stage) * 4;
    for (int32_t stage : {10, 11})
        sum += CLoadingScreen::GetWeight(stage) * 2;
    EXPECT_NEAR(sum, 99.0f, 0.01f);
}

TEST_F(LoadingScreenTest, SavedGameWeightsNeedEveryCount)
{
    ASSERT_EQ(CLoadingScreen::Show(CWStr(), 0, 1, 0), 1);
    const CInt4 rects[] = {CInt4(0, 0, 64, 64)};
    // Fills every stage with a marker value, so a call that writes any weight at all is noticed.
    for (int32_t stage = 0; stage < CLoadingScreen::Stages; ++stage)
        CLoadingScreen::SetWeight(stage, 1.5f);
    // Each of these three calls has one needed number at zero: the second argument, then the ten
    // objects, then the count of rectangles. Any one of them missing must leave all weights alone.
    CLoadingScreen::PrepareLoadWeights(0, 0, rects, 1, 10, 0);
    CLoadingScreen::PrepareLoadWeights(0, 1, rects, 1, 0, 0);
    CLoadingScreen::PrepareLoadWeights(0, 1, rects, 0, 10, 0);
    for (int32_t stage = 0; stage < CLoadingScreen::Stages; ++stage)
        EXPECT_FLOAT_EQ(CLoadingScreen::GetWeight(stage), 1.5f) << stage;
    // The 64 x 64 rectangle gives 16 x 16 = 256 cells. Stage 4 as a whole gets 200 / 13, about
    // 15.38 percent, so one cell weighs about 0.06.
    CLoadingScreen::PrepareLoadWeights(0, 1, rects, 1, 10, 0);
    // 256 cells of 4 x 4, ten objects.
    EXPECT_NEAR(CLoadingScreen::GetWeight(4) * 256, 2.0f * 100 / 13.0f, 0.001f);
    // Stage 5 is shared among the objects: 40 / 13 is about 3.08 percent, or 0.308 for each of the
    // ten.
    EXPECT_NEAR(CLoadingScreen::GetWeight(5) * 10, 0.4f * 100 / 13.0f, 0.001f);
}

TEST_F(LoadingScreenTest, TheEditorGetsNoBackground)
{
    CLoadingScreen::SetPicture("Pictures\\Wide.tex");
    ASSERT_EQ(CLoadingScreen::Show(CWStr(), 0, 1, 0), 1);
    EXPECT_EQ(CLoadingScreen::GetDialog()->GetPictureFile(), CStr("Pictures\\Wide.tex"));
    CLoadingScreen::Close();

    CGame::WriteState(CGame::StateEditor);
    // The picture is named again, so that the empty file name below comes from the editor state
    // and not from a missing request.
    CLoadingScreen::SetPicture("Pictures\\Wide.tex");
    ASSERT_EQ(CLoadingScreen::Show(CWStr(), 0, 1, 0), 1);
    EXPECT_TRUE(CLoadingScreen::GetDialog()->GetPictureFile().IsEmpty());
    EXPECT_EQ(CLoadingScreen::GetDialog()->GetBackgroundId(), -1);
}

TEST_F(LoadingScreenTest, TheDialogTakesLinkedPicturesAndStyleSet83WhenTheTableHasIt)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Interface");
    // One link to a line: the picture asked for, then the one to show in its place.
    const std::string links = "Pictures\\Wide.tex Pictures\\Linked.tex\n";
    testsupport::WriteFileBytes(dir / "Interface/BkgLinks.dat", std::vector<unsigned char>(links.begin(), links.end()));
    CSWDFileSystem files;
    files.AddFile(dir.Path().string().c_str(), "Interface\\BkgLinks.dat");
    CSWDFileSystem::SetInstance(&files);
    // Drops the links known so far, so that the lookups below use the file just added.
    ForgetBackgroundLinks();

    struct Case
    {
        int32_t styleSets;
        int32_t styleSet;
    };
    // Sets are numbered from 0, so a table of 83 ends at set 82 and the dialog stays at -1. Only
    // with 84 does number 83 exist.
    for (const Case& c : {Case{0, -1}, Case{83, -1}, Case{84, 83}})
    {
        SetStyleSetCount(c.styleSets);
        CLoadingScreen::SetPicture("Pictures\\Wide.tex");
        ASSERT_EQ(CLoadingScreen::Show(CWStr(), 0, 1, 0), 1);
        EXPECT_EQ(CLoadingScreen::GetDialog()->GetStyleSet(), c.styleSet) << c.styleSets;
        // The linked name comes back in lower case although the file spells it with capitals; the
        // unlinked name further down keeps its spelling.
        EXPECT_EQ(CLoadingScreen::GetDialog()->GetPictureFile(), CStr("pictures\\linked.tex"));
        CLoadingScreen::Close();
    }
    // A name without a link is shown as it is.
    CLoadingScreen::SetPicture("Pictures\\Other.tex");
    ASSERT_EQ(CLoadingScreen::Show(CWStr(), 0, 1, 0), 1);
    EXPECT_EQ(CLoadingScreen::GetDialog()->GetPictureFile(), CStr("Pictures\\Other.tex"));
    CLoadingScreen::Close();

    SetStyleSetCount(0);
    ForgetBackgroundLinks();
    // The file system is a local of this test, so the global pointer to it must be cleared before
    // it goes out of scope.
    CSWDFileSystem::SetInstance(nullptr);
}

TEST_F(LoadingScreenTest, TheFramesShowOnlyTheInterfaceWhileTheScreenIsUp)
{
    ASSERT_EQ(CLoadingScreen::Show(CWStr(), 0, 0, 0), 1);
    EXPECT_EQ(GetFrameSwitches().cursor3d, 0);
    EXPECT_EQ(Frame().interfaceOnly, 1);
    // Closing must undo both settings, or the game would go on with only its interface drawn and
    // without its 3D cursor.
    CLoadingScreen::Close();
    EXPECT_EQ(GetFrameSwitches().cursor3d, 1);
    EXPECT_EQ(Frame().interfaceOnly, 0);
}

TEST_F(LoadingScreenTest, AnotherThreadLeavesItsFrameToTheMainLoop)
{
    // Makes the test's own thread the one that draws, so the loader thread below is a foreign one.
    CLoadingScreen::SetFrameThread(std::this_thread::get_id());
    ASSERT_EQ(CLoadingScreen::Show(CWStr(), 0, 1, 0), 1);
    const int32_t frames = Frames();
    std::thread loader(
        []
        {
            CLoadingScreen::SetWeight(2, 5.0f);
            CLoadingScreen::AdvanceProgress(2);
        });
    // Waiting for the loader to end makes its changes visible here before they are read.
    loader.join();
    EXPECT_EQ(Frames(), frames);
    // The bar has moved at once; only the drawing was put off.
    EXPECT_EQ(Bar()->GetPos(), 5);
    // The first call draws the one frame owed, the second finds nothing left to draw.
    CLoadingScreen::DrawPending();
    EXPECT_EQ(Frames(), frames + 1);
    CLoadingScreen::DrawPending();
    EXPECT_EQ(Frames(), frames + 1);
}

TEST_F(LoadingScreenTest, APendingBriefingIsShownOnceAndBeforeAPendingTextScreen)
{
    // The counters run on from earlier tests, so the checks compare with these starting values.
    const uint32_t briefings = GetBriefingShowCount();
    const uint32_t screens = GetTextScreenShowCount();
    EXPECT_EQ(CLoadingScreen::ShowPendingBriefing(), 0);
    int32_t owner = 0;
    // Asked for before the briefing and still shown after it: the kind of screen decides the
    // order, not the time of the request.
    CLoadingScreen::SetPendingTextScreen("Intro", nullptr, &owner);
    CLoadingScreen::SetPendingBriefing(u"Title", 3, nullptr, 4, "Brief1", "Brief2", u"Goal");
    ASSERT_EQ(CLoadingScreen::ShowPendingBriefing(), 1);
    EXPECT_EQ(GetBriefingShowCount(), briefings + 1);
    EXPECT_EQ(GetTextScreenShowCount(), screens);
    const SMissionBriefing& shown = GetShownBriefing();
    EXPECT_EQ(shown.text1, CWStr(u"Title"));
    EXPECT_EQ(shown.int1, 3);
    EXPECT_TRUE(shown.text2.IsEmpty());
    EXPECT_EQ(shown.int2, 4);
    EXPECT_EQ(shown.narrow1, CStr("Brief1"));
    EXPECT_EQ(shown.narrow2, CStr("Brief2"));
    EXPECT_EQ(shown.text3, CWStr(u"Goal"));
    // The text screen waits for the next call; a game start forgets what still waits.
    ASSERT_EQ(CLoadingScreen::ShowPendingBriefing(), 1);
    EXPECT_EQ(GetTextScreenShowCount(), screens + 1);
    EXPECT_EQ(GetShownTextScreen().narrow1, CStr("Intro"));
    EXPECT_EQ(GetShownTextScreen().object, &owner);
    EXPECT_EQ(CLoadingScreen::ShowPendingBriefing(), 0);
    CLoadingScreen::SetPendingBriefing(u"Late", 0, nullptr, 0, nullptr, nullptr, nullptr);
    CLoadingScreen::Reset();
    EXPECT_EQ(CLoadingScreen::ShowPendingBriefing(), 0);
    EXPECT_EQ(GetBriefingShowCount(), briefings + 1);
}

// A campaign that asks twice before its game starts gets the later briefing; the request to keep the screen up after
// the loads lasts until the next game start.
TEST_F(LoadingScreenTest, ALaterBriefingReplacesTheWaitingOneAndAGameStartForgetsTheKeepRequest)
{
    // One briefing can wait, not a queue of them. The second request replaces every field of the
    // first, and after it is shown the next call returns 0.
    CLoadingScreen::SetPendingBriefing(u"First", 0, nullptr, 0, "One.jpg", nullptr, u"1");
    CLoadingScreen::SetPendingBriefing(u"Second", 1, u"Quit", 0, "Two.jpg", "Horn", u"2");
    ASSERT_EQ(CLoadingScreen::ShowPendingBriefing(), 1);
    EXPECT_EQ(GetShownBriefing().text1, CWStr(u"Second"));
    EXPECT_EQ(GetShownBriefing().narrow1, CStr("Two.jpg"));
    EXPECT_EQ(GetShownBriefing().text3, CWStr(u"2"));
    EXPECT_EQ(CLoadingScreen::ShowPendingBriefing(), 0);

    EXPECT_EQ(CLoadingScreen::IsKeptAfterLoads(), 0);
    CLoadingScreen::SetKeepAfterLoads();
    EXPECT_EQ(CLoadingScreen::IsKeptAfterLoads(), 1);
    CLoadingScreen::Reset();
    EXPECT_EQ(CLoadingScreen::IsKeptAfterLoads(), 0);
}

} // namespace
