#include "players/CGamePlayer.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/StubCalls.h"
#include "core/NetTraceLog.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/MapVisibility.h"

#include <bit>

CGamePlayer::~CGamePlayer()
{
    Shutdown();
}

uint32_t CGamePlayer::GetClassId() const
{
    return ClassIds::GamePlayer;
}

int32_t CGamePlayer::Init(uint32_t iff, int32_t position, int32_t race, int32_t control, int32_t input, int32_t keep,
                          const char16_t* name)
{
    if (iff == 0 || iff > 0xFFFF || !std::has_single_bit(iff))
        return 0;
    m_iff = static_cast<uint16_t>(iff);
    m_alliance = m_iff;
    m_number = std::countr_zero(iff);
    m_position = position;
    m_race = race;
    m_control = control;
    m_input = input;
    m_keep = keep;
    if (name != nullptr)
        m_name = name;
    else if (control == ControlHuman)
        m_name = InterfaceService().GetProfileName();
    else
        m_name.Empty();
    m_research.Init(this, race);
    for (int32_t slot = 0; slot < MaxWorlds; ++slot)
    {
        if (CW* world = CGame::GetWorld(slot))
            WorldAdded(world, slot);
    }
    return 1;
}

void CGamePlayer::AttachSlotScript(void* script)
{
    CPlayer* player = GetPlayer(0);
    if (player != nullptr && player->GetAI() != nullptr)
        player->GetAI()->AttachScriptInstance(script);
}

void CGamePlayer::SwitchOffComputerControl()
{
    CPlayer* player = GetPlayer(0);
    if (player != nullptr && player->GetAI() != nullptr)
        player->GetAI()->SetEnable(player->GetAI()->GetEnable() & ~CAIPlayer::EnableActs);
}

void CGamePlayer::TickStep(uint32_t worldStepFlags)
{
    RecordStubCall("CGamePlayer::TickStep %d 0x%X", m_number, worldStepFlags);
    for (CPlayer* player : m_players)
    {
        if (player != nullptr)
            player->ExecuteCommands(worldStepFlags);
    }
}

void CGamePlayer::WorldAdded(CW* world, int32_t slot)
{
    if (slot < 0 || slot >= MaxWorlds || world == nullptr)
        return;
    if (m_players[slot] != nullptr)
        m_players[slot]->Release();
    m_players[slot] = new CPlayer();
    m_players[slot]->SetGamePlayer(this);
    m_players[slot]->SetWorld(world);
    m_research.SetWorldFlag(slot);
}

void CGamePlayer::WorldRemoved(CW* world, int32_t keep)
{
    for (CPlayer*& player : m_players)
    {
        if (player != nullptr && player->GetWorld() == world)
        {
            m_research.ClearWorldFlags(static_cast<int32_t>(&player - m_players));
            player->Release();
            player = nullptr;
        }
    }
    // The side's players in the other worlds drop what they held of that world.
    if (keep == 0)
    {
        for (CPlayer* player : m_players)
        {
            if (player != nullptr)
                player->OnWorldRemoved(world);
        }
    }
}

void CGamePlayer::Shutdown()
{
    for (CPlayer*& player : m_players)
    {
        if (player != nullptr)
            player->Release();
        player = nullptr;
    }
}

void CGamePlayer::AddResearch(int32_t researchId)
{
    NetTraceLog4("CGamePlayer::AddResearch: resID=0x%X, iffNum=%d, tick=%d\n", researchId, m_number,
                 static_cast<int32_t>(g_nGameTick.load()));
    m_research.AddResearch(researchId);
    for (CPlayer* player : m_players)
    {
        if (player != nullptr)
            player->OnResearchChanged();
    }
}

int32_t CGamePlayer::CopyResearchFrom(const CGamePlayer& other)
{
    const int32_t race = m_research.CopyFrom(other);
    for (CPlayer* player : m_players)
    {
        if (player != nullptr)
            player->OnResearchChanged();
    }
    return race;
}

CPlayer* CGamePlayer::GetPlayer(int32_t worldIndex) const
{
    if (worldIndex < 0 || worldIndex >= MaxWorlds)
        return nullptr;
    return m_players[worldIndex];
}

void CGamePlayer::MarkWorldArea(CW* world, int32_t level)
{
    ShowWholeWorld(world, m_iff, level);
}

bool CGamePlayer::HasPlayerOutside(const CW* world) const
{
    for (const CPlayer* player : m_players)
    {
        if (player != nullptr && player->GetWorld() != world)
            return true;
    }
    return false;
}
