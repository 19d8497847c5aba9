// The developers' console command that places an effect.
#include "app/EffectCommand.h"

#include "app/state/CGame.h"
#include "app/state/DebugSwitches.h"
#include "objects/CExpl.h"
#include "objects/ClassIds.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "players/CLocalPlayer.h"
#include "tests/objects/ObjectFixture.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The value at @0 decides the class of object a record makes, and the first four each lead to a
// different effect class. "Tree" is a valid record whose class is no effect, there to be refused.
constexpr const char* kEffectTypes = R"(
category type 5
record "Pop" size 36 @0 0x20411 @1 "M1" @33 5 @34 0
record "Puffs" size 46 @0 0x80411 @1 "M1" @37 9 9 9 @40 2 @41 5 5 5
record "Flames" size 57 @0 0x1080411 @1 "M1" @37 9 9 9 @40 2 @41 5 5 5 @46 3 @47 20
record "Chip" size 50 @0 0x40411 @1 "M1" @46 20 @47 8 @48 10 @49 20
record "Tree" size 30 @0 0x211 @1 "M1"
)";

// Collects the placed objects of the whole grid. They are gathered before anything is done with
// them, so callers can unregister them without changing the grid during the walk.
std::vector<CGeneric*> EffectsOnMap()
{
    std::vector<CGeneric*> found;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
        if (object->IsPlaced())
            found.push_back(object);
    });
    return found;
}

} // namespace

class EffectCommand : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_meshes.Register(Mesh(CSmoke::DefaultPuffMesh, {1, 1, 1, 1}));
        partest::LoadText(kEffectTypes);
        CGame::WriteState(CGame::StateSingle);
        AddWorld(0);
        AddPlayer(0, CGamePlayer::ControlHuman, 0);
        CreateLocalController(CGame::GetPlayer(0), 0);
        // Opens the gate for each test; a test that wants it shut resets the switches itself.
        SetDebugSwitch();
    }
    void TearDown() override
    {
        // The effects leave the map while the game still has its world and players; CloseGame
        // comes after.
        for (CGeneric* object : EffectsOnMap())
            object->UnregisterNet(0);
        ResetDebugSwitches();
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        ObjectFixture::TearDown();
    }
};

TEST_F(EffectCommand, PlacesOneEffectOfTheTypeAtTheCell)
{
    struct Case
    {
        // The type name, then cell x, cell y and the level.
        const char* line;
        uint32_t classId;
        int32_t level;
    };
    const Case cases[] = {
        {"Pop 3 4 0", ClassIds::Expl, 0},
        {"Puffs 3 4 1", ClassIds::Smoke, 1},
        {"Flames 3 4 0", ClassIds::SmokeFire, 0},
        {"Chip 3 4 0", ClassIds::C40411, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ConsoleEffect(c.line), 1);
        const std::vector<CGeneric*> placed = EffectsOnMap();
        // Exactly one object may stand on the map. This holds for the later cases only because
        // each case unregisters its effect at the end of the loop.
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0]->GetClassId(), c.classId);
        // All sixteen bits are set, not just one for the local player.
        EXPECT_EQ(placed[0]->GetPlayerMask(), 0xFFFF);
        EXPECT_EQ(placed[0]->GetPosition().GetCellX(), 3);
        EXPECT_EQ(placed[0]->GetPosition().GetCellY(), 4);
        EXPECT_EQ(placed[0]->GetPosition().GetLevel(), c.level);
        placed[0]->UnregisterNet(0);
    }
}

TEST_F(EffectCommand, RefusesBadLinesAndStaysShutBehindTheGate)
{
    // In order: a type that is no effect, an unknown type, x one past the last cell 63, a negative
    // y, a level above 1, a missing level, the type in the wrong place and an empty line.
    for (const char* bad : {"Tree 3 4 0", "NoSuchType 3 4 0", "Pop 64 4 0", "Pop 3 -1 0", "Pop 3 4 2", "Pop 3 4",
                            "3 4 0 Pop", ""})
        EXPECT_EQ(ConsoleEffect(bad), 0) << bad;
    EXPECT_EQ(ConsoleEffect(nullptr), 0);
    ResetDebugSwitches();
    // The same line places an effect while the switch is on, so the 0 is the gate's doing.
    EXPECT_EQ(ConsoleEffect("Pop 3 4 0"), 0);
    // Checks all the refusals above at once: none of them may leave an object behind.
    EXPECT_TRUE(EffectsOnMap().empty());
}
