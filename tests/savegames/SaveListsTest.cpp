// The saves of a folder as the load and save dialog lists them: which files, in which order, the newest chosen, the
// listing file beside them, the tabs of the front end's load screen, a save's picture and the players of a network
// save.
#include "core/CGuid.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/CIfTabHeader.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/OptionalLibraries.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/resources/TexturePictures.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "tests/core/MemoryBytes.h"
#include "tests/savegames/SaveDialogFixture.h"
#include "tests/support/CorpusSeeds.h"
#include "tests/support/TempDir.h"
#include "ui/dialogs/SaveGameLists.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace savelists
{

using namespace savegamestest;

// Writes saves into the fixture's folder, lists them with ListSaveGames and SortSaveGames or opens
// the dialog itself, and compares what comes out. A save's file number decides which modes show it
// and where it stands in the list, while the time it carries decides which one is chosen as the
// newest. Tests therefore set SaveClock before the writes it should apply to, and list again after
// each write, because a CSaveFolderList is a snapshot. The later tests leave the list for what
// hangs on it: tabs, pictures, the players of a network save and the seeds of the fuzz target.
class SaveLists : public SaveDialogFixture
{
protected:
    // The file names of a list without their folder.
    static std::vector<std::string> Names(const CSaveFolderList& list)
    {
        std::vector<std::string> names;
        for (const CStr& name : list.fileNames)
        {
            // A name without a backslash comes through whole, because rfind then gives npos and
            // npos + 1 wraps to 0.
            const std::string text = name.c_str();
            names.push_back(text.substr(text.rfind('\\') + 1));
        }
        return names;
    }
    // ListSaveGames picks the files and SortSaveGames puts them in display order, so the checks
    // built on this cover both steps. Campaign 0 with rpg 0 is the folder Skirmish() names.
    CSaveFolderList Listed(int32_t mode, const NetSaveLists* lists = nullptr, int32_t campaign = 0, int32_t rpg = 0)
    {
        CSaveFolderList list;
        ListSaveGames({mode, lists}, campaign, rpg, list);
        SortSaveGames(list);
        return list;
    }
};

// A ring of slots is reused from its start once it is full, so the free slot marks where the
// oldest save follows. With quick-save slot 3 free the order is 4, 5, 0, 1, 2, and with autosave
// slot 2 free it is 3, 0, 1. A ring without a gap gives no such mark and is listed from slot 0.
TEST_F(SaveLists, TheRingsShowFromTheOldestToTheNewestAndOtherSavesByName)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        std::vector<std::string> files;
        std::vector<std::string> shown;
    };
    // One number from each range, so that a mode's filter shows in what it drops. 100003 and
    // 120000, the restart points of saves 3 and 20000, appear in no mode, and 999999 appears for
    // LoadOrQuit alone.
    const std::vector<std::string> mixed = {"named",  "999999", "090000", "045000", "020000",
                                            "000010", "000003", "100003", "120000"};
    // In each case the files are written in another order than the one expected, and the clock
    // stands still, so neither the order of creation nor the times can produce the right answer by
    // chance.
    const Case cases[] = {
        {"quick saves with slot 3 free",
         SaveLoadMode::Load,
         {"020005", "020004", "020002", "020001", "020000"},
         {"020004.sav", "020005.sav", "020000.sav", "020001.sav", "020002.sav"}},
        {"every quick-save slot taken",
         SaveLoadMode::Load,
         {"020003", "020005", "020001", "020000", "020004", "020002"},
         {"020000.sav", "020001.sav", "020002.sav", "020003.sav", "020004.sav", "020005.sav"}},
        {"autosaves with slot 2 free",
         SaveLoadMode::Load,
         {"090001", "090000", "090003"},
         {"090003.sav", "090000.sav", "090001.sav"}},
        {"every autosave slot taken",
         SaveLoadMode::Load,
         {"090003", "090002", "090001", "090000"},
         {"090000.sav", "090001.sav", "090002.sav", "090003.sav"}},
        {"load or quit keeps the mission's restart point",
         SaveLoadMode::LoadOrQuit,
         mixed,
         {"000003.sav", "000010.sav", "020000.sav", "045000.sav", "090000.sav", "999999.sav", "named.sav"}},
        {"loading leaves the restart points out",
         SaveLoadMode::Load,
         mixed,
         {"000003.sav", "000010.sav", "020000.sav", "045000.sav", "090000.sav", "named.sav"}},
        {"saving lists the own saves only", SaveLoadMode::Save, mixed, {"000003.sav", "000010.sav", "named.sav"}},
    };
    for (const Case& c : cases)
    {
        // Without clearing the saves of the case before, its names would turn up in the next list.
        std::filesystem::remove_all(folder.Path() / "output" / "Players");
        files.RemoveDirectory("Players");
        for (const std::string& name : c.files)
            WriteSave(Skirmish(), name, u"A save");
        EXPECT_EQ(Names(Listed(c.mode)), c.shown) << c.what;
    }
}

// Saves 2 and 3 carry the same time, and 3 is written first. Index 1 is save 2, so a tie goes to
// the one higher up in the list and not to the one written first.
TEST_F(SaveLists, TheNewestSaveIsPreselectedTheFirstOfEqualTimes)
{
    SaveClock() = At(4, 10, 0);
    WriteNumbered(Skirmish(), 1, u"Old");
    SaveClock() = At(5, 10, 0);
    WriteNumbered(Skirmish(), 3, u"Later of two");
    WriteNumbered(Skirmish(), 2, u"First of two");
    SaveClock() = CSystemTime(); // not a date: never the newest
    WriteNumbered(Skirmish(), 4, u"Undated");
    // Opened with -1 for the screen and no lists, the dialog shows the skirmish saves without tabs
    // and makes its choice while it opens.
    CSaveLoadDialog* dialog = Held(ShowLoadGameDialog(SaveLoadMode::Load, -1, nullptr, 0, 0, nullptr, nullptr));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Lines(dialog->GetList()),
              (std::vector<std::u16string>{u"Old", u"First of two", u"Later of two", u"Undated"}));
    EXPECT_EQ(dialog->GetList()->GetCurSel(), 1);
    // File times count steps of 100 nanoseconds, so a day is 24 x 3600 x 10,000,000 =
    // 864,000,000,000.
    EXPECT_EQ(SystemTimeToFileTime(At(5, 10, 0)) - SystemTimeToFileTime(At(4, 10, 0)), 864000000000u);
    // An empty time converts to 0, below any real date, which is why the undated save cannot win.
    EXPECT_EQ(SystemTimeToFileTime(CSystemTime()), 0u);
}

// A restart point is named after its save with 100000 added to the number: 1 gives 100001 and
// 20000 gives 120000. A save without a number has none, so its line goes straight from the file
// name to the description.
TEST_F(SaveLists, TheListingFileNamesEverySaveWithItsRestartPoint)
{
    WriteNumbered(Skirmish(), 20000, u"Quick");
    WriteSave(Skirmish(), "notes", u"Without a number");
    WriteNumbered(Skirmish(), 1, u"First");
    // Opening the dialog is what writes the listing file, so nothing more is done with the dialog
    // here.
    ASSERT_NE(Held(ShowLoadGameDialog(SaveLoadMode::Load, -1, nullptr, 0, 0, nullptr, nullptr)), nullptr);
    // Read as raw bytes, so the comparison also fixes the tabs and the bare line feeds. The lines
    // follow the sorted list, not the order in which the saves were written.
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(
        (folder.Path() / "output" / "Players" / "Default" / "Skirmish" / "_files_.txt").string());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Tester:\n"
                                                       "000001.sav + 100001.sav\t->\tFirst\n"
                                                       "020000.sav + 120000.sav\t->\tQuick\n"
                                                       "notes.sav\t->\tWithout a number\n");
}

// The next number is one above the highest own save: none gives 000000 and 4 gives 000005. After
// 19999 it would be 20000, the first quick-save slot, so the count starts over at 000000, which is
// free in this folder.
TEST_F(SaveLists, ANewSaveTakesTheNextOwnNumberAndNeverAQuickSaveSlot)
{
    CSaveFolderList list = Listed(SaveLoadMode::Save);
    EXPECT_EQ(std::string(BuildSaveFileName(list).c_str()), std::string(Skirmish().c_str()) + "000000.sav");
    WriteNumbered(Skirmish(), 4, u"Four");
    // The list has to be read again, as BuildSaveFileName looks at the list it is given.
    list = Listed(SaveLoadMode::Save);
    EXPECT_EQ(std::string(BuildSaveFileName(list).c_str()), std::string(Skirmish().c_str()) + "000005.sav");
    WriteNumbered(Skirmish(), 19999, u"Last own number");
    list = Listed(SaveLoadMode::Save);
    EXPECT_EQ(std::string(BuildSaveFileName(list).c_str()), std::string(Skirmish().c_str()) + "000000.sav");
}

// The players of a network save, and the slots of the first eight the session's players hold.
CSavePlayersRecord NetworkSave(uint32_t id, uint32_t slots, const char16_t* description, int32_t saver)
{
    CSavePlayersRecord record;
    record.network = 1;
    // Two records count as the same game when their ids match, so a different number in this one
    // field is enough to keep the test's saves apart.
    record.guid.data1 = id;
    record.description = description;
    record.localPlayer = saver;
    static const char16_t* const Names[] = {u"Ann", u"Bob", u"Cid", u"Dee"};
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        // Bit n of slots stands for slot n: 0b0101 makes Ann in slot 0 and Cid in slot 2 present.
        // The names are filled in for all four slots, so present alone says who took part.
        record.players[slot].present = (slots >> slot) & 1;
        record.players[slot].name = Names[slot];
        record.players[slot].characterName = u"Hero";
    }
    return record;
}

// Sets an environment variable for the life of the object and puts the old state back at the end,
// also when an ASSERT leaves the test early. The variable belongs to the whole process, so without
// this the tests that run later would see the changed value.
class Environment
{
public:
    Environment(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid after it.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
        // The C library keeps its own reading of TZ, so it has to be told to look again, here and
        // after the old value is back.
        tzset();
    }
    ~Environment()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
        tzset();
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    // Empty when the variable was not set at all, which differs from being set to an empty text:
    // the first is undone with unsetenv.
    std::optional<std::string> m_old;
};

TEST_F(SaveLists, ANetworkSaveWithASlotNobodyHoldsIsDisabledAndItsPlayerNotAvailable)
{
    // The date of a save is compared as text further down, so the time zone and the locale are
    // fixed.
    const Environment zone("TZ", "UTC");
    const Environment locale("LC_ALL", "C");
    const CStr network = SaveFolderOf(NetworkSaveFolder, 0);
    // Complete has Ann and Bob and was saved by slot 1, Bob. Missing has Ann and Cid, and below
    // nobody gets Cid's slot 2 of it.
    const CSavePlayersRecord complete = NetworkSave(7, 0b0011, u"Complete", 1);
    const CSavePlayersRecord missing = NetworkSave(8, 0b0101, u"Missing", 0);
    WriteNumbered(network, 1, u"Complete", &complete);
    WriteNumbered(network, 2, u"Missing", &missing);
    WriteNumbered(network, 3, u"A game on this machine");
    // Each entry pairs a save's id with a slot in that save. The holder's own index need not match
    // that slot: entry 3 holds slot 1 of one save and slot 0 of the other.
    NetSaveLists held;
    held[0].push_back({complete.guid, 0});
    held[3].push_back({complete.guid, 1});
    held[3].push_back({missing.guid, 0});

    CSaveFolderList list;
    ListSaveGames({SaveLoadMode::Load, &held}, NetworkSaveFolder, 0, list);
    SortSaveGames(list);
    ASSERT_EQ(list.GetCount(), 2) << "network saves only";
    // The flags line up with the listed files, so save 1 is available and save 2 is not. Save 3,
    // written without a players record, is left out altogether.
    EXPECT_EQ(list.available, (std::vector<int32_t>{1, 0}));
    CIfDialog holder;
    ASSERT_EQ(holder.Create(0x10000001, {0, 0, 300, 200}, nullptr), 1);
    auto* box = new CIfListBox;
    box->Create(0x90000000, {0, 0, 300, 200}, &holder, SaveLoadControl::List, nullptr);
    // The test gives up its own reference; from here on the holder keeps the box alive, so box
    // must not be used after holder is gone.
    box->Release();
    uint64_t newest = 0;
    FillSaveListBox(*box, list, true, newest);
    EXPECT_EQ(Lines(box), (std::vector<std::u16string>{u"Complete", u"(Missing)"}));

    EXPECT_EQ(std::u16string(FormatNetworkSavePlayer(missing, 2, held).c_str()), u"Cid (away)");
    EXPECT_EQ(std::u16string(FormatNetworkSavePlayer(missing, 0, held).c_str()), u"Ann");
    // The character's name is present in the other records too, but it is shown only once rpg is
    // set.
    CSavePlayersRecord hero = complete;
    hero.rpg = 1;
    EXPECT_EQ(std::u16string(FormatNetworkSavePlayer(hero, 1, held).c_str()), u"Bob with Hero");
    // Names come from other computers: their brackets show as typed.
    CSavePlayersRecord tagged = complete;
    tagged.players[1].name = u"<0xFF0000>Bob";
    // Just the opening bracket is rewritten, from < to <<>, and the rest of the name stays as it
    // was.
    EXPECT_EQ(std::u16string(FormatNetworkSavePlayer(tagged, 1, held).c_str()), u"<<>0xFF0000>Bob");
    // The player who saved comes first.
    EXPECT_EQ(std::u16string(NetworkSavePlayersText(complete, At(1, 12, 0), held).c_str()),
              u"Saved 03/01/26 12:00\nPlayers:\nBob\nAnn\n");
}

// A hidden skirmish game loses its tab. Because that tab is the last one, the RPG tab keeps index
// 2 in both cases.
TEST_F(SaveLists, TheTabsAreTheCampaignGroupsThenRPGThenSkirmishAndTheNewestSavesTabIsSelected)
{
    g_nGameState = GameStateFrontEnd;
    // The campaign groups as the main menu finds them.
    MenuFlowHooks flow;
    flow.listCampaigns = [](const char* group, SCampaignList& out)
    {
        out = SCampaignList();
        if (std::string(group) == "Campaigns2\\")
            out.scriptNames.Add(CStr("Second"));
    };
    SetMenuFlowHooks(flow);
    Touch("Scripts\\Campaigns\\Campaigns5\\Fifth.kco");
    Touch("Scripts\\Campaigns\\Campaigns2\\Second.kco");
    WriteNumbered(SaveFolderOf(2, 0), 1, u"Campaign save");
    // The adventure gets a time of its own after the campaign save is written, so the newest save
    // lies in the RPG folder and its tab has to be the one selected.
    SaveClock() = At(2, 12, 0);
    WriteNumbered(SaveFolderOf(0, 1), 1, u"Newest, an adventure");
    const struct
    {
        int32_t realTimeHidden;
        std::vector<std::u16string> tabs;
    } cases[] = {
        {0, {u"Campaign 2", u"Campaign 5", u"RPG", u"Skirmish"}},
        {1, {u"Campaign 2", u"Campaign 5", u"RPG"}},
    };
    for (const auto& c : cases)
    {
        GetMenuSettings().realTimeHidden = c.realTimeHidden;
        CSaveLoadDialog* dialog =
            Held(ShowLoadGameDialog(SaveLoadMode::Load, MenuScreen::MainMenu, nullptr, 0, 0, nullptr, nullptr));
        ASSERT_NE(dialog, nullptr);
        // The test asks for Load; coming from the main menu turns it into the mode with tabs.
        EXPECT_EQ(dialog->mode, SaveLoadMode::LoadWithTabs);
        CIfTabControl* tabs = dialog->GetTabs();
        ASSERT_NE(tabs, nullptr);
        std::vector<std::u16string> captions;
        for (int32_t i = 0; i < tabs->GetItemCount(); ++i)
            captions.emplace_back(tabs->GetHeader(i)->GetCaption()->c_str());
        EXPECT_EQ(captions, c.tabs) << c.realTimeHidden;
        EXPECT_EQ(tabs->GetCurSel(), 2) << c.realTimeHidden;
        // With an index GetList gives the list of that tab, without one the list of the selected
        // tab.
        EXPECT_EQ(Lines(dialog->GetList(0)), (std::vector<std::u16string>{u"Campaign save"}));
        EXPECT_EQ(Lines(dialog->GetList()), (std::vector<std::u16string>{u"Newest, an adventure"}));
        EXPECT_NE(dialog->GetControl(SaveLoadControl::Picture), nullptr) << "the selected save's picture";
        // Closed before the next round, which opens a dialog of its own with the other setting.
        dialog->EndDialog(0);
    }
}

// The picture is scaled until it meets the area in one direction and is centred in the other. 256
// x 128 at width 200 is 100 high, leaving 25 above and below, hence 75 to 175. 100 x 200 at height
// 150 is 75 wide, leaving 62.5 on each side, which is cut to 62, hence 162 to 237.
TEST_F(SaveLists, APictureFillsItsAreaKeepingItsShape)
{
    struct Case
    {
        int32_t w, h;
        SIfRect placed;
    };
    const SIfRect area = {100, 50, 300, 200}; // 200 x 150
    const Case cases[] = {
        {256, 192, {100, 50, 300, 200}}, // the same shape
        {256, 128, {100, 75, 300, 175}}, // wider: full width, centred vertically
        {100, 200, {162, 50, 237, 200}}, // taller: full height, centred across
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FitSavePicture(area, c.w, c.h), c.placed) << c.w << " x " << c.h;
    }
}

TEST_F(SaveLists, ASaveShowsItsPictureAndWithoutOneTheDefaultPicture)
{
    CTextureManager textures;
    TexWriterFile file;
    TexWriterImage image;
    image.width = 256;
    image.height = 256;
    image.pixels.assign(256 * 256, 0xFF204060u);
    file.images.push_back(image);
    std::string error;
    ASSERT_TRUE(SaveTexFile("Interface\\DefaultSave.tex", file, error)) << error;
    int32_t width = 0;
    int32_t height = 0;
    // No picture lies beside this name yet, so the default one is loaded. The save itself does not
    // exist either: the picture is looked up from the save's name alone.
    CTexture* texture = LoadSavePicture(Skirmish() + "000001.sav", width, height);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(width, 256);
    // The texture is 256 x 256, but the size reported is the part to show, 256 x 192, which has
    // the 4 to 3 shape of the pictures.
    EXPECT_EQ(height, 192) << "the default picture's part";
    ASSERT_NE(texture->GetFrame(0), nullptr);
    EXPECT_NE(texture->GetFrame(0)->m_flags & CTextureFrame::FlagFullDetail, 0u) << "kept at its full detail";
    // The caller owns the texture LoadSavePicture returns and has to release it.
    TextureRelease(texture);

    // The default picture has been checked by now, so a machine without the library skips just the
    // JPEG half.
    if (IsJpegLibraryLoaded() == 0 && BindJpegLibrary() == 0)
        GTEST_SKIP() << "no JPEG library";
    auto* shot = new CTextureFrame;
    shot->m_width = 200;
    shot->m_height = 150;
    shot->AllocatePixels(200 * 150);
    std::fill(shot->GetPixels(), shot->GetPixels() + 200 * 150, 0xFF808080u);
    // A save's picture has the name of the save with .jpg in place of .sav, so this file is the
    // one the next call finds.
    ASSERT_EQ(TextureFrameSaveJpeg(*shot, Skirmish() + "000001.jpg", 90), 1);
    shot->Release();
    texture = LoadSavePicture(Skirmish() + "000001.sav", width, height);
    ASSERT_NE(texture, nullptr);
    // A save's own picture is reported at its full size, not cut down as the default one is.
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    TextureRelease(texture);
}

// The seeds of fuzz_save_list: a flags byte, then records of (kind, name, 16-bit length, bytes). The saves' contents
// come from the game's own writers: own saves, a quick save, a save without a number and a network save of two
// players.
TEST_F(SaveLists, TheSaveListFuzzTargetsSeedsAreSavesAsTheGameWritesThem)
{
    // Header first, then the players record, into a stream in memory whose bytes become the
    // record's content.
    const auto content = [](const char16_t* description, const CSavePlayersRecord& record)
    {
        return memorybytes::Written(
            [&](CStream& stream)
            {
                WriteSaveHeader(stream, CWStr(description));
                WriteSavePlayersRecord(stream, record);
            });
    };
    std::vector<uint8_t> seed = {0x05};
    const auto add = [&seed](uint8_t kind, uint8_t name, const std::vector<uint8_t>& bytes)
    {
        // The length goes low byte first, so 300 bytes are written as 44 and 1. Two bytes hold at
        // most 65535, which a content must not exceed.
        seed.insert(seed.end(),
                    {kind, name, static_cast<uint8_t>(bytes.size()), static_cast<uint8_t>(bytes.size() >> 8)});
        seed.insert(seed.end(), bytes.begin(), bytes.end());
    };
    CSavePlayersRecord plain;
    CSavePlayersRecord network = NetworkSave(9, 0b0011, u"Two of us", 0);
    // The clock is set before content is called, so the bytes do not depend on the time at which
    // the test runs.
    SaveClock() = At(3, 9, 30);
    add(0, 1, content(u"First", plain));
    SaveClock() = At(4, 9, 30);
    add(0, 3, content(u"Quick save", plain));
    add(0, 11, content(u"Without a number", plain));
    SaveClock() = At(5, 9, 30);
    add(0, 0, content(u"Two of us", network));
    add(0, 9, content(u"Restart", plain));
    testsupport::ExpectCorpusSeeds("fuzz_save_list", {{"saves", seed}});
}

} // namespace savelists
