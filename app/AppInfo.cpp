#include "core/Version.h"

// Placeholder unit so the application library exists before the shell is built.
const char* AppName()
{
    return "Tarnhelve";
}
