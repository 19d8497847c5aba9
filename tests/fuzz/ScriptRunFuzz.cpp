// The console's script runner reads a module name, a step count and the words that name an engine object from a
// line anyone may type: any line must run or be refused with a line, never crash. The game holds world 0 and side 0
// (with no unit or building), so the words reach every refusal; no module loads without a file system.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "players/CGamePlayer.h"
#include "script/natives/ScriptConsoleCommands.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/fuzz/FuzzGameWorld.h"
#include "world/CW.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterScriptClasses();
    fuzzsupport::AddEmptyCurrentWorld();
    fuzzsupport::AddHumanSide();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256)
        return 0;
    static bool ready = (SetUp(), true);
    (void)ready;
    const std::string line(reinterpret_cast<const char*>(data), size);
    RunScriptCommand(line.c_str());
    return 0;
}
