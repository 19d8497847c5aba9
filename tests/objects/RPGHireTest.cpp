// Role-playing units' skill switches and hiring: the limit on switched-on skills, the hire for money, its countdown
// (on the map and on a tower), the walk home after it and the offer of a hire; and the units' own panel entries.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "objects/CCommand.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CShortcutList.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/RPGTypeFields.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "world/CellLayers.h"
#include "tests/objects/RPGUnitFixture.h"
#include "tests/support/ModuleFromText.h"
#include "tests/support/TranslationTexts.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{

// Leader: at most two switched-on skills: 0 and 1 switchable, 2 a range skill adding 3, 3 always active.
// Mercenary: hired for 100 ticks at 50 plus 10 percent of its goods (a Tonic of price 40).
constexpr const char* kHireTypes = R"(
category type 5
record "Leader" size 181 @0 0x4300111 @1 "Long" @23 100 @38 10 @62 "Blade" @99 1 1 1 1 1 1 @109 "Drill" @135 10 @138 20 @139 2 @161 "SkA" @163 "SkB" @165 "SkC" @167 "SkD"
record "Mercenary" size 181 @0 0x4300111 @1 "Long" @23 100 @62 "Blade" @99 1 1 1 1 1 1 @109 "Drill" @135 10 @138 20 @140 100 @141 50 @142 10
record "Blade" size 64 @0 0x121 @1 "M2" @38 1 @52 "Slash" @56 1 @57 1
record "Slash" size 59 @0 0x10411 @1 "M1" @33 1 @38 3 1 0 0 0
record "Drill" size 260 @19 1 @20 1
record "Tonic" size 68 @0 0x14040211 @1 "M1" @61 40 @62 1 @63 1
record "Trapper" size 181 @0 0x4300111 @1 "Long" @23 100 @62 "Blade" @99 1 1 1 1 1 1 @109 "Drill" @135 10 @138 20 @143 "Snare" @146 0x20
record "Watch" size 125 @0 0x10111 @1 "Tower" @23 100 @92 5
record "Snare" size 80 @0 0x44040211 @1 "M1" @52 1 @61 5 @62 1 @63 1
category type 8
record "SkA" size 12 0 1 -1 0 0 0 0
category type 8
record "SkB" size 7 0 1 -1 0 0 0 0
category type 8
record "SkC" size 7 2 1 -1 0 3 3 0
category type 8
record "SkD" size 7 1 1 -1 0 0 0 0
)";

// Adds a building mesh and a type text to the unit fixture. Placed units belong to the red player,
// who hires, or to the blue one, whose units are for hire. Each test gets a fresh setup, so
// skills, money and hire counters start from the type records.
class RPGHire : public RPGUnitFixture
{
protected:
    void SetUp() override
    {
        RPGUnitFixture::SetUp();
        // The record "Watch" names this mesh, so it is registered before StartUnits is given the
        // type text. Entrance and exit lie 256 to either side of the middle and the tower top 300
        // above it, which gives the tower test three distinct places.
        CMeshInfo towerMesh = Mesh("Tower", {1, 1, 1, 1});
        towerMesh.m_slots[CBuilding::SlotEntrance].position = CShort3(-256, 0, 0);
        towerMesh.m_slots[CBuilding::SlotExit].position = CShort3(256, 0, 0);
        towerMesh.m_slots[CBuilding::SlotTowerTop].position = CShort3(0, 0, 300);
        m_meshes.Register(towerMesh);
        StartUnits(kHireTypes, CGamePlayer::ControlComputer);
    }
    void TearDown() override
    {
        // The panel test loads texts and sets a translation hook. Resetting here, and not at the
        // end of that test, also covers a run that a failed ASSERT cuts short.
        ResetTranslations();
        RPGUnitFixture::TearDown();
    }
};

// Field 139 of "Leader" allows two skills at once. Skills 0 and 1 fill both places, and toggling
// the always-active skill 3 must push neither out. Toggling skill 2 then needs a place, so skill
// 0, on longest, goes off and the modes become 0, 1, 1, 1.
TEST_F(RPGHire, TheLimitSwitchesOffTheSkillOnLongestAndNeverCountsAlwaysActiveOnes)
{
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    const CRPGCharacterData& data = leader->GetCharacterData();
    leader->ToggleSkill(0);
    leader->ToggleSkill(1);
    leader->ToggleSkill(3);
    EXPECT_EQ(data.m_anSkillMode[0], 1) << "the always-active skill is not counted";
    leader->ToggleSkill(2);
    const std::vector<int32_t> modes(data.m_anSkillMode, data.m_anSkillMode + 4);
    EXPECT_EQ(modes, (std::vector<int32_t>{0, 1, 1, 1}));
    // A skill that is switched off has order 0, and the one switched on last has order 1.
    EXPECT_EQ(data.m_anSkillOrder[0], 0);
    EXPECT_EQ(data.m_anSkillOrder[2], 1);
    // The 3 comes from the record of skill 2, so it proves that the mode change also reaches the
    // unit's range.
    EXPECT_EQ(leader->GetRangeAdd(), 3);

    // Switching off needs no room; the range skill's reach goes with it.
    leader->ToggleSkill(2);
    EXPECT_EQ(data.m_anSkillMode[2], 0);
    EXPECT_EQ(leader->GetRangeAdd(), 0);
}

// Follows one hire from start to end: price, refusal, payment, countdown, return to the old owner
// and the wait before the walk home. Each stage starts from the state the one before it left, so
// the order of the blocks matters.
TEST_F(RPGHire, AHiredUnitServesItsTimeAndWalksHomeToWhereItWasFirstHired)
{
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    CRPGUnit* mercenary = Place("Mercenary", m_blue, 14, 12);
    // The goods count towards the price: 50 plus 10 percent of the Tonic's 40 gives 54. Without
    // the Tonic the money amounts below would no longer lie just under and just over the price.
    mercenary->GetCharacterData().m_artefacts.Add(FindRecordByName("Tonic"));
    EXPECT_EQ(mercenary->CanBeHired(), 1);
    EXPECT_EQ(mercenary->GetHirePrice(), 54);

    // Without enough money nothing happens and nothing is paid.
    leader->GetCharacterData().m_nMoney = 53;
    EXPECT_EQ(leader->HireUnit(mercenary), 0);
    EXPECT_EQ(leader->GetCharacterData().m_nMoney, 53);
    EXPECT_EQ(mercenary->GetPlayer(), m_blue);

    // A programme the unit was recording ends with the change of owner.
    auto* begin = new CCommand(326);
    // Command 326 puts the unit into recording, which the ASSERT below confirms. Without that
    // check the later test for a cleared flag could pass on a unit that never recorded.
    mercenary->SetCommand(begin, 0, 0, 0);
    // The test gives up the reference it got from new; it does not use the command again.
    begin->Release();
    ASSERT_NE(mercenary->GetCommandFlags() & CActive::ComRecord, 0u);
    leader->GetCharacterData().m_nMoney = 60;
    ASSERT_EQ(leader->HireUnit(mercenary), 1);
    EXPECT_EQ(mercenary->GetCommandFlags() & CActive::ComRecord, 0u);
    // 60 less the price of 54 leaves 6, so the price is taken once and in full.
    EXPECT_EQ(leader->GetCharacterData().m_nMoney, 6);
    EXPECT_EQ(mercenary->GetPlayer(), m_red);
    EXPECT_EQ(mercenary->IsHired(), 1);
    EXPECT_EQ(mercenary->CanBeHired(), 0);
    // The home is noted at the moment of hiring: the old owner's number and the cell x of 14 where
    // the unit stood. The end of the hire needs both.
    EXPECT_EQ(mercenary->GetHomePlayer(), 1);
    EXPECT_EQ(mercenary->GetHome().GetCellX(), 14);
    EXPECT_EQ(mercenary->GetHireTicksLeft(), 100);

    // Held movement keeps the counter at 1.
    for (int32_t i = 0; i < 99; ++i)
        mercenary->PrepareStep();
    // The counter started at 100 and each PrepareStep took one off. It stops here one short of the
    // end, because the last tick is the one that can be held back.
    EXPECT_EQ(mercenary->GetHireTicksLeft(), 1);
    // While bit 0x200 is set, two further steps leave the counter at 1 and the hire goes on. Once
    // the bit is cleared, a single step ends it.
    mercenary->m_dwMoveFlags |= 0x200;
    mercenary->PrepareStep();
    mercenary->PrepareStep();
    EXPECT_EQ(mercenary->GetHireTicksLeft(), 1);
    mercenary->m_dwMoveFlags &= ~0x200u;
    mercenary->PrepareStep();
    EXPECT_EQ(mercenary->IsHired(), 0);
    // A unit that is not hired has -1 here and not 0, so a finished hire differs from any running
    // count.
    EXPECT_EQ(mercenary->GetHireTicksLeft(), -1);
    EXPECT_EQ(mercenary->GetPlayer(), m_blue);
    EXPECT_EQ(mercenary->GetReturnTicks(), 1200);

    // The wait is counted by PrepareStep too: 1199 steps bring 1200 down to 1, and the next one
    // brings it to 0.
    for (int32_t i = 0; i < 1199; ++i)
        mercenary->PrepareStep();
    EXPECT_EQ(mercenary->GetReturnTicks(), 1);
    mercenary->PrepareStep();
    EXPECT_EQ(mercenary->GetReturnTicks(), 0) << "the walk home starts 1200 ticks after the hire ended";

    // A unit that is no player of kind 2's, or a player character, cannot be hired.
    EXPECT_EQ(leader->CanBeHired(), 0);
    // The refusal comes from the unit to be hired, since the leader's type has no hire time. The
    // roles are swapped here: the former mercenary is the one that asks.
    EXPECT_EQ(mercenary->HireUnit(leader), 0);
}

// Checks which commands a unit offers and which of those are greyed out, first with empty lists
// and then after adding a holder and a quick slot. The leader's type names no holder, so 29 to 31
// are missing for it, while the trapper has them.
TEST_F(RPGHire, TheTrapQuickUseAndSkillCommandsFollowWhatTheUnitCarries)
{
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    CRPGUnit* trapper = Place("Trapper", m_red, 12, 10);
    struct Case
    {
        CRPGUnit* unit;
        int32_t command;
        int32_t available;
        int32_t disabled;
    };
    auto check = [](const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            // The -1 is neither of the two expected values, so a call that offers a command
            // without writing the flag fails the check.
            int32_t disabled = -1;
            EXPECT_EQ(c.unit->IsCommandAvailable(c.command, disabled), c.available) << c.command;
            // The flag has a meaning only for a command that is offered, so for the others it is
            // not compared.
            if (c.available != 0)
            {
                EXPECT_EQ(disabled, c.disabled) << c.command;
            }
        }
    };
    check({{leader, 29, 0, 0}, {leader, 30, 0, 0}, {leader, 31, 0, 0}, {leader, 33, 0, 0}, {leader, 36, 1, 0},
           {leader, 47, 1, 0}, {leader, 45, 1, 1}, {leader, 46, 1, 0}, {trapper, 29, 1, 1}, {trapper, 30, 1, 1},
           {trapper, 31, 1, 0}});
    // Two pieces are added so that the cost below tells a count from a mere yes. They enable 29
    // but not 30, which stays disabled although it is offered.
    trapper->GetCharacterData().m_artefacts.Add(FindRecordByName("Snare"));
    trapper->GetCharacterData().m_artefacts.Add(FindRecordByName("Snare"));
    check({{trapper, 29, 1, 0}, {trapper, 30, 1, 1}});
    EXPECT_EQ(trapper->GetCommandCost(29), 2);
    EXPECT_EQ(trapper->GetCommandCost(30), 0);
    // The leader carries no Tonic. An entry in the quick slots alone is enough to enable 45.
    leader->GetQuickSlots().Add(FindRecordByName("Tonic"));
    check({{leader, 45, 1, 0}});
}

// Commands 36, 45 and 47 with option texts (45's icon 9).
constexpr const char* kHeroModule = R"(datasize 16
data
o36: options var=0
    option 1, "Items", "ItemsHint"
o45: options var=0
    option 9, "Quick", "QuickHint"
o47: options var=0
    option 2, "Skills", "SkillsHint"
code
s0: mov eax, 1
    ret 4
c: ret 4
command 36 c options=o36
command 45 c options=o45
command 47 c options=o47
state 0 s0
)";

// Builds the panel of a unit whose script has option texts for commands 36, 45 and 47, and checks
// that 36 and 47 are split into one button for each usable artefact type and each switchable
// skill. The button's parameter holds the type or the skill number.
TEST_F(RPGHire, TheSwitchableSkillsAndTheUsableArtefactsBecomeTheirOwnEntries)
{
    ResetTranslations();
    // The keys are "translate", the record's name and, for a skill, _ON or _OFF by its present
    // mode. SkC is left out on purpose, to see what a missing text gives.
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateSkA_ON", u"Rage on"}, {"translateSkB_OFF", u"Calm off"},
                                                 {"translateTonic", u"Tonic"}},
                                                "hero.lan"),
              1);
    SetTranslationHook(TranslateToStr);
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    CCompiledScript* module = testsupport::ModuleFromText(kHeroModule);
    ASSERT_NE(module, nullptr);
    leader->AttachScript(module);
    // The test drops its own reference once the module is attached, and does not touch it
    // afterwards.
    module->Release();
    // With skill 0 on and skill 1 off, both forms of the text key occur in one panel.
    leader->ToggleSkill(0);
    // Two tonics and a snare the unit cannot lay: one entry for the tonics with their count.
    const int32_t tonic = FindRecordByName("Tonic");
    leader->GetCharacterData().m_artefacts.Add(tonic);
    leader->GetCharacterData().m_artefacts.Add(FindRecordByName("Snare"));
    leader->GetCharacterData().m_artefacts.Add(tonic);

    CCommandButtonArray list;
    // The 100 is an offset that comes back in the last check: 100 plus the 3 in the record of SkC
    // gives 103.
    leader->BuildCommandPanel(list, 100);
    std::vector<std::pair<int32_t, int32_t>> keys;
    for (int32_t i = 0; i < list.GetSize(); ++i)
        keys.emplace_back(list[i].Command(), list[i].Parameter());
    // Skill 3 is always active and has no button; the quick-use button shows disabled without quick slots.
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, int32_t>>{{36, tonic}, {45, 0}, {47, 0}, {47, 1}, {47, 2}}));
    ASSERT_EQ(list.GetSize(), 5);
    EXPECT_EQ(list[0].Name(), CWStr(u"Tonic"));
    EXPECT_EQ(list[0].words[11], 2) << "the count of the group";
    // Word 6 is the disabled mark, set because the quick slots are empty; word 16 is the icon, the
    // 9 from the option text of command 45.
    EXPECT_EQ(list[1].words[6], 1);
    EXPECT_EQ(list[1].words[16], 9);
    EXPECT_EQ(list[2].Name(), CWStr(u"Rage on"));
    EXPECT_EQ(list[2].Description(), CWStr(u"Rage on"));
    EXPECT_EQ(list[3].Name(), CWStr(u"Calm off"));
    EXPECT_EQ(list[4].Name(), CWStr(u"translateSkC_OFF")) << "a missing text shows its key";
    EXPECT_EQ(list[4].words[13], 103) << "the offset plus the record's cost value";
}

// Offers a hire under different selections and counts the dialogs that open. One must open only if
// the offering unit is the sole selected one and the other unit can be hired.
TEST_F(RPGHire, AHireIsOfferedOnlyToTheOneSelectedCharacterForAComputersUnit)
{
    struct HireWindows : CInterfaceService
    {
        // Records the pair instead of showing a window, so the test can check both the number of
        // calls and the order of the arguments.
        void OpenHireDialog(CGeneric* unit, CGeneric* other) override { opened.emplace_back(unit, other); }
        std::vector<std::pair<CGeneric*, CGeneric*>> opened;
    } windows;
    // Declared after windows, so it is destroyed first and the installed service outlives it.
    TServiceInstall<CInterfaceService> install(&windows);
    CLocalPlayer controller;
    controller.SetPlayer(m_red, 0);
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    CRPGUnit* other = Place("Leader", m_red, 11, 10);
    CRPGUnit* mercenary = Place("Mercenary", m_blue, 12, 10);
    // A blue unit of the type "Leader", which has no hire time. It separates "belongs to the
    // computer" from "can be hired".
    CRPGUnit* guard = Place("Leader", m_blue, 12, 11);
    struct Case
    {
        const char* what;
        std::vector<CRPGUnit*> selected;
        CRPGUnit* offered;
        size_t windows;
    };
    const std::vector<Case> cases = {
        {"the one selected unit meets a mercenary", {leader}, mercenary, 1},
        {"another unit is the selected one", {other}, mercenary, 0},
        {"two units are selected", {leader, other}, mercenary, 0},
        {"the other cannot be hired", {leader}, guard, 0},
        {"the other is the player's own", {leader}, other, 0},
    };
    for (const Case& c : cases)
    {
        // Both the record and the selection are emptied for each case, so that a count or a
        // selected unit of the case before cannot leak in.
        windows.opened.clear();
        controller.ClearSelection(0);
        for (CRPGUnit* unit : c.selected)
            controller.AddToSelection(unit, 0, 0);
        leader->OfferHire(c.offered);
        EXPECT_EQ(windows.opened.size(), c.windows) << c.what;
    }
    // The last case opens nothing, so the list is empty here and the next offer must supply entry
    // 0. The leader who hires comes first in the pair, the mercenary second.
    ASSERT_EQ(windows.opened.size(), 0u);
    controller.ClearSelection(0);
    controller.AddToSelection(leader, 0, 0);
    leader->OfferHire(mercenary);
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0], std::make_pair(static_cast<CGeneric*>(leader), static_cast<CGeneric*>(mercenary)));
    controller.ClearSelection(0);
    // The controller is a local object, so it lets go of its selection and player while the
    // fixture's units and players still exist.
    controller.SetPlayer(nullptr, -1);
}

// Changes the level record in the loaded parameters, then toggles the skill twice: the state bit
// must come and go with it.
TEST_F(RPGHire, ASkillSetsItsVisualStateWhileItIsOn)
{
    // The first skill's level record shows state bit 4 while the skill is on.
    const int32_t first = FindRecordByName("SkA");
    // A type id holds the category in bits 16 to 30 and the record in the low 16 bits. For
    // example, 0x00020001 is record 1 of category 2.
    CParRecord* record =
        CParamDatabase::Instance().GetCategories()[(first >> 16) & 0x7FFF].GetRecord(first & 0xFFFF);
    ASSERT_NE(record, nullptr);
    record->SetInt(RPGLevelRecordFields::SkillVisualBits, 4);
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    leader->ToggleSkill(0);
    EXPECT_EQ(leader->GetStateFlags() & 4, 4);
    leader->ToggleSkill(0);
    EXPECT_EQ(leader->GetStateFlags() & 4, 0);
}

// Lets a hire run out while the unit stands on a tower. The unit cannot leave by itself there, so
// the countdown stops at 1 and the building is made to bring it down.
TEST_F(RPGHire, AHireEndingOnATowerHasTheBuildingSendTheUnitDown)
{
    CRPGUnit* leader = Place("Leader", m_red, 10, 10);
    CRPGUnit* mercenary = Place("Mercenary", m_blue, 14, 12);
    leader->GetCharacterData().m_nMoney = 100;
    ASSERT_EQ(leader->HireUnit(mercenary), 1);
    // The building stands in its cell, where the unit on its tower finds it.
    uint32_t& cell = CellLayers().cellWord[CellIndex(30, 20)];
    // The cell word belongs to the shared map layers, so its old value is kept and written back at
    // the end.
    const uint32_t before = cell;
    cell = WithCellOccupancy(cell, 0, 4);
    auto* tower = new CBuilding();
    ASSERT_EQ(tower->InitFromType(FindRecordByName("Watch")), 1);
    tower->SetPlayer(m_red);
    tower->CreatePos(30, 20, 0, 0, 0, 0);
    // The unit still stands on the map at 14, 12 and has to leave its cell before the tower takes
    // it.
    mercenary->LeaveGrid(1, 0);
    tower->PutUnitOnTower(mercenary, 1);
    // The later checks look for a change away from TowerUp, so they mean something only if the
    // tower starts in that state.
    ASSERT_EQ(tower->GetBuildingState(), static_cast<int32_t>(CBuilding::TowerUp));

    for (int32_t i = 0; i < 99; ++i)
        mercenary->TowerStep(0);
    EXPECT_EQ(mercenary->GetHireTicksLeft(), 1) << "the last tick passes on the map";
    EXPECT_EQ(tower->GetBuildingState(), static_cast<int32_t>(CBuilding::TowerUp));
    // With argument 1 the step leaves the tower as it is; the next call, with 0, makes it leave
    // TowerUp. The counter stays at 1 both times.
    mercenary->TowerStep(1);
    EXPECT_EQ(tower->GetBuildingState(), static_cast<int32_t>(CBuilding::TowerUp)) << "already being lowered";
    mercenary->TowerStep(0);
    EXPECT_NE(tower->GetBuildingState(), static_cast<int32_t>(CBuilding::TowerUp));
    EXPECT_EQ(mercenary->GetHireTicksLeft(), 1);

    // The lowering has only begun, so the unit may still be on the tower. It is taken off before
    // the building is released. The test made the tower with new and therefore unregisters and
    // releases it itself.
    if (tower->GetTowerUnit() != nullptr)
        tower->RemoveTowerUnit(mercenary);
    tower->UnregisterNet(0);
    tower->Release();
    cell = before;
}

} // namespace
