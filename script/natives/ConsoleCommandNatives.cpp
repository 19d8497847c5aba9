/*
 * Runs a console line for a script: the bound wrapper narrows the script's string and passes it to
 * the public function, which checks for downloaded code before it touches the console.
 */
#include "script/natives/ConsoleCommandNatives.h"

#include "core/CConsole.h"
#include "core/CStr.h"
#include "core/TraceLog.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"

#include <optional>

namespace
{

int32_t ExecuteConsoleCommandFromScript(CGuestText line)
{
    // The narrowed copy must outlive the call, which gets only a pointer into it; text that cannot
    // be narrowed goes on as null and answers 0.
    const std::optional<CStr> text = line.Narrow();
    return ExecuteConsoleCommandNative(text ? text->c_str() : nullptr);
}

} // namespace

int32_t ExecuteConsoleCommandNative(const char* line)
{
    if (CCompiledScript::GetDownloadedCallDepth() > 0)
    {
        TraceLog("ExecuteConsoleCommand refused: a script received from another player is running\n");
        return 0;
    }
    CConsole* console = CConsole::GetInstance();
    if (console == nullptr || line == nullptr)
        return 0;
    return console->ExecuteLine(line, 0, 0, true);
}

void BindConsoleCommandNatives(CNativeTable& table)
{
    BindNative<&ExecuteConsoleCommandFromScript>(table, "ScriptGlobal", "ExecuteConsoleCommand", "string");
}
