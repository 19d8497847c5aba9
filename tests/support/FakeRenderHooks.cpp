/*
 * Installs itself as the render hooks and gives the former ones back on destruction, so nested
 * fakes must end in reverse order. Operations append a line of text to the call list, while plain
 * queries such as GetCameraView and GetScreenWidth answer from stored state and leave no line.
 * Cameras and followed objects sit in arrays of ViewCount entries, where the methods taking -1 for
 * the current view translate it before the range check.
 */
#include "tests/support/FakeRenderHooks.h"

#include "core/Format.h"

namespace testsupport
{

FakeRenderHooks::FakeRenderHooks() : m_previous(TService<CRenderHooks>::Install(this)) {}

FakeRenderHooks::~FakeRenderHooks()
{
    TService<CRenderHooks>::Install(m_previous);
}

// A view outside 0 to ViewCount - 1 is ignored. The flag is what lets GetCameraView tell a camera
// that was set from a default one. A -1 is not translated here; SetCameraView does that before
// calling.
void FakeRenderHooks::SetCamera(int32_t view, const CCameraView& camera)
{
    if (view < 0 || view >= ViewCount)
        return;
    m_cameras[static_cast<size_t>(view)] = camera;
    m_hasCamera[static_cast<size_t>(view)] = true;
}

void FakeRenderHooks::SetScreenSize(float width, float height)
{
    m_screenWidth = width;
    m_screenHeight = height;
}

int32_t FakeRenderHooks::LoadEnvironment(const char* path)
{
    Record(std::string("LoadEnvironment ") + (path != nullptr ? path : "(null)"));
    return m_environmentResult;
}

void FakeRenderHooks::BuildTerrainOverview(CW*, CTexture**, int32_t terrain)
{
    Record(StrFormat("BuildTerrainOverview %d", terrain).c_str());
}

void FakeRenderHooks::BuildTerrainOverviewRect(CW*, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Record(StrFormat("BuildTerrainOverviewRect %d %d %d %d", left, top, right, bottom).c_str());
}

void FakeRenderHooks::TerrainResetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t level)
{
    Record(StrFormat("TerrainResetRect %d %d %d %d %d", left, top, right, bottom, level).c_str());
}

void FakeRenderHooks::WaterRebuildTexture()
{
    Record("WaterRebuildTexture");
}

CVisibleCells FakeRenderHooks::GetVisibleCells()
{
    return m_visible;
}

uint8_t FakeRenderHooks::GetVertexVisibility(int32_t x, int32_t y)
{
    // Both ends of the range count as visible: with xMin 2 and xMax 5, x values 2 and 5 are in
    // view and 6 is not.
    return x >= m_visible.xMin && x <= m_visible.xMax && y >= m_visible.yMin && y <= m_visible.yMax ? VertexInView : 0;
}

int32_t FakeRenderHooks::GetCurrentView()
{
    return m_currentView;
}

bool FakeRenderHooks::GetCameraView(int32_t view, CCameraView& camera)
{
    if (view == -1)
        view = m_currentView;
    // On failure the caller's camera is left untouched.
    if (view < 0 || view >= ViewCount || !m_hasCamera[static_cast<size_t>(view)])
        return false;
    camera = m_cameras[static_cast<size_t>(view)];
    return true;
}

void FakeRenderHooks::Push(int32_t view, float ax, float ay)
{
    Record(StrFormat("Push %d %g %g", view, static_cast<double>(ax), static_cast<double>(ay)).c_str());
}

float FakeRenderHooks::GetScreenWidth()
{
    return m_screenWidth;
}

float FakeRenderHooks::GetScreenHeight()
{
    return m_screenHeight;
}

bool FakeRenderHooks::ReadBack(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels)
{
    Record(StrFormat("ReadBack %d %d %d %d", x, y, width, height).c_str());
    // The call is recorded before this check, so a refused read still shows up in the list.
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    for (int32_t row = 0; row < height; ++row)
    {
        for (int32_t column = 0; column < width; ++column)
        {
            const int32_t sx = x + column;
            const int32_t sy = y + row;
            // Rows are packed with no padding, top row first. By default the pixel at x 3, y 2 is
            // 0xFF002003; the mask keeps x within 12 bits so it cannot spill into y, which makes x
            // 4096 read like x 0.
            pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
                m_pattern ? m_pattern(sx, sy)
                          : 0xFF000000u | static_cast<uint32_t>(sy) << 12 | static_cast<uint32_t>(sx & 0xFFF);
        }
    }
    return true;
}

void FakeRenderHooks::SetCameraView(int32_t view, const CCameraView& camera, int32_t force)
{
    // The line keeps the view as passed, so a request for the current view shows -1 and not the
    // number it stands for. It is written even if SetCamera then drops the view as out of range.
    Record(StrFormat("SetCameraView %d %d %d", view, camera.world, force).c_str());
    SetCamera(view == -1 ? m_currentView : view, camera);
}

CGeneric* FakeRenderHooks::GetFollowedObject(int32_t view)
{
    if (view == -1)
        view = m_currentView;
    return view >= 0 && view < ViewCount ? m_followed[static_cast<size_t>(view)] : nullptr;
}

void FakeRenderHooks::SetFollowedObject(int32_t view, CGeneric* object)
{
    // The text says only whether there was an object, since an address would differ from run to
    // run.
    Record(StrFormat("SetFollowedObject %d %s", view, object != nullptr ? "object" : "none").c_str());
    if (view == -1)
        view = m_currentView;
    if (view >= 0 && view < ViewCount)
        m_followed[static_cast<size_t>(view)] = object;
}

void FakeRenderHooks::SetGameState(int32_t state)
{
    Record(StrFormat("SetGameState %d", state).c_str());
}

void FakeRenderHooks::ForgetWorld(CW*)
{
    Record("ForgetWorld");
}


int32_t FakeRenderHooks::SavePictureJpeg(const char* name, const uint32_t* pixels, int32_t width, int32_t height,
                                         int32_t quality)
{
    Record(StrFormat("SavePictureJpeg %s %d %d %d", name, width, height, quality).c_str());
    m_picture.name = name;
    m_picture.width = width;
    m_picture.height = height;
    m_picture.quality = quality;
    // Copies width * height pixels, so the caller may free its buffer afterwards. Both name and
    // pixels must be valid, and each call replaces the former picture.
    m_picture.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    return savePictureResult;
}

} // namespace testsupport
