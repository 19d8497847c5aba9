/*
 * Moves player settings between a CSettingsBlock and the running engine. Capturing gathers
 * interface options, key bindings, quality, sound and voice into a block; applying spreads a block
 * back over the same subsystems. Profiles are written and read through these two steps, by
 * functions installed as UI hooks. Game and sound defaults start from fixed values, then the
 * profile script runs while a shared target pointer names the block. A reset chains the loaders
 * and applies the result.
 */
#include "app/PlayerSettings.h"

#include "app/CMainWnd.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CStream.h"
#include "core/CSWDFile.h"
#include "core/Network/CDPNetVoice.h"
#include "core/Network2/services/NetSession.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "graphics/RenderSettings.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/setup/QualitySettings.h"
#include "sound/Sound.h"
#include "sound/SoundSettings.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/KeyBindingTable.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int32_t StrProfileScript = 6913;
constexpr int32_t StrPlayersFolder = 6912;
constexpr int32_t MaxGameRate = 1000;

struct SettingsState
{
    SettingsTargets targets;
    // Music was on when the last block was captured.
    int32_t musicOnAtCapture = 0;
};

SettingsState& State()
{
    static SettingsState state;
    return state;
}

// Runs "Players\player_init.con" without history or echo; a missing script leaves everything as it is.
void RunProfileScript()
{
    CConsole* console = CConsole::GetInstance();
    if (console == nullptr)
        return;
    CStr path;
    FormatPath(path, GetResourceString(StrPlayersFolder), GetResourceString(StrProfileScript));
    const CStr line = CStr("@") + path;
    console->ExecuteLine(line.c_str(), 0, 0);
}

// The front end, or its background scene.
bool InFrontEndOrScene()
{
    return CGame::GetState() == CGame::StateFrontEnd || g_bMenuScene != 0;
}

// A profile's game rate applies outside the front end and outside network games, set up, running or suspended.
bool MayApplyGameRate()
{
    if (CGame::GetState() == CGame::StateFrontEnd || g_bMenuScene != 0)
        return false;
    const uint32_t flags = NetSession().GetSessionFlags();
    return (flags & (CNetSession::SESSION_ACTIVE | CNetSession::SESSION_GAME_RUNNING)) == 0;
}

void FillDisplayDefaults(CSettingsBlock& block)
{
    const GraphSetupState& setup = GraphSetupData();
    block.screenWidth = static_cast<int32_t>(setup.screenWidth);
    block.screenWidthAgain = static_cast<int32_t>(setup.screenWidth);
    block.bitDepth = setup.bitDepth;
    block.refreshRate = 0;
    const QualitySettings quality = GetDefaultQualitySettings();
    // The ten values go by position, in the order CaptureSettings writes and ApplySettings
    // unpacks: index 1 is the texture quality, index 3 the shadow type. Changing the order in one
    // place mixes up the settings.
    block.quality = {quality.antialiasing,     quality.textureQuality, quality.objectsQuality, quality.shadowsType,
                     quality.particlesQuality, quality.rainSnowEffects, quality.waterFoam,     quality.reflections,
                     quality.treeAnimation,    quality.cloudsShadows};
    block.tunnelAmbient = 0.3f;
    block.gamma = {1.0f, 1.0f, 1.0f};
}

void FillSoundDefaults(CSettingsBlock& block)
{
    // The position decides the sound kind: volume i is applied to SettingsVolumeKinds[i].
    block.volumes = {255, 200, 200, 200, 200, 100};
    block.musicTrackType = 1;
    block.swapChannels = 0;
    block.useNetVoice = 0;
}

// Takes the block's track type, where 0 or less means music off. A positive type switches playback
// on and restarts the music if the type differs from the current one.
void ApplyMusic(int32_t trackType)
{
    if (trackType > 0)
    {
        // The flag comes from the last CaptureSettings; before a first capture it is 0, so music
        // is enabled here.
        if (State().musicOnAtCapture == 0)
            SetMusicEnabled(1);
        SoundSetMode(1);
        if (trackType != GetMusicTrackType())
        {
            SetMusicTrackType(trackType);
            MusicReleaseOnStop();
            MusicSetLoop(0);
            MusicStop();
            // Outside the front end the music manager of the player's view picks the track at its next step.
            PlayStateMusic();
        }
        return;
    }
    SetMusicEnabled(0);
    SetMusicTrackType(1);
    SoundSetMode(0);
    MusicReleaseOnStop();
    MusicSetLoop(0);
    MusicFadeOut();
}

} // namespace

SettingsTargets& GetSettingsTargets()
{
    return State().targets;
}

void SetRunningGameRate(int32_t rate)
{
    // A rate of 0 becomes 1 and 5000 becomes 1000. With a window the rate goes through it; without
    // one the global is stored directly.
    const uint32_t kept = static_cast<uint32_t>(std::clamp(rate, 1, MaxGameRate));
    if (CMainWnd* window = CMainWnd::Current())
        window->SetGameRate(kept);
    else
        g_nGameRate = kept;
}

void CaptureSettings(CSettingsBlock& block)
{
    block.Clear();
    const InterfaceOptionsState& ui = InterfaceOptions();
    block.mouseScroll = ui.mouseScroll;
    block.keyboardScroll = ui.keyboardScroll;
    block.sensitivity = ui.sensitivity;
    block.reverseMouse = ui.reverseMouse;
    block.talkTooltips = ui.talkTooltips;
    block.interfaceTooltips = ui.interfaceTooltips;
    block.showUnitsListDialog = ui.showUnitsListDialog;
    block.autoZoom = static_cast<int32_t>(ui.autoZoom & InterfaceOptionsState::AutoZoomFlag);
    block.autosaveInterval = ui.autosaveInterval;
    block.gameRate = static_cast<int32_t>(g_nGameRate.load());
    block.rpgInventoryNoAutoBuySold = ui.rpgInventoryNoAutoBuySold;
    // At most InterfaceSetSize - 1 characters are written, leaving the last byte as Clear set it;
    // a longer name is cut.
    std::strncpy(block.interfaceSet.data(), ui.interfaceSet.c_str(), CSettingsBlock::InterfaceSetSize - 1);
    const KeyBinding* table = GetKeyBindingTable();
    for (int32_t i = 0; i < CSettingsBlock::KeyBindingCount; ++i)
        block.keys[static_cast<size_t>(i)] = {table[i].key, table[i].modifier};
    // Supplies the screen size, bit depth and refresh rate; its quality, tunnel ambient and gamma
    // are replaced by the running values below, so it has to come first.
    FillDisplayDefaults(block);
    const QualitySettings quality = GetQualitySettings();
    block.quality = {quality.antialiasing,     quality.textureQuality, quality.objectsQuality, quality.shadowsType,
                     quality.particlesQuality, quality.rainSnowEffects, quality.waterFoam,     quality.reflections,
                     quality.treeAnimation,    quality.cloudsShadows};
    const RenderSettingsState& render = RenderSettings();
    block.tunnelAmbient = render.tunnelAmbient[0];
    block.gamma = {render.gamma[0], render.gamma[1], render.gamma[2]};
    for (int32_t i = 0; i < CSettingsBlock::VolumeCount; ++i)
        block.volumes[static_cast<size_t>(i)] = GetSoundVolume(SettingsVolumeKinds[i]);
    // Remembered for ApplyMusic. The block itself says 0 for music off, so the selected track type
    // is not kept in that case.
    State().musicOnAtCapture = IsMusicEnabled();
    block.musicTrackType = IsMusicEnabled() != 0 ? GetMusicTrackType() : 0;
    block.swapChannels = SoundSettings().swapChannels;
    block.useNetVoice = CDPNetVoice::IsEnabled();
    block.reduceMouseLag = ui.reduceMouseLag;
    block.mouseButtonsSwapped = ui.mouseButtonsSwapped;
    block.networkAutosave = ui.networkAutosave;
    block.rpgDepotNoAuto = ui.rpgDepotNoAuto;
}

// Applies a whole block except its screen size, bit depth and refresh rate. With reduced set, the
// quality is not stored and neither the interface reload nor the detail reload count is triggered;
// a profile read and a reset work this way.
void ApplySettings(const CSettingsBlock& block, int32_t reduced)
{
    InterfaceOptionsState& ui = InterfaceOptions();
    ui.mouseScroll = block.mouseScroll;
    ui.keyboardScroll = block.keyboardScroll;
    ui.sensitivity = block.sensitivity;
    ui.reverseMouse = block.reverseMouse;

    // Compares on and off, not raw values: 1 against 2 needs no reload, 0 against 1 does. It has
    // to stand before the assignments, which would make both sides equal.
    bool reloadInterface = (ui.talkTooltips != 0) != (block.talkTooltips != 0) ||
                           (ui.interfaceTooltips != 0) != (block.interfaceTooltips != 0) ||
                           (ui.showUnitsListDialog != 0) != (block.showUnitsListDialog != 0);
    ui.talkTooltips = block.talkTooltips;
    ui.interfaceTooltips = block.interfaceTooltips;
    ui.showUnitsListDialog = block.showUnitsListDialog;

    ui.networkAutosave = block.networkAutosave;
    ui.autoZoom = block.autoZoom != 0 ? InterfaceOptionsState::AutoZoomFlag : 0;
    RenderSettings().autoZoom = block.autoZoom != 0 ? 1 : 0;
    ui.reduceMouseLag = block.reduceMouseLag;
    ui.mouseButtonsSwapped = block.mouseButtonsSwapped;
    // Zero or a negative interval falls back to 5, the same value LoadGameDefaults sets.
    ui.autosaveInterval = block.autosaveInterval > 0 ? block.autosaveInterval : 5;

    if (MayApplyGameRate())
        SetRunningGameRate(block.gameRate);

    ui.rpgInventoryNoAutoBuySold = block.rpgInventoryNoAutoBuySold;
    ui.rpgDepotNoAuto = block.rpgDepotNoAuto;
    // The length is bounded by the array, so a name that fills it without a closing zero is not
    // read past its end.
    const CStr setName(block.interfaceSet.data(),
                       static_cast<int32_t>(strnlen(block.interfaceSet.data(), CSettingsBlock::InterfaceSetSize)));
    if (!(setName == ui.interfaceSet))
        reloadInterface = true;
    ui.interfaceSet = setName;

    // Bindings outside the key codes are left as they are.
    KeyBinding* table = GetKeyBindingTable();
    for (int32_t i = 0; i < CSettingsBlock::KeyBindingCount; ++i)
    {
        const CSettingsBlock::KeyBinding& binding = block.keys[static_cast<size_t>(i)];
        // One value out of range skips the pair: key 300 with modifier 0 changes neither field.
        if (binding.key < 0 || binding.key > 255 || binding.modifier < 0 || binding.modifier > 255)
            continue;
        table[i].key = binding.key;
        table[i].modifier = binding.modifier;
    }

    // Taken before the quality is stored, so the comparison at the end can tell whether the
    // details level moved.
    const int32_t detailsBefore = RenderSettings().detailsLevel;
    if (reduced == 0)
    {
        const auto& q = block.quality;
        StoreQualitySettings({q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9]});
    }
    RefreshRenderWorkingValues();

    RenderSettingsState& render = RenderSettings();
    render.tunnelAmbient[0] = render.tunnelAmbient[1] = render.tunnelAmbient[2] = block.tunnelAmbient;
    SetRenderGamma(block.gamma[0], block.gamma[1], block.gamma[2]);

    for (int32_t i = 0; i < CSettingsBlock::VolumeCount; ++i)
        SetSoundVolume(SettingsVolumeKinds[i], block.volumes[static_cast<size_t>(i)]);
    ApplyMusic(block.musicTrackType);

    SetSwapChannels(block.swapChannels);
    // Voice is switched on a real change alone; turning it off while a network game has a local
    // controller clears the transmit targets too.
    if ((CDPNetVoice::IsEnabled() != 0) != (block.useNetVoice != 0))
    {
        CDPNetVoice::SetEnabled(block.useNetVoice);
        if (IsNetGame() != 0 && CGame::GetLocalController() != nullptr && block.useNetVoice == 0)
            CDPNetVoice::SetTransmitTargets(0);
    }

    RefreshInterfacePanels();

    if (reduced == 0)
    {
        if (reloadInterface && !InFrontEndOrScene())
            ReloadGameInterface();
        if (RenderSettings().detailsLevel != detailsBefore)
            ++RenderSettings().detailReloads;
    }
}

// Sets the built-in values first, then runs the profile script with targets.gameDefaults naming
// the block. Key bindings, display and sound values are not set here.
void LoadGameDefaults(CSettingsBlock& block)
{
    block.mouseScroll = 1.0f;
    block.keyboardScroll = 1.0f;
    block.sensitivity = 1.0f;
    block.reverseMouse = 0;
    block.talkTooltips = 1;
    block.interfaceTooltips = 1;
    block.showUnitsListDialog = 1;
    block.autoZoom = 1;
    block.autosaveInterval = 5;
    block.gameRate = 30;
    block.rpgInventoryNoAutoBuySold = 0;
    block.interfaceSet.fill(0);
    block.reduceMouseLag = 0;
    block.mouseButtonsSwapped = 0;
    block.networkAutosave = 0;
    block.rpgDepotNoAuto = 0;
    SettingsTargets& targets = State().targets;
    targets.gameDefaults = &block;
    RunProfileScript();
    // The block belongs to the caller, so the pointer must not outlive this call.
    targets.gameDefaults = nullptr;
}

void LoadSoundDefaults(CSettingsBlock& block)
{
    FillSoundDefaults(block);
    SettingsTargets& targets = State().targets;
    targets.soundDefaults = &block;
    RunProfileScript();
    targets.soundDefaults = nullptr;
}

void LoadDisplayDefaults(CSettingsBlock& block)
{
    FillDisplayDefaults(block);
}

// Builds one block in stages, each filling its own part: game options, key bindings, display,
// sound. The script runs three times, first with the game target, then with the sound target and
// last with neither.
void ResetPlayerSettings()
{
    CSettingsBlock block;
    LoadGameDefaults(block);
    const KeyBinding* table = GetKeyBindingTable();
    for (int32_t i = 0; i < CSettingsBlock::KeyBindingCount; ++i)
        block.keys[static_cast<size_t>(i)] = {table[i].defaultKey, table[i].defaultModifier};
    FillDisplayDefaults(block);
    LoadSoundDefaults(block);
    // The third run acts on the running engine.
    RunProfileScript();
    // Comes after the script's last run, so the block decides where both set the same value.
    ApplySettings(block, 1);
}

int32_t ReadSettings(CStream& stream)
{
    // Reading goes into a local block, so a failed read returns 0 before any setting is applied.
    CSettingsBlock block;
    if (block.Read(stream) == 0)
    {
        TraceLog("Player settings: the profile's settings block could not be read\n");
        return 0;
    }
    ApplySettings(block, 1);
    return 1;
}

int32_t WriteSettings(CStream& stream)
{
    CSettingsBlock block;
    // Besides filling the block this refreshes musicOnAtCapture, so a save also affects the next
    // ApplyMusic.
    CaptureSettings(block);
    return block.Write(stream);
}

void InstallProfileSettingsHooks()
{
    // Starts from the hooks in place, so those not named here are kept.
    UiHooks hooks = GetUiHooks();
    hooks.readProfileSettings = &ReadSettings;
    hooks.writeProfileSettings = &WriteSettings;
    hooks.resetProfileSettings = &ResetPlayerSettings;
    SetUiHooks(hooks);
}
