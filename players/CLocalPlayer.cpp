#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/StubCalls.h"
#include "core/Utf8Text.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/MiniMap.h"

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
