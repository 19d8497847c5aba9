/*
 * Sends arrays of numbers, strings and records through Save and Load on a CStream over a byte
 * vector, and pins the stored form: element count, growth step, then the elements. Written
 * collects the bytes a callback saves and ReadFrom feeds bytes back, so a test can compare real
 * output or load bytes it built with PutInt and PutText. The later tests cover damaged input,
 * counts of zero or less, and array kinds that store nothing.
 */
#include "MemoryBytes.h"
#include "core/ArrayTypes.h"
#include "core/CStrArray.h"
#include "core/CWStrArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace memorybytes;

namespace
{
using CShort3RecordArray = CDynArray<CShort3, CStreamedRecordRule<CShort3, 6>>;

// Saves the array, loads the bytes into a fresh array of the same kind and compares element by element.
template <class Array, class Fill>
void ExpectRoundTrip(const char* name, Fill fill)
{
    Array original;
    fill(original);
    original.SetSize(original.GetSize(), 7); // the step travels too
    std::vector<uint8_t> bytes = Written([&](CStream& s) { EXPECT_EQ(original.Save(s), 1) << name; });
    Array loaded;
    loaded.Add(typename Array::ElementType()); // loading replaces what was there
    ReadFrom(bytes,
             [&](CStream& s)
             {
                 EXPECT_EQ(loaded.Load(s), 1) << name;
                 EXPECT_TRUE(s.IsGood()) << name;
             });
    // Stops here on a size mismatch, since the loop below would otherwise index past the end of a
    // shorter loaded array.
    ASSERT_EQ(loaded.GetSize(), original.GetSize()) << name;
    // The loaded array never had a step set by hand, so 7 can only have come from the bytes.
    EXPECT_EQ(loaded.GetGrowBy(), 7) << name;
    for (int32_t i = 0; i < original.GetSize(); ++i)
    {
        EXPECT_TRUE(loaded[i] == original[i]) << name << " element " << i;
    }
}
} // namespace

TEST(ArrayStream, EveryKindRoundTrips)
{
    ExpectRoundTrip<CIntArray>("int",
                               [](CIntArray& a)
                               {
                                   for (int32_t v : {0, -1, INT32_MAX, INT32_MIN, 42})
                                   {
                                       a.Add(v);
                                   }
                               });
    ExpectRoundTrip<CUIntArray>("uint", [](CUIntArray& a) { a.Add(0xDEADBEEFu); });
    ExpectRoundTrip<CIntArray>("empty", [](CIntArray&) {});
    ExpectRoundTrip<CStrArray>("strings", [](CStrArray& a) { a.Split(0, "alpha,,\xE9t\xE9,", ','); });
    ExpectRoundTrip<CStrList>("list", [](CStrList& a) { a.Split(0, "x y", ' '); });
    ExpectRoundTrip<CWStrArray>("wide", [](CWStrArray& a) { a.Split(0, u"\u4E2D\u6587|b|", u'|'); });
    ExpectRoundTrip<CArray20>("records of 20",
                              [](CArray20& a)
                              {
                                  a.SetSize(3);
                                  a[1].bytes[0] = 1;
                                  a[1].bytes[15] = 0xFF;
                                  a[2].value = 5;
                              });
    // The values include both ends of the signed 16-bit range, so a lost sign or a cut byte would
    // show.
    ExpectRoundTrip<CShort3RecordArray>("own form",
                                        [](CShort3RecordArray& a)
                                        {
                                            a.Add(CShort3(1, -2, 300));
                                            a.Add(CShort3(-32768, 32767, 0));
                                        });
}

TEST(ArrayStream, HandMadeBytes)
{
    CIntArray ints;
    ints.Add(7);
    ints.Add(-1);
    // Count 2 and step 0, then 7 and -1, each as four bytes with the lowest first; -1 becomes four
    // 0xFF bytes.
    std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written([&](CStream& s) { ints.Save(s); }), expected);

    // count 2, step 0, "ab", "c": appended one at a time, so exact room for one, then the minimum step.
    std::vector<uint8_t> bytes;
    PutInt(bytes, 2);
    PutInt(bytes, 0);
    PutText(bytes, "ab");
    PutText(bytes, "c");
    CStrArray strings;
    // Gives the array a step of 16, so that the checks below can tell whether the stored step of 0
    // replaces it.
    strings.SetSize(0, 16);
    ReadFrom(bytes, [&](CStream& s) { EXPECT_EQ(strings.Load(s), 1); });
    ASSERT_EQ(strings.GetSize(), 2);
    // The first append makes room for 1 and the second adds the minimum step of 4, which gives 5.
    // Growth by the old step of 16 would end in a different capacity.
    EXPECT_EQ(strings.GetCapacity(), 5);
    EXPECT_EQ(strings.GetGrowBy(), 0);
    EXPECT_STREQ(strings[0], "ab");
    EXPECT_STREQ(strings[1], "c");

    // A stored step of -1 keeps the array's own.
    bytes.clear();
    PutInt(bytes, 0);
    PutInt(bytes, -1);
    ReadFrom(bytes, [&](CStream& s) { EXPECT_EQ(strings.Load(s), 1); });
    EXPECT_EQ(strings.GetSize(), 0);
    EXPECT_EQ(strings.GetGrowBy(), 0);
}

TEST(ArrayStream, DamagedInputIsRefusedAndLeavesTheArrayEmpty)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Builds a stored string array: header, then the texts, then one raw integer where the next
    // element would start. An extra of 0 writes nothing, so 0 itself cannot serve as a damaged
    // value.
    auto make = [](int32_t count, int32_t step, std::vector<const char*> texts, int32_t extra = 0)
    {
        std::vector<uint8_t> bytes;
        PutInt(bytes, count);
        PutInt(bytes, step);
        for (const char* t : texts)
        {
            PutText(bytes, t);
        }
        if (extra != 0)
        {
            PutInt(bytes, extra);
        }
        return bytes;
    };
    // A step of -2 is refused although -1 is accepted above. In the damaged element case the first
    // string is well formed and only the second is bad. The truncated header has three bytes where
    // the count alone needs four.
    const Case cases[] = {
        {"count beyond the data", make(1000000, 0, {"a"})}, {"huge count", make(INT32_MAX, 0, {})},
        {"damaged step", make(1, INT32_MAX, {"a"})},        {"negative step", make(1, -2, {"a"})},
        {"damaged element", make(2, 0, {"a"}, 0x7FFFFFFF)}, {"truncated header", {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        CStrArray strings(",", ',');
        ReadFrom(c.bytes,
                 [&](CStream& s)
                 {
                     EXPECT_EQ(strings.Load(s), 0) << c.what;
                     EXPECT_FALSE(s.IsGood()) << c.what;
                 });
        // Strings read before the damage was met are dropped as well, so these loads leave no
        // partial array behind.
        EXPECT_EQ(strings.GetSize(), 0) << c.what;
    }
    CIntArray ints;
    // Three integers need 12 bytes after the header, but only the 4 bytes of the single 5 follow.
    ReadFrom(make(3, 0, {}, 5),
             [&](CStream& s)
             {
                 EXPECT_EQ(ints.Load(s), 0);
                 EXPECT_EQ(s.GetState(), CStream::StateFailure);
             });
    EXPECT_EQ(ints.GetSize(), 0);
}

TEST(ArrayStream, CountsOfZeroOrLessGiveAnEmptyArray)
{
    for (const int32_t count : {0, -1, INT32_MIN})
    {
        CStrArray strings("a,b", ',');
        std::vector<uint8_t> bytes;
        PutInt(bytes, count);
        PutInt(bytes, 3);
        ReadFrom(bytes,
                 [&](CStream& s)
                 {
                     EXPECT_EQ(strings.Load(s), 1) << count;
                     EXPECT_TRUE(s.IsGood()) << count;
                 });
        EXPECT_EQ(strings.GetSize(), 0) << count;
        // The stored step is taken over even when the count brings no elements.
        EXPECT_EQ(strings.GetGrowBy(), 3) << count;
    }
}

TEST(ArrayStream, EveryStepSetSizeTakesLoadsBack)
{
    // A step that loading would refuse is clamped when it is set, so what is saved always loads.
    struct Case
    {
        int32_t given;
        int32_t kept;
    };
    // Negative steps become 0 and steps above MaxStoredStep become MaxStoredStep, while 12 passes
    // through unchanged.
    for (const Case c : {Case{-7, 0}, Case{INT32_MIN, 0}, Case{CIntArray::MaxStoredStep + 1, CIntArray::MaxStoredStep},
                         Case{INT32_MAX, CIntArray::MaxStoredStep}, Case{12, 12}})
    {
        CIntArray ints;
        ints.SetSize(2, c.given);
        EXPECT_EQ(ints.GetGrowBy(), c.kept) << c.given;
        const std::vector<uint8_t> bytes = Written([&](CStream& s) { ints.Save(s); });
        CIntArray loaded;
        ReadFrom(bytes, [&](CStream& s) { EXPECT_EQ(loaded.Load(s), 1) << c.given; });
        EXPECT_EQ(loaded.GetSize(), 2) << c.given;
    }
}

TEST(ArrayStream, ArraysWithoutAStreamFormWriteNothing)
{
    CPointerArray pointers;
    pointers.Add(&pointers);
    CByteArray bytes;
    bytes.Add(1);
    EXPECT_TRUE(Written(
                    [&](CStream& s)
                    {
                        EXPECT_EQ(pointers.Save(s), 1);
                        EXPECT_EQ(bytes.Save(s), 1);
                    })
                    .empty());
    // Load reports success yet ignores the four bytes offered: the element added above is still
    // the only one.
    ReadFrom({1, 2, 3, 4}, [&](CStream& s) { EXPECT_EQ(bytes.Load(s), 1); });
    EXPECT_EQ(bytes.GetSize(), 1);
}
