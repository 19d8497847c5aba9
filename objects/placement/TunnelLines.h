#pragma once

#include "core/CShort3.h"

#include <cstdint>
#include <vector>

// Tunnel lines: the tunnel level (level 1) exists only under dug cells (bit 19 of the cell word). Tunnels grow from a
// dug cell in straight lines one or two cells wide; the planners flag the cells of a traced line that are to be dug
// and the digging operations dig a whole line at once (the level editor's way).
namespace tunnellines
{

// The tunnel byte of a cell that can never be dug.
inline constexpr uint8_t UndiggableByte = 65;
// What digging takes off the undug tunnel height, once.
inline constexpr int32_t DigDepth = 4096;

struct STunnelCell
{
    int16_t x = 0;
    int16_t y = 0;
    uint8_t dig = 0;
};

// The first cell of a line: on level 1, not dug, not undiggable, and beside a dug cell (orthogonally).
int32_t CanDigTunnelAt(int32_t x, int32_t y, int32_t level);
// The cells from start to end (cells, z the level; both on level 1, else 0 and an empty list) two cells wide
// (PlanTunnelLine) or one (PlanTunnelLineSimple), each flagged: dug cells are left, and the walk ends before the
// first undiggable cell. 1 otherwise, also for an empty list.
int32_t PlanTunnelLine(const CShort3& start, const CShort3& end, std::vector<STunnelCell>& list);
int32_t PlanTunnelLineSimple(const CShort3& start, const CShort3& end, std::vector<STunnelCell>& list);
// Plans the line from (x1, y1) to (x2, y2) on level 1 and digs every flagged cell: the tunnel height lowered once,
// the level made present, the shape variant (variantBase, plus the entry's index mod 4 for the inner cells) written
// into the tunnel byte, and the cells around brought up to date on level 1. 0 when the planner refuses.
int32_t DigTunnelLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t variantBase);
int32_t DigTunnelLineSimple(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t variantBase);

} // namespace tunnellines
