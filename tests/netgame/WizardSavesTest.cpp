// Network saves and heroes in the set-up: which save may be loaded with the session's players, choosing one on the
// host page, the save lists and the announced save as other computers send them, and the heroes players bring.
#include "app/state/CGame.h"
#include "app/state/SaveHeader.h"
#include "core/CEntryHeader.h"
#include "core/COwnedMemoryStream.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFile.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetworkSetupService.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "objects/CParamDatabase.h"
#include "objects/CRPGCharacterData.h"
#include "tests/netgame/StartFixture.h"
#include "tests/objects/ParTestSupport.h"
#include "tests/support/TranslationTexts.h"
#include "ui/CTextWindow.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/CSaveLoadDialog.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace wizardsavestest
{

using namespace startfixture;
using Wizard = CNetworkWizard;

// The players record of a network save that used these positions.
CSavePlayersRecord SaveRecord(const CGuid& id, uint32_t positions, const char16_t* description = u"Saved")
{
    CSavePlayersRecord record;
    record.network = 1;
    record.guid = id;
    record.description = description;
    for (int32_t i = 0; i < 16; ++i)
        record.players[i].present = (positions >> i) & 1;
    return record;
}

// The profile's heroes as the interface lists them.
class HeroProfile : public levelfiles::RecordingInterface
{
public:
    int32_t GetRPGCharacterCount() override { return static_cast<int32_t>(heroes.size()); }
    const CRPGCharacterData* GetRPGCharacter(int32_t index) override
    {
        return index >= 0 && index < GetRPGCharacterCount() ? &heroes[static_cast<size_t>(index)] : nullptr;
    }
    std::vector<CRPGCharacterData> heroes;
};

CRPGCharacterData Hero(const char16_t* name, int32_t type = 5, int32_t level = 0)
{
    CRPGCharacterData hero;
    hero.m_sName = name;
    hero.m_typeId = type;
    hero.m_nLevel = level;
    return hero;
}

class WizardSaves : public StartFixture
{
protected:
    ~WizardSaves() override
    {
        // The hero and load dialogs hand the page to the front end as its screen.
        CloseCurrentScreenWindow();
        SetTranslationHook(nullptr);
        ResetTranslations();
    }
    // A network save of this computer, written as the game writes one, under the strategy saves' folder.
    CStr WriteSave(int32_t number, const CSavePlayersRecord& record)
    {
        const CStr name = InterfaceService().GetSaveFolderFor(255, 0) + StrFormat("%06d.sav", number);
        CSWDFile file(name, CStream::WriteCompressed);
        EXPECT_TRUE(file.IsOpen());
        const auto id = record.guid.ToBytes();
        WriteEntryHeader(file, id.data(), nullptr, SaveVersionWord, 1);
        WriteSaveHeader(file, record.description);
        WriteSavePlayersRecord(file, record);
        EXPECT_EQ(file.Close(), 1);
        return name;
    }
    // A set-up message arriving from a player, handed to its handler by the receive step.
    void Receive(PlayerId from, const std::vector<uint8_t>& bytes)
    {
        testsupport::ArriveAndReceive(*fake, m_buffers, from, bytes);
    }
    void OpenRolePlayingPage(bool host)
    {
        Mount();
        Start(host);
        ASSERT_EQ(Wizard::RegisterHandlers(), 15);
        OpenPage(host);
        Wizard::m_bRPG = 1;
    }

    std::deque<std::vector<uint8_t>> m_buffers;
};

// A save may be loaded when every used position is owned with that position by some player of the session, not
// necessarily the one who played it; only the first eight positions count.
TEST_F(WizardSaves, ASaveLoadsOnlyWhenEveryUsedPositionIsOwned)
{
    const CGuid save = TestGuid(700);
    const CGuid other = TestGuid(701);
    const struct
    {
        const char* name;
        uint32_t positions;
        std::vector<std::vector<SNetSaveRecord>> lists;
        int32_t loads;
    } cases[] = {
        {"both owned by two players", 0b11, {{{save, 0}}, {{save, 1}}}, 1},
        {"both owned by one player", 0b11, {{}, {{save, 1}, {save, 0}}}, 1},
        {"one position missing", 0b11, {{{save, 0}}}, 0},
        {"the other position of another save", 0b11, {{{save, 0}, {other, 1}}}, 0},
        {"another position of the save", 0b11, {{{save, 0}}, {{save, 2}}}, 0},
        {"positions past the eighth do not count", 0b1'0000'0001, {{{save, 0}}}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetSaveLists lists;
        for (size_t i = 0; i < c.lists.size(); ++i)
            lists[i] = c.lists[i];
        EXPECT_EQ(Wizard::CanLoadSave(SaveRecord(save, c.positions), lists), c.loads);
        EXPECT_EQ(Wizard::PlayerHasSave(save, 0, lists), 1);
    }
    CSavePlayersRecord single = SaveRecord(save, 0b1);
    single.network = 0;
    EXPECT_EQ(Wizard::CanLoadSave(single, {{{{save, 0}}}}), 0);
}

// The host page takes a save the session's players own and starts with it, announcing it; with Start Session hidden
// (someone not ready) only a save of one position can be chosen. Ids of no network save of this computer are not
// taken.
TEST_F(WizardSaves, TheHostChoosesASaveAndStartsWithIt)
{
    SelectLevel("Level", 1, 0b11);
    MountAll();
    Start(true);
    OpenPage(true);
    const CGuid pair = TestGuid(710);
    const CGuid single = TestGuid(711);
    const CStr written = WriteSave(1, SaveRecord(pair, 0b11, u"Two of us"));
    WriteSave(2, SaveRecord(single, 0b1, u"Alone"));
    CStr name;
    ASSERT_EQ(m_fs.GetNameByGuid(name, pair), written);
    const CGuid level = TestGuid(1);
    const struct
    {
        const char* name;
        CGuid save;
        bool startShown;
        std::vector<SNetSaveRecord> owned;
        int32_t taken;
    } cases[] = {
        {"two positions owned", pair, true, {{pair, 0}, {pair, 1}}, 1},
        {"two positions, start hidden", pair, false, {{pair, 0}, {pair, 1}}, 0},
        {"one position, start hidden", single, false, {{single, 0}}, 1},
        {"two positions, one owned", pair, true, {{pair, 0}}, 0},
        {"a level's id", level, true, {{level, 0}}, 0},
        {"nothing chosen", CGuid(), true, {}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Wizard::m_aSaveLists = {};
        Wizard::m_aSaveLists[static_cast<size_t>(Player(IdMe))] = c.owned;
        page->GetControl(Wizard::IdStartSession)->Show(c.startShown ? 5 : 0);
        const size_t from = SendCount();
        EXPECT_EQ(Wizard::ChooseSave(c.save), c.taken);
        const bool started = c.taken != 0 && c.save.IsSet();
        EXPECT_EQ(Wizard::m_guidLoadSave, started ? c.save : CGuid());
        EXPECT_EQ(Wizard::m_pStartTask != nullptr, started);
        const auto announced = Sent(wizardmsg::SaveChoice, from);
        ASSERT_EQ(announced.size(), started ? 1u : 0u);
        if (started)
        {
            const auto choice = wizardmsg::ReadSaveChoice(announced[0].second.data(), announced[0].second.size());
            ASSERT_TRUE(choice.has_value());
            EXPECT_EQ(choice->save, c.save);
            EXPECT_EQ(choice->name, c.save == pair ? u"Two of us" : u"Alone");
        }
        if (Wizard::m_pStartTask != nullptr)
            CDPNetBase::RemoveTask(Wizard::m_pStartTask.Get());
        Wizard::m_pStartTask = nullptr;
        Wizard::m_dwFlags &= ~Wizard::FlagStarting;
        Wizard::m_guidLoadSave = CGuid();
    }
    // Load on the page: the load dialog of network saves over the hidden page; Back gives the page back with no
    // save chosen.
    ASSERT_EQ(Wizard::RegisterHandlers(), 15);
    EXPECT_EQ(Wizard::HostPageProc(page.Get(), Wizard::PageActivated, Wizard::IdLoad, 0), 0);
    CRefCountedPtr<CSaveLoadDialog> load(dynamic_cast<CSaveLoadDialog*>(GetCurrentScreenWindow()));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->network, 1);
    EXPECT_EQ(page->GetVisualState(), -1);
    load->SendMessage(IfEventActivated, SaveLoadControl::Cancel, 0);
    EXPECT_EQ(GetCurrentScreenWindow(), page.Get());
    EXPECT_EQ(Wizard::m_guidLoadSave, CGuid());
    EXPECT_EQ(page->GetVisualState() != -1, true);
}

// Each peer's list of its network saves: a client's own reaches the host under the client; a client's list naming
// another player is dropped, the host's copies may name any present player; a list of more than 4096 records is not
// taken. A computer sends the saves of its own network folder.
TEST_F(WizardSaves, SaveListsAreFiledUnderTheirOwnPlayer)
{
    Mount();
    Start(true);
    ASSERT_EQ(Wizard::RegisterHandlers(), 15);
    const CGuid save = TestGuid(720);
    const std::vector<uint8_t> one = wizardmsg::DeflateSaveList({{save, 1}});
    const auto listOf = [](PlayerId id)
    {
        return Wizard::m_aSaveLists[static_cast<size_t>(Player(id))];
    };
    Receive(IdOther, wizardmsg::WriteBodyMessage(wizardmsg::SaveList, {IdOther, one}));
    ASSERT_EQ(listOf(IdOther).size(), 1u);
    EXPECT_EQ(listOf(IdOther)[0].id, save);
    EXPECT_EQ(listOf(IdOther)[0].nPosition, 1);
    // Other names Host's list: dropped.
    Receive(IdOther, wizardmsg::WriteBodyMessage(wizardmsg::SaveList, {IdHost, one}));
    EXPECT_TRUE(listOf(IdHost).empty());

    std::vector<wizardmsg::SSaveRecordBytes> many(4097, {save, 0});
    Receive(IdHost, wizardmsg::WriteBodyMessage(wizardmsg::SaveList, {IdHost, wizardmsg::DeflateSaveList(many)}));
    EXPECT_TRUE(listOf(IdHost).empty());
    many.resize(4096);
    Receive(IdHost, wizardmsg::WriteBodyMessage(wizardmsg::SaveList, {IdHost, wizardmsg::DeflateSaveList(many)}));
    EXPECT_EQ(listOf(IdHost).size(), 4096u);

    // This computer's own list goes to everyone while it hosts.
    WriteSave(3, SaveRecord(save, 0b1));
    const size_t from = SendCount();
    Wizard::SendSaveList();
    const auto sent = Sent(wizardmsg::SaveList, from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, platform::net::AllPlayers);
    const auto body = wizardmsg::ReadBodyMessage(wizardmsg::SaveList, sent[0].second.data(), sent[0].second.size());
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->dpnid, IdMe);
    const std::vector<uint8_t> inflated = wizardmsg::InflateBody(body->body.data(), body->body.size());
    wizardmsg::CListReader reader(inflated.data(), inflated.size());
    const auto records = reader.ReadSaveRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, save);
}

// The host's announced save is this computer's only when its own network save names that id; any other file under
// the id counts as missing. The announced name is cut.
TEST_F(WizardSaves, AnAnnouncedSaveIsOnlyAnOwnNetworkSave)
{
    SelectLevel("Level", 1, 0b11);
    Mount();
    Start(false);
    ASSERT_EQ(Wizard::RegisterHandlers(), 15);
    const CGuid own = TestGuid(730);
    WriteSave(4, SaveRecord(own, 0b11));
    const std::u16string longName(300, u'x');
    const struct
    {
        const char* name;
        CGuid save;
        int32_t missing;
    } cases[] = {{"own save", own, 0}, {"a level file", TestGuid(1), 1}, {"unknown", TestGuid(731), 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Wizard::m_bSaveMissing = 0;
        Receive(IdHost, wizardmsg::WriteSaveChoice({IdHost, c.save, longName}));
        EXPECT_EQ(Wizard::m_guidLoadSave, c.save);
        EXPECT_EQ(Wizard::m_bSaveMissing, c.missing);
        EXPECT_EQ(Wizard::m_strLoadSaveName.GetLength(), Wizard::MaxSaveNameLength);
    }
}

// Heroes: choosing the hero of the own slot again sends nothing unless forced; another one goes to the host; a number
// outside the profile's heroes sends nothing.
TEST_F(WizardSaves, AHeroIsSentOnlyWhenItChangesOrWhenForced)
{
    HeroProfile profile;
    profile.heroes = {Hero(u"Ada"), Hero(u"Bo")};
    TServiceInstall<CInterfaceService> install(&profile);
    OpenRolePlayingPage(false);
    Seat(0, IdMe, 1);
    const struct
    {
        int32_t hero;
        int32_t force;
        int32_t answer;
        const char16_t* sent;
    } cases[] = {{1, 0, 1, nullptr}, {1, 1, 1, u"Bo"}, {0, 0, 1, u"Ada"}, {2, 1, 0, nullptr}, {-1, 1, 0, nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hero * 2 + c.force);
        const size_t from = SendCount();
        EXPECT_EQ(Wizard::SendHero(c.hero, c.force), c.answer);
        const auto sent = Sent(wizardmsg::RPGCharacter, from);
        ASSERT_EQ(sent.size(), c.sent != nullptr ? 1u : 0u);
        if (c.sent == nullptr)
            continue;
        EXPECT_EQ(sent[0].first, IdHost);
        const auto body =
            wizardmsg::ReadBodyMessage(wizardmsg::RPGCharacter, sent[0].second.data(), sent[0].second.size());
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->dpnid, IdMe);
        const std::vector<uint8_t> inflated = wizardmsg::InflateBody(body->body.data(), body->body.size());
        COwnedMemoryStream stream(inflated.data(), inflated.size());
        stream.OpenRead();
        CRPGCharacterData read;
        read.Read(stream);
        EXPECT_EQ(read.m_sName, CWStr(c.sent));
    }
}

// A hero type with three experience levels (0, 100 and 300).
constexpr const char* SavesHeroTypes = R"(
category type 5
record "Hero" size 181 @0 0x4300111 @1 "Long" @151 "Lvl0"
category type 8
record "Lvl0" size 4 0 0 0 0
record "Lvl1" size 4 100 2 1 0
record "Lvl2" size 4 300 2 1 0
)";

// Beside every slot of a human with a hero: the hero's name as typed, its level and its points against the next
// level's, the last level's from the top level on. A slot without a hero has no information.
TEST_F(WizardSaves, HeroInformationShowsTheNextLevelsPoints)
{
    partest::LoadText(SavesHeroTypes);
    ASSERT_EQ(testsupport::LoadTranslationTexts(
                  {{"translateUnitTowerExpLevelFormat", u"L%d"}, {"translateUnitTowerExpPointsFormat", u"%d/%d"}},
                  "heroes.lan"),
              1);
    SetTranslationHook(&TranslateToStr);
    OpenRolePlayingPage(true);
    Seat(0, IdOther);
    Wizard::SSlot& slot = Slot(0);
    ASSERT_NE(slot.pRaceCombo, nullptr);
    const struct
    {
        int32_t level;
        const char* text;
    } cases[] = {
        {0, "<<>b>Ada\nL0\n0/100"}, {1, "<<>b>Ada\nL1\n0/300"}, {2, "<<>b>Ada\nL2\n0/300"}, {7, "<<>b>Ada\nL7\n0/300"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        Wizard::m_aHeroes[static_cast<size_t>(Player(IdOther))] = Hero(u"<b>Ada", FindRecordByName("Hero"), c.level);
        Wizard::UpdateHeroInfo(slot);
        const auto* info = dynamic_cast<const CTextWindow*>(slot.pHeroInfo.Get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(std::string(info->GetText().ToStr().c_str()), c.text);
    }
    Wizard::m_aHeroes[static_cast<size_t>(Player(IdOther))] = CRPGCharacterData();
    Wizard::UpdateHeroInfo(slot);
    EXPECT_EQ(slot.pHeroInfo, nullptr);
}

// The hero dialog over a ready client takes the ready state back while it is open and gives it again when it ends.
TEST_F(WizardSaves, TheHeroDialogTakesTheReadyStateBackWhileItIsOpen)
{
    HeroProfile profile;
    profile.heroes = {Hero(u"Ada")};
    TServiceInstall<CInterfaceService> install(&profile);
    OpenRolePlayingPage(false);
    Seat(0, IdMe);
    auto* ready = dynamic_cast<CIfButton*>(page->GetControl(Wizard::IdReadyBox));
    ASSERT_NE(ready, nullptr);
    ready->SetCheck(1);
    page->Open([](CIfDialog* dialog, int32_t event, int32_t first, int32_t second)
               { return Wizard::ClientPageProc(dialog, event, first, second); },
               0, 0, 0);
    const size_t from = SendCount();
    Wizard::OpenHeroDialog(0);
    std::vector<uint32_t> states;
    for (const auto& [to, bytes] : Sent(wizardmsg::ClientReady, from))
        states.push_back(wizardmsg::ReadClientReady(bytes.data(), bytes.size())->ready);
    EXPECT_EQ(states, (std::vector<uint32_t>{0, 1}));
    EXPECT_NE(ready->GetCheck(), 0);
    EXPECT_EQ(Wizard::m_bReenableReady, 0);
}

} // namespace wizardsavestest
