#include "core/Network2/CDPNetBase.h"

#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"

#include <array>
#include <atomic>

namespace
{
constexpr uint32_t DefaultTurnLengthSetting = 5;
std::atomic<uint32_t> g_turnLengthTicks{DefaultTurnLengthSetting};
std::atomic<uint32_t> g_lastTurnTick{0};
std::atomic<uint32_t> g_dwPeerChecksum{0};
std::atomic<int32_t> g_bDownloadOverwrite{0};
} // namespace

void CDPNetBase::Step() {}

void CDPNetBase::CloseSession() {}

bool CDPNetBase::IsPaused()
{
    return false;
}

uint32_t CDPNetBase::GetSessionFlags()
{
    return 0;
}

uint32_t CDPNetBase::GetTurnLengthSetting()
{
    return DefaultTurnLengthSetting;
}

uint32_t CDPNetBase::GetTurnLengthTicks()
{
    return g_turnLengthTicks;
}

void CDPNetBase::SetTurnLengthTicks(uint32_t ticks)
{
    g_turnLengthTicks = ticks;
}

uint32_t CDPNetBase::GetLastTurnTick()
{
    return g_lastTurnTick;
}

void CDPNetBase::SetLastTurnTick(uint32_t tick)
{
    g_lastTurnTick = tick;
}

CGameStreamClient& CDPNetBase::GetGameStream()
{
    static CGameStreamClient stream(-1);
    static const bool local = (stream.SetLocalMode(true), true);
    (void)local;
    return stream;
}

uint32_t PeerChecksumCrc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

uint32_t CDPNetBase::GetPeerChecksum(const char* fileName)
{
    if (const uint32_t kept = g_dwPeerChecksum; kept != 0)
        return kept;
    std::array<uint8_t, 16> id = {};
    CSWDFileInfo info;
    if (fileName != nullptr && CSWDFileSystem::Instance().Lookup(fileName, info) != nullptr && info.guid)
        std::copy(info.guid->GetBytes(), info.guid->GetBytes() + id.size(), id.begin());
    uint32_t checksum = PeerChecksumCrc(id.data(), id.size());
    if (checksum == 0)
        checksum = 0xFFFFFFFF;
    uint32_t expected = 0;
    g_dwPeerChecksum.compare_exchange_strong(expected, checksum);
    return g_dwPeerChecksum;
}

void CDPNetBase::ForgetPeerChecksum()
{
    g_dwPeerChecksum = 0;
}

void CDPNetBase::SetDownloadOverwrite(int32_t overwrite)
{
    g_bDownloadOverwrite = overwrite != 0 ? 1 : 0;
}

int32_t CDPNetBase::GetDownloadOverwrite()
{
    return g_bDownloadOverwrite;
}
