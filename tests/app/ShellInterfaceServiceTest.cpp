// The mission's requests for the interface's visibility and the talk layout reach the interface through the shell's
// interface service.
#include "app/ShellServices.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceSavedState.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

// Calls the interface service directly and reads each result back from shared interface state, the
// flag word and the saved values. The fixture resets that state before and after the test. The
// steps build on each other, so their order matters: a bit set by one call is the one a later call
// must clear or leave alone.
constexpr uint32_t Bit(int32_t n)
{
    return 1u << n;
}

class ShellInterfaceService : public ::testing::Test
{
protected:
    void SetUp() override { ResetInterfaceState(); }
    void TearDown() override { ResetInterfaceState(); }
    static uint32_t Flags() { return GetInterfaceState().flags; }
    static InterfaceSavedValues& Values() { return GetInterfaceSavedValues(); }
};

TEST_F(ShellInterfaceService, MissionRequestsReachTheInterface)
{
    CShellServices services;
    CInterfaceService& service = InterfaceService();

    service.ShowInterfaceNow(1);
    EXPECT_NE(Flags() & Bit(12), 0u);
    service.ShowInterfaceLater(0, 0);
    EXPECT_EQ(Flags() & Bit(12), 0u) << "delay 0 acts at once";
    // With a delay of 5 the request is only stored: value 1 and its delay wait in the saved
    // values, while bit 12 stays clear from the step before.
    service.ShowInterfaceLater(1, 5);
    EXPECT_EQ(Flags() & Bit(12), 0u);
    ASSERT_TRUE(Values().delayedInterface.has_value());
    EXPECT_EQ(*Values().delayedInterface, 1);
    EXPECT_EQ(Values().delayedInterfaceDelay, 5);

    service.ShowInterfacePanelsLater(1, 0);
    EXPECT_NE(Flags() & Bit(4), 0u);
    service.ShowInterfacePanelsLater(0, 7);
    ASSERT_TRUE(Values().delayedPanels.has_value());
    EXPECT_EQ(Values().delayedPanelsDelay, 7);

    service.SetBlackBorders(1, 12, 14, 0xFF000001u, 0xFF000002u, 0, 0);
    EXPECT_NE(Flags() & Bit(11), 0u);
    EXPECT_EQ(Values().topBorderPercent, 12);
    EXPECT_EQ(Values().bottomBorderColour, 0xFF000002u);
    EXPECT_EQ(Values().borderStart, 0) << "no animation without delay and duration";

    service.PrepareInterfaceToTalk(1, 10, 10, 0xFF102030u);
    EXPECT_NE(Flags() & Bit(26), 0u);
    EXPECT_EQ(Values().topBorderColour, 0xFF102030u);
    // Masking both bits and comparing with bit 27 alone proves in one check that bit 26 was
    // cleared and bit 27 set.
    service.PrepareInterfaceToTalk(0, 10, 10, 0xFF102030u);
    EXPECT_EQ(Flags() & (Bit(26) | Bit(27)), Bit(27));
}

} // namespace
