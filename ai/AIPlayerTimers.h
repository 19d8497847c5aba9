#pragma once

#include <cstdint>

// The computer player's profiling timers (CTimerTable): the thinking part of every step, the enemy route computation
// of the start tasks, the two bridge tasks, and the execution of building and road orders.
extern uint64_t Timer_AIPlayer_Step;
extern uint64_t Timer_AIPlayer_Test;
extern uint64_t Timer_AIPlayer_Bridges;
extern uint64_t Timer_AIPlayer_ExecuteBuildingOrder;
extern uint64_t Timer_AIPlayer_ExecuteRoadOrder;
