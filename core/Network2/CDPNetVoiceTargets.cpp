// Whom this peer's voice goes to: the chat target mask, the players excluded from voice and the session's players.
// The rule belongs to the voice object's class but reads the session, so it is built here.
#include "app/state/CGame.h"
#include "core/Network/CDPNetVoice.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/DPNetTraceLog.h"
#include "platform/net/PeerSessionTypes.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"

namespace
{

constexpr const char* TargetsSource = "Core/Network2/DPNetBase";
// Voice goes only to player numbers 0 to 7, whatever bits the masks hold.
constexpr int32_t VoicePlayers = 8;

// The session id of the active slot whose player has the number; 0 for none.
uint32_t ActivePlayerId(const dpnet::SSessionState& state, int32_t number)
{
    for (const auto& [dpnid, iff] : state.dpid2Iff)
    {
        if (iff != number)
            continue;
        const auto slot = state.dpid2Slot.find(dpnid);
        if (slot == state.dpid2Slot.end() || slot->second < 0 || slot->second >= CDPNetBase::MaxSlots)
            continue;
        const CDPNetBase::SPlayerSlot& entry = CDPNetBase::m_aPlayers[static_cast<size_t>(slot->second)];
        if (entry.dpnid == dpnid && (entry.dwFlags & CDPNetBase::SLOT_ACTIVE) != 0)
            return dpnid;
    }
    return 0;
}

} // namespace

int32_t CDPNetVoice::SetTransmitTargets(int32_t mask)
{
    dpnet::CScopedNetLock lock;
    dpnet::SSessionState& state = dpnet::State();
    CDPNetVoice* voice = state.voice.Get();
    if (voice == nullptr || voice->GetState() != StateConnected)
        return 0;
    state.chatTargets = static_cast<uint16_t>(mask & 0xFFFF);
    const uint32_t chat = state.chatTargets;
    const uint32_t muted = state.voiceMuteMask;
    const CLocalPlayer* controller = CGame::GetLocalController();
    const CPlayer* own = controller != nullptr ? controller->GetPlayer() : nullptr;
    const int32_t ownNumber = own != nullptr ? own->GetNumber() : -1;
    // Excluding one's own number sends voice to nobody.
    const bool ownMuted = ownNumber >= 0 && ownNumber < 16 && (muted & (1u << ownNumber)) != 0;
    const uint32_t result = voice->UpdateTargets(
        [&](CVoiceTargets& targets)
        {
            targets.Clear();
            for (int32_t n = 0; n < VoicePlayers; ++n)
            {
                const uint32_t dpnid = ActivePlayerId(state, n);
                if (dpnid == 0)
                    continue;
                const bool target = controller != nullptr && !ownMuted && n != ownNumber && (chat & (1u << n)) != 0 &&
                                    (muted & (1u << n)) == 0;
                if (target && !targets.Contains(dpnid))
                    targets.Add(dpnid);
                else if (!target && targets.Contains(dpnid))
                    targets.Remove(dpnid);
            }
        });
    if (platform::net::Failed(result))
    {
        ReportDXError(TargetsSource, __LINE__, result);
        return 0;
    }
    return 1;
}

int32_t CDPNetVoice::GetTransmitMode()
{
    dpnet::CScopedNetLock lock;
    return dpnet::State().chatTargets;
}

void CDPNetBase::SetVoiceEnabled(int32_t player, int32_t enabled)
{
    {
        dpnet::CScopedNetLock lock;
        dpnet::SSessionState& state = dpnet::State();
        if (player >= 0 && player < 16)
        {
            const auto bit = static_cast<uint16_t>(1u << player);
            state.voiceMuteMask = enabled != 0 ? static_cast<uint16_t>(state.voiceMuteMask & ~bit)
                                               : static_cast<uint16_t>(state.voiceMuteMask | bit);
        }
    }
    CDPNetVoice::SetTransmitTargets(GetVoiceChatTargets());
}

uint32_t CDPNetBase::GetVoiceMuteMask()
{
    dpnet::CScopedNetLock lock;
    return dpnet::State().voiceMuteMask;
}

uint32_t CDPNetBase::GetVoiceChatTargets()
{
    return static_cast<uint32_t>(CDPNetVoice::GetTransmitMode());
}

CDPNetVoice* CDPNetBase::GetVoice()
{
    return dpnet::State().voice.Get();
}
