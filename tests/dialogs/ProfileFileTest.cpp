// The player profiles in their files: the folder a new profile gets, the file's bytes, what the searches accept, the
// removal of a profile's folder, the character stores with their lobby uploads and the save folders.
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TService.h"
#include "lobby/services/LobbyServices.h"
#include "objects/CRPGCharacterData.h"
#include "objects/RPGCharacterStore.h"
#include "tests/dialogs/ProfileFixture.h"
#include "tests/support/TempDir.h"
#include "ui/InterfaceControl.h"
#include "ui/profiles/CPlayerProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dialogstest
{
namespace
{

namespace fs = std::filesystem;

using ProfileFiles = ProfileFolder;

// Runs a table of names through CPlayerProfile::Create and compares the folder each gets, both as
// the file system names it and on the disk. Characters unfit for a folder are replaced, while "<"
// and a leading "#", "$", "%" or "@" refuse the name; "a#b" passes because its "#" is not in
// front. The last row repeats the first name exactly and is refused as a duplicate.
TEST_F(ProfileFiles, NewProfilesGetFoldersInsidePlayersAndTheRefusedNamesNone)
{
    struct Case
    {
        const char16_t* name;
        // The folder below "Players", or null when the name is refused.
        const char* folder;
    };
    // In this order: each folder taken makes the next of its name count on.
    const Case cases[] = {
        {u"Anna", "Anna"}, {u"Anna?", "Anna_"}, {u"Anna:", "Anna_01"}, {u"anna", "anna01"}, {u"\u4e00\u4e8c", "--"},
        {u"a#b", "a#b"},   {u"a>b", "a_b"},     {u"..", "__"},         {u".", "_"},         {u" x.", "_x_"},
        {u"#a", nullptr},  {u"$a", nullptr},    {u"%a", nullptr},      {u"@a", nullptr},    {u"a<b", nullptr},
        {u"", nullptr},    {u"Anna", nullptr},
    };
    // "Anna?" takes "Anna_". "Anna:" would give the same folder, so it counts on to "Anna_01".
    // "anna" differs from "Anna" only in case, which counts as taken for a folder, and becomes
    // "anna01". Reordering the rows therefore changes the expected folders.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CWStr(c.name).ToStr().c_str());
        const size_t before = ListPlayerProfiles().size();
        EXPECT_EQ(CPlayerProfile::Create(c.name), c.folder != nullptr ? 1 : 0);
        if (c.folder == nullptr)
        {
            // A refusal must leave the number of profiles as it was, for the repeated "Anna" too.
            EXPECT_EQ(ListPlayerProfiles().size(), before);
            continue;
        }
        // The file system's name uses backslashes; the next check looks for the same file on the
        // disk.
        EXPECT_EQ(PathOf(c.name), std::string("Players\\") + c.folder + "\\UserInfo.dat");
        EXPECT_TRUE(fs::exists(Output() / "Players" / c.folder / "UserInfo.dat"));
    }
    // Nothing was written beside the profiles' folder; names compare exactly, so Anna and anna are two profiles.
    for (const fs::directory_entry& entry : fs::directory_iterator(Output()))
        EXPECT_EQ(entry.path().filename(), "Players");
    // The profile names differ although their folders had to be kept apart by a number.
    EXPECT_NE(PathOf(u"Anna"), PathOf(u"anna"));
    CStr empty;
    // Create refuses the empty name, but the path maker still answers with a folder for it. The
    // profile "." holds "_" since the table above, hence "_01".
    CPlayerProfile::MakeProfilePath(empty, u"");
    EXPECT_EQ(empty, CStr("Players\\_01\\UserInfo.dat")) << "an empty name's folder \"_\" is taken already";
}

TEST_F(ProfileFiles, ANewProfileIsTheFileFormatByteForByteAndSavesAsItWasRead)
{
    ASSERT_EQ(CPlayerProfile::Create(u"Bo"), 1);
    const std::string path = "Players\\Bo\\UserInfo.dat";
    const std::vector<uint8_t> created = Inflated(path);
    ContentBytes expected;
    // The content starts 55 49 00 06 for the version, then 02 00 00 00 42 00 6F 00 for the name:
    // its length in UTF-16 units and two bytes for each unit. The empty account follows as a zero
    // length.
    expected.U32(0x06004955).Wide(u"Bo").Text("").NewProfileRest();
    EXPECT_EQ(created, expected.bytes);
    WriteSeed("new_content", created);
    // Literal bytes pin the low byte first order without relying on ContentBytes.
    EXPECT_EQ(created[0], 0x55);
    EXPECT_EQ(created[3], 0x06);

    // Loading makes the profile current, which sets the name, the folder path and the last player
    // checked below.
    ASSERT_EQ(CPlayerProfile::Load(u"Bo"), 1);
    EXPECT_EQ(CPlayerProfile::GetCurrentName(), CWStr(u"Bo"));
    EXPECT_EQ(CPlayerProfile::GetFolderPath(), CStr("Players\\Bo\\"));
    EXPECT_EQ(ReadLastPlayerName(), CStr("Bo"));
    ASSERT_EQ(CPlayerProfile::Save(), 1);
    // The inflated contents are compared, so how the file was compressed does not matter.
    EXPECT_EQ(Inflated(path), expected.bytes);

    // After a lobby login the account is written with the profile and its character lists, the password never.
    CPlayerProfile::SetLobbyLogin("bo.account", "secret");
    ASSERT_EQ(CPlayerProfile::Save(), 1);
    ContentBytes logged;
    // The account now stands in three places: after the name and at the end of both character
    // lists. The password field stays an empty string.
    logged.U32(0x06004955).Wide(u"Bo").Text("bo.account").NewProfileRest("bo.account");
    EXPECT_EQ(Inflated(path), logged.bytes);
    EXPECT_EQ(CPlayerProfile::GetLobbyPassword(), CStr("secret"));

    // A password an older file kept in the clear is read for the session and goes from the file at the next save.
    ContentBytes older;
    // The same content as before except for the password, so the file must equal the earlier one
    // again once it is saved.
    older.U32(0x06004955).Wide(u"Bo").Text("bo.account").NewProfileRest("bo.account", "old secret");
    ASSERT_TRUE(WriteCompressedFile(path, older.bytes));
    ASSERT_EQ(CPlayerProfile::Load(u"Bo"), 1);
    EXPECT_EQ(CPlayerProfile::GetLobbyPassword(), CStr("old secret"));
    ASSERT_EQ(CPlayerProfile::Save(), 1);
    EXPECT_EQ(Inflated(path), logged.bytes);
}

TEST_F(ProfileFiles, WhatAFileHoldsComesBackAndOnlyFilesOfTheVersionCount)
{
    ASSERT_EQ(CPlayerProfile::Create(u"Cy"), 1);
    ASSERT_EQ(CPlayerProfile::Load(u"Cy"), 1);
    CPlayerProfile::AddToNameListA("Campaigns1\\On");
    CPlayerProfile::AddToNameListB("Campaigns1\\Off");
    // The answer is the name's index in the list: "intro" gets 0, "outro" 1, and "intro" again 0
    // without a second entry.
    EXPECT_EQ(CPlayerProfile::AddSeenTextScreen("intro"), 0);
    EXPECT_EQ(CPlayerProfile::AddSeenTextScreen("outro"), 1);
    EXPECT_EQ(CPlayerProfile::AddSeenTextScreen("intro"), 0) << "known names keep their index";
    CRPGCharacterData hero;
    hero.m_id.data1 = 7;
    hero.m_dExperience = 12;
    hero.Pack();
    CRPGCharacterList heroes;
    heroes.records = {hero};
    // No Save follows before the profile is forgotten, yet the hero is found again after the load,
    // so this call has to write the file itself.
    CPlayerProfile::SetRPGCharacterStore(heroes, 1, 0);
    const std::vector<unsigned char> file = testsupport::ReadFileBytes(Physical("Players\\Cy\\UserInfo.dat").string());
    WriteSeed("saved_file", std::vector<uint8_t>(file.begin(), file.end()));
    WriteSeed("saved_content", Inflated("Players\\Cy\\UserInfo.dat"));
    // Drops what is held in memory, so that the values checked after the load can only come from
    // the file.
    CPlayerProfile::Forget();

    ASSERT_EQ(CPlayerProfile::Load(u"Cy"), 1);
    // These names are found whatever their case, unlike profile names.
    EXPECT_EQ(CPlayerProfile::IsInNameListA("CAMPAIGNS1\\ON"), 1);
    EXPECT_EQ(CPlayerProfile::IsInNameListB("campaigns1\\off"), 1);
    ASSERT_EQ(CPlayerProfile::GetSeenTextScreens().GetSize(), 2);
    EXPECT_EQ(CPlayerProfile::GetSeenTextScreens()[1], CStr("outro"));
    const CRPGCharacterList* store = CPlayerProfile::GetRPGCharacterStore();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->records.size(), 1u) << "the heroes of single-player games survive between runs";
    EXPECT_TRUE(store->records[0].SameFields(hero));

    // A file of another version is not listed, found or loaded, and survives the deletion of the others.
    ContentBytes other;
    other.U32(0x06004956).Wide(u"Old").Text("").NewProfileRest();
    // The version is one above the current 0x06004955; the rest is a well-formed new profile, so
    // only the version can make it be ignored.
    ASSERT_TRUE(WriteCompressedFile("Players\\Old\\UserInfo.dat", other.bytes));
    EXPECT_EQ(ListPlayerProfiles(), std::vector<CWStr>{CWStr(u"Cy")});
    EXPECT_EQ(PathOf(u"Old"), "");
    EXPECT_EQ(CPlayerProfile::Load(u"Old"), 0);
    CPlayerProfile::Delete(PathOf(u"Cy").c_str());
    EXPECT_FALSE(fs::exists(Output() / "Players" / "Cy"));
    EXPECT_TRUE(fs::exists(Output() / "Players" / "Old" / "UserInfo.dat"));
    EXPECT_TRUE(ListPlayerProfiles().empty());

    // The current profile's folder is gone: saving writes nothing and answers 0.
    EXPECT_EQ(CPlayerProfile::GetCurrentName(), CWStr(u"Cy"));
    // Deleting the files does not end the current profile. Save must not bring the folder back.
    EXPECT_EQ(CPlayerProfile::Save(), 0);
    EXPECT_FALSE(fs::exists(Output() / "Players" / "Cy"));
}

// Each case is a correct file up to one field whose count or length promises more than the bytes
// that follow, or that breaks off inside a record. The load has to fail without making the profile
// current.
TEST_F(ProfileFiles, CountsAndLengthsTheFileCannotHoldFailTheLoad)
{
    struct Case
    {
        const char* name;
        ContentBytes content;
    };
    // The lambda returns its ContentBytes by value, so every case builds on a fresh copy of the
    // version and name, and no case adds to another's bytes.
    const auto start = []
    {
        return ContentBytes().U32(0x06004955).Wide(u"Di");
    };
    std::vector<Case> cases;
    // A length of 2147483632 with no bytes after it.
    cases.push_back({"account length", start().U32(0x7FFFFFF0)});
    // As a signed 32-bit number this length is -1, so a check of the upper limit alone would let
    // it pass.
    cases.push_back({"password length", start().Text("").U32(0xFFFFFFFFu)});
    cases.push_back({"seen list count", start().Text("").Text("").U32(0x40000000).U32(0)});
    // Read as signed, this count is -2147483647.
    cases.push_back({"list count above 2^31", start().Text("").Text("").U32(0x80000001u).U32(0)});
    // The list's count of 1 is plausible; it is the string inside that claims 268435456 bytes.
    cases.push_back({"a string in a list", start().Text("").Text("").U32(1).U32(0).U32(0x10000000)});
    // The four empty lists bring the reader to the first character list, which claims 16777215
    // characters and ends after one more number.
    cases.push_back(
        {"character count",
         start().Text("").Text("").EmptyList().EmptyList().EmptyList().EmptyList().U32(213842).U32(0x00FFFFFF).U32(0)});
    // Everything before the settings record is complete, but only 100 of its 2256 bytes are there.
    cases.push_back({"cut in the settings record", start()
                                                       .Text("")
                                                       .Text("")
                                                       .EmptyList()
                                                       .EmptyList()
                                                       .EmptyList()
                                                       .EmptyList()
                                                       .EmptyCharacters("")
                                                       .EmptyCharacters("")
                                                       .Zeros(100)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A profile left current from the round before would spoil the check of the folder path.
        CPlayerProfile::Forget();
        ASSERT_TRUE(WriteCompressedFile("Players\\Di\\UserInfo.dat", c.content.bytes));
        EXPECT_EQ(PathOf(u"Di"), "Players\\Di\\UserInfo.dat") << "the name reads: it is a profile file";
        EXPECT_EQ(CPlayerProfile::Load(u"Di"), 0);
        EXPECT_EQ(CPlayerProfile::GetFolderPath(), CStr()) << "not current";
    }
    // The whole file reads.
    ASSERT_TRUE(WriteCompressedFile("Players\\Di\\UserInfo.dat", start().Text("").NewProfileRest().bytes));
    // The same start with a proper rest loads, so the failures above come from the damaged fields
    // and not from the shared beginning.
    EXPECT_EQ(CPlayerProfile::Load(u"Di"), 1);
}

TEST_F(ProfileFiles, DeletingRemovesOnlyAProfileFolderAndNeverFollowsALink)
{
    ASSERT_EQ(CPlayerProfile::Create(u"Ed"), 1);
    // This name gets the folder "__", as in the table of names above.
    ASSERT_EQ(CPlayerProfile::Create(u".."), 1);
    // A save of Ed's and a file of the output folder beside the profiles.
    const fs::path saves = Output() / "Players" / "Ed" / "Skirmish";
    // The save has a folder of its own inside Ed's, so deleting Ed later has to remove more than
    // one level.
    ASSERT_TRUE(WriteCompressedFile("Players\\Ed\\Skirmish\\000001.sav", {1, 2, 3}));
    testsupport::WriteFileBytes((Output() / "keep.txt").string(), {1});

    // The folder of ".." stays inside the profiles' folder, and so does its deletion.
    CPlayerProfile::Delete(PathOf(u"..").c_str());
    EXPECT_FALSE(fs::exists(Output() / "Players" / "__"));
    EXPECT_TRUE(fs::exists(Output() / "keep.txt"));
    EXPECT_TRUE(fs::exists(Output() / "Players" / "Ed" / "UserInfo.dat"));

    // Paths that name no profile folder are refused.
    for (const char* path : {"Players\\..\\UserInfo.dat", "Players\\.\\UserInfo.dat", "Players\\UserInfo.dat",
                             "Other\\Ed\\UserInfo.dat", "Players\\Ed\\Skirmish\\000001.sav", "UserInfo.dat"})
    {
        // Taken literally, "Players\.." is the output folder with keep.txt and "Players\." the
        // folder of the profiles with Ed's save; the two files checked after each call would go
        // with them. The save's own path lies inside a real profile folder but does not name its
        // UserInfo.dat.
        CPlayerProfile::Delete(path);
        EXPECT_TRUE(fs::exists(Output() / "keep.txt")) << path;
        EXPECT_TRUE(fs::exists(saves / "000001.sav")) << path;
    }

    // A profile folder that is a link: the link goes, what it points at stays.
    testsupport::TempDir outside;
    testsupport::WriteFileBytes(outside / "precious.txt", {7});
    // The link sits where a profile folder would, and its target lies outside the output folder.
    fs::create_directory_symlink(outside.Path(), Output() / "Players" / "Link");
    CPlayerProfile::Delete("Players\\Link\\UserInfo.dat");
    // symlink_status looks at the link itself. Plain exists would follow it and also answer false
    // for a link left with a lost target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Output() / "Players" / "Link")));
    EXPECT_TRUE(fs::exists(outside.Path() / "precious.txt"));

    // Ed's folder goes with its saves, from the disk and from the file system.
    EXPECT_NE(files.GetFileTime("Players\\Ed\\Skirmish\\000001.sav"), 0u);
    CPlayerProfile::Delete(PathOf(u"Ed").c_str());
    EXPECT_FALSE(fs::exists(Output() / "Players" / "Ed"));
    EXPECT_EQ(files.GetFileTime("Players\\Ed\\Skirmish\\000001.sav"), 0u);
    EXPECT_EQ(files.GetFileTime("Players\\Ed\\UserInfo.dat"), 0u);
}

// A lobby with a player logged in that sends nothing and only counts the uploads, so the upload
// timer can be watched from outside.
class FakeLobby : public CLobbyService
{
public:
    int32_t IsLoggedIn() override { return 1; }
    CStr GetAccountName() override { return CStr("ed.account"); }
    int32_t GetJoinedGameSlot() override { return slot; }
    int32_t SetPlayerData(const CStr&, const char*, const std::vector<uint8_t>&) override
    {
        ++uploads;
        return 1;
    }
    int32_t slot = 0;
    int32_t uploads = 0;
};

// Kept outside the test so that the clock lambda can read it without a capture; the test moves the
// time by changing it.
uint64_t s_nowMilliseconds = 0;

TEST_F(ProfileFiles, StoringACharacterChangesOnlyKnownOnesAndTheLobbyUploadWaitsFiveMinutes)
{
    ASSERT_EQ(CPlayerProfile::Create(u"Ed"), 1);
    ASSERT_EQ(CPlayerProfile::Load(u"Ed"), 1);
    FakeLobby lobby;
    // Declared after the lobby and so destroyed before it: the installation ends while the lobby
    // still exists.
    const TServiceInstall<CLobbyService> install(&lobby);
    s_nowMilliseconds = 1'000'000;
    CRPGCharacterStore::SetUploadClock([] { return s_nowMilliseconds; });
    CRPGCharacterData hero;
    hero.m_id.data1 = 1;
    hero.m_dExperience = 100;
    CRPGCharacterList heroes;
    heroes.records = {hero};
    CPlayerProfile::SetRPGCharacterStore(heroes, 0, 0);
    // Shows that the third argument 0 put the hero into the lobby list, where the calls below look
    // for known characters.
    ASSERT_EQ(CPlayerProfile::GetRPGCharacterStores()->List(CRPGCharacterStore::Lobby).records.size(), 1u);

    CRPGCharacterData stranger = hero;
    stranger.m_id.data1 = 2;
    CRPGCharacterData lessExperienced = hero;
    lessExperienced.m_dExperience = 50;
    // The stranger differs from the stored hero only in its id, and the next record only in having
    // 50 experience instead of 100. Both are turned away with 0.
    EXPECT_EQ(CPlayerProfile::StoreRPGCharacter(stranger, 1, 1, 0), 0);
    EXPECT_EQ(CPlayerProfile::StoreRPGCharacter(lessExperienced, 1, 1, 1), 0);
    EXPECT_EQ(lobby.uploads, 0) << "nothing changed, nothing uploaded";
    EXPECT_EQ(CPlayerProfile::GetRPGCharacterStore()->records[0].m_dExperience, 100.0);

    // The advance is counted from the step before and the uploads are a running total, so the
    // order of the rows matters. After the first upload 299'000 and 1'999 milliseconds add up to
    // 300'999, which is 300 whole seconds and not yet more than 300.
    struct Step
    {
        uint64_t advance;
        int32_t force;
        bool reset;
        int32_t uploads;
    };
    const Step steps[] = {
        {0, 0, false, 1},       // the first upload goes at once
        {299'000, 0, false, 1}, // within 300 seconds it waits
        {1'999, 0, false, 1},   // 300.999 seconds are still 300
        {0, 1, false, 2},       // unless forced
        {301'000, 0, false, 3}, // after 300 seconds it goes
        {1'000, 0, true, 4},    // and at once after a reset of the timer
    };
    for (const Step& step : steps)
    {
        s_nowMilliseconds += step.advance;
        if (step.reset)
            CPlayerProfile::ResetUploadTimer();
        // A record with less experience than the stored one is refused, so each round brings a
        // better one, from 101 up to 106.
        hero.m_dExperience += 1;
        // The answer is 1 even in the rounds whose upload has to wait: storing the character does
        // not depend on sending it.
        EXPECT_EQ(CPlayerProfile::StoreRPGCharacter(hero, 1, step.force, 1), 1);
        EXPECT_EQ(lobby.uploads, step.uploads) << step.advance;
    }
    // The clock is set for the whole class and would otherwise stay in place for later tests.
    CRPGCharacterStore::SetUploadClock(nullptr);
}

TEST_F(ProfileFiles, SaveFoldersFollowTheCampaignGroupAndTheRules)
{
    ASSERT_EQ(CPlayerProfile::Create(u"Fay"), 1);
    ASSERT_EQ(CPlayerProfile::Load(u"Fay"), 1);
    struct Case
    {
        int32_t group;
        int32_t rpg;
        const char* folder;
    };
    // Groups 255 and 0 split by the rules: 255 with rpg 1 gives "Network-RPG", 0 with rpg 0 gives
    // "Skirmish". Group 3 puts its number in the folder's name and gives "Campaigns3" for either
    // value of rpg.
    for (const Case& c : {Case{255, 1, "Network-RPG"}, Case{255, 0, "Network-RTS"}, Case{3, 0, "Campaigns3"},
                          Case{3, 1, "Campaigns3"}, Case{0, 1, "RPG"}, Case{0, 0, "Skirmish"}})
        EXPECT_EQ(CPlayerProfile::GetSaveFolderFor(c.group, c.rpg), CStr("Players\\Fay\\") + c.folder + "\\")
            << c.folder;
    // With no profile current the folder loses its "Players\Fay\" part and only "Skirmish\"
    // remains.
    CPlayerProfile::Forget();
    EXPECT_EQ(CPlayerProfile::GetSaveFolderFor(0, 0), CStr("Skirmish\\")) << "without a profile: the output folder's";
}

} // namespace
} // namespace dialogstest
