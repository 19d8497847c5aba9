// The natives that direct a scene: the global camera, view and interface natives of campaign and mission scripts,
// and the player's talk, camera and interface natives, which act only for the player played on this machine.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "app/state/ShellHooks.h"
#include "core/CHashStream.h"
#include "core/CObjectArchive.h"
#include "core/Format.h"
#include "core/Translation.h"
#include "core/Utf8Text.h"
#include "objects/CGeneric.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/state/GameFixture.h"
#include "tests/support/FakeMissionInterface.h"
#include "tests/support/GuestNativeCalls.h"
#include "tests/support/TraceLogCapture.h"
#include "tests/support/TranslationTexts.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace scenenativestest
{
namespace
{

// Script angles count 256 to a full turn, so an expected angle in radians is units * Pi / 128: 64
// units give Pi / 2 and 32 give Pi / 4.
constexpr float Pi = 3.14159265358979f;

// Kept at namespace scope because the report sink is a plain function without a context argument.
// It outlives the single test, so the fixture empties it before installing the sink and
// ClearRecords empties it between steps.
std::vector<std::string> g_sceneReports;

void CollectSceneReport(const char* text)
{
    g_sceneReports.emplace_back(text);
}

// Cameras are compared as text, which rounds away tiny float differences: a distance of 300 / 256
// = 1.171875 prints as 1.17188 on both sides. The heading is not part of the text, so a check
// through this function says nothing about it.
std::string CameraText(const CCameraView& c)
{
    return StrFormat("world %d at %g,%g distance %g angles %.4f,%.4f", c.world, c.x, c.y, c.distance, c.angleX,
                     c.angleY)
        .c_str();
}

// The views and cameras as the natives reach them: every camera operation is recorded as a line.
class SceneRender : public testsupport::FakeRenderHooks
{
public:
    void StoreCameraCopy(int32_t view) override { lines.push_back("store " + std::to_string(view)); }
    void RestoreCameraCopy(int32_t view) override { lines.push_back("restore " + std::to_string(view)); }
    // Answers -1 for a view without a camera, which keeps "no camera" apart from the modes 0 and 1
    // that the tests put in viewMode.
    int32_t GetCameraViewMode(int32_t view) override
    {
        CCameraView camera;
        return GetCameraView(view, camera) ? viewMode : -1;
    }
    void StopCameraMove(int32_t view) override { lines.push_back("stop " + std::to_string(view)); }
    // Recorded first and then passed on to the base fake, unlike a move, which is recorded and
    // goes no further.
    void SetCameraView(int32_t view, const CCameraView& camera, int32_t force) override
    {
        lines.push_back("set " + std::to_string(view) + " " + CameraText(camera) + " force " + std::to_string(force));
        FakeRenderHooks::SetCameraView(view, camera, force);
    }
    // The move is not carried out, so the camera held by the fake is the same before and after it.
    // Tests check the requested target, not an arrival.
    void MoveCameraView(int32_t view, const CCameraView& target, int32_t ticks, int32_t direction) override
    {
        lines.push_back("move " + std::to_string(view) + " " + CameraText(target) + " ticks " +
                        std::to_string(ticks) + " direction " + std::to_string(direction));
    }
    // Both limits are filled in even when the answer is false. A caller that used them without
    // looking at the result would raise a distance of 2 to 7, which the unlimited case of the
    // range test would catch.
    bool GetCameraDistanceLimits(float& nearest, float& farthest) override
    {
        nearest = 7.0f;
        farthest = 30.0f;
        return limited;
    }
    // The object is written as "unit" or "none" rather than by address, so the expected lines are
    // the same in each run. The base fake also receives the object.
    void SetFollowedObject(int32_t view, CGeneric* object) override
    {
        lines.push_back("follow " + std::to_string(view) + (object != nullptr ? " unit" : " none"));
        FakeRenderHooks::SetFollowedObject(view, object);
    }

    std::vector<std::string> lines;
    int32_t viewMode = 0;
    bool limited = false;
};

// The interface: its flag word kept, every other request recorded as a line.
class SceneInterface : public testsupport::FakeMissionInterface
{
public:
    // The world arrives as a pointer and is recorded as its slot number. The answer comes from
    // switchResult, which a test sets to false to play a view that refuses the world.
    bool SwitchViewToWorld(CW* world, int32_t view, int32_t force) override
    {
        lines.push_back("switch view " + std::to_string(view) + " to " + std::to_string(CGame::FindWorldSlot(world)) +
                        " force " + std::to_string(force));
        return switchResult;
    }
    void SetWorldViewMode(int32_t tunnel, int32_t view) override
    {
        lines.push_back("view mode " + std::to_string(tunnel) + " " + std::to_string(view));
    }
    uint32_t GetInterfaceFlags() override { return flags; }
    // Bits are added to the word and taken from it, never assigned as a whole, so a bit set by
    // someone else, such as 0x10 in the lock test, survives locking and unlocking.
    void SetInterfaceFlags(uint32_t bits) override { flags |= bits; }
    void ClearInterfaceFlags(uint32_t bits) override { flags &= ~bits; }
    // The argument means hide, the opposite of the method's name: 1 hides the interface. The
    // natives take a "show" number, so ShowInterface(0) is expected here as "hide 1".
    void ShowInterfaceNow(int32_t hide) override { lines.push_back("hide " + std::to_string(hide)); }
    void ShowInterfaceLater(int32_t hide, int32_t delay) override
    {
        lines.push_back("hide " + std::to_string(hide) + " after " + std::to_string(delay));
    }
    // Here the number does mean show, so the native's argument is expected unchanged, not inverted
    // as it is for the whole interface.
    void ShowInterfacePanelsLater(int32_t show, int32_t delay) override
    {
        lines.push_back("panels " + std::to_string(show) + " after " + std::to_string(delay));
    }
    // The colours are written in hexadecimal without leading zeros: 0xFF000000 reads FF000000 and
    // a colour of 1 reads 1.
    void SetBlackBorders(int32_t on, int32_t top, int32_t bottom, uint32_t topColour, uint32_t bottomColour,
                         int32_t delay, int32_t duration) override
    {
        lines.push_back(StrFormat("borders %d %d %d %X %X %d %d", on, top, bottom, topColour, bottomColour, delay,
                                  duration)
                            .c_str());
    }
    void PrepareInterfaceToTalk(int32_t enter, int32_t top, int32_t bottom, uint32_t colour) override
    {
        lines.push_back(StrFormat("talk layout %d %d %d %X", enter, top, bottom, colour).c_str());
    }
    void OpenGameDialog(const SGameDialog& dialog) override
    {
        lines.push_back("dialog " + std::to_string(dialog.resource));
    }

    std::vector<std::string> lines;
    uint32_t flags = 0;
};

// The shell's pause as the natives see it.
class PauseShell : public CShellHooks
{
public:
    // Installing returns the hooks that were in place. They are kept and put back by the
    // destructor, so the object must live for as long as the test needs a pause and no longer.
    // Copying is deleted because a copy's destructor would install the old hooks a second time.
    PauseShell() : m_previous(TService<CShellHooks>::Install(this)) {}
    ~PauseShell() override { TService<CShellHooks>::Install(m_previous); }
    PauseShell(const PauseShell&) = delete;
    PauseShell& operator=(const PauseShell&) = delete;

    // A running game is the opposite of a paused one, so both answers come from the one field that
    // PauseGame writes.
    bool IsRunSignalled() override { return !paused; }
    // Each call is kept besides the resulting state, so a test can tell "never called" from
    // "called with the state it already had".
    void PauseGame(int32_t pause) override
    {
        calls.push_back(pause);
        paused = pause != 0;
    }

    bool paused = false;
    std::vector<int32_t> calls;

private:
    CShellHooks* m_previous;
};

// A unit that speaks in talks.
class CSceneSpeaker : public CGeneric
{
public:
    // The active flag is set here because the fixture makes the speaker with a plain new and does
    // no further setup on it.
    CSceneSpeaker() { m_flags |= FlagActive; }
};

// Worlds 0 and 1, view 0 current with a camera on world 0; the human side 0 played here (its controller on world
// 0) and the computer side 2 with a player in both worlds; the natives bound and their reports collected.
class SceneNatives : public GameFixture
{
protected:
    // The order matters: classes and natives are registered before a test looks one up, the worlds
    // exist before the players placed in them, and the controller is made from the human side.
    SceneNatives()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        AddWorlds(2);
        human = CreateGamePlayer(0, 0, 0, 1, 1, 0, u"Anna");
        computer = CreateGamePlayer(2, 2, 0, 2, 0, 0, u"Rival");
        controller = CreateLocalController(human, 0);
        player = human->GetPlayer(0);
        other = computer->GetPlayer(0);
        ui.currentView = 0;
        CCameraView camera;
        camera.world = 0;
        // This goes to the base fake's own setter and not through SetCameraView, so it leaves no
        // line and a test starts with empty records.
        scene.SetCamera(0, camera);
        scene.SetCurrentView(0);
        // The texts cover each form a talk line needs: plain text, one and two numbers to fill in,
        // a title, and the start, line and end formats of the written dialog. The loader must
        // answer 1, or later text checks would fail for an unrelated reason.
        EXPECT_EQ(testsupport::LoadTranslationTexts({
                      {"translateDialogsTextsStartParagraph", u"<p>"},
                      {"translateDialogsTextsTalkFormat", u"%s: %s|"},
                      {"translateDialogsTextsEndParagraph", u"</p>"},
                      {"translateCount", u"Count <%0>"},
                      {"translateSpan", u"From <%0> to <%1>"},
                      {"translateHello", u"Hello"},
                      {"translateTitle", u"Gate"},
                  }),
                  1);
        // The hook in place is saved before it is replaced, so that the destructor can restore it
        // for the tests that follow.
        m_hook = GetTranslationHook();
        SetTranslationHook(TranslateToStr);
        speaker = new CSceneSpeaker;
        g_sceneReports.clear();
        SetScriptReportSink(&CollectSceneReport);
    }
    // Undoes the constructor's global changes while the members still exist: the sink is removed,
    // the earlier translation hook returns, the loaded texts are dropped, and the reference held
    // on the speaker is given up last.
    ~SceneNatives() override
    {
        SetScriptReportSink(nullptr);
        SetTranslationHook(m_hook);
        ResetTranslations();
        speaker->Release();
    }

    // A native receives objects as handles. Null becomes handle 0, which is how a test passes a
    // missing player, unit or target.
    static uint32_t Of(CScriptHandleTarget* target)
    {
        return target != nullptr ? CScriptHandles::Global().HandleOf(target) : 0;
    }
    // Arguments travel as unsigned words, so a negative number is passed by its bit pattern: -1
    // becomes 0xFFFFFFFF and the native reads it back as -1.
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
    uint32_t Text(const char* text) { return testsupport::GuestText(memory, text); }

    // The native of that name and parameter list whose result is `result` (any for null).
    uint32_t CallIn(const char* className, const char* name, const char* parameters, std::vector<uint32_t> words,
                    const char* result = nullptr)
    {
        CNativeTable& table = CNativeTable::Instance();
        int32_t index = -1;
        // Natives may share class, name and parameter list and differ only in their result, as the
        // two CameraFollowObject natives do. The loop therefore walks the occurrences until the
        // result matches, and ends when Find has no more. Without a wanted result the first
        // occurrence is taken.
        for (int32_t occurrence = 0; index < 0; ++occurrence)
        {
            const int32_t found = table.Find(className, name, parameters, occurrence);
            if (found < 0)
                break;
            if (result == nullptr || table.Get(found)->result == result)
                index = found;
        }
        // A missing native is a non-fatal failure followed by a return of 0, since a gtest ASSERT
        // cannot be used in a function that returns a value. The message shows the full signature
        // that was looked for.
        EXPECT_GE(index, 0) << className << "." << name << "(" << parameters << ")";
        if (index < 0)
            return 0;
        EXPECT_NE(table.Get(index)->thunk, nullptr) << name;
        return table.Call({index, words.data(), static_cast<int32_t>(words.size()), &memory, nullptr});
    }
    uint32_t Global(const char* name, const char* parameters, std::vector<uint32_t> words)
    {
        return CallIn("ScriptGlobal", name, parameters, std::move(words));
    }
    // The player is the first word in `words` but is not named in `parameters`, so a call always
    // carries one word more than its list: "int,int" goes with {player, a, b}.
    uint32_t OnPlayer(const char* name, const char* parameters, std::vector<uint32_t> words,
                      const char* result = nullptr)
    {
        return CallIn("ScriptPlayer", name, parameters, std::move(words), result);
    }
    // Empties the recorded lines and reports but leaves state alone: interface flags, cameras, the
    // followed object, the open talk and switchResult carry over into the next step.
    void ClearRecords()
    {
        scene.lines.clear();
        ui.lines.clear();
        g_sceneReports.clear();
    }
    std::vector<std::string> Reports() const { return g_sceneReports; }
    // Builds the expected report for a native called on an object: the handle as eight hexadecimal
    // digits, then the name. A null object gives (00000000).
    static std::string Report(const char* name, CScriptHandleTarget* object)
    {
        return StrFormat("\nError in script -> (%08X)->%s()", Of(object), name).c_str();
    }
    // The script of the world the played player stands in, which is where the natives write dialog
    // texts and titles.
    CAIW* Host() const { return player->GetWorld()->m_script; }

    SceneRender scene;
    SceneInterface ui;
    CGuestMemory memory{0x02000000};
    CGamePlayer* human = nullptr;
    CGamePlayer* computer = nullptr;
    CLocalPlayer* controller = nullptr;
    CPlayer* player = nullptr;
    CPlayer* other = nullptr;
    CGeneric* speaker = nullptr;

private:
    TranslationHook m_hook = nullptr;
};

// ---- Cameras ---------------------------------------------------------------------------------------------------

TEST_F(SceneNatives, SetCameraPositionConvertsUnitsAndPlacesTheCurrentCameraInItsWorld)
{
    // Small numbers are whole cells, larger ones 256ths of a cell: 10 and 20 stay as they are,
    // while 300 becomes 300 / 256, about 1.17 cells. The camera is unlimited here, so that short
    // distance is not raised.
    Global("SetCameraPosition", "int,int,int,int,int,int,int", {10, 20, 300, 64, 32, 0, 0});
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"switch view 0 to 0 force 1"}));
    ASSERT_EQ(scene.lines.size(), 2u);
    // The running move is stopped before the camera is set, and the switch to the world is asked
    // of the interface, so it appears in the other record.
    EXPECT_EQ(scene.lines[0], "stop 0");
    CCameraView expected;
    expected.world = 0;
    expected.x = 10.0f;
    expected.y = 20.0f;
    expected.distance = 300.0f / 256.0f;
    expected.angleX = Pi / 2.0f;
    expected.angleY = Pi / 4.0f;
    EXPECT_EQ(scene.lines[1], "set 0 " + CameraText(expected) + " force 1");

    // Read back in whole cells; the angles as the renderer holds them.
    CCameraView held;
    // Fractions are cut, not rounded: 10.9 reads as 10 and 12.7 as 12. The alpha angle comes from
    // heading, as angleX is not set here, while the view angle is converted back from radians: Pi
    // / 4 + 0.001 is about 32.04 units and reads as 32.
    held.world = 0;
    held.x = 10.9f;
    held.y = 20.2f;
    held.distance = 12.7f;
    held.heading = 64;
    held.angleY = Pi / 4.0f + 0.001f;
    scene.SetCamera(0, held);
    EXPECT_EQ(Global("GetCameraX", "", {}), 10u);
    EXPECT_EQ(Global("GetCameraY", "", {}), 20u);
    EXPECT_EQ(Global("GetCameraDistance", "", {}), 12u);
    EXPECT_EQ(Global("GetCameraAlphaAngle", "", {}), 64u);
    EXPECT_EQ(Global("GetCameraViewAngle", "", {}), 32u);
}

TEST_F(SceneNatives, CameraTargetsOutsideTheWorldOrTheCamerasRangeAreKeptInside)
{
    struct Case
    {
        const char* what;
        int32_t x, y, distance, world;
        bool limited;
        // The expected place in cells, after conversion and then clamping: 100 * 256 is first read
        // as 100 cells and then held to 63, and 250 * 256 becomes 250 cells and then 30. A value
        // of -1 passes through as -1 and is not pulled up to the edge or to the nearest distance.
        float ex, ey, ed;
    };
    // World 0 covers cells 0..63, world 1 cells 64..127 (both 64 high); the limited camera takes 7..30 cells.
    const Case cases[] = {
        {"inside", 10, 20, 12, 0, true, 10.0f, 20.0f, 12.0f},
        {"past the right and bottom edge", 200, 100 * 256, 12, 0, true, 63.0f, 63.0f, 12.0f},
        {"left of the second world", 10, 10, 12, 1, true, 64.0f, 10.0f, 12.0f},
        {"too close", 10, 10, 2, 0, true, 10.0f, 10.0f, 7.0f},
        {"too far", 10, 10, 250 * 256, 0, true, 10.0f, 10.0f, 30.0f},
        {"negative values keep the present ones", -1, -1, -1, 0, true, -1.0f, -1.0f, -1.0f},
        {"without limits the distance stays", 10, 10, 2, 0, false, 10.0f, 10.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        ClearRecords();
        scene.limited = c.limited;
        Global("SetViewCameraPosition", "int,int,int,int,int,int,int,int",
               {Word(c.x), Word(c.y), Word(c.distance), 0, 0, 0, Word(c.world), 0});
        CCameraView expected;
        expected.world = c.world;
        expected.x = c.ex;
        expected.y = c.ey;
        expected.distance = c.ed;
        // The two lines are the stop and the set. The size is asserted, because the next check
        // reads the second line and would run past the end without it.
        ASSERT_EQ(scene.lines.size(), 2u) << c.what;
        EXPECT_EQ(scene.lines[1], "set 0 " + CameraText(expected) + " force 1") << c.what;
    }
}

TEST_F(SceneNatives, WorldsAndViewsOutOfRangeOrRefusedChangeNothing)
{
    struct Case
    {
        const char* what;
        int32_t world;
        int32_t view;
        int32_t currentView;
        bool switchResult;
    };
    // View -1 stands for the current view, so its case also sets the current view to -1 and leaves
    // nothing to act on. The last case has valid numbers throughout and fails only because the
    // interface refuses.
    const Case cases[] = {
        {"world 4", 4, 0, 0, true},
        {"world -1", -1, 0, 0, true},
        {"world 2 does not exist", 2, 0, 0, true},
        {"view 3", 0, 3, 0, true},
        {"view -2", 0, -2, 0, true},
        {"no current view", 0, -1, -1, true},
        {"the view refuses the world", 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        ClearRecords();
        scene.SetCurrentView(c.currentView);
        ui.switchResult = c.switchResult;
        Global("SetViewCameraPosition", "int,int,int,int,int,int,int,int",
               {10, 10, 10, 0, 0, 0, Word(c.world), Word(c.view)});
        Global("MoveViewCamera", "int,int,int,int,int,int,int,int,int,int",
               {10, 10, 10, 0, 0, 0, Word(c.world), 40, 1, Word(c.view)});
        // Not even a stop may be recorded: a native that fails must leave a running move alone.
        // The interface count is 0 when the numbers are rejected beforehand, and 2 for the
        // refusal, one question from each of the two natives.
        EXPECT_EQ(scene.lines, std::vector<std::string>()) << c.what;
        // Only a refused switch was asked at all.
        EXPECT_EQ(ui.lines.size(), c.switchResult ? 0u : 2u) << c.what;
    }
    ClearRecords();
    scene.SetCurrentView(0);
    // The three numbers lie below the range, on a slot without a world, and above the range. None
    // of them may reach the interface.
    for (int32_t world : {-1, 2, 4})
        Global("ShowWorld", "int", {Word(world)});
    EXPECT_EQ(ui.lines, std::vector<std::string>());
    // Neither are backups of views that do not exist.
    ClearRecords();
    // Views -1 to 2 go through and -2 and 3 are dropped, which leaves six lines from the loop. The
    // natives without a view argument add two more, both for view -1, although view 0 is current:
    // the number is handed on unresolved.
    for (int32_t view : {-2, -1, 0, 2, 3})
    {
        Global("StoreViewCamera", "int", {Word(view)});
        Global("RestoreViewCamera", "int", {Word(view)});
    }
    Global("StoreCamera", "", {});
    Global("RestoreCamera", "", {});
    EXPECT_EQ(scene.lines, (std::vector<std::string>{"store -1", "restore -1", "store 0", "restore 0", "store 2",
                                                     "restore 2", "store -1", "restore -1"}));
}

TEST_F(SceneNatives, MoveCameraStartsAMoveUnlessItHasNoStepsAndSwitchesTheViewMode)
{
    // The sixth number asks for view mode 1 while the fake shows 0, so a mode request follows the
    // switch. The seventh is world 0, then come 40 ticks and direction 0. The angle of 250 units
    // stays 250 * Pi / 128 and is not turned into a small negative one.
    Global("MoveCamera", "int,int,int,int,int,int,int,int,int", {10, 20, 12, 250, 32, 1, 1 - 1, 40, 0});
    CCameraView target;
    target.world = 0;
    target.x = 10.0f;
    target.y = 20.0f;
    target.distance = 12.0f;
    target.angleX = 250.0f * Pi / 128.0f;
    target.angleY = Pi / 4.0f;
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"switch view 0 to 0 force 1", "view mode 1 0"}));
    EXPECT_EQ(scene.lines, (std::vector<std::string>{"move 0 " + CameraText(target) + " ticks 40 direction 0"}));

    // Steps of 0 or fewer place the camera at once; the view already shows the mode asked for.
    for (int32_t steps : {0, -5})
    {
        ClearRecords();
        // The mode asked for is 0 now. The fake only recorded the earlier request and still shows
        // 0, so no second mode request is expected.
        Global("MoveCamera", "int,int,int,int,int,int,int,int,int", {10, 20, 12, 250, 32, 0, 0, Word(steps), 1});
        EXPECT_EQ(ui.lines, (std::vector<std::string>{"switch view 0 to 0 force 1"})) << steps;
        EXPECT_EQ(scene.lines, (std::vector<std::string>{"stop 0", "set 0 " + CameraText(target) + " force 1"}))
            << steps;
    }
}

TEST_F(SceneNatives, CameraQueriesWithoutAViewOrControllerAnswerTheirDefaults)
{
    scene.viewMode = 1;
    EXPECT_EQ(Global("GetCameraViewMode", "", {}), 1u);
    scene.viewMode = 0;
    EXPECT_EQ(Global("GetCameraViewMode", "", {}), 0u);
    // Without a current view the mode reads as 1 but the position, distance and angles read as 0.
    // Without a controller, further down, the mode reads as 0 as well, so the two missing parts
    // have different defaults.
    scene.SetCurrentView(-1);
    EXPECT_EQ(Global("GetCameraViewMode", "", {}), 1u);
    for (const char* getter : {"GetCameraX", "GetCameraY", "GetCameraDistance", "GetCameraAlphaAngle",
                               "GetCameraViewAngle"})
        EXPECT_EQ(Global(getter, "", {}), 0u) << getter;
    // World 1 exists, so it is the lack of a current view alone that stops this call. The same
    // call succeeds at the end, once view 0 is current again.
    Global("ShowWorld", "int", {1});
    EXPECT_EQ(ui.lines, std::vector<std::string>());
    Module().localController = nullptr;
    EXPECT_EQ(Global("GetCameraViewMode", "", {}), 0u);
    // The pointer is restored at once, because the ShowWorld call that follows must find a
    // controller.
    Module().localController = controller;

    scene.SetCurrentView(0);
    Global("ShowWorld", "int", {1});
    // Showing a world asks for the switch with force 0, where placing or moving a camera asks with
    // force 1.
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"switch view 0 to 1 force 0"}));
}

// ---- Interface -------------------------------------------------------------------------------------------------

TEST_F(SceneNatives, TheGlobalInterfaceLockEndsAPauseAndThePlayersDoesNot)
{
    PauseShell shell;
    shell.paused = true;
    Global("EnableInterface", "int", {0});
    // The lock consists of two bits, 0x800000 and 0x4000, that are set and cleared together.
    EXPECT_EQ(ui.flags, 0x804000u);
    EXPECT_EQ(shell.calls, (std::vector<int32_t>{0}));
    Global("EnableInterface", "int", {1});
    EXPECT_EQ(ui.flags, 0u);

    shell.paused = true;
    shell.calls.clear();
    // Starts from a paused game again. Neither this unlock nor the player's lock after it may call
    // PauseGame, which the empty call list proves, so only the global native's lock ends a pause.
    Global("EnableInterface", "int", {1});
    OnPlayer("EnableInterface", "int", {Of(player), 0});
    EXPECT_EQ(ui.flags, 0x804000u);
    EXPECT_TRUE(shell.paused);
    EXPECT_EQ(shell.calls, std::vector<int32_t>());

    // Unlocking clears both bits whoever set them.
    ui.flags = 0x804010u;
    OnPlayer("EnableInterface", "int", {Of(player), 1});
    EXPECT_EQ(ui.flags, 0x10u);
    // The answer is the flag bit itself, 16, and not 1. Scripts may test it for non-zero but not
    // compare it with 1.
    EXPECT_EQ(Global("IsInterfacePanelShown", "", {}), 16u);

    // Camera movement has a bit of its own, 0x01000000, added to the 0x10 already there. The
    // player's native clears the bit that the global one set, so both work on the same word.
    Global("EnableCameraMovement", "int", {0});
    EXPECT_EQ(ui.flags, 0x01000010u);
    OnPlayer("EnableCameraMovement", "int", {Of(player), 1});
    EXPECT_EQ(ui.flags, 0x10u);
    EXPECT_EQ(Global("IsInterfacePanelShown", "", {}), 16u);
}

TEST_F(SceneNatives, InterfaceVisibilityPanelsAndBordersReachTheInterface)
{
    // A delay of 0 takes the immediate path and is recorded as "hide 1", and just the delay of 40
    // goes to the delayed request. The panel natives differ: they use the delayed request even for
    // 0.
    Global("ShowInterface", "int", {0});
    Global("ShowInterface2", "int,int", {0, 0});
    OnPlayer("ShowInterface2", "int,int", {Of(player), 0, 40});
    OnPlayer("ShowInterface", "int", {Of(player), 1});
    Global("ShowInterfacePanel", "int", {1});
    Global("ShowInterfacePanel2", "int,int", {0, 25});
    OnPlayer("ShowInterfaceBlackBorders2", "int,int,int,int,int,int,int",
             {Of(player), 1, 15, 15, 0xFF000000u, 0xFF000000u, 0, 20});
    OnPlayer("ShowInterfaceBlackBorders", "int,int,int,int,int", {Of(player), 0, 15, 15, 0xFF000000u, 0xFF000000u});
    // Heights past the screen are kept to it, negative times to none.
    Global("ShowInterfaceBlackBorders", "int,int,int,int,int", {1, Word(-5), 150, 1, 2});
    // 101 is held to 100 and the times -3 and -1 become 0. The border natives without times reach
    // the same request with 0 for both.
    Global("ShowInterfaceBlackBorders2", "int,int,int,int,int,int,int", {1, 101, 50, 1, 2, Word(-3), Word(-1)});
    OnPlayer("PrepareInterfaceToTalk", "int,int,int,int", {Of(player), 1, 300, 10, 0xFF000000u});
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"hide 1", "hide 1", "hide 1 after 40", "hide 0", "panels 1 after 0",
                                                  "panels 0 after 25", "borders 1 15 15 FF000000 FF000000 0 20",
                                                  "borders 0 15 15 FF000000 FF000000 0 0", "borders 1 0 100 1 2 0 0",
                                                  "borders 1 100 50 1 2 0 0", "talk layout 1 100 10 FF000000"}));
}

// ---- The player's natives: the local gate -----------------------------------------------------------------------

// Every native of the player's scene, called on a player.
struct PlayerCall
{
    const char* name;
    const char* parameters;
    // Needed where two natives differ only in their result. Null leaves the choice to the first
    // one found.
    const char* result;
};
// Both gate tests walk this table, so a row added for a new native is checked at once on a player
// not played here and on a null player. The lists leave out the player itself, which
// PlayerArguments puts in front.
const PlayerCall PlayerCalls[] = {
    {"StartTalkDefinition", "", nullptr},
    {"AddTalk", "ScriptUnit,int,int,int,string,int,string", nullptr},
    {"AddTalk", "ScriptUnit,int,int,int,string,int,string,int", nullptr},
    {"AddTalk", "ScriptUnit,int,int,int,string,int,string,int,int", nullptr},
    {"AddTalk", "ScriptUnit,int,int,int,int", nullptr},
    {"AddTalkSyncPrev", "ScriptUnit,int,int,int", nullptr},
    {"AddTalkPause", "int", nullptr},
    {"AddTalkLookAt", "int,int,int,int,int,int", nullptr},
    {"AddTalkDelayedLookAt", "int,int,int,int,int,int,int,int", nullptr},
    {"PlayTalkDefinition", "", nullptr},
    {"SaveTalkDialogTexts", "string", nullptr},
    {"PrepareInterfaceToTalk", "int,int,int,int", nullptr},
    {"EnableCameraMovement", "int", nullptr},
    {"EnableInterface", "int", nullptr},
    {"ShowInterface", "int", nullptr},
    {"ShowInterface2", "int,int", nullptr},
    {"ShowInterfaceBlackBorders", "int,int,int,int,int", nullptr},
    {"ShowInterfaceBlackBorders2", "int,int,int,int,int,int,int", nullptr},
    {"CameraFollowObject", "ScriptUnit", "void"},
    {"CameraFollowObject", "ScriptUnit", "int"},
    {"ShowRecreateRPGCharacterDialog", "", nullptr},
    {"SetCameraPosition", "int,int,int,int,int,int", nullptr},
    {"MoveCamera", "int,int,int,int,int,int,int,int", nullptr},
};

// The arguments after the player: units are the speaker, texts a key, numbers 1.
std::vector<uint32_t> PlayerArguments(uint32_t target, const char* parameters, uint32_t unit, uint32_t key)
{
    std::vector<uint32_t> words{target};
    const std::string list(parameters);
    size_t at = 0;
    while (at < list.size())
    {
        // The last kind has no comma after it, so its end is the end of the list, and `at` then
        // moves past the size and stops the loop. "ScriptUnit,int" gives {target, unit, 1}, and an
        // empty list gives {target}.
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string kind = list.substr(at, end - at);
        words.push_back(kind == "ScriptUnit" ? unit : kind == "string" ? key : 1u);
        at = end + 1;
    }
    return words;
}

TEST_F(SceneNatives, OnAPlayerNotPlayedHereEveryNativeEndsSilently)
{
    const uint32_t key = Text("translateHello");
    // The played player's paragraph is emptied and its talk opened first, so that each check after
    // a call starts from an empty paragraph and a size of 0.
    Host()->ClearDialogsParagraph();
    controller->StartTalkDefinition();
    // The flags are compared with their value before the loop, because ClearRecords does not reset
    // them.
    const uint32_t flags = ui.flags;
    for (const PlayerCall& c : PlayerCalls)
    {
        ClearRecords();
        const uint32_t result =
            OnPlayer(c.name, c.parameters, PlayerArguments(Of(other), c.parameters, Of(speaker), key), c.result);
        EXPECT_EQ(result, 0u) << c.name;
        EXPECT_EQ(ui.lines, std::vector<std::string>()) << c.name;
        EXPECT_EQ(scene.lines, std::vector<std::string>()) << c.name;
        EXPECT_EQ(ui.flags, flags) << c.name;
        EXPECT_EQ(Reports(), std::vector<std::string>()) << c.name;
        EXPECT_EQ(controller->GetTalk().GetSize(), 0) << c.name;
        EXPECT_TRUE(Host()->m_dialogsParagraph.IsEmpty()) << c.name;
    }
    EXPECT_EQ(Host()->m_aDialogsTexts.GetSize(), 0);
    EXPECT_EQ(other->GetWorld()->m_script->m_aDialogsTexts.GetSize(), 0);
}

TEST_F(SceneNatives, ANullPlayerIsReportedUnderTheNativesName)
{
    // Key, unit and numbers are all valid, so the null player is the one thing left to report.
    const uint32_t key = Text("translateHello");
    for (const PlayerCall& c : PlayerCalls)
    {
        ClearRecords();
        OnPlayer(c.name, c.parameters, PlayerArguments(0, c.parameters, Of(speaker), key), c.result);
        EXPECT_EQ(ui.lines, std::vector<std::string>()) << c.name;
        const std::string name(c.name);
        // Three forms are told apart: the camera natives stay silent on a null player,
        // CameraFollowObject also prints its unit's handle, and the others print an empty argument
        // list.
        if (name == "SetCameraPosition" || name == "MoveCamera")
            EXPECT_EQ(Reports(), std::vector<std::string>()) << c.name;
        else if (name == "CameraFollowObject")
            EXPECT_EQ(Reports(), (std::vector<std::string>{
                                     StrFormat("\nError in script -> (00000000)->CameraFollowObject(%08X)", Of(speaker))
                                         .c_str()}));
        else
            EXPECT_EQ(Reports(), (std::vector<std::string>{Report(c.name, nullptr)})) << c.name;
    }
}

// ---- Talks -------------------------------------------------------------------------------------------------------

TEST_F(SceneNatives, TalkLinesAreMadeFromTheirKeysSpokenByTheControllerAndWrittenDown)
{
    const char* const line = "ScriptUnit,int,int,int,string,int,string";
    const uint32_t voice = Text("Hello.wav");
    OnPlayer("StartTalkDefinition", "", {Of(player)});
    // After the unit come three numbers, the voice, the seconds and the key; further numbers fill
    // %0 and %1 of the text. The -1 must arrive signed in the entry's first word.
    OnPlayer("AddTalk", line, {Of(player), Of(speaker), Word(-1), 0, 0, voice, 0, Text("translateHello")});
    OnPlayer("AddTalk", "ScriptUnit,int,int,int,string,int,string,int",
             {Of(player), Of(speaker), 1, 2, 3, voice, 4, Text("translateCount"), 7});
    OnPlayer("AddTalk", "ScriptUnit,int,int,int,string,int,string,int,int",
             {Of(player), Of(speaker), 1, 2, 3, voice, 4, Text("translateSpan"), 3, Word(-4)});
    // This form has neither voice nor key, so its last number is the seconds and its text stays
    // empty.
    OnPlayer("AddTalk", "ScriptUnit,int,int,int,int", {Of(player), Of(speaker), 5, 6, 7, 2});
    OnPlayer("AddTalkSyncPrev", "ScriptUnit,int,int,int", {Of(player), Of(speaker), 8, 9, 10});
    OnPlayer("AddTalkPause", "int", {Of(player), 4});
    OnPlayer("AddTalkLookAt", "int,int,int,int,int,int", {Of(player), 1, 2, 3, 4, 5, 6});
    OnPlayer("AddTalkDelayedLookAt", "int,int,int,int,int,int,int,int", {Of(player), 1, 2, 3, 4, 5, 6, 40, 1});
    OnPlayer("SaveTalkDialogTexts", "string", {Of(player), Text("translateTitle")});
    EXPECT_EQ(Reports(), std::vector<std::string>());

    const CTalkQueue& talk = controller->GetTalk();
    ASSERT_EQ(talk.GetSize(), 8);
    struct Expected
    {
        int32_t kind;
        const char16_t* text;
        // The first of the three numbers after the unit. Entries without a unit, the pause and the
        // looks, keep 0 here.
        int32_t word0;
        int32_t seconds;
    };
    const Expected expected[] = {
        {CLocalPlayer::TalkLine, u"Hello", -1, 0},
        {CLocalPlayer::TalkLine, u"Count 7", 1, 4},
        {CLocalPlayer::TalkLine, u"From 3 to -4", 1, 4},
        {CLocalPlayer::TalkLine, u"", 5, 2},
        {CLocalPlayer::TalkSyncLine, u"", 8, 0},
        {CLocalPlayer::TalkPause, u"", 0, 4},
        {CLocalPlayer::TalkLookAt, u"", 0, 0},
        {CLocalPlayer::TalkDelayedLookAt, u"", 0, 0},
    };
    for (int32_t i = 0; i < talk.GetSize(); ++i)
    {
        const Expected& e = expected[i];
        EXPECT_EQ(talk[i].kind, e.kind) << i;
        EXPECT_EQ(std::u16string(talk[i].text.c_str()), std::u16string(e.text)) << i;
        EXPECT_EQ(talk[i].words[0], e.word0) << i;
        EXPECT_EQ(talk[i].word7, e.seconds) << i;
    }
    EXPECT_EQ(talk[0].voice, CStr("Hello.wav"));
    // A look fills the first six places of the tail and leaves the last two at 0. The delayed look
    // adds its two extra numbers there, 40 and 1.
    EXPECT_EQ(talk[6].tail, (decltype(talk[6].tail){1, 2, 3, 4, 5, 6, 0, 0}));
    EXPECT_EQ(talk[7].tail, (decltype(talk[7].tail){1, 2, 3, 4, 5, 6, 40, 1}));

    // The spoken lines with text are written down and saved under the title; playing closes the text.
    ASSERT_EQ(Host()->m_aDialogsTitles.GetSize(), 1);
    EXPECT_EQ(std::u16string(Host()->m_aDialogsTitles[0].c_str()), u"Gate");
    OnPlayer("PlayTalkDefinition", "", {Of(player)});
    ASSERT_EQ(Host()->m_aDialogsTexts.GetSize(), 1);
    // The text is the start, one "speaker: text|" for each of the three lines that have text, and
    // the end. The other five entries leave no trace in it.
    EXPECT_EQ(std::u16string(Host()->m_aDialogsTexts[0].c_str()),
              u"<p>" + std::u16string(CAIW::GetDialogsSpeakerName(speaker).c_str()) + u": Hello|" +
                  std::u16string(CAIW::GetDialogsSpeakerName(speaker).c_str()) + u": Count 7|" +
                  std::u16string(CAIW::GetDialogsSpeakerName(speaker).c_str()) + u": From 3 to -4|</p>");
    EXPECT_EQ(controller->IsTalkPlaying(), 1);
}

TEST_F(SceneNatives, AMissingKeySpeakerOrVoiceIsReportedWithThePlayerAndAddsNothing)
{
    const char* const line = "ScriptUnit,int,int,int,string,int,string";
    const uint32_t voice = Text("Hello.wav");
    const uint32_t key = Text("translateHello");
    struct Case
    {
        const char* what;
        uint32_t speaker;
        uint32_t voice;
        uint32_t key;
    };
    // Each case leaves out exactly one argument. The report names the native and the player, not
    // the argument that was missing, so the three expected texts are the same.
    const Case cases[] = {
        {"no key", Of(speaker), voice, 0},
        {"no speaker", 0, voice, key},
        {"no voice", Of(speaker), 0, key},
    };
    for (const Case& c : cases)
    {
        ClearRecords();
        OnPlayer("AddTalk", line, {Of(player), c.speaker, 0, 0, 0, c.voice, 0, c.key});
        EXPECT_EQ(Reports(), (std::vector<std::string>{Report("AddTalk", player)})) << c.what;
        EXPECT_EQ(controller->GetTalk().GetSize(), 0) << c.what;
    }
    ClearRecords();
    OnPlayer("SaveTalkDialogTexts", "string", {Of(player), 0});
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report("SaveTalkDialogTexts", player)}));
    // A title without a key must not be stored either, or titles and texts would no longer pair
    // up.
    EXPECT_EQ(Host()->m_aDialogsTitles.GetSize(), 0);
}

TEST_F(SceneNatives, ATalkKeepsItsFirst1024EntriesAndTracesTheFirstItDrops)
{
    testsupport::TraceLogCapture trace;
    OnPlayer("StartTalkDefinition", "", {Of(player)});
    // Pauses sit at even positions and synchronised lines at odd ones, so the last entry kept,
    // number 1023, is a synchronised line and the one before it a pause. The five calls beyond the
    // limit include both kinds.
    for (int32_t i = 0; i < CLocalPlayer::MaxTalkEntries + 5; ++i)
        OnPlayer(i % 2 == 0 ? "AddTalkPause" : "AddTalkSyncPrev", i % 2 == 0 ? "int" : "ScriptUnit,int,int,int",
                 i % 2 == 0 ? std::vector<uint32_t>{Of(player), 1} : std::vector<uint32_t>{Of(player), Of(speaker), 1, 2, 3});
    // A reference to the controller's queue, not a copy, so the size read after the second
    // StartTalkDefinition is that of the new talk.
    const CTalkQueue& talk = controller->GetTalk();
    ASSERT_EQ(talk.GetSize(), CLocalPlayer::MaxTalkEntries);
    // A refused line spoken with the previous one leaves the last entry as it was.
    EXPECT_EQ(talk[CLocalPlayer::MaxTalkEntries - 1].kind, CLocalPlayer::TalkSyncLine);
    EXPECT_EQ(talk[CLocalPlayer::MaxTalkEntries - 2].kind, CLocalPlayer::TalkPause);
    int32_t dropped = 0;
    for (const std::string& text : trace.Lines())
        dropped += text.find("further entries are dropped") != std::string::npos ? 1 : 0;
    // Five entries are dropped but one trace line is written, so a script that overfills a talk
    // does not flood the log.
    EXPECT_EQ(dropped, 1);
    // A new talk has room again.
    OnPlayer("StartTalkDefinition", "", {Of(player)});
    OnPlayer("AddTalkPause", "int", {Of(player), 1});
    EXPECT_EQ(talk.GetSize(), 1);
}

// ---- Camera of the player -------------------------------------------------------------------------------------

TEST_F(SceneNatives, TheCameraFollowsAUnitUntilNullStopsIt)
{
    OnPlayer("CameraFollowObject", "ScriptUnit", {Of(player), Of(speaker)}, "void");
    EXPECT_EQ(scene.lines, (std::vector<std::string>{"follow 0 unit"}));
    // The native with an int result asks instead of commanding: with a unit it tells whether that
    // unit is followed, with null whether nothing is. After the first call the answers are
    // therefore 1 and 0, and after the stop they are 0 and 1.
    EXPECT_EQ(OnPlayer("CameraFollowObject", "ScriptUnit", {Of(player), Of(speaker)}, "int"), 1u);
    EXPECT_EQ(OnPlayer("CameraFollowObject", "ScriptUnit", {Of(player), 0}, "int"), 0u);

    OnPlayer("CameraFollowObject", "ScriptUnit", {Of(player), 0}, "void");
    EXPECT_EQ(OnPlayer("CameraFollowObject", "ScriptUnit", {Of(player), Of(speaker)}, "int"), 0u);
    EXPECT_EQ(OnPlayer("CameraFollowObject", "ScriptUnit", {Of(player), 0}, "int"), 1u);
    // Nothing is followed at this point, so the played player would get 1. The 0 shows that the
    // gate answers before the camera is looked at.
    EXPECT_EQ(OnPlayer("CameraFollowObject", "ScriptUnit", {Of(other), 0}, "int"), 0u);

    // Without a current layout nothing follows.
    ClearRecords();
    // This is the interface's current view. The renderer's own stays 0, so following depends on
    // the interface's number.
    ui.currentView = -1;
    OnPlayer("CameraFollowObject", "ScriptUnit", {Of(player), Of(speaker)}, "void");
    EXPECT_EQ(scene.lines, std::vector<std::string>());
}

TEST_F(SceneNatives, ThePlayersCameraNativesActInItsWorldOnlyForThePlayerPlayedHere)
{
    // The same human side, but its player in world 1, while the controller is on world 0. Column
    // 70 lies inside that world, so the call is stopped by the gate and not by its numbers.
    CPlayer* second = human->GetPlayer(1);
    ASSERT_NE(second, nullptr);
    OnPlayer("SetCameraPosition", "int,int,int,int,int,int", {Of(second), 70, 20, 12, 0, 0, 0});
    OnPlayer("MoveCamera", "int,int,int,int,int,int,int,int", {Of(other), 10, 20, 12, 0, 0, 0, 40, 1});
    EXPECT_EQ(scene.lines, std::vector<std::string>());
    EXPECT_EQ(ui.lines, std::vector<std::string>());

    OnPlayer("MoveCamera", "int,int,int,int,int,int,int,int", {Of(player), 10, 20, 12, 0, 0, 0, 40, 1});
    OnPlayer("SetCameraPosition", "int,int,int,int,int,int", {Of(player), 10, 20, 12, 0, 0, 0});
    // These natives take no world number, one argument fewer than the global ones. World 0 in the
    // lines comes from the player.
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"switch view 0 to 0 force 1", "switch view 0 to 0 force 1"}));
    ASSERT_EQ(scene.lines.size(), 3u);
    // Only the start of the line is compared: rfind with position 0 gives 0 exactly when the line
    // begins with that text. The line between the two, the stop, is covered by the size check.
    EXPECT_EQ(scene.lines[0].rfind("move 0 world 0 at 10,20", 0), 0u) << scene.lines[0];
    EXPECT_EQ(scene.lines[2].rfind("set 0 world 0 at 10,20", 0), 0u) << scene.lines[2];
}

TEST_F(SceneNatives, TheRecreateDialogOpensForThePlayerPlayedHere)
{
    // The player not played here goes first, while the record is still empty, so a dialog opened
    // for it would show up before the valid call.
    OnPlayer("ShowRecreateRPGCharacterDialog", "", {Of(other)});
    EXPECT_EQ(ui.lines, std::vector<std::string>());
    OnPlayer("ShowRecreateRPGCharacterDialog", "", {Of(player)});
    EXPECT_EQ(ui.lines, (std::vector<std::string>{"dialog " + std::to_string(CInterfaceService::DialogRecreateCharacter)}));
}

// ---- State hash ----------------------------------------------------------------------------------------------

uint64_t HostHash(CAIW* host)
{
    uint64_t hash = CHashStream::OffsetBasis;
    CObjectArchive archive;
    archive.Attach(new CHashStream(hash));
    // The scope is created before Save and lasts until the function returns, so the whole save
    // runs within it.
    const CStateHashScope scope;
    host->Save(archive);
    archive.Close();
    return hash;
}

TEST_F(SceneNatives, TheStateHashLeavesOutTheTalksWrittenDownHere)
{
    const uint64_t before = HostHash(Host());
    OnPlayer("StartTalkDefinition", "", {Of(player)});
    OnPlayer("AddTalk", "ScriptUnit,int,int,int,string,int,string",
             {Of(player), Of(speaker), 0, 0, 0, Text("Hello.wav"), 0, Text("translateHello")});
    OnPlayer("SaveTalkDialogTexts", "string", {Of(player), Text("translateTitle")});
    // Makes sure that a text was really stored. Otherwise the equal hashes below would prove
    // nothing.
    ASSERT_EQ(Host()->m_aDialogsTexts.GetSize(), 1);
    EXPECT_EQ(HostHash(Host()), before);
}

} // namespace
} // namespace scenenativestest
