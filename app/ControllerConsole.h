#pragma once

// The console's view of the human player's controller (Game.Controller).
void RegisterControllerConsole();
