/*
 * Feeds hand-made parameter files to the one shared CParamDatabase and checks what survives
 * damage. A test empties the database, wraps the bytes in a stream, calls ReadParFile() and, where
 * names must be resolved to ids, RunLoadSteps() before looking. The return value tells whether the
 * header was accepted; damage further on still returns 1 and shows in the stream's state. Since
 * the database is shared, Empty() has to come before each read.
 */
#include "objects/CParamDatabase.h"
#include "tests/objects/ParTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using partest::Bytes;
using partest::ByteStream;

namespace
{

// A small file made by hand, with the place of every count and length kept.
struct HandMadeFile
{
    Bytes bytes;
    // Byte offsets, each taken just before its number is written, so that Patch() can overwrite
    // that number alone.
    size_t categoryCount, categoryGrowBy, recordCount, nameLength, requiredCount, fieldCount, textLength;
    size_t researchCount, prereqCount, prereqLength;

    HandMadeFile()
    {
        // The eight bytes of the header; MagicAndVersionDecideWhetherAFileIsRead swaps exactly
        // these for its own.
        bytes.Raw({'P', 'A', 'R', 0}).Int(0x0300);
        categoryCount = bytes.Here();
        bytes.Int(1);
        categoryGrowBy = bytes.Here();
        bytes.Int(0);
        bytes.Int(0).Int(5);
        recordCount = bytes.Here();
        bytes.Int(1);
        nameLength = bytes.Here();
        bytes.Text("Rock");
        requiredCount = bytes.Here();
        bytes.Int(1).Text("Mining");
        fieldCount = bytes.Here();
        // Two fields: their two kind bytes come first, then the values, a number and a text. The
        // text is therefore field 1.
        bytes.Int(2).Raw({0, 1}).Int(0x211);
        textLength = bytes.Here();
        bytes.Text("Dev\\Rock");
        researchCount = bytes.Here();
        bytes.Int(1).Int(0);
        bytes.Int(0).Int(0).Int(0).Int(0).Int(0).Text("Mining").Int(0).Int(0).Int(0).Int(0);
        prereqCount = bytes.Here();
        bytes.Int(1);
        prereqLength = bytes.Here();
        // The only research entry names itself as its prerequisite, and the record requires it
        // too, so one entry at index 0 answers both lookups.
        bytes.Text("Mining");
    }
};

struct DamageCase
{
    const char* what;
    // A pointer to member picks which recorded offset to damage, so one loop can serve all the
    // cases.
    size_t HandMadeFile::*offset;
    // What the refused number left behind, read from the database.
    std::function<bool(const CParamDatabase&)> readAsZero;
};

const CParRecord* Rock(const CParamDatabase& database)
{
    // Answers null when no category was read, which lets the tests assert on it instead of
    // indexing an empty table.
    return database.GetCategories().GetSize() > 0 ? database.GetCategories()[0].GetRecord(0) : nullptr;
}

} // namespace

TEST(ParFile, GoodHandMadeFileReadsWhole)
{
    HandMadeFile file;
    CParamDatabase& database = CParamDatabase::Instance();
    database.Empty();
    ByteStream stream(file.bytes.Get());
    EXPECT_EQ(database.ReadParFile(*stream, "Good.par"), 1);
    EXPECT_EQ(stream->GetState(), CStream::StateOk);
    database.RunLoadSteps();
    ASSERT_NE(Rock(database), nullptr);
    EXPECT_STREQ(Rock(database)->GetText(1), "Dev\\Rock");
    // The file spells it "Mining", so this also shows that the lookup ignores case.
    EXPECT_EQ(database.FindResearchByName("mining"), 0);
    EXPECT_EQ(Rock(database)->GetRequiredResearch().GetId(0), 0);
    // Names are resolved, then dropped.
    EXPECT_EQ(database.GetResearch()[0].GetPrereqs().GetId(0), 0);
    EXPECT_EQ(database.GetResearch()[0].GetPrereqs().GetName(0), nullptr);
}

TEST(ParFile, EveryRefusedCountReadsAsZeroSetsStateTwoAndTracesTheFileOnce)
{
    const DamageCase cases[] = {
        {"category count", &HandMadeFile::categoryCount,
         [](const CParamDatabase& d)
         {
             return d.GetCategories().GetSize() == 0;
         }},
        {"record count", &HandMadeFile::recordCount,
         [](const CParamDatabase& d)
         {
             return d.GetCategories()[0].GetCount() == 0;
         }},
        {"name length", &HandMadeFile::nameLength,
         [](const CParamDatabase& d)
         {
             return Rock(d)->GetName() == nullptr;
         }},
        {"required research count", &HandMadeFile::requiredCount,
         [](const CParamDatabase& d)
         {
             return Rock(d)->GetRequiredResearch().GetCount() == 0;
         }},
        {"field count", &HandMadeFile::fieldCount,
         [](const CParamDatabase& d)
         {
             return Rock(d)->GetFieldCount() == 0;
         }},
        {"text length", &HandMadeFile::textLength,
         [](const CParamDatabase& d)
         {
             return Rock(d)->GetText(1) == nullptr;
         }},
        {"research count", &HandMadeFile::researchCount,
         [](const CParamDatabase& d)
         {
             return d.GetResearch().GetSize() == 0;
         }},
        {"prerequisite count", &HandMadeFile::prereqCount,
         [](const CParamDatabase& d)
         {
             return d.GetResearch()[0].GetPrereqs().GetCount() == 0;
         }},
        {"prerequisite length", &HandMadeFile::prereqLength,
         [](const CParamDatabase& d)
         {
             // The name is lost with its length, so there is nothing to resolve and the id stays
             // -1.
             return d.GetResearch()[0].GetPrereqs().GetId(0) == -1;
         }},
    };
    CParamDatabase& database = CParamDatabase::Instance();
    for (const DamageCase& damage : cases)
    {
        // A negative count, the largest one, which would overflow when multiplied by an element
        // size, and a modest one that is still more than the few bytes left can hold.
        for (const int32_t bad : {-1, 0x7FFFFFFF, 100000})
        {
            SCOPED_TRACE(std::string(damage.what) + " " + std::to_string(bad));
            // Built anew for each value, as Patch() changes the bytes for good.
            HandMadeFile file;
            file.bytes.Patch(file.*damage.offset, bad);
            // Has to exist before the read to catch the line written during it.
            partest::TraceCapture trace;
            database.Empty();
            ByteStream stream(file.bytes.Get());
            EXPECT_EQ(database.ReadParFile(*stream, "Parameters\\Bad.par"), 1);
            EXPECT_EQ(stream->GetState(), CStream::StateNotAllowed);
            // The load steps must also cope with the half-empty tables a refused number leaves
            // behind.
            database.RunLoadSteps();
            EXPECT_TRUE(damage.readAsZero(database));
            const std::vector<std::string> lines = trace.Lines();
            // One line for the file, however much of what follows the bad number goes unread.
            // ASSERT guards the access to the first line.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("Parameters\\Bad.par"), std::string::npos) << lines[0];
            EXPECT_EQ(database.GetLoadReport().GetCount() >= 1, true);
        }
    }
}

TEST(ParFile, DamagedGrowByKeepsTheTableStep)
{
    HandMadeFile file;
    file.bytes.Patch(file.categoryGrowBy, 1 << 30);
    CParamDatabase& database = CParamDatabase::Instance();
    database.Empty();
    // Taken after Empty() and before the read, so it is the step the refused number must not
    // replace.
    const int32_t step = database.GetCategories().GetGrowBy();
    ByteStream stream(file.bytes.Get());
    EXPECT_EQ(database.ReadParFile(*stream, "Bad.par"), 1);
    EXPECT_EQ(stream->GetState(), CStream::StateNotAllowed);
    EXPECT_EQ(database.GetCategories().GetGrowBy(), step);
}

TEST(ParFile, MagicAndVersionDecideWhetherAFileIsRead)
{
    struct Case
    {
        uint32_t magic;
        uint32_t version;
        int read;
    } const cases[] = {
        {0x00524150, 0x0300, 1},     {0x00524150, 0x12340300, 1}, {0x00524150, 0x0301, 0},
        {0x00524150, 0x03000000, 0}, {0x00524151, 0x0300, 0},
    };
    CParamDatabase& database = CParamDatabase::Instance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        HandMadeFile file;
        Bytes bytes;
        bytes.Int(static_cast<int32_t>(c.magic)).Int(static_cast<int32_t>(c.version));
        std::vector<uint8_t> all = bytes.Get();
        all.insert(all.end(), file.bytes.Get().begin() + 8, file.bytes.Get().end());
        database.Empty();
        ByteStream stream(all);
        EXPECT_EQ(database.ReadParFile(*stream), c.read);
        // The expected result doubles as the number of categories: 1 when the file is read, 0 when
        // it is refused and nothing is stored.
        EXPECT_EQ(database.GetCategories().GetSize(), c.read);
    }
    // Too short for a header.
    database.Empty();
    ByteStream shortStream({'P', 'A', 'R'});
    EXPECT_EQ(database.ReadParFile(*shortStream), 0);
}

TEST(ParFile, TruncatedFileKeepsWhatWasRead)
{
    HandMadeFile file;
    std::vector<uint8_t> bytes = file.bytes.Get();
    // Cuts inside the text of field 1: its four length bytes and two characters remain.
    bytes.resize(file.textLength + 6);
    CParamDatabase& database = CParamDatabase::Instance();
    database.Empty();
    ByteStream stream(bytes);
    EXPECT_EQ(database.ReadParFile(*stream), 1);
    database.RunLoadSteps();
    ASSERT_NE(Rock(database), nullptr);
    EXPECT_STREQ(Rock(database)->GetName(), "Rock");
    // A text cut short is dropped whole and not kept as "De". The record's name came before the
    // cut, so the record can still be found by it.
    EXPECT_EQ(Rock(database)->GetText(1), nullptr);
    EXPECT_EQ(database.FindRecordByName("Rock"), 0);
}
