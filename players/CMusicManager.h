#pragma once

#include "core/CLinkObject.h"
#include "core/CStr.h"

#include <cstdint>

class CStream;

// The music of the human player's race: which list played last and where each list stands. The controller holds
// one and saves it with its record; choosing and playing tracks belongs to the sound system.
class CMusicManager : public CLinkObject
{
public:
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Chooses the music of a race; the lists start again.
    void SetRace(int32_t race);
    void Step(int32_t force) { (void)force; }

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
    int32_t m_nPlaying = 0;
};
