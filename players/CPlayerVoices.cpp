// The voices a side's objects speak for the local player.
#include "players/CPlayer.h"

#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"

#include "sound/services/CSoundService.h"

void CPlayer::PlayUnitVoice(CGeneric*, CSoundSet* set, int32_t kind, int32_t wounded, const CShort3* position)
{
    SoundService().PlayVoice(set, kind, wounded, position);
}

int32_t CPlayer::AcceptsPendingVoice(CGeneric*, int32_t)
{
    return 1;
}

void CPlayer::PostNotice(int32_t kind, const CShort3& position, CGeneric*, CGeneric*)
{
    m_lastNoticeKind = kind;
    m_lastNoticePosition = position;
    if (kind >= 0 && kind < NoticeKinds)
        ++m_noticeCounts[kind];
}

int32_t CPlayer::IsIgnoreNotifyAttackUnit(int32_t typeId) const
{
    return m_aIgnoreNotify.FindExact(static_cast<uint32_t>(typeId)) >= 0 ? 1 : 0;
}

void CPlayer::SetIgnoreNotifyAttackUnit(int32_t typeId, int32_t ignore)
{
    const int32_t at = m_aIgnoreNotify.FindExact(static_cast<uint32_t>(typeId));
    if (ignore != 0 && at < 0)
        m_aIgnoreNotify.Insert(static_cast<uint32_t>(typeId));
    else if (ignore == 0 && at >= 0)
        m_aIgnoreNotify.RemoveAt(at);
}

void CPlayer::NotifyAttackAlert()
{
    if (m_pController != nullptr)
        m_pController->RestartAttackAlert();
}

int32_t CPlayer::FindResearchedUpgrade(int32_t typeId) const
{
    if (m_pGamePlayer == nullptr || typeId < 0)
        return -1;
    const CResearchStore& research = m_pGamePlayer->GetResearchStore();
    const int32_t category = typeId & static_cast<int32_t>(0xFFFF0000u);
    for (int32_t i = 0; i < CResearchStore::TypeArrays; ++i)
    {
        const CSortedIntArray& types = research.GetTypeArray(i);
        const int32_t at = types.LowerBound(category);
        if (at < types.GetSize() && (types[at] & static_cast<int32_t>(0xFFFF0000u)) == category)
            return types[at];
    }
    return -1;
}

int32_t CPlayer::GetResearchedUpgrade(int32_t typeId) const
{
    const int32_t upgrade = FindResearchedUpgrade(typeId);
    return upgrade >= 0 ? upgrade : typeId;
}
