// The voices a side's objects speak for the local player.
#include "players/CPlayer.h"

#include "app/state/GameFlowValues.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"

#include "sound/services/CSoundService.h"
#include "ui/services/CInterfaceService.h"

namespace
{

// Announcements are spaced this many seconds apart.
constexpr int32_t AnnouncementSpacingSeconds = 3;
// A delayed announcement whose position has this z is not marked on the map.
constexpr uint16_t UnmarkedZ = 0xFFFF;
// The flags of the map signs announcements and speech make.
constexpr int32_t AnnouncementSignFlags = 3;
constexpr int32_t KindUnitReady = 4;
constexpr int32_t KindCowReady = 5;

bool IsProductionKind(int32_t kind)
{
    return kind == KindUnitReady || kind == KindCowReady;
}

// The alert ring of what a side is told keeps the place only: a counted reference would change the object's
// reference count, which the saved game and the state hash write, differently on every machine.
CGeneric* AlertRingObject(CGeneric*)
{
    return nullptr;
}

// Asked for the two production kinds only; other announcements ignore this user option.
bool ProductionSpeechMuted()
{
    return InterfaceService().GetUserOption(CInterfaceService::OptionNoProductionSpeech) != 0;
}

} // namespace

void CPlayer::PlayUnitVoice(CGeneric* object, CSoundSet* set, int32_t kind, int32_t wounded, const CShort3* position)
{
    // An object without a sound set has nothing to say: the sound layer is told as before, without cool-down or mark.
    if (set == nullptr)
    {
        SoundService().PlayVoice(set, kind, wounded, position);
        return;
    }
    // Both ways apply the cool-down and the mission's mute. With a position the talk also leaves a
    // marker and possibly a map sign, and the voice gets that position.
    if (position != nullptr)
        PlayObjectTalkAt(object, set, kind, *position, wounded);
    else
        PlayObjectTalk(object, set, kind, wounded);
}

int32_t CPlayer::AcceptsPendingVoice(CGeneric* object, int32_t kind)
{
    return CanObjectTalk(object, kind);
}

// Buildings answer to a mute flag of their own. Everything else, a null object included, answers
// to the flag for objects.
int32_t CPlayer::IsObjectSpeechMuted(const CGeneric* object) const
{
    const bool building = object != nullptr && IsA(object->GetClassId(), ClassIds::Building);
    return (GetMissionSpeechFlags() & (building ? MissionMutesBuildingSpeech : MissionMutesObjectSpeech)) != 0 ? 1 : 0;
}

// Without a world or a mission script the result is 0, so no mute flag is set.
uint32_t CPlayer::GetMissionSpeechFlags() const
{
    const CAIW* host = m_pWorld != nullptr ? m_pWorld->m_script : nullptr;
    return host != nullptr ? host->m_dwSoundFlags : 0;
}

// An announcement passes the cool-down, then the spacing, then the mutes, and is dropped, queued
// or played accordingly. The range check on kind matters beyond this method, because
// PlayAnnouncementEffects later indexes m_texts with it unchecked.
void CPlayer::Announce(int32_t kind, const CShort3& position, CGeneric* object, int32_t mayDelay)
{
    if (g_bMenuScene.load() != 0 || kind < 0 || kind >= CTalkTable::AnnouncementKinds)
        return;
    if (m_pController == nullptr)
    {
        // The side played here hears what its CPlayers without a controller are told.
        if (m_pGamePlayer == nullptr || m_pGamePlayer->m_input == 0 ||
            (GetMissionSpeechFlags() & MissionMutesAnnouncements) != 0)
            return;
        // Only the first CPlayer found with a controller is told. As it has one, its own Announce
        // does not forward again, so the recursion ends after one step. It then applies its own
        // world's mutes on top of those tested above.
        for (int32_t slot = 0; slot < CGamePlayer::MaxWorlds; ++slot)
        {
            CPlayer* other = m_pGamePlayer->GetPlayer(slot);
            if (other != nullptr && other != this && other->m_pController != nullptr)
            {
                other->Announce(kind, position, object, mayDelay);
                return;
            }
        }
        return;
    }
    if (m_talk.MayAnnouncePlayerEvent(kind) == 0)
        return;
    const uint32_t tick = g_nGameTick.load();
    // The first tick at which the spacing is over. With a rate of 20 and the last announcement at
    // tick 1000, free is 1060; a call at tick 1045 that may be delayed is queued with a delay of
    // 15.
    const uint32_t free = static_cast<uint32_t>(m_lastAnnouncementTick) + AnnouncementSpacingSeconds * g_nGameRate.load();
    // A caller that passes mayDelay as 0 is not held back by the spacing and goes straight on to
    // the mutes. The queued entry has no place for the object, so only kind and position survive
    // the wait.
    if (mayDelay != 0 && free > tick)
    {
        m_aAnnouncements.Add({kind, position, static_cast<int32_t>(free - tick)});
        return;
    }
    if (m_pSoundSet == nullptr || (IsProductionKind(kind) && ProductionSpeechMuted()) ||
        (GetMissionSpeechFlags() & MissionMutesAnnouncements) != 0)
        return;
    // Set only once the mutes are passed, so a muted announcement does not push later ones back.
    m_lastAnnouncementTick = static_cast<int32_t>(tick);
    PlayAnnouncementEffects(kind, position, object, true);
}

// Each call takes one off every waiting delay, and an entry plays on the call that finds it at 0:
// a delay of 15 is used up by 15 calls and the 16th plays it. The index stays put after a removal
// because the next entry has moved into its place.
void CPlayer::StepAnnouncements()
{
    for (int32_t i = 0; i < m_aAnnouncements.GetSize();)
    {
        CPlayerAnnouncement& entry = m_aAnnouncements[i];
        if (entry.delay > 0)
        {
            --entry.delay;
            ++i;
            continue;
        }
        // Copied because entry refers into the array, and RemoveAt would leave it naming another
        // element or none.
        const CPlayerAnnouncement due = entry;
        m_aAnnouncements.RemoveAt(i);
        if (m_pSoundSet != nullptr)
            PlayAnnouncementEffects(due.kind, due.position, nullptr, due.position.GetUZ() != UnmarkedZ);
    }
}

// The marked argument governs the marker and the map sign only; the text and the sound follow
// either way. The kind must lie within the announcement kinds, which Announce has checked before
// playing or queueing.
void CPlayer::PlayAnnouncementEffects(int32_t kind, const CShort3& position, CGeneric* object, bool marked)
{
    if (marked)
    {
        if (m_pGamePlayer != nullptr)
            m_pGamePlayer->AddMarker(position, AlertRingObject(object));
        int32_t sign = 0;
        int32_t ticks = 0;
        if (m_pWorld != nullptr && m_talk.GetPlayerEventSign(kind, sign, ticks) != 0)
            m_pWorld->AddMapSign(position.GetCellX(), position.GetCellY(), position.GetLevel(), sign, ticks,
                                 AnnouncementSignFlags);
    }
    if (m_pController != nullptr && !m_talk.m_texts[kind].IsEmpty())
        m_pController->PrintMessage(m_talk.m_texts[kind]);
    SoundService().PlayAnnouncement(m_pSoundSet, kind);
}

void CPlayer::PlayObjectTalk(CGeneric* object, CSoundSet* set, int32_t kind, int32_t value)
{
    if (g_bMenuScene.load() != 0 || kind == -1 || set == nullptr)
        return;
    if (m_talk.MayAnnounce(object, kind) == 0 || IsObjectSpeechMuted(object) != 0)
        return;
    SoundService().PlayVoice(set, kind, value, nullptr);
}

// The marker and the sign come after the same tests as the voice, so speech that is muted or
// cooling down leaves no trace on the map either.
void CPlayer::PlayObjectTalkAt(CGeneric* object, CSoundSet* set, int32_t kind, const CShort3& position,
                               int32_t value)
{
    if (g_bMenuScene.load() != 0 || kind == -1 || set == nullptr)
        return;
    if (m_talk.MayAnnounce(object, kind) == 0 || IsObjectSpeechMuted(object) != 0)
        return;
    if (m_pGamePlayer != nullptr)
        m_pGamePlayer->AddMarker(position, AlertRingObject(object));
    int32_t sign = 0;
    int32_t ticks = 0;
    if (m_pWorld != nullptr && m_talk.GetEventSign(object, kind, sign, ticks) != 0)
        m_pWorld->AddMapSign(position.GetCellX(), position.GetCellY(), position.GetLevel(), sign, ticks,
                             AnnouncementSignFlags);
    SoundService().PlayVoice(set, kind, value, &position);
}

// Answers for the menu scene and the talk table only; the mission's mute flags are not consulted
// here but when the voice is played.
int32_t CPlayer::CanObjectTalk(CGeneric* object, int32_t kind)
{
    if (g_bMenuScene.load() != 0 || kind == -1 || object == nullptr)
        return 0;
    return m_talk.MayAnnounceUnitEvent(object, kind);
}

// The last kind and position are stored even for a kind outside the counted range; only the
// counter needs the range check.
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
    // The lookup keeps each type id in the array at most once and makes clearing an absent id do
    // nothing.
    const int32_t at = m_aIgnoreNotify.FindExact(static_cast<uint32_t>(typeId));
    if (ignore != 0 && at < 0)
        m_aIgnoreNotify.Insert(static_cast<uint32_t>(typeId));
    else if (ignore == 0 && at >= 0)
        m_aIgnoreNotify.RemoveAt(at);
}

void CPlayer::NotifyAttackAlert()
{
    if (m_pController != nullptr)
    {
        m_pController->RestartAttackAlert();
        m_pController->m_music.OnBattle();
    }
}

// Matches by the upper 16 bits of the type id, not the whole id. For 0x00120005 the category is
// 0x00120000, and LowerBound finds the first entry not below it; an entry 0x00120003 is returned,
// while 0x00130000 fails the category test. The arrays must be sorted, and the first array with a
// match wins.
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

// Falls back to the id passed in, so a negative id also comes back unchanged.
int32_t CPlayer::GetResearchedUpgrade(int32_t typeId) const
{
    const int32_t upgrade = FindResearchedUpgrade(typeId);
    return upgrade >= 0 ? upgrade : typeId;
}
