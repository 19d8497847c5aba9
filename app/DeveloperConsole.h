#pragma once

#include "core/CWStr.h"

#include <cstdint>
#include <initializer_list>

class CPlayer;
class CW;

// The developers' console commands of the shell: rates, the debugging switch that opens the others, views of worlds,
// console texts and file mounting. Every command answers 1 when it acted, 0 otherwise.

// The common gate of the debugging commands: not a network game, the debugging switch on, a controller present.
bool DeveloperGateOpen();
// A console text as typed: a text holding "translate" is a translation key; any other text loses every "xxx" and
// turns each backslash-n into a line feed.
CWStr ConsoleTextOf(const char* text);
// What the debugging commands act on: the shown world, the controller's player in it (both null without them), the
// shown level (1 the tunnels), and the cell under the mouse cursor cut to the shown world (1, or 0 without a world).
CW* ShownWorld();
CPlayer* ShownLocalPlayer();
int32_t ShownLevel();
int32_t CursorCell(int32_t& x, int32_t& y);

int32_t ConsoleReapplyGameRate();
int32_t ConsoleSetGameRate(int32_t rate);
int32_t ConsoleSetFrameRate(int32_t framesPerSecond);
int32_t ConsoleSetCatchUpDivisor(int32_t divisor);
void ConsoleSetArtefactDivisor(int32_t divisor);
int32_t ConsoleEnableDebug();
int32_t ConsoleViewWorld(int32_t world);
int32_t ConsoleNextWorld();
void ConsoleAddFile(const char* name);
void ConsoleSetMessageText(const char* text);
void ConsoleSetConsoleText(const char* text);

// Enter commands in the console under each of their names: a command of a text, of a number, or of nothing.
void RegisterTextCommand(std::initializer_list<const char*> names, int32_t (*command)(const char*), const char* help);
void RegisterValueCommand(std::initializer_list<const char*> names, int32_t (*command)(int32_t), const char* help);
void RegisterPlainCommand(std::initializer_list<const char*> names, int32_t (*command)(), const char* help);

// Enters the commands in the console.
void RegisterDeveloperConsoleEntries();
