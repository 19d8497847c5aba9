// Active objects: set-up from the type, the owner's look, a world that goes, owner changes, platoons and the saved
// form.
#include "ai/CAIPlatoon.h"
#include "core/CHashStream.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "players/CLocalPlayer.h"
#include "sound/services/CSoundService.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/FakeSoundSink.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr const char* kActiveTypes = R"(
category type 5
record "Single0" size 92 @0 0x111 @1 "F0" @23 100
record "Single1" size 92 @0 0x111 @1 "F1" @23 100 @36 5 @37 3 @38 40
record "Single15" size 92 @0 0x111 @1 "F15" @23 100 @37 -1
record "Double" size 92 @0 0x111 @1 "F3" @23 100
)";

// A side of its own (no game table): the number is the lowest bit of the IFF word.
struct Side
{
    explicit Side(int32_t number, uint16_t alliance = 0)
    {
        gamePlayer.m_iff = static_cast<uint16_t>(1u << number);
        gamePlayer.m_alliance = static_cast<uint16_t>(gamePlayer.m_iff | alliance);
        gamePlayer.m_position = number + 4;
        player = new CPlayer();
        player->SetGamePlayer(&gamePlayer);
    }
    ~Side() { player->Release(); }

    CGamePlayer gamePlayer;
    CPlayer* player = nullptr;
};

std::vector<int32_t> ListTargets(const CActive& unit, const std::vector<CGeneric*>& targets)
{
    std::vector<int32_t> found;
    for (const CCommand* entry : unit.GetCommandList())
    {
        for (size_t i = 0; i < targets.size(); ++i)
        {
            if (entry->GetTarget() == targets[i])
                found.push_back(static_cast<int32_t>(i));
        }
    }
    return found;
}

} // namespace

class ActiveObject : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        const std::pair<const char*, uint32_t> footprints[] = {{"F0", 0}, {"F1", 1}, {"F15", 0x8000}, {"F3", 3}};
        for (const auto& [name, word] : footprints)
        {
            CMeshInfo mesh = Mesh(name, {1, 1, 1, 1});
            mesh.m_footprints[0] = word | 0x12340000;
            m_meshes.Register(mesh);
        }
        partest::LoadText(kActiveTypes);
        CGame::SetGameTick(1000);
    }
    void TearDown() override
    {
        g_bRPGGame = 0;
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }

    static CActive* Make(const char* name)
    {
        auto* active = new CActive();
        EXPECT_EQ(active->InitFromType(FindRecordByName(name)), 1) << name;
        return active;
    }
    static void Send(CActive* unit, int32_t number)
    {
        auto* command = new CCommand(static_cast<uint16_t>(number));
        unit->SetCommand(command, 0, 0, 0);
        command->Release();
    }
    // Records a command aimed at a target into the unit's list.
    static void Record(CActive* unit, int32_t number, CGeneric* target)
    {
        auto* command = new CCommand(static_cast<uint16_t>(number));
        command->SetTarget(target);
        unit->SetCommand(command, 0, 0, 0);
        command->Release();
    }
};

TEST_F(ActiveObject, SetUpFromTheType)
{
    const std::pair<const char*, int32_t> cases[] = {{"Single0", 1}, {"Single1", 1}, {"Single15", 1}, {"Double", 0}};
    for (const auto& [name, single] : cases)
    {
        CActive* active = Make(name);
        EXPECT_EQ(active->IsSingleCell(), single) << name;
        EXPECT_EQ(active->GetPlayerMask(), 0) << name;
        EXPECT_EQ(active->GetFlags() & CActive::FlagFromType, CActive::FlagFromType);
        active->Release();
    }
    CActive* regen = Make("Single1");
    EXPECT_EQ(regen->GetFlags() & (CActive::FlagHPRegen | CActive::FlagMagicRegen),
              CActive::FlagHPRegen | CActive::FlagMagicRegen);
    EXPECT_EQ(regen->GetMagicPoints(), 40);
    EXPECT_EQ(regen->GetMaxMagicPoints(), 40);
    regen->Release();
    // A magic period below 1 does not regenerate.
    CActive* none = Make("Single15");
    EXPECT_EQ(none->GetFlags() & (CActive::FlagHPRegen | CActive::FlagMagicRegen), 0u);
    none->Release();
}

TEST_F(ActiveObject, LookAndSeenMaskFollowTheOwner)
{
    Side side(2, 1u << 5);
    CActive* unit = Make("Single0");
    EXPECT_EQ(unit->GetLookIndex(), CActive::OwnerLook);
    EXPECT_EQ(unit->GetColourValue(), 0);
    unit->SetPlayer(side.player);
    EXPECT_EQ(unit->GetLookIndex(), 6);
    EXPECT_EQ(unit->GetColourValue(), 6);
    EXPECT_EQ(unit->GetPlayerMask(), (1u << 2) | (1u << 5));
    unit->SetLookIndex(3);
    EXPECT_EQ(unit->GetLookIndex(), 3);
    EXPECT_EQ(unit->GetColourValue(), 3);
    // The side's colour follows a change of the side's colour while the object has no look of its own.
    unit->SetLookIndex(CActive::OwnerLook);
    side.gamePlayer.SetSideColor(11);
    EXPECT_EQ(unit->GetColourValue(), 11);
    unit->Release();
}

TEST_F(ActiveObject, RemovedWorldDropsCommandsAimedAtItsSides)
{
    AddWorld(0);
    AddWorld(1);
    CPlayer* home = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    CPlayer* away = CGame::GetPlayer(1)->GetPlayer(1);
    ASSERT_NE(away, nullptr);
    std::vector<CGeneric*> targets;
    for (CPlayer* owner : {home, away, home, away, home})
    {
        targets.push_back(Make("Single0"));
        targets.back()->SetPlayer(owner);
    }
    // Index on a remaining entry: it follows it.
    CActive* unit = Make("Single0");
    Send(unit, 326);
    for (CGeneric* target : targets)
        Record(unit, 8, target);
    Send(unit, 328);
    for (int32_t i = 0; i < 4; ++i)
        unit->AdvanceCommandQueue(unit->GetCurrentCommand(), 1);
    ASSERT_EQ(unit->GetCommandIndex(), 4);
    unit->StampKeptTarget(targets[1]);
    unit->OnWorldRemoved(away->GetWorld());
    EXPECT_EQ(ListTargets(*unit, targets), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(unit->GetCommandIndex(), 2);
    EXPECT_EQ(unit->GetKeptTarget(), nullptr);
    EXPECT_EQ(unit->GetCurrentCommand()->GetTarget(), targets[4]);

    // Index on a removed entry: none; the current command aimed there goes.
    CActive* other = Make("Single0");
    Send(other, 326);
    Record(other, 8, targets[0]);
    Record(other, 8, targets[1]);
    Send(other, 328);
    other->AdvanceCommandQueue(other->GetCurrentCommand(), 1);
    other->OnWorldRemoved(away->GetWorld());
    EXPECT_EQ(other->GetCommandIndex(), -1);
    EXPECT_EQ(other->GetCurrentCommand(), nullptr);
    EXPECT_EQ(ListTargets(*other, targets), (std::vector<int32_t>{0}));

    other->Release();
    unit->Release();
    for (CGeneric* target : targets)
        target->Release();
}

TEST_F(ActiveObject, OwnerChangeKeepsTheListOnlyForAnAlly)
{
    AddWorld(0);
    Side first(1, 1u << 2);
    Side ally(2, 1u << 1);
    Side enemy(3);
    CActive* unit = Make("Single0");
    unit->SetPlayer(first.player);
    unit->CreatePos(5, 5, 0, 0, 0, 0);
    const int32_t bucket = BlockIndex(1, 1);
    EXPECT_EQ(CellLayers().blockRecord[bucket][1], 1);
    Send(unit, 326);
    Send(unit, 8);
    unit->ChangeOwner(ally.player);
    EXPECT_EQ(unit->GetCommandList().GetSize(), 1);
    EXPECT_EQ(unit->GetCommandFlags(), CActive::ComRecord);
    EXPECT_EQ(CellLayers().blockRecord[bucket][1], 0);
    EXPECT_EQ(CellLayers().blockRecord[bucket][2], 1);
    EXPECT_EQ(CellLayers().blockPlayerMask[bucket], 1u << 2);
    unit->SetLookIndex(3);
    unit->ChangeOwner(enemy.player);
    EXPECT_EQ(unit->GetCommandList().GetSize(), 0);
    EXPECT_EQ(unit->GetCommandFlags(), 0u);
    EXPECT_EQ(unit->GetCommandIndex(), -1);
    EXPECT_EQ(unit->GetLookIndex(), 7);
    EXPECT_EQ(CellLayers().blockPlayerMask[bucket], 1u << 3);
    unit->SetPosition(unit->GetPosition(), unit->GetDirection(), CMapObject::PositionLeave);
    unit->Release();
}

TEST_F(ActiveObject, PlatoonMembership)
{
    auto* first = new CAIPlatoon();
    auto* second = new CAIPlatoon();
    CActive* unit = Make("Single0");
    EXPECT_EQ(unit->SetPlatoon(first, 1), 1);
    EXPECT_EQ(first->GetMembers().GetSize(), 1);
    // Leaving the old platoon, the unit moves to the other one; letting go of a non-member is no error.
    EXPECT_EQ(unit->SetPlatoon(second, 1), 1);
    EXPECT_EQ(first->GetMembers().GetSize(), 0);
    EXPECT_EQ(first->RemoveMember(unit), 1);
    EXPECT_EQ(unit->GetPlatoon(), second);
    // An owner change leaves the platoon.
    unit->ChangeOwner(nullptr);
    EXPECT_EQ(unit->GetPlatoon(), nullptr);
    EXPECT_EQ(second->GetMembers().GetSize(), 0);
    // A platoon that goes lets its members go.
    unit->SetPlatoon(first, 1);
    first->Release();
    EXPECT_EQ(unit->GetPlatoon(), nullptr);
    unit->Release();
    second->Release();
}

TEST_F(ActiveObject, WorkingOffSwitchesTheDisplayOff)
{
    CActive* unit = Make("Single0");
    unit->SetDisplayFlag(1);
    unit->SetWorking(1);
    EXPECT_EQ(unit->GetDisplayFlag(), 1);
    unit->SetWorking(0);
    EXPECT_EQ(unit->IsWorking(), 0);
    EXPECT_EQ(unit->GetDisplayFlag(), 0);
    unit->Release();
}

TEST_F(ActiveObject, SaveLoadSaveIsByteIdentical)
{
    CActive* target = Make("Single0");
    CActive* unit = Make("Double");
    unit->SetExperiencePoints(1234);
    unit->SetLookIndex(9);
    unit->StampKeptTarget(target);
    unit->StampTick(77);
    Send(unit, 329);
    Record(unit, 8, target);
    Record(unit, 7, nullptr);
    const std::vector<uint8_t> bytes = SaveObject(unit);
    auto* loaded = dynamic_cast<CActive*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveObject(loaded), bytes);
    EXPECT_EQ(loaded->GetExperiencePoints(), 1234);
    EXPECT_EQ(loaded->GetLookIndex(), 9);
    EXPECT_EQ(loaded->GetStampTick(), 77u);
    ASSERT_EQ(loaded->GetCommandList().GetSize(), 2);
    // The kept target and the first command's target are one object, and the current command is the first entry.
    EXPECT_EQ(loaded->GetCommandList()[0]->GetTarget(), loaded->GetKeptTarget());
    EXPECT_EQ(loaded->GetCurrentCommand(), loaded->GetCommandList()[0]);
    EXPECT_EQ(loaded->GetCommandIndex(), 0);
    // The saved count of the target includes this test's own reference: the loaded copy drops it.
    loaded->GetKeptTarget()->Release();
    loaded->Release();
    unit->Release();
    target->Release();
}

TEST_F(ActiveObject, StateHashLeavesOutTheSelectionOfThisMachineOnly)
{
    // Two peers of one game select different units: the selected bit and the selection's reference are this
    // machine's own and leave the hashed bytes alone, the hit points do not; a saved game keeps all of them.
    CActive* unit = Make("Double");
    const auto hashed = [unit]
    {
        const CStateHashScope scope;
        return SaveObject(unit);
    };
    const std::vector<uint8_t> before = hashed();
    const std::vector<uint8_t> savedBefore = SaveObject(unit);
    unit->SetSelected(1, 0);
    unit->AddRef();
    EXPECT_EQ(hashed(), before);
    EXPECT_NE(SaveObject(unit), savedBefore);
    unit->SetHitPoints(static_cast<uint16_t>(unit->GetHitPoints() - 1));
    EXPECT_NE(hashed(), before);
    unit->SetSelected(0, 0);
    unit->Release();
    unit->Release();
}

TEST_F(ActiveObject, StateHashLeavesOutTheVisitsOfTheDrawingAndSoundPasses)
{
    // The frames of each machine visit the objects as often as they are drawn: the stamps of those visits stay in a
    // saved game and out of the hashed bytes.
    CActive* unit = Make("Double");
    const auto hashed = [unit]
    {
        const CStateHashScope scope;
        return SaveObject(unit);
    };
    const std::vector<uint8_t> before = hashed();
    const std::vector<uint8_t> savedBefore = SaveObject(unit);
    RenderHooks().m_passCounter = 5;
    SoundService().m_passCounter = 9;
    EXPECT_EQ(unit->GetMainObjectOnce(0), unit);
    EXPECT_EQ(unit->GetMainObjectOnce(1), unit);
    RenderHooks().m_passCounter = 0;
    SoundService().m_passCounter = 0;
    EXPECT_EQ(hashed(), before);
    EXPECT_NE(SaveObject(unit), savedBefore);
    unit->Release();
}

TEST_F(ActiveObject, ListCountsBeyondTheBytesFailTheLoad)
{
    CActive* unit = Make("Single0");
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        ASSERT_EQ(unit->Save(stream), 1);
    }
    const std::vector<uint8_t> saved(block, block + size);
    delete[] block;
    // The active object's own part is 96 bytes with empty lists: equipment count at 8, command list count at 77.
    for (int32_t offset : {8, 77})
    {
        std::vector<uint8_t> bytes = saved;
        const int32_t huge = 0x7FFFFFFF;
        std::memcpy(bytes.data() + bytes.size() - 96 + offset, &huge, 4);
        int32_t length = static_cast<int32_t>(bytes.size());
        auto* copy = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        auto* loaded = new CActive();
        {
            CMemoryStream stream(&copy, &length, CStream::ModeRead);
            EXPECT_EQ(loaded->Load(stream), 0) << offset;
            EXPECT_EQ(stream.GetState(), CStream::StateNotAllowed) << offset;
        }
        EXPECT_EQ(loaded->GetEquipmentCount(), 0);
        EXPECT_EQ(loaded->GetCommandList().GetSize(), 0);
        delete[] copy;
        loaded->Release();
    }
    unit->Release();
}

TEST_F(ActiveObject, RolePlayingSaveNamesAnOwnerInNoSlot)
{
    AddWorld(0);
    CPlayer* listed = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    Side stray(4);
    g_bRPGGame = 1;
    CActive* unit = Make("Single0");
    unit->SetPositionRaw(CShort3(0x120, 0x340, 0x10));
    for (CPlayer* owner : {listed, stray.player})
    {
        unit->SetPlayer(owner);
        testsupport::TraceLogCapture trace;
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            EXPECT_EQ(unit->Save(stream), 1);
        }
        delete[] block;
        int32_t invalid = 0;
        for (const std::string& line : trace.Lines())
        {
            if (line.rfind("invalid player 0x", 0) == 0)
            {
                ++invalid;
                EXPECT_NE(line.find(", 1, "), std::string::npos) << line;
                EXPECT_NE(line.find("(120, 340, 10)"), std::string::npos) << line;
            }
        }
        EXPECT_EQ(invalid, owner == listed ? 0 : 1);
    }
    unit->Release();
}

namespace
{

// Counts the display refreshes the object asks for; lets a test take it out of its bucket's counts as a load does.
class Shown : public CActive
{
public:
    void ShowOnMap(int32_t) override { ++shows; }
    using CMapObject::CountOut;
    int32_t shows = 0;
};

} // namespace

TEST_F(ActiveObject, OwnerChangeTellsTheControllerRefreshesTheDisplayAndFetchesVoices)
{
    // The sound set is a link: its record's name, and the id the database fills in beside it.
    partest::LoadText("category type 5\nrecord \"Voiced\" size 92 @0 0x111 @1 \"F0\" @15 \"Voiced\" @23 100\n");
    AddWorld(0);
    CPlayer* mine = AddPlayer(0, CGamePlayer::ControlHuman, 0);
    CPlayer* theirs = AddPlayer(1, CGamePlayer::ControlComputer, 0);
    CLocalPlayer* controller = CreateLocalController(CGame::GetPlayer(0), 0);
    // Made before any sound system exists: no voices yet.
    auto* unit = new Shown();
    ASSERT_EQ(unit->InitFromType(FindRecordByName("Voiced")), 1);
    ASSERT_EQ(unit->GetSoundSet(), nullptr);
    unit->SetPlayer(theirs);
    testsupport::FakeSoundSink sounds;

    // Selected but unseen and not placed: the selection is marked, nothing is redrawn. Voices are muted for the game.
    g_bVoiceMuted = 1;
    unit->SetSelected(1, 0);
    EXPECT_EQ(unit->shows, 0);
    unit->ChangeOwner(theirs);
    EXPECT_TRUE(controller->IsSelectionChanged(0));
    EXPECT_EQ(unit->shows, 0);
    EXPECT_EQ(unit->GetSoundSet(), nullptr);
    controller->ClearSelectionChanged(0);

    // The local side owns it now and sees it: both layers are refreshed and the voices come.
    g_bVoiceMuted = 0;
    unit->ChangeOwner(mine);
    EXPECT_TRUE(controller->IsSelectionChanged(0));
    EXPECT_EQ(unit->shows, 2);
    ASSERT_NE(unit->GetSoundSet(), nullptr);
    EXPECT_EQ(sounds.LiveSets(), 1);

    // Placed and seen: selecting refreshes both layers; an unselected owner change marks no selection.
    unit->CreatePos(5, 5, 0, 0, 0, 0);
    unit->SetSelected(0, 0);
    EXPECT_EQ(unit->shows, 4);
    controller->ClearSelectionChanged(0);
    unit->ChangeOwner(mine);
    EXPECT_FALSE(controller->IsSelectionChanged(0));
    unit->SetPosition(unit->GetPosition(), unit->GetDirection(), CMapObject::PositionLeave);
    unit->Release();
    EXPECT_EQ(sounds.LiveSets(), 0);
    CGame::CloseGame();
}

TEST_F(ActiveObject, LeavingForGoodLeavesThePlatoonAndALoadCountsTheObjectAgain)
{
    AddWorld(0);
    Side side(1);
    auto* platoon = new CAIPlatoon();
    auto* unit = new Shown();
    ASSERT_EQ(unit->InitFromType(FindRecordByName("Single0")), 1);
    unit->SetPlayer(side.player);
    unit->CreatePos(5, 5, 0, 0, 0, 0);
    const int32_t bucket = BlockIndex(1, 1);
    EXPECT_EQ(CellLayers().blockRecord[bucket][1], 1);
    // A saved game does not carry the grid's counts: after loading, the object counts itself again.
    unit->CountOut(unit->GetPosition());
    EXPECT_EQ(CellLayers().blockRecord[bucket][1], 0);
    unit->ReRegisterNet();
    EXPECT_EQ(CellLayers().blockRecord[bucket][1], 1);
    EXPECT_EQ(CellLayers().blockPlayerMask[bucket], 1u << 1);
    // The load reaches it through the after-load step of every object on the map.
    unit->CountOut(unit->GetPosition());
    unit->AfterLoad();
    EXPECT_EQ(CellLayers().blockRecord[bucket][1], 1);
    EXPECT_EQ(CellLayers().blockPlayerMask[bucket], 1u << 1);

    // Taken off the map for a while (mode 1) the unit stays in its platoon; for good (0) it leaves it.
    unit->SetPlatoon(platoon, 1);
    unit->UnregisterNet(1);
    EXPECT_EQ(unit->GetPlatoon(), platoon);
    EXPECT_EQ(CellLayers().blockRecord[bucket][1], 0);
    unit->UnregisterNet(0);
    EXPECT_EQ(unit->GetPlatoon(), nullptr);
    EXPECT_EQ(platoon->GetMembers().GetSize(), 0);
    unit->Release();
    platoon->Release();
}

TEST_F(ActiveObject, ALoadedObjectLeavesItsBucketWhenItMovesOn)
{
    CW* world = AddWorld(0);
    auto* unit = new CActive();
    ASSERT_EQ(unit->InitFromType(FindRecordByName("Single0")), 1);
    unit->CreatePos(5, 5, 0, 0, 0, 0);
    const auto entries = [](CGeneric* object, int32_t bx, int32_t by)
    {
        const CGridBucket* bucket = GridBucket(bx, by);
        return bucket != nullptr ? static_cast<int32_t>(std::count(bucket->begin(), bucket->end(), object)) : 0;
    };
    // A saved game reads the object back placed, and the world's load enters it in its bucket.
    auto* loaded = dynamic_cast<CActive*>(LoadObject(SaveObject(unit)));
    unit->SetPosition(unit->GetPosition(), unit->GetDirection(), CMapObject::PositionLeave);
    unit->Release();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsPlaced());
    world->AddObjectToGrid(loaded);
    // The saved count already holds the grid's reference.
    loaded->Release();
    loaded->AfterLoad();
    EXPECT_EQ(loaded->GetGridWorld(), world);

    // Moving on four cells, into the next bucket, it leaves the old one.
    CShort3 next = loaded->GetPosition();
    next.SetU(static_cast<uint16_t>(next.GetUX() + 4 * 256), next.GetUY(), next.GetUZ());
    loaded->SetPosition(next, loaded->GetDirection(), CMapObject::PositionLeave | CMapObject::PositionEnter);
    EXPECT_EQ(entries(loaded, 1, 1), 0);
    EXPECT_EQ(entries(loaded, 2, 1), 1);
    loaded->SetPosition(next, loaded->GetDirection(), CMapObject::PositionLeave);
    EXPECT_EQ(entries(loaded, 2, 1), 0);
    loaded->Release();
}
