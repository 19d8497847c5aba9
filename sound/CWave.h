#pragma once

#include "core/CStr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One sound sample held as 16-bit PCM, shared by name through the wave cache. Waves load from the rate folder of
// the sound device ("Wave22KH\" or "Wave44KH\"): an Ogg Vorbis file of the name first, then the RIFF file; header
// only when asked, with the samples loaded on first use and dropped again after a while unused.
class CWave
{
public:
    // The fallback loaded in place of a missing or broken file when the caller allows it.
    static constexpr const char* DefaultName = "Default\\Default.wav";
    static constexpr int32_t CacheBuckets = 1009;
    static constexpr int32_t KeepAliveRuns = 30;

    virtual ~CWave();
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    // Loads the wave by its own name (the fallback with allowDefault); 1 or 0.
    virtual int32_t Load(int32_t allowDefault, int32_t headerOnly);
    // Where a reader continues after the current block: always the start, so a reader that keeps asking loops.
    virtual int32_t GetLength(uint32_t& position);
    // 16-bit unit number index, loading the samples first when they are not in memory; null when they cannot be.
    virtual int16_t* GetSamples(uint32_t index);
    // Drops one reference; the last one takes the wave out of the cache and frees it. Answers the references left.
    virtual int32_t Release();

    void AddRef() { ++m_nRef; }
    int32_t LoadFile(const char* name, int32_t headerOnly);

    int32_t m_nRef = 1;
    CStr m_strName;
    uint32_t m_nDataBytes = 0;
    uint32_t m_nBits = 0; // 16: 8-bit files are converted to 16 bits at load
    uint32_t m_nRate = 0;
    uint32_t m_nSamples = 0;
    int32_t m_nLoopStart = 0;
    int32_t m_nLoopTrim = 0;
    int32_t m_bStereo = 0;
    int16_t* m_pData = nullptr;
    int32_t m_bLoaded = 0;
    int32_t m_bDefault = 0;
    int32_t m_bOnDemand = 0;
    int32_t m_nUsers = 0;
    int32_t m_nKeepAlive = 0;

protected:
    explicit CWave(const char* name);
    friend CWave* WaveGet(const char* name, int32_t allowDefault, int32_t headerOnly);

private:
    void FreeData();
};

// The cached wave of that name (case ignored) with one more reference, else a new one loaded and cached; null when
// it cannot be loaded. A cached wave is handed out as it is (neither reloaded nor changed to full).
CWave* WaveGet(const char* name, int32_t allowDefault, int32_t headerOnly);
// Loads every cached wave again with its samples (the fallback where a file has gone).
void ReloadAllWaves();
// The sound step's upkeep: the first call and every 21st after it drop the samples of on-demand waves that no sound
// uses once their keep-alive has run out.
void PurgeWaveData();
// Bytes of samples in memory over all cached waves.
int32_t LoadedWaveBytes();
// Calls of PurgeWaveData left before its next purge (0: the next call purges).
int32_t& WavePurgeCountdown();
int32_t CachedWaveCount();

// The format and samples of a wave file, as the loaders make them.
struct SWaveImage
{
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;            // of the samples: always 16
    uint32_t dataBytes = 0;       // of 16-bit samples, rounded as the loader rounds
    std::vector<int16_t> samples; // empty for a header-only load
};

// Parses a RIFF/WAVE file image. Refused: no "RIFF"/"WAVE", a first chunk other than a 16-byte "fmt ", no "data"
// before the end, a format other than PCM, 1-2 channels, 1000-192000 Hz and 8 or 16 bits, a data size beyond the
// bytes left. The data size is rounded up to a multiple of 8 with copies of the last byte; 8-bit data becomes 16-bit
// (its size doubled). Answers false with a reason.
bool ParseRiffWave(const uint8_t* bytes, size_t size, bool headerOnly, SWaveImage& out, const char** why = nullptr);
