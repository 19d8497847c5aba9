// The whole table of the game-object class: every bound native called with null, a stale handle, objects of every
// class and arbitrary integers; refused calls change nothing. And no row of the class is left unbound.
#include "core/CRefPtr.h"
#include "objects/ClassIds.h"
#include "tests/script/natives/GameObjectNativesFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace gonbtest
{

namespace
{

// Calls go through the native table by class position, which gonb::IndexOf turns into a table
// index. BoundRows collects the rows that have a function, together with their parameter type
// names, and these names decide which argument words are built. Object parameters rotate through
// live handles, strings get the word 0, and other types draw from a repeatable number stream. One
// test compares a snapshot of the placed objects around calls on null and stale handles, another
// runs mixed arguments on live objects, and the last checks the table itself.
constexpr int32_t kLastPosition = 304;
// The class's own type operations (release, retain, serialise) are not object natives.
constexpr int32_t kFirstObjectNative = 3;

struct SweepRow
{
    // Place within the class, not an index into the table; it goes through gonb::IndexOf before
    // each use.
    int32_t position = 0;
    const CNativeEntry* entry = nullptr;
    std::vector<std::string> parameters;
};

// An empty list gives no entries, and empty pieces are dropped, so "int,,string" yields two names.
// Pieces are not trimmed: the callers compare whole names, so a space after a comma would stop
// "string" from matching.
std::vector<std::string> SplitParameters(const std::string& list)
{
    std::vector<std::string> out;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ','))
    {
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

// Rows without an entry or a function are skipped here, so the sweeps can use entry without a null
// check; EveryRowOfTheClassIsBound is what reports such gaps.
std::vector<SweepRow> BoundRows()
{
    std::vector<SweepRow> rows;
    const CNativeTable& table = CNativeTable::Instance();
    for (int32_t position = kFirstObjectNative; position <= kLastPosition; ++position)
    {
        const CNativeEntry* entry = table.Get(gonb::IndexOf(position));
        if (entry == nullptr || entry->thunk == nullptr)
            continue;
        rows.push_back({position, entry, SplitParameters(entry->parameters)});
    }
    return rows;
}

// A fixed stream of arguments: edge values first, then a linear congruential sequence.
class CArgumentStream
{
public:
    uint32_t NextInt()
    {
        static constexpr uint32_t kEdges[] = {0,          1,          2,          3,       4,     5,   8,
                                              24,         31,         32,         63,      255,   256, 0x7FFFFFFF,
                                              0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x10000, 0xFFFF};
        // The 19 edge values are handed out once per stream, across rows, not once per row. The
        // sequence therefore depends on the order of calls, and is the same in each run for the
        // same table.
        if (m_edge < std::size(kEdges))
            return kEdges[m_edge++];
        // Unsigned arithmetic wraps modulo 2^32: from state 7 the first value is 7724619060 -
        // 4294967296 = 3429651764.
        m_state = m_state * 1103515245u + 12345u;
        return m_state;
    }

private:
    size_t m_edge = 0;
    uint32_t m_state = 7;
};

} // namespace

class GameObjectNativeSweep : public UnitNativesGame
{
protected:
    void SetUp() override
    {
        // Must come first: it creates the sides and registers the types and the script that the
        // placements below use.
        UnitNativesGame::SetUp();
        PlaceUnit("Soldier", m_red, 10, 10);
        PlaceUnit("Archer", m_blue, 12, 10);
        PlaceUnit("Flyer", m_blue, 14, 14, false);
        PlaceUnit("Hero", m_red, 16, 10);
        PlaceObject("Keep", m_red, 20, 20);
        PlaceObject("Rock", nullptr, 24, 24);
        // Held by this fixture and not added to m_objects, so the item is a subject of calls but
        // is neither in the snapshot nor released by the base TearDown.
        m_item = CRefPtr<CGeneric>::Adopted(CreateObjectOfType(FindRecordByName("Bow")));
        ASSERT_NE(m_item.Get(), nullptr);
        // A stale handle: the object it named is gone.
        {
            CRefPtr<CGeneric> gone = CRefPtr<CGeneric>::Adopted(CreateObjectOfType(FindRecordByName("Rock")));
            // Taken while the object is alive; the reference ends with this block, and the handle
            // is kept past it.
            m_stale = Handle(gone.Get());
        }
        // A zero handle would only repeat the null case, so the stale one has to be nonzero and
        // yet resolve to nothing.
        ASSERT_NE(m_stale, 0u);
        ASSERT_EQ(CScriptHandles::Global().Resolve(m_stale, ClassIds::Generic), nullptr);
    }
    void TearDown() override
    {
        // The item is let go before the base class takes the game down.
        m_item = nullptr;
        UnitNativesGame::TearDown();
    }

    std::vector<uint32_t> Subjects() const
    {
        std::vector<uint32_t> handles;
        for (CGeneric* object : m_objects)
            handles.push_back(Handle(object));
        handles.push_back(Handle(m_item.Get()));
        return handles;
    }

    // Calls a row with the object word and arguments from the stream; object parameters take the handles in turn.
    static void CallRow(const SweepRow& row, uint32_t self, CArgumentStream& stream, const std::vector<uint32_t>& pool,
                        size_t& next)
    {
        std::vector<uint32_t> words;
        // Only rows of call kind 0 take the object as their first word; for other kinds self is
        // ignored and the words are just the parameters.
        if (row.entry->callKind == 0)
            words.push_back(self);
        for (const std::string& parameter : row.parameters)
        {
            // The counter belongs to the caller, so the rotation carries on from row to row. With
            // a pool of nine, counter 8 picks the last handle and 9 the first again. The pool must
            // not be empty.
            if (parameter == "ScriptGameObject")
                words.push_back(pool[next++ % pool.size()]);
            else if (parameter == "string")
                words.push_back(0);
            else
                words.push_back(stream.NextInt());
        }
        CNativeTable::Instance().Call(
            {gonb::IndexOf(row.position), words.data(), static_cast<int32_t>(words.size()), nullptr, nullptr});
    }

    // What a refused call must leave alone: per object its place, hit points, state, orders, equipment, name and
    // unit flags.
    std::vector<std::vector<int64_t>> Snapshot() const
    {
        // One list per placed object, in placement order. Each has 7 common values, then 3, 3 and
        // 5 more for the classes it belongs to, so an object matching all three casts gives 18.
        std::vector<std::vector<int64_t>> digest;
        for (CGeneric* object : m_objects)
        {
            const CShort3& at = object->GetPosition();
            std::vector<int64_t> values = {at.GetUX(),
                                           at.GetUY(),
                                           at.GetUZ(),
                                           object->GetHitPoints(),
                                           object->GetAlpha(),
                                           object->IsPlaced() ? 1 : 0,
                                           object->IsActive() ? 1 : 0};
            if (auto* active = dynamic_cast<CActive*>(object))
            {
                values.push_back(active->GetEquipmentCount());
                values.push_back(active->GetMagicMask());
                values.push_back(active->GetCommandIndex());
            }
            if (auto* scripted = dynamic_cast<CScriptedActive*>(object))
            {
                values.push_back(scripted->GetState());
                values.push_back(scripted->GetPendingOrderKind());
                values.push_back(scripted->GetName().GetLength());
            }
            if (CMoveable* unit = object->AsMoveable())
            {
                values.push_back(unit->m_dwMoveFlags);
                values.push_back(unit->m_scriptValue);
                values.push_back(unit->m_walkVariants);
                // Pointers are compared by identity only, which is meaningful just within one test
                // run.
                values.push_back(reinterpret_cast<intptr_t>(unit->GetCommandTarget()));
                values.push_back(reinterpret_cast<intptr_t>(unit->magicWeapon));
            }
            digest.push_back(values);
        }
        return digest;
    }

    CRefPtr<CGeneric> m_item;
    uint32_t m_stale = 0;
};

TEST_F(GameObjectNativeSweep, NullAndStaleObjectsAnswerZeroAndChangeNothing)
{
    const std::vector<SweepRow> rows = BoundRows();
    ASSERT_FALSE(rows.empty());
    const std::vector<std::vector<int64_t>> before = Snapshot();
    // Only live handles serve as the other objects, so the null or stale first word is what each
    // call has to refuse.
    const std::vector<uint32_t> others = Subjects();
    CArgumentStream stream;
    size_t next = 0;
    for (const SweepRow& row : rows)
    {
        if (row.entry->callKind != 0)
            continue;
        for (uint32_t self : {0u, m_stale})
        {
            for (int32_t round = 0; round < 4; ++round)
            {
                // Built here instead of through CallRow, because CallRow drops the answer and this
                // test checks it.
                std::vector<uint32_t> words = {self};
                for (const std::string& parameter : row.parameters)
                    words.push_back(parameter == "ScriptGameObject" ? others[next++ % others.size()]
                                    : parameter == "string"         ? 0u
                                                                    : stream.NextInt());
                const uint32_t answer = CNativeTable::Instance().Call(
                    {gonb::IndexOf(row.position), words.data(), static_cast<int32_t>(words.size()), nullptr, nullptr});
                EXPECT_EQ(answer, 0u) << row.entry->Describe() << " on " << self;
            }
        }
    }
    // Compared once after the last row, so a difference shows that some call changed an object but
    // not which one.
    EXPECT_EQ(Snapshot(), before);
}

// Every object of the game, of every class, with arbitrary integers and objects: nothing breaks.
TEST_F(GameObjectNativeSweep, EveryClassWithArbitraryArgumentsKeepsTheGameWhole)
{
    const std::vector<SweepRow> rows = BoundRows();
    std::vector<uint32_t> pool = Subjects();
    // Null and stale handles join the pool as arguments only; the object called on is still a live
    // one from Subjects.
    pool.push_back(0);
    pool.push_back(m_stale);
    CArgumentStream stream;
    size_t next = 0;
    // Nothing is reset between rounds, so later calls meet whatever state earlier ones left
    // behind.
    for (int32_t round = 0; round < 3; ++round)
    {
        for (const SweepRow& row : rows)
        {
            for (uint32_t self : Subjects())
                CallRow(row, self, stream, pool, next);
        }
    }
    for (CGeneric* object : m_objects)
        EXPECT_TRUE(object->IsLinked()) << object->GetTypeId();
}

// Every row of the class answers through its own function.
TEST_F(GameObjectNativeSweep, EveryRowOfTheClassIsBound)
{
    // Positions are gathered instead of failing at the first, so one run lists each unbound row; a
    // single one at 12 would show as {12}.
    std::set<int32_t> stubs;
    const CNativeTable& table = CNativeTable::Instance();
    // Starts at 0, so unlike the sweeps this also covers the class's type operations, 305
    // positions in total.
    for (int32_t position = 0; position <= kLastPosition; ++position)
    {
        const CNativeEntry* entry = table.Get(gonb::IndexOf(position));
        // A fatal check, since the next lines read through the entry.
        ASSERT_NE(entry, nullptr) << position;
        ASSERT_EQ(entry->className, "ScriptGameObject") << position;
        if (entry->thunk == nullptr)
            stubs.insert(position);
    }
    EXPECT_EQ(stubs, std::set<int32_t>{});
}

} // namespace gonbtest
