// Whom this peer's voice goes to in a running game: the players 0 to 7 of the chat target mask who are in the
// session, not this player and not excluded, while this player itself is not excluded; "UseNetVoice" 0 sends to
// nobody.
#include "app/CSettingsBlock.h"
#include "app/PlayerSettings.h"
#include "app/state/CGame.h"
#include "app/state/GameModule.h"
#include "core/Network/CDPNetVoice.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "graphics/RenderSettings.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "sound/SoundSettings.h"
#include "tests/state/GameFixture.h"
#include "tests/voice/VoiceSession.h"
#include "ui/InterfaceOptions.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

constexpr int32_t OwnNumber = 2;
// The session's players and their numbers; 9 lies beyond the eight voice reaches.
const std::vector<voicetest::SVoicePlayer> RulePlayers = {{0x10, 0, u"P0"}, {0x11, 1, u"P1"}, {0x12, 2, u"Own"},
                                                          {0x13, 3, u"P3"}, {0x15, 5, u"P5"}, {0x19, 9, u"P9"}};

// The session's state word as network play reports it: the game is a network game.
class RuleNetSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return CDPNetBase::GetSessionFlags(); }
};

class VoiceTargetRule : public GameFixture
{
protected:
    VoiceTargetRule() : m_install(&m_netSession)
    {
        AddWorlds(1);
        CreateGamePlayer(OwnNumber, OwnNumber, 0, 1, 1, 0, u"Own");
        CreateLocalController(CGame::GetPlayer(OwnNumber), 0);
        session.Join(false, 0x12, 0x10, RulePlayers);
        EXPECT_EQ(session.Voice().Init(session.peer, 0), 0u);
        session.AnswerConnect();
    }
    ~VoiceTargetRule() override
    {
        delete Module().localController;
        Module().localController = nullptr;
        MiniMapResetPlayer();
    }

    // The player numbers of the voice targets; the client was given the same ids.
    std::vector<int32_t> Targets() const
    {
        const std::vector<uint32_t> ids = session.Voice().GetTargets();
        EXPECT_EQ(session.Client()->GetTransmitTargets(), ids);
        std::vector<int32_t> numbers;
        for (const uint32_t id : ids)
            numbers.push_back(CDPNetBase::GetPlayerNumber(id));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    static void Exclude(uint32_t mask)
    {
        for (int32_t n = 0; n < 16; ++n)
            CDPNetBase::SetVoiceEnabled(n, (mask & (1u << n)) != 0 ? 0 : 1);
    }

    RuleNetSession m_netSession;
    TServiceInstall<CNetSession> m_install;
    voicetest::CVoiceSession session;
};

TEST_F(VoiceTargetRule, TheChatMaskAndTheExcludedPlayersChooseTheTargets)
{
    ASSERT_EQ(session.Voice().GetState(), CDPNetVoice::StateConnected);
    struct SCase
    {
        const char* name;
        uint32_t chat;
        uint32_t excluded;
        std::vector<int32_t> targets;
    } cases[] = {
        {"everybody: 0 to 7 of the session but this player", 0xFFFF, 0, {0, 1, 3, 5}},
        {"two of the mask", 0x0009, 0, {0, 3}},
        {"only numbers above 7", 0xFF00, 0, {}},
        {"one excluded", 0xFFFF, 1u << 3, {0, 1, 5}},
        {"this player excluded: nobody", 0xFFFF, 1u << OwnNumber, {}},
        {"nobody in the mask", 0, 0, {}},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        Exclude(row.excluded);
        EXPECT_EQ(CDPNetVoice::SetTransmitTargets(static_cast<int32_t>(row.chat)), 1);
        EXPECT_EQ(Targets(), row.targets);
        EXPECT_EQ(CDPNetVoice::GetTransmitMode(), static_cast<int32_t>(row.chat));
    }
    // A change of a player's voice switch rebuilds with the mask last given.
    Exclude(0);
    CDPNetVoice::SetTransmitTargets(0x0003);
    CDPNetBase::SetVoiceEnabled(1, 0);
    EXPECT_EQ(Targets(), std::vector<int32_t>{0});
    // Without the human player's controller nobody is a target.
    delete Module().localController;
    Module().localController = nullptr;
    EXPECT_EQ(CDPNetVoice::SetTransmitTargets(0xFFFF), 1);
    EXPECT_TRUE(Targets().empty());
}

// "UseNetVoice" switched off in a running game sends to nobody, and a peer's voice switch afterwards changes that not.
TEST_F(VoiceTargetRule, UseNetVoiceOffInARunningGameSendsToNobody)
{
    const SoundSettingsState sound = SoundSettings();
    const InterfaceOptionsState options = InterfaceOptions();
    const RenderSettingsState render = RenderSettings();
    const int32_t enabled = CDPNetVoice::IsEnabled();
    CDPNetVoice::SetEnabled(1);
    Exclude(0);
    ASSERT_EQ(CDPNetVoice::SetTransmitTargets(0xFFFF), 1);
    ASSERT_EQ(Targets(), (std::vector<int32_t>{0, 1, 3, 5}));

    CSettingsBlock block;
    CaptureSettings(block);
    block.useNetVoice = 0;
    ApplySettings(block, 1);
    const std::vector<int32_t> afterwards = Targets();
    CDPNetBase::SetVoiceEnabled(5, 1);
    const std::vector<int32_t> later = Targets();

    CDPNetVoice::SetEnabled(enabled);
    SoundSettings() = sound;
    InterfaceOptions() = options;
    RenderSettings() = render;
    EXPECT_TRUE(afterwards.empty());
    EXPECT_TRUE(later.empty());
}

} // namespace
