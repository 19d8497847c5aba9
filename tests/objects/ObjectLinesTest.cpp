/*
 * Tests the text lines that describe placed objects: reading a line makes an object and puts it on
 * the current world's map, and writing turns an object back into its line. The first word tells
 * bridges, corners or edges and buildings from plain lines, and a list after # adds equipment or a
 * merchant's wares. Cells in a line are relative to an origin, which is added on reading and taken
 * off on writing. The set-up provides the types, world slot 0 and human player 1, and the lines
 * depend on all three.
 */
#include "objects/ObjectLines.h"

#include "objects/CBuilding.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CShopUnit.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Field 23 holds the full hit points that the percentages in the lines refer to, such as 200 for
// the Knight and 1000 for the Keep. Field 62 names the Knight's default equipment, the Sword.
// Field 33 differs between Bridge, Corner and Rock, which share a class but are written in three
// different forms.
constexpr const char* kLineTypes = R"(
category race 1 type 1
record "Knight" size 92 @0 0x111 @1 "M1" @23 200 @51 1 @52 1 @62 "Sword"
category type 4
record "Keep" size 125 @0 0x10111 @1 "M2" @23 1000
category type 2
record "Sword" size 37 @0 0x21 @1 "M3"
record "Shield" size 37 @0 0x21 @1 "M3" @24 0 @25 1
record "Helm" size 37 @0 0x21 @1 "M3" @24 1 @25 1
category type 3
record "Bridge" size 50 @0 0x211 @1 "M1" @33 2
record "Corner" size 50 @0 0x211 @1 "M1" @33 0x800
record "Rock" size 50 @0 0x211 @1 "M1" @23 50
record "Spark" size 33 @0 0x411 @1 "M1"
record "Trooper" size 92 @0 0x80111 @1 "M1"
category type 5
record "Merchant" size 136 @0 0x8300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Walk"
record "Walk" size 260 @19 1 @20 1
record "Potion" size 68 @0 0x14040211 @1 "M1" @61 100 @62 2 @63 1
record "Satchel" size 77 @0 0x44040211 @1 "M1" @61 10 @62 1 @63 50
)";

} // namespace

class ObjectLines : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The Merchant's record names this mesh, which the base fixture does not have.
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        partest::LoadText(kLineTypes);
        m_world = AddWorld(0);
        m_player = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        // Set anew for each test, because some tests switch to the editor or campaign state and
        // the result of a read can depend on it.
        g_nGameState = GameStateSingle;
    }

    // The origin is added to the cells in the line. A filter of 1 drops active objects whose owner
    // does not belong to the level.
    CGeneric* Read(const std::string& line, int32_t originX = 0, int32_t originY = 0, int32_t filter = 0)
    {
        return CreateObjectFromText(line.c_str(), 0, 0, originX, originY, filter);
    }

    static std::string Write(CGeneric* object, int32_t originX = 0, int32_t originY = 0)
    {
        CStr text;
        WriteObjectAsText(object, originX, originY, text);
        return text.c_str();
    }

    // Neither pointer is owned here: the base fixture's TearDown destroys the worlds and removes
    // the players.
    CW* m_world = nullptr;
    CPlayer* m_player = nullptr;
};

// A plain line gives x, y, level, alpha, owner and hit points in percent, then the type name.
// Level 3 is lowered to 1, 150 percent stops at the full 200, 50 percent gives 100 and -5 gives 0.
// With origin 10, 20 the cell 3, 4 becomes 13, 24.
TEST_F(ObjectLines, LevelAndHitPointsAreKeptInRange)
{
    struct Case
    {
        const char* line;
        int32_t level;
        uint16_t hitPoints;
    } const cases[] = {
        {"3, 4, 3, 64, 1, 150 Knight", 1, 200},
        {"3, 4, 0, 64, 1, 50 Knight", 0, 100},
        {"3, 4, 1, 64, 1, -5 Knight", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        CGeneric* object = Read(c.line, 10, 20);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsPlaced());
        EXPECT_EQ(object->GetCellX(), 13);
        EXPECT_EQ(object->GetCellY(), 24);
        EXPECT_EQ(object->GetLevel(), c.level);
        EXPECT_EQ(object->GetAlpha(), 64);
        EXPECT_EQ(object->GetHitPoints(), c.hitPoints);
        EXPECT_EQ(object->GetPlayer(), m_player);
    }
    EXPECT_EQ(m_world->GetGridObjectCount(), 3);
}

TEST_F(ObjectLines, BuildingEntranceIsSetOnlyWhenGiven)
{
    // In a building line the entrance stands between the alpha and the owner, and three times -1
    // means that none is given.
    auto* unset = dynamic_cast<CBuilding*>(Read("Building 5, 6, 0, 0, -1, -1, -1, 1, 100 Keep", 1, 2));
    ASSERT_NE(unset, nullptr);
    CShort3 entrance;
    EXPECT_EQ(unset->GetEntrancePos(entrance), 0);
    EXPECT_EQ(unset->GetHitPoints(), 1000);

    g_nGameState = GameStateEditor;
    auto* set = dynamic_cast<CBuilding*>(Read("Building 5, 6, 0, 0, 7, 8, 0, 1, 50 Keep", 1, 2));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetEntrancePos(entrance), 1);
    // The entrance is moved by the origin like the building itself: 7, 8 with origin 1, 2 gives 8,
    // 10. The hit points are 50 percent of 1000.
    EXPECT_EQ(entrance, CShort3(8, 10, 0));
    EXPECT_NE(set->GetFlags() & CBuilding::FlagEntranceSet, 0u);
    EXPECT_EQ(set->GetHitPoints(), 500);
}

TEST_F(ObjectLines, EquipmentListAddsWhatIsNotDefault)
{
    // Of the five words only Shield and Helm are added. Sword is already the Knight's default, and
    // the other two name no record and are passed over without spoiling the line.
    CGeneric* knight = Read("1, 1, 0, 0, 1, 100 Knight # Shield translateShieldHint Helm Sword Nobody");
    ASSERT_NE(knight, nullptr);
    ASSERT_EQ(knight->GetEquipmentCount(), 2);
    EXPECT_EQ(knight->GetEquipment(0)->GetTypeId(), FindRecordByName("Shield"));
    EXPECT_EQ(knight->GetEquipment(1)->GetTypeId(), FindRecordByName("Helm"));
    EXPECT_EQ(knight->GetEquipment(0)->GetHolder(), knight);
}

TEST_F(ObjectLines, EveryFormIsWrittenAsItIsRead)
{
    // The order of the fields differs between the forms: bridges and corners have the type name
    // right after the first word, the others have it after the numbers. A change to one form has
    // to be made in both the reader and the writer.
    const std::string lines[] = {
        "bridge Bridge 4, 5, 32, 1234, -3",
        "CornerOrEdge Corner 4, 5, 1, 32, 2",
        "Building 2, 3, 0, 128, 7, 8, 0, 1, 50 Keep",
        "6, 7, 1, 192, 1, 25 Knight # Shield Helm",
        "6, 7, 0, 0, 0, 100 Rock",
    };
    g_nGameState = GameStateEditor;
    for (const std::string& line : lines)
    {
        SCOPED_TRACE(line);
        // The same origin is used in both directions, so it cancels out and the text must come
        // back character for character.
        CGeneric* object = Read(line, 3, 4);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(Write(object, 3, 4), line);
    }
}

TEST_F(ObjectLines, DefaultEquipmentAndEffectsAreNotWritten)
{
    CGeneric* knight = Read("1, 1, 0, 0, 1, 100 Knight");
    ASSERT_NE(knight, nullptr);
    // The Sword is put on the Knight explicitly, and still the line has no # part, because default
    // equipment is left out when writing.
    static_cast<CActive*>(knight)->AddEquipmentFromTypeNoOut(FindRecordByName("Sword"), 0, 1, 0, 1);
    EXPECT_EQ(Write(knight), "1, 1, 0, 0, 1, 100 Knight");
    for (const char* name : {"Spark", "Trooper"})
    {
        CGeneric* object = CreateObjectOfType(FindRecordByName(name));
        // Filled beforehand to show that a refused write clears the text instead of leaving the
        // old content. Spark and Trooper have classes without a line form.
        CStr text = "kept";
        EXPECT_EQ(WriteObjectAsText(object, 0, 0, text), 0) << name;
        EXPECT_TRUE(text.IsEmpty());
        object->Release();
    }
}

TEST_F(ObjectLines, LinesThatNameNothingGiveNothing)
{
    const std::string longName(256, 'K');
    // A replacement of -1 takes the type out of this world, so the otherwise valid Rock line below
    // gives nothing.
    m_world->SetTypeReplacement(FindRecordByName("Rock"), -1);
    // The other lines fail through an overlong name, an owner that is out of range or has no
    // player, an unknown type, a missing field, a number too large for 32 bits or an empty text.
    const std::string lines[] = {
        "1, 1, 0, 0, 1, 100 " + longName,
        "bridge " + longName + " 4, 5, 32, 1234, -3",
        "1, 1, 0, 0, 16, 100 Knight",
        "1, 1, 0, 0, -1, 100 Knight",
        "1, 1, 0, 0, 2, 100 Knight",
        "1, 1, 0, 0, 1, 100 Nobody",
        "1, 1, 0, 0, 1, 100 Rock",
        "1, 1, 0, 0, 1 Knight",
        "1, 1, 0, 0, 99999999999, 100 Knight",
        "",
        "bridge Bridge 4, 5",
    };
    for (const std::string& line : lines)
        EXPECT_EQ(Read(line), nullptr) << line.substr(0, 40);
    EXPECT_EQ(m_world->GetGridObjectCount(), 0);
    // A replacement other than -1 places the replacing type.
    m_world->SetTypeReplacement(FindRecordByName("Rock"), FindRecordByName("Corner"));
    CGeneric* replaced = Read("1, 1, 0, 0, 0, 100 Rock");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetTypeId(), FindRecordByName("Corner"));
}

TEST_F(ObjectLines, FilterKeepsLevelPlayersOnly)
{
    // Together with player 1 from the set-up there are three owners to filter. In a single game 8
    // and 13 stay and 1 is dropped; in a campaign 8 is dropped too.
    for (int32_t number : {8, 13})
        AddPlayer(number, CGamePlayer::ControlComputer, 0);
    EXPECT_EQ(Read("1, 1, 0, 0, 1, 100 Knight", 0, 0, 1), nullptr);
    EXPECT_NE(Read("1, 1, 0, 0, 13, 100 Knight", 0, 0, 1), nullptr);
    EXPECT_NE(Read("1, 1, 0, 0, 8, 100 Knight", 0, 0, 1), nullptr);
    // Objects that are not active are not filtered.
    EXPECT_NE(Read("1, 1, 0, 0, 1, 100 Rock", 0, 0, 1), nullptr);
    g_nGameState = GameStateCampaign;
    EXPECT_EQ(Read("1, 1, 0, 0, 8, 100 Knight", 0, 0, 1), nullptr);
    EXPECT_NE(Read("1, 1, 0, 0, 13, 100 Knight", 0, 0, 1), nullptr);
    g_nGameState = GameStateSingle;
    // Campaign kind 11 drops player 8 even in the single game state. TearDown sets the kind back
    // to -1, so later tests are not affected.
    CGame::SetCampaignKind(11);
    EXPECT_EQ(Read("1, 1, 0, 0, 8, 100 Knight", 0, 0, 1), nullptr);
}

TEST_F(ObjectLines, AMerchantsWaresAreReadAndWrittenAsAPieceForEachName)
{
    // Units are made with the built-in unit scripts.
    struct Scripts
    {
        // Registers in the constructor and unregisters in the destructor, so the scripts are also
        // removed when a failed ASSERT leaves the test early.
        Scripts() { RegisterDefaultUnitScripts(); }
        ~Scripts() { UnregisterDefaultUnitScripts(); }
    } const scripts;
    auto* shop =
        dynamic_cast<CShopUnit*>(Read("6, 7, 0, 0, 1, 100 Merchant # Potion Rock Satchel translatePotion Potion Knight"));
    ASSERT_NE(shop, nullptr);
    // Names of other types add nothing to the stock; the pieces keep their order.
    ASSERT_EQ(shop->CountInventory(-1), 3);
    EXPECT_EQ(shop->GetStock()[1].typeId, FindRecordByName("Satchel"));
    EXPECT_EQ(shop->CountInventory(FindRecordByName("Potion")), 2);
    EXPECT_EQ(shop->GetStock()[0].origin, CShopUnit::OriginScript);
    // What a unit sold it is not written with the level.
    int32_t price = 0;
    // The shop now holds four pieces, but the Satchel bought here has another origin than those
    // from the line. The written list therefore still has the original three, in their order.
    ASSERT_EQ(shop->BuyFromUnit(FindRecordByName("Satchel"), nullptr, price), 1);
    EXPECT_EQ(Write(shop), "6, 7, 0, 0, 1, 100 Merchant # Potion Satchel Potion");
    // Any other unit takes no wares from its line.
    CGeneric* knight = Read("1, 1, 0, 0, 1, 100 Knight # Potion Satchel");
    ASSERT_NE(knight, nullptr);
    EXPECT_EQ(Write(knight), "1, 1, 0, 0, 1, 100 Knight");
}

TEST_F(ObjectLines, NothingIsPlacedWithoutAWorld)
{
    // The world stays in its slot and is just no longer the current one. Both the plain and the
    // bridge form must then give null, and the instance count shows that no object is left over.
    CGame::SetCurrentWorld(nullptr);
    const int32_t before = CGeneric::GetInstanceCount();
    EXPECT_EQ(Read("1, 1, 0, 0, 0, 100 Rock"), nullptr);
    EXPECT_EQ(Read("bridge Bridge 4, 5, 32, 1234, -3"), nullptr);
    EXPECT_EQ(CGeneric::GetInstanceCount(), before);
}
