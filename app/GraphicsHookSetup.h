#pragma once

// Installs the window system's drawing backend, the main window's operations that graphics calls, the interface's
// answers to the drawing layer and the main window's quit for the interface.
void InstallGraphicsHooks();
