#include "script/natives/ScriptConsoleCommands.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CStr.h"
#include "core/ConsoleNames.h"
#include "core/TraceLog.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

constexpr int32_t MaxSteps = 1000000;
constexpr int32_t CommandStart = 3;

void Tell(const CStr& line)
{
    TraceLog("%s\n", line.c_str());
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(line);
}

} // namespace

int32_t RunScriptCommand(const char* text)
{
    std::string line = text != nullptr ? text : "";
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return 0;
    const size_t end = line.find_first_of(" \t", begin);
    const std::string name = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    int32_t steps = 1;
    if (end != std::string::npos)
    {
        const std::string rest = line.substr(end);
        if (rest.find_first_not_of(" \t") != std::string::npos)
            steps = static_cast<int32_t>(std::clamp<long>(std::strtol(rest.c_str(), nullptr, 10), 0, MaxSteps));
    }
    CCompiledScript* module = CCompiledScript::GetByFileName(name.c_str());
    if (module == nullptr)
    {
        Tell(StrFormat("Script.Run: %s does not load", name.c_str()));
        return 0;
    }
    CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
    CCompiledScript::Release(module);
    if (instance == nullptr)
    {
        Tell(StrFormat("Script.Run: %s has no instance", name.c_str()));
        return 0;
    }
    instance->CallCommand0(CommandStart);
    for (int32_t step = 0; step < steps; ++step)
        instance->Step();
    const int32_t sleep = instance->GetSleep();
    const bool faulted = instance->IsFaulted();
    CScriptInstance::Destroy(instance);
    Tell(StrFormat("Script.Run: %s: %d steps, sleep %d, faults %d", name.c_str(), steps, sleep, faulted ? 1 : 0));
    return 1;
}

void RegisterScriptConsoleCommands()
{
    CConsoleVar run;
    run.InitCommandRetIntStr(ConsoleNames::ScriptRun, &RunScriptCommand)
        .SetHelp("\"NAME [STEPS]\": loads a script module, calls its command 3 and steps it STEPS times (1).");
    RegisterConsoleVar(run);
}
