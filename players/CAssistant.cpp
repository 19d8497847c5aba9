#include "players/CAssistant.h"

#include "core/CStream.h"
#include "core/Translation.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "players/CLocalPlayer.h"

#include <algorithm>
#include <cstring>

namespace
{

void Put32(uint8_t* at, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

int32_t Get32(const uint8_t* at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

void Put16(uint8_t* at, int16_t value)
{
    const auto v = static_cast<uint16_t>(value);
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

int16_t Get16(const uint8_t* at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | at[1] << 8));
}

constexpr int32_t ArrayBytes = CAssistant::HintCount * 4;

// Hints the interface shows or ends.
constexpr int32_t LastBuildHint = 5;
constexpr int32_t CowshedHint = 0;
constexpr int32_t NearRoadHint = 1;
constexpr int32_t TowerHint = 2;
constexpr int32_t GateHint = 3;
constexpr int32_t BridgeGateHint = 4;
constexpr int32_t RoadHint = 5;
constexpr int32_t HealthHint = 17;
// A hint that is done leaves the window within this many ticks.
constexpr int32_t DoneTimeLeft = 40;
// Moveable units: class id & 0x300111 == 0x300111; their type's flag 0x10 makes them the health hint's concern.
constexpr uint32_t MoveableClass = 0x300111;
constexpr int32_t HealthHintUnitFlag = 0x10;
// A building type with this flag gets no placement hint.
constexpr int32_t NoPlacementHintFlag = 0x4000;

// The hint's text: its translation when the table has the key, else the key itself.
CWStr HintText(const char* key)
{
    if (HasTranslation(key) != 0)
        return CWStr(Translate(key));
    CWStr text;
    for (const char* c = key; *c != '\0'; ++c)
        text += static_cast<char16_t>(*c);
    return text;
}

bool IsDamagedHealthUnit(CGeneric* object)
{
    if (object == nullptr || (object->GetClassId() & MoveableClass) != MoveableClass)
        return false;
    const CParRecord* record = object->GetTypeRecord();
    if (record == nullptr || (record->GetInt(CMoveable::FieldUnitFlags) & HealthHintUnitFlag) == 0)
        return false;
    return object->GetHitPoints() < object->GetMaxHitPoints();
}

} // namespace

const std::array<CAssistant::Hint, CAssistant::HintCount>& CAssistant::Hints()
{
    static const std::array<Hint, HintCount> hints = {{
        {"translateAssistantBuildCowshed", 0, 0, 10, 1200},
        {"translateAssistantBuildNearRoad", 0, 0, 10, 1200},
        {"translateAssistantBuildTower", 0, 0, 10, 1200},
        {"translateAssistantBuildGate", 0, 0, 10, 1200},
        {"translateAssistantBuildBridgeGate", 0, 0, 10, 1200},
        {"translateAssistantBuildRoad", 0, 0, 10, 1200},
        {"translateAssistantBuildBuildings", 12000, 2400, 3, 1200},
        {"translateAssistantMoreCowshed", 24000, 2400, 3, 1200},
        {"translateAssistantDoubleClick", 6000, 2400, 3, 1200},
        {"translateAssistantGroup", 14400, 2400, 2, 1200},
        {"translateAssistantRecordCommand", 54000, 12000, 2, 1200},
        {"translateAssistantAddToGroup", 26400, 2400, 2, 1200},
        {"translateAssistantSpacebar", 30000, 2400, 2, 1200},
        {"translateAssistantCenterGroup", 0, 0, 2, 1200},
        {"translateAssistantShepherd", 0, 2400, 2, 1200},
        {"translateAssistantDiplomat", 0, 2400, 2, 1200},
        {"tranlsataAssistantWoodcutter", 0, 4800, 5, 1200},
        {"translateAssistantHealth", 0, 6000, 2, 1200},
        {"translateAssistantCow", 1200, 2400, 100, 1200},
        {"translateAssistantHoldPosition", 0, 100, 1, 1200},
        {"translateAssistantEmptyTower", 1200, 3600, 20, 1200},
        {"translateAssistantEmptyGate", 1200, 3600, 20, 1200},
    }};
    return hints;
}

CAssistant::CAssistant()
{
    for (int32_t i = 0; i < HintCount; ++i)
    {
        const Hint& hint = Hints()[static_cast<size_t>(i)];
        // A hint the translation leaves without text is never shown.
        const bool hasText = !HasTranslation(hint.key) || Translate(hint.key)[0] != 0;
        m_enabled[i] = 1;
        m_active[i] = hasText ? 1 : 0;
        m_done[i] = hasText ? 0 : 1;
        m_shown[i] = 0;
        m_countdown[i] = hint.initialDelay;
    }
}

void CAssistant::Save(CStream& stream) const
{
    uint8_t block[RecordSize] = {};
    const std::array<int32_t, HintCount>* arrays[] = {&m_enabled, &m_active, &m_done, &m_countdown, &m_shown};
    for (int32_t a = 0; a < 5; ++a)
    {
        for (int32_t i = 0; i < HintCount; ++i)
            Put32(block + a * ArrayBytes + i * 4, (*arrays[a])[static_cast<size_t>(i)]);
    }
    Put32(block + 440, m_current);
    Put32(block + 444, m_timeLeft);
    Put16(block + 448, m_position.x);
    Put16(block + 450, m_position.y);
    Put16(block + 452, m_position.z);
    Put32(block + 456, m_pendingCountdown);
    Put32(block + 460, m_pendingGroup);
    Put32(block + 464, m_holdPositionPending);
    Put32(block + 468, m_lastActivityTick);
    Put32(block + 472, m_checkCountdown);
    Put32(block + 476, m_cowshedThreshold);
    Put32(block + 480, m_secondThreshold);
    Put32(block + 484, m_thirdThreshold);
    stream.write(block, RecordSize);
}

void CAssistant::Load(CStream& stream)
{
    uint8_t block[RecordSize] = {};
    stream.read(block, RecordSize);
    if (!stream.IsGood())
    {
        stream.SetState(CStream::StateNotAllowed);
        return;
    }
    std::array<int32_t, HintCount>* arrays[] = {&m_enabled, &m_active, &m_done, &m_countdown, &m_shown};
    for (int32_t a = 0; a < 5; ++a)
    {
        for (int32_t i = 0; i < HintCount; ++i)
            (*arrays[a])[static_cast<size_t>(i)] = Get32(block + a * ArrayBytes + i * 4);
    }
    m_current = Get32(block + 440);
    m_timeLeft = Get32(block + 444);
    m_position = CShort3(Get16(block + 448), Get16(block + 450), Get16(block + 452));
    m_pendingCountdown = Get32(block + 456);
    m_pendingGroup = Get32(block + 460);
    m_holdPositionPending = Get32(block + 464);
    m_lastActivityTick = Get32(block + 468);
    m_checkCountdown = Get32(block + 472);
    m_cowshedThreshold = Get32(block + 476);
    m_secondThreshold = Get32(block + 480);
    m_thirdThreshold = Get32(block + 484);
}

int32_t& CAssistant::GlobalSwitch()
{
    static int32_t on = 1;
    return on;
}

void CAssistant::ShowHint(int32_t index, const CShort3& position)
{
    m_pendingCountdown = -1;
    m_pendingGroup = -1;
    m_holdPositionPending = 0;
    if (index < 0 || index >= HintCount)
    {
        m_current = -1;
        m_timeLeft = -1;
        m_position = CShort3(0, 0, 0);
        if (m_owner != nullptr)
            m_owner->SetAssistantText(CWStr());
        return;
    }
    const Hint& hint = Hints()[static_cast<size_t>(index)];
    m_current = index;
    m_timeLeft = hint.displayTime;
    m_shown[index] += 1;
    m_countdown[index] = hint.repeatDelay;
    if (m_shown[index] >= hint.maximum)
    {
        m_done[index] = 1;
        m_active[index] = 0;
    }
    m_position = position;
    if (m_owner != nullptr)
        m_owner->SetAssistantText(HintText(hint.key));
}

void CAssistant::SetHintDone(int32_t index)
{
    if (index < 0 || index >= HintCount)
        return;
    m_done[index] = 1;
    m_active[index] = 0;
    if (m_current == index)
        m_timeLeft = std::min(m_timeLeft, DoneTimeLeft);
}

void CAssistant::SetHealthHintDone(CGeneric* object)
{
    if (m_current == HealthHint)
    {
        SetHintDone(HealthHint);
        return;
    }
    if (m_active[HealthHint] == 0)
        return;
    bool damaged = false;
    if (object != nullptr)
        damaged = IsDamagedHealthUnit(object);
    else if (m_owner != nullptr)
    {
        for (CGeneric* selected : m_owner->GetSelection(m_owner->GetCurrentWorldIndex()))
        {
            if (IsDamagedHealthUnit(selected))
            {
                damaged = true;
                break;
            }
        }
    }
    if (damaged)
        SetHintDone(HealthHint);
}

void CAssistant::HideBuildHints()
{
    if (m_current >= 0 && m_current <= LastBuildHint)
        ShowHint(-1, CShort3(0, 0, 0));
}

void CAssistant::OnStartBuildingPlacement(int32_t type)
{
    if (GlobalSwitch() == 0 || IsShowing())
        return;
    const CParRecord* record = CParamDatabase::Instance().GetRecord(type);
    if (record == nullptr)
        return;
    int32_t index = -1;
    switch (record->GetInt(CBuilding::FieldBuildingKind))
    {
        case 2:
            index = CowshedHint;
            break;
        case 5:
            index = TowerHint;
            break;
        case 3:
            index = GateHint;
            break;
        case 4:
            index = BridgeGateHint;
            break;
        default:
            if ((record->GetInt(CBuilding::FieldBuildingFlags) & NoPlacementHintFlag) == 0)
                index = NearRoadHint;
            break;
    }
    if (index >= 0 && m_active[index] != 0)
        ShowHint(index, CShort3(0, 0, 0));
}

void CAssistant::OnStartRoadPlacement()
{
    if (GlobalSwitch() != 0 && !IsShowing() && m_active[RoadHint] != 0)
        ShowHint(RoadHint, CShort3(0, 0, 0));
}
