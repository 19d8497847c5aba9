#pragma once

class CNativeTable;

// Binds the natives of a script's player that steer its computer player (switches, features, the AI script and its
// commands, the main enemy, attacks), end the game for the player with a defeat or a victory, and tell where it
// starts and what of the map it has discovered.
void BindPlayerAINatives(CNativeTable& table);
