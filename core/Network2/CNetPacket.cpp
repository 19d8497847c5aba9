/*
 * Fills and frees two reference-counted packet holders. One owns heap bytes, copied or taken over,
 * and deletes them itself; the other points into the peer session's buffer and returns that buffer
 * by handle in its destructor, reporting a failed return.
 */
#include "core/Network2/CNetPacket.h"

#include "core/Network2/DPNetTraceLog.h"
#include "platform/net/PeerSession.h"

#include <cstring>
#include <utility>

CNetPacket::CNetPacket(uint8_t* data, int32_t size, uint32_t sender, int32_t copy)
    : m_nSize(size < 0 ? 0 : size), m_dpnidSender(sender)
{
    if (copy == 0)
        m_pData = data;
    else if (data != nullptr && m_nSize > 0)
    {
        m_pData = new uint8_t[static_cast<size_t>(m_nSize)];
        std::memcpy(m_pData, data, static_cast<size_t>(m_nSize));
    }
}

CNetPacket::~CNetPacket()
{
    delete[] m_pData;
}

CReceivedMessage::CReceivedMessage(const platform::net::SessionEvent& event,
                                   std::shared_ptr<platform::net::PeerSession> peer, uint32_t sequence)
    : m_dpnidSender(event.player), m_pData(event.data), m_dwSize(static_cast<uint32_t>(event.size)),
      m_hBuffer(event.handle), m_pPeer(std::move(peer)), m_nSequence(sequence)
{
    // A null buffer gets size 0, so HasFirstWord answers false and GetFirstWord gives 0 without
    // reading through the pointer.
    if (m_pData == nullptr)
        m_dwSize = 0;
}

CReceivedMessage::~CReceivedMessage()
{
    if (m_pPeer == nullptr)
        return;
    const uint32_t result = m_pPeer->ReturnBuffer(m_hBuffer);
    if (platform::net::Failed(result))
        ReportDXError("Core/Network2/DPNetBase.h", __LINE__, result);
}

uint32_t CReceivedMessage::GetFirstWord() const
{
    return HasFirstWord() ? ReadNetWord(m_pData) : 0;
}
