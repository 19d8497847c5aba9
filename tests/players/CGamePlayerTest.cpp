// A side for the whole game: relations, the campaign world rule, markers, script values and the saved record.
#include "players/CGamePlayer.h"

#include "ai/CAIPlayer.h"
#include "ai/CGamePlayerRef.h"
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/Translation.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "tests/players/ArchiveRoundTrip.h"
#include "tests/state/GameFixture.h"
#include "tools/partext/ParText.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gameplayertest
{
namespace
{

using playertests::LoadThrough;
using playertests::SaveThrough;

// Puts a side through its relations, markers, script slots and the saved record, with worlds
// around it where they matter. The fixture registers the classes the archive has to create by id,
// hands out counted units and puts shared state back when a test ends. Campaign kind, parameter
// database and cell layers are global, so a value left behind would reach the next test. Tests use
// a side on the stack when no world is needed beforehand, or CreateGamePlayer after AddWorlds when
// they look at the side's players in several worlds.
constexpr uint32_t kUnitClass = 0x7F300111;

// The smallest unit a side can hold: it has a class id of its own for the archive and flags that a
// test can switch between alive and dead.
class Unit : public CActive
{
public:
    uint32_t GetClassId() const override { return kUnitClass; }
    // Load and Save go straight to CRefObject and pass over the state of CActive, so the two must
    // stay paired: a field written by one alone would shift the rest of the record.
    int Load(CStream& stream) override { return CRefObject::Load(stream); }
    int Save(CStream& stream) override { return CRefObject::Save(stream); }
    void Live() { m_flags |= FlagLinked | FlagActive; }
    // Clears only the active flag. The unit stays linked and allocated, so a side can still hold a
    // pointer to it and has to notice the death by itself.
    void Die() { m_flags &= ~FlagActive; }
};

class GamePlayer : public GameFixture
{
protected:
    GamePlayer()
    {
        ResetCellLayersForTests();
        m_registry.Register(CClassInfo::For<CPlayer>(ClassIds::Player));
        m_registry.Register(CClassInfo::For<CGamePlayer>(ClassIds::GamePlayer));
        m_registry.Register(CClassInfo::For<CAIPlayer>(ClassIds::AIPlayer));
        m_registry.Register(CClassInfo::For<CGamePlayerRef>(ClassIds::GamePlayerRef));
        m_registry.Register(CClassInfo::For<CCommand>(ClassIds::Command));
        m_registry.Register(CClassInfo::For<Unit>(kUnitClass));
    }
    // Gives back the one reference that NewUnit left with the fixture; a reference held elsewhere
    // still keeps the unit alive. Kind -1 is the state outside a campaign.
    ~GamePlayer() override
    {
        for (Unit* unit : m_units)
            unit->Release();
        CGame::SetCampaignKind(-1);
        CParamDatabase::Instance().Empty();
        ResetCellLayersForTests();
    }
    // The fixture owns the starting reference of the unit, so a test must not release it. A count
    // of 1 later means that no side holds the unit any more.
    Unit* NewUnit()
    {
        auto* unit = new Unit();
        unit->Live();
        m_units.push_back(unit);
        return unit;
    }

    CClassRegistry m_registry;
    std::vector<Unit*> m_units;
};

TEST_F(GamePlayer, NewSidesAreEnemiesOfAllButTheNeutralSideWhichIsNeutralToAll)
{
    struct Case
    {
        uint32_t iff;
        uint16_t neutral;
        uint16_t enemy;
    };
    // The enemy mask is what remains of 16 bits without the side and the neutral side: for 0x0010,
    // 0xFFEF without 0x2000 gives 0xDFEF. The neutral side 0x2000 has the other 15 bits as
    // neutral, 0xDFFF, and so no enemies.
    for (const Case& c : {Case{0x0001, 0x2000, 0xDFFE}, Case{0x0010, 0x2000, 0xDFEF}, Case{0x2000, 0xDFFF, 0x0000}})
    {
        CGamePlayer side;
        ASSERT_EQ(side.Init(c.iff, 0, 0, CGamePlayer::ControlComputer, 0, 0, u"x"), 1);
        EXPECT_EQ(side.m_neutral, c.neutral) << c.iff;
        EXPECT_EQ(side.m_enemy, c.enemy) << c.iff;
        EXPECT_EQ(side.m_alliance, c.iff);
        // The complement of a 32-bit value has its upper half set, so it is cut to 16 bits before
        // the comparison.
        EXPECT_EQ(side.m_notAlliance, static_cast<uint16_t>(~c.iff));
        EXPECT_EQ(side.m_allies | side.m_spies, 0);
    }
    // A side that never saw Init already stands as side bit 1 with the same masks. A marker with z
    // -1 is an empty slot.
    CGamePlayer plain;
    EXPECT_EQ(plain.m_iff, 1);
    EXPECT_EQ(plain.m_enemy, 0xDFFE);
    EXPECT_EQ(plain.m_control, CGamePlayer::ControlComputer);
    EXPECT_EQ(plain.GetMarker(0).position.z, -1);
    EXPECT_EQ(plain.GetScriptHandle()->GetGamePlayer(), &plain);
}

TEST_F(GamePlayer, RelationsMoveSidesBetweenTheThreeMasksAndReachTheWorldPlayers)
{
    AddWorlds(2);
    // Side number 1 has the bit 1 << 1 = 0x0002, which the masks below contain.
    CGamePlayer* side = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"a");
    ASSERT_NE(side->GetPlayer(1), nullptr);
    side->MakeAlly(0x0005);
    EXPECT_EQ(side->m_allies, 0x0005);
    EXPECT_EQ(side->m_enemy & 0x0005, 0);
    // A world player's alliance mask is the allies plus the side itself: 0x0005 | 0x0002 = 0x0007.
    EXPECT_EQ(side->GetPlayer(1)->GetAllianceMask(), 0x0007);
    side->MakeNeutral(0x0004);
    EXPECT_EQ(side->m_allies, 0x0001);
    // Side bit 0x0004 leaves the allies and joins the neutral side's 0x2000, which gives 0x2004.
    EXPECT_EQ(side->m_neutral, 0x2004);
    // One call takes 0x0001 out of the allies and 0x2000 out of the neutrals. Bit 0x0004 stays
    // neutral, which is why the next check masks with 0x2001.
    side->MakeEnemy(0x2001);
    EXPECT_EQ(side->m_allies | (side->m_neutral & 0x2001), 0);
    EXPECT_EQ(side->GetPlayer(0)->GetAllianceMask(), 0x0002);
    // A mask holding the side itself changes nothing.
    side->MakeAlly(0x0003);
    EXPECT_EQ(side->m_allies, 0);
}

TEST_F(GamePlayer, ASideWithoutANameIsNamedAfterItsRace)
{
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase("category race 0 type 10\nrecord \"Elves\" size 1\n", &error)) << error;
    // The hook is global, so the one found here is put back before the expectations run.
    const TranslationHook before = GetTranslationHook();
    SetTranslationHook(
        [](CWStr& out, const char* key)
        {
            // The key is a fixed prefix followed by the name of the race's record, here Elves.
            // Returning 0 reports that there is no translation.
            if (std::strcmp(key, "translatePlayerNameElves") != 0)
                return 0;
            out = u"Elf lord";
            return 1;
        });
    CWStr empty;
    CGamePlayer::SetDefaultPlayerName(empty, 0);
    CWStr named(u"Morgan");
    CGamePlayer::SetDefaultPlayerName(named, 0);
    CWStr unknownRace;
    // The database has no race 5, so there is no record to build a key from and the name stays
    // empty.
    CGamePlayer::SetDefaultPlayerName(unknownRace, 5);
    SetTranslationHook(before);
    EXPECT_EQ(empty, CWStr(u"Elf lord"));
    EXPECT_EQ(named, CWStr(u"Morgan"));
    EXPECT_EQ(unknownRace.GetLength(), 0);
}

TEST_F(GamePlayer, CampaignLevelsGiveSidesOnlyTheWorldsWhoseSlotsTheyUse)
{
    CGame::SetCampaignKind(11);
    CW* world = MakeWorld("W0", 0, 0, 64, 64);
    // Slot 2 is the only one with a start, so side 2 gets the world by its slot. Side 3 gets it
    // only with allWorlds set. Sides 13 and 14 play without a slot, while 12 does not.
    world->m_LevelInfo.m_aPlayers[2].dwFlags = CLevelInfo::PlayerStartSet;
    ASSERT_EQ(AddWorld(world, 0), 1);
    struct Case
    {
        int32_t number;
        int32_t allWorlds;
        bool plays;
    };
    for (const Case& c : {Case{2, 0, true}, Case{3, 0, false}, Case{3, 1, true}, Case{13, 0, true},
                          Case{14, 0, true}, Case{12, 0, false}})
    {
        CGamePlayer side;
        side.Init(1u << c.number, 0, 0, CGamePlayer::ControlComputer, 0, c.allWorlds, u"x");
        EXPECT_EQ(side.GetPlayer(0) != nullptr, c.plays) << c.number << " " << c.allWorlds;
    }
    // With the campaign off, side 3 gets the same world although its slot has no start: the slot
    // rule belongs to campaigns.
    CGame::SetCampaignKind(-1);
    CGamePlayer outside;
    outside.Init(1u << 3, 0, 0, CGamePlayer::ControlComputer, 0, 0, u"x");
    EXPECT_NE(outside.GetPlayer(0), nullptr);
}

TEST_F(GamePlayer, RemovingAWorldEndsAlliancesBothWaysButNotNeutrality)
{
    AddWorlds(2);
    CGamePlayer* a = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"a");
    CGamePlayer* b = CreateGamePlayer(2, 2, 0, 2, 0, 0, u"b");
    // Side number 13 has the bit 1 << 13 = 0x2000, which makes it the neutral side.
    CGamePlayer* neutral = CreateGamePlayer(13, 3, 0, 2, 0, 0, u"n");
    a->MakeAlly(b->m_iff);
    b->MakeAlly(a->m_iff);
    CW* going = CGame::GetWorld(1);
    a->WorldRemoved(going, 0);
    EXPECT_EQ(a->GetPlayer(1), nullptr);
    EXPECT_NE(a->GetPlayer(0), nullptr);
    EXPECT_EQ(a->m_allies, 0);
    // Removing the world from one side has to change both: each must find the other among its
    // enemies, or one would go on treating the other as an ally.
    EXPECT_NE(a->m_enemy & b->m_iff, 0);
    EXPECT_NE(b->m_enemy & a->m_iff, 0);
    EXPECT_EQ(b->m_allies, 0);
    EXPECT_EQ(a->m_neutral, CGamePlayer::NeutralSideBit);
    EXPECT_EQ(neutral->m_enemy, 0);
    // The world's blocks are hidden from the side again.
    EXPECT_NE(CellLayers().hiddenMask[0][BlockIndex(20, 5)] & a->m_iff, 0);

    // In RPG games alliances outlive the world.
    g_bRPGGame = 1;
    // The alliance was ended above and has to be made again before the second removal can show
    // that it lasts.
    a->MakeAlly(b->m_iff);
    a->WorldRemoved(CGame::GetWorld(0), 1);
    EXPECT_EQ(a->m_allies, b->m_iff);
}

TEST_F(GamePlayer, MarkersKeepTheLastThreePositionsForThirtySeconds)
{
    CGamePlayer side;
    Unit* unit = NewUnit();
    side.AddMarker(CShort3(5, 6, 0), unit);
    // The same position again takes no new slot, so the next index stays at 1.
    side.AddMarker(CShort3(5, 6, 0), nullptr);
    EXPECT_EQ(side.GetMarkerNext(), 1);
    side.AddMarker(CShort3(7, 6, 0), nullptr);
    side.AddMarker(CShort3(8, 6, 0), nullptr);
    side.AddMarker(CShort3(9, 6, 0), nullptr);
    // There are three slots used in a ring: x 5 went to slot 0, 7 to slot 1, 8 to slot 2, and 9
    // comes round to slot 0 again.
    EXPECT_EQ(side.GetMarker(0).position.x, 9);
    EXPECT_EQ(side.GetMarker(1).position.x, 7);
    EXPECT_EQ(side.GetMarker(0).object, nullptr);
    // With its marker overwritten the side holds no reference, and only the fixture's is left.
    EXPECT_EQ(unit->GetRefCount(), 1);

    CGamePlayer timed;
    timed.AddMarker(CShort3(1, 1, 0), unit);
    // 900 ticks for thirty seconds makes 30 ticks a second. After 899 steps one is left and the
    // marker still stands; the next step empties the slot.
    EXPECT_EQ(timed.GetMarker(0).countdown, 900);
    for (int32_t tick = 0; tick < 899; ++tick)
        timed.TickStep(0);
    EXPECT_EQ(timed.GetMarker(0).object, unit);
    timed.TickStep(0);
    EXPECT_EQ(timed.GetMarker(0).object, nullptr);
    EXPECT_EQ(timed.GetMarker(0).position.z, -1);
}

TEST_F(GamePlayer, ScriptValuesAndUnitsStayInsideTheirIndexes)
{
    CGamePlayer side;
    side.SetScriptData(3, 42);
    EXPECT_EQ(side.GetScriptData(3), 42);
    EXPECT_EQ(side.GetScriptData(-1), 0);
    EXPECT_EQ(side.GetScriptData(4), 0);
    side.SetScriptData(-1, 1);
    // Indexes run from 0 to 65535, and a write outside them is dropped. Without the upper bound,
    // an index such as 2000000000 from a script would ask for storage of that size.
    side.SetScriptData(65536, 1);
    side.SetScriptData(2000000000, 1);
    EXPECT_EQ(side.GetScriptData(65536), 0);
    side.SetScriptData(65535, 7);
    EXPECT_EQ(side.GetScriptData(65535), 7);

    Unit* kept = NewUnit();
    Unit* dropped = NewUnit();
    // The last argument decides what happens at death: 1 keeps the unit in its slot, 0 lets it go.
    side.SetScriptUnit(0, kept, 1);
    side.SetScriptUnit(1, dropped, 0);
    // A refused index must not take a reference either, or the count of the dropped unit would not
    // return to 1 below.
    side.SetScriptUnit(2000000000, dropped, 0);
    kept->Die();
    dropped->Die();
    // The dead unit already reads as null before the next tick, so a script cannot get hold of it
    // in between.
    EXPECT_EQ(side.GetScriptUnit(1), nullptr);
    side.TickStep(0);
    EXPECT_EQ(side.GetScriptUnit(0), kept);
    EXPECT_EQ(dropped->GetRefCount(), 1);
    // A dead unit without keep is not taken.
    side.SetScriptUnit(1, dropped, 0);
    EXPECT_EQ(side.GetScriptUnit(1), nullptr);
}

TEST_F(GamePlayer, TheWholeRecordSurvivesSaveAndLoadByteForByte)
{
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase(R"(
category type 5
record "Sword" size 1 @0 0x21
record "Sword2" size 1 @0 0x21
category type 1
record "Knight" size 135 @0 0x300111 @109 "Anim"
record "Anim" size 1
)",
                                        &error))
        << error;
    AddWorlds(2);
    CGamePlayer* side = CreateGamePlayer(4, 2, 0, 1, 1, 0, u"Morgan");
    ASSERT_NE(side->GetPlayer(1), nullptr);
    side->m_banner[3] = 9;
    side->MakeAlly(0x0003);
    side->m_offersMade = 0x0100;
    side->m_aOfferQueue.Add(7);
    side->m_aOfferQueue.Add(2);
    side->m_spyTimers[5] = 44;
    Unit* unit = NewUnit();
    // The same unit also goes into a script slot below, so the archive has to write one object
    // with two pointers to it and restore both to one object.
    side->AddMarker(CShort3(3, 4, 0), unit);
    side->AddMarker(CShort3(9, 4, 1), nullptr);
    side->SetScriptData(2, -5);
    side->SetScriptUnit(1, unit, 1);
    // Opens a single block of world 1. After the load this block must be open again and its
    // neighbour (3, 4) must still carry the side's bit.
    CellLayers().hiddenMask[1][BlockIndex(3, 3)] = 0;
    const int32_t sword = FindRecordByName("Sword");
    SSavedUnitsBuffer buffer;
    buffer.id = 12;
    SSavedUnitRecord record;
    record.type = FindRecordByName("Knight");
    record.equipment.Add(sword);
    record.name = u"Sir";
    record.unitWords[4] = 0xBEEF;
    buffer.records.Add(record);
    side->m_aSavedUnits.Add(buffer);
    SUpdateEntry update;
    // The key of an update is the upper half of the record id, which Sword and Sword2 share as
    // records of one category.
    update.key = static_cast<uint32_t>(sword) & 0xFFFF0000u;
    update.researched = sword;
    update.inProgress = FindRecordByName("Sword2");
    update.total = 30;
    update.remaining = 12;
    side->m_aUpdates.Insert(update);
    side->m_rpgData.m_typeId = FindRecordByName("Knight");
    side->m_rpgData.m_sName = u"Hero";
    side->m_rpgData.m_equipment.Add(sword);
    side->m_rpgData.m_levelNames.push_back("CASTLE");
    side->m_rpgData.m_depot.push_back({sword, 3});
    side->m_observer = 1;
    // Worlds are saved by the game, not through their sides.
    side->GetPlayer(0)->SetWorld(nullptr);
    side->GetPlayer(1)->SetWorld(nullptr);

    const std::vector<uint8_t> first = SaveThrough(m_registry, side);
    // The loaded side rebuilds its part of the grid.
    ResetCellLayersForTests();
    int32_t state = -1;
    CGamePlayer* loaded = LoadThrough<CGamePlayer>(m_registry, first, state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    EXPECT_EQ(loaded->m_name, CWStr(u"Morgan"));
    EXPECT_EQ(loaded->m_allies, 0x0003);
    EXPECT_EQ(loaded->m_aOfferQueue.GetSize(), 2);
    EXPECT_EQ(loaded->GetScriptData(2), -5);
    ASSERT_NE(loaded->GetPlayer(1), nullptr);
    EXPECT_EQ(loaded->GetPlayer(1)->GetGamePlayer(), loaded);
    EXPECT_EQ(loaded->GetScriptHandle()->GetGamePlayer(), loaded);
    EXPECT_EQ(CellLayers().hiddenMask[1][BlockIndex(3, 3)], 0);
    EXPECT_EQ(CellLayers().hiddenMask[1][BlockIndex(3, 4)], side->m_iff);
    ASSERT_EQ(loaded->m_aSavedUnits.GetSize(), 1);
    EXPECT_EQ(loaded->m_aSavedUnits[0].records[0].unitWords[4], 0xBEEF);
    EXPECT_EQ(loaded->m_aUpdates[0].remaining, 12);
    EXPECT_TRUE(loaded->m_rpgData.SameFields(side->m_rpgData));
    // Saving the loaded side again must give the same bytes, which also covers the saved fields
    // that have no expectation of their own here.
    EXPECT_EQ(SaveThrough(m_registry, loaded), first);
    // The unit's saved count includes the test's own reference.
    CGeneric* loadedUnit = loaded->GetMarker(0).object;
    ASSERT_NE(loadedUnit, nullptr);
    EXPECT_EQ(loaded->GetScriptUnit(1), loadedUnit);
    // Deleting the side gives back its references to the unit. What remains of the loaded count is
    // the fixture's share, which has no owner in this copy, so the test releases it by hand.
    delete loaded;
    loadedUnit->Release();
}

TEST_F(GamePlayer, ACutRecordFailsTheLoad)
{
    CGamePlayer side;
    side.Init(0x10, 0, 0, CGamePlayer::ControlComputer, 0, 0, u"x");
    side.SetScriptData(3, 1);
    std::vector<uint8_t> bytes = SaveThrough(m_registry, &side);
    int32_t state = -1;
    // Half of the bytes end inside the record. The load must then return no side at all, not one
    // that is partly filled.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    CGamePlayer* loaded = LoadThrough<CGamePlayer>(m_registry, cut, state);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_NE(state, CStream::StateOk);
}

} // namespace
} // namespace gameplayertest
