#include "graphics/services/CRenderHooks.h"

#include "world/snapshot/TalkScreenShot.h"

#include <cstring>

int32_t CRenderHooks::LoadEnvironment(const char*)
{
    return 1;
}

void CRenderHooks::BuildTerrainOverview(CW*, CTexture**, int32_t) {}

void CRenderHooks::BuildTerrainOverviewRect(CW*, int32_t, int32_t, int32_t, int32_t) {}

void CRenderHooks::TerrainResetRect(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void CRenderHooks::WaterRebuildTexture() {}

CVisibleCells CRenderHooks::GetVisibleCells()
{
    return CVisibleCells();
}

uint8_t CRenderHooks::GetVertexVisibility(int32_t, int32_t)
{
    return 0;
}

int32_t CRenderHooks::GetCurrentView()
{
    return -1;
}

bool CRenderHooks::GetCameraView(int32_t, CCameraView&)
{
    return false;
}

void CRenderHooks::Push(int32_t, float, float) {}

float CRenderHooks::GetScreenWidth()
{
    return 640.0f;
}

float CRenderHooks::GetScreenHeight()
{
    return 480.0f;
}

bool CRenderHooks::ReadBack(int32_t, int32_t, int32_t width, int32_t height, uint32_t* pixels)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    std::memset(pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t));
    return true;
}

void CRenderHooks::SetCameraView(int32_t, const CCameraView&, int32_t) {}

CGeneric* CRenderHooks::GetFollowedObject(int32_t)
{
    return nullptr;
}

void CRenderHooks::SetFollowedObject(int32_t, CGeneric*) {}

void CRenderHooks::SetGameState(int32_t) {}

void CRenderHooks::GraphResetDefaults() {}

void CRenderHooks::TerrainReleaseTextures() {}

void CRenderHooks::ReleaseCachedTextures() {}

void CRenderHooks::ForgetWorld(CW*) {}

void CRenderHooks::AddPlayer(CGamePlayer*) {}

void CRenderHooks::ResetEffects() {}

void CRenderHooks::LoadColourVariantTextures() {}

int32_t CRenderHooks::WriteScreenshotJpeg(const char* name, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return MakeScreenShot(name, left, top, right, bottom);
}

int32_t CRenderHooks::SavePictureJpeg(const char*, const uint32_t*, int32_t, int32_t, int32_t)
{
    return 0;
}

int32_t CRenderHooks::ReadPictureJpeg(const char*, CTextureFrame&, int32_t&, int32_t&)
{
    return 0;
}
