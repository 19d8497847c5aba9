// The game player reference: saved objects name a game player through it, and it never owns the game player.
#include "ai/CGamePlayerRef.h"
#include "players/CGamePlayer.h"
#include "tests/ai/AITestSupport.h"

#include <gtest/gtest.h>

namespace aitest
{
namespace
{

// A game player whose record is its flag word and number.
class NumberedGamePlayer : public CGamePlayer
{
public:
    int Load(CStream& stream) override
    {
        CLinkObject::Load(stream);
        stream.ReadInt(m_number);
        return stream.IsGood() ? 1 : 0;
    }
    int Save(CStream& stream) override
    {
        CLinkObject::Save(stream);
        stream.WriteInt(m_number);
        return stream.IsGood() ? 1 : 0;
    }
};

using GamePlayerRef = AIFixture;

TEST_F(GamePlayerRef, LoadingPointsTheReferenceAtTheLoadedGamePlayer)
{
    m_registry.Register(CClassInfo::For<CGamePlayerRef>(ClassIds::GamePlayerRef));
    m_registry.Register(CClassInfo::For<NumberedGamePlayer>(ClassIds::GamePlayer));
    NumberedGamePlayer gamePlayer;
    gamePlayer.m_number = 6;
    CGamePlayerRef* own = gamePlayer.GetScriptHandle();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetGamePlayer(), &gamePlayer);
    EXPECT_EQ(own->GetClassId(), 0x1002u);
    EXPECT_EQ(own->Step(0, 6), 1);

    const std::vector<uint8_t> bytes = SaveThrough(m_registry, own);
    // The reference's record is the game player's reference: identity 2, then its definition.
    EXPECT_EQ(GetInt(bytes, 0), 1);
    EXPECT_EQ(GetInt(bytes, 4), 0x1002);
    EXPECT_EQ(GetInt(bytes, 8), 2);
    EXPECT_EQ(GetInt(bytes, 12), 0x402);
    int32_t state = -1;
    CGamePlayerRef* loaded = LoadThrough<CGamePlayerRef>(m_registry, bytes, state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    auto* loadedPlayer = dynamic_cast<NumberedGamePlayer*>(loaded->GetGamePlayer());
    ASSERT_NE(loadedPlayer, nullptr);
    EXPECT_NE(loadedPlayer, &gamePlayer);
    EXPECT_EQ(loadedPlayer->m_number, 6);
    loaded->Release();
    // The loaded game player outlives the reference that named it.
    EXPECT_EQ(loadedPlayer->m_number, 6);
    delete loadedPlayer;
}

TEST_F(GamePlayerRef, DestroyingTheReferenceLeavesTheGamePlayerAlone)
{
    NumberedGamePlayer gamePlayer;
    gamePlayer.m_number = 3;
    auto* other = new CGamePlayerRef(&gamePlayer);
    other->Release();
    EXPECT_EQ(gamePlayer.m_number, 3);
    EXPECT_EQ(gamePlayer.GetScriptHandle()->GetGamePlayer(), &gamePlayer);
}

} // namespace
} // namespace aitest
