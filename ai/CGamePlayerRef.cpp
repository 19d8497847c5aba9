/*
 * Keeps one uncounted pointer to a game player and carries it through saving and loading: as an
 * object reference when the stream is an object archive, otherwise as a single zero word.
 */
#include "ai/CGamePlayerRef.h"

#include "core/CObjectArchive.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"

CGamePlayerRef::~CGamePlayerRef()
{
    m_pGamePlayer = nullptr;
}

uint32_t CGamePlayerRef::GetClassId() const
{
    return ClassIds::GamePlayerRef;
}

int32_t CGamePlayerRef::Step(uint32_t, int32_t)
{
    return 1;
}

int CGamePlayerRef::Save(CStream& stream)
{
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pGamePlayer);
    else
        stream.WriteUInt(0);
    return stream.IsGood() ? 1 : 0;
}

int CGamePlayerRef::Load(CStream& stream)
{
    m_pGamePlayer = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(m_pGamePlayer);
    else
    {
        // Takes in the word Save wrote, so that what follows is read from the right place; the
        // pointer stays null.
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    return stream.IsGood() ? 1 : 0;
}
