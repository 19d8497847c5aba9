/*
 * Answers the connect requests of voice clients and reports each newly remembered client to the
 * owner's handler. Initialize supplies the peer session that StartSession requires, and
 * StartSession accepts only a codec of the shared table. Receive then works from that state: it
 * limits how often a client is answered, builds the reply under the lock and sends it afterwards.
 * One mutex guards the members, as calls may come from different threads.
 */
#include "core/Network/CVoiceServer.h"

#include "core/Network/VoiceResults.h"
#include "core/Network/VoiceWire.h"
#include "platform/net/PeerSession.h"

#include <utility>

namespace
{

// Clients remembered at most (more than a session holds players).
constexpr size_t MaxAnswered = 64;

} // namespace

uint32_t CVoiceServer::Initialize(std::shared_ptr<platform::net::PeerSession> peer, VoiceMessageHandler handler,
                                  void* context)
{
    if (peer == nullptr)
        return DVERR_INVALIDPARAM;
    const std::lock_guard hold(m_lock);
    m_peer = std::move(peer);
    m_handler = handler;
    m_context = context;
    return DV_OK;
}

uint32_t CVoiceServer::StartSession(const SVoiceSessionDesc& desc, uint32_t /*flags*/)
{
    const std::lock_guard hold(m_lock);
    if (m_peer == nullptr)
        return DVERR_NOTINITIALIZED;
    // The size must equal the structure's default of 36, so a descriptor filled in for another
    // layout is refused before its codec is looked up.
    if (desc.size != SVoiceSessionDesc().size || desc.sessionType != DVSESSIONTYPE_PEER)
        return DVERR_INVALIDPARAM;
    if (voicecodec::FindByGuid(desc.codec) == nullptr)
        return DVERR_COMPRESSIONNOTSUPPORTED;
    m_desc = desc;
    m_running = true;
    // Forgetting the clients makes each one count as new in this session, so its next request is
    // answered at once and reported to the handler again.
    m_answered.clear();
    return DV_OK;
}

uint32_t CVoiceServer::StopSession(uint32_t /*flags*/)
{
    const std::lock_guard hold(m_lock);
    if (!m_running)
        return DVERR_NOVOICESESSION;
    m_running = false;
    m_answered.clear();
    return DV_OK;
}

void CVoiceServer::Receive(uint32_t sender, const uint8_t* data, size_t size, uint64_t nowMs)
{
    if (!voicewire::ReadConnectRequest(data, size))
        return;
    std::vector<uint8_t> answer;
    std::shared_ptr<platform::net::PeerSession> peer;
    bool first = false;
    VoiceMessageHandler handler = nullptr;
    void* context = nullptr;
    {
        // The lock covers only the bookkeeping. Sending and calling the handler come after it,
        // because a handler that called GetClientCount or IsRunning under this non-recursive mutex
        // would deadlock.
        const std::lock_guard hold(m_lock);
        const auto last = m_answered.find(sender);
        // A client answered at 1000 ms is ignored at 1150 ms and answered again from 1200 ms on.
        if (last != m_answered.end() && nowMs - last->second < AnswerPeriodMs)
            return;
        first = last == m_answered.end();
        // The map is ordered by player id, so the entry dropped is the smallest id and not the one
        // answered longest ago.
        if (first && m_answered.size() >= MaxAnswered)
            m_answered.erase(m_answered.begin());
        m_answered[sender] = nowMs;
        handler = m_handler;
        context = m_context;
        voicewire::SConnectResult result;
        result.result = m_running ? DV_OK : DVERR_NOVOICESESSION;
        result.codec = m_desc.codec;
        answer = voicewire::WriteConnectResult(result);
        // The copied pointer keeps the session alive through the send, even if Initialize replaces
        // the member meanwhile.
        peer = m_peer;
    }
    if (peer == nullptr)
        return;
    uint32_t handle = 0;
    peer->SendTo(sender, answer.data(), answer.size(), 0, 0,
                 platform::net::DPNSEND_VOICE | platform::net::DPNSEND_GUARANTEED | platform::net::DPNSEND_NOCOMPLETE,
                 &handle);
    // The handler gets the address of a parameter, which is valid only during the call.
    if (first && handler != nullptr)
        handler(context, DVMSGID_CREATEVOICEPLAYER, &sender);
}

bool CVoiceServer::IsRunning() const
{
    const std::lock_guard hold(m_lock);
    return m_running;
}

CGuid CVoiceServer::GetCodec() const
{
    const std::lock_guard hold(m_lock);
    return m_desc.codec;
}

uint32_t CVoiceServer::GetClientCount() const
{
    const std::lock_guard hold(m_lock);
    return static_cast<uint32_t>(m_answered.size());
}
