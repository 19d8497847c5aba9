#pragma once

#include "core/CWStr.h"

#include <array>
#include <cstdint>

class CIfDialog;

// The one-line input: in a network game the chat line, whose target (all, allies, neutral and allies, or one
// player) the up and down keys choose and a label in front of the text shows; anywhere else the console's command
// line, whose up and down keys walk through the console's history.

// Controls of the line window.
inline constexpr int32_t CommandLineLabelId = 1387;
inline constexpr int32_t CommandLineEditId = 8484;

// Chat target positions: 0 all, 1 allies, 2 neutral and allies, 3 to 18 the player numbered position - 3.
inline constexpr int32_t ChatTargetPositions = 19;
inline constexpr int32_t ChatTargetFirstPlayer = 3;

// What the chat line needs to know of the players of a network game.
struct SChatPlayers
{
    // One bit per player number that may receive a line: a filled slot other than the local player's, whose player
    // plays in the first world with a live controller.
    uint16_t qualifying = 0;
    uint16_t allies = 0;
    uint16_t neutral = 0;
    int32_t localNumber = -1;
    std::array<uint32_t, 16> colours{};
    std::array<CWStr, 16> names;
    // Voice chat transmits: the labels say so.
    bool voice = false;
};

// The players of the running game as the chat line sees them.
SChatPlayers GatherChatPlayers();

// Moves the target index to the next (forward) or previous valid target, each position tried at most twice, and
// gives its label and player mask; with no valid target: index 0, mask 0 and an empty label. A player's name comes
// from its peer and is shown as typed.
void NextChatTarget(const SChatPlayers& players, CWStr& text, int32_t& index, uint32_t& mask, int32_t forward);

// The chat target of this game (reset to "all" when the interface mode changes).
int32_t& ChatTargetIndex();

// Opens the line window modal, without pausing the game, over CommandLineRect().
void OpenCommandLineWindow();
// The line window's event procedure.
int32_t CommandLineProc(CIfDialog* dialog, int32_t event, int32_t id, int32_t param);
// What Enter does with the entered text: in a network game a chat line to the mask (and the local player's own
// bit), a lobby chat command, or an "@" console command; anywhere else a console line.
void SubmitCommandLine(const CWStr& text, uint32_t mask);
