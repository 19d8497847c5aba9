/*
 * Turns a pixel rectangle into a view's integer, float, centre and aspect values, writing nothing
 * until the clipped rectangle passes the size check.
 */
#include "graphics/camera/CView.h"

#include "graphics/camera/CameraScreen.h"

#include <algorithm>

bool CView::SetRect(const CViewRect& newRect, int32_t cameraIndex)
{
    const CameraScreen screen = GetCameraScreen();
    CViewRect r = newRect;
    r.right = std::min(r.right, static_cast<int32_t>(screen.width));
    if (r.right == r.left || r.bottom == r.top)
        return false;

    rect = r;
    left = static_cast<float>(r.left);
    right = static_cast<float>(r.right);
    if (screen.scaleY > 0.0f)
    {
        // Flips the rows: on a 600-high screen, a top of 0 and a bottom of 600 become 600 and 0.
        top = screen.height - static_cast<float>(r.top);
        bottom = screen.height - static_cast<float>(r.bottom);
    }
    else
    {
        top = static_cast<float>(r.top);
        bottom = static_cast<float>(r.bottom);
    }
    scale = 1.0f;
    aspect = static_cast<float>(r.bottom - r.top) / static_cast<float>(r.right - r.left);
    centreX = (left + right) / 2.0f;
    centreY = (top + bottom) / 2.0f;
    // A negative index leaves the previous camera in place.
    if (cameraIndex >= 0)
        camera = cameraIndex;
    return true;
}
