#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Ogg Vorbis decoded whole into a RIFF/WAVE image (a 44-byte header and signed 16-bit little-endian PCM) through
// libvorbisfile over the file's bytes in memory. Streams that cannot be opened, are not seekable, have more than two
// channels or decode to more than MaxDecodedBytes count as absent (0).
inline constexpr uint32_t OggMaxDecodedBytes = 64u * 1024u * 1024u;
int32_t OggToWave(const char* fileName, std::vector<uint8_t>& image);
int32_t OggBytesToWave(const uint8_t* bytes, size_t size, std::vector<uint8_t>& image);
// Reads a file of the virtual file system whole; false when it cannot be opened or read or exceeds the limit.
bool ReadVirtualFile(const char* name, std::vector<uint8_t>& bytes, uint32_t limit);
