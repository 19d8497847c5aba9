#pragma once

#include "core/CRefCountedPtr.h"
#include "graphics/device/CD3DAdapter.h"
#include "ui/dialogs/options/COptionsPage.h"

#include <array>
#include <cstdint>
#include <vector>

// The video page: the display mode, the graphics quality options, the light in tunnels and the gamma. The mode and
// the quality options take effect when the page is accepted; the tunnel light and the gamma follow their sliders at
// once and Back puts them back.
class CVideoOptionsPage : public COptionsPage
{
public:
    static constexpr int32_t Kind = 0x100020;
    int32_t GetDialogKind() override { return Kind; }

    void Init() override;
    void Accept(int32_t reopenMenu) override;
    void Reset() override;
    void Back() override;
    // Moves of the tunnel light and gamma sliders; 1 when the event was one of them.
    int32_t OnSlider(int32_t id, int32_t position);

    float savedTunnelLight = 0.0f;
    std::array<float, 3> savedGamma{};
    std::array<int32_t, 3> gammaPos{};
    // The display modes of the resolution combo box, in line order.
    std::vector<CRefCountedPtr<CD3DMode>> modes;

private:
    void FillControls();
    void FillModes();
    void FillAntialiasing();
    void MakeLightAndGammaLive();
};

namespace VideoOptionsControl
{
inline constexpr int32_t Resolution = 1016;
inline constexpr int32_t Antialiasing = 1017;
inline constexpr int32_t TextureQuality = 1018;
inline constexpr int32_t Details = 1019;
inline constexpr int32_t Shadows = 1021;
inline constexpr int32_t Particles = 1022;
inline constexpr int32_t Weather = 1023;
inline constexpr int32_t WaterFoam = 1024;
inline constexpr int32_t Reflections = 1025;
inline constexpr int32_t TreeAnimation = 1026;
inline constexpr int32_t CloudShadows = 1027;
inline constexpr int32_t ReflectionsLabel = 1486;
inline constexpr int32_t TreeAnimationLabel = 1487;
inline constexpr int32_t CloudShadowsLabel = 1488;
inline constexpr int32_t TunnelLightLabel = 1489;
inline constexpr int32_t TunnelLight = 1275;
inline constexpr int32_t GammaLabel = 1485;
inline constexpr int32_t GammaRed = 1276;
inline constexpr int32_t GammaGreen = 1173;
inline constexpr int32_t GammaBlue = 1174;
inline constexpr int32_t GammaLink = 1277;
} // namespace VideoOptionsControl

// The line of a display mode: "%dx%dx%d@%d" with every refresh rate shown, else "%dx%dx%d".
CWStr DisplayModeLine(const CD3DMode& mode, int32_t showRefreshRate);

// Constructs and opens the page (template 15565 in the front end, 15541 in a game; screen 25).
CIfDialog* ShowVideoOptions();
int32_t VideoOptionsProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param);
