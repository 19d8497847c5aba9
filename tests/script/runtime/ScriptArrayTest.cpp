/*
 * Runs the script array natives through the shared native table and compares contents, reference
 * counts, reports and saved bytes with what is expected. The fixture gives each test guest memory
 * with four handle variables, and its Call turns an element type and a native's name into a table
 * index. Create, Delete, Destroy and SerializeArray take the address of such a variable, while the
 * other natives take the handle read back from it. Type 0 is int[]; types 1 and 2 hold counted
 * objects here. StreamScope supplies the archive that SerializeArray reads or writes.
 */
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "script/runtime/ArrayNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptArray.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "script/runtime/SelectionSort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_arrayReports;

void CollectArrayReport(const char* text)
{
    g_arrayReports.emplace_back(text);
}

// The order matters: it is the reverse of the table's, since Call subtracts the position from the
// last index of a type's block of 18. Moving a name makes Call reach another native.
constexpr const char* kNames[] = {"GetAt",  "SetAt",     "SerializeArray", "Destroy",  "Create", "Delete",
                                  "IsValid", "GetSize",  "SetSize",        "RemoveAll", "Add",    "SetAtGrow",
                                  "InsertAt", "RemoveAt", "Append",        "Copy",      "Sort",   "SortWithKeys"};

// A game object scripts can hold, counting its references; it deletes itself at the last one.
class CCounted : public CScriptHandleTarget
{
public:
    static constexpr uint32_t ClassId = 0x7F0001;
    explicit CCounted(int32_t* destroyed = nullptr, uint32_t classId = ClassId) : m_destroyed(destroyed), m_classId(classId) {}
    ~CCounted() override
    {
        if (m_destroyed != nullptr)
            ++*m_destroyed;
    }
    uint32_t GetScriptClassId() const override { return m_classId; }
    void AddScriptReference() override { ++count; }
    void ReleaseScriptReference() override
    {
        // The object may be gone after this call, so tests read count only while some reference
        // remains and use the destroyed counter afterwards.
        if (--count == 0)
            delete this;
    }
    uint32_t Handle() { return CScriptHandles::Global().HandleOf(this); }

    // Starts at 1 for the test that created the object. One element in an array makes it 2, and
    // the object dies only after the test has released its own reference too.
    int32_t count = 1;

private:
    int32_t* m_destroyed;
    uint32_t m_classId;
};

// The literal selection sort that the fast one must follow exchange for exchange.
std::vector<std::pair<int32_t, int32_t>> LiteralSort(std::vector<int32_t>& values, bool ascending)
{
    std::vector<std::pair<int32_t, int32_t>> swaps;
    const auto n = static_cast<int32_t>(values.size());
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        int32_t best = values[i];
        int32_t at = -1;
        for (int32_t j = i + 1; j < n; ++j)
        {
            // The strict comparison keeps the first of several equal values, and at stays -1 when
            // values[i] is already the best, so no exchange of an element with itself is recorded.
            // Ascending {3, 1, 1} exchanges (0, 1), giving {1, 3, 1}, then (1, 2), giving {1, 1,
            // 3}.
            if (ascending ? values[j] < best : values[j] > best)
            {
                best = values[j];
                at = j;
            }
        }
        if (at >= 0)
        {
            std::swap(values[i], values[at]);
            swaps.emplace_back(i, at);
        }
    }
    return swaps;
}

class ScriptArrays : public ::testing::Test
{
protected:
    ScriptArrays()
    {
        RegisterScriptClasses();
        // The table is shared by the whole process while the fixture is built anew for each test,
        // so registering and binding are repeated and must bear it.
        BindArrayNatives(CNativeTable::Instance());
        g_arrayReports.clear();
        SetScriptReportSink(&CollectArrayReport);
        // Sixteen bytes are four variables of one 32-bit handle each, so Var accepts 0 to 3.
        variables = memory.Allocate(16);
    }
    ~ScriptArrays() override
    {
        for (uint32_t v = 0; v < 4; ++v)
        {
            // The fixture does not record which element type a variable held, so it tries Destroy
            // for every type. The sink is still installed here and catches whatever these calls
            // report.
            for (int32_t type = 0; type < CScriptArray::TypeCount; ++type)
                Call(type, "Destroy", {Var(v)});
        }
        SetScriptReportSink(nullptr);
    }

    uint32_t Var(uint32_t n) const { return variables + 4 * n; }
    uint32_t Held(uint32_t n) const
    {
        uint32_t value = 0;
        memory.Load32(Var(n), value);
        return value;
    }
    // Calls a native by name with raw 32-bit words, passing signed values as their two's
    // complement. The name must be in kNames, because the search has no end of its own.
    uint32_t Call(int32_t type, const char* name, std::initializer_list<uint32_t> arguments)
    {
        int32_t position = 0;
        while (std::strcmp(kNames[position], name) != 0)
            ++position;
        // Each type owns 18 consecutive indexes. GetAt of type 0 is 2388 + 17 - 0 = 2405, and
        // GetSize of type 1, at position 7, is 2388 + 18 + 17 - 7 = 2416.
        const int32_t index = 2388 + 18 * type + 17 - position;
        CNativeTable& table = CNativeTable::Instance();
        // Catches a test that passes the wrong number of words, or a table whose order has
        // shifted, before the result misleads.
        EXPECT_EQ(table.Get(index)->arity, static_cast<int32_t>(arguments.size())) << name;
        return table.Call({index, arguments.begin(), static_cast<int32_t>(arguments.size()), &memory});
    }
    // A new int[] in variable n holding the values.
    uint32_t Ints(uint32_t n, std::initializer_list<int32_t> values)
    {
        // Create writes the new handle into the variable, so the elements are set through Held(n)
        // and not through Var(n).
        Call(CScriptArray::Ints, "Create", {Var(n), static_cast<uint32_t>(values.size())});
        uint32_t i = 0;
        for (int32_t value : values)
            Call(CScriptArray::Ints, "SetAt", {Held(n), i++, static_cast<uint32_t>(value)});
        return Held(n);
    }
    // Reads the contents back through GetSize and GetAt, so it suits int arrays only and adds to
    // the reports if the handle is bad.
    std::vector<int32_t> Values(uint32_t handle)
    {
        std::vector<int32_t> values;
        const int32_t count = static_cast<int32_t>(Call(CScriptArray::Ints, "GetSize", {handle}));
        for (int32_t i = 0; i < count; ++i)
            values.push_back(static_cast<int32_t>(Call(CScriptArray::Ints, "GetAt", {handle, static_cast<uint32_t>(i)})));
        return values;
    }
    CScriptArray* Array(uint32_t handle)
    {
        // Gives null for the handle of an array that has been freed, which the Create test uses to
        // see that the old array is gone.
        return CScriptHandles::Global().ResolveAs<CScriptArray>(handle, CScriptArray::ArrayBit);
    }

    CGuestMemory memory{0x02000000};
    uint32_t variables = 0;
};

TEST_F(ScriptArrays, ChecksReportNullArraysAndBadIndexesWordForWord)
{
    const uint32_t a = Ints(0, {5, 6, 7});
    EXPECT_EQ(Call(0, "GetAt", {a, static_cast<uint32_t>(-1)}), 0u);
    EXPECT_EQ(Call(0, "GetAt", {0, 0}), 0u);
    // Index 3 equals the count, the first one past the end.
    Call(0, "RemoveAt", {a, 3});
    // Delete of a null variable is reported, but Destroy of one is silent, as are both IsValid
    // calls; seven calls therefore leave four reports.
    Call(0, "Delete", {Var(1)});
    Call(0, "Destroy", {Var(1)});
    EXPECT_EQ(Call(0, "IsValid", {0}), 0u);
    EXPECT_EQ(Call(1, "IsValid", {a}), 0u); // an int[] is no object array
    const std::vector<std::string> expected = {"\nError in script -> wrong array index -1 in call 'GetAt'",
                                               "\nError in script -> NULL array in call 'GetAt'",
                                               "\nError in script -> wrong array index 3 in call 'RemoveAt'",
                                               "\nError in script -> NULL array in call 'Delete'"};
    EXPECT_EQ(g_arrayReports, expected);
    EXPECT_EQ(Values(a), (std::vector<int32_t>{5, 6, 7}));
}

TEST_F(ScriptArrays, SizesAndIndexesAreClampedAndGrowthStopsAtTheCap)
{
    const uint32_t a = Ints(0, {1, 2, 3});
    Call(0, "SetSize", {a, static_cast<uint32_t>(-5)});
    EXPECT_EQ(Array(a)->GetCount(), 0);
    EXPECT_EQ(Array(a)->GetCapacity(), 0);
    // 70000 is cut to 65535, the largest count. Adding would need index 65535, so Add and InsertAt
    // both refuse, report and leave the count alone.
    Call(0, "SetSize", {a, 70000});
    EXPECT_EQ(Array(a)->GetCount(), 65535);
    g_arrayReports.clear();
    EXPECT_EQ(Call(0, "Add", {a, 9}), 0u);
    EXPECT_EQ(Call(0, "InsertAt", {a, 0, 9}), 0u);
    EXPECT_EQ(Array(a)->GetCount(), 65535);
    EXPECT_EQ(g_arrayReports.size(), 2u);
    EXPECT_EQ(g_arrayReports[0], "\nError in script -> wrong array index 65535 in call 'Add'");

    const uint32_t b = Ints(1, {1, 2, 3});
    // Inserting past the end fills the gap with zeros: elements 3 to 99 become 0 and the 4 lands
    // at index 100, for 101 elements. The insertion at -3 below is moved to index 0 and makes 102.
    Call(0, "InsertAt", {b, 100, 4});
    std::vector<int32_t> expected = {1, 2, 3};
    expected.resize(100, 0);
    expected.push_back(4);
    EXPECT_EQ(Values(b), expected);
    Call(0, "InsertAt", {b, static_cast<uint32_t>(-3), 8});
    EXPECT_EQ(Values(b)[0], 8);
    EXPECT_EQ(Values(b)[1], 1);

    Call(0, "Create", {Var(2), 0});
    const uint32_t c = Held(2);
    // A negative index counts as 0, so the empty array grows to one element. Index 3 then adds
    // zeros at 1 and 2.
    Call(0, "SetAtGrow", {c, static_cast<uint32_t>(-1), 7});
    EXPECT_EQ(Values(c), (std::vector<int32_t>{7}));
    Call(0, "SetAtGrow", {c, 3, 5});
    EXPECT_EQ(Values(c), (std::vector<int32_t>{7, 0, 0, 5}));

    const uint32_t d = Ints(3, {1, 2});
    // Appending an array to itself must take the count before growing. The answer, 2, is that old
    // count.
    EXPECT_EQ(Call(0, "Append", {d, d}), 2u);
    EXPECT_EQ(Values(d), (std::vector<int32_t>{1, 2, 1, 2}));
    Call(0, "Copy", {d, b});
    EXPECT_EQ(Values(d), Values(b));
    Call(0, "RemoveAt", {d, 0});
    EXPECT_EQ(Values(d)[0], 1);
    // Copy took over the 102 elements of b, and RemoveAt dropped one.
    EXPECT_EQ(Call(0, "GetSize", {d}), 101u);
}

TEST_F(ScriptArrays, CreateReplacesAHeldArrayAndDeleteNullsTheVariable)
{
    const uint32_t old = Ints(0, {1, 2});
    // A negative size gives an empty array, not a null one, and the array the variable held before
    // is freed.
    Call(0, "Create", {Var(0), static_cast<uint32_t>(-1)});
    EXPECT_EQ(Array(old), nullptr);
    ASSERT_NE(Held(0), 0u);
    EXPECT_EQ(Call(0, "GetSize", {Held(0)}), 0u);
    Call(0, "Delete", {Var(0)});
    EXPECT_EQ(Held(0), 0u);
    EXPECT_TRUE(g_arrayReports.empty());
}

TEST_F(ScriptArrays, SortFollowsTheSelectionSort)
{
    struct Case
    {
        std::vector<int32_t> values;
        uint32_t ascending;
        std::vector<int32_t> sorted;
    };
    // Descending {3, 1, 1} needs no exchange, while descending {1, 3, 2} goes through {3, 1, 2} to
    // {3, 2, 1}.
    const Case cases[] = {{{3, 1, 1}, 1, {1, 1, 3}}, {{3, 1, 1}, 0, {3, 1, 1}}, {{1, 3, 2}, 0, {3, 2, 1}}, {{}, 1, {}}};
    for (const Case& c : cases)
    {
        Call(0, "Create", {Var(0), static_cast<uint32_t>(c.values.size())});
        for (size_t i = 0; i < c.values.size(); ++i)
            Call(0, "SetAt", {Held(0), static_cast<uint32_t>(i), static_cast<uint32_t>(c.values[i])});
        Call(0, "Sort", {Held(0), c.ascending});
        EXPECT_EQ(Values(Held(0)), c.sorted);
    }

    // The fixed seed repeats the same 1000 rounds in each run, so a failing round number can be
    // found again.
    std::mt19937 random(54);
    for (int32_t round = 0; round < 1000; ++round)
    {
        std::vector<int32_t> values(random() % 40);
        const int32_t spread = 1 + static_cast<int32_t>(random() % 6);
        // The values lie between -2 and 3, so duplicates are common, and about one in fifty is
        // INT32_MIN, which has no positive counterpart and would expose a sort that negates
        // values.
        for (int32_t& v : values)
            v = random() % 50 == 0 ? INT32_MIN : static_cast<int32_t>(random() % spread) - 2;
        const bool ascending = (round & 1) != 0;
        std::vector<int32_t> literal = values;
        const auto expectedSwaps = LiteralSort(literal, ascending);
        std::vector<std::pair<int32_t, int32_t>> swaps;
        SelectionSort(values.data(), static_cast<int32_t>(values.size()), ascending,
                      [&](int32_t i, int32_t j) { swaps.emplace_back(i, j); });
        ASSERT_EQ(values, literal) << round;
        // Equal values can hide a different order of exchanges in the sorted result. The exchanges
        // themselves count because a second array may be moved along with the keys.
        ASSERT_EQ(swaps, expectedSwaps) << round;
    }
}

TEST_F(ScriptArrays, SortWithKeysReordersTheArrayByTheKeys)
{
    int32_t destroyed = 0;
    auto* a = new CCounted(&destroyed);
    auto* b = new CCounted(&destroyed);
    auto* c = new CCounted(&destroyed);
    Call(1, "Create", {Var(0), 3});
    const uint32_t objects = Held(0);
    for (uint32_t i = 0; i < 3; ++i)
        Call(1, "SetAt", {objects, i, (i == 0 ? a : i == 1 ? b : c)->Handle()});
    const uint32_t keys = Ints(1, {30, 10, 20});
    // The third argument asks for ascending order and the fourth whether the keys are reordered
    // too. With 0 they stay {30, 10, 20}, and the objects follow them as b, c, a.
    Call(1, "SortWithKeys", {objects, keys, 1, 0});
    EXPECT_EQ(Call(1, "GetAt", {objects, 0}), b->Handle());
    EXPECT_EQ(Call(1, "GetAt", {objects, 1}), c->Handle());
    EXPECT_EQ(Call(1, "GetAt", {objects, 2}), a->Handle());
    EXPECT_EQ(Values(keys), (std::vector<int32_t>{30, 10, 20}));
    // One reference is the test's and one the array's; moving elements changes neither.
    EXPECT_EQ(a->count, 2);

    const uint32_t ints = Ints(2, {1, 2, 3});
    Call(0, "SortWithKeys", {ints, keys, 1, 1});
    EXPECT_EQ(Values(ints), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(Values(keys), (std::vector<int32_t>{10, 20, 30}));

    // Two keys for three elements, and then null keys, leave the array as it was and report
    // nothing.
    const uint32_t two = Ints(3, {5, 4});
    Call(0, "SortWithKeys", {ints, two, 1, 1});
    Call(0, "SortWithKeys", {ints, 0, 1, 1});
    EXPECT_EQ(Values(ints), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_TRUE(g_arrayReports.empty());

    Call(1, "Sort", {objects, 1});
    EXPECT_EQ(g_arrayReports, std::vector<std::string>{"\nError in script -> can't sort units array"});
    Call(1, "Destroy", {Var(0)});
    for (CCounted* object : {a, b, c})
        object->ReleaseScriptReference();
    EXPECT_EQ(destroyed, 3);
}

TEST_F(ScriptArrays, ObjectElementsHoldOneReferenceEach)
{
    int32_t destroyed = 0;
    auto* a = new CCounted(&destroyed);
    auto* b = new CCounted(&destroyed);
    Call(2, "Create", {Var(0), 0});
    const uint32_t objects = Held(0);
    Call(2, "Add", {objects, a->Handle()});
    Call(2, "Add", {objects, a->Handle()});
    Call(2, "Add", {objects, b->Handle()});
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(Call(2, "GetAt", {objects, 0}), a->Handle()); // no reference added
    EXPECT_EQ(a->count, 3);
    // The array is now b, a, b: a keeps the test's reference and one element, b has the test's and
    // two.
    Call(2, "SetAt", {objects, 0, b->Handle()}); // overwritten
    EXPECT_EQ(a->count, 2);
    Call(2, "RemoveAt", {objects, 1}); // removed
    EXPECT_EQ(a->count, 1);
    // The array held b twice and now holds it four times, which with the test's own reference
    // makes 5.
    Call(2, "Append", {objects, objects});
    EXPECT_EQ(b->count, 5);
    Call(2, "SetSize", {objects, 1}); // cut off
    EXPECT_EQ(b->count, 2);
    // Index 5 lies past the single element, so the gap is filled with empty elements and a lands
    // last.
    Call(2, "InsertAt", {objects, 5, a->Handle()});
    EXPECT_EQ(a->count, 2);
    a->ReleaseScriptReference();
    b->ReleaseScriptReference();
    EXPECT_EQ(destroyed, 0);
    Call(2, "Delete", {Var(0)}); // dropped with the array
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ScriptArrays, OnlyLiveObjectsOfTheElementClassAreStored)
{
    int32_t destroyed = 0;
    auto* stale = new CCounted(&destroyed);
    const uint32_t staleHandle = stale->Handle();
    // This drops the only reference, so the object is deleted while its handle value lives on in
    // staleHandle.
    stale->ReleaseScriptReference();
    auto* player = new CCounted(nullptr, 0x202); // not a game object
    const uint32_t ints = Ints(1, {1});
    Call(1, "Create", {Var(0), 1});
    const uint32_t objects = Held(0);
    // The words are a dead object's handle, a live object of another class, an array's handle and
    // a plain number. Each must leave the element null and be reported in eight hexadecimal
    // digits.
    for (uint32_t word : {staleHandle, player->Handle(), ints, 0x1234u})
    {
        g_arrayReports.clear();
        Call(1, "SetAt", {objects, 0, word});
        EXPECT_EQ(Call(1, "GetAt", {objects, 0}), 0u);
        char expected[96];
        std::snprintf(expected, sizeof expected, "\nError in script -> wrong object %08X in call 'SetAt'", word);
        EXPECT_EQ(g_arrayReports, std::vector<std::string>{expected});
    }
    // A refused store must not keep a reference, so only the test's own is left.
    EXPECT_EQ(player->count, 1);
    player->ReleaseScriptReference();
}

// An archive over bytes in memory as the current script stream.
class StreamScope
{
public:
    // Null bytes open an empty stream for writing; otherwise the bytes are copied into a block for
    // reading. Scopes must end in reverse order, since each pushes and pops the current script
    // stream.
    explicit StreamScope(const std::vector<uint8_t>* bytes)
    {
        if (bytes != nullptr)
        {
            m_size = static_cast<int32_t>(bytes->size());
            // The extra byte keeps the block from having size zero when there are no bytes.
            m_block = new uint8_t[bytes->size() + 1];
            std::memcpy(m_block, bytes->data(), bytes->size());
        }
        // The stream works on m_block and m_size through their addresses, so both must stay valid
        // until the archive is closed.
        m_archive.Attach(new CMemoryStream(&m_block, &m_size, bytes != nullptr ? CStream::ModeRead : CStream::ModeWrite));
        PushScriptStream(&m_archive);
    }
    ~StreamScope()
    {
        // The stream leaves the script's stack before its archive closes, and the block is freed
        // last because the stream still refers to it.
        PopScriptStream();
        m_archive.Close();
        delete[] m_block;
    }
    CObjectArchive& Archive() { return m_archive; }
    // Ends the writing and copies the block out. The destructor closes the archive again
    // afterwards.
    std::vector<uint8_t> Close()
    {
        m_archive.Close();
        return std::vector<uint8_t>(m_block, m_block + m_size);
    }

private:
    uint8_t* m_block = nullptr;
    int32_t m_size = 0;
    CObjectArchive m_archive;
};

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    // The low byte comes first, so 0x10000 becomes 00 00 01 00.
    for (uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(w >> shift));
    return bytes;
}

TEST_F(ScriptArrays, SerializeArraySavesPresenceCountAndValues)
{
    Ints(0, {7, -1});
    std::vector<uint8_t> saved;
    {
        StreamScope save(nullptr);
        Call(0, "SerializeArray", {Var(0)});
        Call(0, "SerializeArray", {Var(1)}); // null
        saved = save.Close();
    }
    // The first array is 1 for present, 2 for the count and its two values; the null array is a
    // single 0.
    EXPECT_EQ(saved, Words({1, 2, 7, 0xFFFFFFFF, 0}));
    // Without this the load below could pass by leaving the old array in place.
    Call(0, "Destroy", {Var(0)});
    {
        StreamScope load(&saved);
        Call(0, "SerializeArray", {Var(0)});
        Call(0, "SerializeArray", {Var(1)});
        EXPECT_TRUE(load.Archive().IsGood());
    }
    EXPECT_EQ(Values(Held(0)), (std::vector<int32_t>{7, -1}));
    EXPECT_EQ(Held(1), 0u);
}

TEST_F(ScriptArrays, DamagedCountsFailTheArchive)
{
    // In turn: a huge count with one value behind it, three values promised but two given, 65536
    // where 65535 is the largest count, and a count of -1. Each must fail the archive and leave
    // the variable null.
    for (const std::vector<uint8_t>& bytes :
         {Words({1, 0x7FFFFFFF, 1}), Words({1, 3, 1, 2}), Words({1, 0x10000}), Words({1, 0xFFFFFFFF})})
    {
        StreamScope load(&bytes);
        Call(0, "SerializeArray", {Var(0)});
        EXPECT_EQ(load.Archive().GetState(), CStream::StateNotAllowed);
        EXPECT_EQ(Held(0), 0u);
    }
}

} // namespace
