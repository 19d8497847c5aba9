// Mission natives of named points, the game and limited-step rectangles, bridges, discovery and paths.
#include "objects/CGeneric.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "tests/script/mission/MissionWorldFixture.h"
#include "world/CTerrainData.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace missiontest
{
namespace
{

// "Span" is a bridge piece (passive kind 4), "Stone" plain scenery.
constexpr const char* kPointTypes = R"(
category type 5
record "Span" size 50 @0 0x211 @1 "M1" @33 0x8004
record "Stone" size 50 @0 0x211 @1 "M1" @33 0x8000
)";

// The two types differ only in the low bits at @33, which make Span a bridge piece and leave Stone
// plain. The helpers put `host` first among the argument words, so a test clears it to call
// without a host.
class MissionPoints : public MissionWorld
{
protected:
    MissionPoints() : MissionWorld(kPointTypes) {}

    // A named-point native: the unnamed member for a null group, else the member with a name.
    uint32_t Point(const char* native, const char* group, int32_t number)
    {
        // A null group picks the member without a group parameter instead of sending a null text
        // to the other one.
        if (group == nullptr)
            return Mission(native, "int", {host, Word(number)});
        return Mission(native, "string,int", {host, Text(group), Word(number)});
    }
    // The mask holds one bit for each player asked about, so 0x3 asks about players 0 and 1.
    uint32_t Located(const char* native, int32_t x, int32_t y, int32_t level, int32_t mask)
    {
        return Mission(native, "int,int,int,int", {host, Word(x), Word(y), Word(level), Word(mask)});
    }
};

TEST_F(MissionPoints, NamedPointsAnswerTheirValuesAndTraceEachAsk)
{
    world->m_rect = CInt4(0, 0, 64, 64);
    // The arguments after the group are number, x, y, level and alpha, in the order in which the
    // cases below read them back.
    world->SetNamedPoint("", 3, 10, 12, 1, 64);
    world->SetNamedPoint("Centre", 0, 32, 30, 0, 128);
    // Each trace line ends with the tick of the call, so the expected lines all show t=41.
    g_nGameTick = 41;
    struct Case
    {
        const char* native;
        const char* group;
        int32_t number;
        int32_t answer;
        const char* line;
    };
    // A line shows the group as the caller wrote it, the number, and the answer after the dash.
    // The last two rows ask for points that are not there: PointExist answers 0, and this is no
    // error, as the empty report list at the end confirms.
    const Case cases[] = {
        {"PointExist", nullptr, 3, 1, "AIW::KC_PE: , 3 - 1 t=41\n"},
        {"GetPointX", nullptr, 3, 10, "AIW::KC_GPX: , 3 - 10 t=41\n"},
        {"GetPointY", nullptr, 3, 12, "AIW::KC_GPY: , 3 - 12 t=41\n"},
        {"GetPointZ", nullptr, 3, 1, "AIW::KC_GPZ: , 3 - 1 t=41\n"},
        {"GetPointAlpha", nullptr, 3, 64, "AIW::KC_GPA: , 3 - 64 t=41\n"},
        // Group names match in any case; a number of another group is not there.
        {"GetPointX", "CENTRE", 0, 32, "AIW::KC_GPX: CENTRE, 0 - 32 t=41\n"},
        {"GetPointAlpha", "centre", 0, 128, "AIW::KC_GPA: centre, 0 - 128 t=41\n"},
        {"PointExist", "Centre", 3, 0, "AIW::KC_PE: Centre, 3 - 0 t=41\n"},
        {"PointExist", nullptr, 0, 0, "AIW::KC_PE: , 0 - 0 t=41\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.native) + " " + (c.group != nullptr ? c.group : "") + std::to_string(c.number));
        // Cleared for each case so that the trace channel must hold exactly the one line of this
        // call.
        trace.Clear();
        EXPECT_EQ(Point(c.native, c.group, c.number), Word(c.answer));
        EXPECT_EQ(trace.Channel(5), std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MissionPoints, AMissingPointIsReportedAndGivesTheMiddleOfTheWorld)
{
    struct Case
    {
        int32_t left;
        int32_t right;
        const char* native;
        uint32_t answer;
        const char* line;
    };
    // The middle is half the sum of the two edges, rounded down: 0 and 256 give 128, and 1 and 256
    // give 257 / 2 = 128 as well. The level and alpha have no middle and answer 0. The trace shows
    // -1 in each row, not the value that is answered.
    const Case cases[] = {
        {0, 256, "GetPointX", 128, "AIW::KC_GPX: Gate, 7 - -1 t=0\n"},
        {1, 256, "GetPointX", 128, "AIW::KC_GPX: Gate, 7 - -1 t=0\n"},
        {0, 64, "GetPointY", 32, "AIW::KC_GPY: Gate, 7 - -1 t=0\n"},
        {0, 64, "GetPointZ", 0, "AIW::KC_GPZ: Gate, 7 - -1 t=0\n"},
        {0, 64, "GetPointAlpha", 0, "AIW::KC_GPA: Gate, 7 - -1 t=0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.native) + " " + std::to_string(c.left));
        world->m_rect = CInt4(c.left, 0, c.right, 64);
        trace.Clear();
        Reports().clear();
        EXPECT_EQ(Point(c.native, "Gate", 7), c.answer);
        EXPECT_EQ(trace.Channel(5), std::vector<std::string>{c.line});
        EXPECT_EQ(Reports(), std::vector<std::string>{Report(std::string(c.native) + "('Gate',7)")});
    }
    world->m_rect = CInt4(0, 0, 64, 64);
    // Without a host: reported with a null object and no trace line.
    host = 0;
    trace.Clear();
    Reports().clear();
    EXPECT_EQ(Point("GetPointX", nullptr, 2), 0u);
    // With a host, a missing point is no error for PointExist. Without one it reports like the
    // others.
    EXPECT_EQ(Point("PointExist", "Gate", 2), 0u);
    EXPECT_TRUE(trace.Channel(5).empty());
    EXPECT_EQ(Reports(), (std::vector<std::string>{"\nError in script -> (00000000)->GetPointX('',2)",
                                                   "\nError in script -> (00000000)->PointExist('Gate',2)"}));
}

TEST_F(MissionPoints, RectanglesAreStoredOnlyWithoutNegativeValues)
{
    CAIW* aiw = world->m_script;
    Mission("SetGameRect", "int,int,int,int", {host, 2, 3, 40, 50});
    // Only the low 16 bits of the last argument are kept, so 0x10003 is stored as 0x3.
    Mission("SetLimitedStepRect", "int,int,int,int,int", {host, 4, 5, 20, 30, 0x10003});
    EXPECT_EQ(aiw->m_rcGame, CInt4(2, 3, 40, 50));
    EXPECT_EQ(aiw->m_rcLimitedStep, CInt4(4, 5, 20, 30));
    EXPECT_EQ(aiw->m_wLimitedStep, 0x3);
    EXPECT_TRUE(Reports().empty());
    // One negative value is enough to refuse the whole call. The valid values beside it are not
    // stored either, so both rectangles and the step word stay as they were.
    Mission("SetGameRect", "int,int,int,int", {host, 0, 0, Word(-1), 9});
    Mission("SetLimitedStepRect", "int,int,int,int,int", {host, Word(-2), 0, 9, 9, 1});
    EXPECT_EQ(aiw->m_rcGame, CInt4(2, 3, 40, 50));
    EXPECT_EQ(aiw->m_rcLimitedStep, CInt4(4, 5, 20, 30));
    EXPECT_EQ(aiw->m_wLimitedStep, 0x3);
    // Built before `host` is cleared, so its first two lines still name the real host. The calls
    // without a host show no arguments.
    std::vector<std::string> expected = {Report("SetGameRect(0,0,-1,9)"), Report("SetLimitedStepRect(-2,0,9,9,1)"),
                                         "\nError in script -> (00000000)->SetGameRect()",
                                         "\nError in script -> (00000000)->SetLimitedStepRect()"};
    host = 0;
    Mission("SetGameRect", "int,int,int,int", {host, 1, 1, 2, 2});
    Mission("SetLimitedStepRect", "int,int,int,int,int", {host, 1, 1, 2, 2, 1});
    EXPECT_EQ(aiw->m_rcGame, CInt4(2, 3, 40, 50));
    EXPECT_EQ(Reports(), expected);
}

TEST_F(MissionPoints, BridgePiecesBecomeImmortalAndMortalAgain)
{
    CGeneric* span = CreateObjectOfType(FindRecordByName("Span"));
    CGeneric* stone = CreateObjectOfType(FindRecordByName("Stone"));
    for (CGeneric* object : {span, stone})
    {
        ASSERT_NE(object, nullptr);
        // Creating an object does not yet put it into the world. CreatePos does, and the pieces
        // must be linked there for the native to reach them.
        object->CreatePos(object == span ? 10 : 12, 10, 0, 0, 0, 1);
        ASSERT_TRUE(object->IsLinked());
    }
    // The value 5 shows that a nonzero number other than 1 also switches the flag on. Stone must
    // stay without it, so the piece's kind decides and not its class.
    Mission("SetAllBridgesImmortal", "int", {host, 5});
    EXPECT_NE(span->GetFlags() & 0x2000u, 0u);
    EXPECT_EQ(stone->GetFlags() & 0x2000u, 0u);
    Mission("SetAllBridgesImmortal", "int", {host, 0});
    EXPECT_EQ(span->GetFlags() & 0x2000u, 0u);
    host = 0;
    // Asks for immortality, so a call that got through in spite of the missing host would show in
    // the flag.
    Mission("SetAllBridgesImmortal", "int", {host, 1});
    EXPECT_EQ(span->GetFlags() & 0x2000u, 0u);
    EXPECT_EQ(Reports(), std::vector<std::string>{"\nError in script -> (00000000)->SetAllBridgesImmortal(1)"});
    span->Release();
    stone->Release();
}

TEST_F(MissionPoints, DiscoveryIsReadOnlyInsideTheGridOnItsTwoLevels)
{
    // Block (2, 3) of level 1: players 0 and 2 have not discovered it, player 1 has.
    uint16_t& word = CellLayers().hiddenMask[1][BlockIndex(2, 3)];
    word = 0x5;
    // On level 0 the same block is hidden from everybody. A read from the wrong level would
    // therefore change the answers.
    CellLayers().hiddenMask[0][BlockIndex(2, 3)] = 0xFFFF;
    struct Case
    {
        int32_t x;
        int32_t y;
        int32_t level;
        int32_t mask;
        uint32_t any;
        uint32_t all;
    };
    // The word 0x5 hides the block from players 0 and 2. Mask 0x3 asks players 0 and 1: one has
    // found it, so any is 1 and all is 0. An empty mask gives any 0 and all 1, since nobody asked
    // about lacks it. Outside the grid even the empty mask gives 0 for all, which shows that the
    // range check comes first.
    const Case cases[] = {
        {9, 13, 1, 0x2, 1, 1},
        {9, 13, 1, 0x3, 1, 0},
        {9, 13, 1, 0x5, 0, 0},
        {9, 13, 1, 0, 0, 1},
        {9, 13, 0, 0x1, 0, 0},
        {9, 13, 0, 0, 0, 1},
        // Outside the grid or on a level it lacks: nothing is read.
        {9, 13, 2, 0x2, 0, 0},
        {9, 13, 5, 0, 0, 0},
        {9, 13, -1, 0x2, 0, 0},
        {-1, 13, 1, 0x2, 0, 0},
        {256, 13, 1, 0x2, 0, 0},
        {9, 256, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.level) + " mask " +
                     std::to_string(c.mask));
        EXPECT_EQ(Located("IsPointLocatedByAnyPlayer", c.x, c.y, c.level, c.mask), c.any);
        EXPECT_EQ(Located("IsPointLocatedByAllPlayers", c.x, c.y, c.level, c.mask), c.all);
    }
    EXPECT_TRUE(Reports().empty());
    host = 0;
    // With a host this empty mask would answer 1, so the 0 comes from the missing host.
    EXPECT_EQ(Located("IsPointLocatedByAllPlayers", 9, 13, 1, 0), 0u);
    EXPECT_EQ(Reports(), std::vector<std::string>{"\nError in script -> (00000000)->IsPointLocatedByAllPlayers()"});
}

TEST_F(MissionPoints, PathsAreAskedOnlyBetweenCellsOfTheWorld)
{
    world->RecomputeCellData(0, 0, 0);
    const char* parameters = "int,int,int,int,int,int,int,int,int";
    // Both levels and the last argument stay 0, so the cases vary just the two cells and the two
    // numbers a and b.
    const auto path = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a, int32_t b)
    {
        return Mission("IsPathAccessible", parameters,
                       {host, Word(x1), Word(y1), 0, Word(x2), Word(y2), 0, Word(a), Word(b), 0});
    };
    EXPECT_EQ(path(20, 20, 40, 41, 0, 0), 1u);
    EXPECT_EQ(path(20, 20, 40, 41, 1, 0), 1u);
    EXPECT_TRUE(Reports().empty());
    // The world's cells run from 0 to 63 here, so 64 is the first one outside. Each refused call
    // has a single bad coordinate, at either end of the path.
    EXPECT_EQ(path(20, 20, 64, 10, 0, 0), 0u);
    EXPECT_EQ(path(-1, 20, 10, 10, 0, 0), 0u);
    EXPECT_EQ(path(20, 20, 10, 64, 0, 0), 0u);
    const std::string wrong = "IsPathAccessible - wrong point";
    // A wrong point is reported with both cells, while a missing host is reported with the start
    // cell and its level only.
    std::vector<std::string> expected = {Report(wrong + "(20,20,64,10)"), Report(wrong + "(-1,20,10,10)"),
                                         Report(wrong + "(20,20,10,64)"),
                                         "\nError in script -> (00000000)->IsPathAccessible(20,21,0)"};
    host = 0;
    EXPECT_EQ(path(20, 21, 10, 10, 0, 0), 0u);
    EXPECT_EQ(Reports(), expected);
}

TEST_F(MissionPoints, TheTerrainTypeIsTheLoadedTerrainsKind)
{
    EXPECT_EQ(Mission("GetTerrainType", "", {host}), GetCurrentTerrainKind());
    host = 0;
    EXPECT_EQ(Mission("GetTerrainType", "", {host}), 0u);
    EXPECT_EQ(Reports(), std::vector<std::string>{"\nError in script -> (00000000)->GetTerrainType()"});
}

} // namespace
} // namespace missiontest
