#pragma once

#include <cstdint>

// The status the program ends with. Scripts set it (a campaign that measures the frame rate reports its result this
// way, and a launcher passes it on); the shell returns it when its loops end. It belongs to the process, not to a
// game: no save holds it and no game start resets it. Linux keeps its low 8 bits.
void SetProgramExitCode(int32_t code);
int32_t GetProgramExitCode();
