/*
 * Makes device buffers, fills them with a wave's samples and controls their volume, place and
 * playback. Loading a wave takes a parked buffer of matching format or asks the device for a new
 * one, copies the samples in, and only then ties the wave to the sound. Setting up the 3D side
 * needs that buffer first, and Play and Stop work from the cursor stored in the sound. The
 * destructor closes the circle by parking the buffer in the shared cache that later loads search.
 */
#include "sound/WAVESound.h"

#include "core/CTimerTable.h"
#include "objects/CGeneric.h"
#include "platform/audio/SoundBatch.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundDevice.h"
#include "sound/CWave.h"
#include "sound/DXSound.h"
#include "sound/SoundTimers.h"

#include <algorithm>
#include <cstring>
#include <utility>

using platform::SoundBuffer;
namespace BufferFlags = platform::SoundBufferFlags;

namespace
{

constexpr float DefaultMinDistance = 256.0f;
// Distances in a request keep their low 24 bits.
constexpr uint32_t LowBits24 = 0xFFFFFF;

} // namespace

WAVESound::WAVESound() = default;

WAVESound::~WAVESound()
{
    SDXSoundState& state = DXSoundState();
    if (m_pBuffer != nullptr)
    {
        // A parked buffer keeps its reference, which passes to the cache entry; only a full cache
        // makes the sound release it here.
        if (static_cast<int32_t>(state.cache.size()) < SDXSoundState::CacheLimit)
        {
            auto* entry = new CSoundBufferCacheEntry;
            entry->m_pBuffer = m_pBuffer;
            entry->m_dwLength = m_dwLength;
            // Turns the channel count into the flag the cache search compares: 1 channel gives 0,
            // 2 give 1.
            entry->m_bStereo = m_wChannels - 1;
            entry->m_nRate = static_cast<int32_t>(m_dwRate);
            entry->m_dwStamp = state.stepCounter;
            state.cache.push_back(entry);
        }
        else
            m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    // The 3D side is a pointer of its own and is released separately; it is never parked, so a
    // reused buffer gets a new one from Setup3DBuffer.
    if (m_p3DBuffer != nullptr)
    {
        m_p3DBuffer->Release();
        m_p3DBuffer = nullptr;
    }
    if (m_pSource != nullptr)
        std::exchange(m_pSource, nullptr)->Release();
    if (m_pOwner != nullptr)
        std::exchange(m_pOwner, nullptr)->Release();
    DropWave();
}

void WAVESound::DropWave()
{
    if (m_pWave == nullptr)
        return;
    // The count is lowered while the reference is still held, because the release may be the
    // wave's last. The member is cleared before the release, so calling this again does nothing.
    --m_pWave->m_nUsers;
    std::exchange(m_pWave, nullptr)->Release();
}

void WAVESound::ReleaseBuffers()
{
    if (m_p3DBuffer != nullptr)
        std::exchange(m_p3DBuffer, nullptr)->Release();
    if (m_pBuffer != nullptr)
        std::exchange(m_pBuffer, nullptr)->Release();
}

int32_t WAVESound::CreateEmpty(int32_t rate, int32_t channels, int32_t bits, int32_t seconds, int32_t isStatic,
                               uint32_t flags)
{
    SDXSoundState& state = DXSoundState();
    // Bad arguments or a missing device end the call before any field changes, so an existing
    // buffer stays in place.
    if (state.device == nullptr || rate <= 0 || channels <= 0 || bits <= 0 || seconds <= 0)
        return 0;
    m_wBits = static_cast<uint16_t>(bits);
    m_dwRate = static_cast<uint32_t>(rate);
    m_wChannels = static_cast<uint16_t>(channels);
    // For 22050 Hz, 2 channels, 16 bits and 3 seconds: 4 bytes per block, 88200 bytes per second
    // and a length of 264600 bytes.
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
    m_dwBytesPerSec = blockAlign * m_dwRate;
    m_dwLength = m_dwBytesPerSec * static_cast<uint32_t>(seconds);
    platform::SoundBufferDesc desc;
    desc.flags = flags | (isStatic != 0 ? BufferFlags::Static : 0);
    desc.bytes = m_dwLength;
    desc.format.rate = m_dwRate;
    desc.format.channels = static_cast<uint16_t>(channels == 1 ? 1 : 2);
    desc.format.bits = m_wBits;
    ReleaseBuffers();
    m_pBuffer = state.device->CreateSoundBuffer(desc);
    m_dwEnd = m_dwLength;
    m_dwFreq = rate;
    return m_pBuffer != nullptr ? 1 : 0;
}

int32_t WAVESound::LoadCWave(CWave* wave, int32_t isStatic)
{
    if ((DXSoundState().m_dwFlags & DXSoundFlags::Up) == 0 || wave == nullptr)
        return 0;
    CTimerScope timer(GetSoundTimers().loadWave);
    // Must come first: creating a buffer overwrites m_pBuffer with null at once, and the old
    // reference would be lost. If creation then fails, the sound is left without a buffer.
    ReleaseBuffers();
    SSoundBufferFormat format;
    if (CreateBufferFromWave(wave, &m_pBuffer, isStatic, format) == 0)
        return 0;
    m_dwLength = format.length;
    m_dwRate = format.rate;
    m_wChannels = format.channels;
    m_dwBytesPerSec = format.bytesPerSec;
    m_wBits = format.bits;
    // The length and rate must already be set, because AdoptWave derives the end position and the
    // frequency from them.
    AdoptWave(wave);
    return 1;
}

void WAVESound::AdoptWave(CWave* wave)
{
    m_dwEnd = m_dwLength;
    m_dwFreq = static_cast<int32_t>(m_dwRate);
    m_dwPos = 0;
    m_dwStart = 0;
    // Only the stored level is reset; the buffer's own volume is not touched until SetVolumeLevel
    // runs.
    m_lVolume = 0;
    // The new reference is taken before the old wave is dropped. When both are the same wave, the
    // reverse order could release its last reference and leave a dead pointer.
    wave->AddRef();
    DropWave();
    m_pWave = wave;
    if (wave->m_bLoaded == 0)
        wave->Load(1, 0);
    // Pairs with the decrement in DropWave, so each adopted wave counts as one user.
    ++wave->m_nUsers;
}

bool WAVESound::Setup3DBuffer(int32_t minDistance, int32_t maxDistance, float coneZ, float z)
{
    const SDXSoundState& state = DXSoundState();
    // Stereo buffers stay flat, matching DXSoundCreateBuffer, which asks for 3D control only for
    // mono. An existing 3D side is left as it is and also gives false, so false does not mean that
    // the sound cannot play.
    if ((state.m_dwFlags & DXSoundFlags::Listener) == 0 || m_pBuffer == nullptr || m_p3DBuffer != nullptr ||
        m_wChannels >= 2)
        return false;
    {
        CTimerScope timer(GetSoundTimers().createBuffer3D);
        m_p3DBuffer = m_pBuffer->Query3D();
    }
    SoundBuffer* b = m_p3DBuffer;
    if (b == nullptr)
        return false;
    b->SetConeAngles(360, 360);
    b->SetConeOrientation(0.0f, 0.0f, coneZ);
    b->SetConeOutsideVolume(0);
    if (minDistance != 0 || maxDistance != 0)
    {
        // One nonzero distance is enough for both to be taken from the request. The top byte is
        // cut off before the conversion: 0x05000400 gives 1024.
        b->SetMinDistance(static_cast<float>(static_cast<uint32_t>(minDistance) & LowBits24));
        b->SetMaxDistance(static_cast<float>(static_cast<uint32_t>(maxDistance) & LowBits24));
    }
    else
    {
        b->SetMinDistance(DefaultMinDistance);
        b->SetMaxDistance(static_cast<float>(state.audibleRadius));
    }
    b->Set3DVelocity(0.0f, 0.0f, 0.0f);
    b->Set3DMode(platform::Sound3DMode::HeadRelative);
    b->Set3DPosition(0.0f, 0.0f, z);
    return true;
}

void WAVESound::SetVolumeLevel(int32_t level)
{
    // The level indexes the volume table, so the clamp also keeps the read within entries 0 to
    // 255.
    level = std::clamp(level, 0, 255);
    m_lVolume = SoundVolumeTable[level];
    if (m_pBuffer != nullptr)
        m_pBuffer->SetVolume(m_lVolume);
}

void WAVESound::SetVolumeLevel(int32_t level, platform::SoundBatch& batch)
{
    level = std::clamp(level, 0, 255);
    // The stored volume changes at once, while the change to the buffer is handed to the batch.
    m_lVolume = SoundVolumeTable[level];
    if (m_pBuffer != nullptr)
        batch.SetVolume(m_pBuffer, m_lVolume);
}

void WAVESound::SetPosition3D(float x, float y, float z)
{
    if (m_p3DBuffer != nullptr)
        m_p3DBuffer->Set3DPosition(x, y, z);
}

int32_t WAVESound::Play(uint32_t flags)
{
    if (m_pBuffer == nullptr)
        return 1;
    // The device cursor is set from the stored one before each start, so a caller picks the
    // starting point by writing m_dwPos. After a successful Stop that is m_dwStart.
    m_pBuffer->SetCurrentPosition(m_dwPos);
    return m_pBuffer->Play((flags & SoundPlayLooping) != 0) ? 1 : 0;
}

int32_t WAVESound::Stop()
{
    if (m_pBuffer == nullptr || !m_pBuffer->Stop())
        return 0;
    // Both cursors are rewound, the stored one for the next Play and the device's own. If the
    // buffer refuses to stop, neither moves.
    m_dwPos = m_dwStart;
    m_pBuffer->SetCurrentPosition(m_dwStart);
    return 1;
}

int32_t DXSoundCreateBuffer(SoundBuffer** buffer, uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t blockAlign,
                            int32_t stereo, int32_t isStatic)
{
    SDXSoundState& state = DXSoundState();
    *buffer = nullptr;
    {
        CTimerScope search(GetSoundTimers().createFromCache);
        // A match needs equal rate, stereo flag and byte length, and the first one found is taken,
        // even without a device. Its contents are not cleared here, so the caller has to fill it.
        for (size_t i = 0; i < state.cache.size(); ++i)
        {
            CSoundBufferCacheEntry* entry = state.cache[i];
            if (entry->m_nRate == static_cast<int32_t>(rate) && entry->m_bStereo == stereo &&
                entry->m_dwLength == bytes)
            {
                *buffer = std::exchange(entry->m_pBuffer, nullptr);
                // The entry has already given up its buffer pointer, so releasing the entry cannot
                // take along the buffer now owned by the caller.
                state.cache.erase(state.cache.begin() + static_cast<ptrdiff_t>(i));
                entry->Release();
                return 1;
            }
        }
    }
    if (state.device == nullptr)
        return 0;
    platform::SoundBufferDesc desc;
    desc.bytes = bytes;
    desc.format.rate = rate;
    desc.format.channels = static_cast<uint16_t>(stereo + 1);
    desc.format.bits = static_cast<uint16_t>(bits);
    (void)blockAlign;
    // Mono buffers get 3D control while the listener exists, which Setup3DBuffer relies on; all
    // others get panning instead.
    if ((state.m_dwFlags & DXSoundFlags::Listener) != 0 && stereo == 0)
        desc.flags = BufferFlags::Ctrl3D | BufferFlags::CtrlVolume | BufferFlags::Mute3DAtMaxDistance;
    else
        desc.flags = BufferFlags::GetCurrentPosition2 | BufferFlags::CtrlPan | BufferFlags::CtrlVolume;
    if (isStatic != 0)
        desc.flags |= BufferFlags::Static;
    if ((state.m_dwFlags & DXSoundFlags::Hardware) == 0)
        desc.flags |= BufferFlags::LocSoftware;
    CTimerScope timer(GetSoundTimers().createBuffer);
    *buffer = state.device->CreateSoundBuffer(desc);
    return *buffer != nullptr ? 1 : 0;
}

int32_t DXSoundReadData(SoundBuffer* buffer, CWave* wave, uint32_t bytes)
{
    if (buffer == nullptr || wave == nullptr)
        return 0;
    CTimerScope timer(GetSoundTimers().readData);
    void* first = nullptr;
    uint32_t firstBytes = 0;
    void* second = nullptr;
    uint32_t secondBytes = 0;
    if (!buffer->Lock(0, bytes, &first, &firstBytes, &second, &secondBytes, platform::SoundLockEntireBuffer))
        return 0;
    const int16_t* samples = wave->GetSamples(0);
    // The smallest of the three sizes bounds the copy, so neither the wave nor the locked region
    // is overrun. With 8000 bytes asked for and locked but a wave of 6000, 6000 are copied and the
    // rest of the buffer keeps its contents.
    const uint32_t n = std::min({bytes, firstBytes, wave->m_nDataBytes});
    if (samples != nullptr)
        std::memcpy(first, samples, n);
    // Unlocking happens even when the wave had no samples, so a failed read does not leave the
    // buffer locked.
    buffer->Unlock(first, firstBytes, second, secondBytes);
    return samples != nullptr ? 1 : 0;
}

int32_t DXSoundReadDataPart(SoundBuffer* buffer, uint32_t offset, CWave* wave, uint32_t bytes)
{
    if (buffer == nullptr || wave == nullptr)
        return 0;
    CTimerScope timer(GetSoundTimers().readData);
    void* first = nullptr;
    uint32_t firstBytes = 0;
    void* second = nullptr;
    uint32_t secondBytes = 0;
    if (!buffer->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0))
        return 0;
    const int16_t* samples = wave->GetSamples(0);
    // The copy starts at the wave's first sample whatever the offset is. For a 4000-byte wave,
    // offset 4000 in an 8000-byte buffer puts a second copy right behind the first.
    const uint32_t n = std::min(wave->m_nDataBytes, firstBytes);
    if (samples != nullptr)
        std::memcpy(first, samples, n);
    buffer->Unlock(first, firstBytes, second, secondBytes);
    return samples != nullptr ? 1 : 0;
}

int32_t CreateBufferFromWave(CWave* wave, SoundBuffer** buffer, int32_t isStatic, SSoundBufferFormat& format)
{
    format.length = wave->m_nDataBytes;
    format.rate = wave->m_nRate;
    format.channels = static_cast<uint16_t>(wave->m_bStereo + 1);
    format.bytesPerSec = format.rate * format.channels * 2;
    // A wave that states no sample size is treated as 16-bit.
    format.bits = static_cast<uint16_t>(wave->m_nBits == 0 ? 16 : wave->m_nBits);
    if (DXSoundCreateBuffer(buffer, format.length, format.rate, format.bits, format.channels * 2u, wave->m_bStereo,
                            isStatic) == 0)
        return 0;
    if (DXSoundReadData(*buffer, wave, format.length) == 0)
    {
        // A buffer that could not be filled is released rather than parked, and the caller's
        // pointer is cleared, so failure leaves nothing to clean up.
        std::exchange(*buffer, nullptr)->Release();
        return 0;
    }
    return 1;
}
