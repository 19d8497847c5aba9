/*
 * Loads a level's terrain textures into shared slots and computes a world's colour map on the CPU.
 * The map takes its colours from the tiles slot, so that slot has to be filled before a map is
 * built; without it dry cells come out black. A build makes a new texture and a refresh rewrites
 * part of the existing one, and both write the texels through FillTerrainColorMap between Lock and
 * Unlock.
 */
#include "graphics/terrain/TerrainTextures.h"

#include "graphics/device/GraphDriver.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/WaterFoam.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t MaxSpecialFrames = 1024;
constexpr uint32_t Opaque = 0xFF000000u;

void LoadInto(FrameTexture& slot, const char* name, int32_t maxFrames)
{
    slot.Adopt(TextureLoad(name, 1, nullptr, maxFrames));
}

// The colour of a tile frame as one texel: the last word of its pixels, its smallest mip level.
uint32_t TileColor(const CTexture* tiles, int32_t tile)
{
    // A missing texture or frame yields 0, which the map shows as opaque black.
    const CTextureFrame* frame = tiles != nullptr ? tiles->GetFrame(tile) : nullptr;
    if (frame == nullptr)
        return 0;
    if (const uint32_t* pixels = frame->GetPixels(); pixels != nullptr && frame->GetPixelWords() > 0 &&
                                                     frame->m_format == CTextureFrame::FormatArgb)
        return pixels[frame->GetPixelWords() - 1];
    // Without ARGB pixels at hand, the word kept in the frame itself answers.
    return frame->m_lastWord;
}

} // namespace

TerrainTextureSlots& TerrainTextures()
{
    static TerrainTextureSlots slots;
    return slots;
}

void ReleaseTerrainQuadTextures()
{
    TerrainQuadStore::Instance().ReleaseTextures();
}

void ReleaseTerrainTextures()
{
    TerrainTextureSlots& t = TerrainTextures();
    // A slot added to TerrainTextureSlots has to join this list, or its texture outlives the
    // release.
    for (FrameTexture* slot : {&t.tiles, &t.lava, &t.tunnelWall, &t.tunnelFloor, &t.tunnelForbidden,
                               &t.tunnelAllowed, &t.symbols, &t.arrows, &t.resources, &t.water})
        slot->Clear();
}

int32_t LoadTerrainTextures(const char* terrainTexture)
{
    // The quad batches hold textures apart from the slots, so they let go before the slots are
    // filled again.
    ReleaseTerrainQuadTextures();
    // The new level's first frame finds and lights its view afresh.
    ResetTerrainView();
    TerrainTextureSlots& t = TerrainTextures();
    LoadInto(t.tiles, terrainTexture != nullptr ? terrainTexture : "", MaxTerrainTiles);
    // Says that a load has run, not that the slot holds a texture; TileColor therefore still
    // checks for null.
    TerrainState().ready = 1;
    SkyAndWaterInit();
    // The next water pass builds the foam of the new level.
    ReleaseWaterFoamTexture();
    LoadInto(t.lava, "Terrains\\Lava.tex", MaxSpecialFrames);
    LoadInto(t.tunnelWall, "Textures\\TunnelWall.tex", MaxSpecialFrames);
    LoadInto(t.tunnelFloor, "Textures\\TunnelFloor.tex", MaxSpecialFrames);
    LoadInto(t.tunnelForbidden, "Textures\\TunnelForbidden.tex", MaxSpecialFrames);
    LoadInto(t.tunnelAllowed, "Textures\\TunnelAllowed.tex", MaxSpecialFrames);
    LoadInto(t.symbols, "Textures\\Symbolic.tex", MaxSpecialFrames);
    // A device without vertex fog cannot show white fog.
    const bool vertexFog = GraphDriver.GraphHasVertexFog != nullptr && GraphDriver.GraphHasVertexFog() != 0;
    // A driver without the query counts as one without vertex fog. Only the white setting is
    // replaced; any other stays.
    if (!vertexFog && FogModeSetting() == FogWhite)
        FogModeSetting() = FogBlack;
    // Water is emptied here instead of loaded; the arrows and resources slots are left as they
    // are.
    t.water.Clear();
    return 1;
}

// The rectangle is clipped to the world, so it may overhang or be empty, but texels must point to
// the map of the whole world, since each offset counts from the world's top left corner.
void FillTerrainColorMap(const CW& world, int32_t xFrom, int32_t yFrom, int32_t xTo, int32_t yTo, uint32_t* texels,
                         uint32_t waterColor)
{
    const CInt4& map = world.m_rect;
    const int32_t width = map.right - map.left;
    const CCellLayers& cells = CellLayers();
    const CTexture* tiles = TerrainTextures().tiles.Get();
    // The light is the unit vector (-0.577, -0.577, 0.577), so ground that rises towards higher x
    // and y is brighter than flat ground.
    const float l = 1.0f / std::sqrt(3.0f);
    const float lx = -l;
    const float ly = -l;
    const float lz = l;
    const auto ground = [&](int32_t x, int32_t y)
    {
        return static_cast<int32_t>(cells.height[CellIndex(x, y)]);
    };
    const auto underWater = [&](int32_t x, int32_t y)
    {
        // Only the low 13 bits of the water word are its level. Ground level with the water is not
        // under it.
        return ground(x, y) < (cells.water[CellIndex(x, y)] & 0x1FFF);
    };
    // The water colour's bytes in texel order (red lowest).
    const uint32_t water = Opaque | (waterColor & 0xFF) << 16 | (waterColor & 0xFF00) | (waterColor >> 16 & 0xFF);
    xFrom = std::max(xFrom, map.left);
    yFrom = std::max(yFrom, map.top);
    xTo = std::min(xTo, map.right);
    yTo = std::min(yTo, map.bottom);
    for (int32_t x = xFrom; x < xTo; ++x)
    {
        for (int32_t y = yFrom; y < yTo; ++y)
        {
            // At the world's edge the missing neighbour is replaced by the cell itself. The height
            // difference then spans one cell instead of two, and the slope counts about half.
            const int32_t xr = x + 1 < map.right ? x + 1 : x;
            const int32_t xl = x - 1 >= map.left ? x - 1 : x;
            const int32_t yd = y + 1 < map.bottom ? y + 1 : y;
            const int32_t yu = y - 1 >= map.top ? y - 1 : y;
            // With a world 64 cells wide, the cell 3 right of and 2 below the corner is texel 2 *
            // 64 + 3 = 131.
            uint32_t& texel = texels[(y - map.top) * width + (x - map.left)];
            if (underWater(x, y) && underWater(xr, y) && underWater(x, yd) && underWater(xr, yd))
            {
                texel = water;
                continue;
            }
            const auto dX = static_cast<float>(ground(xr, y) - ground(xl, y));
            const auto dY = static_cast<float>(ground(x, yd) - ground(x, yu));
            // The 0.2 is ambient light. With an inverse normal of 1/256, a flat cell gets 0.577 +
            // 0.2, about 0.78 of its tile's colour.
            const float light = std::clamp(
                cells.inverseNormal[CellIndex(x, y)] * (256.0f * lz - (dX * lx + dY * ly)) + 0.2f, 0.0f, 1.0f);
            const uint32_t color = TileColor(tiles, static_cast<int32_t>(cells.tileWord[CellIndex(x, y)] & 0x1FF));
            const auto channel = [&](int32_t shift)
            {
                // Scales one byte and puts it back in its place, cutting off the fraction: 201 at
                // light 0.5 gives 100. The tile's own alpha is not used.
                return static_cast<uint32_t>(static_cast<float>(color >> shift & 0xFF) * light) << shift;
            };
            texel = Opaque | channel(0) | channel(8) | channel(16);
        }
    }
}

void BuildTerrainColorMap(const CW& world, CTexture** slot, uint32_t waterColor)
{
    if (slot == nullptr)
        return;
    const int32_t width = world.m_rect.right - world.m_rect.left;
    const int32_t height = world.m_rect.bottom - world.m_rect.top;
    CTexture* texture = width > 0 && height > 0 ? TextureCreate(width, height, 1, 0, nullptr, -1) : nullptr;
    // The old texture goes even when no new one could be made; the slot is then null, so it never
    // keeps a released pointer.
    if (*slot != nullptr)
        TextureRelease(*slot);
    *slot = texture;
    CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    if (frame == nullptr)
        return;
    // Writing under a lock drops the device copy when done, so the next use uploads the new texels.
    if (uint32_t* texels = frame->Lock(); texels != nullptr && frame->GetPixelWords() >= width * height)
        FillTerrainColorMap(world, world.m_rect.left, world.m_rect.top, world.m_rect.right, world.m_rect.bottom,
                            texels, waterColor);
    // Runs also when Lock gave null or the frame was too small, so each Lock has its Unlock.
    frame->Unlock();
}

// The rectangle is filled as given, not widened. A cell's height also feeds the slope and water
// test of its neighbours, so after a height change the caller has to include the cells around it.
void RefreshTerrainColorMap(const CW& world, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            uint32_t waterColor)
{
    const int32_t width = world.m_rect.right - world.m_rect.left;
    const int32_t height = world.m_rect.bottom - world.m_rect.top;
    CTextureFrame* frame = world.m_pTerrainTexture != nullptr ? world.m_pTerrainTexture->GetFrame(0) : nullptr;
    if (frame == nullptr)
        return;
    // A texture with fewer words than the world has cells gets no texel written.
    if (uint32_t* texels = frame->Lock(); texels != nullptr && frame->GetPixelWords() >= width * height)
        FillTerrainColorMap(world, left, top, right, bottom, texels, waterColor);
    frame->Unlock();
}
