// The member-table pattern: bounded loads, growth steps, sorted members and their search.
#include "players/TPlayerTable.h"
#include "tests/players/StreamBytes.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace playerstest
{
namespace
{

// An element keyed by an object-type id, with a value that shows which of two equal keys is which.
struct TypedValue
{
    uint32_t type;
    int32_t value;
};
struct TypedValueRule : CPlainRule<TypedValue>
{
    static constexpr int32_t StreamSize = 8;
    static void Read(CStream& stream, TypedValue& e) { stream.ReadUInt(e.type).ReadInt(e.value); }
    static void Write(CStream& stream, const TypedValue& e) { stream.WriteUInt(e.type).WriteInt(e.value); }
};
uint32_t TypeOf(const TypedValue& e)
{
    return e.type;
}
int32_t NumberOf(const int32_t& n)
{
    return n;
}
using TypedTable = TSortedPlayerTable<TypedValue, TypedValueRule, uint32_t, &TypeOf>;
using NumberTable = TSortedPlayerTable<int32_t, CInt32Rule<int32_t>, int32_t, &NumberOf>;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    return SavedBytes(
        [&](CStream& out)
        {
            for (uint32_t w : words)
                out.WriteUInt(w);
        });
}

TEST(PlayerTable, SortedMembersFindByLowerBoundAndEquality)
{
    NumberTable numbers;
    EXPECT_EQ(numbers.FindExact(5), -1);
    for (int32_t n : {5, -3, 7, 5})
        numbers.Insert(n);
    // Command numbers compare signed.
    EXPECT_EQ(std::vector<int32_t>(numbers.begin(), numbers.end()), (std::vector<int32_t>{-3, 5, 5, 7}));
    EXPECT_EQ(numbers.FindExact(5), 1);
    EXPECT_EQ(numbers.FindExact(6), -1);
    EXPECT_EQ(numbers.LowerBound(6), 3);
    EXPECT_EQ(numbers.FindExact(8), -1);
    EXPECT_EQ(numbers.LowerBound(8), 4);

    // Type ids compare unsigned: -1 (a name the database lacks) orders last. A new element goes ahead of equal keys.
    TypedTable types;
    types.Insert({0xFFFFFFFFu, 1});
    types.Insert({0x00020001u, 2});
    types.Insert({0x00020001u, 3});
    EXPECT_EQ(types[0].value, 3);
    EXPECT_EQ(types[2].type, 0xFFFFFFFFu);
    EXPECT_EQ(types.FindExact(0xFFFFFFFFu), 2);
}

TEST(PlayerTable, SavedFormAndGrowthStep)
{
    NumberTable numbers;
    numbers.SetSize(0, 16, 1);
    for (int32_t n : {4, 9})
        numbers.Insert(n);
    const std::vector<uint8_t> bytes = SavedBytes([&](CStream& out) { numbers.Save(out); });
    EXPECT_EQ(bytes, Words({2, 16, 4, 9}));

    NumberTable loaded;
    loaded.SetSize(0, 7, 1);
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& in) { loaded.Load(in); }), CStream::StateOk);
    EXPECT_EQ(loaded.GetGrowBy(), 16);
    EXPECT_EQ(loaded.FindExact(9), 1);
    // A step saved as -1 keeps the present one.
    EXPECT_EQ(LoadFromBytes(Words({1, 0xFFFFFFFFu, 3}), [&](CStream& in) { loaded.Load(in); }), CStream::StateOk);
    EXPECT_EQ(loaded.GetGrowBy(), 16);
    EXPECT_EQ(loaded.GetSize(), 1);
}

TEST(PlayerTable, ALoadOutOfOrderIsSortedAgainStably)
{
    TypedTable types;
    // Two unknown names (-1) ahead of a known type, as a database that lost records gives them back.
    const std::vector<uint8_t> bytes = Words({3, 0, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 2, 0x00010000u, 3});
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& in) { types.Load(in); }), CStream::StateOk);
    ASSERT_EQ(types.GetSize(), 3);
    EXPECT_TRUE(types.IsSorted());
    EXPECT_EQ(types[0].value, 3);
    EXPECT_EQ(types[1].value, 1);
    EXPECT_EQ(types[2].value, 2);
    EXPECT_EQ(types.FindExact(0x00010000u), 0);
}

TEST(PlayerTable, CountsFromASaveAreBoundedBeforeAnythingIsAllocated)
{
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"more elements than bytes", Words({3, 0, 1, 2})},
        {"a count past the bound", Words({NumberTable::MaxStoredCount + 1, 0})},
        {"a negative step", Words({1, 0xFFFFFFFEu, 5})},
        {"an element cut short",
         SavedBytes([](CStream& out) { out.WriteInt(2).WriteInt(0).WriteInt(1).WriteShort(2); })},
    };
    for (const auto& c : cases)
    {
        NumberTable numbers;
        numbers.Insert(42);
        EXPECT_EQ(LoadFromBytes(c.bytes, [&](CStream& in) { numbers.Load(in); }), CStream::StateNotAllowed) << c.what;
        EXPECT_EQ(numbers.GetSize(), 0) << c.what;
    }
}

} // namespace
} // namespace playerstest
