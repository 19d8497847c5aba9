#pragma once

#include <cstdint>

// The developers' console commands on players, the selection and the object under the cursor: money, limits,
// player commands, healing, killing and damaging, magic, counters, experience, RPG characters, teleports and the
// view of another player. Every command needs the common gate (DeveloperConsole.h) and answers 1 when it acted,
// 0 otherwise.

int32_t ConsoleGiveMoneyTo(const char* text);
int32_t ConsoleGiveMoney(int32_t amount);
int32_t ConsoleSetMoneyMaximum(int32_t amount);
int32_t ConsoleSetTypeLimit(const char* text);
int32_t ConsoleEnablePlayerCommand(int32_t command);
int32_t ConsoleDisablePlayerCommand(int32_t command);
int32_t ConsoleTriggerPlayerAction();
int32_t ConsoleViewPlayer(int32_t number);

int32_t ConsoleHealSelection();
int32_t ConsoleKillSelection();
int32_t ConsoleKillEnemiesAround();
int32_t ConsoleKillAround();
int32_t ConsoleDamageEnemiesAround();
int32_t ConsoleKillVisibleEnemies();
int32_t ConsoleKillCursorObject();
int32_t ConsoleRemoveCursorObject();
int32_t ConsoleDamageCursorPercent(int32_t percent);
int32_t ConsoleDrainMagicPercent(int32_t percent);
int32_t ConsoleAdjustCounterA(int32_t value);
int32_t ConsoleAdjustCounterB(int32_t value);
int32_t ConsoleAdjustMagicMaximum(int32_t value);

int32_t ConsoleSetExperienceLevel(int32_t level);
int32_t ConsoleSetExperiencePoints(int32_t points);
int32_t ConsoleAddRpgExperience(int32_t amount);
int32_t ConsoleMaxRpgUnit();
int32_t ConsoleAddRpgPointsA(int32_t amount);
int32_t ConsoleAddRpgPointsB(int32_t amount);
int32_t ConsoleAddRpgPointsC(int32_t amount);
int32_t ConsoleRecalcRpgUnits();
int32_t ConsoleAddLevelName(const char* text);
int32_t ConsoleSelectUnitByNumber(int32_t number);
// Selects the local player's building of that building number alone, as a click does (1 when found).
int32_t ConsoleSelectBuildingByNumber(int32_t number);
int32_t ConsoleTeleportSelection(const char* text);
// Links the teleport in the first cell to the one in the second ("x, y, level x, y, level"); 0 unless both cells
// hold teleports.
int32_t ConsoleLinkHolders(const char* text);

void RegisterDebugObjectCommands();
