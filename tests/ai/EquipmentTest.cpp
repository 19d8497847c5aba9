// The equipment catalogue and the equipment orders of a computer player: which lines and items the catalogue lists,
// when the think task orders the next item of a line (research under way, limits, carriers, magic kinds, money,
// producers), how the executor hands an order to a free producer with command 338, and when an order that waits for
// money holds the others back.
#include "ai/AIRecords.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CEquipment.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/GamePlayerStores.h"
#include "tests/ai/AITestSupport.h"
#include "tests/ai/PlatoonFixture.h"
#include "tests/support/CorpusSeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace equipmenttest
{
namespace
{

// The Forge researches every line. Plate (other equipment, a category of kind 6) comes before Blade (weapons) and
// Gust (magic of kind 7); Pebble is no equipment and Loose has no producer; Relic stands in a category of kind 5; the
// magic line holds one item of each magic kind from -1 to 9.
constexpr const char* kEquipmentTypes = R"(
category race 1 type 4
record "Forge" size 125 @0 0x10111 @1 "Big" @13 50 @23 100 @92 6 @94 0x4010
category race 0 type 6
record "Plate0" size 53 @0 0x421 @1 "Zero" @13 100 @14 10 @35 "Forge"
record "Plate1" size 53 @0 0x421 @1 "Zero" @13 150 @14 10 @35 "Forge"
category race 0 type 2
record "Blade0" size 64 @0 0x121 @1 "Zero" @13 100 @14 10 @35 "Forge"
record "Blade1" size 64 @0 0x121 @1 "Zero" @13 200 @14 10 @35 "Forge"
record "Blade2" size 64 @0 0x121 @1 "Zero" @13 300 @14 10 @35 "Forge"
category race 0 type 2
record "Gust0" size 100 @0 0x821 @1 "Zero" @13 100 @14 10 @35 "Forge" @37 7
category race 0 type 2
record "Pebble" size 23 @0 0x111 @1 "Zero"
record "Loose" size 64 @0 0x121 @1 "Zero" @13 100
category race 0 type 5
record "Relic" size 64 @0 0x121 @1 "Zero" @13 100 @35 "Forge"
category race 0 type 2
record "MagicM1" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 -1
record "Magic0" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 0
record "Magic1" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 1
record "Magic2" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 2
record "Magic3" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 3
record "Magic4" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 4
record "Magic5" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 5
record "Magic6" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 6
record "Magic7" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 7
record "Magic8" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 8
record "Magic9" size 100 @0 0x821 @1 "Zero" @13 10 @35 "Forge" @37 9
)";

constexpr uint32_t Catalogue = CAIPlayer::TaskEquipmentCatalogue;
constexpr uint32_t AllItems = CAIPlayer::TaskEquipmentOrders;

// An equipment item of a type of the database.
class Item : public CEquipment
{
public:
    explicit Item(int32_t type)
    {
        m_nTypeId = type;
        m_pTypeRecord = CParamDatabase::Instance().GetRecord(type);
    }
};

class Equipment : public PlatoonFixture
{
protected:
    void SetUp() override
    {
        PlatoonFixture::SetUp();
        m_gamePlayer = m_side->GetGamePlayer();
        ASSERT_NE(m_gamePlayer, nullptr);
        m_ai->m_dwTaskSwitches = Catalogue;
        CGame::SetGameTick(1000);
    }
    std::string ExtraTypes() const override { return std::string(platoonfix::kExtraTypes) + kEquipmentTypes; }

    // Units of the side that each carry an item of the type.
    void Carriers(const char* type, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            platoonfix::Soldier* unit = Unit("Pikeman", 2 + static_cast<int32_t>(m_units.size()), 60);
            auto* item = new Item(Type(type));
            unit->AddEquipment(item, 0);
            item->Release();
        }
    }
    // A Forge of the side; with busyWith it researches that item.
    CBuilding* Forge(const char* busyWith = nullptr)
    {
        CBuilding* forge = Place("Forge", 10 + 5 * static_cast<int32_t>(m_made.size()), 10);
        if (busyWith != nullptr)
        {
            StartUpdate(forge, Type(busyWith));
            EXPECT_EQ(forge->GetUpdateId(), Type(busyWith));
        }
        return forge;
    }
    static void StartUpdate(CBuilding* building, int32_t type)
    {
        auto* command = new CCommand(338);
        command->m_dwObjID = type;
        building->SetCommand(command);
        command->Release();
    }
    // The side's line entry in the table (made when missing).
    static SUpdateEntry& Line(CUpdateStore& store, const char* type)
    {
        const uint32_t key = Category(type);
        int32_t at = store.FindExact(key);
        if (at < 0)
        {
            SUpdateEntry entry;
            entry.key = key;
            at = store.Insert(entry);
        }
        return store[at];
    }
    // Lines of no item of the database whose research is under way.
    void ResearchElsewhere(int32_t lines)
    {
        for (int32_t i = 0; i < lines; ++i)
        {
            SUpdateEntry entry;
            entry.key = 0x7F000000u + (static_cast<uint32_t>(i) << 16);
            entry.inProgress = static_cast<int32_t>(entry.key);
            m_gamePlayer->m_aUpdates.Insert(entry);
        }
    }
    // A catalogue entry of the line of the first item with the items, the kind and the passed levels.
    void Entry(const std::vector<const char*>& items, int32_t kind, int32_t passed = 0)
    {
        CAIEquipmentType entry;
        entry.categoryKey = Category(items.front());
        entry.kind = kind;
        entry.producer = Type("Forge");
        for (const char* item : items)
            entry.items.Add(Type(item));
        entry.passedLevels = passed;
        m_ai->m_aEquipmentTypes.InsertSorted(entry);
    }
    CAIOrder& File(const char* item, int32_t priority)
    {
        CAIOrder order;
        order.kind = CAIOrder::KindEquipment;
        order.type = Type(item);
        order.priority = priority;
        return m_ai->m_aOrders[m_ai->FileOrder(order)];
    }
    // The orders as "item priority" (" other" after an order of another kind), in the order they were filed.
    std::vector<std::string> Orders() const
    {
        std::vector<const CAIOrder*> filed;
        for (const CAIOrder& order : m_ai->m_aOrders)
            filed.push_back(&order);
        std::sort(filed.begin(), filed.end(), [](const CAIOrder* a, const CAIOrder* b) { return a->id < b->id; });
        std::vector<std::string> orders;
        for (const CAIOrder* entry : filed)
        {
            const CAIOrder& order = *entry;
            const CParRecord* record = CParamDatabase::Instance().GetRecord(order.type);
            orders.push_back(std::string(record != nullptr ? record->GetName() : "?") + " " +
                             std::to_string(order.priority) + (order.kind == CAIOrder::KindEquipment ? "" : " other"));
        }
        return orders;
    }
    // The catalogue as "kind producer: items" per entry, in table order.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        for (const CAIEquipmentType& entry : m_ai->m_aEquipmentTypes)
        {
            std::string line = std::to_string(entry.kind) + (entry.producer == Type("Forge") ? " Forge:" : " ?:");
            for (int32_t item : entry.items)
                line += std::string(" ") + CParamDatabase::Instance().GetRecord(item)->GetName();
            listed.push_back(line);
        }
        return listed;
    }
    void Reset()
    {
        m_ai->m_aOrders.SetSize(0, -1, 1);
        m_ai->m_aEquipmentTypes.SetSize(0, -1, 1);
        m_gamePlayer->m_aUpdates.SetSize(0, -1, 1);
        m_gamePlayer->m_aDisabledUpdates.SetSize(0, -1, 1);
    }

    CGamePlayer* m_gamePlayer = nullptr;
};

// Each equipment line gets one entry at its sorted place, with its items' kind and producer: with the first switch
// alone the first item the side has not reached, with the second every such item in record order. Records that are
// no equipment, have no producer or stand in a category of another kind make no entry; a line whose last item the
// side has makes none either.
TEST_F(Equipment, TheCatalogueListsTheItemsNotReachedYet)
{
    const struct
    {
        const char* what;
        uint32_t switches;
        const char* researched;
        std::vector<std::string> listed;
    } cases[] = {
        {"neither switch", 0, nullptr, {}},
        {"one item per line",
         Catalogue,
         nullptr,
         {"1 Forge: Plate0", "0 Forge: Blade0", "2 Forge: Gust0", "2 Forge: MagicM1"}},
        {"every item of a line",
         AllItems,
         nullptr,
         {"1 Forge: Plate0 Plate1", "0 Forge: Blade0 Blade1 Blade2", "2 Forge: Gust0",
          "2 Forge: MagicM1 Magic0 Magic1 Magic2 Magic3 Magic4 Magic5 Magic6 Magic7 Magic8 Magic9"}},
        {"the items after the one the side has",
         Catalogue | AllItems,
         "Blade0",
         {"1 Forge: Plate0 Plate1", "0 Forge: Blade1 Blade2", "2 Forge: Gust0",
          "2 Forge: MagicM1 Magic0 Magic1 Magic2 Magic3 Magic4 Magic5 Magic6 Magic7 Magic8 Magic9"}},
        {"a line the side has to its end",
         Catalogue,
         "Blade2",
         {"1 Forge: Plate0", "2 Forge: Gust0", "2 Forge: MagicM1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        Entry({"Relic"}, 0);
        m_ai->m_nEquipmentTick = 0;
        m_ai->m_dwTaskSwitches = c.switches;
        if (c.researched != nullptr)
            Line(m_gamePlayer->m_aUpdates, c.researched).researched = Type(c.researched);
        CGame::SetGameTick(777);
        m_ai->BuildEquipmentCatalogue();
        EXPECT_EQ(Listed(), c.listed);
        EXPECT_EQ(m_ai->m_nEquipmentTick, c.switches != 0 ? 777 : 0);
    }
}

// Lines under research and equipment orders keep the task busy: with four nothing is filed, with three one order,
// with two or fewer up to two. Candidates go by their value (levels passed, plus the magic offset), then by kind:
// the weapon before the other equipment, the magic of kind 7 (offset 5) last. An order starts at priority 2, one
// lower per level passed.
TEST_F(Equipment, BusyLinesAndOrdersLimitWhatIsFiled)
{
    for (int32_t i = 0; i < 3; ++i)
        Forge();
    Carriers("Plate0", 1);
    Carriers("Blade0", 1);
    Carriers("Gust0", 1);
    const struct
    {
        const char* what;
        int32_t research;
        std::vector<const char*> ordered;
        std::vector<std::string> orders;
    } cases[] = {
        {"four lines under research", 4, {}, {}},
        {"three lines under research", 3, {}, {"Blade0 2"}},
        {"two lines under research and an order", 2, {"Gust0"}, {"Gust0 9", "Blade0 2"}},
        {"two lines under research", 2, {}, {"Blade0 2", "Plate0 2"}},
        {"nothing under way", 0, {}, {"Blade0 2", "Plate0 2"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        ResearchElsewhere(c.research);
        for (const char* item : c.ordered)
            File(item, 9);
        m_ai->BuildEquipmentCatalogue();
        m_ai->ThinkEquipment();
        EXPECT_EQ(Orders(), c.orders);
    }

    // A passed level puts the Plate behind the Blade whatever their kinds, and costs a point of priority.
    Reset();
    ResearchElsewhere(3);
    Entry({"Plate1"}, 1, 1);
    Entry({"Blade0"}, 0);
    Carriers("Plate0", 4);
    m_ai->ThinkEquipment();
    EXPECT_EQ(Orders(), std::vector<std::string>{"Blade0 2"});
    Reset();
    Entry({"Plate1"}, 1, 1);
    m_ai->ThinkEquipment();
    EXPECT_EQ(Orders(), std::vector<std::string>{"Plate1 1"});
    const CAIOrder& order = m_ai->m_aOrders[0];
    EXPECT_EQ(order.creationTick, 1000u);
    EXPECT_EQ(order.pieceKind, 0);
    EXPECT_EQ(order.repeatCount, 0);

    // Of two candidates of equal value and kind the earlier entry goes first.
    Reset();
    ResearchElsewhere(3);
    Entry({"Gust0"}, 2);
    Entry({"Magic7"}, 2);
    Carriers("Magic0", 3);
    m_ai->ThinkEquipment();
    EXPECT_EQ(Orders(), std::vector<std::string>{"Gust0 2"});

    // Without either switch the task does nothing.
    Reset();
    Entry({"Blade0"}, 0);
    m_ai->m_dwTaskSwitches = 0;
    m_ai->ThinkEquipment();
    EXPECT_TRUE(Orders().empty());
}

// The first item of a line is ordered once one unit carries anything of the line; the next after one passed level
// needs 5 carriers, after two 7.
TEST_F(Equipment, LaterItemsNeedMoreCarriers)
{
    Forge();
    const struct
    {
        const char* item;
        int32_t passed;
        int32_t carriers;
        bool ordered;
    } cases[] = {
        {"Blade0", 0, 0, false}, {"Blade0", 0, 1, true},  {"Blade1", 1, 4, false},
        {"Blade1", 1, 5, true},  {"Blade2", 2, 6, false}, {"Blade2", 2, 7, true},
    };
    int32_t carriers = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.item) + " with " + std::to_string(c.carriers) + " carriers");
        Reset();
        Entry({c.item}, 0, c.passed);
        // Any item of the line counts, and a unit carrying two counts once.
        Carriers(carriers == 0 ? "Blade0" : "Blade2", c.carriers - carriers);
        carriers = c.carriers;
        m_ai->ThinkEquipment();
        EXPECT_EQ(Orders().size(), c.ordered ? 1u : 0u);
    }
    auto* second = new Item(Type("Blade1"));
    m_units.front()->AddEquipment(second, 0);
    second->Release();
    Reset();
    Entry({"Blade2"}, 0, 2);
    m_units.back()->RemoveEquipmentAt(0);
    m_ai->ThinkEquipment();
    EXPECT_TRUE(Orders().empty());
}

// Magic items are ordered by the priority offset of their kind: kinds 1 and 4 have none and are never ordered, nor
// are kinds beyond the table's 0 to 8 or below it.
TEST_F(Equipment, MagicKindsWithoutOffsetAreNeverOrdered)
{
    Forge();
    Carriers("Magic0", 3);
    const struct
    {
        const char* item;
        bool ordered;
    } cases[] = {
        {"MagicM1", false}, {"Magic0", true}, {"Magic1", false}, {"Magic2", true}, {"Magic3", true},  {"Magic4", false},
        {"Magic5", true},   {"Magic6", true}, {"Magic7", true},  {"Magic8", true}, {"Magic9", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        Reset();
        Entry({c.item}, 2);
        m_ai->ThinkEquipment();
        EXPECT_EQ(Orders().size(), c.ordered ? 1u : 0u);
    }
}

// What keeps the task from ordering a line's next item: a limit at or below it, an order of the item already, the
// line under research, a price above the money maximum, no producer that is free. A line whose items the side has
// reached meanwhile passes a level per item, one item per run.
TEST_F(Equipment, TheNextItemWaitsForItsLineAndItsProducer)
{
    CBuilding* forge = Forge();
    Carriers("Blade0", 7);
    const struct
    {
        const char* what;
        const char* limit;
        const char* ordered;
        const char* researching;
        float moneyMaximum;
        bool ordersItem;
    } cases[] = {
        {"nothing in the way", nullptr, nullptr, nullptr, 5000.0f, true},
        {"a limit above the item", "Blade1", nullptr, nullptr, 5000.0f, true},
        {"a limit at the item", "Blade0", nullptr, nullptr, 5000.0f, false},
        {"an order of the item", nullptr, "Blade0", nullptr, 5000.0f, false},
        {"the line under research", nullptr, nullptr, "Blade1", 5000.0f, false},
        {"a price above the money maximum", nullptr, nullptr, nullptr, 99.9f, false},
        {"a price at the money maximum", nullptr, nullptr, nullptr, 100.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        Entry({"Blade0", "Blade1"}, 0);
        m_side->m_moneyMaximum = c.moneyMaximum;
        if (c.limit != nullptr)
            Line(m_gamePlayer->m_aDisabledUpdates, c.limit).researched = Type(c.limit);
        if (c.ordered != nullptr)
        {
            File(c.ordered, 7).kind = CAIOrder::KindUnit;
        }
        if (c.researching != nullptr)
            Line(m_gamePlayer->m_aUpdates, c.researching).inProgress = Type(c.researching);
        m_ai->ThinkEquipment();
        const size_t expected = (c.ordered != nullptr ? 1u : 0u) + (c.ordersItem ? 1u : 0u);
        EXPECT_EQ(Orders().size(), expected);
    }
    m_side->m_moneyMaximum = 5000.0f;

    // The only Forge is busy with other research.
    Reset();
    Entry({"Blade0"}, 0);
    StartUpdate(forge, Type("Plate0"));
    ASSERT_NE(forge->GetUpdateId(), -1);
    m_gamePlayer->m_aUpdates.SetSize(0, -1, 1);
    m_ai->ThinkEquipment();
    EXPECT_TRUE(Orders().empty());
    Forge();
    m_ai->ThinkEquipment();
    EXPECT_EQ(Orders(), std::vector<std::string>{"Blade0 2"});

    // The side reached Blade1: two runs drop Blade0 and Blade1, each a passed level; the third orders Blade2.
    Reset();
    Entry({"Blade0", "Blade1", "Blade2"}, 0);
    Line(m_gamePlayer->m_aUpdates, "Blade1").researched = Type("Blade1");
    for (int32_t run = 1; run <= 2; ++run)
    {
        m_ai->ThinkEquipment();
        EXPECT_TRUE(Orders().empty());
        EXPECT_EQ(m_ai->m_aEquipmentTypes[0].passedLevels, run);
        EXPECT_EQ(m_ai->m_aEquipmentTypes[0].items.GetSize(), 3 - run);
    }
    m_ai->ThinkEquipment();
    EXPECT_EQ(Orders(), std::vector<std::string>{"Blade2 0"});
}

// The executor gives the first Forge that is not upgrading command 338 with the item: it starts the research (money
// paid, the Forge upgrading). An order whose producers are all taken (the order counts against them itself) or whose
// price is above the money maximum is dropped; one whose price lies between the money and the maximum waits.
TEST_F(Equipment, TheExecutorHandsTheItemToAFreeProducer)
{
    const struct
    {
        const char* what;
        int32_t freeForges;
        int32_t busyForges;
        int32_t otherOrders;
        float money;
        float moneyMaximum;
        int32_t result;
        int32_t waiting;
        int32_t done;
    } cases[] = {
        {"no Forge", 0, 0, 0, 5000.0f, 5000.0f, 1, 0, 0},
        {"the only Forge upgrading", 0, 1, 0, 5000.0f, 5000.0f, 1, 0, 0},
        {"more orders of the line than Forges", 1, 0, 1, 5000.0f, 5000.0f, 1, 0, 0},
        {"a price above the money maximum", 1, 0, 0, 5000.0f, 150.0f, 1, 0, 0},
        {"a price above the money", 1, 0, 0, 150.0f, 5000.0f, 0, 1, 0},
        {"a free Forge after an upgrading one", 1, 1, 0, 5000.0f, 5000.0f, 1, 0, 1},
        {"a Forge per order", 2, 0, 1, 5000.0f, 5000.0f, 1, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        ReleaseMadeObjects(m_made);
        std::vector<CBuilding*> free;
        for (int32_t i = 0; i < c.busyForges; ++i)
            Forge("Plate0");
        for (int32_t i = 0; i < c.freeForges; ++i)
            free.push_back(Forge());
        for (int32_t i = 0; i < c.otherOrders; ++i)
            File("Blade0", 3);
        m_side->m_money = c.money;
        m_side->m_moneyMaximum = c.moneyMaximum;
        CAIOrder order = File("Blade1", 4);
        int32_t waiting = -1;
        int32_t done = -1;
        EXPECT_EQ(m_ai->ExecuteEquipmentOrder(order, waiting, done), c.result);
        EXPECT_EQ(waiting, c.waiting);
        EXPECT_EQ(done, c.done);
        if (c.done != 0)
        {
            EXPECT_EQ(free.front()->GetUpdateId(), Type("Blade1"));
            EXPECT_EQ(m_side->GetWholeMoney(), 4800);
            const SUpdateEntry& line = Line(m_gamePlayer->m_aUpdates, "Blade1");
            EXPECT_EQ(line.inProgress, Type("Blade1"));
        }
        for (size_t i = c.done != 0 ? 1 : 0; i < free.size(); ++i)
            EXPECT_EQ(free[i]->GetUpdateId(), -1);
    }
    // An order of an item the database does not know is dropped.
    CAIOrder unknown;
    unknown.kind = CAIOrder::KindEquipment;
    int32_t waiting = -1;
    int32_t done = -1;
    EXPECT_EQ(m_ai->ExecuteEquipmentOrder(unknown, waiting, done), 1);
    EXPECT_EQ(done, 0);
}

// In the order task an equipment order that waits for money stops the run only while nothing is under research and
// the last equipment order was carried out more than 7200 ticks ago; one carried out stamps the tick.
TEST_F(Equipment, AnOrderWaitingForMoneyHoldsTheOthersBackOnlyAfterAPause)
{
    Forge();
    Forge();
    const struct
    {
        const char* what;
        int32_t equipmentTick;
        int32_t research;
        bool plateMade;
    } cases[] = {
        {"long after the last order", 2799, 0, false},
        {"within the pause", 2800, 0, true},
        {"research under way", 0, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        ResearchElsewhere(c.research);
        for (CGeneric* forge : m_made)
            ASSERT_EQ(static_cast<CBuilding*>(forge)->GetUpdateId(), -1);
        m_side->m_money = 150.0f;
        m_side->m_moneyMaximum = 5000.0f;
        CGame::SetGameTick(10000);
        File("Blade1", 5);
        File("Plate0", 4);
        m_ai->m_nEquipmentTick = c.equipmentTick;
        m_ai->ExecuteOrders();
        const std::vector<std::string> left =
            c.plateMade ? std::vector<std::string>{"Blade1 5"} : std::vector<std::string>{"Blade1 5", "Plate0 4"};
        EXPECT_EQ(Orders(), left);
        EXPECT_EQ(m_ai->m_nEquipmentTick, c.plateMade ? 10000 : c.equipmentTick);
        for (CGeneric* forge : m_made)
        {
            auto* building = static_cast<CBuilding*>(forge);
            if (building->GetUpdateId() != -1)
            {
                EXPECT_TRUE(c.plateMade);
                auto* cancel = new CCommand(339);
                cancel->m_dwObjID = building->GetUpdateId();
                building->SetCommand(cancel);
                cancel->Release();
            }
        }
    }
}

// The fuzz target's seed with a catalogue and equipment orders is this writer's bytes; TARNHELVE_WRITE_SEEDS=1
// writes it again.
class EquipmentSeed : public aitest::AIFixture
{
};

TEST_F(EquipmentSeed, TheFuzzSeedIsTheWritersBytes)
{
    CAIPlayer ai;
    ai.m_dwTaskSwitches = Catalogue | AllItems;
    CAIEquipmentType weapons;
    weapons.categoryKey = static_cast<uint32_t>(Type("Sword"));
    weapons.producer = Type("Keep");
    weapons.items.Add(Type("Sword"));
    weapons.items.Add(Type("Axe"));
    weapons.passedLevels = 1;
    ai.m_aEquipmentTypes.InsertSorted(weapons);
    CAIEquipmentType magic;
    magic.categoryKey = static_cast<uint32_t>(Type("Keep"));
    magic.kind = 2;
    magic.producer = Type("Tower");
    magic.items.Add(Type("Tower"));
    ai.m_aEquipmentTypes.InsertSorted(magic);
    for (const char* item : {"Axe", "Sword"})
    {
        CAIOrder order;
        order.kind = CAIOrder::KindEquipment;
        order.id = ai.m_nNextOrderId++;
        order.type = Type(item);
        order.priority = 1;
        order.creationTick = 1200;
        ai.m_aOrders.InsertSorted(order);
    }
    ai.m_nEquipmentTick = 2400;
    testsupport::ExpectCorpusSeeds("fuzz_aiplayer_load", {{"equipment", aitest::SaveThrough(m_registry, &ai)}});
}

} // namespace
} // namespace equipmenttest
