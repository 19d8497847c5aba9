#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/StubCalls.h"
#include "core/Utf8Text.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/MiniMap.h"

#include <algorithm>

CLocalPlayer::~CLocalPlayer()
{
    for (int32_t slot = 0; slot < MaxSelections; ++slot)
        ClearSelection(slot);
}

int32_t CLocalPlayer::ShownSelectionSlot()
{
    const int32_t slot = CGame::FindWorldSlot(CGame::GetCurrentWorld());
    return slot >= 0 && slot < MaxSelections ? slot : 0;
}

void CLocalPlayer::SelectObject(CGeneric* object)
{
    ClearSelection(ShownSelectionSlot());
    AddToSelection(object);
}

void CLocalPlayer::AddToSelection(CGeneric* object)
{
    std::vector<CGeneric*>& selection = m_selection[ShownSelectionSlot()];
    if (object == nullptr || std::find(selection.begin(), selection.end(), object) != selection.end())
        return;
    object->AddRef();
    selection.push_back(object);
}

void CLocalPlayer::ClearSelection(int32_t worldIndex)
{
    if (worldIndex < 0 || worldIndex >= MaxSelections)
        return;
    std::vector<CGeneric*> selection;
    selection.swap(m_selection[worldIndex]);
    for (CGeneric* object : selection)
        object->Release();
}

std::vector<CGeneric*> CLocalPlayer::GetSelection(int32_t worldIndex)
{
    if (worldIndex < 0 || worldIndex >= MaxSelections)
        return {};
    std::vector<CGeneric*>& selection = m_selection[worldIndex];
    const auto dead = std::stable_partition(selection.begin(), selection.end(),
                                            [](CGeneric* object) { return object->IsLinked(); });
    std::vector<CGeneric*> released(dead, selection.end());
    selection.erase(dead, selection.end());
    for (CGeneric* object : released)
        object->Release();
    return selection;
}

uint32_t CLocalPlayer::GetClassId() const
{
    return ClassIds::LocalPlayer;
}

void CLocalPlayer::SetPlayer(CGamePlayer* gamePlayer, int32_t worldIndex)
{
    m_gamePlayer = gamePlayer;
    m_player = gamePlayer != nullptr ? gamePlayer->GetPlayer(worldIndex) : nullptr;
    m_world = m_player != nullptr ? m_player->GetWorld() : CGame::GetWorld(worldIndex);
}

void CLocalPlayer::Start()
{
    RecordStubCall("CLocalPlayer::Start");
}

void CLocalPlayer::TickStep(uint32_t worldStepFlags)
{
    RecordStubCall("CLocalPlayer::TickStep 0x%X", worldStepFlags);
}

void CLocalPlayer::WorldChanged(CW* world)
{
    if (m_player == nullptr)
        m_world = world;
}

void CLocalPlayer::WorldRemoved(CW* world, int32_t)
{
    if (m_player != nullptr && m_player->GetWorld() == world)
        m_player = nullptr;
    if (m_world == world)
        m_world = nullptr;
}

void CLocalPlayer::TakeOverPlayer(int32_t playerIndex)
{
    CGamePlayer* gamePlayer = CGame::GetPlayer(playerIndex);
    if (gamePlayer == nullptr || gamePlayer->GetPlayer(0) == nullptr)
        return;
    SetPlayer(gamePlayer, 0);
    MiniMapSetPlayer(gamePlayer);
    RecordStubCall("CLocalPlayer::TakeOverPlayer %d", playerIndex);
}

void CLocalPlayer::OpenGameDialog(int32_t dialog)
{
    RecordStubCall("CLocalPlayer::OpenGameDialog %d", dialog);
}

void CLocalPlayer::SendSaveCommand(const CWStr& description, int32_t kind)
{
    RecordStubCall("CLocalPlayer::SendSaveCommand %s %d", Utf16ToUtf8(description.c_str()).c_str(), kind);
}

void CLocalPlayer::OnGameEnd()
{
    RecordStubCall("CLocalPlayer::OnGameEnd");
}

void CLocalPlayer::RestartAttackAlert()
{
    m_attackAlertTimer = AttackAlertTicks;
    m_lastAttackTick = CGame::GetGameTick();
}
