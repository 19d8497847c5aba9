// A computer player's AI script and what it hears of its side: attaching a script by name and taking a prepared
// instance, the guard of the notices, the building list, counts that never fall below zero, loss reports, lost
// categories and rebuild records, bridge pieces that go back to their order, place memories and the elimination.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CEntryHeader.h"
#include "core/CGuid.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/Footprints.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/state/GameFixture.h"
#include "tests/support/DataFolderFiles.h"
#include "tests/support/TempDir.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace aiscripttest
{
namespace
{

// A tower, a gate, a wall and a site-type of building (its record says kind 4), a bridge piece (passive kind 4),
// and a unit made by the gate.
constexpr const char* kScriptTypes = R"(
category type 5
record "Tower" size 95 @0 0x10111 @92 5
record "Gate" size 95 @0 0x10111 @92 3
record "Wall" size 95 @0 0x10111 @92 6
record "BridgeGate" size 95 @0 0x10111 @92 4
category type 6
record "Archer" size 1 @0 0x1300111
category type 8
record "Piece" size 34 @0 0x10211 @33 4
)";

constexpr uint8_t kLoggerId[16] = {0xA1, 0x07, 0x5C};
// The kinds of a game player's creation.
constexpr int32_t kHumanKind = 1;
constexpr int32_t kComputerKind = 16;

// An AI script whose every command and step is written into a log.
class CommandLog : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 0; }
    bool HasCommand(int32_t) const override { return true; }
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t* arguments, int32_t count) override
    {
        log.push_back("command " + std::to_string(command) + (count > 0 ? " " + std::to_string(arguments[0]) : ""));
        return command * 100;
    }
    int32_t RunState(CScriptInstance&, int32_t) override
    {
        log.push_back("step");
        return 10;
    }
    std::vector<std::string> log;
};

// A building of a type and kind standing at a cell.
class TestBuilding : public CBuilding
{
public:
    TestBuilding(int32_t type, int32_t kind, int32_t x, int32_t y, int32_t level, uint8_t direction = 0)
    {
        m_nTypeId = type;
        SetKind(kind);
        m_ptLoc = CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128),
                          static_cast<int16_t>(level << 13));
        m_dir.x = direction;
    }
};

class TestUnit : public CGeneric
{
public:
    TestUnit(int32_t type, int32_t x, int32_t y)
    {
        m_nTypeId = type;
        m_ptLoc = CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128), 0);
    }
    uint32_t GetClassId() const override { return 0x1300111; }
};

// A bridge piece or a passive construction of the bridge type at a cell, placed by a side with a bridge kind, on a
// mesh of one cell.
class TestPiece : public CPassive
{
public:
    TestPiece(int32_t type, int32_t x, int32_t y, int32_t placedBy, int32_t bridgeKind)
    {
        m_nTypeId = type;
        m_pTypeRecord = CParamDatabase::Instance().GetRecord(type);
        m_ptLoc = CShort3(static_cast<int16_t>(x * 256 + 128), static_cast<int16_t>(y * 256 + 128), 0);
        SetPlacedBy(placedBy, bridgeKind);
        static CMeshInfo mesh = OneCellMesh();
        m_pMesh = &mesh;
    }
    // The mesh is not counted.
    ~TestPiece() override { m_pMesh = nullptr; }

private:
    static CMeshInfo OneCellMesh()
    {
        CMeshInfo mesh;
        for (uint32_t& footprint : mesh.m_footprints)
            footprint = 0x8000;
        return mesh;
    }
};

// World 0 with a computer side 2 and a human side 0, the types above, and the AI scripts' folder holding
// "Logger.kco", which the command log stands for.
class AIScript : public GameFixture
{
protected:
    AIScript()
    {
        std::string error;
        EXPECT_TRUE(LoadParTextIntoDatabase(kScriptTypes, &error)) << error;
        m_dir.UseForProgramPaths();
        CSWDFileSystem::SetInstance(&m_fs);
        NativeScripts::Register(CGuid::FromBytes(kLoggerId), &script);
        AddScriptFile("Scripts\\AIPlayers\\Logger.kco");
        AddWorlds(1);
        computer = CreateGamePlayer(2, 2, 0, kComputerKind, 0, 0, u"Rival")->GetPlayer(0);
        human = CreateGamePlayer(0, 0, 0, kHumanKind, 1, 0, u"Me")->GetPlayer(0);
        ai = computer->GetAI();
        calls.Clear();
    }
    ~AIScript() override
    {
        CGame::CloseGame();
        NativeScripts::Unregister(CGuid::FromBytes(kLoggerId));
        CSWDFileSystem::SetInstance(nullptr);
        CParamDatabase::Instance().Empty();
    }

    // A file of the folder whose entry header names the logger's id; it has no module body, so the command log
    // stands for it.
    void AddScriptFile(const std::string& name)
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            WriteEntryHeader(stream, kLoggerId, nullptr, 0, 0);
        }
        testsupport::AddDataFile(m_dir, m_fs, name, std::vector<unsigned char>(block, block + size));
        delete[] block;
    }

    // The second step has set the computer player up.
    static void SetUp(CAIPlayer& player) { player.m_dwState &= ~(CAIPlayer::StateSkipStep | CAIPlayer::StateSetUpPending); }
    static int32_t Type(const char* name) { return FindRecordByName(name); }
    static uint32_t Category(const char* name) { return static_cast<uint32_t>(Type(name)) & 0xFFFF0000u; }
    void CatalogueUnit(const char* name, int32_t count, int32_t inProduction)
    {
        CAIUnitType entry;
        entry.type = static_cast<uint32_t>(Type(name));
        entry.count = count;
        entry.inProduction = inProduction;
        ai->m_aUnitTypes.InsertSorted(entry);
    }
    void CatalogueBuilding(const char* name)
    {
        CAIBuildingType entry;
        entry.category = Category(name);
        ai->m_aBuildingTypes.InsertSorted(entry);
    }
    const CAIUnitType& UnitEntry(const char* name) const
    {
        CAIUnitType key;
        key.type = static_cast<uint32_t>(Type(name));
        return ai->m_aUnitTypes[ai->m_aUnitTypes.Find(key)];
    }

    testsupport::TempDir m_dir;
    CSWDFileSystem m_fs;
    CommandLog script;
    CPlayer* computer = nullptr;
    CPlayer* human = nullptr;
    CAIPlayer* ai = nullptr;
};

TEST_F(AIScript, ASecondScriptStopsAndDestroysTheFirstAndANullInstanceDetaches)
{
    ASSERT_EQ(ai->AttachScript("Logger"), 1);
    CScriptInstance* first = ai->GetScriptInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetObject(), computer);
    EXPECT_EQ(script.log, (std::vector<std::string>{"command 3", "step"}));

    script.log.clear();
    ASSERT_EQ(ai->AttachScript("Logger"), 1);
    EXPECT_NE(ai->GetScriptInstance(), nullptr);
    // Stop, then the destruction's command 0, before the new one starts.
    EXPECT_EQ(script.log, (std::vector<std::string>{"command 4", "command 0", "command 3", "step"}));

    script.log.clear();
    ai->SetScriptInstance(nullptr);
    EXPECT_EQ(ai->GetScriptInstance(), nullptr);
    EXPECT_EQ(script.log, (std::vector<std::string>{"command 4", "command 0"}));

    // A prepared instance without engine object gets the side, its start command and one step.
    CCompiledScript* module = CCompiledScript::GetByFileName("Scripts\\AIPlayers\\Logger.kco");
    ASSERT_NE(module, nullptr);
    CScriptInstance* prepared = CScriptInstance::Create(module, nullptr);
    CCompiledScript::Release(module);
    script.log.clear();
    ai->SetScriptInstance(prepared);
    EXPECT_EQ(prepared->GetObject(), computer);
    EXPECT_EQ(script.log, (std::vector<std::string>{"command 3", "step"}));
}

TEST_F(AIScript, NamesThatLeaveTheFolderOrFindNoModuleAttachNothing)
{
    ASSERT_EQ(ai->AttachScript("Logger"), 1);
    CScriptInstance* held = ai->GetScriptInstance();
    script.log.clear();
    // "..\\AIPlayers\\Logger" and the others would find the file through another folder if they were joined.
    const char* const names[] = {"..\\AIPlayers\\Logger", "../AIPlayers/Logger", "\\Logger", "C:Logger",
                                 "Sub/Logger", "..", "", nullptr, "Missing"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        EXPECT_EQ(ai->AttachScript(name), 0);
        EXPECT_EQ(ai->GetScriptInstance(), held);
    }
    EXPECT_TRUE(script.log.empty());
    EXPECT_TRUE(CAIPlayer::IsPlainScriptName("Logger.v2"));
}

TEST_F(AIScript, NoticesBeforeTheSetUpChangeOnlyTheBuildingList)
{
    CatalogueUnit("Archer", 3, 0);
    auto* tower = new TestBuilding(Type("Tower"), 5, 40, 41, 0);
    auto* wall = new TestBuilding(Type("Wall"), 6, 42, 41, 0);
    auto* archer = new TestUnit(Type("Archer"), 30, 30);

    ai->OnBuildingCreated(tower, 0, 0);
    ai->OnBuildingCreated(wall, 0, 0);
    ai->OnUnitCreated(archer, nullptr);
    ASSERT_EQ(ai->m_aBuildings.GetSize(), 1);
    EXPECT_EQ(ai->m_aBuildings[0].Get(), tower);
    EXPECT_EQ(ai->m_nKind5Buildings, 0);
    EXPECT_EQ(UnitEntry("Archer").count, 3);
    ai->OnBuildingDestroyed(tower, 0, 0);
    EXPECT_EQ(ai->m_aBuildings.GetSize(), 0);
    EXPECT_EQ(ai->m_aLossMemory.GetSize(), 0);
    EXPECT_TRUE(calls.Matching("CAIPlayer::SendDefenderTo").empty());
    // The unit is not taken in either: its category counter stays.
    EXPECT_EQ(ai->m_nCategoryACounter, 0);

    SetUp(*ai);
    ai->OnBuildingCreated(tower, 0, 0);
    ai->OnUnitCreated(archer, nullptr);
    EXPECT_EQ(ai->m_aBuildings.GetSize(), 1);
    EXPECT_EQ(ai->m_nKind5Buildings, 1);
    EXPECT_EQ(UnitEntry("Archer").count, 4);
    EXPECT_EQ(ai->m_nCategoryACounter, 1);
    ai->m_aFootprintClasses.Add(CAIFootprintClass());
    ai->OnBuildingDestroyed(tower, 0, 0);
    EXPECT_EQ(ai->m_nKind5Buildings, 0);
    ASSERT_EQ(ai->m_aLossMemory.GetSize(), 1);
    EXPECT_EQ(ai->m_aLossMemory[0].centre, CShort3(40, 41, 0));
    // The lost building's cell is where buildings are put up again first.
    ASSERT_EQ(ai->m_aFootprintClasses[0].rebuildPoints.GetSize(), 1);
    EXPECT_EQ(ai->m_aFootprintClasses[0].rebuildPoints[0], CShort3(40, 41, 0));
    EXPECT_EQ(calls.Matching("CAIPlayer::SendDefenderTo"), std::vector<std::string>{"CAIPlayer::SendDefenderTo 40 41 0 1 0"});

    // The side of a human keeps no building list, set up or not.
    CAIPlayer* own = human->GetAI();
    SetUp(*own);
    own->OnBuildingCreated(tower, 0, 0);
    EXPECT_EQ(own->m_aBuildings.GetSize(), 0);
    tower->Release();
    wall->Release();
    archer->Release();
}

TEST_F(AIScript, ACapturedBuildingStaysInTheOldOwnersList)
{
    SetUp(*ai);
    auto* gate = new TestBuilding(Type("Gate"), 3, 10, 10, 0);
    auto* taken = new TestBuilding(Type("Tower"), 5, 12, 10, 0);
    ai->OnBuildingCreated(gate, 0, 0);
    ai->OnBuildingCreated(taken, 0, 1); // captured from another side: not listed
    EXPECT_EQ(ai->m_aBuildings.GetSize(), 1);
    EXPECT_EQ(ai->m_nKind5Buildings, 0);
    ai->OnBuildingDestroyed(gate, 0, 1); // taken by another side
    ASSERT_EQ(ai->m_aBuildings.GetSize(), 1);
    EXPECT_EQ(ai->m_aBuildings[0].Get(), gate);
    EXPECT_EQ(ai->m_aLossMemory.GetSize(), 0);
    EXPECT_TRUE(calls.Matching("CAIPlayer::SendDefenderTo").empty());
    gate->Release();
    taken->Release();
}

TEST_F(AIScript, OnlyUnitsLostByDeathOrRemovalAreReportedAndCountsFallForEveryRemoval)
{
    SetUp(*ai);
    CatalogueUnit("Archer", 10, 0);
    auto* archer = new TestUnit(Type("Archer"), 20, 21);
    const struct
    {
        int32_t code;
        uint32_t switches;
        bool reported;
    } cases[] = {
        {1, CAIPlayer::DefaultTaskSwitches, true},
        {2, CAIPlayer::DefaultTaskSwitches, true},
        {3, CAIPlayer::DefaultTaskSwitches, false},
        {4, CAIPlayer::DefaultTaskSwitches, false},
        {1, CAIPlayer::DefaultTaskSwitches & ~CAIPlayer::TaskReportLosses, false},
    };
    int32_t count = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        calls.Clear();
        ai->m_dwTaskSwitches = c.switches;
        ai->OnUnitDestroyed(archer, c.code);
        EXPECT_EQ(UnitEntry("Archer").count, --count);
        EXPECT_EQ(calls.Matching("CAIPlayer::SendDefenderTo"),
                  c.reported ? std::vector<std::string>{"CAIPlayer::SendDefenderTo 20 21 0 0 1"}
                             : std::vector<std::string>{});
    }
    archer->Release();
}

TEST_F(AIScript, LostCategoriesFollowTheFeaturesAndCataloguedKindsAreRebuilt)
{
    SetUp(*ai);
    CatalogueBuilding("Gate");
    const struct
    {
        uint32_t features;
        bool categoryRecorded;
        bool rebuilt;
    } cases[] = {
        {CAIPlayer::FeatureRecordLostCategories, true, false},
        {CAIPlayer::FeatureRecordLostCategories | CAIPlayer::FeatureNoLostCategories, false, false},
        {CAIPlayer::FeatureNoLostCategories | CAIPlayer::FeatureRebuildLost, false, true},
        {CAIPlayer::FeatureAIOn, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.features);
        for (int32_t construction = 0; construction < 2; ++construction)
        {
            ai->m_dwFeatures = c.features | CAIPlayer::FeatureAIOn;
            ai->m_aLostCategories.SetSize(0, -1, 1);
            ai->m_aRebuildList.SetSize(0, -1, 1);
            if (construction == 0)
            {
                auto* gate = new TestBuilding(Type("Gate"), 3, 30, 31, 1, 64);
                ai->OnBuildingDestroyed(gate, 0, 0);
                gate->Release();
            }
            else
                ai->OnConstructionLost(30, 31, 1, 0x140, Type("Gate"), nullptr);
            ASSERT_EQ(ai->m_aLostCategories.GetSize(), c.categoryRecorded ? 1 : 0);
            if (c.categoryRecorded)
            {
                EXPECT_EQ(static_cast<uint32_t>(ai->m_aLostCategories[0]), Category("Gate"));
            }
            ASSERT_EQ(ai->m_aRebuildList.GetSize(), c.rebuilt ? 1 : 0);
            if (c.rebuilt)
            {
                EXPECT_EQ(static_cast<uint32_t>(ai->m_aRebuildList[0].category), Category("Gate"));
                EXPECT_EQ(ai->m_aRebuildList[0].place, CShort3(30, 31, 1));
                EXPECT_EQ(ai->m_aRebuildList[0].direction, 64);
            }
        }
    }
    // A category the side cannot build is not put up again; a wall (kind 6) of a catalogued category would be.
    ai->m_dwFeatures |= CAIPlayer::FeatureRebuildLost;
    ai->m_aRebuildList.SetSize(0, -1, 1);
    ai->OnConstructionLost(5, 5, 0, 0, Type("Archer"), nullptr);
    EXPECT_EQ(ai->m_aRebuildList.GetSize(), 0);
    // A site lost before its building stood reaches the computer player through its side.
    computer->OnConstructionOrderLost(Type("Gate"), 12, 13, 0, 128);
    ASSERT_EQ(ai->m_aRebuildList.GetSize(), 1);
    EXPECT_EQ(ai->m_aRebuildList[0].place, CShort3(12, 13, 0));
    EXPECT_EQ(ai->m_aRebuildList[0].direction, 128);
}

TEST_F(AIScript, ProductionCountsNeverFallBelowZero)
{
    SetUp(*ai);
    CatalogueUnit("Archer", 0, 1);
    CAIProdCount counts;
    counts.type = static_cast<uint32_t>(Type("Archer"));
    counts.ordered = 1;
    ai->m_aProdCounts.InsertSorted(counts);
    auto* gate = new TestBuilding(Type("Gate"), 3, 10, 10, 0);
    auto* archer = new TestUnit(Type("Archer"), 10, 11);

    ai->OnProductionRemoved(Type("Archer"), gate);
    ai->OnProductionRemoved(Type("Archer"), gate);
    EXPECT_EQ(UnitEntry("Archer").inProduction, 0);
    EXPECT_EQ(ai->m_aProdCounts[0].ordered, 0);
    ai->OnUnitCreated(archer, gate);
    EXPECT_EQ(UnitEntry("Archer").inProduction, 0);
    EXPECT_EQ(UnitEntry("Archer").count, 1);
    EXPECT_EQ(ai->m_aProdCounts[0].ordered, 0);
    EXPECT_EQ(ai->m_aProdCounts[0].produced, 1);
    // The count itself has no floor.
    ai->OnUnitDestroyed(archer, 3);
    ai->OnUnitDestroyed(archer, 3);
    EXPECT_EQ(UnitEntry("Archer").count, -1);
    // A cancelled order reaches the computer player through its side.
    ai->m_aUnitTypes[0].inProduction = 2;
    computer->OnOrderCancelled(Type("Archer"));
    EXPECT_EQ(UnitEntry("Archer").inProduction, 1);
    gate->Release();
    archer->Release();
}

TEST_F(AIScript, ABridgePieceGoesBackToItsOrderAtMostFourTimesAndNotWhereLossesPileUp)
{
    SetUp(*ai);
    ai->m_dwFeatures |= CAIPlayer::FeatureRebuildBridges;
    GetFootprintRect(ai->m_rcBridgePiece, 128, 128, 0, 0x8000);
    CAIOrder order;
    order.kind = CAIOrder::KindBridge;
    order.pieceKind = 1;
    order.done.Add(CShort3(50, 60, 0));
    ai->m_aOrders.InsertSorted(order);
    const int32_t piece = Type("Piece");
    auto* lost = new TestPiece(piece, 50, 60, 2, 1);
    // Two losses 100 ticks apart each time; the bridge-loss memory forgets after 1200 ticks.
    for (int32_t round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        g_nGameTick = static_cast<uint32_t>(round * 2000);
        ai->m_aBridgeLossMemory.SetSize(0, -1, 1);
        calls.Clear();
        ai->OnBridgeConstructionLost(lost);
        const CAIOrder& now = ai->m_aOrders[0];
        const bool back = round < 4;
        EXPECT_EQ(now.repeatCount, back ? round + 1 : 4);
        EXPECT_EQ(now.pending.GetSize(), back ? 1 : 0);
        EXPECT_EQ(calls.Matching("CAIPlayer::AddToSites").size(), back ? 0u : 1u);
        // The placed piece is done again.
        ai->m_aOrders[0].pending.SetSize(0, -1, 1);
        if (ai->m_aOrders[0].done.GetSize() == 0)
            ai->m_aOrders[0].done.Add(CShort3(50, 60, 0));
    }
    // A fresh order at a place with four losses remembered stays as it is.
    ai->m_aOrders[0].repeatCount = 0;
    ai->m_aBridgeLossMemory.SetSize(0, -1, 1);
    for (int32_t loss = 0; loss < 3; ++loss)
        ai->RememberPlace(CShort3(50, 60, 0), 6, 10, 1200, ai->m_aBridgeLossMemory);
    ai->OnBridgeConstructionLost(lost);
    EXPECT_EQ(ai->m_aOrders[0].repeatCount, 0);
    EXPECT_EQ(ai->m_aOrders[0].pending.GetSize(), 0);
    lost->Release();
}

TEST_F(AIScript, BridgePiecesAreFollowedByTheirBuilderAndKind)
{
    SetUp(*ai);
    const struct
    {
        int32_t builder;
        int32_t kind;
        uint32_t features;
        const char* sites; // the site list the piece goes to, or null
        bool reported;
    } cases[] = {
        {-1, 0, CAIPlayer::FeatureRebuildBridges, "1", false},
        {2, 1, CAIPlayer::FeatureRebuildBridges, "1", true},
        {2, 2, CAIPlayer::FeatureCrossingBridges, "2", true},
        {2, 2, CAIPlayer::FeatureRebuildBridges, nullptr, true},
        {5, 1, CAIPlayer::FeatureRebuildBridges, nullptr, false},
        {-2, 1, CAIPlayer::FeatureRebuildBridges, nullptr, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.builder) + " " + std::to_string(c.kind));
        ai->m_dwFeatures = CAIPlayer::FeatureAIOn | c.features;
        calls.Clear();
        auto* piece = new TestPiece(Type("Piece"), 7, 8, c.builder, c.kind);
        ai->OnBridgePieceLost(piece);
        EXPECT_EQ(calls.Matching("CAIPlayer::AddPieceToSites"),
                  c.sites != nullptr ? std::vector<std::string>{"CAIPlayer::AddPieceToSites " +
                                                                std::to_string(Type("Piece")) + " " + c.sites}
                                     : std::vector<std::string>{});
        EXPECT_EQ(calls.Matching("CAIPlayer::SendDefenderTo").size(), c.reported ? 1u : 0u);
        piece->Release();
    }
}

TEST_F(AIScript, PlacesGrowWithNearbyLossesUpToTheirMaximumAndNeverJoinLevels)
{
    CAIPlaceMemory memory;
    const struct
    {
        CShort3 cell;
        int32_t place;  // the place the loss counts for
        int32_t radius; // its radius afterwards
    } losses[] = {
        {CShort3(20, 20, 0), 0, 6},  {CShort3(20, 20, 0), 0, 6},  {CShort3(26, 20, 0), 0, 12},
        {CShort3(32, 20, 0), 0, 12}, {CShort3(33, 20, 0), 1, 6},  {CShort3(20, 20, 1), 2, 6},
        {CShort3(24, 24, 0), 0, 12},
    };
    for (const auto& loss : losses)
    {
        SCOPED_TRACE(loss.cell.x);
        ai->RememberPlace(loss.cell, 6, 12, 2400, memory);
        ASSERT_EQ(FindRememberedPlace(loss.cell, memory), loss.place);
        EXPECT_EQ(memory[loss.place].radius, loss.radius);
    }
    EXPECT_EQ(memory[0].ticks.GetSize(), 5);
    EXPECT_EQ(FindRememberedPlace(CShort3(100, 100, 0), memory), -1);
}

TEST_F(AIScript, EliminationShowsItsMessageOnlyForASideStillInTheGameAndAlwaysRunsTheEndTest)
{
    CLocalPlayer* controller = CreateLocalController(human->GetGamePlayer(), 0);
    // An observer with no other human in play ends the game at its end test: that is how the test shows it ran.
    controller->BecomeObserver();
    const struct
    {
        bool inGame;
        int32_t announce;
        int32_t endShown;
        int32_t rpg;
        const char* message; // null: none
    } cases[] = {
        {true, 1, 0, 0, "UI message translateEliminatedMessage"},
        {true, 1, 0, 1, "UI message translateEliminatedRPGMessage"},
        {true, 0, 0, 0, nullptr},
        {true, 1, 1, 0, nullptr},
        {false, 1, 0, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message != nullptr ? c.message : "none");
        ai->m_dwState = c.inGame ? CAIPlayer::StateInGame : 0;
        controller->SetGameEndShown(c.endShown);
        g_bRPGGame = c.rpg;
        calls.Clear();
        ai->OnEliminated(c.announce);
        EXPECT_FALSE(ai->IsInGame());
        EXPECT_EQ(calls.Matching("UI message"),
                  c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(calls.Matching("GameDialog end").size(), 1u);
    }
    g_bRPGGame = 0;
}

} // namespace
} // namespace aiscripttest
