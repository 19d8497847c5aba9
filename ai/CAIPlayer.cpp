#include "ai/CAIPlayer.h"

#include "core/CObjectArchive.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"

uint32_t CAIPlayer::GetClassId() const
{
    return ClassIds::AIPlayer;
}

int32_t CAIPlayer::Step(uint32_t)
{
    return 1;
}

uint32_t C1002::GetClassId() const
{
    return ClassIds::C1002;
}

int C1002::Save(CStream& stream)
{
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pGamePlayer);
    else
        stream.WriteUInt(0);
    return stream.IsGood() ? 1 : 0;
}

int C1002::Load(CStream& stream)
{
    m_pGamePlayer = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(m_pGamePlayer);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    return stream.IsGood() ? 1 : 0;
}
