/*
 * Carries out what the command-line readers found. The first pass changes the program's file
 * system: the GUID, then removals, added files and the output folder. The second pass follows the
 * order of the arguments and loads a profile, starts an input script or notes a benchmark campaign
 * in the shell's state.
 */
#include "app/CommandLinePasses.h"

#include "app/CommandLine.h"
#include "app/InputScriptRunner.h"
#include "app/ShellState.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/GuidText.h"
#include "core/TraceLog.h"
#include "ui/FrontEnd.h"
#include "ui/profiles/CPlayerProfile.h"

#include <cstdio>

void ParseFileSystemOptions(const CommandArguments& arguments)
{
    const FileSystemOptions options = ReadFileSystemOptions(arguments);
    CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    if (options.hasNetGuid)
    {
        const CGuid guid = ParseGuid(options.netGuid.c_str());
        if (guid.IsSet())
            fileSystem.SetGuid("Tarnhelve.exe", guid);
    }
    for (const std::string& name : options.removeFiles)
        fileSystem.Remove(name.c_str());
    for (const std::string& folder : options.removeDirectories)
        fileSystem.RemoveDirectory(folder.c_str());
    if (options.hasAddFiles)
        fileSystem.AddFiles(options.addFiles.c_str());
    if (options.hasOutputDir)
        fileSystem.SetOutputFolder(options.outputDir.c_str());
    // Reported last, because the options found before the malformed one have still been carried
    // out.
    if (!options.error.empty())
    {
        TraceLog("Command line: %s; the options after it are not read\n", options.error.c_str());
        std::fprintf(stderr, "tarnhelve: %s; the options after it are not read\n", options.error.c_str());
    }
}

void ParseGameOptions(const CommandArguments& arguments)
{
    for (const GameOption& option : ReadGameOptions(arguments))
    {
        if (option.kind == GameOption::Player)
        {
            const CWStr name = CStr(option.value.c_str()).ToWStr();
            CPlayerProfile::MountProfileFiles();
            int32_t chosen = CPlayerProfile::Load(name);
            // A profile is created only when loading gives 0, and then loaded again; the front end
            // is told only after a load that succeeded.
            if (chosen == 0 && CreatePlayerProfile(name) != 0)
                chosen = CPlayerProfile::Load(name);
            if (chosen != 0)
                FrontEndProfileChosen();
        }
        else if (option.kind == GameOption::InputScript)
        {
            StartInputScript(option.value);
        }
        else
        {
            const CStr script = CStr("Scripts\\Campaigns\\") + option.value.c_str() + ".kco";
            // Needs a script with a file time and a name outside the regular form, so "Campaigns1"
            // is ignored. With several such options the last one stands.
            if (CSWDFileSystem::Instance().GetFileTime(script) != 0 && !IsRegularCampaignName(option.value))
                Shell().benchmarkCampaign = option.value;
        }
    }
}
