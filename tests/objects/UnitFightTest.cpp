// Units fight and die: hits, damage and poison, the attack states, death, falling and the timed states, and a duel
// of two units of enemy sides.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/Format.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "objects/C411.h"
#include "objects/CCommand.h"
#include "objects/CExpl.h"
#include "objects/CMoveable.h"
#include "objects/CObjectPool.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ExperienceTable.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "objects/units/UnitRoute.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"
#include "world/GroundHeight.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

// "Fight": idle at frame 1; aim (43) 2-3; fire variants 44-47 at 4-6, 7-9, 10-12, 13-15 with their fire frames 5,
// 8, 11, 14 (poses 3 to 6); lowering (48) 16-17; kind 2 the same frames at 49-54 (poses 7 to 10); deaths 69-72 at
// 20-23, 24-27, 28-31, 32-35 with action frames 22, 26, 30, 34 (poses 21 to 24); asleep (73) 36-37.
// "Sudden" has an empty death animation. Soldiers have 100 hit points, armour 60 against class 0, 10 damage of
// class 0, target class 2. The bow (kind 0) reaches 6 cells with a 40-unit turning limit and reloads in 10 ticks.
constexpr const char* kFightTypes = R"(
category type 5
record "Bones" size 50 @0 0x211 @1 "M1" @33 0x8000
record "Soldier" size 135 @0 0x300111 @1 "Long" @21 "Bones" @23 100 @25 60 @40 10 @60 10 @93 2 @99 1 1 1 1 1 1 @109 "Fight"
record "Swordsman" size 135 @0 0x300111 @1 "Long" @23 100 @40 10 @60 10 @93 2 @99 1 1 1 1 1 1 @109 "Fight"
record "Capturable" size 135 @0 0x300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Fight" @127 0x20
record "Sudden" size 135 @0 0x300111 @1 "Long" @21 "Bones" @23 100 @99 1 1 1 1 1 1 @109 "Empty"
record "Flyer" size 135 @0 0x300111 @1 "Long" @23 100 @31 3 @99 1 1 1 1 1 1 @109 "Fight"
record "Fight" size 260 @19 1 @20 1 @105 2 @106 3 @107 4 @108 6 @109 7 @110 9 @111 10 @112 12 @113 13 @114 15 @115 16 @116 17 @117 2 @118 3 @119 4 @120 6 @121 7 @122 9 @123 10 @124 12 @125 13 @126 15 @127 16 @128 17 @157 20 @158 23 @159 24 @160 27 @161 28 @162 31 @163 32 @164 35 @165 36 @166 37 @214 5 @215 8 @216 11 @217 14 @218 5 @219 8 @220 11 @221 14 @232 22 @233 26 @234 30 @235 34
record "Empty" size 260 @19 1 @20 1
record "Bow" size 64 @0 0x121 @1 "M2" @38 6 @48 40 @52 "Arrow" @56 2 @57 1 @58 10
record "Sword" size 64 @0 0x121 @1 "M2" @38 6 @48 40 @51 1 @52 "Arrow" @56 2 @57 1 @58 0
record "Axe" size 64 @0 0x121 @1 "M2" @38 6 @48 40 @51 2 @52 "Arrow" @56 2 @57 1 @58 0
record "Blank" size 64 @0 0x121 @1 "M2" @38 6 @48 40 @51 1 @56 2 @57 1 @58 0
record "Arrow" size 59 @0 0x10411 @1 "M1" @33 3 @34 64 @38 20
record "Keep" size 92 @0 0x10111 @1 "M1" @23 100
record "Longbow" size 64 @0 0x121 @1 "M2" @38 6 @48 40 @52 "Arrow" @56 2 @57 5 @58 10
record "Blade" size 64 @0 0x121 @1 "M2" @38 6 @48 127 @51 1 @52 "Arrow" @56 1 @57 1 @58 0
record "Crossbow" size 64 @0 0x121 @1 "M2" @38 6 @48 127 @49 127 @51 3 @52 "Arrow" @54 "Arrow" @56 3 @57 1 @58 10 @59 0 @60 "Spark"
record "Sling" size 64 @0 0x121 @1 "M2" @38 6 @48 127 @51 3 @52 "Arrow" @56 3 @57 1 @58 10 @60 "Spark" @62 1
record "Venom" size 59 @0 0x10411 @1 "M1" @33 2 @47 10 @48 3
record "Mage" size 135 @0 0x300111 @1 "Long" @23 100 @38 30 @93 2 @99 1 1 1 1 1 1 @109 "Fight"
record "Hero" size 181 @0 0x4300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Fight"
record "Bolt" size 64 @0 0x121 @1 "M2" @38 6 @48 40 @52 "Arrow" @56 2 @57 1 @58 10
record "Conjure" size 100 @0 0x821 @1 "M2" @24 -1 @37 24 @44 10 @51 "Spark" @53 0 @97 "Bolt"
record "Spark" size 36 @0 0x20411 @1 "M2"
record "Helm" size 37 @0 0x21 @1 "M2" @24 0 @25 1 @27 "Pile"
record "Pile" size 50 @0 0x211 @1 "M1" @33 0x8000
record "Cap" size 37 @0 0x21 @1 "M2" @24 0 @25 1
record "CappedSoldier" size 135 @0 0x300111 @1 "Long" @21 "Bones" @23 100 @62 "Cap" @99 1 1 1 1 1 1 @109 "Fight"
record "CappedSudden" size 135 @0 0x300111 @1 "Long" @21 "Bones" @23 100 @62 "Cap" @99 1 1 1 1 1 1 @109 "Empty"
record "Sick" size 37 @0 0x1021 @1 "M2" @24 -1
record "Prize" size 135 @0 0x300111 @1 "Long" @23 100 @49 5 @99 1 1 1 1 1 1 @109 "Fight"
record "Wall" size 94 @0 0x211 @1 "Tall" @23 100
record "LowWall" size 94 @0 0x211 @1 "Low" @23 100
record "Screen" size 94 @0 0x211 @1 "Tall" @23 100 @33 0x2000000
record "Fort" size 92 @0 0x10111 @1 "Tall" @23 100
record "Bastion" size 92 @0 0x10111 @1 "Bastionmesh" @23 100
record "Musket" size 64 @0 0x121 @1 "M2" @38 8 @48 40 @50 64 @51 1 @52 "Arrow" @56 6 @57 1 @58 10
record "Thrower" size 64 @0 0x121 @1 "M2" @38 8 @39 1 @40 2 @41 64 @42 2 @43 3 @44 64 @45 5 @46 8 @47 32 @48 40 @51 3 @52 "Arrow" @56 3 @57 1 @58 10
record "Lobber" size 64 @0 0x121 @1 "M2" @38 8 @45 1 @46 8 @47 32 @48 40 @51 3 @52 "Arrow" @56 3 @57 1 @58 10
record "Warbow" size 64 @0 0x121 @1 "M2" @38 6 @39 0 2 24 2 4 24 3 6 32 @48 40 @51 3 @52 "Arrow" @56 3 @57 9 @58 10 @60 "Spark"
record "Mortar" size 64 @0 0x121 @1 "M2" @38 8 @47 64 @48 127 @51 4 @52 "Arrow" @56 4 @57 1 @58 10
record "Wand" size 64 @0 0x121 @1 "Wandmesh" @38 6 @48 40 @52 "Arrow" @56 2 @57 1 @58 10 @63 0
record "Veteran" size 181 @0 0x4300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Fight" @140 3
record "Drillmaster" size 142 @0 0x1300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Fight" @140 3
record "Reaper" size 141 @0 0x2300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Fight"
category type 8
record "Drill0" size 12 0 0 0 0 0 0 0 0 0 0 0 0
record "Drill1" size 12 0 0 0 0 0 0 0 50 0 0 0 0
record "Drill2" size 12 0 0 0 0 0 0 0 100 0 0 0 0
record "Drill3" size 12 0 0 0 0 0 0 0 150 0 0 0 0
category type 8
record "Rank0" size 12 @0 0
record "Rank1" size 12 @0 5
record "Rank2" size 12 @0 50
category type 7
record "Glint1" size 40 @0 0x1020411 @1 "M2"
record "Glint2" size 40 @0 0x1020411 @1 "M2"
record "Glint3" size 40 @0 0x1020411 @1 "M2"
)";

// A conjured weapon's shot: the weapon (attached, so bound to its magic) and the magic paying 10 a shot.
constexpr int32_t kConjureCost = 10;
constexpr int32_t kMuzzleTag = 10795;

// The unit script of the fighters: records the events and answers the question for a new target.
class CFightScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 1; }
    bool HasCommand(int32_t) const override { return false; }
    bool HasEvent(int32_t event) const override { return event >= 0 && event <= 6; }
    int32_t RunEvent(CScriptInstance&, int32_t event, const int32_t*, int32_t) override
    {
        events.push_back(event);
        return event == CMoveable::EventNewTarget ? nextTarget : 0;
    }
    int32_t Count(int32_t event) const
    {
        int32_t count = 0;
        for (const int32_t e : events)
            count += e == event ? 1 : 0;
        return count;
    }
    std::vector<int32_t> events;
    int32_t nextTarget = 0;
};

const uint8_t kFightScriptId[16] = {0x46, 0x49, 0x47, 0x48};

std::vector<std::string>& RandomTrace()
{
    static std::vector<std::string> trace;
    return trace;
}

void RecordFightDraw(int stream, int32_t tag, int32_t result)
{
    RandomTrace().push_back(std::to_string(stream) + ":" + std::to_string(tag) + "=" + std::to_string(result) + "@" +
                            std::to_string(CGame::GetGameTick()));
}

int32_t CountDraws(int32_t tag)
{
    int32_t count = 0;
    const std::string key = ":" + std::to_string(tag) + "=";
    for (const std::string& line : RandomTrace())
        count += line.find(key) != std::string::npos ? 1 : 0;
    return count;
}

} // namespace

class UnitFight : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // Units stand 64 high: a missile striking their cell below that reaches them.
        CMeshInfo unitMesh = Mesh("Long", {40, 1, 1, 1});
        unitMesh.m_height = 64;
        m_meshes.Register(unitMesh);
        // Walls: 600 high and 80 high.
        CMeshInfo tall = Mesh("Tall", {5, 0, 1, 1});
        tall.m_height = 300;
        m_meshes.Register(tall);
        // A weapon mesh whose own fire point 0 (slot 8) lies 10 ahead and 50 up.
        CMeshInfo wand = Mesh("Wandmesh", {5, 0, 1, 1});
        wand.m_slots[8].position = CShort3(10, 0, 50);
        m_meshes.Register(wand);
        // A building whose hit points lie 200 west, east, north and south of it, 100 up.
        CMeshInfo bastion = Mesh("Bastionmesh", {5, 0, 1, 1});
        bastion.m_height = 300;
        bastion.m_slots[36].position = CShort3(-200, 0, 100);
        bastion.m_slots[37].position = CShort3(200, 0, 100);
        bastion.m_slots[38].position = CShort3(0, -200, 100);
        bastion.m_slots[39].position = CShort3(0, 200, 100);
        m_meshes.Register(bastion);
        CMeshInfo low = Mesh("Low", {5, 0, 1, 1});
        low.m_height = 40;
        m_meshes.Register(low);
        partest::LoadText(kFightTypes);
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
        NativeScripts::Register(CGuid::FromBytes(kFightScriptId), &m_script);
        m_world = AddWorld(0);
        // The fighters are placed at height 0: the ground under them (and under the walls between them) lies there
        // too, flat.
        CCellLayers& layers = CellLayers();
        std::fill(std::begin(layers.height), std::end(layers.height), uint16_t{0});
        std::fill(std::begin(layers.referenceHeight), std::end(layers.referenceHeight), uint16_t{0});
        m_red = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_blue = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        RandomTrace().clear();
        SetRandomTraceHook(&RecordFightDraw);
        SeedGameRandom(7);
        CGame::SetGameTick(100);
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        SetNetTraceOffline(0);
        SetNetTraceSwitch(5, 0);
        // Missiles, effects and dropped items leave the map; the units go with their references.
        std::vector<CGeneric*> others;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
            if (dynamic_cast<CMissile*>(object) != nullptr || dynamic_cast<CExpl*>(object) != nullptr ||
                object->GetTypeId() == FindRecordByName("Pile"))
                others.push_back(object);
        });
        for (CGeneric* object : others)
            object->UnregisterNet(0);
        ReleaseUnits();
        NativeScripts::Unregister(CGuid::FromBytes(kFightScriptId));
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        CGame::SetGameTick(0);
        ObjectFixture::TearDown();
    }

    // A unit of the type for a player at a cell, facing the facing, with the fighters' script and the weapon
    // (none: null).
    CMoveable* Place(const char* type, CPlayer* owner, int32_t x, int32_t y, uint8_t facing, const char* weaponType,
                     bool fightScript = true)
    {
        auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr)
            return nullptr;
        // A cell takes one unit: cases that place on the same cells release the units of the case before.
        EXPECT_EQ(unit->CreatePos(x, y, 0, facing, 0, 0), 1) << type << " at " << x << "," << y;
        unit->m_targetFacing = facing;
        // Every side sees the fighters (the sight step does not run between the ticks of most cases).
        unit->SetSeenMask(0xFFFF);
        if (fightScript)
        {
            EXPECT_EQ(unit->AttachScriptById(CGuid::FromBytes(kFightScriptId)), 1);
        }
        if (weaponType != nullptr)
        {
            CGeneric* item = CreateObjectOfType(FindRecordByName(weaponType));
            EXPECT_NE(item, nullptr);
            unit->AddEquipment(item, 0);
            item->Release();
        }
        m_units.push_back(unit);
        return unit;
    }
    // A passive object or building of the type (for a player, or none) standing in a cell, taken out with the units.
    CMapObject* PlaceObject(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        CGeneric* made = owner != nullptr ? CreateGameObject(FindRecordByName(type), owner, 1, 0)
                                          : CreateObjectOfType(FindRecordByName(type));
        CMapObject* object = made != nullptr ? made->AsMapObject() : nullptr;
        EXPECT_NE(object, nullptr) << type;
        if (object == nullptr)
            return nullptr;
        object->SetSingleCell(1);
        EXPECT_EQ(object->CreatePos(x, y, 0, 0, 0, 0), 1) << type << " at " << x << "," << y;
        // The cell counts as taken (as the placement of obstacles marks it).
        object->SetOccupancy(4, -1, -1, -1, -1);
        m_objects.push_back(object);
        return object;
    }
    // Takes the placed units out of the world, their cells free again, with the remains they left and the missiles
    // still flying (remains stop the next run's missiles).
    void ReleaseUnits()
    {
        std::vector<CGeneric*> left;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
            if (object->GetTypeId() == FindRecordByName("Bones") || dynamic_cast<CMissile*>(object) != nullptr)
                left.push_back(object);
        });
        for (CGeneric* object : left)
            object->UnregisterNet(0);
        for (CMapObject* object : m_objects)
        {
            object->SetOccupancy(0, -1, -1, -1, -1);
            object->UnregisterNet(0);
            object->Release();
        }
        m_objects.clear();
        for (CMoveable* unit : m_units)
        {
            unit->UnregisterNet(0);
            unit->ReleaseHeld(0);
            unit->Release();
        }
        m_units.clear();
    }
    // A missile of the type fired by the shooter (null: none) at the unit, flying along the direction.
    static CMissile* Shot(const char* type, CGeneric* shooter, uint8_t direction)
    {
        auto* missile = new CMissile();
        EXPECT_EQ(missile->InitFromType(FindRecordByName(type)), 1);
        missile->Init(4, shooter, 0);
        missile->SetPosition(missile->GetPosition(), CByte3(direction, 0, 0), 0);
        return missile;
    }
    static int32_t Handle(CGeneric* object) { return static_cast<int32_t>(CScriptHandles::Global().HandleOf(object)); }
    // The attack state machine's tick of the unit (as the state machine runs it).
    static int32_t AttackTick(CMoveable* unit)
    {
        return unit->ExecuteAttackSubState(unit->GetState(), 1, 0, 0, 0);
    }
    static int32_t Missiles()
    {
        int32_t count = 0;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
            count += dynamic_cast<CMissile*>(object) != nullptr ? 1 : 0;
        });
        return count;
    }

    CFightScript m_script;
    CW* m_world = nullptr;
    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
    std::vector<CMoveable*> m_units;
    std::vector<CMapObject*> m_objects;
};

// ---- Hits, damage and poison ----

TEST_F(UnitFight, AHitWithoutDamageStillTracesNotifiesAndRestartsRegeneration)
{
    testsupport::TraceCapture trace;
    SetNetTraceSwitch(5, 1);
    SetNetTraceOffline(1);
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 0, "Bow");
    CMoveable* target = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    target->ClearRegenFlag();
    CMissile* arrow = Shot("Arrow", archer, 64);
    const int32_t zero[5] = {};
    EXPECT_EQ(target->HitByMissile(arrow, target->GetPosition(), 3, zero, nullptr), nullptr);
    arrow->Release();
    EXPECT_EQ(target->GetHitPoints(), 100);
    EXPECT_EQ(m_script.Count(CMoveable::EventAttacked), 1);
    EXPECT_EQ(target->DropTargetIfStale(0), archer);
    const std::vector<std::string> lines = trace.Channel(5);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string(StrFormat("M:Hit: netnum=%d, ptHitPt=(0x%x, 0x%x, 0x%x), sl=3, HPdam1=0, Loc=(0x%x, 0x%x, "
                                      "0x%x), shNetNum=%d, tick=100\n",
                                      target->GetNetNum(), target->GetPosition().GetUX(), target->GetPosition().GetUY(),
                                      target->GetPosition().GetUZ(), target->GetPosition().GetUX(),
                                      target->GetPosition().GetUY(), target->GetPosition().GetUZ(), archer->GetNetNum())
                                .c_str()));
}

TEST_F(UnitFight, ModifiersOfTheTargetGroupScaleEveryClass)
{
    CMoveable* target = Place("Swordsman", m_blue, 12, 10, 0, nullptr);
    const int32_t damage[5] = {10, 10, 10, 10, 10};
    const int32_t wiped[4] = {50, 50, -100, 50};
    target->TakeDamage(target->GetPosition(), 0, damage, wiped);
    EXPECT_EQ(target->GetHitPoints(), 100);
    const int32_t doubled[4] = {0, 0, 100, 0};
    target->TakeDamage(target->GetPosition(), 0, damage, doubled);
    EXPECT_EQ(target->GetHitPoints(), 0);
}

TEST_F(UnitFight, TheSecondItemArmourCountsOnlyAgainstHitsFromTheFront)
{
    // Armour 60 of class 0, all of it from the second item armour: 20 damage hurts 8 from the front, 20 otherwise.
    struct Case
    {
        uint8_t missileDirection;
        int32_t hitPointsLeft;
    };
    // The hit comes from the missile's direction - 128: 35 units off the facing 0 is the front, 36 is not.
    for (const Case& c : {Case{128 + 35, 92}, Case{128 - 35, 92}, Case{128 + 36, 80}, Case{128 - 36, 80}})
    {
        CMoveable* target = Place("Soldier", m_blue, 12, 10, 0, nullptr);
        target->m_anItemArmour2[0] = 60;
        CMissile* arrow = Shot("Arrow", nullptr, c.missileDirection);
        target->HitByMissile(arrow, target->GetPosition(), 0, arrow->m_anDamage, nullptr);
        arrow->Release();
        EXPECT_EQ(target->GetHitPoints(), c.hitPointsLeft) << int32_t{c.missileDirection};
        ReleaseUnits();
    }
}

TEST_F(UnitFight, AWeakerPoisonIsIgnoredAnEqualOneReplaces)
{
    CMoveable* victim = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    CMoveable* first = Place("Soldier", m_red, 10, 10, 0, nullptr);
    CMoveable* second = Place("Soldier", m_red, 11, 10, 0, nullptr);
    victim->AddPoison(first, 30, 3, -1);
    victim->AddPoison(second, 29, 10, -1);
    ASSERT_EQ(victim->poisonList.size(), 1u);
    EXPECT_EQ(victim->poisonList[0].poisoner, first);
    EXPECT_EQ(victim->poisonList[0].ticksLeft, 3);
    victim->AddPoison(second, 30, 6, -1);
    ASSERT_EQ(victim->poisonList.size(), 1u);
    EXPECT_EQ(victim->poisonList[0].poisoner, second);
    EXPECT_EQ(victim->poisonList[0].ticksLeft, 6);
    EXPECT_FLOAT_EQ(victim->poisonList[0].damagePerTick, 5.0f);
}

TEST_F(UnitFight, PoisonDealsExactlyItsAmountOverItsTicks)
{
    // 10 over 3 ticks deals 3, 3 and 4; no amount is lost to the float carry.
    CMoveable* victim = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    victim->SetHitPoints(60000);
    victim->AddPoison(nullptr, 10, 3, -1);
    std::vector<int32_t> dealt;
    for (int32_t tick = 0; tick < 3; ++tick)
    {
        const int32_t before = victim->GetHitPoints();
        victim->StepPoison();
        dealt.push_back(before - victim->GetHitPoints());
    }
    EXPECT_EQ(dealt, (std::vector<int32_t>{3, 3, 4}));
    EXPECT_TRUE(victim->poisonList.empty());
    for (const int32_t amount : {1, 7, 10, 97, 1000, 1999, 2000})
    {
        for (const int32_t ticks : {1, 3, 7, 13, 59, 60})
        {
            victim->SetHitPoints(60000);
            victim->poisonCarry = 0.0f;
            victim->AddPoison(nullptr, amount, ticks, -1);
            for (int32_t tick = 0; tick < ticks; ++tick)
                victim->StepPoison();
            EXPECT_EQ(60000 - victim->GetHitPoints(), amount) << amount << " over " << ticks;
            EXPECT_GE(victim->poisonCarry, 0.0f);
        }
    }
}

TEST_F(UnitFight, FullPoisonArmourTakesNoEntryAndNoEffect)
{
    CMoveable* victim = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    victim->poissonArmour = 100;
    const int32_t items = victim->GetEquipmentCount();
    victim->AddPoison(nullptr, 50, 5, FindRecordByName("Bones"));
    EXPECT_TRUE(victim->poisonList.empty());
    EXPECT_EQ(victim->GetEquipmentCount(), items);
}

TEST_F(UnitFight, AShotsPoisonReachesItsVictim)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 0, nullptr);
    CMoveable* victim = Place("Swordsman", m_blue, 12, 10, 0, nullptr);
    archer->SetPoissonBonus(5, 2);
    CMissile* venom = Shot("Venom", archer, 64);
    EXPECT_EQ(venom->m_nPoison, 15);
    EXPECT_EQ(venom->m_nPoisonTicks, 2);
    victim->HitByMissile(venom, victim->GetPosition(), 0, venom->m_anDamage, venom->m_anDamageMod);
    venom->Release();
    ASSERT_EQ(victim->poisonList.size(), 1u);
    EXPECT_EQ(victim->poisonList[0].poisoner, archer);
    EXPECT_FLOAT_EQ(victim->poisonList[0].damagePerTick, 7.5f);
}

TEST_F(UnitFight, ACaptureTypeChangesSidesInsteadOfTakingDamage)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 0, nullptr);
    CMoveable* beast = Place("Capturable", m_blue, 12, 10, 0, nullptr);
    CMissile* arrow = Shot("Arrow", archer, 64);
    EXPECT_EQ(beast->HitByMissile(arrow, beast->GetPosition(), 0, arrow->m_anDamage, nullptr), nullptr);
    arrow->Release();
    EXPECT_EQ(beast->GetPlayer(), m_red);
    EXPECT_EQ(beast->GetHitPoints(), 100);
    // Plain damage and poison leave it alone too.
    const int32_t damage[5] = {500, 0, 0, 0, 0};
    beast->TakeDamage(beast->GetPosition(), 0, damage, nullptr);
    beast->AddPoison(archer, 50, 5, -1);
    EXPECT_EQ(beast->GetHitPoints(), 100);
    EXPECT_TRUE(beast->poisonList.empty());
}

TEST_F(UnitFight, TheFightDamageRollIsDrawnOncePerShot)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 0, nullptr);
    const int32_t percent[5] = {100, 100, 0, 0, 0};
    archer->SetFightDamage(percent, 100);
    CMissile* arrow = Shot("Arrow", archer, 64);
    EXPECT_EQ(CountDraws(10188), 1);
    // (10 + 0) doubled, plus the arrow's 20.
    EXPECT_EQ(arrow->m_anDamage[0], 40);
    EXPECT_EQ(arrow->m_anDamage[1], 0);
    arrow->Release();
}

// ---- The attack ----

TEST_F(UnitFight, AWeaponWithoutAnimationFiresOnTheFirstTickOfTheFireState)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Bow");
    CMoveable* target = Place("Swordsman", m_blue, 13, 10, 0, nullptr);
    ASSERT_EQ(archer->BeginAttackObject(target, 1), 1);
    EXPECT_EQ(archer->GetState(), CMoveable::StateAttackFirst);
    AttackTick(archer); // aim: nothing to play
    EXPECT_EQ(archer->GetState(), CMoveable::StateAttackAim);
    AttackTick(archer); // ready: fire
    EXPECT_EQ(archer->GetState(), CMoveable::StateAttackReload);
    EXPECT_EQ(Missiles(), 0);
    AttackTick(archer);
    EXPECT_EQ(Missiles(), 1);
    EXPECT_EQ(archer->shotsLeft, 0);
    EXPECT_EQ(archer->reloadTicks, 10);
    // One shot: the volley ends the attack, which lowers the weapon and lets the target go.
    EXPECT_EQ(archer->GetState(), CMoveable::StateAttackLast);
    EXPECT_EQ(archer->attackTarget, nullptr);
    EXPECT_EQ(AttackTick(archer), 0);
    EXPECT_EQ(archer->GetState(), CMoveable::StateIdle);
}

TEST_F(UnitFight, UnlimitedShotsFireUntilTheTargetIsGone)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Sword");
    CMoveable* target = Place("Swordsman", m_blue, 12, 10, 0, nullptr);
    target->SetHitPoints(60000);
    ASSERT_EQ(archer->BeginAttackObject(target, -1), 1);
    for (int32_t tick = 0; tick < 200; ++tick)
        AttackTick(archer);
    EXPECT_GT(Missiles(), 10);
    EXPECT_GE(archer->GetState(), CMoveable::StateAttackFirst);
    EXPECT_LE(archer->GetState(), CMoveable::StateAttackReload);
    target->UnregisterNet(0);
    for (int32_t tick = 0; tick < 40 && archer->GetState() != CMoveable::StateIdle; ++tick)
        AttackTick(archer);
    EXPECT_EQ(archer->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(m_script.Count(CMoveable::EventNewTarget), 1);
}

TEST_F(UnitFight, TheSameFireVariantNeverComesTwiceInARow)
{
    for (const char* weaponType : {"Sword", "Axe"})
    {
        CMoveable* fighter = Place("Soldier", m_red, 10, 10, 64, weaponType);
        CMoveable* target = Place("Swordsman", m_blue, 12, 10, 0, nullptr);
        // Standing higher than the fighter's aim: not a low target.
        CShort3 raised = target->GetPosition();
        raised.SetU(raised.GetUX(), raised.GetUY(), static_cast<uint16_t>(raised.GetUZ() + 100));
        target->SetPosition(raised, target->GetDirection(), CMapObject::PositionEnter | CMapObject::PositionLeave);
        target->SetHitPoints(60000);
        ASSERT_EQ(fighter->BeginAttackObject(target, -1), 1);
        std::vector<int32_t> poses;
        for (int32_t tick = 0; tick < 2000 && poses.size() < 100; ++tick)
        {
            const int32_t before = fighter->GetState();
            AttackTick(fighter);
            if (before != CMoveable::StateAttackReload && fighter->GetState() == CMoveable::StateAttackReload)
                poses.push_back(fighter->attackPose);
        }
        ASSERT_EQ(poses.size(), 100u) << weaponType;
        const int32_t first = weaponType[0] == 'S' ? 3 : 7;
        for (size_t i = 0; i < poses.size(); ++i)
        {
            EXPECT_GE(poses[i], first);
            EXPECT_LE(poses[i], first + 3);
            if (i > 0)
            {
                EXPECT_NE(poses[i], poses[i - 1]) << weaponType << " volley " << i;
            }
        }
        ReleaseUnits();
    }
}

TEST_F(UnitFight, AFailedShotShortensTheFireAnimationAndKeepsTheShotsLeft)
{
    CMoveable* fighter = Place("Soldier", m_red, 10, 10, 64, "Blank");
    CMoveable* target = Place("Swordsman", m_blue, 12, 10, 0, nullptr);
    CShort3 raised = target->GetPosition();
    raised.SetU(raised.GetUX(), raised.GetUY(), static_cast<uint16_t>(raised.GetUZ() + 100));
    target->SetPosition(raised, target->GetDirection(), CMapObject::PositionEnter | CMapObject::PositionLeave);
    ASSERT_EQ(fighter->BeginAttackObject(target, 3), 1);
    while (fighter->GetState() != CMoveable::StateAttackReload)
        AttackTick(fighter);
    const int32_t fireFrame = fighter->actionFrame;
    const int32_t last = fighter->m_wAnimLast;
    while (fighter->GetAnimFrame(0) != fireFrame)
        AttackTick(fighter);
    AttackTick(fighter); // the shot fails: no missile type
    EXPECT_EQ(fighter->shotsLeft, 3);
    EXPECT_EQ(fighter->m_wAnimDelta, 2);
    EXPECT_EQ(fighter->GetAnimFrame(0), (last + fireFrame) / 2 == fireFrame ? fireFrame + 2 : (last + fireFrame) / 2);
    int32_t ticks = 0;
    while (fighter->GetState() == CMoveable::StateAttackReload && ticks < 10)
    {
        AttackTick(fighter);
        ++ticks;
    }
    EXPECT_LE(ticks, 2);
    EXPECT_EQ(fighter->GetState(), CMoveable::StateAttackAim);
}

TEST_F(UnitFight, WhenTheAttackEndsTheTowerUnitKeepsItsTargetAndOthersLetItGo)
{
    for (const int32_t dropTarget : {0, 1})
    {
        CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Bow");
        CMoveable* target = Place("Swordsman", m_blue, 13, 10, 0, nullptr);
        ASSERT_EQ(archer->BeginAttackObject(target, 1), 1);
        for (int32_t tick = 0; tick < 3; ++tick)
            archer->ExecuteAttackSubState(archer->GetState(), dropTarget, 0, 0, 0);
        EXPECT_EQ(archer->GetState(), CMoveable::StateAttackLast);
        EXPECT_EQ(archer->attackTarget, dropTarget != 0 ? nullptr : target);
        ReleaseUnits();
    }
}

TEST_F(UnitFight, OnlyAReTargetWithoutForcedRecheckAsksTheScript)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Bow");
    CMoveable* target = Place("Swordsman", m_blue, 13, 10, 0, nullptr);
    CMoveable* other = Place("Swordsman", m_blue, 10, 13, 0, nullptr);
    // A forced recheck ends the attack at once without asking.
    ASSERT_EQ(archer->BeginAttackObject(target, 5), 1);
    AttackTick(archer);
    archer->ExecuteAttackSubState(CMoveable::StateAttackAim, 0, 1, 0, 1);
    EXPECT_EQ(archer->GetState(), CMoveable::StateAttackLast);
    EXPECT_EQ(m_script.Count(CMoveable::EventNewTarget), 0);
    AttackTick(archer);
    // State 15 asks although the weapon could fire, and takes the answer (which needs a turn).
    ASSERT_EQ(archer->BeginAttackObject(target, 5), 1);
    AttackTick(archer);
    m_script.nextTarget = Handle(other);
    archer->SetStateQuiet(CMoveable::StateAttackFire);
    AttackTick(archer);
    EXPECT_EQ(m_script.Count(CMoveable::EventNewTarget), 1);
    EXPECT_EQ(archer->GetState(), CMoveable::StateAttackAim);
    EXPECT_EQ(archer->attackTarget, other);
    EXPECT_EQ(archer->attackAllies, 0);
}

TEST_F(UnitFight, AnAttackIsRefusedOutOfReachAndOutsideTheArc)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Bow");
    CMoveable* far = Place("Swordsman", m_blue, 17, 10, 0, nullptr);
    CMoveable* behind = Place("Swordsman", m_blue, 7, 10, 0, nullptr);
    EXPECT_EQ(archer->BeginAttackObject(far, 1), 0);
    EXPECT_EQ(archer->BeginAttackObject(behind, 1), 0);
    EXPECT_EQ(archer->BeginAttackObject(archer, 1), 0);
    EXPECT_EQ(archer->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(archer->attackTarget, nullptr);
}

// ---- Death, falling and timed states ----

TEST_F(UnitFight, AnEmptyDeathAnimationRemovesTheUnitAtOnce)
{
    CMoveable* unit = Place("Sudden", m_blue, 12, 10, 0, nullptr);
    const int32_t damage[5] = {500, 0, 0, 0, 0};
    EXPECT_EQ(unit->TakeDamage(unit->GetPosition(), 0, damage, nullptr), unit);
    EXPECT_FALSE(unit->IsPlaced());
    EXPECT_EQ(m_script.Count(CMoveable::EventDeath), 1);
}

TEST_F(UnitFight, ADyingUnitLeavesItsCellAtTheActionFrameAndItsRemainsAtTheEnd)
{
    CMoveable* unit = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    const int32_t damage[5] = {500, 0, 0, 0, 0};
    unit->TakeDamage(unit->GetPosition(), 0, damage, nullptr);
    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveInDeath, 0u);
    EXPECT_EQ(CountDraws(9598), 1);
    const int32_t animation = unit->attackPose;
    ASSERT_GE(animation, 69);
    ASSERT_LE(animation, 72);
    const int32_t actionFrame = unit->actionFrame;
    EXPECT_EQ(actionFrame, 22 + 4 * (animation - 69));
    int32_t ticks = 0;
    while (unit->IsPlaced() && ticks < 10)
    {
        const bool marked = (unit->m_dwMoveFlags & CMoveable::MoveRemainsPending) != 0;
        const int32_t frame = unit->GetAnimFrame(0);
        EXPECT_EQ(unit->PrepareStep(), 0);
        if (!marked && (unit->m_dwMoveFlags & CMoveable::MoveRemainsPending) != 0)
        {
            EXPECT_EQ(frame, actionFrame);
        }
        ++ticks;
    }
    EXPECT_EQ(ticks, 4);
    EXPECT_FALSE(unit->IsPlaced());
}

TEST_F(UnitFight, AUnitDyingOnASwallowingCellGoesAtItsActionFrame)
{
    CMoveable* unit = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    uint32_t& word = CellLayers().cellWord[CellIndex(12, 10)];
    word = (word & ~CCellLayers::CellTypeMask) | 5;
    const int32_t damage[5] = {500, 0, 0, 0, 0};
    unit->TakeDamage(unit->GetPosition(), 0, damage, nullptr);
    int32_t ticks = 0;
    while (unit->IsPlaced() && ticks < 10)
    {
        unit->PrepareStep();
        ++ticks;
    }
    EXPECT_EQ(unit->GetAnimFrame(0), unit->actionFrame);
    EXPECT_EQ(ticks, 3);
}

TEST_F(UnitFight, AFlyerKilledInTheAirFallsLandsAndPlaysItsCrash)
{
    CMoveable* flyer = Place("Flyer", m_blue, 12, 10, 0, nullptr);
    CShort3 ground = flyer->GetPosition();
    const int32_t floor = SnapToGround(ground) & 0x1FFF;
    CShort3 air = flyer->GetPosition();
    air.SetU(air.GetUX(), air.GetUY(), static_cast<uint16_t>((air.GetUZ() & 0xE000) | (floor + 20)));
    flyer->SetPosition(air, flyer->GetDirection(), CMapObject::PositionEnter | CMapObject::PositionLeave);
    flyer->m_dwMoveFlags |= CMoveable::MoveOnItsWay;
    const int32_t damage[5] = {500, 0, 0, 0, 0};
    flyer->TakeDamage(flyer->GetPosition(), 0, damage, nullptr);
    EXPECT_EQ(flyer->attackPose, 72);
    flyer->PrepareStep();
    EXPECT_EQ(flyer->GetPosition().GetUZ() & 0x1FFF, floor + 13);
    flyer->PrepareStep();
    EXPECT_EQ(flyer->GetPosition().GetUZ() & 0x1FFF, floor);
    EXPECT_EQ(CountDraws(7033), 1);
    const int32_t crash = flyer->attackPose;
    ASSERT_GE(crash, 69);
    ASSERT_LE(crash, 71);
    // The crash plays through: every one of its frames shows before the remains.
    std::vector<int32_t> frames = {flyer->GetAnimFrame(0)};
    while (flyer->IsPlaced() && frames.size() < 20)
    {
        flyer->PrepareStep();
        EXPECT_GE(flyer->GetPosition().GetUZ() & 0x1FFF, floor);
        if (flyer->IsPlaced())
            frames.push_back(flyer->GetAnimFrame(0));
    }
    const int32_t first = 20 + 4 * (crash - 69);
    EXPECT_EQ(frames, (std::vector<int32_t>{first, first + 1, first + 2, first + 3}));
}

TEST_F(UnitFight, PoisonThatKillsSkipsTheRestOfTheTick)
{
    CMoveable* victim = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    victim->SetHitPoints(5);
    victim->AddPoison(nullptr, 50, 1, -1);
    victim->timedArmourTicks = 3;
    EXPECT_EQ(victim->PrepareStep(), 0);
    EXPECT_EQ(victim->timedArmourTicks, 3);
    EXPECT_NE(victim->m_dwMoveFlags & CMoveable::MoveInDeath, 0u);
}

TEST_F(UnitFight, AConversionWithoutAHomeInTheWorldEndsWithoutAnOwnerChange)
{
    CMoveable* unit = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    unit->conversionTicks = 1;
    unit->conversionTotal = 10;
    unit->homePlayer = 9; // no such game player
    EXPECT_EQ(unit->PrepareStep(), 1);
    EXPECT_EQ(unit->conversionTicks, -1);
    EXPECT_EQ(unit->conversionTotal, -1);
    EXPECT_EQ(unit->GetPlayer(), m_blue);
    // With a home the unit goes back to it.
    unit->conversionTicks = 1;
    unit->homePlayer = 0;
    unit->PrepareStep();
    EXPECT_EQ(unit->GetPlayer(), m_red);
    EXPECT_EQ(unit->homePlayer, 0xFF);
}

TEST_F(UnitFight, AParalysedUnitOnlyLetsItsItemsStep)
{
    CMoveable* unit = Place("Soldier", m_blue, 12, 10, 0, "Bow");
    unit->paralysisTicks = 2;
    unit->reloadTicks = 5;
    unit->SetHitPoints(50);
    unit->SetStateQuiet(CMoveable::StateWait);
    m_script.events.clear();
    EXPECT_EQ(unit->Step(0), 0);
    EXPECT_EQ(unit->reloadTicks, 4);
    EXPECT_EQ(unit->GetHitPoints(), 50);
    EXPECT_EQ(unit->Step(0), 0);
    EXPECT_EQ(unit->paralysisTicks, -1);
    EXPECT_TRUE(m_script.events.empty());
}

TEST_F(UnitFight, TimedArmourAndShotExposureRunDown)
{
    CMoveable* unit = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    unit->timedArmourTicks = 2;
    unit->timedArmourPercent[1] = 30;
    unit->m_modifiers[CMoveable::ModifierVisibleAfterShot] = 2;
    CMissile* arrow = Shot("Arrow", unit, 0);
    arrow->Release();
    EXPECT_EQ(unit->m_modifiers[CMoveable::ModifierShotExposedTicks], 2);
    unit->PrepareStep();
    EXPECT_EQ(unit->timedArmourPercent[1], 30);
    unit->PrepareStep();
    EXPECT_EQ(unit->timedArmourPercent[1], 0);
    EXPECT_EQ(unit->m_modifiers[CMoveable::ModifierShotExposedTicks], 0);
}

// ---- The duel ----

namespace
{

struct DuelResult
{
    int32_t ticks = 0;
    std::vector<std::string> hits;
    std::vector<std::string> draws;
    bool remains = false;
};

} // namespace

TEST_F(UnitFight, TwoEnemiesDuelToTheDeathTheSameWayEveryRun)
{
    const auto duel = [this]()
    {
        DuelResult result;
        testsupport::TraceCapture trace;
        SetNetTraceSwitch(5, 1);
        SetNetTraceOffline(1);
        RandomTrace().clear();
        SeedGameRandom(11);
        CGame::SetGameTick(100);
        // The archer's 10 and the arrow's 20 against armour 60 take 12 a shot: 9 shots kill 100 hit points, one
        // every 11 ticks (a reload of 10).
        CMoveable* archer = Place("Swordsman", m_red, 10, 10, 64, "Bow");
        CMoveable* victim = Place("Soldier", m_blue, 13, 10, 0, nullptr);
        victim->AddRef();
        EXPECT_EQ(archer->BeginAttackObject(victim, -1), 1);
        const int32_t cell = CellIndex(13, 10);
        bool markCleared = false;
        for (int32_t tick = 0; tick < 400 && victim->IsPlaced(); ++tick)
        {
            CGame::SetGameTick(CGame::GetGameTick() + 1);
            const int32_t frame = victim->GetAnimFrame(0);
            m_world->Step(0);
            if (!markCleared && (victim->m_dwMoveFlags & CMoveable::MoveRemainsPending) != 0)
            {
                markCleared = true;
                EXPECT_EQ(frame, victim->actionFrame);
                EXPECT_EQ(CellOccupancy(CellLayers().cellWord[cell], 0), 0);
            }
            result.ticks = tick + 1;
        }
        EXPECT_TRUE(markCleared);
        EXPECT_FALSE(victim->IsPlaced());
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
            result.remains = result.remains || object->GetTypeId() == FindRecordByName("Bones");
        });
        victim->Release();
        for (const std::string& line : trace.Channel(5))
        {
            if (line.rfind("M:Hit:", 0) == 0)
                result.hits.push_back(line);
        }
        // The fight's own streams: stream 2 also serves the world's effects.
        for (const std::string& draw : RandomTrace())
        {
            if (draw[0] == '1' || draw[0] == '3')
                result.draws.push_back(draw);
        }
        ReleaseUnits();
        return result;
    };
    const DuelResult first = duel();
    const DuelResult second = duel();
    EXPECT_EQ(first.hits.size(), 9u);
    EXPECT_GE(first.ticks, 8 * 11);
    EXPECT_LE(first.ticks, 9 * 11 + 10);
    EXPECT_FALSE(first.draws.empty());
    EXPECT_TRUE(first.remains);
    EXPECT_EQ(first.hits, second.hits);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_EQ(first.ticks, second.ticks);
}

// ---- Saved forms ----

TEST_F(UnitFight, AnArmedUnitAndAMissileSaveLoadAndSaveAgainByteForByte)
{
    // Without owners: the saved form then holds the objects alone.
    CMoveable* archer = Place("Soldier", nullptr, 10, 10, 64, "Bow");
    CMoveable* target = Place("Swordsman", nullptr, 13, 10, 0, nullptr);
    ASSERT_EQ(archer->BeginAttackObject(target, 3), 1);
    archer->ResetAim(0, 0);
    CMissile* arrow = Shot("Venom", archer, 64);
    arrow->SetTargetObject(target, 0);
    for (CGeneric* object : {static_cast<CGeneric*>(archer), static_cast<CGeneric*>(arrow)})
    {
        const std::vector<uint8_t> bytes = SaveObject(object);
        if (const char* folder = std::getenv("TARNHELVE_UNIT_SEEDS"))
        {
            // Seeds of the unit-load fuzz target come from here.
            const std::string name = object == archer ? "/armed_unit" : "/missile";
            if (FILE* file = std::fopen((std::string(folder) + name).c_str(), "wb"))
            {
                std::fwrite(bytes.data(), 1, bytes.size(), file);
                std::fclose(file);
            }
        }
        CGeneric* loaded = LoadObject(bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(SaveObject(loaded), bytes);
        if (auto* unit = loaded->AsMoveable())
        {
            ASSERT_NE(unit->GetActiveWeapon(), nullptr);
            EXPECT_NE(unit->GetActiveWeapon()->GetTarget(), nullptr);
            // The loaded weapon knows its unit again (its reload and range go by it).
            EXPECT_EQ(unit->GetActiveWeapon()->GetOwner(), unit);
            unit->ReleaseHeld(0);
        }
        if (auto* missile = dynamic_cast<CMissile*>(loaded))
        {
            EXPECT_EQ(missile->m_nPoison, 10);
            EXPECT_EQ(missile->m_anDamage[0], 10);
            missile->Unlink();
        }
        loaded->Release();
    }
    arrow->Release();
    ReleaseUnits();

    // A poisoned unit carries its poison and the effect item that shows it.
    CMoveable* poisoned = Place("Swordsman", nullptr, 16, 10, 0, nullptr);
    poisoned->AddPoison(nullptr, 10, 3, FindRecordByName("Sick"));
    ASSERT_EQ(poisoned->GetEquipmentCount(), 1);
    const std::vector<uint8_t> bytes = SaveObject(poisoned);
    if (const char* folder = std::getenv("TARNHELVE_UNIT_SEEDS"))
    {
        if (FILE* file = std::fopen((std::string(folder) + "/poisoned_unit").c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    CGeneric* loaded = LoadObject(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SaveObject(loaded), bytes);
    CMoveable* unit = loaded->AsMoveable();
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->poisonList.size(), 1u);
    EXPECT_EQ(unit->poisonList[0].ticksLeft, 3);
    ASSERT_EQ(unit->GetEquipmentCount(), 1);
    EXPECT_EQ(unit->GetEquipment(0)->GetTypeId(), FindRecordByName("Sick"));
    unit->ReleaseHeld(0);
    loaded->Release();
}

TEST_F(UnitFight, ATowerAttackGivesAnAlliedTargetOneShotAndALookRoundTargetNoLimit)
{
    struct Case
    {
        bool allied;
        uint8_t lookRound;
        int32_t shots;
    };
    for (const Case& c : {Case{true, 0, 1}, Case{true, 1, -1}, Case{false, 0, -1}})
    {
        m_red->SetAllianceMask(static_cast<uint16_t>(m_red->GetIff() | (c.allied ? m_blue->GetIff() : 0)));
        CMoveable* guard = Place("Soldier", m_red, 10, 10, 64, "Bow");
        CMoveable* target = Place("Swordsman", m_blue, 13, 10, 0, nullptr);
        auto* command = new CCommand(12);
        command->SetTarget(target);
        guard->TowerSetCommand(command);
        command->Release();
        guard->towerAutoAction = c.lookRound;
        EXPECT_EQ(guard->RunTowerAction(), 1);
        EXPECT_EQ(guard->GetState(), CMoveable::StateAttackFirst);
        EXPECT_EQ(guard->shotsLeft, c.shots) << c.allied << int32_t{c.lookRound};
        EXPECT_EQ(guard->attackAllies, c.shots == 1 ? 1 : 0);
        ReleaseUnits();
    }
}

TEST_F(UnitFight, NoShotLeavesWhenTheMissilePoolIsExhausted)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Bow");
    CMoveable* target = Place("Swordsman", m_blue, 13, 10, 0, nullptr);
    ASSERT_EQ(archer->BeginAttackObject(target, 2), 1);
    AttackTick(archer);
    AttackTick(archer);
    ASSERT_EQ(archer->GetState(), CMoveable::StateAttackReload);
    // The pool may not grow past the blocks it has (at least one): filling them runs it out.
    CObjectPoolBase& pool = CObjectPool<CMissile>::Pool();
    const int32_t maxBlocks = pool.GetMaxBlocks();
    pool.SetMaxBlocks(std::max(pool.GetBlockCount(), 1));
    std::vector<void*> taken;
    while (void* slot = CObjectPool<CMissile>::Alloc(sizeof(CMissile)))
        taken.push_back(slot);
    AttackTick(archer);
    pool.SetMaxBlocks(maxBlocks);
    for (void* slot : taken)
        CObjectPool<CMissile>::Free(slot);
    EXPECT_EQ(Missiles(), 0);
    EXPECT_EQ(archer->shotsLeft, 2);
    EXPECT_EQ(target->GetHitPoints(), 100);
}

TEST_F(UnitFight, ALimitedLifeEndsWithTheUnitAndOnlyARunningStateEnds)
{
    CMoveable* unit = Place("Soldier", m_blue, 12, 10, 0, nullptr);
    // Counts of 0 are no running state: nothing ends.
    unit->lifeTicks = unit->conversionTicks = unit->frenzyTicks = 0;
    EXPECT_EQ(unit->PrepareStep(), 1);
    EXPECT_TRUE(unit->IsPlaced());
    unit->lifeTicks = 2;
    unit->lifeTotal = 2;
    EXPECT_EQ(unit->PrepareStep(), 1);
    EXPECT_EQ(unit->PrepareStep(), 0);
    EXPECT_EQ(unit->lifeTicks, -1);
    EXPECT_EQ(unit->lifeTotal, -1);
    EXPECT_FALSE(unit->IsPlaced());
}

namespace
{

// Objects of the type on the map.
int32_t ObjectsOfType(const char* name)
{
    int32_t count = 0;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
        count += object->GetTypeId() == FindRecordByName(name) ? 1 : 0;
    });
    return count;
}

} // namespace

namespace
{

int32_t MuzzleEffects()
{
    int32_t count = 0;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
        const auto* effect = dynamic_cast<const CExpl*>(object);
        count += effect != nullptr && effect->GetTraceTag() == kMuzzleTag ? 1 : 0;
    });
    return count;
}

} // namespace

TEST_F(UnitFight, AConjuredWeaponFiresOnlyWhileItsMagicPaysAndShowsItsMuzzle)
{
    CMoveable* mage = Place("Mage", m_blue, 10, 10, 64, nullptr);
    CMoveable* target = Place("Swordsman", m_red, 13, 10, 0, nullptr);
    target->SetHitPoints(60000);
    CGeneric* magic = CreateObjectOfType(FindRecordByName("Conjure"));
    ASSERT_NE(magic, nullptr);
    mage->AddEquipment(magic, 0);
    ASSERT_EQ(static_cast<CMagic*>(magic)->GetSpecialWeaponType(), FindRecordByName("Bolt"));
    magic->Release();
    auto* bolt = dynamic_cast<CWeapon*>(CreateObjectOfType(FindRecordByName("Bolt")));
    ASSERT_NE(bolt, nullptr);
    bolt->AttachTo(mage);
    ASSERT_NE(bolt->GetTargetFlags() & CWeapon::AttachedWeapon, 0);
    mage->magicWeapon = bolt; // takes the reference of its making
    mage->SetMagicPoints(25);
    ASSERT_EQ(mage->GetMagicPoints(), 25);

    ASSERT_EQ(mage->BeginAttackObject(target, -1), 1);
    for (int32_t tick = 0; tick < 60; ++tick)
        AttackTick(mage);
    // Two shots paid (25 -> 15 -> 5), each with its muzzle effect; then the unit waits for magic.
    EXPECT_EQ(Missiles(), 2);
    EXPECT_EQ(MuzzleEffects(), 2);
    EXPECT_EQ(mage->GetMagicPoints(), 25 - 2 * kConjureCost);
    EXPECT_EQ(mage->GetState(), CMoveable::StateAttackAim);
    EXPECT_EQ(mage->reloadTicks, 0); // a conjured weapon never reloads

    // Waiting for the last shot without the magic to pay for it ends the attack.
    mage->shotsLeft = 1;
    AttackTick(mage);
    EXPECT_EQ(mage->GetState(), CMoveable::StateAttackLast);

    // Without its magic the weapon does not fire even with magic points to spare.
    mage->SetMagicPoints(30);
    mage->RemoveEquipmentAt(mage->FindMagic(CMagic::KindSpecialWeapon));
    while (AttackTick(mage) != 0)
    {
    }
    ASSERT_EQ(mage->BeginAttackObject(target, -1), 1);
    for (int32_t tick = 0; tick < 30; ++tick)
        AttackTick(mage);
    EXPECT_EQ(Missiles(), 2);
    EXPECT_EQ(mage->GetMagicPoints(), 30);
}

// ---- Firing ----

namespace
{

CMissile* OnlyMissile()
{
    CMissile* found = nullptr;
    int32_t count = 0;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
        if (auto* missile = dynamic_cast<CMissile*>(object))
        {
            found = missile;
            ++count;
        }
    });
    return count == 1 ? found : nullptr;
}

int32_t EffectsTagged(int32_t tag)
{
    int32_t count = 0;
    objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
        const auto* effect = dynamic_cast<const CExpl*>(object);
        count += effect != nullptr && effect->GetTraceTag() == tag ? 1 : 0;
    });
    return count;
}

} // namespace

TEST_F(UnitFight, CloseCombatReachesTwoCellsStraightAndOneAndAHalfDiagonally)
{
    struct Case
    {
        int32_t x, y;
        int32_t fires;
    };
    // From (10, 10): 512 straight ahead, 768 two cells diagonally, 384 one cell diagonally; a knight's move (640)
    // snaps to the diagonal and so is in reach; two and three cells to the side.
    const Case cases[] = {{12, 10, 1}, {12, 12, 0}, {11, 11, 1}, {12, 11, 1}, {10, 8, 1}, {10, 7, 0}};
    for (const Case& c : cases)
    {
        CMoveable* fighter = Place("Swordsman", m_red, 10, 10, 64, "Blade");
        CMoveable* target = Place("Swordsman", m_blue, c.x, c.y, 0, nullptr);
        auto* blade = fighter->GetActiveWeapon();
        ASSERT_NE(blade, nullptr);
        blade->SetTargetObject(target);
        ASSERT_EQ(blade->GetTarget(), target);
        EXPECT_EQ(blade->Fire(1, 0, 0), c.fires) << c.x << "," << c.y;
        CMissile* missile = OnlyMissile();
        EXPECT_EQ(missile != nullptr, c.fires == 1) << c.x << "," << c.y;
        if (missile != nullptr)
        {
            EXPECT_EQ(missile->GetTargetObject(), target);
            missile->UnregisterNet(0);
        }
        ReleaseUnits();
    }
}

TEST_F(UnitFight, AShotOutsideTheTurningLimitOrAcrossLevelsLandsOnTheGroundWhereTheArcAllows)
{
    const int32_t edge = (CCellLayers::Size - 1) * 256;
    // Flat ground at 0, one raised cell and one cell of water above the ground.
    std::fill(std::begin(CellLayers().height), std::end(CellLayers().height), uint16_t{0});
    CellLayers().height[CellIndex(10, 8)] = 300;
    CellLayers().water[CellIndex(12, 10)] = 700;
    struct Case
    {
        CShort3 fire, aim;
        int32_t facing, aimDirection, limit;
        CShort3 expected;
    };
    const auto at = [](int32_t x, int32_t y, int32_t z) {
        CShort3 p;
        p.SetU(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
        return p;
    };
    const Case cases[] = {
        // Facing north with no turning: an aim to the east lands as far north; the cell's ground is its height.
        {at(2688, 2688, 0), at(3200, 2688, 0), 0, 64, 0, at(2688, 2176, 300)},
        // Facing east: the aim's 100 above the ground adds to the distance; the water is higher than the ground.
        {at(2688, 2688, 0), at(2688, 3200, 100), 64, 128, 0, at(3300, 2688, 700)},
        // An aim half a turn round is clamped to the limit on its side (64 to the west of north).
        {at(2688, 2688, 0), at(2688, 3200, 0), 0, 160, 64, at(2176, 2688, 0)},
        // Beyond the right edge the last cell's start, beyond the left edge 0.
        {at(edge + 100, 2688, 0), at(edge - 412, 2688, 0), 64, 192, 0, at(edge, 2688, 0)},
        {at(100, 2688, 0), at(612, 2688, 0), 192, 64, 0, at(0, 2688, 0)},
        // The aim on level 1 takes that level's floor; the point keeps the fire point's level.
        {at(2688, 2688, 0), at(3200, 2688, (1 << 13) | 2048), 64, 64, 0, at(3200, 2688, 2048)},
    };
    for (const Case& c : cases)
    {
        const CShort3 out = CWeapon::AstrayAimPoint(c.fire, c.aim, c.facing, c.aimDirection, c.limit);
        EXPECT_EQ(out.GetUX(), c.expected.GetUX()) << c.fire.GetUX() << " facing " << c.facing;
        EXPECT_EQ(out.GetUY(), c.expected.GetUY()) << c.fire.GetUX() << " facing " << c.facing;
        EXPECT_EQ(out.GetUZ(), c.expected.GetUZ()) << c.fire.GetUX() << " facing " << c.facing;
    }

    // Fired: a target just outside the bow's arc (limit 40, + 3) is not hit; the shot goes to the ground point.
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 0, "Bow");
    CMoveable* target = Place("Swordsman", m_blue, 14, 10, 0, nullptr);
    archer->SetDirectionRaw(CByte3(static_cast<uint8_t>(64 - 43), 0, 0));
    auto* bow = archer->GetActiveWeapon();
    bow->SetTargetObject(target);
    ASSERT_EQ(bow->Fire(0, 0, 0), 1);
    CMissile* missile = OnlyMissile();
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->GetTargetObject(), nullptr);
    EXPECT_EQ(missile->GetTargetPoint(),
              CWeapon::AstrayAimPoint(archer->GetPosition(), target->GetPosition(), 64 - 43, 64, 40));
    EXPECT_EQ(archer->reloadTicks, 0); // Fire alone neither pays nor reloads
    missile->UnregisterNet(0);
    // Two steps nearer the facing (limit + 1) the shot still counts as aimed.
    archer->SetDirectionRaw(CByte3(static_cast<uint8_t>(64 - 41), 0, 0));
    ASSERT_EQ(bow->FireAndReload(0, 0, 0), 1);
    missile = OnlyMissile();
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->GetTargetObject(), target);
    EXPECT_EQ(archer->reloadTicks, 10);
}

TEST_F(UnitFight, AReloadBonusIsAPercentageOffAndAUnitsOwnBonusComesAfterIt)
{
    // Levels 0 to 3 take 0, 50, 100 and 150 percent off the reload (the bow's 10 ticks).
    LoadExperienceTable(FindRecordByName("Drill0"));
    struct Case
    {
        bool unit;
        int32_t level, own, reload;
    };
    const Case cases[] = {
        {false, 0, 0, 10}, {false, 1, 0, 5}, {false, 2, 0, 0}, {false, 3, 0, 0},  {true, 1, 0, 5},
        {true, 2, 0, 0},   {true, 2, 4, 4},  {true, 3, 4, 0},  {true, 0, -20, 0},
    };
    for (const Case& c : cases)
    {
        CActive* holder = nullptr;
        CWeapon* bow = nullptr;
        if (c.unit)
        {
            CMoveable* unit = Place("Swordsman", m_red, 10, 10, 64, "Bow");
            unit->SetReloadAdd(c.own);
            holder = unit;
            bow = unit->GetActiveWeapon();
        }
        else
        {
            holder = dynamic_cast<CActive*>(CreateGameObject(FindRecordByName("Keep"), m_red, 1, 0));
            ASSERT_NE(holder, nullptr);
            CGeneric* item = CreateObjectOfType(FindRecordByName("Bow"));
            holder->AddEquipment(item, 0);
            item->Release();
            bow = dynamic_cast<CWeapon*>(holder->GetEquipment(0));
        }
        ASSERT_NE(bow, nullptr);
        holder->SetLevel(c.level);
        EXPECT_EQ(bow->GetReloadTicks(), c.reload) << c.unit << " level " << c.level << " own " << c.own;
        if (CMoveable* unit = holder->AsMoveable())
        {
            bow->RestartReload();
            EXPECT_EQ(unit->reloadTicks, c.reload);
        }
        else
        {
            holder->ReleaseHeld(0);
            holder->Release();
        }
        ReleaseUnits();
    }
    LoadExperienceTable(-1);
}

TEST_F(UnitFight, TheSecondaryAttackIsCloseCombatAndTheMuzzleEffectShowsOrRidesOnTheHolder)
{
    struct Case
    {
        const char* weapon;
        int32_t kind, targetX;
        int32_t fires, flashes, ridden;
    };
    const Case cases[] = {
        // The crossbow's own attack (type 3) reaches; its close-combat secondary attack (another kind) does not.
        {"Crossbow", 3, 14, 1, 1, 0},
        {"Crossbow", 1, 14, 0, 0, 0},
        {"Crossbow", 1, 12, 1, 1, 0},
        // The sling has no secondary attack: any kind fires its own; its flash rides on the holder.
        {"Sling", 1, 14, 1, 0, 1},
    };
    const int32_t spark = FindRecordByName("Spark");
    for (const Case& c : cases)
    {
        CMoveable* shooter = Place("Soldier", m_red, 10, 10, 64, c.weapon);
        CMoveable* target = Place("Swordsman", m_blue, c.targetX, 10, 0, nullptr);
        auto* weapon = shooter->GetActiveWeapon();
        ASSERT_NE(weapon, nullptr);
        weapon->SetTargetObject(target);
        EXPECT_EQ(weapon->Fire(c.kind, 14, 0), c.fires) << c.weapon << " kind " << c.kind;
        EXPECT_EQ(EffectsTagged(CWeapon::MuzzleTraceTag), c.flashes) << c.weapon << " kind " << c.kind;
        EXPECT_EQ(shooter->FindEquipmentByType(spark) >= 0, c.ridden == 1) << c.weapon << " kind " << c.kind;
        std::vector<CGeneric*> left;
        objectgrid::Walk(0, 0, CCellLayers::Blocks, CCellLayers::Blocks, false, [&](CGeneric* object) {
            if (dynamic_cast<CMissile*>(object) != nullptr || dynamic_cast<CExpl*>(object) != nullptr)
                left.push_back(object);
        });
        for (CGeneric* object : left)
            object->UnregisterNet(0);
        ReleaseUnits();
    }
}

TEST_F(UnitFight, AWeaponTakesTheTowerUnitWhenItDiesNoLaterThanItsBuilding)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Bow");
    CMoveable* guard = Place("Swordsman", m_blue, 14, 10, 0, nullptr);
    auto* keep = dynamic_cast<CBuilding*>(CreateObjectOfType(FindRecordByName("Keep")));
    ASSERT_NE(keep, nullptr);
    keep->SetTowerUnit(guard);
    const int32_t c = archer->AttackScoreAgainst(keep, 0);
    const int32_t d = archer->AttackScoreAgainst(guard, 0);
    ASSERT_GT(c, 0);
    ASSERT_GT(d, 0);
    ASSERT_LE(100 * std::max(c, d), 65535); // the hit points below fit
    struct Case
    {
        const char* weapon;
        int32_t mode, keepHits, guardHits;
        bool takesGuard;
    };
    const Case cases[] = {
        {"Bow", -1, 100 * c, 10 * d, true},      // the guard falls first
        {"Bow", -1, 10 * c, 100 * d, false},     // the keep falls first
        {"Bow", -1, 50 * c, 50 * d, true},       // together: the guard
        {"Bow", 1, 100 * c, 10 * d, false},      // close combat keeps the building
        {"Longbow", -1, 100 * c, 10 * d, false}, // a weapon that never switches
    };
    for (const Case& k : cases)
    {
        CMoveable* shooter = k.weapon == std::string("Bow") ? archer : Place("Soldier", m_red, 10, 12, 64, k.weapon);
        keep->SetHitPoints(static_cast<uint16_t>(k.keepHits));
        guard->SetHitPoints(static_cast<uint16_t>(k.guardHits));
        CGeneric* chosen = shooter->GetActiveWeapon()->PreferTowerUnit(keep, k.mode);
        EXPECT_EQ(chosen, k.takesGuard ? static_cast<CGeneric*>(guard) : static_cast<CGeneric*>(keep))
            << k.weapon << " mode " << k.mode << " " << k.keepHits << "/" << k.guardHits;
    }
    EXPECT_EQ(archer->GetActiveWeapon()->PreferTowerUnit(guard, -1), guard);
    keep->RemoveTowerUnit();
    EXPECT_EQ(archer->GetActiveWeapon()->PreferTowerUnit(keep, -1), keep);
    keep->Release();
}

TEST_F(UnitFight, TheShotPitchFollowsTheHeightOverTheDistance)
{
    struct Case
    {
        int32_t height, distance;
        uint8_t pitch;
    };
    const Case cases[] = {{0, 300, 0}, {0, 0, 0}, {100, 0, 64}, {-100, 0, 192}, {256, 256, 32}, {-256, 256, 224}};
    for (const Case& c : cases)
        EXPECT_EQ(CWeapon::PitchOf(c.height, c.distance), c.pitch) << c.height << " over " << c.distance;
}

TEST_F(UnitFight, TheWeaponStatisticsReadTheUnitsWeapon)
{
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Bow");
    CMoveable* unarmed = Place("Swordsman", m_blue, 14, 10, 0, nullptr);
    int32_t sum = -1;
    int32_t weaponSum = -1;
    EXPECT_EQ(archer->GetWeaponDamageSum(sum, weaponSum, 1), 1);
    EXPECT_EQ(sum, 10);       // the soldier's own class-0 damage
    EXPECT_EQ(weaponSum, 20); // the arrow's
    uint32_t flags = 99;
    EXPECT_EQ(archer->GetWeaponKind(flags, 0), 2);
    EXPECT_EQ(flags, static_cast<CWeapon*>(archer->weapon)->GetTargetFlags());
    EXPECT_EQ(unarmed->GetWeaponDamageSum(sum, weaponSum, 0), 0);
    EXPECT_EQ(sum + weaponSum, 0);
    EXPECT_EQ(unarmed->GetWeaponKind(flags, 0), 0);
    EXPECT_EQ(flags, 0u);

    // All five classes at once only for an armed unit; a class at 0 stays 0 on a decrease.
    const int32_t delta[CMoveable::DamageKinds] = {5, 0, -3, 70000, 0};
    EXPECT_EQ(archer->AddDamageAddAll(delta), 1);
    EXPECT_EQ(archer->GetDamage(0), 15);
    EXPECT_EQ(archer->GetDamage(2), 0);
    EXPECT_EQ(static_cast<uint16_t>(archer->damageAdd[3]), 65535);
    EXPECT_EQ(unarmed->AddDamageAddAll(delta), 0);
    EXPECT_EQ(unarmed->GetDamage(0), 10);

    // The view range: the sight value (10 here, as is the class-0 damage), or a long-range weapon's reach in buckets when that is farther.
    struct Case
    {
        int32_t rangeAdd;
        bool asleep;
        int32_t view;
    };
    for (const Case& c : {Case{0, false, 10}, Case{30, false, 10}, Case{40, false, 12}, Case{39, false, 12},
                          Case{38, false, 11}, Case{40, true, 1}})
    {
        archer->SetRangeAdd(c.rangeAdd);
        archer->m_dwMoveFlags = c.asleep ? archer->m_dwMoveFlags | CMoveable::MoveAsleep
                                         : archer->m_dwMoveFlags & ~CMoveable::MoveAsleep;
        EXPECT_EQ(archer->GetViewRange(), c.view) << c.rangeAdd << " asleep " << c.asleep;
    }
    unarmed->SetRangeAdd(40);
    EXPECT_EQ(unarmed->GetViewRange(), 10);
}

TEST_F(UnitFight, ADeadPoisonerOrMasterMovesToItsPlayersRecreatedCharacter)
{
    for (const bool character : {true, false})
    {
        // Heroes run no unit script and stay off the map here; they join their player's unit list.
        const auto hero = [this]()
        {
            auto* unit = dynamic_cast<CRPGUnit*>(CreateGameObject(FindRecordByName("Hero"), m_red, 0, 0));
            if (unit == nullptr)
                return unit;
            unit->Setup(0);
            m_red->OnUnitCreated(unit, 1, nullptr);
            m_units.push_back(unit);
            return unit;
        };
        CRPGUnit* fallen = hero();
        CRPGUnit* reborn = hero();
        CMoveable* victim = Place("Swordsman", m_blue, 14, 10, 0, nullptr);
        ASSERT_NE(fallen, nullptr);
        ASSERT_NE(reborn, nullptr);
        const CGuid id = CGuid::FromBytes(kFightScriptId);
        for (CRPGUnit* hero : {fallen, reborn})
        {
            hero->SetPlayerCharacter(character ? 1 : 0);
            hero->GetCharacterData().m_id = id;
        }
        victim->AddPoison(fallen, 30, 3, -1);
        fallen->AddRef();
        victim->master = fallen;
        fallen->KillWithEffect(0);
        ASSERT_FALSE(fallen->IsActive());

        CGeneric* heir = character ? static_cast<CGeneric*>(reborn) : nullptr;
        EXPECT_EQ(victim->StepPoison(), 1);
        ASSERT_EQ(victim->poisonList.size(), 1u);
        EXPECT_EQ(victim->poisonList[0].poisoner, heir) << "character " << character;
        victim->PrepareStep();
        EXPECT_EQ(victim->master, heir) << "character " << character;
        ReleaseUnits();
    }
}

TEST_F(UnitFight, AUnitThatDiesDropsWhatItCarries)
{
    m_red->SetDropSubObjectsOnKill(1);
    struct Case
    {
        const char* type;
        const char* keeps; // the item the unit holds after dropping, or null
    };
    // A death without an animation drops at once; one that plays drops at the action frame and takes the type's
    // default item for the slot again.
    const Case cases[] = {
        {"Sudden", nullptr}, {"Soldier", nullptr}, {"CappedSudden", nullptr}, {"CappedSoldier", "Cap"}};
    int32_t dropped = 0;
    for (const Case& c : cases)
    {
        CMoveable* unit = Place(c.type, m_red, 10, 10, 0, "Helm");
        ASSERT_EQ(unit->GetEquipmentCount(), 1) << c.type;
        unit->KillWithEffect(0);
        // What it holds once it has dropped its items, before it leaves the map.
        const auto dropping = [unit]
        { return unit->IsPlaced() && (unit->m_dwMoveFlags & CMoveable::MoveRemainsPending) == 0; };
        for (int32_t tick = 0; tick < 40 && dropping(); ++tick)
            unit->PrepareStep();
        EXPECT_EQ(ObjectsOfType("Pile"), ++dropped) << c.type;
        if (c.keeps == nullptr)
        {
            EXPECT_EQ(unit->GetEquipmentCount(), 0) << c.type;
        }
        else
        {
            ASSERT_EQ(unit->GetEquipmentCount(), 1) << c.type;
            EXPECT_EQ(unit->GetEquipment(0)->GetTypeId(), FindRecordByName(c.keeps)) << c.type;
        }
        for (int32_t tick = 0; tick < 40 && unit->IsPlaced(); ++tick)
            unit->PrepareStep();
        EXPECT_FALSE(unit->IsPlaced()) << c.type;
        ReleaseUnits();
    }
}

// A script switches its side's drops off: the side's dead leave their equipment nowhere on the map.
TEST_F(UnitFight, ASideWhoseScriptSwitchedDropsOffLeavesNoEquipment)
{
    BindScriptNatives();
    CNativeTable& table = CNativeTable::Instance();
    const int32_t index = table.Find("ScriptPlayer", "SetDropSubObjectsOnKill", "int");
    ASSERT_GE(index, 0);
    std::vector<uint32_t> words{CScriptHandles::Global().HandleOf(m_red), 0};
    table.Call({index, words.data(), static_cast<int32_t>(words.size()), nullptr, nullptr});
    ASSERT_EQ(m_red->GetDropSubObjectsOnKill(), 0);
    for (const char* type : {"Sudden", "Soldier"})
    {
        CMoveable* unit = Place(type, m_red, 10, 10, 0, "Helm");
        unit->KillWithEffect(0);
        for (int32_t tick = 0; tick < 40 && unit->IsPlaced(); ++tick)
            unit->PrepareStep();
        EXPECT_FALSE(unit->IsPlaced()) << type;
        EXPECT_EQ(ObjectsOfType("Pile"), 0) << type;
        ReleaseUnits();
    }
}

TEST_F(UnitFight, TheDefaultUnitScriptTurnsAnAttackToTheNearestEnemyInReach)
{
    // The archer keeps the default unit script its creation gave it.
    CMoveable* archer = Place("Soldier", m_red, 10, 10, 64, "Bow", false);
    CMoveable* first = Place("Swordsman", m_blue, 13, 10, 0, nullptr);
    CMoveable* near = Place("Swordsman", m_blue, 14, 11, 0, nullptr);
    CMoveable* far = Place("Swordsman", m_blue, 30, 10, 0, nullptr);
    // The red side sees all three.
    for (CMoveable* target : {first, near, far})
    {
        target->SetHitPoints(60000);
        target->SetPlayerMask(static_cast<uint16_t>(target->GetPlayerMask() | m_red->GetIff()));
    }
    ASSERT_EQ(archer->BeginAttackObject(first, -1), 1);
    const auto runUntilReady = [&]()
    {
        for (int32_t tick = 0; tick < 40 && archer->GetState() != CMoveable::StateIdle; ++tick)
        {
            archer->reloadTicks = std::max(archer->reloadTicks - 1, 0);
            AttackTick(archer);
            if (archer->GetState() == CMoveable::StateAttackReload)
                return;
        }
    };
    runUntilReady();
    ASSERT_EQ(archer->GetState(), CMoveable::StateAttackReload);
    first->UnregisterNet(0);
    for (int32_t tick = 0; tick < 40 && archer->attackTarget == first; ++tick)
    {
        archer->reloadTicks = 0;
        AttackTick(archer);
    }
    // The script named the nearest enemy in reach; the one out of reach is left alone.
    EXPECT_EQ(archer->attackTarget, near);
    EXPECT_GE(archer->GetState(), CMoveable::StateAttackFirst);
    EXPECT_LE(archer->GetState(), CMoveable::StateAttackReload);
    const int32_t missiles = Missiles();
    runUntilReady();
    AttackTick(archer);
    EXPECT_GT(Missiles(), missiles);

    // Nobody left in reach: the script names no one and the attack ends.
    near->UnregisterNet(0);
    for (int32_t tick = 0; tick < 60 && archer->GetState() != CMoveable::StateIdle; ++tick)
    {
        archer->reloadTicks = 0;
        AttackTick(archer);
    }
    EXPECT_EQ(archer->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(archer->attackTarget, nullptr);
}


TEST_F(UnitFight, ALevelUpShowsItsEffectAndPlaysItsAnimationOrKeepsItForTheEndOfTheAttack)
{
    CParRecord* type = CParamDatabase::Instance().GetRecord(FindRecordByName("Veteran"));
    ASSERT_NE(type, nullptr);
    type->StoreId(CMoveable::FieldLevelUpEffect, FindRecordByName("Glint1"));
    auto* veteran = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Veteran"), m_red, 0, 0));
    ASSERT_NE(veteran, nullptr);
    veteran->Setup(0);
    m_units.push_back(veteran);

    // Idle: the effect of the level below the new one, animation 74 + 3, and the special-animation state.
    veteran->SetExperienceLevel(2);
    veteran->PlayLevelUpEffect();
    EXPECT_EQ(ObjectsOfType("Glint2"), 1);
    EXPECT_EQ(veteran->GetState(), CMoveable::StateAnimationToIdle);
    EXPECT_NE(veteran->GetFlags() & CMoveable::FlagSpecialAnimation, 0u);

    // Busy: animation and effect wait for the weapon to be lowered.
    veteran->SetStateQuiet(CMoveable::StateAttackAim);
    veteran->PlayLevelUpEffect();
    EXPECT_EQ(veteran->pendingSpecialAnim, 3);
    EXPECT_EQ(ObjectsOfType("Glint2"), 1);
    veteran->SetStateQuiet(CMoveable::StateAttackLast);
    veteran->m_wAnimLast = veteran->GetAnimFrame(0);
    AttackTick(veteran);
    EXPECT_EQ(ObjectsOfType("Glint2"), 2);
    EXPECT_EQ(veteran->pendingSpecialAnim, -1);
    EXPECT_EQ(veteran->GetState(), CMoveable::StateAnimationToIdle);

    // Beyond its category's entries the named type itself; animation 15 shows the effect alone.
    type->StoreId(CMoveable::FieldLevelUpAnimation, CMoveable::LevelUpEffectOnly);
    veteran->SetStateQuiet(CMoveable::StateIdle);
    veteran->SetExperienceLevel(5);
    veteran->PlayLevelUpEffect();
    EXPECT_EQ(ObjectsOfType("Glint1"), 1);
    EXPECT_EQ(veteran->GetState(), CMoveable::StateIdle);
}

// Experience that raises a unit's level shows its level-up (animation and effect as above); builders and harvesters
// keep words of their own where the level-up words lie, so whatever those hold shows nothing.
TEST_F(UnitFight, ExperienceThatRaisesALevelShowsTheLevelUp)
{
    // Level 1 needs 5 points, level 2 50.
    LoadExperienceTable(FindRecordByName("Rank0"));
    CParamDatabase& database = CParamDatabase::Instance();
    database.GetRecord(FindRecordByName("Veteran"))->StoreId(CMoveable::FieldLevelUpEffect, FindRecordByName("Glint1"));
    database.GetRecord(FindRecordByName("Drillmaster"))
        ->StoreId(CMoveable::FieldLevelUpEffect, FindRecordByName("Glint1"));
    // A harvester's resolved link: an id whose low four bits would name animation 74 + 2.
    database.GetRecord(FindRecordByName("Reaper"))->StoreId(CMoveable::FieldLevelUpAnimation, FindRecordByName("Glint3"));
    struct Case
    {
        const char* type;
        int32_t points;
        int32_t level;
        bool shows;
    };
    const Case cases[] = {
        {"Veteran", 5, 1, true},      // the effect of level 1, animation 74 + 3
        {"Veteran", 4, 0, false},     // no new level
        {"Soldier", 5, 1, false},     // a plain unit's record ends before the level-up words
        {"Drillmaster", 5, 1, false}, // the builder's own words
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " +" + std::to_string(c.points));
        CMoveable* unit = Place(c.type, m_red, 10, 10, 0, nullptr, false);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(unit->GetState(), CMoveable::StateIdle);
        const int32_t effects = ObjectsOfType("Glint1");
        EXPECT_EQ(static_cast<CActive*>(unit)->AddExperience(c.points, 0), c.level);
        EXPECT_EQ(ObjectsOfType("Glint1") - effects, c.shows ? 1 : 0);
        EXPECT_EQ(unit->GetState(), c.shows ? int32_t{CMoveable::StateAnimationToIdle} : int32_t{CMoveable::StateIdle});
        EXPECT_EQ((unit->GetFlags() & CMoveable::FlagSpecialAnimation) != 0, c.shows);
        ReleaseUnits();
    }
    // The harvester's own link, resolved there, shows nothing either.
    auto* reaper = dynamic_cast<CMoveable*>(CreateObjectOfType(FindRecordByName("Reaper")));
    ASSERT_NE(reaper, nullptr);
    ASSERT_EQ(reaper->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(static_cast<CActive*>(reaper)->AddExperience(5, 0), 1);
    EXPECT_EQ(reaper->GetState(), CMoveable::StateIdle);
    EXPECT_EQ(reaper->pendingSpecialAnim, -1);
    reaper->Release();
    LoadExperienceTable(-1);
}

namespace
{

// A unit standing as an obstacle (as buildings do) that counts the units it guided that left for good.
class CGuidingUnit : public CMoveable
{
public:
    bool IsObstacle(int32_t) override { return true; }
    void OnGuidedUnitLeaves(CGeneric*) override { ++told; }
    int32_t told = 0;
};

} // namespace

TEST_F(UnitFight, AGuidedUnitThatDiesTellsItsGuide)
{
    auto* guide = new CGuidingUnit();
    ASSERT_EQ(guide->InitFromType(FindRecordByName("Swordsman")), 1);
    guide->SetPlayer(m_blue);
    guide->Setup(0);
    ASSERT_EQ(guide->CreatePos(11, 10, 0, 0, 0, 0), 1);
    m_units.push_back(guide);
    // The route heads east, toward the guide (flag A), or away from it (the guide then stands behind).
    struct Case
    {
        uint64_t route;
        bool guided;
        int32_t told;
    };
    for (const Case& c : {Case{unitroute::Make({1}, unitroute::FlagA), true, 1},
                          Case{unitroute::Make({3}), true, 1}, Case{unitroute::Make({3}, unitroute::FlagA), true, 0},
                          Case{unitroute::Make({1}, unitroute::FlagA), false, 0}})
    {
        guide->told = 0;
        CMoveable* unit = Place("Sudden", m_red, 10, 10, 64, nullptr);
        unit->m_route = c.route;
        if (c.guided)
            unit->m_dwMoveFlags |= CMoveable::MoveGuided;
        unit->KillWithEffect(0);
        EXPECT_EQ(guide->told, c.told) << "route head " << unitroute::Head(c.route) << " guided " << c.guided;
        EXPECT_FALSE(unit->IsPlaced());
    }
}

TEST_F(UnitFight, AServantsKillGoesToItsLiveMaster)
{
    CMoveable* servant = Place("Swordsman", m_red, 10, 10, 0, nullptr);
    CMoveable* master = Place("Soldier", m_red, 11, 10, 0, nullptr);
    CMoveable* prize = Place("Prize", m_blue, 14, 10, 0, nullptr);
    master->AddRef();
    servant->master = master;
    servant->HitSucs(prize);
    EXPECT_EQ(master->GetExperiencePoints(), 5);
    EXPECT_EQ(servant->GetExperiencePoints(), 0);
    // A dead master takes nothing: the servant keeps its own kill.
    master->KillWithEffect(0);
    servant->HitSucs(prize);
    EXPECT_EQ(master->GetExperiencePoints(), 5);
    EXPECT_EQ(servant->GetExperiencePoints(), 5);
}

// ---- Targeting ----

namespace
{

// A point of a cell's centre at a height on level 0.
CShort3 CellPoint(int32_t x, int32_t y, int32_t height)
{
    CShort3 point;
    point.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), static_cast<uint16_t>(height));
    return point;
}

} // namespace

TEST_F(UnitFight, WhatStandsInTheWayBlocksEachFireModeByItsOwnRules)
{
    struct Case
    {
        const char* weapon;
        const char* between; // type standing at (13, 10); null: nothing
        bool friendly;       // a unit between belongs to the shooter's side
        int32_t result, animation;
    };
    // Shooter at (10, 10) facing the target at (16, 10), six cells away.
    const Case cases[] = {
        {"Musket", nullptr, false, CWeapon::CheckReady, CWeapon::AnimKind1},
        {"Musket", "Wall", false, CWeapon::CheckBlocked, 0},
        {"Musket", "Screen", false, CWeapon::CheckReady, CWeapon::AnimKind1},    // lets shots through
        {"Musket", "Swordsman", true, CWeapon::CheckReady, CWeapon::AnimKind1},  // units never block the line
        {"Musket", "Swordsman", false, CWeapon::CheckReady, CWeapon::AnimKind1},
        {"Thrower", "LowWall", false, CWeapon::CheckReady, CWeapon::AnimThrowLong}, // over it in an arc
        {"Thrower", "Wall", false, CWeapon::CheckBlocked, 0},
        {"Mortar", "LowWall", false, CWeapon::CheckReady, CWeapon::AnimKinds4To7},
        {"Mortar", "Wall", false, CWeapon::CheckReady, CWeapon::AnimKinds4To7}, // straight up and down
    };
    for (const Case& c : cases)
    {
        CMoveable* shooter = Place("Swordsman", m_red, 10, 10, 64, c.weapon);
        CMoveable* target = Place("Soldier", m_blue, 16, 10, 0, nullptr);
        if (c.between != nullptr && std::string(c.between) == "Swordsman")
            Place("Swordsman", c.friendly ? m_red : m_blue, 13, 10, 0, nullptr);
        else if (c.between != nullptr)
            PlaceObject(c.between, nullptr, 13, 10);
        CWeapon* weapon = shooter->GetActiveWeapon();
        ASSERT_NE(weapon, nullptr);
        int32_t part = -1;
        int32_t animation = -1;
        const int32_t result = weapon->CanAttackObject(target, part, animation, weapon->GetFireMode(),
                                                       weapon->GetAttackType(), 0, 0);
        EXPECT_EQ(result, c.result) << c.weapon << " past " << (c.between != nullptr ? c.between : "nothing");
        if (result == CWeapon::CheckReady)
        {
            EXPECT_EQ(animation, c.animation) << c.weapon;
        }
        EXPECT_EQ(part, 0);
        ReleaseUnits();
    }
}

TEST_F(UnitFight, TheChecksAnswerRangeWindowsTurningAndTowers)
{
    struct Case
    {
        const char* weapon;
        int32_t x, y;
        uint8_t facing;
        int32_t onTower; // 1 the target, 2 the shooter stands on a tower
        int32_t result, animation;
    };
    const Case cases[] = {
        // Thrown shots: the short window wins where the middle one also fits; between the middle and the long
        // window the target is too close; beyond the range nothing.
        {"Thrower", 11, 10, 64, 0, CWeapon::CheckReady, CWeapon::AnimThrowShort},
        {"Thrower", 12, 10, 64, 0, CWeapon::CheckReady, CWeapon::AnimThrowShort},
        {"Thrower", 13, 10, 64, 0, CWeapon::CheckReady, CWeapon::AnimThrowMiddle},
        {"Thrower", 14, 10, 64, 0, CWeapon::CheckTooClose, 0},
        {"Thrower", 15, 10, 64, 0, CWeapon::CheckReady, CWeapon::AnimThrowLong},
        {"Thrower", 19, 10, 64, 0, CWeapon::CheckOutOfReach, 0},
        // Facing away: in reach, but the holder must turn.
        {"Thrower", 15, 10, 192, 0, CWeapon::CheckMustTurn, CWeapon::AnimThrowLong},
        // Close combat checks one step short of the blow: one cell straight and one diagonally.
        {"Blade", 11, 10, 64, 0, CWeapon::CheckReady, CWeapon::AnimKind1},
        {"Blade", 11, 11, 64, 0, CWeapon::CheckReady, CWeapon::AnimKind1},
        {"Blade", 12, 10, 64, 0, CWeapon::CheckOutOfReach, 0},
        {"Blade", 11, 10, 64, 1, CWeapon::CheckOutOfReach, 0},
        {"Blade", 11, 10, 64, 2, CWeapon::CheckOutOfReach, 0},
    };
    for (const Case& c : cases)
    {
        CMoveable* shooter = Place("Swordsman", m_red, 10, 10, c.facing, c.weapon);
        CMoveable* target = Place("Soldier", m_blue, c.x, c.y, 0, nullptr);
        (c.onTower == 1 ? target : shooter)->m_dwMoveFlags |= c.onTower != 0 ? CMoveable::MoveTowerUnit : 0;
        CWeapon* weapon = shooter->GetActiveWeapon();
        ASSERT_NE(weapon, nullptr);
        int32_t part = 0;
        int32_t animation = 0;
        const int32_t result = weapon->CanAttackObject(target, part, animation, weapon->GetFireMode(),
                                                       weapon->GetAttackType(), 0, 0);
        EXPECT_EQ(result, c.result) << c.weapon << " at " << c.x << "," << c.y << " tower " << c.onTower;
        if (result == CWeapon::CheckReady || result == CWeapon::CheckMustTurn)
        {
            EXPECT_EQ(animation, c.animation) << c.weapon << " at " << c.x << "," << c.y;
        }
        target->m_dwMoveFlags &= ~CMoveable::MoveTowerUnit;
        shooter->m_dwMoveFlags &= ~CMoveable::MoveTowerUnit;
        ReleaseUnits();
    }
}

TEST_F(UnitFight, ATargetThatHardlyMovesIsReadyWithoutAPathTestAndTheCacheHoldsUntilReset)
{
    CMoveable* shooter = Place("Swordsman", m_red, 10, 10, 64, "Musket");
    CMoveable* target = Place("Soldier", m_blue, 16, 10, 0, nullptr);
    CWeapon* weapon = shooter->GetActiveWeapon();
    ASSERT_NE(weapon, nullptr);
    weapon->SetTargetObject(target);
    ASSERT_EQ(weapon->GetTarget(), target);
    // A wall comes between: the target has not moved, so the check answers without looking.
    PlaceObject("Wall", nullptr, 13, 10);
    int32_t kind = 0;
    int32_t animation = 0;
    EXPECT_EQ(weapon->CheckTarget(kind, animation, 0, 0), CWeapon::CheckReady);
    EXPECT_EQ(kind, 1);
    const auto moveBy = [&](int32_t dx)
    {
        CShort3 at = target->GetPosition();
        at.SetU(static_cast<uint16_t>(at.GetUX() + dx), at.GetUY(), at.GetUZ());
        target->SetPosition(at, target->GetDirection(), CMapObject::PositionEnter | CMapObject::PositionLeave);
    };
    moveBy(63);
    EXPECT_EQ(weapon->CheckTarget(kind, animation, 0, 0), CWeapon::CheckReady);
    moveBy(1);
    EXPECT_EQ(weapon->CheckTarget(kind, animation, 0, 0), CWeapon::CheckBlocked);
    // Back within 64 of where the last successful check saw it: ready again without looking.
    moveBy(-64);
    EXPECT_EQ(weapon->CheckTarget(kind, animation, 0, 0), CWeapon::CheckReady);
    weapon->ResetAim();
    EXPECT_EQ(weapon->CheckTarget(kind, animation, 0, 0), CWeapon::CheckBlocked);
    // A target the holder's side cannot see is refused before anything else.
    target->SetSeenMask(0);
    weapon->ResetAim();
    EXPECT_EQ(weapon->CheckTarget(kind, animation, 0, 0), CWeapon::CheckOutOfReach);
    ReleaseUnits();

    // The cache answers again while nothing it compares has changed, a wall come between or not.
    shooter = Place("Swordsman", m_red, 10, 10, 64, "Musket");
    target = Place("Soldier", m_blue, 16, 10, 0, nullptr);
    weapon = shooter->GetActiveWeapon();
    EXPECT_EQ(weapon->CanAttackObject(target, 0), CWeapon::CheckReady);
    PlaceObject("Wall", nullptr, 13, 10);
    EXPECT_EQ(weapon->CanAttackObject(target, 0), CWeapon::CheckReady);
    weapon->ResetAim();
    EXPECT_EQ(weapon->CanAttackObject(target, 0), CWeapon::CheckBlocked);
}

TEST_F(UnitFight, APointLineOfFireCountsWithin255OfTheAimPointAndAnImpossibleArcIsBlocked)
{
    CMoveable* shooter = Place("Swordsman", m_red, 10, 10, 64, "Musket");
    PlaceObject("Wall", nullptr, 13, 10);
    CWeapon* musket = shooter->GetActiveWeapon();
    ASSERT_NE(musket, nullptr);
    // Samples every 64 from x 2688: the first in the wall's cell is at 3328, so the line stops at 3264.
    const CShort3 from = CellPoint(10, 10, 0);
    CShort3 aim = from;
    aim.SetU(3264 + 255, from.GetUY(), 0);
    EXPECT_EQ(musket->CheckLinePath(nullptr, aim, from), 1);
    aim.SetU(3264 + 256, from.GetUY(), 0);
    EXPECT_EQ(musket->CheckLinePath(nullptr, aim, from), 0);
    CShort3 end;
    CRefPtr<CGeneric> first;
    int32_t length = 0;
    EXPECT_EQ(musket->TraceLineOfFire(from, aim, nullptr, end, first, length, 0), 0);
    EXPECT_EQ(end.GetUX(), 3264);
    EXPECT_EQ(length, 3520 - 2688);
    EXPECT_NE(first.Get(), nullptr);

    // Straight up and then straight down onto a point below: half a turn between the arc and the line.
    CMoveable* gunner = Place("Swordsman", m_red, 20, 20, 64, "Mortar");
    CWeapon* mortar = gunner->GetActiveWeapon();
    ASSERT_NE(mortar, nullptr);
    EXPECT_EQ(mortar->CheckLowArcPath(nullptr, CellPoint(20, 20, 0), CellPoint(20, 20, 1000)), 0);
    EXPECT_EQ(mortar->CheckLowArcPath(nullptr, CellPoint(24, 20, 0), CellPoint(20, 20, 0)), 1);
}

TEST_F(UnitFight, ALineShotPassesAnEnemyBuildingToItsTargetButNotAFriendlyOneToAPoint)
{
    struct Case
    {
        bool friendlyFort, pointTarget;
        int32_t fires;
    };
    const Case cases[] = {{true, true, 0}, {false, false, 1}, {false, true, 1}, {true, false, 0}};
    // Flat ground at the height the fighters stand at, so a point shot flies level.
    std::fill(std::begin(CellLayers().height), std::end(CellLayers().height), 0);
    for (const Case& c : cases)
    {
        CMoveable* shooter = Place("Swordsman", m_red, 10, 10, 64, "Musket");
        CMoveable* target = Place("Soldier", m_blue, 16, 10, 0, nullptr);
        CMapObject* fort = PlaceObject("Fort", c.friendlyFort ? m_red : m_blue, 13, 10);
        {
            CRefPtr<CMapObject> probe;
            EXPECT_EQ(CWeapon::TestShotPoint(CellPoint(13, 10, 10), probe, nullptr), CWeapon::ShotPointObject);
            EXPECT_EQ(probe.Get(), fort);
        }
        CWeapon* weapon = shooter->GetActiveWeapon();
        ASSERT_NE(weapon, nullptr);
        int32_t hint = 0;
        if (c.pointTarget)
            weapon->AimAtPoint(16, 10, 0, hint);
        else
            weapon->SetTargetObject(target);
        EXPECT_EQ(weapon->Fire(1, 0, 0), c.fires) << c.friendlyFort << c.pointTarget;
        CMissile* missile = OnlyMissile();
        EXPECT_EQ(missile != nullptr, c.fires == 1);
        if (missile != nullptr)
        {
            // The building in the way takes the target's place.
            EXPECT_EQ(missile->GetTargetObject(), fort);
            missile->UnregisterNet(0);
        }
        ReleaseUnits();
    }
}

TEST_F(UnitFight, AThrowerShootsOverALowWallAndStopsAtAHighOneTheSameWayEveryRun)
{
    const auto duel = [this](const char* wall)
    {
        DuelResult result;
        testsupport::TraceCapture trace;
        SetNetTraceSwitch(5, 1);
        SetNetTraceOffline(1);
        RandomTrace().clear();
        SeedGameRandom(11);
        CGame::SetGameTick(100);
        CMoveable* thrower = Place("Swordsman", m_red, 10, 10, 64, "Lobber");
        CMoveable* victim = Place("Soldier", m_blue, 13, 10, 0, nullptr);
        PlaceObject(wall, nullptr, 11, 10);
        victim->AddRef();
        // A wall too high for the arc refuses the attack from the start.
        EXPECT_EQ(thrower->BeginAttackObject(victim, -1), std::string(wall) == "LowWall" ? 1 : 0);
        for (int32_t tick = 0; tick < 200 && victim->IsPlaced(); ++tick)
        {
            CGame::SetGameTick(CGame::GetGameTick() + 1);
            m_world->Step(0);
            result.ticks = tick + 1;
        }
        victim->Release();
        for (const std::string& line : trace.Channel(5))
        {
            if (line.rfind("M:Hit:", 0) == 0)
                result.hits.push_back(line);
        }
        for (const std::string& draw : RandomTrace())
        {
            if (draw[0] == '1' || draw[0] == '3')
                result.draws.push_back(draw);
        }
        ReleaseUnits();
        return result;
    };
    const DuelResult over = duel("LowWall");
    EXPECT_EQ(over.hits.size(), 9u);
    const DuelResult again = duel("LowWall");
    EXPECT_EQ(over.hits, again.hits);
    EXPECT_EQ(over.draws, again.draws);
    EXPECT_EQ(over.ticks, again.ticks);
    const DuelResult stopped = duel("Wall");
    EXPECT_TRUE(stopped.hits.empty());
}

TEST_F(UnitFight, AWeaponAttachedToItsHolderFiresFromItsOwnMeshAndOthersFromTheHolders)
{
    CMoveable* mage = Place("Mage", m_red, 10, 10, 64, nullptr);
    auto* wand = dynamic_cast<CWeapon*>(CreateObjectOfType(FindRecordByName("Wand")));
    ASSERT_NE(wand, nullptr);
    CShort3 at;
    CByte3 direction;
    // Carried like any weapon: the holder's own fire point (none in this mesh).
    mage->AddEquipment(wand, 0);
    wand->GetFirePoint(3, at, direction);
    EXPECT_EQ(at, mage->GetPosition());
    mage->RemoveEquipment(wand);
    // Attached: its own point, turned with the holder's facing (64: what lies ahead on x goes to y).
    wand->AttachTo(mage);
    ASSERT_NE(wand->GetTargetFlags() & CWeapon::AttachedWeapon, 0);
    wand->GetFirePoint(3, at, direction);
    const CShort3& base = mage->GetPosition();
    EXPECT_EQ(at.GetUX(), base.GetUX());
    EXPECT_EQ(at.GetUY(), base.GetUY() + 10);
    EXPECT_EQ(at.GetUZ(), base.GetUZ() + 50);
    EXPECT_EQ(direction.x, 64);
    wand->ReleaseHeld(0);
    wand->Release();
}

TEST_F(UnitFight, ABowmanBehindAWallGapShootsThroughItOrArcsOverALowWallButNotAHighOne)
{
    struct Case
    {
        const char* wall;
        int32_t victimY; // 10: straight through the gap at (11, 10); 12: across the wall at (11, 11)
        int32_t begins;
        size_t hits;
    };
    const Case cases[] = {{"LowWall", 12, 1, 9}, {"Wall", 12, 0, 0}, {"Wall", 10, 1, 9}};
    const auto duel = [this](const Case& c)
    {
        DuelResult result;
        testsupport::TraceCapture trace;
        SetNetTraceSwitch(5, 1);
        SetNetTraceOffline(1);
        RandomTrace().clear();
        SetNetTraceSwitch(6, 1);
        SeedGameRandom(11);
        CGame::SetGameTick(100);
        CMoveable* bowman = Place("Swordsman", m_red, 10, 10, 64, "Warbow");
        CMoveable* victim = Place("Soldier", m_blue, 15, c.victimY, 0, nullptr);
        for (const int32_t y : {8, 9, 11, 12})
            PlaceObject(c.wall, nullptr, 11, y);
        CWeapon* bow = bowman->GetActiveWeapon();
        EXPECT_NE(bow, nullptr);
        int32_t part = 0;
        int32_t animation = 0;
        const int32_t check = bow->CanAttackObject(victim, part, animation, 3, 3, 0, 0);
        EXPECT_EQ(check, c.begins != 0 ? CWeapon::CheckReady : CWeapon::CheckBlocked) << c.wall << c.victimY;
        if (check == CWeapon::CheckReady)
        {
            EXPECT_EQ(animation, CWeapon::AnimThrowLong);
        }
        victim->AddRef();
        EXPECT_EQ(bowman->BeginAttackObject(victim, -1), c.begins) << c.wall << c.victimY;
        for (int32_t tick = 0; tick < 250 && victim->IsPlaced(); ++tick)
        {
            CGame::SetGameTick(CGame::GetGameTick() + 1);
            m_world->Step(0);
            result.ticks = tick + 1;
        }
        victim->Release();
        for (const std::string& line : trace.Channel(5))
        {
            if (line.rfind("M:Hit:", 0) == 0)
                result.hits.push_back(line);
        }
        for (const std::string& draw : RandomTrace())
        {
            if (draw[0] == '1' || draw[0] == '3')
                result.draws.push_back(draw);
        }
        // Each shot makes a muzzle flash at the bow.
        for (const std::string& line : trace.Channel(6))
            result.remains = result.remains || line.rfind("CEx: 2659 ", 0) == 0;
        SetNetTraceSwitch(6, 0);
        ReleaseUnits();
        return result;
    };
    for (const Case& c : cases)
    {
        const DuelResult first = duel(c);
        EXPECT_EQ(first.hits.size(), c.hits) << c.wall << c.victimY;
        EXPECT_EQ(first.remains, c.hits != 0) << c.wall << c.victimY;
        const DuelResult second = duel(c);
        EXPECT_EQ(first.hits, second.hits);
        EXPECT_EQ(first.draws, second.draws);
        EXPECT_EQ(first.ticks, second.ticks);
    }
}

TEST_F(UnitFight, AShotAtABuildingAimsAtItsNearestHitPointWhichNamesThePartHit)
{
    struct Case
    {
        const char* weapon;
        int32_t x, y;
        uint8_t facing;
    };
    // The bastion stands at (14, 14); its four hit points lie 200 off its centre, one towards each shooter. A blow
    // aims at the nearest point of the footprint and names part 0.
    const Case cases[] = {
        {"Bow", 10, 14, 64}, {"Bow", 18, 14, 192}, {"Bow", 14, 10, 128}, {"Bow", 14, 18, 0}, {"Blade", 13, 14, 64},
    };
    std::vector<int32_t> parts;
    for (const Case& c : cases)
    {
        CMoveable* shooter = Place("Swordsman", m_red, c.x, c.y, c.facing, c.weapon);
        auto* bastion = dynamic_cast<CBuilding*>(PlaceObject("Bastion", m_blue, 14, 14));
        ASSERT_NE(bastion, nullptr);
        bastion->SetSeenMask(0xFFFF);
        CWeapon* weapon = shooter->GetActiveWeapon();
        ASSERT_NE(weapon, nullptr);
        // The nearest of the four aim points (octagonal distance).
        const CShort3& from = shooter->GetPosition();
        int32_t nearest = -1;
        int32_t best = 0;
        CShort3 bestPoint;
        for (int32_t n = 0; n < CBuilding::HitSlots; ++n)
        {
            CShort3 point;
            bastion->GetTargetPoint(n, 2, 0, point);
            EXPECT_EQ(point.GetUZ(), bastion->GetPosition().GetUZ() + 100);
            const int32_t dx = std::abs(static_cast<int32_t>(point.GetUX()) - from.GetUX());
            const int32_t dy = std::abs(static_cast<int32_t>(point.GetUY()) - from.GetUY());
            const int32_t d = std::max(dx, dy) + std::min(dx, dy) / 2;
            if (nearest < 0 || d < best)
            {
                nearest = n;
                best = d;
                bestPoint = point;
            }
        }
        int32_t part = -1;
        int32_t animation = 0;
        EXPECT_EQ(
            weapon->CanAttackObject(bastion, part, animation, weapon->GetFireMode(), weapon->GetAttackType(), 0, 0),
            CWeapon::CheckReady)
            << c.weapon << " from " << c.x << "," << c.y;
        if (weapon->GetFireMode() == 1)
        {
            EXPECT_EQ(part, 0);
        }
        else
        {
            EXPECT_EQ(part, nearest) << c.x << "," << c.y;
            EXPECT_EQ(best, 4 * 256 - 200);
            CShort3 hit;
            int32_t distance = 0;
            EXPECT_EQ(bastion->GetHitPoint(from, 2, 0, hit, distance), nearest);
            EXPECT_EQ(hit, bestPoint);
            EXPECT_EQ(distance, best);
            parts.push_back(part);
        }
        ReleaseUnits();
    }
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(UnitFight, TwoUnitsShotDeadInTheSameTickAreLetGoByEveryHolder)
{
    // Two archers fire at two weak soldiers at once: both die in the same tick, and once they have left the map
    // nothing holds them but the test (no reference is left behind by the shots, the attacks or the deaths).
    CMoveable* archers[2] = {Place("Swordsman", m_red, 10, 10, 64, "Bow"), Place("Swordsman", m_red, 10, 14, 64, "Bow")};
    CMoveable* victims[2] = {Place("Soldier", m_blue, 13, 10, 0, nullptr), Place("Soldier", m_blue, 13, 14, 0, nullptr)};
    uint32_t goneAt[2] = {0, 0};
    for (int32_t i = 0; i < 2; ++i)
    {
        victims[i]->AddRef();
        victims[i]->SetHitPoints(5);
        EXPECT_EQ(archers[i]->BeginAttackObject(victims[i], -1), 1);
    }
    for (int32_t tick = 0; tick < 400 && (victims[0]->IsActive() || victims[1]->IsActive()); ++tick)
    {
        CGame::SetGameTick(CGame::GetGameTick() + 1);
        m_world->Step(0);
        for (int32_t i = 0; i < 2; ++i)
        {
            if (goneAt[i] == 0 && !victims[i]->IsActive())
                goneAt[i] = CGame::GetGameTick();
        }
    }
    ASSERT_NE(goneAt[0], 0u);
    EXPECT_EQ(goneAt[0], goneAt[1]) << "the two shots kill in the same tick";
    // The death animations play out, the archers look for new targets.
    for (int32_t tick = 0; tick < 100; ++tick)
    {
        CGame::SetGameTick(CGame::GetGameTick() + 1);
        m_world->Step(0);
    }
    for (CMoveable* victim : victims)
    {
        EXPECT_FALSE(victim->IsPlaced());
        // The test's unit list and the reference taken above.
        EXPECT_EQ(victim->GetRefCount(), 2);
        victim->Release();
    }
}

TEST_F(UnitFight, TwoFightersAimingAtEachOtherLetEachOtherGoWhenTheyLeaveTheWorld)
{
    // Each blade holds the other fighter as its target and each fighter its blade: once both have left the world
    // (as when they die), neither may keep the other alive through its weapon.
    CMoveable* red = Place("Swordsman", m_red, 10, 10, 64, "Blade");
    CMoveable* blue = Place("Swordsman", m_blue, 11, 10, 192, "Blade");
    CWeapon* blades[2] = {red->GetActiveWeapon(), blue->GetActiveWeapon()};
    ASSERT_NE(blades[0], nullptr);
    ASSERT_NE(blades[1], nullptr);
    blades[0]->SetTargetObject(blue);
    blades[1]->SetTargetObject(red);
    ASSERT_EQ(blades[0]->GetTarget(), blue);
    for (CWeapon* blade : blades)
        blade->AddRef();
    red->UnregisterNet(0);
    blue->UnregisterNet(0);
    for (CWeapon* blade : blades)
    {
        EXPECT_EQ(blade->GetTarget(), nullptr);
        blade->Release();
    }
    for (CMoveable* fighter : {red, blue})
    {
        EXPECT_EQ(fighter->GetActiveWeapon(), nullptr);
        // The test's unit list alone.
        EXPECT_EQ(fighter->GetRefCount(), 1);
    }
}
