/*
 * Edits the display mode, quality, tunnel light and gamma through a working copy, settings. Init
 * saves the light and gamma, closes the gap left by the hidden rows and fills the controls.
 * OnSlider shows light and gamma on the live renderer at once, while mode and quality wait for
 * Accept. Accept compares the choices with the values in force, then either closes the page and
 * refreshes what changed or asks for a new display mode. Line numbers link the resolution and
 * antialiasing boxes to their values, so list and box must stay in step.
 */
#include "ui/dialogs/options/CVideoOptionsPage.h"

#include "app/state/GameFlowValues.h"
#include "core/CSettingsKey.h"
#include "core/Format.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfSlider.h"
#include "core/INTERFACE3/CIfTrackBar.h"
#include "graphics/RenderSettings.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CRenderHooks.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/QualitySettings.h"
#include "ui/InterfaceControl.h"
#include "ui/dialogs/options/CSettingsMenu.h"

#include <algorithm>

namespace
{

constexpr int32_t FrontEndTemplate = 15565;
constexpr int32_t GameTemplate = 15541;
constexpr int32_t GammaMin = 5;
constexpr int32_t GammaMax = 100;
// Slider positions 5 to 100 stand for gamma 0.2 to 4.0, with position 25 giving 1.0. FillControls
// multiplies by 25, the inverse of this step, so the two must change together.
constexpr float GammaStep = 0.04f;
constexpr float LightStep = 0.01f;
constexpr int32_t AntialiasingIndex = 0;
constexpr int32_t TextureQualityIndex = 1;
constexpr int32_t WaterFoamIndex = 6;

// How a quality combo box shows its value: as it is, at most 1, or 1 for any value but 0.
enum class EShown : int32_t
{
    Value,
    AtMostOne,
    Switch,
};

// One quality combo box: index is its place in settings.quality, and count tells how many of the
// three keys are lines, the rest being null.
struct SQualityRow
{
    int32_t id;
    int32_t index;
    EShown shown;
    const char* keys[3];
    int32_t count;
};

// Index 0 has no row, because antialiasing offers the device's own list. The last three rows are
// hidden by Init yet still filled and read with the others.
constexpr SQualityRow QualityRows[] = {
    {VideoOptionsControl::TextureQuality,
     TextureQualityIndex,
     EShown::Value,
     {"translateOptionsTextureQualityLow", "translateOptionsTextureQualityHigh"},
     2},
    {VideoOptionsControl::Details,
     2,
     EShown::Value,
     {"translateOptionsGraphicDetailsLow", "translateOptionsGraphicDetailsMedium",
      "translateOptionsGraphicDetailsHigh"},
     3},
    {VideoOptionsControl::Shadows,
     3,
     EShown::AtMostOne,
     {"translateOptionsShadowsOff", "translateOptionsShadowsOn"},
     2},
    {VideoOptionsControl::Particles,
     4,
     EShown::Value,
     {"translateOptionsParticlesLow", "translateOptionsParticlesMedium", "translateOptionsParticlesHigh"},
     3},
    {VideoOptionsControl::Weather,
     5,
     EShown::Switch,
     {"translateOptionsWeatherEffectsOff", "translateOptionsWeatherEffectsOn"},
     2},
    {VideoOptionsControl::WaterFoam,
     WaterFoamIndex,
     EShown::Switch,
     {"translateOptionsWaterFoamOff", "translateOptionsWaterFoamOn"},
     2},
    {VideoOptionsControl::Reflections,
     7,
     EShown::Switch,
     {"translateOptionsReflectionsOff", "translateOptionsReflectionsOn"},
     2},
    {VideoOptionsControl::TreeAnimation,
     8,
     EShown::Switch,
     {"translateOptionsTreeAnimationOff", "translateOptionsTreeAnimationOn"},
     2},
    {VideoOptionsControl::CloudShadows,
     9,
     EShown::Switch,
     {"translateOptionsCloudShadowsOff", "translateOptionsCloudShadowsOn"},
     2},
};

// The rows that are never shown, and the controls after them that move up in their place.
constexpr int32_t HiddenRows[] = {VideoOptionsControl::ReflectionsLabel,  VideoOptionsControl::TreeAnimationLabel,
                                  VideoOptionsControl::CloudShadowsLabel, VideoOptionsControl::Reflections,
                                  VideoOptionsControl::TreeAnimation,     VideoOptionsControl::CloudShadows};
constexpr int32_t MovedUp[] = {VideoOptionsControl::TunnelLightLabel, VideoOptionsControl::TunnelLight,
                               VideoOptionsControl::GammaLabel,       VideoOptionsControl::GammaRed,
                               VideoOptionsControl::GammaGreen,       VideoOptionsControl::GammaBlue,
                               VideoOptionsControl::GammaLink};
constexpr int32_t GammaControls[] = {VideoOptionsControl::GammaLabel, VideoOptionsControl::GammaRed,
                                     VideoOptionsControl::GammaGreen, VideoOptionsControl::GammaBlue,
                                     VideoOptionsControl::GammaLink};
constexpr int32_t GammaSliders[] = {VideoOptionsControl::GammaRed, VideoOptionsControl::GammaGreen,
                                    VideoOptionsControl::GammaBlue};

bool GammaAvailable()
{
    return GraphDevice().gammaAvailable != 0;
}

void SetLiveTunnelLight(float level)
{
    float* light = RenderSettings().tunnelAmbient;
    light[0] = light[1] = light[2] = level;
}

void SetLiveGamma(const std::array<float, 3>& gamma)
{
    if (GammaAvailable())
        SetRenderGamma(gamma[0], gamma[1], gamma[2]);
}

bool ShowAllRefreshRates()
{
    CSettingsKey setup(CSettingsKey::Root(), "Graphics\\Setup");
    return setup.GetDword("ShowAllRefreshRates", 0) != 0;
}

CD3DAdapter* CurrentAdapter()
{
    return GraphSetupData().currentAdapter.Get();
}

const CD3DMode* CurrentMode()
{
    const CD3DAdapter* adapter = CurrentAdapter();
    return adapter != nullptr ? adapter->m_currentMode.Get() : nullptr;
}

// A null second mode counts as different, so a choice made while no mode is current is treated as
// a device change.
bool SameMode(const CD3DMode& a, const CD3DMode* b)
{
    return b != nullptr && a.m_width == b->m_width && a.m_height == b->m_height && a.m_bitDepth == b->m_bitDepth &&
           a.m_refreshRate == b->m_refreshRate;
}

void ReloadAllTextures()
{
    if (const UiHooks& hooks = GetUiHooks(); hooks.reloadTextures != nullptr)
        hooks.reloadTextures();
    else
        TextureReloadAll();
}

int32_t ChangeMode(const CD3DMode& mode, int32_t reloadTextures)
{
    const UiHooks& hooks = GetUiHooks();
    if (hooks.changeDisplayMode == nullptr)
        return 0;
    return hooks.changeDisplayMode(mode.m_width, mode.m_height, mode.m_bitDepth, mode.m_refreshRate, reloadTextures);
}

} // namespace

// For example 1024x768x32@60, or 1024x768x32 without the rate. In the short form, modes that
// differ only in refresh rate look alike; their line numbers still tell them apart.
CWStr DisplayModeLine(const CD3DMode& mode, int32_t showRefreshRate)
{
    if (showRefreshRate != 0)
        return WStrFormat(u"%dx%dx%d@%d", mode.m_width, mode.m_height, mode.m_bitDepth, mode.m_refreshRate);
    return WStrFormat(u"%dx%dx%d", mode.m_width, mode.m_height, mode.m_bitDepth);
}

void CVideoOptionsPage::Init()
{
    COptionsPage::Init();
    savedTunnelLight = settings.tunnelAmbient;
    savedGamma = settings.gamma;
    for (const int32_t id : HiddenRows)
        ShowControl(id, 0);
    const CIfControl* foam = GetControl(VideoOptionsControl::WaterFoam);
    const CIfControl* clouds = GetControl(VideoOptionsControl::CloudShadows);
    // The distance from the foam row to the cloud row is the height of the three hidden rows: with
    // tops at 200 and 260 the controls below move up by 60. If either control is missing, nothing
    // moves.
    const int32_t rise = foam != nullptr && clouds != nullptr ? clouds->GetRect().top - foam->GetRect().top : 0;
    for (const int32_t id : MovedUp)
    {
        if (CIfControl* control = GetControl(id))
            control->MoveBy(0, -rise);
    }
    FillControls();
}

void CVideoOptionsPage::FillModes()
{
    // Cleared before the early returns, so that without a combo box or adapter Accept finds no
    // mode to choose.
    modes.clear();
    CIfComboBox* combo = Combo(VideoOptionsControl::Resolution);
    if (combo == nullptr || combo->GetList() == nullptr)
        return;
    CIfListBox* list = combo->GetList();
    list->ResetContent();
    combo->SetText(CWStr());
    const CD3DAdapter* adapter = CurrentAdapter();
    if (adapter == nullptr)
        return;
    const int32_t showAll = ShowAllRefreshRates() ? 1 : 0;
    const bool fullScreen = GraphSetupData().fullScreen != 0;
    int32_t selected = 0;
    for (CD3DMode* mode = adapter->m_modes.Get(); mode != nullptr; mode = mode->m_next.Get())
    {
        // In a window, a mode as large as the desktop in either direction is left out: on a
        // 1280x1024 desktop 1280x720 is dropped and 1024x768 stays.
        if (!fullScreen && (mode->m_width >= adapter->m_desktopWidth || mode->m_height >= adapter->m_desktopHeight))
            continue;
        if (mode == adapter->m_currentMode.Get())
            selected = static_cast<int32_t>(modes.size());
        list->AddString(DisplayModeLine(*mode, showAll).c_str());
        modes.emplace_back(mode);
    }
    combo->SelectItem(selected);
}

void CVideoOptionsPage::FillAntialiasing()
{
    CIfComboBox* combo = Combo(VideoOptionsControl::Antialiasing);
    if (combo == nullptr || combo->GetList() == nullptr)
        return;
    CIfListBox* list = combo->GetList();
    list->ResetContent();
    combo->SetText(CWStr());
    const std::vector<int32_t>& types = GraphDevice().multisampleTypes;
    if (types.empty())
    {
        list->AddString(OptionsText("translateOptionsAntialiasingAuto").c_str());
        combo->SelectItem(0);
        combo->Enable(0);
        return;
    }
    int32_t selected = 0;
    for (size_t k = 0; k < types.size(); ++k)
    {
        const CStr key = types[k] == 0 ? CStr("translateOptionsAntialiasingNone")
                                       : StrFormat("translateOptionsAntialiasing%dx", types[k]);
        list->AddString(OptionsText(key.c_str()).c_str());
        if (types[k] == settings.quality[AntialiasingIndex])
            selected = static_cast<int32_t>(k);
    }
    // Reset fills the box again, so an earlier disabling has to be undone here.
    combo->Enable(1);
    combo->SelectItem(selected);
}

void CVideoOptionsPage::FillControls()
{
    FillModes();
    FillAntialiasing();
    for (const SQualityRow& row : QualityRows)
    {
        const int32_t value = settings.quality[static_cast<size_t>(row.index)];
        int32_t line = value;
        if (row.shown == EShown::AtMostOne)
            line = std::min(value, 1);
        else if (row.shown == EShown::Switch)
            line = value != 0 ? 1 : 0;
        FillCombo(row.id, row.keys, row.count, line);
    }
    SetTrackBar(VideoOptionsControl::TunnelLight, 0, 100, static_cast<int32_t>(settings.tunnelAmbient * 100.0f));
    for (size_t k = 0; k < 3; ++k)
    {
        // Gamma 1.0 becomes position 25. The position is kept because OnSlider measures linked
        // steps from it.
        gammaPos[k] = static_cast<int32_t>(settings.gamma[k] * 25.0f);
        SetTrackBar(GammaSliders[k], GammaMin, GammaMax, gammaPos[k]);
    }
    if (auto* link = dynamic_cast<CIfButton*>(GetControl(VideoOptionsControl::GammaLink)))
        link->SetCheck(1);
    if (!GammaAvailable())
    {
        for (const int32_t id : GammaControls)
            ShowControl(id, 0);
    }
}

int32_t CVideoOptionsPage::OnSlider(int32_t id, int32_t position)
{
    if (id == VideoOptionsControl::TunnelLight)
    {
        SetLiveTunnelLight(static_cast<float>(position) * LightStep);
        return 1;
    }
    const auto* slider = std::find(std::begin(GammaSliders), std::end(GammaSliders), id);
    if (slider == std::end(GammaSliders))
        return 0;
    // GammaSliders, gammaPos and settings.gamma share the order red, green, blue, so the place in
    // one is the index in the others.
    const size_t channel = static_cast<size_t>(slider - std::begin(GammaSliders));
    const auto* link = dynamic_cast<CIfButton*>(GetControl(VideoOptionsControl::GammaLink));
    if (link != nullptr && link->GetCheck() != 0)
    {
        // Linked, the others follow by the same step: red moves green and blue, green and blue move each other.
        const int32_t step = position - gammaPos[channel];
        for (size_t other = 0; other < 3; ++other)
        {
            if (other == channel || (channel != 0 && other == 0))
                continue;
            // Red going from 25 to 30 takes blue from 98 to 100, not 103. The clamp loses the
            // offset: with red back at 25, blue is at 95.
            gammaPos[other] = std::clamp(gammaPos[other] + step, GammaMin, GammaMax);
            if (CIfTrackBar* bar = TrackBar(GammaSliders[other]))
                bar->SetPos(gammaPos[other]);
        }
    }
    // Stored after the loop, as the step above needs the old position.
    gammaPos[channel] = position;
    SetLiveGamma({static_cast<float>(gammaPos[0]) * GammaStep, static_cast<float>(gammaPos[1]) * GammaStep,
                  static_cast<float>(gammaPos[2]) * GammaStep});
    return 1;
}

// Works in a fixed order: read the controls into settings, work out what differs from the values
// in force, then close the page and apply. The argument is unused, as the way back to the menu is
// chosen here.
void CVideoOptionsPage::Accept(int32_t /*reopenMenu*/)
{
    // Closing may drop the last other reference to the page, and chosen points to a mode kept
    // alive by its modes vector.
    CRefCountedPtr<CVideoOptionsPage> hold(this);
    const CIfComboBox* resolution = Combo(VideoOptionsControl::Resolution);
    const int32_t modeLine = resolution != nullptr ? resolution->GetCurSel() : -1;
    // A missing box gives -1 and an empty list has no line in range; both leave the stored mode as
    // it was.
    const CD3DMode* chosen = modeLine >= 0 && modeLine < static_cast<int32_t>(modes.size())
                                 ? modes[static_cast<size_t>(modeLine)].Get()
                                 : nullptr;
    if (chosen != nullptr)
    {
        // The record keeps the width twice, as a captured one does.
        settings.screenWidth = chosen->m_width;
        settings.screenWidthAgain = chosen->m_width;
        settings.bitDepth = chosen->m_bitDepth;
        settings.refreshRate = chosen->m_refreshRate;
    }
    const std::vector<int32_t>& types = GraphDevice().multisampleTypes;
    const CIfComboBox* antialiasing = Combo(VideoOptionsControl::Antialiasing);
    const int32_t typeLine = antialiasing != nullptr ? antialiasing->GetCurSel() : -1;
    settings.quality[AntialiasingIndex] =
        typeLine >= 0 && typeLine < static_cast<int32_t>(types.size()) ? types[static_cast<size_t>(typeLine)] : 0;
    for (const SQualityRow& row : QualityRows)
        ReadCombo(row.id, settings.quality[static_cast<size_t>(row.index)]);
    settings.tunnelAmbient = static_cast<float>(TrackBarPosition(VideoOptionsControl::TunnelLight, 0)) * LightStep;
    for (size_t k = 0; k < 3; ++k)
        settings.gamma[k] = static_cast<float>(TrackBarPosition(GammaSliders[k], gammaPos[k])) * GammaStep;
    // Set before the page closes, because the close of an accepted page applies its settings.
    accepted = 1;

    // What the choice changes, against the values in force before the page's settings apply.
    const QualitySettings current = GetQualitySettings();
    const bool lowResolution = TextureReductionFor(current.textureQuality) != 0;
    const int32_t texture = settings.quality[TextureQualityIndex];
    // Reloads when the detail in use disagrees with the choice: reduced textures with 1 chosen, or
    // full ones with 0. Reduced textures with 0 chosen need no reload.
    const int32_t reloadTextures = (texture == 1 && lowResolution) || (texture == 0 && !lowResolution) ? 1 : 0;
    const bool foamChanged = settings.quality[WaterFoamIndex] != current.waterFoam;
    // Antialiasing belongs to the device, so changing it alone also takes the mode path, with the
    // chosen mode passed again.
    const bool deviceChange = chosen != nullptr && (!SameMode(*chosen, CurrentMode()) ||
                                                    settings.quality[AntialiasingIndex] != current.antialiasing);

    const bool frontEnd = OptionsInFrontEnd();
    if (!deviceChange)
    {
        if (frontEnd)
            CloseToMenu(OptionsControl::Ok);
        else
        {
            ClosePage(OptionsControl::Ok);
            ShowSettingsMenu();
        }
        // Comes after the close, so that the new quality is in force for the reload.
        if (reloadTextures != 0 && g_bMenuScene.load() == 0)
            ReloadAllTextures();
        if (foamChanged)
            RenderHooks().WaterRebuildTexture();
        return;
    }
    // In a game the page goes before the mode changes. In the front end it stays until the change
    // has succeeded, so a refusal leaves it open.
    if (!frontEnd)
        ClosePage(OptionsControl::Ok);
    if (ChangeMode(*chosen, reloadTextures) == 0)
        return;
    if (frontEnd)
        CloseToMenu(OptionsControl::Ok);
    else
        ShowSettingsMenu();
}

void CVideoOptionsPage::MakeLightAndGammaLive()
{
    SetLiveTunnelLight(settings.tunnelAmbient);
    SetLiveGamma(settings.gamma);
}

// Leaves the saved light and gamma alone, so Back can still undo the reset on screen.
void CVideoOptionsPage::Reset()
{
    LoadOptionsDisplayDefaults(settings);
    MakeLightAndGammaLive();
    FillControls();
}

void CVideoOptionsPage::Back()
{
    SetLiveTunnelLight(savedTunnelLight);
    SetLiveGamma(savedGamma);
    COptionsPage::Back();
}

int32_t VideoOptionsProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param)
{
    auto* page = dynamic_cast<CVideoOptionsPage*>(dialog);
    if (page != nullptr)
    {
        if ((code == IfNotifyPositionChanging || code == IfNotifyPositionSettled) && page->OnSlider(id, param) != 0)
            return 1;
        // The check box needs no action of its own, because OnSlider reads its state at the next
        // move; 1 keeps the event from the shared procedure.
        if (code == IfEventActivated && id == VideoOptionsControl::GammaLink)
            return 1;
    }
    return OptionsPageDefaultProc(dialog, code, id, param);
}

CIfDialog* ShowVideoOptions()
{
    return OpenOptionsPage(new CVideoOptionsPage, &VideoOptionsProc, FrontEndTemplate, GameTemplate,
                           OptionsScreen::Video);
}
