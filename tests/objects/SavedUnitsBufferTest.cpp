// Campaign buffers of saved units: saving a side's units (all, by area, by box, one), restoring them on the map,
// counting, appending, moving and sorting records, and the limits that keep every buffer loadable.
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/objects/UnitFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace savedunitstest
{
namespace
{

constexpr const char* kSavedTypes = R"(
category type 5
record "Carried" size 135 @0 0x300111 @1 "CarryMesh" @23 100 @99 4 4 4 4 4 4 @109 "CarryAnim"
record "Scout" size 135 @0 0x300111 @1 "CarryMesh" @23 100 @99 4 4 4 4 4 4 @109 "CarryAnim"
record "CarryAnim" size 63 @19 1 @20 1
record "Lander" size 135 @0 0x300111 @1 "CarryMesh" @23 100 @99 4 4 4 0 4 4 @109 "CarryAnim"
)";

constexpr int32_t kAnyType = -1;

class SavedUnits : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUpUnits("CarryMesh", 4, kSavedTypes);
        m_side = m_player->GetGamePlayer();
    }

    CMoveable* UnitAt(int32_t x, int32_t y, const char* type = "Carried")
    {
        CMoveable* unit = MakeUnit(type);
        EXPECT_EQ(unit->PlaceAtCellEx(x, y, 0, 0, 0, 0, 0), 1) << x << "," << y;
        return unit;
    }
    // A buffer of records told apart by their look index.
    void Fill(int32_t buffer, std::initializer_list<int32_t> tags)
    {
        SSavedUnitsBuffer* entry = m_side->FindSavedUnitsBuffer(buffer);
        if (entry == nullptr)
        {
            SSavedUnitsBuffer added;
            added.id = buffer;
            m_side->m_aSavedUnits.Add(added);
            entry = m_side->FindSavedUnitsBuffer(buffer);
        }
        for (int32_t tag : tags)
        {
            SSavedUnitRecord record;
            record.type = FindRecordByName("Carried");
            record.look = tag;
            entry->records.Add(record);
        }
    }
    std::vector<int32_t> Tags(int32_t buffer)
    {
        std::vector<int32_t> tags;
        if (const SSavedUnitsBuffer* entry = m_side->FindSavedUnitsBuffer(buffer))
        {
            for (const SSavedUnitRecord& record : entry->records)
                tags.push_back(record.look);
        }
        return tags;
    }
    int32_t ListedUnits() const { return *m_player->GetUnits() != nullptr ? (*m_player->GetUnits())->GetSize() : 0; }

    CGamePlayer* m_side = nullptr;
};

bool HasLineContaining(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
}

} // namespace

TEST_F(SavedUnits, SavingWithoutLiveUnitsRemovesTheBuffer)
{
    Fill(3, {1, 2});
    EXPECT_EQ(m_side->SaveUnits(m_player, 3, 0, kAnyType, 0), 0);
    EXPECT_EQ(m_side->FindSavedUnitsBuffer(3), nullptr);
    EXPECT_EQ(m_side->GetSavedUnitsCount(3), 0);
}

TEST_F(SavedUnits, AreaFiltersTakeTheUnitsInTheOctagonOrTheBox)
{
    // Around (20, 20): 4 east 3 north (4 + 1), 5 east 1 north (5 + 0), 5 east 2 north (5 + 1), and a scout.
    UnitAt(24, 17);
    UnitAt(25, 19);
    UnitAt(25, 18);
    UnitAt(20, 20, "Scout");
    const int32_t carried = FindRecordByName("Carried");
    struct Case
    {
        const char* what;
        int32_t (*save)(CGamePlayer*, CPlayer*, int32_t);
        int32_t expected;
    } const cases[] = {
        {"radius 5",
         [](CGamePlayer* s, CPlayer* p, int32_t t) { return s->SaveUnitsFromArea(p, 1, 0, 20, 20, 0, 5, t, 0); }, 2},
        {"radius 5 on level 1",
         [](CGamePlayer* s, CPlayer* p, int32_t t) { return s->SaveUnitsFromArea(p, 1, 0, 20, 20, 1, 5, t, 0); }, 0},
        {"no area",
         [](CGamePlayer* s, CPlayer* p, int32_t t) { return s->SaveUnitsFromArea(p, 1, 0, -1, 0, 0, 0, t, 0); }, 3},
        {"box, corners swapped",
         [](CGamePlayer* s, CPlayer* p, int32_t t) { return s->SaveUnitsFromArea(p, 1, 0, 25, 19, 24, 18, 0, t, 0); },
         2},
        {"box without area",
         [](CGamePlayer* s, CPlayer* p, int32_t t) { return s->SaveUnitsFromArea(p, 1, 0, -1, 0, 99, 99, 0, t, 0); },
         3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.save(m_side, m_player, carried), c.expected) << c.what;
        EXPECT_EQ(m_side->GetSavedUnitsCount(1), c.expected) << c.what;
    }
    // Every type, appended to what the buffer holds: the answer is the buffer's count.
    EXPECT_EQ(m_side->SaveUnits(m_player, 1, 1, kAnyType, 0), 7);
    EXPECT_EQ(m_side->GetSavedUnitsCount(1, FindRecordByName("Scout")), 1);
}

TEST_F(SavedUnits, SavedUnitsLeaveWithRemoveAndComeBackEachTimeTheyAreRestored)
{
    CMoveable* unit = UnitAt(10, 10);
    unit->SetHitPoints(60);
    unit->SetName(u"Aldo");
    unit->RestoreExperience(300, 3);
    EXPECT_EQ(m_side->SaveUnits(m_player, 5, 0, kAnyType, 1), 1);
    EXPECT_FALSE(unit->IsPlaced());
    EXPECT_EQ(ListedUnits(), 0);

    // Each restore makes the units again and the records stay.
    for (int32_t round = 1; round <= 2; ++round)
    {
        EXPECT_EQ(m_side->RestoreUnitsAt(m_player, 5, 30, 30, 0, 0), 1);
        EXPECT_EQ(m_side->GetSavedUnitsCount(5), 1);
        EXPECT_EQ(ListedUnits(), round);
    }
    auto* restored = dynamic_cast<CMoveable*>((**m_player->GetUnits())[0]);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetName(), CWStr(u"Aldo"));
    EXPECT_EQ(restored->GetHitPoints(), 60);
    EXPECT_EQ(restored->GetExperienceLevel(), 3);
    // The point itself while it is free, then the nearest free cell around it.
    const CShort3& first = restored->GetPosition();
    EXPECT_EQ(first.GetCellX(), 30);
    EXPECT_EQ(first.GetCellY(), 30);
    const CShort3& second = (**m_player->GetUnits())[1]->GetPosition();
    EXPECT_EQ(std::max(std::abs(second.GetCellX() - 30), std::abs(second.GetCellY() - 30)), 1);

    // The filtered forms: a count of 0 restores nothing, a skip past the records too; the single form answers the
    // unit it made; an unknown buffer or a point outside the world makes nothing.
    EXPECT_EQ(m_side->RestoreUnitsAt(m_player, 5, 30, 30, 0, kAnyType, 0, 0, 0), 0);
    EXPECT_EQ(m_side->RestoreUnitsAt(m_player, 5, 30, 30, 0, kAnyType, 1, -1, 0), 0);
    EXPECT_EQ(m_side->RestoreUnitsAt(m_player, 5, 30, 30, 0, FindRecordByName("Scout"), 0, -1, 0), 0);
    EXPECT_EQ(m_side->RestoreUnitsAt(m_player, 6, 30, 30, 0, 0), 0);
    EXPECT_EQ(m_side->RestoreUnitsAt(m_player, 5, 500, 30, 0, 0), 0);
    CGeneric* made = m_side->RestoreUnitAt(m_player, 5, 30, 30, 0, FindRecordByName("Carried"), 0, 1, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ListedUnits(), 3);
    EXPECT_EQ(m_side->RestoreUnitAt(m_player, 6, 30, 30, 0, 0), nullptr);

    m_side->ResetSavedUnits(5);
    EXPECT_EQ(m_side->FindSavedUnitsBuffer(5), nullptr);
}

TEST_F(SavedUnits, ARestoredUnitTakesNoCellItsTypeCannotStandOn)
{
    SSavedUnitsBuffer entry;
    entry.id = 2;
    SSavedUnitRecord record;
    record.type = FindRecordByName("Lander");
    entry.records.Add(record);
    m_side->m_aSavedUnits.Add(entry);
    // Water (terrain class 3, where the lander may not go) at the point and on its left and right.
    constexpr uint32_t kWaterCell = 6;
    for (int32_t x = 29; x <= 31; ++x)
        CellLayers().cellWord[CellIndex(x, 30)] = kWaterCell;
    ASSERT_EQ(MakeUnit("Lander")->CanStandOnCell(30, 30, 0), 0);
    CGeneric* made = m_side->RestoreUnitAt(m_player, 2, 30, 30, 0, 0);
    ASSERT_NE(made, nullptr);
    const CShort3& at = made->GetPosition();
    EXPECT_NE(at.GetCellY(), 30) << at.GetCellX();
    EXPECT_EQ(std::max(std::abs(at.GetCellX() - 30), std::abs(at.GetCellY() - 30)), 1);
}

TEST_F(SavedUnits, ARecordsLevelOutsideTheTableIsClampedWithATraceLine)
{
    UnitAt(10, 10);
    ASSERT_EQ(m_side->SaveUnits(m_player, 2, 0, kAnyType, 0), 1);
    m_side->FindSavedUnitsBuffer(2)->records[0].level = 40;
    testsupport::TraceLogCapture log;
    CGeneric* made = m_side->RestoreUnitAt(m_player, 2, 40, 40, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dynamic_cast<CMoveable*>(made)->GetExperienceLevel(), 12);
    EXPECT_TRUE(HasLineContaining(log.Lines(), "level 40 outside 0..12"));
}

TEST_F(SavedUnits, SortingOrdersByTheChosenKeyKeepingEqualRecordsInOrder)
{
    // Tag, hit points, maximum, experience.
    const int32_t records[][4] = {{1, 50, 100, 3}, {2, 20, 40, 1}, {3, 50, 50, 2}, {4, 80, 100, 0}};
    struct Case
    {
        int32_t flags;
        std::vector<int32_t> order;
    } const cases[] = {
        {0, {2, 1, 3, 4}},     // hit points
        {8, {4, 1, 3, 2}},     // hit points, descending
        {4, {4, 2, 3, 1}},     // experience
        {2 | 4, {2, 1, 4, 3}}, // percent, then experience
    };
    for (const Case& c : cases)
    {
        m_side->ResetSavedUnits(1);
        Fill(1, {1, 2, 3, 4});
        for (SSavedUnitRecord& record : m_side->FindSavedUnitsBuffer(1)->records)
        {
            const int32_t* values = records[record.look - 1];
            record.hitPoints = values[1];
            record.maxHitPoints = values[2];
            record.experience = values[3];
        }
        m_side->SortSavedUnitsBuffer(1, c.flags);
        EXPECT_EQ(Tags(1), c.order) << "flags " << c.flags;
    }
}

TEST_F(SavedUnits, MovingTakesCountRecordsAfterTheSkippedOnes)
{
    Fill(1, {0, 1, 2, 3, 4, 5});
    Fill(2, {9});
    EXPECT_EQ(m_side->MoveSavedUnitsBuffer(2, 1, 1, kAnyType, 2, 3), 4);
    EXPECT_EQ(Tags(1), (std::vector<int32_t>{0, 1, 5}));
    EXPECT_EQ(Tags(2), (std::vector<int32_t>{9, 2, 3, 4}));
    // Without append the destination starts empty; a count of 0 moves nothing; a missing source leaves dst.
    EXPECT_EQ(m_side->MoveSavedUnitsBuffer(2, 1, 0, kAnyType, 0, 0), 0);
    EXPECT_EQ(Tags(1), (std::vector<int32_t>{0, 1, 5}));
    EXPECT_EQ(m_side->MoveSavedUnitsBuffer(3, 7, 0, kAnyType, 0, -1), 0);
    EXPECT_EQ(m_side->MoveSavedUnitsBuffer(2, 1, 1, kAnyType, 0, -1), 3);
    EXPECT_EQ(m_side->FindSavedUnitsBuffer(1)->records.GetSize(), 0);
    // Appending copies and leaves the source.
    EXPECT_EQ(m_side->AppendSavedUnitsBuffer(4, 2), 3);
    EXPECT_EQ(Tags(2), Tags(4));
    EXPECT_EQ(m_side->AppendSavedUnitsBuffer(5, 8), 0);
}

TEST_F(SavedUnits, ABufferAppendedOrMovedOntoItselfChangesOnce)
{
    Fill(1, {1, 2, 3});
    EXPECT_EQ(m_side->AppendSavedUnitsBuffer(1, 1), 6);
    EXPECT_EQ(Tags(1), (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));
    // Moved onto itself with append: the chosen records go to the end, nothing is lost or doubled.
    EXPECT_EQ(m_side->MoveSavedUnitsBuffer(1, 1, 1, kAnyType, 1, 2), 6);
    EXPECT_EQ(Tags(1), (std::vector<int32_t>{1, 1, 2, 3, 2, 3}));
}

TEST_F(SavedUnits, BuffersAndTheirRecordsStopAtTheLimitWithATraceLine)
{
    constexpr int32_t limit = CGamePlayer::MaxSavedUnits;
    Fill(1, {});
    for (int32_t i = 0; i < 3000; ++i)
        Fill(1, {i});
    Fill(2, {});
    for (int32_t i = 0; i < limit - 100; ++i)
        Fill(2, {-1});
    testsupport::TraceLogCapture log;
    // Doubling stops at the limit.
    EXPECT_EQ(m_side->AppendSavedUnitsBuffer(1, 1), limit);
    // A move takes what fits; the rest stays in the source.
    EXPECT_EQ(m_side->MoveSavedUnitsBuffer(2, 1, 1, kAnyType, 0, -1), limit);
    EXPECT_EQ(m_side->GetSavedUnitsCount(1), limit - 100);
    // A full buffer takes no more units.
    UnitAt(10, 10);
    EXPECT_EQ(m_side->SaveUnits(m_player, 2, 1, kAnyType, 0), limit);

    // The table of buffers stops too: no new buffer by saving, appending or moving.
    for (int32_t id = 100; m_side->m_aSavedUnits.GetSize() < limit; ++id)
        Fill(id, {});
    EXPECT_EQ(m_side->SaveUnit(m_player, 9999, 1, (**m_player->GetUnits())[0], 0), 0);
    EXPECT_EQ(m_side->AppendSavedUnitsBuffer(9999, 1), 0);
    EXPECT_EQ(m_side->MoveSavedUnitsBuffer(9999, 1, 1, kAnyType, 0, -1), 0);
    EXPECT_EQ(m_side->FindSavedUnitsBuffer(9999), nullptr);
    EXPECT_EQ(m_side->m_aSavedUnits.GetSize(), limit);
    const std::vector<std::string> lines = log.Lines();
    for (const char* line : {"buffer 1 of side 0 is full (4096 records), append stopped",
                             "buffer 2 of side 0 is full (4096 records), move stopped",
                             "buffer 2 of side 0 is full (4096 records), unit refused",
                             "side 0 has 4096 buffers already, buffer 9999 refused"})
        EXPECT_TRUE(HasLineContaining(lines, line)) << line;
}

} // namespace savedunitstest
