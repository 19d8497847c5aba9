// Builders on the development data: the engineer repairs, converts and captures through its built-in script, the
// Mason builds a site it is sent to, and a probe module assembled by kcotool calls every builder native.
#include "core/CMemoryStream.h"
#include "core/CRefPtr.h"
#include "core/CStr.h"
#include "core/NetTraceLog.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CBuilder.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/skirmish/DemoUnitsFixture.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"
#include "world/CW.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace demoskirmish
{
namespace
{

// An open stretch north of the ridge, between the sides' corners.
constexpr int32_t OpenX = 64;
constexpr int32_t OpenY = 44;

class DemoBuilders : public DemoUnits
{
protected:
    // A building of the type for the side on the first cell of a line eastwards from (x, y) where it may stand;
    // beforePlacing gets the building, the cell and the height there just before it is placed.
    using BeforePlacing = std::function<void(CBuilding*, int32_t, int32_t, int32_t)>;
    CBuilding* PlaceBuilding(const char* type, CPlayer* owner, int32_t x, int32_t y,
                             const BeforePlacing& beforePlacing = nullptr)
    {
        auto made = CRefPtr<CGeneric>::Adopted(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        auto* building = dynamic_cast<CBuilding*>(made.Get());
        if (building == nullptr)
            return nullptr;
        for (int32_t dx = 0; dx < 16; ++dx)
        {
            int32_t height = 0;
            if (building->CanPlaceAt(x + dx, y, 0, 0, 0, height) == 0)
                continue;
            if (beforePlacing)
                beforePlacing(building, x + dx, y, height);
            if (building->PlaceAtCell(x + dx, y, 0, 0, 0, 1) == 0)
                continue;
            m_made.push_back(made);
            return building;
        }
        return nullptr;
    }
};

// A factory the fighting left at a third of its hit points is repaired to full by an engineer told to repair it:
// it walks beside it, kneels and adds 8 hit points every 10 ticks until the maximum, then stands up idle.
TEST_F(DemoBuilders, AnEngineerRepairsADamagedFactoryToFull)
{
    CPlayer* owner = Side(0);
    auto* factory = dynamic_cast<CBuilding*>(FindOnMap(owner, "DevFactory"));
    ASSERT_NE(factory, nullptr);
    const CShort3 at = factory->GetPosition();
    auto* engineer = dynamic_cast<CBuilder*>(PlaceUnit("Engineer", owner, at.GetCellX() + 6, at.GetCellY() + 6));
    ASSERT_NE(engineer, nullptr);
    const int32_t maximum = factory->GetMaxHitPoints();
    factory->SetHitPoints(static_cast<uint16_t>(maximum / 3));
    ASSERT_EQ(engineer->CanRepair(factory), 1);

    EXPECT_EQ(Order(engineer, 100, factory), 1);
    bool repairing = false;
    const int32_t ticks = StepUntil(
        [&]
        {
            repairing = repairing || engineer->IsRepairing() != 0;
            return factory->GetHitPoints() >= maximum;
        },
        3000);
    ASSERT_GE(ticks, 0) << "hit points " << factory->GetHitPoints() << " of " << maximum << ", state "
                        << engineer->GetState();
    EXPECT_TRUE(repairing);
    EXPECT_EQ(factory->GetHitPoints(), maximum);
    EXPECT_NE(engineer->IsInReach(factory), 0) << "it worked from beside the factory";
    EXPECT_GE(StepUntil([&] { return engineer->GetState() == 0; }, 200), 0) << "stands up and goes idle";
    EXPECT_EQ(engineer->IsRepairing(), 0);
}

// A side orders an Engineer from its factory (command 348): while the factory's production group is full (the
// level's twenty units all belong to it, and each factory houses only so many) the order is refused and costs
// nothing; with room for more, the order takes the cost, the factory makes the Engineer and lets it out, and the new
// Engineer repairs the damaged factory to full.
TEST_F(DemoBuilders, AnEngineerOrderedFromTheFactoryComesOutAndRepairsIt)
{
    CPlayer* owner = Side(1);
    auto* factory = dynamic_cast<CBuilding*>(FindOnMap(owner, "DevFactory"));
    ASSERT_NE(factory, nullptr);
    const int32_t engineerType = FindRecordByName("Engineer");
    const int32_t cost = CParamDatabase::Instance().GetRecord(engineerType)->GetInt(ObjectTypeFields::Cost);
    owner->m_money = 200.0f;
    owner->m_moneyMaximum = std::max(owner->m_moneyMaximum, owner->m_money);
    const std::vector<CGeneric*> before = OnMap(owner, "Engineer");
    const auto orderEngineer = [&]
    {
        auto* order = new CCommand(static_cast<uint16_t>(348));
        order->m_dwObjID = engineerType;
        const int32_t answer = owner->SetPlayerCommand1(order);
        order->Release();
        return answer;
    };

    EXPECT_EQ(owner->HasGroupRoom(engineerType, nullptr), 0) << "the level's units fill the factory";
    EXPECT_EQ(orderEngineer(), 0);
    EXPECT_EQ(owner->GetWholeMoney(), 200);
    EXPECT_EQ(factory->GetQueue().GetSize(), 0);

    owner->SetMaxUnitsCountInBuilding(factory->GetTypeId(), 32);
    EXPECT_EQ(orderEngineer(), 1);
    EXPECT_EQ(owner->GetWholeMoney(), 200 - cost) << "paid with the order";
    EXPECT_EQ(factory->GetQueue().GetSize(), 1);
    CBuilder* made = nullptr;
    const int32_t ticks = StepUntil(
        [&]
        {
            for (CGeneric* engineer : OnMap(owner, "Engineer"))
            {
                if (std::find(before.begin(), before.end(), engineer) == before.end())
                    made = dynamic_cast<CBuilder*>(engineer);
            }
            return made != nullptr;
        },
        2000);
    ASSERT_GE(ticks, 0) << "money " << owner->GetWholeMoney() << ", queue " << factory->GetQueue().GetSize();
    EXPECT_EQ(made->GetPlayer(), owner);
    EXPECT_EQ(factory->GetQueue().GetSize(), 0);

    const int32_t maximum = factory->GetMaxHitPoints();
    factory->SetHitPoints(static_cast<uint16_t>(maximum / 2));
    EXPECT_EQ(Order(made, 100, factory), 1);
    EXPECT_GE(StepUntil([&] { return factory->GetHitPoints() >= maximum; }, 3000), 0)
        << "hit points " << factory->GetHitPoints() << " of " << maximum << ", state " << made->GetState();
}

// An engineer told to convert an enemy Swordsman works on it; every attempt draws from the second logged stream
// with its tag, and the Swordsman joins the engineer's side on the first roll under its chance.
TEST_F(DemoBuilders, AnEngineerConvertsAnEnemySwordsman)
{
    CPlayer* own = Side(0);
    CPlayer* enemy = Side(1);
    auto* engineer = dynamic_cast<CBuilder*>(PlaceUnit("Engineer", own, OpenX, OpenY));
    ASSERT_NE(engineer, nullptr);
    CMoveable* swordsman = PlaceUnit("Swordsman", enemy, OpenX + 1, OpenY);
    ASSERT_NE(swordsman, nullptr);
    ASSERT_EQ(engineer->CanConvert(swordsman), 0x10);
    const int32_t experience = engineer->GetExperiencePoints();
    // Beside the engineer the swordsman fights it and kills it within a few dozen ticks, long before a run of
    // failed rolls is over: held still, it leaves the rolls alone to decide.
    swordsman->StartParalysis(100000, engineer);

    SetNetTraceSwitch(7, 1);
    SetNetTraceOffline(1);
    testsupport::TraceCapture trace;
    int32_t orders = 0;
    for (; orders < 12 && swordsman->GetPlayer() != own; ++orders)
    {
        EXPECT_EQ(Order(engineer, 101, swordsman), 1);
        ASSERT_GE(StepUntil([&] { return engineer->IsConverting() != 0; }, 200), 0) << "order " << orders;
        ASSERT_GE(StepUntil([&] { return engineer->IsConverting() == 0; }, 400), 0)
            << "order " << orders << ", engineer hit points " << engineer->GetHitPoints();
    }
    SetNetTraceSwitch(7, 0);
    SetNetTraceOffline(0);
    EXPECT_EQ(swordsman->GetPlayer(), own) << "after " << orders << " orders";
    EXPECT_EQ(engineer->GetExperiencePoints(), experience + 1) << "one point for the conversion";
    int32_t attempts = 0;
    for (const std::string& line : trace.Channel(7))
    {
        if (line.rfind("2:l=452, r=", 0) == 0)
            ++attempts;
    }
    EXPECT_EQ(attempts, orders) << "one draw per attempt";
    EXPECT_EQ(engineer->CanConvert(swordsman), 0) << "now of its own side";
}

// An engineer told to capture an enemy factory walks to its entrance; the factory takes it in and passes to the
// engineer's side.
TEST_F(DemoBuilders, AnEngineerCapturesAnEnemyFactoryThroughItsDoor)
{
    CPlayer* own = Side(0);
    CPlayer* enemy = Side(1);
    CBuilding* factory = PlaceBuilding("DevFactory", enemy, OpenX, OpenY);
    ASSERT_NE(factory, nullptr);
    const CShort3 at = factory->GetPosition();
    auto* engineer = dynamic_cast<CBuilder*>(PlaceUnit("Engineer", own, at.GetCellX() - 3, at.GetCellY() + 6));
    ASSERT_NE(engineer, nullptr);
    ASSERT_EQ(engineer->CanCaptureBuilding(factory), 0x80);

    EXPECT_EQ(Order(engineer, 102, factory), 1);
    const int32_t ticks = StepUntil([&] { return factory->GetPlayer() == own; }, 2000);
    EXPECT_GE(ticks, 0) << "engineer at " << engineer->GetPosition().GetCellX() << ", "
                        << engineer->GetPosition().GetCellY() << ", state " << engineer->GetState()
                        << "; factory door state " << factory->m_nState;
    EXPECT_EQ(engineer->CanCaptureBuilding(factory), 0);
}

// The computer players' build order (command 106) sends the Mason beside a construction site and it builds it; sent
// to a site that is gone, it refuses the order and stays where it is.
TEST_F(DemoBuilders, TheBuildOrderSendsTheMasonToASiteAndARemovedSiteIsRefused)
{
    CPlayer* owner = Side(0);
    auto* mason = dynamic_cast<CBuildWorker*>(FindOnMap(owner, "Mason"));
    ASSERT_NE(mason, nullptr);
    const auto factory = CRefPtr<CBuilding>::Adopted(
        dynamic_cast<CBuilding*>(CreateGameObject(FindRecordByName("DevFactory"), owner, 1, 0)));
    ASSERT_NE(factory.Get(), nullptr);
    CBuilding* site = PlaceBuilding("DevFactorySite", owner, OpenX - 8, OpenY - 8,
                                    [&](CBuilding* placed, int32_t x, int32_t y, int32_t height)
                                    { placed->StartConstruction(factory.Get(), x, y, height, 0); });
    ASSERT_NE(site, nullptr);
    const CShort3 siteAt = site->GetPosition();

    EXPECT_EQ(Order(mason, 106, site), 1);
    const int32_t ticks = StepUntil([&] { return factory->IsPlaced(); }, 6000);
    ASSERT_GE(ticks, 0) << "Mason at " << mason->GetPosition().GetCellX() << ", " << mason->GetPosition().GetCellY()
                        << ", state " << mason->GetState() << ", site hit points " << site->GetHitPoints();
    EXPECT_EQ(factory->GetPosition().GetCellX(), siteAt.GetCellX());
    EXPECT_FALSE(site->IsPlaced());
    EXPECT_GE(StepUntil([&] { return mason->GetState() == 0 && mason->GetScriptCommand() == nullptr; }, 400), 0);

    // The site is gone now: the order is refused and the Mason does not move.
    const CShort3 before = mason->GetPosition();
    Order(mason, 106, site);
    for (int32_t tick = 0; tick < 50; ++tick)
        CGame::Step(0);
    EXPECT_EQ(mason->GetPosition(), before);
    EXPECT_EQ(mason->GetScriptCommand(), nullptr);
    EXPECT_EQ(mason->IsWorking(), 0);
}

// The probe module "BuilderNatives.kas" as kcotool assembles it, read back as the game reads a module file.
CCompiledScript* AssembleProbe(const testsupport::TempDir& dir, std::string& problem)
{
    const char* source = std::getenv("TARNHELVE_SOURCE_DIR");
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    const std::string kas = std::string(source != nullptr ? source : ".") + "/tests/skirmish/probes/BuilderNatives.kas";
    const std::string kco = dir / "BuilderNatives.kco";
    int code = 0;
    problem = testsupport::RunCommand(
        std::string(bin != nullptr ? bin : ".") + "/kcotool asm '" + kas + "' '" + kco + "' --raw 2>&1", code);
    if (code != 0)
        return nullptr;
    std::ifstream in(kco, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string image = bytes.str();
    uint8_t* block = new uint8_t[image.size()];
    std::memcpy(block, image.data(), image.size());
    auto size = static_cast<int32_t>(image.size());
    CCompiledScript* module = nullptr;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        CStr why;
        module = CCompiledScript::ReadModule(stream, &why);
        if (module == nullptr)
            problem = why.c_str();
    }
    delete[] block;
    return module;
}

// The probe's variables, in the order the module declares them (from word 2 of its data area).
enum ProbeWord : int32_t
{
    Target,
    Hostile,
    Building,
    CellX,
    CellY,
    OrderWord,
    Bit0,
    CanRepair = Bit0 + 8,
    CanConvert,
    CanCapture,
    InReach,
    InReachFrom,
    PlaceX,
    PlaceY,
    PlaceZ,
    FarX,
    FarY,
    FarZ,
    Repairing,
    Converting,
    ProbeWords
};

int32_t ProbeRead(CScriptInstance* instance, int32_t word)
{
    int32_t value = 0;
    std::memcpy(&value, instance->GetHostData() + 8 + 4 * word, 4);
    return value;
}

void ProbeWrite(CScriptInstance* instance, int32_t word, int32_t value)
{
    std::memcpy(instance->GetHostData() + 8 + 4 * word, &value, 4);
}

// The probe on the engineer answers what each native answers for it (capabilities 0x97, a damaged unit of its side
// beside it, an enemy Swordsman, an enemy factory, a cell two away), reserves the work cell and starts the repair
// or the conversion; on a harvester, which shares the builder's unit helpers but not its work, every call answers 0.
TEST_F(DemoBuilders, AProbeModuleCallsEveryBuilderNative)
{
    testsupport::TempDir dir;
    std::string problem;
    CCompiledScript* module = AssembleProbe(dir, problem);
    ASSERT_NE(module, nullptr) << problem;

    CPlayer* own = Side(0);
    CPlayer* enemy = Side(1);
    auto* engineer = dynamic_cast<CBuilder*>(PlaceUnit("Engineer", own, OpenX, OpenY));
    ASSERT_NE(engineer, nullptr);
    const CShort3 at = engineer->GetPosition();
    CMoveable* wounded = PlaceUnit("Swordsman", own, at.GetCellX() + 1, at.GetCellY());
    CMoveable* foe = PlaceUnit("Swordsman", enemy, at.GetCellX() - 1, at.GetCellY());
    CBuilding* hall = PlaceBuilding("DevFactory", enemy, OpenX + 6, OpenY + 6);
    auto* harvester = dynamic_cast<CHarvester*>(FindOnMap(own, "Harvester"));
    ASSERT_TRUE(wounded != nullptr && foe != nullptr && hall != nullptr && harvester != nullptr);
    wounded->SetHitPoints(100);
    const auto handle = [](CGeneric* object)
    {
        return static_cast<int32_t>(CScriptHandles::Global().HandleOf(object));
    };

    struct Run
    {
        CActive* self;
        int32_t order;
    };
    for (const Run& run : {Run{engineer, 31}, Run{harvester, 31}, Run{engineer, 32}})
    {
        const bool builder = run.self == engineer;
        CScriptInstance* instance = CScriptInstance::Create(module, run.self);
        ASSERT_NE(instance, nullptr);
        ProbeWrite(instance, Target, handle(wounded));
        ProbeWrite(instance, Hostile, handle(foe));
        ProbeWrite(instance, Building, handle(hall));
        ProbeWrite(instance, CellX, at.GetCellX() + 3);
        ProbeWrite(instance, CellY, at.GetCellY());
        ProbeWrite(instance, OrderWord, run.order);
        instance->Step();
        EXPECT_FALSE(instance->IsFaulted());

        const int32_t expectedBits[8] = {0x01, 0x02, 0x04, 0, 0x10, 0, 0, 0x80};
        for (int32_t bit = 0; bit < 8; ++bit)
            EXPECT_EQ(ProbeRead(instance, Bit0 + bit), builder ? expectedBits[bit] : 0) << "bit " << bit;
        const int32_t farCell = ProbeRead(instance, FarX);
        struct Answer
        {
            const char* what;
            int32_t word;
            int32_t expected;
        };
        const Answer answers[] = {
            {"CanRepairObject", CanRepair, 1},
            {"CanWorkOnHostileObject", CanConvert, 0x10},
            {"CanWorkOnHostileBuilding", CanCapture, 0x80},
            {"IsNextToObject", InReach, 1},
            {"IsPointNextToObject (two cells off)", InReachFrom, 0},
            {"QueryPlaceNearObject: beside the unit", PlaceX, ProbeRead(instance, PlaceX)},
            {"GetPlaceZ", PlaceZ, 0},
            {"GetPlaceZFrom", FarZ, 0},
            {"IsInMode1State", Repairing, run.order == 31 ? 1 : 0},
            {"IsInMode2State", Converting, run.order == 32 ? 1 : 0},
        };
        for (const Answer& answer : answers)
            EXPECT_EQ(ProbeRead(instance, answer.word), builder ? answer.expected : 0) << answer.what;
        if (builder)
        {
            // The work cells are free cells beside the wounded unit; the one away from the given cell lies west.
            const int32_t x = ProbeRead(instance, PlaceX);
            const int32_t y = ProbeRead(instance, PlaceY);
            EXPECT_LE(std::abs(x - wounded->GetPosition().GetCellX()), 1);
            EXPECT_LE(std::abs(y - wounded->GetPosition().GetCellY()), 1);
            EXPECT_LE(farCell, wounded->GetPosition().GetCellX());
            EXPECT_EQ(engineer->GetCommandTarget(), wounded);
            EXPECT_EQ(engineer->IsWorkCellReserved(), 1);
            EXPECT_EQ(engineer->GetWorkCell(), CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0));
        }
        else
        {
            EXPECT_EQ(ProbeRead(instance, PlaceX), 0);
            EXPECT_EQ(ProbeRead(instance, PlaceY), 0);
            EXPECT_EQ(farCell, 0);
            EXPECT_EQ(harvester->GetState(), 0);
        }
        CScriptInstance::Destroy(instance);
    }
    CCompiledScript::Release(module);

    // The native table as kcotool lists it: the class's three shared natives and its 25 own, every one bound.
    const char* bin = std::getenv("TARNHELVE_BIN_DIR");
    int code = 0;
    const std::string listed =
        testsupport::RunCommand(std::string(bin != nullptr ? bin : ".") + "/kcotool natives Class3 2>&1", code);
    EXPECT_EQ(code, 0) << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 28) << listed;
    EXPECT_EQ(listed.find("stub"), std::string::npos) << listed;
}

} // namespace
} // namespace demoskirmish
