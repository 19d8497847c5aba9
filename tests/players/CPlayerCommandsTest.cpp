// The player-level commands of a side: giving money and units to allies, the costs and limits they test, the
// dispatch of the diplomacy commands and the trace lines.
#include "players/CPlayer.h"

#include "objects/CBuilding.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "script/mission/CAIW.h"
#include "tests/state/GameFixture.h"
#include "tests/support/TraceLogCapture.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace playercommandstest
{
namespace
{

// Units that are linked, alive and placed for a side.
template <class T>
class Live : public T
{
public:
    // The flags are a parameter so that a test can leave out FlagActive and get a dead unit. The
    // members need this-> because the base class is a template parameter.
    explicit Live(CPlayer* owner, uint32_t flags = CGeneric::FlagLinked | CGeneric::FlagActive | CGeneric::FlagPlaced)
    {
        this->m_flags |= flags;
        this->SetPlayer(owner);
    }
};

// Holds two allied sides in one world. The tests send commands to from, the giver's player there,
// and read the effect on to, the taker's player.
class PlayerCommands : public GameFixture
{
protected:
    PlayerCommands()
    {
        // The world is added before the sides, so that each side gets a player in it and
        // GetPlayer(0) has something to return.
        AddWorlds(1);
        giver = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"giver");
        taker = CreateGamePlayer(2, 2, 0, 2, 0, 0, u"taker");
        giver->MakeAlly(taker->m_iff);
        taker->MakeAlly(giver->m_iff);
        from = giver->GetPlayer(0);
        to = taker->GetPlayer(0);
    }
    ~PlayerCommands() override
    {
        for (CGeneric* object : objects)
            object->Release();
        CParamDatabase::Instance().Empty();
    }
    // The fixture keeps the starting reference of each object and releases it at the end. Code
    // that puts the object into a list has to add a reference for that list.
    template <class T>
    T* Make(CPlayer* owner, uint32_t flags = CGeneric::FlagLinked | CGeneric::FlagActive | CGeneric::FlagPlaced)
    {
        auto* object = new Live<T>(owner, flags);
        objects.push_back(object);
        return object;
    }
    // The x of the first position carries the number of the receiving side, and the parameter
    // carries the amount of money. The caller owns the command and has to release it.
    static CCommand* Command(uint16_t number, uint8_t x, uint32_t param = 0)
    {
        auto* command = new CCommand(number);
        command->m_pos1 = CByte3(x, 0, 0);
        command->m_dwParam = param;
        return command;
    }

    CGamePlayer* giver = nullptr;
    CGamePlayer* taker = nullptr;
    CPlayer* from = nullptr;
    CPlayer* to = nullptr;
    std::vector<CGeneric*> objects;
};

TEST_F(PlayerCommands, MoneyGoesToAnAllyUpToWhatItCanHold)
{
    from->m_money = 320.7f;
    to->m_money = 150.0f;
    to->m_moneyMaximum = 200.0f;
    // 500 is asked and 320.7 is there, but the taker has room for only 200 - 150 = 50, so 50
    // moves.
    CCommand* command = Command(359, 2, 500);
    EXPECT_EQ(from->SetPlayerCommand1(command), 1);
    command->Release();
    EXPECT_EQ(from->m_money, 320.7f - 50.0f);
    EXPECT_EQ(to->m_money, 200.0f);
    EXPECT_EQ(from->m_statistics.m_moneyGiven, 50.0f);
    // A gift counts twice on both sides: as given and as spent for the giver, as earned and as
    // earned otherwise for the taker.
    EXPECT_EQ(from->m_statistics.m_moneySpent, 50.0f);
    EXPECT_EQ(to->m_statistics.m_moneyEarned, 50.0f);
    EXPECT_EQ(to->m_statistics.m_moneyEarnedOtherwise, 50.0f);

    // No ally, no room, nothing whole to give, or giving switched off: nothing moves.
    struct Case
    {
        const char* what;
        float money;
        float takerMoney;
        int32_t amount;
        bool allied;
        int32_t mayGive;
    };
    // Each case breaks one condition. The taker's maximum is still 200, so 200 is full, and 0.9
    // has a whole part of 0, so there is nothing to give.
    for (const Case& c : {Case{"enemy", 100.0f, 0.0f, 10, false, 1}, Case{"full", 100.0f, 200.0f, 10, true, 1},
                          Case{"below one", 0.9f, 0.0f, 10, true, 1}, Case{"negative", 100.0f, 0.0f, -5, true, 1},
                          Case{"switched off", 100.0f, 0.0f, 10, true, 0}})
    {
        from->m_money = c.money;
        to->m_money = c.takerMoney;
        giver->m_mayGiveMoney = c.mayGive;
        if (!c.allied)
            giver->MakeEnemy(taker->m_iff);
        from->GiveMoney(2, c.amount);
        EXPECT_EQ(from->m_money, c.money) << c.what;
        EXPECT_EQ(to->m_money, c.takerMoney) << c.what;
        // Alliance and permission are put back after each case, or a later case would fail for the
        // reason of an earlier one.
        giver->MakeAlly(taker->m_iff);
        giver->m_mayGiveMoney = 1;
    }
}

TEST_F(PlayerCommands, GivingUnitsPassesOverBuildingsTheDeadAndPlayerCharacters)
{
    auto* first = Make<CMoveable>(from);
    auto* building = Make<CBuilding>(from);
    // Linked and placed but not active, which is how a dead unit looks.
    auto* dead = Make<CMoveable>(from, CGeneric::FlagLinked | CGeneric::FlagPlaced);
    auto* hero = Make<CRPGUnit>(from);
    hero->SetPlayerCharacter(1);
    auto* foreign = Make<CMoveable>(to);
    // An RPG unit that is no player character can be given away, so it is the character mark and
    // not the class that holds the hero back.
    auto* second = Make<CRPGUnit>(from);
    // A unit in its owner's lists leaves them as given away and enters the receiver's as received.
    first->m_dwMoveFlags |= CMoveable::MoveRegistered;
    from->OnUnitCreated(first, 1, nullptr);
    CPlayerUnitList units;
    for (CGeneric* unit : {static_cast<CGeneric*>(first), static_cast<CGeneric*>(building),
                           static_cast<CGeneric*>(dead), static_cast<CGeneric*>(hero),
                           static_cast<CGeneric*>(foreign), static_cast<CGeneric*>(second)})
    {
        // The added reference is for the list; the one from Make stays with the fixture.
        unit->AddRef();
        units.Add(unit);
    }
    CCommand* command = Command(358, 2);
    EXPECT_EQ(from->SetPlayerCommand2(command, units), 1);
    EXPECT_EQ(first->GetPlayer(), to);
    EXPECT_EQ(second->GetPlayer(), to);
    EXPECT_EQ(building->GetPlayer(), from);
    EXPECT_EQ(dead->GetPlayer(), from);
    EXPECT_EQ(hero->GetPlayer(), from);
    // Two units change sides but the count is 1: only the first was registered in its owner's
    // lists, and the statistics follow those lists.
    EXPECT_EQ(from->m_statistics.m_unitsGivenAway, 1);
    EXPECT_EQ(to->m_statistics.m_unitsReceived, 1);
    // When its last unit leaves, the list itself goes and the pointer becomes null, so users of
    // GetUnits have to test the inner pointer.
    EXPECT_EQ(*from->GetUnits(), nullptr);
    ASSERT_NE(*to->GetUnits(), nullptr);
    EXPECT_EQ((**to->GetUnits())[0], first);

    // Not to an enemy; other numbers are no unit commands.
    auto* third = Make<CMoveable>(from);
    third->AddRef();
    units.Add(third);
    giver->MakeEnemy(taker->m_iff);
    // The command counts as handled even though the enemy gets nothing. A result of 0 means that
    // the number is no unit command, as with 359 below.
    EXPECT_EQ(from->SetPlayerCommand2(command, units), 1);
    EXPECT_EQ(third->GetPlayer(), from);
    command->m_nCom = 359;
    EXPECT_EQ(from->SetPlayerCommand2(command, units), 0);
    command->Release();
}

TEST_F(PlayerCommands, CostsCompareWithWholeMoneyAndLimitsKeyBuildingsByCategory)
{
    std::string error;
    // Hall and Hall2 are in one category and so share the upper half of their ids. Scout links to
    // Hall2 as its producing building, while Archer has no link.
    ASSERT_TRUE(LoadParTextIntoDatabase(R"(
category type 5
record "Hall" size 125 @0 0x10111 @13 100
record "Hall2" size 125 @0 0x10111 @13 100
category type 1
record "Scout" size 135 @0 0x300111 @13 0 @94 "Hall2" @109 "Anim"
record "Archer" size 135 @0 0x300111 @94 null @109 "Anim"
record "Anim" size 1
category race 0 type 10
record "Humans" size 46 @11 null @13 25
)",
                                        &error))
        << error;
    const int32_t hall = FindRecordByName("Hall");
    const int32_t hall2 = FindRecordByName("Hall2");
    const int32_t scout = FindRecordByName("Scout");
    // Only whole money counts: 99.9 is taken as 99 and does not pay for a cost of 100.
    from->m_money = 99.9f;
    EXPECT_EQ(from->CanAfford(hall, nullptr, 0, 0), 0);
    from->m_money = 100.0f;
    EXPECT_EQ(from->CanAfford(hall, nullptr, 0, 0), 1);
    // Terrain work: four blocks of 25.
    EXPECT_EQ(from->CanAfford(-1, nullptr, 1, 4), 1);
    // Five blocks cost 5 * 25 = 125, more than the 100 at hand. With no record and the third
    // argument 0, even one block is refused.
    EXPECT_EQ(from->CanAfford(-1, nullptr, 1, 5), 0);
    EXPECT_EQ(from->CanAfford(-1, nullptr, 0, 1), 0);

    // For a building the key drops the lower 16 bits, so the records of a category share one
    // limit. A unit keeps its full id and is limited by itself.
    EXPECT_EQ(CPlayer::LimitKey(hall2), static_cast<uint32_t>(hall) & 0xFFFF0000u);
    EXPECT_EQ(CPlayer::LimitKey(scout), static_cast<uint32_t>(scout));
    // A key without an entry in the limits has room.
    EXPECT_EQ(from->HasCountRoom(hall2), 1);
    CPlayerLimit limit;
    limit.key = CPlayer::LimitKey(hall);
    limit.count = 2;
    limit.limit = 2;
    from->m_aLimits.Insert(limit);
    // The entry made for Hall is full at 2 of 2 and blocks Hall2 through the shared key. Scout has
    // another key and is not touched.
    EXPECT_EQ(from->HasCountRoom(hall2), 0);
    EXPECT_EQ(from->HasCountRoom(scout), 1);

    EXPECT_EQ(from->HasBuildingOfKind(hall2), 0);
    auto* building = Make<CBuilding>(from);
    building->InitFromType(hall);
    building->AddRef();
    // The list pointer is still null for a side without buildings. Taking it by reference lets the
    // test put a new list into the player.
    CPlayerUnitList*& buildings = *from->GetBuildings();
    buildings = new CPlayerUnitList();
    buildings->Add(building);
    // The side owns a Hall and is asked for a Hall2: one building of the category is enough.
    EXPECT_EQ(from->HasBuildingOfKind(hall2), 1);
    // The producing building: the side's override, else the record's link.
    EXPECT_EQ(from->FindTypeOverride(scout, nullptr), hall2);
    EXPECT_EQ(from->FindTypeOverride(FindRecordByName("Archer"), nullptr), -1);
    CPlayerTypeOverride override;
    override.type = static_cast<uint32_t>(scout);
    override.building = hall;
    from->m_aTypeOverrides.Insert(override);
    EXPECT_EQ(from->FindTypeOverride(scout, nullptr), hall);
}

TEST_F(PlayerCommands, EveryCommandWritesItsTraceLineAndDiplomacyIsDispatched)
{
    // The capture has to exist before the first command, because the line numbers below count from
    // that command.
    testsupport::TraceLogCapture trace;
    CCommand* command = Command(352, 1);
    command->m_pos1 = CByte3(1, 2, 0);
    command->m_pos2 = CByte3(0x10, 0x20, 1);
    command->m_dwObjID = 0x50003;
    EXPECT_EQ(from->SetPlayerCommand1(command), 1);
    for (uint16_t number : {350, 351, 353, 354, 355, 357})
    {
        command->m_nCom = number;
        EXPECT_EQ(from->SetPlayerCommand1(command), 1) << number;
    }
    // These numbers are not handled at player level and return 0, but each still writes its trace
    // line.
    for (uint16_t number : {340, 341, 342, 345, 346, 347, 348, 349, 360})
    {
        command->m_nCom = number;
        EXPECT_EQ(from->SetPlayerCommand1(command), 0) << number;
    }
    CPlayerUnitList none;
    command->m_nCom = 358;
    from->SetPlayerCommand2(command, none);
    command->Release();
    const std::vector<std::string> lines = trace.Lines();
    // One line for 352, six for the handled numbers, nine for the unhandled ones and one for the
    // unit command make 17, so the last has index 16.
    ASSERT_EQ(lines.size(), 17u);
    // The iff in the line is the side's number 1, not its bit 0x0002. The object ids that were not
    // set show as 0xFFFFFFFF.
    EXPECT_EQ(lines[0], "CPlayer::SetPlayerCommand1: nCom=352, pos1=(0x1, 0x2, 0x0), pos2=(0x10, 0x20, 0x1), "
                        "dwParam=0, dwObjID=0x50003, dwObjID2=0xFFFFFFFF, rObjID=0xFFFFFFFF, iff=1, tick=0");
    EXPECT_EQ(lines[16], "CPlayer::SetPlayerCommand2: nCom=358, pos1=(0x1, 0x2, 0x0), pos2=(0x10, 0x20, 0x1), "
                         "dwParam=0, dwObjID=0x50003, dwObjID2=0xFFFFFFFF, rObjID=0xFFFFFFFF, selNum=0, iff=1, "
                         "tick=0");
}

TEST_F(PlayerCommands, TheMissionIsAskedForACharacterOnlyWhenTheSideHasNone)
{
    ASSERT_NE(CGame::GetWorld(0)->m_script, nullptr);
    CCommand* command = Command(356, 0);
    EXPECT_EQ(from->SetPlayerCommand1(command), 1);
    // Without a character the command has to reach the mission script once. The same call is
    // counted again at the end and must still be 1.
    EXPECT_EQ(calls.Matching("CAIW::SERRC"), std::vector<std::string>{"CAIW::SERRC 1"});

    auto* hero = Make<CRPGUnit>(from);
    hero->SetPlayerCharacter(1);
    hero->AddRef();
    CPlayerUnitList*& units = *from->GetUnits();
    // A side without units may have no list yet, so one is made before the hero goes in.
    if (units == nullptr)
        units = new CPlayerUnitList();
    units->Add(hero);
    EXPECT_EQ(from->SetPlayerCommand1(command), 1);
    EXPECT_EQ(calls.Matching("CAIW::SERRC").size(), 1u);
    command->Release();
}

} // namespace
} // namespace playercommandstest
