// The record that carries a unit into a later mission: what a unit writes of itself and what a new unit of its type
// takes back.
#include "objects/units/CMoveable.h"
#include "players/GamePlayerStores.h"
#include "tests/objects/ObjectFixture.h"

namespace unitsummarytest
{
namespace
{

constexpr const char* kSummaryTypes = R"(
category type 1
record "Knight" size 135 @0 0x300111 @1 "M1" @23 100 @62 "Knife" @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
category type 2
record "Knife" size 37 @0 0x21 @1 "M2" @24 0 @25 1
record "Ring" size 37 @0 0x21 @1 "M2" @24 -1 @25 2
record "Boon" size 37 @0 0x1021 @1 "M2" @24 -1
)";

class UnitSummary : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kSummaryTypes);
    }
    void TearDown() override
    {
        for (CMoveable* unit : m_units)
            unit->Release();
        m_units.clear();
        ObjectFixture::TearDown();
    }
    CMoveable* Make()
    {
        auto* unit = new CMoveable();
        EXPECT_EQ(unit->InitFromType(FindRecordByName("Knight")), 1);
        m_units.push_back(unit);
        return unit;
    }
    static std::vector<int32_t> EquipmentOf(CMoveable* unit)
    {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < unit->GetEquipmentCount(); ++i)
            types.push_back(unit->GetEquipment(i)->GetTypeId());
        return types;
    }

    std::vector<CMoveable*> m_units;
};

TEST_F(UnitSummary, AUnitWritesWhatItIsBeyondItsTypeAndANewUnitTakesItBack)
{
    const int32_t knife = FindRecordByName("Knife");
    const int32_t ring = FindRecordByName("Ring");
    CMoveable* unit = Make();
    // The type's own knife and an effect item are not recorded; the ring is.
    ASSERT_GE(unit->AddEquipmentFromType(knife, 1, 0, 0, 0, nullptr), 0);
    ASSERT_GE(unit->AddEquipmentFromType(ring, 1, 0, 0, 0, nullptr), 0);
    ASSERT_GE(unit->AddEquipmentFromType(FindRecordByName("Boon"), 1, 0, 0, 0, nullptr), 0);
    unit->SetHitPoints(60);
    unit->RestoreExperience(300, 2);
    unit->SetLookIndex(4);
    unit->SetName(u"Aldo");
    unit->SetGroupNumber(3);
    unit->SetStateFlags(0xFF);
    unit->damageAdd[2] = -7;

    SSavedUnitRecord record;
    unit->WriteSummary(record);
    EXPECT_EQ(record.type, FindRecordByName("Knight"));
    EXPECT_EQ(std::vector<int32_t>(record.equipment.begin(), record.equipment.end()), std::vector<int32_t>{ring});
    EXPECT_EQ(record.hitPoints, 60);
    EXPECT_EQ(record.maxHitPoints, 100);
    EXPECT_EQ(record.experience, 300);
    EXPECT_EQ(record.level, 2);
    EXPECT_EQ(record.look, 4);
    EXPECT_EQ(record.name, CWStr(u"Aldo"));
    EXPECT_EQ(record.group, 3);
    // The momentary flags (bits 0-3) belong to this machine's sounds: the record leaves them out.
    EXPECT_EQ(record.flags, 0xF0);
    EXPECT_EQ(record.unitWords[2], 0xFFF9);

    CMoveable* next = Make();
    next->ReadSummary(record);
    EXPECT_EQ(EquipmentOf(next), std::vector<int32_t>{ring});
    EXPECT_EQ(next->GetHitPoints(), 60);
    EXPECT_EQ(next->GetExperiencePoints(), 300);
    EXPECT_EQ(next->GetExperienceLevel(), 2);
    EXPECT_EQ(next->GetOwnLookIndex(), 4);
    EXPECT_EQ(next->GetName(), CWStr(u"Aldo"));
    EXPECT_EQ(next->GetStateFlags(), 0x70);
    EXPECT_EQ(next->damageAdd[2], -7);
    // The group comes from the controller, not the record.
    EXPECT_EQ(next->GetGroupNumber(), -1);

    // Points above the maximum are cut; the default look and no group read back as none.
    SSavedUnitRecord hurt;
    hurt.type = record.type;
    hurt.hitPoints = 150;
    hurt.maxHitPoints = 100;
    CMoveable* third = Make();
    third->ReadSummary(hurt);
    EXPECT_EQ(third->GetHitPoints(), third->GetMaxHitPoints());
    EXPECT_EQ(third->GetOwnLookIndex(), CActive::OwnerLook);
    // A record written before (or by a campaign file) may hold every flag: the restore takes those of its mask.
    hurt.flags = 0xFF;
    CMoveable* older = Make();
    older->ReadSummary(hurt);
    EXPECT_EQ(older->GetStateFlags(), 0x75);
    SSavedUnitRecord again;
    third->WriteSummary(again);
    EXPECT_EQ(again.look, -1);
    EXPECT_EQ(again.group, -1);
}

} // namespace
} // namespace unitsummarytest
