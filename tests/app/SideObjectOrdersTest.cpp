// Side orders that name an object (the object on a cell, the side's own or a foe's object of a type nearest a cell)
// and the side's damage line: what they queue or change, and the lines they refuse.
#include "app/SideCommands.h"
#include "app/state/CGame.h"
#include "objects/CCommand.h"
#include "objects/CGeneric.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr const char* kOrderTypes = R"(
category type 5
record "Tank" size 135 @0 0x300111 @1 "M1" @23 200 @99 1 1 1 1 1 1 @109 "Anim"
record "Medic" size 135 @0 0x300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Anim"
record "Tree" size 50 @0 0x211 @1 "M1" @23 10
record "Anim" size 1
record "Factory" size 125 @0 0x10111 @1 "M1" @23 100 @92 1
)";

class SideObjectOrders : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kOrderTypes);
        CGame::WriteState(CGame::StateSingle);
        AddWorld(0);
        me = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        enemy = AddPlayer(1, CGamePlayer::ControlComputer, 0);
    }
    void TearDown() override
    {
        for (CGeneric* object : m_held)
            object->Release();
        CGame::CloseGame();
        CGame::WriteState(CGame::StateStartUp);
        ObjectFixture::TearDown();
    }

    // An object of a type, owned (or not) and placed at a cell; the test holds it until its end.
    CGeneric* Place(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        CGeneric* object = CreateGameObject(FindRecordByName(type), owner, 0, 0);
        EXPECT_NE(object, nullptr) << type;
        if (object == nullptr)
            return nullptr;
        object->CreatePos(x, y, 0, 0, 0, 0);
        m_held.push_back(object);
        return object;
    }

    // The units of the queue's last entry.
    std::vector<CGeneric*> LastUnits() const
    {
        std::vector<CGeneric*> units;
        const CPlayerUnitList& list = me->m_aQueue[me->m_aQueue.GetSize() - 1].units;
        for (int32_t i = 0; i < list.GetSize(); ++i)
            units.push_back(list[i]);
        return units;
    }
    CGeneric* LastTarget() const { return me->m_aQueue[me->m_aQueue.GetSize() - 1].command->GetTarget(); }

    // The trace lines a call writes.
    template <class F>
    std::string Said(F&& call)
    {
        // Reading the lines opens the log anew and empty: what it holds next is what the call wrote.
        m_trace.Lines();
        call();
        std::string text;
        for (const std::string& line : m_trace.Lines())
            text += line + "\n";
        return text;
    }

    CPlayer* me = nullptr;
    CPlayer* enemy = nullptr;

private:
    std::vector<CGeneric*> m_held;
    testsupport::TraceLogCapture m_trace;
};

} // namespace

TEST_F(SideObjectOrders, AnOrderNamesTheObjectOnACellOrTheSidesNearestOfAType)
{
    CGeneric* near = Place("Tank", me, 5, 5);
    CGeneric* far = Place("Tank", me, 40, 40);
    CGeneric* medic = Place("Medic", me, 12, 12);
    CGeneric* foe = Place("Tank", enemy, 20, 21);
    CGeneric* tree = Place("Tree", nullptr, 30, 8);
    ASSERT_TRUE(near && far && medic && foe && tree);

    // What stands on the cell, anyone's: every unit of the side takes the command.
    ASSERT_EQ(ConsoleOrderSide("0 100 20 21 0 object"), 1);
    ASSERT_EQ(me->m_aQueue.GetSize(), 1);
    EXPECT_EQ(me->m_aQueue[0].command->m_nCom, 100);
    EXPECT_EQ(me->m_aQueue[0].command->m_pos1.x, 20);
    EXPECT_EQ(LastTarget(), foe);
    EXPECT_EQ(LastUnits().size(), 3u);
    ASSERT_EQ(ConsoleOrderSide("0 100 30 8 0 object Medic"), 1);
    EXPECT_EQ(LastTarget(), tree);
    EXPECT_EQ(LastUnits(), std::vector<CGeneric*>{medic});

    // The side's own object of the type nearest the cell, never another side's nearer one.
    struct Case
    {
        const char* line;
        CGeneric* target;
    } const nearest[] = {
        {"0 100 38 38 0 nearest Tank Medic", far},
        {"0 100 6 7 0 nearest Tank Medic", near},
        {"0 100 20 21 0 nearest Tank Medic", near},
        {"0 100 63 63 0 nearest Medic", medic},
    };
    for (const Case& c : nearest)
    {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(ConsoleOrderSide(c.line), 1);
        EXPECT_EQ(LastTarget(), c.target);
    }
    EXPECT_EQ(LastUnits().size(), 3u);
    EXPECT_EQ(me->m_aQueue.GetSize(), 6);

    // "foe": the object of the type nearest the cell that a side not allied with this one owns; the side's own and
    // its ally's nearer ones are passed over.
    CPlayer* ally = AddPlayer(2, CGamePlayer::ControlComputer, 0);
    ASSERT_NE(ally, nullptr);
    me->SetAllianceMask(static_cast<uint16_t>(me->GetIff() | ally->GetIff()));
    CGeneric* allied = Place("Tank", ally, 36, 36);
    CGeneric* farFoe = Place("Tank", enemy, 44, 44);
    ASSERT_TRUE(allied && farFoe);
    const Case foes[] = {
        {"0 101 6 7 0 foe Tank", foe},
        {"0 101 35 35 0 foe Tank Medic", farFoe},
        {"0 101 20 22 0 foe Tank Medic", foe},
    };
    for (const Case& c : foes)
    {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(ConsoleOrderSide(c.line), 1);
        EXPECT_EQ(LastTarget(), c.target);
        EXPECT_EQ(me->m_aQueue[me->m_aQueue.GetSize() - 1].command->m_nCom, 101);
    }
    EXPECT_EQ(LastUnits(), std::vector<CGeneric*>{medic});
}

// A command between two cells (a fire wall's facing is the second cell's x) may be kept to the side's units of a
// type; a type the side has none of, or no type at all, is refused and queues nothing.
TEST_F(SideObjectOrders, ACommandBetweenTwoCellsMayBeKeptToTheUnitsOfAType)
{
    CGeneric* tank = Place("Tank", me, 5, 5);
    CGeneric* medic = Place("Medic", me, 12, 12);
    ASSERT_TRUE(tank && medic);
    ASSERT_EQ(ConsoleOrderSide("0 74 20 21 0 to 32 21 0 Medic"), 1);
    ASSERT_EQ(me->m_aQueue.GetSize(), 1);
    EXPECT_EQ(me->m_aQueue[0].command->m_nCom, 74);
    EXPECT_EQ(me->m_aQueue[0].command->m_pos1.x, 20);
    EXPECT_EQ(me->m_aQueue[0].command->m_pos2.x, 32);
    EXPECT_EQ(LastUnits(), std::vector<CGeneric*>{medic});
    ASSERT_EQ(ConsoleOrderSide("0 74 20 21 0 to 32 21 0"), 1);
    EXPECT_EQ(LastUnits().size(), 2u);
    for (const char* line : {"0 74 20 21 0 to 32 21 0 Nobody", "0 74 20 21 0 to 32 21 0 Tree"})
    {
        SCOPED_TRACE(line);
        EXPECT_NE(Said([&] { EXPECT_EQ(ConsoleOrderSide(line), 0); }).find("Game.OrderSide: "), std::string::npos);
    }
    EXPECT_EQ(me->m_aQueue.GetSize(), 2);
}

// "one UNITTYPE": the side's unit of the type nearest the cell alone takes the command; another side's nearer unit
// does not count, and a type the side has none of is refused.
TEST_F(SideObjectOrders, AnOrderForOneUnitGoesToTheSidesNearestOfTheType)
{
    CGeneric* near = Place("Tank", me, 5, 5);
    CGeneric* far = Place("Tank", me, 40, 40);
    CGeneric* medic = Place("Medic", me, 12, 12);
    ASSERT_TRUE(near && far && medic && Place("Tank", enemy, 36, 37));
    struct Case
    {
        const char* line;
        CGeneric* unit;
    } const cases[] = {
        {"0 7 38 38 0 one Tank", far},
        {"0 7 6 7 0 one Tank", near},
        {"0 7 35 35 1 one Medic", medic},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(ConsoleOrderSide(c.line), 1);
        EXPECT_EQ(LastUnits(), std::vector<CGeneric*>{c.unit});
        const CCommand* command = me->m_aQueue[me->m_aQueue.GetSize() - 1].command;
        EXPECT_EQ(command->m_nCom, 7);
        EXPECT_EQ(command->m_dwObjID, -1) << "the type names the unit, not a type to make";
    }
    EXPECT_NE(Said([] { EXPECT_EQ(ConsoleOrderSide("0 7 5 5 0 one Tree"), 0); })
                  .find("Game.OrderSide: side 0 has no Tree in this world"),
              std::string::npos);
    EXPECT_NE(Said([] { EXPECT_EQ(ConsoleOrderSide("0 7 5 5 0 one Nobody"), 0); })
                  .find("Game.OrderSide: there is no object type \"Nobody\""),
              std::string::npos);
    EXPECT_EQ(me->m_aQueue.GetSize(), 3);
}

TEST_F(SideObjectOrders, AnOrderByAReceiverGoesToTheSidesNearestObjectOfItsTypeBeItNoUnit)
{
    CGeneric* near = Place("Tank", me, 5, 5);
    CGeneric* far = Place("Tank", me, 40, 40);
    CGeneric* factory = Place("Factory", me, 20, 8);
    ASSERT_TRUE(near && far && factory && Place("Tank", enemy, 36, 37) && Place("Factory", enemy, 38, 38));
    struct Case
    {
        const char* line;
        CGeneric* receiver;
        uint32_t param;
    } const cases[] = {
        {"0 338 38 38 0 0 Medic by Tank", far, 0},
        {"0 338 6 7 0 0 Medic by Tank", near, 0},
        // The side's own factory, not the foe's nearer one: a building takes it too.
        {"0 338 38 38 0 5 Medic by Factory", factory, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(ConsoleOrderSide(c.line), 1);
        EXPECT_EQ(LastUnits(), std::vector<CGeneric*>{c.receiver});
        const CCommand* command = me->m_aQueue[me->m_aQueue.GetSize() - 1].command;
        EXPECT_EQ(command->m_nCom, 338);
        EXPECT_EQ(command->m_dwObjID, FindRecordByName("Medic"));
        EXPECT_EQ(command->m_dwParam, c.param);
    }
    struct Refusal
    {
        const char* line;
        const char* said;
    } const refused[] = {
        {"0 338 5 5 0 0 Medic by Nobody", "Game.OrderSide: there is no object type \"Nobody\""},
        {"0 338 5 5 0 0 Nobody by Tank", "Game.OrderSide: there is no object type \"Nobody\""},
        {"0 338 5 5 0 0 Tank by Medic", "Game.OrderSide: side 0 has no Medic in this world"},
        {"0 338 5 5 0 0 Medic with Tank", "Game.OrderSide: give"},
        {"0 338 5 5 0 0 Medic by", "Game.OrderSide: give"},
    };
    for (const Refusal& c : refused)
    {
        SCOPED_TRACE(c.line);
        const std::string said = Said([&c] { EXPECT_EQ(ConsoleOrderSide(c.line), 0); });
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    EXPECT_EQ(me->m_aQueue.GetSize(), 3);
}

TEST_F(SideObjectOrders, AnOrderOnAnEmptyCellOrAMissingObjectIsRefusedAndQueuesNothing)
{
    Place("Tank", me, 5, 5);
    Place("Tree", nullptr, 30, 8);
    struct Case
    {
        const char* line;
        const char* said;
    } const refused[] = {
        {"0 100 31 8 0 object", "Game.OrderSide: no object stands at 31 8 0"},
        {"0 100 5 5 1 object", "Game.OrderSide: no object stands at 5 5 1"},
        {"0 100 5 5 0 nearest Tree", "Game.OrderSide: side 0 has no Tree in this world"},
        {"0 100 5 5 0 object Medic", "Game.OrderSide: side 0 has no Medic in this world"},
        {"0 100 5 5 0 nearest Tank Medic", "Game.OrderSide: side 0 has no Medic in this world"},
        {"0 101 5 5 0 foe Tank", "Game.OrderSide: no foe of side 0 has a Tank in this world"},
        {"0 101 5 5 0 foe Tree", "Game.OrderSide: no foe of side 0 has a Tree in this world"},
        {"0 101 5 5 0 foe", "Game.OrderSide: give"},
        {"0 101 5 5 0 foe Tank Tank Tank", "Game.OrderSide: give"},
        {"0 100 5 5 0 nearest Nobody", "Game.OrderSide: there is no object type \"Nobody\""},
        {"0 100 5 5 0 object Nobody", "Game.OrderSide: there is no object type \"Nobody\""},
        {"0 100 5 5 0 nearest", "Game.OrderSide: give"},
        {"0 100 5 5 0 object Tank Tank", "Game.OrderSide: give"},
        {"0 100 5 5 0 nearest Tank Tank Tank", "Game.OrderSide: give"},
        {"0 100 64 5 0 object", "Game.OrderSide: the cell must lie inside the world"},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.line);
        const std::string said = Said([&c] { EXPECT_EQ(ConsoleOrderSide(c.line), 0); });
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(me->m_aQueue.GetSize(), 0);
    }
}

TEST_F(SideObjectOrders, DamageTakesHitPointsFromTheSidesObjectsOfATypeAndLeavesOne)
{
    CGeneric* mine = Place("Tank", me, 5, 5);
    CGeneric* other = Place("Tank", me, 9, 5);
    CGeneric* foe = Place("Tank", enemy, 20, 20);
    CGeneric* medic = Place("Medic", me, 12, 12);
    ASSERT_TRUE(mine && other && foe && medic);
    ASSERT_EQ(ConsoleDamageSide("0 150 Tank"), 1);
    EXPECT_EQ(mine->GetHitPoints(), 50);
    EXPECT_EQ(other->GetHitPoints(), 50);
    EXPECT_EQ(foe->GetHitPoints(), 200);
    EXPECT_EQ(medic->GetHitPoints(), 100);
    ASSERT_EQ(ConsoleDamageSide("0 65535 Tank"), 1);
    EXPECT_EQ(mine->GetHitPoints(), 1);
    EXPECT_TRUE(mine->IsActive());

    for (const char* line : {"0 0 Tank", "0 65536 Tank", "0 5 Nobody", "0 5 Tree", "0 5", "9 5 Tank", "0 x Tank"})
    {
        SCOPED_TRACE(line);
        const std::string said = Said([line] { EXPECT_EQ(ConsoleDamageSide(line), 0); });
        EXPECT_NE(said.find("Game.DamageSide: "), std::string::npos) << said;
    }
    EXPECT_EQ(medic->GetHitPoints(), 100);
    EXPECT_EQ(foe->GetHitPoints(), 200);
}
