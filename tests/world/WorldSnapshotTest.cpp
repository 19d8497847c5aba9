// World-area snapshots: the captured rectangle, the objects a widened capture keeps, the world's own snapshot put
// back, a snapshot applied as a new world, and the dialog scene's file body and archive.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "app/state/LogicClasses.h"
#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/NewGuid.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/CExpl.h"
#include "objects/CGeneric.h"
#include "objects/CGhostObject.h"
#include "objects/ClassIds.h"
#include "objects/effects/CSmoke.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/script/natives/ScriptInstanceFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/snapshot/CObjectRefList.h"
#include "world/snapshot/CSnapshotArchive.h"
#include "world/snapshot/CWorldSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A map object (class bits 0x11) that stores references to a player, a game player, a world and a command.
class SceneProbe : public CGeneric
{
public:
    static constexpr uint32_t ClassId = 0x7F0011;

    SceneProbe() { SetLinked(); }
    // Gives back the command alone, as it is the one counted reference here; the player, game
    // player and world pointers are borrowed.
    ~SceneProbe() override
    {
        if (command != nullptr)
            command->Release();
    }
    uint32_t GetClassId() const override { return ClassId; }
    void ReleaseHeld(int32_t) override { ++shutDowns; }
    CGeneric* GetMainObject() override { return mainObject; }
    void PlaceAtCell(int32_t x, int32_t y)
    {
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), 0);
    }
    // Writes the base part, the position and then four references. The cast is unchecked, so a
    // probe can be saved only through an object archive, which turns the pointers into references.
    // Load must read the same fields in the same order.
    int Save(CStream& stream) override
    {
        CRefObject::Save(stream);
        m_ptLoc.Save(stream);
        auto& archive = static_cast<CObjectArchive&>(stream);
        archive.WriteObjectRef(player);
        archive.WriteObjectRef(gamePlayer);
        archive.WriteObjectRef(world);
        archive.WriteObjectRef(command);
        return StreamResult(stream);
    }
    int Load(CStream& stream) override
    {
        CRefObject::Load(stream);
        m_ptLoc.Load(stream);
        auto& archive = static_cast<CObjectArchive&>(stream);
        // Players and the world come back as plain pointers. The command is read as a counted
        // reference, which the destructor gives back.
        archive.ReadTypedObjectRef(player);
        archive.ReadTypedObjectRef(gamePlayer);
        archive.ReadTypedObjectRef(world);
        archive.ReadTypedCountedRef(command);
        return StreamResult(stream);
    }

    CPlayer* player = nullptr;
    CGamePlayer* gamePlayer = nullptr;
    CW* world = nullptr;
    CCommand* command = nullptr;
    CGeneric* mainObject = nullptr;
    int32_t shutDowns = 0;
};

// The probes and script modules of this file, the program's classes for the rest.
class SceneFactory : public CClassFactory
{
public:
    // The archive asks this for an object by its stored class id. The probe's id has to be
    // answered here, before the program's classes are asked, and IsRegistered must accept the same
    // ids.
    CSerializable* CreateObject(uint32_t classId) const override
    {
        if (classId == SceneProbe::ClassId)
            return new SceneProbe();
        if (classId == CCompiledScript::ClassId)
            return new CCompiledScript();
        return CClassRegistry::Program().CreateObject(classId);
    }
    bool IsRegistered(uint32_t classId) const override
    {
        return classId == SceneProbe::ClassId || classId == CCompiledScript::ClassId ||
               CClassRegistry::Program().IsRegistered(classId);
    }
    void ReleaseObject(CSerializable* object) const override
    {
        // Counted objects are given up through their count rather than deleted, since others may
        // still hold them. Anything else is left alone.
        if (auto* counted = dynamic_cast<CRefObject*>(object))
            counted->Release();
    }
};

const char* const kHostModule = R"(datasize 16
code
    nop
c1: ret 4
command 1 c1
)";

// A 128 x 128 world at (0, 0) in slot 0 with game players 1 and 4.
class WorldSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The globals are reset before the world is made, as the cell layers are shared between
        // worlds and could carry values over from an earlier test. The world goes into slot 0,
        // where LayerBytes looks it up.
        RegisterLogicClasses(CClassRegistry::Program());
        ResetGameFlowValues();
        ResetCellLayersForTests();
        world = new CW();
        ASSERT_EQ(testsupport::CreateEmptyWorld(*world, 128, 128, 0, 0), 1);
        ASSERT_EQ(AddWorld(world, 0), 1);
        CGame::SetCurrentWorld(world);
        for (int32_t number : {1, 4})
        {
            auto* side = new CGamePlayer();
            ASSERT_EQ(side->Init(1u << number, number, 0, CGamePlayer::ControlComputer, 0, 0, nullptr), 1);
            AddGamePlayer(side);
        }
    }
    void TearDown() override
    {
        // The current world is cleared before the worlds go, so that it is not left pointing at a
        // destroyed one. UnseedNewGuid keeps a seed set by one test from reaching the next.
        CGame::SetCurrentWorld(nullptr);
        DestroyWorlds(nullptr, 0);
        RemoveGamePlayers(nullptr);
        ResetCellLayersForTests();
        ResetGameFlowValues();
        UnseedNewGuid();
    }

    // A probe at a cell, in the grid (which holds the only reference).
    SceneProbe* Place(int32_t x, int32_t y)
    {
        auto* probe = new SceneProbe();
        probe->PlaceAtCell(x, y);
        world->AddObjectToGrid(probe);
        // Drops the creation reference once the grid has its own, leaving a count of 1. The
        // returned pointer is good only as long as the grid or a later AddRef holds the probe.
        probe->Release();
        return probe;
    }

    static std::vector<CRefObject*> Bucket(int32_t bx, int32_t by)
    {
        // Coordinates are in blocks of 4 x 4 cells, so cell (20, 20) is in bucket (5, 5). A
        // missing bucket reads as empty, and the pointers returned add no references.
        const CGridBucket* bucket = GridBucket(bx, by);
        return bucket == nullptr ? std::vector<CRefObject*>{} : std::vector<CRefObject*>(bucket->begin(), bucket->end());
    }

    // Every copy's bytes of the rectangle: the layers a snapshot keeps.
    static std::vector<uint8_t> LayerBytes(const CInt4& r)
    {
        // Takes an exact snapshot of the world in slot 0 and strings its layers together, so two
        // calls with the same rectangle can be compared byte by byte. The rectangle should lie on
        // 16-cell edges, or the capture is widened to them.
        std::unique_ptr<CWorldSnapshot> s(CGame::GetWorld(0)->CreateSnapshot(r.left, r.top, r.right, r.bottom,
                                                                               CWStr(), 1));
        std::vector<uint8_t> bytes;
        const auto add = [&bytes](const auto& layer)
        {
            const auto* at = reinterpret_cast<const uint8_t*>(layer.data());
            bytes.insert(bytes.end(), at, at + layer.size() * sizeof(layer[0]));
        };
        add(s->m_height), add(s->m_surface), add(s->m_resource), add(s->m_tunnelByte), add(s->m_cellWord);
        add(s->m_flags), add(s->m_groundClass), add(s->m_presenceMask), add(s->m_halfBytes), add(s->m_levelTag[0]);
        add(s->m_levelTag[1]), add(s->m_referenceHeight), add(s->m_tunnelHeight), add(s->m_blockRecord);
        add(s->m_blockPlayerMask), add(s->m_water), add(s->m_blockByte), add(s->m_decal), add(s->m_rendererCache);
        add(s->m_shroud[0]), add(s->m_shroud[1]);
        return bytes;
    }

    // The snapshot's body written through the dialog scene's archive.
    static std::vector<uint8_t> BodyBytes(CWorldSnapshot& snapshot, CLocalPlayer* controller = nullptr)
    {
        SceneFactory factory;
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            // The archive writes into block and size through the memory stream, so both are read
            // only after it is closed. The block is then this function's to delete.
            CSnapshotArchive archive;
            archive.SetClassFactory(&factory);
            archive.Attach(new CMemoryStream(&block, &size, CStream::ModeWrite));
            snapshot.SaveBody(archive, 0, controller);
            EXPECT_TRUE(archive.IsGood());
            archive.Close();
        }
        std::vector<uint8_t> bytes(block, block + size);
        delete[] block;
        return bytes;
    }

    // Reads a body into a new snapshot; the archive's state afterwards.
    static int32_t ReadBody(const std::vector<uint8_t>& bytes, CWorldSnapshot& snapshot, int32_t* result = nullptr,
                            CLocalPlayer* controller = nullptr)
    {
        SceneFactory factory;
        int32_t size = static_cast<int32_t>(bytes.size());
        auto* block = new uint8_t[bytes.size() + 1];
        std::memcpy(block, bytes.data(), bytes.size());
        int32_t state = 0;
        {
            CSnapshotArchive archive;
            archive.SetClassFactory(&factory);
            archive.Attach(new CMemoryStream(&block, &size, CStream::ModeRead));
            const int32_t read = snapshot.LoadBody(archive, 0, controller);
            // The answer and the archive's state are separate: a refused header answers 0 in a
            // good state, while a talk part cut short answers 1 in a failed one. To know that a
            // body was read whole, check both.
            if (result != nullptr)
                *result = read;
            state = archive.GetState();
            archive.Close();
        }
        delete[] block;
        return state;
    }

    CW* world = nullptr;
};

TEST_F(WorldSnapshotTest, TheCapturedRectangleIsWidenedAndMovedOutToSixteenCellEdges)
{
    struct Case
    {
        CInt4 asked;
        int32_t exact;
        CInt4 captured;
    };
    // In the last case rounding outward turns x 100 to 130 into 96 to 144. The captured 80 to 128
    // has the same 48 cells moved left by 16, so it fits the 128-cell world without losing width;
    // y 4 to 20 becomes 0 to 32.
    const Case cases[] = {
        {{20, 20, 40, 40}, 0, {0, 0, 64, 64}},    // 16 cells of margin, then outward
        {{32, 32, 64, 64}, 0, {16, 16, 80, 80}},  // edges already on 16
        {{32, 32, 64, 64}, 1, {32, 32, 64, 64}},  // exact
        {{100, 4, 130, 20}, 1, {80, 0, 128, 32}}, // clipped to the world, never past its edges
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CWorldSnapshot> s(world->CreateSnapshot(c.asked.left, c.asked.top, c.asked.right,
                                                                c.asked.bottom, CWStr(u"Talk"), c.exact));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_rc, c.captured) << c.asked.left << "," << c.asked.top;
        // Cell layers have one entry per cell and the buckets one per 4 x 4 block: a 64 x 64
        // capture has 4096 and 256.
        EXPECT_EQ(s->m_cellWord.size(), static_cast<size_t>(s->Width() * s->Height()));
        EXPECT_EQ(s->m_apBuckets.size(), static_cast<size_t>(s->BlockCount()));
    }
}

TEST_F(WorldSnapshotTest, AWidenedCaptureKeepsTheOuterRingsObjectsOnlyNearTheTalk)
{
    // Talk (32, 32)-(64, 64): captured (16, 16)-(80, 80); the outer three block rings are cells 16-27 and 68-79.
    SceneProbe* near = Place(26, 40);   // 6 cells outside the talk: kept
    SceneProbe* far = Place(20, 40);    // 12 cells outside: dropped
    SceneProbe* inside = Place(40, 40); // inner blocks: kept
    // The two proxies stand in the same corner, too far from the talk to be kept for their own
    // position. One names an object that is kept and stays with it; the other names none and is
    // dropped.
    struct ProxyProbe : SceneProbe
    {
        uint32_t GetClassId() const override { return 0x80000000u; }
    };
    auto* ghost = new ProxyProbe();
    ghost->PlaceAtCell(17, 71);
    ghost->mainObject = inside;
    auto* lostGhost = new ProxyProbe();
    lostGhost->PlaceAtCell(17, 72);
    world->AddObjectToGrid(ghost);
    world->AddObjectToGrid(lostGhost);
    ghost->Release();
    lostGhost->Release();

    const int32_t farCount = far->GetRefCount();
    std::unique_ptr<CWorldSnapshot> s(world->CreateSnapshot(32, 32, 64, 64, CWStr(), 0));
    ASSERT_EQ(s->m_rc, CInt4(16, 16, 80, 80));
    std::vector<CRefObject*> kept;
    for (CObjectRefList* bucket : s->m_apBuckets)
    {
        for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize(); ++i)
            kept.push_back((*bucket)[i]);
    }
    const auto has = [&kept](CRefObject* o)
    {
        return std::find(kept.begin(), kept.end(), o) != kept.end();
    };
    EXPECT_TRUE(has(near));
    EXPECT_TRUE(has(inside));
    EXPECT_TRUE(has(ghost));
    EXPECT_FALSE(has(far));
    EXPECT_FALSE(has(lostGhost));
    // The dropped object's reference went back; the kept ones hold one more.
    EXPECT_EQ(far->GetRefCount(), farCount);
    // One from the grid and one from the snapshot; deleting the snapshot gives the second back.
    EXPECT_EQ(near->GetRefCount(), 2);
    // Buckets emptied by the drop are gone.
    for (CObjectRefList* bucket : s->m_apBuckets)
        EXPECT_TRUE(bucket == nullptr || bucket->GetSize() > 0);
    s.reset();
    EXPECT_EQ(near->GetRefCount(), 1);
}

TEST_F(WorldSnapshotTest, RestoringTheWorldsOwnSnapshotPutsEveryCellBucketAndTheTickBack)
{
    const CInt4 r(16, 16, 64, 64);
    CCellLayers& l = CellLayers();
    for (int32_t y = 0; y < 128; ++y)
    {
        for (int32_t x = 0; x < 128; ++x)
        {
            const int32_t i = CellIndex(x, y);
            // Values depend on x and y and differ between layers, so a copy that shifts a row or
            // mixes up two layers does not go unseen.
            l.height[i] = static_cast<uint16_t>(2048 + x * 3 + y);
            l.water[i] = static_cast<uint16_t>(x ^ y);
            l.decal[i] = static_cast<uint32_t>(x * 7 + y);
            l.resource[i] = static_cast<uint8_t>(x + y);
        }
    }
    l.hiddenMask[1][BlockIndex(5, 5)] = 0x1234;
    SceneProbe* stays = Place(20, 20);
    SceneProbe* leaves = Place(30, 30);
    g_nGameTick = 700;
    const std::vector<uint8_t> before = LayerBytes(r);
    const auto bucketBefore = Bucket(5, 5);
    const auto bucketLeaving = Bucket(7, 7);
    ASSERT_NE(world->TakeSnapshot(r.left, r.top, r.right, r.bottom), nullptr);

    // The replay overwrites the cells and moves the objects.
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        for (int32_t x = r.left; x < r.right; ++x)
        {
            l.height[CellIndex(x, y)] = 0;
            l.cellWord[CellIndex(x, y)] = 255;
            // This layer holds one byte for two cells, hence the halved index; each byte is
            // written twice.
            l.halfBytes[CellIndex(x, y) / 2] = 0xAB;
        }
    }
    l.hiddenMask[1][BlockIndex(5, 5)] = 0xFFFF;
    // A reference of the test's own keeps the pointer usable while the object is out of the grid.
    // After the restore the count is 2, this one and the grid's.
    leaves->AddRef();
    world->RemoveObjectFromGrid(leaves);
    // This object was not there at capture, so the restore must empty its bucket, block (10, 10),
    // as well as refill the others. Its pointer is not kept, because the grid holds the only
    // reference.
    Place(40, 40);
    g_nGameTick = 900;

    world->RestoreSnapshot();
    // A restore uses the snapshot up, which is why the second call below finds nothing to do.
    EXPECT_EQ(world->m_pSnapshot, nullptr);
    EXPECT_EQ(LayerBytes(r), before);
    EXPECT_EQ(Bucket(5, 5), bucketBefore);
    EXPECT_EQ(Bucket(7, 7), bucketLeaving);
    EXPECT_TRUE(Bucket(10, 10).empty());
    EXPECT_EQ(g_nGameTick.load(), 700u);
    EXPECT_EQ(stays->GetRefCount(), 1);
    EXPECT_EQ(leaves->GetRefCount(), 2);
    leaves->Release();
    // Without a snapshot nothing happens.
    world->RestoreSnapshot();
    EXPECT_EQ(LayerBytes(r), before);
}

TEST_F(WorldSnapshotTest, AppliedAsANewWorldTheBorderIsBlockedAndTheOuterBlocksHidden)
{
    world->m_aNamedPoints.Set("Gate", 1, 40, 50, 0, 0);
    // Only the flags are set here, not the coordinates. After the apply both checked coordinates
    // are 32, the middle of the new 64-cell level.
    world->m_LevelInfo.m_aPlayers[2].dwFlags = CLevelInfo::PlayerStartSet;
    world->m_LevelInfo.m_aPlayers[3].dwFlags = CLevelInfo::PlayerPointSet;
    CellLayers().hiddenMask[0][BlockIndex(8, 8)] = 0x0002;
    world->m_levelName = "Live";
    std::unique_ptr<CWorldSnapshot> s(world->CreateSnapshot(16, 16, 80, 80, CWStr(u"Talk"), 1));
    ASSERT_NE(s, nullptr);

    auto* scene = new CW();
    scene->SetRect(s->m_rc);
    ASSERT_EQ(AddWorld(scene, CGame::SceneSlot), 1);
    scene->ApplySnapshot(s.get(), world, 1);
    EXPECT_EQ(scene->m_rect, CInt4(16, 16, 80, 80));
    EXPECT_EQ(scene->m_levelName, CStr("Live"));
    EXPECT_EQ(scene->m_LevelInfo.m_wWidth, 64);
    EXPECT_EQ(scene->m_LevelInfo.m_dwFlags & CLevelInfo::FlagSizeFixed, CLevelInfo::FlagSizeFixed);
    EXPECT_EQ(scene->m_LevelInfo.m_aPlayers[2].x, 32);
    EXPECT_EQ(scene->m_LevelInfo.m_aPlayers[3].y2, 32);
    // The point (40, 50) of a world at (0, 0) is re-based into the rectangle at (16, 16).
    const SPointRecord* gate = scene->m_aNamedPoints.Find("Gate", 1);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->x, 24);
    EXPECT_EQ(gate->y, 34);
    const CCellLayers& l = CellLayers();
    // The blocked border is 16 cells on each side of 16 to 80, so cells 16 to 31 and 64 to 79 read
    // 255. (64, 63) is blocked by its x alone.
    for (const auto& [x, y, border] : {std::tuple{16, 40, true}, std::tuple{31, 40, true}, std::tuple{32, 40, false},
                                       std::tuple{63, 63, false}, std::tuple{64, 63, true}, std::tuple{79, 79, true}})
        EXPECT_EQ(l.cellWord[CellIndex(x, y)] == 255, border) << x << "," << y;
    // The hidden rim is narrower, one block wide. The capture covers blocks 4 to 19, so (4, 4) and
    // (19, 10) are hidden, while (5, 5) is not although its cells 20 to 23 lie in the blocked
    // border.
    for (const auto& [bx, by, hidden] : {std::tuple{4, 4, true}, std::tuple{19, 10, true}, std::tuple{5, 5, false},
                                         std::tuple{10, 19, true}})
    {
        EXPECT_EQ(l.hiddenMask[0][BlockIndex(bx, by)] == 0xFFFF, hidden) << bx << "," << by;
        EXPECT_EQ(l.hiddenMask[1][BlockIndex(bx, by)] == 0xFFFF, hidden) << bx << "," << by;
    }
    EXPECT_EQ(l.hiddenMask[0][BlockIndex(8, 8)], 0x0002);
    DestroySceneWorlds(scene, 0);
}

TEST_F(WorldSnapshotTest, OnlyHeaderWordsOfVersionSixtyAreAccepted)
{
    struct Case
    {
        uint32_t word;
        bool accepted;
    };
    // The upper 16 bits must be exactly 0x003C, which is 60, and the lower 16 are ignored.
    // 0x013C5347 is refused, so the upper half is compared whole and not just its low byte.
    for (const Case& c : {Case{0x003C5347, true}, Case{0x003C0000, true}, Case{0x013C5347, false},
                          Case{0x003B5347, false}, Case{0x003D5347, false}, Case{0, false}})
        EXPECT_EQ(CWorldSnapshot::IsHeaderAccepted(c.word), c.accepted) << std::hex << c.word;

    // A refused word reads nothing more and answers 0; the stream stays good.
    CWorldSnapshot s;
    int32_t result = -1;
    // The bytes are the word 0x003B5347 with the lowest first, so version 59. The result starts at
    // -1 to tell a written 0 from one never set.
    EXPECT_EQ(ReadBody({0x47, 0x53, 0x3B, 0x00, 1, 2, 3}, s, &result), CStream::StateOk);
    EXPECT_EQ(result, 0);
}

TEST_F(WorldSnapshotTest, WritingReadingAndWritingATalkBodyGivesTheSameBytes)
{
    SeedNewGuid(82);
    SceneProbe* probe = Place(40, 40);
    probe->player = CGame::GetPlayer(4)->GetPlayer(0);
    probe->gamePlayer = CGame::GetPlayer(1);
    probe->world = world;
    probe->command = new CCommand(7);
    SceneProbe* second = Place(44, 40);
    second->command = probe->command;
    // Both probes release their command when destroyed, so the shared one needs a reference for
    // each.
    second->command->AddRef();
    world->m_aNamedPoints.Set("Hill", 3, 1, 2, 3, 4);
    world->m_levelName = "Scene";
    CCompiledScript* module = scripttest::BuildModule(kHostModule);
    ASSERT_NE(module, nullptr);
    const CGuid moduleId = module->GetFileId();

    std::unique_ptr<CWorldSnapshot> s(world->CreateSnapshot(32, 32, 64, 64, CWStr(u"Ambush"), 1));
    s->m_pScript = CScriptInstance::Create(module, nullptr);
    s->m_bOwnsScript = true;
    module->Release();
    // The snapshot holds the probes alone, so that their stored counts are those a read gives them.
    for (SceneProbe* p : {probe, second})
    {
        // AddRef and Release cancel out and only keep the probe alive through the removal. The
        // grid's reference goes, which leaves the snapshot's, a count of 1.
        p->AddRef();
        world->RemoveObjectFromGrid(p);
        p->Release();
    }
    // Saving draws a new id for the module, so the seed is set again before each of the two
    // writes; without that the bodies would differ in the id.
    SeedNewGuid(7);
    const std::vector<uint8_t> first = BodyBytes(*s);
    // The module went out under an id of its own and has its own back.
    EXPECT_EQ(module->GetFileId(), moduleId);

    CWorldSnapshot read;
    int32_t result = 0;
    ASSERT_EQ(ReadBody(first, read, &result), CStream::StateOk);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(read.m_rc, CInt4(32, 32, 64, 64));
    EXPECT_EQ(read.m_wsTitle, CWStr(u"Ambush"));
    EXPECT_EQ(read.m_sWorldName, CStr("Scene"));
    EXPECT_NE(read.m_pScript, nullptr);
    // The objects came back as new ones with their references: players, world and the shared command.
    const CObjectRefList* bucket = read.m_apBuckets[static_cast<size_t>((40 / 4 - 8) * 8 + (40 / 4 - 8))];
    ASSERT_NE(bucket, nullptr);
    // The second probe at (44, 40) is in the next block, 44 / 4 = 11, so this bucket has one
    // object.
    ASSERT_EQ(bucket->GetSize(), 1);
    auto* copy = dynamic_cast<SceneProbe*>((*bucket)[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, probe);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->player, probe->player);
    EXPECT_EQ(copy->gamePlayer, probe->gamePlayer);
    EXPECT_EQ(copy->world, world);
    ASSERT_NE(copy->command, nullptr);
    EXPECT_NE(copy->command, probe->command);
    // One for each probe: the command was stored once and both references lead to the same copy.
    EXPECT_EQ(copy->command->GetRefCount(), 2);

    SeedNewGuid(7);
    EXPECT_EQ(BodyBytes(read), first);
}

TEST_F(WorldSnapshotTest, IdentitiesStartAboveTheSubstituteCodes)
{
    SceneProbe* probe = Place(40, 40);
    probe->player = CGame::GetPlayer(1)->GetPlayer(0);
    std::unique_ptr<CWorldSnapshot> s(world->CreateSnapshot(32, 32, 64, 64, CWStr(), 1));
    const std::vector<uint8_t> bytes = BodyBytes(*s);
    // The bucket of block (10, 10): presence 1, count 1, growth step, then the object's identity.
    std::vector<uint8_t> expected = {1, 1, 0, 0, 0};
    // The first match is taken, so these five bytes must not turn up earlier, in the head or the
    // cell layers. After the presence byte come two words, so the identity is 1 + 4 + 4 = 9 bytes
    // in.
    const auto at = std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end());
    ASSERT_NE(at, bytes.end());
    const size_t identity = static_cast<size_t>(at - bytes.begin()) + 9;
    // Lower values are kept for codes such as 17 for a player, so a reader can tell from the first
    // word whether an object or a substitute follows.
    EXPECT_EQ(bytes[identity], CSnapshotArchive::FirstIdentity);
    // Inside the object, the player is its code, number and world index.
    const std::vector<uint8_t> player = {17, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), player.begin(), player.end()), bytes.end());
}

// A body with one bucket whose object reference is the given words.
std::vector<uint8_t> BodyWithReference(const std::vector<uint8_t>& head, const std::vector<uint32_t>& reference)
{
    std::vector<uint8_t> bytes = head;
    const auto put = [&bytes](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // A present bucket with one entry and a growth step of 4. The body stops right after the
    // reference, so a read that accepts the reference still runs out of bytes.
    bytes.push_back(1);
    put(1);
    put(4);
    for (uint32_t word : reference)
        put(word);
    return bytes;
}

TEST_F(WorldSnapshotTest, OutOfRangeCodesAndRectanglesAreRefused)
{
    // The head of a 16 x 16 snapshot up to its first bucket.
    std::unique_ptr<CWorldSnapshot> small(world->CreateSnapshot(32, 32, 48, 48, CWStr(), 1));
    const std::vector<uint8_t> whole = BodyBytes(*small);
    // This adds up to 160 + 1280 = 1440 bytes, the second part being 5 bytes for each of the 256
    // cells. It holds for this capture alone, whose title is empty; another size or a title moves
    // the first bucket.
    const size_t headSize = 4 + 16 + 4 + 16 + 4 + 96 + 20 + 16 * 16 * 5;
    const std::vector<uint8_t> head(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(headSize));
    struct Case
    {
        std::vector<uint32_t> reference;
        int32_t state;
    };
    // Each row is a code and its arguments. Code 17 fails once for number 16 and once for world
    // index 4; 5 fails as a code, being neither a known substitute nor an identity. The last row
    // names game player 1, which SetUp made, so it resolves.
    const Case cases[] = {
        {{17, 16, 0}, CStream::StateNotAllowed}, {{17, 1, 4}, CStream::StateNotAllowed},
        {{18, 16}, CStream::StateNotAllowed},    {{19, 0, 4}, CStream::StateNotAllowed},
        {{20, 99}, CStream::StateNotAllowed},    {{21, 4}, CStream::StateNotAllowed},
        {{5}, CStream::StateNotAllowed},         {{17, 1, 0}, CStream::StateOk},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = BodyWithReference(head, c.reference);
        CWorldSnapshot s;
        const int32_t state = ReadBody(bytes, s);
        // Good references run into the end of the short body afterwards.
        EXPECT_EQ(state == CStream::StateNotAllowed, c.state == CStream::StateNotAllowed) << c.reference[0];
        if (c.state == CStream::StateOk)
        {
            ASSERT_NE(s.m_apBuckets[0], nullptr);
            EXPECT_NE((*s.m_apBuckets[0])[0], nullptr) << c.reference[0];
        }
    }

    // A rectangle off the 16-cell edges is refused before anything is allocated.
    std::vector<uint8_t> bytes(head.begin(), head.begin() + 24 + 4);
    // The rectangle 8 to 72 by 0 to 64 has an allowed size of 64 x 64, so its edges alone are the
    // reason for refusal.
    for (int32_t v : {8, 0, 72, 64})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    // Zeros after the rectangle keep the read from failing merely because the bytes ran out.
    bytes.resize(bytes.size() + 64, 0);
    CWorldSnapshot refused;
    EXPECT_EQ(ReadBody(bytes, refused), CStream::StateNotAllowed);
    EXPECT_TRUE(refused.m_cellWord.empty());
    EXPECT_TRUE(refused.m_apBuckets.empty());
}

// A talk queue of one line, spoken by the object, at line 2.
void FillTalk(CLocalPlayer& controller, CGeneric* speaker)
{
    controller.m_talk.SetSize(1, -1, 1);
    CTalkEntry& entry = controller.m_talk[0];
    entry.kind = 3;
    // The speaker may be null, as two of the callers pass it. The words and the tail are marked at
    // one place each, so a read that shifts them shows.
    entry.speaker.Set(speaker);
    entry.words[1] = 77;
    entry.voice = "Voice01";
    entry.text = CWStr(u"Hold the bridge");
    entry.tail[7] = 9;
    controller.m_nTalkLine = 2;
}

TEST_F(WorldSnapshotTest, TheControllersTalkPartEndsTheBodyAndIsReadOnlyWhenItIsThere)
{
    SeedNewGuid(82);
    SceneProbe* speaker = Place(40, 40);
    std::unique_ptr<CWorldSnapshot> s(world->CreateSnapshot(32, 32, 64, 64, CWStr(u"Bridge"), 1));
    // The snapshot holds the probe alone, so that its stored count is the one a read gives it.
    speaker->AddRef();
    world->RemoveObjectFromGrid(speaker);
    speaker->Release();
    CLocalPlayer writer;
    FillTalk(writer, speaker);
    // Both bodies are written after FillTalk, so whatever it changes in the speaker is the same in
    // both and the shorter one can be a prefix of the longer.
    const std::vector<uint8_t> without = BodyBytes(*s);
    const std::vector<uint8_t> with = BodyBytes(*s, &writer);
    // The queue's count and growth step, the entry, then the talk line.
    ASSERT_GT(with.size(), without.size());
    EXPECT_TRUE(std::equal(without.begin(), without.end(), with.begin()));
    EXPECT_EQ(std::vector<uint8_t>(with.end() - 4, with.end()), (std::vector<uint8_t>{2, 0, 0, 0}));

    // Read back: the speaker is the object read with the area.
    CLocalPlayer reader;
    CWorldSnapshot read;
    int32_t result = 0;
    ASSERT_EQ(ReadBody(with, read, &result, &reader), CStream::StateOk);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(reader.m_talk.GetSize(), 1);
    EXPECT_EQ(reader.m_nTalkLine, 2);
    const CTalkEntry& entry = reader.m_talk[0];
    EXPECT_EQ(entry.kind, 3);
    EXPECT_EQ(entry.words[1], 77);
    EXPECT_EQ(entry.voice, CStr("Voice01"));
    EXPECT_EQ(entry.text, CWStr(u"Hold the bridge"));
    EXPECT_EQ(entry.tail[7], 9);
    // The area starts at block 32 / 4 = 8 and is 8 blocks wide. Cell 40 is in block 10, so the
    // index is (10 - 8) * 8 + (10 - 8) = 18.
    const CObjectRefList* bucket = read.m_apBuckets[static_cast<size_t>((40 / 4 - 8) * 8 + (40 / 4 - 8))];
    ASSERT_NE(bucket, nullptr);
    ASSERT_NE(entry.speaker.Get(), nullptr);
    EXPECT_EQ(entry.speaker.Get(), (*bucket)[0]);
    EXPECT_NE(entry.speaker.Get(), speaker);
    // The bucket and the talk line each hold the copy.
    EXPECT_EQ(entry.speaker.Get()->GetRefCount(), 2);
    SeedNewGuid(82);
    EXPECT_EQ(BodyBytes(read, &reader), with);

    // A body written without a controller reads whole with one, leaving its talk queue alone.
    CLocalPlayer untouched;
    // The queue is filled first, so a read that cleared or replaced it would show in the size and
    // the line.
    FillTalk(untouched, nullptr);
    CWorldSnapshot plain;
    ASSERT_EQ(ReadBody(without, plain, &result, &untouched), CStream::StateOk);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(untouched.m_talk.GetSize(), 1);
    EXPECT_EQ(untouched.m_nTalkLine, 2);

    // A talk part cut short fails the read and keeps the talk line.
    CLocalPlayer cut;
    CWorldSnapshot shortened;
    // Two of the talk line's four bytes are gone, so the queue itself is still whole. The answer
    // stays 1 because the area was read, and the archive's state is what tells of the failure.
    const std::vector<uint8_t> shortBody(with.begin(), with.end() - 2);
    EXPECT_NE(ReadBody(shortBody, shortened, &result, &cut), CStream::StateOk);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(cut.m_nTalkLine, -1);

    // A speaker outside the stored area is stored as null.
    SceneProbe* far = Place(100, 100);
    // Cell (100, 100) is outside 32 to 64. The entry is still stored, with just its speaker
    // missing, so the queue keeps its length.
    FillTalk(writer, far);
    CLocalPlayer farReader;
    CWorldSnapshot farRead;
    ASSERT_EQ(ReadBody(BodyBytes(*s, &writer), farRead, &result, &farReader), CStream::StateOk);
    ASSERT_EQ(farReader.m_talk.GetSize(), 1);
    EXPECT_EQ(farReader.m_talk[0].speaker.Get(), nullptr);
    writer.m_talk.SetSize(0, -1, 1);
}

TEST_F(WorldSnapshotTest, GhostsSmokeAndExplosionsAreStoredByTheRightPosition)
{
    // Classify needs no stream, as it decides from the stored rectangle and the object's position
    // or what it is tied to.
    CSnapshotArchive archive;
    // Stored positions: cells 40 to 88 of a capture of 32 to 96.
    archive.SetStoredRect(CInt4(32, 32, 96, 96));
    const auto at = [](int32_t x, int32_t y)
    {
        CShort3 position;
        position.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), 0);
        return position;
    };
    const auto make = [&at](uint32_t classId, int32_t x, int32_t y)
    {
        auto* object = dynamic_cast<CGeneric*>(CClassRegistry::Program().CreateObject(classId));
        EXPECT_NE(object, nullptr) << classId;
        object->SetPosition(at(x, y), CByte3(), 0);
        return object;
    };
    SceneProbe* inside = Place(60, 60);
    SceneProbe* outside = Place(120, 120);
    // Classify tells only whether an object is stored: each one here that is gives the first
    // identity, however many were asked before.
    constexpr uint32_t Stored = CSnapshotArchive::FirstIdentity;
    constexpr uint32_t Null = CSnapshotArchive::CodeNull;

    // A ghost by its own position, unless it is always stored.
    auto* ghost = static_cast<CGhostObject*>(make(ClassIds::GhostObject, 120, 120));
    EXPECT_EQ(archive.Classify(ghost), Null);
    ghost->SetAlwaysStored(true);
    EXPECT_EQ(archive.Classify(ghost), Stored);
    ghost->SetPosition(at(60, 60), CByte3(), 0);
    ghost->SetAlwaysStored(false);
    EXPECT_EQ(archive.Classify(ghost), Stored);

    // Smoke (burning smoke too) by the object it follows, else by its own position.
    for (uint32_t classId : {ClassIds::Smoke, 0x1080411u})
    {
        auto* smoke = static_cast<CSmoke*>(make(classId, 60, 60));
        EXPECT_EQ(archive.Classify(smoke), Stored) << classId;
        smoke->Follow(outside);
        EXPECT_EQ(archive.Classify(smoke), Null) << classId;
        // Position and followed object are swapped round, so the answer again has to come from the
        // object.
        smoke->SetPosition(at(120, 120), CByte3(), 0);
        smoke->Follow(inside);
        EXPECT_EQ(archive.Classify(smoke), Stored) << classId;
        smoke->Follow(nullptr);
        EXPECT_EQ(archive.Classify(smoke), Null) << classId;
        smoke->Release();
    }

    // An explosion by its carrier, else by its own position.
    CGeneric* explosion = make(ClassIds::Expl, 120, 120);
    EXPECT_EQ(archive.Classify(explosion), Null);
    // The same crosswise check: (120, 120) with a holder inside, then (60, 60) with a holder
    // outside, so the holder decides both times.
    explosion->SetHolder(inside);
    EXPECT_EQ(archive.Classify(explosion), Stored);
    explosion->SetPosition(at(60, 60), CByte3(), 0);
    explosion->SetHolder(outside);
    EXPECT_EQ(archive.Classify(explosion), Null);
    explosion->SetHolder(nullptr);
    EXPECT_EQ(archive.Classify(explosion), Stored);
    explosion->Release();
    ghost->Release();
}


TEST_F(WorldSnapshotTest, ATalkFileIsWrittenToTheDialogsFolderAndItsHeaderRead)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    CSWDFileSystem files;
    files.SetOutputFolder((dir.Path().string() + "/").c_str());
    // files is a local object, so the global pointer to it is cleared again at the end of the
    // test.
    CSWDFileSystem::SetInstance(&files);
    std::unique_ptr<CWorldSnapshot> s(world->CreateSnapshot(20, 20, 40, 40, CWStr(u"Meeting"), 0));
    s->m_nTick = 1234;
    const CStr folder = GetTalkDialogFolder(s->m_guid);
    EXPECT_NE(std::string(folder.c_str()).find("\\Dialogs\\"), std::string::npos) << folder.c_str();
    testsupport::TraceLogCapture trace;
    ASSERT_EQ(s->Save(0), 1) << ::testing::PrintToString(trace.Lines());

    CWStr title;
    CInt4 rect;
    ASSERT_EQ(ReadTalkHeader(s->m_guid, title, rect), 1);
    EXPECT_EQ(title, CWStr(u"Meeting"));
    EXPECT_EQ(rect, CInt4(0, 0, 64, 64));
    CWorldSnapshot read;
    ASSERT_EQ(read.Load(s->m_guid, 0), 1);
    EXPECT_EQ(read.m_nTick, 1234u);
    EXPECT_EQ(read.m_cellWord, s->m_cellWord);
    CGuid missing;
    missing.data1 = 5;
    EXPECT_EQ(ReadTalkHeader(missing), 0);
    CWorldSnapshot none;
    EXPECT_EQ(none.Load(missing, 0), 0);

    // With the human player's controller the file ends with its talk part; the file above, which has none, is read
    // whole with a controller too.
    CLocalPlayer controller;
    // Save and Load take the controller from the module, not from an argument. The scope is
    // declared after the controller and so is destroyed first, which clears the pointer before the
    // controller goes, also when an assertion leaves the test early.
    struct ControllerScope
    {
        explicit ControllerScope(CLocalPlayer* c) { Module().localController = c; }
        ~ControllerScope() { Module().localController = nullptr; }
    } scope(&controller);
    FillTalk(controller, nullptr);
    std::unique_ptr<CWorldSnapshot> talk(world->CreateSnapshot(20, 20, 40, 40, CWStr(u"Talk"), 0));
    ASSERT_EQ(talk->Save(0), 1);
    controller.m_talk.SetSize(0, -1, 1);
    controller.m_nTalkLine = -1;
    CWorldSnapshot withTalk;
    ASSERT_EQ(withTalk.Load(talk->m_guid, 0), 1);
    EXPECT_EQ(controller.m_talk.GetSize(), 1);
    EXPECT_EQ(controller.m_nTalkLine, 2);
    // The first file was saved before there was a controller and has no talk part. Reading it must
    // keep the line at 2 and add no trace line.
    const size_t lines = trace.Lines().size();
    CWorldSnapshot plain;
    ASSERT_EQ(plain.Load(s->m_guid, 0), 1);
    EXPECT_EQ(controller.m_nTalkLine, 2);
    EXPECT_EQ(trace.Lines().size(), lines) << ::testing::PrintToString(trace.Lines());
    CSWDFileSystem::SetInstance(nullptr);
}

} // namespace
