#include "ui/CGameInterface.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "world/CMiniMapView.h"
#include "world/MiniMap.h"

#include <atomic>

namespace
{
std::atomic<CGameInterface*> g_current{nullptr};
std::atomic<int32_t> g_screenWidth{0};
std::atomic<int32_t> g_screenHeight{0};
} // namespace

CGameInterface::CGameInterface()
{
    g_current = this;
}

CGameInterface::~CGameInterface()
{
    CGameInterface* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CGameInterface* CGameInterface::Current()
{
    return g_current;
}

void CGameInterface::Step(int32_t /*flags*/)
{
    // The minimap: its view follows the camera every frame, and while the game is paused (no tick refreshes it) the
    // picture is refreshed every eleventh frame.
    constexpr uint32_t MiniMapPeriod = 11;
    if (CGame::GetState() >= CGame::StateFrontEnd)
        return;
    const uint32_t frame = g_nFrameCounter;
    MiniMapFollowCamera(frame);
    if (IsGamePaused() != 0 && frame % MiniMapPeriod == 0)
        MiniMapStep();
}

float CGameInterface::GetScreenWidth() const
{
    return static_cast<float>(g_screenWidth.load());
}

float CGameInterface::GetScreenHeight() const
{
    return static_cast<float>(g_screenHeight.load());
}

int32_t LoadInterface(int32_t /*width*/, int32_t /*height*/, const char* /*setName*/, int32_t /*flags*/)
{
    return 1;
}

void UnloadInterface() {}

void SetInterfaceScreenSize(int32_t width, int32_t height)
{
    g_screenWidth = width;
    g_screenHeight = height;
}
