#pragma once

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform
{

// Changes to many buffers gathered and applied under one hold of the mixer's lock, for a caller that updates every
// playing buffer each step (a buffer's own setters take the lock once per call). Each change is checked as the
// buffer's setter checks it; a refused one is not kept. The buffers must stay alive until Apply, which makes the
// changes in the order they were given.
class SoundBatch
{
public:
    // The status of each buffer (0 for a null one), read under one hold of the lock per mixer.
    static void GetStatus(SoundBuffer* const* buffers, size_t count, uint32_t* status);

    // Recorded inline: the step records one or two changes for every sound.
    bool SetVolume(SoundBuffer* buffer, int32_t volume)
    {
        if (buffer == nullptr || (buffer->GetFlags() & SoundBufferFlags::CtrlVolume) == 0 || volume < SoundVolumeMin ||
            volume > SoundVolumeMax)
            return false;
        m_changes.push_back(Change{buffer, Kind::Volume, volume, {}});
        return true;
    }
    bool SetPan(SoundBuffer* buffer, int32_t pan)
    {
        if (buffer == nullptr || (buffer->GetFlags() & SoundBufferFlags::CtrlPan) == 0 || pan < SoundPanLeft ||
            pan > SoundPanRight)
            return false;
        m_changes.push_back(Change{buffer, Kind::Pan, pan, {}});
        return true;
    }
    bool Set3DPosition(SoundBuffer* buffer, float x, float y, float z)
    {
        if (buffer == nullptr || (buffer->GetFlags() & SoundBufferFlags::Ctrl3D) == 0 ||
            (buffer->GetFlags() & SoundBufferFlags::Primary) != 0)
            return false;
        m_changes.push_back(Change{buffer, Kind::Position, 0, SoundVector{x, y, z}});
        return true;
    }
    // Makes the changes and empties the batch.
    void Apply();
    bool IsEmpty() const { return m_changes.empty(); }
    size_t GetCount() const { return m_changes.size(); }

private:
    enum class Kind : uint8_t
    {
        Volume,
        Pan,
        Position
    };
    struct Change
    {
        SoundBuffer* buffer;
        Kind kind;
        int32_t value;
        SoundVector position;
    };
    std::vector<Change> m_changes;
};

} // namespace platform
