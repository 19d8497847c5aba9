#pragma once

class CNativeTable;

// Binds the natives of a script's player that reach its side for the whole game.
void BindPlayerNatives(CNativeTable& table);
