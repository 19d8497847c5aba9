#pragma once

#include "core/CLinkObject.h"
#include "core/CStr.h"
#include "core/CStrArray.h"

#include <cstdint>

class CStream;

// The music of the human player's race: which list played last, where each list stands, the battle it heard of and
// a track a script asked for. The controller holds one and saves it with its record. Choosing and playing tracks
// belongs to the sound system, which the manager asks through the sound service; without one the record stays as a
// silent game keeps it.
class CMusicManager : public CLinkObject
{
public:
    // What the manager started.
    enum : int32_t
    {
        PlayingNothing = 0,
        PlayingDay = 1,
        PlayingNight = 2,
        PlayingBattle = 3,
        PlayingCustom = 4,
    };

    CMusicManager() = default;
    ~CMusicManager() override;
    CMusicManager(const CMusicManager&) = delete;
    CMusicManager& operator=(const CMusicManager&) = delete;

    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Chooses the music of a race; the lists start again.
    void SetRace(int32_t race);
    // The look at the situation, at most once per 60 calls unless forced or told of a battle.
    void Step(int32_t force);
    // The player was attacked: the next step decides.
    void OnBattle();
    // A track a script names plays once; the lists go on after it.
    void PlayCustomTrack(const char* file);

    // The record's part of SetRace: a new race forgets the picks and the battle.
    void ResetForRace(int32_t race);

    int32_t m_nRace = 0;
    int32_t m_nLastIndex = 0;
    int32_t m_nLastList = 0;
    int32_t m_nDayIndex = 0;
    int32_t m_nNightIndex = 0;
    int32_t m_nBattleIndex = 0;
    int32_t m_nBattleRepeat = 0;
    int32_t m_bBattle = 0;
    int32_t m_nBattleTick = 0;
    int32_t m_nCountdown = 0;
    CStr m_strCustomTrack;
    // The track files of the race's pack (not saved: taken from the files again).
    CStrArray m_aDayTracks;
    CStrArray m_aNightTracks;
    CStrArray m_aBattleTracks;
    int32_t m_nPlaying = PlayingNothing;
};
