// The development data's gates on the skirmish map: the gatehouse closes the passage beside its hall, and the
// drawbridge lays its deck at its dock in the water and takes it up when it closes.
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "tests/skirmish/DemoSkirmishFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace demoskirmish
{
namespace demogates
{

// A free patch north of the ridge, between the windmill and the eastern resource field, on the flat ground.
constexpr int32_t GateX = 74;
constexpr int32_t GatehouseY = 46;
constexpr int32_t DrawbridgeY = 50;
constexpr int32_t Ground = 2048;
constexpr int32_t Bed = 1700;
constexpr int32_t Surface = 1960;
constexpr uint32_t WaterCell = 8;

uint32_t OccupancyAt(int32_t x, int32_t y)
{
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], 0);
}

// Water west of the drawbridge's passage: the cells of columns x0 .. x1 on rows y0 .. y1 with their bed under the
// surface; the corners of column x1 + 1 stay at the ground, the bank the deck rests on, within 128 of the surface.
void Pond(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    CCellLayers& layers = CellLayers();
    for (int32_t y = y0; y <= y1 + 1; ++y)
    {
        for (int32_t x = x0; x <= x1 + 1; ++x)
        {
            const int32_t corner = CellIndex(x, y);
            layers.height[corner] = layers.referenceHeight[corner] = static_cast<uint16_t>(x <= x1 ? Bed : Ground);
            layers.water[corner] = static_cast<uint16_t>(Surface);
            if (x <= x1 && y <= y1)
                layers.cellWord[corner] = (layers.cellWord[corner] & ~CCellLayers::CellTypeMask) | WaterCell;
        }
    }
}

CBuilding* MakeGate(const char* type, CPlayer* owner)
{
    CGeneric* made = CreateGameObject(FindRecordByName(type), owner, 1, 0);
    auto* gate = dynamic_cast<CBuilding*>(made);
    if (gate == nullptr && made != nullptr)
        made->Release();
    return gate;
}

void Steps(CBuilding* gate, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        gate->GateStep();
}

} // namespace demogates

TEST_F(DemoSkirmish, TheDemoGatehouseClosesThePassageBesideItsHall)
{
    using namespace demogates;
    for (int32_t y = GatehouseY - 1; y <= GatehouseY + 2; ++y)
    {
        for (int32_t x = GateX - 2; x <= GateX + 2; ++x)
            ASSERT_EQ(OccupancyAt(x, y), 0u) << x << ", " << y;
    }
    CBuilding* gate = MakeGate("DevGatehouse", Side(1));
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(gate->PlaceAtCell(GateX, GatehouseY, 0, 0, 0, 0), 1);
    CShort3 cells[CBuilding::MaxPassageCells];
    ASSERT_EQ(gate->GetPassageCells(cells, 1), 2);
    EXPECT_EQ(cells[0], CShort3(GateX - 1, GatehouseY, 0));
    EXPECT_EQ(cells[1], CShort3(GateX - 1, GatehouseY + 1, 0));
    // The passage lies outside the hall: open, it is free while the hall's cells are held.
    EXPECT_EQ(OccupancyAt(GateX - 1, GatehouseY), 0u);
    EXPECT_NE(OccupancyAt(GateX, GatehouseY), 0u);
    // Held shut, the door closes over its five frames and blocks both cells.
    gate->m_byGateMode = CBuilding::GateModeClosed;
    Steps(gate, 6);
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateClosed);
    EXPECT_EQ(gate->GetAnimFrame(0), 4);
    EXPECT_EQ(OccupancyAt(GateX - 1, GatehouseY), 3u);
    EXPECT_EQ(OccupancyAt(GateX - 1, GatehouseY + 1), 3u);
    EXPECT_TRUE(gate->IsClosedPassageCell(GateX - 1, GatehouseY + 1, 0));
    gate->UnregisterNet(0);
    gate->Release();
}

TEST_F(DemoSkirmish, TheDemoDrawbridgeLaysItsDeckAtItsDockInTheWater)
{
    using namespace demogates;
    Pond(GateX - 6, GateX - 2, DrawbridgeY - 2, DrawbridgeY + 2);
    CBuilding* gate = MakeGate("DevDrawbridge", Side(1));
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(gate->PlaceAtCell(GateX, DrawbridgeY, 0, 0, 0, 0), 1);
    CShort3 cells[CBuilding::MaxPassageCells];
    ASSERT_EQ(gate->GetPassageCells(cells, 1), 1);
    EXPECT_EQ(cells[0], CShort3(GateX - 1, DrawbridgeY, 0));
    // The deck fits at the dock, a cell beyond the passage, on the water: the gate stands open over it.
    auto* deck = dynamic_cast<CPassive*>(gate->GetBridgePart());
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(deck->IsPlaced());
    EXPECT_EQ(deck->GetPosition().GetCellX(), GateX - 2);
    EXPECT_EQ(deck->GetPosition().GetCellY(), DrawbridgeY);
    EXPECT_EQ(gate->m_byGateState, CBuilding::GateOpen);
    EXPECT_EQ(OccupancyAt(GateX - 1, DrawbridgeY), 0u);
    // Closing takes the deck up and blocks the passage.
    gate->m_byGateMode = CBuilding::GateModeClosed;
    gate->GateStep();
    EXPECT_FALSE(deck->IsPlaced());
    EXPECT_EQ(OccupancyAt(GateX - 1, DrawbridgeY), 3u);
    gate->UnregisterNet(0);
    gate->Release();
}

} // namespace demoskirmish
