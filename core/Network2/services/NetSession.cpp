/*
 * Defines the shared option word and the base session's chat sending, which keeps lines in memory.
 */
#include "core/Network2/services/NetSession.h"

std::atomic<uint32_t> g_dwNetOptions{0};

void CNetSession::SendChatMessage(const CWStr& text, uint32_t mask)
{
    constexpr size_t KeptLines = 16;
    if (m_sentChat.size() == KeptLines)
        m_sentChat.erase(m_sentChat.begin());
    m_sentChat.push_back({text, mask});
}
