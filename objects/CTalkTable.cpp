/*
 * Decides whether a kind of speech or announcement may play again and which map sign goes with it.
 * SetRace picks three record types from the parameter database; ReadEntry then looks up the
 * interval and sign of a kind each time they are needed. The MayAnnounce methods compare the
 * interval with a stored tick and overwrite that tick on success, so asking already counts as
 * playing. The sign getters are const and leave the pacing alone.
 */
#include "objects/CTalkTable.h"

#include "app/state/GameFlowValues.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"

namespace
{

// The position is the announcement kind, which also indexes m_announcementTicks and m_texts.
// Reordering the keys would therefore mismatch saved ticks and texts too.
constexpr const char* kTalkAnnouncementKeys[CTalkTable::AnnouncementKinds] = {
    "translateTalkDescriptionBuildingUnderAttack",
    "translateTalkDescriptionWallUnderAttack",
    "translateTalkDescriptionBuildingComplete",
    "translateTalkDescriptionWallComplete",
    "translateTalkDescriptionUnitReady",
    "translateTalkDescriptionCowReady",
    "translateTalkDescriptionBuildingDestroyed",
    "translateTalkDescriptionWallDestroyed",
    "translateTalkDescriptionUnitLost",
    "translateTalkDescriptionCowLost",
    "translateTalkDescriptionArtefactLocated",
    "translateTalkDescriptionResearchComplete",
    "translateTalkDescriptionFullInventoryForArtefact",
    "translateTalkDescriptionFullInventoryForTrap",
};

template <size_t N>
void FillTalkTicks(int32_t (&ticks)[N])
{
    for (int32_t& tick : ticks)
        tick = CTalkTable::NeverPlayed;
}

template <size_t N>
void SaveTalkTicks(CStream& stream, const int32_t (&ticks)[N])
{
    for (int32_t tick : ticks)
        stream.WriteInt(tick);
}

template <size_t N>
void LoadTalkTicks(CStream& stream, int32_t (&ticks)[N])
{
    for (int32_t& tick : ticks)
        stream.ReadInt(tick);
}

bool IsBuildingSpeaker(const CGeneric* object)
{
    return object != nullptr && IsA(object->GetClassId(), ClassIds::Building);
}

// Whole seconds since the kind last played against its least interval; the tick is taken when it passes.
int32_t PassTalkCooldown(int32_t& last, int32_t seconds)
{
    const auto now = static_cast<int32_t>(g_nGameTick.load());
    const auto rate = static_cast<int32_t>(g_nGameRate.load());
    // The division drops part seconds. At rate 20 with last 100 and an interval of 3, tick 159
    // gives 59 / 20 = 2 and is refused, while tick 160 gives 3 and passes. With a rate of 0 or
    // below, ticks are compared directly, which also avoids dividing by zero.
    const int32_t passed = rate > 0 ? (now - last) / rate : now - last;
    if (passed < seconds)
        return 0;
    // Only a pass moves the tick, so refused attempts do not lengthen the wait.
    last = now;
    return 1;
}

int32_t SignOfEntry(const CTalkTable::SEntry& entry, int32_t& sign, int32_t& ticks)
{
    // Without a sign the caller's sign and ticks stay as they were, so they may be used only when
    // the result is 1.
    if (entry.sign < 0)
        return 0;
    sign = entry.sign;
    // Seconds become ticks at the present game rate: a duration of 3 at rate 20 gives 60.
    ticks = entry.duration > 0 ? entry.duration * static_cast<int32_t>(g_nGameRate.load()) : entry.duration;
    return 1;
}

} // namespace

CTalkTable::CTalkTable()
{
    FillTalkTicks(m_unitTicks);
    FillTalkTicks(m_buildingTicks);
    FillTalkTicks(m_announcementTicks);
    for (int32_t kind = 0; kind < AnnouncementKinds; ++kind)
    {
        if (HasTranslation(kTalkAnnouncementKeys[kind]))
            TranslateToStr(m_texts[kind], kTalkAnnouncementKeys[kind]);
    }
}

const char* CTalkTable::GetAnnouncementKey(int32_t kind)
{
    return kind >= 0 && kind < AnnouncementKinds ? kTalkAnnouncementKeys[kind] : nullptr;
}

void CTalkTable::SetRaceTypes(int32_t unitSpeech, int32_t buildingSpeech, int32_t announcements)
{
    m_unitSpeechType = unitSpeech;
    m_buildingSpeechType = buildingSpeech;
    m_announcementType = announcements;
}

// The three speech types are not part of the stream; after Load they are still those set by
// SetRace or SetRaceTypes.
void CTalkTable::Save(CStream& stream) const
{
    SaveTalkTicks(stream, m_unitTicks);
    SaveTalkTicks(stream, m_buildingTicks);
    SaveTalkTicks(stream, m_announcementTicks);
    for (const CWStr& text : m_texts)
        WriteWStr(stream, text);
}

void CTalkTable::Load(CStream& stream)
{
    LoadTalkTicks(stream, m_unitTicks);
    LoadTalkTicks(stream, m_buildingTicks);
    LoadTalkTicks(stream, m_announcementTicks);
    for (CWStr& text : m_texts)
        ReadWStr(stream, text);
}

void CTalkTable::SetRace(int32_t raceIndex)
{
    const CParRecord* race = CParamDatabase::Instance().GetRaceRecord(raceIndex);
    if (race == nullptr)
    {
        // With type -1, ReadEntry answers its default entry, whose interval is 0 and whose sign is
        // -1.
        SetRaceTypes(-1, -1, -1);
        return;
    }
    SetRaceTypes(race->GetIntOr(RaceInfoFields::UnitTalkType, -1), race->GetIntOr(RaceInfoFields::BuildingTalkType, -1),
                 race->GetIntOr(RaceInfoFields::AnnouncementTalkType, -1));
}

CTalkTable::SEntry CTalkTable::ReadEntry(int32_t typeId, int32_t kind)
{
    SEntry entry;
    const CParRecord* record = typeId >= 0 ? CParamDatabase::Instance().GetRecord(typeId) : nullptr;
    if (record == nullptr || kind < 0)
        return entry;
    // Each kind takes three consecutive fields, so kind 4 reads fields 12, 13 and 14. The
    // fallbacks equal the defaults of SEntry, so an absent field acts like an absent record.
    entry.seconds = record->GetIntOr(kind * 3, 0);
    entry.sign = record->GetIntOr(kind * 3 + 1, -1);
    entry.duration = record->GetIntOr(kind * 3 + 2, 0);
    return entry;
}

int32_t CTalkTable::MayAnnounce(const CGeneric* object, int32_t kind)
{
    // A null object is no building and so falls through to the unit kinds, unlike in
    // MayAnnounceUnitEvent, which refuses it.
    if (IsBuildingSpeaker(object))
    {
        if (kind < 0 || kind >= BuildingKinds)
            return 0;
        return PassTalkCooldown(m_buildingTicks[kind], ReadEntry(m_buildingSpeechType, kind).seconds);
    }
    if (kind < 0 || kind >= UnitKinds)
        return 0;
    if (PassTalkCooldown(m_unitTicks[kind], ReadEntry(m_unitSpeechType, kind).seconds) == 0)
        return 0;
    // 1 - kind turns 0 into 1 and 1 into 0, so playing either restarts the wait of both. Each is
    // still measured against its own interval.
    if (kind <= 1)
        m_unitTicks[1 - kind] = m_unitTicks[kind];
    return 1;
}

// Works on the same m_unitTicks as MayAnnounce, so a pass here also delays ordinary unit speech of
// that kind.
int32_t CTalkTable::MayAnnounceUnitEvent(const CGeneric* object, int32_t kind)
{
    if (object == nullptr || kind < 0 || kind >= UnitKinds)
        return 0;
    return PassTalkCooldown(m_unitTicks[kind], ReadEntry(m_unitSpeechType, kind).seconds);
}

int32_t CTalkTable::MayAnnouncePlayerEvent(int32_t kind)
{
    if (kind < 0 || kind >= AnnouncementKinds)
        return 0;
    return PassTalkCooldown(m_announcementTicks[kind], ReadEntry(m_announcementType, kind).seconds);
}

int32_t CTalkTable::GetEventSign(const CGeneric* object, int32_t kind, int32_t& sign, int32_t& ticks) const
{
    const bool building = IsBuildingSpeaker(object);
    // The limit follows the speaker, since the kind is looked up in the building or the unit
    // speech type accordingly.
    if (kind < 0 || kind >= (building ? BuildingKinds : UnitKinds))
        return 0;
    return SignOfEntry(ReadEntry(building ? m_buildingSpeechType : m_unitSpeechType, kind), sign, ticks);
}

int32_t CTalkTable::GetPlayerEventSign(int32_t kind, int32_t& sign, int32_t& ticks) const
{
    if (kind < 0 || kind >= AnnouncementKinds)
        return 0;
    return SignOfEntry(ReadEntry(m_announcementType, kind), sign, ticks);
}
