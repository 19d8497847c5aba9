#include "graphics/device/PendingEntries.h"

void GraphSetMeshUV(const void* /*mesh*/, float /*a*/, float /*b*/, float /*c*/, float /*d*/) {}
