/*
 * Runs camera commands as text lines through a console and checks what they leave in the camera
 * and the projection settings. The fixture makes its own console the shared CConsole instance
 * before it registers the camera entries, and withdraws it before the base teardown. A test joins
 * a command name and an argument into one line, so parsing, refusal and effect are checked
 * together.
 */
#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "tests/graphics/CameraFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class CameraConsole : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        CConsole::SetInstance(&console);
        RegisterCameraConsoleEntries();
    }
    void TearDown() override
    {
        // The console is a member and dies with the fixture, so the shared pointer must be cleared
        // here or it would dangle.
        CConsole::SetInstance(nullptr);
        CameraFixture::TearDown();
    }

    int32_t Run(const std::string& name, const std::string& argument)
    {
        return console.ExecuteLine((name + " " + argument).c_str(), 0, 0);
    }

    CConsole console;
};

TEST_F(CameraConsole, SetAndTransitionReadTheirNumbersStrictly)
{
    CCamera& c = CameraInView();
    struct Case
    {
        const char* text;
        float x; // where the camera is afterwards
    };
    // Coordinates of 256 or more are in 1/256 cell; angles are in 256ths of a turn. Lines that do not hold five
    // numbers in the form leave the camera alone.
    const Case cases[] = {
        {"40,50,12,32,16", 40.0f},   {"2560, 20.5, 12, 0, 16", 10.0f},   {"40,50,12,32", 10.0f},
        {"40 ,50,12,32,16", 10.0f},  {"40,50,12,32,16.5", 40.0f},        {"nan,50,12,32,16", 40.0f},
        {"1e40,50,12,32,16", 40.0f}, {"30,50,12,99999999999,16", 40.0f},
    };
    // The cases share one camera, so an unchanged x can mean a refused line: 2560 / 256 gives 10,
    // and the next two lines leave it there. The last line would have given 30.
    for (const Case& t : cases)
    {
        Run(ConsoleNames::CameraSet, t.text);
        EXPECT_FLOAT_EQ(c.x, t.x) << t.text;
    }
    EXPECT_FLOAT_EQ(c.y, 50.0f);
    EXPECT_FLOAT_EQ(c.yaw, 32 * 3.14159265f / 128);
    // The last accepted line ended in 16.5, yet the pitch is 16 / 256 of a turn: the fraction is
    // dropped.
    EXPECT_FLOAT_EQ(c.pitch, 16 * 3.14159265f / 128);

    Run(ConsoleNames::CameraTransition, "60,50,12,32,16,10");
    EXPECT_EQ(c.transitionActive, 0);
    Run(ConsoleNames::CameraTransition, "60,50,12,32,16,10,1");
    EXPECT_EQ(c.transitionActive, 1);
    // From x 40 to 60 in 10 ticks makes 2 cells per tick.
    EXPECT_FLOAT_EQ(c.stepX, 2.0f);
}

TEST_F(CameraConsole, FollowTakesTheFirstLiveSelectedObject)
{
    auto* object = new FollowedObject;
    world.selected = object;
    // No current view: nothing to follow with.
    Run(ConsoleNames::CameraFollow, "");
    // The one reference left is the test's own, so no camera took the object.
    EXPECT_EQ(object->GetRefCount(), 1);

    CCamera& c = CameraInView();
    world.selected = nullptr;
    Run(ConsoleNames::CameraFollow, "");
    EXPECT_EQ(c.GetFollowed(), nullptr);
    world.selected = object;
    Run(ConsoleNames::CameraFollowDirection, "");
    EXPECT_EQ(c.GetFollowed(), object);
    EXPECT_EQ(c.followDirection, 1);
    Run(ConsoleNames::CameraFollow, "");
    EXPECT_EQ(c.followDirection, 0);
    c.SetFollowed(nullptr);
    // The camera has let go by now; this gives up the reference that came with new.
    object->Release();
}

TEST_F(CameraConsole, SettingsAndSwitchesAreConsoleValues)
{
    CCamera& c = CameraInView();
    Run(ConsoleNames::CameraZoomMax, "44");
    EXPECT_FLOAT_EQ(CProjection::GetActiveSettings().zoomMax, 44.0f);
    Run(ConsoleNames::CameraViewAngleAuto, "1");
    EXPECT_EQ(CProjection::GetAutoViewAngle(), 1);
    Run(ConsoleNames::CameraEarOffset, "15");
    EXPECT_EQ(CProjection::IsChannelsSwapped(0), 1);
    // Out of range: refused.
    Run(ConsoleNames::CameraEarOffset, "150");
    EXPECT_FLOAT_EQ(CProjection::EarOffset(), 15.0f);
    Run(ConsoleNames::CameraPerspective, "4");
    EXPECT_FLOAT_EQ(c.perspective, 4.0f);
}

} // namespace
