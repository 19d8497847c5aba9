#pragma once

#include "core/ArrayTypes.h"
#include "core/CShort3.h"

#include <cstdint>

class CPlayer;

// Bridges laid as lines of connected passive pieces between two picked cells, one or two cells wide. A bridge type of
// passive kind 2 crosses water with its deck on the surface; any other kind stands on supports over water or low
// ground less than the type's support depth below the deck. The planners fill a line list of (cell x, cell y, flag)
// entries, flag 0 no piece, 1 a middle piece, 2 an end piece; the pieces of a line are records of the type's category
// whose index is the shape that fits their neighbours.
namespace bridgelines
{
// Direction codes: 0 = +y, 1 = -y, 2 = +x, 3 = -x.
inline constexpr int32_t DirectionCount = 4;
inline constexpr int32_t FlagNone = 0;
inline constexpr int32_t FlagMiddle = 1;
inline constexpr int32_t FlagEnd = 2;
// The passive record word holding a bridge type's support depth (height units below the deck).
inline constexpr int32_t FieldSupportDepth = 44;
// The height tolerance the end tests allow between the deck and a bank.
inline constexpr int32_t DefaultHeightTolerance = 160;
int32_t GetHeightTolerance();
void SetHeightTolerance(int32_t tolerance);
// Registers the tolerance as the console variable "Terrain.BridgeTolerance" (the program's start-up lists).
void RegisterConsoleEntries();
// The shape (0 single, 1 end, 2 straight, 3 corner, 4 tee, 5 cross) and facing quarter of a piece by its four
// connection bits (1 up, 2 right, 4 down, 8 left) and end code -1..3.
int32_t PieceShapeOf(int32_t bits, int32_t endCode);
int32_t PieceQuarterOf(int32_t bits, int32_t endCode);
} // namespace bridgelines

// Lays a line one (Simple) or two cells wide from (x1, y1) to (x2, y2): plans it, shapes the banks at its ends and
// places at most maxPieces pieces (or foundations, with withFoundation and a player, when the type names one).
// 1 when the planner accepted the line, even with no piece placed; outCount the pieces or foundations made.
int32_t PlaceConnectedLineSimple(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t typeId, int32_t withFoundation,
                                 CPlayer* player, int32_t maxPieces, int32_t& outCount);
int32_t PlaceConnectedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t typeId, int32_t withFoundation,
                           CPlayer* player, int32_t maxPieces, int32_t& outCount);

// The planners: start and end cells with their level (both must be 0) into the line list; the deck height and the
// placing height (the deck, plus the mesh's height offset for a water bridge). 1 when a line was planned.
int32_t PlanConnectedLineSimple(const CShort3& start, const CShort3& end, int32_t typeId, CShort3Array& list,
                                int32_t& outDeck, int32_t& outPlacingHeight);
int32_t PlanConnectedLine(const CShort3& start, const CShort3& end, int32_t typeId, CShort3Array& list,
                          int32_t& outDeck, int32_t& outPlacingHeight);

// Whether a line of the type may begin at the cell going in the direction.
int32_t CheckLineStart(int32_t x, int32_t y, int32_t direction, int32_t typeId, int32_t isWater);
// Whether the cell (or pair of cells) ends the line on a bank; the deck height when it does.
int32_t CheckLineEnd(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t startsOnPiece, int32_t h, int32_t h2,
                     int32_t isWater, int32_t& outDeck);
int32_t CheckLineEndPair(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy, int32_t startsOnPiece,
                         int32_t h, int32_t h2, int32_t isWater, int32_t& outDeck);
// The heights at a line end: the edge behind the cell (or pair) against the direction and the one a cell further.
void GetLineCellHeights(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t isWater, int32_t& outH, int32_t& outH2);
void GetLinePairHeights(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy, int32_t isWater,
                        int32_t& outH, int32_t& outH2);
// Where the level editor may begin a line, one or two cells wide.
int32_t CanStartLineAt(int32_t x, int32_t y, int32_t level, int32_t typeId);
int32_t CanStartDoubleLineAt(int32_t x, int32_t y, int32_t level, int32_t typeId);

// The shape index and facing of the piece at an index of a planned line with its end code.
void ChooseLinePieceVariant(const CShort3Array& list, int32_t index, int32_t endCode, int32_t deck, int32_t typeId,
                            int32_t& outVariant, int32_t& outFacing);
