#include "sound/Sound.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "sound/CWave.h"
#include "sound/DXSound.h"
#include "sound/SoundSettings.h"

namespace
{

// The listener level while no world places the listener.
constexpr int32_t NoListenerLevel = 10;

} // namespace

void SoundSetStartParameters(int32_t deviceA, int32_t deviceB, int32_t stepValue, int32_t distanceScale)
{
    SDXSoundState& state = DXSoundState();
    state.startVoiceTakeLimit = deviceA;
    state.startLoopedLimit = deviceB;
    state.audibleRadius = stepValue;
    state.audibleRadiusSquare = distanceScale;
}

void SoundSetScaleFactors(float first, float second)
{
    SDXSoundState& state = DXSoundState();
    state.oneShotScale = first;
    state.loopedScale = second;
}

void SoundSetDefaultVolumes() {}

void SoundSetMode(int32_t mode)
{
    SoundSettings().soundMode = mode;
}

int32_t SoundStart(int32_t frequency, int32_t flags)
{
    SoundListenerLevel = NoListenerLevel;
    return DXSoundStart(frequency, flags);
}

void SoundMarkStarted()
{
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
    if ((DXSoundState().m_dwFlags & DXSoundFlags::Up) != 0)
        DXSoundStep();
}

void SoundPauseGame(int32_t pause)
{
    DXSoundPause(pause);
}

void MusicBufferStop() {}

void MusicReleaseOnStop() {}

void MusicStop()
{
    ++SoundSettings().musicStops;
}

void WavePacksRelease() {}

void WavePacksReloadAll() {}

void RegisterSoundConsoleEntries()
{
    CConsoleVar waveBytes;
    waveBytes.InitCommandRetInt(ConsoleNames::SoundWaveBytes, &LoadedWaveBytes)
        .SetHelp("Bytes of wave samples held in memory.");
    RegisterConsoleVar(waveBytes);
    CConsoleVar capture;
    capture.InitCommandRetIntStr(ConsoleNames::SoundCapture, &DXSoundCapture)
        .SetHelp("Writes what the mixer plays next into a WAV file of the output folder: FILE SECONDS.");
    RegisterConsoleVar(capture);
}
