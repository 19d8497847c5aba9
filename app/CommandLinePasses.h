#pragma once

#include "app/CommandLine.h"

// The first pass over the program's arguments: the file-system options, acted on in the program's file system.
// A malformed option or a refused -outputdir is said on standard error and in the trace log.
void ParseFileSystemOptions(const CommandArguments& arguments);
// The second pass: the player profile ("-player") and the benchmark campaign ("-benchmark").
void ParseGameOptions(const CommandArguments& arguments);
