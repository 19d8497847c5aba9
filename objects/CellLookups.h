#pragma once

#include "core/CRefPtr.h"

#include <cstdint>
#include <functional>
#include <vector>

class CMapObject;

// What stands in a cell: each look-up reads the cell word (most answer without walking when the cell's occupancy at
// the level says nothing stands there) and walks the one bucket of the object grid that holds the cell, in array
// order. Entries of objects that are no longer linked leave the bucket on the way (their references are released
// after the walk); a grid proxy stands for its holder. The found object goes into the holder with a reference of
// its own; without one the holder ends empty. Each answers 1 when it found an object.

// The first obstacle standing in the cell, other than `excluded`.
int32_t GetObjectInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out, CMapObject* excluded);
// The first findable object standing in the cell, airborne flyers and `excluded` excepted.
int32_t GetObjectInCellFiltered(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out, CMapObject* excluded);
// Every findable object standing in the cell whose body reaches above the height (its top is higher), airborne flyers
// and `excluded` excepted, in the bucket's order, added to out. This walk leaves the bucket as it is.
void GetObjectsInCellBelowTop(int32_t x, int32_t y, int32_t level, int32_t height, CMapObject* excluded,
                              std::vector<CRefPtr<CMapObject>>& out);
// The filtered look-up, or where nothing stands, an airborne flyer over the cell.
int32_t GetObjectOrFlyerInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out);
// The first object standing in the cell (its own cell for single-cell objects, else its footprint) that passes
// the test.
int32_t FindObjectInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out,
                         const std::function<bool(CMapObject&)>& test);
// The passage object of a blocked cell (occupancy 4), without a reference; null when there is none.
CMapObject* GetPassageObjectInCell(int32_t x, int32_t y, int32_t level);
// The bridge-like passive object of a cell of type 5 (nothing with skip set).
int32_t GetObjectInCellOfType5(int32_t x, int32_t y, int32_t skip, CRefPtr<CMapObject>& out);
// The first moveable unit whose own cell it is; the moving form passes over flyers that are not landed.
int32_t GetUnitInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out);
int32_t GetMovingUnitInCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out);
// A unit in the 3 x 3 cells around that is stepping into the cell (occupancy exactly 1). The holder must be empty:
// one that is not gets no search and ends empty.
int32_t FindUnitAroundCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& out);
// A flyer on level 0 over the cell that flies in the band.
int32_t GetFlyerInCell(int32_t x, int32_t y, int32_t band, CRefPtr<CMapObject>& out);
