#include "app/ShellGameView.h"

#include "app/state/CGame.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "objects/CGeneric.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"

namespace
{

constexpr float ViewDistance = 40.0f;
constexpr float ViewYaw = 0.6f;
constexpr float ViewPitch = 0.7f;

struct Cell
{
    int32_t x = 0;
    int32_t y = 0;
};

// Where the side starts in the mission, else where its first unit stands, else the world's middle.
Cell CellToShow(CPlayer& player, const CW& world)
{
    const int32_t side = player.GetNumber();
    if (side >= 0 && side < CLevelInfo::MaxPlayers)
    {
        const SLevelPlayer& start = world.m_LevelInfo.m_aPlayers[side];
        if ((start.dwFlags & CLevelInfo::PlayerStartSet) != 0)
            return {start.x, start.y};
    }
    if (const CPlayerUnitList* units = *player.GetUnits())
    {
        for (int32_t i = 0; i < units->GetSize(); ++i)
        {
            const CGeneric* unit = (*units)[i];
            if (unit != nullptr && unit->IsLinked())
                return {unit->GetPosition().GetCellX(), unit->GetPosition().GetCellY()};
        }
    }
    const CInt4& rect = world.m_rect;
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The game the shell's view was made for: its local side, that side's world and the last tick seen (a game whose
// side or world differs, or whose tick went back, is a new one), and the projection's count of added views right
// after it was made (while it is unchanged and one view exists, that view is the shell's).
struct ShellView
{
    bool made = false;
    const CPlayer* player = nullptr;
    const CW* world = nullptr;
    uint32_t tick = 0;
    uint32_t viewsAdded = 0;
};

ShellView& Made()
{
    static ShellView made;
    return made;
}

} // namespace

int32_t MakeWholeScreenView(int32_t gameState, int32_t world, int32_t x, int32_t y)
{
    CProjection::SetGameState(gameState);
    const int32_t camera = CProjection::AddCamera();
    const int32_t view = CProjection::AddView();
    const GraphDeviceState& device = GraphDevice();
    CProjection::SetViewRect(view, {0, 0, device.screenWidth, device.screenHeight}, camera);
    CProjection::SetViewActive(view, 1);
    CProjection::PlaceCamera(camera, world, x, y, ViewYaw, 0, 1);
    CProjection::SelectView(view);
    CProjection::SetCameraView(static_cast<float>(x), static_cast<float>(y), ViewDistance, ViewYaw, ViewPitch, view,
                               1);
    return view;
}

int32_t MakeMissingGameView()
{
    const int32_t state = CGame::GetState();
    if (state != CGame::StateCampaign && state != CGame::StateSingle && state != CGame::StateNetwork)
        return 0;
    const CLocalPlayer* controller = CGame::GetLocalController();
    CPlayer* player = controller != nullptr ? controller->GetPlayer() : nullptr;
    CW* world = player != nullptr ? player->GetWorld() : nullptr;
    const int32_t slot = world != nullptr ? CGame::FindWorldSlot(world) : -1;
    if (slot < 0)
        return 0;
    ShellView& made = Made();
    const uint32_t tick = CGame::GetGameTick();
    const int32_t views = CProjection::GetViewCount();
    if (made.made && views == 1 && CProjection::GetViewsAdded() == made.viewsAdded)
    {
        // The shell's view alone: it stays while its game runs and gives way to a new view for the next game.
        if (made.player == player && made.world == world && tick >= made.tick)
        {
            made.tick = tick;
            return 0;
        }
        ResetProjection();
    }
    else if (views != 0)
    {
        // Other code made the views (or added its own to the shell's): they are its to keep.
        made.made = false;
        return 0;
    }
    const Cell cell = CellToShow(*player, *world);
    MakeWholeScreenView(state, slot, cell.x, cell.y);
    made = {true, player, world, tick, CProjection::GetViewsAdded()};
    return 1;
}
