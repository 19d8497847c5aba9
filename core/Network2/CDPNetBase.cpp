#include "core/Network2/CDPNetBase.h"

#include <atomic>

namespace
{
constexpr uint32_t DefaultTurnLengthSetting = 5;
std::atomic<uint32_t> g_turnLengthTicks{DefaultTurnLengthSetting};
std::atomic<uint32_t> g_lastTurnTick{0};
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

void CacheParameterFileId(const char* /*path*/) {}
