// The settings command: one setting by keyword, on the running engine or in the block of a defaults function.
#include "app/PlayerSettings.h"

#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/Network/CDPNetVoice.h"
#include "graphics/RenderSettings.h"
#include "graphics/frame/StatusBars.h"
#include "sound/SoundSettings.h"
#include "ui/InterfaceOptions.h"
#include "ui/KeyBindingTable.h"
#include "ui/profiles/CPlayerProfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Words longer than this are cut.
constexpr size_t MaxWordLength = 255;
// The longest line handled here, SetSelections, takes six words: the keyword and five numbers.
// Words past the eighth are ignored, so a keyword that needs more values needs a larger limit.
constexpr size_t MaxWords = 8;

// Cuts the text at spaces, tabs and line ends, so quotes have no meaning here. A null, empty or
// blank text gives no words. The excess of an overlong word is dropped and does not become a word
// of its own, because p already stands at the word's end when it is stored.
std::vector<std::string> SplitWords(const char* text)
{
    std::vector<std::string> words;
    const char* p = text != nullptr ? text : "";
    while (*p != 0 && words.size() < MaxWords)
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (*p == 0)
            break;
        const char* start = p;
        while (*p != 0 && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
        words.emplace_back(start, std::min(static_cast<size_t>(p - start), MaxWordLength));
    }
    return words;
}

// A word as "%d" reads it: false when it does not start with a number.
bool ToInt(const std::string& word, int32_t& value)
{
    // Only the start of the word has to be a number: "12abc" gives 12 and "1.5" gives 1. When
    // nothing converts, value keeps what it held, so callers set a default first.
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str())
        return false;
    // Only the low 32 bits are kept, so 4294967297 becomes 1.
    value = static_cast<int32_t>(parsed);
    return true;
}

// The float counterpart of ToInt with the same rules: "0.5x" gives 0.5, and a word without a
// leading number leaves value alone and answers false.
bool ToFloat(const std::string& word, float& value)
{
    char* end = nullptr;
    const float parsed = std::strtof(word.c_str(), &end);
    if (end == word.c_str())
        return false;
    value = parsed;
    return true;
}

// The numbers that follow the keyword, as many as convert in a row (as "%s%d%d..." reads them).
int32_t LeadingInts(const std::vector<std::string>& words, int32_t* values, int32_t count)
{
    int32_t read = 0;
    // Word 0 is the keyword, hence the offset of one. Reading stops at the first word that does
    // not convert: "SetSelections 1 0 x 1 1" answers 2 although later words are numbers. Callers
    // compare the answer with the count they need before they use the values.
    while (read < count && static_cast<size_t>(read) + 1 < words.size() &&
           ToInt(words[static_cast<size_t>(read) + 1], values[read]))
        ++read;
    return read;
}

// Ties a keyword to the two places a volume can go: kind is what SetSoundVolume takes, field is
// used only when a defaults block is the target.
struct VolumeKeyword
{
    const char* name;
    int32_t kind;
    int32_t field; // index among the block's volumes
};

// Each kind must equal SettingsVolumeKinds at the same field, as with FXVolume, where field 2
// holds kind 4. Otherwise a volume set in a block would reach another sound kind than the same
// keyword on the running engine. The names are compared as spelled here.
constexpr VolumeKeyword BlockVolumes[] = {{"GeneralVolume", 0, 0}, {"TrackVolume", 1, 1},   {"FXVolume", 4, 2},
                                          {"UnitsVolume", 5, 3},   {"DialogsVolume", 8, 4}, {"EnviromentVolume", 9, 5}};
// These kinds have no place in the block, so their field is -1 and must not be used as an index.
// EngineKeyword reads only the kind.
constexpr VolumeKeyword OtherVolumes[] = {{"TrackMovieVolume", 3, -1}, {"TrackInterfaceVolume", 2, -1},
                                          {"BuildingsVolume", 6, -1}, {"InterfaceVolume", 7, -1}};

// A keyword for one entry of the renderer's switches array, which holds 0 or 1.
struct SwitchKeyword
{
    const char* name;
    int32_t index;
};

// The index decides which switch is set, so the rows may stand in any order.
constexpr SwitchKeyword RendererSwitches[] = {{"DrawTunnels", 7},    {"TransparentTunnels", 8}, {"DrawRain", 0},
                                              {"DrawSnow", 1},       {"AtmosphericFog", 9},     {"LowResTextures", 13},
                                              {"TerrainShadows", 10}};

// Keywords that set one plain int of the running engine.
struct IntKeyword
{
    const char* name;
    int32_t* (*target)();
};

// Wraps the expression in a function without captures, so the address is taken when the keyword is
// handled and not while this table is being initialised. The expression must name an int32_t that
// outlives the call.
#define SETTING_INT(keyword, expression) {keyword, []() -> int32_t* { return &(expression); }}
const IntKeyword IntSettings[] = {
    SETTING_INT("ShinningSideColor", RenderSettings().shiningSideColor),
    SETTING_INT("MeshShadows", RenderSettings().meshShadows),
    SETTING_INT("MeshSpots", RenderSettings().meshSpots),
    SETTING_INT("DisableRotationAndZoom", InterfaceOptions().lockedCamera),
    SETTING_INT("EnableMouseScroll", InterfaceOptions().mouseScrollEnabled),
    SETTING_INT("OutputLines", InterfaceOptions().outputLines),
    SETTING_INT("OutputTime", InterfaceOptions().outputTime),
    SETTING_INT("ShowCompass", InterfaceOptions().showCompass),
    SETTING_INT("SelectionType", RenderSettings().selectionType),
    SETTING_INT("DynamicSelection", RenderSettings().dynamicSelection),
    SETTING_INT("ShowCommandTooltips", InterfaceOptions().commandTooltips),
    SETTING_INT("OnlyRequiredTooltips", InterfaceOptions().onlyRequiredTooltips),
    SETTING_INT("ShowDescriptionsAsTooltips", InterfaceOptions().descriptionsAsTooltips),
    SETTING_INT("ShowCursorObjectTooltips", InterfaceOptions().cursorObjectTooltips),
    SETTING_INT("UseAutosave", InterfaceOptions().useAutosave),
    SETTING_INT("ShowGroupsDialog", InterfaceOptions().showGroupsDialog),
    SETTING_INT("ShowUnitsListDialog", InterfaceOptions().showUnitsListDialog),
    SETTING_INT("ReverseMouse", InterfaceOptions().reverseMouse),
    SETTING_INT("MouseButtonsSwapped", InterfaceOptions().mouseButtonsSwapped),
    SETTING_INT("InterfaceTooltips", InterfaceOptions().interfaceTooltips),
    SETTING_INT("NoProductionSpeech", InterfaceOptions().noProductionSpeech),
    SETTING_INT("ShowMessagesOnConsole", InterfaceOptions().showMessagesOnConsole),
};
#undef SETTING_INT

// Kept apart from IntKeyword because these settings take the float reading of the word: "KbdScroll
// 1.5" stores 1.5, where the int reading would give 1.
struct FloatKeyword
{
    const char* name;
    float* (*target)();
};

// The value is stored as given, with no range applied here.
const FloatKeyword FloatSettings[] = {
    {"MaxZoom", []() { return &RenderSettings().maxZoom; }},
    {"MouseScroll", []() { return &InterfaceOptions().mouseScroll; }},
    {"KbdScroll", []() { return &InterfaceOptions().keyboardScroll; }},
    {"Sensitive", []() { return &InterfaceOptions().sensitivity; }},
};

// An exact comparison, upper and lower case included: "maxzoom" does not match "MaxZoom".
bool Is(const std::string& keyword, const char* name)
{
    return keyword == name;
}

// Step 2: the sound keywords, into the sound-defaults block or the running engine. -1 when the keyword is not one.
int32_t SoundKeyword(const std::string& keyword, int32_t number)
{
    CSettingsBlock* target = GetSettingsTargets().soundDefaults;
    for (const VolumeKeyword& volume : BlockVolumes)
    {
        if (!Is(keyword, volume.name))
            continue;
        // A defaults run must change only its block, so the engine's setter is called only when no
        // block is set.
        if (target != nullptr)
            target->volumes[static_cast<size_t>(volume.field)] = number;
        else
            SetSoundVolume(volume.kind, number);
        return 1;
    }
    if (Is(keyword, "SoundTrackType"))
    {
        if (target != nullptr)
            target->musicTrackType = number;
        else
            SetMusicTrackType(number);
        return 1;
    }
    // With a block set, a foreign keyword answers 0, which ends the command. The other lines of
    // the profile script thus leave the running engine alone during a sound-defaults run. Without
    // a block, -1 passes the keyword on to the next step.
    return target != nullptr ? 0 : -1;
}

// Step 3: the keywords of the game defaults. -1 when the keyword is not one and no game-defaults block is set.
int32_t GameDefaultsKeyword(const std::string& keyword, int32_t number)
{
    CSettingsBlock* target = GetSettingsTargets().gameDefaults;
    if (Is(keyword, "TalkTooltips"))
    {
        if (target != nullptr)
            target->talkTooltips = number;
        else
            InterfaceOptions().talkTooltips = number;
        return 1;
    }
    if (Is(keyword, "ReduceMouseLag"))
    {
        if (target != nullptr)
            target->reduceMouseLag = number;
        else
            InterfaceOptions().reduceMouseLag = number;
        return 1;
    }
    // As in SoundKeyword, 0 stops the command while a block is being filled, and -1 lets
    // EngineKeyword try the keyword.
    return target != nullptr ? 0 : -1;
}

// The renderer takes all three components at once, so the other two are read back and passed
// along. With gamma 1, 1, 1, "GammaG 1.2" sets 1, 1.2, 1.
int32_t SetGamma(int32_t component, float value)
{
    const RenderSettingsState& render = RenderSettings();
    float gamma[3] = {render.gamma[0], render.gamma[1], render.gamma[2]};
    gamma[component] = value;
    SetRenderGamma(gamma[0], gamma[1], gamma[2]);
    return 1;
}

// Step 4: everything else, on the running engine.
int32_t EngineKeyword(const std::vector<std::string>& words, int32_t number, float real)
{
    // The caller has checked that there are at least two words, so words[1] may be read below
    // without a test.
    const std::string& keyword = words[0];
    for (const IntKeyword& setting : IntSettings)
    {
        if (Is(keyword, setting.name))
        {
            *setting.target() = number;
            return 1;
        }
    }
    for (const FloatKeyword& setting : FloatSettings)
    {
        if (Is(keyword, setting.name))
        {
            *setting.target() = real;
            return 1;
        }
    }
    for (const SwitchKeyword& setting : RendererSwitches)
    {
        if (Is(keyword, setting.name))
        {
            // Any number other than 0 counts as on and is stored as 1.
            RenderSettings().switches[setting.index] = number != 0 ? 1 : 0;
            return 1;
        }
    }
    for (const VolumeKeyword& volume : OtherVolumes)
    {
        if (Is(keyword, volume.name))
        {
            SetSoundVolume(volume.kind, number);
            return 1;
        }
    }
    RenderSettingsState& render = RenderSettings();
    InterfaceOptionsState& ui = InterfaceOptions();
    if (Is(keyword, "DetailsLevel"))
        SetDetailsLevel(number);
    else if (Is(keyword, "WhiteFog"))
        render.fogMode = number != 0 ? 2 : 1;
    else if (Is(keyword, "GammaR") || Is(keyword, "GammaG") || Is(keyword, "GammaB"))
        return SetGamma(Is(keyword, "GammaR") ? 0 : Is(keyword, "GammaG") ? 1 : 2, real);
    else if (Is(keyword, "TunnelAmbientLevel"))
        render.tunnelAmbient[0] = render.tunnelAmbient[1] = render.tunnelAmbient[2] = real;
    else if (Is(keyword, "MinDrawDistance"))
    {
        // The companion value goes back to 0.5 with each use of the keyword, whatever the
        // distance.
        render.minDrawDistance = real;
        render.minDrawCompanion = 0.5f;
    }
    else if (Is(keyword, "AutoZoom"))
    {
        // The interface keeps a flag value and the renderer a plain 0 or 1, so both are written
        // together to stay in agreement.
        ui.autoZoom = number != 0 ? InterfaceOptionsState::AutoZoomFlag : 0;
        render.autoZoom = number != 0 ? 1 : 0;
    }
    else if (Is(keyword, "InterfaceScheme"))
    {
        int32_t values[3] = {};
        // The values go through a local array, so a line with fewer than three numbers changes
        // nothing.
        if (LeadingInts(words, values, 3) < 3)
            return 0;
        std::copy(values, values + 3, ui.interfaceScheme);
    }
    else if (Is(keyword, "SetAutoZoom"))
    {
        float values[3] = {};
        int32_t read = 0;
        // The mode is words[1], already read into number, so the reals start at words[2].
        // "SetAutoZoom 1 10 20.5 30" gives mode 1 and the values 10, 20.5 and 30.
        while (read < 3 && static_cast<size_t>(read) + 2 < words.size() &&
               ToFloat(words[static_cast<size_t>(read) + 2], values[read]))
            ++read;
        if (read < 3)
            return 0;
        render.autoZoomMode = number;
        std::copy(values, values + 3, render.autoZoomValues);
    }
    else if (Is(keyword, "SetSelections"))
    {
        int32_t values[5] = {};
        if (LeadingInts(words, values, 5) < 5)
            return 0;
        std::copy(values, values + 5, render.selections);
        // The first indicator is the status bars of recently damaged objects.
        GetStatusBarSettings().damage = values[0] != 0 ? 1 : 0;
    }
    else if (Is(keyword, "AutosaveTime"))
        ui.autosaveInterval = number >= 1 ? number : 5;
    else if (Is(keyword, "GameRate"))
    {
        // In a network game the rate stays as it is, yet the keyword still counts as handled and
        // answers 1.
        if (IsNetGame() == 0)
            SetRunningGameRate(number);
    }
    else if (Is(keyword, "SoundDistanceFactor"))
        SetSoundDistanceFactor(static_cast<float>(number));
    else if (Is(keyword, "PlayTrack"))
        SetMusicEnabled(number);
    else if (Is(keyword, "SwapChannels"))
        SetSwapChannels(number);
    else if (Is(keyword, "UseNetVoice"))
        CDPNetVoice::SetEnabled(number);
    else if (Is(keyword, "KeyBinding"))
    {
        int32_t values[3] = {};
        // The index is checked before the table is touched, and key and modifier must lie in
        // 0..255. "KeyBinding 3 65 0" gives entry 3 key 65 and modifier 0; one bad number leaves
        // the entry unchanged.
        if (LeadingInts(words, values, 3) < 3 || values[0] < 0 || values[0] >= KeyBindingCount || values[1] < 0 ||
            values[1] > 255 || values[2] < 0 || values[2] > 255)
            return 0;
        KeyBinding& binding = GetKeyBindingTable()[values[0]];
        binding.key = values[1];
        binding.modifier = values[2];
    }
    else if (Is(keyword, "EnableCampaign"))
        CPlayerProfile::AddToNameListA(CStr(words[1].c_str()));
    else if (Is(keyword, "DisableCampaign"))
        CPlayerProfile::AddToNameListB(CStr(words[1].c_str()));
    else
        return 0;
    return 1;
}

} // namespace

int32_t ConsoleSettingsCommand(const char* text)
{
    const std::vector<std::string> words = SplitWords(text);
    // A keyword without a value is refused here, so the later steps can rely on words[1].
    if (words.size() < 2)
        return 0;
    // The first value is read both ways before the keyword is known: "1.5" gives number 1 and real
    // 1.5. A word that is no number, such as a campaign's name, counts as 0 in both.
    int32_t number = 0;
    float real = 0.0f;
    if (!ToInt(words[1], number))
        number = 0;
    if (!ToFloat(words[1], real))
        real = 0.0f;
    // During a game-defaults run the sound step is skipped, so a volume line ends in
    // GameDefaultsKeyword with 0 and does not change the sound being heard.
    if (GetSettingsTargets().gameDefaults == nullptr)
    {
        const int32_t sound = SoundKeyword(words[0], number);
        if (sound >= 0)
            return sound;
    }
    const int32_t game = GameDefaultsKeyword(words[0], number);
    if (game >= 0)
        return game;
    // Reached only when neither defaults block is set, since both steps above answer 0 or 1 while
    // theirs is.
    return EngineKeyword(words, number, real);
}

// One command covers all keywords, so a new keyword needs a table row or a branch above and no
// further entry here.
void RegisterSettingsConsoleEntries()
{
    CConsoleVar command;
    command.InitCommandRetIntStr(ConsoleNames::ProfileSetting, ConsoleSettingsCommand)
        .SetHelp("Sets a player setting by keyword: \"keyword value...\" (the profile script's lines).");
    RegisterConsoleVar(command);
}
