// Mission natives that make objects named by their type, preload types, and make, find and remove artefacts.
#include "core/CShort3.h"
#include "objects/CExpl.h"
#include "objects/CObjectPool.h"
#include "objects/CPassive.h"
#include "objects/ObjectLines.h"
#include "objects/effects/CSmoke.h"
#include "objects/passive/ArtefactCreation.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/script/mission/MissionWorldFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace missiontest
{
namespace
{

// "Burst" is a spawner whose one stage makes a "Puff" after five ticks. "Coin" and "Gem" lie on the map (price
// classes 3 and 5), "Spikes" is an artefact holder (price class 7). "Blank" has no class data; "Shard" is a map
// object of a class no mission makes.
constexpr const char* kObjectTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
record "Keep" size 125 @0 0x10111 @1 "M1" @23 100
record "Rock" size 50 @0 0x211 @1 "M1" @33 0x8000
record "Scare" size 50 @0 0x2040211 @1 "M1" @33 0x8000 @36 100 @37 3
record "Puff" size 46 @0 0x80411 @1 "M1"
record "Burn" size 46 @0 0x1080411 @1 "M1"
record "Bang" size 36 @0 0x20411 @1 "M1" @33 2 @34 0 @35 -1
record "Shard" size 46 @0 0x40411 @1 "M1"
record "Burst" size 66 @0 0x10002 @26 "Puff" @28 5
record "Coin" size 68 @0 0x14040211 @1 "M1" @33 0x8000 @50 100 @56 -1 @57 0x80 @62 3
record "Gem" size 68 @0 0x14040211 @1 "M1" @33 0x8000 @56 -1 @62 5
record "Spikes" size 77 @0 0x44040211 @1 "M1" @62 7
record "Sword" size 64 @0 0x121 @1 "M2"
record "Blank" size 0
)";

// The base class gets the type table, so the short names used in the tests resolve against it. The
// helpers below pass `host` as the first argument word. A test that sets `host` to 0 therefore
// makes each later helper call one without a host.
class MissionObjects : public MissionWorld
{
protected:
    MissionObjects() : MissionWorld(kObjectTypes) {}

    // Answers the handle of the made object as a word, or 0 when none is handed out. Callers turn
    // it into a pointer with Object. Negative coordinates keep their bit pattern through Word.
    uint32_t CreateObject(int32_t x, int32_t y, int32_t level, int32_t direction, const char* name)
    {
        return Mission("CreateObject", "int,int,int,int,string",
                       {host, Word(x), Word(y), Word(level), Word(direction), Text(name)});
    }
    // The native hands nothing back, so a test can judge it only by the report lines and by what
    // the world holds afterwards.
    void CacheObject(uint32_t player, const char* name)
    {
        Mission("CacheObject", "ScriptPlayer,string", {host, player, Text(name)});
    }
    // Answers 1 when an artefact went and 0 when the cell had none to give. The type name is a
    // wish rather than a condition once it is misspelt, as the removal test shows.
    int32_t RemoveArtefact(int32_t x, int32_t y, int32_t level, const char* name)
    {
        return static_cast<int32_t>(
            Mission("RemoveArtefact", "int,int,int,string", {host, Word(x), Word(y), Word(level), Text(name)}));
    }
    // The same native name as above. The shorter parameter list picks the member that takes an
    // artefact of any type.
    int32_t RemoveAnyArtefact(int32_t x, int32_t y, int32_t level)
    {
        return static_cast<int32_t>(Mission("RemoveArtefact", "int,int,int", {host, Word(x), Word(y), Word(level)}));
    }
    // Answers the artefact's handle, or 0 for an empty cell. Unlike the removing natives, it
    // writes no report when it finds nothing.
    uint32_t ArtefactAt(int32_t x, int32_t y, int32_t level)
    {
        return Mission("GetArtefactFromPoint", "int,int,int", {host, Word(x), Word(y), Word(level)});
    }
    // Map artefacts of a type (any with null) on a cell of level 0.
    int32_t CountAt(int32_t x, int32_t y, const char* type = nullptr)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
        {
            CGeneric* object = world->GetGridObject(i);
            const CShort3& at = object->GetPosition();
            // The class test keeps plain scenery on the same cell out of the count. The type test
            // applies only when a name was given.
            if (IsA(object->GetClassId(), ClassIds::C14040211) && at.GetCellX() == x && at.GetCellY() == y &&
                (type == nullptr || object->GetTypeId() == FindRecordByName(type)))
                ++count;
        }
        return count;
    }
};

TEST_F(MissionObjects, CreateObjectMakesPassiveObjectsSmokeAndExplosionsAndRefusesTheRest)
{
    struct Case
    {
        const char* name;
        uint32_t classId; // 0: nothing made
        const char* report;
    };
    // Rows without a report must make an object of the given class. The refused rows show three
    // different messages: one for types that have a record but the wrong sort of class, one for
    // Shard, and one for a name without a record. A null name is reported as well, shown as
    // '(null)'.
    const Case cases[] = {
        {"Rock", ClassIds::Passive, nullptr},
        {"Scare", ClassIds::C2040211, nullptr},
        {"Puff", ClassIds::Smoke, nullptr},
        {"Burn", ClassIds::SmokeFire, nullptr},
        {"Bang", ClassIds::Expl, nullptr},
        {"Soldier", 0, "CreateObject-no unit or building('Soldier')"},
        {"Keep", 0, "CreateObject-no unit or building('Keep')"},
        {"Sword", 0, "CreateObject-no unit or building('Sword')"},
        {"Blank", 0, "CreateObject-no unit or building('Blank')"},
        {"Shard", 0, "CreateObject - not implemented class('Shard')"},
        {"Nothing", 0, "CreateObject-bad name('Nothing')"},
        {nullptr, 0, "CreateObject('(null)')"},
    };
    // x grows by 3 before each use, so Rock goes to cell 13, Scare to 16 and the twelfth case to
    // 46. With a cell of its own, no object can pass the position check in place of another.
    int32_t x = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        Reports().clear();
        x += 3;
        // Objects of earlier cases stay in the world, so a refusal is proved by an unchanged count
        // and not by a count of zero.
        const int32_t before = world->GetGridObjectCount();
        // The direction 0xD5 is 1101 0101 in binary. Its top two bits alone give 0xC0, which
        // differs from the whole value, so the check further down can tell a reduced direction
        // from a kept one.
        CGeneric* object = Object(CreateObject(x, 12, 0, 0xD5, c.name));
        if (c.report != nullptr)
        {
            EXPECT_EQ(Reports(), std::vector<std::string>{Report(c.report)});
            EXPECT_EQ(object, nullptr);
            EXPECT_EQ(world->GetGridObjectCount(), before);
            continue;
        }
        EXPECT_TRUE(Reports().empty());
        // This has to stop the test on null, because the checks that follow read through the
        // pointer.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassId(), c.classId);
        EXPECT_EQ(object->GetPosition().GetCellX(), x);
        EXPECT_EQ(object->GetPosition().GetCellY(), 12);
        EXPECT_EQ(object->GetPosition().GetLevel(), 0);
        EXPECT_TRUE(object->IsLinked());
        if (IsA(c.classId, ClassIds::Passive))
            EXPECT_EQ(object->GetDirection().x, 0xC0); // the top two bits of the direction
        else
        {
            // Effects stand on the cell's centre, seen by every side, facing the whole direction.
            EXPECT_EQ(object->GetPosition().GetUX() & 0xFF, 128);
            EXPECT_EQ(object->GetPlayerMask(), 0xFFFF);
        }
    }
    // A level the map lacks makes nothing, as it does for a passive object.
    Reports().clear();
    // Burst is in this list because its answer is 0 even on success. Only the empty area effect
    // list checked below shows that no spawner was started.
    for (const char* name : {"Rock", "Puff", "Bang", "Burst"})
        EXPECT_EQ(CreateObject(50, 50, 3, 0, name), 0u) << name;
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(world->m_aAreaEffects.GetSize(), 0);
    // The effects carry the tags of their maker.
    EXPECT_EQ(static_cast<CSmoke*>(Object(CreateObject(40, 40, 0, 0, "Puff")))->GetTraceTag(), 1678);
    EXPECT_EQ(static_cast<CSmoke*>(Object(CreateObject(42, 40, 0, 0, "Burn")))->GetTraceTag(), 1674);
    EXPECT_EQ(static_cast<CExpl*>(Object(CreateObject(44, 40, 0, 0, "Bang")))->GetTraceTag(), 1690);
    // The dynamic cast gives null for a missing object and for one of another class, so the
    // assertion below covers both.
    auto* zone = dynamic_cast<C2040211*>(Object(CreateObject(46, 40, 0, 0, "Scare")));
    ASSERT_NE(zone, nullptr);
    // The lifetime 100 and the radius 3 are the values that Scare's record holds at @36 and @37.
    EXPECT_EQ(zone->GetLifetime(), 100);
    EXPECT_EQ(zone->GetRadius(), 3);
}

TEST_F(MissionObjects, ASpawnerStartsAndIsNeverHandedOut)
{
    // The 0 is not a failure here. No report is written and the area effect list grows by one,
    // which together show that the spawner was started but its handle kept back.
    EXPECT_EQ(CreateObject(20, 20, 0, 0, "Burst"), 0u);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(world->m_aAreaEffects.GetSize(), 1);
    // The list is emptied by hand, so the started spawner is no longer in the world when the
    // fixture is torn down.
    world->m_aAreaEffects.RemoveAll();
}

TEST_F(MissionObjects, WithoutAHostNothingIsMadeOrCached)
{
    host = 0;
    EXPECT_EQ(CreateObject(5, 5, 0, 0, "Rock"), 0u);
    CacheObject(0, "Rock");
    // Without a host the object is written as eight zeros, and the type name is still shown. The
    // text is spelt out because it must not name the real host.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"\nError in script -> (00000000)->CreateObject('Rock')",
                                                   "\nError in script -> (00000000)->CacheObject('Rock')"}));
    EXPECT_EQ(world->GetGridObjectCount(), 0);
}

TEST_F(MissionObjects, CacheObjectMakesAndDropsOneObjectAndReportsWhatItCannotKeep)
{
    // Units are set up with their built-in unit script.
    RegisterDefaultUnitScripts();
    CPlayer* player = AddPlayer(2, CGamePlayer::ControlHuman, 0);
    // The native takes its player as a handle word, not as a side number, so the pointer is turned
    // into a handle first.
    const uint32_t playerHandle = CScriptHandles::Global().HandleOf(player);
    struct Case
    {
        uint32_t player;
        const char* name;
        const char* report;
    };
    // Soldier appears twice. With a player it is cached quietly, and with 0 it is reported, so the
    // player alone decides. The scenery and effect rows pass 0 because they need no player.
    const Case cases[] = {
        {playerHandle, "Soldier", nullptr},
        {0, "Rock", nullptr},
        {0, "Puff", nullptr},
        {0, "Burn", nullptr},
        {0, "Bang", nullptr},
        {0, "Shard", nullptr}, // a class it keeps nothing of: quietly nothing
        {0, "Burst", "CacheObject-not storeable('Burst')"},
        {0, "Soldier", "CacheObject-no player for active object('Soldier')"},
        {0, "Sword", "CacheObject-not storeable('Sword')"},
        {0, "Blank", "CacheObject-not storeable('Blank')"},
        {0, "Nothing", "CacheObject-bad name('Nothing')"},
        {0, nullptr, "CacheObject('(null)')"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        Reports().clear();
        CacheObject(c.player, c.name);
        EXPECT_EQ(Reports(),
                  c.report != nullptr ? std::vector<std::string>{Report(c.report)} : std::vector<std::string>{});
    }
    UnregisterDefaultUnitScripts();
    // Checked once after all the cases: what the successful rows made was dropped again, so
    // neither the grid nor the area effects hold anything.
    EXPECT_EQ(world->GetGridObjectCount(), 0);
    EXPECT_EQ(world->m_aAreaEffects.GetSize(), 0);
}

TEST_F(MissionObjects, AnObjectPoolThatIsOutIsReportedAndAnswersNull)
{
    CObjectPoolBase& pool = CObjectPool<CSmoke>::Pool();
    // The limit is kept because the pool is shared by all CSmoke objects and must get its old
    // limit back once both natives have run.
    const int32_t maxBlocks = pool.GetMaxBlocks();
    // The limit becomes the number of blocks the pool already has, but at least one. With 3 blocks
    // it is 3 and with none it is 1, so the loop below ends instead of growing the pool on and on.
    pool.SetMaxBlocks(std::max(pool.GetBlockCount(), 1));
    std::vector<void*> taken;
    // Takes each free slot until Alloc answers null. The slots are raw memory in which no CSmoke
    // is constructed, so they go back later through Free without a destructor call.
    while (void* slot = CObjectPool<CSmoke>::Alloc(sizeof(CSmoke)))
        taken.push_back(slot);
    const uint32_t made = CreateObject(8, 8, 0, 0, "Puff");
    CacheObject(0, "Puff");
    pool.SetMaxBlocks(maxBlocks);
    // The slots must go back before the test ends, or later users of this pool would find them
    // still taken.
    for (void* slot : taken)
        CObjectPool<CSmoke>::Free(slot);
    EXPECT_EQ(made, 0u);
    // A pool that is out gets the bare call text with the type name and no reason, in contrast to
    // the worded messages for wrong names and classes.
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report("CreateObject('Puff')"), Report("CacheObject('Puff')")}));
    EXPECT_EQ(world->GetGridObjectCount(), 0);
}

TEST_F(MissionObjects, ArtefactsGoToTheirCellOrTheFirstFreeOneAndOnlyOnLevelsZeroAndOne)
{
    AddPlayer(1, CGamePlayer::ControlHuman, 0);
    uint32_t& word = CellLayers().cellWord[CellIndex(20, 20)];
    // The target cell is marked as occupied before the first call, so a search has to move on to a
    // neighbour. The artefact then lands on (20,19), one row further north.
    word = WithCellOccupancy(word, 0, 4);
    // Both members of each native share one parameter list, so the list cannot tell them apart.
    // The last argument of Mission picks one: 0 for the searching member and 1 for the exact one.
    const char* create = "string,int,int,int,int";
    const char* create2 = "string,int,int,int,int,int";
    // The first member searches (north first), the second places exactly.
    auto* searched =
        static_cast<C14040211*>(Object(Mission("CreateArtefact", create, {host, Text("Coin"), 20, 20, 0, 9}, 0)));
    ASSERT_NE(searched, nullptr);
    EXPECT_EQ(searched->GetPosition().GetCellX(), 20);
    EXPECT_EQ(searched->GetPosition().GetCellY(), 19);
    EXPECT_EQ(searched->GetValue(), 9);
    // CreateArtefact takes no owner, and 255 is the value that stands for none.
    EXPECT_EQ(searched->GetOwner(), 255);
    CGeneric* exact = Object(Mission("CreateArtefact", create, {host, Text("Coin"), 24, 25, 0, 9}, 1));
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->GetPosition().GetCellX(), 24);
    EXPECT_EQ(exact->GetPosition().GetCellY(), 25);
    // An owner is a player of the game; any other number means none.
    struct Owner
    {
        int32_t given;
        int32_t kept;
    };
    // Only player 1 was added above, so 1 is kept. Number 3 has no player here, and 16 and -5 are
    // no player numbers, so these three become 255. All four Gems go to the same cell, which exact
    // placing allows.
    for (const Owner& o : {Owner{1, 1}, Owner{3, 255}, Owner{16, 255}, Owner{-5, 255}})
    {
        auto* owned = static_cast<C14040211*>(
            Object(Mission("CreateArtefact2", create2, {host, Text("Gem"), 30, 30, 0, 4, Word(o.given)}, 1)));
        ASSERT_NE(owned, nullptr) << o.given;
        EXPECT_EQ(owned->GetOwner(), o.kept) << o.given;
    }
    EXPECT_TRUE(Reports().empty());
    // An unknown name gives nothing without a report; a level other than 0 and 1 is reported.
    EXPECT_EQ(Mission("CreateArtefact", create, {host, Text("Nothing"), 30, 30, 0, 4}, 0), 0u);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Mission("CreateArtefact", create, {host, Text("Coin"), 5, 6, 2, 10}, 0), 0u);
    EXPECT_EQ(Mission("CreateArtefact2", create2, {host, Text("Coin"), 5, 6, Word(-1), 10, 3}, 1), 0u);
    // The first line ends in 0 although CreateArtefact was given no owner, while the second shows
    // the owner 3 that was passed. The level is printed as a signed number.
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report("CreateArtefact('Coin',5,6,2,10,0)"),
                                                   Report("CreateArtefact2('Coin',5,6,-1,10,3)")}));
    EXPECT_EQ(CountAt(5, 6), 0);
}

TEST_F(MissionObjects, RemoveArtefactTakesOneAtATimeAndAnyTypeAfterABadName)
{
    // The Gem is made between two Coins, so a removal that simply took the first or the last
    // artefact of the cell would not take it.
    for (const char* type : {"Coin", "Gem", "Coin"})
        ASSERT_NE(CreateArtefactByName(type, 30, 30, 0, 0, 1, -1), nullptr);
    // This Coin on the next cell must survive the removals on (30,30), and it later serves as a
    // cell whose only artefact has another type.
    ASSERT_NE(CreateArtefactByName("Coin", 30, 31, 0, 0, 1, -1), nullptr);
    EXPECT_EQ(RemoveArtefact(30, 30, 0, "Gem"), 1);
    EXPECT_EQ(CountAt(30, 30, "Gem"), 0);
    EXPECT_EQ(CountAt(30, 30), 2);
    EXPECT_TRUE(Reports().empty());
    // A misspelt name is reported and an artefact of any type goes.
    EXPECT_EQ(RemoveArtefact(30, 30, 0, "Cion"), 1);
    EXPECT_EQ(RemoveAnyArtefact(30, 30, 0), 1);
    EXPECT_EQ(CountAt(30, 30), 0);
    EXPECT_EQ(RemoveAnyArtefact(30, 30, 0), 0);
    // Gem is a known name, so the native does not fall back to another type. The Coin stays and
    // the miss is reported with the cell.
    EXPECT_EQ(RemoveArtefact(30, 31, 0, "Gem"), 0);
    EXPECT_EQ(CountAt(30, 31), 1);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report("RemoveArtefact - bad artefact name ('Cion')"),
                                                   Report("RemoveArtefact - no artefact in point (30,30,0)"),
                                                   Report("RemoveArtefact - no artefact in point (30,31,0)")}));
}

TEST_F(MissionObjects, CellsOutsideTheMapAndOtherLevelsHoldNoArtefact)
{
    // The coin lies on the corner cell (0,0) on purpose. A coordinate that was clamped or wrapped
    // into range, such as -1 to 0 or 256 to 0, would find it and fail the test.
    CGeneric* coin = CreateArtefactByName("Coin", 0, 0, 0, 0, 1, -1);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(Object(ArtefactAt(0, 0, 0)), coin);
    struct Cell
    {
        int32_t x;
        int32_t y;
        int32_t level;
    };
    // The first cell has valid coordinates but the wrong level. The others leave the map on one
    // axis each, down to a value close to the lowest 32-bit integer.
    const Cell cells[] = {{0, 0, 1}, {-1, 0, 0}, {0, -4, 0}, {256, 0, 0}, {0, 1024, 0}, {-2147483647, 0, 0}};
    for (const Cell& c : cells)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.level));
        Reports().clear();
        // The same cell is asked in two ways: looking it up is silent, while removing from it
        // reports the cell as it was given.
        EXPECT_EQ(ArtefactAt(c.x, c.y, c.level), 0u);
        EXPECT_TRUE(Reports().empty());
        EXPECT_EQ(RemoveAnyArtefact(c.x, c.y, c.level), 0);
        EXPECT_EQ(Reports(),
                  std::vector<std::string>{Report("RemoveArtefact - no artefact in point (" + std::to_string(c.x) +
                                                  "," + std::to_string(c.y) + "," + std::to_string(c.level) + ")")});
    }
    EXPECT_EQ(CountAt(0, 0), 1);
    Reports().clear();
    // The cell asked without a host is the one that holds the coin, so the 0 answers come from the
    // missing host and not from an empty cell.
    host = 0;
    EXPECT_EQ(ArtefactAt(0, 0, 0), 0u);
    EXPECT_EQ(RemoveAnyArtefact(0, 0, 0), 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"\nError in script -> (00000000)->GetArtefactFromPoint()",
                                                   "\nError in script -> (00000000)->RemoveArtefact()"}));
    EXPECT_EQ(CountAt(0, 0), 1);
}

TEST_F(MissionObjects, CostCategoriesOfTradedArtefactTypes)
{
    struct Case
    {
        const char* name;
        uint32_t category;
        const char* report;
    };
    // The categories 3 and 7 are the values at @62 in the records. Category 0 is the failure
    // answer, so the report tells why: a known type of another class, an unknown name or a null
    // name.
    const Case cases[] = {
        {"Coin", 3, nullptr},
        {"Spikes", 7, nullptr},
        {"Rock", 0, "GetCostCategory-bad class('Rock')"},
        {"Blank", 0, "GetCostCategory-bad class('Blank')"},
        {"Nothing", 0, "GetCostCategory-bad name('Nothing')"},
        {nullptr, 0, "GetCostCategory('(null)')"},
    };
    for (const Case& c : cases)
    {
        Reports().clear();
        EXPECT_EQ(Mission("GetCostCategory", "string", {host, Text(c.name)}), c.category);
        EXPECT_EQ(Reports(),
                  c.report != nullptr ? std::vector<std::string>{Report(c.report)} : std::vector<std::string>{});
    }
}

TEST_F(MissionObjects, ReplaceLoadObjectChangesOrDropsTheTypeInLaterLoads)
{
    // A null replacement is passed on as it is. It means that objects of the type are dropped from
    // later loads.
    const auto replace = [&](const char* name, const char* replacement)
    {
        Mission("ReplaceLoadObject", "string,string", {host, Text(name), Text(replacement)});
    };
    // Loads a Rock before any entry exists, which proves that the text line itself is good and
    // that the later null comes from the replacement.
    ASSERT_NE(CreateObjectFromText("1, 1, 0, 0, 0, 100 Rock", 0, 0, 0, 0, 0), nullptr);
    replace("Rock", "Gem");
    // The second call for the same type takes the place of the first. The next load gives nothing
    // instead of a Gem.
    replace("Rock", nullptr);
    EXPECT_EQ(CreateObjectFromText("3, 3, 0, 0, 0, 100 Rock", 0, 0, 0, 0, 0), nullptr);
    // A bad name on either side is reported and the entry stays.
    replace("Rock", "Nothing");
    replace("Nothing", "Gem");
    replace(nullptr, "Gem");
    // Starts at 0 so that the -1 expected below, the mark of a dropped type, must have been
    // written by the call.
    int32_t replacement = 0;
    EXPECT_EQ(world->GetTypeReplacement(FindRecordByName("Rock"), replacement), 1);
    EXPECT_EQ(replacement, -1);
    // Each report shows the first name, even when the second one was the unknown one, as in the
    // Rock line.
    EXPECT_EQ(Reports(),
              (std::vector<std::string>{Report("ReplaceLoadObject('Rock')"), Report("ReplaceLoadObject('Nothing')"),
                                        Report("ReplaceLoadObject('(null)')")}));
    // A dropped type can be given a replacement again. The loaded object then has the type Gem
    // although the text says Rock.
    replace("Rock", "Gem");
    CGeneric* replaced = CreateObjectFromText("5, 5, 0, 0, 0, 100 Rock", 0, 0, 0, 0, 0);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetTypeId(), FindRecordByName("Gem"));
}

} // namespace
} // namespace missiontest
