// Whether the player at this computer has an ally to give money to, which decides the interface bar's GiveMoney
// button, and the report of it to the interface.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/TService.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/objects/ObjectFixture.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Returns whatever flags the test sets and appends each button report to a vector, so a repeated
// or a missing report shows up as a wrong length.
class FakeMissionInterface : public CInterfaceService
{
public:
    int32_t GetMissionFlags(const CW*) override { return missionFlags; }
    void SyncGiveMoneyButton(int32_t hasAlly) override { reports.push_back(hasAlly); }
    int32_t missionFlags = 0;
    std::vector<int32_t> reports;
};

class LocalPlayerMoneyAlly : public ObjectFixture
{
protected:
    void TearDown() override
    {
        // The controller lets go of its player before the base fixture's teardown runs, so it
        // holds no player pointer while that happens.
        m_controller.SetPlayer(nullptr, -1);
        ObjectFixture::TearDown();
    }

    CLocalPlayer m_controller;
    FakeMissionInterface m_interface;
    // Declared after m_interface, whose address it takes, so it is built later and destroyed
    // earlier than the service it installs.
    TServiceInstall<CInterfaceService> m_install{&m_interface};
};

TEST_F(LocalPlayerMoneyAlly, AnAllyInTheSameWorldWhoseComputerControlIsInTheGameCounts)
{
    enum Change
    {
        Nothing,
        NoAlliance,
        AllyDefeated,
        MissionForbids,
        Observer,
        Unbound,
        AllyInCampaignSlot,
        CampaignSlotInGroup11,
        CampaignSlotInGroup12,
    };
    struct Case
    {
        Change change;
        int32_t expected;
    };
    const Case cases[] = {
        {Nothing, 1}, {NoAlliance, 0},         {AllyDefeated, 0},          {MissionForbids, 0},        {Observer, 0},
        {Unbound, 0}, {AllyInCampaignSlot, 0}, {CampaignSlotInGroup11, 1}, {CampaignSlotInGroup12, 1},
    };
    for (const Case& c : cases)
    {
        AddWorld(0);
        CPlayer* own = AddPlayer(2, CGamePlayer::ControlComputer, 0);
        const bool campaignSlot =
            c.change == AllyInCampaignSlot || c.change == CampaignSlotInGroup11 || c.change == CampaignSlotInGroup12;
        // In the three campaign rows the ally is number 9 and only the campaign kind differs: -1
        // gives 0, while 11 and 12 give 1.
        const int32_t allyNumber = campaignSlot ? 9 : 5;
        CPlayer* ally = AddPlayer(allyNumber, CGamePlayer::ControlComputer, 0);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(ally, nullptr);
        // Alliances are a mask with one bit for each player number: 5 gives 0x20 and 9 gives
        // 0x200.
        if (c.change != NoAlliance)
            own->GetGamePlayer()->MakeAlly(static_cast<uint16_t>(1u << allyNumber));
        // Clears only the in-game bit; the ally keeps its world and the alliance, so the state
        // alone turns the answer to 0.
        if (c.change == AllyDefeated)
            ally->GetAI()->m_dwState &= ~CAIPlayer::StateInGame;
        m_interface.missionFlags = c.change == MissionForbids ? 0x2 : 0;
        CGame::SetCampaignKind(c.change == CampaignSlotInGroup11 ? 11 : c.change == CampaignSlotInGroup12 ? 12 : -1);
        m_controller.m_bObserver = c.change == Observer ? 1 : 0;
        if (c.change != Unbound)
            m_controller.SetPlayer(own, 2);
        EXPECT_EQ(m_controller.HasMoneyAlly(), c.expected) << c.change;

        // The controller reports the answer to the interface, which makes the bar again when it must.
        m_interface.reports.clear();
        m_controller.CheckMoneyAllyButton();
        // Comparing the whole vector demands exactly one report, also when the answer is 0.
        EXPECT_EQ(m_interface.reports, std::vector<int32_t>{c.expected}) << c.change;

        // Detached before the world and the players go, because the next row builds them afresh.
        // The Unbound row also relies on this null player.
        m_controller.SetPlayer(nullptr, -1);
        m_controller.m_bObserver = 0;
        DestroyWorlds(nullptr, 0);
        RemoveGamePlayers(nullptr);
        CGame::SetCampaignKind(-1);
    }
}

} // namespace
