/*
 * Turns the constant names of keys and the name keys of shortcuts into readable English, and holds
 * a fixed table of option texts. Both name functions work on the spelling of their argument alone:
 * the first tries a table of exceptions before its general rules, the second splits a camel-case
 * name into words and joins them again with spaces. They return strings of their own, while the
 * option table is handed out as a view of static data. Nothing is changed after it has been set
 * up, so the functions can be called in any order.
 */
#include "tools/demolayout/DemoTexts.h"

#include <cstring>
#include <map>
#include <vector>

// Tries the exact names first, then numpad digits, then names that are shown as they are, and last
// a general change of case. The order matters: a name in the table never reaches the rules below
// it.
std::string KeyDisplayName(const std::string& constant)
{
    // Built on the first call and kept. It holds the names that the rules below would spell badly:
    // LCONTROL would come out as "Lcontrol" and PRIOR as "Prior".
    static const std::map<std::string, std::string> names = {
        {"ESCAPE", "Esc"},
        {"BACK", "Backspace"},
        {"RETURN", "Enter"},
        {"LCONTROL", "Left Ctrl"},
        {"RCONTROL", "Right Ctrl"},
        {"LSHIFT", "Left Shift"},
        {"RSHIFT", "Right Shift"},
        {"LMENU", "Left Alt"},
        {"RMENU", "Right Alt"},
        {"CAPITAL", "Caps Lock"},
        {"NUMLOCK", "Num Lock"},
        {"SCROLL", "Scroll Lock"},
        {"PRIOR", "Page Up"},
        {"NEXT", "Page Down"},
        {"SYSRQ", "Print Screen"},
        {"LWIN", "Left Windows"},
        {"RWIN", "Right Windows"},
        {"APPS", "Menu"},
        {"MULTIPLY", "Numpad *"},
        {"SUBTRACT", "Numpad -"},
        {"ADD", "Numpad +"},
        {"DECIMAL", "Numpad ."},
        {"DIVIDE", "Numpad /"},
        {"NUMPADENTER", "Numpad Enter"},
        {"MINUS", "-"},
        {"EQUALS", "="},
        {"LBRACKET", "["},
        {"RBRACKET", "]"},
        {"SEMICOLON", ";"},
        {"APOSTROPHE", "'"},
        {"GRAVE", "`"},
        {"BACKSLASH", "\\"},
        {"COMMA", ","},
        {"PERIOD", "."},
        {"SLASH", "/"},
        {"OEM_102", "<>"},
    };
    const auto found = names.find(constant);
    if (found != names.end())
        return found->second;
    // Seven characters mean the prefix and exactly one more: NUMPAD7 gives "Numpad 7". The longer
    // NUMPADENTER has already been answered from the table.
    if (constant.rfind("NUMPAD", 0) == 0 && constant.size() == 7)
        return "Numpad " + constant.substr(6);
    // At most three characters starting with F covers F1 as well as F12. For an empty name
    // constant[0] is the terminating zero, so the test is false and the empty text falls through
    // to the end.
    const bool functionKey = constant.size() <= 3 && constant[0] == 'F';
    if (constant.size() == 1 || functionKey)
        return constant;
    // The first character stays as it is, later capitals become lower case and underscores become
    // spaces: SPACE gives "Space", and MEDIA_STOP gives "Media stop" with only one capital.
    std::string text = constant;
    for (size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] == '_')
            text[i] = ' ';
        else if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
    return text;
}

// Cuts off the prefix, splits the rest into words and joins them in sentence case. The key has to
// be at least as long as the prefix, since substr throws std::out_of_range otherwise. The prefix
// is removed by its length and not compared.
std::string ShortcutDisplayName(const std::string& key)
{
    const std::string words = key.substr(std::strlen("translateShortcut"));
    // These three tests cover ASCII only and do not depend on the locale. The zero that stands for
    // a missing neighbour below belongs to none of the classes.
    auto upper = [](char c)
    {
        return c >= 'A' && c <= 'Z';
    };
    auto lower = [](char c)
    {
        return c >= 'a' && c <= 'z';
    };
    auto digit = [](char c)
    {
        return c >= '0' && c <= '9';
    };
    // Starts with one empty word so that split.back() is valid for the first character. A key with
    // nothing after the prefix therefore gives an empty text.
    std::vector<std::string> split(1);
    for (size_t i = 0; i < words.size(); ++i)
    {
        const char c = words[i];
        const char prev = i > 0 ? words[i - 1] : 0;
        const char next = i + 1 < words.size() ? words[i + 1] : 0;
        // A word starts at a capital after a small letter or digit, at the last capital of a run
        // when a small letter follows, and at the first digit of a number. "ShowHPBars2" splits
        // into Show, HP, Bars and 2: the P stays with the H because B follows it, while the B is
        // followed by a small letter. The result is "Show HP bars 2".
        const bool boundary = i > 0 && ((upper(c) && (lower(prev) || digit(prev) || (upper(prev) && lower(next)))) ||
                                        (digit(c) && !digit(prev)));
        if (boundary)
            split.emplace_back();
        split.back() += c;
    }
    std::string text;
    for (size_t w = 0; w < split.size(); ++w)
    {
        // A copy, so that changing the case leaves the split words alone. A word of a single
        // capital does not count as an acronym: "GroupA" gives "Group a".
        std::string word = split[w];
        // Words after the first are lower case, but for acronyms ("HP", "RPG").
        if (w > 0 && !(word.size() > 1 && upper(word[1])) && upper(word[0]))
            word[0] = static_cast<char>(word[0] - 'A' + 'a');
        text += (w > 0 ? " " : "") + word;
    }
    return text;
}

// Gives the pairs in table order and offers no lookup by key. One text, the autosave line, holds a
// %d that whoever shows it has to fill with a number.
std::span<const std::pair<const char*, const char*>> DemoOptionTexts()
{
    // Static storage keeps the returned span valid after the function ends. The pairs point to
    // string literals, so callers can keep the pointers and must not free them.
    static constexpr std::pair<const char*, const char*> texts[] = {
        {"translateSettingsTabGame", "Game"},
        {"translateSettingsTabKeyboard", "Keyboard"},
        {"translateSettingsTabVideo", "Video"},
        {"translateSettingsTabSound", "Sound"},
        {"translateDialogButtonOK2", "OK"},
        {"translateResetOptions2", "Defaults"},
        {"translateOptionsBack2", "Back"},
        {"translateOptionsMouse", "Mouse scrolling"},
        {"translateOptionsKeyboard", "Keyboard scrolling"},
        {"translateOptionsMouseSensitivity", "Mouse sensitivity"},
        {"translateOptionsReverseMouse", "Mouse buttons"},
        {"translateReverseMouseOff", "Normal"},
        {"translateReverseMouseOn", "Reversed"},
        {"translateOptionsShowTalkToolTips", "Talk tooltips"},
        {"translateShowTalkTooltipsOff", "Off"},
        {"translateShowTalkTooltipsOn", "On"},
        {"translateOptionsShowInterfaceToolTips", "Interface tooltips"},
        {"translateShowInterfaceTooltipsOff", "Off"},
        {"translateShowInterfaceTooltipsOn", "On"},
        {"translateOptionsShowUnitsList", "Units list"},
        {"translateOptionsAutoZoom", "Automatic zoom"},
        {"translateAutoZoomOff", "Off"},
        {"translateAutoZoomOn", "On"},
        {"translateOptionsReduceMouseLag", "Reduce mouse lag"},
        {"translateOptionsReduceMouseLagOff", "Off"},
        {"translateOptionsReduceMouseLagOn", "On"},
        {"translateOptionsClickStyle", "Click style"},
        {"translateOptionsClickStyleNormal", "Normal"},
        {"translateOptionsClickStyleLeftSelectRightOrder", "Left selects, right orders"},
        {"translateOptionsAutoSaveNetwork", "Autosave network games"},
        {"translateOptionsAutoSaveNetworkNo", "No"},
        {"translateOptionsAutoSaveNetworkYes", "Yes"},
        {"translateOptionsAutosaveFormat", "Autosave every %d min."},
        {"translateOptionsGameSpeed", "Game speed"},
        {"translateOptionsType", "Interface"},
        {"translateInterfaceDefault", "Standard"},
        {"translateInterfaceSetStrategy", "Strategy"},
        {"translateInterfaceSetAdventure", "Adventure"},
        {"translateKeyNone", "Press a key..."},
        {"translateOptionsResolution", "Resolution"},
        {"translateOptionsAntialiasing", "Antialiasing"},
        {"translateOptionsAntialiasingNone", "None"},
        {"translateOptionsAntialiasingAuto", "Auto"},
        {"translateOptionsAntialiasing2x", "2x"},
        {"translateOptionsAntialiasing4x", "4x"},
        {"translateOptionsAntialiasing8x", "8x"},
        {"translateOptionsTextureQuality", "Textures"},
        {"translateOptionsTextureQualityLow", "Low"},
        {"translateOptionsTextureQualityHigh", "High"},
        {"translateOptionsGraphicDetails", "Details"},
        {"translateOptionsGraphicDetailsLow", "Low"},
        {"translateOptionsGraphicDetailsMedium", "Medium"},
        {"translateOptionsGraphicDetailsHigh", "High"},
        {"translateOptionsShadows", "Shadows"},
        {"translateOptionsShadowsOff", "Off"},
        {"translateOptionsShadowsOn", "On"},
        {"translateOptionsParticles", "Particles"},
        {"translateOptionsParticlesLow", "Low"},
        {"translateOptionsParticlesMedium", "Medium"},
        {"translateOptionsParticlesHigh", "High"},
        {"translateOptionsWeatherEffects", "Rain and snow"},
        {"translateOptionsWeatherEffectsOff", "Off"},
        {"translateOptionsWeatherEffectsOn", "On"},
        {"translateOptionsWaterFoam", "Water foam"},
        {"translateOptionsWaterFoamOff", "Off"},
        {"translateOptionsWaterFoamOn", "On"},
        {"translateOptionsReflections", "Reflections"},
        {"translateOptionsReflectionsOff", "Off"},
        {"translateOptionsReflectionsOn", "On"},
        {"translateOptionsTreeAnimation", "Moving trees"},
        {"translateOptionsTreeAnimationOff", "Off"},
        {"translateOptionsTreeAnimationOn", "On"},
        {"translateOptionsCloudShadows", "Cloud shadows"},
        {"translateOptionsCloudShadowsOff", "Off"},
        {"translateOptionsCloudShadowsOn", "On"},
        {"translateGraphicsLightInTunnels", "Light in tunnels"},
        {"translateGraphicsGamma", "Gamma"},
        {"translateGraphicsGammaLink", "Colours together"},
        {"translateOptionsGenericSoundVolume", "Volume"},
        {"translateOptionsMusic", "Music"},
        {"translateOptionsSoundFX", "Effects"},
        {"translateOptionsUnitSpeech", "Unit speech"},
        {"translateOptionsDialogsSpeech", "Dialog speech"},
        {"translateOptionsEnviromentSound", "Surroundings"},
        {"translateOptionsSoundTrackType", "Soundtrack"},
        {"translateSoundTrackNone", "No music"},
        {"translateOptionsSoundtrackDefault", "Standard"},
        {"translateSoundTrackType1", "Second"},
        {"translateSoundTrackType2", "Third"},
        {"translateOptionsSoundSwapChannels", "Swap left and right"},
        {"translateSwapChannelsOff", "No"},
        {"translateSwapChannelsOn", "Yes"},
        {"translateOptionsUseNetVoice", "Voice chat"},
        {"translateNetVoiceOff", "Off"},
        {"translateNetVoiceOn", "On"},
    };
    return texts;
}
