// The track a walking unit leaves on soft ground: an explosion object of a variant of its type's track group.
#include "core/GameRandom.h"
#include "objects/CExpl.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/UnitFixture.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// "Tracker" names the first of the two ruts of the second category as its track effect (link 119 -> 120).
constexpr const char* kTrackTypes = R"(
category type 5
record "Tracker" size 135 @0 0x300111 @1 "TrackMesh" @23 100 @99 4 4 4 4 4 4 @109 "TrackAnim" @119 "Rut0"
record "Trackless" size 135 @0 0x300111 @1 "TrackMesh" @23 100 @99 4 4 4 4 4 4 @109 "TrackAnim"
record "TrackAnim" size 1
category type 5
record "Rut0" size 2 @0 0x20411 @1 "TrackMesh"
record "Rut1" size 2 @0 0x20411 @1 "TrackMesh"
)";

// A function-local static, because the hook is a plain function and cannot capture a test's own
// list. It outlives a single test, so SetUp and each case empty it.
std::vector<int32_t>& TrackDraws()
{
    static std::vector<int32_t> draws;
    return draws;
}

// Filters by stream and tag, so the list holds the variant draws and its size tells how many were
// made.
void RecordTrackDraw(int stream, int32_t tag, int32_t result)
{
    if (stream == 2 && tag == 7332)
        TrackDraws().push_back(result);
}

// The explosions standing in the cell's bucket.
std::vector<CExpl*> ExplosionsAround(int32_t x, int32_t y)
{
    std::vector<CExpl*> found;
    // Cells are grouped four by four into buckets: cell (8, 20) lies in bucket (2, 5), and the
    // walk is given 2, 5, 3, 6.
    objectgrid::Walk(x >> 2, y >> 2, (x >> 2) + 1, (y >> 2) + 1, false,
                     [&](CGeneric* object)
                     {
                         if (auto* explosion = dynamic_cast<CExpl*>(object))
                             found.push_back(explosion);
                     });
    return found;
}

} // namespace

class UnitTracks : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUpUnits("TrackMesh", 10, kTrackTypes);
        OpenGround();
        TrackDraws().clear();
        // Installed last, so draws made while the ground and types are set up are not recorded.
        SetRandomTraceHook(&RecordTrackDraw);
    }
    void TearDown() override
    {
        // Removed before the base teardown, so the hook does not stay installed for later tests.
        SetRandomTraceHook(nullptr);
        UnitFixture::TearDown();
    }
};

TEST_F(UnitTracks, SoftGroundTakesAVariantOfTheTypesTrackGroup)
{
    struct Case
    {
        const char* name;
        const char* type;
        int32_t cellType;
        uint8_t cellFlags;
        bool track;
    };
    const std::vector<Case> cases = {
        {"soft ground 1", "Tracker", 1, 0, true},      {"soft ground 3", "Tracker", 3, 0, true},
        {"hard ground", "Tracker", 0, 0, false},       {"cell kept free of tracks", "Tracker", 1, 0x4, false},
        {"other cell flags", "Tracker", 3, 0x3, true}, {"type without a track", "Trackless", 1, 0, false},
    };
    const int32_t rut0 = FindRecordByName("Rut0");
    const int32_t rut1 = FindRecordByName("Rut1");
    int32_t x = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Eight cells are two buckets, so a track left by one case cannot turn up in the next
        // one's search.
        x += 8;
        CMoveable* unit = MakeUnit(c.type);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(unit->CreatePos(x, 20, 0, 0, 0, 0), 1);
        CellLayers().flags[CellIndex(x, 20)] = c.cellFlags;
        // Drops whatever creating the unit may have drawn; the count below then belongs to
        // TrackEffect.
        TrackDraws().clear();
        unit->TrackEffect(c.cellType, unit->GetPosition().GetUX(), unit->GetPosition().GetUY(), 0);
        const std::vector<CExpl*> made = ExplosionsAround(x, 20);
        // These two size checks must stop the test on failure, since element 0 of both lists is
        // read below. Without a track, no variant may be drawn either.
        ASSERT_EQ(made.size(), c.track ? 1u : 0u);
        ASSERT_EQ(TrackDraws().size(), c.track ? 1u : 0u);
        if (!c.track)
            continue;
        // The draw modulo the group's two records picks the rut: 4 gives Rut0, 7 gives Rut1. The
        // type itself names just Rut0.
        EXPECT_EQ(made[0]->GetTypeId(), TrackDraws()[0] % 2 == 0 ? rut0 : rut1);
        EXPECT_EQ(made[0]->GetTraceTag(), 7331);
        EXPECT_EQ(made[0]->GetPosition(), unit->GetPosition());
    }
}
