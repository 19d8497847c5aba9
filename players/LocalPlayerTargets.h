#pragma once

#include <cstdint>

class CArtefactHolder;
class CGeneric;
class CLocalPlayer;

// The tests of the click classification that other parts of the game answer.
namespace targets
{
// A unit of movement kind 3 that is busy with its flight.
bool IsBusyFlyer(CGeneric* object);
// A neutral RPG unit that trades with the player.
bool PassesTradeTest(CGeneric* object);
// 1 when an artefact holder stands on the cell that a selected RPG unit can take from (or, with Shift, fill).
int32_t ArtefactKindAt(CLocalPlayer& controller, int32_t x, int32_t y, int32_t level);
// With Shift held, a holder that holds nothing and is open for deposit: a character may lay its own into it.
bool IsFillable(CArtefactHolder* holder);
// Code 30 only stands where the weather-area action may target the cell (never on the tunnel level); else 1.
int32_t CheckWeatherCode(CLocalPlayer& controller, int32_t code, int32_t x, int32_t y, int32_t level);
} // namespace targets
