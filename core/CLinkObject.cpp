/*
 * Saves and loads the flag word and switches its linked bit, raising the shared unlink count
 * whenever that bit may have been cleared.
 */
#include "core/CLinkObject.h"

#include "core/CStream.h"

int CLinkObject::Load(CStream& stream)
{
    stream.ReadUInt(m_flags);
    NoteUnlinked();
    return StreamResult(stream);
}

int CLinkObject::Save(CStream& stream)
{
    stream.WriteUInt(m_flags);
    return StreamResult(stream);
}

void CLinkObject::SetLinked()
{
    m_flags |= FlagLinked;
}

uint32_t CLinkObject::Unlink()
{
    m_flags &= ~FlagLinked;
    NoteUnlinked();
    return m_flags;
}
