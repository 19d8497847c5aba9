// The buttons a selected building offers by kind, type flags, sale and tower state.
#include "app/state/GameFlowValues.h"
#include "core/Translation.h"
#include "objects/CShortcutList.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "tests/objects/BuildingFixture.h"
#include "tests/support/TranslationTexts.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace buildingbuttonstest
{

// The owner plays race 1: the types of the first category offer research to it, "Foreign" does not. "Locked" may
// not be sold, "Rootless" names no site that would take its place.
constexpr const char* kButtonTypes = R"(
category race 1 type 5
record "Factory" size 125 @0 0x10111 @1 "Fac" @23 100 @92 1 @94 0x400000 @95 "Site"
record "Site" size 125 @0 0x10111 @1 "Fac" @23 100 @92 7
record "Locked" size 125 @0 0x10111 @1 "Fac" @23 100 @92 1 @94 0x200 @95 "Site"
record "Rootless" size 125 @0 0x10111 @1 "Fac" @23 100 @92 2
record "Tower" size 125 @0 0x10111 @1 "Tow" @23 100 @92 5 @95 "Site"
record "Gate" size 125 @0 0x10111 @1 "Tow" @23 100 @92 3 @95 "Site"
record "BareGate" size 125 @0 0x10111 @1 "Fac" @23 100 @92 4 @94 0x20000 @95 "Site"
record "Wall" size 125 @0 0x10111 @1 "W0" @23 100 @92 6 @94 0x400000 @95 "Site"
record "Guard" size 92 @0 0x111 @1 "M1" @23 100
category race 2 type 5
record "Foreign" size 125 @0 0x10111 @1 "Fac" @23 100 @92 1 @94 0x400000 @95 "Site"
)";

std::string Narrow(const CWStr& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c != u'\0'; ++c)
        out += static_cast<char>(*c);
    return out;
}

// A button as "command position picture label".
std::string Describe(const CCommandButton& button)
{
    return std::to_string(button.Command()) + " " + std::to_string(button.Position()) + " " +
           std::to_string(button.StyleSet()) + " " + Narrow(button.Name());
}

const std::string kSell = "335 52 193 translateCommandSoldBuilding";
const std::string kSetPoint = "332 50 155 translateCommandSetDestination";
const std::string kShowPoint = "215 50 155 translateCommandShowDestination";
const std::string kResearch = "216 53 380 translateCommandShowResearchUpdateDialog";
const std::string kTowerOut = "337 51 159 translateCommandMoveTowerUnitOutside";

} // namespace buildingbuttonstest

class BuildingButtons : public BuildingFixture
{
protected:
    void SetUp() override
    {
        BuildingFixture::SetUp();
        LoadTypes(buildingbuttonstest::kButtonTypes);
        ResetTranslations();
        ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateCommandCancelSellBuilding", u"Stop selling (%d)"}},
                                                    "buttons.lan"),
                  1);
        SetTranslationHook(TranslateToStr);
        AddWorld(0);
    }
    void TearDown() override
    {
        ResetTranslations();
        BuildingFixture::TearDown();
    }
    static CPlayer* Owner(int32_t number)
    {
        CPlayer* owner = AddPlayer(number, CGamePlayer::ControlHuman, 0);
        owner->GetGamePlayer()->m_race = 1;
        return owner;
    }
};

TEST_F(BuildingButtons, ButtonsByKindFlagsSaleAndTower)
{
    using namespace buildingbuttonstest;
    g_nGameRate = 30;
    CPlayer* own = Owner(1);
    CPlayer* neutral = Owner(13);
    struct Case
    {
        const char* type;
        CPlayer* owner;
        int32_t recyclePercent;
        uint8_t special;
        uint16_t countdown;
        uint8_t gateMode;
        // 0 no tower unit, 1 a unit not up yet, 2 the unit up.
        int32_t tower;
        std::vector<std::string> buttons;
    };
    const std::string autoMode = "340 2 158 translateCommandBuildingGateModeAuto";
    const Case cases[] = {
        {"Factory", own, 50, 0, 0, 0, 0, {kSell, kSetPoint, kShowPoint, kResearch}},
        // Being dismantled, nothing; selling, the seconds left: 95 ticks at 30 a second are 3.
        {"Factory", own, 50, CBuilding::SpecialDismantling, 0, 0, 0, {}},
        {"Factory", own, 50, CBuilding::SpecialDismantling | CBuilding::SpecialSelling, 95, 0, 0, {}},
        {"Factory", own, 50, CBuilding::SpecialSelling, 95, 0, 0,
         {"335 52 127 Stop selling (3)", kSetPoint, kShowPoint, kResearch}},
        // Player 13 and an owner who recycles nothing sell nothing; the rest stays.
        {"Factory", neutral, 50, 0, 0, 0, 0, {kSetPoint, kShowPoint, kResearch}},
        {"Factory", own, 0, 0, 0, 0, 0, {kSetPoint, kShowPoint, kResearch}},
        {"Locked", own, 50, 0, 0, 0, 0, {kSetPoint, kShowPoint}},
        {"Rootless", own, 50, 0, 0, 0, 0, {kSetPoint, kShowPoint}},
        // Research belongs to the race of the type's category.
        {"Foreign", own, 50, 0, 0, 0, 0, {kSell, kSetPoint, kShowPoint}},
        // A site offers the sale at most.
        {"Site", own, 50, 0, 0, 0, 0, {kSell}},
        {"Site", own, 0, 0, 0, 0, 0, {}},
        // Manned gates: the gate mode, the tower unit and its buttons only while the unit is up.
        {"Gate", own, 50, 0, 0, 2, 0, {kSell, kSetPoint, kShowPoint}},
        {"Gate", own, 50, 0, 0, 2, 1, {kSell, kSetPoint, kShowPoint}},
        {"Gate", own, 50, 0, 0, 2, 2,
         {kSell, kSetPoint, kShowPoint, "340 2 157 translateCommandBuildingGateModeClosed", kTowerOut}},
        {"Gate", own, 50, 0, 0, 1, 2,
         {kSell, kSetPoint, kShowPoint, "340 2 156 translateCommandBuildingGateModeOpen", kTowerOut}},
        // An unmanned gate: the gate mode always (an unknown mode shows as automatic), never the others.
        {"BareGate", own, 50, 0, 0, 3, 0, {kSell, autoMode}},
        {"BareGate", own, 50, 0, 0, 0, 2, {kSell, autoMode}},
        {"Tower", own, 50, 0, 0, 0, 1, {kSell, kSetPoint, kShowPoint}},
        {"Tower", own, 50, 0, 0, 1, 2, {kSell, kSetPoint, kShowPoint, kTowerOut}},
        {"Wall", own, 50, 0, 0, 0, 0, {kSell, kResearch}},
    };
    for (const Case& c : cases)
    {
        CBuilding* building = MakeBuilding(c.type);
        building->SetPlayer(c.owner);
        c.owner->m_buildingsRecyclePercent = c.recyclePercent;
        building->m_bySpecial = c.special;
        building->m_wCountdown = c.countdown;
        building->m_byGateMode = c.gateMode;
        CActive* unit = c.tower != 0 ? Make("Guard") : nullptr;
        if (unit != nullptr)
        {
            building->SetTowerUnit(unit);
            building->m_nState = c.tower == 2 ? CBuilding::TowerUp : 0;
        }
        CShortcutList list;
        building->AddCommandButtons(list);
        std::vector<std::string> shown;
        for (int32_t i = 0; i < list.GetSize(); ++i)
            shown.push_back(Describe(list[i]));
        EXPECT_EQ(shown, c.buttons) << c.type << " special " << static_cast<int32_t>(c.special) << " tower "
                                    << c.tower << " recycle " << c.recyclePercent;
        building->RemoveTowerUnit();
        building->Release();
        if (unit != nullptr)
            unit->Release();
    }
}

// The words of the buttons: the sale and the gate mode are the state buttons; showing the assembly point only works
// by its key; every button shows its key in the tooltip. Gates in different modes merge into one mixed button.
TEST_F(BuildingButtons, ButtonWordsAndMergedGates)
{
    CPlayer* own = Owner(1);
    CBuilding* open = MakeBuilding("BareGate");
    CBuilding* closed = MakeBuilding("BareGate");
    open->SetPlayer(own);
    closed->SetPlayer(own);
    open->m_byGateMode = CBuilding::GateModeOpen;
    closed->m_byGateMode = CBuilding::GateModeClosed;
    CShortcutList list;
    open->AddCommandButtons(list);
    ASSERT_EQ(list.GetSize(), 2);
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        const CCommandButton& button = list[i];
        EXPECT_EQ(button.words[CCommandButton::StateWord], button.Command() == 340 ? 1 : 0);
        EXPECT_EQ(button.words[CCommandButton::SecondStateWord], button.Command() == 335 ? 1 : 0);
        EXPECT_FALSE(button.IsMixed());
        EXPECT_FALSE(button.Hidden());
        EXPECT_TRUE(button.HasShortcut());
        EXPECT_EQ(button.Parameter(), 0);
        EXPECT_EQ(buildingbuttonstest::Narrow(button.text14), buildingbuttonstest::Narrow(button.text9));
        EXPECT_TRUE(button.text12.IsEmpty());
        EXPECT_TRUE(button.text15.IsEmpty());
        EXPECT_EQ(button.AltStyleSet(), -1);
    }
    closed->AddCommandButtons(list);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_TRUE(list[1].IsMixed());
    EXPECT_FALSE(list[0].IsMixed());

    CBuilding* factory = MakeBuilding("Factory");
    factory->SetPlayer(own);
    CShortcutList factoryList;
    factory->AddCommandButtons(factoryList);
    const int32_t show = factoryList.Find(215);
    ASSERT_GE(show, 0);
    EXPECT_TRUE(factoryList[show].Hidden());
    EXPECT_GE(factoryList.Find(216), 0);
    // A mission may hide the research dialog.
    CW* world = own->GetWorld();
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->m_script, nullptr);
    world->m_script->m_dwInterfaceOptions = 0x1000000;
    factoryList.Clear();
    factory->AddCommandButtons(factoryList);
    EXPECT_EQ(factoryList.Find(216), -1);
    EXPECT_GE(factoryList.Find(335), 0);
    for (CBuilding* b : {open, closed, factory})
        b->Release();
}
