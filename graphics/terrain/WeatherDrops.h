#pragma once

#include <cstdint>
#include <vector>

// Rain streaks and snowflakes: screen-space particles that live in the cells of a surface view. Each visible cell is
// served by a block of up to 40 particles whose target number follows the cloud density over the cell; both
// weather passes (DrawRain and DrawSnow, TerrainPasses.h) move and draw the same particles.

inline constexpr int32_t WeatherDropsPerBlock = 40;
inline constexpr uint16_t WeatherFreeCell = 0xFFFF;
// Views 0..2 have a store; a view above draws no weather.
inline constexpr int32_t WeatherStoreCount = 3;

struct WeatherDrop
{
    float x = 0.0f; // cells
    float y = 0.0f;
    float z = 0.0f; // height units (the ground counts 1/256 of one)
};

struct WeatherDropBlock
{
    WeatherDrop drops[WeatherDropsPerBlock];
    // The cell served; both WeatherFreeCell for a free block.
    uint16_t cellX = WeatherFreeCell;
    uint16_t cellY = WeatherFreeCell;
    uint32_t count = 0;
};

// The cell rectangle a store was laid out for: cells x0..x1 - 1 by y0..y1 - 1.
struct WeatherCellRect
{
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    bool operator==(const WeatherCellRect&) const = default;
};

struct WeatherDropStore
{
    // Grows with the largest visible area and never shrinks.
    std::vector<WeatherDropBlock> blocks;
    // Per cell of the rectangle, (y - y0) x (x1 - x0) + (x - x0): the index of the block serving it.
    std::vector<uint32_t> cellMap;
    // The next layout is built here and swapped in, so that no frame allocates once both have grown.
    std::vector<uint32_t> scratch;
    WeatherCellRect rect;
};

// The store of a view (0..2), or null.
WeatherDropStore* GetWeatherDropStore(int32_t view);
// Empties every store (level change, graphics release, tests).
void ResetWeatherDropStores();
// Lays the store out for the rectangle: the blocks of cells that stay keep their particles, the cells that enter
// take the blocks that the cells that left gave up.
void UpdateWeatherDropStore(WeatherDropStore& store, const WeatherCellRect& rect);

// The rain streak's length in frames of motion at 20 frames per second (a developer variable).
float& RainStreakLength();
