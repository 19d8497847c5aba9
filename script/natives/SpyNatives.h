#pragma once

class CNativeTable;

// Binds the natives of a script's player that let its side and allies spy on another side.
void BindSpyNatives(CNativeTable& table);
