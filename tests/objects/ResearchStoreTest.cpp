/*
 * Checks how completing research changes what a race may build, and how that state is ordered,
 * copied, announced and saved. A small text database is loaded before each store test; Init picks
 * the types and entries open to a race, and each AddResearch then moves an entry to the completed
 * list, opens entries that waited for it and advances version chains. Later tests reach the same
 * store through game players, who own one each, and through a side's player, who looks research up
 * by name. Expected values are positions in the database text, so its order must match the
 * constants used here.
 */
#include "objects/CResearchStore.h"

#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/StubCallLog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// Categories 0..6: race 1 buildings, race 0 buildings and race 0 type 3, a version chain of units (record 0 needs X,
// record 1 X and Y, record 2 Z), equipment whose record 2 needs Z, a type 5 category and an empty type 6 one.
constexpr const char* kResearchDb = R"(
category race 1 type 4
record "Hut" size 2
category race 0 type 4
record "SharedHall" size 2
category race 0 type 3
record "SharedWell" size 2
category race 1 type 1
record "Tank" size 2
  requires "X"
record "Tank2" size 2
  requires "X"
  requires "Y"
record "Tank3" size 2
  requires "Z"
category race 1 type 2
record "Gun" size 2
record "Gun2" size 2
  requires "Y"
record "Gun3" size 2
  requires "Z"
category race 1 type 5
record "Rock" size 2
category race 1 type 6
research grow 0
entry "X" race 1
entry "Y" race 0
entry "Z" race 1 prereq "X"
entry "W" race 2
entry "V" race 1 prereq "X" prereq "Unknown"
entry "U" race 1 prereq "X" prereq "Y"
)";

// Numbers follow the order of the entry lines in the database, starting at 0; an entry inserted
// there must be inserted here at the same place.
enum Research : int32_t
{
    X,
    Y,
    Z,
    W,
    V,
    U,
};

// Copies the array in its stored order, so comparing the vectors checks the sorting as well as the
// contents.
std::vector<int32_t> Values(const CSortedIntArray& array)
{
    return std::vector<int32_t>(array.GetData(), array.GetData() + array.GetSize());
}

// A type id holds the category in the upper 16 bits and the record below: Type(3, 1) is 3 * 65536
// + 1 = 196609.
constexpr int32_t Type(int32_t category, int32_t record)
{
    return (category << 16) + record;
}

} // namespace

class ResearchStore : public ObjectFixture
{
protected:
    // Init reads the database, so the text has to be loaded before any test body creates a store.
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kResearchDb);
    }
};

// Insert answers the position taken, which for an equal value is in front of its equals: a third 5
// goes to index 2 of -1, 3, 5, 5, 9. That pushes 9 to index 5, where Find then meets it.
TEST(SortedIntArray, InsertGoesBeforeEqualValuesAndFindSearchesByTheOrder)
{
    CSortedIntArray sorted(&CSortedIntArray::SignedLess);
    for (int32_t value : {5, -1, 3, 5, 9})
        sorted.Insert(value);
    EXPECT_EQ(Values(sorted), std::vector<int32_t>({-1, 3, 5, 5, 9}));
    EXPECT_EQ(sorted.Insert(5), 2);
    EXPECT_EQ(sorted.Find(9), 5);
    EXPECT_EQ(sorted.Find(4), -1);
    // Read as unsigned, -1 is 0xFFFFFFFF, the largest value, so it sorts last. Find must search by
    // the same comparison or it would miss it.
    CSortedIntArray unsignedOrder(&CSortedIntArray::UnsignedLess);
    for (int32_t value : {-1, 3, 0x10000})
        unsignedOrder.Insert(value);
    EXPECT_EQ(Values(unsignedOrder), std::vector<int32_t>({3, 0x10000, -1}));
    EXPECT_EQ(unsignedOrder.Find(-1), 2);
}

// Race 0 marks shared data, but not for every type: the shared type 3 record is offered to both
// races, while the shared building of type 4 is offered to neither. Shared entries without
// prerequisites, such as Y, are open to both.
TEST_F(ResearchStore, InitOffersTheRaceAndTheSharedTypeThree)
{
    for (int32_t race : {1, 2})
    {
        CResearchStore store;
        store.Init(nullptr, race);
        const std::vector<int32_t> buildings = race == 1 ? std::vector<int32_t>{Type(0, 0)} : std::vector<int32_t>{};
        EXPECT_EQ(Values(*store.GetTypes(4)), buildings) << race;
        EXPECT_EQ(Values(*store.GetTypes(3)), std::vector<int32_t>({Type(2, 0)})) << race;
        // Each unit record needs some research, so none is offered at the start.
        EXPECT_TRUE(store.GetTypes(1)->IsEmpty());
        // Type 5 has no array at all and gives null, unlike type 6, whose array exists and is
        // empty. Callers have to tell the two apart.
        EXPECT_EQ(store.GetTypes(5), nullptr);
        EXPECT_TRUE(store.GetTypes(6)->IsEmpty()); // the empty category offers nothing
        const std::vector<int32_t> available = race == 1 ? std::vector<int32_t>{X, Y} : std::vector<int32_t>{Y, W};
        EXPECT_EQ(Values(store.GetAvailable()), available) << race;
    }
}

// Only one version of a chain is offered at a time: a later record takes the place of the one just
// before it, and cannot enter while that one is absent.
TEST_F(ResearchStore, VersionsReplaceEachOtherAsTheirResearchCompletes)
{
    // X then Y: record 0 enters, then record 1 replaces it.
    CResearchStore store;
    store.Init(nullptr, 1);
    store.AddResearch(X);
    EXPECT_EQ(Values(*store.GetTypes(1)), std::vector<int32_t>({Type(3, 0)}));
    // Completing X takes it off the available list and opens Z, which needed X alone; U still
    // waits for Y.
    EXPECT_EQ(Values(store.GetAvailable()), std::vector<int32_t>({Y, Z})); // V needs an unknown entry
    store.AddResearch(Y);
    EXPECT_EQ(Values(*store.GetTypes(1)), std::vector<int32_t>({Type(3, 1)}));
    // Gun has no requirement and was offered from the start, so Y alone is enough to put Gun2 in
    // its place.
    EXPECT_EQ(Values(*store.GetTypes(2)), std::vector<int32_t>({Type(4, 1)}));
    EXPECT_EQ(Values(store.GetAvailable()), std::vector<int32_t>({Z, U}));
    EXPECT_EQ(Values(store.GetCompleted()), std::vector<int32_t>({X, Y}));

    // Y then X: record 0 enters and is replaced at once.
    CResearchStore other;
    other.Init(nullptr, 1);
    other.AddResearch(Y);
    // Tank needs X, and Tank2 needs X besides Y, so Y on its own brings no unit.
    EXPECT_TRUE(other.GetTypes(1)->IsEmpty());
    other.AddResearch(X);
    EXPECT_EQ(Values(*other.GetTypes(1)), std::vector<int32_t>({Type(3, 1)}));

    // Z before Y: record 2 of the equipment finds no record 1 to replace and never enters; nor does the unit's
    // record 2 replace anything but record 1.
    CResearchStore early;
    early.Init(nullptr, 1);
    early.AddResearch(X);
    early.AddResearch(Z);
    EXPECT_EQ(Values(*early.GetTypes(2)), std::vector<int32_t>({Type(4, 0)}));
    EXPECT_EQ(Values(*early.GetTypes(1)), std::vector<int32_t>({Type(3, 0)}));
    // Y now brings Gun2, but Gun3 does not follow although its Z is already complete. The final
    // version therefore depends on the order of completion, not only on the completed set.
    early.AddResearch(Y);
    EXPECT_EQ(Values(*early.GetTypes(2)), std::vector<int32_t>({Type(4, 1)}));

    // Completing again changes nothing.
    const std::vector<int32_t> before = Values(*store.GetTypes(1));
    store.AddResearch(X);
    EXPECT_EQ(Values(*store.GetTypes(1)), before);
    EXPECT_EQ(Values(store.GetCompleted()), std::vector<int32_t>({X, Y}));
}

// The third argument of Init is the race: first and second share race 1, stranger has race 2.
// World 0 is added before them, and their stores carry the flag for it.
TEST_F(ResearchStore, GamePlayersOwnTheirStoreAndCopyItWithinARace)
{
    AddWorld(0);
    auto* first = new CGamePlayer();
    auto* second = new CGamePlayer();
    auto* stranger = new CGamePlayer();
    ASSERT_EQ(first->Init(1u << 0, 0, 1, CGamePlayer::ControlComputer, 0, 0, u"A"), 1);
    ASSERT_EQ(second->Init(1u << 1, 1, 1, CGamePlayer::ControlComputer, 0, 0, u"B"), 1);
    ASSERT_EQ(stranger->Init(1u << 2, 2, 2, CGamePlayer::ControlComputer, 0, 0, u"C"), 1);
    EXPECT_EQ(first->GetResearchStore().GetOwner(), first);
    EXPECT_EQ(first->GetResearchStore().GetWorldFlag(0), 1);
    EXPECT_EQ(first->GetResearchStore().GetWorldFlag(1), 0);
    first->AddResearch(X);
    first->AddResearch(Y);

    // Another race copies nothing and answers its race; the same race copies the arrays.
    EXPECT_EQ(second->CopyResearchFrom(*stranger), 2);
    // A refused copy must leave the receiver's own state as it was, here still empty.
    EXPECT_TRUE(second->GetResearchStore().GetCompleted().IsEmpty());
    EXPECT_EQ(second->CopyResearchFrom(*first), 1);
    EXPECT_EQ(Values(second->GetResearchStore().GetCompleted()), std::vector<int32_t>({X, Y}));
    EXPECT_EQ(Values(*second->GetResearchStore().GetTypes(1)), std::vector<int32_t>({Type(3, 1)}));

    // World flags: outside 0..3 ignored, cleared one by one or all.
    CResearchStore& store = first->GetResearchStore();
    store.SetWorldFlag(4);
    store.SetWorldFlag(-1);
    store.SetWorldFlag(2);
    EXPECT_EQ(store.GetWorldFlag(2), 1);
    store.ClearWorldFlags(0);
    EXPECT_EQ(store.GetWorldFlag(0), 0);
    EXPECT_EQ(store.GetWorldFlag(2), 1);

    // A game player leaving a world clears its flag.
    CW* world = CGame::GetWorld(0);
    // Called directly on second, so only that player's store is concerned; first had its flag
    // cleared by hand above.
    second->WorldRemoved(world, 0);
    EXPECT_EQ(second->GetResearchStore().GetWorldFlag(0), 0);
    delete first;
    delete second;
    delete stranger;
}

// The log collects calls from both sides' computer players in one sequence, so the expected list
// mixes them in the order the changes were made.
TEST_F(ResearchStore, ASidesPlayersKnowItsCompletedResearchByNameAndTellTheirComputerPlayer)
{
    AddWorld(0);
    testsupport::StubCallLog calls;
    auto* side = new CGamePlayer();
    auto* other = new CGamePlayer();
    ASSERT_EQ(side->Init(1u << 0, 0, 1, CGamePlayer::ControlComputer, 0, 0, u"A"), 1);
    ASSERT_EQ(other->Init(1u << 1, 1, 1, CGamePlayer::ControlComputer, 0, 0, u"B"), 1);
    CPlayer* player = side->GetPlayer(0);
    ASSERT_NE(player, nullptr);
    // Offered is not invented; completed is; names the table does not know never are.
    EXPECT_EQ(player->IsResearchInvented("X"), 0);
    side->AddResearch(X);
    // Y is merely offered, Tank is a record and not a research entry, and Unknown appears only as
    // a prerequisite; each answers 0, as do an empty and a null name.
    for (const auto& [name, invented] :
         {std::pair{"X", 1}, std::pair{"Y", 0}, std::pair{"Tank", 0}, std::pair{"Unknown", 0}, std::pair{"", 0}})
        EXPECT_EQ(player->IsResearchInvented(name), invented) << name;
    EXPECT_EQ(player->IsResearchInvented(nullptr), 0);
    // A copied state is told as research -1.
    other->AddResearch(Y);
    // Copying replaces the state and does not merge it: other has completed only Y, so side loses
    // X.
    EXPECT_EQ(side->CopyResearchFrom(*other), 1);
    EXPECT_EQ(player->IsResearchInvented("X"), 0);
    EXPECT_EQ(player->IsResearchInvented("Y"), 1);
    // The 0 is side completing X, the 1 is other completing Y, and the -1 is the copy, which names
    // no single entry.
    EXPECT_EQ(calls.Matching("CAIPlayer::OnResearchAdded"),
              (std::vector<std::string>{"CAIPlayer::OnResearchAdded 0", "CAIPlayer::OnResearchAdded 1",
                                        "CAIPlayer::OnResearchAdded -1"}));
    delete side;
    delete other;
}

// Y is completed before X so that the unit chain has already moved to its second version when the
// store is saved.
TEST_F(ResearchStore, TheStreamFormKeepsEveryArrayInItsSavedOrder)
{
    CResearchStore store;
    store.Init(nullptr, 1);
    store.AddResearch(Y);
    store.AddResearch(X);
    store.SetWorldFlag(2);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        // The stream fills block and size through the pointers. The inner scope ends the writing
        // archive before a second one opens the same memory for reading.
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        EXPECT_EQ(store.Save(archive), 1);
    }
    // Init is not called on this store, so the race checked below can only come from the stream.
    CResearchStore loaded;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        EXPECT_EQ(loaded.Load(archive), 1);
    }
    // The test owns the block and frees it once the reading archive is gone; the loaded store
    // keeps its own data.
    delete[] block;
    EXPECT_EQ(loaded.GetRace(), 1);
    EXPECT_EQ(Values(loaded.GetCompleted()), Values(store.GetCompleted()));
    EXPECT_EQ(Values(loaded.GetAvailable()), Values(store.GetAvailable()));
    // Every type array is compared, empty ones included, so a shift in the saved sequence would
    // show up.
    for (int32_t i = 0; i < CResearchStore::TypeArrays; ++i)
        EXPECT_EQ(Values(loaded.GetTypeArray(i)), Values(store.GetTypeArray(i))) << i;
    EXPECT_EQ(loaded.GetWorldFlag(2), 1);
    EXPECT_EQ(loaded.GetWorldFlag(0), 0);
}
