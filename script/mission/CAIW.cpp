#include "script/mission/CAIW.h"

#include "app/state/CGame.h"
#include "app/state/StubCalls.h"
#include "core/NetTraceLog.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "script/runtime/CScriptInstance.h"
#include "world/CW.h"

CAIW::CAIW(CW* world, CScriptInstance* script) : m_world(world), m_pScript(script)
{
    if (script == nullptr)
        return;
    script->SetWord1(HostWord1);
    script->SetObject(this);
    script->CallEvent0(EventCreated);
}

CAIW::~CAIW()
{
    if (m_pScript == nullptr)
        return;
    m_pScript->CallCommand0(CommandDestroyed);
    CScriptInstance::Destroy(m_pScript);
    m_pScript = nullptr;
}

CScriptInstance* CAIW::TakeScriptInstance()
{
    CScriptInstance* script = m_pScript;
    m_pScript = nullptr;
    if (script != nullptr)
        script->SetObject(nullptr);
    return script;
}

void CAIW::SRFE()
{
    ++m_eventsSent;
    RecordStubCall("CAIW::SRFE %s", m_world != nullptr ? m_world->m_levelName.c_str() : "");
}

void CAIW::SERRC(int32_t playerNumber)
{
    RecordStubCall("CAIW::SERRC %d", playerNumber);
}

uint32_t CAIW::GetClassId() const
{
    return ClassIds::AIW;
}

void CAIW::S(uint32_t)
{
    ++m_stepCount;
}

void CAIW::SCIL()
{
    RecordStubCall("CAIW::SCIL %s", m_world != nullptr ? m_world->m_levelName.c_str() : "");
}

void CAIW::SEDEM()
{
    constexpr int32_t Event = 23;
    NetTraceLog1("AIW::SEDEM: d=%d, t=%d\n", Event, CGame::GetGameTick());
    RecordStubCall("CAIW::SEDEM %d", Event);
}

int32_t CAIW::NA(int32_t value, CGeneric*, int32_t playerNumber)
{
    RecordStubCall("CAIW::NA %d %d", value, playerNumber);
    return 0;
}

namespace
{

void RecordObjectEvent(const char* name, int32_t event, const CGeneric* object, int32_t playerNumber)
{
    RecordStubCall("CAIW::%s %d %d %d", name, event, object != nullptr ? object->GetTypeId() : -1, playerNumber);
}

} // namespace

void CAIW::NUC(CGeneric* unit, int32_t playerNumber)
{
    RecordObjectEvent("NUC", EventUnitCreated, unit, playerNumber);
}

void CAIW::NBC(CGeneric* building, int32_t playerNumber)
{
    RecordObjectEvent("NBC", EventBuildingCreated, building, playerNumber);
}

void CAIW::NUD(CGeneric* unit, int32_t playerNumber)
{
    RecordObjectEvent("NUD", EventUnitDestroyed, unit, playerNumber);
}

void CAIW::NBD(CGeneric* building, int32_t playerNumber)
{
    RecordObjectEvent("NBD", EventBuildingDestroyed, building, playerNumber);
}

void CAIW::SetPlayerEntry(int32_t number, CPlayer* player)
{
    if (number >= 0 && number < MaxPlayers)
        m_apPlayers[number] = player;
}

CPlayer* CAIW::GetPlayerEntry(int32_t number) const
{
    return number >= 0 && number < MaxPlayers ? m_apPlayers[number] : nullptr;
}

void CAIW::BindPlayers()
{
    const int32_t slot = CGame::FindWorldSlot(m_world);
    for (int32_t number = 0; number < MaxPlayers; ++number)
    {
        if (const CGamePlayer* player = CGame::GetPlayer(number))
            m_apPlayers[number] = player->GetPlayer(slot);
    }
}

void CAIW::DetachPlayers()
{
    RecordStubCall("CAIW::DetachPlayers %s", m_world != nullptr ? m_world->m_levelName.c_str() : "");
    for (CPlayer*& player : m_apPlayers)
        player = nullptr;
}
