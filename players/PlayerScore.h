#pragma once

#include <cstdint>

class CPlayer;
class CPlayerStatistics;

// The score of a statistics record for the side of that number, with the totals the record holds.
int32_t ScoreOfRecord(const CPlayerStatistics& statistics, int32_t number);
// The score a side would have now, with the totals of this moment; its record is left as it is.
int32_t CurrentScoreOf(const CPlayer& player);
