#include "core/Network2/CStateCrc.h"

uint32_t ComputeStateCrc()
{
    return 0xFFFFFFFF;
}

uint32_t GetCurrentStateCrc()
{
    return 0;
}

void OfferServerCrc(int32_t, uint32_t) {}

void TurnCheck(int32_t) {}

int32_t CheckSync(int32_t)
{
    return 1;
}

void SetStateCrcSkip(bool) {}

bool GetStateCrcSkip()
{
    return false;
}

bool IsCheckSyncOn()
{
    return true;
}

void ResetStateCrc() {}

void CrcTrace(const char*) {}
