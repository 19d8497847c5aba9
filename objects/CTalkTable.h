#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CStream;

// A side's pacing of speech: the game tick at which each unit speech kind, building speech kind and announcement
// kind last played, the announcements' translated texts, and the race's three talk-description types (unit speech,
// building speech, announcements) that give each kind its interval and map sign.
class CTalkTable
{
public:
    static constexpr int32_t UnitKinds = 30;
    static constexpr int32_t BuildingKinds = 30;
    static constexpr int32_t AnnouncementKinds = 14;
    // Every kind starts long ago, so the first of each plays.
    static constexpr int32_t NeverPlayed = -10000;

    // Ticks never played; each text is its key's translation when the language table has the key, else empty.
    CTalkTable();

    // The translation key of an announcement kind's text (null outside 0..13).
    static const char* GetAnnouncementKey(int32_t kind);

    void SetRaceTypes(int32_t unitSpeech, int32_t buildingSpeech, int32_t announcements);

    // The 74 ticks as int32, then the 14 texts (int32 count and UTF-16 units each). Load leaves the stream's state
    // on a fault.
    void Save(CStream& stream) const;
    void Load(CStream& stream);

    int32_t m_unitTicks[UnitKinds];
    int32_t m_buildingTicks[BuildingKinds];
    int32_t m_announcementTicks[AnnouncementKinds];
    CWStr m_texts[AnnouncementKinds];
    int32_t m_unitSpeechType = -1;
    int32_t m_buildingSpeechType = -1;
    int32_t m_announcementType = -1;
};
