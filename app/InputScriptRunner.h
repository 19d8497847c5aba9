#pragma once

#include <cstdint>
#include <string>

class InputScriptHost;

// The "-inputscript FILE" run: the script plays into the window system's event queue, one line a frame, and the
// input module holds the devices from the start whatever the focus does. False (and a trace line) when the file
// cannot be read.
bool StartInputScript(const std::string& path);
// Plays the running script's next frame; the main loop calls it before it takes the frame's events.
void StepInputScript();
// Starts a script from its text with another host (tests).
void StartInputScriptText(const std::string& text, const std::string& name, InputScriptHost* host);
void StopInputScript();
// 1 from the start of a script to the end of the run (or StopInputScript).
int32_t IsInputScriptRunning();
