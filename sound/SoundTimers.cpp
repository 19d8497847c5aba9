/*
 * Holds the sound layer's cycle counters in one static record and binds each to a name in the
 * profiler's table. The table is handed the addresses of the fields, which stay valid because the
 * record lives until the program ends. Sound code reaches the same fields through GetSoundTimers,
 * for instance to open a CTimerScope on one.
 */
#include "sound/SoundTimers.h"

#include "core/CTimerTable.h"

SoundTimers& GetSoundTimers()
{
    static SoundTimers timers;
    return timers;
}

void RegisterSoundTimers()
{
    CTimerTable& table = CTimerTable::Instance();
    // This name stands for the whole set: it is registered further down in this function, so
    // finding it means an earlier call has run. Renaming that entry without changing the name here
    // would let a second call register everything again.
    if (table.Find("Timer_DXSoundStep") >= 0)
        return;
    SoundTimers& t = GetSoundTimers();
    table.Register("PureRead", &t.pureRead);
    table.Register("Start", &t.streamStart);
    table.Register("Step", &t.streamStep);
    table.Register("Stop", &t.streamStop);
    table.Register("ProcessCreate", &t.processCreate);
    table.Register("ProcessDelete", &t.processDelete);
    table.Register("ProcessReadStart", &t.processReadStart);
    table.Register("ProcessReadScale", &t.processReadScale);
    table.Register("ProcessReadScaleSelection", &t.processReadScaleSelection);
    table.Register("ProcessReadSamples", &t.processReadSamples);
    table.Register("ProcessPutNextSample", &t.processPutNextSample);
    table.Register("Timer_DXSoundStep", &t.step);
    table.Register("Timer_DXSoundPlayNormal", &t.playNormal);
    table.Register("Timer_DXSoundPlayLooped", &t.playLooped);
    table.Register("Timer_DXSoundLoadCWave", &t.loadWave);
    table.Register("Timer_DXSoundCreateBuffer", &t.createBuffer);
    table.Register("Timer_DXSoundCreateBuffer3D", &t.createBuffer3D);
    table.Register("Timer_DXSoundCreateFromCache", &t.createFromCache);
    table.Register("Timer_DXSoundReadData", &t.readData);
    table.Register("WAVESound_GetActualPos", &t.getActualPos);
    table.Register("WAVESound_GetActualFreq", &t.getActualFreq);
    table.Register("NewDoubleSoundLooped", &t.newDoubleLooped);
    // Names pair with counters by index, so PL_Timer1 goes with playLoopedSection[0]. Raising the
    // section count without adding names would leave null pointers at the end of this array.
    static const char* const playLooped[SoundTimers::PlayLoopedSections] = {"PL_Timer1", "PL_Timer2", "PL_Timer3",
                                                                            "PL_Timer4", "PL_Timer5"};
    for (int32_t i = 0; i < SoundTimers::PlayLoopedSections; ++i)
        table.Register(playLooped[i], &t.playLoopedSection[i]);
    // Paired the same way, PN_Timer8 being index 7; the names and the section count must grow
    // together.
    static const char* const playNormal[SoundTimers::PlayNormalSections] = {
        "PN_Timer1", "PN_Timer2", "PN_Timer3", "PN_Timer4", "PN_Timer5", "PN_Timer6", "PN_Timer7", "PN_Timer8"};
    for (int32_t i = 0; i < SoundTimers::PlayNormalSections; ++i)
        table.Register(playNormal[i], &t.playNormalSection[i]);
    table.Register("compute_new_v", &t.computeNewV);
    table.Register("compute_pcm_samples", &t.computePcmSamples);
    table.Register("initialize_samples", &t.initializeSamples);
    table.Register("written_samples", &t.writtenSamples);
    table.Register("calculate_pcm_samples", &t.calculatePcmSamples);
    table.Register("Timer_GameSoundStep", &t.gameSoundStep);
}
