/*
 * Runs the loading screen from a single shared state: Show builds the dialog and picks its
 * background, the loaders move the bar through AdvanceProgress, and Close takes the dialog down
 * and restores the interface. The weights must be prepared before the stages advance, because each
 * advance adds its stage's weight to a running percentage. Changes to text, picture or bar end in
 * DrawScreen, which draws on the frame thread and otherwise leaves a flag that DrawPending picks
 * up in the main loop. Requests for a briefing or text screen wait here until ShowPendingBriefing
 * is called.
 */
#include "app/CLoadingScreen.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CInt4.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/ResourcePath.h"
#include "core/Translation.h"
#include "graphics/FrameRenderer.h"
#include "graphics/device/GraphDevice.h"
#include "ui/FrontEnd.h"
#include "ui/GameDialogs.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace
{

constexpr int32_t LayoutItem = 8;
constexpr int32_t LoadingStyleSet = 83;
constexpr int32_t BackgroundPattern = 5640;
constexpr int32_t ScreenIdLow = 37;
constexpr uint32_t InterfaceFlagRestored = 1u << 19;
// Also what ends the search in SetText when its lower bound can't move any further.
constexpr int32_t MaxCutSteps = 5;
const int32_t PictureControls[] = {1634, 24612, 27008};
const char DotsKey[] = "translateLoadingTooLongNameDots";

// Base weights of the stages: a saved game, a level.
constexpr float SavedGameBase[CLoadingScreen::Stages] = {1.0f, 1.5f, 0.7f, 1.0f, 2.0f, 0.4f, 1.0f,
                                                          0.8f, 1.0f, 0.7f, 0.5f, 1.9f, 0.5f};
// Stages 0, 5 and 6 are zero, so advancing them during a level load leaves the bar where it is.
constexpr float LevelBase[CLoadingScreen::Stages] = {0.0f, 1.5f, 0.7f, 1.0f, 2.8f, 0.0f, 0.0f,
                                                     0.8f, 1.0f, 0.7f, 0.5f, 1.5f, 1.8f};

// The flag is kept apart from the request, so a briefing whose texts are all empty still counts as
// pending.
struct SBriefing
{
    int32_t pending = 0;
    SMissionBriefing request;
};

struct STextScreen
{
    int32_t pending = 0;
    STextScreenRequest request;
};

struct SLoadingState
{
    CIfDialog* dialog = nullptr;
    int32_t loading = 0;
    // Result of ShowOverFirstLayout; when it is not zero, Close has to restore the interface.
    int32_t overLayout = 0;
    // Set when a background was chosen outside the front end; Close then calls
    // InterfaceAfterLoading.
    int32_t fromGame = 0;
    int32_t start1 = 0;
    int32_t start2 = 0;
    uint32_t drawCount = 0;
    // Percentage with its fraction, so that weights far below one still add up over many calls.
    float progress = 0;
    std::array<float, CLoadingScreen::Stages> weights{};
    int32_t weightsPrepared = 0;
    int32_t loadCount = 1;
    int32_t keepAfterLoads = 0;
    CStr pendingPicture;
    int32_t pictureFlag = 0;
    int32_t menuCloseRequest = 0;
    // Atomic because a loading thread sets it and the main loop takes it.
    std::atomic<int32_t> pendingDraw{0};
    std::thread::id frameThread;
    SBriefing briefing;
    STextScreen textScreen;
};

SLoadingState& State()
{
    static SLoadingState state;
    return state;
}

bool OnFrameThread()
{
    // A default thread id stands for no thread set, and then every caller may draw.
    const SLoadingState& state = State();
    return state.frameThread == std::thread::id() || state.frameThread == std::this_thread::get_id();
}

// The picture controls are drawn again after the first frame of the screen (full screen) or with it (a window).
void RefreshAfterFirstFrame()
{
    SLoadingState& state = State();
    const bool fullScreen = GraphDevice().fullScreen != 0;
    // The count is read before it is raised below, so a window refreshes on the first call and
    // full screen on the second.
    if (state.dialog != nullptr && state.drawCount == (fullScreen ? 1u : 0u))
    {
        for (int32_t number : PictureControls)
        {
            if (CIfControl* control = state.dialog->GetControl(number))
                control->Refresh();
        }
    }
    ++state.drawCount;
}

// The screen drawn at once: the first frame as a loading frame, the later ones as ordinary frames. Another thread
// leaves the frame to the main loop.
void DrawScreen(bool loadingFrame)
{
    SLoadingState& state = State();
    if (state.dialog == nullptr)
        return;
    if (!OnFrameThread())
    {
        // Just a flag: several requests before the next main loop frame become one drawing, which
        // shows the latest text and progress.
        state.pendingDraw = 1;
        return;
    }
    state.pendingDraw = 0;
    // The first frame has to be a loading frame even if the caller asked for an update, as happens
    // when Show put off the drawing.
    if (loadingFrame || state.drawCount == 0)
        GraphDrawLoadingFrame(1, state.dialog, state.loading, state.overLayout);
    else
        GraphDrawLoadingUpdate();
    RefreshAfterFirstFrame();
}

bool Fits(const CIfControl& control, const CWStr& text)
{
    const std::vector<CIfFont*>& fonts = InterfaceStyleData().fonts;
    const int32_t index = control.GetFont();
    // A font index outside the table is measured with a null font.
    CIfFont* font = index >= 0 && static_cast<size_t>(index) < fonts.size() ? fonts[index] : nullptr;
    return TextSizeWidth(MeasureMarkupText(text.c_str(), CaptionFormat::Tags, font, 0)) <= control.GetWidth();
}

// The background of the loading screen; false when the screen is drawn later (the front end's own picture).
bool ChooseBackground(int32_t picture)
{
    SLoadingState& state = State();
    const int32_t gameState = g_nGameState;
    // No background is chosen in the editor, over a menu scene, or when a running game asks for no
    // picture; the screen is then drawn at once.
    if (!(picture != 0 || gameState == GameStateFrontEnd) || gameState == GameStateEditor || g_bMenuScene != 0)
        return true;
    CStr name;
    int32_t id = -1;
    bool drawNow = true;
    // A name given through SetPicture goes before the screen's own picture. It may be the key of a
    // link or, when no link is found, the file name itself.
    if (!state.pendingPicture.IsEmpty())
    {
        const char* link = FindBackgroundLink(state.pendingPicture);
        name = link != nullptr ? link : state.pendingPicture.c_str();
    }
    else
    {
        const uint32_t screen = GetFrontEndScreenWord();
        // The second byte of the screen word selects the picture: 0x0305 gives 3 * 256 + 37 = 805.
        // A linked file with that id is tried first, then a resource; in the front end the last
        // resort is the low word itself, here 773, and the drawing is put off.
        const int32_t screenId = static_cast<int32_t>((screen >> 8) & 0xFF) * 256 + ScreenIdLow;
        if (const char* link = FindBackgroundLinkById(screenId); link != nullptr && GetFileTimeOf(link) != 0)
            name = link;
        else if (GetResourceFileTime(BackgroundPattern, nullptr, screenId) != 0)
            id = screenId;
        else if (gameState == GameStateFrontEnd)
        {
            id = static_cast<int32_t>(screen & 0xFFFF);
            drawNow = false;
        }
    }
    if (name.IsEmpty() && id < 0)
        return drawNow;
    state.fromGame = gameState != GameStateFrontEnd ? 1 : 0;
    if (!name.IsEmpty())
        state.dialog->AddPictureFile(name);
    else
        state.dialog->AddBackgroundPicture(id);
    return drawNow;
}

// Clears fromGame as well, so when Close runs this for a pending request it no longer calls
// InterfaceAfterLoading.
void CloseMenus()
{
    SLoadingState& state = State();
    state.menuCloseRequest = 0;
    state.fromGame = 0;
    ClosePlayerListDialog(1);
    CloseMenuDialogs();
    CloseMenuPages(1, 1);
    CloseMenuWindows();
}

// Shares of the active stages: their base weights scaled to the total.
std::array<float, CLoadingScreen::Stages> Shares(const float* base, float total)
{
    std::array<float, CLoadingScreen::Stages> shares{};
    float sum = 0;
    for (int32_t stage = 0; stage < CLoadingScreen::Stages; ++stage)
        sum += base[stage];
    // With no active stage there is nothing to divide by, and all shares stay zero.
    if (sum <= 0)
        return shares;
    // A stage with base zero gets nothing and the others grow to fill the total. The saved game
    // weights add up to 13, so stage 4 gets 2 * 100 / 13, about 15.4; without stage 1 the sum is
    // 11.5 and it gets about 17.4.
    for (int32_t stage = 0; stage < CLoadingScreen::Stages; ++stage)
        shares[static_cast<size_t>(stage)] = base[stage] * total / sum;
    return shares;
}

} // namespace

void CLoadingScreen::SetFrameThread(std::thread::id thread)
{
    State().frameThread = thread;
}

int32_t CLoadingScreen::Show(const CWStr& name, int32_t second, int32_t picture, int32_t compact)
{
    SLoadingState& state = State();
    CloseMenuWindows();
    state.loading = 1;
    const bool compactScene = compact != 0 && g_bMenuScene != 0;
    CIfDialog* dialog = CIfDialog::CIfDialogFromTemplate(compactScene ? CompactTemplate : LoadingTemplate,
                                                         GetStyleSetCount() > LoadingStyleSet ? LoadingStyleSet : -1);
    // A screen that is still up is replaced: its dialog is released once the new one has been
    // created.
    if (state.dialog != nullptr)
        state.dialog->Release();
    state.dialog = dialog;
    if (dialog == nullptr)
        return 1;
    state.pictureFlag = picture;
    // Must come before the pending name is emptied, which makes that name count for one screen
    // only.
    const bool drawNow = ChooseBackground(picture);
    state.pendingPicture.Empty();
    if (!compactScene)
    {
        dialog->CreateLayoutItem(LayoutItem);
        state.overLayout = ShowOverFirstLayout(dialog);
        if (state.overLayout == 0)
            dialog->Show();
    }
    // When this is set, Redraw repeats the whole loading frame and ignores the name it is given.
    state.start1 = second != 0 ? 1 : 0;
    state.start2 = second;
    if (CIfProgress* progress = dialog->GetProgress(ProgressControl))
        progress->SetRange(0, 100);
    SetText(name);
    // Otherwise the first frame comes with a later SetPicture, SetProgress or Redraw.
    if (drawNow)
        DrawScreen(true);
    state.progress = 0;
    return 1;
}

void CLoadingScreen::Redraw(const CWStr& name)
{
    SLoadingState& state = State();
    if (state.dialog == nullptr)
        return;
    if (state.start1 == 0)
    {
        SetText(name);
        DrawScreen(false);
    }
    else
    {
        DrawScreen(true);
    }
}

void CLoadingScreen::SetText(const CWStr& name)
{
    SLoadingState& state = State();
    CIfControl* control = state.dialog != nullptr ? state.dialog->GetControl(NameControl) : nullptr;
    if (control == nullptr)
        return;
    // Measured as a whole first, so a name that fits never gets the dots.
    if (Fits(*control, name))
    {
        control->SetText(name);
        return;
    }
    CWStr suffix;
    if (TranslateOrEmpty(suffix, DotsKey) == 0 || suffix.IsEmpty())
        suffix = u"...";
    const auto prefix = [&name](int32_t length) { return CWStr(name.c_str(), length); };
    int32_t low = 0;
    int32_t high = std::max(0, static_cast<int32_t>(name.GetLength()) - 1);
    // Halves the range between a length taken to fit and one that doesn't. For 40 characters of
    // which 25 fit with the dots, the middles are 19, 29, 24, 26 and 25, leaving 25 and 26 and a
    // cut at 25. Once the bounds are neighbours the middle equals the lower one, so a fitting text
    // changes nothing more and the step limit ends the loop.
    for (int32_t step = 0; step < MaxCutSteps && low < high; ++step)
    {
        const int32_t middle = (low + high) / 2;
        if (Fits(*control, prefix(middle) + suffix))
            low = middle;
        else
            high = middle;
    }
    control->SetText(prefix((low + high) / 2) + suffix);
}

int32_t CLoadingScreen::IsShown()
{
    return State().dialog != nullptr ? 1 : 0;
}

void CLoadingScreen::Close()
{
    SLoadingState& state = State();
    if (state.dialog == nullptr)
        return;
    // Another thread must not draw, so it skips the closing frame but still takes the dialog down.
    if (OnFrameThread())
        GraphDrawLoadingFrame(0, nullptr, 0, 0);
    // The frame opened the dialog modal: it leaves the desktop and gives the focus back, or the game behind it would
    // stay covered by a dialog nobody sees.
    CIfDesktop::RemoveWindow(state.dialog);
    state.dialog->Close();
    state.dialog->Release();
    state.dialog = nullptr;
    // Drops a drawing that a loading thread asked for, since its dialog is gone.
    state.pendingDraw = 0;
    state.start1 = 0;
    state.start2 = 0;
    state.progress = 0;
    state.weightsPrepared = 0;
    state.drawCount = 0;
    state.loadCount = 1;
    // Has to be tested before overLayout is cleared below.
    if (state.overLayout != 0)
    {
        InterfaceRestoreAfterLoading(0, 1, 0);
        SetInterfaceFlagBits(InterfaceFlagRestored);
    }
    state.loading = 0;
    state.overLayout = 0;
    if (state.menuCloseRequest != 0)
        CloseMenus();
    if (state.fromGame != 0)
    {
        state.fromGame = 0;
        InterfaceAfterLoading();
    }
}

int32_t CLoadingScreen::SetLoadCount(int32_t count)
{
    SLoadingState& state = State();
    state.loadCount = count;
    // Lets the next PrepareLevelWeights compute again, so the count must be set before the weights
    // are prepared.
    state.weightsPrepared = 0;
    return count;
}

void CLoadingScreen::SetKeepAfterLoads()
{
    // Close neither reads nor clears this; it lasts until Reset.
    State().keepAfterLoads = 1;
}

int32_t CLoadingScreen::IsKeptAfterLoads()
{
    return State().keepAfterLoads;
}

void CLoadingScreen::RequestMenuClose()
{
    State().menuCloseRequest = 1;
}

int32_t CLoadingScreen::IsMenuCloseRequested()
{
    return State().menuCloseRequest;
}

void CLoadingScreen::CloseMenusIfRequested(int32_t force)
{
    if (State().menuCloseRequest != 0 || force != 0)
        CloseMenus();
}

void CLoadingScreen::SetPicture(const char* name)
{
    SLoadingState& state = State();
    // Before Show the name is stored for ChooseBackground, and null clears an earlier one. With
    // the dialog up, a picture is added only in the front end and only if Show was asked for one.
    if (state.dialog == nullptr)
    {
        state.pendingPicture = name != nullptr ? name : "";
        return;
    }
    if (g_nGameState == GameStateFrontEnd && state.pictureFlag != 0 && name != nullptr)
    {
        state.dialog->AddPictureFile(name);
        DrawScreen(false);
    }
}

void CLoadingScreen::SetProgress(int32_t percent)
{
    SLoadingState& state = State();
    CIfProgress* progress = state.dialog != nullptr ? state.dialog->GetProgress(ProgressControl) : nullptr;
    if (progress == nullptr)
        return;
    // A zero from SetPos skips the drawing, except while the screen has not been drawn at all. The
    // running percentage of AdvanceProgress is not changed here.
    if (progress->SetPos(percent) == 0 && state.drawCount > 0)
        return;
    DrawScreen(false);
}

void CLoadingScreen::PrepareLoadWeights(int32_t, int32_t count, const CInt4* rects, int32_t rectCount,
                                        int32_t objectCount, int32_t terrainLoaded)
{
    SLoadingState& state = State();
    float cells = 0;
    // Sides are counted in units of four: a rectangle of 64 by 128 gives 16 * 32 = 512 cells. Null
    // rects leave the sum at zero.
    for (int32_t i = 0; rects != nullptr && i < rectCount; ++i)
        cells += static_cast<float>(((rects[i].right - rects[i].left) >> 2) * ((rects[i].bottom - rects[i].top) >> 2));
    // These three are divisors below; if one is zero, the earlier weights and progress stay as
    // they are.
    if (cells == 0 || objectCount == 0 || count == 0)
        return;
    state.weights.fill(0);
    float base[Stages];
    std::copy(std::begin(SavedGameBase), std::end(SavedGameBase), base);
    if (g_nGameState == GameStateFrontEnd)
        base[0] = 0;
    if (terrainLoaded != 0)
        base[1] = 0;
    const auto share = Shares(base, 100.0f);
    const auto n = static_cast<float>(count);
    const auto m = static_cast<float>(objectCount);
    auto& w = state.weights;
    // Each share is divided by the number of steps expected for its stage. With 512 cells stage 4
    // adds about 15.4 / 512 = 0.03 per call; a further factor of 0.5 means two calls per unit use
    // up the share.
    w = {share[0],           share[1],           share[2] / n,       share[3] / n,      share[4] / cells,
         share[5] / m,       share[6] / cells * 0.5f, share[7] / n, share[8] / n * 0.5f, share[9] / n * 0.5f,
         share[10] / n,      share[11] / n,      share[12]};
    state.progress = 0;
}

void CLoadingScreen::PrepareLevelWeights(int32_t, int32_t terrainLoaded)
{
    SLoadingState& state = State();
    // Computed once for a sequence of loads, so later levels carry the bar on instead of starting
    // it again. SetLoadCount and Close allow a new computation.
    if (state.weightsPrepared != 0)
        return;
    state.weightsPrepared = 1;
    state.weights.fill(0);
    const float n = static_cast<float>(std::max(state.loadCount, 1));
    float base[Stages];
    std::copy(std::begin(LevelBase), std::end(LevelBase), base);
    if (terrainLoaded != 0)
        base[1] = 0;
    if (g_bRPGGame == 0)
        base[12] = 0;
    // The shares add up to 100 less the number of loads, so 97 for three loads.
    const auto share = Shares(base, 100.0f - n);
    float worlds = 0;
    if (terrainLoaded == 0)
    {
        for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
            worlds += CGame::GetWorld(slot) != nullptr ? 1.0f : 0.0f;
    }
    auto& w = state.weights;
    w[1] = share[1];
    w[12] = share[12];
    // Repeated for every load, hence divided by the load count; stages 1 and 12 keep their whole
    // share for a single call.
    for (int32_t stage : {2, 3, 4, 7})
        w[static_cast<size_t>(stage)] = share[static_cast<size_t>(stage)] / n;
    // With one load, two worlds, terrain still to load and stage 12 off, stage 8 has a share of 99
    // / 10.5, about 9.43, and adds 9.43 / 8 = 1.18 per call. The count is at least 1, so the
    // divisor can't be zero.
    for (int32_t stage : {8, 9})
        w[static_cast<size_t>(stage)] = share[static_cast<size_t>(stage)] / (2 * worlds + 4 * n);
    for (int32_t stage : {10, 11})
        w[static_cast<size_t>(stage)] = share[static_cast<size_t>(stage)] / (worlds + 2 * n);
    state.progress = 0;
}

void CLoadingScreen::AdvanceProgress(int32_t stage)
{
    SLoadingState& state = State();
    if (state.dialog == nullptr || stage < 0 || stage >= Stages)
        return;
    const auto before = static_cast<int32_t>(state.progress);
    state.progress += state.weights[static_cast<size_t>(stage)];
    const auto after = static_cast<int32_t>(state.progress);
    // Draws only when the whole percentage changes: with a weight of 0.4 the sums 0.4 and 0.8 draw
    // nothing and 1.2 sets the bar to 1. The sum may pass 100; only the value given to the bar is
    // capped.
    if (after != before)
        SetProgress(std::min(after, 100));
}

// Leaves the dialog, weights and progress alone, so a screen that is up stays up.
void CLoadingScreen::Reset()
{
    SLoadingState& state = State();
    state.pendingPicture.Empty();
    state.menuCloseRequest = 0;
    state.fromGame = 0;
    state.keepAfterLoads = 0;
    state.briefing = SBriefing();
    state.textScreen = STextScreen();
}

void CLoadingScreen::DrawPending()
{
    SLoadingState& state = State();
    // The flag is taken and cleared in one step, even if no dialog is left to draw.
    if (state.pendingDraw.exchange(0) != 0 && state.dialog != nullptr && OnFrameThread())
        DrawScreen(false);
}

void CLoadingScreen::SetPendingBriefing(const char16_t* text1, int32_t int1, const char16_t* text2, int32_t int2,
                                        const char* narrow1, const char* narrow2, const char16_t* text3)
{
    // One slot only: a newer briefing replaces one not yet shown.
    SBriefing& briefing = State().briefing;
    briefing.pending = 1;
    SMissionBriefing& request = briefing.request;
    request.text1 = text1 != nullptr ? text1 : u"";
    request.text2 = text2 != nullptr ? text2 : u"";
    request.text3 = text3 != nullptr ? text3 : u"";
    request.int1 = int1;
    request.int2 = int2;
    request.narrow1 = narrow1 != nullptr ? narrow1 : "";
    request.narrow2 = narrow2 != nullptr ? narrow2 : "";
}

void CLoadingScreen::SetPendingTextScreen(const char* narrow1, const char* narrow2, void* object)
{
    STextScreen& screen = State().textScreen;
    screen.pending = 1;
    screen.request.narrow1 = narrow1 != nullptr ? narrow1 : "";
    screen.request.narrow2 = narrow2 != nullptr ? narrow2 : "";
    // Kept as a bare pointer, so the object has to live until the text screen has been shown.
    screen.request.object = object;
}

int32_t CLoadingScreen::ShowPendingBriefing()
{
    SLoadingState& state = State();
    if (state.briefing.pending != 0)
    {
        const SMissionBriefing request = std::move(state.briefing.request);
        // Cleared before showing, so a request made while the briefing is shown is kept for the
        // next call. A pending text screen also waits for that call, as one call shows one
        // request.
        state.briefing = SBriefing();
        ShowMissionBriefing(request);
        return 1;
    }
    if (state.textScreen.pending != 0)
    {
        const STextScreenRequest request = std::move(state.textScreen.request);
        state.textScreen = STextScreen();
        ShowTextScreen(request);
        return 1;
    }
    return 0;
}

void CLoadingScreen::SetWeight(int32_t stage, float weight)
{
    // A stage outside 0..12 is ignored; the next preparation of weights overwrites a value set
    // here.
    if (stage >= 0 && stage < Stages)
        State().weights[static_cast<size_t>(stage)] = weight;
}

float CLoadingScreen::GetProgress()
{
    return State().progress;
}

float CLoadingScreen::GetWeight(int32_t stage)
{
    return stage >= 0 && stage < Stages ? State().weights[static_cast<size_t>(stage)] : 0.0f;
}

CIfDialog* CLoadingScreen::GetDialog()
{
    // Null while no screen is up; the screen keeps its own reference and releases it in Close.
    return State().dialog;
}

uint32_t CLoadingScreen::GetDrawCount()
{
    return State().drawCount;
}
