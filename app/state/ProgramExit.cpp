/*
 * Keeps the exit status in an atomic, so any thread may set or read it.
 */
#include "app/state/ProgramExit.h"

#include <atomic>

namespace
{

std::atomic<int32_t> s_programExitCode{0};

} // namespace

void SetProgramExitCode(int32_t code)
{
    s_programExitCode = code;
}

int32_t GetProgramExitCode()
{
    return s_programExitCode;
}
