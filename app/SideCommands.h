#pragma once

#include <cstdint>
#include <string>

class CW;

// The developers' console commands that start a mission as a side, order a whole side and sum up the sides: the
// headless skirmish runs on them. Each answers 1 when it acted; a refused line writes its reason to the trace log
// and the console and changes nothing.

// "NAME [SIDE [SEED]]": SIDE 0 to 15 (0 by default), SEED 0 to 4294967295.
int32_t ConsoleStartMission(const char* text);
// "NAME [SEED]": the role-playing mission with a new character on side 0; a seed makes the start repeat.
int32_t ConsoleStartQuest(const char* text);
// "SIDE COMMAND X Y LEVEL [PARAM [TYPE]]": COMMAND 0 to 65535, the cell inside the shown world, LEVEL 0 or 1, PARAM
// 0 to 4294967295 (0 by default), TYPE an object type's name (the command's object, e.g. the unit command 348
// orders). Refused in network games and for a side without a player in the shown world. A command on an object
// names it after the cell instead: "object" (the object that stands on the cell; refused when none does),
// "nearest TYPE" (the side's own object of the type nearest the cell; refused when it has none) or "foe TYPE" (the
// object of the type nearest the cell owned by a side not allied with it; refused when there is none), then
// optionally a unit type: only the side's units of that type take the command. "PARAM TYPE by RECEIVERTYPE" after
// the cell gives the command to the side's own object of the receiver type nearest the cell alone, a building too
// (the factory told to research the update TYPE, 338); refused when the side has none.
int32_t ConsoleOrderSide(const char* text);
// "SIDE AMOUNT TYPE": every live object of the type that the side owns in the shown world loses AMOUNT (1 to 65535)
// hit points, keeping at least one. Refused as the orders are, and when the side has no such object.
int32_t ConsoleDamageSide(const char* text);
// A side's alliance spies on another side for a time, or stops.
int32_t ConsoleSpySide(const char* text);
// A side's rule as a mission sets it: "SIDE money AMOUNT" (0 to 2147483647; the maximum grows to hold it), "SIDE
// limit VALUE TYPE" (the most objects of the type, -1: no limit) or "SIDE room VALUE TYPE" (units housed per building
// of the building type, 0 and up). Refused as the orders are.
int32_t ConsoleSideRule(const char* text);
// Traces "Side %d: units=%d/%d hp=%d dist=%d money=%d towers=%d artefacts=%d buildings=%d bhp=%d/%d frozen=%d
// score=%d allies=0x%04x seen=%d updates=%d/%d" (bhp: the hit points of the side's live buildings and their most,
// summed; frozen: its units held by a freeze; allies: its allies' mask; seen: the blocks of the world, both levels,
// it has discovered; updates: its update lines under research and researched) for every side in play in the shown
// world: the sides its mission starts, or every side with a player when the mission starts none; a side with a
// role-playing character adds its record's " level=%d exp=%d gold=%d items=%d stored=%d gear=%d skills=%d,...,%d"
// (money, carried artefacts, pieces in the depot, equipment, the ten skill levels). 0 without a game.
int32_t ConsoleSummary();
// Saves the live units of a side in the world shown into a campaign buffer of its own, emptied first, and makes
// a side's units of a buffer again near a cell of level 0 of the world shown (the buffer keeps them). Developer
// commands, not open to scripts: "Game.SaveUnits SIDE BUFFER" and "Game.RestoreUnits SIDE BUFFER X Y".
inline constexpr char GameSaveUnits[] = "Game.SaveUnits";
inline constexpr char GameRestoreUnits[] = "Game.RestoreUnits";
int32_t ConsoleSaveUnits(const char* text);
int32_t ConsoleRestoreUnits(const char* text);
// "NAME": the running mission's worlds close and the mission Levels\NAME.mis loads into world 0 with its game-type
// script, as a level series moves on: the sides keep their game players, so units saved into a buffer before can
// be restored on the new map. Refused in network games, without a game and for a missing mission.
inline constexpr char GameNextMission[] = "Game.NextMission";
int32_t ConsoleNextMission(const char* text);

// The units each side had when its mission started, remembered for the summary; a start calls it once the
// mission's objects exist.
void RememberSidesAtStart();
// The summary line of one side in a world (empty for a side without a player there).
std::string SideSummaryLine(CW* world, int32_t side);

void RegisterSideCommands();
