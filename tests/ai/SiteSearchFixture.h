#pragma once

// The catalogue's computer side on open ground with movement regions, its usable map, start point and first base set
// as the set-up sets them, and its building catalogue built.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "tests/ai/CatalogueFixture.h"
#include "tests/ai/OpenTestGround.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstdint>

class SiteSearchFixture : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_world = m_side->GetWorld();
        ASSERT_NE(m_world, nullptr);
        aitest::LayOpenTestGround(*m_world, *m_ai);
        m_ai->BuildBuildingCatalogue();
        aisite::ClearSearchMaps();
    }

    static void SetType(int32_t x, int32_t y, uint32_t type)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = (word & ~CCellLayers::CellTypeMask) | type;
    }
    static void SetOccupancy(int32_t x, int32_t y, int32_t level, uint32_t value)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, level, value);
    }
    static void SetSurface(int32_t x, int32_t y, uint8_t value) { CellLayers().surface[CellIndex(x, y)] = value; }

    // Open ground: type 0, every side of level 0 open.
    static constexpr uint32_t OpenCell = aitest::OpenGroundCell;

    CW* m_world = nullptr;
};
