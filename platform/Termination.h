#pragma once

namespace platform
{

// SIGTERM and SIGINT ask the program to end through its normal quit path instead of killing it on the spot: the
// handler only notes the request, which the main loop turns into a quit and long work (console scripts) checks to
// stop early. Installed before the window system, which then leaves the handlers alone.
void InstallTerminationHandler();
bool TerminationRequested();
// Forgets a request (tests).
void ClearTerminationRequest();

} // namespace platform
