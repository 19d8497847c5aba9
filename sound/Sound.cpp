/*
 * Gives the rest of the program one set of sound calls and forwards them to the device layer, the
 * game sounds, the wave packs and the music stream. Most functions pass a call on or store a value
 * in the shared sound state or settings. The console commands do more: they parse their text, load
 * a wave or pack, play it and give their reference back. RegisterSoundConsoleEntries ties those
 * commands and several settings to console names.
 */
#include "sound/Sound.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/TraceLog.h"
#include "sound/CWave.h"
#include "sound/CWavePack.h"
#include "sound/DXSound.h"
#include "sound/GameSound.h"
#include "sound/GameSoundService.h"
#include "sound/Music.h"
#include "sound/SoundPlay.h"
#include "sound/SoundSettings.h"

#include <cstdio>
#include <cstring>

namespace
{

// The listener level while no world places the listener.
constexpr int32_t NoListenerLevel = 10;
constexpr int32_t InterfaceVolumeKind = 7;

void ConsolePrint(const char* text)
{
    // The text goes through "%s" so that a percent sign in a file name is not read as a format.
    // Without a console it still reaches the trace log.
    if (CConsole* console = CConsole::GetInstance())
        console->Print("%s", text);
    TraceLog("%s", text);
}

int32_t PlayMusicCommand(const char* arguments)
{
    // 259 characters and the terminator fill the buffer exactly. Reading stops at the first blank,
    // so a name with spaces is cut there.
    char name[260] = {};
    if (arguments == nullptr || std::sscanf(arguments, "%259s", name) != 1)
    {
        ConsolePrint("Music.Play NAME: a music track, e.g. Music\\SettlersDay.tws\n");
        return 0;
    }
    if (MusicPlay(name, 0, 0) == 0)
    {
        ConsolePrint("Music.Play: the sound device is not running\n");
        return 0;
    }
    // 1 says that the request was accepted, not that the track is already heard.
    return 1;
}

int32_t PlayWaveCommand(const char* arguments)
{
    char name[260] = {};
    if (arguments == nullptr || std::sscanf(arguments, "%259s", name) != 1)
    {
        ConsolePrint("Sound.Play NAME: a wave of the wave folder\n");
        return 0;
    }
    CWave* wave = WaveGet(name, 0, 0);
    if (wave == nullptr)
    {
        ConsolePrint("Sound.Play: the wave cannot be loaded\n");
        return 0;
    }
    const int32_t played = PlayNonPositionalSound(wave, InterfaceVolumeKind);
    // WaveGet's reference is given back only after the play call has used the wave.
    wave->Release();
    return played;
}

int32_t PlayPackCommand(const char* arguments)
{
    char name[260] = {};
    // Fifteen characters are read although one is enough, so that "10" is seen whole and refused
    // instead of passing as 1.
    char groupText[16] = {};
    // Null arguments count as 0 fields and an empty text makes sscanf return -1; the test for less
    // than 1 catches both.
    const int32_t fields = arguments != nullptr ? std::sscanf(arguments, "%259s %15s", name, groupText) : 0;
    // The group, when given, is 0 or 1 and nothing else.
    const bool groupOk =
        fields == 1 || (fields == 2 && (std::strcmp(groupText, "0") == 0 || std::strcmp(groupText, "1") == 0));
    const int32_t group = fields == 2 ? groupText[0] - '0' : 0;
    if (fields < 1 || !groupOk)
    {
        ConsolePrint("Sound.Pack NAME [GROUP]: a wave pack of the sounds folder, group 0 or 1\n");
        return 0;
    }
    CWavePack* pack = WavePackGet(name);
    if (pack == nullptr)
    {
        ConsolePrint("Sound.Pack: neither the pack nor SND_DEFAULT can be loaded\n");
        return 0;
    }
    SWavePick pick;
    CWave* wave = pack->PickVariant(pick, group);
    char line[512];
    // Printed before the decision to play, so the pick is shown even when it has no wave or sound
    // effects are off. A line that is too long is cut to fit the buffer.
    std::snprintf(line, sizeof(line), "Sound.Pack %s: record %u, %s, volume %u, priority %u, flags 0x%X\n",
                  pack->m_strName.c_str(), pack->m_nLastPick, wave != nullptr ? wave->m_strName.c_str() : "(none)",
                  pick.volume, pick.priority, pick.flags);
    ConsolePrint(line);
    int32_t played = 0;
    if (wave != nullptr && SoundEffectsEnabled() != 0)
    {
        // The pick's volume is a percentage of the interface volume: 200 at 50 percent gives 100.
        // Multiplying before dividing keeps the fraction from being lost early.
        const int32_t volume = GetSoundVolume(InterfaceVolumeKind) * static_cast<int32_t>(pick.volume) / 100;
        SoundPlayParams request;
        request.wave = wave;
        request.variant = pack;
        // Two values share one number, with extra starting at bit 8: priority 5 and extra 2 give
        // 517.
        request.priority = static_cast<uint32_t>(pick.priority) | static_cast<uint32_t>(pick.extra) << 8;
        request.flags = static_cast<int32_t>(pick.flags);
        // Equal left and right volumes put the sound in the middle.
        request.leftVolume = volume;
        request.rightVolume = volume;
        request.volume = volume;
        played = SoundPlay(request);
    }
    // The request points to the pack, so the pack is released only after SoundPlay has returned.
    pack->Release();
    return played;
}

} // namespace

void SoundSetStartParameters(int32_t deviceA, int32_t deviceB, int32_t stepValue, int32_t distanceScale)
{
    SDXSoundState& state = DXSoundState();
    // The parameter names do not match what they set, so go by the fields: deviceA and deviceB are
    // limits, not devices.
    state.startVoiceTakeLimit = deviceA;
    state.startLoopedLimit = deviceB;
    state.audibleRadius = stepValue;
    // Stored as given and not worked out from the radius, so a caller that changes one must pass a
    // matching other, such as 30 and 900.
    state.audibleRadiusSquare = distanceScale;
}

void SoundSetScaleFactors(float first, float second)
{
    SDXSoundState& state = DXSoundState();
    state.oneShotScale = first;
    state.loopedScale = second;
}

void SoundSetDefaultVolumes()
{
    SetDefaultSoundVolumes();
}

void SoundSetMode(int32_t mode)
{
    SoundSettings().soundMode = mode;
}

int32_t SoundStart(int32_t frequency, int32_t flags)
{
    // The hooks, the ambient state and the listener level are put in place before the device
    // starts, so nothing from an earlier run is carried into it.
    GameSoundInstallHooks();
    ClearGameSoundAmbient();
    SoundListenerLevel = NoListenerLevel;
    return DXSoundStart(frequency, flags);
}

void SoundMarkStarted()
{
    // Despite the function's name, no started mark is set here; the call goes to
    // DXSoundUseHardware.
    DXSoundUseHardware();
}

void SoundSetRolloffFactor(float factor)
{
    DXSoundSetRolloffFactor(factor);
}

void SoundShutdown()
{
    DXSoundStop();
}

void GameSoundStep(int32_t /*flags*/)
{
    // The sounds are stepped first and the game-time audio advances after them; the flags have no
    // effect.
    GameSoundStepNow();
    GameSoundAdvanceGameTime();
}

void SoundPauseGame(int32_t pause)
{
    DXSoundPause(pause);
}

void MusicBufferStop() {}

void MusicReleaseOnStop()
{
    MusicSetReleaseOnStop();
}

void MusicStop()
{
    // Counts each request, even one made while the device is down. Callers that do not want the
    // track to start again call MusicReleaseOnStop first.
    ++SoundSettings().musicStops;
    MusicStreamStop();
}

void WavePacksRelease()
{
    ReleaseKeptWavePacks();
}

void WavePacksReloadAll()
{
    ReloadAllWavePacks();
}

void RegisterSoundConsoleEntries()
{
    // Each entry is built in a local variable and handed to RegisterConsoleVar once its name,
    // target and help text are set.
    CConsoleVar waveBytes;
    waveBytes.InitCommandRetInt(ConsoleNames::SoundWaveBytes, &LoadedWaveBytes)
        .SetHelp("Bytes of wave samples held in memory.");
    RegisterConsoleVar(waveBytes);
    CConsoleVar capture;
    capture.InitCommandRetIntStr(ConsoleNames::SoundCapture, &DXSoundCapture)
        .SetHelp("Writes what the mixer plays next into a WAV file of the output folder: FILE SECONDS.");
    RegisterConsoleVar(capture);
    CConsoleVar play;
    play.InitCommandRetIntStr(ConsoleNames::SoundPlay, &PlayWaveCommand).SetHelp("Plays a wave as an interface sound.");
    RegisterConsoleVar(play);
    CConsoleVar pack;
    pack.InitCommandRetIntStr(ConsoleNames::SoundPack, &PlayPackCommand)
        .SetHelp("Picks a variant of a wave pack and plays it: NAME [GROUP].");
    RegisterConsoleVar(pack);
    CConsoleVar reload;
    reload.InitCommand(ConsoleNames::SoundReloadPacks, &WavePacksReloadAll)
        .SetHelp("Reads every wave pack and wave again from the files.");
    RegisterConsoleVar(reload);
    CConsoleVar music;
    music.InitCommandRetIntStr(ConsoleNames::MusicPlayCommand, &PlayMusicCommand)
        .SetHelp("Streams a music track as a game track: NAME.");
    RegisterConsoleVar(music);
    CConsoleVar ducking;
    // The console gets the address of the setting itself, so the settings object must outlive the
    // entry. In 256ths, 128 is half volume and 256 leaves the sounds unchanged.
    ducking.InitInt(ConsoleNames::SoundDucking, &SoundSettings().duckingFactor)
        .SetHelp("While the main menu's background scene runs, game sounds play at this many 256ths.");
    RegisterConsoleVar(ducking);
    CConsoleVar interfaceVolume;
    interfaceVolume.InitInt(ConsoleNames::SoundInterfaceVolume, &SoundSettings().volume[VolumeKind::Interface])
        .SetHelp("Volume of interface sounds, 0..255.");
    RegisterConsoleVar(interfaceVolume);
    CConsoleVar movieVolume;
    movieVolume.InitInt(ConsoleNames::SoundMovieVolume, &SoundSettings().volume[VolumeKind::TrackMovie])
        .SetHelp("Volume of the music of movies, 0..255.");
    RegisterConsoleVar(movieVolume);
    CConsoleVar gameTime;
    gameTime.InitInt(ConsoleNames::SoundGameTime, &SoundSettings().gameTimeAudio)
        .SetHelp("On an offline sound output, each game tick mixes one tick of sound (for Sound.Capture).");
    RegisterConsoleVar(gameTime);
}
