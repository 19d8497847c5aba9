#pragma once

// The bridges of the computer player: the sites of touching pieces it remembers (BridgeSites.cpp), the crossings it
// plans on its way to the main enemy (BridgePlanner.cpp), the lost bridges it rebuilds (BridgeRebuilding.cpp) and
// the bridge orders its order task carries out (BridgeOrders.cpp). The CAIPlayer operations are declared with the
// class; this header holds what the four files share besides.
#include "core/CInt4.h"

#include <cstdint>

class CAIPlayer;

namespace aibridge
{

// Bridge kinds written on a piece by command 347: bridges of the map and those the computer player put up again
// (1), and the crossings it planned itself (2).
inline constexpr uint8_t KindRebuilt = 1;
inline constexpr uint8_t KindCrossing = 2;
// Movement layers of the region graph: the ground (cell types 0 to 7), and land and water alike (0 to 10).
inline constexpr int32_t GroundLayer = 0;
inline constexpr int32_t AnyLayer = 1;
// The passive kind of a bridge piece and of its construction.
inline constexpr int32_t PassiveKindBridge = 4;
// The cell the layout rectangle is measured at.
inline constexpr int32_t LayoutCell = 128;
// Cell type of a cell on which a cell object (a bridge piece) stands.
inline constexpr uint32_t PieceCellType = 5;
// A site or chain that remembers this many losses at its first cell is not built.
inline constexpr int32_t TooManyLosses = 4;
// A bridge has at most this many pieces.
inline constexpr int32_t MaxChain = 20;
// Edge bits of the placement test: the top, bottom, left and right edge of a piece on land.
inline constexpr int32_t EdgeTop = 1;
inline constexpr int32_t EdgeBottom = 2;
inline constexpr int32_t EdgeLeft = 4;
inline constexpr int32_t EdgeRight = 8;

// Whether two rectangles share an edge (with a vertical or horizontal overlap, a corner is not enough): 1 with side
// 0 when a lies before b (left of it or above it) and 1 when after it, else 0.
int32_t RectsTouch(const CInt4& a, const CInt4& b, int32_t& side);

// The passive kind of an object type (the low four bits of its type record's kind word), -1 without a record.
int32_t PassiveKindOfType(int32_t type);

// What both bridge tasks test before they look at the map (BridgeSites.cpp).
// Whether the order list holds a bridge order.
bool HasBridgeOrder(const CAIPlayer& ai);
// A run that finds a bridge piece under construction among the side's construction sites counts up the counter and
// waits (true) until it is the third such run in a row; a run that finds none clears the counter.
bool WaitsForPieceUnderConstruction(CAIPlayer& ai, int32_t& counter);
// Whether the main enemy's cell is reachable from the start point on the ground and the ground estimate is below
// twice the estimate over land and water alike: the ground route needs no bridge.
bool GroundRouteIsGoodEnough(CAIPlayer& ai);

} // namespace aibridge
