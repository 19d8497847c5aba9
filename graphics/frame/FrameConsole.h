#pragma once

// Registers the frame renderer's console variables and commands.
void RegisterFrameConsoleEntries();
