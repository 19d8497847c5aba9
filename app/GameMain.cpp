#include "app/GameMain.h"

#include "app/CommandLine.h"

#include <string>

int GameMain(int argc, char** argv)
{
    const std::string commandLine = BuildCommandLine(argc, argv);
    (void)commandLine;
    return 0;
}
