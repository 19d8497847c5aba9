#pragma once

#include "platform/audio/SoundListener.h"
#include "platform/audio/SoundTypes.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform
{

class SoundBuffer;

// Mixes the playing buffers of a device into 16-bit stereo at the output rate. Gains are fixed per block of 256
// frames in Q16 and samples are summed in 32-bit integers, saturated to 16 bits at the end, so a render gives the
// same bytes on every machine. Buffers are resampled linearly with a 32.32 phase.
class SoundMixer
{
public:
    static constexpr int32_t BlockFrames = 256;
    static constexpr int32_t UnityGain = 65536;

    struct Gains
    {
        int32_t left = 0;
        int32_t right = 0;
    };

    SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    std::mutex& Lock() { return m_lock; }
    SoundListener& GetListener() { return m_listener; }

    uint32_t GetOutputRate();
    // A change of rate is passed to the handler (outside the lock), which reopens the output at it.
    void SetOutputRate(uint32_t rate);
    void SetRateChangeHandler(std::function<void(uint32_t)> handler);

    // Renders frames of interleaved stereo into out, advancing every playing buffer.
    void Mix(int16_t* out, int32_t frames);

    // Keeps a copy of the next frames mixed (stereo at the output rate); TakeCapture hands them over once complete.
    void StartCapture(int32_t frames);
    bool IsCaptureDone();
    std::vector<int16_t> TakeCapture();

    // The gains of a buffer as the mix uses them (lock held by the caller).
    Gains ComputeGains(const SoundBuffer& buffer) const;
    // The three parts, as plain numbers: a volume or pan in 1/100 dB as a linear factor, the distance gain and
    // the constant-power pan of a direction.
    static double VolumeFactor(int32_t volume);
    static double DistanceGain(double distance, double minDistance, double maxDistance, double rolloff,
                               bool muteBeyondMax);
    static void DirectionGains(double x, double z, double& left, double& right);
    static int32_t ToQ16(double gain);

    // Called by the listener (lock held): every buffer's gains are worked out again.
    void ListenerChanged() { ++m_listenerVersion; }
    // Called by buffers (lock held).
    void AddVoice(SoundBuffer* buffer);
    void RemoveVoice(SoundBuffer* buffer);

private:
    void MixVoice(SoundBuffer& voice, int32_t* acc, int32_t frames, Gains gains);

    std::mutex m_lock;
    std::function<void(uint32_t)> m_rateChanged;
    SoundListener m_listener{*this};
    uint32_t m_outputRate = 22050;
    uint32_t m_listenerVersion = 0;
    std::vector<SoundBuffer*> m_voices;
    std::vector<int32_t> m_accumulator;
    std::vector<int16_t> m_capture;
    int32_t m_captureLeft = 0;
};

} // namespace platform
