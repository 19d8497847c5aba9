#pragma once

// Installs the window system's drawing backend and the main window's operations that graphics calls.
void InstallGraphicsHooks();
