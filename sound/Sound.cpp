#include "sound/Sound.h"

#include "sound/SoundSettings.h"

void SoundSetStartParameters(int32_t /*deviceA*/, int32_t /*deviceB*/, int32_t /*stepValue*/, int32_t /*distanceScale*/)
{
}

void SoundSetScaleFactors(float /*first*/, float /*second*/) {}

void SoundSetDefaultVolumes() {}

void DXSoundProbe(platform::Window* /*window*/, int32_t /*mode*/, int32_t /*frequency*/) {}

void SoundSetMode(int32_t mode)
{
    SoundSettings().soundMode = mode;
}

int32_t SoundStart(int32_t /*frequency*/, int32_t /*flags*/)
{
    return 1;
}

void SoundMarkStarted() {}

void SoundSetRolloffFactor(float /*factor*/) {}

void SoundShutdown() {}

void GameSoundStep(int32_t /*flags*/) {}

void SoundPauseGame(int32_t /*pause*/) {}

void MusicBufferStop() {}

void MusicReleaseOnStop() {}

void MusicStop()
{
    ++SoundSettings().musicStops;
}

void WavePacksRelease() {}

void WavePacksReloadAll() {}
