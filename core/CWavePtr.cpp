#include "core/CWavePtr.h"

#include <utility>

CWavePtr::CWavePtr(CWavePtr&& other) noexcept : m_wave(std::exchange(other.m_wave, nullptr)) {}

CWavePtr& CWavePtr::operator=(CWavePtr&& other) noexcept
{
    if (this != &other)
    {
        Reset(std::exchange(other.m_wave, nullptr));
    }
    return *this;
}

CWavePtr::~CWavePtr()
{
    Reset();
}

void CWavePtr::Reset(CWave* wave)
{
    CWave* old = std::exchange(m_wave, wave);
    if (old != nullptr)
    {
        ReleaseWave(old);
    }
}

// The sound subsystem does not exist yet: no wave is ever handed out, so there is nothing to release.
void CWavePtr::ReleaseWave(CWave* /*wave*/) {}
