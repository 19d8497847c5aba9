#pragma once

// Enters the shell's console commands and switches: "Game.Quit", "Game.Empty" and the quit and pause switches.
// The start-up's registration list calls it once.
void RegisterShellConsoleEntries();
