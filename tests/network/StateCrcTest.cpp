// Game state checksums of network games: the three passes over a tiny world against checksums worked out byte by
// byte, and the checkpoints of the turn client: keys, comparison one checkpoint late, the skip flag, the switch, the
// red error line and the trace file.
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "core/CStr.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CStateCrc.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The CRC-32 of the reflected polynomial bit by bit, from a given start value and without inversions.
uint32_t CrcOracle(uint32_t crc, const std::vector<uint8_t>& bytes)
{
    for (uint8_t byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

void CrcPut16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void CrcPut32(std::vector<uint8_t>& bytes, uint32_t value)
{
    CrcPut16(bytes, value);
    CrcPut16(bytes, value >> 16);
}

// A game object whose class, position, direction and equipment a test sets.
class CrcProbe : public CGeneric
{
public:
    explicit CrcProbe(uint32_t classId) : m_classId(classId) { SetLinked(); }

    uint32_t GetClassId() const override { return m_classId; }
    CGeneric* GetEquipment(int32_t index) override { return index >= 0 && index < 4 ? equipment[index] : nullptr; }
    int Load(CStream& stream) override { return CRefObject::Load(stream); }

    void Place(uint16_t x, uint16_t y, uint16_t z, uint8_t alpha, uint8_t pitch, uint8_t roll)
    {
        m_ptLoc.SetU(x, y, z);
        m_dir = CByte3(alpha, pitch, roll);
    }

    CGeneric* equipment[4] = {};

private:
    uint32_t m_classId;
};

// A world of 16 x 16 cells at (32, 16) as the current world on fresh cell layers, the checksum state forgotten, the
// trace log and the checksum trace in a folder of the test's own, and the error lines recorded.
class StateCrcTest : public testing::Test
{
protected:
    StateCrcTest()
    {
        CloseCrcTrace();
        CDPNetBase::ForgetPeerChecksum();
        ResetStateCrc();
        SetCheckSync(true);
        s_errors = &errors;
        SetStateCrcErrorDisplay(&RecordError);
        ResetCellLayersForTests();
        world = std::make_unique<CW>();
        EXPECT_EQ(testsupport::CreateEmptyWorld(*world, 16, 16, 32, 16), 1);
        CGame::SetCurrentWorld(world.get());
    }
    ~StateCrcTest() override
    {
        // The grid lets its references go first, then the probes go, then the world.
        ResetCellLayersForTests();
        for (CrcProbe* probe : probes)
            probe->Release();
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        ResetCellLayersForTests();
        SetStateCrcErrorDisplay(nullptr);
        s_errors = nullptr;
        SetCheckSync(true);
        ResetStateCrc();
        CDPNetBase::ForgetPeerChecksum();
        CloseCrcTrace();
    }

    CrcProbe* Probe(uint32_t classId)
    {
        probes.push_back(new CrcProbe(classId));
        return probes.back();
    }

    // What the checksum trace holds so far, one entry a line.
    std::vector<std::string> TraceLines()
    {
        CloseCrcTrace();
        std::vector<std::string> lines;
        std::string line;
        for (unsigned char c : testsupport::ReadFileBytes(CrcTracePath()))
        {
            if (c == '\n')
            {
                lines.push_back(line);
                line.clear();
            }
            else
                line += static_cast<char>(c);
        }
        return lines;
    }

    // Ends the turns from..to - 1 as the turn client does; at each checkpoint the host's packet of the turn 16 on
    // brings the host's value: this peer's own, or what `host` makes of it.
    void PlayTurns(int32_t from, int32_t to, uint32_t (*host)(int32_t key, uint32_t own) = nullptr)
    {
        for (int32_t turn = from; turn < to; ++turn)
        {
            TurnCheck(turn);
            uint32_t own = 0;
            if (turn % StateCrcInterval == 0 && FindClientCrc(turn + StateCrcInterval, own) != 0)
                OfferServerCrc(turn + StateCrcInterval, host != nullptr ? host(turn + StateCrcInterval, own) : own);
        }
    }

    static void RecordError(const CWStr& text)
    {
        std::string narrow;
        for (const char16_t* c = text.c_str(); *c != 0; ++c)
            narrow += static_cast<char>(*c);
        s_errors->push_back(narrow);
    }

    testsupport::TraceLogCapture capture;
    std::unique_ptr<CW> world;
    std::vector<CrcProbe*> probes;
    std::vector<std::string> errors;
    static inline std::vector<std::string>* s_errors = nullptr;
};

TEST_F(StateCrcTest, ByteAndWordUpdatesAreTheReflectedCrcWithoutInversions)
{
    const std::vector<uint8_t> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The oracle is the standard CRC-32 once inverted before and after.
    EXPECT_EQ(CrcOracle(0xFFFFFFFF, check) ^ 0xFFFFFFFF, 0xCBF43926u);
    uint32_t crc = 0;
    for (uint8_t byte : check)
        crc = StateCrcByte(crc, byte);
    EXPECT_EQ(crc, CrcOracle(0, check));
    EXPECT_EQ(StateCrcWord(0x1234, 0xA1B2C3D4), CrcOracle(0x1234, {0xD4, 0xC3, 0xB2, 0xA1}));
    // Runs of bytes, 16 at a time and the rest one by one, give the same.
    std::vector<uint8_t> run;
    for (uint32_t i = 0; i < 70; ++i)
        run.push_back(static_cast<uint8_t>(i * 37 + 11));
    for (size_t size : {0u, 1u, 15u, 16u, 17u, 48u, 70u})
    {
        const std::vector<uint8_t> part(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(StateCrcBytes(0x89ABCDEF, part.data(), part.size()), CrcOracle(0x89ABCDEF, part)) << size;
    }
    std::vector<uint32_t> words;
    std::vector<uint8_t> wordBytes;
    for (uint32_t i = 0; i < 7; ++i)
    {
        words.push_back(0x01234567u * (i + 1));
        CrcPut32(wordBytes, words.back());
    }
    EXPECT_EQ(StateCrcWords(5, words.data(), words.size()), CrcOracle(5, wordBytes));
}

TEST_F(StateCrcTest, ObjectPassHashesFreeObjectsAndTheEquipmentOfActiveOnes)
{
    // A plain object in block (8, 4), an active object with two slots of equipment and one that is not equipment in
    // block (10, 7), and what they carry: attached objects are left out of the pass by themselves.
    CrcProbe* plain = Probe(ClassIds::Generic);
    plain->Place(33 * 256 + 7, 17 * 256 + 200, 0x2345, 17, 3, 99);
    CrcProbe* active = Probe(ClassIds::Active);
    active->Place(41 * 256, 29 * 256 + 1, 0xE010, 200, 0x81, 5);
    CrcProbe* sword = Probe(ClassIds::Equipment);
    sword->Place(1, 2, 3, 0x44, 0x55, 0x66);
    CrcProbe* shield = Probe(ClassIds::Magic);
    shield->Place(0, 0, 0, 0xF0, 0x0F, 0);
    CrcProbe* banner = Probe(ClassIds::Generic);
    banner->Place(0, 0, 0, 0x12, 0x34, 0);
    active->equipment[0] = sword;
    active->equipment[1] = banner;
    active->equipment[3] = shield;
    CrcProbe* rider = Probe(ClassIds::Active);
    rider->Place(41 * 256 + 9, 29 * 256, 0, 1, 2, 3);
    rider->SetHolder(active);
    ASSERT_EQ(world->AddObjectToGrid(active), 1);
    ASSERT_EQ(world->AddObjectToGrid(rider), 1);
    ASSERT_EQ(world->AddObjectToGrid(plain), 1);
    // An object outside the world's rectangle is not walked.
    CrcProbe* outside = Probe(ClassIds::Generic);
    outside->Place(60 * 256, 17 * 256, 0, 1, 1, 1);
    ASSERT_EQ(world->AddObjectToGrid(outside), 1);

    std::vector<uint8_t> bytes;
    // Block rows first: (8, 4) before (10, 7).
    for (uint32_t value : {33u * 256 + 7, 17u * 256 + 200, 0x2345u})
        CrcPut16(bytes, value);
    bytes.insert(bytes.end(), {17, 3});
    for (uint32_t value : {41u * 256, 29u * 256 + 1, 0xE010u})
        CrcPut16(bytes, value);
    bytes.insert(bytes.end(), {200, 0x81});
    CrcPut32(bytes, 0x55440000);
    CrcPut32(bytes, 0x0FF00000);
    EXPECT_EQ(StateCrcObjects(*world, 0x0BADF00D), CrcOracle(0x0BADF00D, bytes));

    // The object carried adds nothing by itself.
    ASSERT_EQ(world->RemoveObjectFromGrid(rider), 1);
    EXPECT_EQ(StateCrcObjects(*world, 0x0BADF00D), CrcOracle(0x0BADF00D, bytes));
}

TEST_F(StateCrcTest, ObjectPassDropsDeadEntriesAndReleasesThem)
{
    CrcProbe* live = Probe(ClassIds::Generic);
    live->Place(34 * 256, 18 * 256, 0, 0, 0, 0);
    CrcProbe* dead = Probe(ClassIds::Generic);
    dead->Place(34 * 256 + 5, 18 * 256, 0, 9, 9, 9);
    world->AddObjectToGrid(dead);
    world->AddObjectToGrid(live);
    dead->ClearLinked();
    ASSERT_EQ(dead->GetRefCount(), 2);

    std::vector<uint8_t> bytes;
    for (uint32_t value : {34u * 256, 18u * 256, 0u})
        CrcPut16(bytes, value);
    bytes.insert(bytes.end(), {0, 0});
    EXPECT_EQ(StateCrcObjects(*world, 0), CrcOracle(0, bytes));
    EXPECT_EQ(dead->GetRefCount(), 1);
    ASSERT_NE(GridBucket(8, 4), nullptr);
    EXPECT_EQ(GridBucket(8, 4)->GetSize(), 1);
}

TEST_F(StateCrcTest, HeightAndCellPassesWalkTheRectangleRowByRow)
{
    CCellLayers& layers = CellLayers();
    const CInt4 rect = world->GetCellRect();
    ASSERT_EQ(rect, CInt4(32, 16, 48, 32));
    // A few cells with values of their own; masked bits must not count.
    const int32_t a = CellIndex(32, 16);
    const int32_t b = CellIndex(47, 31);
    layers.height[a] = 0xFFFF;
    layers.referenceHeight[a] = 0xFFFF;
    layers.tunnelHeight[a] = 0xFFFF;
    layers.height[b] = 100;
    layers.presenceMask[a] = 0xFFFF;
    layers.cellWord[a] = 0xFFFFFFFF;
    layers.flags[a] = 0xFF;
    layers.cellWord[b] = 0x00123456;
    layers.flags[b] = 0x81;

    std::vector<uint8_t> heights;
    std::vector<uint8_t> cells;
    for (int32_t y = 16; y < 32; ++y)
    {
        for (int32_t x = 32; x < 48; ++x)
        {
            const int32_t i = CellIndex(x, y);
            CrcPut32(heights, layers.height[i] + 2048u);
            CrcPut32(heights, static_cast<uint32_t>(layers.referenceHeight[i]) + layers.tunnelHeight[i]);
            CrcPut32(cells, layers.presenceMask[i] & 0x7FFFu);
            CrcPut32(cells, layers.cellWord[i] & 0xFFFFFu);
            CrcPut32(cells, layers.flags[i] & 0x7Fu);
        }
    }
    // The first cell as bytes, worked out by hand.
    const std::vector<uint8_t> firstHeights = {0xFF, 0x07, 0x01, 0x00, 0xFE, 0xFF, 0x01, 0x00};
    EXPECT_TRUE(std::equal(firstHeights.begin(), firstHeights.end(), heights.begin()));
    const std::vector<uint8_t> firstCells = {0xFF, 0x7F, 0, 0, 0xFF, 0xFF, 0x0F, 0, 0x7F, 0, 0, 0};
    EXPECT_TRUE(std::equal(firstCells.begin(), firstCells.end(), cells.begin()));
    EXPECT_EQ(StateCrcHeights(*world, 7), CrcOracle(7, heights));
    EXPECT_EQ(StateCrcCells(*world, 7), CrcOracle(7, cells));
}

TEST_F(StateCrcTest, TheChecksumChainsThePassesOnThePeerChecksum)
{
    CrcProbe* plain = Probe(ClassIds::Generic);
    plain->Place(40 * 256, 20 * 256, 0, 4, 5, 6);
    world->AddObjectToGrid(plain);
    // No parameter file: the peer checksum is all ones.
    const uint32_t expected = StateCrcCells(*world, StateCrcHeights(*world, StateCrcObjects(*world, 0xFFFFFFFF)));
    EXPECT_EQ(ComputeStateCrc(), expected);
    EXPECT_EQ(GetCurrentStateCrc(), expected);
    // Without a world, or with the switch off, the passes give all ones.
    CGame::SetCurrentWorld(nullptr);
    EXPECT_EQ(ComputeStateCrc(), StateCrcNone);
    CGame::SetCurrentWorld(world.get());
    SetCheckSync(false);
    EXPECT_EQ(ComputeStateCrc(), StateCrcNone);
}

TEST_F(StateCrcTest, PeersCompareEachCheckpointOnceOneCheckpointLateFromTurn32)
{
    // Before turn 0 the host's packet of turn 0 (key 0) arrives; no own value is ever kept under 0.
    OfferServerCrc(0, 0x1234);
    PlayTurns(0, 65);
    const uint32_t state = GetCurrentStateCrc();
    const std::vector<std::string> expected = {
        "ServerCRC Update(0, 00001234)",
        StrFormat("ClientCRC Update(16, %08X)", state).c_str(),
        StrFormat("ServerCRC Update(16, %08X)", state).c_str(),
        StrFormat("ClientCRC Update(32, %08X)", state).c_str(),
        StrFormat("ServerCRC Update(32, %08X)", state).c_str(),
        StrFormat("ClientCRC Update(48, %08X)", state).c_str(),
        "Check sync OK at turn : 16",
        StrFormat("ServerCRC Update(48, %08X)", state).c_str(),
        StrFormat("ClientCRC Update(64, %08X)", state).c_str(),
        "Check sync OK at turn : 32",
        StrFormat("ServerCRC Update(64, %08X)", state).c_str(),
        StrFormat("ClientCRC Update(80, %08X)", state).c_str(),
        "Check sync OK at turn : 48",
        StrFormat("ServerCRC Update(80, %08X)", state).c_str(),
    };
    EXPECT_EQ(TraceLines(), expected);
    EXPECT_TRUE(errors.empty());
    // Compared keys are gone, the pending ones stay.
    uint32_t kept = 0;
    EXPECT_EQ(FindClientCrc(48, kept), 0);
    EXPECT_EQ(FindServerCrc(48, kept), 0);
    EXPECT_EQ(FindClientCrc(64, kept), 1);
    EXPECT_EQ(FindServerCrc(0, kept), 1);
}

TEST_F(StateCrcTest, OnlyTheFirstHostValueOfACheckpointTurnIsKept)
{
    OfferServerCrc(15, 1);
    OfferServerCrc(-16, 2);
    OfferServerCrc(32, 3);
    OfferServerCrc(32, 4);
    uint32_t kept = 0;
    EXPECT_EQ(FindServerCrc(15, kept), 0);
    EXPECT_EQ(FindServerCrc(-16, kept), 1);
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(FindServerCrc(32, kept), 1);
    EXPECT_EQ(kept, 3u);
}

TEST_F(StateCrcTest, AMismatchIsTracedAndShownInRedWithTheHostsValueInLowerCase)
{
    PlayTurns(0, 33, [](int32_t key, uint32_t own) { return key == 16 ? 0xABCDEFu : own; });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "<l3,1><0xFF0000FF>CRC ERROR !!!!!!!!!(00abcdef)");
    const std::vector<std::string> lines = TraceLines();
    const std::string failed = StrFormat("Check sync failed at turn : 16, %d", CGame::GetStepCounter()).c_str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), failed), 1);
    // The entries of a failed checkpoint stay; the turn is not compared again before turn 48.
    uint32_t kept = 0;
    EXPECT_EQ(FindClientCrc(16, kept), 1);
    EXPECT_EQ(FindServerCrc(16, kept), 1);
    EXPECT_EQ(CheckSync(33), 1);
    EXPECT_EQ(CheckSync(32), 0);
}

TEST_F(StateCrcTest, AHostWithoutChecksumsIsNotShownAsAnError)
{
    PlayTurns(0, 33, [](int32_t key, uint32_t own) { return key == 16 ? StateCrcNone : own; });
    EXPECT_TRUE(errors.empty());
    const std::vector<std::string> lines = TraceLines();
    const std::string failed = StrFormat("Check sync failed at turn : 16, %d", CGame::GetStepCounter()).c_str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), failed), 1);
}

TEST_F(StateCrcTest, TheSkipFlagSkipsExactlyOneComparisonAndDropsItsEntries)
{
    const auto differ = [](int32_t, uint32_t own)
    {
        return own + 1;
    };
    PlayTurns(0, 17, differ);
    SetStateCrcSkip(true);
    // No pending comparison at turn 16 (key 0 has no entries): the flag waits for one.
    EXPECT_TRUE(GetStateCrcSkip());
    PlayTurns(17, 33, differ);
    EXPECT_FALSE(GetStateCrcSkip());
    EXPECT_TRUE(errors.empty());
    uint32_t kept = 0;
    EXPECT_EQ(FindClientCrc(16, kept), 0);
    EXPECT_EQ(FindServerCrc(16, kept), 0);
    // The next checkpoint is compared again.
    PlayTurns(33, 49, differ);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(StateCrcTest, WithTheSwitchOffNothingIsComputedKeptComparedOrTraced)
{
    PlayTurns(0, 17);
    const uint32_t last = GetCurrentStateCrc();
    CloseCrcTrace();
    std::remove(CrcTracePath().c_str());
    SetCheckSync(false);
    CrcProbe* plain = Probe(ClassIds::Generic);
    plain->Place(40 * 256, 20 * 256, 0, 4, 5, 6);
    world->AddObjectToGrid(plain);
    PlayTurns(17, 65, [](int32_t, uint32_t own) { return own + 1; });
    OfferServerCrc(32, 77);
    EXPECT_EQ(CheckSync(32), 1);
    // Packets go on carrying the last value computed.
    EXPECT_EQ(GetCurrentStateCrc(), last);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(testsupport::ReadFileBytes(CrcTracePath()).empty());
    uint32_t kept = 0;
    EXPECT_EQ(FindClientCrc(48, kept), 0);
    EXPECT_EQ(FindServerCrc(32, kept), 1);
}

TEST_F(StateCrcTest, TheTraceFileIsNamedForTheComputerAndCutsLongLines)
{
    EXPECT_NE(CrcTracePath().find("-TraceCRC.txt"), std::string::npos);
    CrcTrace("%s %d\n", "first", 1);
    CrcTrace(std::string(3000, 'y').c_str());
    CloseCrcTrace();
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(CrcTracePath());
    EXPECT_EQ(bytes.size(), std::string("first 1\n").size() + 2047);
    // A new process starts the file afresh.
    CrcTrace("again\n");
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"again"});
}

TEST_F(StateCrcTest, TheConsoleVariableIsTheSwitchAndStartsOn)
{
    CConsole console;
    CConsole::SetInstance(&console);
    RegisterStateCrcEntries();
    EXPECT_TRUE(IsCheckSyncOn());
    console.ExecuteLine((std::string(ConsoleNames::NetCheckSync) + " 0").c_str(), 1, 0);
    EXPECT_FALSE(IsCheckSyncOn());
    console.ExecuteLine((std::string(ConsoleNames::NetCheckSync) + " 1").c_str(), 1, 0);
    EXPECT_TRUE(IsCheckSyncOn());
    CConsole::SetInstance(nullptr);
}

} // namespace
