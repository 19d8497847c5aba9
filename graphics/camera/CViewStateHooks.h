#pragma once

#include "graphics/services/CRenderHooks.h"

// What the game logic reads of the views and cameras: the current view, a view's camera, pushes from the minimap
// and the screen size. The terrain's parts of the render hooks keep their least bodies until the terrain renderer
// answers them.
class CViewStateHooks : public CRenderHooks
{
public:
    int32_t GetCurrentView() override;
    bool GetCameraView(int32_t view, CCameraView& camera) override;
    void Push(int32_t view, float ax, float ay) override;
    void SetCameraView(int32_t view, const CCameraView& camera, int32_t force) override;
    CGeneric* GetFollowedObject(int32_t view) override;
    void SetFollowedObject(int32_t view, CGeneric* object) override;
    float GetScreenWidth() override;
    float GetScreenHeight() override;
    void ReleaseConsoleSelection() override;
    // The water's foam and small waves of the drawn world.
    void WaterRebuildTexture() override;
    std::vector<CGeneric*> GetObjectsInSelectionFrame() override;
    // The local player's area previews, kept in the installed preview table as previews following the cursor.
    int32_t CreateAreaPreview(void* mesh, void* particles, int32_t angle) override;
    void DeletePreview(int32_t id) override;
    void MoveAreaPreview(int32_t id, const CShort3& position, int32_t angle) override;
    // The device's last frame (on the device's thread only), and the pictures of the screenshot writer and reader.
    bool ReadBack(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) override;
    int32_t SavePictureJpeg(const char* name, const uint32_t* pixels, int32_t width, int32_t height,
                            int32_t quality) override;
    int32_t ReadPictureJpeg(const char* name, CTextureFrame& frame, int32_t& width, int32_t& height) override;
    // The frame's effects, per-game state, saved-game record and banners.
    void ResetEffects() override;
    void StartCursorEffect(int32_t effect) override;
    void RendererEffectsSave(CObjectArchive& archive) override;
    int32_t RendererEffectsLoad(CObjectArchive& archive) override;
    int32_t LoadBanner(const char* path, int32_t player) override;
    // A player entering the game shows the banner the player table names for it.
    void AddPlayer(CGamePlayer* player) override;
    // The scripts' cameras: backups, the view mode, placing and moving, the distance range.
    void StoreCameraCopy(int32_t view) override;
    void RestoreCameraCopy(int32_t view) override;
    int32_t GetCameraViewMode(int32_t view) override;
    void StopCameraMove(int32_t view) override;
    void MoveCameraView(int32_t view, const CCameraView& target, int32_t ticks, int32_t direction) override;
    bool GetCameraDistanceLimits(float& nearest, float& farthest) override;
};
