// The controller's game dialogs (which opens when, and how the current one is closed), the check before an attack or
// magic goes out, the observer's end of the game and the host's and peers' part in players joining a running game.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "core/Utf8Text.h"
#include "lobby/services/LobbyCommandText.h"
#include "lobby/services/LobbyServices.h"
#include "objects/CCommand.h"
#include "objects/CRPGCharacterData.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/LocalPlayerPackets.h"
#include "script/mission/CAIW.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TranslationTexts.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace localplayerdialogs
{

// Drives a CLocalPlayer through its dialog, command, observer and joining calls and checks what
// reaches the services around it. Fake interface, network session and lobby classes record each
// call in plain lists, and the tests compare those lists with what they expect. The fixture loads
// the types below, builds one world with an own human player and a computer foe, and attaches the
// controller to the own player. The interface fake is installed for every fixture test, while
// session and lobby fakes are installed only by the tests that need them. Many tests run a table
// of cases through one fixture, so they clear the recorded lists between cases.
constexpr const char* kDialogTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "M1" @23 100 @99 8 @109 "Anim"
record "Hero" size 181 @0 0x4300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Fight"
record "Anim" size 1
record "Fight" size 260 @19 1 @20 1
record "Tower" size 135 @0 0x10111 @1 "M1" @23 100 @92 5
)";

// These numbers are player slots and also bit positions in player masks: slot 2 is bit 4 and slot
// 3 is bit 8. Tests that need more humans use slots 5 and 6, which stay clear of these three.
constexpr int32_t kOwn = 2;
constexpr int32_t kAlly = 3;
constexpr int32_t kFoe = 4;

using UI = CInterfaceService;

// The interface as the controller sees it: the current dialog it opened (shown until closed), the messages, the
// question boxes and the objectives button.
class FakeDialogs : public CInterfaceService
{
public:
    // Only a join status dialog is written to the log, because that test checks its order against
    // the clients added and removed. The others are checked through the opened list.
    void OpenGameDialog(const SGameDialog& dialog) override
    {
        current = dialog;
        visible = true;
        opened.push_back(dialog.resource);
        if (dialog.kind == DialogKindJoinStatus)
            log.push_back("status");
    }
    // Kind 0 with an empty opened list is answered as -1, meaning that no dialog is current. A
    // test that clears opened by hand therefore also changes this answer for a dialog of kind 0.
    int32_t GetCurrentDialogKind() override { return current.kind == 0 && opened.empty() ? -1 : current.kind; }
    bool IsCurrentDialogVisible() override { return visible; }
    bool IsGameDialogShown() override { return visible; }
    // The argument decides the word in the log, so a test can tell a real close from a mere
    // release. Emptying opened here means that after a close the list holds only dialogs opened
    // since.
    void ReleaseCurrentDialog(int32_t close) override
    {
        log.push_back(close != 0 ? "close" : "release");
        visible = false;
        opened.clear();
        current = SGameDialog();
    }
    int32_t GetMissionFlags(const CW*) override { return missionFlags; }
    uint32_t GetInterfaceFlags() override { return interfaceFlags; }
    void ClearInterfaceFlags(uint32_t bits) override { interfaceFlags &= ~bits; }
    // Hands back the former state and clears it in one step, so a second call answers false until
    // a test sets blinking again.
    bool StopObjectivesBlinking() override
    {
        log.push_back("stop blinking");
        return std::exchange(blinking, false);
    }
    // An empty text is not recorded, so wiping the message line does not count as a message. Texts
    // that are kept share one list with ShowScreenMessage, and tests cannot tell the two ways
    // apart.
    int32_t SetMessageText(int32_t, const CWStr& text) override
    {
        if (!text.IsEmpty())
            messages.push_back(Utf16ToUtf8(text.c_str()));
        return 16;
    }
    void ShowScreenMessage(const CWStr& text) override { messages.push_back(Utf16ToUtf8(text.c_str())); }
    void ShowGameEndMessageBox(const CWStr& text) override { endMessages.push_back(Utf16ToUtf8(text.c_str())); }
    // Keeps the callback so that a test can press a button itself by calling answer. The handle is
    // the fixed 7 that IsQuestionBoxOpen expects, and any other handle is reported as closed.
    int32_t OpenQuestionBox(const CWStr& text, void (*onButton)(int32_t)) override
    {
        questions.push_back(Utf16ToUtf8(text.c_str()));
        answer = onButton;
        questionOpen = true;
        return 7;
    }
    bool IsQuestionBoxOpen(int32_t handle) override { return handle == 7 && questionOpen; }
    // Ignores the handle, so a test that wants to know which request closed the box must look at
    // questionOpen after each single step.
    void CloseQuestionBox(int32_t) override
    {
        log.push_back("question closed");
        questionOpen = false;
    }
    void AddJoinStatusClient(const CWStr& name, uint32_t id) override
    {
        log.push_back("add " + Utf16ToUtf8(name.c_str()) + " " + std::to_string(id));
    }
    void RemoveJoinStatusClient(uint32_t id) override { log.push_back("remove " + std::to_string(id)); }
    int32_t GetRPGCharacterCount() override { return static_cast<int32_t>(characters.size()); }
    // Returns null outside the list. The pointer leads into the vector, so it holds only until a
    // test adds or removes a character.
    const CRPGCharacterData* GetRPGCharacter(int32_t index) override
    {
        return index >= 0 && index < GetRPGCharacterCount() ? &characters[static_cast<size_t>(index)] : nullptr;
    }

    SGameDialog current;
    bool visible = false;
    // Dialog resources in the order they opened, since the last release or the last clear by a
    // test.
    std::vector<int32_t> opened;
    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::vector<std::string> endMessages;
    std::vector<std::string> questions;
    void (*answer)(int32_t) = nullptr;
    bool questionOpen = false;
    std::vector<CRPGCharacterData> characters;
    int32_t missionFlags = 0;
    uint32_t interfaceFlags = 0;
    bool blinking = false;
};

// A network session that sends nothing: it keeps a copy of each packet and each join answer. It
// starts connected and not as host, and tests change flags and host directly.
class FakeSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return flags; }
    bool IsHost() override { return host; }
    // Copies the bytes, so a test can read the packet after the sender's buffer is gone. The first
    // byte is the packet kind, and the tests read further fields at fixed offsets.
    int32_t SendGameStreamData(const void* data, int32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.emplace_back(bytes, bytes + size);
        return 1;
    }
    void AnswerJoinRequest(uint32_t id, int32_t accept) override { answers.emplace_back(id, accept); }

    uint32_t flags = CNetSession::SESSION_CONNECTED;
    bool host = false;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::pair<uint32_t, int32_t>> answers;
};

// Reports a lobby game as running at all times, so a line that is missing from the list was held
// back by the code under test and not by the lobby state.
class FakeLobby : public CLobbyService
{
public:
    int32_t IsLobbyGameSet() override { return 1; }
    int32_t SendLobbyLine(const CStr& line) override
    {
        lines.emplace_back(line.c_str());
        return 1;
    }
    std::vector<std::string> lines;
};

// A unit whose attack test answers what the test sets.
class Fighter : public CMoveable
{
public:
    int32_t AttackScoreAgainst(CGeneric*, int32_t) const override { return score; }
    // Zero, the starting value, stands for a unit that cannot attack. The tests use 3 and 5 as
    // scores of units that can.
    int32_t score = 0;
};

class LocalPlayerDialogs : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(kDialogTypes);
        // The hook is global, so the previous one is saved before it is replaced and put back in
        // TearDown. Otherwise later tests would translate through this one.
        m_previousHook = GetTranslationHook();
        SetTranslationHook(&TranslateToStr);
        // The %s is filled with a player name, so slot 6 named Ada gives "Ada has joined".
        testsupport::LoadTranslationTexts({{"translateCantMakeAttack", u"No one can attack that"},
                                           {"translateObserverEndOfGame", u"The game is over"},
                                           {"translateDefeatMessage", u"Defeated"},
                                           {"translateDynamicConnectionRequestMessage", u"%s asks to join"},
                                           {"translateDynamicConnectionMessageJoinReady", u"%s has joined"}});
        m_world = AddWorld(0);
        m_own = AddPlayer(kOwn, CGamePlayer::ControlHuman, 0);
        m_foe = AddPlayer(kFoe, CGamePlayer::ControlComputer, 0);
        m_controller.SetPlayer(m_own, kOwn);
    }
    void TearDown() override
    {
        // The order matters: the controller lets go of its player and its selections in every
        // world first, and only then are the objects released that those selections could name.
        m_controller.SetPlayer(nullptr, -1);
        for (int32_t w = 0; w < CLocalPlayer::Worlds; ++w)
            m_controller.ClearSelection(w);
        for (CMapObject* object : m_objects)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        ResetTranslations();
        SetTranslationHook(m_previousHook);
        ObjectFixture::TearDown();
    }
    template <class T>
    T* Place(const char* type, CPlayer* player, int32_t x, int32_t y)
    {
        auto* object = new T();
        EXPECT_EQ(object->InitFromType(FindRecordByName(type)), 1);
        object->SetPlayer(player);
        // The qualified call runs the CMapObject version even if T has its own, so a tower and a
        // unit can be placed in the same cell, as the tower test does.
        object->CMapObject::CreatePos(x, y, 0, 0, 0, 0);
        m_objects.push_back(object);
        return object;
    }
    // Makes the object the only one selected in world 0. Objects added afterwards with
    // AddToSelection come behind it, which matters where the first selected object decides.
    void Select(CGeneric* object)
    {
        m_controller.ClearSelection(0);
        m_controller.AddToSelection(object, 0, 0);
    }
    // The commands queued at the own side, by number.
    std::vector<int32_t> Queued() const
    {
        std::vector<int32_t> numbers;
        for (int32_t i = 0; i < m_own->m_aQueue.GetSize(); ++i)
            numbers.push_back(m_own->m_aQueue[i].command->m_nCom);
        return numbers;
    }

    FakeDialogs m_ui;
    // Members are built in this order and destroyed in reverse, so the fake interface is in place
    // before the controller is constructed and until after it is destroyed. Keep it between m_ui
    // and m_controller.
    TServiceInstall<CInterfaceService> m_installUi{&m_ui};
    CLocalPlayer m_controller;
    CW* m_world = nullptr;
    CPlayer* m_own = nullptr;
    CPlayer* m_foe = nullptr;
    std::vector<CMapObject*> m_objects;
    TranslationHook m_previousHook = nullptr;
};

TEST_F(LocalPlayerDialogs, TheCharacterPromptsStayUnlessTheCloseIsForced)
{
    m_controller.ShowRecreateRPGCharacterDialog();
    ASSERT_EQ(m_ui.current.kind, UI::DialogKindRecreateCharacter);
    EXPECT_EQ(m_ui.current.resource, UI::DialogRecreateCharacter);
    // A second prompt does not replace the first, nor does a close without force end it.
    m_controller.ShowRecreateRPGCharacterDialog();
    m_controller.CloseGameDialog(0);
    EXPECT_TRUE(m_ui.visible);
    EXPECT_EQ(m_ui.log, std::vector<std::string>{});
    m_controller.CloseGameDialog(1);
    EXPECT_FALSE(m_ui.visible);
    EXPECT_EQ(m_ui.log, std::vector<std::string>{"close"});

    // Any other dialog goes with a plain close, and the prompt closes a dialog that shows.
    m_controller.ShowGoalsDialog(0);
    m_controller.CloseGameDialog(0);
    m_controller.ShowGoalsDialog(0);
    // The second goals dialog still shows at this point, so the prompt has to close it before it
    // can open.
    m_controller.ShowRecreateRPGCharacterDialog();
    // The three entries are the forced close of the first prompt, the plain close of the first
    // goals dialog, and the close of the second goals dialog by the new prompt.
    EXPECT_EQ(m_ui.log, (std::vector<std::string>{"close", "close", "close"}));
    EXPECT_EQ(m_ui.current.kind, UI::DialogKindRecreateCharacter);
}

TEST_F(LocalPlayerDialogs, TheGameMenuFollowsTheKindOfGame)
{
    struct Case
    {
        const char* what;
        int32_t state;
        int32_t campaign;
        int32_t networkSaving;
        int32_t menu;
    };
    // The game state is looked at before the campaign kind: the editor case has campaign kind 11
    // like the campaign case before it, yet expects menu 126 and not 8192. The saving switch only
    // makes a difference in the network rows, 8197 against 8194.
    const Case cases[] = {
        {"a game on this machine", GameStateSingle, -1, 1, 8193},
        {"a network game that saves", GameStateNetwork, -1, 1, 8197},
        {"a network game that does not", GameStateNetwork, -1, 0, 8194},
        {"a campaign of file group 11", GameStateCampaign, 11, 1, 8192},
        {"a campaign of file group 12", GameStateCampaign, 12, 1, 8195},
        {"the level editor", GameStateEditor, 11, 1, 126},
    };
    FakeSession session;
    TServiceInstall<CNetSession> install(&session);
    for (const Case& c : cases)
    {
        g_nGameState = c.state;
        // Only the network case reports a connected session, so the session flags and the game
        // state agree in every row.
        session.flags = c.state == GameStateNetwork ? uint32_t{CNetSession::SESSION_CONNECTED} : 0u;
        CGame::SetCampaignKind(c.campaign);
        GameSwitches().networkSaving = c.networkSaving;
        m_controller.ShowGameMenu();
        EXPECT_EQ(m_ui.opened, std::vector<int32_t>{c.menu}) << c.what;
        EXPECT_EQ(m_ui.current.argument, 0) << c.what;
        // While a dialog shows, the menu key does nothing.
        m_controller.ShowGameMenu();
        EXPECT_EQ(m_ui.opened.size(), 1u) << c.what;
        m_ui.ReleaseCurrentDialog(1);
    }
    GameSwitches().networkSaving = 1;
    // The interface's flag opens the next menu in its second state, once.
    m_ui.interfaceFlags = 0x4000;
    m_controller.ShowGameMenu();
    // The argument is 2 here against 0 in all the cases above, and the flag must be used up, or
    // every later menu would open in that state too.
    EXPECT_EQ(m_ui.current.argument, 2);
    EXPECT_EQ(m_ui.interfaceFlags, 0u);
}

TEST_F(LocalPlayerDialogs, TheSkillsKeyOpensTheCharactersScreenOnce)
{
    auto* hero = Place<CRPGUnit>("Hero", m_own, 10, 10);
    Select(hero);
    hero->SetFlagBits(0x10000);
    m_controller.ShowSkillsDialog();
    EXPECT_EQ(m_ui.opened, std::vector<int32_t>{UI::DialogSkills});
    EXPECT_EQ(m_ui.current.subject, hero);
    // The new-skill-points mark goes once the screen opened.
    EXPECT_EQ(hero->GetFlags() & 0x10000, 0u);
    // Both calls come while the skills screen shows, so neither may open anything, not even the
    // other character screen.
    m_controller.ShowSkillsDialog();
    m_controller.ShowInventoryDialog();
    EXPECT_EQ(m_ui.opened, std::vector<int32_t>{UI::DialogSkills});

    // A plain unit has no such screens.
    m_ui.ReleaseCurrentDialog(1);
    // The skills screen has been released, so this time nothing but the kind of the selected unit
    // can keep the inventory from opening.
    Select(Place<CMoveable>("Soldier", m_own, 12, 10));
    m_controller.ShowInventoryDialog();
    EXPECT_EQ(m_ui.opened, std::vector<int32_t>{});
}

TEST_F(LocalPlayerDialogs, TheBriefingKeyWithNothingToShowOnlyStopsTheBlinking)
{
    m_ui.blinking = true;
    // Starts on a tab other than goals, so the return to tab 0 checked below can only come from
    // the call.
    m_controller.m_nDialogTab = 2;
    m_controller.ShowMissionDialogs();
    EXPECT_EQ(m_ui.log, std::vector<std::string>{"stop blinking"});
    EXPECT_EQ(m_ui.opened, std::vector<int32_t>{});
    // New goals bring the goals tab back first.
    EXPECT_EQ(m_controller.m_nDialogTab, 0);

    // An observer, or a mission that has no such dialogs, does not even stop it.
    m_ui.log.clear();
    m_controller.m_bObserver = 1;
    m_controller.ShowMissionDialogs();
    // Resets the observer mark so that the next call is stopped by the mission flag 0x1000 alone.
    m_controller.m_bObserver = 0;
    m_ui.missionFlags = 0x1000;
    m_controller.ShowMissionDialogs();
    EXPECT_EQ(m_ui.log, std::vector<std::string>{});
}

TEST_F(LocalPlayerDialogs, TheBriefingKeyOpensTheLastTabOrTheNextThatHasSomething)
{
    CAIW* mission = m_world->m_script;
    ASSERT_NE(mission, nullptr);
    struct Case
    {
        int32_t tab;
        bool goals;
        bool talks;
        bool texts;
        int32_t opened; // 0: nothing
        int32_t tabAfter;
    };
    // Tab 0 is goals, 1 is talks and 2 is texts. The search starts at the remembered tab and wraps
    // around: with tab 2 and only talks present, texts and goals are both empty, so it ends at tab
    // 1. Tab 3 is outside this circle, so nothing opens and the tab stays, though all three have
    // content.
    const Case cases[] = {
        {0, true, true, true, UI::DialogGoals, 0},   {0, false, true, true, UI::DialogTalkDialogs, 1},
        {1, true, false, true, UI::DialogTexts, 2},  {1, true, false, false, UI::DialogGoals, 0},
        {2, true, true, false, UI::DialogGoals, 0},  {2, false, true, false, UI::DialogTalkDialogs, 1},
        {2, false, false, true, UI::DialogTexts, 2}, {3, true, true, true, 0, 3},
    };
    for (const Case& c : cases)
    {
        // Each list is emptied or filled again for each case, because the player and the mission
        // are shared by the whole table. The blinking mark stays off here, so the tab is not set
        // back to goals before the search.
        m_own->m_aGoals.SetSize(c.goals ? 1 : 0, -1, 1);
        if (c.goals)
            m_own->m_aGoals[0].enabled = 1;
        mission->m_aSaveTalkDialogs.SetSize(0, -1, 1);
        if (c.talks)
            mission->m_aSaveTalkDialogs.Add(CGuid());
        mission->m_aDialogsTexts.SetSize(0, -1, 1);
        if (c.texts)
            mission->m_aDialogsTexts.Add(CWStr(u"A text"));
        m_controller.m_nDialogTab = c.tab;
        m_ui.opened.clear();
        m_controller.ShowMissionDialogs();
        const std::string what = "tab " + std::to_string(c.tab) + (c.goals ? " goals" : "") +
                                 (c.talks ? " talks" : "") + (c.texts ? " texts" : "");
        EXPECT_EQ(m_ui.opened, c.opened != 0 ? std::vector<int32_t>{c.opened} : std::vector<int32_t>{}) << what;
        EXPECT_EQ(m_controller.m_nDialogTab, c.tabAfter) << what;
        if (c.opened != 0)
        {
            // Opened by the key.
            EXPECT_EQ(m_ui.current.argument, 1) << what;
        }
        m_ui.ReleaseCurrentDialog(0);
    }
    m_own->m_aGoals.SetSize(0, -1, 1);
    mission->m_aSaveTalkDialogs.SetSize(0, -1, 1);
    mission->m_aDialogsTexts.SetSize(0, -1, 1);
}

TEST_F(LocalPlayerDialogs, GivingUnitsNeedsAnOwnUnitFirstAndAnAllyInPlay)
{
    CPlayer* ally = AddPlayer(kAlly, CGamePlayer::ControlComputer, 0);
    // MakeAlly takes a mask and not a slot number, so slot 3 is passed as 8.
    m_own->GetGamePlayer()->MakeAlly(static_cast<uint16_t>(1u << kAlly));
    auto* tower = Place<CBuilding>("Tower", m_own, 20, 20);
    auto* soldier = Place<CMoveable>("Soldier", m_own, 10, 10);
    struct Case
    {
        const char* what;
        CGeneric* selected;
        bool allyInPlay;
        int32_t missionFlags;
        bool opens;
    };
    // Every row after the first changes one condition of the row that opens the dialog, so a
    // failure points at that condition.
    const Case cases[] = {
        {"an own unit", soldier, true, 0, true},
        {"a building", tower, true, 0, false},
        {"nothing", nullptr, true, 0, false},
        {"no ally in play", soldier, false, 0, false},
        {"the mission forbids it", soldier, true, 0x4, false},
    };
    for (const Case& c : cases)
    {
        m_controller.ClearSelection(0);
        if (c.selected != nullptr)
            Select(c.selected);
        // Changes just the in-game bit and keeps the other state bits of the ally's AI player.
        ally->GetAI()->m_dwState = c.allyInPlay ? (ally->GetAI()->m_dwState | CAIPlayer::StateInGame)
                                                : (ally->GetAI()->m_dwState & ~CAIPlayer::StateInGame);
        m_ui.missionFlags = c.missionFlags;
        m_ui.opened.clear();
        m_controller.ShowGiveUnitsDialog();
        EXPECT_EQ(m_ui.opened, c.opens ? std::vector<int32_t>{UI::DialogGive} : std::vector<int32_t>{}) << c.what;
        if (c.opens)
        {
            EXPECT_EQ(m_ui.current.argument, 0) << c.what;
        }
        m_ui.ReleaseCurrentDialog(0);
    }
}

TEST_F(LocalPlayerDialogs, QuickSavingInANetworkGameFollowsItsSavingSwitch)
{
    FakeSession session;
    TServiceInstall<CNetSession> install(&session);
    g_nGameState = GameStateNetwork;
    GameSwitches().networkSaving = 0;
    m_controller.QuickSave();
    EXPECT_TRUE(session.sent.empty());
    GameSwitches().networkSaving = 1;
    m_controller.QuickSave();
    // Stops the test when nothing was sent, since the next lines index the first packet. The one
    // packet also shows that the call with saving switched off sent nothing.
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0][0], netpacket::SaveGamePacket);
    // Kind 1: a quick save on every peer.
    EXPECT_EQ(netpacket::GetU32(session.sent[0].data() + 28), 1u);
}

TEST_F(LocalPlayerDialogs, AnAttackNobodyCanMakeIsToldOnceAndStillSent)
{
    auto* fighter = Place<Fighter>("Soldier", m_own, 10, 10);
    auto* other = Place<Fighter>("Soldier", m_own, 11, 10);
    auto* target = Place<CMoveable>("Soldier", m_foe, 30, 30);
    Select(fighter);
    m_controller.AddToSelection(other, 0, 0);
    // Makes a new command for each attack and drops the test's own reference after sending. Queued
    // reads the command numbers later, so it relies on the queue keeping its commands alive.
    auto attack = [&]
    {
        auto* command = new CCommand(12);
        command->SetTarget(target);
        m_controller.SendCommand(command, nullptr);
        command->Release();
    };
    attack();
    EXPECT_EQ(m_ui.messages, std::vector<std::string>{"No one can attack that"});
    EXPECT_EQ(Queued(), std::vector<int32_t>{12});

    // The second selected unit can: nothing is told.
    m_ui.messages.clear();
    // One able unit is enough: the first selected fighter still scores 0, but the second now
    // scores 5, so no message is expected.
    other->score = 5;
    attack();
    EXPECT_EQ(m_ui.messages, std::vector<std::string>{});
    EXPECT_EQ(Queued(), (std::vector<int32_t>{12, 12}));
    // Other commands are not tested; a magic on an object without a target cannot be cast.
    auto* move = new CCommand(7);
    // This passes with no object named, while both selected units are still there, because command
    // 7 is not put to the attack test.
    EXPECT_EQ(m_controller.CheckCommandBeforeSend(move, nullptr), 1);
    move->Release();
    auto* magic = new CCommand(52);
    // The unit still scores 5 from above, so the refusal comes from the missing target and not
    // from a unit that cannot fight.
    EXPECT_EQ(m_controller.CanObjectExecute(other, magic), 0);
    magic->Release();
}

TEST_F(LocalPlayerDialogs, ATowerIsTestedByTheUnitInIt)
{
    auto* tower = Place<CBuilding>("Tower", m_own, 20, 20);
    auto* guard = Place<Fighter>("Soldier", m_own, 20, 20);
    auto* target = Place<CMoveable>("Soldier", m_foe, 30, 30);
    tower->SetTowerUnit(guard);
    auto* command = new CCommand(12);
    command->SetTarget(target);
    for (int32_t score : {0, 3})
    {
        guard->score = score;
        EXPECT_EQ(m_controller.CanObjectExecute(tower, command), score > 0 ? 1 : 0);
        // Nothing is selected in this test, so the answer must come from the tower passed in, and
        // through it from the guard: 0 for a score of 0, 1 for a score of 3.
        EXPECT_EQ(m_controller.CheckCommandBeforeSend(command, tower), score > 0 ? 1 : 0);
    }
    command->Release();
    // Takes the guard out before TearDown, which releases the tower first because it was placed
    // first.
    tower->SetTowerUnit(nullptr);
}

TEST_F(LocalPlayerDialogs, AnObserversGameEndsWhenNoOtherHumanIsLeft)
{
    CPlayer* human = AddPlayer(5, CGamePlayer::ControlHuman, 0);
    m_controller.m_bObserver = 1;
    auto setInGame = [](CPlayer* player, bool inGame)
    {
        // The reference lets the helper switch one bit in place and leave the rest of the state as
        // it was.
        uint32_t& state = player->GetAI()->m_dwState;
        state = inGame ? (state | CAIPlayer::StateInGame) : (state & ~CAIPlayer::StateInGame);
    };
    struct Case
    {
        const char* what;
        bool humanInPlay;
        bool computerWon;
        bool observer;
        bool ends;
    };
    // The controller's own player is human too but does not count as another human. A computer
    // victory ends the game even with a human still in play, and a player who is no observer gets
    // no message though no other human is left.
    const Case cases[] = {
        {"another human plays on", true, false, true, false},
        {"the last human opponent is defeated", false, false, true, true},
        {"a computer player has won", true, true, true, true},
        {"a player who is no observer", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        setInGame(human, c.humanInPlay);
        uint32_t& foeState = m_foe->GetAI()->m_dwState;
        foeState = c.computerWon ? (foeState | CAIPlayer::StateVictorious) : (foeState & ~CAIPlayer::StateVictorious);
        m_controller.m_bObserver = c.observer ? 1 : 0;
        m_ui.endMessages.clear();
        m_controller.OnGameEnd();
        EXPECT_EQ(m_ui.endMessages, c.ends ? std::vector<std::string>{"The game is over"} : std::vector<std::string>{})
            << c.what;
    }
    m_foe->GetAI()->m_dwState &= ~CAIPlayer::StateVictorious;
}

TEST_F(LocalPlayerDialogs, ADefeatOffersToWatchWhileAnotherHumanPlaysOnElseTheGameEnds)
{
    CPlayer* human = AddPlayer(5, CGamePlayer::ControlHuman, 0);
    for (const bool humanInPlay : {true, false})
    {
        uint32_t& state = human->GetAI()->m_dwState;
        state = humanInPlay ? (state | CAIPlayer::StateInGame) : (state & ~CAIPlayer::StateInGame);
        m_ui.opened.clear();
        m_ui.endMessages.clear();
        m_controller.SetDefeatPending();
        // Setting the defeat only marks it as pending; the next step shows it and clears the mark.
        m_controller.Step(0);
        EXPECT_EQ(m_controller.IsDefeatPending(), 0);
        EXPECT_EQ(m_ui.opened, humanInPlay ? std::vector<int32_t>{UI::DialogDefeat} : std::vector<int32_t>{})
            << humanInPlay;
        EXPECT_EQ(m_ui.endMessages, humanInPlay ? std::vector<std::string>{} : std::vector<std::string>{"Defeated"})
            << humanInPlay;
        // Shown once.
        m_controller.Step(0);
        // The two lists are added together, so a repeat of the dialog, a repeat of the message, or
        // one of each would make 2 and fail.
        EXPECT_LE(m_ui.opened.size() + m_ui.endMessages.size(), 1u);
    }
}

TEST_F(LocalPlayerDialogs, BecomingAnObserverSendsItsCommandPastTheObserverFilter)
{
    FakeSession session;
    TServiceInstall<CNetSession> install(&session);
    g_nGameState = GameStateNetwork;
    m_controller.BecomeObserver();
    EXPECT_EQ(m_controller.IsObserver(), 1);
    ASSERT_EQ(session.sent.size(), 1u);
    // The command number is a 16-bit value at byte 12 of the packet. The join test below reads it
    // at the same place.
    EXPECT_EQ(netpacket::GetU16(session.sent[0].data() + 12), 354u);
    // Afterwards an ordinary command of the observer does not go out.
    auto* command = new CCommand(7);
    m_controller.SendCommand(command, nullptr);
    command->Release();
    // The count stays at one, the packet with command 354. In a network game a command that passed
    // the filter would have added a second packet.
    EXPECT_EQ(session.sent.size(), 1u);
}

TEST_F(LocalPlayerDialogs, AJoinMaskSendsInitDataOnlyForTheOwnPlayerAlone)
{
    FakeSession session;
    TServiceInstall<CNetSession> install(&session);
    g_nGameState = GameStateNetwork;
    AddPlayer(6, CGamePlayer::ControlHuman, 0)->GetGamePlayer()->m_name = CWStr(u"Ada");
    struct Case
    {
        const char* what;
        uint32_t mask;
        bool initData;
        std::vector<std::string> messages;
    };
    // With slots 2 and 6 the masks are 4, 68 and 64. Only 4 brings the init data and only 64 the
    // message; 68 names this machine's player along with another and brings neither.
    const Case cases[] = {
        {"this machine's player alone", 1u << kOwn, true, {}},
        {"several players with this machine's", (1u << kOwn) | (1u << 6), false, {}},
        {"another player", 1u << 6, false, {"Ada has joined"}},
    };
    for (const Case& c : cases)
    {
        session.sent.clear();
        m_ui.messages.clear();
        m_controller.OnDynamicConnectionReady(c.mask);
        const bool sentInit = !session.sent.empty() && session.sent[0][0] == netpacket::InitDataPacket;
        EXPECT_EQ(sentInit, c.initData) << c.what;
        EXPECT_EQ(m_ui.messages, c.messages) << c.what;
        // Slot 6 is marked as joined whenever its bit is in the mask, also in the row with several
        // players where no message appears. It is reset after each case so that the next row shows
        // its own effect.
        EXPECT_EQ(m_controller.m_aSlotState[6].joined, (c.mask & (1u << 6)) != 0 ? 1 : 0) << c.what;
        m_controller.m_aSlotState[6].joined = 0;
    }
    // Only the host tells every peer with command 357.
    session.host = true;
    session.sent.clear();
    m_controller.OnDynamicConnectionReady(1u << 6);
    // The same mask sent no init data above, so with the host flag set the one packet expected
    // here is the command.
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(netpacket::GetU16(session.sent[0].data() + 12), 357u);
}

TEST_F(LocalPlayerDialogs, AJoinRequestShowsTheNameAsTypedAndTheAnswerGoesToTheNetwork)
{
    FakeSession session;
    TServiceInstall<CNetSession> install(&session);
    m_controller.ShowDynamicConnectionRequest(CWStr(u"<b>x"), 41);
    // The bracket shows as typed ("<<>" is the tag of one '<').
    EXPECT_EQ(m_ui.questions, std::vector<std::string>{"<<>b>x asks to join"});
    // While it is open a second request waits.
    m_controller.ShowDynamicConnectionRequest(CWStr(u"Bo"), 42);
    EXPECT_EQ(m_ui.questions.size(), 1u);
    ASSERT_NE(m_ui.answer, nullptr);
    // Button 6 counts as consent. The callback receives only the button, so the controller must
    // have kept the id of the open request; the answer is expected as 41 with 1.
    m_ui.answer(6);
    EXPECT_EQ(session.answers, (std::vector<std::pair<uint32_t, int32_t>>{{41, 1}}));

    // A request that ends closes its own question only.
    m_ui.questionOpen = false;
    // The fake now reports the box as closed, so the controller may ask again, this time for id
    // 42.
    m_controller.ShowDynamicConnectionRequest(CWStr(u"Bo"), 42);
    m_controller.EndDynamicConnectionRequest(41, 0);
    EXPECT_TRUE(m_ui.questionOpen);
    // The second argument decides: with 1 the question for 42 stays open, with 0 the same id
    // closes it.
    m_controller.EndDynamicConnectionRequest(42, 1);
    EXPECT_TRUE(m_ui.questionOpen);
    m_controller.EndDynamicConnectionRequest(42, 0);
    EXPECT_FALSE(m_ui.questionOpen);

    // The status dialog is made once and lists the clients.
    m_ui.log.clear();
    m_controller.ShowDynamicConnectionStatus(CWStr(u"Bo"), 42);
    m_controller.ShowDynamicConnectionStatus(CWStr(u"Cy"), 43);
    m_controller.EndDynamicConnectionRequest(42, 1);
    // Two status calls give one "status" entry, because the second finds the dialog already
    // current and only adds its client. Ending request 42 then takes that client off the list and
    // leaves 43.
    EXPECT_EQ(m_ui.log, (std::vector<std::string>{"status", "add Bo 42", "add Cy 43", "remove 42"}));
}

TEST_F(LocalPlayerDialogs, AJoiningCharacterGoesToThePeersAndTheLobbyUnlessTheSessionSaysNo)
{
    FakeSession session;
    TServiceInstall<CNetSession> installSession(&session);
    FakeLobby lobby;
    TServiceInstall<CLobbyService> installLobby(&lobby);
    CRPGCharacterData character;
    character.m_sName = CWStr(u"Ragna \"the Bold\"");
    character.m_nLevel = 4;
    m_ui.characters.push_back(character);

    // The flag is added to the connected one, so the refusal comes from joining a running game and
    // not from a lost connection. Neither the peers nor the lobby may hear of the character.
    session.flags |= CNetSession::SESSION_JOINING_RUNNING_GAME;
    EXPECT_EQ(m_controller.SendJoinCharacter(0), 0);
    EXPECT_TRUE(session.sent.empty());
    EXPECT_TRUE(lobby.lines.empty());

    // Clears only the joining bit and leaves the session connected.
    session.flags &= ~uint32_t{CNetSession::SESSION_JOINING_RUNNING_GAME};
    EXPECT_EQ(m_controller.SendJoinCharacter(0), 1);
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0][0], netpacket::DynConnCharPacket);
    // The quotes inside the name come out with a backslash before them, and the level is sent as a
    // quoted argument too.
    EXPECT_EQ(lobby.lines, std::vector<std::string>{"/characterinfo \"Ragna \\\"the Bold\\\"\" \"4\""});
}

// Needs no world or player, so it runs without the fixture and installs the lobby fake itself.
TEST(LobbyCommandText, CharacterNamesAreQuotedOrRefused)
{
    struct Case
    {
        const char16_t* name;
        bool accepted;
        const char* quoted;
    };
    const Case cases[] = {
        {u"Ragna", true, "\"Ragna\""},
        {u"a\"b\\c", true, "\"a\\\"b\\\\c\""},
        {u"Bj\u00f6rn", true, "\"Bj\xc3\xb6rn\""},
        {u"a\"b\\c\nd", false, ""},
        {u"tab\there", false, ""},
        {u"sep\u2028x", false, ""},
    };
    for (const Case& c : cases)
    {
        CStr quoted;
        EXPECT_EQ(QuoteLobbyArgument(CWStr(c.name), quoted), c.accepted) << c.quoted;
        // For a refused name the content of quoted is not checked, so callers should go by the
        // return value.
        if (c.accepted)
        {
            EXPECT_STREQ(quoted.c_str(), c.quoted);
        }
    }

    // During a lobby game the line goes out; a refused name sends nothing.
    FakeLobby lobby;
    TServiceInstall<CLobbyService> install(&lobby);
    EXPECT_EQ(LobbySendCharacterInfo(CWStr(u"a\"b\\c"), 7), 1);
    // The quotes alone would have been escaped, as in the call before, but the line break refuses
    // the name. The result is 0 and the lobby list keeps only the first line.
    EXPECT_EQ(LobbySendCharacterInfo(CWStr(u"x\" \"1\"\r\n/kick y"), 7), 0);
    EXPECT_EQ(lobby.lines, std::vector<std::string>{"/characterinfo \"a\\\"b\\\\c\" \"7\""});
}

} // namespace localplayerdialogs
