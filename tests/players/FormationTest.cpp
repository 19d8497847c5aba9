// Where the units of a moved group go: the three formations, the quarter turn, the usable rectangle and the units
// of other sides that shape a formation without taking part in it.
#include "players/CPlayer.h"

#include "core/CByte3.h"
#include "core/CShort3.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/TypeRecordFields.h"
#include "players/CGamePlayer.h"
#include "players/PlayerQueueTables.h"
#include "tests/state/GameFixture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace formationtest
{
namespace
{

// Hands lists of recording units and a command to a player's group moves and compares the cells
// the units are sent to with worked positions. The fixture fills the list, the player calls
// SetCommand on the units, and the tests read back the values stored there. Those stores grow with
// every command, so a later move needs new units or a look at the last entry. The fixture's vector
// holds one reference per unit, so a test that clears it has to release the units first.
struct Cell
{
    int32_t x;
    int32_t y;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Lets GoogleTest print a cell as (29, 30) in a failure message instead of its raw bytes. It has
// to stay in the namespace of Cell, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Cell& cell)
{
    return out << "(" << cell.x << ", " << cell.y << ")";
}

// A unit standing on a cell that records the commands it is given instead of acting on them.
class FormationUnit : public CMoveable
{
public:
    // The state flags are raised by hand, as the unit is built directly and not placed by a world.
    // A null record will do where the size class does not matter.
    FormationUnit(CPlayer* owner, Cell cell, const CParRecord* record, int32_t typeId)
    {
        m_flags |= FlagLinked | FlagActive | FlagPlaced;
        SetPlayer(owner);
        m_pTypeRecord = record;
        m_nTypeId = typeId;
        MoveTo(cell);
    }
    using CMoveable::SetCommand;
    // The command's values are copied out because only its bare address is kept, without a
    // reference. An address in received may be compared while the test still holds the command,
    // but must not be followed later.
    int32_t SetCommand(CCommand* command, int32_t acknowledge, int32_t allAccept, int32_t replaceMove) override
    {
        (void)acknowledge;
        received.push_back(command);
        destinations.push_back({command->m_pos1.x, command->m_pos1.y});
        levels.push_back(command->m_pos1.z);
        numbers.push_back(command->m_nCom);
        sequences.push_back(command->m_wSequence);
        params.push_back(command->m_dwParam);
        accepts.push_back(allAccept);
        replaces.push_back(replaceMove);
        return 1;
    }
    // Puts the unit in the middle of the cell, with 256 position steps to a cell: cell 10 gives 10
    // * 256 + 128 = 2688. Cells 0 to 255 fit the 16 bits. The level is set to 0.
    void MoveTo(Cell cell)
    {
        m_ptLoc.SetU(static_cast<uint16_t>(cell.x * 256 + 128), static_cast<uint16_t>(cell.y * 256 + 128), 0);
    }
    // The unit stays linked and in the group's list, so the formation code itself has to pass it
    // over.
    void Die() { m_flags &= ~FlagActive; }
    // The unit walks to where it was last sent.
    void Arrive() { MoveTo(destinations.back()); }
    void Forget()
    {
        received.clear();
        destinations.clear();
        levels.clear();
        numbers.clear();
        sequences.clear();
        params.clear();
        accepts.clear();
        replaces.clear();
    }

    // The lists run in parallel: entry i of each comes from the same SetCommand call.
    std::vector<CCommand*> received;
    std::vector<Cell> destinations;
    std::vector<int32_t> levels;
    std::vector<int32_t> numbers;
    std::vector<int32_t> sequences;
    std::vector<uint32_t> params;
    std::vector<int32_t> accepts;
    std::vector<int32_t> replaces;
};

// Two allied sides on one world, with the group that the player is told to move. The vector gives
// the order in which results are read, and the list is what the player sees; a test that runs
// several cases must empty both.
class Formations : public GameFixture
{
protected:
    Formations()
    {
        AddWorlds(1);
        // With this border the edge cases of the destinations table expect 3 and 60 as the
        // outermost cells.
        CGame::GetWorld(0)->m_nBorder = 2;
        own = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"own");
        ally = CreateGamePlayer(2, 2, 0, 2, 0, 0, u"ally");
        own->MakeAlly(ally->m_iff);
        ally->MakeAlly(own->m_iff);
        player = own->GetPlayer(0);
        // The field count has to reach past UnitClass before that index is set, hence the + 1.
        small.SetFieldCount(UnitTypeFields::UnitClass + 1);
        small.SetInt(UnitTypeFields::UnitClass, 1);
        large.SetFieldCount(UnitTypeFields::UnitClass + 1);
        large.SetInt(UnitTypeFields::UnitClass, 3);
    }
    // Gives back the reference each unit was created with. Tests that release their units clear
    // the vector, so nothing is released twice here.
    ~Formations() override
    {
        for (FormationUnit* unit : units)
            unit->Release();
    }

    // The reference from new belongs to the vector, and AddRef takes a second one for the list.
    // Without a side the unit belongs to the player's own side.
    FormationUnit* Unit(Cell cell, CGamePlayer* side = nullptr, const CParRecord* record = nullptr, int32_t type = 1)
    {
        auto* unit = new FormationUnit((side != nullptr ? side : own)->GetPlayer(0), cell, record, type);
        units.push_back(unit);
        unit->AddRef();
        list.Add(unit);
        return unit;
    }
    std::vector<FormationUnit*> Units(const std::vector<Cell>& cells)
    {
        std::vector<FormationUnit*> made;
        for (const Cell& cell : cells)
            made.push_back(Unit(cell));
        return made;
    }
    // Level 1 and sequence 77 are marks the tests look for in the commands the units get. The
    // coordinates are narrowed to a byte, so they must lie in 0 to 255. The caller releases the
    // command.
    static CCommand* Move(int32_t x, int32_t y, uint32_t kind, uint16_t number = CPlayer::CommandMove)
    {
        auto* command = new CCommand(number);
        command->m_pos1 = CByte3(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1);
        command->m_dwParam = kind;
        command->m_wSequence = 77;
        return command;
    }
    // Executes the move and answers each unit's one destination, in the order the units were made.
    std::vector<Cell> Destinations(int32_t x, int32_t y, uint32_t kind)
    {
        CCommand* command = Move(x, y, kind);
        EXPECT_EQ(player->MoveInFormation(command, list), 1);
        command->Release();
        std::vector<Cell> cells;
        for (FormationUnit* unit : units)
        {
            EXPECT_LE(unit->destinations.size(), 1u);
            // A unit without a command still gets an entry, so that results stay aligned with the
            // units; (-1, -1) matches no expected cell.
            cells.push_back(unit->destinations.empty() ? Cell{-1, -1} : unit->destinations.back());
        }
        return cells;
    }

    CGamePlayer* own = nullptr;
    CGamePlayer* ally = nullptr;
    CPlayer* player = nullptr;
    CParRecord small;
    CParRecord large;
    std::vector<FormationUnit*> units;
    CPlayerUnitList list;
};

TEST_F(Formations, WithoutAFormationEveryUnitTakesTheQueuedCommandItself)
{
    struct Case
    {
        const char* what;
        int32_t count;
        uint32_t kind;
    };
    for (const Case& c : {Case{"single unit, square", 1, 2}, Case{"kind none", 3, 0}, Case{"kind 5", 3, 5}})
    {
        for (int32_t i = 0; i < c.count; ++i)
            Unit({10 + i, 10});
        CCommand* command = Move(30, 30, c.kind);
        EXPECT_EQ(player->MoveInFormation(command, list), 1) << c.what;
        for (FormationUnit* unit : units)
        {
            ASSERT_EQ(unit->received.size(), 1u) << c.what;
            // Compares addresses: the units must get the very command passed in, not a copy. This
            // has to happen before the test releases it.
            EXPECT_EQ(unit->received[0], command) << c.what;
            unit->Release();
        }
        command->Release();
        units.clear();
        // Without emptying the list as well, the next case would also move the units of this one.
        list.SetSize(0, -1, 1);
    }
}

// Keep shifts the group as a whole. In the second case the unit at (11, 11) lands on the target
// (30, 20), a shift of (19, 9), which takes (10, 10) to (29, 19). The same shift would take the
// straggler from (40, 40) to (59, 49), so it is sent to the target instead.
TEST_F(Formations, DestinationsOfTheThreeKinds)
{
    struct Case
    {
        const char* what;
        uint32_t kind;
        std::vector<Cell> cells;
        Cell target;
        std::vector<Cell> expected;
    };
    // Four units in a square fill y 30 first, then y 29 behind it, nearer to where they came from.
    // A line lies across the longer part of the way: from the middle unit (12, 10) to (14, 30)
    // that is 2 by 20, so it runs along x from 12 to 16, while towards (40, 10) it runs along y
    // from 8 to 12. At the left edge a target x of 1 would give -1 to 3, and each of these cells
    // is brought to 3.
    const std::vector<Case> cases = {
        {"keep, target inside the box: all to the target", 1, {{10, 10}, {12, 10}, {10, 12}, {12, 12}}, {11, 11},
         {{11, 11}, {11, 11}, {11, 11}, {11, 11}}},
        {"keep: offsets kept, the straggler to the target", 1, {{10, 10}, {11, 10}, {10, 11}, {11, 11}, {40, 40}},
         {30, 20}, {{29, 19}, {30, 19}, {29, 20}, {30, 20}, {30, 20}}},
        {"square of 4: 2 x 2", 2, {{10, 10}, {11, 10}, {10, 11}, {11, 11}}, {30, 30},
         {{29, 30}, {30, 30}, {29, 29}, {30, 29}}},
        {"square of 9: 3 x 3", 2,
         {{10, 10}, {11, 10}, {12, 10}, {10, 11}, {11, 11}, {12, 11}, {10, 12}, {11, 12}, {12, 12}}, {30, 30},
         {{29, 30}, {30, 30}, {31, 30}, {29, 29}, {30, 29}, {31, 29}, {29, 28}, {30, 28}, {31, 28}}},
        {"square of 2: one row", 2, {{10, 10}, {11, 10}}, {30, 30}, {{29, 30}, {30, 30}}},
        {"line of 5 along x from the middle outwards", 3, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}},
         {14, 30}, {{12, 30}, {13, 30}, {14, 30}, {15, 30}, {16, 30}}},
        {"line across the approach along x", 3, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}, {40, 10},
         {{40, 8}, {40, 9}, {40, 10}, {40, 11}, {40, 12}}},
        {"line at the left edge takes the left edge", 3, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}},
         {1, 30}, {{3, 30}, {3, 30}, {3, 30}, {3, 30}, {3, 30}}},
        {"square at the bottom-left corner", 2, {{10, 10}, {11, 10}}, {0, 63}, {{3, 60}, {3, 60}}},
        {"keep beyond the right edge", 1, {{10, 10}, {12, 10}}, {62, 5}, {{60, 5}, {60, 5}}},
    };
    for (const Case& c : cases)
    {
        Units(c.cells);
        EXPECT_EQ(Destinations(c.target.x, c.target.y, c.kind), c.expected) << c.what;
        for (FormationUnit* unit : units)
        {
            // A fresh command per unit: the move's number and sequence, the target's level; only the keep
            // formation carries the formation on.
            ASSERT_EQ(unit->numbers.size(), 1u) << c.what;
            EXPECT_EQ(unit->numbers[0], CPlayer::CommandMove) << c.what;
            EXPECT_EQ(unit->sequences[0], 77) << c.what;
            EXPECT_EQ(unit->levels[0], 1) << c.what;
            EXPECT_EQ(unit->params[0], c.kind == 1 ? 1u : 0u) << c.what;
            EXPECT_EQ(unit->replaces[0], 0) << c.what;
            unit->Release();
        }
        units.clear();
        list.SetSize(0, -1, 1);
    }
}

TEST_F(Formations, SquarePutsSmallUnitsFirstAndStartsANewRowAfterThem)
{
    // Large, small, large, small, large in a row: the two small units fill the first row alone.
    FormationUnit* a = Unit({10, 10}, nullptr, &large, 5);
    FormationUnit* b = Unit({11, 10}, nullptr, &small, 6);
    FormationUnit* c = Unit({12, 10}, nullptr, &large, 4);
    FormationUnit* d = Unit({13, 10}, nullptr, &small, 6);
    FormationUnit* e = Unit({14, 10}, nullptr, &large, 5);
    Destinations(30, 30, 2);
    // Five units make a square three wide, x 29 to 31. The small units come first although their
    // type id 6 is the highest, and (31, 30) stays empty because the large ones start at y 29.
    EXPECT_EQ(b->destinations.back(), (Cell{29, 30}));
    EXPECT_EQ(d->destinations.back(), (Cell{30, 30}));
    // Larger units by type id, then in list order.
    EXPECT_EQ(c->destinations.back(), (Cell{29, 29}));
    EXPECT_EQ(a->destinations.back(), (Cell{30, 29}));
    EXPECT_EQ(e->destinations.back(), (Cell{31, 29}));
}

TEST_F(Formations, UnitsOfAnAllyShapeTheLineButTakeNoCommand)
{
    FormationUnit* left = Unit({10, 10});
    FormationUnit* allyLeft = Unit({11, 10}, ally);
    FormationUnit* middle = Unit({12, 10});
    FormationUnit* allyRight = Unit({13, 10}, ally);
    FormationUnit* right = Unit({14, 10});
    // A dead unit neither shapes the line nor moves.
    auto* dead = Unit({60, 60});
    dead->Die();
    Destinations(14, 30, 3);
    // The five living units share x 12 to 16, and the allies' places at 13 and 15 stay empty. Were
    // the allies not counted, the three own units would stand at 13, 14 and 15.
    EXPECT_EQ(middle->destinations.back(), (Cell{14, 30}));
    EXPECT_EQ(left->destinations.back(), (Cell{12, 30}));
    EXPECT_EQ(right->destinations.back(), (Cell{16, 30}));
    EXPECT_TRUE(allyLeft->received.empty());
    EXPECT_TRUE(allyRight->received.empty());
    EXPECT_TRUE(dead->received.empty());
}

// The list is not empty here, it holds dead units only. Each method is called directly so that its
// own answer of 0 is checked.
TEST_F(Formations, AGroupWithoutAliveUnitsGetsNothing)
{
    for (FormationUnit* unit : Units({{10, 10}, {11, 10}}))
        unit->Die();
    CCommand* command = Move(30, 30, 2);
    EXPECT_EQ(player->MoveInSquare(command, list), 0);
    EXPECT_EQ(player->MoveInLine(command, list), 0);
    EXPECT_EQ(player->MoveKeepFormation(command, list), 0);
    EXPECT_EQ(player->RotateFormation(command, list, 1), 0);
    command->Release();
    for (FormationUnit* unit : units)
        EXPECT_TRUE(unit->received.empty());
}

// The mean of the start cells is (11.25, 10.5), nearest to the unit at (11, 10). Sense 1 takes an
// offset (dx, dy) from it to (-dy, dx), so (12, 12), at offset (1, 2), goes to (9, 11). The same
// unit stays nearest to the mean after each turn, which is why turns can be undone exactly.
TEST_F(Formations, QuarterTurnsAroundTheCentralUnit)
{
    std::vector<FormationUnit*> made = Units({{10, 10}, {11, 10}, {12, 10}, {12, 12}});
    const std::vector<Cell> start = {{10, 10}, {11, 10}, {12, 10}, {12, 12}};
    auto turn = [&](int32_t sense) {
        CCommand* command =
            Move(0, 0, 0, sense != 0 ? CPlayer::CommandRotateRight : CPlayer::CommandRotateLeft);
        EXPECT_EQ(player->RotateFormation(command, list, sense), 1);
        command->Release();
        std::vector<Cell> cells;
        for (FormationUnit* unit : made)
        {
            EXPECT_EQ(unit->numbers.back(), CPlayer::CommandMove);
            EXPECT_EQ(unit->params.back(), 0u);
            // A turn passes 1 for replaceMove, where the formation moves above pass 0.
            EXPECT_EQ(unit->replaces.back(), 1);
            // The command was made with level 1, yet the units are sent to level 0, where MoveTo
            // put them.
            EXPECT_EQ(unit->levels.back(), 0);
            // The next turn works from the units' current cells, so without this step it would
            // begin at the old arrangement again.
            unit->Arrive();
            cells.push_back(unit->destinations.back());
        }
        return cells;
    };
    // The centre is the unit nearest the mean, (11, 10); the sense 1 takes +x to +y.
    EXPECT_EQ(turn(1), (std::vector<Cell>{{11, 9}, {11, 10}, {11, 11}, {9, 11}}));
    // Twice the same way reflects through the centre.
    EXPECT_EQ(turn(1), (std::vector<Cell>{{12, 10}, {11, 10}, {10, 10}, {10, 8}}));
    // One turn each way restores the arrangement.
    turn(0);
    EXPECT_EQ(turn(1), (std::vector<Cell>{{12, 10}, {11, 10}, {10, 10}, {10, 8}}));
    turn(0);
    // Three turns each way have now been made, so every unit is back on its first cell.
    EXPECT_EQ(turn(0), start);
}

} // namespace
} // namespace formationtest
