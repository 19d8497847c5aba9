/*
 * Gives the product version as one text, fixed at compile time.
 */
#include "core/Version.h"

const char* ProductVersionText()
{
    return TARNHELVE_VERSION_STRING;
}
