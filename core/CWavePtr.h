#pragma once

class CWave;

// Holds one reference to a wave of the sound subsystem, dropped through the wave's own release when the holder
// is destroyed or emptied.
class CWavePtr
{
public:
    CWavePtr() = default;
    // Takes over a wave reference the caller owns.
    explicit CWavePtr(CWave* wave) : m_wave(wave) {}
    CWavePtr(const CWavePtr&) = delete;
    CWavePtr& operator=(const CWavePtr&) = delete;
    CWavePtr(CWavePtr&& other) noexcept;
    CWavePtr& operator=(CWavePtr&& other) noexcept;
    ~CWavePtr();

    void Reset(CWave* wave = nullptr);
    CWave* Get() const { return m_wave; }
    explicit operator bool() const { return m_wave != nullptr; }

private:
    static void ReleaseWave(CWave* wave);

    CWave* m_wave = nullptr;
};
