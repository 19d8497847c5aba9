#include "objects/ParamLayouts.h"

#include "objects/CParamDatabase.h"
#include "tests/objects/ParTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

int Verdict()
{
    return CParamDatabase::Instance().GetLayoutVerdict();
}

const CParRecord& Record(const char* name)
{
    const CParRecord* record = GetParamRecord(FindRecordByName(name));
    EXPECT_NE(record, nullptr) << name;
    static const CParRecord none;
    return record != nullptr ? *record : none;
}

} // namespace

TEST(ParamLayouts, TableHoldsTheRegisteredLayoutsInOrder)
{
    const auto layouts = GetParamLayouts();
    ASSERT_EQ(layouts.size(), 58u);
    EXPECT_STREQ(layouts[0].name, "CRaceInfoData");
    EXPECT_STREQ(layouts[57].name, "CShopUnit");
    std::set<uint32_t> classes;
    for (const CParamLayout& layout : layouts)
    {
        if (layout.sizeKey.kind == LayoutKeyKind::ClassId)
        {
            EXPECT_TRUE(classes.insert(layout.sizeKey.key).second) << layout.name;
        }
        // Every link's two fields lie inside the layout.
        for (int16_t nameField : layout.links)
            EXPECT_LT(nameField + 1, layout.fields) << layout.name;
    }
    EXPECT_EQ(layouts[50].sizeKey.key, 8u);
    EXPECT_EQ(layouts[50].linkKey.key, 12u);
}

TEST(ParamLayouts, ClassSizesAreExactForTheClassAndMinimalForDerivedOnes)
{
    struct Case
    {
        const char* record;
        int verdict;
    } const cases[] = {
        {"category type 4\nrecord \"B\" size 125 @0 0x10111", 1},
        {"category type 4\nrecord \"B\" size 124 @0 0x10111", 0},
        {"category type 4\nrecord \"B\" size 126 @0 0x10111", 0},
        {"category type 4\nrecord \"B\" size 130 @0 0x110111", 1},
        {"category type 4\nrecord \"B\" size 124 @0 0x110111", 0},
        {"category type 7\nrecord \"B\" size 22 @0 0x1", 0},
        {"category type 8\nrecord \"A\" size 3 @0 0x10111\nrecord \"B\" size 500", 1},
        {"category type 9\nrecord \"A\" size 7", 1},
        {"category type 12\nrecord \"A\" size 5 @0 0x10111", 1},
        {"category type 10\nrecord \"R\" size 46", 1},
        {"category type 10\nrecord \"R\" size 45", 0},
        {"category type 11\nrecord \"S\" size 63", 1},
        {"category type 11\nrecord \"S\" size 64", 0},
        {"category type 5\nrecord \"Empty\"", 1},
        // A passive piece may carry one word more, a depot's capacity; no more than that.
        {"category type 3\nrecord \"Depot\" size 51 @0 0x211 @50 40", 1},
        {"category type 3\nrecord \"Depot\" size 52 @0 0x211 @50 40", 0},
        {"category type 3\nrecord \"Rock\" size 49 @0 0x211", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record);
        partest::LoadText(c.record);
        EXPECT_EQ(Verdict(), c.verdict);
    }
}

TEST(ParamLayouts, LinksResolveByNameIgnoringCase)
{
    // No name: -1 and the verdict holds. A name that is not there: -1 and the verdict falls.
    partest::LoadText("category type 9\nrecord \"Empty\" null 5\n");
    EXPECT_EQ(Record("Empty").GetInt(1), -1);
    EXPECT_EQ(Verdict(), 1);
    partest::LoadText("category type 9\nrecord \"Misspelt\" \"Frm\" 5\n");
    EXPECT_EQ(Record("Misspelt").GetInt(1), -1);
    EXPECT_EQ(Verdict(), 0);

    partest::LoadText(R"(
category type 9
record "Empty" null 5
record "Link" "FARM" k255:"old"
category type 4
record "Farm" size 125 @0 0x10111 @15 "link" @34 "empty" @95 "farm" @96 "replaced"
)");
    EXPECT_EQ(Verdict(), 1);
    EXPECT_EQ(Record("Empty").GetInt(1), -1);
    // An id field given as a text loses it and takes the id.
    EXPECT_EQ(Record("Link").GetKind(1), CParRecord::KindInt);
    EXPECT_EQ(Record("Link").GetText(1), nullptr);
    EXPECT_EQ(Record("Link").GetInt(1), 0x10000);
    // A building gets the links of CGeneric, CActive and CBuilding.
    EXPECT_EQ(Record("Farm").GetInt(16), 1);
    EXPECT_EQ(Record("Farm").GetInt(35), 0);
    EXPECT_EQ(Record("Farm").GetInt(96), 0x10000);
    EXPECT_STREQ(Record("Farm").GetText(95), "farm");
    // Name fields that hold no text give -1.
    EXPECT_EQ(Record("Farm").GetInt(18), -1);
}

TEST(ParamLayouts, LinksNeverReachPastARecordsFields)
{
    partest::LoadText(R"(
category type 9
record "NoFields"
record "NameOnly" "NoFields"
record "NoName" null
category type 12
record "Fight" size 9 @8 "NoFields"
record "FightShort" size 8
)");
    EXPECT_EQ(Record("NoFields").GetFieldCount(), 0);
    EXPECT_EQ(Record("NameOnly").GetFieldCount(), 1);
    EXPECT_STREQ(Record("NameOnly").GetText(0), "NoFields");
    EXPECT_EQ(Record("Fight").GetFieldCount(), 9);
    // A name with no field to receive its id fails the check; no name and no field is nothing to resolve.
    EXPECT_EQ(Verdict(), 0);
    const CStrArray& lines = CParamDatabase::Instance().GetLoadReport().GetLines();
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_NE(std::string(lines[0]).find("NameOnly"), std::string::npos) << lines[0].c_str();
    EXPECT_NE(std::string(lines[1]).find("Fight"), std::string::npos) << lines[1].c_str();
}
