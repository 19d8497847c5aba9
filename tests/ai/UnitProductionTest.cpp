// Which units a computer player trains: the minimum harvesters and builders, the cap of waiting unit orders, the
// pick by production counts and the weighted random pick with its draws, the production-count table, and the unit
// order's execution.
#include "ai/CAIPlayer.h"
#include "core/GameRandom.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/ai/AITestSupport.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace unitproductiontest
{
namespace
{

// Unit types without a producing building, so that a request files its order without asking for one. Cost in
// word 13.
constexpr const char* kProductionTypes = R"(
category type 20
record "Gatherer" size 20 @0 0x2300111 @13 40
record "Mason" size 20 @0 0x11300111 @13 50
record "Pikeman" size 20 @0 0x1300111 @13 60
record "Knight" size 20 @0 0x1300111 @13 90
record "Catapult" size 20 @0 0x121 @13 200
record "Sling" size 20 @0 0x121 @13 30
record "Golem" size 20 @0 0x121 @13 120
)";

struct SDraw
{
    int32_t tag;
    int32_t result;
};
std::vector<SDraw> g_draws;

void RecordDraw(int stream, int32_t tag, int32_t result)
{
    if (stream == 7)
        g_draws.push_back({tag, result});
}

class UnitProduction : public aitest::AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        std::string error;
        ASSERT_TRUE(LoadParTextIntoDatabase(kProductionTypes, &error)) << error;
        m_gamePlayer.m_control = CGamePlayer::ControlComputer;
        m_side = new aitest::Side();
        m_side->SetGamePlayer(&m_gamePlayer);
        m_side->m_money = 100000.0f;
        m_side->m_moneyMaximum = 1000000.0f;
        ai = m_side->GetAI();
        ASSERT_NE(ai, nullptr);
        m_savedSeed = g_gameSeeds[6];
        g_draws.clear();
        SetRandomTraceHook(&RecordDraw);
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        g_gameSeeds[6] = m_savedSeed;
        m_side->Release();
        AIFixture::TearDown();
    }

    // A catalogue record: class, price, count, in production, producer room and count limit.
    void Catalogue(const char* name, int32_t unitClass, int32_t price, int32_t count = 0, int32_t inProduction = 0,
                   int32_t room = 10, int32_t limit = INT32_MAX)
    {
        CAIUnitType record;
        record.type = static_cast<uint32_t>(Type(name));
        record.unitClass = unitClass;
        record.price = price;
        record.count = count;
        record.inProduction = inProduction;
        record.limitA = room;
        record.limitB = limit;
        ai->m_aUnitTypes.InsertSorted(record);
    }
    void Count(const char* name, int32_t wanted, int32_t produced, int32_t ordered = 0)
    {
        CAIProdCount entry;
        entry.type = static_cast<uint32_t>(Type(name));
        entry.wanted = wanted;
        entry.produced = produced;
        entry.ordered = ordered;
        ai->m_aProdCounts.InsertSorted(entry);
    }
    CAIProdCount& CountOf(const char* name)
    {
        for (CAIProdCount& entry : ai->m_aProdCounts)
        {
            if (entry.type == static_cast<uint32_t>(Type(name)))
                return entry;
        }
        ADD_FAILURE() << "no production count for " << name;
        return ai->m_aProdCounts[0];
    }
    void AddUnitOrderRecord(const char* name)
    {
        CAIOrder order;
        order.kind = CAIOrder::KindUnit;
        order.id = ai->m_nNextOrderId++;
        order.type = Type(name);
        ai->m_aOrders.InsertSorted(order);
    }
    // The unit orders of the list as "type priority", in list order.
    std::vector<std::pair<int32_t, int32_t>> UnitOrders() const
    {
        std::vector<std::pair<int32_t, int32_t>> orders;
        for (const CAIOrder& order : ai->m_aOrders)
        {
            if (order.kind == CAIOrder::KindUnit)
                orders.emplace_back(order.type, order.priority);
        }
        return orders;
    }
    int32_t ClassOf(int32_t type) const
    {
        const int32_t at = ai->FindUnitTypeRecord(type);
        return at >= 0 ? ai->m_aUnitTypes[at].unitClass : -1;
    }

    CGamePlayer m_gamePlayer;
    CPlayer* m_side = nullptr;
    CAIPlayer* ai = nullptr;
    uint32_t m_savedSeed = 0;
};

TEST_F(UnitProduction, MinimumHarvestersAndBuildersComeFirstAndEndTheStep)
{
    struct Case
    {
        int32_t harvesters, harvestersComing, builders;
        std::vector<std::pair<const char*, int32_t>> expected;
    };
    const Case cases[] = {
        // None of either: both at 100 and nothing else (filed on one tick, the newer stands first).
        {0, 0, 0, {{"Mason", 100}, {"Gatherer", 100}}},
        // Some harvesters (one on its way counts), builders enough: the harvester alone, at 12.
        {1, 1, 4, {{"Gatherer", 12}}},
        // Harvesters enough, some builders: the builder alone, at 10.
        {5, 0, 2, {{"Mason", 10}}},
    };
    for (const Case& c : cases)
    {
        ai->m_aOrders.SetSize(0);
        ai->m_aUnitTypes.SetSize(0);
        Catalogue("Gatherer", CAIUnitType::ClassHarvester, 40, c.harvesters, c.harvestersComing);
        Catalogue("Mason", CAIUnitType::ClassBuilder, 50, c.builders);
        Catalogue("Pikeman", CAIUnitType::ClassFighterA, 60);
        g_draws.clear();
        ai->PlanUnitProduction();
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (const auto& [name, priority] : c.expected)
            expected.emplace_back(Type(name), priority);
        EXPECT_EQ(UnitOrders(), expected) << c.harvesters << " " << c.builders;
        EXPECT_TRUE(g_draws.empty()) << "a minimum step drew random numbers";
    }
}

TEST_F(UnitProduction, TenWaitingUnitOrdersStopPlanningButNotTheMinimums)
{
    Catalogue("Gatherer", CAIUnitType::ClassHarvester, 40, 5);
    Catalogue("Mason", CAIUnitType::ClassBuilder, 50, 4);
    Catalogue("Pikeman", CAIUnitType::ClassFighterA, 60);
    for (int32_t i = 0; i < 10; ++i)
        AddUnitOrderRecord("Knight");
    ai->PlanUnitProduction();
    EXPECT_EQ(ai->CountUnitOrders(), 10);
    EXPECT_TRUE(g_draws.empty());

    ai->m_aUnitTypes.SetSize(0);
    Catalogue("Gatherer", CAIUnitType::ClassHarvester, 40, 5);
    Catalogue("Mason", CAIUnitType::ClassBuilder, 50, 0);
    Catalogue("Pikeman", CAIUnitType::ClassFighterA, 60);
    ai->PlanUnitProduction();
    EXPECT_EQ(ai->CountUnitOrders(), 11);
    EXPECT_EQ(ai->m_aOrders[0].type, Type("Mason"));

    // With planning switched off nothing is asked at all.
    ai->m_aOrders.SetSize(0);
    ai->m_dwFeatures &= ~CAIPlayer::FeatureProductionPlanning;
    ai->PlanUnitProduction();
    EXPECT_EQ(ai->m_aOrders.GetSize(), 0);
}

TEST_F(UnitProduction, ProductionCountsPickTheFurthestFromBeingMetAndStartOverOnceAllAreMet)
{
    Catalogue("Pikeman", CAIUnitType::ClassFighterA, 60);
    Catalogue("Knight", CAIUnitType::ClassFighterB, 90);
    Catalogue("Golem", CAIUnitType::ClassOther, 120, 0, 0, 10, 0); // may not be made
    Count("Pikeman", 3, 3);
    Count("Knight", 2, 0);
    Count("Golem", 50, 0);
    EXPECT_EQ(ai->PickUnitByProdCounts(), Type("Knight"));
    EXPECT_EQ(ai->GetUnitProdCount(Type("Pikeman")), 3);

    // Every makeable count met (the knights by orders on their way): the produced counts start over and the largest
    // wanted count goes first.
    ai->SetUnitProdCount(Type("Knight"), 2);
    CountOf("Knight").ordered = 2;
    EXPECT_EQ(ai->PickUnitByProdCounts(), Type("Pikeman"));
    for (const CAIProdCount& entry : ai->m_aProdCounts)
        EXPECT_EQ(entry.produced, 0) << entry.type;

    // A type whose producing buildings are full waits while another count is short; alone it is still picked.
    ai->m_aProdCounts.SetSize(0);
    ai->m_aUnitTypes.SetSize(0);
    Catalogue("Pikeman", CAIUnitType::ClassFighterA, 60, 0, 0, 0);
    Catalogue("Knight", CAIUnitType::ClassFighterB, 90);
    Count("Pikeman", 9, 0);
    Count("Knight", 1, 0);
    EXPECT_EQ(ai->PickUnitByProdCounts(), Type("Knight"));
    ai->SetUnitProdCount(Type("Knight"), -1);
    EXPECT_EQ(ai->PickUnitByProdCounts(), Type("Pikeman"));

    // Only types that may not be made: nothing.
    ai->m_aProdCounts.SetSize(0);
    Count("Golem", 5, 0);
    EXPECT_EQ(ai->PickUnitByProdCounts(), -1);
}

TEST_F(UnitProduction, SetUnitProdCountCreatesUpdatesAndRemovesItsEntry)
{
    const int32_t knight = Type("Knight");
    // -1 for a type without entry changes nothing.
    ai->SetUnitProdCount(knight, -1);
    EXPECT_EQ(ai->m_aProdCounts.GetSize(), 0);
    EXPECT_EQ(ai->GetUnitProdCount(knight), -1);

    // A new entry counts the orders of the type already on the list.
    AddUnitOrderRecord("Knight");
    AddUnitOrderRecord("Knight");
    AddUnitOrderRecord("Pikeman");
    ai->SetUnitProdCount(knight, 6);
    ai->SetUnitProdCount(Type("Pikeman"), 1);
    ASSERT_EQ(ai->m_aProdCounts.GetSize(), 2);
    const int32_t at = ai->m_aProdCounts[0].type == static_cast<uint32_t>(knight) ? 0 : 1;
    EXPECT_EQ(ai->m_aProdCounts[at].ordered, 2);
    EXPECT_EQ(ai->m_aProdCounts[at].produced, 0);
    EXPECT_LT(ai->m_aProdCounts[0].type, ai->m_aProdCounts[1].type);

    // Updating changes the wanted count only.
    ai->m_aProdCounts[at].produced = 3;
    ai->SetUnitProdCount(knight, 8);
    EXPECT_EQ(ai->GetUnitProdCount(knight), 8);
    EXPECT_EQ(ai->m_aProdCounts[at].ordered, 2);
    EXPECT_EQ(ai->m_aProdCounts[at].produced, 3);

    ai->SetUnitProdCount(knight, -1);
    EXPECT_EQ(ai->GetUnitProdCount(knight), -1);
    EXPECT_EQ(ai->m_aProdCounts.GetSize(), 1);
}

TEST_F(UnitProduction, RandomPickChoosesTheClassWhoseWeightSpanHoldsTheDraw)
{
    // Classes 0 and 4: spans 0..14 and 15..89. A class-5 type that may not be made weighs nothing.
    Catalogue("Gatherer", CAIUnitType::ClassHarvester, 40);
    Catalogue("Catapult", CAIUnitType::ClassOther, 200);
    Catalogue("Golem", CAIUnitType::ClassUnfit, 120, 0, 0, 10, 0);
    bool sawHarvester = false;
    bool sawOther = false;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        g_gameSeeds[6] = seed * 7919u;
        g_draws.clear();
        const int32_t type = ai->PickRandomUnitType();
        ASSERT_FALSE(g_draws.empty());
        ASSERT_EQ(g_draws[0].tag, 4121);
        const int32_t r = g_draws[0].result % 90;
        EXPECT_EQ(ClassOf(type), r < 15 ? CAIUnitType::ClassHarvester : CAIUnitType::ClassOther) << "r " << r;
        (r < 15 ? sawHarvester : sawOther) = true;
    }
    EXPECT_TRUE(sawHarvester && sawOther);

    // Only class-4 candidates: always class 4.
    ai->m_aUnitTypes.SetSize(0);
    Catalogue("Catapult", CAIUnitType::ClassOther, 200);
    Catalogue("Sling", CAIUnitType::ClassOther, 30);
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        g_gameSeeds[6] = seed;
        EXPECT_EQ(ClassOf(ai->PickRandomUnitType()), CAIUnitType::ClassOther);
    }

    // No candidate that may be made: -1 without a draw.
    ai->m_aUnitTypes.SetSize(0);
    Catalogue("Golem", CAIUnitType::ClassOther, 120, 0, 0, 10, 0);
    g_draws.clear();
    EXPECT_EQ(ai->PickRandomUnitType(), -1);
    EXPECT_TRUE(g_draws.empty());
}

TEST_F(UnitProduction, WithinAClassTheFirstDrawDivisibleByThreeTakesThatPlaceOfThePriceOrder)
{
    // Price order: Sling 30, Catapult 200, Golem 120 -> Sling, Golem, Catapult. Producer rooms of 0 leave a type
    // out while others have room.
    Catalogue("Catapult", CAIUnitType::ClassOther, 200);
    Catalogue("Sling", CAIUnitType::ClassOther, 30);
    Catalogue("Golem", CAIUnitType::ClassOther, 120);
    Catalogue("Knight", CAIUnitType::ClassOther, 10, 0, 0, 0);
    const std::vector<int32_t> byPrice = {Type("Sling"), Type("Golem"), Type("Catapult")};
    bool sawUniform = false;
    bool sawCheapest = false;
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        g_gameSeeds[6] = seed * 104729u;
        g_draws.clear();
        const int32_t type = ai->PickRandomUnitType();
        ASSERT_GE(g_draws.size(), 3u);
        ASSERT_EQ(g_draws[1].tag, 4174);
        size_t expected = static_cast<size_t>(g_draws[1].result) % byPrice.size();
        size_t successive = 0;
        for (size_t i = 2; i < g_draws.size(); ++i)
        {
            ASSERT_EQ(g_draws[i].tag, 4177);
            ++successive;
            if (g_draws[i].result % 3 == 0)
            {
                expected = i - 2;
                sawCheapest = sawCheapest || i == 2;
                break;
            }
        }
        // At most one successive draw per entry; when none is divisible by 3 the uniform pick stands.
        ASSERT_LE(successive, byPrice.size());
        if (successive == byPrice.size() && g_draws.back().result % 3 != 0)
            sawUniform = true;
        EXPECT_EQ(type, byPrice[expected]) << "seed " << seed;
    }
    EXPECT_TRUE(sawUniform && sawCheapest);
}

TEST_F(UnitProduction, TheRandomTraceOfAFixedSeedIsTheSameTwice)
{
    auto run = [this]
    {
        ai->m_aOrders.SetSize(0);
        ai->m_aUnitTypes.SetSize(0);
        Catalogue("Gatherer", CAIUnitType::ClassHarvester, 40, 5);
        Catalogue("Mason", CAIUnitType::ClassBuilder, 50, 4);
        Catalogue("Pikeman", CAIUnitType::ClassFighterA, 60);
        Catalogue("Knight", CAIUnitType::ClassFighterB, 90);
        Catalogue("Sling", CAIUnitType::ClassOther, 30);
        Catalogue("Catapult", CAIUnitType::ClassOther, 200);
        g_gameSeeds[6] = 4242;
        g_draws.clear();
        std::vector<int32_t> trace;
        for (int32_t step = 0; step < 12; ++step)
        {
            ai->PlanUnitProduction();
            // The orders are served at once, so every step plans one more.
            while (ai->CountUnitOrders() > 0)
            {
                trace.push_back(ai->m_aOrders[0].type);
                ai->m_aOrders.RemoveAt(0);
            }
        }
        for (const SDraw& draw : g_draws)
        {
            trace.push_back(draw.tag);
            trace.push_back(draw.result);
        }
        return trace;
    };
    const std::vector<int32_t> first = run();
    EXPECT_GT(first.size(), 12u);
    EXPECT_EQ(run(), first);
}

TEST_F(UnitProduction, AUnitOrderWaitsForMoneyIsGivenUpAtItsLimitAndEndsWhenTheCommandIsRefused)
{
    const int32_t knight = Type("Knight");
    Catalogue("Knight", CAIUnitType::ClassFighterB, 90);
    Count("Knight", 4, 0, 2);
    CAIOrder order;
    order.kind = CAIOrder::KindUnit;
    order.type = knight;
    order.priority = 3;
    int32_t stop = -1;
    int32_t skip = -1;

    // Too little money: the order waits and holds the lower ones back.
    m_side->m_money = 10.0f;
    EXPECT_EQ(ai->ExecuteUnitOrder(order, stop, skip), 0);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(skip, 0);
    // A price above the money maximum: it waits and lets the lower ones go on.
    m_side->m_moneyMaximum = 50.0f;
    EXPECT_EQ(ai->ExecuteUnitOrder(order, stop, skip), 0);
    EXPECT_EQ(skip, 1);

    // The money is there but no building takes the command: the order ends, nothing counted in production.
    m_side->m_moneyMaximum = 1000000.0f;
    m_side->m_money = 1000.0f;
    EXPECT_EQ(ai->ExecuteUnitOrder(order, stop, skip), 1);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(ai->m_aUnitTypes[ai->FindUnitTypeRecord(knight)].inProduction, 0);
    EXPECT_EQ(ai->m_aProdCounts[0].ordered, 2);

    // At its limit: given up, and taken back from the production count (never below 0).
    m_side->SetMaxCountLimitForObject(knight, 0);
    for (int32_t expected : {1, 0, 0})
    {
        EXPECT_EQ(ai->ExecuteUnitOrder(order, stop, skip), 1);
        EXPECT_EQ(ai->m_aProdCounts[0].ordered, expected);
    }
}

} // namespace
} // namespace unitproductiontest
