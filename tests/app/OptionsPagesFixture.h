#pragma once

#include "app/CSettingsBlock.h"
#include "app/PlayerSettings.h"
#include "app/SettingsPageHooks.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfSlider.h"
#include "core/INTERFACE3/CIfTrackBar.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/services/InputState.h"
#include "core/Network/CDPNetVoice.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "graphics/RenderSettings.h"
#include "graphics/setup/QualitySettings.h"
#include "sound/SoundSettings.h"
#include "sound/services/CSoundService.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/GameInterfaceService.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/KeyBindingTable.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/options/COptionsPage.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace optionspages
{

// The sound service records the volumes the pages set while their sliders move, and sets them.
class RecordingSound : public CSoundService
{
public:
    void SetSoundVolume(int32_t kind, int32_t volume) override
    {
        volumes.emplace_back(kind, volume);
        ::SetSoundVolume(kind, volume);
    }
    std::vector<std::pair<int32_t, int32_t>> volumes;
};

// The game interface's service, counting the profile saves the pages ask for.
class RecordingProfile : public CGameInterfaceService
{
public:
    void SaveCurrentProfile() override { ++saves; }
    int32_t saves = 0;
};

// The game's pauses and resumptions; the game runs unless paused.
class RecordingPauses : public CShellHooks
{
public:
    bool IsRunSignalled() override { return !paused; }
    void PauseGame(int32_t pause) override
    {
        calls.push_back(pause);
        paused = pause != 0;
    }
    bool paused = false;
    std::vector<int32_t> calls;
};

// A network session that is hosted (a network game) when active.
class SwitchableSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return active ? static_cast<uint32_t>(SESSION_ACTIVE) : 0u; }
    bool active = false;
};

// The option pages on the program's templates, with the shell's settings path: every engine value the settings
// touch is put back afterwards, the settings files are the test's, the file system is empty unless a test mounts
// one, and the shell's hooks count the applies, the display mode changes and the texture reloads.
class OptionsPagesFixture : public ::testing::Test
{
public:
    OptionsPagesFixture()
    {
        m_folder.UseForProgramPaths();
        std::memcpy(m_keys.data(), GetKeyBindingTable(), sizeof(KeyBinding) * KeyBindingCount);
        CSWDFileSystem::SetInstance(&files);
        ResourceModule::UseProgramResources();
        SetInterfaceScreenSizeOnly(640, 480);
        CGame::WriteState(CGame::StateFrontEnd);
        InstallSettingsPageHooks();
        UiHooks hooks = GetUiHooks();
        hooks.applySettings = [](const CSettingsBlock& block, int32_t reduced)
        {
            Current()->applied.push_back(block);
            ApplySettings(block, reduced);
        };
        hooks.changeDisplayMode = [](int32_t width, int32_t height, int32_t bits, int32_t refresh, int32_t reload)
        {
            Current()->modeChanges.push_back({width, height, bits, refresh, reload});
            return Current()->modeChangeAnswer;
        };
        hooks.reloadTextures = []
        {
            ++Current()->textureReloads;
        };
        SetUiHooks(hooks);
        s_current = this;
    }
    ~OptionsPagesFixture() override
    {
        CloseCurrentScreenWindow();
        s_current = nullptr;
        SetUiHooks(m_uiHooks);
        InterfaceOptions() = m_interface;
        SoundSettings() = m_sound;
        RenderSettings() = m_render;
        StoreQualitySettings(m_quality);
        std::memcpy(GetKeyBindingTable(), m_keys.data(), sizeof(KeyBinding) * KeyBindingCount);
        CDPNetVoice::SetEnabled(m_voice);
        g_nGameRate = m_rate;
        GameSwitches() = m_switches;
        GetInputState() = InputState();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        CGame::WriteState(m_state);
        CSWDFileSystem::SetInstance(nullptr);
    }

    static OptionsPagesFixture* Current() { return s_current; }

    // A network game on this machine's hosted session.
    void EnterNetworkGame()
    {
        session.active = true;
        CGame::WriteState(CGame::StateNetwork);
    }

    // The window on top of the desktop as a dialog of a kind (null when it is not one).
    template <class Dialog>
    static Dialog* Top()
    {
        const int32_t count = CIfDesktop::GetWindowCount();
        return count > 0 ? dynamic_cast<Dialog*>(CIfDesktop::GetWindow(count - 1)) : nullptr;
    }
    static int32_t OpenDialogs()
    {
        int32_t open = 0;
        for (int32_t k = 0; k < CIfDesktop::GetWindowCount(); ++k)
        {
            CIfWindow* window = CIfDesktop::GetWindow(k);
            open += window != nullptr && window->IsDialog() != 0 && window->IsOpen() != 0 ? 1 : 0;
        }
        return open;
    }

    // Ends every dialog on the desktop.
    static void CloseAllDialogs()
    {
        for (int32_t k = CIfDesktop::GetWindowCount() - 1; k >= 0; --k)
        {
            if (auto* dialog = dynamic_cast<CIfDialog*>(CIfDesktop::GetWindow(k)))
                dialog->EndDialog(0);
        }
    }

    // A button pressed, a key released (its key code and virtual key, routed as the interface routes keys), a slider
    // dragged to a position.
    static void Press(CIfDialog* dialog, int32_t id) { dialog->SendMessage(IfEventActivated, id, 0); }
    static void KeyPress(int32_t code, int32_t virtualKey)
    {
        InputEvent event;
        event.a = code;
        event.b = virtualKey;
        RouteInterfaceInput(InputEventCode::KeyDown, event, 0);
        RouteInterfaceInput(InputEventCode::KeyUp, event, 0);
    }
    static void Drag(CIfDialog* dialog, int32_t id, int32_t position)
    {
        auto* bar = dynamic_cast<CIfTrackBar*>(dialog->GetControl(id));
        ASSERT_NE(bar, nullptr) << id;
        bar->SetPos(position);
        dialog->SendMessage(IfNotifyPositionChanging, id, position);
        dialog->SendMessage(IfNotifyPositionSettled, id, position);
    }
    static int32_t Position(CIfDialog* dialog, int32_t id)
    {
        const auto* bar = dynamic_cast<CIfTrackBar*>(dialog->GetControl(id));
        return bar != nullptr ? bar->GetPos() : -1000;
    }
    static CIfComboBox* Combo(CIfDialog* dialog, int32_t id)
    {
        return dynamic_cast<CIfComboBox*>(dialog->GetControl(id));
    }
    static int32_t Selection(CIfDialog* dialog, int32_t id)
    {
        const CIfComboBox* combo = Combo(dialog, id);
        return combo != nullptr ? combo->GetCurSel() : -1000;
    }
    static void Choose(CIfDialog* dialog, int32_t id, int32_t line)
    {
        CIfComboBox* combo = Combo(dialog, id);
        ASSERT_NE(combo, nullptr) << id;
        combo->SelectItem(line);
    }
    static std::vector<std::string> Lines(const CIfListBox* list)
    {
        std::vector<std::string> lines;
        for (int32_t k = 0; list != nullptr && k < list->GetCount(); ++k)
        {
            CWStr text;
            list->GetText(k, &text);
            lines.emplace_back(text.ToStr().c_str());
        }
        return lines;
    }
    static bool Shown(CIfDialog* dialog, int32_t id)
    {
        const CIfControl* control = dialog->GetControl(id);
        return control != nullptr && (control->GetFlags() & CIfControl::HiddenFlag) == 0;
    }

    // Files of the file system, each with a display text and an extra value when given (entered as files of the
    // program: no archive's name limit applies).
    struct SFile
    {
        std::string name;
        std::string displayName;
        uint32_t typeWord = 0;
    };
    void MountFiles(const std::vector<SFile>& list)
    {
        for (const SFile& file : list)
        {
            char guid[40];
            std::snprintf(guid, sizeof(guid), "{0DE7F11E-0000-0000-0000-%012d}", ++m_mounts);
            files.RegisterProgramFile(file.name.c_str(), file.displayName.c_str(), guid, file.typeWord);
        }
    }

    struct SModeChange
    {
        int32_t width, height, bits, refresh, reload;
    };

    testsupport::UiHarness ui;
    CSWDFileSystem files;
    RecordingSound sound;
    RecordingProfile profile;
    RecordingPauses pauses;
    SwitchableSession session;
    std::vector<CSettingsBlock> applied;
    std::vector<SModeChange> modeChanges;
    int32_t modeChangeAnswer = 1;
    int32_t textureReloads = 0;

private:
    inline static OptionsPagesFixture* s_current = nullptr;
    testsupport::TempDir m_folder;
    int32_t m_mounts = 0;
    UiHooks m_uiHooks = GetUiHooks();
    InterfaceOptionsState m_interface = InterfaceOptions();
    SoundSettingsState m_sound = SoundSettings();
    RenderSettingsState m_render = RenderSettings();
    QualitySettings m_quality = GetQualitySettings();
    std::array<KeyBinding, KeyBindingCount> m_keys{};
    int32_t m_voice = CDPNetVoice::IsEnabled();
    uint32_t m_rate = g_nGameRate;
    CGameSwitches m_switches = GameSwitches();
    int32_t m_state = CGame::GetState();
    TServiceInstall<CSoundService> m_installSound{&sound};
    TServiceInstall<CInterfaceService> m_installProfile{&profile};
    TServiceInstall<CShellHooks> m_installPauses{&pauses};
    TServiceInstall<CNetSession> m_installSession{&session};
};

} // namespace optionspages
