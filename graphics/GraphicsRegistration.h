#pragma once

// The registration lists of the graphics subsystem, run by the static start-up.
void RegisterGraphicsConsoleEntries();
void RegisterGraphicsTimers();
