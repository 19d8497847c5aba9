#pragma once

// Every console command and variable name of the program, in one place, so that names are chosen once and
// scripts, profiles and tests can rely on them. Each subsystem registers its entries under these names.
namespace ConsoleNames
{

// The console's own commands.
inline constexpr char ListCommands[] = "Console.List";
inline constexpr char ListScheduled[] = "Console.ListScheduled";
inline constexpr char RemoveScheduled[] = "Console.RemoveScheduled";
// The debug output's quiet switch (0 by default; not 0 silences DebugPrint).
inline constexpr char DebugQuiet[] = "Debug.Quiet";

// The shell's fixed commands (scripts and checks rely on them).
inline constexpr char GameQuit[] = "Game.Quit";
inline constexpr char GameEmpty[] = "Game.Empty";
// The shell's switches.
inline constexpr char GameExitAtOnce[] = "Game.ExitAtOnce";
inline constexpr char GamePauseWhenInactive[] = "Game.PauseWhenInactive";

} // namespace ConsoleNames
