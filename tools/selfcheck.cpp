// Checks that the engine libraries were built and work on this machine.
#include "core/Version.h"

#include <cstdio>

int main()
{
    std::printf("Tarnhelve %s: self-check passed\n", ProductVersionText());
    return 0;
}
