#include "ai/CAIPlayer.h"

#include "app/state/StubCalls.h"
#include "objects/CGeneric.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CScriptInstance.h"

namespace
{

constexpr int32_t ScriptCommandStop = 4;

int32_t TypeOf(const CGeneric* object)
{
    return object != nullptr ? object->GetTypeId() : -1;
}

} // namespace

CAIPlayer::~CAIPlayer()
{
    // The platoons forget their side before anything of the computer player goes; a dead one is only dropped.
    if (m_pPlatoons != nullptr)
    {
        for (const auto& entry : *m_pPlatoons)
        {
            if (entry.Get() != nullptr && entry->IsLinked())
                entry->SetPlayer(nullptr);
        }
    }
    m_pPlayer = nullptr;
    DropScript();
    // The members go in the reverse of their order, as C++ destroys them.
}

uint32_t CAIPlayer::GetClassId() const
{
    return ClassIds::AIPlayer;
}

void CAIPlayer::OnEliminated(int32_t) {}

int32_t CAIPlayer::IsComputer() const
{
    const CGamePlayer* gamePlayer = m_pPlayer != nullptr ? m_pPlayer->GetGamePlayer() : nullptr;
    return gamePlayer != nullptr && gamePlayer->m_control == CGamePlayer::ControlComputer ? 1 : 0;
}

void CAIPlayer::EnableAI(bool on)
{
    if (!on)
    {
        m_dwFeatures &= ~FeatureAIOn;
        return;
    }
    const int32_t number = m_pPlayer != nullptr ? m_pPlayer->GetNumber() : -1;
    if (number == NeverComputerA || number == NeverComputerB)
        return;
    m_dwFeatures |= FeatureAIOn;
}

void CAIPlayer::DropScript()
{
    CScriptInstance* script = m_pScript;
    m_pScript = nullptr;
    if (script == nullptr)
        return;
    script->CallCommand0(ScriptCommandStop);
    CScriptInstance::Destroy(script);
}

void CAIPlayer::SetScriptInstance(CScriptInstance* script)
{
    if (script == m_pScript)
        return;
    DropScript();
    m_pScript = script;
    if (m_pScript != nullptr)
        m_pScript->SetObject(m_pPlayer);
}

int32_t CAIPlayer::AddPlatoon(CAIPlatoon* platoon)
{
    if (m_pPlatoons == nullptr)
        m_pPlatoons = std::make_unique<CAIPlatoonList>();
    return m_pPlatoons->AddObject(platoon);
}

void CAIPlayer::SetThinkSpeed(int32_t index, int32_t ticks)
{
    if (index < 0 || index >= ThinkSpeedCount)
        return;
    // A period divides the tick count: it is never below 1.
    m_anThinkSpeed[static_cast<size_t>(index)] = ticks < 1 ? 1 : ticks;
}

int32_t CAIPlayer::GetThinkSpeed(int32_t index) const
{
    return index >= 0 && index < ThinkSpeedCount ? m_anThinkSpeed[static_cast<size_t>(index)] : 1;
}

int32_t CAIPlayer::GetBaseSlot(int32_t index) const
{
    if (index < 0 || index >= m_aBaseSites.GetSize())
        return -1;
    const int32_t slot = m_aBaseSites[index].z;
    return slot >= 0 && slot < SiteSlots ? slot : -1;
}

void CAIPlayer::OnUnitCreated(CGeneric* unit, CGeneric* source)
{
    RecordStubCall("CAIPlayer::OnUnitCreated %d %d", TypeOf(unit), TypeOf(source));
}

void CAIPlayer::OnUnitDestroyed(CGeneric* unit, int32_t kind)
{
    RecordStubCall("CAIPlayer::OnUnitDestroyed %d %d", TypeOf(unit), kind);
}

void CAIPlayer::OnBuildingCreated(CGeneric* building, int32_t value, int32_t silent)
{
    RecordStubCall("CAIPlayer::OnBuildingCreated %d %d %d", TypeOf(building), value, silent);
}

void CAIPlayer::OnBuildingDestroyed(CGeneric* building, int32_t value, int32_t silent)
{
    RecordStubCall("CAIPlayer::OnBuildingDestroyed %d %d %d", TypeOf(building), value, silent);
}

void CAIPlayer::OnBuildingEvent(int32_t x, int32_t y, int32_t z, int32_t value, int32_t type, CGeneric* building)
{
    RecordStubCall("CAIPlayer::OnBuildingEvent %d %d %d %d %d %d", x, y, z, value, type, TypeOf(building));
}

void CAIPlayer::OnFoundationRemoved(CGeneric* foundation)
{
    RecordStubCall("CAIPlayer::OnFoundationRemoved %d", TypeOf(foundation));
}

void CAIPlayer::OnPassive(CGeneric* object)
{
    // The structure lists go by the player that placed the structure and its placement class.
    const auto* passive = dynamic_cast<const CPassive*>(object);
    RecordStubCall("CAIPlayer::OnPassive %d %d %d", TypeOf(object),
                   passive != nullptr ? static_cast<int32_t>(passive->GetPlacedBy()) : -1,
                   passive != nullptr ? static_cast<int32_t>(passive->GetPlacementClass()) : 0);
}

void CAIPlayer::OnResearchAdded(int32_t researchId)
{
    RecordStubCall("CAIPlayer::OnResearchAdded %d", researchId);
}

void CAIPlayer::OnUnitProduced(int32_t typeId, CGeneric* unit)
{
    RecordStubCall("CAIPlayer::OnUnitProduced %d %d", typeId, TypeOf(unit));
}
