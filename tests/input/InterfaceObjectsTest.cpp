/*
 * Checks that the interface objects are made and released as one set, judged by the live count and
 * by state they hold. Use() fills three pieces of that state and InUse() looks for leftovers, so a
 * release that did its work shows as InUse() turning false.
 */
#include "ui/InterfaceObjects.h"

#include "core/INTERFACE3/CIfStyleSet.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/GameSetupScreen.h"
#include "ui/InterfaceControl.h"
#include "ui/LayoutFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

class InterfaceObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui = std::make_unique<testsupport::UiHarness>();
        ResetInterfaceState();
    }
    void TearDown() override
    {
        ReleaseInterfaceObjects();
        // The release above leaves this state alone when no objects are live, so the layout is
        // cleared by hand.
        GetPanelLayout(1) = PanelLayout{};
        ResetInterfaceState();
        ui.reset();
    }

    // Some state the objects hold during a run.
    static void Use()
    {
        GetPanelLayout(1).items.assign(3, SIfRect{1, 2, 3, 4});
        GetDialogLayout().background = "Back.tex";
        GetInterfaceState().deferredSaveName = "quick";
    }
    static bool InUse()
    {
        // One leftover is enough for true: a false answer proves all three were cleared, a true
        // one only that something survived.
        return !GetPanelLayout(1).items.empty() || !GetDialogLayout().background.empty() ||
               !GetInterfaceState().deferredSaveName.empty();
    }

    std::unique_ptr<testsupport::UiHarness> ui;
};

TEST_F(InterfaceObjectsTest, EachObjectIsReleasedOnceAndOnlyWhenItWasMade)
{
    // A start that failed before the objects were made shuts down without touching them.
    Use();
    ReleaseInterfaceObjects();
    EXPECT_EQ(InterfaceObjectsLive(), 0);
    EXPECT_TRUE(InUse());

    MakeInterfaceObjects();
    EXPECT_EQ(InterfaceObjectsLive(), 10);
    EXPECT_FALSE(InUse()) << "made in their initial state";
    EXPECT_TRUE(GameSetupScreenExists());
    // Making left the state empty, so it is filled again to give the release something to clear.
    Use();
    ReleaseInterfaceObjects();
    EXPECT_EQ(InterfaceObjectsLive(), 0);
    EXPECT_FALSE(InUse());
    EXPECT_FALSE(GameSetupScreenExists()) << "the set-up screen goes with the others";

    // A second shut-down releases nothing again.
    Use();
    ReleaseInterfaceObjects();
    EXPECT_TRUE(InUse());
    // TearDown has no line for the dialog layout, and its release finds nothing live here.
    GetDialogLayout() = DialogLayout{};
}

} // namespace
