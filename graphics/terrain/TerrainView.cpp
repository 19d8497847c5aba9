#include "graphics/terrain/TerrainView.h"

TerrainViewRect& ViewRect()
{
    static TerrainViewRect rect;
    return rect;
}

// Until the terrain is drawn every view counts as showing something, so the passes after the check run.
int32_t GraphCheckView()
{
    return 1;
}
