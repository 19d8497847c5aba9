// The character record's creation from a type and its level names, the list form that profiles keep and the lobby
// exchanges, the profile's store with its merge rule, and the transfer to and from the lobby.
#include "core/CMemoryStream.h"
#include "core/TService.h"
#include "lobby/services/LobbyServices.h"
#include "objects/CParamDatabase.h"
#include "objects/CRPGCharacterData.h"
#include "objects/RPGCharacterStore.h"
#include "tests/players/StreamBytes.h"
#include "tools/partext/ParText.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace playerstest
{
namespace
{

// Knight: 120 hit points, magic 30, armour 1-5, strength 12, 3 status and 2 skill points, a Sword and a Shield
// as default equipment, two Pouches to start with. Giant asks for 5,000 Pouches.
constexpr const char* kTypes = R"(
category type 1
record "Knight" size 181 @0 0x4300111 @23 120 @25 1 2 3 4 5 @38 30 @62 "Sword" @64 "Shield" @135 12 @136 3 @137 2 @143 "Pouch" @145 2 @146 1
record "Giant" size 181 @0 0x4300111 @143 "Pouch" @145 5000
record "Soldier" size 135 @0 0x300111
category type 2
record "Sword" size 64 @0 0x121
record "Shield" size 37 @0 0x21
record "Pouch" size 77 @0 0x44040211
)";

// A lobby that keeps uploads and requests in lists, in call order, instead of sending them. Tests
// steer it through its public fields: loggedIn decides whether transfers happen, joinedSlot
// decides which of the profile's stores applies.
class FakeLobby : public CLobbyService
{
public:
    int32_t IsLoggedIn() override { return loggedIn ? 1 : 0; }
    CStr GetAccountName() override { return CStr(account.c_str()); }
    int32_t GetJoinedGameSlot() override { return joinedSlot; }
    int32_t SetPlayerData(const CStr& who, const char* item, const std::vector<uint8_t>& bytes) override
    {
        // The bytes are copied, so a test can inspect them after the sender's buffer is gone.
        sent.push_back({who.c_str(), item, bytes});
        return 1;
    }
    int32_t RequestPlayerData(const CStr& who, const char* item) override
    {
        // Account and item are joined into one string for comparing, as in
        // "Alice/TH_RPG_ChData.2.0".
        requested.push_back(std::string(who.c_str()) + "/" + item);
        return 1;
    }
    struct Item
    {
        std::string account;
        std::string name;
        std::vector<uint8_t> bytes;
    };
    bool loggedIn = true;
    // A lobby game is on (its slot) or not (-1).
    int32_t joinedSlot = 2;
    std::string account = "Alice";
    std::vector<Item> sent;
    std::vector<std::string> requested;
};

// Supplies the character store and the account name and counts saves. Storing and looking up
// characters are not overridden, so the tests run the interface service's own code on this store.
class FakeProfile : public CInterfaceService
{
public:
    CRPGCharacterStore* GetRPGCharacterStores() override { return &store; }
    CStr ProfileAccountName() override { return CStr(account.c_str()); }
    void SaveCurrentProfile() override { ++saves; }
    CRPGCharacterStore store;
    std::string account = "Alice";
    int32_t saves = 0;
};

// Loads the record types and installs both fakes as the current services. That is how free
// functions such as SendRPGCharacters, which take no service as argument, reach them.
class RPGCharacterLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(LoadParTextIntoDatabase(kTypes, &error)) << error;
    }
    void TearDown() override { CParamDatabase::Instance().Empty(); }

    // The id tells characters apart: two records made with the same id count as the same character
    // with different experience.
    static CRPGCharacterData Character(uint32_t id, double experience)
    {
        CRPGCharacterData data;
        data.m_id.data1 = id;
        data.m_typeId = FindRecordByName("Knight");
        data.m_dExperience = experience;
        // Packing comes last so that the blob holds the fields just set; a field changed later is
        // missing from it until the record is packed again.
        data.Pack();
        return data;
    }

    FakeLobby m_lobby;
    FakeProfile m_profile;
    // Members are built in order and destroyed in reverse, so the fakes must be declared before
    // the installers: each fake then exists for as long as it is installed.
    TServiceInstall<CLobbyService> m_installLobby{&m_lobby};
    TServiceInstall<CInterfaceService> m_installProfile{&m_profile};
};

TEST_F(RPGCharacterLists, LevelNamesAreNormalisedAndKeptOnce)
{
    struct Case
    {
        const char* path;
        const char* normal;
    };
    // The folder goes, with either kind of slash, then the extension, and the rest is put in
    // capitals. An underscore with a single digit at the end is dropped too: "abc_2" gives "ABC".
    // Two digits stay, as in "LEVEL_12", and so does "_1", which would leave nothing.
    for (const Case& c : {Case{"Levels\\level_12.x", "LEVEL_12"}, Case{"a_1", "A"}, Case{"_1", "_1"},
                          Case{"Maps\\Campaign\\abc_2.x", "ABC"}, Case{"levels/castle.lnd", "CASTLE"},
                          Case{"x_12", "X_12"}, Case{"Quest1", "QUEST1"}})
        EXPECT_EQ(NormaliseLevelName(c.path), c.normal) << c.path;

    CRPGCharacterData data = Character(1, 0);
    EXPECT_EQ(data.AddLevelName("Levels\\abc_2.x"), 1);
    EXPECT_EQ(data.AddLevelName("Other\\ABC_3.lnd"), 0) << "same normal name";
    // The question is normalised like the stored names, so "abc.x" finds "ABC"; the whole name
    // must match, so "abcd.x" does not.
    EXPECT_EQ(data.HasLevelName("abc.x"), 1);
    EXPECT_EQ(data.HasLevelName("abcd.x"), 0);
    EXPECT_EQ(data.m_levelNames, std::vector<std::string>{"ABC"});
    // The change is packed: the blob gives it back.
    CRPGCharacterData copy = data;
    // The names are cleared first, so they can come back from nowhere but the blob.
    copy.m_levelNames.clear();
    copy.Unpack();
    EXPECT_EQ(copy.m_levelNames, std::vector<std::string>{"ABC"});
}

TEST_F(RPGCharacterLists, ACharacterMadeFromItsTypeTakesTheTypesValues)
{
    CRPGCharacterData data;
    // Money is set beforehand to show that InitFromType also resets fields for which the type
    // gives no value; 0 is expected below.
    data.m_nMoney = 50;
    data.InitFromType(FindRecordByName("Knight"));
    // The new character gets an id of its own, by which the store can recognise it later.
    EXPECT_FALSE(data.m_id == CGuid());
    EXPECT_EQ(data.m_typeId, FindRecordByName("Knight"));
    // No language text for the type: the key of the category's first record shows.
    EXPECT_EQ(data.m_sName, CWStr(u"translateKnight"));
    EXPECT_EQ(data.MaxHP(), 120);
    EXPECT_EQ(data.m_nHP, 120);
    EXPECT_EQ(data.MaxMagic(), 30);
    EXPECT_EQ(data.m_fMagic, 30.0f);
    // The index counts from zero: Armour(4) is the last of the five values 1 to 5.
    EXPECT_EQ(data.Armour(4), 5);
    EXPECT_EQ(data.Strength(), 12);
    EXPECT_EQ(data.m_nStatusPoints, 3);
    EXPECT_EQ(data.m_nSkillPoints, 2);
    EXPECT_EQ(data.m_nMoney, 0);
    ASSERT_EQ(data.m_equipment.GetSize(), 2);
    EXPECT_EQ(data.m_equipment[0], FindRecordByName("Sword"));
    // The starting item is repeated by its count: a Pouch with count 2 makes two entries, not one
    // entry with a number.
    ASSERT_EQ(data.m_artefacts.GetSize(), 2);
    EXPECT_EQ(data.m_artefacts[1], FindRecordByName("Pouch"));
    EXPECT_FALSE(data.GetBlob().empty());

    CRPGCharacterData giant;
    giant.InitFromType(FindRecordByName("Giant"));
    EXPECT_EQ(giant.m_artefacts.GetSize(), CRPGCharacterData::MaxEntries) << "a starting count past the bound is cut";
    EXPECT_EQ(giant.m_sName, CWStr(u"translateKnight"));
    // So the record still reads back.
    const std::vector<uint8_t> bytes = SavedBytes([&](CStream& stream) { giant.Write(stream); });
    CRPGCharacterData read;
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& stream) { read.Read(stream); }), CStream::StateOk);
    EXPECT_TRUE(read.SameFields(giant));

    CIntArray types;
    ListRPGCharacterTypes(types);
    // Of the three records in category 1, just the Knight sets @146; the Giant has the same @0
    // value without it, and the Soldier differs in @0 as well.
    ASSERT_EQ(types.GetSize(), 1) << "only the Knight is selectable";
    EXPECT_EQ(types[0], FindRecordByName("Knight"));
}

TEST_F(RPGCharacterLists, TheListFormWritesTagCountStepRecordsAndTheAccount)
{
    CRPGCharacterList empty;
    empty.step = 4;
    const std::vector<uint8_t> bytes = SavedBytes([&](CStream& s) { WriteRPGCharacterList(s, empty, "Bob"); });
    // Words are stored low byte first: the tag, a count of 0, the step 4, then the account's
    // length 3 and its characters, 19 bytes in all.
    const std::vector<uint8_t> expected = {0x52, 0x43, 0x03, 0x00, 0, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 'B', 'o', 'b'};
    EXPECT_EQ(bytes, expected);

    CRPGCharacterList list;
    list.records = {Character(1, 10), Character(2, 20)};
    std::vector<uint8_t> two = SavedBytes([&](CStream& s) { WriteRPGCharacterList(s, list, "Bob"); });
    two[0] = 0xFF; // any tag reads
    CRPGCharacterList read;
    EXPECT_EQ(LoadFromBytes(two, [&](CStream& s) { ReadRPGCharacterList(s, read); }), CStream::StateOk);
    ASSERT_EQ(read.records.size(), 2u);
    // The second record is the one to compare: it comes out right only if the first consumed
    // exactly its own bytes.
    EXPECT_TRUE(read.records[1].SameFields(list.records[1]));
    EXPECT_EQ(read.accountName, "Bob");

    // A cut list reads nothing.
    two.resize(two.size() - 2);
    // Two bytes less cuts into "Bob" at the very end, after both records. The list is still
    // emptied, including the two records it held from the previous read, unlike a single record,
    // which keeps its old content when reading fails.
    EXPECT_NE(LoadFromBytes(two, [&](CStream& s) { ReadRPGCharacterList(s, read); }), CStream::StateOk);
    EXPECT_TRUE(read.records.empty());
}

TEST_F(RPGCharacterLists, StoringReplacesAKnownCharacterKeepingItsLevelsAndNeverAddsOne)
{
    CRPGCharacterList& lobbyStore = m_profile.store.List(CRPGCharacterStore::Lobby);
    CRPGCharacterData stored = Character(1, 100);
    // Names are normalised when added, so the stored record holds "OLD" and "BOTH".
    stored.AddLevelName("Levels\\Old.x");
    stored.AddLevelName("Levels\\Both.x");
    lobbyStore.records = {stored};

    // A character the store lacks is not added; a copy of less experience stays out when asked.
    EXPECT_EQ(m_profile.StoreRPGCharacter(Character(2, 5), 0, 0, 1), 0);
    // With the last argument 1, a copy with less experience is refused: 50 against the stored 100.
    EXPECT_EQ(m_profile.StoreRPGCharacter(Character(1, 50), 0, 0, 1), 0) << "kept the more experienced copy";
    ASSERT_EQ(m_profile.GetRPGCharacterCount(), 1);
    EXPECT_EQ(m_profile.GetRPGCharacter(0)->m_dExperience, 100.0);

    // Otherwise the record replaces the stored one and keeps the levels the stored one had played, after its own.
    CRPGCharacterData newer = Character(1, 50);
    newer.AddLevelName("Levels\\Both.x");
    newer.AddLevelName("Levels\\New.x");
    // The same 50 points are accepted here because the last argument is 0, which turns the
    // comparison off. The merge does not depend on which record has more experience.
    EXPECT_EQ(m_profile.StoreRPGCharacter(newer, 0, 0, 0), 1);
    const CRPGCharacterData& merged = lobbyStore.records[0];
    EXPECT_EQ(merged.m_dExperience, 50.0);
    // The new record's "BOTH" and "NEW" come first; of the stored levels "OLD" is appended, while
    // "BOTH" is already there and is not repeated.
    EXPECT_EQ(merged.m_levelNames, (std::vector<std::string>{"BOTH", "NEW", "OLD"}));
    CRPGCharacterData unpacked = merged;
    unpacked.m_levelNames.clear();
    unpacked.Unpack();
    EXPECT_EQ(unpacked.m_levelNames, merged.m_levelNames) << "the packed copy follows";

    // Outside a lobby game the single-player store applies, and a change is saved; nothing changed, nothing saved.
    m_lobby.joinedSlot = -1;
    m_profile.store.List(CRPGCharacterStore::SinglePlayer).records = {Character(3, 5)};
    // Character 4 is not in the store, so the call returns 0 and the save counter must stay at 0.
    EXPECT_EQ(m_profile.StoreRPGCharacter(Character(4, 5), 1, 0, 1), 0);
    EXPECT_EQ(m_profile.saves, 0);
    // The comparison is on, but 7 beats the stored 5, so the record is replaced and the profile
    // saved once.
    EXPECT_EQ(m_profile.StoreRPGCharacter(Character(3, 7), 1, 0, 1), 1);
    EXPECT_EQ(m_profile.store.List(CRPGCharacterStore::SinglePlayer).records[0].m_dExperience, 7.0);
    EXPECT_EQ(m_profile.saves, 1);
    // A change to the single-player store stays on this machine: no upload is made for it.
    EXPECT_TRUE(m_lobby.sent.empty());
}

TEST_F(RPGCharacterLists, TheLobbyGetsTheLobbyStoreAndItsReplyReplacesIt)
{
    // Both start with 1 point of experience, so the copies with 100 and 10 stored below pass the
    // comparison.
    m_profile.store.List(CRPGCharacterStore::Lobby).records = {Character(1, 1), Character(2, 1)};
    m_profile.StoreRPGCharacter(Character(1, 100), 1, 1, 1);
    ASSERT_EQ(m_lobby.sent.size(), 1u) << "uploaded at once";
    m_profile.StoreRPGCharacter(Character(2, 10), 1, 0, 1);
    EXPECT_EQ(m_lobby.sent.size(), 1u) << "an upload not asked for at once waits five minutes";
    // An explicit send does not wait for the delay and carries the whole store, including the
    // second character's change.
    EXPECT_EQ(SendRPGCharacters(), 1);
    // Taken as a copy, because a reference into sent would dangle once another upload made the
    // vector grow.
    const FakeLobby::Item item = m_lobby.sent.back();
    EXPECT_EQ(item.name, "TH_RPG_ChData.2.0");
    EXPECT_EQ(item.account, "Alice");
    EXPECT_EQ(RequestRPGCharacters(), 1);
    EXPECT_EQ(m_lobby.requested, std::vector<std::string>{"Alice/TH_RPG_ChData.2.0"});

    // This part runs only if the variable names a folder; the folder must already exist, since
    // fopen does not create one.
    if (const char* folder = std::getenv("TARNHELVE_RPG_SEEDS"))
    {
        // Seeds of the record fuzz target: the lobby's reply and the plain list form.
        CRPGCharacterList plain;
        plain.records = {Character(1, 100)};
        const std::vector<uint8_t> listBytes =
            SavedBytes([&](CStream& s) { WriteRPGCharacterList(s, plain, "Alice"); });
        for (const auto& [name, bytes] : {std::pair{"/lobby_reply", item.bytes}, std::pair{"/list", listBytes}})
        {
            if (FILE* file = std::fopen((std::string(folder) + name).c_str(), "wb"))
            {
                std::fwrite(bytes.data(), 1, bytes.size(), file);
                std::fclose(file);
            }
        }
    }
    // The sent bytes are the list, compressed.
    CRPGCharacterList sent;
    // The last argument limits the size after decompression, so a small input cannot expand
    // without bound.
    ASSERT_EQ(UnpackRPGCharacterList(item.bytes.data(), item.bytes.size(), sent, MaxLobbyInflated), 1);
    EXPECT_EQ(sent.records.size(), 2u);
    EXPECT_EQ(sent.accountName, "Alice");

    // A reference to the profile's own list, so the checks below see what each reply does to it.
    CRPGCharacterList& replied = m_profile.store.List(CRPGCharacterStore::Lobby);
    // Emptied first, so that a reply wrongly taken would show up as records.
    replied.records.clear();
    const std::vector<uint8_t>& body = item.bytes;
    EXPECT_EQ(OnLobbyPlayerData("Other.Item", "Alice", body.data(), body.size()), 0);
    EXPECT_EQ(OnLobbyPlayerData("th_rpg_chdata.2.0", "Mallory", body.data(), body.size()), 0);
    EXPECT_TRUE(replied.records.empty());
    // Item name and account are compared without regard to case: both differ from the sent
    // spelling only in capitals, and the reply is taken.
    EXPECT_EQ(OnLobbyPlayerData("th_rpg_chdata.2.0", "ALICE", body.data(), body.size()), 1);
    EXPECT_EQ(replied.records.size(), 2u);

    // A list written under another account arrives empty.
    CRPGCharacterList theirs;
    theirs.records = {Character(9, 1)};
    const std::vector<uint8_t> foreign = PackRPGCharacterList(theirs, "Bob");
    // Two accounts are involved: the reply is addressed to Alice and so is taken, returning 1, but
    // the list inside names Bob. Its records are dropped while his name is kept in the list.
    EXPECT_EQ(OnLobbyPlayerData(RPGCharacterItemName, "Alice", foreign.data(), foreign.size()), 1);
    EXPECT_TRUE(replied.records.empty());
    EXPECT_EQ(replied.accountName, "Bob");

    // A reply that inflates past 16 MiB, or does not read, is dropped and the store kept.
    replied.records = {Character(1, 1)};
    // 20 MiB of zeros compress to a small reply, so the size of the input gives no warning; the
    // limit has to act on what comes out.
    std::vector<uint8_t> huge(20 * 1024 * 1024, 0);
    // compressBound gives the worst case for the buffer; compress then stores the real length, to
    // which the buffer is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(huge.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, huge.data(), static_cast<uLong>(huge.size())), Z_OK);
    packed.resize(packedSize);
    EXPECT_EQ(OnLobbyPlayerData(RPGCharacterItemName, "Alice", packed.data(), packed.size()), 0);
    const std::vector<uint8_t> junk = {1, 2, 3};
    EXPECT_EQ(OnLobbyPlayerData(RPGCharacterItemName, "Alice", junk.data(), junk.size()), 0);
    // The one record placed before the two bad replies is still there, so neither replaced nor
    // emptied the list.
    EXPECT_EQ(replied.records.size(), 1u);

    // Not logged in: nothing is sent or taken.
    m_lobby.loggedIn = false;
    EXPECT_EQ(SendRPGCharacters(), 0);
    // The same bytes were taken earlier for this account, so the missing login alone makes the
    // difference.
    EXPECT_EQ(OnLobbyPlayerData(RPGCharacterItemName, "Alice", body.data(), body.size()), 0);
}

} // namespace
} // namespace playerstest
