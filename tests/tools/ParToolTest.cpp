/*
 * Checks the text form of parameter files and the data that make-devdata builds, from parsing up
 * to created game objects. The ParText tests call the parser and formatter directly, and the
 * ParTool tests run the tools as processes. The last two also load the generated data into the
 * shared CParamDatabase, in a fixed order: mount the path, set the shared file system, register
 * the classes, load the database. They empty the database and clear the file system pointer at the
 * end, because both outlive the test.
 */
#include "app/state/LogicClasses.h"
#include "core/CSWDFileSystem.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/UnitAnimation.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"
#include "tools/partext/ParText.h"
#include "tools/support/DataPathMount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

namespace
{

// Every feature of the text form.
constexpr const char* kEverything = R"(# all of it
version 0x7F000300
guid "01234567-89ab-cdef-0123-456789abcdef"
name "translate%25Par"
supplementary
categories grow -1
category race -3 type 4
record "Tower" size 6
  requires "Masonry"
  requires null
  0x10111 -2147483648 "a%22b%00c%FF" null k255:"wide" k7:null
record null
category race 0 type 8
research grow 12
entry "Masonry" race 2 values 1 -2 3 0x7FFFFFFF text "T" value5 5 mesh "Dev\Mesh" value6 -6 prereq "X" prereq null
entry null
)";

// Turns text into file bytes. The error is checked with EXPECT because a fatal ASSERT cannot be
// used in a function that returns a value.
std::vector<uint8_t> FileBytes(const std::string& text)
{
    std::string error;
    std::vector<uint8_t> bytes = ParTextToFile(text, &error);
    EXPECT_EQ(error, "");
    return bytes;
}

// Reads in binary mode so that the bytes stay untouched; a file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Goes from text to bytes, to a CParFile, and back to text and bytes. The bytes are compared and
// not the first text, since its comment or the way it writes a number need not survive formatting.
TEST(ParText, FormattedTextGivesTheSameBytesBack)
{
    const std::vector<uint8_t> bytes = FileBytes(kEverything);
    CParFile read;
    std::string problem;
    ASSERT_TRUE(ReadParFileBytes(bytes, read, problem));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(read.version, 0x7F000300u);
    EXPECT_TRUE(read.supplementary);
    EXPECT_STREQ(read.displayName.c_str(), "translate%Par");
    ASSERT_EQ(read.categories.GetSize(), 2);
    const CParRecord& tower = *read.categories[0].GetRecord(0);
    // The text a%22b%00c%FF stands for a, a quote, b, a zero byte, c and 0xFF. That makes six
    // characters, so the length must not stop at the zero byte.
    EXPECT_EQ(tower.GetFieldText(2).GetLength(), 6);
    // Field 4 is the one written with the k255 prefix, which sets its kind.
    EXPECT_EQ(tower.GetKind(4), 255);
    EXPECT_EQ(tower.GetInt(1), INT32_MIN);
    const std::string text = FormatParText(read);
    EXPECT_EQ(FileBytes(text), bytes);
    // Formatting is stable.
    CParFile again;
    ASSERT_TRUE(ParseParText(text, again, problem)) << problem;
    EXPECT_EQ(FormatParText(again), text);
}

TEST(ParText, MistakesNameTheirLine)
{
    struct Case
    {
        const char* text;
        const char* line;
    } const cases[] = {
        {"category type 1\nrecord \"A\n", "line 2:"},
        {"category type 1\nrecord \"A%2\"", "line 2:"},
        {"record \"A\"", "line 1:"},
        {"category type 1\nrecord \"A\" @3 1 @2 1", "line 2:"},
        {"category type 1\nrecord \"A\" size 1 1 2", "line 2:"},
        {"category\n\nversion 3", "line 3:"},
        {"research grow 0\ncategory type 1", "line 2:"},
        {"category type 99999999999", "line 1:"},
        {"category type 1\nrecord \"caf\xC3\xA9\"", "line 2:"},
        {"category type 1\nrecord \"A\" k0:\"x\"", "line 2:"},
        {"guid \"not a guid\"", "line 1:"},
        {"frobnicate", "line 1:"},
        {"category type 1\nrecord \"A\" @2000000 1", "line 2:"},
    };
    for (const Case& c : cases)
    {
        CParFile file;
        std::string error;
        EXPECT_FALSE(ParseParText(c.text, file, error)) << c.text;
        // Searching backwards from position 0 only tries the start of the string, so the message
        // must begin with the line number.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.text << " -> " << error;
    }
}

// Packs the text, dumps the result and packs the dump again; the second file must equal the first.
TEST(ParTool, DumpThenPackGivesTheFileBackByteForByte)
{
    testsupport::TempDir dir;
    std::ofstream(dir / "in.txt") << kEverything;
    int status = 0;
    RunCommand(Quote(Tool("partool")) + " pack " + Quote(dir / "a.par") + " " + Quote(dir / "in.txt"), status);
    ASSERT_EQ(status, 0);
    const std::string dumped = RunCommand(Quote(Tool("partool")) + " dump " + Quote(dir / "a.par"), status);
    ASSERT_EQ(status, 0);
    std::ofstream(dir / "dumped.txt") << dumped;
    RunCommand(Quote(Tool("partool")) + " pack " + Quote(dir / "b.par") + " " + Quote(dir / "dumped.txt"), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadAll(dir / "a.par"), ReadAll(dir / "b.par"));

    // Options override the text's header lines; a file needs an id.
    RunCommand(Quote(Tool("partool")) + " pack " + Quote(dir / "c.par") + " " + Quote(dir / "dumped.txt") +
                   " --guid 00000000-0000-0000-0000-0000000000aa --name translateOther",
               status);
    ASSERT_EQ(status, 0);
    const std::string header = RunCommand(Quote(Tool("partool")) + " dump " + Quote(dir / "c.par"), status);
    EXPECT_NE(header.find("guid \"00000000-0000-0000-0000-0000000000aa\""), std::string::npos);
    EXPECT_NE(header.find("name \"translateOther\""), std::string::npos);
    // This text has no guid line and no --guid is passed, so pack has to refuse it.
    std::ofstream(dir / "noid.txt") << "category type 1\n";
    RunCommand(Quote(Tool("partool")) + " pack " + Quote(dir / "d.par") + " " + Quote(dir / "noid.txt") + " 2>&1",
               status);
    EXPECT_NE(status, 0);
}

TEST(ParTool, DevelopmentDataIsTheSameEveryRunAndChecksClean)
{
    testsupport::TempDir dir;
    int status = 0;
    for (const char* run : {"one", "two"})
    {
        RunCommand(Quote(Tool("make-devdata")) + " " + Quote(dir / run), status);
        ASSERT_EQ(status, 0);
    }
    // The shell prefix sets the variable for this one command. The comparison of Parameters.wd
    // below shows that the tool heeds it.
    RunCommand("SOURCE_DATE_EPOCH=1000000000 " + Quote(Tool("make-devdata")) + " " + Quote(dir / "epoch"), status);
    ASSERT_EQ(status, 0);
    int archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "one" / "WDFiles"))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(ReadAll(entry.path().string()), ReadAll(dir / ("two/WDFiles/" + name))) << name;
        ++archives;
    }
    // In an empty folder the loop would pass without comparing anything; the count rules that out.
    EXPECT_EQ(archives, 13);
    EXPECT_NE(ReadAll(dir / "one/WDFiles/Parameters.wd"), ReadAll(dir / "epoch/WDFiles/Parameters.wd"));

    const std::string report = RunCommand(Quote(Tool("partool")) + " check " + Quote(dir / "one/WDFiles"), status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("layout verdict: 1"), std::string::npos) << report;
    EXPECT_NE(report.find("race table length: 3"), std::string::npos) << report;
    EXPECT_EQ(report.find("problem:"), std::string::npos) << report;
}

TEST(ParTool, CheckPrintsEveryUnresolvedName)
{
    testsupport::TempDir dir;
    // The folder has to exist before pack writes into it; check is then given data, the directory
    // above it.
    std::filesystem::create_directories(dir.Path() / "data" / "Parameters");
    // Nowhere and Iron are names that nothing in this text defines, and Tower has a size of 124
    // with only field 0 written out. The report must name all three, and the layout verdict must
    // be 0.
    std::ofstream(dir / "in.txt") << "guid \"00000000-0000-0000-0000-0000000000bb\"\n"
                                     "category type 9\nrecord \"__SPECIAL_UPDATES_FIRST__\" \"Nowhere\" 0\n"
                                     "category type 4\nrecord \"Tower\" size 124 @0 0x10111\n"
                                     "research grow 0\nentry \"Steel\" prereq \"Iron\"\n";
    int status = 0;
    RunCommand(Quote(Tool("partool")) + " pack " + Quote(dir / "data/Parameters/Tarnhelve.par") + " " +
                   Quote(dir / "in.txt"),
               status);
    ASSERT_EQ(status, 0);
    const std::string report = RunCommand(Quote(Tool("partool")) + " check " + Quote(dir / "data"), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(report.find("layout verdict: 0"), std::string::npos) << report;
    EXPECT_NE(report.find("\"Nowhere\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"Iron\""), std::string::npos) << report;
    EXPECT_NE(report.find("Tower"), std::string::npos) << report;

    RunCommand(Quote(Tool("partool")) + " check " + Quote(dir / "in.txt") + " 2>/dev/null", status);
    EXPECT_NE(status, 0);
}

TEST(ParTool, DevelopmentDataMakesAnObjectOfEveryClass)
{
    testsupport::TempDir dir;
    int status = 0;
    RunCommand(Quote(Tool("make-devdata")) + " " + Quote(dir / "dd") + " > /dev/null", status);
    ASSERT_EQ(status, 0);
    CSWDFileSystem fileSystem;
    MountDataPath(fileSystem, dir / "dd/WDFiles");
    CSWDFileSystem::SetInstance(&fileSystem);
    RegisterLogicClasses(CClassRegistry::Program());
    ASSERT_EQ(LoadDefaultParamDatabase(), 1);
    const int32_t first = FindRecordByName("DevGeneric");
    ASSERT_NE(first, -1);
    // A record id holds the category in its upper 16 bits and the record in the lower ones:
    // 0x00020005 is record 5 of category 2. Adding r to first covers the category only if
    // DevGeneric is its first record.
    const CParCategory& classes = CParamDatabase::Instance().GetCategories()[first >> 16];
    EXPECT_EQ(classes.GetCount(), 42);
    for (int32_t r = 0; r < classes.GetCount(); ++r)
    {
        // Field 0 of the record holds the class id, which the created object must report back.
        const auto classId = static_cast<uint32_t>(classes.GetRecord(r)->GetInt(0));
        // Scripted units need their unit scripts for a full set-up; the development data has none yet.
        const int32_t full = IsA(classId, ClassIds::ScriptedActive) ? 0 : 1;
        CGeneric* object = CreateGameObject(first + r, nullptr, full, 0);
        ASSERT_NE(object, nullptr) << classes.GetRecord(r)->GetName();
        EXPECT_EQ(object->GetClassId(), classId);
        object->Release();
    }
    CParamDatabase::Instance().Empty();
    CSWDFileSystem::SetInstance(nullptr);
}

TEST(ParTool, DevelopmentDataHasAFactoryItsSiteAndAWall)
{
    testsupport::TempDir dir;
    int status = 0;
    RunCommand(Quote(Tool("make-devdata")) + " " + Quote(dir / "dd") + " > /dev/null", status);
    ASSERT_EQ(status, 0);
    CSWDFileSystem fileSystem;
    MountDataPath(fileSystem, dir / "dd/WDFiles");
    CSWDFileSystem::SetInstance(&fileSystem);
    RegisterLogicClasses(CClassRegistry::Program());
    ASSERT_EQ(LoadDefaultParamDatabase(), 1);
    const int32_t site = FindRecordByName("DevFactorySite");
    struct Case
    {
        const char* name;
        int32_t kind;
    };
    for (const Case& c : {Case{"DevFactory", 1}, Case{"DevFactorySite", 7}, Case{"DevWall", 6}})
    {
        // The cast gives null both for a null object and for one that is no CBuilding, so the next
        // check covers both.
        auto* building = dynamic_cast<CBuilding*>(CreateGameObject(FindRecordByName(c.name), nullptr, 1, 0));
        ASSERT_NE(building, nullptr) << c.name;
        EXPECT_EQ(building->GetKind(), c.kind) << c.name;
        const CMeshInfo* mesh = building->GetMainMesh();
        ASSERT_NE(mesh, nullptr) << c.name;
        if (c.kind == 1)
        {
            EXPECT_EQ(building->GetTypeRecord()->GetInt(BuildingTypeFields::SiteType), site);
            EXPECT_EQ(mesh->m_frameCounts[0], 4);
            // An x equal to UnusedSlot marks a slot without a position; the factory's mesh must
            // have slots 72 and 73 filled.
            EXPECT_NE(mesh->m_slots[72].position.x, CMeshInfo::UnusedSlot);
            EXPECT_NE(mesh->m_slots[73].position.x, CMeshInfo::UnusedSlot);
        }
        if (c.kind == 7)
        {
            EXPECT_GT(mesh->m_frameCounts[1], 1);
            EXPECT_GT(mesh->m_frameCounts[2], 1);
        }
        building->Release();
    }
    // The factory makes infantry and labourers; a tree lies where wall pieces go, a footing stands for them.
    const int32_t factory = FindRecordByName("DevFactory");
    const CParRecord* factoryRecord = CParamDatabase::Instance().GetRecord(factory);
    for (const char* unit : {"DevInfantry", "DevLabourer"})
    {
        const CParRecord* record = CParamDatabase::Instance().GetRecord(FindRecordByName(unit));
        ASSERT_NE(record, nullptr) << unit;
        // The link runs from unit to building: the unit's record holds the id of the factory that
        // makes it.
        EXPECT_EQ(record->GetInt(ObjectTypeFields::ProducingBuilding), factory) << unit;
        EXPECT_GT(record->GetInt(ObjectTypeFields::Cost), 0) << unit;
    }
    EXPECT_EQ(factoryRecord->GetInt(BuildingTypeFields::ProductionGroup), 1);
    const CParRecord* tree = CParamDatabase::Instance().GetRecord(FindRecordByName("DevTree"));
    ASSERT_NE(tree, nullptr);
    // Tests a single bit of field 33; the other bits may have any value.
    EXPECT_NE(tree->GetInt(33) & 0x10000000, 0);
    CGeneric* footing = CreateGameObject(FindRecordByName("DevWallFooting"), nullptr, 1, 0);
    ASSERT_NE(footing, nullptr);
    EXPECT_EQ(footing->GetClassId(), ClassIds::C10211);
    footing->Release();
    // The build worker's animation record: kneel, the two work loops with their strike frames, stand up.
    const CParRecord* worker = GetParamRecord(FindRecordByName("DevC11300111"));
    ASSERT_NE(worker, nullptr);
    // The worker's record holds the id of its animation record, not the animation itself, so a
    // second lookup is needed.
    const CParRecord* animation = GetParamRecord(worker->GetInt(UnitTypeFields::AnimationRecord));
    ASSERT_NE(animation, nullptr);
    for (const int32_t n : {38, 39, 40, 41})
        EXPECT_NE(ReadUnitAnimation(animation, n).first, ReadUnitAnimation(animation, n).last) << n;
    // Animations 39 and 40 are the two work loops, with their strikes at frames 7 and 13.
    EXPECT_EQ(ReadUnitActionFrame(animation, 39), 7);
    EXPECT_EQ(ReadUnitActionFrame(animation, 40), 13);
    // The database is emptied first, while the file system it was loaded from still exists.
    CParamDatabase::Instance().Empty();
    CSWDFileSystem::SetInstance(nullptr);
}
