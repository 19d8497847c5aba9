/*
 * Decodes Ogg Vorbis data in memory into a complete WAVE image. OggToWave loads the file through
 * ReadVirtualFile and passes the bytes to OggBytesToWave, where libvorbisfile reads them back
 * through four callbacks that share one COggMemorySource. That source only points at the bytes, so
 * they must stay in place until decoding is over. After a successful open, ov_clear releases the
 * source through OggClose, and every later exit has to call it.
 */
#include "sound/OggToWave.h"

#include "core/CSWDFile.h"
#include "core/TraceLog.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace
{

// The file image libvorbisfile reads from; owned by the decoder once opened.
struct COggMemorySource
{
    // Runs from 0 to size; being equal to size means the end of the data.
    uint32_t position = 0;
    uint32_t size = 0;
    const uint8_t* image = nullptr;
};

size_t OggRead(void* destination, size_t size, size_t count, void* data)
{
    auto* source = static_cast<COggMemorySource*>(data);
    if (source == nullptr || source->position > source->size)
        return 0;
    const size_t wanted = size * count;
    const size_t left = source->size - source->position;
    // Near the end the read is cut to what is left, and at the end it returns 0, which
    // libvorbisfile takes as the end of the file.
    const size_t n = std::min(wanted, left);
    if (n > 0)
        std::memcpy(destination, source->image + source->position, n);
    source->position += static_cast<uint32_t>(n);
    return n;
}

int OggSeek(void* data, ogg_int64_t offset, int origin)
{
    auto* source = static_cast<COggMemorySource*>(data);
    if (source == nullptr)
        return -1;
    // Held in 64 bits so that a sum below zero or past the image is seen before it is stored. For
    // a 100-byte image, 100 is accepted as the end and 101 is refused.
    int64_t target;
    switch (origin)
    {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<int64_t>(source->position) + offset;
            break;
        case SEEK_END:
            target = static_cast<int64_t>(source->size) + offset;
            break;
        default:
            return -1;
    }
    // A position outside the image is refused rather than wrapped into 32 bits.
    if (target < 0 || target > static_cast<int64_t>(source->size))
        return -1;
    source->position = static_cast<uint32_t>(target);
    return 0;
}

int OggClose(void* data)
{
    auto* source = static_cast<COggMemorySource*>(data);
    if (source == nullptr)
        return -1;
    delete source;
    return 0;
}

long OggTell(void* data)
{
    auto* source = static_cast<COggMemorySource*>(data);
    if (source == nullptr)
        return -1;
    return static_cast<long>(source->position);
}

void PutU16(uint8_t* at, uint32_t v)
{
    // The low byte goes first whatever the machine's byte order: 0x1234 is stored as 34 12.
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* at, uint32_t v)
{
    PutU16(at, v & 0xFFFF);
    PutU16(at + 2, v >> 16);
}

// 12 bytes of RIFF and WAVE tags, 24 of format chunk and 8 of data chunk header.
constexpr uint32_t HeaderBytes = 44;
constexpr int64_t MarginFrames = 10000;

} // namespace

int32_t OggBytesToWave(const uint8_t* bytes, size_t size, std::vector<uint8_t>& image)
{
    image.clear();
    // The upper limit also keeps each position within the long that OggTell returns where long has
    // 32 bits.
    if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF)
        return 0;
    auto* source = new COggMemorySource{0, static_cast<uint32_t>(size), bytes};
    OggVorbis_File file;
    const ov_callbacks callbacks{&OggRead, &OggSeek, &OggClose, &OggTell};
    if (ov_open_callbacks(source, &file, nullptr, 0, callbacks) < 0)
    {
        // libvorbisfile does not call the close callback when opening fails, so the source is
        // deleted here by hand.
        delete source;
        return 0;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    if (ov_seekable(&file) == 0 || info == nullptr || info->channels < 1 || info->channels > 2 || info->rate <= 0 ||
        total < 0)
    {
        ov_clear(&file);
        return 0;
    }
    const int64_t channels = info->channels;
    // Room for 16-bit samples with spare frames beyond the reported length: 44100 stereo frames
    // give 2 * (44100 + 10000) * 2 = 216400 bytes. The spare frames count towards the limit below.
    const int64_t capacity = channels * (total + MarginFrames) * 2;
    if (capacity > static_cast<int64_t>(OggMaxDecodedBytes))
    {
        ov_clear(&file);
        return 0;
    }
    image.assign(static_cast<size_t>(capacity) + HeaderBytes, 0);
    uint8_t* head = image.data();
    std::memcpy(head, "RIFF", 4);
    PutU32(head + 4, static_cast<uint32_t>(capacity + 37));
    std::memcpy(head + 8, "WAVEfmt ", 8);
    PutU32(head + 16, 16);
    PutU16(head + 20, 1);
    PutU16(head + 22, static_cast<uint32_t>(channels));
    PutU32(head + 24, static_cast<uint32_t>(info->rate));
    // Bytes per second: 44100 Hz in stereo gives 176400.
    PutU32(head + 28, static_cast<uint32_t>(info->rate * channels * 2));
    PutU16(head + 32, static_cast<uint32_t>(channels * 2));
    PutU16(head + 34, 16);
    std::memcpy(head + 36, "data", 4);
    int64_t decoded = 0;
    int section = 0;
    while (decoded < capacity)
    {
        // At most 1 MiB is asked for at a time, so the value fits the int that ov_read takes.
        const int room = static_cast<int>(std::min<int64_t>(capacity - decoded, 1 << 20));
        // The arguments 0, 2 and 1 ask for little-endian, two-byte, signed samples, as the header
        // declares. One call may return far less than the room offered, hence the loop.
        const long got =
            ov_read(&file, reinterpret_cast<char*>(image.data() + HeaderBytes + decoded), room, 0, 2, 1, &section);
        // Zero is the end of the stream and a negative value an error; either way the samples
        // decoded so far are kept.
        if (got <= 0)
            break;
        decoded += got;
    }
    ov_clear(&file);
    // The true length is known only now, so it is written at offset 40 and the unused room is cut
    // off.
    PutU32(image.data() + 40, static_cast<uint32_t>(decoded));
    image.resize(static_cast<size_t>(decoded) + HeaderBytes);
    return 1;
}

// On false the vector may still hold the part read so far, so callers must not use it.
bool ReadVirtualFile(const char* name, std::vector<uint8_t>& bytes, uint32_t limit)
{
    bytes.clear();
    CSWDFile file;
    if (file.open(name, CStream::ModeRead) == 0)
        return false;
    // Read to the end: the size of a compressed entry is that of its stored bytes.
    uint8_t piece[16384];
    for (;;)
    {
        int32_t got = 0;
        file.ReadSome(piece, sizeof(piece), got);
        if (got <= 0)
            break;
        // Tested before the piece is appended, so the vector never grows past the limit.
        if (bytes.size() + static_cast<size_t>(got) > limit)
            return false;
        bytes.insert(bytes.end(), piece, piece + got);
    }
    // The end of the data is the only way out that counts; a failed read or inflate refuses the file.
    const bool good = file.GetState() == CStream::StateOk || file.GetState() == CStream::StateEnd;
    file.Close();
    return good;
}

int32_t OggToWave(const char* fileName, std::vector<uint8_t>& image)
{
    image.clear();
    std::vector<uint8_t> bytes;
    // An empty file reads successfully but holds nothing to decode, so it counts as a failure
    // here.
    if (!ReadVirtualFile(fileName, bytes, OggMaxDecodedBytes) || bytes.empty())
        return 0;
    return OggBytesToWave(bytes.data(), bytes.size(), image);
}
