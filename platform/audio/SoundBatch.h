#pragma once

#include "platform/audio/SoundTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform
{

class SoundBuffer;

// Changes to many buffers gathered and applied under one hold of the mixer's lock, for a caller that updates every
// playing buffer each step (a buffer's own setters take the lock once per call). Each change is checked as the
// buffer's setter checks it; a refused one is not kept. The buffers must stay alive until Apply, which makes the
// changes in the order they were given.
class SoundBatch
{
public:
    // The status of each buffer (0 for a null one), read under one hold of the lock per mixer.
    static void GetStatus(SoundBuffer* const* buffers, size_t count, uint32_t* status);

    bool SetVolume(SoundBuffer* buffer, int32_t volume);
    bool SetPan(SoundBuffer* buffer, int32_t pan);
    bool Set3DPosition(SoundBuffer* buffer, float x, float y, float z);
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
