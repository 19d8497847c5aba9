/*
 * Keeps one process-wide flag, false at start, without any locking.
 */
#include "core/ReferenceResetFlag.h"

namespace
{
bool g_referenceReset = false;
} // namespace

bool GetReferenceResetFlag()
{
    return g_referenceReset;
}

void SetReferenceResetFlag(bool set)
{
    g_referenceReset = set;
}
