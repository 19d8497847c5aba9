/*
 * Two process-wide atomics hold the transmit mask and the on/off choice, so calls need no lock;
 * neither setter looks at the other's value.
 */
#include "core/Network2/CDPNetVoice.h"

#include <atomic>

namespace
{

std::atomic<int32_t> s_transmitMode{0};
std::atomic<int32_t> s_enabled{0};

} // namespace

void CDPNetVoice::SetTransmitTargets(int32_t mode)
{
    s_transmitMode = mode;
}

int32_t CDPNetVoice::GetTransmitMode()
{
    return s_transmitMode;
}

void CDPNetVoice::SetEnabled(int32_t enabled)
{
    s_enabled = enabled != 0 ? 1 : 0;
}

int32_t CDPNetVoice::IsEnabled()
{
    return s_enabled;
}
