/*
 * Exercises the tables of worlds and players of a game: state changes, time of day, adding and
 * destroying worlds, area scenes, player creation and the local controller. Worlds go into
 * numbered slots first, and players created afterwards get a part in the worlds present. Effects
 * are read from the tables, the minimap and the recorded calls of renderer and stubs. World slots
 * are also bits in the mask of active worlds, and player slots are bits in the mask of human
 * players.
 */
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"
#include "tests/support/DefaultTerrain.h"
#include "world/MiniMap.h"

#include <algorithm>

namespace
{

using GameStates = GameFixture;

// A world that has a scene file for every area it is asked about.
class SceneSourceWorld : public CW
{
public:
    // The area asked about is ignored. The fixed answer equals the area for which the test starts
    // its scene.
    int32_t FindSceneArea(int32_t, int32_t, int32_t, int32_t, CInt4& rect, CStr& name) override
    {
        rect = CInt4(32, 32, 48, 48);
        name = "Scene";
        return 1;
    }
};

size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

} // namespace

TEST_F(GameStates, ChangesStartTheDayAtItsPhaseAndTheSameStateChangesNothing)
{
    SetGameState(CGame::StateSingle);
    // A single game starts at phase 96 of 256, which is tick 96 * 16384 / 256 = 6144. The editor's
    // phase 128 gives 8192 in the same way.
    EXPECT_EQ(CGame::GetGameTick(), 6144u);
    EXPECT_EQ(CGame::GetState(), CGame::StateSingle);
    EXPECT_EQ(CGame::GetKind(), CGame::StateSingle);
    CGame::SetGameTick(7000);
    SetGameState(CGame::StateSingle);
    EXPECT_EQ(CGame::GetGameTick(), 7000u);
    // Asking for the state already in force reached neither the clock nor the renderer.
    EXPECT_EQ(Count(render.Calls(), "SetGameState 1"), 1u);

    SetGameState(CGame::StateEditor);
    EXPECT_EQ(CGame::GetGameTick(), 8192u);
    EXPECT_EQ(GetDayTimeFraction(), 128);

    // The current phase again moves a whole day ahead; the day's length follows the percentage in 64 bits.
    SetDayTime(128);
    EXPECT_EQ(CGame::GetGameTick(), 8192u + 16384u);
    SetDayLengthPercent(200000);
    // The length is 16383 * percent / 100 + 1, here 16383 * 2000 + 1. The product before the
    // division, 3276600000, is more than a signed 32-bit number holds. Phase 128 then falls on
    // half the day, rounded down to 16383000.
    EXPECT_EQ(GetDayLength(), 32766001u);
    CGame::SetGameTick(0);
    SetDayTime(128);
    EXPECT_EQ(CGame::GetGameTick(), 16383000u);
}

TEST_F(GameStates, WorldsEnterOnSixteenCellEdgesIntoFreeSlots)
{
    EXPECT_EQ(AddWorld(MakeWorld("A", 16, 32, 80, 96), 1), 1);
    EXPECT_EQ(CGame::GetCurrentWorld(), CGame::GetWorld(1));
    EXPECT_EQ(MiniMapGetWorld(), CGame::GetWorld(1));
    // The reasons in order: slot 1 is taken, the right edge 24 is no multiple of 16, the right
    // edge 272 passes 256, the left edge is negative, and slot 4 lies past the last slot, 3.
    const struct
    {
        int32_t slot;
        CInt4 rect;
    } refused[] = {
        {1, {0, 0, 16, 16}}, {0, {0, 0, 24, 16}}, {0, {240, 0, 272, 16}}, {0, {-16, 0, 16, 16}}, {4, {0, 0, 16, 16}}};
    for (const auto& r : refused)
    {
        CW* world = MakeWorld("X", r.rect.left, r.rect.top, r.rect.right, r.rect.bottom);
        EXPECT_EQ(AddWorld(world, r.slot), 0) << r.slot << " " << r.rect.left << "," << r.rect.right;
        delete world;
    }
    EXPECT_EQ(AddWorld(MakeWorld("B", 128, 0, 256, 32), 3), 1);
    // The bounds enclose the two accepted worlds. The left edge of 16 shows that the refused ones,
    // some of which began at 0, left no trace.
    EXPECT_EQ(CGame::GetWorldBounds(), CInt4(16, 0, 256, 96));
}

TEST_F(GameStates, TheLowerSlotHoldsASharedPointUnlessAnAreaSceneRuns)
{
    auto* source = new SceneSourceWorld;
    source->m_levelName = "Source";
    source->m_rect = CInt4(0, 0, 64, 64);
    ASSERT_EQ(AddWorld(source, 0), 1);
    ASSERT_EQ(AddWorld(MakeWorld("Over", 32, 32, 96, 96), 1), 1);
    // 40,40 lies in both worlds and slot 0 wins, while 70,40 lies in Over alone. Right edges are
    // exclusive: at 64,0 Source has ended, and Over begins at row 32.
    EXPECT_EQ(GetWorldAt(40, 40), source);
    EXPECT_EQ(GetWorldAt(70, 40)->m_levelName, CStr("Over"));
    EXPECT_EQ(GetWorldAt(64, 0), nullptr);

    ASSERT_EQ(CGame::StartAreaScene(source, 32, 32, 48, 48), 1);
    // One scene runs at a time, so a second start is refused while the first lasts.
    EXPECT_EQ(CGame::StartAreaScene(source, 32, 32, 48, 48), 0);
    CW* scene = CGame::GetWorld(CGame::SceneSlot);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GetWorldAt(40, 40), scene);
    // The scene's slot 3 is bit 1 << 3 = 8 in the mask.
    EXPECT_EQ(GetActiveWorldsMask() & 8u, 8u);

    // The scene ticks alone; its end request takes it away and gives the area back.
    CGame::WriteState(CGame::StateSingle);
    CGame::Step(0);
    EXPECT_EQ(scene->m_tickCount, 1u);
    EXPECT_EQ(source->m_tickCount, 0u);
    RequestAreaSceneEnd();
    CGame::Step(0);
    EXPECT_EQ(CGame::GetWorld(CGame::SceneSlot), nullptr);
    EXPECT_FALSE(CGame::IsAreaSceneRunning());
    EXPECT_EQ(GetActiveWorldsMask() & 8u, 0u);
    EXPECT_EQ(calls.Matching("CW::RestoreSceneArea"), std::vector<std::string>{"CW::RestoreSceneArea Source"});
    EXPECT_EQ(GetWorldAt(40, 40), source);

    // An end request while the scene's world is already gone does nothing at all.
    ASSERT_EQ(CGame::StartAreaScene(source, 32, 32, 48, 48), 1);
    DestroyWorlds(CGame::GetWorld(CGame::SceneSlot), 0);
    RequestAreaSceneEnd();
    const uint32_t tick = CGame::GetGameTick();
    CGame::Step(0);
    EXPECT_EQ(CGame::GetGameTick(), tick);
    EXPECT_TRUE(CGame::IsAreaSceneRunning());
}

TEST_F(GameStates, DestroyingTheCurrentWorldMakesTheHighestRemainingOneCurrent)
{
    AddWorlds(3);
    CW* first = CGame::GetWorld(0);
    CW* second = CGame::GetWorld(1);
    CW* third = CGame::GetWorld(2);
    CGame::SetCurrentWorld(first);
    EXPECT_EQ(DestroyWorlds(second, 0), 1);
    EXPECT_EQ(CGame::GetCurrentWorld(), first);
    // The removed world is not told about itself; the other two are, in slot order.
    EXPECT_EQ(calls.Matching("CW::NotifyWorldRemoved"),
              (std::vector<std::string>{"CW::NotifyWorldRemoved W0 W1", "CW::NotifyWorldRemoved W2 W1"}));
    EXPECT_EQ(DestroyWorlds(first, 0), 1);
    EXPECT_EQ(CGame::GetCurrentWorld(), third);
    // The pointer is no longer in the table, so nothing is destroyed and the answer is 0. Null, by
    // contrast, means whatever worlds remain.
    EXPECT_EQ(DestroyWorlds(second, 0), 0);
    EXPECT_EQ(DestroyWorlds(nullptr, 0), 1);
    EXPECT_EQ(CGame::GetCurrentWorld(), nullptr);
    EXPECT_EQ(Count(render.Calls(), "ForgetWorld"), 3u);
}

// In RPG games and campaigns of kind 11 and 12 a player whose last world goes goes too, except slots 13 and 14 and
// players created to be kept.
TEST_F(GameStates, PlayersWithoutAnotherWorldLeaveWithTheirLastWorldInRPGGames)
{
    for (const bool rpg : {false, true})
    {
        AddWorlds(1);
        for (int32_t number : {0, 3, 5, 13, 14})
            ASSERT_NE(CreateGamePlayer(number, number, 0, 16, 0, number == 5 ? 1 : 0, nullptr), nullptr);
        g_bRPGGame = rpg ? 1 : 0;
        DestroyWorlds(nullptr, 0);
        for (int32_t number : {0, 3})
            EXPECT_EQ(CGame::GetPlayer(number) == nullptr, rpg) << number << (rpg ? " rpg" : "");
        for (int32_t number : {5, 13, 14})
        {
            // These players stay in the table, but their part in the destroyed world is gone.
            ASSERT_NE(CGame::GetPlayer(number), nullptr) << number;
            EXPECT_EQ(CGame::GetPlayer(number)->GetPlayer(0), nullptr) << number;
        }
        // Players that outlived the first pass are cleared here, so that the second can create the
        // same slots again.
        CGame::CloseGame();
    }
}

TEST_F(GameStates, PlayersEnterTheTableOrLeaveItAsItWas)
{
    AddWorlds(2);
    CGamePlayer* human = CreateGamePlayer(2, 9, 1, 1, 1, 0, u"Alda");
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(CGame::GetPlayer(2), human);
    // Slot 2 as a bit is 1 << 2 = 4, the same value that the mask of human players shows.
    EXPECT_EQ(human->m_iff, 4);
    EXPECT_NE(human->GetPlayer(0), nullptr);
    EXPECT_NE(human->GetPlayer(1), nullptr);
    EXPECT_EQ(CGame::GetHumanPlayersMask(), 4);
    // Colour 9 also takes 9 - 8 = 1, since colours 8 apart count as one.
    EXPECT_EQ(IsColourInUse(9), 1);
    EXPECT_EQ(IsColourInUse(1), 1);
    EXPECT_EQ(IsColourInUse(2), 0);
    EXPECT_EQ(MiniMapGetPlayer(), human);
    EXPECT_EQ(calls.Matching("CW::AddPlayer"), (std::vector<std::string>{"CW::AddPlayer W0", "CW::AddPlayer W1"}));

    CGamePlayer* computer = CreateGamePlayer(4, 4, 0, 16, 0, 0, nullptr);
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->m_control, CGamePlayer::ControlComputer);
    EXPECT_EQ(CGame::GetHumanPlayersMask(), 4);

    // Slots run from 0 to 15. A refused creation leaves both the table and the mask of human
    // players as they were.
    for (int32_t number : {16, -1, 40})
        EXPECT_EQ(CreateGamePlayer(number, 0, 0, 1, 0, 0, nullptr), nullptr) << number;
    for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
        EXPECT_EQ(CGame::GetPlayer(number) != nullptr, number == 2 || number == 4) << number;
    EXPECT_EQ(CGame::GetHumanPlayersMask(), 4);

    CGamePlayer stranger;
    // This object has the slot bit of the human player but is not the one in the table, so
    // removing it is refused.
    ASSERT_EQ(stranger.Init(4, 4, 0, 1, 0, 0, nullptr), 1);
    EXPECT_EQ(RemoveGamePlayers(&stranger), 0);
    EXPECT_EQ(RemoveGamePlayers(human), 1);
    EXPECT_EQ(CGame::GetHumanPlayersMask(), 0);
    EXPECT_EQ(MiniMapGetPlayer(), nullptr);
    EXPECT_EQ(IsColourInUse(9), 0);
}

TEST_F(GameStates, TheControllerTakesOverAnotherSide)
{
    AddWorlds(1);
    CGamePlayer* own = CreateGamePlayer(0, 0, 0, 1, 1, 0, u"Own");
    CGamePlayer* other = CreateGamePlayer(3, 3, 0, 16, 0, 0, nullptr);
    CLocalPlayer* controller = CreateLocalController(own, 0);
    EXPECT_EQ(CGame::GetLocalController(), controller);
    EXPECT_EQ(controller->GetPlayer(), own->GetPlayer(0));
    EXPECT_EQ(calls.Matching("CLocalPlayer::Start").size(), 1u);

    SwitchLocalPlayer(3);
    // The input mark moves from the old side to the new one, and the controller and the minimap
    // follow it.
    EXPECT_EQ(own->m_input, 0);
    EXPECT_EQ(other->m_input, 1);
    EXPECT_EQ(controller->GetPlayer(), other->GetPlayer(0));
    EXPECT_EQ(MiniMapGetPlayer(), other);
    EXPECT_EQ(calls.Matching("CPlayer::RefreshOverviewCells"),
              std::vector<std::string>{"CPlayer::RefreshOverviewCells 3"});
    // Slot 7 has no player, so the controller stays with side 3.
    SwitchLocalPlayer(7);
    EXPECT_EQ(controller->GetPlayer(), other->GetPlayer(0));
}

TEST_F(GameStates, EditorWorldsAreEmptyMapsInSlotZero)
{
    const testsupport::DefaultTerrain terrain;
    CW* world = NewEditorWorld(96, 96);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(CGame::GetWorld(0), world);
    EXPECT_EQ(world->m_rect, CInt4(0, 0, 96, 96));
    EXPECT_EQ(calls.Matching("CW::RecomputeCellData"),
              std::vector<std::string>{"CW::RecomputeCellData  0x1 0x1000000"});
    CGame::WriteState(CGame::StateEditor);
    // 100 is no multiple of 16. The earlier map is gone by then as well, so the failure leaves
    // slot 0 empty and the game in the front end.
    EXPECT_EQ(NewEditorWorld(100, 96), nullptr);
    EXPECT_EQ(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetState(), CGame::StateFrontEnd);
}
