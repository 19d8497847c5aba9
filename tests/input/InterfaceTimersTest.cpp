#include "ui/InterfaceTimers.h"

#include "app/state/GameFlowValues.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceOverlay.h"
#include "ui/InterfaceSavedState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace interface_timers_test
{

constexpr uint32_t Bit(int32_t n)
{
    return 1u << n;
}

uint32_t g_tick = 0;
std::vector<std::string> g_log;

void Note(const std::string& what)
{
    g_log.push_back(what);
}

class TalkController : public CInterfaceController
{
public:
    void ReportTalkLayout(int32_t value) override { Note("report " + std::to_string(value)); }
};

// The drawing entries the overlay uses, noted.
void NoteRect(float x0, float x1, float y0, float y1, float, float, float, float, uint32_t color, float)
{
    Note("rect " + std::to_string(static_cast<int32_t>(x0)) + " " + std::to_string(static_cast<int32_t>(x1)) + " " +
         std::to_string(static_cast<int32_t>(y0)) + " " + std::to_string(static_cast<int32_t>(y1)) + " " +
         std::to_string(color));
}

void NoteTexturing(int32_t on)
{
    Note("texturing " + std::to_string(on));
}

void NoteTriangle(const GraphTriangleVertex* corners, int32_t)
{
    Note("triangle " + std::to_string(static_cast<int32_t>(corners[0].x)) + " " +
         std::to_string(static_cast<int32_t>(corners[0].y)));
}

class InterfaceTimersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetInterfaceState();
        ResetProjection();
        g_tick = 1000;
        g_log.clear();
        GraphicsHooks hooks;
        hooks.getInterfaceTick = []
        {
            return g_tick;
        };
        SetGraphicsHooks(hooks);
        UiHooks ui;
        ui.removeOldestScreenMessage = []
        {
            Note("remove message");
        };
        ui.playStateMusic = [](int32_t page)
        {
            Note("music " + std::to_string(page));
        };
        ui.saveGame = [](const char* name, const char16_t*)
        {
            Note(std::string("save ") + name);
            return 1;
        };
        SetUiHooks(ui);
        SetInterfaceController(&controller);
        savedDriver = GraphDriver;
        m_savedOutputTime = InterfaceOptions().outputTime;
        m_savedState = g_nGameState;
        GetInterfaceState().mode = 0;
        GetInterfaceState().width = 640;
        GetInterfaceState().height = 400;
    }

    void TearDown() override
    {
        GraphDriver = savedDriver;
        GraphTextureResetState();
        SetCompassTexture(nullptr);
        SetCompassBox({});
        InterfaceOptions().outputTime = m_savedOutputTime;
        g_nGameState = m_savedState;
        SetUiHooks({});
        SetGraphicsHooks({});
        ResetInterfaceState();
        ResetProjection();
        CProjection::SetGameState(m_savedState);
    }

    static uint32_t& Flags() { return GetInterfaceState().flags; }
    static InterfaceSavedValues& Values() { return GetInterfaceSavedValues(); }

    TalkController controller;
    GraphDriverTable savedDriver{};

private:
    int32_t m_savedOutputTime = 0;
    int32_t m_savedState = 0;
};

// How far the borders are in: sliding in after the delay, shown at once without animation, sliding out and finished.
TEST_F(InterfaceTimersTest, TalkBordersSlideByTheirDelayAndDuration)
{
    struct Case
    {
        const char* name;
        bool in;
        int32_t start;
        int32_t delay;
        int32_t duration;
        uint32_t tick;
        bool shown;
        float factor;
        bool finished;
    };
    const Case cases[] = {
        {"in, waiting for the delay", true, 100, 5, 20, 104, false, 0.0f, false},
        {"in, starting", true, 100, 5, 20, 105, true, 0.0f, false},
        {"in, half way", true, 100, 5, 20, 115, true, 0.5f, false},
        {"in, past the end", true, 100, 5, 20, 200, true, 1.0f, false},
        {"in, no animation", true, 0, 0, 0, 7, true, 1.0f, false},
        {"in, no duration", true, 100, 0, 0, 100, true, 1.0f, false},
        {"out, a quarter", false, 100, 0, 20, 105, true, 0.75f, false},
        {"out, finished", false, 100, 0, 20, 120, false, 0.0f, true},
        {"out, nothing animating", false, 0, 0, 20, 105, false, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Flags() = c.in ? Flags() | Bit(11) : Flags() & ~Bit(11);
        Values().borderStart = c.start;
        Values().borderDelay = c.delay;
        Values().borderDuration = c.duration;
        const TalkBorderState state = TalkBorders(c.tick);
        EXPECT_EQ(state.shown, c.shown);
        EXPECT_FLOAT_EQ(state.factor, c.factor);
        EXPECT_EQ(state.finished, c.finished);
    }
}

// Borders with neither delay nor duration stand at full height at once with no start stamp; the talk area lies
// between them, and is the whole screen once they are out.
TEST_F(InterfaceTimersTest, BordersWithoutAnimationStandAtOnceAndBoundTheTalkArea)
{
    ShowInterfaceBorders(1, 10, 25, 0xFF000000u, 0xFF102030u, 0, 0);
    EXPECT_NE(Flags() & Bit(11), 0u);
    EXPECT_EQ(Values().borderStart, 0);
    const CViewRect area = GetTalkArea();
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.right, 640);
    EXPECT_EQ(area.top, 40);
    EXPECT_EQ(area.bottom, 300);

    GraphDriver.GraphDrawRect = &NoteRect;
    GraphDriver.GraphTextureEnable = &NoteTexturing;
    DrawGameInterface();
    const std::vector<std::string> drawn = {"texturing 0", "rect -1 641 -1 40 4278190080",
                                            "rect -1 641 300 401 4279246896", "texturing 1"};
    EXPECT_EQ(g_log, drawn);

    // Out with a slide of 20 ticks: shown until it ends, then the start stamp goes at the next drawing.
    ShowInterfaceBorders(0, 10, 25, 0xFF000000u, 0xFF102030u, 0, 20);
    EXPECT_EQ(Values().borderStart, 1000);
    g_tick = 1010;
    EXPECT_EQ(GetTalkArea().top, 20);
    g_tick = 1020;
    g_log.clear();
    DrawGameInterface();
    EXPECT_EQ(Values().borderStart, 0);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(GetTalkArea().top, 0);
    EXPECT_EQ(GetTalkArea().bottom, 400);
}

// The compass turns with the current view's camera in its square at the main view's top right corner, and stays away
// while it is switched off, the cameras are suspended or the mission leaves it out.
TEST_F(InterfaceTimersTest, TheCompassDrawsInTheMainViewsCorner)
{
    CProjection::SetGameState(0);
    const int32_t camera = CProjection::AddCamera();
    const int32_t view = CProjection::AddView();
    CProjection::SetViewCamera(view, camera);
    CProjection::GetView(view)->rect = {0, 0, 640, 400};
    CProjection::SetViewActive(view, 1);
    CProjection::SelectView(view);
    SetCompassTexture(TextureCreate(16, 16, 1, 0, nullptr, -1));
    const CViewRect box = GetCompassBox();
    EXPECT_EQ(box.left, 600);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 640);
    EXPECT_EQ(box.bottom, 40);

    GraphDriver.GraphDrawTriangleFog = &NoteTriangle;
    GraphDriver.GraphDrawRect = &NoteRect;
    CProjection::GetCurrentCamera().yawByte = 32; // the compass stands upright
    DrawGameInterface();
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "triangle 600 0");

    static uint32_t options = 0;
    UiHooks ui = GetUiHooks();
    ui.missionInterfaceOptions = []
    {
        return options;
    };
    SetUiHooks(ui);
    struct Case
    {
        const char* name;
        uint32_t flags;
        uint32_t options;
        int32_t mode;
    };
    const Case hidden[] = {
        {"compass off", InterfaceFlag::Initial & ~InterfaceFlag::ShowCompass, 0, 0},
        {"cameras suspended", InterfaceFlag::Initial | Bit(30), 0, 0},
        {"mission option", InterfaceFlag::Initial, 0x800000, 0},
        {"front end", InterfaceFlag::Initial, 0, InterfaceMode::FrontEnd},
    };
    for (const Case& c : hidden)
    {
        SCOPED_TRACE(c.name);
        g_log.clear();
        Flags() = c.flags;
        options = c.options;
        GetInterfaceState().mode = c.mode;
        DrawGameInterface();
        EXPECT_TRUE(g_log.empty());
    }
}

// Entering the talk layout with the panels shown: the panels go first, then the interface and the borders, and once
// the borders are in the local player hears it; leaving waits for the slide-out and gives the panels back first.
TEST_F(InterfaceTimersTest, TheTalkLayoutEntersAndLeavesInPhases)
{
    Flags() |= Bit(4) | Bit(26) | Bit(14) | InterfaceFlag::Disabled | InterfaceFlag::NoCameraMovement;
    Values().topBorderPercent = 12;
    Values().topBorderColour = 0xFF000000u;
    StepTalkMode();
    EXPECT_EQ(Flags() & Bit(4), 0u);
    EXPECT_EQ(Flags() & Bit(12), 0u);
    StepTalkMode();
    EXPECT_NE(Flags() & Bit(12), 0u);
    EXPECT_NE(Flags() & Bit(11), 0u);
    EXPECT_EQ(Values().borderStart, 1000);
    EXPECT_EQ(Values().borderDuration, 20);
    g_tick = 1021;
    StepTalkMode();
    EXPECT_TRUE(g_log.empty());
    g_tick = 1022;
    StepTalkMode();
    EXPECT_EQ(g_log, std::vector<std::string>{"report 1"});
    EXPECT_EQ(Flags() & Bit(26), 0u);

    // Leaving, with the panels to restore and a slide-out of 20 ticks.
    g_log.clear();
    Flags() = (Flags() & ~Bit(11)) | Bit(27) | Bit(10);
    Values().borderStart = 1030;
    g_tick = 1050;
    StepTalkMode();
    EXPECT_NE(Flags() & Bit(12), 0u);
    g_tick = 1051;
    StepTalkMode();
    EXPECT_EQ(Flags() & Bit(12), 0u);
    EXPECT_NE(Flags() & Bit(4), 0u);
    EXPECT_TRUE(g_log.empty());
    StepTalkMode();
    EXPECT_EQ(g_log, std::vector<std::string>{"report 0"});
    EXPECT_EQ(Flags() & (Bit(10) | Bit(14) | Bit(23) | Bit(24) | Bit(27)), 0u);
    EXPECT_NE(Flags() & Bit(4), 0u);
}

// Entering hides the panels first (the borders come in the next steps) or, without panels, the interface and the
// borders at once; leaving slides the borders out (3 ticks in the preview mode) and reports once they are gone.
TEST_F(InterfaceTimersTest, PrepareToTalkStartsEitherPhaseAndTheStepFinishesIt)
{
    constexpr uint32_t Talking = Bit(14) | InterfaceFlag::Disabled | InterfaceFlag::NoCameraMovement;
    const struct
    {
        const char* label;
        bool panels;
        int32_t preview;
        uint32_t flagsAfterEnter;
        int32_t startAfterEnter;
        int32_t stepsToHide;
        int32_t slideOut;
    } cases[] = {
        {"panels shown", true, 0, Bit(26) | Bit(10) | Talking, 0, 1, 20},
        {"no panels", false, 0, Bit(26) | Bit(11) | Bit(12) | Talking, 1000, 0, 20},
        {"preview mode", false, 1, Bit(26) | Bit(11) | Bit(12) | Talking, 1000, 0, 3},
    };
    for (const auto& c : cases)
    {
        ResetInterfaceState();
        SetInterfaceController(&controller);
        GetInterfaceState().mode = 0;
        GetInterfaceState().height = 400;
        g_bPreviewMode = c.preview;
        g_tick = 1000;
        g_log.clear();
        Flags() = c.panels ? Bit(4) : 0u;
        Values().delayedPanels = 1;
        PrepareToTalk(1, 10, 15, 0xFF102030u);
        EXPECT_EQ(Flags(), c.flagsAfterEnter) << c.label;
        EXPECT_EQ(Values().borderStart, c.startAfterEnter) << c.label;
        EXPECT_EQ(Values().delayedPanels.has_value(), !c.panels) << c.label;
        for (int32_t step = 0; step < c.stepsToHide; ++step)
            StepTalkMode();
        EXPECT_NE(Flags() & Bit(12), 0u) << c.label;
        EXPECT_NE(Flags() & Bit(11), 0u) << c.label;
        EXPECT_EQ(Values().bottomBorderColour, 0xFF102030u) << c.label;
        g_tick = 1021;
        StepTalkMode();
        EXPECT_TRUE(g_log.empty()) << c.label << ": ready after duration + 1 ticks";
        g_tick = 1022;
        StepTalkMode();
        EXPECT_EQ(g_log, std::vector<std::string>{"report 1"}) << c.label;
        EXPECT_EQ(GetTalkArea().top, 40) << c.label;
        EXPECT_EQ(GetTalkArea().bottom, 340) << c.label;

        g_log.clear();
        g_tick = 1100;
        PrepareToTalk(0, 10, 15, 0xFF405060u);
        EXPECT_EQ(Flags() & (Bit(26) | Bit(27) | Bit(11)), Bit(27)) << c.label;
        EXPECT_EQ(Values().borderDuration, c.slideOut) << c.label;
        g_tick = 1100 + static_cast<uint32_t>(c.slideOut);
        StepTalkMode();
        EXPECT_NE(Flags() & Bit(12), 0u) << c.label << ": the slide-out still runs";
        g_tick += 1;
        StepTalkMode();
        EXPECT_EQ(Flags() & Bit(12), 0u) << c.label;
        if (c.panels)
        {
            EXPECT_NE(Flags() & Bit(4), 0u) << c.label << ": the panels come back before the talk ends";
            EXPECT_TRUE(g_log.empty()) << c.label;
            StepTalkMode();
        }
        EXPECT_EQ(g_log, std::vector<std::string>{"report 0"}) << c.label;
        EXPECT_EQ(Flags() & (Bit(10) | Talking | Bit(27)), 0u) << c.label;
    }
    g_bPreviewMode = 0;
}

// Delayed requests act once their delay has passed; a request with delay 0 acts at once and cancels nothing else.
TEST_F(InterfaceTimersTest, DelayedRequestsWaitTheirTicks)
{
    ShowInterfacePanelsDelayed(1, 5);
    ShowGameInterfaceDelayed(1, 0);
    EXPECT_NE(Flags() & Bit(12), 0u);
    ASSERT_TRUE(Values().delayedPanels.has_value());
    ShowGameInterfaceDelayed(0, 3);
    g_tick = 1002;
    StepDelayedWork();
    EXPECT_NE(Flags() & Bit(12), 0u);
    EXPECT_EQ(Flags() & Bit(4), 0u);
    g_tick = 1003;
    StepDelayedWork();
    EXPECT_EQ(Flags() & Bit(12), 0u);
    EXPECT_EQ(Flags() & Bit(4), 0u);
    g_tick = 1005;
    StepDelayedWork();
    EXPECT_NE(Flags() & Bit(4), 0u);
    EXPECT_FALSE(Values().delayedPanels.has_value());
    EXPECT_FALSE(Values().delayedInterface.has_value());

    // Panels with delay 0 cancel a pending panels request.
    ShowInterfacePanelsDelayed(0, 4);
    ShowInterfacePanelsDelayed(1, 0);
    g_tick = 1100;
    StepDelayedWork();
    EXPECT_NE(Flags() & Bit(4), 0u);
}

// The Objectives button blinks every ten ticks; messages scroll once per tick at multiples of the output time (never
// with a time of 0); the front end's music starts when its countdown runs out.
TEST_F(InterfaceTimersTest, BlinkMessagesAndMusicFollowTheTicks)
{
    Values().objectivesBlinkStamp = 1000;
    g_tick = 1009;
    StepObjectivesBlink();
    EXPECT_FALSE(Values().objectivesChecked);
    g_tick = 1010;
    StepObjectivesBlink();
    EXPECT_TRUE(Values().objectivesChecked);
    EXPECT_EQ(Values().objectivesBlinkStamp, 1010u);

    InterfaceOptions().outputTime = 5;
    for (uint32_t tick : {1004u, 1005u, 1005u, 1006u, 1010u})
    {
        g_tick = tick;
        StepMessagesAndMusic();
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"remove message", "remove message"}));
    g_log.clear();
    InterfaceOptions().outputTime = 0;
    g_tick = 1020;
    StepMessagesAndMusic();
    EXPECT_TRUE(g_log.empty());

    GetInterfaceState().musicCountdown = 2;
    StepMessagesAndMusic();
    EXPECT_TRUE(g_log.empty());
    StepMessagesAndMusic();
    StepMessagesAndMusic();
    EXPECT_EQ(g_log, std::vector<std::string>{"music 0"});
}

// The console's save is made two steps later, not in the front end, and forgotten either way.
TEST_F(InterfaceTimersTest, TheDeferredSaveWaitsTwoStepsAndNeverRunsInTheFrontEnd)
{
    g_nGameState = 0;
    SetPendingConsoleSave("slot1", u"first");
    StepDelayedWork();
    EXPECT_TRUE(g_log.empty());
    StepDelayedWork();
    EXPECT_EQ(g_log, std::vector<std::string>{"save slot1"});
    EXPECT_TRUE(GetInterfaceState().deferredSaveName.empty());
    EXPECT_TRUE(GetInterfaceState().deferredSaveDescription.empty());
    StepDelayedWork();
    EXPECT_EQ(g_log.size(), 1u);

    g_log.clear();
    g_nGameState = 4;
    SetPendingConsoleSave("slot2", u"second");
    StepDelayedWork();
    StepDelayedWork();
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(GetInterfaceState().deferredSaveName.empty());
}

} // namespace interface_timers_test
