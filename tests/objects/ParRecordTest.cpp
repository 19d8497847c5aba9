/*
 * Reads parameter records, categories and research entries from hand-made bytes and checks that
 * saving gives the same bytes back. Bytes builds the input, ByteStream lends it to Load, and Saved
 * collects what Save writes, so a change of layout shows up in reading or in writing. A name list
 * has no ids in the bytes: after loading, its ids are -1 until SetId gives one. The copy tests
 * compare pointers as well as contents, because two objects sharing one text buffer would still
 * save equal bytes.
 */
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CResearchEntry.h"
#include "tests/objects/ParTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using partest::Bytes;
using partest::ByteStream;
using partest::Saved;

namespace
{

// Name "Ab", required research "R" and null, fields: int 7, text "xy" (kind 1), text "z" (kind 255), no text.
Bytes SampleRecord()
{
    Bytes bytes;
    // Int(2) counts the names, and the Int(0) after "R" is the null one. Int(4) counts the fields;
    // their four kind bytes stand together before the first value, so a new field needs a byte
    // there and a value at the end.
    bytes.Text("Ab").Int(2).Text("R").Int(0).Int(4).Raw({0, 1, 255, 1}).Int(7).Text("xy").Text("z").Int(0);
    return bytes;
}

} // namespace

TEST(ParRecord, HandMadeRecordReadsAndWritesBackTheSameBytes)
{
    const std::vector<uint8_t> bytes = SampleRecord().Get();
    CParRecord record;
    {
        // The stream and its block are gone before the fields are checked, so the record must hold
        // its own copies of the texts.
        ByteStream stream(bytes);
        EXPECT_EQ(record.Load(*stream), 1);
        EXPECT_EQ(stream->GetState(), CStream::StateOk);
    }
    EXPECT_STREQ(record.GetName(), "Ab");
    const CParNameList& required = record.GetRequiredResearch();
    ASSERT_EQ(required.GetCount(), 2);
    EXPECT_STREQ(required.GetName(0), "R");
    EXPECT_EQ(required.GetName(1), nullptr);
    EXPECT_EQ(required.GetId(0), -1);
    EXPECT_EQ(required.GetId(1), -1);
    ASSERT_EQ(record.GetFieldCount(), 4);
    EXPECT_EQ(record.GetInt(0), 7);
    EXPECT_STREQ(record.GetText(1), "xy");
    // Kind 255 is read as a text like kind 1, but the number itself is kept, or saving would write
    // a different kind byte.
    EXPECT_EQ(record.GetKind(2), 255);
    EXPECT_STREQ(record.GetText(2), "z");
    // Length 0 is no text, and writes back as length 0.
    EXPECT_EQ(record.GetText(3), nullptr);
    EXPECT_EQ(Saved(record), bytes);
}

TEST(ParRecord, FieldsBeyondTheRecordAndOfTheOtherKindAnswerNothing)
{
    const std::vector<uint8_t> bytes = SampleRecord().Get();
    CParRecord record;
    ByteStream stream(bytes);
    record.Load(*stream);
    // The record has fields 0 to 3: -1 and 4 lie just outside, the others far beyond. The answer
    // must be 0 or null, not memory past the array.
    for (int32_t field : {-1, 4, 92, 108, 1 << 20})
    {
        EXPECT_EQ(record.GetInt(field), 0) << field;
        EXPECT_EQ(record.GetText(field), nullptr) << field;
    }
    // Field 1 holds a text and field 0 the integer 7; asked for as the other kind, neither value
    // is reinterpreted.
    EXPECT_EQ(record.GetInt(1), 0);
    EXPECT_EQ(record.GetText(0), nullptr);
}

TEST(ParRecord, StoringAnIdTurnsATextFieldIntoAnInteger)
{
    CParRecord record;
    record.SetFieldCount(2);
    record.SetText(1, "junk", 255);
    // An id holds the category in its upper 16 bits and the record in the lower 16, so 0x30002 is
    // record 2 of category 3.
    record.StoreId(1, 0x30002);
    EXPECT_EQ(record.GetKind(1), CParRecord::KindInt);
    EXPECT_EQ(record.GetText(1), nullptr);
    EXPECT_EQ(record.GetInt(1), 0x30002);
    // A field the record does not have stays absent.
    record.StoreId(2, 5);
    EXPECT_EQ(record.GetFieldCount(), 2);
    EXPECT_EQ(record.GetInt(2), 0);
}

TEST(ParRecord, AssignCopiesDeeplyAndIdsOnlyWhenThereAreSome)
{
    const std::vector<uint8_t> bytes = SampleRecord().Get();
    CParRecord loaded;
    ByteStream stream(bytes);
    loaded.Load(*stream);
    // Ids are not part of the saved bytes, so the copy can still equal the original input below.
    loaded.GetRequiredResearch().SetId(0, 3);

    CParRecord copy;
    // Nine fields beforehand, so Assign has to shrink the copy to four; a leftover field would
    // show in the saved bytes.
    copy.SetFieldCount(9);
    copy.Assign(loaded);
    EXPECT_EQ(Saved(copy), bytes);
    EXPECT_NE(copy.GetText(1), loaded.GetText(1));
    EXPECT_NE(copy.GetName(), loaded.GetName());
    EXPECT_EQ(copy.GetRequiredResearch().GetId(0), 3);
    EXPECT_TRUE(copy.GetRequiredResearch().HasIds());

    // A record built from names never had ids; neither has its copy.
    CParRecord built;
    const CStr names[] = {"R"};
    built.GetRequiredResearch().SetNames(names, 1);
    CParRecord builtCopy(built);
    EXPECT_FALSE(builtCopy.GetRequiredResearch().HasIds());
    EXPECT_STREQ(builtCopy.GetRequiredResearch().GetName(0), "R");
}

TEST(ParRecord, RecordWithoutLinksHasNoIdArray)
{
    const std::vector<uint8_t> bytes = Bytes().Text("A").Int(0).Int(0).Get();
    CParRecord record;
    ByteStream stream(bytes);
    EXPECT_EQ(record.Load(*stream), 1);
    EXPECT_FALSE(record.GetRequiredResearch().HasIds());
    EXPECT_EQ(record.GetFieldCount(), 0);
    EXPECT_EQ(Saved(record), bytes);
}

TEST(ParCategory, EmptyCategoryIsTwelveBytesAndEmptiesWhatItIsAssignedTo)
{
    CParCategory empty;
    empty.SetRace(2);
    empty.SetType(4);
    const std::vector<uint8_t> bytes = Saved(empty);
    // Race, type and record count, four bytes each.
    EXPECT_EQ(bytes, Bytes().Int(2).Int(4).Int(0).Get());

    CParCategory filled;
    filled.AddRecord().SetName("A");
    filled = empty;
    EXPECT_EQ(filled.GetCount(), 0);
    EXPECT_EQ(filled.GetRecord(0), nullptr);
    EXPECT_EQ(filled.GetRace(), 2);
}

TEST(ParCategory, RecordAfterAFailedOneIsStillRead)
{
    // The second record's research count is negative (a writer that counted down): it reads as 0 and the record
    // goes on with the bytes that follow.
    Bytes bytes;
    bytes.Int(0).Int(5).Int(3);
    bytes.Text("First").Int(0).Int(1).Raw({0}).Int(1);
    // No names follow the -5. With the count taken as 0, the next Int(1) is the field count and
    // the record ends with its value 2.
    bytes.Text("Second").Int(-5).Int(1).Raw({0}).Int(2);
    bytes.Text("Third").Int(0).Int(1).Raw({0}).Int(3);
    CParCategory category;
    partest::TraceCapture trace;
    ByteStream stream(bytes.Get());
    // The failure shows in the result and in the stream state, which stays set while the third
    // record is read; the records themselves are kept.
    EXPECT_EQ(category.Load(*stream), 0);
    EXPECT_EQ(stream->GetState(), CStream::StateNotAllowed);
    ASSERT_EQ(category.GetCount(), 3);
    EXPECT_STREQ(category.GetRecord(1)->GetName(), "Second");
    EXPECT_EQ(category.GetRecord(1)->GetRequiredResearch().GetCount(), 0);
    EXPECT_STREQ(category.GetRecord(2)->GetName(), "Third");
    EXPECT_EQ(category.GetRecord(2)->GetInt(0), 3);
    EXPECT_EQ(trace.Lines().size(), 1u);
}

TEST(ResearchEntry, HandMadeEntryReadsAndWritesBack)
{
    Bytes bytes;
    // Race, values 0 to 3, name, absent text, the number 5, mesh, value 6, then the prerequisite
    // count and names. The 5 is checked only by comparing the saved bytes.
    bytes.Int(2).Int(10).Int(11).Int(12).Int(13).Text("Steel").Int(0).Int(5).Text("Dev\\Mesh").Int(6).Int(2);
    bytes.Text("Iron").Text("Fire");
    CResearchEntry entry;
    ByteStream stream(bytes.Get());
    EXPECT_EQ(entry.Load(*stream), 1);
    EXPECT_EQ(entry.GetRace(), 2);
    EXPECT_EQ(entry.GetValue(3), 13);
    EXPECT_STREQ(entry.GetName(), "Steel");
    EXPECT_EQ(entry.GetText(), nullptr);
    EXPECT_STREQ(entry.GetMesh(), "Dev\\Mesh");
    EXPECT_EQ(entry.GetValue6(), 6);
    ASSERT_EQ(entry.GetPrereqs().GetCount(), 2);
    EXPECT_STREQ(entry.GetPrereqs().GetName(1), "Fire");
    EXPECT_EQ(entry.GetPrereqs().GetId(1), -1);
    EXPECT_EQ(Saved(entry), bytes.Get());

    CResearchEntry copy(entry);
    EXPECT_EQ(Saved(copy), bytes.Get());
    EXPECT_NE(copy.GetMesh(), entry.GetMesh());
}

TEST(ResearchEntry, EntryWithoutPrerequisitesHasNoArrays)
{
    Bytes bytes;
    bytes.Int(0).Int(0).Int(0).Int(0).Int(0).Text("A").Int(0).Int(0).Int(0).Int(0).Int(0);
    CResearchEntry entry;
    ByteStream stream(bytes.Get());
    EXPECT_EQ(entry.Load(*stream), 1);
    EXPECT_FALSE(entry.GetPrereqs().HasIds());
    // Asking an empty list for its first name gives null.
    EXPECT_EQ(entry.GetPrereqs().GetName(0), nullptr);
}
