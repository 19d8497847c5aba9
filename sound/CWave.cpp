/*
 * Loads waves as 16-bit samples and shares them by name, ignoring case. WaveGet answers from the
 * cache or makes a CWave, whose Load goes through LoadFile: pick the folder of the output rate,
 * let a loose file replace the archive entry, try the Ogg version, then the wave itself, both
 * parsed by ParseRiffWave. Release takes a wave out of the cache with its last reference.
 * PurgeWaveData drops the samples of idle on-demand waves, and GetSamples loads them again when
 * asked.
 */
#include "sound/CWave.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CSettingsKey.h"
#include "core/Hash.h"
#include "core/TraceLog.h"
#include "platform/PathMapping.h"
#include "sound/DXSound.h"
#include "sound/OggToWave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// The cache holds no reference of its own: a wave leaves it with its last release.
struct WaveCache
{
    // Sized once at construction, so BucketOf can index without a check.
    std::vector<std::vector<CWave*>> buckets = std::vector<std::vector<CWave*>>(CWave::CacheBuckets);
    int32_t count = 0;
    // Calls of PurgeWaveData still to be skipped before the next sweep.
    int32_t purgeCountdown = 0;
};

WaveCache& Cache()
{
    static WaveCache cache;
    return cache;
}

std::vector<CWave*>& BucketOf(const char* name)
{
    return Cache().buckets[HashNoCase(name) % CWave::CacheBuckets];
}

CWave* FindCached(const char* name)
{
    for (CWave* wave : BucketOf(name))
    {
        if (CStr::EqualNoCase(wave->m_strName.c_str(), name) != 0)
            return wave;
    }
    return nullptr;
}

template <class F>
void ForEachCached(F&& visit)
{
    for (std::vector<CWave*>& bucket : Cache().buckets)
    {
        // A copy: a visit may release waves.
        const std::vector<CWave*> waves = bucket;
        for (CWave* wave : waves)
            visit(*wave);
    }
}

// RIFF files larger than this are refused before anything is read.
constexpr uint32_t MaxWaveFileBytes = 256u * 1024u * 1024u;
constexpr uint32_t MinRate = 1000;
constexpr uint32_t MaxRate = 192000;

// Puts the bytes together low byte first, whatever the alignment or the host's byte order: 01 02
// 00 00 gives 513.
uint32_t U32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

uint16_t U16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// Answers false in every case, so a check can refuse and give its reason in one return; why may be
// null.
bool Refuse(const char** why, const char* reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}

// Null for other output rates, which makes LoadFile fail for the default wave too.
const char* RateFolder()
{
    switch (DXSoundGetOutputRate())
    {
        case 22050:
            return "Wave22KH\\";
        case 44100:
            return "Wave44KH\\";
        default:
            return nullptr;
    }
}

// A data path with "/>" in it (or shorter than two bytes) names a folder of loose files that replace the archives'
// entries: the part before the slash.
void CheckLooseFile(const char* virtualPath)
{
    CStr value;
    CSettingsKey fileSystem(CSettingsKey::Root(), "FileSystem");
    if (!fileSystem.QueryString("DataPath", value) || value.GetLength() >= 256)
        return;
    std::string folder = value.c_str();
    // "mods/>x" gives the folder "mods", and a single character such as "." is taken whole. An
    // empty path, or a longer one without the mark, leaves the archives in charge.
    const size_t mark = folder.find("/>");
    if (mark != std::string::npos)
        folder.resize(mark);
    else if (folder.size() >= 2 || folder.empty())
        return;
    std::string physical = folder + "\\" + virtualPath;
    std::replace(physical.begin(), physical.end(), '\\', '/');
    // Opened only to learn whether the file exists; the entry is exchanged after that.
    std::FILE* probe = std::fopen(platform::MapPath(physical).c_str(), "rb");
    if (probe == nullptr)
        return;
    std::fclose(probe);
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    files.Remove(virtualPath);
    files.AddFile(folder.c_str(), virtualPath);
}

} // namespace

// Accepts PCM with a 16-byte format chunk placed first. The result is reset at the start and
// filled only after every check, so a refusal leaves it empty.
bool ParseRiffWave(const uint8_t* bytes, size_t size, bool headerOnly, SWaveImage& out, const char** why)
{
    out = SWaveImage();
    size_t at = 0;
    const auto take = [&](size_t n) -> const uint8_t*
    {
        // Since at never passes size, the subtraction cannot wrap, whereas at + n could.
        if (size - at < n)
            return nullptr;
        const uint8_t* here = bytes + at;
        at += n;
        return here;
    };
    if (bytes == nullptr)
        return Refuse(why, "no bytes");
    const uint8_t* head = take(12);
    if (head == nullptr || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return Refuse(why, "not a RIFF/WAVE file");
    const uint8_t* fmt = take(8);
    if (fmt == nullptr || std::memcmp(fmt, "fmt ", 4) != 0)
        return Refuse(why, "the first chunk is not \"fmt \"");
    if (U32(fmt + 4) != 16)
        return Refuse(why, "the format chunk is not 16 bytes");
    const uint8_t* format = take(16);
    if (format == nullptr)
        return Refuse(why, "short format chunk");
    const uint16_t tag = U16(format);
    const uint16_t channels = U16(format + 2);
    const uint32_t rate = U32(format + 4);
    const uint16_t bits = U16(format + 14);
    // The id is taken apart from its size, so the break leaves the position on the data chunk's
    // size field.
    for (;;)
    {
        const uint8_t* id = take(4);
        if (id == nullptr)
            return Refuse(why, "no \"data\" chunk");
        if (std::memcmp(id, "data", 4) == 0)
            break;
        const uint8_t* chunkSize = take(4);
        if (chunkSize == nullptr)
            return Refuse(why, "no \"data\" chunk");
        // A skip past the end stops there.
        at += std::min<size_t>(U32(chunkSize), size - at);
    }
    const uint8_t* dataSize = take(4);
    if (dataSize == nullptr)
        return Refuse(why, "short data chunk");
    if (tag != 1)
        return Refuse(why, "not PCM");
    if (channels < 1 || channels > 2)
        return Refuse(why, "channels other than 1 or 2");
    if (rate < MinRate || rate > MaxRate)
        return Refuse(why, "sample rate outside 1000-192000 Hz");
    if (bits != 8 && bits != 16)
        return Refuse(why, "bits per sample other than 8 or 16");
    const uint32_t stored = U32(dataSize);
    if (stored > size - at)
        return Refuse(why, "data size beyond the end of the file");
    // Rounds up to a multiple of 8, in 64 bits so that a large size cannot wrap: 13 stored bytes
    // become 16. For 8-bit input dataBytes is then 32, as each byte widens to a 16-bit sample.
    const uint64_t rounded = (static_cast<uint64_t>(stored) + 7) / 8 * 8;
    out.channels = channels;
    out.rate = rate;
    out.bits = 16;
    out.dataBytes = static_cast<uint32_t>(bits == 8 ? rounded * 2 : rounded);
    if (headerOnly)
        return true;
    std::vector<uint8_t> data(bytes + at, bytes + at + stored);
    // The padding repeats the last stored byte; an empty chunk has none to repeat and needs no
    // padding.
    data.resize(static_cast<size_t>(rounded), stored > 0 ? data[stored - 1] : 0);
    if (bits == 8)
    {
        out.samples.resize(data.size());
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        for (size_t i = 0; i < data.size(); ++i)
            out.samples[i] = static_cast<int16_t>((static_cast<int32_t>(data[i]) - 128) * 256);
    }
    else
    {
        out.samples.resize(data.size() / 2);
        if (!data.empty())
            std::memcpy(out.samples.data(), data.data(), data.size());
    }
    return true;
}

CWave::CWave(const char* name) : m_strName(name) {}

CWave::~CWave()
{
    FreeData();
}

void CWave::FreeData()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_bLoaded = 0;
}

// The fallback is loaded in full even when only the header was asked for. The wave keeps its
// requested name, and so its place in the cache.
int32_t CWave::Load(int32_t allowDefault, int32_t headerOnly)
{
    if (LoadFile(m_strName.c_str(), headerOnly) != 0)
        return 1;
    if (allowDefault == 0)
        return 0;
    m_bDefault = 1;
    return LoadFile(DefaultName, 0);
}

// The members change only after a file has been parsed, so a failed reload keeps the old samples.
int32_t CWave::LoadFile(const char* name, int32_t headerOnly)
{
    const char* folder = RateFolder();
    if (folder == nullptr || name == nullptr)
        return 0;
    const std::string path = std::string(folder) + name;
    CheckLooseFile(path.c_str());

    SWaveImage image;
    std::vector<uint8_t> bytes;
    bool loaded = false;
    if (path.size() >= 3)
    {
        std::string ogg = path;
        // Swaps the last three characters, so "horn.wav" is first looked for as "horn.ogg".
        ogg.replace(ogg.size() - 3, 3, "ogg");
        if (OggToWave(ogg.c_str(), bytes) != 0)
            loaded = ParseRiffWave(bytes.data(), bytes.size(), headerOnly != 0, image);
    }
    if (!loaded)
    {
        const char* why = "cannot be read";
        if (!ReadVirtualFile(path.c_str(), bytes, MaxWaveFileBytes) ||
            !ParseRiffWave(bytes.data(), bytes.size(), headerOnly != 0, image, &why))
        {
            // Only a path with a non-zero file time is traced; other failures stay silent.
            if (CSWDFileSystem::Instance().GetFileTime(path.c_str()) != 0)
                TraceLog("Wave %s: %s\n", path.c_str(), why);
            return 0;
        }
    }
    m_bStereo = image.channels > 1 ? 1 : 0;
    m_nRate = image.rate;
    m_nBits = image.bits;
    m_nDataBytes = image.dataBytes;
    // Counts values over both channels: 16 bytes of stereo are 8 values, or 4 per channel.
    m_nSamples = m_nDataBytes / 2;
    if (headerOnly != 0)
    {
        // Marks the wave as one whose samples PurgeWaveData may drop.
        m_bOnDemand = 1;
        return 1;
    }
    FreeData();
    m_pData = new int16_t[image.samples.size() + 1];
    std::copy(image.samples.begin(), image.samples.end(), m_pData);
    m_bLoaded = 1;
    return 1;
}

// Hands out the loop start, not a length, and always answers 1.
int32_t CWave::GetLength(uint32_t& position)
{
    position = static_cast<uint32_t>(m_nLoopStart);
    return 1;
}

// Loads missing samples first, falling back to the default wave. The index is not checked, and the
// pointer holds only until the samples are freed by a purge, a reload or the last release.
int16_t* CWave::GetSamples(uint32_t index)
{
    if (m_bLoaded == 0 && Load(1, 0) == 0)
        return nullptr;
    if (m_pData == nullptr)
        return nullptr;
    return m_pData + index;
}

int32_t CWave::Release()
{
    if (--m_nRef > 0)
        return m_nRef;
    // The bucket is found through the name, so this has to come before the delete.
    std::vector<CWave*>& bucket = BucketOf(m_strName.c_str());
    const auto found = std::find(bucket.begin(), bucket.end(), this);
    if (found != bucket.end())
    {
        bucket.erase(found);
        --Cache().count;
    }
    delete this;
    return 0;
}

CWave* WaveGet(const char* name, int32_t allowDefault, int32_t headerOnly)
{
    if (name == nullptr)
        return nullptr;
    // A hit ignores both options: the caller may get a default wave, or one with only its header
    // loaded.
    if (CWave* cached = FindCached(name))
    {
        cached->AddRef();
        return cached;
    }
    auto* wave = new CWave(name);
    if (wave->Load(allowDefault, headerOnly) == 0)
    {
        delete wave;
        return nullptr;
    }
    // Listed only after a successful load, so failed names are tried again on the next request.
    BucketOf(name).push_back(wave);
    ++Cache().count;
    return wave;
}

void ReloadAllWaves()
{
    // Loads in full, so waves that had only their header get samples as well.
    ForEachCached([](CWave& wave) { wave.Load(1, 0); });
}

void PurgeWaveData()
{
    WaveCache& cache = Cache();
    // From 0 the first call sweeps and sets 20; the next 20 calls return here and the 21st sweeps
    // again.
    if (--cache.purgeCountdown >= 0)
        return;
    cache.purgeCountdown = 20;
    ForEachCached(
        [](CWave& wave)
        {
            if (wave.m_bOnDemand == 0 || wave.m_nUsers != 0 || wave.m_bLoaded == 0)
                return;
            // Counts sweeps, not calls: a wave with 2 survives two sweeps and loses its samples in
            // the third.
            if (wave.m_nKeepAlive <= 0)
            {
                delete[] wave.m_pData;
                wave.m_pData = nullptr;
                wave.m_bLoaded = 0;
            }
            else
                --wave.m_nKeepAlive;
        });
}

int32_t LoadedWaveBytes()
{
    // Summed in 64 bits and capped at INT32_MAX, so a large total cannot turn negative.
    int64_t total = 0;
    ForEachCached(
        [&total](CWave& wave)
        {
            if (wave.m_bLoaded != 0)
                total += wave.m_nDataBytes;
        });
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// A reference, so the caller can also set it; 0 makes the next PurgeWaveData call sweep.
int32_t& WavePurgeCountdown()
{
    return Cache().purgeCountdown;
}

int32_t CachedWaveCount()
{
    return Cache().count;
}
