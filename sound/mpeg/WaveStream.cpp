/*
 * Plays MPEG audio as a wave that is decoded piece by piece. Load opens the named file or uses the
 * stream given to the constructor, attaches and starts the decoder and decodes the first piece;
 * each later GetLength decodes the next one, and GetSamples points at the result.
 */
#include "sound/mpeg/WaveStream.h"

#include "core/CSWDFile.h"
#include "core/COwnedMemoryStream.h"
#include "core/CStream.h"

#include <new>

CWaveStream::CWaveStream(const char* name) : CWave(name)
{
    m_bStereo = 1;
}

CWaveStream::CWaveStream(CStream* stream) : CWave(""), m_pStream(stream)
{
    m_bStereo = 1;
}

CWaveStream::~CWaveStream()
{
    delete m_pStream;
    m_pStream = nullptr;
    m_decoder.Stop();
    m_bLoaded = 0;
}

int32_t CWaveStream::Load(int32_t /*allowDefault*/, int32_t /*headerOnly*/)
{
    if (m_bLoaded != 0)
        return 0;
    // A named wave opens its file anew on each attempt, dropping the stream of an earlier failed
    // one. With an empty name the stream from the constructor is used.
    if (!m_strName.IsEmpty())
    {
        delete m_pStream;
        CSWDFile* file = new (std::nothrow) CSWDFile();
        m_pStream = file;
        if (file == nullptr || file->open(m_strName.c_str(), CStream::ModeRead) == 0)
            return 0;
    }
    if (m_pStream == nullptr || m_decoder.Attach(m_pStream) == 0)
        return 0;
    if (m_decoder.Start() == 0)
        return 0;
    uint32_t position = 0;
    m_bLoaded = GetLength(position);
    return m_bLoaded;
}

// Each call decodes further and updates the sizes, so it is not a plain query. A pair takes 4
// bytes: 2304 bytes are 576 pairs.
int32_t CWaveStream::GetLength(uint32_t& position)
{
    if (m_decoder.m_pReader == nullptr || m_decoder.m_nSubbandLimit == 0)
        return 0;
    if (m_decoder.Step() == 0)
        return 0;
    m_nDataBytes = static_cast<uint32_t>(m_decoder.OutputBytes());
    m_nSamples = m_nDataBytes / 4;
    position = 0;
    return 1;
}

int16_t* CWaveStream::GetSamples(uint32_t index)
{
    return reinterpret_cast<int16_t*>(m_decoder.m_output + 4 * static_cast<size_t>(index));
}

int32_t CWaveStream::Release()
{
    if (--m_nRef > 0)
        return m_nRef;
    m_decoder.Stop();
    m_bLoaded = 0;
    delete this;
    return 0;
}

bool DecodeLayerTwoBytes(const uint8_t* bytes, size_t size, std::vector<int16_t>& pairs, int32_t& pairRate,
                         int32_t maxFrames)
{
    pairs.clear();
    pairRate = 0;
    COwnedMemoryStream* memory = new COwnedMemoryStream(bytes, size);
    if (memory->OpenRead() == 0)
    {
        delete memory;
        return false;
    }
    CWaveStream* stream = new CWaveStream(memory);
    if (stream->Load(1, 0) == 0)
    {
        stream->Release();
        return false;
    }
    pairRate = stream->PairRate();
    int32_t frames = 0;
    uint32_t position = 0;
    // Load has already decoded the first piece, so it is copied before GetLength is asked for
    // another. The frame limit is tested first, which avoids decoding a piece that would be
    // dropped; zero or less means no limit.
    do
    {
        const int16_t* samples = stream->GetSamples(0);
        pairs.insert(pairs.end(), samples, samples + stream->m_nSamples * 2);
        ++frames;
    } while ((maxFrames <= 0 || frames < maxFrames) && stream->GetLength(position) != 0);
    stream->Release();
    return true;
}
