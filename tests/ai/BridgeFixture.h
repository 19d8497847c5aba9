#pragma once

// The enemy-side fixture's computer side with a race whose bridge piece is the one-cell "Plank" (passive kind 4,
// open all round), a builder type whose route crosses banks and water, builders that record their orders, the enemy
// (player 3) as main enemy with a start point of its own, and worlds of rivers and rock walls made by the world's
// writers: heights and water levels set on the corners, the cell data recomputed by the terrain rules.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "objects/CCommand.h"
#include "objects/units/CScriptedActive.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "tests/ai/EnemySideFixture.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bridgefix
{

// "Plank" costs 20; "PlankFooting" is a construction of a bridge piece. "Wader" walks ground, rough ground and banks.
inline constexpr const char* kTypes = R"(
category race 0 type 3
record "Plank" size 50 @0 0x211 @1 "One" @13 20 @23 100 @33 4
record "PlankFooting" size 50 @0 0x10211 @1 "One" @23 100 @33 4
category race 1 type 1
record "Wader" size 142 @0 0x11300111 @1 "M1" @13 30 @23 50 @99 10 10 10 10 0 0 0 @109 "Anim"
category race 1 type 10
record "Bridgers" size 46 @9 "Plank" @44 "Troop"
)";

// Heights of the worlds: the ground, a river's banks and bed, and its water surface (deep water over the bed).
inline constexpr int32_t Ground = 2048;
inline constexpr int32_t Bank = 1898;
inline constexpr int32_t Bed = 1748;
inline constexpr int32_t Surface = 2010;
inline constexpr uint32_t RockCell = 12;

// A builder that records its orders; an order through its own command entry becomes the command it executes, as a
// unit's script takes it.
class Builder : public enemyfix::Trooper
{
public:
    using Trooper::Trooper;
    int32_t SetCommand(CCommand* command) override
    {
        CScriptedActive::SetCurrentCommand(command);
        return Trooper::SetCommand(command);
    }
    using Trooper::SetCommand;
    void Execute(uint16_t number)
    {
        auto* command = new CCommand(number);
        CScriptedActive::SetCurrentCommand(command);
        command->Release();
    }
    void Idle() { CScriptedActive::SetCurrentCommand(nullptr); }
    ~Builder() override { CScriptedActive::SetCurrentCommand(nullptr); }
};

} // namespace bridgefix

class BridgeFixture : public EnemySideFixture
{
protected:
    void SetUp() override
    {
        CMeshInfo one = Mesh("One", {1, 1, 1, 1});
        for (uint32_t& word : one.m_footprints)
            word = 0x8000;
        m_meshes.Register(one);
        EnemySideFixture::SetUp();
        // Land up to two cells from the map's edge.
        m_world->m_nBorder = 2;
        CAIUnitType wader;
        wader.type = static_cast<uint32_t>(Type("Wader"));
        wader.unitClass = CAIUnitType::ClassBuilder;
        m_ai->m_aUnitTypes.InsertSorted(wader);
        m_ai->SetBridgeLayout();
        m_ai->m_nMainEnemy = EnemyNumber;
        m_side->m_money = 1000.0f;
        m_side->m_moneyMaximum = 1000.0f;
    }
    void TearDown() override
    {
        for (CPlayerUnitList** list : {m_side->GetBuilderUnits(), m_side->GetFoundations()})
        {
            delete *list;
            *list = nullptr;
        }
        for (bridgefix::Builder* builder : m_builders)
            builder->Release();
        m_builders.clear();
        EnemySideFixture::TearDown();
    }
    std::string ExtraTypes() const override { return EnemySideFixture::ExtraTypes() + bridgefix::kTypes; }

    // Where the computer player starts and where its enemy is found.
    void Starts(int32_t ownX, int32_t ownY, int32_t enemyX, int32_t enemyY)
    {
        m_ai->m_nStartX = ownX;
        m_ai->m_nStartY = ownY;
        m_world->m_LevelInfo.SetPlayerStart(EnemyNumber, enemyX - m_world->m_rect.left, enemyY - m_world->m_rect.top);
    }

    // Deep water over the cells of the rectangle (inclusive): its corners sink, the edge ones to the banks' height
    // and the inner ones to the bed, under a surface that also covers the ring of corners around it, so that the
    // cells around the water are its banks. Several rectangles make one body of water.
    void Water(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        CCellLayers& layers = CellLayers();
        for (int32_t y = std::max(y0 - 1, 0); y <= std::min(y1 + 2, 64); ++y)
        {
            for (int32_t x = std::max(x0 - 1, 0); x <= std::min(x1 + 2, 64); ++x)
            {
                m_world->SetWaterHeight(bridgefix::Surface, x, y);
                if (x < x0 || x > x1 + 1 || y < y0 || y > y1 + 1)
                    continue;
                const bool inner = x > x0 && x <= x1 && y > y0 && y <= y1;
                const int32_t i = CellIndex(x, y);
                const auto height =
                    static_cast<int16_t>(std::min<int32_t>(layers.height[i], inner ? bridgefix::Bed : bridgefix::Bank));
                m_world->SetHeight(height, x, y);
                layers.referenceHeight[i] = static_cast<uint16_t>(height);
            }
        }
    }
    // Flat dry ground again at every corner.
    void Flatten()
    {
        CCellLayers& layers = CellLayers();
        for (int32_t y = 0; y <= 64; ++y)
        {
            for (int32_t x = 0; x <= 64; ++x)
            {
                m_world->SetWaterHeight(0, x, y);
                m_world->SetHeight(bridgefix::Ground, x, y);
                layers.referenceHeight[CellIndex(x, y)] = bridgefix::Ground;
            }
        }
    }
    // The terrain rules make the cells of the corners set, their links and the movement regions.
    void Settle() { ASSERT_EQ(m_world->RecomputeCellData(1, 0, 0), 1); }
    // Cells of the rectangle that no one walks and no piece rests on, outside the cells kept (written after Settle).
    void Rock(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::vector<CShort3>& kept = {})
    {
        for (int32_t y = y0; y <= y1; ++y)
        {
            for (int32_t x = x0; x <= x1; ++x)
            {
                const bool keep = std::any_of(kept.begin(), kept.end(),
                                              [x, y](const CShort3& cell) { return cell.x == x && cell.y == y; });
                if (!keep)
                    m_world->SetCellType(bridgefix::RockCell, x, y, 0);
            }
        }
        m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    }
    static uint32_t TypeAt(int32_t x, int32_t y) { return CellLayers().cellWord[CellIndex(x, y)] & 0xF; }

    // A builder of the side at the cell, listed with its builders.
    bridgefix::Builder* AddBuilder(int32_t x, int32_t y)
    {
        auto* builder = new bridgefix::Builder(m_side, Type("Wader"), x, y, 0);
        m_builders.push_back(builder);
        List(m_side->GetBuilderUnits(), builder);
        return builder;
    }
    // The commands 8 the builders got, each as "x,y": in the order of the builders.
    std::vector<std::string> BuilderMoves() const
    {
        std::vector<std::string> moves;
        for (const bridgefix::Builder* builder : m_builders)
        {
            for (const enemyfix::SGiven& given : builder->given)
            {
                if (!given.general && given.number == 8)
                    moves.push_back(std::to_string(given.pos.x) + "," + std::to_string(given.pos.y));
            }
        }
        return moves;
    }

    // The bridge orders of the list, in order.
    std::vector<const CAIOrder*> BridgeOrders() const
    {
        std::vector<const CAIOrder*> orders;
        for (const CAIOrder& order : m_ai->m_aOrders)
        {
            if (order.kind == CAIOrder::KindBridge)
                orders.push_back(&order);
        }
        return orders;
    }
    static std::vector<CShort3> Cells(const CShort3Array& list)
    {
        return std::vector<CShort3>(list.begin(), list.end());
    }
    // The cells from (x0, y) to (x1, y), in that order.
    static std::vector<CShort3> Row(int32_t x0, int32_t x1, int32_t y)
    {
        std::vector<CShort3> cells;
        for (int32_t x = x0; x0 <= x1 ? x <= x1 : x >= x1; x += x0 <= x1 ? 1 : -1)
            cells.emplace_back(static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        return cells;
    }
    static CShort3 At(int32_t x, int32_t y, int32_t level = 0)
    {
        return CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(level));
    }

    std::vector<bridgefix::Builder*> m_builders;
};
