#pragma once

// The first pass over the command line: the file-system options, acted on in the program's file system.
void ParseFileSystemOptions(const char* commandLine);
// The second pass: the player profile ("-player") and the benchmark campaign ("-benchmark").
void ParseGameOptions(const char* commandLine);
