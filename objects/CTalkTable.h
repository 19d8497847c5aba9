#pragma once

#include "core/CWStr.h"

#include <cstdint>

class CGeneric;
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
    // The three talk-description types of the race record of that index. A race without a record (an index beyond
    // the table) leaves the three tables empty: every kind may then play at once and none makes a map sign.
    void SetRace(int32_t raceIndex);

    // Whether an object's speech of a kind may play now (building speech for buildings, unit speech otherwise);
    // when it may, the kind's tick becomes the present tick. Unit speech kinds 0 and 1 share their time.
    int32_t MayAnnounce(const CGeneric* object, int32_t kind);
    // The unit speech test alone, without the sharing of kinds 0 and 1 (0 for a null object or a kind out of range).
    int32_t MayAnnounceUnitEvent(const CGeneric* object, int32_t kind);
    // The same test on the announcement kinds 0..13.
    int32_t MayAnnouncePlayerEvent(int32_t kind);
    // 1 when the kind makes a map sign: its kind and duration in ticks (a duration of 0 or below passes unchanged).
    int32_t GetEventSign(const CGeneric* object, int32_t kind, int32_t& sign, int32_t& ticks) const;
    int32_t GetPlayerEventSign(int32_t kind, int32_t& sign, int32_t& ticks) const;

    // One entry of a talk-description type: three words per kind.
    struct SEntry
    {
        int32_t seconds = 0;  // the least interval between two plays
        int32_t sign = -1;    // the map sign kind, -1 none
        int32_t duration = 0; // the sign's seconds
    };
    static SEntry ReadEntry(int32_t typeId, int32_t kind);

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
