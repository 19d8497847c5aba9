#pragma once

namespace platform
{

// Installs the window system's services that the layers below reach only through handlers: the message box, the
// screen-saver control, the SDL sound output and the SDL microphone. The program calls it first thing at start-up;
// headless tools and tests leave it out, and message boxes then go to standard error and the trace log.
void InstallMediaBackends();

} // namespace platform
