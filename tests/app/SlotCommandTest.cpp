// "Game.Slot": the lines it refuses, which choose nothing, and the slots it chooses for the next mission start.
#include "app/SlotCommand.h"
#include "app/state/CGameSetupInfo.h"
#include "app/state/PendingSlots.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

class SlotCommand : public ::testing::Test
{
protected:
    ~SlotCommand() override { ClearPendingSlots(); }
};

TEST_F(SlotCommand, RefusedLinesChooseNothing)
{
    const char* const lines[] = {
        "",                          // no slot
        "1",                         // no kind
        "1 computer -1 Demo extra",  // too many words
        "16 computer",               // no such slot
        "-1 human",                  //
        "1 robot",                   // no such kind
        "1 computer 99",             // no such race
        "1 computer x",              //
        "1 human -1 Demo",           // only computers take scripts
        "1 computer -1 ..\\Demo",    // the name leaves the folder
        "1 computer -1 Sub/Demo",    //
        "1 computer -1 C:Demo",      //
        "1 computer -1 Missing",     // no such script
    };
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(ConsoleSlot(line), 0);
        for (int32_t slot = 0; slot < CGameSetupInfo::Slots; ++slot)
        {
            uint32_t kind = 0;
            int32_t race = 0;
            EXPECT_FALSE(GetPendingSlot(slot, kind, race)) << slot;
        }
    }
}

TEST_F(SlotCommand, AcceptedLinesChooseTheSlotsKindAndRace)
{
    const struct
    {
        const char* line;
        int32_t slot;
        uint32_t kind;
    } cases[] = {
        {"2 closed", 2, CGameSetupInfo::KindClosed},
        {"3 computer -1", 3, CGameSetupInfo::KindComputer},
        {"15 human", 15, CGameSetupInfo::KindHuman},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ConsoleSlot(c.line), 1);
        uint32_t kind = 0;
        int32_t race = 0;
        ASSERT_TRUE(GetPendingSlot(c.slot, kind, race));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(race, -1);
    }
}

} // namespace
