#include "graphics/frame/RotatedPicture.h"

#include "core/MathTables.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"

namespace
{
// In front of the views, behind the cursor.
constexpr float PictureDepth = 0.001f;
} // namespace

void RotatedPictureCorners(float x0, float y0, float x1, float y1, int32_t angle, RotatedCorner (&corners)[4])
{
    const float cx = (x0 + x1) * 0.5f;
    const float cy = (y0 + y1) * 0.5f;
    const float hw = (x1 - x0) * 0.5f;
    const float hh = (y1 - y0) * 0.5f;
    const int32_t step = angle & (DirectionCount - 1);
    const float c = CosTable[step];
    const float s = SinTable[step];
    const float dx[4] = {-hw, hw, hw, -hw};
    const float dy[4] = {-hh, -hh, hh, hh};
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i)
    {
        // Screen y grows downwards: a positive angle turns clockwise as seen.
        corners[i].x = cx + dx[i] * c - dy[i] * s;
        corners[i].y = cy + dx[i] * s + dy[i] * c;
        corners[i].u = us[i];
        corners[i].v = vs[i];
    }
}

void DrawRotatedPicture(float x0, float y0, float x1, float y1, int32_t angle, CTexture* texture)
{
    if (texture == nullptr)
        return;
    // The picture is drawn at once, the 2-D batch at its end: what is queued before goes first, so that the picture lies
    // on what is drawn before it (a dialog's background) and under what comes after (signs on a map picture).
    CGraphQuads::Instance().Draw();
    RotatedCorner corners[4];
    // A screen whose vertical scale is positive runs y upwards: the turn is mirrored so that it looks the same.
    const bool mirrored = GraphDevice().screenScaleY > 0.0f;
    RotatedPictureCorners(x0, y0, x1, y1, mirrored ? -angle : angle, corners);
    GraphTextureSelect(texture, 0, CTextureFrame::FullDetail);
    const float unit = GraphDevice().colorUnit;
    const auto vertex = [&](int32_t i)
    {
        GraphTriangleVertex v;
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.z = PictureDepth;
        v.r = v.g = v.b = v.a = unit;
        v.u = corners[i].u;
        v.v = corners[i].v;
        return v;
    };
    const GraphTriangleVertex first[3] = {vertex(0), vertex(1), vertex(3)};
    const GraphTriangleVertex second[3] = {vertex(1), vertex(2), vertex(3)};
    GraphDriver.GraphDrawTriangleFog(first, 0);
    GraphDriver.GraphDrawTriangleFog(second, 0);
}
