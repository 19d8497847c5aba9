#pragma once

#include "core/CSerializable.h"

#include <cstdint>

// A serialisable object with a flag word. Bit 0 is set while the object holds links (lists of other objects,
// registrations) that must be dropped before it is destroyed; the other bits belong to derived classes.
class CLinkObject : public CSerializable
{
public:
    static constexpr uint32_t FlagLinked = 0x1;

    int Load(CStream& stream) override; // the flag word, 32 bits little-endian
    int Save(CStream& stream) override;

    // Sets bit 0, keeping the others.
    virtual void SetLinked();
    // Drops the links. Overrides drop what they hold, then call this, which clears bit 0. Answers the flag word.
    virtual uint32_t Unlink();

    // Clears bit 0 without dropping anything: the object then goes with its last reference without being unlinked.
    void ClearLinked()
    {
        m_flags &= ~FlagLinked;
        NoteUnlinked();
    }

    // Grows by one (at least) whenever bit 0 of any object may have been cleared: by Unlink, ClearLinked or a load of
    // the flag word. While it has not changed, every object that was linked still is; the object grid uses this to
    // skip looking for dead entries. Never 0.
    static uint64_t UnlinkCount() { return s_unlinkCount; }

    uint32_t GetFlags() const { return m_flags; }
    bool IsLinked() const { return (m_flags & FlagLinked) != 0; }

protected:
    static void NoteUnlinked() { ++s_unlinkCount; }

    uint32_t m_flags = 0;

private:
    static inline uint64_t s_unlinkCount = 1;
};
