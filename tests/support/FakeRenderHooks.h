#pragma once

#include "graphics/services/CRenderHooks.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace testsupport
{

// Stands in for the renderer and the views while it lives: records every call as a line of text, answers the cameras,
// screen size and visible cells the test sets, and reads back a pixel pattern.
class FakeRenderHooks : public CRenderHooks
{
public:
    FakeRenderHooks();
    ~FakeRenderHooks() override;

    void SetCamera(int32_t view, const CCameraView& camera);
    void SetCurrentView(int32_t view) { m_currentView = view; }
    void SetScreenSize(float width, float height);
    void SetVisibleCells(const CVisibleCells& cells) { m_visible = cells; }
    // The pixel read back at screen position (x, y); by default 0xFF000000 | y << 12 | x.
    void SetReadBackPattern(std::function<uint32_t(int32_t x, int32_t y)> pattern) { m_pattern = std::move(pattern); }
    void SetEnvironmentResult(int32_t result) { m_environmentResult = result; }
    // The objects the selection frame answers it gathered (no references held).
    void SetFrameObjects(std::vector<CGeneric*> objects) { m_frameObjects = std::move(objects); }
    std::vector<CGeneric*> GetObjectsInSelectionFrame() override { return m_frameObjects; }

    const std::vector<std::string>& Calls() const { return m_calls; }
    // The calls since the last clear whose text starts with the prefix (an operation's name).
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : m_calls)
        {
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        }
        return found;
    }
    void ClearCalls() { m_calls.clear(); }

    int32_t LoadEnvironment(const char* path) override;
    void ReleaseConsoleSelection() override { m_calls.emplace_back("ReleaseConsoleSelection"); }
    void BuildTerrainOverview(CW* world, CTexture** holder, int32_t terrain) override;
    void BuildTerrainOverviewRect(CW* world, int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void TerrainResetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t level) override;
    void WaterRebuildTexture() override;
    CVisibleCells GetVisibleCells() override;
    uint8_t GetVertexVisibility(int32_t x, int32_t y) override;
    int32_t GetCurrentView() override;
    bool GetCameraView(int32_t view, CCameraView& camera) override;
    void Push(int32_t view, float ax, float ay) override;
    float GetScreenWidth() override;
    float GetScreenHeight() override;
    bool ReadBack(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) override;
    void SetCameraView(int32_t view, const CCameraView& camera, int32_t force) override;
    // The followed object of each view (no reference held).
    CGeneric* GetFollowedObject(int32_t view) override;
    void SetFollowedObject(int32_t view, CGeneric* object) override;
    // Keeps the last picture written (SavedPicture) and answers savePictureResult.
    int32_t SavePictureJpeg(const char* name, const uint32_t* pixels, int32_t width, int32_t height,
                            int32_t quality) override;

    struct SPicture
    {
        std::string name;
        int32_t width = 0;
        int32_t height = 0;
        int32_t quality = -1;
        std::vector<uint32_t> pixels;
    };
    const SPicture& SavedPicture() const { return m_picture; }
    int32_t savePictureResult = 1;
    void SetGameState(int32_t state) override;
    void ForgetWorld(CW* world) override;

private:
    std::vector<CGeneric*> m_frameObjects;
    void Record(std::string call) { m_calls.push_back(std::move(call)); }

    CRenderHooks* m_previous;
    std::vector<std::string> m_calls;
    std::array<CCameraView, ViewCount> m_cameras{};
    std::array<bool, ViewCount> m_hasCamera{};
    std::array<CGeneric*, ViewCount> m_followed{};
    int32_t m_currentView = 0;
    float m_screenWidth = 640.0f;
    float m_screenHeight = 480.0f;
    CVisibleCells m_visible;
    int32_t m_environmentResult = 1;
    std::function<uint32_t(int32_t, int32_t)> m_pattern;
    SPicture m_picture;
};

} // namespace testsupport
