// Relations between sides: declarations, alliance offers and their answers, spying and observers. Every operation
// runs on the game-logic thread while commands execute (or from scripts, which run on every peer), so all peers
// change the masks at the same tick.
#include "players/CGamePlayer.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/NetTraceLog.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/GamePlayerDiscovery.h"
#include "players/ObserverMessage.h"
#include "world/CW.h"
#include "world/CellLayers.h"

namespace
{

// Diplomacy messages: an alliance formed, declared neutral, declared enemy, an alliance offered, an offer refused.
enum : int32_t
{
    MessageAllied = 0,
    MessageNeutral = 1,
    MessageEnemy = 2,
    MessageOffered = 3,
    MessageRefused = 4,
};

// Bit 1 of a computer player's feature word: while it is set the computer side turns down offers from human sides.
constexpr uint32_t RefusesOffers = 0x2;

// Sides an observer allies with and whose discovery it takes.
constexpr int32_t ObservedSides = 8;

CGamePlayer* SideOf(int32_t number)
{
    return number >= 0 && number < CGamePlayer::Sides ? CGame::GetPlayer(number) : nullptr;
}

uint16_t BitOf(int32_t number)
{
    return static_cast<uint16_t>(1u << number);
}

void ShowMessage(int32_t a, int32_t b, int32_t kind)
{
    if (CLocalPlayer* local = CGame::GetLocalController())
        local->ShowDiplomacyMessage(a, b, kind);
}

// Whether any computer player of the side takes alliance offers; a side without players takes none.
bool AcceptsAlliances(const CGamePlayer& side)
{
    for (int32_t slot = 0; slot < CGamePlayer::MaxWorlds; ++slot)
    {
        const CPlayer* player = side.GetPlayer(slot);
        const CAIPlayer* ai = player != nullptr ? player->GetAI() : nullptr;
        if (ai != nullptr && (ai->m_dwFeatures & RefusesOffers) == 0)
            return true;
    }
    return false;
}

// Both sides take each other as allies (nothing when they are one side) and what every side sees is recomputed.
void Ally(CGamePlayer& from, CGamePlayer& to)
{
    if (&from != &to)
    {
        to.MakeAlly(from.m_iff);
        from.MakeAlly(to.m_iff);
    }
    RequestFullMiniMapRedraw();
}

void ClearBits(uint16_t& mask, uint16_t bits)
{
    mask = static_cast<uint16_t>(mask & ~bits);
}

} // namespace

void CGamePlayer::SetAllianceMask(uint16_t mask)
{
    if ((mask & m_iff) != 0)
        return;
    for (int32_t n = 0; n < Sides; ++n)
    {
        CGamePlayer* other = (mask & BitOf(n)) != 0 ? CGame::GetPlayer(n) : nullptr;
        if (other != nullptr)
            other->MakeAlly(m_iff);
    }
    MakeAlly(mask);
    RequestFullMiniMapRedraw();
}

void CGamePlayer::SetOfferReceived(int32_t from, int32_t on)
{
    if (from < 0 || from >= Sides)
        return;
    int32_t at = -1;
    for (int32_t i = 0; i < m_aOfferQueue.GetSize(); ++i)
    {
        if (m_aOfferQueue[i] == from)
            at = i;
    }
    if (on != 0)
    {
        m_offersReceived = static_cast<uint16_t>(m_offersReceived | BitOf(from));
        if (at < 0)
            m_aOfferQueue.Add(from);
        return;
    }
    ClearBits(m_offersReceived, BitOf(from));
    if (at >= 0)
        m_aOfferQueue.RemoveAt(at);
}

int32_t CGamePlayer::GetFirstOffer() const
{
    return m_aOfferQueue.GetSize() > 0 ? m_aOfferQueue[0] : -1;
}

CGamePlayer* CGamePlayer::SpyPlayer(int32_t target, int32_t on, int32_t ticks)
{
    CGamePlayer* watched = SideOf(target);
    if (watched == nullptr)
        return nullptr;
    const uint16_t spies = m_alliance;
    if (on != 0)
        watched->m_spies = static_cast<uint16_t>(watched->m_spies | spies);
    else
        ClearBits(watched->m_spies, spies);
    watched->m_notSpies = static_cast<uint16_t>(~watched->m_spies);
    for (int32_t i = 0; i < Sides; ++i)
    {
        if ((spies & BitOf(i)) != 0)
            watched->m_spyTimers[i] = on != 0 ? ticks : 0;
    }
    if (on != 0)
        RequestFullMiniMapRedraw();
    return watched;
}

void CGamePlayer::Declare(int32_t from, int32_t to, bool enemy)
{
    CGamePlayer* a = SideOf(from);
    CGamePlayer* b = SideOf(to);
    if (a == nullptr || b == nullptr || a->m_observer != 0 || b->m_observer != 0)
        return;
    // A pending offer is withdrawn.
    ClearBits(a->m_offersMade, b->m_iff);
    if ((b->m_offersReceived & a->m_iff) != 0)
        b->SetOfferReceived(from, 0);
    if (a != b)
    {
        // Breaking an alliance is mutual; a neutral side declared an enemy keeps its own view.
        if ((a->m_allies & b->m_iff) != 0)
            enemy ? b->MakeEnemy(a->m_iff) : b->MakeNeutral(a->m_iff);
        enemy ? a->MakeEnemy(b->m_iff) : a->MakeNeutral(b->m_iff);
    }
    ShowMessage(from, to, enemy ? MessageEnemy : MessageNeutral);
}

void CGamePlayer::DeclareEnemy(int32_t from, int32_t to)
{
    Declare(from, to, true);
}

void CGamePlayer::DeclareNeutral(int32_t from, int32_t to)
{
    Declare(from, to, false);
}

void CGamePlayer::OfferAlliance(int32_t from, int32_t to)
{
    CGamePlayer* a = SideOf(from);
    CGamePlayer* b = SideOf(to);
    if (a == nullptr || b == nullptr || (a->m_alliance & b->m_iff) != 0 || a->m_observer != 0 || b->m_observer != 0)
        return;
    if (b->m_control == ControlComputer)
    {
        if (a->m_control != ControlComputer && !AcceptsAlliances(*b))
        {
            a->m_offersAsked = static_cast<uint16_t>(a->m_offersAsked | b->m_iff);
            ClearBits(b->m_offersAsked, a->m_iff);
            ShowMessage(from, to, MessageRefused);
            return;
        }
        Ally(*a, *b);
        ClearBits(a->m_offersAsked, b->m_iff);
        ClearBits(b->m_offersAsked, a->m_iff);
        ShowMessage(from, to, MessageAllied);
        return;
    }
    a->m_offersAsked = static_cast<uint16_t>(a->m_offersAsked | b->m_iff);
    a->m_offersMade = static_cast<uint16_t>(a->m_offersMade | b->m_iff);
    ClearBits(b->m_offersAsked, a->m_iff);
    b->SetOfferReceived(from, 1);
    ShowMessage(from, to, MessageOffered);
}

void CGamePlayer::AnswerAllianceOffer(int32_t from, int32_t to, int32_t accept)
{
    CGamePlayer* a = SideOf(from);
    CGamePlayer* b = SideOf(to);
    if (a == nullptr || b == nullptr)
        return;
    if (accept != 0 && (a->m_offersMade & b->m_iff) != 0 && (b->m_offersReceived & a->m_iff) != 0)
    {
        ClearBits(a->m_offersAsked, b->m_iff);
        ClearBits(b->m_offersAsked, a->m_iff);
        ClearBits(a->m_offersMade, b->m_iff);
        b->SetOfferReceived(from, 0);
        Ally(*a, *b);
        ShowMessage(from, to, MessageAllied);
        return;
    }
    ClearBits(a->m_offersMade, b->m_iff);
    if ((b->m_offersReceived & a->m_iff) != 0)
        b->SetOfferReceived(from, 0);
    // An answer to an offer that is gone is dropped silently; a refusal is told.
    if (accept == 0)
        ShowMessage(from, to, MessageRefused);
}

void CGamePlayer::BecomeObserver(int32_t number)
{
    NetTraceLog4("GP::ES0: iffNum=%d, t=%d\n", number, static_cast<int32_t>(g_nGameTick.load()));
    CGamePlayer* side = SideOf(number);
    if (side == nullptr || side->GetPlayer(0) == nullptr)
        return;
    side->m_observer = 1;
    for (int32_t i = 0; i < ObservedSides; ++i)
    {
        CGamePlayer* other = i != number ? CGame::GetPlayer(i) : nullptr;
        if (other == nullptr)
            continue;
        for (CGamePlayer* one : {side, other})
        {
            CGamePlayer* two = one == side ? other : side;
            ClearBits(one->m_offersAsked, two->m_iff);
            ClearBits(one->m_offersMade, two->m_iff);
            if ((one->m_offersReceived & two->m_iff) != 0)
                one->SetOfferReceived(two->m_number, 0);
        }
        Ally(*other, *side);
    }
    side->ShareAlliesDiscovery();
    if (CGame::GetLocalController() != nullptr)
        ShowPlayerBecameObserver(number);
}

void CGamePlayer::ShareAlliesDiscovery()
{
    const CW* world = GetPlayer(0) != nullptr ? GetPlayer(0)->GetWorld() : nullptr;
    if (world == nullptr || m_allies == 0)
        return;
    const CInt4 blocks = WorldBlocks(*world);
    const uint16_t viewMask = DiscoveryViewMask();
    bool changed = false;
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        for (int32_t by = blocks.top; by <= blocks.bottom; ++by)
        {
            for (int32_t bx = blocks.left; bx <= blocks.right; ++bx)
            {
                uint16_t& mask = CellLayers().hiddenMask[level][BlockIndex(bx, by)];
                // Some ally has seen the block that the observer has not.
                if ((mask & m_iff) == 0 || (mask & m_allies) == m_allies)
                    continue;
                ClearBits(mask, m_iff);
                changed = true;
                if ((m_iff & viewMask) != 0)
                    RedrawBlock(bx, by, level);
            }
        }
    }
    if (changed)
        ReportChangedDiscovery(m_iff);
}
