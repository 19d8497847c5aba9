#pragma once

// The catalogue's computer side on open ground with movement regions, its usable map, start point and first base set
// as the set-up sets them, and its building catalogue built.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "tests/ai/CatalogueFixture.h"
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
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = OpenCell;
        }
        m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
        m_ai->m_rcMap = CInt4(1, 1, 61, 61);
        m_ai->m_nStartX = 30;
        m_ai->m_nStartY = 30;
        m_ai->m_aBaseSites.Add(CShort3(30, 30, 1));
        m_ai->m_nCurrentSite = 0;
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
    static constexpr uint32_t OpenCell = 0xF0;

    CW* m_world = nullptr;
};
