/*
 * Runs the game page of the options dialog: it shows values from a settings record in track bars
 * and combo boxes and writes them back when the page is accepted. Init and Reset both go through
 * FillControls, so the controls follow the record, while Accept goes the other way and then hands
 * over to the base page. Slider messages reach OnSlider through GameOptionsProc first. Mouse
 * sensitivity takes effect while the slider moves, so Back has to undo it. The lines of the
 * interface set box are tied by index to setNames, which FillInterfaceSets builds and Accept
 * reads.
 */
#include "ui/dialogs/options/CGameOptionsPage.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfSlider.h"
#include "core/INTERFACE3/CIfTrackBar.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/StringTable.h"
#include "core/Translation.h"
#include "ui/InterfaceOptions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace
{

constexpr int32_t FrontEndTemplate = 15568;
constexpr int32_t GameTemplate = 15521;
constexpr int32_t InterfaceSetPattern = 5646;
constexpr int32_t GameSpeedStep = 5;
// One byte of the record's field is kept for the closing zero.
constexpr int32_t LongestSetName = CSettingsBlock::InterfaceSetSize - 1;

// The on/off combo boxes: control, record field, the keys of their two lines.
struct SGameSwitch
{
    int32_t id;
    // A member pointer lets FillControls and Accept walk the same table, so a new row is both
    // shown and read back without further code.
    int32_t CSettingsBlock::*field;
    const char* off;
    const char* on;
};

constexpr SGameSwitch GameSwitchRows[] = {
    {GameOptionsControl::ReverseMouse, &CSettingsBlock::reverseMouse, "translateReverseMouseOff",
     "translateReverseMouseOn"},
    {GameOptionsControl::TalkTooltips, &CSettingsBlock::talkTooltips, "translateShowTalkTooltipsOff",
     "translateShowTalkTooltipsOn"},
    {GameOptionsControl::InterfaceTooltips, &CSettingsBlock::interfaceTooltips, "translateShowInterfaceTooltipsOff",
     "translateShowInterfaceTooltipsOn"},
    {GameOptionsControl::UnitsList, &CSettingsBlock::showUnitsListDialog, "translateShowInterfaceTooltipsOff",
     "translateShowInterfaceTooltipsOn"},
    {GameOptionsControl::AutoZoom, &CSettingsBlock::autoZoom, "translateAutoZoomOff", "translateAutoZoomOn"},
    {GameOptionsControl::ReduceMouseLag, &CSettingsBlock::reduceMouseLag, "translateOptionsReduceMouseLagOff",
     "translateOptionsReduceMouseLagOn"},
    {GameOptionsControl::ClickStyle, &CSettingsBlock::mouseButtonsSwapped, "translateOptionsClickStyleNormal",
     "translateOptionsClickStyleLeftSelectRightOrder"},
    {GameOptionsControl::NetworkAutosave, &CSettingsBlock::networkAutosave, "translateOptionsAutoSaveNetworkNo",
     "translateOptionsAutoSaveNetworkYes"},
};

// Changes the running game only. The page's own settings stay as they are until Accept reads the
// slider.
void SetLiveSensitivity(float sensitivity)
{
    InterfaceOptions().sensitivity = sensitivity;
    SetMouseSensitivity(sensitivity);
}

std::string Lower(const CStr& text)
{
    std::string lower = text.c_str();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The set's name in a file name: after the last backslash, before the last dot.
CStr SetNameOf(const CStr& file)
{
    const std::string name = file.c_str();
    const size_t slash = name.rfind('\\');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // A dot before the last backslash belongs to a folder and is ignored: "v1.2\Blue" gives
    // "Blue", as does "Sets\Blue.x". An empty file name gives an empty set name.
    const size_t end = dot == std::string::npos || dot < start ? name.size() : dot;
    return CStr(name.substr(start, end - start).c_str());
}

// The set files the combo box lists: those whose entry carries no extra value, in ascending order of their names
// without regard to case.
std::vector<CStr> ListInterfaceSetFiles()
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    std::vector<CStr> found;
    CStr name;
    // The handle does not change in the loop, which ends when FindNext answers non-zero; the
    // search is closed there. A negative handle from FindFirst skips the loop and leaves the
    // result empty.
    for (int handle = files.FindFirst(GetResourceString(InterfaceSetPattern), name); handle >= 0;)
    {
        CSWDFileInfo info;
        // A name for which Lookup finds no entry is kept too.
        if (files.Lookup(name.c_str(), info) == nullptr || info.typeWord == 0)
            found.push_back(name);
        if (files.FindNext(handle, name) != 0)
        {
            files.FindClose(handle);
            break;
        }
    }
    // Names that differ only in case compare equal, and the stable sort keeps them in the order
    // they were found.
    std::stable_sort(found.begin(), found.end(), [](const CStr& a, const CStr& b) { return Lower(a) < Lower(b); });
    return found;
}

// A display name goes through OptionsText like the translate keys of this page; without one the
// line shows the file name as it was found, extension included.
CWStr SetLineText(const CStr& file)
{
    CSWDFileInfo info;
    if (CSWDFileSystem::Instance().Lookup(file.c_str(), info) != nullptr && !info.displayName.IsEmpty())
        return OptionsText(info.displayName.c_str());
    return file.ToWStr();
}

} // namespace

// Linear: position 1 gives 0.25, position 100 gives 3.9625.
float SensitivityOfPosition(int32_t position)
{
    return static_cast<float>(position) * 0.0375f + 0.2125f;
}

int32_t PositionOfSensitivity(float sensitivity)
{
    return static_cast<int32_t>(sensitivity * 26.6f - 5.6f);
}

void CGameOptionsPage::Init()
{
    COptionsPage::Init();
    // Taken after the base Init and before the user can move the slider, so that Back can return
    // to it.
    savedSensitivity = settings.sensitivity;
    FillControls();
}

void CGameOptionsPage::ShowAutosaveInterval(int32_t minutes)
{
    CWStr text;
    TranslateFormatF(text, "translateOptionsAutosaveFormat", minutes);
    SetItemTextStr(GameOptionsControl::AutosaveLabel, text);
}

void CGameOptionsPage::FillControls()
{
    using namespace GameOptionsControl;
    // The bar counts hundredths, and adding 0.5 rounds to the nearest before the cast cuts: 1.25
    // becomes 125.5 and then 125.
    SetTrackBar(MouseScroll, 58, 240, static_cast<int32_t>(settings.mouseScroll * 100.0f + 0.5f));
    // The bar counts quarters, so 1 to 16 stands for 0.25 to 4.0.
    SetTrackBar(KeyboardScroll, 1, 16, static_cast<int32_t>(settings.keyboardScroll * 4.0f + 0.5f));
    SetTrackBar(Sensitivity, 1, 100, PositionOfSensitivity(settings.sensitivity));
    SetTrackBar(AutosaveInterval, 1, 20, settings.autosaveInterval);
    SetTrackBar(GameSpeed, 15, 50, settings.gameRate);
    if (CIfTrackBar* speed = TrackBar(GameSpeed))
        speed->SetPage(GameSpeedStep);
    for (const SGameSwitch& row : GameSwitchRows)
        FillSwitch(row.id, row.off, row.on, settings.*row.field);
    if (GameSwitches().networkSaving == 0)
    {
        ShowControl(NetworkAutosave, 0);
        ShowControl(NetworkAutosaveLabel, 0);
    }
    ShowAutosaveInterval(settings.autosaveInterval);
    if (OptionsInFrontEnd() || IsNetGame() != 0)
    {
        // The bar is only hidden. It was filled above, and Accept still reads it.
        ShowControl(GameSpeed, 0);
        ShowControl(GameSpeedLabel, 0);
    }
    FillInterfaceSets();
}

void CGameOptionsPage::FillInterfaceSets()
{
    setNames.clear();
    CIfComboBox* combo = Combo(GameOptionsControl::InterfaceSet);
    if (combo == nullptr || combo->GetList() == nullptr)
        return;
    CIfListBox* list = combo->GetList();
    list->ResetContent();
    combo->SetText(CWStr());
    std::vector<CStr> files = ListInterfaceSetFiles();
    files.insert(files.begin(), CStr());
    // The length is bounded by the array, so a field filled without a closing zero is not read
    // past its end.
    const CStr current(settings.interfaceSet.data(),
                       static_cast<int32_t>(strnlen(settings.interfaceSet.data(), settings.interfaceSet.size())));
    int32_t selected = -1;
    for (const CStr& file : files)
    {
        const CStr name = SetNameOf(file);
        // A name the record cannot hold is not offered.
        if (name.GetLength() > LongestSetName)
            continue;
        const CWStr text = file.IsEmpty() ? OptionsText("translateInterfaceDefault") : SetLineText(file);
        list->AddString(text.c_str());
        // Pushed together with AddString, and skipped together with it above, so that line i of
        // the box is setNames[i]. Accept depends on this.
        setNames.push_back(name);
        if (selected < 0 && name == current)
            selected = static_cast<int32_t>(setNames.size()) - 1;
    }
    // When the recorded set is not among the files, the default line is selected.
    combo->SelectItem(selected >= 0 ? selected : 0);
}

int32_t CGameOptionsPage::OnSlider(int32_t id, int32_t position)
{
    if (id == GameOptionsControl::Sensitivity)
    {
        SetLiveSensitivity(SensitivityOfPosition(position));
        return 1;
    }
    if (id == GameOptionsControl::AutosaveInterval)
    {
        ShowAutosaveInterval(position);
        return 1;
    }
    // Zero lets GameOptionsProc pass the message on to the default handler.
    return 0;
}

void CGameOptionsPage::Accept(int32_t reopenMenu)
{
    using namespace GameOptionsControl;
    settings.mouseScroll = static_cast<float>(TrackBarPosition(MouseScroll, 100)) * 0.01f;
    settings.keyboardScroll = static_cast<float>(TrackBarPosition(KeyboardScroll, 4)) * 0.25f;
    settings.sensitivity = SensitivityOfPosition(TrackBarPosition(Sensitivity, 0));
    for (const SGameSwitch& row : GameSwitchRows)
        ReadCombo(row.id, settings.*row.field);
    settings.autosaveInterval = TrackBarPosition(AutosaveInterval, settings.autosaveInterval);
    settings.gameRate = TrackBarPosition(GameSpeed, settings.gameRate);
    const CIfComboBox* combo = Combo(InterfaceSet);
    const int32_t line = combo != nullptr ? combo->GetCurSel() : -1;
    // With no combo box, no selection or no names, the recorded set is left unchanged.
    if (line >= 0 && line < static_cast<int32_t>(setNames.size()))
    {
        const CStr& name = setNames[static_cast<size_t>(line)];
        // Clearing first removes the tail of a longer old name: "Blue" copied over "Classic" would
        // otherwise read "Bluesic". It also supplies the closing zero, which the copy leaves out.
        settings.interfaceSet.fill(0);
        std::memcpy(settings.interfaceSet.data(), name.c_str(),
                    static_cast<size_t>(std::min(name.GetLength(), LongestSetName)));
    }
    // Last, so that the record is complete when the base page takes over.
    COptionsPage::Accept(reopenMenu);
}

// Leaves savedSensitivity alone, so Back after a reset still restores the value from the opening
// of the page.
void CGameOptionsPage::Reset()
{
    LoadOptionsGameDefaults(settings);
    SetLiveSensitivity(settings.sensitivity);
    FillControls();
}

void CGameOptionsPage::Back()
{
    SetLiveSensitivity(savedSensitivity);
    COptionsPage::Back();
}

int32_t GameOptionsProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param)
{
    auto* page = dynamic_cast<CGameOptionsPage*>(dialog);
    // The cast gives null for any other dialog, which then gets the default handling only.
    if (page != nullptr && (code == IfNotifyPositionChanging || code == IfNotifyPositionSettled) &&
        page->OnSlider(id, param) != 0)
        return 1;
    return OptionsPageDefaultProc(dialog, code, id, param);
}

CIfDialog* ShowGameOptions()
{
    return OpenOptionsPage(new CGameOptionsPage, &GameOptionsProc, FrontEndTemplate, GameTemplate, OptionsScreen::Game);
}
