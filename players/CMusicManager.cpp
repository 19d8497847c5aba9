/*
 * Stores and restores the music record with the saved game, resets it when the race changes, and
 * passes requests about race, steps, battles and custom tracks on to the sound service. The
 * service receives the manager itself, so it works on this record and not on a copy. The
 * destructor tells the service that the manager is going away.
 */
#include "players/CMusicManager.h"

#include "core/CStream.h"
#include "sound/services/CSoundService.h"

CMusicManager::~CMusicManager()
{
    SoundService().MusicManagerGone(*this);
}

int CMusicManager::Save(CStream& stream)
{
    if (!CLinkObject::Save(stream))
        return 0;
    // Load reads these ten values in the same order, so a change to one list has to be made in the
    // other too.
    for (int32_t value : {m_nRace, m_nLastIndex, m_nLastList, m_nDayIndex, m_nNightIndex, m_nBattleIndex,
                          m_nBattleRepeat, m_bBattle, m_nBattleTick, m_nCountdown})
        stream.WriteInt(value);
    WriteStr(stream, m_strCustomTrack);
    return stream.IsGood() ? 1 : 0;
}

int CMusicManager::Load(CStream& stream)
{
    if (!CLinkObject::Load(stream))
        return 0;
    for (int32_t* value : {&m_nRace, &m_nLastIndex, &m_nLastList, &m_nDayIndex, &m_nNightIndex, &m_nBattleIndex,
                           &m_nBattleRepeat, &m_bBattle, &m_nBattleTick, &m_nCountdown})
        stream.ReadInt(*value);
    ReadStr(stream, m_strCustomTrack);
    // Nothing plays for a loaded game until the sound system's next decision.
    m_nPlaying = PlayingNothing;
    SoundService().MusicManagerLoaded(*this);
    return stream.IsGood() ? 1 : 0;
}

void CMusicManager::SetRace(int32_t race)
{
    SoundService().MusicSetRace(*this, race);
}

void CMusicManager::Step(int32_t force)
{
    SoundService().MusicStep(*this, force);
}

void CMusicManager::OnBattle()
{
    SoundService().MusicOnBattle(*this);
}

void CMusicManager::PlayCustomTrack(const char* file)
{
    SoundService().MusicPlayCustomTrack(*this, file);
}

void CMusicManager::ResetForRace(int32_t race)
{
    // Setting the same race again keeps the list positions and the battle state.
    if (race == m_nRace)
        return;
    m_nRace = race;
    m_nPlaying = PlayingNothing;
    m_bBattle = 0;
    m_nBattleTick = -1;
    m_nLastList = 0;
    m_nLastIndex = -1;
    m_nCountdown = -1;
    m_nDayIndex = m_nNightIndex = m_nBattleIndex = -1;
    m_nBattleRepeat = 0;
}
