#pragma once

// Binds every native that the game has built to its function; the others keep answering through their stubs.
// Runs once, after the script classes are registered.
void BindScriptNatives();
