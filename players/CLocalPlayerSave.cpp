// The controller's saved-game record.
#include "players/CLocalPlayer.h"

#include "core/CObjectArchive.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

int CLocalPlayer::Save(CStream& stream)
{
    auto& archive = static_cast<CObjectArchive&>(stream);
    CLinkObject::Save(stream);
    archive.WriteObjectRef(m_gamePlayer);
    stream.WriteInt(m_player != nullptr ? m_player->GetWorldIndex() : 0);
    stream.WriteUInt(m_dwDisplayFlags);
    m_visibleRect.Save(stream);
    return stream.IsGood() ? 1 : 0;
}

int CLocalPlayer::Load(CStream& stream)
{
    auto& archive = static_cast<CObjectArchive&>(stream);
    CLinkObject::Load(stream);
    CGamePlayer* gamePlayer = nullptr;
    archive.ReadTypedObjectRef(gamePlayer);
    int32_t worldIndex = 0;
    stream.ReadInt(worldIndex).ReadUInt(m_dwDisplayFlags);
    m_visibleRect.Load(stream);
    if (!stream.IsGood())
        return 0;
    SetPlayer(gamePlayer, worldIndex >= 0 && worldIndex < 4 ? worldIndex : 0);
    return 1;
}
