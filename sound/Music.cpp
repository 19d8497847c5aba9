/*
 * Streams one music track at a time through the device's looping stream buffer. Callers only post
 * requests into a shared state; MusicWakeUp, called again and again, carries them out. A wake-up
 * either fades and refills the running track or, when none plays, starts the one that was posted,
 * so a change of track passes through fade, stop and start on separate wake-ups. A semaphore
 * guards the state except for the atomic fields, and the functions ending in Locked expect the
 * caller to hold it.
 */
#include "sound/Music.h"

#include "core/COwnedMemoryStream.h"
#include "core/CSWDFile.h"
#include "platform/audio/SoundBuffer.h"
#include "sound/DXSound.h"
#include "sound/SoundSettings.h"
#include "sound/WAVESound.h"
#include "sound/mpeg/WaveStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <semaphore>
#include <utility>

namespace
{

constexpr int32_t PreloadPiece = 512;

// The runtime random rule on a seed of the calling thread: the level jitter of the refill.
int32_t MusicRandom()
{
    // One seed per thread needs no lock. From seed 1 the first result is 2745024 >> 16 = 41.
    thread_local uint32_t seed = 1;
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFFu);
}

struct SMusicState
{
    std::binary_semaphore semaphore{1};
    // Under the semaphore.
    CStr trackName;
    // Owned here until a stream takes it. It is used only while trackName is empty, so each post
    // clears the one it does not use.
    COwnedMemoryStream* pending = nullptr;
    // Lets a wake-up start a track once; loop lets it start without a request.
    int32_t startRequest = 0;
    // A track posted by MusicPlay that no stream has taken yet: the end of the fading track keeps its request.
    int32_t posted = 0;
    int32_t fade = 0;
    int32_t playing = 0;
    float fadeVolume = 0.0f;
    float fadeStep = 0.0f;
    // The level in use now, which a fade lowers. targetVolume is the level the next track starts
    // at.
    int32_t currentVolume = 80;
    int32_t targetVolume = 255;
    // Byte offset of the next write in the ring; -1 means nothing has been written since the
    // restart.
    int32_t writeCursor = -1;
    int32_t playCursor = 0;
    // Bytes already copied out of the stream's current decoded block.
    uint32_t consumed = 0;
    // The refill keeps data written up to lag + lead bytes past the play cursor. At 4 bytes a
    // pair, lead is 4410 pairs and lag 2205.
    int32_t lead = 17640;
    int32_t lag = 8820;
    // Touched without the semaphore.
    std::atomic<int32_t> loop{0};
    std::atomic<int32_t> releaseOnStop{0};
    std::atomic<int32_t> kind{MusicKindMovie};
    std::atomic<int32_t> enabled{1};
    // The switch that wake-ups obey. It follows enabled only when a track stops, so switching
    // music off lets the running track finish.
    std::atomic<int32_t> enabledNow{1};
    std::atomic<int32_t> generalVolume{255};
    std::atomic<bool> manualWakeUps{false};
};

// Never destroyed: the music thread may still wake while the program's statics go away.
SMusicState& Music()
{
    static SMusicState* state = new SMusicState;
    return *state;
}

// The semaphore is not recursive: taking a second hold on the same thread would block for good, so
// code under a hold must call the Locked functions and not the public ones.
class CMusicHold
{
public:
    CMusicHold() { Music().semaphore.acquire(); }
    ~CMusicHold() { Music().semaphore.release(); }
    CMusicHold(const CMusicHold&) = delete;
    CMusicHold& operator=(const CMusicHold&) = delete;
};

bool DeviceUp()
{
    return (DXSoundState().m_dwFlags & DXSoundFlags::Up) != 0;
}

platform::SoundBuffer* StreamBuffer()
{
    WAVESound* sound = DXSoundState().musicStream;
    return sound != nullptr ? sound->m_pBuffer : nullptr;
}

void ForgetPending(SMusicState& m)
{
    delete m.pending;
    m.pending = nullptr;
}

// Only game music is scaled by the general volume: 128 with a track volume of 255 gives 32640 >> 8
// = 127. The clamp also catches the refill's jitter above 255.
int32_t LevelOf(const SMusicState& m, int32_t volume)
{
    int32_t level = volume;
    if (m.kind.load() == MusicKindGame)
        level = m.generalVolume.load() * volume >> 8;
    return std::clamp(level, 0, 255);
}

// Silences the whole ring before it loops, or the old track's samples would be heard again until
// overwritten. The cursors go back to their start values, so the next refill begins afresh.
int32_t RestartBufferLocked()
{
    SMusicState& m = Music();
    SDXSoundState& device = DXSoundState();
    platform::SoundBuffer* buffer = StreamBuffer();
    if (buffer == nullptr || device.musicBufferBytes == 0)
        return 0;
    device.musicStream->Stop();
    buffer->SetCurrentPosition(0);
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    bool locked = buffer->Lock(0, device.musicBufferBytes, &first, &firstBytes, &second, &secondBytes, 0);
    // A failed lock is tried once more after another stop; if that fails too, the buffer restarts
    // without being cleared.
    if (!locked)
    {
        device.musicStream->Stop();
        locked = buffer->Lock(0, device.musicBufferBytes, &first, &firstBytes, &second, &secondBytes, 0);
    }
    if (locked)
    {
        if (first != nullptr)
            std::memset(first, 0, firstBytes);
        if (second != nullptr)
            std::memset(second, 0, secondBytes);
        buffer->Unlock(first, firstBytes, second, secondBytes);
    }
    m.playCursor = 0;
    m.consumed = 0;
    m.writeCursor = -1;
    device.musicStream->SetVolumeLevel(LevelOf(m, m.currentVolume));
    buffer->SetCurrentPosition(0);
    device.musicStream->m_bPaused = 0;
    buffer->Play(true);
    return 1;
}

// Leaves startRequest set, so the next wake-up may start whatever name or memory is still held.
// The volume is zeroed before the restart because the restart applies it to the buffer.
void StopLocked()
{
    SMusicState& m = Music();
    WAVESound* sound = DXSoundState().musicStream;
    if (sound == nullptr)
        return;
    m.fade = 0;
    m.playing = 0;
    m.startRequest = 1;
    m.currentVolume = 0;
    m.fadeVolume = 0.0f;
    m.fadeStep = 0.0f;
    sound->Stop();
    RestartBufferLocked();
    m.enabledNow = m.enabled.load();
    // Forgetting the name and the memory here is what keeps the stopped track from starting again.
    if (m.releaseOnStop.load() != 0)
    {
        m.trackName = "";
        ForgetPending(m);
        m.releaseOnStop = 0;
        sound->DropWave();
    }
}

// Copies the stream's decoded samples into one locked part; false when the stream ended.
bool FillPart(SMusicState& m, CWaveStream& stream, uint8_t* part, uint32_t bytes, uint32_t& written)
{
    written = 0;
    while (written < bytes)
    {
        const uint32_t available = stream.m_nSamples * 4;
        if (m.consumed < available)
        {
            const uint32_t n = std::min(available - m.consumed, bytes - written);
            // The copy may resume inside a pair: consumed 10 means pair 2, byte 2.
            std::memcpy(part + written, reinterpret_cast<const uint8_t*>(stream.GetSamples(m.consumed / 4)) + m.consumed % 4, n);
            written += n;
            m.consumed += n;
            continue;
        }
        // The block is used up. A zero answer ends the stream; otherwise copying goes on from the
        // position handed back.
        uint32_t position = 0;
        if (stream.GetLength(position) == 0)
            return false;
        m.consumed = position;
    }
    return true;
}

// Tops the ring up to lag + lead bytes past the play cursor. Returns 0 when there is no buffer or
// wave, or when locking or unlocking fails.
int32_t RefillLocked()
{
    SMusicState& m = Music();
    SDXSoundState& device = DXSoundState();
    platform::SoundBuffer* buffer = StreamBuffer();
    if (buffer == nullptr || device.musicStream->m_pWave == nullptr)
        return 0;
    const int32_t size = static_cast<int32_t>(device.musicBufferBytes);
    uint32_t play = 0;
    uint32_t write = 0;
    buffer->GetCurrentPosition(&play, &write);
    m.playCursor = static_cast<int32_t>(play);
    int32_t bytes = 0;
    if (m.writeCursor == -1)
    {
        bytes = m.lead;
        m.writeCursor = (m.playCursor + m.lag) % size;
    }
    else
    {
        // Distance from the last write to the new end, around the ring. With a size of 100000,
        // play at 80000 and the write cursor at 98000, the end is 106460 % 100000 = 6460, the
        // difference -91540, and adding the size gives 8460 bytes.
        bytes = (m.playCursor + m.lag + m.lead) % size - m.writeCursor;
        if (bytes >= size)
            bytes %= size;
        if (bytes < 0)
            bytes += size;
    }
    if (bytes == 0)
        return 1;
    void* parts[2] = {};
    uint32_t partBytes[2] = {};
    if (!buffer->Lock(static_cast<uint32_t>(m.writeCursor), static_cast<uint32_t>(bytes), &parts[0], &partBytes[0],
                      &parts[1], &partBytes[1], 0))
        return 0;
    auto* stream = static_cast<CWaveStream*>(device.musicStream->m_pWave);
    bool ended = false;
    // The lock yields two parts when the range crosses the ring's end. Whatever the stream could
    // not fill becomes silence, including the whole second part if it ended in the first.
    for (int32_t p = 0; p < 2; ++p)
    {
        if (parts[p] == nullptr)
            continue;
        uint32_t written = 0;
        if (!ended)
            ended = !FillPart(m, *stream, static_cast<uint8_t*>(parts[p]), partBytes[p], written);
        std::memset(static_cast<uint8_t*>(parts[p]) + written, 0, partBytes[p] - written);
    }
    if (!buffer->Unlock(parts[0], partBytes[0], parts[1], partBytes[1]))
        return 0;
    // Must follow the unlock, since StopLocked locks the buffer again. StopLocked also sets
    // startRequest, which is put back to posted here: a waiting track still starts, but the
    // finished one repeats only through loop.
    if (ended)
    {
        StopLocked();
        m.startRequest = m.posted;
        return 1;
    }
    m.writeCursor = (m.writeCursor + bytes) % size;
    // The level wavers by 0 or 1 from refill to refill.
    device.musicStream->SetVolumeLevel(LevelOf(m, m.currentVolume + MusicRandom() % 2));
    return 1;
}

void PostLocked(SMusicState& m, int32_t movie)
{
    // A release asked for earlier would otherwise wipe the newly posted track when the old one
    // stops.
    m.releaseOnStop = 0;
    m.posted = 1;
    if (movie != 0)
    {
        m.kind = MusicKindMovie;
        m.targetVolume = GetSoundVolume(3);
    }
    else
    {
        m.kind = MusicKindGame;
        m.targetVolume = GetSoundVolume(1);
    }
    m.generalVolume = GetSoundVolume(0);
}

} // namespace

// Posts a track and fades out the running one; with nothing playing, the next wake-up starts it
// without a fade. Returns 0 only when the device is down; a preload that fails returns 1 and
// leaves the current track alone.
int32_t MusicPlay(const char* name, int32_t preload, int32_t movie, int32_t /*unused*/)
{
    if (!DeviceUp())
        return 0;
    SMusicState& m = Music();
    if (preload != 0)
    {
        COwnedMemoryStream* memory = nullptr;
        CSWDFile file;
        // The file is read before the semaphore is taken, so a slow read does not hold up the
        // refills.
        if (file.open(name, CStream::ModeRead) != 0 && file.GetLength() > 0)
        {
            memory = new COwnedMemoryStream(file.GetLength());
            for (int32_t at = 0; at < memory->Size(); at += PreloadPiece)
                file.read(memory->Data() + at, std::min(PreloadPiece, memory->Size() - at));
            if (memory->OpenRead() == 0)
            {
                delete memory;
                memory = nullptr;
            }
        }
        file.Close();
        if (memory == nullptr)
            return 1;
        const CMusicHold hold;
        m.trackName = "";
        ForgetPending(m);
        m.pending = memory;
        m.fadeVolume = static_cast<float>(m.currentVolume);
        m.startRequest = 1;
        m.fade = 1;
        // A hundredth of the volume per wake-up: from 80 the step is 0.8, about 100 wake-ups to
        // silence. Tracks posted by name fade half as fast.
        m.fadeStep = 0.01f * static_cast<float>(m.currentVolume);
        PostLocked(m, movie);
        return 1;
    }
    const CMusicHold hold;
    m.trackName = name != nullptr ? name : "";
    ForgetPending(m);
    m.startRequest = 1;
    m.fade = 1;
    m.fadeVolume = static_cast<float>(m.currentVolume);
    m.fadeStep = 0.005f * static_cast<float>(m.currentVolume);
    PostLocked(m, movie);
    return 1;
}

// Fades over about 130 wake-ups and posts nothing. The held name stays, so a later wake-up can
// start it again unless releaseOnStop is set.
int32_t MusicStreamFadeOut()
{
    if (!DeviceUp())
        return 0;
    SMusicState& m = Music();
    const CMusicHold hold;
    m.fade = 1;
    m.startRequest = 1;
    m.fadeVolume = static_cast<float>(m.currentVolume);
    m.fadeStep = static_cast<float>(m.currentVolume) / 130.0f;
    return 1;
}

int32_t MusicStreamStop()
{
    if (!DeviceUp())
        return 0;
    const CMusicHold hold;
    StopLocked();
    return 1;
}

// Takes effect at the next stop; a track posted before then cancels it.
void MusicSetReleaseOnStop()
{
    Music().releaseOnStop = 1;
}

void MusicSetLoopFlag(int32_t loop)
{
    Music().loop = loop;
}

int32_t MusicGetLoop()
{
    return Music().loop.load();
}

int32_t MusicIsPlaying()
{
    const CMusicHold hold;
    return Music().playing;
}

int32_t MusicIsFading()
{
    const CMusicHold hold;
    return Music().fade;
}

// Switching on works at once, while switching off waits for StopLocked to copy the flag.
void MusicEnable(int32_t on)
{
    Music().enabled = on;
    if (on != 0)
        Music().enabledNow = 1;
}

int32_t MusicRestartBuffer()
{
    const CMusicHold hold;
    return RestartBufferLocked();
}

void MusicSetManualWakeUps(bool manual)
{
    Music().manualWakeUps = manual;
}

// The general volume is only stored and reaches the buffer with the next refill. Kinds 1..3 count
// only when they match the kind of the current music.
void MusicVolumeChanged(int32_t volumeKind, int32_t volume)
{
    SMusicState& m = Music();
    if (volumeKind == 0)
    {
        m.generalVolume = volume;
        return;
    }
    const int32_t kinds[4] = {-1, MusicKindGame, MusicKindInterface, MusicKindMovie};
    if (volumeKind < 1 || volumeKind > 3 || kinds[volumeKind] != m.kind.load())
        return;
    const CMusicHold hold;
    m.currentVolume = volume;
    m.targetVolume = volume;
}

// Resets requests and cursors only; the volumes, the kind and the enabled switches stay for the
// next device.
void MusicDeviceDown()
{
    SMusicState& m = Music();
    const CMusicHold hold;
    m.trackName = "";
    ForgetPending(m);
    m.startRequest = 0;
    m.posted = 0;
    m.fade = 0;
    m.playing = 0;
    m.loop = 0;
    m.releaseOnStop = 0;
    m.writeCursor = -1;
    m.consumed = 0;
}

void MusicWakeUp()
{
    SMusicState& m = Music();
    SDXSoundState& device = DXSoundState();
    const CMusicHold hold;
    if (m.enabledNow.load() == 0 && m.kind.load() == MusicKindGame)
    {
        m.trackName = "";
        ForgetPending(m);
        return;
    }
    WAVESound* sound = device.musicStream;
    if (sound != nullptr && m.playing != 0)
    {
        if (m.fade != 0)
        {
            // Tested before the step, so the silent level still gets one refill and the stop comes
            // one wake-up later.
            if (m.currentVolume < 1)
            {
                StopLocked();
                return;
            }
            m.fadeVolume -= m.fadeStep;
            m.currentVolume = static_cast<int32_t>(m.fadeVolume);
        }
        if (m.playing != 0 && sound->m_pWave != nullptr)
            RefillLocked();
        return;
    }
    m.fade = 0;
    if (m.loop.load() == 0 && m.startRequest == 0)
        return;
    CWaveStream* stream = nullptr;
    if (!m.trackName.IsEmpty())
        stream = new CWaveStream(m.trackName.c_str());
    else if (m.pending != nullptr)
        stream = new CWaveStream(std::exchange(m.pending, nullptr));
    if (stream == nullptr)
        return;
    m.posted = 0;
    if (stream->m_bLoaded == 0 && stream->Load(1, 0) == 0)
    {
        // Clearing the request, the loop and the name stops a broken track from being tried again
        // on every wake-up.
        m.startRequest = 0;
        m.loop = 0;
        m.playing = 0;
        ForgetPending(m);
        m.trackName = "";
        stream->Release();
        return;
    }
    if (sound == nullptr || sound->m_pBuffer == nullptr)
    {
        stream->Release();
        return;
    }
    sound->DropWave();
    sound->m_pWave = stream;
    // The stream sound gets its own reference and user count; the creating reference is released
    // below.
    stream->AddRef();
    ++stream->m_nUsers;
    m.startRequest = 0;
    ForgetPending(m);
    m.playing = 1;
    // Must come before the restart, which sets the buffer's level from currentVolume.
    m.currentVolume = m.targetVolume;
    // The stream delivers its pairs at half the file's rate, whatever the output rate.
    sound->m_pBuffer->SetFrequency(static_cast<uint32_t>(stream->PairRate()));
    RestartBufferLocked();
    stream->Release();
    // Fills the lead at once, so that samples are there before the play cursor has crossed the
    // silent lag.
    RefillLocked();
}

// With manual wake-ups on, the thread does nothing and MusicWakeUp must be called directly.
void MusicThreadWakeUp()
{
    if (!Music().manualWakeUps.load())
        MusicWakeUp();
}

// The guarded fields are copied under one hold and so agree with each other; the atomic ones may
// change in between.
SMusicSnapshot MusicSnapshot()
{
    SMusicState& m = Music();
    const CMusicHold hold;
    SMusicSnapshot s;
    s.trackName = m.trackName;
    s.startRequest = m.startRequest;
    s.fade = m.fade;
    s.playing = m.playing;
    s.loop = m.loop.load();
    s.currentVolume = m.currentVolume;
    s.targetVolume = m.targetVolume;
    s.kind = m.kind.load();
    s.enabled = m.enabled.load();
    s.enabledNow = m.enabledNow.load();
    s.writeCursor = m.writeCursor;
    s.lead = m.lead;
    s.lag = m.lag;
    s.pendingStream = m.pending != nullptr;
    return s;
}
