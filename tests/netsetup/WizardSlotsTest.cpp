// The slot rows: slot changes from the host, the ready bit moving with its player, the latency colours, and the
// combo boxes of computer players and races.
#include "core/INTERFACE3/MarkupTags.h"
#include "tests/netsetup/WizardFixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace wizardtest;

class WizardSlots : public WizardFixture
{
protected:
    // A slot change as it arrives from the host on every peer.
    void FromHost(uint8_t slot, uint8_t race, uint32_t kind, uint32_t value)
    {
        const std::vector<uint8_t> message = SlotState(slot, race, kind, value);
        CNetworkWizard::OnSlotState(Player(0), message.data(), static_cast<uint32_t>(message.size()));
    }
    const CNetworkWizard::SSlot& Slot(int32_t b) const { return CNetworkWizard::m_aSlots[static_cast<size_t>(b)]; }
    // A combo box keeps its disabled state in its field.
    bool Disabled(int32_t id) const
    {
        const CIfComboBox* combo = Combo(id);
        return combo != nullptr && combo->GetEdit() != nullptr &&
               (combo->GetEdit()->GetFlags() & CIfControl::DisabledFlag) != 0;
    }
    bool ReadyShown(int32_t b) const { return Shows(CNetworkWizard::IdSlotReady + b); }
    bool ReadyChecked(int32_t b) const
    {
        return Slot(b).pReadyCheck != nullptr && Slot(b).pReadyCheck->GetCheck() != 0;
    }
};

TEST_F(WizardSlots, APlayerMovingFreesHisOldSlotAndTakesHisReadyBitAlong)
{
    Session(0, 3);
    OpenPage(true);
    CNetworkWizard::BuildAIList(0);
    FromHost(0, 0, 3, Ids[0]);
    FromHost(2, 0, 3, Ids[1]);
    CNetworkWizard::m_dwReadyMask = 1u << 2;
    FromHost(2, 0, 3, Ids[1]);
    EXPECT_TRUE(Shows(CNetworkWizard::IdSlotLatency + 2));
    EXPECT_FALSE(Shows(CNetworkWizard::IdSlotLatency + 0)) << "no latency to oneself";

    FromHost(5, 0, 3, Ids[1]);
    EXPECT_EQ(Slot(2).nType, 0);
    EXPECT_EQ(Slot(2).nPlayer, -1);
    EXPECT_FALSE(Shows(CNetworkWizard::IdSlotLatency + 2));
    EXPECT_EQ(Combo(CNetworkWizard::IdSlotType + 2)->GetCurSel(), 0) << "the freed row shows the empty line";
    EXPECT_EQ(Slot(5).nType, 3);
    EXPECT_EQ(Slot(5).nPlayer, Player(1));
    EXPECT_EQ(CNetworkWizard::m_dwReadyMask, 1u << 5);
    EXPECT_EQ(Text(Combo(CNetworkWizard::IdSlotType + 5)->GetText()), u"Anna");
    EXPECT_TRUE(Shows(CNetworkWizard::IdSlotLatency + 5));
    // A client's row shows its ready box, the host's own never.
    EXPECT_TRUE(ReadyShown(5));
    EXPECT_TRUE(ReadyChecked(5));
    EXPECT_FALSE(ReadyShown(0));
    EXPECT_FALSE(ReadyShown(2));
}

TEST_F(WizardSlots, AMessageThatRepeatsTheSlotDrawsNothing)
{
    Session(0, 2);
    OpenPage(true);
    CNetworkWizard::BuildAIList(0);
    FromHost(4, 0, 3, Ids[1]);
    CIfComboBox* type = Combo(CNetworkWizard::IdSlotType + 4);
    type->SetText(CWStr(u"scribble"));
    FromHost(4, 0, 3, Ids[1]);
    EXPECT_EQ(Text(type->GetText()), u"scribble");
    FromHost(6, 0, 1, 0);
    Combo(CNetworkWizard::IdSlotType + 6)->SelectItem(0);
    FromHost(6, 0, 1, 0);
    EXPECT_EQ(Combo(CNetworkWizard::IdSlotType + 6)->GetCurSel(), 0);
    // A new race is a change: the row is drawn again.
    FromHost(4, 1, 3, Ids[1]);
    EXPECT_EQ(Text(type->GetText()), u"Anna");
    EXPECT_EQ(Slot(4).nRace, 1);
}

TEST_F(WizardSlots, AnIdTheSessionDoesNotKnowSeatsNobodyAndIsNotEntered)
{
    Session(1, 2);
    OpenPage(false);
    FromHost(3, 0, 3, 0x999);
    EXPECT_EQ(Slot(3).nType, 3) << "the slot keeps its kind, so every peer has the same positions";
    EXPECT_EQ(Slot(3).nPlayer, -1);
    EXPECT_EQ(CDPNetBase::FindSlot(0x999), -1);
    EXPECT_FALSE(Shows(CNetworkWizard::IdSlotLatency + 3));
}

TEST_F(WizardSlots, TheClientPageNamesEverySlotAndShowsReadyBoxesOfClientsOnly)
{
    Session(1, 3);
    OpenPage(false);
    FromHost(0, 0, 3, Ids[0]);
    FromHost(1, 0, 3, Ids[1]);
    FromHost(2, 0, 3, Ids[2]);
    FromHost(3, 0, 1, 0);
    CNetworkWizard::m_dwReadyMask = 1u << 2;
    FromHost(2, 1, 3, Ids[2]);
    EXPECT_EQ(ControlText(CNetworkWizard::IdSlotType + 0), u"Host");
    EXPECT_EQ(ControlText(CNetworkWizard::IdSlotType + 3), u"translateMultiplayerSlotClosed");
    EXPECT_EQ(ControlText(CNetworkWizard::IdSlotType + 4), u"");
    EXPECT_FALSE(ReadyShown(0));
    EXPECT_TRUE(ReadyShown(1));
    EXPECT_TRUE(ReadyShown(2));
    EXPECT_TRUE(ReadyChecked(2));
    EXPECT_FALSE(ReadyChecked(1));
    EXPECT_FALSE(ReadyShown(3));
}

TEST_F(WizardSlots, TheAuthoredPagesShowTheRowsOfBothSides)
{
    for (const size_t local : {size_t{0}, size_t{1}})
    {
        SCOPED_TRACE(local);
        CNetworkWizard::Reset();
        CDPNetBase::CloseSession();
        ASSERT_EQ(CDPNetBase::Init(), 1);
        Session(local, 3);
        OpenAuthoredPage(local == 0 ? "DIALOGFF06" : "DIALOGFF07");
        CNetworkWizard::BuildAIList(0);
        FromHost(0, 0, 3, Ids[0]);
        FromHost(1, 0, 3, Ids[1]);
        CNetworkWizard::m_dwReadyMask = 1u << 1;
        FromHost(1, 1, 3, Ids[1]);
        FromHost(2, 0, 1, 0);
        EXPECT_EQ(ControlText(CNetworkWizard::IdSlotType + 0), u"Host");
        EXPECT_EQ(ControlText(CNetworkWizard::IdSlotType + 1), u"Anna");
        EXPECT_EQ(ControlText(CNetworkWizard::IdSlotType + 2), u"translateMultiplayerSlotClosed");
        EXPECT_FALSE(ReadyShown(0));
        EXPECT_TRUE(ReadyShown(1));
        EXPECT_TRUE(ReadyChecked(1));
        EXPECT_EQ(Shows(CNetworkWizard::IdSlotLatency + 1), local != 1) << "no latency to oneself";
        FromHost(4, 0, 3, Ids[1]);
        EXPECT_EQ(CNetworkWizard::m_dwReadyMask, 1u << 4);
        EXPECT_FALSE(Shows(CNetworkWizard::IdSlotLatency + 1));
    }
}

TEST_F(WizardSlots, ARemoteNameShowsItsCharactersInAMarkedUpCombo)
{
    using namespace platform::net;
    peer->SetPlayers(Ids[0], Ids[0],
                     {{Ids[0], u"Host", DPNPLAYER_HOST | DPNPLAYER_LOCAL}, {Ids[1], u"<0xFFFF0000>x", 0}});
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_HOSTING);
    Create(Ids[0]);
    Create(Ids[1]);
    CDPNetBase::ReceivePackets();
    OpenPage(true);
    // The row's combo reads tags.
    auto marked = CRefCountedPtr<CIfComboBox>::Adopted(new CIfComboBox);
    CNetworkWizard::m_aSlots[1].pTypeCombo->Destroy();
    ASSERT_EQ(marked->Create(Shown | Pixels | CIfComboBox::DropDownListStyle | CIfComboBox::MarkupStyle,
                             {10, 30, 150, 130}, dialog.Get(), CNetworkWizard::IdSlotType + 1, nullptr),
              1);
    CNetworkWizard::m_aSlots[1].pTypeCombo = marked;
    FromHost(1, 0, 3, Ids[1]);
    CWStr shown = marked->GetText();
    StripMarkup(shown);
    EXPECT_EQ(Text(shown), u"<0xFFFF0000>x");
}

TEST_F(WizardSlots, OneTwoAndThreePlayableRacesFillTheRaceCombos)
{
    const struct
    {
        const char* par;
        std::vector<std::u16string> lines;
        bool shownForOwnSlot;
    } cases[] = {
        {"category race 1 type 10\nrecord \"A\" size 2 @0 \"A\" 1\n"
         "category race 2 type 10\nrecord \"N\" size 2 @0 \"N\" 0\n",
         {u"translateRaceA"},
         false},
        {"category race 1 type 10\nrecord \"A\" size 2 @0 \"A\" 1\n"
         "category race 3 type 10\nrecord \"B\" size 2 @0 \"B\" 1\n",
         {u"translateChooseRaceRandom", u"translateRaceA", u"translateRaceB"},
         true},
        {"category race 0 type 10\nrecord \"A\" size 2 @0 \"A\" 1\n"
         "category race 1 type 10\nrecord \"N\" size 2 @0 \"N\" 2\n"
         "category race 2 type 10\nrecord \"B\" size 2 @0 \"B\" 3\n"
         "category race 3 type 10\nrecord \"C\" size 2 @0 \"C\" 1\n",
         {u"translateChooseRaceRandom", u"translateRaceA", u"translateRaceB", u"translateRaceC",
          u"translateChooseRaceNoA", u"translateChooseRaceNoB", u"translateChooseRaceNoC"},
         true},
    };
    Session(0, 2);
    OpenPage(true);
    UseGameType(1, 1);
    CNetworkWizard::BuildAIList(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.par);
        partest::LoadText(c.par);
        EXPECT_EQ(CNetworkWizard::FillRaceCombos(), 1);
        for (int32_t b = 0; b < CNetworkWizard::MaxSlots; ++b)
            EXPECT_EQ(ComboLines(CNetworkWizard::IdSlotRace + b), c.lines);
        FromHost(0, 1, 3, Ids[0]);
        FromHost(0, 0, 3, Ids[0]);
        EXPECT_EQ(Shows(CNetworkWizard::IdSlotRace + 0), c.shownForOwnSlot);
        FromHost(0, 0, 0, 0);
    }
    // The host's race combo may change only his own race; a client's shows his choice disabled.
    FromHost(0, 2, 3, Ids[0]);
    FromHost(1, 3, 3, Ids[1]);
    EXPECT_FALSE(Disabled(CNetworkWizard::IdSlotRace + 0));
    EXPECT_TRUE(Disabled(CNetworkWizard::IdSlotRace + 1));
    EXPECT_EQ(Combo(CNetworkWizard::IdSlotRace + 1)->GetList()->GetCurSel(), 3);
}

TEST_F(WizardSlots, LatencyMovesFromTheLowColourToTheBigOne)
{
    const uint32_t low = 0xFF00FF00u;
    const uint32_t big = 0xFFFF0000u;
    const struct
    {
        uint32_t latency;
        uint32_t colour;
    } cases[] = {{0, low}, {50, 0xFF7F7F00u}, {100, big}, {250, big}, {99, 0xFFFC0200u}};
    for (const auto& c : cases)
        EXPECT_EQ(CNetworkWizard::LatencyColour(low, big, c.latency), c.colour) << c.latency;

    Session(0, 2);
    OpenPage(true);
    testsupport::LoadTranslationTexts(
        {{"translateLowLatencyColor", u"<0xff00ff00>"}, {"translateBigLatencyColor", u"red"}});
    EXPECT_EQ(CNetworkWizard::ShowLatency(Player(1), 3, 1), 1);
    // The fake session measures no round trip; a colour text that does not parse gives 0 for its end.
    EXPECT_EQ(ControlText(CNetworkWizard::IdSlotLatency + 3), u"<0xFF00FF00>0");
    EXPECT_TRUE(Shows(CNetworkWizard::IdSlotLatency + 3));
    EXPECT_EQ(CNetworkWizard::ShowLatency(Player(1), 3, 0), 1);
    EXPECT_FALSE(Shows(CNetworkWizard::IdSlotLatency + 3));
    EXPECT_EQ(CNetworkWizard::ShowLatency(Player(1), 8, 1), 0);
}

TEST_F(WizardSlots, ComputerPlayersAreListedByteWiseAndLeaveTheirSlotsWhenTheGameTypeForbidsThem)
{
    Session(0, 2);
    OpenPage(true);
    EXPECT_EQ(CNetworkWizard::BuildAIList(1), 0) << "no computer player at all";
    const std::string idle = "datasize 8\ncode\ns0: mov eax, 30\n    ret 4\nstate 0 s0\n";
    AddScript("Scripts\\AIPlayers\\beta.kco", idle, Guid(1));
    AddScript("Scripts\\AIPlayers\\alpha.kco", idle, Guid(2), "translateStrongAI");
    AddScript("Scripts\\AIPlayers\\Zulu.kco", idle, Guid(3));
    testsupport::LoadTranslationTexts({{"translateStrongAI", u"Strong"}});
    UseGameType(1, 1);
    EXPECT_EQ(CNetworkWizard::BuildAIList(1), 1);
    EXPECT_EQ(CNetworkWizard::m_aAINames, (std::vector<CWStr>{CWStr(u"Zulu"), CWStr(u"Strong"), CWStr(u"beta")}));
    EXPECT_EQ(CNetworkWizard::m_aAIScripts, (std::vector<CGuid>{Guid(3), Guid(2), Guid(1)}));
    EXPECT_EQ(ComboLines(CNetworkWizard::IdSlotType + 7),
              (std::vector<std::u16string>{u"translateInterfacePlayerNone", u"translateMultiplayerSlotClosed", u"",
                                           u"Zulu", u"Strong", u"beta"}));
    FromHost(3, 0, 2, 4);
    EXPECT_EQ(Combo(CNetworkWizard::IdSlotType + 3)->GetCurSel(), 4);

    UseGameType(1, 0);
    EXPECT_EQ(CNetworkWizard::CheckSlotTypeCombos(), 1);
    EXPECT_EQ(ComboLines(CNetworkWizard::IdSlotType + 3).size(), 3u);
    EXPECT_EQ(Combo(CNetworkWizard::IdSlotType + 3)->GetCurSel(), 0) << "handed to the page as the user's choice";
}

} // namespace
