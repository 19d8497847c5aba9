/*
 * Opens an audio output, ties it to a mixer and hands out sound buffers that share that mixer.
 * Open builds the device, starts the output on the mixer and only then registers Reopen for
 * changes of rate. The destructor goes the other way: it clears the handler, then closes the
 * output.
 */
#include "platform/audio/SoundDevice.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/SoundMixer.h"

namespace platform
{

namespace
{

// Buffers hold at most this many bytes (a minute of 192 kHz stereo, with room).
constexpr uint32_t MaxBufferBytes = 64u * 1024u * 1024u;

bool ValidFormat(const SoundFormat& format)
{
    return (format.channels == 1 || format.channels == 2) && (format.bits == 8 || format.bits == 16) &&
           format.rate >= SoundFrequencyMin && format.rate <= SoundFrequencyMax;
}

} // namespace

SoundDevice::SoundDevice(std::unique_ptr<AudioOutput> output, size_t device)
    : m_output(std::move(output)), m_mixer(std::make_shared<SoundMixer>()), m_device(device)
{
    m_caps = m_output->GetCaps();
}

std::unique_ptr<SoundDevice> SoundDevice::Open(std::unique_ptr<AudioOutput> output, size_t device)
{
    if (output == nullptr)
        return nullptr;
    std::unique_ptr<SoundDevice> opened(new SoundDevice(std::move(output), device));
    if (!opened->m_output->Open(device, opened->m_mixer))
        return nullptr;
    SoundDevice* self = opened.get();
    opened->m_mixer->SetRateChangeHandler([self](uint32_t rate) { self->Reopen(rate); });
    return opened;
}

SoundDevice::~SoundDevice()
{
    m_mixer->SetRateChangeHandler(nullptr);
    m_output->Close();
}

void SoundDevice::Reopen(uint32_t /*rate*/)
{
    // The rate argument isn't needed: SetOutputRate has stored the new rate in the mixer before it
    // calls the handler.
    m_output->Close();
    m_output->Open(m_device, m_mixer);
}

bool SoundDevice::SetCooperativeLevel(int32_t level)
{
    m_level = level;
    return true;
}

SoundBuffer* SoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc)
{
    const bool primary = (desc.flags & SoundBufferFlags::Primary) != 0;
    if (primary)
        return new SoundBuffer(m_mixer, desc);
    // ValidFormat comes first because it rules out 0 channels or bits, so the remainder never
    // divides by 0. With 16-bit stereo (4 bytes a frame) 1000 bytes pass and 1002 don't.
    if (!ValidFormat(desc.format) || desc.bytes == 0 || desc.bytes > MaxBufferBytes ||
        desc.bytes % desc.format.BlockAlign() != 0)
        return nullptr;
    // Pan can't be combined with 3D: ComputeGains takes left and right from the position instead.
    if ((desc.flags & SoundBufferFlags::Ctrl3D) != 0 &&
        (!m_caps.buffers3D || desc.format.channels != 1 || (desc.flags & SoundBufferFlags::CtrlPan) != 0))
        return nullptr;
    return new SoundBuffer(m_mixer, desc);
}

} // namespace platform
