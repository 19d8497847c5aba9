// The world's share of the movement regions.
#include "app/state/StubCalls.h"
#include "world/CW.h"

int32_t CW::RebuildRegions(const CInt4& rect, int32_t level)
{
    RecordStubCall("CW::RebuildRegions %d %d %d %d %d", rect.left, rect.top, rect.right, rect.bottom, level);
    return 1;
}
