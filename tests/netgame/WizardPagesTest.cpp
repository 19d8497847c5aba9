// The set-up pages' events as the front end raises them: Start Session and its checks, the slots shown for the
// selected level, slot choices on the host, a client asking for a slot, and the host's choices waiting for their
// own message.
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "tests/netgame/StartFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wizardpagestest
{

using namespace startfixture;
using wizardmsg::SlotClosed;
using wizardmsg::SlotEmpty;
using wizardmsg::SlotHuman;

class WizardSetupPages : public StartFixture
{
protected:
    // A host page on a level of `starts`, with a game type: this machine in slot 0, "Host" in slot 1.
    void HostOnLevel(uint32_t starts, bool gameType = true)
    {
        SelectLevel("Level", 1, starts);
        if (gameType)
            UseGameType(1);
        MountAll();
        Start(true);
        OpenPage(true);
        Seat(0, IdMe);
        Seat(1, IdHost);
    }
    int32_t Proc(int32_t event, int32_t first, int32_t second = 0)
    {
        return CNetworkWizard::HostPageProc(page.Get(), event, first, second);
    }
    bool Shows(int32_t id) const
    {
        const CIfControl* control = page->GetControl(id);
        return control != nullptr && (control->GetFlags() & CIfControl::HiddenFlag) == 0;
    }
    std::vector<wizardmsg::SSlotState> SlotMessages(size_t from) const
    {
        std::vector<wizardmsg::SSlotState> found;
        for (const auto& [to, bytes] : Sent(wizardmsg::SlotState, from))
            found.push_back(*wizardmsg::ReadSlotState(bytes.data(), bytes.size()));
        return found;
    }
    void Choose(int32_t id, int32_t line)
    {
        auto* combo = dynamic_cast<CIfComboBox*>(page->GetControl(id));
        ASSERT_NE(combo, nullptr);
        while (combo->GetList()->GetCount() <= line)
            combo->GetList()->AddString(u"line");
        combo->SelectItem(line);
    }
};

bool SameSlot(const wizardmsg::SSlotState& a, const wizardmsg::SSlotState& b)
{
    return a.slot == b.slot && a.race == b.race && a.kind == b.kind && a.value == b.value;
}

// Start Session needs a game type, a readable level and every seated client ready; the host's own ready bit is not
// needed. The start check shows the button by the same rule.
TEST_F(WizardSetupPages, StartSessionWaitsForEveryClientButTheHost)
{
    HostOnLevel(0b11);
    const struct
    {
        uint32_t ready;
        bool script;
        bool starts;
    } cases[] = {{0, true, false}, {1u << 0, true, false}, {1u << 1, false, false}, {1u << 1, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ready * 2 + (c.script ? 1 : 0));
        CNetworkWizard::m_dwReadyMask = c.ready;
        CScriptInstance* script = CNetworkWizard::m_pGameTypeScript;
        if (!c.script)
            CNetworkWizard::m_pGameTypeScript = nullptr;
        EXPECT_EQ(CNetworkWizard::UpdateStartButton(), c.starts ? 1 : 0);
        EXPECT_EQ(Shows(CNetworkWizard::IdStartSession), c.starts);
        EXPECT_EQ(Proc(CNetworkWizard::PageActivated, CNetworkWizard::IdStartSession), 0);
        CNetworkWizard::m_pGameTypeScript = script;
        EXPECT_EQ((CNetworkWizard::m_dwFlags & CNetworkWizard::FlagStarting) != 0, c.starts);
        EXPECT_EQ(CNetworkWizard::m_pStartTask != nullptr, c.starts);
    }
    // The session's description now names the level, with the strategy game's start byte.
    const std::vector<uint8_t>& data = fake->Desc().reservedData;
    ASSERT_EQ(data.size(), 1u + 2u * 6u);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 'L');
    // While the start runs the page takes no slot or start input.
    const size_t before = SendCount();
    Choose(CNetworkWizard::IdSlotType + 2, 1);
    Proc(CNetworkWizard::PageSelection, CNetworkWizard::IdSlotType + 2);
    EXPECT_EQ(SendCount(), before);
}

// A human seated beyond the level's start points moves to the first empty slot within them, or stays hidden.
TEST_F(WizardSetupPages, AHumanBeyondTheStartPointsMovesIntoTheLevel)
{
    HostOnLevel(0b111);
    CNetworkWizard::m_aSlots[1] = {};
    Seat(5, IdOther, 2);
    size_t from = SendCount();
    CNetworkWizard::UpdateSlots();
    EXPECT_EQ(Slot(1).nType, SlotHuman);
    EXPECT_EQ(Slot(1).nPlayer, Player(IdOther));
    EXPECT_EQ(Slot(5).nType, SlotEmpty);
    const auto moved = SlotMessages(from);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(SameSlot(moved[0], {1, 2, 3, IdOther}));
    EXPECT_FALSE(Shows(CNetworkWizard::IdSlotType + 5));

    Slot(2).nType = SlotClosed;
    Seat(6, IdHost);
    Slot(1).nType = SlotClosed;
    from = SendCount();
    CNetworkWizard::UpdateSlots();
    EXPECT_TRUE(SlotMessages(from).empty());
    EXPECT_EQ(Slot(6).nPlayer, Player(IdHost));
    EXPECT_FALSE(Shows(CNetworkWizard::IdSlotType + 6));
}

// The host's slot-type choices: closing a slot with another human moves him first; the own slot is never closed or
// given away; taking another human's slot needs an empty one for him.
TEST_F(WizardSetupPages, SlotChoicesOnTheHost)
{
    HostOnLevel(0b1111);
    Slot(1).nRace = 2;
    size_t from = SendCount();
    Choose(CNetworkWizard::IdSlotType + 1, 1);
    Proc(CNetworkWizard::PageSelection, CNetworkWizard::IdSlotType + 1);
    auto sent = SlotMessages(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(SameSlot(sent[0], {2, 2, 3, IdHost}));
    EXPECT_TRUE(SameSlot(sent[1], {1, 0, 1, 1}));

    const struct
    {
        int32_t slot;
        int32_t line;
        size_t messages;
    } refused[] = {{0, 0, 0}, {0, 1, 0}, {0, 3, 0}, {0, 2, 0}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.line);
        from = SendCount();
        Choose(CNetworkWizard::IdSlotType + c.slot, c.line);
        Proc(CNetworkWizard::PageSelection, CNetworkWizard::IdSlotType + c.slot);
        EXPECT_EQ(SlotMessages(from).size(), c.messages);
    }

    // Every slot taken: the host cannot take another human's slot.
    // (The host's close of slot 1 is applied when its own message returns; here it is.)
    ASSERT_EQ(Slot(2).nPlayer, Player(IdHost));
    for (int32_t b : {1, 3, 4, 5, 6, 7})
        Slot(b).nType = SlotClosed;
    from = SendCount();
    Choose(CNetworkWizard::IdSlotType + 2, 2);
    Proc(CNetworkWizard::PageSelection, CNetworkWizard::IdSlotType + 2);
    EXPECT_TRUE(SlotMessages(from).empty());
}

// A client's click on an occupied slot does nothing; on an empty one it asks the host for it with its race and
// sends its ready state.
TEST_F(WizardSetupPages, AClientClicksForAnEmptySlot)
{
    SelectLevel("Level", 1, 0b111);
    MountAll();
    Start(false);
    OpenPage(false);
    Seat(0, IdHost);
    Seat(2, IdMe, 2);
    size_t from = SendCount();
    EXPECT_EQ(CNetworkWizard::ClientPageProc(page.Get(), CNetworkWizard::PageClick, CNetworkWizard::IdSlotType + 0, 0),
              0);
    EXPECT_EQ(SendCount(), from);
    CNetworkWizard::ClientPageProc(page.Get(), CNetworkWizard::PageClick, CNetworkWizard::IdSlotType + 1, 0);
    const auto asked = Sent(wizardmsg::SlotState, from);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, IdHost);
    EXPECT_TRUE(SameSlot(*wizardmsg::ReadSlotState(asked[0].second.data(), asked[0].second.size()), {1, 2, 3, IdMe}));
    EXPECT_EQ(Sent(wizardmsg::ClientReady, from).size(), 1u);
    // The slot itself changes only when the host's message comes.
    EXPECT_EQ(Slot(1).nType, SlotEmpty);
}

// The host's game-type choice goes out as a settings message; the combo keeps the current game type until that
// message is applied.
TEST_F(WizardSetupPages, TheHostsChoiceWaitsForItsOwnMessage)
{
    HostOnLevel(0b11);
    CNetworkWizard::SGameTypeRecord first;
    first.guid = TestGuid(501);
    CNetworkWizard::SGameTypeRecord second;
    second.guid = TestGuid(502);
    CNetworkWizard::m_aGameTypes = {first, second};
    CNetworkWizard::m_nGameType = 0;
    Choose(CNetworkWizard::IdGameTypeBox, 1);
    const size_t from = SendCount();
    EXPECT_EQ(Proc(CNetworkWizard::PageSelection, CNetworkWizard::IdGameTypeBox), 1);
    const auto settings = Sent(wizardmsg::Settings, from);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].first, 0u);
    const auto read = wizardmsg::ReadSettings(settings[0].second.data(), settings[0].second.size());
    EXPECT_EQ(read->present, 1);
    EXPECT_EQ(read->gameType, TestGuid(502));
    EXPECT_EQ(dynamic_cast<CIfComboBox*>(page->GetControl(CNetworkWizard::IdGameTypeBox))->GetCurSel(), 0);
    EXPECT_EQ(CNetworkWizard::m_nGameType, 0);
}

// The role-playing layout: no game-type row, the options in its place, dynamic connect instead of random positions.
TEST_F(WizardSetupPages, TheRolePlayingLayoutTakesTheGameTypeRow)
{
    HostOnLevel(0b11);
    const int32_t typeTop = page->GetControl(CNetworkWizard::IdGameTypeLabel)->GetRect().top;
    const int32_t optionTop = page->GetControl(CNetworkWizard::IdOptionBox)->GetRect().top;
    const int32_t labelTop = page->GetControl(CNetworkWizard::IdOptionLabel)->GetRect().top;
    EXPECT_EQ(CNetworkWizard::LayoutRPGPage(page.Get(), 1), 1);
    EXPECT_FALSE(Shows(CNetworkWizard::IdGameTypeLabel));
    EXPECT_FALSE(Shows(CNetworkWizard::IdGameTypeBox));
    EXPECT_EQ(page->GetControl(CNetworkWizard::IdOptionLabel)->GetRect().top, typeTop);
    EXPECT_EQ(page->GetControl(CNetworkWizard::IdOptionBox)->GetRect().top, optionTop - (labelTop - typeTop));
    EXPECT_FALSE(Shows(CNetworkWizard::IdRandomPositions));
    EXPECT_TRUE(Shows(CNetworkWizard::IdDynamicConnect));
}

// The host page's timer runs a latched start and clears the latch; without one it only checks the Start button.
TEST_F(WizardSetupPages, TheHostTimerRunsALatchedStart)
{
    HostOnLevel(0b11);
    CNetworkWizard::m_dwReadyMask = 0;
    CNetworkWizard::s_pageTimers.lastStartCheck = 0xFFFFF000u;
    EXPECT_EQ(Proc(CNetworkWizard::PageTimer, 0), 1);
    EXPECT_FALSE(Shows(CNetworkWizard::IdStartSession));
    EXPECT_EQ(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING, 0u);

    EXPECT_EQ(CNetworkWizard::StartNetworkGame(), 1);
    EXPECT_EQ(Proc(CNetworkWizard::PageTimer, 0), 0);
    EXPECT_EQ(CNetworkWizard::m_bStartPending, 0);
    EXPECT_NE(CDPNetBase::GetSessionFlags() & CNetSession::SESSION_GAME_RUNNING, 0u);
    EXPECT_EQ(CNetworkWizard::m_pDialog, nullptr);
}

} // namespace wizardpagestest
