#include "objects/CTalkTable.h"

#include "core/CStr.h"
#include "core/CStream.h"
#include "core/Translation.h"

namespace
{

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
