/*
 * Checks the process-wide parameter database: which files a request loads, when the loaded data is
 * reused, and what the lookups answer afterwards. Tests either write files with AddFile and
 * request them by id through Load, or put a text straight into the database with LoadText.
 * Categories are numbered across the files in load order, and a record id holds the category index
 * in its upper 16 bits and the record index in the lower 16, so 0x10001 is record 1 of category 1.
 * Each load is judged against what the previous one left, so the order of calls inside a test
 * matters.
 */
#include "core/CArchiveWriter.h"
#include "core/CLanFile.h"
#include "core/Translation.h"
#include "objects/CParamDatabase.h"
#include "objects/EquipmentSetCache.h"
#include "objects/ExperienceTable.h"
#include "tests/objects/ParTestSupport.h"
#include "tests/support/FakeMessageBoxes.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

using partest::DatabaseFixture;

namespace
{

// Tower is record 0 of the first category, and its field 1 is 5 until Mark overwrites it.
constexpr const char* kTowers = R"(
categories grow 0
category race 1 type 4
record "Tower" 0 5
record "Wall" 0 6
research grow 0
entry "Masonry" race 1
)";

// TOWER and masonry repeat names of kTowers in another case, to test which file wins a name. No
// entry here or in kTowers is called Flying, so that prerequisite cannot be resolved.
constexpr const char* kMore = R"(
categories grow 0
category race 2 type 1
record "TOWER" 0 7
record "Rider" 0 8
research grow 0
entry "masonry" race 2
entry "Riding" race 2 prereq "Masonry" prereq "Flying"
)";

class ParamDatabase : public DatabaseFixture
{
protected:
    // Marks the loaded database, so a reload shows as the mark's absence.
    static void Mark() { CParamDatabase::Instance().GetRecord(0)->SetInt(1, 999); }
    // The null check covers an emptied database, which has no record 0.
    static bool IsMarked() { return GetParamRecord(0) != nullptr && GetParamRecord(0)->GetInt(1) == 999; }
};

std::vector<uint8_t> LanBytes(const std::vector<const char*>& keys)
{
    CRecordArray<CLanEntry> list;
    for (const char* key : keys)
        list.Add(CLanEntry{CStr(key), CWStr(u"text")});
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        EXPECT_TRUE(CLanFile::Write(stream, list));
    }
    // The block belongs to the caller once the stream is gone, so it is copied out and then freed
    // here.
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

void AddTranslations(const std::vector<const char*>& keys)
{
    partest::ByteStream stream(LanBytes(keys));
    EXPECT_EQ(LoadLanFile(*stream, "test.lan"), 1);
}

} // namespace

TEST_F(ParamDatabase, TheSameSetOfFilesIsNotLoadedAgain)
{
    const CGuid a = AddFile("A.par", kTowers, 1);
    const CGuid b = AddFile("B.par", kMore, 2);
    EXPECT_EQ(Load({a, b}), 1);
    const CParRecord* tower = GetParamRecord(0);
    Mark();
    EXPECT_EQ(Load({a, b}), 1);
    // The order of the ids does not matter: the mark and the record's address both survive this
    // request.
    EXPECT_EQ(Load({b, a}), 1);
    EXPECT_TRUE(IsMarked());
    EXPECT_EQ(GetParamRecord(0), tower);
    // A part of the loaded set is a different set, so file a is read afresh and field 1 is 5
    // again.
    EXPECT_EQ(Load({a}), 1);
    EXPECT_FALSE(IsMarked());
}

TEST_F(ParamDatabase, UnknownIdIsSkippedAndTheSameRequestReloads)
{
    const CGuid a = AddFile("A.par", kTowers, 1);
    EXPECT_EQ(Load({UnknownId(), a}), 1);
    ASSERT_EQ(CParamDatabase::Instance().GetLoadedFileIds().GetSize(), 1);
    EXPECT_EQ(CParamDatabase::Instance().GetLoadedFileIds()[0], a);
    Mark();
    // One id is loaded but two are requested, so the sets differ each time and the file is read
    // again.
    EXPECT_EQ(Load({UnknownId(), a}), 1);
    EXPECT_FALSE(IsMarked());
    // When none of the requested files can be loaded the result is 0, and the earlier contents are
    // gone as well.
    EXPECT_EQ(Load({UnknownId()}), 0);
    EXPECT_EQ(CParamDatabase::Instance().GetCategories().GetSize(), 0);
}

TEST_F(ParamDatabase, ADamagedFileIsReadAsFarAsItGoesAndThePlayerIsToldOnce)
{
    const CGuid good = AddFile("A.par", kTowers, 1);
    std::string big = "categories grow 0\ncategory race 2 type 1\n";
    // Many records make the compressed body long enough that cutting the file in half leaves its
    // header whole and damages only the body.
    for (int32_t i = 0; i < 200; ++i)
        big += "record \"Unit" + std::to_string(i) + "\" 0 " + std::to_string(i) + "\n";
    const CGuid cut = AddFile("Cut.par", big + "research grow 0\n", 2);
    const std::filesystem::path path = m_dir.Path() / "data" / "Cut.par";
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    // AddFile registered the file at its full length, so it is registered again now that it is
    // shorter.
    m_fs.AddFile((m_dir.Path() / "data").string().c_str(), "Cut.par");

    {
        testsupport::FakeMessageBoxes boxes;
        EXPECT_EQ(Load({good}), 1);
        EXPECT_TRUE(boxes.Boxes().empty());
        // Damage does not fail the load: the result stays 1 and the records of the good file can
        // be found.
        EXPECT_EQ(Load({good, cut}), 1);
        EXPECT_NE(FindRecordByName("Tower"), -1);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_NE(boxes.Boxes()[0].find("Tarnhelve: The parameter database file \"Cut.par\" is damaged"),
                  std::string::npos)
            << boxes.Boxes()[0];
        EXPECT_EQ(CParamDatabase::Instance().GetDamagedFiles().GetSize(), 1);
        // The same set again changes nothing and tells nothing.
        EXPECT_EQ(Load({cut, good}), 1);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
    }

    // Without message boxes the text goes to the trace log and nothing waits.
    CParamDatabase::Instance().Empty();
    partest::TraceCapture trace;
    testsupport::FakeMessageBoxes boxes(true);
    // The database was emptied just before. Otherwise this set would count as loaded, and there
    // would be no message to look for.
    EXPECT_EQ(Load({good, cut}), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    const std::vector<std::string> lines = trace.Lines();
    // Only lines naming the file are counted, so other trace output does not disturb the test.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line)
                            { return line.find("The parameter database file \"Cut.par\"") != std::string::npos; }),
              1)
        << ::testing::PrintToString(lines);
}

TEST_F(ParamDatabase, FileOfAnotherVersionIsSkipped)
{
    // Version 0x12340300 is accepted and 0x0301 is not: the low half, 0x0300, has to match, while
    // the upper half is ignored.
    const CGuid good = AddFile("Good.par", std::string("version 0x12340300\n") + kTowers, 1);
    const CGuid other = AddFile("Other.par", std::string("version 0x0301\n") + kMore, 2);
    EXPECT_EQ(Load({other, good}), 1);
    EXPECT_EQ(CParamDatabase::Instance().GetLoadedFileIds().GetSize(), 1);
    EXPECT_EQ(FindRecordByName("Rider"), -1);
    EXPECT_EQ(Load({other}), 0);
}

TEST_F(ParamDatabase, FirstFileWinsANameAndTheSecondKeepsItsRecord)
{
    const CGuid a = AddFile("A.par", kTowers, 1);
    const CGuid b = AddFile("B.par", kMore, 2);
    EXPECT_EQ(Load({a, b}), 1);
    EXPECT_EQ(FindRecordByName("tower"), 0x00000);
    // The category of the second file comes after the one of the first, so it has index 1, and
    // Rider is record 1 in it.
    EXPECT_EQ(FindRecordByName("RIDER"), 0x10001);
    // Losing the name does not remove the record: TOWER keeps its place and its own values, and is
    // reached by id instead of by name.
    ASSERT_NE(GetParamRecord(0x10000), nullptr);
    EXPECT_STREQ(GetParamRecord(0x10000)->GetName(), "TOWER");
    EXPECT_EQ(GetParamRecord(0x10000)->GetInt(1), 7);
    EXPECT_EQ(FindResearchByName("MASONRY"), 0);
    // Prerequisites resolve through the research names of every file; unknown ones stay -1.
    const CResearchEntry& riding = CParamDatabase::Instance().GetResearch()[2];
    // Entries are numbered across the files too: Masonry 0, masonry 1, Riding 2. The prerequisite
    // gets 0, the first file's entry, although Riding's own file has a masonry.
    EXPECT_EQ(riding.GetPrereqs().GetId(0), 0);
    EXPECT_EQ(riding.GetPrereqs().GetId(1), -1);
    EXPECT_EQ(CParamDatabase::Instance().GetLoadReport().GetCount(), 1);
}

TEST_F(ParamDatabase, GrowByOfTheFirstFileOnlyChangesTheTable)
{
    auto withGrow = [](int grow)
    {
        return "categories grow " + std::to_string(grow) + "\ncategory type 5\n";
    };
    const CGuid seven = AddFile("Seven.par", withGrow(7), 1);
    const CGuid keep = AddFile("Keep.par", withGrow(-1), 2);
    const CGuid five = AddFile("Five.par", withGrow(5), 3);
    // One reference serves for the whole test, because every load refills the same array.
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    EXPECT_EQ(Load({seven}), 1);
    EXPECT_EQ(categories.GetGrowBy(), 7);
    EXPECT_EQ(Load({keep}), 1);
    // A grow value of -1 leaves the table's setting alone, so the 7 of the previous load survives
    // the reload.
    EXPECT_EQ(categories.GetGrowBy(), 7);
    EXPECT_EQ(Load({five, seven}), 1);
    EXPECT_EQ(categories.GetGrowBy(), 5);
    EXPECT_EQ(Load({keep, seven}), 1);
    // Keep.par comes first and changes nothing; the 7 of the second file is not used, so the 5
    // from before remains.
    EXPECT_EQ(categories.GetGrowBy(), 5);
    EXPECT_EQ(categories.GetSize(), 2);
}

TEST_F(ParamDatabase, EmptyListEmptiesALoadedDatabase)
{
    EXPECT_EQ(FindRecordByName("Tower"), -1);
    // Nothing is loaded and nothing is requested: the sets are equal, which counts as success.
    EXPECT_EQ(Load({}), 1);
    EXPECT_EQ(Load({AddFile("A.par", kTowers, 1)}), 1);
    EXPECT_EQ(FindRecordByName("Tower"), 0);
    // The same empty request now differs from what is loaded. It empties the database and, having
    // loaded no file, answers 0.
    EXPECT_EQ(Load({}), 0);
    EXPECT_EQ(FindRecordByName("Tower"), -1);
    EXPECT_EQ(FindResearchByName("Masonry"), -1);
    EXPECT_EQ(CParamDatabase::Instance().GetCategories().GetSize(), 0);
    EXPECT_EQ(GetParamRecord(0), nullptr);
}

TEST_F(ParamDatabase, NamelessRecordsAndEntriesAreNotIndexed)
{
    partest::LoadText(R"(
category type 5
record null size 1 @0 1
record "" size 1 @0 2
research grow 0
entry null
entry "Real"
)");
    EXPECT_EQ(FindRecordByName(""), -1);
    EXPECT_EQ(FindResearchByName(""), -1);
    // The entry without a name still takes index 0; it is left out of the name lookup only.
    EXPECT_EQ(FindResearchByName("Real"), 1);
    EXPECT_EQ(FindRecordByName(nullptr), -1);
}

TEST_F(ParamDatabase, DefaultDatabaseAndFilesByName)
{
    const CGuid main = AddFile("Parameters\\Tarnhelve.par", kTowers, 1);
    const CGuid extra = AddFile("Parameters\\Extra.par", kMore, 2, true);
    // The default file is found by its virtual name. Extra.par is registered too but is not part
    // of the default load.
    EXPECT_EQ(GetDefaultParFileId(), main);
    EXPECT_EQ(LoadDefaultParamDatabase(), 1);
    EXPECT_EQ(FindRecordByName("Wall"), 1);

    CStrArray names;
    // Written in another case than the registered name, and still found.
    names.Add("parameters\\extra.par");
    // A name without a file is skipped, and the result is still 1.
    names.Add("Parameters\\Missing.par");
    names.Add("Parameters\\Tarnhelve.par");
    EXPECT_EQ(LoadParamDatabaseByNames(names), 1);
    // The order of the names decides the ids: Extra.par now supplies category 0, and Wall moves
    // from 1 to 0x10001.
    EXPECT_EQ(FindRecordByName("Rider"), 1);
    EXPECT_EQ(FindRecordByName("Wall"), 0x10001);

    CStr name;
    CWStr description;
    uint32_t typeWord = 0;
    EXPECT_EQ(GetParFileInfo(extra, name, description, typeWord), 1);
    EXPECT_STREQ(name.c_str(), "Parameters\\Extra.par");
    EXPECT_EQ(typeWord, ParFileTypeWord | ParSupplementaryBit);
    EXPECT_TRUE(description.IsEmpty());
    // An unknown id must leave the caller's name as it was, so it is set to something recognisable
    // first.
    name = "kept";
    EXPECT_EQ(GetParFileInfo(UnknownId(), name, description, typeWord), 0);
    EXPECT_STREQ(name.c_str(), "kept");
}

// Entries packed into an archive carry no file time: the database is still described (a saved game names it).
TEST_F(ParamDatabase, PackedFileWithoutATimeIsDescribed)
{
    CParFile file;
    std::string error;
    ASSERT_TRUE(ParseParText(kTowers, file, error)) << error;
    CArchiveWriter archive;
    CArchiveWriter::Entry entry;
    entry.name = "Parameters\\Packed.par";
    // Only the body is stored, since the archive entry carries the type word and the file id
    // itself.
    entry.data = BuildParBody(file);
    entry.typeWord = ParFileTypeWord;
    entry.hasGuid = true;
    // Has to match the id {9, 0, ...} looked up below.
    entry.guid[0] = 9;
    archive.entries.push_back(entry);
    ASSERT_TRUE(archive.Write((m_dir.Path() / "packed.wd").string().c_str()));
    // Registering the archive makes the packed entry known under its own virtual name.
    m_fs.AddFile(m_dir.Path().string().c_str(), "packed.wd");
    uint8_t bytes[16] = {9};
    CStr name;
    CWStr description;
    uint32_t typeWord = 0;
    ASSERT_EQ(GetParFileInfo(CGuid::FromBytes(bytes), name, description, typeWord), 1);
    EXPECT_STREQ(name.c_str(), "Parameters\\Packed.par");
    EXPECT_EQ(typeWord, ParFileTypeWord);
}

TEST_F(ParamDatabase, DescriptionIsTheTranslatedNameKey)
{
    const CGuid id = AddFile("Parameters\\Named.par", std::string("name \"translateParNamed\"\n") + kTowers, 1);
    CStr name;
    CWStr description;
    uint32_t typeWord = 0;
    ASSERT_EQ(GetParFileInfo(id, name, description, typeWord), 1);
    EXPECT_EQ(typeWord, ParFileTypeWord);
    // Before the language files are loaded the hook answers the key itself.
    EXPECT_EQ(description, CWStr(u"translateParNamed"));
}

TEST_F(ParamDatabase, RaceTableHasAPlaceForEveryRaceUpToTheHighest)
{
    partest::LoadText(R"(
category race 3 type 10
record "Third" size 2 @0 "Third" 1
category race 0 type 4
record "Tower" size 1 @0 0x10111
category race 3 type 10
record "ThirdAgain" size 2 @0 "Again"
category race -2 type 10
record "Negative" size 1
category race 100000 type 10
record "Huge" size 1
)");
    const CParamDatabase& database = CParamDatabase::Instance();
    // The highest race accepted is 3, so the table has places 0 to 3. The races -2 and 100000
    // neither get a place nor stretch it.
    EXPECT_EQ(database.GetRaceTable().GetSize(), 4);
    EXPECT_EQ(database.GetRaceCategoryCount(), 4);
    // Race 0 has a category, but of type 4, which does not fill its place; 1 and 2 are gaps.
    for (int32_t race : {0, 1, 2})
        EXPECT_EQ(database.GetRaceRecord(race), nullptr) << race;
    ASSERT_NE(database.GetRaceRecord(3), nullptr);
    // Of two type 10 categories for the same race, the later one takes the place.
    EXPECT_STREQ(database.GetRaceRecord(3)->GetName(), "ThirdAgain");
    // The key is built from the text in field 0, "Again", not from the record's name. It has no
    // translation here, so the key itself comes back.
    EXPECT_EQ(GetRaceText(3), CWStr(u"translateRaceAgain"));
    EXPECT_EQ(GetRaceFullText(3), CWStr(u"translateRaceFullAgain"));
    for (int32_t race : {-2, -1, 1, 4, 100000})
    {
        EXPECT_TRUE(GetRaceText(race).IsEmpty()) << race;
        EXPECT_TRUE(GetRaceFullText(race).IsEmpty()) << race;
    }
}

TEST_F(ParamDatabase, NameListsAreCountedOnFirstUseAndKept)
{
    AddTranslations({"translateName5_0", "translateName5_1", "translateName5_3", "translateName2_0"});
    // Counting stops at the first missing number: 5_0 and 5_1 exist and 5_2 does not, so 5_3 is
    // not reached.
    EXPECT_EQ(GetNameListSize(5), 2);
    EXPECT_EQ(GetNameListSize(2), 1);
    // Counted afresh, list 3 would now have one name and list 5 four.
    AddTranslations({"translateName3_0", "translateName5_2"});
    // Lists 0 to 5 were counted by the first question and are kept.
    EXPECT_EQ(GetNameListSize(3), 0);
    EXPECT_EQ(GetNameListSize(5), 2);
    EXPECT_EQ(GetNameListSize(6), 0);
    EXPECT_EQ(GetNameListSize(-1), 0);
    // Numbers above MaxNameList answer 0, this largest integer as well as the first one past the
    // limit.
    EXPECT_EQ(GetNameListSize(0x7FFFFFFF), 0);
    EXPECT_EQ(GetNameListSize(CParamDatabase::MaxNameList + 1), 0);
}

TEST_F(ParamDatabase, SpecialUpdateLinksAndTheExperienceTable)
{
    partest::LoadText(R"(
category type 8
record "Level0" size 12 0 10
record "Level1" size 12 100 110 120 0 0 0 0 0 0 0 0 11
record "Level2" size 3 200
category type 9
record "__SPECIAL_UPDATES_FIRST__" null -1
record "Link1" "missing" -1
record "Link2" "level0" -1
record "Short" "Level0"
)");
    // The anchor is record 0 of the second category, and links are numbered from it: link 0 is the
    // anchor itself.
    EXPECT_EQ(CParamDatabase::Instance().GetAnchorId(), 0x10000);
    EXPECT_EQ(GetSpecialUpdateLink(0), -1);
    EXPECT_EQ(GetSpecialUpdateLink(1), -1);
    // Link 2 names "level0", which finds Level0, id 0, whatever the case.
    EXPECT_EQ(GetSpecialUpdateLink(2), 0);
    // Short has a single field where the other links have two, so it gives no link although the
    // record it names exists.
    EXPECT_EQ(GetSpecialUpdateLink(3), -1);
    EXPECT_EQ(GetSpecialUpdateLink(4), -1);
    EXPECT_EQ(GetSpecialUpdateLink(-1), -1);
    // The first number picks the level record and the second its field. The table was already
    // filled while the text was loaded.
    EXPECT_EQ(GetExperienceTableValue(1, 0), 100);
    EXPECT_EQ(GetExperienceTableValue(1, 11), 11);
    EXPECT_EQ(GetExperienceTableValue(0, 1), 10);
    EXPECT_EQ(GetExperienceTableValue(2, 0), 200);
    // Level2 has only three fields; the columns it lacks read as 0.
    EXPECT_EQ(GetExperienceTableValue(2, 5), 0);
    EXPECT_EQ(GetExperienceTableValue(3, 0), 0);
    EXPECT_EQ(GetExperienceTableValue(13, 0), 0);
    // Columns run from 0 to 11.
    EXPECT_EQ(GetExperienceTableValue(1, 12), 0);

    // Without the anchor nothing answers and the table empties.
    partest::LoadText("category type 8\nrecord \"Level0\" size 12 5\n");
    EXPECT_EQ(GetSpecialUpdateLink(2), -1);
    EXPECT_EQ(GetExperienceTableValue(0, 0), 0);
    // Given the id of the first level record directly, the table fills without an anchor.
    LoadExperienceTable(0);
    EXPECT_EQ(GetExperienceTableValue(0, 0), 5);
}

TEST_F(ParamDatabase, EquipmentSetsAreCollectedOncePerLoad)
{
    // Only Helm and Ring belong to set 4. Stone has the 4 in field 32 but a different field 0,
    // Belt carries a 5, and Unit sits in a type 1 category.
    const char* text = R"(
category type 2
record "Helm" size 33 @0 0x21 @32 4
record "Stone" size 33 @0 0x211 @32 4
category type 6
record "Ring" size 33 @0 0x821 @32 4
record "Belt" size 33 @0 0x21 @32 5
category type 1
record "Unit" size 33 @0 0x21 @32 4
)";
    partest::LoadText(text);
    CIntArray members;
    GetEquipmentSetMembers(4, members);
    ASSERT_EQ(members.GetSize(), 2);
    EXPECT_EQ(members[0], 0x00000);
    EXPECT_EQ(members[1], 0x10000);
    partest::LoadText("category type 2\nrecord \"Other\" size 33 @0 0x21 @32 4\n");
    // The collection is made anew after a load, or Ring would still be listed. The array passed in
    // is replaced, not added to.
    GetEquipmentSetMembers(4, members);
    ASSERT_EQ(members.GetSize(), 1);
    EXPECT_EQ(members[0], 0);
}

TEST_F(ParamDatabase, RecordsBeyondTheIdRangeAreNotIndexed)
{
    CParFile file;
    file.categories.SetSize(2, -1, 1);
    file.categories[0].SetType(5);
    // The <= adds one record more than a category has ids for. Only that last one gets a name, so
    // the lookup of Far can meet no other record.
    for (int32_t r = 0; r <= CParamDatabase::MaxRecordsPerCategory; ++r)
        file.categories[0].AddRecord();
    file.categories[0].GetRecord(CParamDatabase::MaxRecordsPerCategory)->SetName("Far");
    file.categories[1].AddRecord().SetName("Near");
    // LoadBody expects the read to succeed, so the surplus record is accepted and merely left out
    // of the name lookup.
    partest::LoadBody(BuildParBody(file));
    // Record 65536 of category 0 has no id of its own: 0x10000 is record 0 of category 1.
    EXPECT_EQ(FindRecordByName("Far"), -1);
    EXPECT_EQ(FindRecordByName("Near"), 0x10000);
}
